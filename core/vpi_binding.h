// The registration pattern of every binding.  An import unit is one constant
// table of rows and the stubs the rows name; a stub is a plain function of
// the typed instance:
//
//   Variant Add(TStrings& Self, TArgs& A) { return Self.Add(A.Str(0)); }
//   Variant GetCount(TStrings& Self) { return Self.Count(); }
//
//   const TMemberRow kStringsMembers[] = {
//       MethodRow<&Add>("function Add(const S: String): Integer", 1),
//       TwinRow("функция Добавить(const Стр: строка): целое"),
//       PropertyRow<&GetCount>("Count", "Integer"),
//   };
//   const TClassRow kClasses[] = {ClassRow<TStrings>("ТСтроки", kStringsMembers)};
//   const TBindingTable kTable{.Classes = kClasses};
//   VP_IMPLEMENT_TABLE_IMPORTER(TClassesImporter, kTable)  // VP_TABLE_IMPORTER in the header
//
// One table-driven importer (TTableImporter) runs every import phase from
// the table: aliases, types, classes and records (the importer link of each
// type with members is set here, and its members are found again by the
// type through a map), constants, event adapters, routines, variables,
// objects.  Routine tables of MethodTables() are TTableMethods with routine
// rows alone.
//
// Every row is checked when it registers, at every compilation: a
// declaration that does not parse, a parameter count other than the arity
// the row gives its stub, a type name nobody registered, a class row without
// members, a stub of another class than the row's: each raises EBindingError
// naming the row, so that a wrong table fails the first test or `vprun
// --check` run that compiles anything, never silently.
//
// This header is all a binding includes of the core.
#pragma once

#include <cstring>
#include <span>
#include <tuple>
#include <type_traits>
#include <unordered_map>

#include "core/vpCompil_host.h"

// A row that cannot be registered.
VP_EXCEPTION(EBindingError, Exception)

// --- Arguments and results ------------------------------------------------------------

// The checked reader of a stub's parameter array (bounds 0 .. N + 1 for N
// parameters; see TCallHostMethod).  Reading an element outside the array
// raises, and every conversion is the one the event adapters use.
class TArgs {
 public:
  TArgs(Variant& AParams, TVpCompiler* ACompiler) noexcept
      : FParams(AParams), FCompiler(ACompiler), FItems(AParams.ItemsFromZero()) {}
  TArgs(const TArgs&) = delete;
  TArgs& operator=(const TArgs&) = delete;

  // The compilation the routine belongs to; nil for the routines of a
  // routine table registered through another procedure than the compiler's.
  TVpCompiler* Compiler() const { return FCompiler; }
  const Variant& operator[](Integer AIndex) const {
    // The elements in place; an index outside raises as the array does.
    if (static_cast<std::size_t>(AIndex) < FItems.size()) return FItems[static_cast<std::size_t>(AIndex)];
    return FParams.ElementRef(AIndex);
  }
  // The whole array, for stubs that pass it on.
  Variant& Params() {
    FItems = {};  // the stub may change the array: read it through its checks from now on
    return FParams;
  }

  // The value as text (the Variant's own conversion).
  AnsiString Str(Integer AIndex) const { return (*this)[AIndex].AsString(); }
  Integer Int(Integer AIndex) const { return Get<Integer>(AIndex); }
  ::Int64 Int64(Integer AIndex) const { return Get<::Int64>(AIndex); }
  bool Bool(Integer AIndex) const { return Get<bool>(AIndex); }
  Double Float(Integer AIndex) const { return Get<Double>(AIndex); }
  // The first character of the value's text, #0 when it is empty.
  char Char(Integer AIndex) const { return Get<char>(AIndex); }
  // Any host type the event adapters convert to (integers, enumerations
  // checked against their range, floats, Boolean, Char, strings, records).
  template <class T>
  T Get(Integer AIndex) const {
    T value{};
    vp_detail::FromScriptValue(value, (*this)[AIndex]);
    return value;
  }
  // A live object of class T; nil raises EAccessViolation unless AAllowNil.
  template <class T>
  T* Obj(Integer AIndex, bool AAllowNil = false) const {
    T* object = Get<T*>(AIndex);
    if (!object && !AAllowNil) RaiseNilArgument();
    return object;
  }
  // A copy of the host record of type T whose address the element holds
  // (its buffer must hold exactly a T).
  template <class T>
  T Record(Integer AIndex) const {
    static_assert(vp_detail::IsRecordArg<T>, "Record<T> reads plain host records");
    return Get<T>(AIndex);
  }
  // In a constructor's stub: the script type being constructed.
  TVpType* Constructed() const;
  // In the stub of a routine with var parameters called from a script: the
  // declared type of the script's argument AIndex (nil when unknown).
  TVpType* ArgumentType(Integer AIndex) const;
  // The script's argument AIndex itself, under the same terms.
  TIdentObject* ArgumentNode(Integer AIndex) const;
  // Under the same terms: gives the Empty elements of AArray, the new value
  // of argument AIndex, the zeros or nils of the script array variable's
  // element type (nothing for another argument).
  // Only the elements from AFrom on are looked at; the variable then takes
  // AArray back without looking at its elements again.
  void FillEmptyElements(Integer AIndex, Variant& AArray, Integer AFrom = 0) const;
  // Under the same terms: the array that argument AIndex, a script's array
  // variable, holds, to change in place, when nothing but
  // the variable and this call holds it (an array of records too: its
  // records stay where they are); the call's own references let it
  // go (element AIndex is Empty until GiveBack).  Nil otherwise (nothing
  // changed).
  Variant* OwnArgument(Integer AIndex);
  // Element AIndex and the routine's parameter take AValue again (the new
  // value, or the old one when the stub raises).
  void GiveBack(Integer AIndex, const Variant& AValue);
  // Raises AObject (which the exception then owns) for a stub that returns
  // the result at once: `return A.Raise(new EConvertError(Text));`.  A call
  // from a script statement takes the exception without C++ unwinding (it
  // finds it when the stub returns); anywhere else it is thrown here.
  [[nodiscard]] Variant Raise(Exception* AObject) const;
  // A new value for a var or out parameter, copied back after the call.
  // It goes back as the stub made it: a text stays the String of its bytes
  // (the parameter array is the host routines' own, not a script's array).
  void SetOut(Integer AIndex, Variant AValue) {
    if (FParams.VType() == (varArray | varVariant) &&
        static_cast<std::size_t>(AIndex) < FParams.ItemsFromZero().size()) {
      FParams.VariantItems()[static_cast<std::size_t>(AIndex)] = std::move(AValue);
    } else {
      FParams.PutElement(AIndex, AValue);
    }
    FItems = FParams.ItemsFromZero();
  }

 private:
  [[noreturn]] static void RaiseNilArgument();
  Variant& FParams;
  TVpCompiler* const FCompiler;
  std::span<const Variant> FItems;
};

// A stub's result of host value AValue in the exact Variant kind scripts see:
// ResultOf<ShortInt>(1) is a ShortInt, ResultOf<QWord>(pid) a QWord,
// ResultOf(object) the object's address, ResultOf(enumerated) its ordinal.
template <class T = void, class V>
Variant ResultOf(const V& AValue) {
  if constexpr (std::is_void_v<T>)
    return vp_detail::ToScriptValue(AValue);
  else
    return vp_detail::ToScriptValue(static_cast<T>(AValue));
}

// An integer of the given Variant kind (varShortInt .. varQWord, varBoolean);
// raises EInvalidCast for another kind.
Variant IntOfKind(TVarType AKind, Int64 AValue);

// A record result by address: the value goes into the compiler's buffer
// (RectBuffer, PointBuffer), whose address is the result; the next such
// result overwrites it.
Variant RectResult(TVpCompiler& ACompiler, const TRect& ARect);
Variant PointResult(TVpCompiler& ACompiler, const TPoint& APoint);

// --- Stubs -----------------------------------------------------------------------------

namespace vp_detail {

template <class T>
inline constexpr bool IsHostClass = std::is_base_of_v<TObject, T>;

// The shapes of stubs: Variant F(TArgs&) (routines, constructors and other
// members that do not read the instance), Variant F(T& Self, TArgs&) and
// Variant F(T* Self, TArgs&) (an instance that may be nil: Free).  T is a
// host class, or the struct of a host record.
template <class F>
struct TStubShape;
template <>
struct TStubShape<Variant (*)(TArgs&)> {
  using Self = void;
  static constexpr bool ByPointer = false;
};
template <class T>
struct TStubShape<Variant (*)(T&, TArgs&)> {
  using Self = T;
  static constexpr bool ByPointer = false;
};
template <class T>
struct TStubShape<Variant (*)(T*, TArgs&)> {
  using Self = T;
  static constexpr bool ByPointer = true;
};

[[noreturn]] void RaiseNilInstance();
// The record buffer a record member runs on; raises EInvalidCast unless it
// is a live buffer of ASize bytes.
TVpRecordBuffer* RecordInstance(TObject* AInstance, std::size_t ASize);

// The memory of a host record as a T for the duration of one accessor.
template <class T>
struct TRecordCopy {
  static_assert(std::is_trivially_copyable_v<T>, "host records are plain structs");
  explicit TRecordCopy(TObject* AInstance) : Buffer(RecordInstance(AInstance, sizeof(T))) {
    std::memcpy(&Value, Buffer->Data.data(), sizeof(T));
  }
  void Store() { std::memcpy(Buffer->Data.data(), &Value, sizeof(T)); }
  TVpRecordBuffer* Buffer;
  T Value;
};

// The instance of a member of a host class arrives checked against the
// member's class (see TExternalMethod, TSimpleExpression::MemberObject); the
// rows make sure T is that class or one of its ancestors.
template <class T>
T& HostInstance(TObject* AInstance) {
  if (!AInstance) RaiseNilInstance();
  return *static_cast<T*>(AInstance);
}

// The core's stub shapes around the plain stubs.  The data word is the
// compiler.
template <auto F>
Variant CallThunk(void* AData, TObject* AInstance, Variant& AParams) {
  using Shape = TStubShape<decltype(F)>;
  using T = typename Shape::Self;
  TArgs args(AParams, static_cast<TVpCompiler*>(AData));
  if constexpr (std::is_void_v<T>) {
    return F(args);
  } else if constexpr (IsHostClass<T>) {
    if constexpr (Shape::ByPointer)
      return F(static_cast<T*>(AInstance), args);
    else
      return F(HostInstance<T>(AInstance), args);
  } else {
    static_assert(!Shape::ByPointer, "a record member reads its record by reference");
    TRecordCopy<T> record(AInstance);
    Variant result = F(record.Value, args);
    record.Store();
    return result;
  }
}

template <class F>
struct TGetterShape;
template <class T>
struct TGetterShape<Variant (*)(T&)> {
  using Self = T;
  static constexpr bool WithCompiler = false;
};
// A getter that writes into the compiler's record buffers (RectBuffer).
template <class T>
struct TGetterShape<Variant (*)(T&, TVpCompiler&)> {
  using Self = T;
  static constexpr bool WithCompiler = true;
};
template <>
struct TGetterShape<Variant (*)()> {
  using Self = void;
  static constexpr bool WithCompiler = false;
};
template <class F>
struct TSetterShape;
template <class T>
struct TSetterShape<void (*)(T&, const Variant&)> {
  using Self = T;
};

template <auto F>
Variant GetThunk(void* AData, TObject* AInstance) {
  using Shape = TGetterShape<decltype(F)>;
  using T = typename Shape::Self;
  if constexpr (std::is_void_v<T>) {
    return F();
  } else if constexpr (Shape::WithCompiler) {
    return F(HostInstance<T>(AInstance), *static_cast<TVpCompiler*>(AData));
  } else if constexpr (IsHostClass<T>) {
    return F(HostInstance<T>(AInstance));
  } else {
    TRecordCopy<T> record(AInstance);
    return F(record.Value);
  }
}

template <auto F>
void SetThunk(void*, TObject* AInstance, const Variant& AValue) {
  using T = typename TSetterShape<decltype(F)>::Self;
  if constexpr (IsHostClass<T>) {
    F(HostInstance<T>(AInstance), AValue);
  } else {
    TRecordCopy<T> record(AInstance);
    F(record.Value, AValue);
    record.Store();
  }
}

// What a row knows of the instance its stubs read: the host class (nil:
// none or a record) and the size of the record struct (0: none).
struct TStubTarget {
  TClass (*Class)() = nullptr;
  std::size_t RecordSize = 0;
};
template <class T>
constexpr TStubTarget StubTarget() {
  if constexpr (std::is_void_v<T>)
    return {};
  else if constexpr (IsHostClass<T>)
    return {&T::StaticClass, 0};
  else
    return {nullptr, sizeof(T)};
}

}  // namespace vp_detail

// --- Stubs of member functions ---------------------------------------------------------
//
// Most stubs only call a member function of the instance with their
// arguments and hand back its result; these make such a stub from the
// member itself:
//   MethodRow<&MemberStub<&TStrings::Add>>("function Add(S: string): Integer", 1)
//   PropertyRow<&MemberGetter<&TIniFile::FileName>>("FileName", "string")
// Arguments are read in order with TArgs::Get (objects must not be nil,
// unless the row says NilObjects: MemberStub<&TfrReport::LoadFromStream,
// NilObjects>); a result becomes its script value (ResultOf), a procedure's
// nothing.  An overloaded member is named with a cast to its type.

namespace vp_detail {
template <class M>
struct TMemberTraits;
template <class C, class R, class... P>
struct TMemberTraits<R (C::*)(P...)> {
  using Class = C;
  using Result = R;
  using Params = std::tuple<std::remove_cvref_t<P>...>;
};
template <class C, class R, class... P>
struct TMemberTraits<R (C::*)(P...) const> : TMemberTraits<R (C::*)(P...)> {};

template <class T>
T MemberArgument(TArgs& A, Integer AIndex, bool AAllowNil) {
  if constexpr (IsObjectArg<T>)
    return A.Obj<std::remove_pointer_t<T>>(AIndex, AAllowNil);
  else
    return A.Get<T>(AIndex);
}
}  // namespace vp_detail

// Whether a MemberStub's object arguments may be nil.
enum TMemberNil : bool { NoNilObjects = false, NilObjects = true };

template <auto M, TMemberNil ANil = NoNilObjects>
Variant MemberStub(typename vp_detail::TMemberTraits<decltype(M)>::Class& Self, TArgs& A) {
  using Traits = vp_detail::TMemberTraits<decltype(M)>;
  using Params = typename Traits::Params;
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    if constexpr (std::is_void_v<typename Traits::Result>) {
      (Self.*M)(vp_detail::MemberArgument<std::tuple_element_t<I, Params>>(A, static_cast<Integer>(I), ANil)...);
      return Variant();
    } else {
      return ResultOf(
          (Self.*M)(vp_detail::MemberArgument<std::tuple_element_t<I, Params>>(A, static_cast<Integer>(I), ANil)...));
    }
  }(std::make_index_sequence<std::tuple_size_v<Params>>{});
}

template <auto M>
Variant MemberGetter(typename vp_detail::TMemberTraits<decltype(M)>::Class& Self) {
  return ResultOf((Self.*M)());
}

template <auto M>
void MemberSetter(typename vp_detail::TMemberTraits<decltype(M)>::Class& Self, const Variant& AValue) {
  std::tuple_element_t<0, typename vp_detail::TMemberTraits<decltype(M)>::Params> value{};
  vp_detail::FromScriptValue(value, AValue);
  (Self.*M)(value);
}

// --- Rows ----------------------------------------------------------------------------------

enum TMemberRowKind : Byte { mrMethod, mrProperty, mrIndexedProperty, mrTwin };

// A member of a class or record, or a global routine: a method declaration
// with its stub and the number of parameters the stub reads; a property
// (name, type, index types) with its getter and setter (no setter:
// read-only); or the twin of the row before it (a Russian name on the same
// stubs).
struct TMemberRow {
  TMemberRowKind Kind = mrMethod;
  // The declaration text (methods), the name (properties), the twin's
  // declaration or name.
  const char* Text = "";
  const char* TypeName = "";
  const char* IndexTypes = "";
  Integer Arity = 0;
  TCallHostMethod::TThunk Call = nullptr;
  TCallHostMethod::TThunk IndexedSet = nullptr;
  TPropGetter::TThunk Get = nullptr;
  TPropSetter::TThunk Set = nullptr;
  vp_detail::TStubTarget Target{};
  // The member uses no instance: it runs on nil and after its class's name
  // (its stub reads no instance).
  bool NoInstance = false;
  // A routine of one float parameter whose result is this function's
  // Double (FloatFunctionRow) or Int64 (IntegerFunctionRow).
  double (*FloatFunction)(double) = nullptr;
  Int64 (*IntegerFunction)(double) = nullptr;
  // A routine of a float parameter that the platform also has for a
  // Currency (FloatToStr): a Currency expression reaches it rounded.
  bool CurrencyOverload = false;
  // The routine takes a Currency's exact value (WithExactCurrency).
  bool ExactCurrency = false;
  // The routine sets an array variable's length (WithArrayLength).
  bool SetsArrayLength = false;
};

template <auto F>
constexpr TMemberRow MethodRow(const char* ADecl, Integer AArity) {
  using T = typename vp_detail::TStubShape<decltype(F)>::Self;
  return {.Kind = mrMethod,
          .Text = ADecl,
          .Arity = AArity,
          .Call = &vp_detail::CallThunk<F>,
          .Target = vp_detail::StubTarget<T>()};
}

// The getter and the setter of a property read one type, or one reads an
// ancestor of the other's class (a MemberGetter names the class that
// declares the member): the row's class must be the more derived one.
template <auto AGet, auto ASet = nullptr>
constexpr TMemberRow PropertyRow(const char* AName, const char* ATypeName) {
  using T = typename vp_detail::TGetterShape<decltype(AGet)>::Self;
  TMemberRow row{.Kind = mrProperty, .Text = AName, .TypeName = ATypeName};
  row.Get = &vp_detail::GetThunk<AGet>;
  row.Target = vp_detail::StubTarget<T>();
  if constexpr (!std::is_null_pointer_v<decltype(ASet)>) {
    using S = typename vp_detail::TSetterShape<decltype(ASet)>::Self;
    static_assert(std::is_same_v<T, S> || (vp_detail::IsHostClass<T> && vp_detail::IsHostClass<S> &&
                                           (std::is_base_of_v<T, S> || std::is_base_of_v<S, T>)),
                  "a property's getter and setter read one type");
    row.Set = &vp_detail::SetThunk<ASet>;
    if constexpr (std::is_base_of_v<T, S>) row.Target = vp_detail::StubTarget<S>();
  }
  return row;
}

// A member that uses no instance: a method whose stub is Variant F(TArgs&),
// a read-only property whose getter is Variant F().
// A routine of one float parameter whose result is F's Double
// (FloatFunctionRow) or Int64 (IntegerFunctionRow): its stub takes the
// argument as a Double as every stub does, and a script's call runs F
// directly, without the parameter array.
template <auto F>
Variant FunctionOfFloatStub(TArgs& A) {
  return F(A[0].AsDouble());
}
// AStub: a stub of its own for the calls that do not run F directly (a
// Currency argument of a routine WithExactCurrency).
template <double (*F)(double), auto AStub = &FunctionOfFloatStub<F>>
constexpr TMemberRow FloatFunctionRow(const char* ADecl) {
  TMemberRow row = MethodRow<AStub>(ADecl, 1);
  row.FloatFunction = F;
  return row;
}
template <Int64 (*F)(double), auto AStub = &FunctionOfFloatStub<F>>
constexpr TMemberRow IntegerFunctionRow(const char* ADecl) {
  TMemberRow row = MethodRow<AStub>(ADecl, 1);
  row.IntegerFunction = F;
  return row;
}

constexpr TMemberRow WithCurrencyOverload(TMemberRow ARow) {
  ARow.CurrencyOverload = true;
  return ARow;
}

// A routine of a float parameter that works on a Currency's exact value
// (FormatFloat, Int, Frac, Trunc, Round): a Currency expression whose value has at most
// four decimals reaches the stub as a Currency, one with more (C / 3, not
// yet rounded) as its Double; a function of one float then does not run
// its Double function directly.
constexpr TMemberRow WithExactCurrency(TMemberRow ARow) {
  ARow.ExactCurrency = true;
  return ARow;
}

// The routine of (var A: array; High: Integer) that sets the array's high
// bound (SetArrayLength): a call given a script's one-dimensional array
// variable that nothing else holds sets it in place without its stub
// (TProcCaller), as the stub would.
constexpr TMemberRow WithArrayLength(TMemberRow ARow) {
  ARow.SetsArrayLength = true;
  return ARow;
}

template <auto F>
constexpr TMemberRow StaticMethodRow(const char* ADecl, Integer AArity) {
  static_assert(std::is_void_v<typename vp_detail::TStubShape<decltype(F)>::Self>, "the stub reads no instance");
  TMemberRow row = MethodRow<F>(ADecl, AArity);
  row.NoInstance = true;
  return row;
}
template <auto AGet>
constexpr TMemberRow StaticPropertyRow(const char* AName, const char* ATypeName) {
  TMemberRow row = PropertyRow<AGet>(AName, ATypeName);
  row.NoInstance = true;
  return row;
}

// An array property: the getter receives the index values, the setter the
// index values and the new value; either may be nullptr.
template <auto AGet, auto ASet = nullptr>
constexpr TMemberRow IndexedRow(const char* AName, const char* ATypeName, const char* AIndexTypes) {
  TMemberRow row{.Kind = mrIndexedProperty, .Text = AName, .TypeName = ATypeName, .IndexTypes = AIndexTypes};
  if constexpr (!std::is_null_pointer_v<decltype(AGet)>) {
    row.Call = &vp_detail::CallThunk<AGet>;
    row.Target = vp_detail::StubTarget<typename vp_detail::TStubShape<decltype(AGet)>::Self>();
  }
  if constexpr (!std::is_null_pointer_v<decltype(ASet)>) {
    row.IndexedSet = &vp_detail::CallThunk<ASet>;
    row.Target = vp_detail::StubTarget<typename vp_detail::TStubShape<decltype(ASet)>::Self>();
  }
  return row;
}

// The row before it again under another declaration (a method) or name (a
// property).  A property's twin may name its type, and an indexed
// property's twin its index types, in its own words ("строка" for
// "string"); left empty, the original's are taken.
constexpr TMemberRow TwinRow(const char* AText, const char* ATypeName = "", const char* AIndexTypes = "") {
  return {.Kind = mrTwin, .Text = AText, .TypeName = ATypeName, .IndexTypes = AIndexTypes};
}

struct TAliasRow {
  const char* Name;
  TmoBaseType BaseType;
};

// A type from its type information (enumerations with their values, sets,
// events, arrays, interfaces, integers), under its own name or AName.
struct TTypeRow {
  PTypeInfo (*TypeInfo)();
  const char* Name = "";
};
template <class T>
constexpr TTypeRow TypeRow(const char* AName = "") {
  return {.TypeInfo = &TypeInfoOf<T>, .Name = AName};
}

// A host class (its ancestors are registered with it) with its alternative
// name, its members and the factory TClassImporter::CreateInstance asks.  A
// class row needs members; a class registered for its name, ancestry and
// published properties alone is a BareClassRow.  A ClassAliasRow gives a
// class another name as a script's "type AName = T" does: a type of that
// name whose parent is T's, so that it has T's members wherever they come
// from.
struct TClassRow {
  TClass (*Class)() = nullptr;
  const char* AltName = "";
  std::span<const TMemberRow> Members{};
  TObject* (*Factory)(TClass AClass) = nullptr;
  bool Bare = false;
  bool Alias = false;
};
template <class T>
constexpr TClassRow ClassRow(const char* AAltName, std::span<const TMemberRow> AMembers,
                             TObject* (*AFactory)(TClass) = nullptr) {
  return {.Class = &T::StaticClass, .AltName = AAltName, .Members = AMembers, .Factory = AFactory};
}
template <class T>
constexpr TClassRow BareClassRow(const char* AAltName = "") {
  return {.Class = &T::StaticClass, .AltName = AAltName, .Bare = true};
}
template <class T>
constexpr TClassRow ClassAliasRow(const char* AName) {
  return {.Class = &T::StaticClass, .AltName = AName, .Bare = true, .Alias = true};
}

// A host record: the struct T its member stubs read (its size is the
// record's).
struct TRecordRow {
  const char* Name;
  std::size_t Size;
  std::span<const TMemberRow> Members{};
};
template <class T>
constexpr TRecordRow RecordRow(const char* AName, std::span<const TMemberRow> AMembers) {
  return {AName, sizeof(T), AMembers};
}

// A constant with its exact Variant kind.
struct TConstRow {
  const char* Name;
  const char* TypeName;
  TVarType Kind;
  Int64 IntValue = 0;
  double FloatValue = 0;
  const char* Text = "";
};
constexpr TConstRow IntConstRow(const char* AName, const char* ATypeName, TVarType AKind, Int64 AValue) {
  return {.Name = AName, .TypeName = ATypeName, .Kind = AKind, .IntValue = AValue};
}
constexpr TConstRow FloatConstRow(const char* AName, const char* ATypeName, double AValue) {
  return {.Name = AName, .TypeName = ATypeName, .Kind = varDouble, .FloatValue = AValue};
}
constexpr TConstRow TextConstRow(const char* AName, const char* ATypeName, const char* AText) {
  return {.Name = AName, .TypeName = ATypeName, .Kind = varString, .Text = AText};
}

// An event type and the adapter that serves it.
struct TEventRow {
  PTypeInfo (*EventType)();
  TClass (*Handler)();
};
template <class TEvent, class THandler>
constexpr TEventRow EventRow() {
  return {&TypeInfoOf<TEvent>, &THandler::StaticClass};
}

struct TVarRow {
  const char* Name;
  const char* TypeName;
};

// A global object; the function gives the object when the row registers.
struct TObjectRow {
  const char* Name;
  TObject* (*Object)();
};

// The table of one import unit, in the order the phases run.
struct TBindingTable {
  std::span<const TAliasRow> Aliases{};
  std::span<const TTypeRow> Types{};
  std::span<const TClassRow> Classes{};
  std::span<const TRecordRow> Records{};
  std::span<const TConstRow> Consts{};
  std::span<const TEventRow> Events{};
  std::span<const TMemberRow> Routines{};
  std::span<const TVarRow> Vars{};
  std::span<const TObjectRow> Objects{};
};

// --- What stubs ask of the compilation --------------------------------------------------------
//
// A stub knows its compilation as TArgs::Compiler() (or the data word of an
// accessor); these reach what bindings need of it.  Each does nothing, or
// gives nil, for a nil compilation.

// The importer of class AClass (or a descendant) in ACompiler's compilation.
TClassImporter* FindImporter(TVpCompiler* ACompiler, TClass AClass);
template <class T>
T* ImporterOf(TVpCompiler* ACompiler) {
  return static_cast<T*>(FindImporter(ACompiler, T::StaticClass()));
}
// Frees the script-class data of AInstance in ACompiler's compilation (its
// script destructor runs first).
void FreeScriptData(TVpCompiler* ACompiler, TObject* AInstance);
// The name of the script class AInstance was made as, as its declaration
// spells it; empty for an object of no script class.
AnsiString ScriptClassName(TVpCompiler* ACompiler, TObject* AInstance);
// Whether the object's script destructor is running (a Free inside it, or
// in a destructor it runs in turn, is the running Free's to finish).
bool ScriptDestructorRunning(TVpCompiler* ACompiler, TObject* AInstance);
// The compilation frees AComponent's script-class data when the component
// goes.
void WatchComponent(TVpCompiler* ACompiler, TComponent* AComponent);
// The compiler's OnCreateDataModule: how the host makes the data module of
// a script class (unassigned without a host).
TOnCreateDataModule DataModuleMaker(TVpCompiler* ACompiler);
// The compiler's OnCreateForm and OnCreateFrame: how the host makes the form
// or frame of a script class (unassigned without a host).
TOnCreateForm FormMaker(TVpCompiler* ACompiler);
TOnCreateFrame FrameMaker(TVpCompiler* ACompiler);
// The address of a new record of ASize bytes holding a copy of AData, which
// ACompiler's compilation keeps until it is cleared (0 for a nil
// compilation).
Int64 KeptRecord(TVpCompiler* ACompiler, const void* AData, Integer ASize);
// The host class of the type named AName in ACompiler's compilation (nil
// when there is no such type or it is not a host class).
TClass HostClassNamed(TVpCompiler* ACompiler, const AnsiString& AName);
// Whether ACompiler's compilation has a type named AName (nothing is
// reported either way).
bool HasTypeNamed(TVpCompiler* ACompiler, const AnsiString& AName);
// Whether the object at a script-held address holds something: the value
// of an address-of node, the code of an event read from an object, the
// object a property of a procedural type gives; any other live or unknown
// address is assigned, 0 is not.  Memory is read only at live objects.
bool AssignedAddress(Int64 AAddress);
// A script procedure that host code keeps to run later (the begin and end
// procedures of the sound players): a routine parameter declared as
// Pointer receives the address the script's address operator gives
// (@Proc), or the node of the expression that yields it (a variable that
// holds @Proc, the literal 0).  ScriptProcAt gives the procedure, nil for 0
// or nil; an address that is no live object raises EAccessViolation, any
// other object or value EInvalidCast.
TObject* ScriptProcAt(Int64 AAddress);
// The value a routine parameter declared as Pointer stands for when it
// holds data: the address of a script identifier (what the address
// operator gives for a variable, or the node of any other argument) stands
// for the identifier's current value as a 64-bit integer (nil or no value:
// 0); any other number stands for itself.  Nothing but live identifiers is
// read.
Int64 PointerArgumentValue(Int64 AAddress);
// Runs the procedure (as ScriptProcAt gave it) without arguments, on the
// main thread; nothing when it is gone (its compilation was cleared).  An
// exception of the procedure leaves RunScriptProc while script code is
// running (a queued call then hands it to the application-wide handler),
// else goes to that handler at once, as an event's does.
void RunScriptProc(TObject* AProc);
// The objects of the compiler that scripts see by address but never own
// (identifiers, types, set and record storage, event values, adapters,
// importers, the compiler).
bool IsCompilerObject(const TObject* AObject);

// --- The importer and the routine table ------------------------------------------------------

class TTableImporter : public TClassImporter {
  VP_CLASS(TTableImporter, TClassImporter)
 public:
  TTableImporter() = default;
  // The unit's table (the base class's is empty).
  virtual const TBindingTable& Table() const;

  TObject* CreateInstance(TClass AClass) override;
  void RegisterMembers(TVpType* AType) override;
  void RegisterTypes(TAddTypeProc AddType) override;
  void RegisterClasses(TAddClassProc AddClass, TAddRecordProc AddRecord) override;
  void RegisterTypeAliases(TAddSimpleTypeProc AddSimpleType) override;
  void RegisterConsts(TAddConstProc AddConst) override;
  void RegisterEvents(TAddEventHandlerProc AddEventHandler) override;
  void RegisterVars(TAddVarProc AddVar) override;
  void RegisterFunctions(TAddMethodProc AddMethod) override;
  void RegisterObjects(TAddObjectProc AddObject) override;

 private:
  struct TServed {
    std::span<const TMemberRow> Members;
    AnsiString Owner;
  };
  // The members of each type this importer registered with members.
  std::unordered_map<const TVpType*, TServed> FServed;
};

class TTableMethods : public TMethodsDef {
  VP_CLASS(TTableMethods, TMethodsDef)
 public:
  TTableMethods() = default;
  // The table's routine rows (the base class has none).
  virtual std::span<const TMemberRow> Routines() const;
  void RegisterFunctions(TAddMethodProc AddMethod) override;
};

// The compiler behind a registration procedure; nil when AddMethod is not
// the compiler's own.
TVpCompiler* CompilerOf(TAddMethodProc AddMethod);
// Registers routine rows through AddMethod, each checked against ACompiler
// (nil: unchecked); AOwner names the table in failures.
// Rows registered with the compiler's own procedure are read when a
// script first names them (unless ImportAllDeclarations); the rows and
// AOwner must live as long as the compilation (static tables do).
void RegisterRoutineRows(TVpCompiler* ACompiler, TAddMethodProc AddMethod, std::span<const TMemberRow> ARows,
                         const char* AOwner);

// In a header or a .cpp: VP_TABLE_IMPORTER(TFormsImport); in the unit's .cpp:
// VP_IMPLEMENT_TABLE_IMPORTER(TFormsImport, kTable).
#define VP_TABLE_IMPORTER(Self)                  \
  class Self : public TTableImporter {           \
    VP_CLASS(Self, TTableImporter)               \
   public:                                       \
    Self() = default;                            \
    const TBindingTable& Table() const override; \
  };
#define VP_IMPLEMENT_TABLE_IMPORTER(Self, ATable)                 \
  VP_STARTUP const TBindingTable& Self::Table() const { return ATable; } \
  VP_IMPLEMENT_CLASS(Self)

// The same for a routine table of MethodTables(): VP_ROUTINE_TABLE(TMethods)
// and VP_IMPLEMENT_ROUTINE_TABLE(TMethods, kRoutines).
#define VP_ROUTINE_TABLE(Self)                                         \
  class Self : public TTableMethods {                                  \
    VP_CLASS(Self, TTableMethods)                                      \
   public:                                                             \
    Self() = default;                                                  \
    std::span<const TMemberRow> Routines() const override;             \
  };
#define VP_IMPLEMENT_ROUTINE_TABLE(Self, ARows)                                 \
  std::span<const TMemberRow> Self::Routines() const { return ARows; }         \
  VP_IMPLEMENT_CLASS(Self)
