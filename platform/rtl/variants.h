// The Variant type: the script language's universal value, with the
// platform's type codes, conversions and operators.
//
// A Variant is 16 bytes: a type code and an 8-byte payload.  Scalars live in
// the payload; strings and arrays are reference-counted buffers that copies
// share (the counts change with locked instructions once IsMultiThread is
// set).  A string buffer that is not shared is appended to in place, so
// building a text with repeated "s := s + x" is linear.
// Arrays have value semantics through copy-on-write: a write to an element of
// a shared array copies it first.
//
// Operators and conversions follow the platform's Variant rules, quirks
// included (see variants.cpp).  Errors are EVariantError and the classes
// below, and EDivByZero for an integer division by zero, with the platform's
// texts.
#pragma once

#include <atomic>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

// --- Type codes -------------------------------------------------------------
using TVarType = Word;
inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varDispatch = 0x0009;
inline constexpr TVarType varError = 0x000A;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varUnknown = 0x000D;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varQWord = 0x0015;
inline constexpr TVarType varStrArg = 0x0048;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varAny = 0x0101;
inline constexpr TVarType varUString = 0x0102;
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;
inline constexpr TVarType varByRef = 0x4000;

// --- Errors -------------------------------------------------------------------
VP_EXCEPTION(EVariantInvalidOpError, EVariantError)
VP_EXCEPTION(EVariantTypeCastError, EVariantError)
VP_EXCEPTION(EVariantOverflowError, EVariantError)
VP_EXCEPTION(EVariantInvalidArgError, EVariantError)
VP_EXCEPTION(EVariantBadVarTypeError, EVariantError)
VP_EXCEPTION(EVariantBadIndexError, EVariantError)
VP_EXCEPTION(EVariantArrayCreateError, EVariantError)

// The operations of VarOp/VarCompareOp/VarUnaryOp, under the platform's names.
enum TVarOp : Byte {
  opAdd, opSubtract, opMultiply, opDivide, opIntDivide, opModulus, opShiftLeft, opShiftRight,
  opAnd, opOr, opXor, opCompare, opNegate, opNot, opCmpEq, opCmpNe, opCmpLt, opCmpLe, opCmpGt,
  opCmpGe
};

class Variant;

// Binary operations opAdd..opXor; VarCompareOp takes opCmpEq..opCmpGe;
// VarUnaryOp takes opNegate and opNot.
Variant VarOp(const Variant& L, const Variant& R, TVarOp AOp);
// opAdd, opSubtract or opMultiply of two 64-bit integers: false when the
// result overflows (the Variant operation then works in Double).
inline bool VarInt64Arith(TVarOp AOp, Int64 A, Int64 B, Int64& AResult) {
  return !(AOp == opAdd        ? __builtin_add_overflow(A, B, &AResult)
           : AOp == opSubtract ? __builtin_sub_overflow(A, B, &AResult)
                               : __builtin_mul_overflow(A, B, &AResult));
}
bool VarCompareOp(const Variant& L, const Variant& R, TVarOp AOp);
Variant VarUnaryOp(const Variant& V, TVarOp AOp);

namespace vp_detail {
// Header of every shared buffer a Variant points to.
struct TVarRep {
  std::atomic<Integer> RefCount{1};
  void AddRef() noexcept {
    if (IsMultiThread)
      RefCount.fetch_add(1, std::memory_order_relaxed);
    else
      RefCount.store(RefCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  // True when this was the last reference.
  bool Release() noexcept {
    if (IsMultiThread) return RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
    Integer count = RefCount.load(std::memory_order_relaxed) - 1;
    RefCount.store(count, std::memory_order_relaxed);
    return count == 0;
  }
};
struct TVarStrRep : TVarRep {
  AnsiString S;
  // What is known of S's characters, worked out when first asked and
  // forgotten whenever S changes (Changed): its length in characters (-1:
  // not known), whether it is well-formed UTF-8 (-1: not known), and the
  // character found last by index and its byte (a walk from there to a
  // near index is short).
  mutable std::int64_t Chars = -1;
  mutable signed char Valid = -1;
  mutable std::size_t MarkChar = 0, MarkByte = 0;
  void Changed() noexcept {
    Chars = -1;
    Valid = -1;
    MarkChar = MarkByte = 0;
  }
};
struct TVarUStrRep : TVarRep {
  UnicodeString S;
};
struct TVarArrayRep;
struct VariantAccess;

// A type code below 32 as a bit, to test a set of codes at once.
constexpr std::uint32_t TypeBit(TVarType AType) { return std::uint32_t(1) << AType; }
// True for the type codes whose payload is a shared buffer.
constexpr bool IsRefType(TVarType AType) {
  return AType == varString || AType == varOleStr || AType == varUString || (AType & varArray);
}
void ReleaseRep(TVarType AType, TVarRep* ARep) noexcept;

// Slow paths of the inline accessors below.
Int64 VarToInt64(const Variant& V);
double VarToDouble(const Variant& V);
bool VarToBoolean(const Variant& V);
AnsiString VarToAnsi(const Variant& V);
}  // namespace vp_detail

class Variant {
 public:
  // --- Construction ---------------------------------------------------------
  Variant() noexcept { Forget(); }
  Variant(const Variant& A) noexcept {
    CopyFields(A);
    AddRef();
  }
  Variant(Variant&& A) noexcept {
    CopyFields(A);
    A.Forget();
  }
  [[gnu::always_inline]] ~Variant() { Release(); }
  Variant& operator=(const Variant& A) noexcept {
    if (this != &A) {
      A.AddRef();
      Release();
      CopyFields(A);
    }
    return *this;
  }
  Variant& operator=(Variant&& A) noexcept {
    if (this != &A) {
      Release();
      CopyFields(A);
      A.Forget();
    }
    return *this;
  }

  Variant(bool AValue) noexcept : FType(varBoolean), FInt(AValue ? 1 : 0) {}
  // A character is a one-character string, as in the platform.
  Variant(char AValue) : Variant(std::string_view(&AValue, 1)) {}
  Variant(signed char AValue) noexcept : FType(varShortInt), FInt(AValue) {}
  Variant(unsigned char AValue) noexcept : FType(varByte), FInt(AValue) {}
  Variant(short AValue) noexcept : FType(varSmallint), FInt(AValue) {}
  Variant(unsigned short AValue) noexcept : FType(varWord), FInt(AValue) {}
  Variant(int AValue) noexcept : FType(varInteger), FInt(AValue) {}
  Variant(unsigned int AValue) noexcept : FType(varLongWord), FInt(AValue) {}
  Variant(long AValue) noexcept : FType(varInt64), FInt(AValue) {}
  Variant(long long AValue) noexcept : FType(varInt64), FInt(AValue) {}
  Variant(unsigned long AValue) noexcept : FType(varQWord), FInt(static_cast<Int64>(AValue)) {}
  Variant(unsigned long long AValue) noexcept
      : FType(varQWord), FInt(static_cast<Int64>(AValue)) {}
  // A Single becomes a Double, as the platform's assignment makes it;
  // VarAsType(V, varSingle) gives a varSingle.
  Variant(float AValue) noexcept : FType(varDouble), FDouble(AValue) {}
  Variant(double AValue) noexcept : FType(varDouble), FDouble(AValue) {}
  Variant(Currency AValue) noexcept : FType(varCurrency), FInt(AValue.Value) {}
  Variant(const char* AValue) : Variant(std::string_view(AValue ? AValue : "")) {}
  Variant(std::string_view AValue) : Variant(AnsiString(AValue)) {}
  Variant(const AnsiString& AValue) : Variant(AnsiString(AValue)) {}
  Variant(AnsiString&& AValue);
  // UTF-16 text is an OleStr, as the platform makes it from a UnicodeString.
  Variant(const UnicodeString& AValue) : Variant(UnicodeString(AValue)) {}
  Variant(UnicodeString&& AValue);
  // No pointer may silently become a Boolean.
  Variant(const void*) = delete;

  static Variant Null() noexcept {
    Variant v;
    v.FType = varNull;
    return v;
  }
  static Variant FromDate(TDateTime AValue) noexcept {
    Variant v(AValue);
    v.FType = varDate;
    return v;
  }
  // A varUString value (UTF-16 text under the UnicodeString code).
  static Variant FromUString(UnicodeString AValue);
  static Variant FromError(Integer ACode) noexcept {
    Variant v(ACode);
    v.FType = varError;
    return v;
  }

  // --- Type tests (inline fast paths) ---------------------------------------
  TVarType VType() const noexcept { return FType; }
  bool IsEmpty() const noexcept { return FType == varEmpty; }
  bool IsNull() const noexcept { return FType == varNull; }
  bool IsArray() const noexcept { return (FType & varArray) != 0; }
  bool IsBoolean() const noexcept { return FType == varBoolean; }
  // varString (UTF-8) only.
  bool IsAnsiString() const noexcept { return FType == varString; }
  // varOleStr or varUString (UTF-16).
  bool IsWideString() const noexcept { return FType == varOleStr || FType == varUString; }
  bool IsString() const noexcept { return IsAnsiString() || IsWideString(); }
  // The integer types, QWord included.
  bool IsInteger() const noexcept { return InTypeSet(kExactIntegerTypes | vp_detail::TypeBit(varQWord)); }
  // An integer whose value RawInt64() gives exactly (every integer type but
  // QWord).
  bool IsInt64Exact() const noexcept { return InTypeSet(kExactIntegerTypes); }
  // Single or Double (the platform's VarIsFloat also counts Currency).
  bool IsFloat() const noexcept { return FType == varSingle || FType == varDouble; }

  // --- Direct payload access (the caller has checked the type) --------------
  // Integer types: the value (QWord: its bit pattern).  Boolean: 0 or 1.
  Int64 RawInt64() const noexcept { return FInt; }
  // Single, Double, Date.
  double RawDouble() const noexcept { return FDouble; }
  bool RawBool() const noexcept { return FInt != 0; }
  Currency RawCurrency() const noexcept { return Currency{FInt}; }
  // varString.
  const AnsiString& RawAnsi() const noexcept { return static_cast<vp_detail::TVarStrRep*>(FRep)->S; }
  std::string_view RawStr() const noexcept { return RawAnsi(); }
  // For a String (varString): its length in characters (Utf8Length), and
  // whether its bytes are well-formed UTF-8, each found once for the text
  // and kept with it while it does not change.
  std::size_t StrCharCount() const;
  bool StrIsValidUtf8() const;
  // Whether the two above answer without reading the text (they were asked
  // since it last changed, while one thread ran).
  bool StrCharsKnown() const noexcept {
    const auto* rep = static_cast<const vp_detail::TVarStrRep*>(FRep);
    return rep->Chars >= 0 && rep->Valid >= 0;
  }
  // The bytes [first, second) of the character AIndex (from 0, below
  // StrCharCount) of a String that is well-formed UTF-8: an ASCII text is
  // indexed directly, another is walked from the character found last.
  std::pair<std::size_t, std::size_t> StrCharBytes(std::size_t AIndex) const;
  // Replaces the bytes [AFrom, AFrom + ACount) of a String with AText, in
  // place when nothing shares the text (an ASCII byte for an ASCII byte
  // keeps what the text knows of its characters).
  void ReplaceStrBytes(std::size_t AFrom, std::size_t ACount, std::string_view AText);
  // varOleStr, varUString.
  const UnicodeString& RawUStr() const noexcept {
    return static_cast<vp_detail::TVarUStrRep*>(FRep)->S;
  }

  // --- Conversions (the platform's implicit ones; raise on failure) ---------
  Int64 AsInt64() const { return IsInt64Exact() ? FInt : vp_detail::VarToInt64(*this); }
  // The Int64 conversion truncated to 32 bits, as the platform does.
  Integer AsInteger() const { return static_cast<Integer>(AsInt64()); }
  QWord AsQWord() const;
  double AsDouble() const {
    if (FType == varDouble || FType == varSingle) return FDouble;
    return IsInt64Exact() ? static_cast<double>(FInt) : vp_detail::VarToDouble(*this);
  }
  Currency AsCurrency() const;
  TDateTime AsDate() const;
  bool AsBoolean() const { return FType == varBoolean ? FInt != 0 : vp_detail::VarToBoolean(*this); }
  AnsiString AsString() const { return FType == varString ? RawAnsi() : vp_detail::VarToAnsi(*this); }
  UnicodeString AsUnicodeString() const;

  // --- Strings ----------------------------------------------------------------
  // Appends text to a string Variant; any other value first becomes its text
  // (AsString).  The buffer is reused when this Variant is its only owner.
  Variant& Append(std::string_view AText);
  // Same as *this = *this + A, but in place when both are strings of one kind
  // and the buffer is not shared.
  Variant& operator+=(const Variant& A);
  friend Variant operator+(const Variant& L, const Variant& R) { return VarOp(L, R, opAdd); }
  friend Variant operator+(Variant&& L, const Variant& R) {
    L += R;
    return std::move(L);
  }
  // The address of the shared buffer (strings and arrays; nil otherwise), for
  // identity checks in tests and diagnostics.
  const void* BufferIdentity() const noexcept { return FShared ? static_cast<const void*>(FRep) : nullptr; }
  // Number of Variants sharing the buffer (0 for values without one).
  Integer ShareCount() const noexcept { return FShared ? FRep->RefCount.load(std::memory_order_relaxed) : 0; }

  // --- Scalar stores (no temporary Variant) -----------------------------------
  void SetInteger(Integer AValue) noexcept { SetScalar(varInteger, AValue); }
  void SetInt64(Int64 AValue) noexcept { SetScalar(varInt64, AValue); }
  void SetBoolean(bool AValue) noexcept { SetScalar(varBoolean, AValue ? 1 : 0); }
  [[gnu::always_inline]] void SetDouble(double AValue) noexcept {
    Release();
    FType = varDouble;
    FShared = false;
    FDouble = AValue;
  }
  [[gnu::always_inline]] void SetDate(TDateTime AValue) noexcept {
    Release();
    FType = varDate;
    FShared = false;
    FDouble = AValue;
  }

  // --- One-dimensional arrays (fast paths; bounds are checked) ---------------
  Variant GetElement(Integer AIndex) const { return ElementRef(AIndex); }
  // The element itself, valid until the array changes or goes.
  const Variant& ElementRef(Integer AIndex) const;
  void PutElement(Integer AIndex, const Variant& AValue);
  // The same for a one-dimensional array; nil and false (nothing read or
  // written) when this is no array or has more dimensions.
  const Variant* VectorElementRef(Integer AIndex) const;
  bool PutVectorElement(Integer AIndex, const Variant& AValue);
  // The elements of a one-dimensional array of Variants, made unique first
  // (copy on write), for stores that keep each value as it is: a String
  // stays a String (the parameter arrays of host routines).  Raises for any
  // other value.
  std::span<Variant> VariantItems();
  // The elements of a one-dimensional array whose low bound is 0, to read
  // in place (valid until the array changes or goes); empty for any other
  // value.
  std::span<const Variant> ItemsFromZero() const noexcept;

  void Clear() noexcept {
    Release();
    Forget();
  }

  // --- Operators ----------------------------------------------------------------
  // Found only through a Variant operand, so that no other pair of types
  // meets them by conversion.  Pascal's div has no C++ operator: IntDiv.  The
  // operators % << >> & | ^ ~ are Pascal's mod shl shr and or xor not.
  friend Variant operator-(const Variant& L, const Variant& R) { return VarOp(L, R, opSubtract); }
  friend Variant operator*(const Variant& L, const Variant& R) { return VarOp(L, R, opMultiply); }
  friend Variant operator/(const Variant& L, const Variant& R) { return VarOp(L, R, opDivide); }
  friend Variant IntDiv(const Variant& L, const Variant& R) { return VarOp(L, R, opIntDivide); }
  friend Variant operator%(const Variant& L, const Variant& R) { return VarOp(L, R, opModulus); }
  friend Variant operator<<(const Variant& L, const Variant& R) { return VarOp(L, R, opShiftLeft); }
  friend Variant operator>>(const Variant& L, const Variant& R) { return VarOp(L, R, opShiftRight); }
  friend Variant operator&(const Variant& L, const Variant& R) { return VarOp(L, R, opAnd); }
  friend Variant operator|(const Variant& L, const Variant& R) { return VarOp(L, R, opOr); }
  friend Variant operator^(const Variant& L, const Variant& R) { return VarOp(L, R, opXor); }
  friend Variant operator~(const Variant& V) { return VarUnaryOp(V, opNot); }
  friend Variant operator-(const Variant& V) { return VarUnaryOp(V, opNegate); }
  friend bool operator==(const Variant& L, const Variant& R) { return VarCompareOp(L, R, opCmpEq); }
  friend bool operator!=(const Variant& L, const Variant& R) { return VarCompareOp(L, R, opCmpNe); }
  friend bool operator<(const Variant& L, const Variant& R) { return VarCompareOp(L, R, opCmpLt); }
  friend bool operator<=(const Variant& L, const Variant& R) { return VarCompareOp(L, R, opCmpLe); }
  friend bool operator>(const Variant& L, const Variant& R) { return VarCompareOp(L, R, opCmpGt); }
  friend bool operator>=(const Variant& L, const Variant& R) { return VarCompareOp(L, R, opCmpGe); }

 private:
  friend struct vp_detail::VariantAccess;
  [[gnu::always_inline]] void AddRef() const noexcept {
    if (FShared) FRep->AddRef();
  }
  // The check is inline; dropping a shared buffer is not.
  [[gnu::always_inline]] void Release() noexcept {
    if (FShared) ReleaseShared();
  }
  void ReleaseShared() noexcept;
  // The whole value at once (two moves, where the fields one by one take
  // six): the type, the flag and the payload carry no other state.
  [[gnu::always_inline]] void CopyFields(const Variant& A) noexcept {
    __builtin_memcpy(static_cast<void*>(this), static_cast<const void*>(&A), sizeof(Variant));
  }
  // Empty, without releasing anything.
  [[gnu::always_inline]] void Forget() noexcept {
    static_assert(varEmpty == 0);
    __builtin_memset(static_cast<void*>(this), 0, sizeof(Variant));
  }
  [[gnu::always_inline]] void SetScalar(TVarType AType, Int64 AValue) noexcept {
    Release();
    FType = AType;
    FShared = false;
    FInt = AValue;
  }

  static constexpr std::uint32_t kExactIntegerTypes =
      vp_detail::TypeBit(varSmallint) | vp_detail::TypeBit(varInteger) | vp_detail::TypeBit(varShortInt) |
      vp_detail::TypeBit(varByte) | vp_detail::TypeBit(varWord) | vp_detail::TypeBit(varLongWord) |
      vp_detail::TypeBit(varInt64);
  // Whether the type code is one of ASet (bits of codes below 32).
  bool InTypeSet(std::uint32_t ASet) const noexcept { return FType < 32 && ((ASet >> FType) & 1) != 0; }

  TVarType FType;
  // The payload is a reference-counted buffer (vp_detail::IsRefType(FType)),
  // kept apart so that copies and releases test one byte.
  bool FShared = false;
  union {
    Int64 FInt;
    double FDouble;
    vp_detail::TVarRep* FRep;
  };
};
static_assert(sizeof(Variant) == 16);

// --- Type tests and conversions (the platform's routines) -----------------------
inline TVarType VarType(const Variant& V) { return V.VType(); }
inline bool VarIsEmpty(const Variant& V) { return V.IsEmpty(); }
inline bool VarIsNull(const Variant& V) { return V.IsNull(); }
inline bool VarIsClear(const Variant& V) { return V.IsEmpty(); }
inline bool VarIsStr(const Variant& V) { return V.IsString(); }
inline bool VarIsArray(const Variant& V) { return V.IsArray(); }
// Integer types and Boolean.
bool VarIsOrdinal(const Variant& V);
// Single, Double and Currency.
bool VarIsFloat(const Variant& V);
// Ordinal or float.
bool VarIsNumeric(const Variant& V);
void VarClear(Variant& V);
// The value converted to another type code (varArray codes are refused).
Variant VarAsType(const Variant& V, TVarType AType);
// A text as Currency by the Variant rules for texts (thousand separators
// dropped, the decimal separator read as '.', then the Val syntax), as the
// platform computes it: read in extended precision, rounded half to even.
// False when it is no number; AInRange false when it lies beyond Currency's
// range, where AValue is the lowest value (the platform, its traps masked,
// gives that).
bool VarTextToCurrency(std::string_view S, Currency& AValue, bool& AInRange);
// "Integer", "String", "Array of Variant", "$0102"...
AnsiString VarTypeAsText(TVarType AType);
// The text of a value; Null gives ''.
AnsiString VarToStr(const Variant& V);
// The text of a value; Null gives ADefault.
AnsiString VarToStrDef(const Variant& V, const AnsiString& ADefault);
UnicodeString VarToWideStr(const Variant& V);
TDateTime VarToDateTime(const Variant& V);
inline Variant VarFromDateTime(TDateTime AValue) { return Variant::FromDate(AValue); }

// --- Variant arrays --------------------------------------------------------------
// ABounds holds low and high bound pairs, one pair per dimension.  Element
// types: Smallint, Integer, Single, Double, Currency, Date, OleStr, Error,
// Boolean, Variant, ShortInt, Byte, Word, LongWord.  New elements are zero,
// False, '' or Empty by type.
Variant VarArrayCreate(std::span<const Integer> ABounds, TVarType AElemType);
inline Variant VarArrayCreate(std::initializer_list<Integer> ABounds, TVarType AElemType) {
  return VarArrayCreate(std::span<const Integer>(ABounds.begin(), ABounds.size()), AElemType);
}
// A one-dimensional array of Variants with bounds 0..N-1, the values stored
// as VarArrayPut stores them.
Variant VarArrayOf(std::span<const Variant> AValues);
inline Variant VarArrayOf(std::initializer_list<Variant> AValues) {
  return VarArrayOf(std::span<const Variant>(AValues.begin(), AValues.size()));
}
// 0 for a value that is no array.
Integer VarArrayDimCount(const Variant& A);
// ADim counts from 1.
Integer VarArrayLowBound(const Variant& A, Integer ADim);
Integer VarArrayHighBound(const Variant& A, Integer ADim);
// Changes the high bound of the last dimension, keeping the elements' storage
// order (the last index varies fastest).
void VarArrayRedim(Variant& A, Integer AHighBound);
// Sets every element of the array to AValue (stored as VarArrayPut stores
// it).
void VarArrayFill(Variant& A, const Variant& AValue);
// Every element of the array A, of any number of dimensions, in storage
// order (row-major), made unique first (copy on write); each element holds
// a value of the element type or is Empty.
std::span<Variant> VarArrayAllItems(Variant& A);
// One index per dimension.  A value written to a typed array is converted to
// the element type; an array of Variants stores a String as an OleStr, as the
// platform does.  Neither kind can store a QWord.
Variant VarArrayGet(const Variant& A, std::span<const Integer> AIndices);
inline Variant VarArrayGet(const Variant& A, std::initializer_list<Integer> AIndices) {
  return VarArrayGet(A, std::span<const Integer>(AIndices.begin(), AIndices.size()));
}
void VarArrayPut(Variant& A, const Variant& AValue, std::span<const Integer> AIndices);
inline void VarArrayPut(Variant& A, const Variant& AValue, std::initializer_list<Integer> AIndices) {
  VarArrayPut(A, AValue, std::span<const Integer>(AIndices.begin(), AIndices.size()));
}
