// Exception classes of the run-time layer and the one C++ type they travel in.
//
// An Exception is a TObject.  It is thrown inside a RaisedException, which owns
// it: when the last copy of the RaisedException goes, the object is freed.
// Raise()/RaiseNew<E>() are the only ways to throw; code that must not let a
// C++ exception cross its boundary (C callbacks, thread entries, destructors)
// catches everything and turns it into an Exception with AcquireException().
#pragma once

#include <exception>
#include <memory>
#include <utility>

#include "platform/rtl/objects.h"
#include "platform/rtl/types.h"

class Exception : public TObject {
  VP_CLASS(Exception, TObject)
 public:
  Exception() = default;
  explicit Exception(AnsiString AMessage) : FMessage(std::move(AMessage)) {}
  // An object its carrier owns may still be freed first (a script's E.Free
  // in its handler): the carrier then lets it go without freeing it again.
  ~Exception() override {
    if (FCarrierFreed) *FCarrierFreed = true;
  }
  const AnsiString& Message() const { return FMessage; }
  // What a user is shown of it when nothing handles it: the message, unless
  // the kind of error knows better.
  virtual AnsiString DisplayText() const { return FMessage; }
  void SetMessage(AnsiString AMessage) { FMessage = std::move(AMessage); }
  Integer HelpContext = 0;

 private:
  friend class RaisedException;
  AnsiString FMessage;
  // The carrier's mark that the object is gone, while a carrier owns it.
  bool* FCarrierFreed = nullptr;
};

// Declares an exception class that only adds its name to the hierarchy.
#define VP_EXCEPTION(Self, Parent)                               \
  class Self : public Parent {                                   \
    VP_CLASS(Self, Parent)                                       \
   public:                                                       \
    Self() = default;                                            \
    explicit Self(AnsiString AMessage) : Parent(std::move(AMessage)) {} \
  };

VP_EXCEPTION(EAbort, Exception)
VP_EXCEPTION(EHeapException, Exception)
VP_EXCEPTION(EOutOfMemory, EHeapException)
VP_EXCEPTION(EInvalidPointer, EHeapException)
VP_EXCEPTION(EExternal, Exception)
VP_EXCEPTION(EIntError, EExternal)
VP_EXCEPTION(EDivByZero, EIntError)
VP_EXCEPTION(ERangeError, EIntError)
VP_EXCEPTION(EIntOverflow, EIntError)
VP_EXCEPTION(EMathError, EExternal)
VP_EXCEPTION(EInvalidOp, EMathError)
VP_EXCEPTION(EZeroDivide, EMathError)
VP_EXCEPTION(EOverflow, EMathError)
VP_EXCEPTION(EUnderflow, EMathError)
VP_EXCEPTION(EAccessViolation, EExternal)
VP_EXCEPTION(EStackOverflow, EExternal)
VP_EXCEPTION(EInvalidCast, Exception)
VP_EXCEPTION(EConvertError, Exception)
VP_EXCEPTION(EAssertionFailed, Exception)
VP_EXCEPTION(EAbstractError, Exception)
VP_EXCEPTION(ENotImplemented, Exception)
VP_EXCEPTION(EArgumentException, Exception)
VP_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
VP_EXCEPTION(EInvalidOperation, Exception)
VP_EXCEPTION(EListError, Exception)
VP_EXCEPTION(EStringListError, Exception)
VP_EXCEPTION(EStreamError, Exception)
VP_EXCEPTION(EFileStreamError, EStreamError)
VP_EXCEPTION(EFCreateError, EFileStreamError)
VP_EXCEPTION(EFOpenError, EFileStreamError)
VP_EXCEPTION(EFilerError, EStreamError)
VP_EXCEPTION(EReadError, EFilerError)
VP_EXCEPTION(EWriteError, EFilerError)
VP_EXCEPTION(EClassNotFound, EFilerError)
VP_EXCEPTION(EParserError, Exception)
VP_EXCEPTION(EComponentError, Exception)
VP_EXCEPTION(EPropertyError, Exception)
VP_EXCEPTION(EPropertyConvertError, Exception)
VP_EXCEPTION(EThread, Exception)
VP_EXCEPTION(EBitsError, Exception)
// Errors of the dataset layer and of the database engines built on it.
VP_EXCEPTION(EDatabaseError, Exception)

// Exceptions that carry an error code.
class EVariantError : public Exception {
  VP_CLASS(EVariantError, Exception)
 public:
  EVariantError() = default;
  explicit EVariantError(AnsiString AMessage, Integer ACode = 0)
      : Exception(std::move(AMessage)), ErrCode(ACode) {}
  Integer ErrCode = 0;
};

class EInOutError : public Exception {
  VP_CLASS(EInOutError, Exception)
 public:
  EInOutError() = default;
  explicit EInOutError(AnsiString AMessage, Integer ACode = 0)
      : Exception(std::move(AMessage)), ErrorCode(ACode) {}
  Integer ErrorCode = 0;
};

class EOSError : public Exception {
  VP_CLASS(EOSError, Exception)
 public:
  EOSError() = default;
  explicit EOSError(AnsiString AMessage, Integer ACode = 0)
      : Exception(std::move(AMessage)), ErrorCode(ACode) {}
  Integer ErrorCode = 0;
};

// The C++ carrier of a raised Exception.  Copies share the object; the last
// copy frees it.
class RaisedException : public std::exception {
 public:
  explicit RaisedException(Exception* AObject);
  Exception* Object() const noexcept { return FObject.get(); }
  const char* what() const noexcept override;

 private:
  struct Deleter {
    void operator()(Exception* e) const noexcept;
    // Set when the object was freed before the last copy went.
    mutable bool Freed = false;
  };
  std::shared_ptr<Exception> FObject;
};

[[noreturn]] void Raise(Exception* AObject);
template <class E, class... A>
[[noreturn]] void RaiseNew(A&&... AArgs) {
  Raise(new E(std::forward<A>(AArgs)...));
}
// Format(APattern, args) with string arguments, then raise E with the text.
[[noreturn]] void RaiseConvertError(const AnsiString& AMessage);

// Raises EOutOfMemory at once when ABytes is more than the system can give
// now without swapping: a size a script asks for with a number of its own
// (SetLength(S, 10000000000)) fails now, not after minutes of paging.
void CheckMemoryRequest(long double ABytes);

// Inside a catch block: the current exception as an Exception object that the
// caller owns.  A RaisedException gives a copy of its object's class and text
// (the original stays with the carrier); a standard C++ exception of library
// code becomes the platform's class (bad_alloc and length_error:
// EOutOfMemory; stream and file-system failures: EInOutError; other system
// errors: EOSError; out_of_range: ERangeError; anything else: Exception
// with its what()).  Never throws.
Exception* AcquireException(std::exception_ptr AError) noexcept;
// Class name and message of any exception, for boundaries that can only
// report.
AnsiString DescribeException(std::exception_ptr AError) noexcept;

// Where an exception goes that nothing else can catch (it left an event
// handler fired by the loop, a timer or a C library callback, outside any
// script code).  Called inside the catch block: the exception being handled
// goes to the handler the application object installed (its OnException,
// which the host sets, or its error box); without one, or when that handler
// raises, its class and message go to standard error.  Never throws.
void HandleApplicationException() noexcept;
// While one lives on a thread, the exceptions HandleApplicationException
// gets there are kept in it instead of being handled (the first one), so
// that the code that set it decides: a control's paint shows an error of
// its handlers once, not at every paint.
class TApplicationExceptionCatcher {
 public:
  TApplicationExceptionCatcher() noexcept;
  ~TApplicationExceptionCatcher();
  TApplicationExceptionCatcher(const TApplicationExceptionCatcher&) = delete;
  TApplicationExceptionCatcher& operator=(const TApplicationExceptionCatcher&) = delete;
  // The first exception caught (nil: none).
  std::exception_ptr Caught() const { return FCaught; }

 private:
  friend void HandleApplicationException() noexcept;
  TApplicationExceptionCatcher* FOuter;
  std::exception_ptr FCaught;
};
// The application object installs its handler while it lives (nil removes
// it); the handler runs inside the catch block and may rethrow.
using TApplicationExceptionHandler = void (*)();
void SetApplicationExceptionHandler(TApplicationExceptionHandler AHandler) noexcept;
