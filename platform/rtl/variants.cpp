// Variant conversions and operators: the one place where the platform's
// Variant rules live.
//
// The rules reproduce what the platform's run-time library does, including
// its oddities, which scripts may rely on:
// - Empty in an operation gives Empty (Empty / div / mod raise EDivByZero);
//   Null gives Null, except in and/or, which treat Null as "unknown".
//   In comparisons Empty is less than Null, and Null less than any value.
// - The type an operation works in comes from a table of operand kinds that
//   is not symmetric: Integer op Boolean works as Boolean, Boolean op
//   Integer as Integer.  Boolean True is -1 in arithmetic.
// - 32-bit integer results that overflow become Int64, Int64 results that
//   overflow become Double.  A QWord takes part in integer arithmetic through
//   its bit pattern.
// - Floats become integers by banker's rounding; a value out of range gives
//   the "integer indefinite" -9223372036854775808 of the processor.
// - Currency arithmetic is done in the processor's extended precision and
//   rounded half to even; an overflow gives -922337203685477.5808.
// - Texts convert to numbers with the current format settings (thousand
//   separators dropped, the decimal separator accepted), but without the
//   blanks StrToFloat would allow; to integers by the language's literal
//   syntax; to Booleans by StrToBool; to dates by StrToDateTime.
#include "platform/rtl/variants.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/variants_detail.h"

VP_IMPLEMENT_CLASS(EVariantInvalidOpError)
VP_IMPLEMENT_CLASS(EVariantTypeCastError)
VP_IMPLEMENT_CLASS(EVariantOverflowError)
VP_IMPLEMENT_CLASS(EVariantInvalidArgError)
VP_IMPLEMENT_CLASS(EVariantBadVarTypeError)
VP_IMPLEMENT_CLASS(EVariantBadIndexError)
VP_IMPLEMENT_CLASS(EVariantArrayCreateError)

TVarRec::TVarRec(const Variant& AValue)
    : VType(vtVariant), VVariant(std::make_shared<Variant>(AValue)) {}

using namespace vp_detail;

void vp_detail::RaiseVarCast() { RaiseNew<EVariantError>(RtlMsg::SInvalidVarCast); }

void vp_detail::RaiseVarTypeCast(TVarType AFrom, TVarType ATo) {
  RaiseNew<EVariantTypeCastError>(
      Format(RtlMsg::SVarTypeCouldNotConvert, {VarTypeAsText(AFrom), VarTypeAsText(ATo)}));
}

void vp_detail::RaiseInvalidArg() { RaiseNew<EVariantInvalidArgError>(RtlMsg::SVarInvalid); }

void vp_detail::RaiseInvalidArg(TVarType AType) {
  RaiseNew<EVariantInvalidArgError>(Format(RtlMsg::SVarInvalidOfType, {VarTypeAsText(AType)}));
}

void vp_detail::RaiseBadIndex() { RaiseNew<EVariantBadIndexError>(RtlMsg::SVarArrayBounds); }

namespace {

// Kinds of operands; the operator tables are indexed by kInt..kWStr.
enum TKind : Byte { kEmpty, kNull, kInt, kInt64, kFloat, kCurr, kDate, kBool, kStr, kWStr, kOther };

TKind KindOf(TVarType AType) {
  switch (AType) {
    case varEmpty: return kEmpty;
    case varNull: return kNull;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: return kInt;
    case varLongWord: case varInt64: case varQWord: return kInt64;
    case varSingle: case varDouble: return kFloat;
    case varCurrency: return kCurr;
    case varDate: return kDate;
    case varBoolean: return kBool;
    case varString: return kStr;
    case varOleStr: case varUString: return kWStr;
    default: return kOther;
  }
}

// The kind an arithmetic or logical operation works in, by left and right
// operand kinds.
constexpr TKind kArithKind[8][8] = {
    //        Int     Int64   Float   Curr   Date   Bool    Str     WStr
    /*Int*/ {kInt, kInt64, kFloat, kCurr, kDate, kBool, kFloat, kFloat},
    /*I64*/ {kInt64, kInt64, kFloat, kCurr, kDate, kInt64, kFloat, kFloat},
    /*Flt*/ {kFloat, kFloat, kFloat, kCurr, kDate, kFloat, kFloat, kFloat},
    /*Cur*/ {kCurr, kCurr, kCurr, kCurr, kDate, kCurr, kCurr, kCurr},
    /*Dat*/ {kDate, kDate, kDate, kDate, kDate, kDate, kDate, kDate},
    /*Boo*/ {kInt, kInt64, kFloat, kCurr, kDate, kBool, kBool, kBool},
    /*Str*/ {kFloat, kFloat, kFloat, kCurr, kDate, kBool, kStr, kWStr},
    /*WSt*/ {kFloat, kFloat, kFloat, kCurr, kDate, kBool, kWStr, kWStr},
};

TKind ArithKind(TKind L, TKind R) { return kArithKind[L - kInt][R - kInt]; }

// Comparisons use the same table, except that a Boolean meets a text as
// text.
TKind CompareKind(TKind L, TKind R) {
  if (L == kBool && (R == kStr || R == kWStr)) return R;
  if (R == kBool && (L == kStr || L == kWStr)) return L;
  return ArithKind(L, R);
}

const char* OpText(TVarOp AOp) {
  static constexpr const char* kTexts[] = {"+",   "-",   "*",   "/",  "div", "mod", "shl",
                                           "shr", "and", "or",  "xor", "compare", "-", "not",
                                           "=",   "<>",  "<",   "<=", ">",   ">="};
  return kTexts[AOp];
}

[[noreturn]] void RaiseInvalidOp(const Variant& L, TVarOp AOp, const Variant& R) {
  RaiseNew<EVariantInvalidOpError>(Format(RtlMsg::SVarInvalidBinaryOp,
                                          {VarTypeAsText(L.VType()), OpText(AOp),
                                           VarTypeAsText(R.VType())}));
}

[[noreturn]] void RaiseInvalidOp(TVarOp AOp, const Variant& V) {
  RaiseNew<EVariantInvalidOpError>(
      Format(RtlMsg::SVarInvalidUnaryOp, {OpText(AOp), VarTypeAsText(V.VType())}));
}

[[noreturn]] void RaiseDivByZero() { RaiseNew<EDivByZero>(RtlMsg::SDivByZero); }

// --- Numbers -----------------------------------------------------------------

constexpr Int64 kInt64Min = std::numeric_limits<Int64>::min();
constexpr long double kTwo63 = 9223372036854775808.0L;

// Rounds half to even; out of range or NaN gives the processor's "integer
// indefinite" value.  (rint rounds as nearbyint does, without saving and
// restoring the floating-point state around it: no flag is ever read.)
Int64 RoundToInt64(long double AValue) {
  long double r = std::rint(AValue);
  if (!(r >= -kTwo63 && r < kTwo63)) return kInt64Min;
  return static_cast<Int64>(r);
}

float ToSingleValue(double AValue) {
  // Beyond the largest Single plus half a unit the value rounds to infinity.
  constexpr double kSingleOverflow = 3.4028235677973366e38;
  if (std::fabs(AValue) >= kSingleOverflow && !std::isinf(AValue))
    return AValue > 0 ? std::numeric_limits<float>::infinity()
                      : -std::numeric_limits<float>::infinity();
  return static_cast<float>(AValue);
}

Variant Narrowed(Int64 AValue) {
  if (AValue >= std::numeric_limits<Integer>::min() && AValue <= std::numeric_limits<Integer>::max())
    return MakeInt(varInteger, AValue);
  return MakeInt(varInt64, AValue);
}

// --- Text to numbers -----------------------------------------------------------

// The run-time library's Val syntax for floats: leading spaces, a sign, Inf
// or NaN, or digits with an optional fraction and exponent; nothing after.
// ANumber gets the text in the form strtod reads.
bool ScanValFloat(std::string_view S, AnsiString& ANumber) {
  std::size_t i = 0, n = S.size();
  while (i < n && S[i] == ' ') ++i;
  if (i == n) return false;
  bool negative = false;
  if (S[i] == '+' || S[i] == '-') {
    negative = S[i] == '-';
    if (++i == n) return false;
  }
  auto rest = S.substr(i);
  auto same = [&](std::string_view word) {
    if (rest.size() != word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(rest[k])) != word[k]) return false;
    return true;
  };
  if (same("inf") || same("nan")) {
    ANumber = AnsiString(negative ? "-" : "") + (same("inf") ? "inf" : "nan");
    return true;
  }
  AnsiString& number = ANumber;
  number = negative ? "-0" : "0";
  auto digits = [&] {
    while (i < n && S[i] >= '0' && S[i] <= '9') number += S[i++];
  };
  digits();
  if (i < n && S[i] == '.') {
    number += S[i++];
    digits();
  }
  if (i < n && (S[i] == 'e' || S[i] == 'E')) {
    if (++i == n) return false;
    number += 'e';
    if (S[i] == '+' || S[i] == '-') number += S[i++];
    std::size_t start = number.size();
    digits();
    if (number.size() == start) number += '0';
  }
  return i == n;
}

// A text as a Variant number: thousand separators dropped, the decimal
// separator read as '.', then the Val syntax.  ANumber gets the text that
// strtod and strtold read.
bool ScanVariantNumber(std::string_view S, AnsiString& ANumber) {
  const TFormatSettings& fs = FormatSettings();
  AnsiString cleaned;
  cleaned.reserve(S.size());
  for (char c : S) {
    if (c == fs.ThousandSeparator) continue;
    cleaned += c == fs.DecimalSeparator ? '.' : c;
  }
  return ScanValFloat(cleaned, ANumber);
}

bool TextToDouble(std::string_view S, double& AValue) {
  AnsiString number;
  if (!ScanVariantNumber(S, number)) return false;
  AValue = number == "nan" || number == "-nan" ? std::numeric_limits<double>::quiet_NaN()
                                               : std::strtod(number.c_str(), nullptr);
  return true;
}

}  // namespace

bool VarTextToCurrency(std::string_view S, Currency& AValue, bool& AInRange) {
  AnsiString number;
  if (!ScanVariantNumber(S, number)) return false;
  const long double scaled = std::nearbyint(std::strtold(number.c_str(), nullptr) * Currency::Scale);
  AInRange = scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L;
  AValue.Value = AInRange ? static_cast<Int64>(scaled) : std::numeric_limits<Int64>::min();
  return true;
}

namespace {

// The UTF-8 text of a string Variant of either kind.
struct TText {
  explicit TText(const Variant& V) {
    if (V.IsAnsiString()) {
      View = V.RawStr();
    } else {
      Buffer = Utf16ToUtf8(V.RawUStr());
      View = Buffer;
    }
  }
  AnsiString Buffer;
  std::string_view View;
};

// --- Conversions -----------------------------------------------------------------
// ANullTarget names the target type in the error a Null raises.

Int64 ToInt64(const Variant& V, TVarType ANullTarget) {
  switch (KindOf(V.VType())) {
    case kEmpty: return 0;
    case kInt: case kInt64: return V.RawInt64();
    case kFloat: case kDate: return RoundToInt64(V.RawDouble());
    case kCurr: return RoundToInt64(static_cast<long double>(V.RawInt64()) / Currency::Scale);
    case kBool: return V.RawBool() ? -1 : 0;
    case kStr: case kWStr: {
      Int64 result;
      if (!TryStrToInt64(TText(V).View, result)) RaiseVarCast();
      return result;
    }
    case kNull: RaiseVarTypeCast(varNull, ANullTarget);
    default: RaiseVarCast();
  }
}

// As ToInt64, but a text is read as an unsigned number.
QWord ToQWord(const Variant& V, TVarType ANullTarget) {
  if (!V.IsString()) return static_cast<QWord>(ToInt64(V, ANullTarget));
  QWord result;
  if (!TryStrToQWord(TText(V).View, result)) RaiseVarCast();
  return result;
}

double ToDouble(const Variant& V, TVarType ANullTarget) {
  switch (KindOf(V.VType())) {
    case kEmpty: return 0;
    case kInt: case kInt64:
      return V.VType() == varQWord ? static_cast<double>(static_cast<QWord>(V.RawInt64()))
                                   : static_cast<double>(V.RawInt64());
    case kFloat: case kDate: return V.RawDouble();
    case kCurr: return static_cast<double>(static_cast<long double>(V.RawInt64()) / Currency::Scale);
    case kBool: return V.RawBool() ? -1 : 0;
    case kStr: case kWStr: {
      double result;
      if (!TextToDouble(TText(V).View, result)) RaiseVarCast();
      return result;
    }
    case kNull: RaiseVarTypeCast(varNull, ANullTarget);
    default: RaiseVarCast();
  }
}

// A float as Currency: AChecked refuses values beyond the Currency range
// (the platform checks floats in some operations only).
Int64 FloatToCurrency(double AValue, bool AChecked) {
  double scaled = AValue * Currency::Scale;
  if (AChecked && (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0))
    RaiseVarCast();
  return RoundToInt64(scaled);
}

// The scaled Currency value; integers and texts are never checked.
Int64 ToCurrency(const Variant& V, bool ACheckFloats, TVarType ANullTarget) {
  switch (KindOf(V.VType())) {
    case kCurr: return V.RawInt64();
    case kInt: case kInt64: case kBool: case kEmpty:
      return RoundToInt64(static_cast<long double>(ToDouble(V, ANullTarget)) * Currency::Scale);
    case kFloat: case kDate: return FloatToCurrency(V.RawDouble(), ACheckFloats);
    case kStr: case kWStr: {
      Currency value;
      bool inRange;
      if (!VarTextToCurrency(TText(V).View, value, inRange)) RaiseVarCast();
      return value.Value;
    }
    case kNull: RaiseVarTypeCast(varNull, ANullTarget);
    default: RaiseVarCast();
  }
}

TDateTime ToDate(const Variant& V, TVarType ANullTarget) {
  if (V.IsString()) {
    TDateTime result;
    if (!TryStrToDateTime(TText(V).View, result)) RaiseVarCast();
    return result;
  }
  double value = ToDouble(V, ANullTarget);
  // Days from 0001-01-01 to 9999-12-31 (a NaN passes, as in the platform).
  if (value <= -693594.0 || value >= 2958466.0) RaiseVarCast();
  return value;
}

bool ToBoolean(const Variant& V, TVarType ANullTarget) {
  switch (KindOf(V.VType())) {
    case kEmpty: return false;
    case kInt: case kInt64: case kCurr: case kBool: return V.RawInt64() != 0;
    case kFloat: case kDate: return V.RawDouble() != 0;
    case kStr: case kWStr: {
      bool result;
      if (!TryStrToBool(TText(V).View, result)) RaiseVarCast();
      return result;
    }
    case kNull: RaiseVarTypeCast(varNull, ANullTarget);
    default: RaiseVarCast();
  }
}

AnsiString ToAnsi(const Variant& V, TVarType ANullTarget) {
  switch (V.VType()) {
    case varEmpty: return AnsiString();
    case varNull: RaiseVarTypeCast(varNull, ANullTarget);
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      return IntToStr(V.RawInt64());
    case varQWord: return UIntToStr(static_cast<QWord>(V.RawInt64()));
    // A Single shows the ten significant digits the platform gives it.
    case varSingle: return FloatToStrF(V.RawDouble(), ffGeneral, 10, 0);
    case varDouble: return FloatToStr(V.RawDouble());
    case varCurrency: return FloatToStr(ToDouble(V, ANullTarget));
    // A date on day 0 shows its time only (DateTimeToStr would show the day).
    case varDate:
      return std::trunc(V.RawDouble()) == 0 ? TimeToStr(V.RawDouble()) : DateTimeToStr(V.RawDouble());
    case varBoolean: return V.RawBool() ? "True" : "False";
    case varString: return V.RawAnsi();
    case varOleStr: case varUString: return Utf16ToUtf8(V.RawUStr());
    default: RaiseVarCast();
  }
}

UnicodeString ToWide(const Variant& V, TVarType ANullTarget) {
  if (V.IsWideString()) return V.RawUStr();
  return Utf8ToUtf16(ToAnsi(V, ANullTarget));
}

// --- Operations ------------------------------------------------------------------

// and/or with a Null operand: "unknown and false" is false, "unknown or true"
// is true (the other operand is the result); anything else is Null.
Variant NullLogic(const Variant& L, const Variant& R, TVarOp AOp) {
  const Variant& other = L.IsNull() ? R : L;
  if (other.IsNull()) return Variant::Null();
  bool value = ToBoolean(other, varBoolean);
  return value == (AOp == opOr) ? other : Variant::Null();
}

Variant Int32Op(Int64 A64, Int64 B64, TVarOp AOp) {
  auto a = static_cast<Integer>(A64), b = static_cast<Integer>(B64);
  auto ua = static_cast<Cardinal>(a);
  Int64 r = 0;
  switch (AOp) {
    case opIntDivide: if (b == 0) RaiseDivByZero(); r = Int64(a) / b; break;
    case opModulus: if (b == 0) RaiseDivByZero(); r = Int64(a) % b; break;
    case opShiftLeft: r = static_cast<Integer>(ua << (b & 31)); break;
    case opShiftRight: r = static_cast<Integer>(ua >> (b & 31)); break;
    case opAnd: r = a & b; break;
    case opOr: r = a | b; break;
    default: r = a ^ b; break;
  }
  return MakeInt(varInteger, static_cast<Integer>(r));
}

Int64 Int64Op(Int64 A, Int64 B, TVarOp AOp) {
  auto ua = static_cast<QWord>(A);
  switch (AOp) {
    case opIntDivide: case opModulus:
      // The processor's division faults on MIN div -1 as on a zero divisor.
      if (B == 0 || (A == kInt64Min && B == -1)) RaiseDivByZero();
      return AOp == opIntDivide ? A / B : A % B;
    case opShiftLeft: return static_cast<Int64>(ua << (B & 63));
    case opShiftRight: return static_cast<Int64>(ua >> (B & 63));
    case opAnd: return A & B;
    case opOr: return A | B;
    default: return A ^ B;
  }
}

// div mod shl shr and or xor.
Variant IntegerOp(const Variant& L, const Variant& R, TVarOp AOp, TKind AKind) {
  if (AKind == kBool && (AOp == opAnd || AOp == opOr || AOp == opXor)) {
    bool a = ToBoolean(L, varBoolean), b = ToBoolean(R, varBoolean);
    return Variant(AOp == opAnd ? (a && b) : AOp == opOr ? (a || b) : (a != b));
  }
  Int64 a = ToInt64(L, varInt64), b = ToInt64(R, varInt64);
  if (AKind == kInt || AKind == kBool) return Int32Op(a, b, AOp);
  Int64 r = Int64Op(a, b, AOp);
  return AKind == kInt64 ? MakeInt(varInt64, r) : Narrowed(r);
}

template <class T>
T Arith(T A, T B, TVarOp AOp) {
  return AOp == opAdd ? A + B : AOp == opSubtract ? A - B : A * B;
}

Variant DoubleResult(const Variant& L, const Variant& R, TVarOp AOp) {
  double a = ToDouble(L, varDouble), b = ToDouble(R, varDouble);
  return MakeDouble(varDouble, AOp == opDivide ? a / b : Arith(a, b, AOp));
}

Variant Concat(const Variant& L, const Variant& R, TKind AKind) {
  if (AKind == kStr) return Variant(L.RawAnsi() + R.RawAnsi());
  // A String that is no UTF-8 (bytes of a file or a blob) joined with a wide
  // string stays bytes: the wide one is taken as UTF-8, and nothing becomes
  // U+FFFD.
  const auto bytes = [](const Variant& V) { return V.IsAnsiString() && !V.StrIsValidUtf8(); };
  if (L.IsString() && R.IsString() && (bytes(L) || bytes(R))) return Variant(L.AsString() + R.AsString());
  TVarType type = (L.VType() == varUString || R.VType() == varUString) ? varUString : varOleStr;
  return MakeWide(type, ToWide(L, type) + ToWide(R, type));
}

// + - *.
Variant ArithOp(const Variant& L, const Variant& R, TVarOp AOp, TKind AKind) {
  switch (AKind) {
    case kInt:
      return Narrowed(Arith(ToInt64(L, varInteger), ToInt64(R, varInteger), AOp));
    case kInt64: {
      Int64 r;
      return VarInt64Arith(AOp, ToInt64(L, varInt64), ToInt64(R, varInt64), r) ? MakeInt(varInt64, r)
                                                                                : DoubleResult(L, R, AOp);
    }
    case kCurr: {
      bool checked = AOp != opMultiply;
      auto a = static_cast<long double>(ToCurrency(L, checked, varCurrency));
      auto b = static_cast<long double>(ToCurrency(R, checked, varCurrency));
      long double r = AOp == opMultiply ? a * b / Currency::Scale : Arith(a, b, AOp);
      return MakeInt(varCurrency, RoundToInt64(r));
    }
    case kDate:
      if (AOp == opMultiply) break;
      if (AOp == opSubtract && L.VType() == varDate && R.VType() == varDate)
        return MakeDouble(varDouble, L.RawDouble() - R.RawDouble());
      return MakeDouble(varDate, Arith(ToDate(L, varDate), ToDate(R, varDate), AOp));
    case kStr: case kWStr:
      if (AOp == opAdd) return Concat(L, R, AKind);
      break;
    default:
      break;
  }
  return DoubleResult(L, R, AOp);
}

Variant DivideOp(const Variant& L, const Variant& R, TKind AKind) {
  if (AKind == kBool) RaiseInvalidOp(L, opDivide, R);
  if (AKind == kCurr) {
    auto a = static_cast<long double>(ToCurrency(L, true, varCurrency));
    auto b = static_cast<long double>(ToCurrency(R, false, varCurrency));
    if (L.VType() == varCurrency) return MakeInt(varCurrency, RoundToInt64(a / b * Currency::Scale));
    return MakeDouble(varDouble, static_cast<double>(a / b));
  }
  return DoubleResult(L, R, opDivide);
}

// -1, 0, 1; a NaN compares greater, as in the platform.
template <class T>
int Relation(T A, T B) {
  return A < B ? -1 : A == B ? 0 : 1;
}

int CompareValues(const Variant& L, const Variant& R) {
  if (L.VType() == varInteger && R.VType() == varInteger) return Relation(L.RawInt64(), R.RawInt64());
  if (L.IsAnsiString() && R.IsAnsiString()) return Relation(L.RawStr().compare(R.RawStr()), 0);
  TKind kl = KindOf(L.VType()), kr = KindOf(R.VType());
  // Empty < Null < any value.
  if (kl <= kNull || kr <= kNull) return Relation(std::min<int>(kl, 2), std::min<int>(kr, 2));
  switch (CompareKind(kl, kr)) {
    case kInt: case kInt64: return Relation(ToInt64(L, varInt64), ToInt64(R, varInt64));
    case kFloat: return Relation(ToDouble(L, varDouble), ToDouble(R, varDouble));
    case kCurr:
      return Relation(ToCurrency(L, true, varCurrency), ToCurrency(R, true, varCurrency));
    case kDate: return Relation(ToDate(L, varDate), ToDate(R, varDate));
    case kBool: return Relation(ToBoolean(L, varBoolean), ToBoolean(R, varBoolean));
    case kStr: {
      int c = ToAnsi(L, varString).compare(ToAnsi(R, varString));
      return Relation(c, 0);
    }
    default: {
      int c = ToWide(L, varOleStr).compare(ToWide(R, varOleStr));
      return Relation(c, 0);
    }
  }
}

}  // namespace

// --- Public conversions -------------------------------------------------------------

Int64 vp_detail::VarToInt64(const Variant& V) { return ToInt64(V, varInt64); }
double vp_detail::VarToDouble(const Variant& V) { return ToDouble(V, varDouble); }
bool vp_detail::VarToBoolean(const Variant& V) { return ToBoolean(V, varBoolean); }
AnsiString vp_detail::VarToAnsi(const Variant& V) { return ToAnsi(V, varString); }

QWord Variant::AsQWord() const { return ToQWord(*this, varQWord); }
Currency Variant::AsCurrency() const { return Currency{ToCurrency(*this, true, varCurrency)}; }
TDateTime Variant::AsDate() const { return ToDate(*this, varDate); }
UnicodeString Variant::AsUnicodeString() const { return ToWide(*this, varOleStr); }

bool VarIsOrdinal(const Variant& V) { return V.IsInteger() || V.IsBoolean(); }
bool VarIsFloat(const Variant& V) { return V.IsFloat() || V.VType() == varCurrency; }
bool VarIsNumeric(const Variant& V) { return VarIsOrdinal(V) || VarIsFloat(V); }
void VarClear(Variant& V) { V.Clear(); }

AnsiString VarToStr(const Variant& V) { return V.IsNull() ? AnsiString() : ToAnsi(V, varString); }

AnsiString VarToStrDef(const Variant& V, const AnsiString& ADefault) {
  return V.IsNull() ? ADefault : ToAnsi(V, varString);
}

UnicodeString VarToWideStr(const Variant& V) {
  return V.IsNull() ? UnicodeString() : ToWide(V, varOleStr);
}

TDateTime VarToDateTime(const Variant& V) { return ToDate(V, varDate); }

Variant VarAsType(const Variant& V, TVarType AType) {
  if (V.IsArray()) RaiseVarCast();
  if (AType & varArray) RaiseInvalidArg();
  if (AType == V.VType()) return V;
  switch (AType) {
    case varEmpty:
      if (V.IsNull()) RaiseVarTypeCast(varNull, varEmpty);
      return Variant();
    case varNull: return Variant::Null();
    case varSmallint: return MakeInt(AType, static_cast<SmallInt>(ToInt64(V, AType)));
    case varInteger: return MakeInt(AType, static_cast<Integer>(ToInt64(V, AType)));
    case varShortInt: return MakeInt(AType, static_cast<ShortInt>(ToInt64(V, AType)));
    case varWord: return MakeInt(AType, static_cast<Word>(ToInt64(V, AType)));
    case varInt64: return MakeInt(AType, ToInt64(V, AType));
    case varByte: return MakeInt(AType, static_cast<Byte>(ToQWord(V, AType)));
    case varLongWord: return MakeInt(AType, static_cast<LongWord>(ToQWord(V, AType)));
    case varQWord: return MakeInt(AType, static_cast<Int64>(ToQWord(V, AType)));
    case varSingle: return MakeDouble(AType, ToSingleValue(ToDouble(V, AType)));
    case varDouble: return MakeDouble(AType, ToDouble(V, AType));
    case varCurrency: return MakeInt(AType, ToCurrency(V, true, AType));
    case varDate: return MakeDouble(AType, ToDate(V, AType));
    case varBoolean: return Variant(ToBoolean(V, AType));
    case varOleStr: case varUString: return MakeWide(AType, ToWide(V, AType));
    case varString: return Variant(ToAnsi(V, AType));
    case varDispatch: case varUnknown: RaiseVarTypeCast(V.VType(), AType);
    default: RaiseNew<EVariantBadVarTypeError>(RtlMsg::SVarBadType);
  }
}

AnsiString VarTypeAsText(TVarType AType) {
  static constexpr const char* kNames[] = {
      "Empty",  "Null",    "Smallint", "Integer", "Single",   "Double", "Currency", "Date",
      "OleStr", "Dispatch", "Error",   "Boolean", "Variant",  "Unknown", "Decimal", "???",
      "ShortInt", "Byte",  "Word",     "DWord",   "Int64",    "QWord"};
  TVarType base = AType & varTypeMask;
  AnsiString text;
  if (base < std::size(kNames))
    text = kNames[base];
  else if (base == varString)
    text = "String";
  else if (base == varAny)
    text = "Any";
  else
    text = '$' + IntToHex(base, 4);
  if (AType & varArray) text = "Array of " + text;
  if (AType & varByRef) text = "Ref to " + text;
  return text;
}

// --- Public operations ----------------------------------------------------------------

Variant VarOp(const Variant& L, const Variant& R, TVarOp AOp) {
  // The interpreter's commonest case, without the table look-ups.
  if (AOp <= opMultiply) {
    auto intOrInt64 = [](TVarType t) { return t == varInteger || t == varInt64; };
    if (L.VType() == varInteger && R.VType() == varInteger) return Narrowed(Arith(L.RawInt64(), R.RawInt64(), AOp));
    if (intOrInt64(L.VType()) && intOrInt64(R.VType())) return ArithOp(L, R, AOp, kInt64);
  }
  TKind kl = KindOf(L.VType()), kr = KindOf(R.VType());
  if (kl == kOther || kr == kOther) RaiseInvalidOp(L, AOp, R);
  if (kl == kEmpty || kr == kEmpty) {
    // The platform ends the program here with a run-time error; a script
    // gets the matching exception instead.
    if (AOp == opDivide || AOp == opIntDivide || AOp == opModulus) RaiseDivByZero();
    return Variant();
  }
  if (kl == kNull || kr == kNull) {
    if (AOp == opAnd || AOp == opOr) return NullLogic(L, R, AOp);
    return Variant::Null();
  }
  TKind kind = ArithKind(kl, kr);
  switch (AOp) {
    case opAdd: case opSubtract: case opMultiply: return ArithOp(L, R, AOp, kind);
    case opDivide: return DivideOp(L, R, kind);
    case opIntDivide: case opModulus: case opShiftLeft: case opShiftRight: case opAnd: case opOr:
    case opXor:
      return IntegerOp(L, R, AOp, kind);
    default: RaiseInvalidOp(L, AOp, R);
  }
}

bool VarCompareOp(const Variant& L, const Variant& R, TVarOp AOp) {
  if (KindOf(L.VType()) == kOther || KindOf(R.VType()) == kOther) RaiseInvalidOp(L, AOp, R);
  int rel = CompareValues(L, R);
  switch (AOp) {
    case opCmpEq: return rel == 0;
    case opCmpNe: return rel != 0;
    case opCmpLt: return rel < 0;
    case opCmpLe: return rel <= 0;
    case opCmpGt: return rel > 0;
    case opCmpGe: return rel >= 0;
    default: RaiseInvalidOp(L, AOp, R);
  }
}

namespace {

Variant Negate(const Variant& V) {
  TVarType type = V.VType();
  // Negation wraps around within the type, as the platform's does.
  auto negated = [&] { return static_cast<Int64>(0 - static_cast<QWord>(V.RawInt64())); };
  switch (type) {
    case varEmpty: return MakeInt(varSmallint, 0);
    case varNull: return V;
    case varSmallint: return MakeInt(type, static_cast<SmallInt>(negated()));
    case varShortInt: return MakeInt(type, static_cast<ShortInt>(negated()));
    case varInteger: return MakeInt(type, static_cast<Integer>(negated()));
    case varInt64: return MakeInt(type, negated());
    case varByte: return MakeInt(varSmallint, negated());
    case varWord: return MakeInt(varInteger, negated());
    case varLongWord: return MakeInt(varInt64, negated());
    case varQWord:
      if (V.RawInt64() < 0)
        RaiseNew<EVariantOverflowError>(Format(RtlMsg::SVarTypeRangeCheck2,
                                               {VarTypeAsText(varQWord), VarTypeAsText(varInt64)}));
      return MakeInt(varInt64, negated());
    case varSingle: case varDouble: case varDate: return MakeDouble(type, -V.RawDouble());
    case varCurrency: return MakeInt(varCurrency, negated());
    case varBoolean: return MakeInt(varSmallint, V.RawBool() ? -1 : 0);
    case varString: case varOleStr: case varUString:
      return MakeDouble(varDouble, -ToDouble(V, varDouble));
    default: RaiseInvalidOp(opNegate, V);
  }
}

Variant NotOp(const Variant& V) {
  TVarType type = V.VType();
  Int64 inverted = ~V.RawInt64();
  switch (type) {
    case varEmpty: return MakeInt(varShortInt, -1);
    case varNull: return V;
    case varSmallint: return MakeInt(type, static_cast<SmallInt>(inverted));
    case varShortInt: return MakeInt(type, static_cast<ShortInt>(inverted));
    case varInteger: return MakeInt(type, static_cast<Integer>(inverted));
    case varByte: return MakeInt(type, static_cast<Byte>(inverted));
    case varWord: return MakeInt(type, static_cast<Word>(inverted));
    case varLongWord: return MakeInt(type, static_cast<LongWord>(inverted));
    case varInt64: case varQWord: return MakeInt(type, inverted);
    case varSingle: case varDouble: case varDate: case varCurrency:
      return Narrowed(~ToInt64(V, varInt64));
    case varBoolean: return Variant(!V.RawBool());
    case varString: case varOleStr: case varUString: {
      TText text(V);
      Int64 number;
      bool flag;
      if (TryStrToInt64(text.View, number)) return Narrowed(~number);
      if (TryStrToBool(text.View, flag)) return Variant(!flag);
      RaiseInvalidOp(opNot, V);
    }
    default: RaiseInvalidOp(opNot, V);
  }
}

}  // namespace

Variant VarUnaryOp(const Variant& V, TVarOp AOp) {
  if (AOp == opNegate) return Negate(V);
  if (AOp == opNot) return NotOp(V);
  RaiseInvalidOp(AOp, V);
}
