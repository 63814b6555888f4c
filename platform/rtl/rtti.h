// Type information and published properties, with the routines of the
// platform's TypInfo unit.
//
// Every type scripts can see through properties has one TTypeInfo object,
// identified by its address and made on first use (function-local statics;
// nothing depends on the order of static initialisation):
//   TypeInfoOf<T>()   for C++ types: integers, Boolean, Char, floats,
//                     Currency, strings, Variant, TMethodPtr events, TSet
//                     sets, enumerations and class pointers (TFoo*);
//   TypeInfoExtended(), TypeInfoTDateTime()...  for the platform's types that
//                     share a C++ type with another one.
// An enumeration is declared with its type information in one line:
//   VP_ENUM(TAlign, alNone, alTop, alBottom)
// (or VP_ENUM_TYPE(TExisting, a, b, c) for an enum declared elsewhere, both at
// namespace scope), a set with VP_SET_TYPE(TFontStyles, TFontStyle) where
// TFontStyles is TSet<TFontStyle>, a method type with
//   VP_METHOD_TYPE(TNotifyEvent, {"Sender", "TObject", {pfAddress}})
// (method pointer types are found through the global namespace: declare
// their type information there).
// A class publishes properties from a static Publish function wired in by
// VP_IMPLEMENT_CLASS_PUBLISHED (platform/rtl/objects.h):
//   void TFoo::Publish(TPublisher& P) {
//     P.Property("Caption", &TFoo::GetCaption, &TFoo::SetCaption);
//     P.Field("Count", &TFoo::FCount).Default(7);
//     P.Property("Align", &TFoo::GetAlign, &TFoo::SetAlign).Default(alTop);
//   }
// Inherited properties come first, in ancestor order.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/types.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/variants.h"

// --- Declaring enumerations ---------------------------------------------------

struct TTypeInfo;

namespace vp_detail {
// ANames: the enumerators as written in the declaration, comma-separated.
const TTypeInfo* NewEnumTypeInfo(const char* AName, const char* ANames, std::size_t ASize,
                                 bool ASigned);
// A subrange of an enumeration: its values AMin .. AMax, named as in ABase.
const TTypeInfo* NewEnumSubrangeTypeInfo(const char* AName, const TTypeInfo* ABase, Integer AMin, Integer AMax);
}  // namespace vp_detail

// At namespace scope, beside the enumeration.
#define VP_ENUM_TYPE_NAMED(Self, Name, ...)                                               \
  VP_STARTUP inline const TTypeInfo* VpTypeInfo(Self*) {                                             \
    static const TTypeInfo* const info = vp_detail::NewEnumTypeInfo(                      \
        Name, #__VA_ARGS__, sizeof(Self), std::is_signed_v<std::underlying_type_t<Self>>); \
    return info;                                                                          \
  }
#define VP_ENUM_TYPE(Self, ...) VP_ENUM_TYPE_NAMED(Self, #Self, __VA_ARGS__)
#define VP_ENUM(Self, ...)  \
  enum Self { __VA_ARGS__ }; \
  VP_ENUM_TYPE(Self, __VA_ARGS__)
// An enumeration stored in ABase (Byte for the type information's own kinds).
#define VP_ENUM_OF(Self, ABase, ...) \
  enum Self : ABase { __VA_ARGS__ }; \
  VP_ENUM_TYPE(Self, __VA_ARGS__)

// --- Kinds -----------------------------------------------------------------

VP_ENUM_OF(TTypeKind, Byte, tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkSet, tkMethod,
           tkSString, tkLString, tkAString, tkWString, tkVariant, tkArray, tkRecord, tkInterface,
           tkClass, tkObject, tkWChar, tkBool, tkInt64, tkQWord, tkDynArray, tkInterfaceRaw,
           tkProcVar, tkUString, tkUChar, tkHelper, tkFile, tkClassRef, tkPointer)
inline constexpr TTypeKind tkString = tkSString;
using TTypeKinds = TSet<TTypeKind>;
inline constexpr TTypeKinds tkAny = TTypeKinds::FromBits((QWord(1) << (tkPointer + 1)) - 1);
inline constexpr TTypeKinds tkMethods = {tkMethod};
inline constexpr TTypeKinds tkProperties = tkAny - tkMethods - TTypeKinds{tkUnknown};

VP_ENUM_OF(TOrdType, Byte, otSByte, otUByte, otSWord, otUWord, otSLong, otULong, otSQWord, otUQWord)
VP_ENUM_OF(TFloatType, Byte, ftSingle, ftDouble, ftExtended, ftComp, ftCurr)
VP_ENUM_OF(TMethodKind, Byte, mkProcedure, mkFunction, mkConstructor, mkDestructor, mkClassProcedure,
           mkClassFunction, mkClassConstructor, mkClassDestructor, mkOperatorOverload)
VP_ENUM_OF(TParamFlag, Byte, pfVar, pfConst, pfArray, pfAddress, pfReference, pfOut, pfConstRef,
           pfHidden, pfHigh, pfSelf, pfVmt, pfResult)
using TParamFlags = TSet<TParamFlag>;

// --- Type information ------------------------------------------------------

struct TPropInfo;

// One parameter of a method type (the hidden Self and Result are not listed).
struct TParamInfo {
  AnsiString ParamName;
  AnsiString TypeName;
  TParamFlags Flags;
};

// The data of a type; which members are meaningful depends on the kind.
struct TTypeData {
  // tkInteger, tkChar, tkWChar, tkEnumeration, tkBool, tkSet
  TOrdType OrdType = otSLong;
  // tkInteger, tkChar, tkWChar, tkEnumeration, tkBool (32-bit, as the
  // platform stores them: LongWord's MaxValue reads -1)
  Integer MinValue = 0;
  Integer MaxValue = 0;
  // tkInt64 / tkQWord
  Int64 MinInt64Value = 0;
  Int64 MaxInt64Value = 0;
  QWord MinQWordValue = 0;
  QWord MaxQWordValue = 0;
  // tkEnumeration: the enumeration itself; tkBool: nil
  const TTypeInfo* BaseType = nullptr;
  // tkEnumeration, tkBool: the value names, from MinValue on
  std::vector<AnsiString> NameList;
  // tkSet
  const TTypeInfo* CompType = nullptr;
  // tkFloat
  TFloatType FloatType = ftDouble;
  // tkMethod
  TMethodKind MethodKind = mkProcedure;
  std::vector<TParamInfo> ParamList;
  AnsiString ResultType;  // tkMethod of kind mkFunction
  // tkClass
  TClass ClassType = nullptr;
  const TTypeInfo* ParentInfo = nullptr;  // also tkInterface: the parent interface
  Integer PropCount = 0;                  // inherited properties included
  AnsiString UnitName;
  // tkInterface
  TGUID GUID;
};

// --- Published properties --------------------------------------------------

inline constexpr Integer NoDefault = Integer(0x80000000);

namespace vp_detail {
// Reads and writes one property of an object; made by TPublisher for the C++
// type of the getter, setter or field.  Each operation is available for the
// matching kinds of value only (the routines below check the kind first).
class TPropAccessor {
 public:
  virtual ~TPropAccessor() = default;
  virtual bool CanRead() const = 0;
  virtual bool CanWrite() const = 0;
  virtual Int64 GetOrd(const TPropInfo& P, TObject* AInstance) const;
  virtual void SetOrd(const TPropInfo& P, TObject* AInstance, Int64 AValue) const;
  virtual Extended GetFloat(const TPropInfo& P, TObject* AInstance) const;
  virtual void SetFloat(const TPropInfo& P, TObject* AInstance, Extended AValue) const;
  virtual AnsiString GetStr(const TPropInfo& P, TObject* AInstance) const;
  virtual void SetStr(const TPropInfo& P, TObject* AInstance, const AnsiString& AValue) const;
  virtual TObject* GetObject(const TPropInfo& P, TObject* AInstance) const;
  virtual void SetObject(const TPropInfo& P, TObject* AInstance, TObject* AValue) const;
  virtual TMethod GetMethod(const TPropInfo& P, TObject* AInstance) const;
  virtual void SetMethod(const TPropInfo& P, TObject* AInstance, const TMethod& AValue) const;
  virtual Variant GetVariant(const TPropInfo& P, TObject* AInstance) const;
  virtual void SetVariant(const TPropInfo& P, TObject* AInstance, const Variant& AValue) const;
};
using TTypeInfoFn = const TTypeInfo* (*)();
}  // namespace vp_detail

struct TPropInfo {
  AnsiString Name;
  Integer Index = 0;            // passed to indexed getters and setters
  Integer Default = NoDefault;  // ordinal and set properties; NoDefault when none
  SmallInt NameIndex = 0;       // position among the class's properties

  // Resolved on first use, so a class may have properties of its own type.
  const TTypeInfo* PropType() const { return FPropType(); }
  // The class that published the property.
  TClass Owner() const { return FOwner; }
  bool IsReadable() const { return FAccess->CanRead(); }
  bool IsWritable() const { return FAccess->CanWrite(); }
  bool IsStored(TObject* AInstance) const { return FStoredFn ? FStoredFn(AInstance) : FStored; }
  const vp_detail::TPropAccessor& Accessor() const { return *FAccess; }

 private:
  friend class TPublisher;
  friend class TPropDecl;
  vp_detail::TTypeInfoFn FPropType = nullptr;
  std::unique_ptr<vp_detail::TPropAccessor> FAccess;
  TClass FOwner = nullptr;
  bool FStored = true;
  std::function<bool(TObject*)> FStoredFn;
};

struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  AnsiString Name;
  TTypeData TypeData;

  // tkClass: every published property, inherited ones first.
  const std::vector<const TPropInfo*>& Properties() const { return FProperties; }
  // tkClass: the property of that name (case-insensitive), nil when none.
  const TPropInfo* FindProperty(std::string_view APropName) const;

 private:
  friend const TTypeInfo* vp_detail::NewClassTypeInfo(TClass, vp_detail::TPublishFn);
  friend class TPublisher;
  std::vector<const TPropInfo*> FProperties;
  std::vector<std::unique_ptr<TPropInfo>> FOwnProperties;
  std::unordered_map<AnsiString, const TPropInfo*> FByUpperName;
};

inline const TTypeData* GetTypeData(const TTypeInfo* ATypeInfo) { return &ATypeInfo->TypeData; }

// Enumeration (and Boolean) value names; matching is case-insensitive.
// GetEnumName gives "" for a value outside the type, GetEnumValue -1 for an
// unknown name.
AnsiString GetEnumName(const TTypeInfo* ATypeInfo, Integer AValue);
Integer GetEnumValue(const TTypeInfo* ATypeInfo, std::string_view AName);
Integer GetEnumNameCount(const TTypeInfo* ATypeInfo);

// --- Type information of C++ types ------------------------------------------

// VpTypeInfo(T*) overloads give the type information of T; TypeInfoOf<T>()
// finds them (for enumerations, sets and method types declared by the macros
// below, through argument-dependent lookup).
const TTypeInfo* VpTypeInfo(ShortInt*);
const TTypeInfo* VpTypeInfo(Byte*);
const TTypeInfo* VpTypeInfo(SmallInt*);
const TTypeInfo* VpTypeInfo(Word*);
const TTypeInfo* VpTypeInfo(LongInt*);
const TTypeInfo* VpTypeInfo(LongWord*);
const TTypeInfo* VpTypeInfo(Int64*);
const TTypeInfo* VpTypeInfo(QWord*);
const TTypeInfo* VpTypeInfo(bool*);
const TTypeInfo* VpTypeInfo(char*);
const TTypeInfo* VpTypeInfo(char16_t*);
const TTypeInfo* VpTypeInfo(Single*);
const TTypeInfo* VpTypeInfo(Double*);
const TTypeInfo* VpTypeInfo(Currency*);
const TTypeInfo* VpTypeInfo(AnsiString*);
const TTypeInfo* VpTypeInfo(UnicodeString*);
const TTypeInfo* VpTypeInfo(Variant*);
template <class C>
  requires std::is_base_of_v<TObject, C>
VP_STARTUP const TTypeInfo* VpTypeInfo(C**) {
  return C::StaticClass()->TypeInfo();
}

namespace vp_detail {
// Interfaces declare their type information with VP_INTERFACE (below).
template <class T>
concept HostInterface = requires { T::InterfaceType(); };
}  // namespace vp_detail
template <vp_detail::HostInterface I>
const TTypeInfo* VpTypeInfo(I**) {
  return I::InterfaceType();
}

template <class T>
VP_STARTUP const TTypeInfo* TypeInfoOf() {
  return VpTypeInfo(static_cast<T*>(nullptr));
}

// The platform's types that share their C++ type with another one.
const TTypeInfo* TypeInfoExtended();
const TTypeInfo* TypeInfoTDateTime();
const TTypeInfo* TypeInfoTDate();
const TTypeInfo* TypeInfoTTime();
const TTypeInfo* TypeInfoWideString();

namespace vp_detail {
const TTypeInfo* NewSetTypeInfo(const char* AName, TTypeInfoFn AElement);
const TTypeInfo* NewMethodTypeInfo(const char* AName, std::vector<TParamInfo> AParams,
                                   const TTypeInfo* AResult);
template <class R>
const TTypeInfo* MethodResultInfo() {
  if constexpr (std::is_void_v<R>)
    return nullptr;
  else
    return TypeInfoOf<R>();
}
template <class M>
struct MethodResult;
template <class R, class... Args, class Tag>
struct MethodResult<TMethodPtr<R(Args...), Tag>> {
  using Type = R;
};
}  // namespace vp_detail

#define VP_SET_TYPE(Self, Element)                                                     \
  VP_STARTUP inline const TTypeInfo* VpTypeInfo(Self*) {                                          \
    static const TTypeInfo* const info = vp_detail::NewSetTypeInfo(#Self, &TypeInfoOf<Element>); \
    return info;                                                                       \
  }

#define VP_METHOD_TYPE(Self, ...)                                                     \
  VP_STARTUP inline const TTypeInfo* VpTypeInfo(Self*) {                                         \
    static const TTypeInfo* const info = vp_detail::NewMethodTypeInfo(                \
        #Self, {__VA_ARGS__},                                                         \
        vp_detail::MethodResultInfo<typename vp_detail::MethodResult<Self>::Type>()); \
    return info;                                                                      \
  }

VP_METHOD_TYPE(TNotifyEvent, {"Sender", "TObject", {pfAddress}})

// An interface type: name, GUID and parent interface (nil for the root).  The
// caller keeps the object for the life of the program (a function-local
// static, like the others).
const TTypeInfo* NewInterfaceTypeInfo(const char* AName, const TGUID& AGUID,
                                      const TTypeInfo* AParent, const char* AUnitName = "");

// --- Interfaces ------------------------------------------------------------
// A host interface is an abstract C++ class that declares its type
// information in its body:
//   class IFoo { VP_INTERFACE(IFoo, nullptr, {0x..., 0x..., 0x..., {...}}) ... };
// (the second argument is the parent's IParent::InterfaceType(), or nullptr).
// A class implements it by deriving from it as well (TObject stays its first
// base) and by declaring so in its body, VP_IMPLEMENTS(TFoo, IFoo), so that
// the class itself answers for it (ClassSupports).  A published property of
// type IFoo* holds the implementing object: its kind is tkInterface and
// GetInterfaceProp/SetInterfaceProp read and write it.

#define VP_INTERFACE(Self, ParentInfo, ...)                                                          \
 public:                                                                                             \
  static const TTypeInfo* InterfaceType() {                                                          \
    static const TTypeInfo* const info = NewInterfaceTypeInfo(#Self, TGUID __VA_ARGS__, ParentInfo); \
    return info;                                                                                     \
  }

namespace vp_detail {
template <class T, class... I>
const std::vector<const TTypeInfo*>& InterfaceList() {
  static_assert((std::is_base_of_v<I, T> && ...), "a class implements the interfaces it derives from");
  static const std::vector<const TTypeInfo*> list{I::InterfaceType()...};
  return list;
}
}  // namespace vp_detail

#define VP_IMPLEMENTS(Self, ...)                                        \
 public:                                                                \
  static const std::vector<const TTypeInfo*>& DeclaredInterfaces() {    \
    return vp_detail::InterfaceList<Self, __VA_ARGS__>();               \
  }

// True when AClass or an ancestor declares an interface with that GUID, or
// one that descends from it.
bool ClassSupports(TClass AClass, const TGUID& AIID);
// The same for an object's class; false for nil.
bool Supports(const TObject* AObject, const TGUID& AIID);

// --- Declaring published properties -----------------------------------------

namespace vp_detail {
// What a getter or field reads and a setter or field writes, and the class.
template <class M>
struct GetterTraits;
template <class M>
struct SetterTraits;
template <class C, class T>
struct GetterTraits<T C::*> {
  using Class = C;
  using Value = T;
};
template <class C, class T>
struct SetterTraits<T C::*> : GetterTraits<T C::*> {};
#define VP_ACCESSOR_TRAITS(Q)               \
  template <class C, class T>               \
  struct GetterTraits<T (C::*)() Q> {       \
    using Class = C;                        \
    using Value = std::decay_t<T>;          \
  };                                        \
  template <class C, class T>               \
  struct GetterTraits<T (C::*)(Integer) Q> { \
    using Class = C;                        \
    using Value = std::decay_t<T>;          \
  };                                        \
  template <class C, class T>               \
  struct SetterTraits<void (C::*)(T) Q> {   \
    using Class = C;                        \
    using Value = std::decay_t<T>;          \
  };                                        \
  template <class C, class T>               \
  struct SetterTraits<void (C::*)(Integer, T) Q> { \
    using Class = C;                        \
    using Value = std::decay_t<T>;          \
  };
VP_ACCESSOR_TRAITS()
VP_ACCESSOR_TRAITS(const)
#undef VP_ACCESSOR_TRAITS

template <class T>
struct IsMethodPtr : std::false_type {};
template <class S, class Tag>
struct IsMethodPtr<TMethodPtr<S, Tag>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSet<E>> : std::true_type {};

template <class T>
inline constexpr bool IsObjectPointer =
    std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>;
template <class T>
struct IsInterfacePointerT : std::false_type {};
template <HostInterface I>
struct IsInterfacePointerT<I*> : std::true_type {};
template <class T>
inline constexpr bool IsInterfacePointer = IsInterfacePointerT<T>::value;
template <class T>
inline constexpr bool IsOrdinal = std::is_integral_v<T> || std::is_enum_v<T> || IsSet<T>::value;

[[noreturn]] void RaiseCannotRead(const TPropInfo& P);
// EInvalidCast: the object does not implement the property's interface.
[[noreturn]] void RaiseInterfaceNotSupported();
[[noreturn]] void RaiseCannotWrite(const TPropInfo& P);
// Checks an ordinal value against an enumeration's or Boolean's range
// (ERangeError) and masks a set's bits to its elements.
Int64 CheckOrdinal(const TPropInfo& P, Int64 AValue);

// Property access through member pointers: G reads (getter or field, or
// nullptr_t when write-only), S writes (setter or field, or nullptr_t).
template <class C, class T, class G, class S>
class TMemberAccessor final : public TPropAccessor {
 public:
  TMemberAccessor(G AGet, S ASet) : FGet(AGet), FSet(ASet) {}
  bool CanRead() const override { return !std::is_null_pointer_v<G>; }
  bool CanWrite() const override { return !std::is_null_pointer_v<S>; }

  Int64 GetOrd(const TPropInfo& P, TObject* O) const override {
    if constexpr (IsOrdinal<T>) {
      T v = Read(P, O);
      if constexpr (IsSet<T>::value)
        return static_cast<Int64>(v.Bits());
      else if constexpr (std::is_same_v<T, char>)
        return static_cast<unsigned char>(v);
      else
        return static_cast<Int64>(v);
    } else if constexpr (IsObjectPointer<T>) {
      return ObjectToAddress(Read(P, O));
    } else {
      return TPropAccessor::GetOrd(P, O);
    }
  }
  void SetOrd(const TPropInfo& P, TObject* O, Int64 V) const override {
    if constexpr (IsSet<T>::value)
      Write(P, O, T::FromBits(static_cast<QWord>(CheckOrdinal(P, V))));
    else if constexpr (std::is_same_v<T, bool>)
      Write(P, O, CheckOrdinal(P, V) != 0);
    else if constexpr (IsOrdinal<T>)
      Write(P, O, static_cast<T>(CheckOrdinal(P, V)));
    else if constexpr (IsObjectPointer<T>)
      SetObject(P, O, ObjectFromAddress(V));
    else
      TPropAccessor::SetOrd(P, O, V);
  }
  TObject* GetObject(const TPropInfo& P, TObject* O) const override {
    if constexpr (IsObjectPointer<T>)
      return Read(P, O);
    else if constexpr (IsInterfacePointer<T>)
      return dynamic_cast<TObject*>(Read(P, O));
    else
      return TPropAccessor::GetObject(P, O);
  }
  void SetObject(const TPropInfo& P, TObject* O, TObject* V) const override {
    if constexpr (IsObjectPointer<T>) {
      using Target = std::remove_pointer_t<T>;
      if (V && !V->InheritsFrom(Target::StaticClass()))
        RaiseInvalidCast(V->ClassType(), Target::StaticClass());
      Write(P, O, static_cast<T>(V));
    } else if constexpr (IsInterfacePointer<T>) {
      T intf = V ? dynamic_cast<T>(V) : nullptr;
      if (V && !intf) RaiseInterfaceNotSupported();
      Write(P, O, intf);
    } else {
      TPropAccessor::SetObject(P, O, V);
    }
  }
  Extended GetFloat(const TPropInfo& P, TObject* O) const override {
    if constexpr (std::is_floating_point_v<T>)
      return Read(P, O);
    else if constexpr (std::is_same_v<T, Currency>)
      return static_cast<Extended>(Read(P, O).Value) / Currency::Scale;
    else
      return TPropAccessor::GetFloat(P, O);
  }
  void SetFloat(const TPropInfo& P, TObject* O, Extended V) const override {
    if constexpr (std::is_floating_point_v<T>)
      Write(P, O, static_cast<T>(V));
    else if constexpr (std::is_same_v<T, Currency>)
      Write(P, O, FloatToCurr(V));
    else
      TPropAccessor::SetFloat(P, O, V);
  }
  AnsiString GetStr(const TPropInfo& P, TObject* O) const override {
    if constexpr (std::is_same_v<T, AnsiString>)
      return Read(P, O);
    else if constexpr (std::is_same_v<T, UnicodeString>)
      return Utf16ToUtf8(Read(P, O));
    else
      return TPropAccessor::GetStr(P, O);
  }
  void SetStr(const TPropInfo& P, TObject* O, const AnsiString& V) const override {
    if constexpr (std::is_same_v<T, AnsiString>)
      Write(P, O, V);
    else if constexpr (std::is_same_v<T, UnicodeString>)
      Write(P, O, Utf8ToUtf16(V));
    else
      TPropAccessor::SetStr(P, O, V);
  }
  TMethod GetMethod(const TPropInfo& P, TObject* O) const override {
    if constexpr (IsMethodPtr<T>::value || std::is_same_v<T, TMethod>)
      return TMethod(Read(P, O));
    else
      return TPropAccessor::GetMethod(P, O);
  }
  void SetMethod(const TPropInfo& P, TObject* O, const TMethod& V) const override {
    if constexpr (IsMethodPtr<T>::value || std::is_same_v<T, TMethod>)
      Write(P, O, T(V));
    else
      TPropAccessor::SetMethod(P, O, V);
  }
  Variant GetVariant(const TPropInfo& P, TObject* O) const override {
    if constexpr (std::is_same_v<T, Variant>)
      return Read(P, O);
    else
      return TPropAccessor::GetVariant(P, O);
  }
  void SetVariant(const TPropInfo& P, TObject* O, const Variant& V) const override {
    if constexpr (std::is_same_v<T, Variant>)
      Write(P, O, V);
    else
      TPropAccessor::SetVariant(P, O, V);
  }

 private:
  T Read(const TPropInfo& P, TObject* O) const {
    if constexpr (std::is_null_pointer_v<G>) {
      RaiseCannotRead(P);
    } else {
      C& obj = static_cast<C&>(*O);
      if constexpr (std::is_member_object_pointer_v<G>)
        return obj.*FGet;
      else if constexpr (std::is_invocable_v<G, C&, Integer>)
        return (obj.*FGet)(P.Index);
      else
        return (obj.*FGet)();
    }
  }
  void Write(const TPropInfo& P, TObject* O, const T& V) const {
    if constexpr (std::is_null_pointer_v<S>) {
      RaiseCannotWrite(P);
    } else {
      C& obj = static_cast<C&>(*O);
      if constexpr (std::is_member_object_pointer_v<S>)
        obj.*FSet = V;
      else if constexpr (std::is_invocable_v<S, C&, Integer, const T&>)
        (obj.*FSet)(P.Index, V);
      else
        (obj.*FSet)(V);
    }
  }

  G FGet;
  S FSet;
};
}  // namespace vp_detail

// Refines a property just declared: P.Property(...).Default(alTop).Stored(false).
class TPropDecl {
 public:
  explicit TPropDecl(TPropInfo& AInfo) : FInfo(AInfo) {}
  TPropDecl& Index(Integer AIndex) {
    FInfo.Index = AIndex;
    return *this;
  }
  template <class V>
  TPropDecl& Default(V AValue) {
    if constexpr (vp_detail::IsSet<V>::value)
      FInfo.Default = static_cast<Integer>(AValue.Bits());
    else
      FInfo.Default = static_cast<Integer>(AValue);
    return *this;
  }
  TPropDecl& Stored(bool AStored) {
    FInfo.FStored = AStored;
    return *this;
  }
  template <class C>
  TPropDecl& Stored(bool (C::*AIsStored)() const) {
    FInfo.FStoredFn = [AIsStored](TObject* AInstance) {
      return (static_cast<C*>(AInstance)->*AIsStored)();
    };
    return *this;
  }
  // The property's type when it is not the one of its C++ type (a TDateTime
  // held in a double, say).
  TPropDecl& Type(vp_detail::TTypeInfoFn ATypeInfo) {
    FInfo.FPropType = ATypeInfo;
    return *this;
  }

 private:
  TPropInfo& FInfo;
};

// Collects a class's published properties (the argument of Publish).
class TPublisher {
 public:
  explicit TPublisher(TTypeInfo& AClassInfo) : FInfo(AClassInfo) {}

  // Getter: T (C::*)() [const], T (C::*)(Integer Index) [const], a field or
  // nullptr (write-only).  Setter: void (C::*)(T or const T&), void
  // (C::*)(Integer Index, ...), a field or nullptr (read-only).
  template <class G, class S>
  TPropDecl Property(const char* AName, G AGetter, S ASetter) {
    using Traits = std::conditional_t<std::is_null_pointer_v<G>, vp_detail::SetterTraits<S>,
                                      vp_detail::GetterTraits<G>>;
    using C = typename Traits::Class;
    using T = typename Traits::Value;
    static_assert(std::is_base_of_v<TObject, C>, "published properties belong to TObject classes");
    auto info = std::make_unique<TPropInfo>();
    info->FAccess = std::make_unique<vp_detail::TMemberAccessor<C, T, G, S>>(AGetter, ASetter);
    info->FPropType = &TypeInfoOf<T>;
    if constexpr (std::is_floating_point_v<T> || std::is_same_v<T, AnsiString> ||
                  std::is_same_v<T, UnicodeString>)
      info->Default = 0;  // as the platform records properties that cannot have a default
    return Add(AName, std::move(info));
  }
  template <class C, class T>
  TPropDecl Field(const char* AName, T C::*AField) {
    return Property(AName, AField, AField);
  }
  void UnitName(const char* AUnitName);

 private:
  TPropDecl Add(const char* AName, std::unique_ptr<TPropInfo> AInfo);
  TTypeInfo& FInfo;
};

// --- The TypInfo routines ---------------------------------------------------

// nil for an unknown name; names match case-insensitively.
const TPropInfo* GetPropInfo(const TTypeInfo* ATypeInfo, std::string_view APropName);
const TPropInfo* GetPropInfo(TClass AClass, std::string_view APropName);
const TPropInfo* GetPropInfo(const TObject* AInstance, std::string_view APropName);
// Only a property whose kind is in AKinds.
const TPropInfo* GetPropInfo(const TObject* AInstance, std::string_view APropName,
                             TTypeKinds AKinds);
// As GetPropInfo, but an unknown name raises EPropertyError.
const TPropInfo* FindPropInfo(const TObject* AInstance, std::string_view APropName);
const TPropInfo* FindPropInfo(TClass AClass, std::string_view APropName);

// The class's properties whose kinds are in AKinds, in declaration order or
// sorted by name.
std::vector<const TPropInfo*> GetPropList(const TTypeInfo* ATypeInfo, TTypeKinds AKinds = tkAny,
                                          bool ASorted = false);
std::vector<const TPropInfo*> GetPropList(TClass AClass);
std::vector<const TPropInfo*> GetPropList(const TObject* AInstance);

bool IsPublishedProp(const TObject* AInstance, std::string_view APropName);
bool IsPublishedProp(TClass AClass, std::string_view APropName);
bool PropIsType(const TObject* AInstance, std::string_view APropName, TTypeKind AKind);
bool PropIsType(TClass AClass, std::string_view APropName, TTypeKind AKind);
TTypeKind PropType(const TObject* AInstance, std::string_view APropName);
TTypeKind PropType(TClass AClass, std::string_view APropName);
bool IsReadableProp(const TPropInfo* APropInfo);
bool IsWriteableProp(const TPropInfo* APropInfo);
// The stored specifier (a constant or a function of the instance).
bool IsStoredProp(TObject* AInstance, const TPropInfo* APropInfo);
bool IsStoredProp(TObject* AInstance, std::string_view APropName);

// Ordinal properties: integers, chars, enumerations, Booleans, sets (their
// bits) and objects (their addresses).  4-byte unsigned values read as signed,
// as on the platform.  Enumeration and Boolean values outside the type raise
// ERangeError; integers are truncated to their size.
Int64 GetOrdProp(TObject* AInstance, const TPropInfo* APropInfo);
Int64 GetOrdProp(TObject* AInstance, std::string_view APropName);
void SetOrdProp(TObject* AInstance, const TPropInfo* APropInfo, Int64 AValue);
void SetOrdProp(TObject* AInstance, std::string_view APropName, Int64 AValue);
Int64 GetInt64Prop(TObject* AInstance, const TPropInfo* APropInfo);
Int64 GetInt64Prop(TObject* AInstance, std::string_view APropName);
void SetInt64Prop(TObject* AInstance, const TPropInfo* APropInfo, Int64 AValue);
void SetInt64Prop(TObject* AInstance, std::string_view APropName, Int64 AValue);

AnsiString GetEnumProp(TObject* AInstance, const TPropInfo* APropInfo);
AnsiString GetEnumProp(TObject* AInstance, std::string_view APropName);
void SetEnumProp(TObject* AInstance, const TPropInfo* APropInfo, std::string_view AValue);
void SetEnumProp(TObject* AInstance, std::string_view APropName, std::string_view AValue);

// Sets as text: element names joined by commas, in brackets when asked.
AnsiString SetToString(const TTypeInfo* ASetType, Int64 AValue, bool ABrackets = false);
AnsiString SetToString(const TPropInfo* APropInfo, Int64 AValue, bool ABrackets = false);
// Reads names separated by commas and blanks, brackets optional; an unknown
// name raises EPropertyError.
Int64 StringToSet(const TTypeInfo* ASetType, std::string_view AValue);
Int64 StringToSet(const TPropInfo* APropInfo, std::string_view AValue);
AnsiString GetSetProp(TObject* AInstance, const TPropInfo* APropInfo, bool ABrackets = false);
AnsiString GetSetProp(TObject* AInstance, std::string_view APropName, bool ABrackets = false);
void SetSetProp(TObject* AInstance, const TPropInfo* APropInfo, std::string_view AValue);
void SetSetProp(TObject* AInstance, std::string_view APropName, std::string_view AValue);

// Strings (UTF-8).  A property of another kind reads as "" and ignores writes,
// as on the platform.
AnsiString GetStrProp(TObject* AInstance, const TPropInfo* APropInfo);
AnsiString GetStrProp(TObject* AInstance, std::string_view APropName);
void SetStrProp(TObject* AInstance, const TPropInfo* APropInfo, const AnsiString& AValue);
void SetStrProp(TObject* AInstance, std::string_view APropName, const AnsiString& AValue);

Extended GetFloatProp(TObject* AInstance, const TPropInfo* APropInfo);
Extended GetFloatProp(TObject* AInstance, std::string_view APropName);
void SetFloatProp(TObject* AInstance, const TPropInfo* APropInfo, Extended AValue);
void SetFloatProp(TObject* AInstance, std::string_view APropName, Extended AValue);

// Objects: GetObjectProp gives nil when the object is not of AMinClass;
// SetObjectProp raises EInvalidCast for an object of the wrong class.
TObject* GetObjectProp(TObject* AInstance, const TPropInfo* APropInfo, TClass AMinClass = nullptr);
TObject* GetObjectProp(TObject* AInstance, std::string_view APropName, TClass AMinClass = nullptr);
void SetObjectProp(TObject* AInstance, const TPropInfo* APropInfo, TObject* AValue);
void SetObjectProp(TObject* AInstance, std::string_view APropName, TObject* AValue);
TClass GetObjectPropClass(TObject* AInstance, std::string_view APropName);

// Interface properties: the implementing object (nil for none).  Writing an
// object that does not implement the interface raises EInvalidCast, as the
// platform's interface cast does.
TObject* GetInterfaceProp(TObject* AInstance, const TPropInfo* APropInfo);
void SetInterfaceProp(TObject* AInstance, const TPropInfo* APropInfo, TObject* AValue);

TMethod GetMethodProp(TObject* AInstance, const TPropInfo* APropInfo);
TMethod GetMethodProp(TObject* AInstance, std::string_view APropName);
void SetMethodProp(TObject* AInstance, const TPropInfo* APropInfo, const TMethod& AValue);
void SetMethodProp(TObject* AInstance, std::string_view APropName, const TMethod& AValue);

Variant GetVariantProp(TObject* AInstance, const TPropInfo* APropInfo);
Variant GetVariantProp(TObject* AInstance, std::string_view APropName);
void SetVariantProp(TObject* AInstance, const TPropInfo* APropInfo, const Variant& AValue);
void SetVariantProp(TObject* AInstance, std::string_view APropName, const Variant& AValue);

// Any property as a Variant: ordinals as Int64 (QWord as QWord), floats as
// Double, strings as String or OleStr; enumerations and sets by name when
// APreferStrings, else as numbers; a method property gives its type's name.
Variant GetPropValue(TObject* AInstance, const TPropInfo* APropInfo, bool APreferStrings = true);
Variant GetPropValue(TObject* AInstance, std::string_view APropName, bool APreferStrings = true);
// Sets any property from a Variant, converted as the platform converts it:
// enumerations and sets from names when AValue is a string, numbers checked
// against the type's range (ERangeError), strings from the value's text.
// Object and method properties raise EPropertyConvertError.
void SetPropValue(TObject* AInstance, const TPropInfo* APropInfo, const Variant& AValue);
void SetPropValue(TObject* AInstance, std::string_view APropName, const Variant& AValue);
