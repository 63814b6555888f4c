#include "platform/rtl/exceptions.h"

#include <cstdio>
#include <filesystem>
#include <ios>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include "platform/rtl/rtlconsts.h"

VP_IMPLEMENT_CLASS(Exception)
VP_IMPLEMENT_CLASS(EAbort)
VP_IMPLEMENT_CLASS(EHeapException)
VP_IMPLEMENT_CLASS(EOutOfMemory)
VP_IMPLEMENT_CLASS(EInvalidPointer)
VP_IMPLEMENT_CLASS(EExternal)
VP_IMPLEMENT_CLASS(EIntError)
VP_IMPLEMENT_CLASS(EDivByZero)
VP_IMPLEMENT_CLASS(ERangeError)
VP_IMPLEMENT_CLASS(EIntOverflow)
VP_IMPLEMENT_CLASS(EMathError)
VP_IMPLEMENT_CLASS(EInvalidOp)
VP_IMPLEMENT_CLASS(EZeroDivide)
VP_IMPLEMENT_CLASS(EOverflow)
VP_IMPLEMENT_CLASS(EUnderflow)
VP_IMPLEMENT_CLASS(EAccessViolation)
VP_IMPLEMENT_CLASS(EStackOverflow)
VP_IMPLEMENT_CLASS(EInvalidCast)
VP_IMPLEMENT_CLASS(EConvertError)
VP_IMPLEMENT_CLASS(EAssertionFailed)
VP_IMPLEMENT_CLASS(EAbstractError)
VP_IMPLEMENT_CLASS(ENotImplemented)
VP_IMPLEMENT_CLASS(EArgumentException)
VP_IMPLEMENT_CLASS(EArgumentOutOfRangeException)
VP_IMPLEMENT_CLASS(EInvalidOperation)
VP_IMPLEMENT_CLASS(EListError)
VP_IMPLEMENT_CLASS(EStringListError)
VP_IMPLEMENT_CLASS(EStreamError)
VP_IMPLEMENT_CLASS(EFileStreamError)
VP_IMPLEMENT_CLASS(EFCreateError)
VP_IMPLEMENT_CLASS(EFOpenError)
VP_IMPLEMENT_CLASS(EFilerError)
VP_IMPLEMENT_CLASS(EReadError)
VP_IMPLEMENT_CLASS(EWriteError)
VP_IMPLEMENT_CLASS(EClassNotFound)
VP_IMPLEMENT_CLASS(EParserError)
VP_IMPLEMENT_CLASS(EComponentError)
VP_IMPLEMENT_CLASS(EPropertyError)
VP_IMPLEMENT_CLASS(EPropertyConvertError)
VP_IMPLEMENT_CLASS(EThread)
VP_IMPLEMENT_CLASS(EBitsError)
VP_IMPLEMENT_CLASS(EDatabaseError)
VP_IMPLEMENT_CLASS(EVariantError)
VP_IMPLEMENT_CLASS(EInOutError)
VP_IMPLEMENT_CLASS(EOSError)

void RaisedException::Deleter::operator()(Exception* e) const noexcept {
  if (Freed) return;
  e->FCarrierFreed = nullptr;
  FreeObject(e);
}

RaisedException::RaisedException(Exception* AObject) : FObject(AObject, Deleter{}) {
  if (AObject) AObject->FCarrierFreed = &std::get_deleter<Deleter>(FObject)->Freed;
}

const char* RaisedException::what() const noexcept {
  return FObject ? FObject->Message().c_str() : "";
}

void Raise(Exception* AObject) {
  if (!AObject) AObject = new Exception();
  throw RaisedException(AObject);
}

void RaiseConvertError(const AnsiString& AMessage) { RaiseNew<EConvertError>(AMessage); }

namespace {
Exception* CloneException(const Exception* e) {
  TClass cls = e->ClassType();
  Exception* copy = nullptr;
  // Walk up to the nearest class with a plain constructor.
  for (TClass c = cls; c && !copy; c = c->Parent)
    if (c->NewInstance) copy = static_cast<Exception*>(c->NewInstance());
  if (!copy) copy = new Exception();
  copy->SetMessage(e->Message());
  copy->HelpContext = e->HelpContext;
  return copy;
}
}  // namespace

void CheckMemoryRequest(long double ABytes) {
  // Small requests are the allocator's to refuse.
  if (ABytes < 256.0L * 1024 * 1024) return;
  // What the system says it can give now without swapping (MemAvailable);
  // without /proc, the physical memory.
  long double available = 0;
  if (std::FILE* info = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    unsigned long long kilobytes;
    while (std::fgets(line, sizeof line, info))
      if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
        available = static_cast<long double>(kilobytes) * 1024;
        break;
      }
    std::fclose(info);
  }
  if (available <= 0) {
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && size > 0) available = static_cast<long double>(pages) * size;
  }
  if (available > 0 && ABytes > available) RaiseNew<EOutOfMemory>(RtlMsg::SOutOfMemory);
}

Exception* AcquireException(std::exception_ptr AError) noexcept {
  try {
    try {
      std::rethrow_exception(AError);
    } catch (const RaisedException& e) {
      if (e.Object()) return CloneException(e.Object());
      return new Exception();
    } catch (const std::bad_alloc&) {
      return new EOutOfMemory(RtlMsg::SOutOfMemory);
    } catch (const std::length_error&) {
      // A string or vector asked to grow past what can be held.
      return new EOutOfMemory(RtlMsg::SOutOfMemory);
    } catch (const std::ios_base::failure& e) {
      return new EInOutError(e.what(), e.code().value());
    } catch (const std::filesystem::filesystem_error& e) {
      return new EInOutError(e.what(), e.code().value());
    } catch (const std::system_error& e) {
      return new EOSError(e.what(), e.code().value());
    } catch (const std::out_of_range& e) {
      return new ERangeError(e.what());
    } catch (const std::exception& e) {
      return new Exception(e.what());
    } catch (...) {
      return new Exception("Unknown exception");
    }
  } catch (...) {
    return nullptr;
  }
}

AnsiString DescribeException(std::exception_ptr AError) noexcept {
  try {
    try {
      std::rethrow_exception(AError);
    } catch (const RaisedException& e) {
      if (!e.Object()) return "Exception";
      return AnsiString(e.Object()->ClassName()) + ": " + e.Object()->Message();
    } catch (const std::exception& e) {
      // Named as the platform's class it stands for.
      const std::unique_ptr<Exception, void (*)(Exception*)> object(AcquireException(AError),
                                                                    [](Exception* E) { FreeObject(E); });
      if (!object) return AnsiString("Exception: ") + e.what();
      return AnsiString(object->ClassName()) + ": " + object->Message();
    } catch (...) {
      return "Exception: unknown";
    }
  } catch (...) {
    return "Exception";
  }
}

namespace {
TApplicationExceptionHandler ApplicationExceptionHandler = nullptr;
}  // namespace

void SetApplicationExceptionHandler(TApplicationExceptionHandler AHandler) noexcept {
  ApplicationExceptionHandler = AHandler;
}

namespace {
thread_local TApplicationExceptionCatcher* tCatcher = nullptr;
}  // namespace

TApplicationExceptionCatcher::TApplicationExceptionCatcher() noexcept : FOuter(tCatcher) { tCatcher = this; }

TApplicationExceptionCatcher::~TApplicationExceptionCatcher() { tCatcher = FOuter; }

void HandleApplicationException() noexcept {
  if (tCatcher) {
    if (!tCatcher->FCaught) tCatcher->FCaught = std::current_exception();
    return;
  }
  try {
    if (!ApplicationExceptionHandler) throw;
    ApplicationExceptionHandler();
  } catch (...) {
    std::fflush(stdout);
    const AnsiString text = DescribeException(std::current_exception()) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
}
