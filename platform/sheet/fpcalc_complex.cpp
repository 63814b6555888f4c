// The complex numbers of the formula calculator: COMPLEX and the IM
// functions over texts such as "3+4i" or "-2.5-j" (see fpcalc_math.h).
// A result is a text of 15 significant digits, as Excel writes it, with
// the letter its arguments use.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sheet/fpcalc_math.h"

namespace fpcalc_math {

namespace {

using fpcalc_array::TMatrix;
using fpcalc_array::ToNumber;
using fpcalc_array::ToText;
using TComplex = std::complex<Double>;

// A number at the start of AText from APos: digits, a point, an exponent
// (no sign: the caller reads it); false where none is there.
bool ReadNumber(const std::string& AText, std::size_t& APos, Double& AOut) {
  const std::size_t start = APos;
  while (APos < AText.size() && (std::isdigit(static_cast<unsigned char>(AText[APos])) || AText[APos] == '.')) ++APos;
  if (APos == start) return false;
  if (APos < AText.size() && (AText[APos] == 'e' || AText[APos] == 'E')) {
    std::size_t p = APos + 1;
    if (p < AText.size() && (AText[p] == '+' || AText[p] == '-')) ++p;
    const std::size_t digits = p;
    while (p < AText.size() && std::isdigit(static_cast<unsigned char>(AText[p]))) ++p;
    if (p == digits) return false;
    APos = p;
  }
  const std::string part = AText.substr(start, APos - start);
  if (std::count(part.begin(), part.end(), '.') > 1 || part.find_first_of("0123456789") == std::string::npos)
    return false;
  AOut = std::strtod(part.c_str(), nullptr);
  return true;
}

// A complex number's text: "a", "bi", "a+bi", "a-i"...; ALetter gets 'i'
// or 'j' (0 for a real number).
bool Parse(const std::string& AText, TComplex& AOut, char& ALetter) {
  std::size_t pos = 0;
  const std::size_t n = AText.size();
  ALetter = 0;
  if (n == 0) return false;
  auto sign = [&]() {
    if (pos < n && (AText[pos] == '+' || AText[pos] == '-')) return AText[pos++] == '-' ? -1.0 : 1.0;
    return 0.0;
  };
  auto letter = [&]() {
    if (pos < n && (AText[pos] == 'i' || AText[pos] == 'j')) {
      ALetter = AText[pos++];
      return true;
    }
    return false;
  };
  Double s = sign(), x = 1;
  const bool hasNumber = ReadNumber(AText, pos, x);
  if (letter()) {  // "bi" alone
    AOut = TComplex(0, (s < 0 ? -1 : 1) * x);
    return pos == n;
  }
  if (!hasNumber) return false;
  const Double re = (s < 0 ? -1 : 1) * x;
  if (pos == n) {
    AOut = TComplex(re, 0);
    return true;
  }
  s = sign();
  if (s == 0) return false;
  Double y = 1;
  ReadNumber(AText, pos, y);
  if (!letter() || pos != n) return false;
  AOut = TComplex(re, s * y);
  return true;
}

// A part in 15 significant digits.
std::string Part(Double X) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", X);
  return buf;
}

TVal Format(TComplex Z, char ALetter) {
  Double re = Z.real(), im = Z.imag();
  if (!std::isfinite(re) || !std::isfinite(im)) return TVal::Err(errOverflow);
  if (re == 0) re = 0;  // (no "-0")
  if (im == 0) return TVal::Text(Part(re));
  const std::string letter(1, ALetter ? ALetter : 'i');
  const std::string imag = im == 1 ? letter : im == -1 ? "-" + letter : Part(im) + letter;
  if (re == 0) return TVal::Text(imag);
  return TVal::Text(Part(re) + (im > 0 ? "+" : "") + imag);
}

// The arguments of one call as complex numbers.
struct TComplexArgs {
  const std::vector<TVal>& Args;
  fpcalc_stat::TStatHost& Host;
  TsErrorValue Err = errOK;
  char Letter = 0;

  // One value as a complex number: a number, or a text of one (#NUM! for
  // another text; the letters i and j not mixed, #VALUE!).
  bool Of(const TVal& AValue, TComplex& AOut) {
    if (AValue.IsErr()) {
      Err = AValue.E;
      return false;
    }
    if (AValue.Kind == TVal::vBool) {
      Err = errWrongType;
      return false;
    }
    if (AValue.Kind != TVal::vText) {
      Double x;
      if (!ToNumber(AValue, x, Err)) return false;
      AOut = TComplex(x, 0);
      return true;
    }
    char letter;
    if (!Parse(AValue.S, AOut, letter)) {
      Err = errOverflow;
      return false;
    }
    if (letter && Letter && letter != Letter) {
      Err = errWrongType;
      return false;
    }
    if (letter) Letter = letter;
    return true;
  }
  bool At(std::size_t i, TComplex& AOut) { return Of(Host.Scalar(Args[i]), AOut); }
  // The values of all the arguments from AFrom (those of ranges, empty
  // cells passed over).
  bool All(std::size_t AFrom, std::vector<TComplex>& AOut) {
    for (std::size_t i = AFrom; i < Args.size(); ++i) {
      const TVal& arg = Args[i];
      if (arg.Kind == TVal::vRef || arg.Kind == TVal::vArray) {
        TMatrix m;
        if (!Host.Matrix(arg, m)) {
          Err = errWrongType;
          return false;
        }
        for (const TVal& v : m.Head) {
          if (v.Kind == TVal::vEmpty) continue;
          TComplex z;
          if (!Of(v, z)) return false;
          AOut.push_back(z);
        }
        continue;
      }
      TComplex z;
      if (!At(i, z)) return false;
      AOut.push_back(z);
    }
    return true;
  }
  TVal Error() const { return TVal::Err(Err); }
};

struct TArity {
  const char* Name;
  unsigned Min, Max;
};
const TArity kArities[] = {{"COMPLEX", 2, 3},    {"IMABS", 1, 1},       {"IMAGINARY", 1, 1}, {"IMREAL", 1, 1},
                           {"IMARGUMENT", 1, 1}, {"IMCONJUGATE", 1, 1}, {"IMSUM", 1, 255},   {"IMPRODUCT", 1, 255},
                           {"IMSUB", 2, 2},      {"IMDIV", 2, 2},       {"IMEXP", 1, 1},     {"IMLN", 1, 1},
                           {"IMLOG10", 1, 1},    {"IMLOG2", 1, 1},      {"IMPOWER", 2, 2},   {"IMSQRT", 1, 1},
                           {"IMSIN", 1, 1},      {"IMCOS", 1, 1},       {"IMTAN", 1, 1},     {"IMSINH", 1, 1},
                           {"IMCOSH", 1, 1},     {"IMSEC", 1, 1},       {"IMSECH", 1, 1},    {"IMCSC", 1, 1},
                           {"IMCSCH", 1, 1},     {"IMCOT", 1, 1}};

TVal Calc(const std::string& AName, TComplexArgs& A) {
  if (AName == "COMPLEX") {
    Double re, im;
    if (!ToNumber(A.Host.Scalar(A.Args[0]), re, A.Err) || !ToNumber(A.Host.Scalar(A.Args[1]), im, A.Err))
      return A.Error();
    char letter = 'i';
    if (A.Args.size() > 2 && A.Args[2].Kind != TVal::vMissing) {
      const TVal v = A.Host.Scalar(A.Args[2]);
      if (v.IsErr()) return v;
      const std::string s = ToText(v);
      if (s != "i" && s != "j" && !s.empty()) return TVal::Err(errWrongType);
      if (!s.empty()) letter = s[0];
    }
    return Format(TComplex(re, im), letter);
  }
  if (AName == "IMSUM" || AName == "IMPRODUCT") {
    std::vector<TComplex> zs;
    if (!A.All(0, zs)) return A.Error();
    TComplex r = AName == "IMSUM" ? TComplex(0, 0) : TComplex(1, 0);
    for (const TComplex& z : zs) r = AName == "IMSUM" ? r + z : r * z;
    return Format(r, A.Letter);
  }
  TComplex z, w;
  if (!A.At(0, z)) return A.Error();
  if (AName == "IMABS") return TVal::Num(std::abs(z));
  if (AName == "IMREAL") return TVal::Num(z.real());
  if (AName == "IMAGINARY") return TVal::Num(z.imag());
  if (AName == "IMARGUMENT") return TVal::Num(z == TComplex(0, 0) ? 0 : std::arg(z));
  if (AName == "IMPOWER") {
    Double n;
    if (!ToNumber(A.Host.Scalar(A.Args[1]), n, A.Err)) return A.Error();
    if (z == TComplex(0, 0)) return n > 0 ? Format(z, A.Letter) : TVal::Err(errOverflow);
    const Double r = std::pow(std::abs(z), n), t = n * std::arg(z);
    return Format(TComplex(r * std::cos(t), r * std::sin(t)), A.Letter);
  }
  if (AName == "IMSUB" || AName == "IMDIV") {
    if (!A.At(1, w)) return A.Error();
    if (AName == "IMSUB") return Format(z - w, A.Letter);
    if (w == TComplex(0, 0)) return TVal::Err(errDivideByZero);
    return Format(z / w, A.Letter);
  }
  const bool zero = z == TComplex(0, 0);
  TComplex r;
  if (AName == "IMCONJUGATE")
    r = std::conj(z);
  else if (AName == "IMEXP")
    r = std::exp(z);
  else if (AName == "IMLN" || AName == "IMLOG10" || AName == "IMLOG2") {
    if (zero) return TVal::Err(errOverflow);
    r = std::log(z) / (AName == "IMLN" ? 1.0 : std::log(AName == "IMLOG10" ? 10.0 : 2.0));
  } else if (AName == "IMSQRT")
    r = std::sqrt(z);  // (exact on the axes, as Gnumeric: Excel's IMSQRT("-4") is 1.2E-16+2i)
  else if (AName == "IMSIN")
    r = std::sin(z);
  else if (AName == "IMCOS")
    r = std::cos(z);
  else if (AName == "IMTAN")
    r = std::tan(z);
  else if (AName == "IMSINH")
    r = std::sinh(z);
  else if (AName == "IMCOSH")
    r = std::cosh(z);
  else {
    // The reciprocal functions: #NUM! at a pole.
    const TComplex d = AName == "IMSEC"    ? std::cos(z)
                       : AName == "IMSECH" ? std::cosh(z)
                       : AName == "IMCSC"  ? std::sin(z)
                       : AName == "IMCSCH" ? std::sinh(z)
                                           : std::tan(z);
    if (d == TComplex(0, 0)) return TVal::Err(errOverflow);
    r = TComplex(1, 0) / d;
  }
  return Format(r, A.Letter);
}

}  // namespace

TMathOutcome ComplexFunction(const std::string& AName, const std::vector<TVal>& AArgs, fpcalc_stat::TStatHost& AHost,
                             TVal& AResult) {
  for (const TArity& f : kArities) {
    if (AName != f.Name) continue;
    if (AArgs.size() < f.Min || AArgs.size() > f.Max) return TMathOutcome::NotCalculated;
    TComplexArgs args{AArgs, AHost};
    AResult = Calc(AName, args);
    return TMathOutcome::Done;
  }
  return TMathOutcome::NotMathematical;
}

}  // namespace fpcalc_math
