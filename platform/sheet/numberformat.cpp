// The number formats of the spreadsheet programs ("pos;neg;zero;text"), as
// cells show them (TsWorksheet::ReadAsUTF8Text, the HTML export) and TEXT
// writes them; their sections taken apart for the files that keep formats
// as elements (ODS).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/rtl/currtext.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"

namespace {

// Number format texts of the spreadsheet programs ("pos;neg;zero;text").
// A section's digits, separators and quoted texts go to FormatFloat; what
// FormatFloat does not know is done here: "%" multiplies by 100, "?/?"
// fractions, "E+" exponents (engineering ones when the mantissa's integer
// part has several places), "@" the text of a text cell, "[Red]" and other
// bracketed codes dropped ("[$€-407]" keeps its symbol), "\x" and "_x" a
// character and a space, "*x" nothing.
struct TNfSection {
  AnsiString Body;  // "x" for every literal, "@" kept
  Integer Percents = 0;
  Integer Thousands = 0;  // scaling commas: the value is divided by 1000 each
  bool Text = false;
  Integer DigitShape = 0;  // the numeral shape of a locale tag ("[$-2000000]": 2), 0 none
};

// The code point of the zero of a numeral shape whose digits run on from it
// (Arabic-Indic, Devanagari, Thai... and the full-width ones), 0 for the
// others, which keep ASCII digits.
unsigned NfShapeZero(Integer AShape) {
  static const unsigned kZeros[] = {0,      0,      0x660,  0x6F0,  0x966,  0x9E6,  0xA66,  0xAE6,  0xB66, 0xBE6,
                                    0xC66,  0xCE6,  0xD66,  0xE50,  0xED0,  0xF20,  0x1040, 0,      0x17E0, 0x1810,
                                    0,      0,      0,      0,      0,      0,      0,      0,      0,      0xFF10,
                                    0,      0,      0xFF10, 0,      0,      0xFF10, 0,      0,      0xFF10};
  return AShape > 0 && AShape < Integer(std::size(kZeros)) ? kZeros[AShape] : 0;
}

// The number's digits in the section's numeral shape, as Gnumeric shows
// them; the literals' digits (held as \x10..\x19) stay ASCII.
void NfShapeDigits(AnsiString& AText, Integer AShape) {
  const unsigned zero = NfShapeZero(AShape);
  AnsiString out;
  for (char c : AText) {
    if (c >= '\x10' && c <= '\x19') {
      out += static_cast<char>('0' + (c - '\x10'));
    } else if (c >= '0' && c <= '9' && zero) {
      const unsigned cp = zero + static_cast<unsigned>(c - '0');
      if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
      } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      }
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += c;
    }
  }
  AText = out;
}

// The machine's format settings for the digits of one value (taken at
// FormatNumberText's start); a separator that is no ASCII character (#160,
// the no-break space of the Russian settings) stands as a control character
// until the text is done, and then as its UTF-8.
thread_local TFormatSettings tNfSettings;
thread_local bool tNfOwnSettings = false;
constexpr char kNfThousands = '\x01', kNfDecimal = '\x02';

const TFormatSettings& NfSettings() { return tNfOwnSettings ? tNfSettings : FormatSettings(); }

void NfTakeSettings() {
  const TFormatSettings& fs = FormatSettings();
  tNfOwnSettings = static_cast<unsigned char>(fs.ThousandSeparator) >= 0x80 || static_cast<unsigned char>(fs.DecimalSeparator) >= 0x80;
  if (!tNfOwnSettings) return;
  tNfSettings = fs;
  if (static_cast<unsigned char>(tNfSettings.ThousandSeparator) >= 0x80) tNfSettings.ThousandSeparator = kNfThousands;
  if (static_cast<unsigned char>(tNfSettings.DecimalSeparator) >= 0x80) tNfSettings.DecimalSeparator = kNfDecimal;
}

// The separators' UTF-8 (a byte of the settings as its Latin-1 character).
void NfPutSeparators(AnsiString& AText) {
  if (!tNfOwnSettings) return;
  for (const auto& [mark, byte] : {std::pair{kNfThousands, FormatSettings().ThousandSeparator},
                                   std::pair{kNfDecimal, FormatSettings().DecimalSeparator}}) {
    const unsigned char b = static_cast<unsigned char>(byte);
    const AnsiString utf8{static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
    for (std::size_t at; (at = AText.find(mark)) != AnsiString::npos;) AText.replace(at, 1, utf8);
  }
}

// Whether C is one of AChars (a zero byte never is).
bool NfOneOf(const char* AChars, char C) { return C != '\0' && std::strchr(AChars, C) != nullptr; }

std::vector<AnsiString> NfSplitFormatSections(std::string_view AFmt) {
  std::vector<AnsiString> out(1);
  for (std::size_t i = 0; i < AFmt.size(); ++i) {
    const char c = AFmt[i];
    if (c == ';') {
      out.emplace_back();
      continue;
    }
    out.back() += c;
    if (c == '"' || c == '[') {
      const char close = c == '"' ? '"' : ']';
      const std::size_t end = AFmt.find(close, i + 1);
      const std::size_t stop = end == std::string_view::npos ? AFmt.size() : end + 1;
      out.back().append(AFmt.substr(i + 1, stop - i - 1));
      i = stop - 1;
    } else if ((c == '\\' || c == '_' || c == '*') && i + 1 < AFmt.size()) {
      out.back() += AFmt[++i];
    }
  }
  return out;
}

TNfSection NfParseFormatSection(std::string_view AText) {
  TNfSection s;
  auto literal = [&](std::string_view ALit) {
    if (ALit.empty()) return;
    s.Body += '"';
    s.Body.append(ALit);
    s.Body += '"';
  };
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '"') {
      const std::size_t end = std::min(AText.find('"', i + 1), AText.size());
      literal(AText.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '[') {
      const std::size_t end = std::min(AText.find(']', i + 1), AText.size());
      const std::string_view code = AText.substr(i + 1, end - i - 1);
      if (code.size() > 1 && code[0] == '$') {
        literal(code.substr(1, code.find('-') - 1));
        // The numeral shape: the byte above the language of a long id.
        if (const std::size_t dash = code.find('-'); dash != std::string_view::npos && code.size() - dash - 1 >= 7) {
          unsigned long id = 0;
          const auto r = std::from_chars(code.data() + dash + 1, code.data() + code.size(), id, 16);
          if (r.ec == std::errc() && r.ptr == code.data() + code.size()) s.DigitShape = static_cast<Integer>((id >> 24) & 0xFF);
        }
      }
      i = end;
    } else if (c == '\\' && i + 1 < AText.size()) {
      literal(AText.substr(++i, 1));
    } else if (c == '_' && i + 1 < AText.size()) {
      ++i;
      literal(" ");
    } else if (c == '*' && i + 1 < AText.size()) {
      ++i;
    } else if (c == '%') {
      ++s.Percents;
      literal("%");
    } else if (c == '@') {
      s.Text = true;
      s.Body += c;
    } else if (AText.size() - i >= 7 && SameText(AnsiString(AText.substr(i, 7)), "General")) {
      s.Body += 'G';  // the number as General shows it
      i += 6;
    } else if (NfOneOf("0#?.,/Ee+-", c) ||
               (c >= '1' && c <= '9' && !s.Body.empty() && (s.Body.back() == '/' || std::isdigit(static_cast<unsigned char>(s.Body.back()))))) {
      s.Body += c;  // (digits: a fraction's fixed denominator)
    } else {
      literal(AText.substr(i, 1));
    }
  }
  s.Thousands = TakeScalingCommas(s.Body);
  return s;
}

// The body's literals without their quotes.
AnsiString NfUnquoted(std::string_view ABody) {
  AnsiString out;
  for (char c : ABody)
    if (c != '"') out += c;
  return out;
}

bool NfIsPlace(char C) { return C == '0' || C == '#' || C == '?'; }

// The positions of the body outside quotes that hold one of AChars.
std::size_t NfFindUnquoted(std::string_view ABody, const char* AChars, std::size_t AFrom = 0) {
  bool quoted = false;
  for (std::size_t i = 0; i < ABody.size(); ++i) {
    if (ABody[i] == '"') quoted = !quoted;
    else if (!quoted && i >= AFrom && NfOneOf(AChars, ABody[i])) return i;
  }
  return std::string_view::npos;
}

// A fraction "int sep num/den" of a non-negative value; den is a number of
// places ("??": at most 99) or a fixed denominator ("8").
AnsiString NfFormatFraction(std::string_view ABody, Double AValue, bool& AOk) {
  AOk = false;
  const std::size_t slash = NfFindUnquoted(ABody, "/");
  // The numerator: the places just before the slash.
  std::size_t numStart = slash;
  while (numStart > 0 && NfIsPlace(ABody[numStart - 1])) --numStart;
  if (numStart == slash) return {};
  std::size_t denEnd = slash + 1;
  while (denEnd < ABody.size() && (NfIsPlace(ABody[denEnd]) || std::isdigit(static_cast<unsigned char>(ABody[denEnd]))))
    ++denEnd;
  const std::string_view den = ABody.substr(slash + 1, denEnd - slash - 1);
  if (den.empty()) return {};
  // The integer part: places before the numerator, past a separator.
  const std::size_t intEnd = [&] {
    std::size_t i = numStart;
    while (i > 0 && !NfIsPlace(ABody[i - 1])) --i;
    return i;
  }();
  std::size_t intStart = intEnd;
  while (intStart > 0 && (NfIsPlace(ABody[intStart - 1]) || ABody[intStart - 1] == ',')) --intStart;
  const bool hasInt = intStart < intEnd;
  const AnsiString prefix = NfUnquoted(ABody.substr(0, hasInt ? intStart : numStart));
  const AnsiString separator = hasInt ? NfUnquoted(ABody.substr(intEnd, numStart - intEnd)) : AnsiString();
  const AnsiString suffix = NfUnquoted(ABody.substr(denEnd));
  const std::string_view intPlaces = ABody.substr(intStart, intEnd - intStart);
  const std::size_t numPlaces = slash - numStart;

  Double whole = hasInt ? std::floor(AValue) : 0;
  const Double rest = AValue - whole;
  Int64 num = 0, denom = 1;
  if (std::isdigit(static_cast<unsigned char>(den[0]))) {
    denom = 0;
    for (char c : den) {
      if (!std::isdigit(static_cast<unsigned char>(c)) || denom > 100000) return {};
      denom = denom * 10 + (c - '0');
    }
    if (denom == 0) return {};
    num = static_cast<Int64>(std::llround(rest * static_cast<Double>(denom)));
  } else {
    // The closest fraction whose denominator has at most that many places.
    Int64 maxDen = 1;
    for (std::size_t i = 0; i < std::min<std::size_t>(den.size(), 5); ++i) maxDen *= 10;
    --maxDen;
    const Double frac = rest - std::floor(rest);
    Double best = 2;
    for (Int64 d = 1; d <= maxDen; ++d) {
      const Int64 n = static_cast<Int64>(std::llround(frac * static_cast<Double>(d)));
      const Double err = std::fabs(frac - static_cast<Double>(n) / static_cast<Double>(d));
      if (err < best - 1e-12) {
        best = err;
        num = n;
        denom = d;
      }
    }
    if (!hasInt) num += static_cast<Int64>(std::floor(rest)) * denom;
  }
  if (hasInt && num >= denom) {
    whole += static_cast<Double>(num / denom);
    num %= denom;
  }
  AnsiString out = prefix;
  const bool showWhole = hasInt && (whole != 0 || num == 0 || intPlaces.find('0') != std::string_view::npos);
  if (showWhole) {
    const AnsiString w = FormatFloat(AnsiString(intPlaces), whole, NfSettings());
    out += w.empty() ? AnsiString("0") : w;
  }
  if (num != 0 || !hasInt) {
    if (showWhole) out += separator;
    AnsiString n = std::to_string(num);
    if (n.size() < numPlaces) n.insert(0, numPlaces - n.size(), ' ');
    out += n + "/" + std::to_string(denom);
  }
  out += suffix;
  AOk = true;
  return out;
}

// A non-negative value in a format with an exponent ("0.00E+00",
// "##0.0E+0").
AnsiString NfFormatExponent(std::string_view ABody, Double AValue, std::size_t AE) {
  std::size_t start = AE;
  while (start > 0 && (NfIsPlace(ABody[start - 1]) || ABody[start - 1] == '.' || ABody[start - 1] == ',')) --start;
  const std::string_view mantissa = ABody.substr(start, AE - start);
  const bool signAlways = AE + 1 < ABody.size() && ABody[AE + 1] == '+';
  std::size_t expEnd = AE + 2;
  while (expEnd < ABody.size() && NfIsPlace(ABody[expEnd])) ++expEnd;
  const std::size_t expPlaces = std::max<std::size_t>(expEnd - AE - 2, 1);
  const std::size_t dot = mantissa.find('.');
  const std::string_view intPart = mantissa.substr(0, dot);
  Integer intPlaces = 0;
  for (char c : intPart) intPlaces += NfIsPlace(c);
  const Integer step = intPlaces > 1 && intPart.find('#') != std::string_view::npos ? intPlaces : 1;
  Integer decimals = 0;
  if (dot != std::string_view::npos)
    for (char c : mantissa.substr(dot)) decimals += NfIsPlace(c);
  Integer exp = 0;
  Double m = AValue;
  if (AValue != 0 && std::isfinite(AValue)) {
    exp = static_cast<Integer>(std::floor(std::log10(AValue)));
    exp = static_cast<Integer>(std::floor(static_cast<Double>(exp) / step)) * step;
    // (In two steps, so that the smallest values keep a finite power.)
    auto mantissa = [&] { return exp < -290 ? (AValue * 1e30) / std::pow(10.0, exp + 30) : AValue / std::pow(10.0, exp); };
    m = mantissa();
    // Rounding may carry the mantissa into the next step.
    const Double scale = std::pow(10.0, std::min(decimals, 30));
    if (std::round(m * scale) / scale >= std::pow(10.0, step)) {
      exp += step;
      m = mantissa();
    }
  }
  AnsiString expText = std::to_string(std::abs(exp));
  if (expText.size() < expPlaces) expText.insert(0, expPlaces - expText.size(), '0');
  return NfUnquoted(ABody.substr(0, start)) + FormatFloat(AnsiString(mantissa), m, NfSettings()) + ABody[AE] +
         (exp < 0 ? "-" : signAlways ? "+" : "") + expText + NfUnquoted(ABody.substr(expEnd));
}

// A non-negative value in one section; ALikeText: "General" as TEXT writes
// it.
AnsiString NfFormatSectionValue(const TNfSection& ASection, Double AValue, bool ALikeText) {
  const std::string_view body = ASection.Body;
  const std::size_t e = NfFindUnquoted(body, "Ee");
  const bool exponent = e != std::string_view::npos && e + 1 < body.size() && (body[e + 1] == '+' || body[e + 1] == '-');
  // (An exponent's "%" is its text alone, as Gnumeric shows it: 1.2E+4%.)
  if (!exponent)
    for (Integer i = 0; i < ASection.Percents; ++i) AValue *= 100;
  for (Integer i = 0; i < ASection.Thousands; ++i) AValue /= 1000;
  if (!std::isfinite(AValue)) RaiseNew<EConvertError>("The value is too big for its format");
  if (const std::size_t general = NfFindUnquoted(body, "G"); general != std::string_view::npos)
    return NfUnquoted(body.substr(0, general)) + GeneralNumberText(AValue, ALikeText) +
           NfUnquoted(body.substr(general + 1));
  if (NfFindUnquoted(body, "/") != std::string_view::npos) {
    // (A value past 13 digits has no fraction worth showing.)
    if (AValue >= 1e15) return FormatDecimal("0", decimals::OfShortest(AValue), NfSettings());
    if (AValue >= 1e13) return FormatFloat("0", AValue, NfSettings());
    bool ok = false;
    AnsiString text = NfFormatFraction(body, AValue, ok);
    if (ok) return text;
  }
  if (exponent) return NfFormatExponent(body, AValue, e);
  if (NfFindUnquoted(body, "0#?") == std::string_view::npos) return NfUnquoted(body);
  AnsiString fmt;
  bool quoted = false;
  for (char c : body) {
    if (c == '"') quoted = !quoted;
    fmt += c == '?' && !quoted ? '0' : c;
  }
  // A value past the 15 digits FormatFloat keeps is written out in full: its
  // shortest digits, then zeros (TEXT(1E+300,"0") has 301 digits).
  if (AValue >= 1e15) return FormatDecimal(fmt, decimals::OfShortest(AValue), NfSettings());
  return FormatFloat(fmt, AValue, NfSettings());
}

// The condition of a section ("[<100]", "[>=-5]", "[=0]", "[<>1]").
struct TNfCondition {
  enum TOp { coNone, coLT, coLE, coGT, coGE, coEQ, coNE };
  TOp Op = coNone;
  Double Value = 0;

  bool Holds(Double X) const {
    switch (Op) {
      case coLT: return X < Value;
      case coLE: return X <= Value;
      case coGT: return X > Value;
      case coGE: return X >= Value;
      case coEQ: return X == Value;
      case coNE: return X != Value;
      default: return true;
    }
  }
  // Whether a value that meets it is sure to be negative: its section shows
  // no minus ("[<0]", "[<=-5]", "[=-3]").
  bool TrueMeansNegative() const {
    return (Op == coLT && Value <= 0) || ((Op == coLE || Op == coEQ) && Value < 0);
  }
  // Whether the other section of a format of two shows no minus when this
  // condition fails: as Gnumeric takes it, a condition on a negative
  // limit, or "[>0]", "[>=0]".
  bool FalseHidesMinus() const { return Value < 0 || (Value == 0 && (Op == coGT || Op == coGE)); }
};

TNfCondition NfSectionCondition(std::string_view ASection) {
  TNfCondition c;
  bool quoted = false;
  for (std::size_t i = 0; i < ASection.size(); ++i) {
    if (ASection[i] == '"') quoted = !quoted;
    if (quoted || ASection[i] != '[' || i + 1 >= ASection.size()) continue;
    const std::size_t end = ASection.find(']', i);
    if (end == std::string_view::npos) break;
    std::string_view code = ASection.substr(i + 1, end - i - 1);
    std::size_t opLen = 0;
    if (code.substr(0, 2) == "<=") c.Op = TNfCondition::coLE, opLen = 2;
    else if (code.substr(0, 2) == ">=") c.Op = TNfCondition::coGE, opLen = 2;
    else if (code.substr(0, 2) == "<>") c.Op = TNfCondition::coNE, opLen = 2;
    else if (!code.empty() && code[0] == '<') c.Op = TNfCondition::coLT, opLen = 1;
    else if (!code.empty() && code[0] == '>') c.Op = TNfCondition::coGT, opLen = 1;
    else if (!code.empty() && code[0] == '=') c.Op = TNfCondition::coEQ, opLen = 1;
    if (opLen == 0) {
      i = end;
      continue;
    }
    code.remove_prefix(opLen);
    while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
    while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
    const char* first = code.data();
    if (!code.empty() && code.front() == '+') ++first;
    const auto r = std::from_chars(first, code.data() + code.size(), c.Value);
    if (r.ec != std::errc() || r.ptr != code.data() + code.size()) c.Op = TNfCondition::coNone;
    return c;
  }
  return c;
}

// The section of a format with conditions ("[<100]0.0;[>=100]0") for a
// value, as Gnumeric picks it: a section without one is "[>0]" when it is
// the first, "[<0]" when it is the second of three, and the rest ("else")
// when it is the second of two or the third; none that fits: -1 (General).
// AHideMinus: the section shows the value without its minus.
int NfConditionalSection(const std::vector<AnsiString>& ASections, Double AValue, bool& AHideMinus) {
  const std::size_t count = std::min<std::size_t>(ASections.size(), 3);
  AHideMinus = false;
  TNfCondition first;
  for (std::size_t i = 0; i < count; ++i) {
    TNfCondition c = NfSectionCondition(ASections[i]);
    if (c.Op == TNfCondition::coNone) {
      if (i == 0) c.Op = TNfCondition::coGT;
      else if (i == 1 && count >= 3) c.Op = TNfCondition::coLT;
      else {
        AHideMinus = i == 1 && first.FalseHidesMinus();
        return static_cast<int>(i);
      }
    }
    if (i == 0) first = c;
    if (c.Holds(AValue)) {
      AHideMinus = c.TrueMeansNegative();
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool NfShowsNonZeroDigit(std::string_view AText) {
  return std::any_of(AText.begin(), AText.end(), [](char c) { return c >= '1' && c <= '9'; });
}

}  // namespace

AnsiString GeneralNumberText(Double AValue, bool ALikeText) {
  if (AValue == 0 || !std::isfinite(AValue)) return AValue == 0 ? AnsiString("0") : FloatToStr(AValue);
  // TEXT's digits: the fewest that read back as the value, at most 16 (as
  // Gnumeric writes them: 1E-20, and 0.3 for 0.1+0.2).
  char buf[64];
  std::string_view text;
  if (ALikeText) {
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(AValue), std::chars_format::scientific);
    text = std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
  }
  if (!ALikeText || text.find('e') > 17) {
    std::snprintf(buf, sizeof buf, "%.*E", ALikeText ? 15 : 14, std::fabs(AValue));
    text = buf;
  }
  const std::size_t e = text.find_first_of("eE");
  AnsiString mantissa;
  for (char c : text.substr(0, e))
    if (c != '.') mantissa += c;
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  const char point = FormatSettings().DecimalSeparator;
  AnsiString out = AValue < 0 ? "-" : "";
  if (exponent < -4 || exponent >= (ALikeText ? 21 : 15)) {
    out += mantissa[0];
    if (mantissa.size() > 1) out += point + mantissa.substr(1);
    AnsiString power = std::to_string(std::abs(exponent));
    if (power.size() < 2) power.insert(0, "0");
    return out + "E" + (exponent < 0 ? "-" : "+") + power;
  }
  if (exponent < 0) return out + "0" + point + AnsiString(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
  const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
  if (mantissa.size() <= whole) return out + mantissa + AnsiString(whole - mantissa.size(), '0');
  return out + mantissa.substr(0, whole) + point + mantissa.substr(whole);
}

bool FormatNumberText(const AnsiString& AFormat, Double AValue, AnsiString& AText, bool ALikeText) {
  if (!std::isfinite(AValue)) return false;
  NfTakeSettings();
  const std::vector<AnsiString> sections = NfSplitFormatSections(AFormat);
  // Sections with conditions.
  bool hideMinus = false;
  const bool conditional = std::any_of(sections.begin(), sections.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(sections.size(), 3)),
                                       [](const AnsiString& S) { return NfSectionCondition(S).Op != TNfCondition::coNone; });
  const int chosen = conditional ? NfConditionalSection(sections, AValue, hideMinus) : 0;
  if (chosen < 0) {
    AText = GeneralNumberText(AValue, ALikeText);
    return true;
  }
  // A value whose section is empty shows nothing ("0;;" hides zeros and
  // negative values).
  const std::size_t index = conditional ? static_cast<std::size_t>(chosen)
                            : AValue < 0 && sections.size() >= 2 ? 1
                            : AValue == 0 && sections.size() >= 3 ? 2
                                                                   : 0;
  if (sections.size() > 1 && sections[index].empty()) {
    AText.clear();
    return true;
  }
  TNfSection section = NfParseFormatSection(sections[index]);
  if (section.Text) return false;
  // (The literals' digits kept from the numeral shape's.)
  if (NfShapeZero(section.DigitShape)) {
    bool quoted = false;
    for (char& c : section.Body) {
      if (c == '"') quoted = !quoted;
      else if (quoted && c >= '0' && c <= '9') c = static_cast<char>('\x10' + (c - '0'));
    }
  }
  try {
    AText = NfFormatSectionValue(section, std::fabs(AValue), ALikeText);
  } catch (const RaisedException&) {
    return false;
  }
  NfPutSeparators(AText);
  // A negative value that rounds to nothing shows no minus (the numerator
  // of a fraction tells).
  if (AValue < 0 && (conditional ? !hideMinus : index == 0) &&
      NfShowsNonZeroDigit(std::string_view(AText).substr(0, AText.find('/'))))
    AText.insert(0, "-");
  if (NfShapeZero(section.DigitShape)) NfShapeDigits(AText, section.DigitShape);
  return true;
}

bool FormatTextWithFormat(const AnsiString& AFormat, const AnsiString& AValue, AnsiString& AText) {
  const std::vector<AnsiString> sections = NfSplitFormatSections(AFormat);
  const TNfSection section = NfParseFormatSection(sections.size() >= 4 ? sections[3] : sections[0]);
  if (!section.Text || (sections.size() > 1 && sections.size() < 4)) return false;
  AText.clear();
  bool quoted = false;
  for (char c : section.Body) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && c == '@') AText += AValue;
    else AText += c;
  }
  return true;
}

std::vector<TsNumberFormatSection> NumberFormatSections(const AnsiString& AFormat) {
  std::vector<TsNumberFormatSection> out;
  for (const AnsiString& text : NfSplitFormatSections(AFormat)) {
    const TNfSection parsed = NfParseFormatSection(text);
    const std::string_view body = parsed.Body;
    TsNumberFormatSection s;
    s.Percent = parsed.Percents > 0;
    s.Thousands = parsed.Thousands;
    if (parsed.Text) {
      s.Kind = TsNumberFormatSection::nkText;
      const std::size_t at = NfFindUnquoted(body, "@");
      s.Prefix = NfUnquoted(body.substr(0, at));
      s.Suffix = NfUnquoted(body.substr(at + 1));
      out.push_back(s);
      continue;
    }
    if (const std::size_t general = NfFindUnquoted(body, "G"); general != std::string_view::npos) {
      s.Decimals = -1;
      s.Prefix = NfUnquoted(body.substr(0, general));
      s.Suffix = NfUnquoted(body.substr(general + 1));
      out.push_back(s);
      continue;
    }
    const std::size_t first = NfFindUnquoted(body, "0#?");
    if (first == std::string_view::npos) {
      s.Kind = TsNumberFormatSection::nkLiteral;
      s.Prefix = NfUnquoted(body);
      out.push_back(s);
      continue;
    }
    // The number runs to its last place (a fixed denominator's digits and
    // an exponent's places included).
    std::size_t last = first;
    bool quoted = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '"') quoted = !quoted;
      else if (!quoted && (NfIsPlace(body[i]) || std::isdigit(static_cast<unsigned char>(body[i])))) last = i;
    }
    s.Prefix = NfUnquoted(body.substr(0, first));
    s.Suffix = NfUnquoted(body.substr(last + 1));
    const std::string_view core = body.substr(first, last - first + 1);
    const std::size_t slash = NfFindUnquoted(core, "/");
    const std::size_t e = NfFindUnquoted(core, "Ee");
    auto count = [](std::string_view AText, const char* AChars) {
      return static_cast<Integer>(std::count_if(AText.begin(), AText.end(), [&](char c) { return NfOneOf(AChars, c); }));
    };
    if (slash != std::string_view::npos) {
      s.Kind = TsNumberFormatSection::nkFraction;
      std::size_t num = slash;
      while (num > 0 && NfIsPlace(core[num - 1])) --num;
      s.NumeratorPlaces = static_cast<Integer>(slash - num);
      const std::string_view den = core.substr(slash + 1);
      if (!den.empty() && std::isdigit(static_cast<unsigned char>(den[0])))
        std::from_chars(den.data(), den.data() + den.size(), s.Denominator);
      s.DenominatorPlaces = static_cast<Integer>(den.size());
      const std::string_view whole = core.substr(0, num);
      s.HasInteger = count(whole, "0#?") > 0;
      s.IntZeros = count(whole, "0");
      s.Grouping = whole.find(',') != std::string_view::npos;
    } else {
      const std::string_view mantissa = core.substr(0, e);
      const std::size_t dot = mantissa.find('.');
      const std::string_view whole = mantissa.substr(0, dot);
      s.IntZeros = count(whole, "0");
      s.Grouping = whole.find(',') != std::string_view::npos;
      if (dot != std::string_view::npos) s.Decimals = count(mantissa.substr(dot), "0#?");
      if (e != std::string_view::npos) {
        s.Kind = TsNumberFormatSection::nkExponent;
        s.ExponentDigits = std::max<Integer>(count(core.substr(e), "0#?"), 1);
        const Integer places = count(whole, "0#?");
        s.ExponentStep = places > 1 && whole.find('#') != std::string_view::npos ? places : 1;
      }
    }
    out.push_back(s);
  }
  return out;
}

AnsiString NumberFormatText(const std::vector<TsNumberFormatSection>& ASections) {
  auto literal = [](const AnsiString& AText) {
    // "%", "-", "(" and the like stand as they are; other texts are quoted.
    static const char* kBare = "%-+()$";
    AnsiString out;
    for (std::size_t i = 0; i < AText.size();) {
      if (NfOneOf(kBare, AText[i])) {
        out += AText[i++];
        continue;
      }
      std::size_t j = i;
      while (j < AText.size() && !NfOneOf(kBare, AText[j])) ++j;
      AnsiString run = AText.substr(i, j - i);
      run.erase(std::remove(run.begin(), run.end(), '"'), run.end());  // a quote cannot be kept
      out += run.find_first_not_of(' ') == AnsiString::npos ? run : "\"" + run + "\"";
      i = j;
    }
    return out;
  };
  AnsiString out;
  for (std::size_t n = 0; n < ASections.size(); ++n) {
    const TsNumberFormatSection& s = ASections[n];
    if (n) out += ';';
    out += literal(s.Prefix);
    if (s.Kind == TsNumberFormatSection::nkText) {
      out += '@';
    } else if (s.Kind == TsNumberFormatSection::nkNumber && s.Decimals < 0) {
      out += "General";
    } else if (s.Kind != TsNumberFormatSection::nkLiteral) {
      AnsiString whole;
      if (s.Kind != TsNumberFormatSection::nkFraction || s.HasInteger) {
        const std::size_t zeros = static_cast<std::size_t>(std::clamp(s.IntZeros, 0, 30));
        const std::size_t step = s.Kind == TsNumberFormatSection::nkExponent ? static_cast<std::size_t>(std::clamp(s.ExponentStep, 1, 9)) : 1;
        whole = AnsiString(step > zeros ? step - zeros : zeros == 0 ? 1 : 0, '#') + AnsiString(zeros, '0');
        if (s.Grouping) {
          if (whole.size() < 4) whole.insert(0, 4 - whole.size(), '#');
          whole.insert(whole.size() - 3, 1, ',');
        }
      }
      out += whole;
      if (s.Kind == TsNumberFormatSection::nkFraction) {
        if (s.HasInteger) out += ' ';
        out += AnsiString(static_cast<std::size_t>(std::clamp(s.NumeratorPlaces, 1, 5)), '?') + "/";
        out += s.Denominator > 0 ? std::to_string(s.Denominator)
                                 : AnsiString(static_cast<std::size_t>(std::clamp(s.DenominatorPlaces, 1, 5)), '?');
      } else {
        if (s.Decimals > 0) out += '.' + AnsiString(static_cast<std::size_t>(std::min(s.Decimals, 30)), '0');
        if (s.Kind == TsNumberFormatSection::nkNumber) out += AnsiString(static_cast<std::size_t>(std::clamp(s.Thousands, 0, 5)), ',');
        if (s.Kind == TsNumberFormatSection::nkExponent)
          out += "E+" + AnsiString(static_cast<std::size_t>(std::clamp(s.ExponentDigits, 1, 5)), '0');
      }
    }
    out += literal(s.Suffix);
  }
  return out;
}

std::vector<AnsiString> fpsheet_io::NumberFormatConditions(const AnsiString& AFormat) {
  const std::vector<AnsiString> sections = NfSplitFormatSections(AFormat);
  const std::size_t count = std::min<std::size_t>(sections.size(), 3);
  std::vector<AnsiString> out;
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) any = any || NfSectionCondition(sections[i]).Op != TNfCondition::coNone;
  if (!any) return out;
  for (std::size_t i = 0; i < count; ++i) {
    TNfCondition c = NfSectionCondition(sections[i]);
    if (c.Op == TNfCondition::coNone) {
      if (i == 0) c.Op = TNfCondition::coGT;
      else if (i == 1 && count >= 3) c.Op = TNfCondition::coLT;
      else {
        out.emplace_back();
        break;
      }
    }
    static const char* const kOps[] = {"", "<", "<=", ">", ">=", "=", "!="};
    out.push_back(AnsiString("value()") + kOps[c.Op] + fpsheet_io::NumberText(c.Value));
  }
  return out;
}
