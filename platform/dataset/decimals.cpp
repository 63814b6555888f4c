// Exact decimal numbers as texts: parsing, rounding, comparing, converting.
#include "platform/dataset/decimals.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace decimals {

namespace {

// A value as its parts: sign, the digits of the integer part and of the
// fraction (no leading zeros in the one, no trailing zeros in the other).
struct TParts {
  bool Negative = false;
  std::string Int, Frac;
};

std::string Join(const TParts& P) {
  std::string out;
  if (P.Negative && !(P.Int.empty() && P.Frac.empty())) out += '-';
  out += P.Int.empty() ? std::string("0") : P.Int;
  if (!P.Frac.empty()) {
    out += '.';
    out += P.Frac;
  }
  return out;
}

void Normalize(TParts& P) {
  const std::size_t first = P.Int.find_first_not_of('0');
  P.Int.erase(0, first == std::string::npos ? P.Int.size() : first);
  const std::size_t last = P.Frac.find_last_not_of('0');
  P.Frac.erase(last == std::string::npos ? 0 : last + 1);
}

TParts Split(std::string_view C) {
  TParts p;
  if (!C.empty() && C[0] == '-') {
    p.Negative = true;
    C.remove_prefix(1);
  }
  const std::size_t dot = C.find('.');
  p.Int = std::string(C.substr(0, dot));
  if (dot != std::string_view::npos) p.Frac = std::string(C.substr(dot + 1));
  if (p.Int == "0") p.Int.clear();
  return p;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Adds one unit in the last place of the digits (a carry may lengthen them).
void Increment(std::string& ADigits) {
  for (std::size_t i = ADigits.size(); i-- > 0;) {
    if (ADigits[i] != '9') {
      ++ADigits[i];
      return;
    }
    ADigits[i] = '0';
  }
  ADigits.insert(ADigits.begin(), '1');
}

}  // namespace

bool Parse(std::string_view AText, char ASeparator, bool AAlsoPoint, std::string& AOut) {
  while (!AText.empty() && (AText.front() == ' ' || AText.front() == '\t')) AText.remove_prefix(1);
  while (!AText.empty() && (AText.back() == ' ' || AText.back() == '\t')) AText.remove_suffix(1);
  TParts p;
  std::size_t i = 0;
  if (i < AText.size() && (AText[i] == '-' || AText[i] == '+')) p.Negative = AText[i++] == '-';
  bool digits = false, point = false;
  for (; i < AText.size(); ++i) {
    const char c = AText[i];
    if (IsDigit(c)) {
      (point ? p.Frac : p.Int) += c;
      digits = true;
    } else if (!point && (c == ASeparator || (AAlsoPoint && c == '.'))) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  long exponent = 0;
  if (i < AText.size() && (AText[i] == 'e' || AText[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < AText.size() && (AText[i] == '-' || AText[i] == '+')) negative = AText[i++] == '-';
    if (i >= AText.size()) return false;
    for (; i < AText.size() && IsDigit(AText[i]); ++i) {
      exponent = exponent * 10 + (AText[i] - '0');
      if (exponent > 1000) return false;
    }
    if (negative) exponent = -exponent;
  }
  if (i != AText.size()) return false;
  // The exponent moves the point.
  if (exponent > 0) {
    const std::size_t n = static_cast<std::size_t>(exponent);
    if (p.Frac.size() < n) p.Frac.append(n - p.Frac.size(), '0');
    p.Int += p.Frac.substr(0, n);
    p.Frac.erase(0, n);
  } else if (exponent < 0) {
    const std::size_t n = static_cast<std::size_t>(-exponent);
    if (p.Int.size() < n) p.Int.insert(0, n - p.Int.size(), '0');
    p.Frac.insert(0, p.Int.substr(p.Int.size() - n));
    p.Int.erase(p.Int.size() - n);
  }
  Normalize(p);
  std::string text = Join(p);
  if (text.size() >= static_cast<std::size_t>(kDecimalSlotSize)) return false;
  AOut = std::move(text);
  return true;
}

bool FromDouble(double AValue, std::string& AOut) {
  if (!std::isfinite(AValue)) return false;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  return Parse(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), '.', false, AOut);
}

std::string FromCurrency(Currency AValue) {
  const bool negative = AValue.Value < 0;
  const QWord v = negative ? QWord(0) - static_cast<QWord>(AValue.Value) : static_cast<QWord>(AValue.Value);
  TParts p;
  p.Negative = negative;
  p.Int = std::to_string(v / 10000);
  std::string frac = std::to_string(v % 10000);
  p.Frac = std::string(4 - frac.size(), '0') + frac;
  Normalize(p);
  return Join(p);
}

std::string FromInt64(Int64 AValue) { return std::to_string(AValue); }

std::string Round(std::string_view ACanonical, int AScale) {
  TParts p = Split(ACanonical);
  const std::size_t scale = static_cast<std::size_t>(std::max(AScale, 0));
  if (p.Frac.size() <= scale) return std::string(ACanonical);
  const bool up = p.Frac[scale] >= '5';
  p.Frac.erase(scale);
  if (up) {
    std::string all = p.Int + p.Frac;
    Increment(all);
    p.Int = all.substr(0, all.size() - scale);
    p.Frac = all.substr(all.size() - scale);
  }
  Normalize(p);
  return Join(p);
}

int IntegerDigits(std::string_view ACanonical) { return static_cast<int>(Split(ACanonical).Int.size()); }
int FractionDigits(std::string_view ACanonical) { return static_cast<int>(Split(ACanonical).Frac.size()); }

bool IsZero(std::string_view ACanonical) { return ACanonical == "0"; }

int Compare(std::string_view A, std::string_view B) {
  const TParts a = Split(A), b = Split(B);
  const bool zeroA = a.Int.empty() && a.Frac.empty(), zeroB = b.Int.empty() && b.Frac.empty();
  const int signA = zeroA ? 0 : (a.Negative ? -1 : 1), signB = zeroB ? 0 : (b.Negative ? -1 : 1);
  if (signA != signB) return signA < signB ? -1 : 1;
  int r = 0;
  if (a.Int.size() != b.Int.size()) {
    r = a.Int.size() < b.Int.size() ? -1 : 1;
  } else {
    r = a.Int.compare(b.Int);
    if (r == 0) r = a.Frac.compare(b.Frac);
    r = r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  return signA < 0 ? -r : r;
}

double ToDouble(std::string_view ACanonical) {
  double v = 0;
  std::from_chars(ACanonical.data(), ACanonical.data() + ACanonical.size(), v);
  return v;
}

bool ToCurrency(std::string_view ACanonical, Currency& AOut) {
  const TParts p = Split(Round(ACanonical, 4));
  if (p.Int.size() > 15) return false;
  const std::string digits = p.Int + p.Frac + std::string(4 - p.Frac.size(), '0');
  const QWord v = std::strtoull(digits.c_str(), nullptr, 10);
  if (v > static_cast<QWord>(std::numeric_limits<Int64>::max())) return false;
  AOut.Value = p.Negative ? -static_cast<Int64>(v) : static_cast<Int64>(v);
  return true;
}

bool ToInt64(std::string_view ACanonical, Int64& AOut) {
  const TParts p = Split(Round(ACanonical, 0));
  if (p.Int.size() > 19) return false;
  const QWord v = p.Int.empty() ? 0 : std::strtoull(p.Int.c_str(), nullptr, 10);
  const QWord limit = static_cast<QWord>(std::numeric_limits<Int64>::max()) + (p.Negative ? 1 : 0);
  if (v > limit) return false;
  AOut = p.Negative ? static_cast<Int64>(QWord(0) - v) : static_cast<Int64>(v);
  return true;
}

std::string WithSeparator(std::string_view ACanonical, char ASeparator) {
  std::string out(ACanonical);
  const std::size_t dot = out.find('.');
  if (dot != std::string::npos) out[dot] = ASeparator;
  return out;
}

}  // namespace decimals
