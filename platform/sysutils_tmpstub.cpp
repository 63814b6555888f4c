// TEMPORARY stand-ins for the sysutils routines the Variant code calls, until
// the sysutils branch lands; this file is deleted when it is merged.  It
// compiles to nothing as soon as one of the sysutils sources exists, so a
// branch that merges both links the real routines.
#if !__has_include("platform/sysutils.cpp") && !__has_include("platform/sysutils_int.cpp") && \
    !__has_include("platform/sysutils_float.cpp") && !__has_include("platform/sysutils_format.cpp") && \
    !__has_include("platform/sysutils_str.cpp")
#include <cmath>
#include <cstdio>

#include "platform/sysutils.h"

AnsiString IntToStr(Int64 AValue) { return std::to_string(AValue); }

AnsiString UIntToStr(QWord AValue) { return std::to_string(AValue); }

AnsiString IntToHex(Int64 AValue, Integer ADigits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", ADigits, static_cast<unsigned long long>(AValue));
  return buf;
}

AnsiString FloatToStrF(Extended AValue, TFloatFormat, Integer APrecision, Integer) {
  if (std::isnan(AValue)) return "Nan";
  if (std::isinf(AValue)) return AValue > 0 ? "+Inf" : "-Inf";
  if (AValue == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", APrecision - 1, AValue);
  AnsiString s = buf;
  std::size_t e = s.find('e');
  int exponent = std::stoi(s.substr(e + 1));
  AnsiString mantissa = s.substr(0, e);
  bool negative = mantissa[0] == '-';
  AnsiString digits;
  for (char c : mantissa)
    if (c >= '0' && c <= '9') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  AnsiString out = negative ? "-" : "";
  char sep = FormatSettings().DecimalSeparator;
  if (exponent >= -5 && exponent < APrecision) {
    if (exponent < 0) {
      out += "0";
      out += sep;
      out += AnsiString(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
      if (digits.size() <= static_cast<std::size_t>(exponent) + 1)
        digits += AnsiString(exponent + 1 - digits.size(), '0');
      out += digits.substr(0, exponent + 1);
      if (digits.size() > static_cast<std::size_t>(exponent) + 1)
        out += sep + digits.substr(exponent + 1);
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += sep + digits.substr(1);
  out += "E" + std::to_string(exponent);
  return out;
}

AnsiString FloatToStr(Extended AValue) { return FloatToStrF(AValue, ffGeneral, 15, 0); }

namespace {
bool ParseInt(std::string_view S, bool AUnsigned, QWord& AMagnitude, bool& ANegative) {
  std::size_t i = 0;
  while (i < S.size() && (S[i] == ' ' || S[i] == '\t')) ++i;
  ANegative = false;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
    ANegative = S[i] == '-';
    ++i;
  }
  if (ANegative && AUnsigned) return false;
  int base = 10;
  if (i < S.size() && S[i] == '$') base = 16, ++i;
  else if (i < S.size() && (S[i] == 'x' || S[i] == 'X')) base = 16, ++i;
  else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) base = 16, i += 2;
  else if (i < S.size() && S[i] == '&') base = 8, ++i;
  else if (i < S.size() && S[i] == '%') base = 2, ++i;
  if (i == S.size()) return false;
  QWord v = 0;
  for (; i < S.size(); ++i) {
    int d;
    char c = S[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    if (d >= base) return false;
    if (__builtin_mul_overflow(v, QWord(base), &v) || __builtin_add_overflow(v, QWord(d), &v))
      return false;
  }
  AMagnitude = v;
  if (base == 10 && !AUnsigned) {
    if (ANegative ? v > (QWord(1) << 63) : v > (QWord(1) << 63) - 1) return false;
  }
  return true;
}
}  // namespace

bool TryStrToInt64(std::string_view S, Int64& AValue) {
  QWord m;
  bool neg;
  if (!ParseInt(S, false, m, neg)) return false;
  AValue = static_cast<Int64>(neg ? 0 - m : m);
  return true;
}

bool TryStrToQWord(std::string_view S, QWord& AValue) {
  bool neg;
  return ParseInt(S, true, AValue, neg);
}

bool TryStrToBool(std::string_view S, bool& AValue) {
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  AnsiString t(S.substr(b, e - b));
  AnsiString lower;
  for (char c : t) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "true") return AValue = true, true;
  if (lower == "false") return AValue = false, true;
  if (lower == "inf" || lower == "+inf" || lower == "-inf" || lower == "nan") return AValue = true, true;
  AnsiString n;
  char sep = FormatSettings().DecimalSeparator;
  for (char c : t) {
    if (c == sep || c == '.') n += '.';
    else if (c == ',' || c == 'x' || c == 'X' || c == 'p' || c == 'P') return false;
    else n += c;
  }
  if (n.empty()) return false;
  char* end = nullptr;
  double d = std::strtod(n.c_str(), &end);
  if (*end) return false;
  AValue = d != 0;
  return true;
}

AnsiString Format(std::string_view AFormat, std::initializer_list<TVarRec> AArgs) {
  AnsiString out;
  auto arg = AArgs.begin();
  for (std::size_t i = 0; i < AFormat.size(); ++i) {
    if (AFormat[i] == '%' && i + 1 < AFormat.size() && arg != AArgs.end()) {
      ++i;
      out += arg->VType == vtAnsiString ? arg->VString : std::to_string(arg->VInt);
      ++arg;
    } else {
      out += AFormat[i];
    }
  }
  return out;
}

#endif
