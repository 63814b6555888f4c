// The scaling commas of a number format's section: commas right after the
// last place of the integer part ("0,," "0.0," "#,##0,\"K\"") each divide
// the value by 1000 and show nothing; a comma between places ("#,##0")
// groups the thousands.
#include "platform/sheet/fpsheet.h"

#include <cctype>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/formatsettings.h"

namespace {

bool IsDigitPlace(char C) { return C == '0' || C == '#' || C == '?'; }

}  // namespace

Integer TakeScalingCommas(AnsiString& ABody) {
  Integer count = 0;
  AnsiString out;
  bool quoted = false;
  for (std::size_t i = 0; i < ABody.size(); ++i) {
    const char c = ABody[i];
    if (c == '"') quoted = !quoted;
    if (quoted || c != ',' || out.empty() || !IsDigitPlace(out.back())) {
      out += c;
      continue;
    }
    std::size_t j = i;
    while (j < ABody.size() && ABody[j] == ',') ++j;
    // A run of commas that no place follows scales; one before a place groups.
    if (j < ABody.size() && IsDigitPlace(ABody[j])) {
      out += c;
      continue;
    }
    count += static_cast<Integer>(j - i);
    i = j - 1;
  }
  ABody = out;
  return count;
}

// Whether a format's locale tag ("[$-409]", "[$$-809]", "[$-1009]") is an
// English one: its language (the low ten bits of the hexadecimal id) is 9.
bool HasEnglishLocaleTag(std::string_view AFormat) {
  bool quoted = false;
  for (std::size_t i = 0; i + 1 < AFormat.size(); ++i) {
    if (AFormat[i] == '"') quoted = !quoted;
    if (quoted || AFormat[i] != '[' || AFormat[i + 1] != '$') continue;
    const std::size_t end = AFormat.find(']', i);
    if (end == std::string_view::npos) return false;
    const std::size_t dash = AFormat.rfind('-', end);
    if (dash == std::string_view::npos || dash < i) continue;
    unsigned long id = 0;
    std::size_t digits = 0;
    for (std::size_t k = dash + 1; k < end && digits < 8; ++k, ++digits) {
      const int c = std::tolower(static_cast<unsigned char>(AFormat[k]));
      if (!std::isxdigit(c)) return false;
      id = id * 16 + static_cast<unsigned long>(std::isdigit(c) ? c - '0' : c - 'a' + 10);
    }
    return digits > 0 && (id & 0x3FF) == 0x09;
  }
  return false;
}

AnsiString FormatDateTimeInLocale(std::string_view APascalFormat, std::string_view AFormat, TDateTime AValue) {
  if (!HasEnglishLocaleTag(AFormat)) return FormatDateTime(APascalFormat, AValue);
  TFormatSettings fs = FormatSettings();
  const TFormatSettings& english = DefaultFormatSettings();
  fs.ShortMonthNames = english.ShortMonthNames;
  fs.LongMonthNames = english.LongMonthNames;
  fs.ShortDayNames = english.ShortDayNames;
  fs.LongDayNames = english.LongDayNames;
  fs.TimeAMString = english.TimeAMString;
  fs.TimePMString = english.TimePMString;
  return FormatDateTime(APascalFormat, AValue, fs);
}

AnsiString ScaleFactorAttr(Integer AThousands) {
  if (AThousands <= 0) return {};
  return " number:display-factor=\"1" + AnsiString(static_cast<std::size_t>(std::min(AThousands, 5)) * 3, '0') + "\"";
}

Integer ScaleOfFactor(const char* AFactor) {
  if (!AFactor) return 0;
  const std::string_view f(AFactor);
  const std::size_t zeros = f.size() - 1;
  if (f.empty() || f[0] != '1' || f.find_first_not_of('0', 1) != std::string_view::npos || zeros % 3 != 0 || zeros > 15)
    return 0;
  return static_cast<Integer>(zeros / 3);
}
