#include "platform/dbexpr/exprlibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/decimal.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

// --- Text of the string operators ----------------------------------------------------

namespace {

// The next character of a UTF-8 text; a byte that starts no valid sequence
// stands for itself above the Unicode range, so any bytes compare in order.
char32_t NextChar(const char*& P, const char* AEnd) {
  auto b = static_cast<unsigned char>(*P);
  int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 1 || n == 0 || AEnd - P < n) {
    ++P;
    return n == 1 ? b : 0x110000u + b;
  }
  char32_t c = b & (0x7F >> n);
  for (int i = 1; i < n; ++i) {
    auto cont = static_cast<unsigned char>(P[i]);
    if ((cont & 0xC0) != 0x80) {
      ++P;
      return 0x110000u + b;
    }
    c = (c << 6) | (cont & 0x3F);
  }
  P += n;
  return c;
}

char32_t Fold(char32_t C, bool AUpper) {
  if (C >= 0x110000u) return C;
  return AUpper ? UnicodeToUpper(C) : UnicodeToLower(C);
}

// The character's UTF-8 form (or its lone byte); its length.
int EncodeChar(char32_t C, char* AOut) {
  if (C >= 0x110000u) {
    AOut[0] = static_cast<char>(C - 0x110000u);
    return 1;
  }
  if (C < 0x80) {
    AOut[0] = static_cast<char>(C);
    return 1;
  }
  if (C < 0x800) {
    AOut[0] = static_cast<char>(0xC0 | (C >> 6));
    AOut[1] = static_cast<char>(0x80 | (C & 0x3F));
    return 2;
  }
  if (C < 0x10000) {
    AOut[0] = static_cast<char>(0xE0 | (C >> 12));
    AOut[1] = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    AOut[2] = static_cast<char>(0x80 | (C & 0x3F));
    return 3;
  }
  AOut[0] = static_cast<char>(0xF0 | (C >> 18));
  AOut[1] = static_cast<char>(0x80 | ((C >> 12) & 0x3F));
  AOut[2] = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
  AOut[3] = static_cast<char>(0x80 | (C & 0x3F));
  return 4;
}

// Whether the pattern occurs in the text, characters mapped to upper case.
bool ContainsIgnoringCase(const char* AText, std::size_t ATextLen, const char* APattern,
                          std::size_t APatternLen) {
  const char* textEnd = AText + ATextLen;
  const char* patternEnd = APattern + APatternLen;
  for (const char* start = AText; start < textEnd; NextChar(start, textEnd)) {
    const char* t = start;
    const char* p = APattern;
    bool match = true;
    while (match && p < patternEnd)
      match = t < textEnd && Fold(NextChar(t, textEnd), true) == Fold(NextChar(p, patternEnd), true);
    if (match) return true;
  }
  return false;
}

}  // namespace

Integer CompareExprText(const char* A, std::size_t ALength1, const char* B, std::size_t ALength2,
                        bool AIgnoreCase) {
  if (!AIgnoreCase) {
    int c = std::memcmp(A, B, std::min(ALength1, ALength2));
    if (c != 0) return c < 0 ? -1 : 1;
    return ALength1 == ALength2 ? 0 : ALength1 < ALength2 ? -1 : 1;
  }
  const char* a = A;
  const char* b = B;
  const char* aEnd = A + ALength1;
  const char* bEnd = B + ALength2;
  while (a < aEnd && b < bEnd) {
    char32_t ca = Fold(NextChar(a, aEnd), false), cb = Fold(NextChar(b, bEnd), false);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a < aEnd) return 1;
  return b < bEnd ? -1 : 0;
}

thread_local bool FloatErrorsRaise = false;

// --- The word library ---------------------------------------------------------------

namespace {

template <class T>
T Arg(TExprNode* ANode, int AIndex) {
  return ReadExprValue<T>(ANode->ArgValue[AIndex]);
}

const char* TextArg(TExprNode* ANode, int AIndex) { return reinterpret_cast<const char*>(ANode->ArgValue[AIndex]); }

template <char L>
using LetterType = std::conditional_t<L == 'I', Integer, std::conditional_t<L == 'L', Int64, double>>;

// An integer or decimal operand as an exact decimal.
template <char L>
decimals::TDecimal DecimalArg(TExprNode* ANode, int AIndex) {
  if constexpr (L == 'N')
    return decimals::OfText(TextArg(ANode, AIndex));
  else
    return decimals::OfInt64(Arg<LetterType<L>>(ANode, AIndex));
}

// Any number operand as a double.
template <char L>
double DoubleArg(TExprNode* ANode, int AIndex) {
  if constexpr (L == 'N')
    return decimals::ToDouble(decimals::OfText(TextArg(ANode, AIndex)));
  else
    return static_cast<double>(Arg<LetterType<L>>(ANode, AIndex));
}

void PutDecimal(TExprNode* ANode, const decimals::TDecimal& AValue) {
  const std::string text = decimals::Text(AValue);
  ANode->Dest->AppendText(text.data(), static_cast<Integer>(text.size()));
}

enum class TArith { Add, Sub, Mul, Div };

[[noreturn]] void RaiseDivByZero() { RaiseNew<EDivByZero>(RtlMsg::SDivByZero); }

// A float operation of finite operands that gave no finite number, as the
// platform's floating-point unit reports it: a division by zero (0 / 0 is
// no number at all), else an overflow.
[[noreturn]] void RaiseFloatError(bool ADivisionByZero, double ADividend) {
  if (ADivisionByZero && ADividend == 0) RaiseNew<EInvalidOp>(RtlMsg::SInvalidOp);
  if (ADivisionByZero) RaiseNew<EZeroDivide>(RtlMsg::SZeroDivide);
  RaiseNew<EOverflow>(RtlMsg::SOverflow);
}

template <TArith Op, char A, char B>
void Arithmetic(TExprNode* ANode) {
  if constexpr ((A == 'N' || B == 'N') && A != 'F' && B != 'F' && Op != TArith::Div) {
    // Exact: a decimal with an integer or another decimal.
    const decimals::TDecimal a = DecimalArg<A>(ANode, 0), b = DecimalArg<B>(ANode, 1);
    PutDecimal(ANode, Op == TArith::Add   ? decimals::Add(a, b)
                      : Op == TArith::Sub ? decimals::Subtract(a, b)
                                          : decimals::Multiply(a, b));
  } else if constexpr (A == 'F' || B == 'F' || A == 'N' || B == 'N') {
    double x = DoubleArg<A>(ANode, 0), y = DoubleArg<B>(ANode, 1), r;
    switch (Op) {
      case TArith::Add: r = x + y; break;
      case TArith::Sub: r = x - y; break;
      case TArith::Mul: r = x * y; break;
      default: r = x / y; break;
    }
    if (FloatErrorsRaise && !std::isfinite(r) && std::isfinite(x) && std::isfinite(y))
      RaiseFloatError(Op == TArith::Div && y == 0, x);
    ANode->Dest->Put(r);
  } else if constexpr (A == 'I' && B == 'I') {
    const Integer a = Arg<Integer>(ANode, 0), b = Arg<Integer>(ANode, 1);
    // 32-bit arithmetic that wraps on overflow.
    auto x = static_cast<DWord>(a), y = static_cast<DWord>(b);
    DWord r;
    switch (Op) {
      case TArith::Add: r = x + y; break;
      case TArith::Sub: r = x - y; break;
      case TArith::Mul: r = x * y; break;
      default:
        if (b == 0) RaiseDivByZero();
        r = static_cast<DWord>(static_cast<Int64>(a) / b);
        break;
    }
    ANode->Dest->Put(static_cast<Integer>(r));
  } else {
    const auto a = static_cast<Int64>(Arg<LetterType<A>>(ANode, 0));
    const auto b = static_cast<Int64>(Arg<LetterType<B>>(ANode, 1));
    auto x = static_cast<QWord>(a), y = static_cast<QWord>(b);
    QWord r;
    switch (Op) {
      case TArith::Add: r = x + y; break;
      case TArith::Sub: r = x - y; break;
      case TArith::Mul: r = x * y; break;
      default:
        if (b == 0) RaiseDivByZero();
        r = a == std::numeric_limits<Int64>::min() && b == -1 ? x : static_cast<QWord>(a / b);
        break;
    }
    ANode->Dest->Put(static_cast<Int64>(r));
  }
}

// "-" in front of an operand; integers wrap as their arithmetic does.
template <char L>
void Negate(TExprNode* ANode) {
  if constexpr (L == 'N') {
    const char* text = TextArg(ANode, 0);
    if (text[0] == '-')
      ++text;
    else if (std::strcmp(text, "0") != 0)
      ANode->Dest->AppendText("-", 1);
    ANode->Dest->AppendText(text, static_cast<Integer>(std::strlen(text)));
  } else if constexpr (L == 'F') {
    ANode->Dest->Put(-Arg<double>(ANode, 0));
  } else {
    using T = LetterType<L>;
    using U = std::make_unsigned_t<T>;
    ANode->Dest->Put(static_cast<T>(U{0} - static_cast<U>(Arg<T>(ANode, 0))));
  }
}

enum class TCompare { Eq, Lt, Gt, Le, Ge, Ne };

template <TCompare Op, class T>
Byte Compared(T A, T B) {
  switch (Op) {
    case TCompare::Eq: return A == B;
    case TCompare::Lt: return A < B;
    case TCompare::Gt: return A > B;
    case TCompare::Le: return A <= B;
    case TCompare::Ge: return A >= B;
    default: return A != B;
  }
}

// The order of two numbers, -1, 0 or 1, and that of a NaN, which only "<>"
// accepts.
constexpr int kUnordered = 2;

template <TCompare Op>
Byte FromOrder(int AOrder) {
  if (AOrder == kUnordered) return Op == TCompare::Ne;
  return Compared<Op, int>(AOrder, 0);
}

int Reversed(int AOrder) { return AOrder == kUnordered ? AOrder : -AOrder; }

// An Int64 against a double, exactly (a double past 2^53 is no rounded
// integer).
int OrderOf(Int64 A, double B) {
  if (std::isnan(B)) return kUnordered;
  if (B >= 9223372036854775808.0) return -1;
  if (B < -9223372036854775808.0) return 1;
  const double whole = std::trunc(B);
  const auto b = static_cast<Int64>(whole);
  if (A != b) return A < b ? -1 : 1;
  return B > whole ? -1 : B < whole ? 1 : 0;
}

// A decimal against a double: against the double's shortest text (0.1 is
// 0.1).
int OrderOf(const decimals::TDecimal& A, double B) {
  if (std::isnan(B)) return kUnordered;
  if (std::isinf(B)) return B > 0 ? -1 : 1;
  return decimals::Compare(A, decimals::OfShortest(B));
}

// The order of operand AFirst (of kind A) against operand ASecond (of kind
// B), one of them a decimal or an Int64 against a float.
template <char A, char B>
int NumberOrder(TExprNode* ANode, int AFirst, int ASecond) {
  if constexpr (A == 'F' && B != 'F')
    return Reversed(NumberOrder<B, A>(ANode, ASecond, AFirst));
  else if constexpr (B == 'F' && A == 'N')
    return OrderOf(DecimalArg<A>(ANode, AFirst), Arg<double>(ANode, ASecond));
  else if constexpr (B == 'F')
    return OrderOf(static_cast<Int64>(Arg<LetterType<A>>(ANode, AFirst)), Arg<double>(ANode, ASecond));
  else
    return decimals::Compare(DecimalArg<A>(ANode, AFirst), DecimalArg<B>(ANode, ASecond));
}

template <TCompare Op, char A, char B>
void NumberCompare(TExprNode* ANode) {
  if constexpr (A == 'N' || B == 'N' || (A == 'L' && B == 'F') || (A == 'F' && B == 'L')) {
    ANode->Dest->Put(FromOrder<Op>(NumberOrder<A, B>(ANode, 0, 1)));
  } else {
    auto a = Arg<LetterType<A>>(ANode, 0);
    auto b = Arg<LetterType<B>>(ANode, 1);
    if constexpr (A == 'F' || B == 'F')
      ANode->Dest->Put(Compared<Op, double>(static_cast<double>(a), static_cast<double>(b)));
    else
      ANode->Dest->Put(Compared<Op, Int64>(a, b));
  }
}

template <TCompare Op, bool IgnoreCase>
void TextCompare(TExprNode* ANode) {
  const char* a = TextArg(ANode, 0);
  const char* b = TextArg(ANode, 1);
  Integer c = CompareExprText(a, std::strlen(a), b, std::strlen(b), IgnoreCase);
  ANode->Dest->Put(Compared<Op, Integer>(c, 0));
}

// "=" with '*' at the start and/or end of the right operand.
template <bool IgnoreCase>
void WildcardEqual(TExprNode* ANode) {
  const char* value = TextArg(ANode, 0);
  const char* pattern = TextArg(ANode, 1);
  const std::size_t v = std::strlen(value), p = std::strlen(pattern);
  Byte result;
  const bool lead = p > 0 && pattern[0] == '*', trail = p > 0 && pattern[p - 1] == '*';
  if (lead && trail) {
    const char* inner = pattern + 1;
    const std::size_t n = p >= 2 ? p - 2 : 0;
    // Only wildcards: every value matches.
    if (n == 0)
      result = 1;
    else if (IgnoreCase)
      result = ContainsIgnoringCase(value, v, inner, n);
    else
      result = std::string_view(value, v).find(std::string_view(inner, n)) != std::string_view::npos;
  } else if (lead || trail) {
    const std::size_t n = p - 1;
    result = v >= n && CompareExprText(lead ? value + v - n : value, n, lead ? pattern + 1 : pattern, n,
                                       IgnoreCase) == 0;
  } else {
    result = CompareExprText(value, v, pattern, p, IgnoreCase) == 0;
  }
  ANode->Dest->Put(result);
}

// A date-time as milliseconds from 30 December 1899 00:00, the blank before
// every instant.  A negative value counts whole days back and holds the
// time of its day as a positive fraction (-1.5 is 29 December 1899 12:00),
// so values order as instants only through this.
Int64 DateTimeInstant(double AValue) {
  if (IsBlankDateTime(AValue)) return std::numeric_limits<Int64>::min();
  const double value = std::clamp(AValue, -1e9, 1e9);
  const double day = std::trunc(value);
  return static_cast<Int64>(day) * MSecsPerDay + std::llround(std::fabs(value - day) * MSecsPerDay);
}

template <TCompare Op>
void DateTimeCompare(TExprNode* ANode) {
  ANode->Dest->Put(
      Compared<Op, Int64>(DateTimeInstant(Arg<double>(ANode, 0)), DateTimeInstant(Arg<double>(ANode, 1))));
}

void FuncNot(TExprNode* ANode) { ANode->Dest->Put(static_cast<Byte>(Arg<Byte>(ANode, 0) == 0)); }
void FuncAnd(TExprNode* ANode) { ANode->Dest->Put(static_cast<Byte>(Arg<Byte>(ANode, 0) & Arg<Byte>(ANode, 1))); }
void FuncOr(TExprNode* ANode) { ANode->Dest->Put(static_cast<Byte>(Arg<Byte>(ANode, 0) | Arg<Byte>(ANode, 1))); }

// STR's widths and decimal counts are kept to what a field can show.
constexpr Integer MaxStrWidth = 255;
Integer ClampWidth(Integer AValue) { return std::clamp(AValue, 0, MaxStrWidth); }

// STR of a float or a decimal: the text right-aligned in the width when it
// was given and the text is shorter, else its first width characters (18
// without a width).
void PutNumberText(TExprNode* ANode, std::string_view AText) {
  const bool widthGiven = ANode->ArgNode[1] != nullptr;
  const Integer width = widthGiven ? ClampWidth(Arg<Integer>(ANode, 1)) : 18;
  char out[MaxStrWidth + 1];
  auto n = static_cast<Integer>(AText.size());
  Integer length;
  if (widthGiven && n < width) {
    std::memset(out, ' ', static_cast<std::size_t>(width - n));
    std::memcpy(out + width - n, AText.data(), static_cast<std::size_t>(n));
    length = width;
  } else {
    length = std::min(n, width);
    std::memcpy(out, AText.data(), static_cast<std::size_t>(length));
  }
  ANode->Dest->AppendText(out, length);
}

// The decimals STR gives (its third argument, none without one).
Integer StrDecimals(TExprNode* ANode) { return ANode->ArgNode[2] ? std::clamp(Arg<Integer>(ANode, 2), 0, 18) : 0; }

void FuncStrFloat(TExprNode* ANode) {
  static const TFormatSettings dot = [] {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = '.';
    return fs;
  }();
  PutNumberText(ANode, FloatToStrF(Arg<double>(ANode, 0), ffFixed, 18, StrDecimals(ANode), dot));
}

// A decimal's every digit, rounded half away from zero at the decimals
// asked for and written with exactly that many.
void FuncStrDecimal(TExprNode* ANode) {
  const Integer places = StrDecimals(ANode);
  decimals::TDecimal value = DecimalArg<'N'>(ANode, 0);
  decimals::RoundAt(value, -places);
  std::string text = decimals::Text(value);
  if (places > 0) {
    std::size_t point = text.find('.');
    if (point == std::string::npos) {
      point = text.size();
      text += '.';
    }
    text.append(static_cast<std::size_t>(places) - (text.size() - point - 1), '0');
  }
  PutNumberText(ANode, text);
}

template <char L>
void FuncStrInteger(TExprNode* ANode) {
  const Int64 value = Arg<LetterType<L>>(ANode, 0);
  char out[2 * MaxStrWidth + 2];
  Integer length;
  if (ANode->ArgNode[1]) {
    const Integer width = ClampWidth(Arg<Integer>(ANode, 1));
    WriteNumberPadded64(value, width, out, ' ');
    length = width;
    if (ANode->ArgNode[2]) {
      const Integer decimals = ClampWidth(Arg<Integer>(ANode, 2));
      out[length++] = '.';
      std::memset(out + length, '0', static_cast<std::size_t>(decimals));
      length += decimals;
    }
  } else {
    length = 0;
    if (value < 0) out[length++] = '-';
    length += WriteDigits64(value, out + length);
  }
  ANode->Dest->AppendText(out, length);
}

// The blank (a Null date) gives 18991230, the date of 0, as on the platform.
void FuncDtos(TExprNode* ANode) {
  const double value = Arg<double>(ANode, 0);
  Word y, m, d;
  DecodeDate(IsBlankDateTime(value) ? 0 : value, y, m, d);
  char out[8];
  WriteNumberPadded(y, 4, out, '0');
  WriteNumberPadded(m, 2, out + 4, '0');
  WriteNumberPadded(d, 2, out + 6, '0');
  ANode->Dest->AppendText(out, 8);
}

void FuncSubstr(TExprNode* ANode) {
  const char* text = TextArg(ANode, 0);
  const Int64 length = static_cast<Int64>(std::strlen(text));
  const Int64 start = std::clamp<Int64>(Arg<Integer>(ANode, 1), 1, length + 1);
  const Int64 count = std::clamp<Int64>(Arg<Integer>(ANode, 2), 0, length - (start - 1));
  ANode->Dest->AppendText(text + start - 1, static_cast<Integer>(count));
}

// SUBSTR of filters: the start and the count in characters of the UTF-8
// text (a byte that starts no character counts as one), so that no letter
// is cut in two.
void FuncSubstrChars(TExprNode* ANode) {
  const char* text = TextArg(ANode, 0);
  const char* end = text + std::strlen(text);
  const char* from = text;
  for (Integer skip = Arg<Integer>(ANode, 1) - 1; skip > 0 && from < end; --skip) NextChar(from, end);
  const char* to = from;
  for (Integer count = Arg<Integer>(ANode, 2); count > 0 && to < end; --count) NextChar(to, end);
  ANode->Dest->AppendText(from, static_cast<Integer>(to - from));
}

}  // namespace

namespace {

// Reads a number of exactly ACount digits at AText's front.
bool TakeDigits(std::string_view& AText, std::size_t ACount, Integer& AValue) {
  if (AText.size() < ACount) return false;
  AValue = 0;
  for (std::size_t i = 0; i < ACount; ++i) {
    if (AText[i] < '0' || AText[i] > '9') return false;
    AValue = AValue * 10 + (AText[i] - '0');
  }
  AText.remove_prefix(ACount);
  return true;
}

bool TakeChar(std::string_view& AText, char AChar) {
  if (AText.empty() || AText.front() != AChar) return false;
  AText.remove_prefix(1);
  return true;
}

// "HH:NN[:SS[.fraction]]", the whole text: milliseconds of the day (86 400
// 000 when a fraction rounds up past the day's last millisecond).
bool TakeTimeOfDay(std::string_view AText, Int64& AMilliseconds) {
  Integer h, n, sec = 0;
  if (!TakeDigits(AText, 2, h) || !TakeChar(AText, ':') || !TakeDigits(AText, 2, n)) return false;
  Int64 nanos = 0;
  if (TakeChar(AText, ':')) {
    if (!TakeDigits(AText, 2, sec)) return false;
    if (TakeChar(AText, '.')) {
      std::size_t digits = 0;
      for (Int64 scale = 100000000; digits < AText.size() && digits < 9; ++digits, scale /= 10) {
        if (AText[digits] < '0' || AText[digits] > '9') break;
        nanos += (AText[digits] - '0') * scale;
      }
      if (digits == 0) return false;
      AText.remove_prefix(digits);
    }
  }
  if (!AText.empty() || h > 23 || n > 59 || sec > 59) return false;
  AMilliseconds = ((static_cast<Int64>(h) * 60 + n) * 60 + sec) * 1000 + (nanos + 500000) / 1000000;
  return true;
}

}  // namespace

bool TryDateTimeLiteral(std::string_view AText, double& AValue) {
  while (!AText.empty() && AText.front() == ' ') AText.remove_prefix(1);
  while (!AText.empty() && AText.back() == ' ') AText.remove_suffix(1);
  if (AText.empty()) {
    AValue = BlankDateTime;
    return true;
  }
  Int64 ms = 0;
  if (AText.size() > 2 && AText[2] == ':') {
    if (!TakeTimeOfDay(AText, ms) || ms >= MSecsPerDay) return false;
    AValue = static_cast<double>(ms) / MSecsPerDay;
    return true;
  }
  Integer y, m, d;
  const bool compact = AText.size() == 8;
  if (!TakeDigits(AText, 4, y) || (!compact && !TakeChar(AText, '-')) || !TakeDigits(AText, 2, m) ||
      (!compact && !TakeChar(AText, '-')) || !TakeDigits(AText, 2, d))
    return false;
  if (!AText.empty()) {
    if (compact || (!TakeChar(AText, ' ') && !TakeChar(AText, 'T'))) return false;
    while (TakeChar(AText, ' ')) {
    }
    if (!TakeTimeOfDay(AText, ms)) return false;
  }
  TDateTime date;
  if (y < 1 || m < 1 || m > 12 || d < 1 ||
      !TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), date))
    return false;
  if (ms == MSecsPerDay) {
    // A fraction rounded up to the next day's midnight.
    if (date >= MaxDateTime - 1) return false;
    date += 1;
    ms = 0;
  }
  AValue = ComposeDateTime(date, static_cast<double>(ms) / MSecsPerDay);
  return true;
}

AnsiString FoldExprText(std::string_view AText, bool AUpper) {
  AnsiString out;
  out.reserve(AText.size());
  char buffer[8];
  const char* end = AText.data() + AText.size();
  for (const char* p = AText.data(); p < end;) out.append(buffer, EncodeChar(Fold(NextChar(p, end), AUpper), buffer));
  return out;
}

namespace {

template <bool Upper>
void FuncCase(TExprNode* ANode) {
  const char* text = TextArg(ANode, 0);
  const std::size_t length = std::strlen(text);
  TDynamicType* dest = ANode->Dest;
  dest->EnsureRoom(static_cast<Integer>(4 * length + 4));
  char* out = reinterpret_cast<char*>(dest->Pos());
  for (const char* p = text; p < text + length;) out += EncodeChar(Fold(NextChar(p, text + length), Upper), out);
  *out = '\0';
  dest->SetPos(reinterpret_cast<Byte*>(out));
}

// The lists, built once for the process and freed at its end in the order
// they were made.
struct TWordLibrary {
  TExpressList* General = new TExpressList();
  TExpressList* IgnoreCase = new TExpressList();
  TExpressList* IgnoreCaseExact = new TExpressList();
  TExpressList* IgnoreCaseWildcard = new TExpressList();
  TExpressList* Case = new TExpressList();
  TExpressList* CaseExact = new TExpressList();
  TExpressList* CaseWildcard = new TExpressList();
  // SUBSTR counting bytes (keys) or characters (filters).
  TExpressList* Bytes = new TExpressList();
  TExpressList* Characters = new TExpressList();

  TWordLibrary();
  ~TWordLibrary() {
    for (TExpressList* list : {General, IgnoreCase, IgnoreCaseExact, IgnoreCaseWildcard, Case, CaseExact,
                               CaseWildcard, Bytes, Characters})
      list->Free();
  }
};


template <TArith Op>
void AddArithmetic(TExpressList* AList, const char* AName, Integer APrecedence) {
  auto add = [&](const char* ALetters, TExprValueType AType, TExprRoutine ARoutine) {
    AList->AddSorted(TFunction::CreateOperator(AName, ALetters, AType, ARoutine, APrecedence));
  };
  if (Op == TArith::Add) add("SS", xtString, nullptr);  // concatenation: no routine
  add("FF", xtFloat, Arithmetic<Op, 'F', 'F'>);
  add("FI", xtFloat, Arithmetic<Op, 'F', 'I'>);
  add("IF", xtFloat, Arithmetic<Op, 'I', 'F'>);
  add("II", xtInteger, Arithmetic<Op, 'I', 'I'>);
  add("FL", xtFloat, Arithmetic<Op, 'F', 'L'>);
  add("IL", xtLargeInt, Arithmetic<Op, 'I', 'L'>);
  add("LF", xtFloat, Arithmetic<Op, 'L', 'F'>);
  add("LL", xtLargeInt, Arithmetic<Op, 'L', 'L'>);
  add("LI", xtLargeInt, Arithmetic<Op, 'L', 'I'>);
}

// The forms with an exact decimal, after all others (so the words an
// expression without decimals finds are the same).
template <TArith Op>
void AddDecimalArithmetic(TExpressList* AList, const char* AName, Integer APrecedence) {
  const TExprValueType exact = Op == TArith::Div ? xtFloat : xtDecimal;
  auto add = [&](const char* ALetters, TExprValueType AType, TExprRoutine ARoutine) {
    AList->AddSorted(TFunction::CreateOperator(AName, ALetters, AType, ARoutine, APrecedence));
  };
  add("NN", exact, Arithmetic<Op, 'N', 'N'>);
  add("NI", exact, Arithmetic<Op, 'N', 'I'>);
  add("IN", exact, Arithmetic<Op, 'I', 'N'>);
  add("NL", exact, Arithmetic<Op, 'N', 'L'>);
  add("LN", exact, Arithmetic<Op, 'L', 'N'>);
  add("NF", xtFloat, Arithmetic<Op, 'N', 'F'>);
  add("FN", xtFloat, Arithmetic<Op, 'F', 'N'>);
}

template <char A, char B>
void AddComparisons(TExpressList* AList) {
  const char letters[3] = {A, B, '\0'};
  auto add = [&](const char* AName, TExprRoutine ARoutine) {
    AList->AddSorted(TFunction::CreateOperator(AName, letters, xtBoolean, ARoutine, PrecedenceCompare));
  };
  add("=", NumberCompare<TCompare::Eq, A, B>);
  add("<", NumberCompare<TCompare::Lt, A, B>);
  add(">", NumberCompare<TCompare::Gt, A, B>);
  add("<=", NumberCompare<TCompare::Le, A, B>);
  add(">=", NumberCompare<TCompare::Ge, A, B>);
  add("<>", NumberCompare<TCompare::Ne, A, B>);
}

void AddDateTimeComparisons(TExpressList* AList) {
  auto add = [&](const char* AName, TExprRoutine ARoutine) {
    AList->AddSorted(TFunction::CreateOperator(AName, "DD", xtBoolean, ARoutine, PrecedenceCompare));
  };
  add("=", DateTimeCompare<TCompare::Eq>);
  add("<", DateTimeCompare<TCompare::Lt>);
  add(">", DateTimeCompare<TCompare::Gt>);
  add("<=", DateTimeCompare<TCompare::Le>);
  add(">=", DateTimeCompare<TCompare::Ge>);
  add("<>", DateTimeCompare<TCompare::Ne>);
}

template <bool IgnoreCase>
void AddTextComparisons(TExpressList* AOrder, TExpressList* AExact, TExpressList* AWildcard) {
  auto op = [](const char* AName, TExprRoutine ARoutine) {
    return TFunction::CreateOperator(AName, "SS", xtBoolean, ARoutine, PrecedenceCompare);
  };
  AOrder->AddSorted(op("<", TextCompare<TCompare::Lt, IgnoreCase>));
  AOrder->AddSorted(op(">", TextCompare<TCompare::Gt, IgnoreCase>));
  AOrder->AddSorted(op("<=", TextCompare<TCompare::Le, IgnoreCase>));
  AOrder->AddSorted(op(">=", TextCompare<TCompare::Ge, IgnoreCase>));
  AOrder->AddSorted(op("<>", TextCompare<TCompare::Ne, IgnoreCase>));
  AExact->AddSorted(op("=", TextCompare<TCompare::Eq, IgnoreCase>));
  AWildcard->AddSorted(op("=", WildcardEqual<IgnoreCase>));
}

TWordLibrary::TWordLibrary() {
  General->AddSorted(new TLeftBracket());
  General->AddSorted(new TRightBracket());
  General->AddSorted(new TComma());
  AddArithmetic<TArith::Add>(General, "+", PrecedenceAdd);
  AddArithmetic<TArith::Sub>(General, "-", PrecedenceAdd);
  AddArithmetic<TArith::Mul>(General, "*", PrecedenceMultiply);
  AddArithmetic<TArith::Div>(General, "/", PrecedenceMultiply);
  AddComparisons<'F', 'F'>(General);
  AddComparisons<'F', 'I'>(General);
  AddComparisons<'I', 'I'>(General);
  AddComparisons<'I', 'F'>(General);
  AddComparisons<'L', 'L'>(General);
  AddComparisons<'L', 'F'>(General);
  AddComparisons<'L', 'I'>(General);
  AddComparisons<'F', 'L'>(General);
  AddComparisons<'I', 'L'>(General);
  AddDecimalArithmetic<TArith::Add>(General, "+", PrecedenceAdd);
  AddDecimalArithmetic<TArith::Sub>(General, "-", PrecedenceAdd);
  AddDecimalArithmetic<TArith::Mul>(General, "*", PrecedenceMultiply);
  AddDecimalArithmetic<TArith::Div>(General, "/", PrecedenceMultiply);
  AddComparisons<'N', 'N'>(General);
  AddComparisons<'N', 'I'>(General);
  AddComparisons<'I', 'N'>(General);
  AddComparisons<'N', 'L'>(General);
  AddComparisons<'L', 'N'>(General);
  AddComparisons<'N', 'F'>(General);
  AddComparisons<'F', 'N'>(General);
  AddDateTimeComparisons(General);
  General->AddSorted(TFunction::CreateOperator("-", "I", xtInteger, Negate<'I'>, PrecedenceSign));
  General->AddSorted(TFunction::CreateOperator("-", "L", xtLargeInt, Negate<'L'>, PrecedenceSign));
  General->AddSorted(TFunction::CreateOperator("-", "F", xtFloat, Negate<'F'>, PrecedenceSign));
  General->AddSorted(TFunction::CreateOperator("-", "N", xtDecimal, Negate<'N'>, PrecedenceSign));
  General->AddSorted(TFunction::CreateOperator("NOT", "B", xtBoolean, FuncNot, PrecedenceNot));
  General->AddSorted(TFunction::CreateOperator("AND", "BB", xtBoolean, FuncAnd, PrecedenceAnd));
  General->AddSorted(TFunction::CreateOperator("OR", "BB", xtBoolean, FuncOr, PrecedenceOr));
  General->AddSorted(TFunction::CreateRoutine("STR", "", "FII", 1, xtString, FuncStrFloat, ""));
  General->AddSorted(TFunction::CreateRoutine("STR", "", "III", 1, xtString, FuncStrInteger<'I'>, ""));
  General->AddSorted(TFunction::CreateRoutine("STR", "", "LII", 1, xtString, FuncStrInteger<'L'>, ""));
  General->AddSorted(TFunction::CreateRoutine("STR", "", "NII", 1, xtString, FuncStrDecimal, ""));
  General->AddSorted(TFunction::CreateRoutine("DTOS", "", "D", 1, xtString, FuncDtos, ""));
  General->AddSorted(TFunction::CreateRoutine("UPPERCASE", "UPPER", "S", 1, xtString, FuncCase<true>, ""));
  General->AddSorted(TFunction::CreateRoutine("LOWERCASE", "LOWER", "S", 1, xtString, FuncCase<false>, ""));
  Bytes->AddSorted(TFunction::CreateRoutine("SUBSTR", "SUBS", "SII", 3, xtString, FuncSubstr, ""));
  Characters->AddSorted(TFunction::CreateRoutine("SUBSTR", "SUBS", "SII", 3, xtString, FuncSubstrChars, ""));
  AddTextComparisons<true>(IgnoreCase, IgnoreCaseExact, IgnoreCaseWildcard);
  AddTextComparisons<false>(Case, CaseExact, CaseWildcard);
}

TWordLibrary& Library() {
  static TWordLibrary library;
  return library;
}

}  // namespace

TExpressList* GeneralWords() { return Library().General; }
TExpressList* IgnoreCaseWords() { return Library().IgnoreCase; }
TExpressList* IgnoreCaseExactWords() { return Library().IgnoreCaseExact; }
TExpressList* IgnoreCaseWildcardWords() { return Library().IgnoreCaseWildcard; }
TExpressList* CaseWords() { return Library().Case; }
TExpressList* CaseExactWords() { return Library().CaseExact; }
TExpressList* CaseWildcardWords() { return Library().CaseWildcard; }

void AddLanguageWords(TExpressList* AWords, bool AIgnoreCase, bool AWildcardMatch, bool ACharacters) {
  auto add = [AWords](TExpressList* AList) { AWords->AddRange(AList, 0, AList->Count() - 1); };
  add(GeneralWords());
  add(ACharacters ? Library().Characters : Library().Bytes);
  if (AIgnoreCase) {
    add(IgnoreCaseWords());
    add(AWildcardMatch ? IgnoreCaseWildcardWords() : IgnoreCaseExactWords());
  } else {
    add(CaseWords());
    add(AWildcardMatch ? CaseWildcardWords() : CaseExactWords());
  }
}
