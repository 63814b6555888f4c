// What host code meets of the compiler: the importer base class, the event
// adapters that bind script procedures to host events, and the conversions
// between host values and script values they share with the binding stubs.
#pragma once

#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "core/vpCompil_types.h"

// --- Import protocol ---------------------------------------------------------------------

// Base of every importer: one per import unit, made afresh for every
// compilation with its plain constructor.
class TClassImporter : public TObject {
  VP_CLASS(TClassImporter, TObject)
 public:
  TClassImporter() = default;
  TVpCompiler* Compiler = nullptr;

  virtual TObject* CreateInstance(TClass AClass) { return nullptr; }
  virtual void RegisterMembers(TVpType* AType) {}
  virtual void RegisterTypes(TAddTypeProc AddType) {}
  virtual void RegisterClasses(TAddClassProc AddClass, TAddRecordProc AddRecord) {}
  virtual void RegisterTypeAliases(TAddSimpleTypeProc AddSimpleType) {}
  virtual void RegisterConsts(TAddConstProc AddConst) {}
  virtual void RegisterEvents(TAddEventHandlerProc AddEventHandler) {}
  virtual void RegisterVars(TAddVarProc AddVar) {}
  virtual void RegisterFunctions(TAddMethodProc AddMethod) {}
  virtual void RegisterObjects(TAddObjectProc AddObject) {}
};

// --- Event adapters ---------------------------------------------------------------------
//
// An adapter binds a script procedure to host events of one signature.  A
// bound event's value is the pair (code: the adapter's handler, a thunk of
// the event's exact TMethodPtr signature; data: the adapter).  When the
// event fires, the handler writes the arguments into the procedure's
// parameters, runs the procedure and copies var arguments back.  Each
// procedure keeps one adapter per event type (TVpCustomProc::
// GetEventHandler), so that no adapter is ever called through an event of
// another signature.
//
// Arguments travel as script values: an object as its address (and back,
// checked against the parameter's class), an enumeration as its ordinal
// (back: checked against the type's range), LongInt, Word and the other
// integers as themselves, Boolean, Char as a one-character string (back:
// its first character, #0 when empty), strings, floats as Double, a set into
// the parameter's own set storage (its first 32 elements), a record as the
// address of a copy that lives while the handler runs (a var record's bytes
// are copied back).  A function event's result converts like a var
// argument.
//
// Exceptions: when script code is running (the event was fired by what a
// script did), an exception that leaves the procedure goes back to the code
// that fired the event, so the script can catch it.  Fired from outside any
// script code (the message loop, a timer, a C library callback), it goes to
// the application object (HandleApplicationException: its OnException,
// which the host sets) and the handler returns without copying anything
// back.

class TVpEventHandler : public TObject {
  VP_CLASS(TVpEventHandler, TObject)
 public:
  TVpEventHandler() = default;
  // A new adapter of class AClass (a descendant of TVpEventHandler) that
  // runs AProc.
  static TVpEventHandler* Create(TVpEventHandlerClass AClass, TVpCustomProc* AProc);
  // The code half of a binding: the handler, of the event's signature.
  virtual void* GetHandlerAddress() { return nullptr; }
  TVpCustomProc* Proc = nullptr;

  // What handlers use: the procedure's parameter AIndex (an index outside
  // its parameters raises EListError), and the run of ABody (which writes
  // the parameters, runs the procedure and copies back) under the exception
  // rule above; false when the exception went to the application-wide
  // handler.
  TIdentObject* Param(Integer AIndex);
  // The number of parameters the procedure declares.
  Integer ParamCount();
  template <class F>
  bool Fire(F&& ABody) {
    return FireBody([](void* ABodyData) { (*static_cast<std::remove_reference_t<F>*>(ABodyData))(); }, &ABody);
  }
  // Runs the procedure; AResult receives its result.
  void Execute(Variant& AResult);

 private:
  // Fire, with the body as a function and its data.
  bool FireBody(void (*ABody)(void*), void* ABodyData);
};

class TVpEventHandlerReg : public TObject {
  VP_CLASS(TVpEventHandlerReg, TObject)
 public:
  TVpEventHandlerReg(PTypeInfo AEventType, TVpEventHandlerClass AHandlerClass)
      : EventType(AEventType), HandlerClass(AHandlerClass) {}
  PTypeInfo EventType;
  TVpEventHandlerClass HandlerClass;
};

// The importers that every compilation creates before the host's, in this
// order.  A binding unit that defines one puts its class in its place when it
// initialises (nil takes it out again); empty places are skipped.
enum TBuiltInImporterPlace {
  biRecords, biGraphics, biClasses, biStd, biAdditional, biCommon, biForms, biData, biDC,
  biDialog, biDataAcc
};
void SetBuiltInImporter(TBuiltInImporterPlace APlace, TClassImpoerterClass AClass);

// --- Declaring event adapters ----------------------------------------------------------------
//
// VP_EVENT_ADAPTER(TMoNotifyHandler, TNotifyEvent) declares the adapter of
// an event type whose arguments follow the conventions of TVpEventHandler;
// VP_IMPLEMENT_CLASS(TMoNotifyHandler) goes into one .cpp, and an importer
// pairs the two with AddEventHandler(TypeInfoOf<TNotifyEvent>(),
// TMoNotifyHandler::StaticClass()).

namespace vp_detail {

// The buffers of the record arguments of one event, freed when it ends.
class TEventRecords {
 public:
  TEventRecords() = default;
  ~TEventRecords();
  TEventRecords(const TEventRecords&) = delete;
  TEventRecords& operator=(const TEventRecords&) = delete;
  // The address of a new buffer holding a copy of the record.
  Int64 Copy(const void* AData, Integer ASize);

 private:
  std::vector<TVpRecordBuffer*> FBuffers;
};

template <class T>
inline constexpr bool IsObjectArg = std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>;
template <class T>
inline constexpr bool IsRecordArg = std::is_class_v<T> && std::is_trivially_copyable_v<T> && !IsSet<T>::value;

// The first 32 elements of a set into the set storage that AParam holds.
void WriteEventSet(TIdentObject* AParam, QWord ABits);
// The ordinal checked against the enumeration's range (ERangeError).
Int64 CheckedEnumOrdinal(const TTypeInfo* AType, Int64 AValue);
// The first character of the value's text, #0 when it is empty.
char FirstCharOf(const Variant& AValue);
// The adapter a bound event's data word designates; nil when that adapter
// is gone (its procedure went with a later compilation), so that a host
// object that outlives the compilation fires nothing.
TVpEventHandler* LiveEventHandler(void* AData);

// The script value of a host value (an event's argument, a stub's result):
// an object as its address, an enumeration as its ordinal, a float as a
// Double, anything else as the Variant of its own type (so each integer type
// keeps its exact Variant kind).  Sets and records have their own roads.
template <class T>
Variant ToScriptValue(const T& AValue) {
  if constexpr (IsObjectArg<T>)
    return ObjectToAddress(AValue);
  else if constexpr (std::is_enum_v<T>)
    return static_cast<Int64>(AValue);
  else if constexpr (std::is_floating_point_v<T>)
    return static_cast<double>(AValue);
  else
    return Variant(AValue);
}

template <class T>
void WriteEventArg(TVpEventHandler* AHandler, Integer AIndex, const T& AArg, TEventRecords& ARecords) {
  TIdentObject* param = AHandler->Param(AIndex);
  if constexpr (IsSet<T>::value)
    WriteEventSet(param, AArg.Bits());
  else if constexpr (IsRecordArg<T>)
    param->SetValue(ARecords.Copy(&AArg, static_cast<Integer>(sizeof(T))));
  else
    param->SetValue(ToScriptValue(AArg));
}

// A script value converted to a host type (an event's argument or result, a
// stub's argument).
// Raises ERangeError: an integer argument outside its parameter's range.
[[noreturn]] void RaiseIntegerArgRange();
// AValue for an integer parameter of type T: one that the width of T holds,
// read as signed or as unsigned (a Cardinal given -1, an Integer given
// $FFFFFFFF, keep their bits); anything wider raises ERangeError instead of
// being cut to its low bits.
template <class T>
[[gnu::always_inline]] inline Int64 CheckedIntegerArg(Int64 AValue) {
  if constexpr (sizeof(T) < sizeof(Int64)) {
    if (AValue < static_cast<Int64>(std::numeric_limits<std::make_signed_t<T>>::min()) ||
        AValue > static_cast<Int64>(std::numeric_limits<std::make_unsigned_t<T>>::max()))
      RaiseIntegerArgRange();
  }
  return AValue;
}

template <class T>
void FromScriptValue(T& ATarget, const Variant& AValue) {
  if constexpr (IsObjectArg<T>)
    ATarget = static_cast<T>(ObjectFromAddress(AValue.AsInt64(), std::remove_pointer_t<T>::StaticClass()));
  else if constexpr (std::is_enum_v<T>)
    ATarget = static_cast<T>(CheckedEnumOrdinal(TypeInfoOf<T>(), AValue.AsInt64()));
  else if constexpr (std::is_same_v<T, bool>)
    ATarget = AValue.AsBoolean();
  else if constexpr (std::is_same_v<T, char>)
    ATarget = FirstCharOf(AValue);
  else if constexpr (std::is_integral_v<T>)
    ATarget = static_cast<T>(CheckedIntegerArg<T>(AValue.AsInt64()));
  else if constexpr (std::is_floating_point_v<T>)
    ATarget = static_cast<T>(AValue.AsDouble());
  else if constexpr (std::is_same_v<T, AnsiString>)
    ATarget = VarToStr(AValue);
  else if constexpr (IsRecordArg<T>)
    std::memcpy(&ATarget, RecordBufferFromAddress(AValue.AsInt64(), sizeof(T))->Data.data(), sizeof(T));
  else
    static_assert(IsRecordArg<T>, "no script value converts to this argument type");
}

// Copies a var argument back from its parameter.
template <class TDeclared, class T>
void CopyEventArgBack(TVpEventHandler* AHandler, Integer AIndex, T& AArg) {
  if constexpr (std::is_lvalue_reference_v<TDeclared> && !std::is_const_v<std::remove_reference_t<TDeclared>>) {
    Variant v;
    AHandler->Param(AIndex)->Evaluate(v);
    FromScriptValue(AArg, v);
  }
}

template <class TEvent>
struct TEventThunk;
template <class R, class... Args, class Tag>
struct TEventThunk<TMethodPtr<R(Args...), Tag>> {
  // The handler: the data word is the adapter.
  static R CallHandler(void* AData, Args... AArgs) {
    TVpEventHandler* handler = LiveEventHandler(AData);
    if constexpr (std::is_void_v<R>) {
      if (handler) handler->Fire([&] { Run(handler, nullptr, AArgs...); });
    } else {
      R result{};
      if (handler)
        handler->Fire([&] {
          Variant value;
          Run(handler, &value, AArgs...);
          FromScriptValue(result, value);
        });
      return result;
    }
  }

 private:
  static void Run(TVpEventHandler* AHandler, Variant* AResult, Args... AArgs) {
    TEventRecords records;
    Integer index = 0;
    (WriteEventArg(AHandler, index++, AArgs, records), ...);
    Variant result;
    AHandler->Execute(result);
    index = 0;
    (CopyEventArgBack<Args>(AHandler, index++, AArgs), ...);
    if (AResult) *AResult = std::move(result);
  }
};
}  // namespace vp_detail

#define VP_EVENT_ADAPTER(Self, Event)                                                      \
  class Self : public TVpEventHandler {                                                    \
    VP_CLASS(Self, TVpEventHandler)                                                        \
   public:                                                                                 \
    Self() = default;                                                                      \
    void* GetHandlerAddress() override {                                                   \
      return reinterpret_cast<void*>(&vp_detail::TEventThunk<Event>::CallHandler);         \
    }                                                                                      \
  };

// The adapter of TNotifyEvent (the Sender).
VP_EVENT_ADAPTER(TMoNotifyHandler, TNotifyEvent)
