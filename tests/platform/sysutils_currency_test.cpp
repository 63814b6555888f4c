// FormatFloat of a Currency against the platform
// (tests/oracle/sysutils/formatfloatcurrency.pas; its Int and Frac lines are
// the script fixture tests/core/scripts/mends/currencyformat.pas's): the pattern's places are
// cut from the Currency's exact value, half away from zero, so half cents of
// both signs round away from zero and the ends of the range keep their cents.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "platform/rtl/currtext.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "tests/platform/oracle_lines.h"

namespace {

using oracle_lines::SplitTabs;

Currency Scaled(const std::string& AText) { return Currency{std::stoll(AText)}; }

// The platform takes the Currency as an Extended and keeps 17 significant
// digits of it: a value of 18 or 19 digits loses its last ones under a
// pattern with more places (922337203685477.5807 to four places is ...5800
// there, 90071992547409.9999 is ...410.0000).  These lines keep the exact
// value.
const std::map<std::pair<std::string, std::string>, std::string>& ExactWhereThePlatformLosesDigits() {
  static const std::map<std::pair<std::string, std::string>, std::string> lines = {
      {{"0.0000", "9223372036854775807"}, "922337203685477.5807"},
      {{"0.0000", "-9223372036854775808"}, "-922337203685477.5808"},
      {{"0.0000", "987654321098765432"}, "98765432109876.5432"},
      {{"#,##0.0000", "9223372036854775807"}, "922,337,203,685,477.5807"},
      {{"#,##0.0000", "-9223372036854775808"}, "-922,337,203,685,477.5808"},
      {{"#,##0.0000", "987654321098765432"}, "98,765,432,109,876.5432"},
      {{"0.000000", "9223372036854775807"}, "922337203685477.580700"},
      {{"0.000000", "-9223372036854775808"}, "-922337203685477.580800"},
      {{"0.000000", "987654321098765432"}, "98765432109876.543200"},
      {{"0.0000", "900719925474099999"}, "90071992547409.9999"},
      {{"#,##0.0000", "900719925474099999"}, "90,071,992,547,409.9999"},
      {{"0.000000", "900719925474099999"}, "90071992547409.999900"},
      {{"0.###", "9223372036854775807"}, "922337203685477.581"},
      {{"0.###", "-9223372036854775808"}, "-922337203685477.581"},
  };
  return lines;
}

TEST(SysUtilsFloats, FormatFloatOfCurrencyMatchesTheOracle) {
  int count = 0;
  for (const std::string& line : oracle_lines::ReadLines("sysutils/formatfloatcurrency.out")) {
    const auto parts = SplitTabs(line);
    if (parts[0] == "Int") continue;
    ASSERT_EQ(parts.size(), 3u) << line;
    const auto exact = ExactWhereThePlatformLosesDigits().find({parts[0], parts[1]});
    const std::string expected = exact != ExactWhereThePlatformLosesDigits().end() ? exact->second : parts[2];
    EXPECT_EQ(FormatFloat(parts[0], Scaled(parts[1]), DefaultFormatSettings()), expected) << line;
    ++count;
  }
  EXPECT_EQ(count, 280);
}

}  // namespace
