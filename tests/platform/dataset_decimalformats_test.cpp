// Display and edit formats of the decimal fields against the platform
// (tests/oracle/dataset/decimalformats.pas): an exact-decimal field of 30
// digits with 10 decimals and a BCD field (a Currency) show their exact
// digits under every format, the Currency flag and no format.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "platform/bufdataset/bufdataset.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "tests/platform/oracle_lines.h"

namespace {

// Lines where the platform's own texts are faults, with this field's:
//  - an exponent pattern of an exact decimal: the platform writes the
//    digits before the exponent unrounded ("12345678901234567890.01E+23",
//    "-1.00E+50" for -1.005); here it is FormatFloat's exponent form of the
//    exact digits;
//  - zero under a "zero" section or "#.##": the platform adds a stray "0"
//    or "." ("zero0", "."); here the section as FormatFloat lays it out
//    (and "#.##" of a value that rounds up to a whole number drops its
//    optional decimals as FormatFloat does, where the platform's decimal
//    formatter keeps ".00");
//  - the Currency flag without a format on a negative exact decimal: the
//    platform shifts its thousand separators and decimals
//    ("-$123,456,789,012,345,678,90.012", "-$1.005"); here the currency
//    form with the currency decimals, as for a positive one;
//  - a BCD field's Currency of 18 or 19 digits under a pattern with more
//    places, and its text without a format: the platform goes through an
//    Extended's 17 digits (98765432109876.5432 shows .5430); here the exact
//    value.
using TKey = std::tuple<std::string, std::string, std::string, std::string>;  // field, value, format, currency
const std::map<TKey, std::pair<std::string, std::string>>& Departures() {
  static const std::map<TKey, std::pair<std::string, std::string>> lines = {
      {{"D", "12345678901234567890.0123456789", "0.00E+00", "False"}, {"1.23E+19", "1.23E+19"}},
      {{"D", "12345678901234567890.0123456789", "0.00E+00", "True"}, {"1.23E+19", "1.23E+19"}},
      {{"D", "12345678901234567.1234567891", "0.00E+00", "False"}, {"1.23E+16", "1.23E+16"}},
      {{"D", "12345678901234567.1234567891", "0.00E+00", "True"}, {"1.23E+16", "1.23E+16"}},
      {{"D", "-12345678901234567890.0123456789", "0.00E+00", "False"}, {"-1.23E+19", "-1.23E+19"}},
      {{"D", "-12345678901234567890.0123456789", "0.00E+00", "True"}, {"-1.23E+19", "-1.23E+19"}},
      {{"D", "-1.005", "0.00E+00", "False"}, {"-1.01E+00", "-1.01E+00"}},
      {{"D", "-1.005", "0.00E+00", "True"}, {"-1.01E+00", "-1.01E+00"}},
      {{"D", "0.285", "0.00E+00", "False"}, {"2.85E-01", "2.85E-01"}},
      {{"D", "0.285", "0.00E+00", "True"}, {"2.85E-01", "2.85E-01"}},
      {{"D", "2.675", "0.00E+00", "False"}, {"2.68E+00", "2.68E+00"}},
      {{"D", "2.675", "0.00E+00", "True"}, {"2.68E+00", "2.68E+00"}},
      {{"D", "-0.00005", "0.00E+00", "False"}, {"-5.00E-05", "-5.00E-05"}},
      {{"D", "-0.00005", "0.00E+00", "True"}, {"-5.00E-05", "-5.00E-05"}},
      {{"D", "0", "0.00E+00", "False"}, {"0.00E+00", "0.00E+00"}},
      {{"D", "0", "0.00E+00", "True"}, {"0.00E+00", "0.00E+00"}},
      {{"D", "0.0000000001", "0.00E+00", "False"}, {"1.00E-10", "1.00E-10"}},
      {{"D", "0.0000000001", "0.00E+00", "True"}, {"1.00E-10", "1.00E-10"}},
      {{"D", "99999999999999999999.9999999999", "0.00E+00", "False"}, {"1.00E+20", "1.00E+20"}},
      {{"D", "99999999999999999999.9999999999", "0.00E+00", "True"}, {"1.00E+20", "1.00E+20"}},
      {{"D", "-0.5", "0.00E+00", "False"}, {"-5.00E-01", "-5.00E-01"}},
      {{"D", "-0.5", "0.00E+00", "True"}, {"-5.00E-01", "-5.00E-01"}},
      {{"D", "0", "0.00;(0.00);\"zero\"", "False"}, {"zero", "zero"}},
      {{"D", "0", "0.00;(0.00);\"zero\"", "True"}, {"zero", "zero"}},
      {{"D", "0", "#.##", "False"}, {"", ""}},
      {{"D", "99999999999999999999.9999999999", "#.##", "False"}, {"100000000000000000000", "100000000000000000000"}},
      {{"D", "99999999999999999999.9999999999", "#.##", "True"}, {"100000000000000000000", "100000000000000000000"}},
      {{"D", "0", "#.##", "True"}, {"", ""}},
      {{"D", "-12345678901234567890.0123456789", "", "True"},
       {"-$12,345,678,901,234,567,890.01", "-12345678901234567890.01"}},
      {{"D", "-1.005", "", "True"}, {"-$1.01", "-1.01"}},
      {{"D", "-0.00005", "", "True"}, {"$0.00", "0.00"}},
      {{"D", "-0.5", "", "True"}, {"-$0.50", "-0.50"}},
      {{"C", "98765432109876.5432", "#,##0.0000", "False"}, {"98,765,432,109,876.5432", "98,765,432,109,876.5432"}},
      {{"C", "98765432109876.5432", "#,##0.0000", "True"}, {"98,765,432,109,876.5432", "98,765,432,109,876.5432"}},
      {{"C", "98765432109876.5432", "#,##0.0000000000", "False"},
       {"98,765,432,109,876.5432000000", "98,765,432,109,876.5432000000"}},
      {{"C", "98765432109876.5432", "#,##0.0000000000", "True"},
       {"98,765,432,109,876.5432000000", "98,765,432,109,876.5432000000"}},
      {{"C", "922337203685477.5807", "", "False"}, {"922337203685477.5807", "922337203685477.5807"}},
      {{"C", "922337203685477.5807", "#,##0.0000", "False"},
       {"922,337,203,685,477.5807", "922,337,203,685,477.5807"}},
      {{"C", "922337203685477.5807", "#,##0.0000", "True"}, {"922,337,203,685,477.5807", "922,337,203,685,477.5807"}},
      {{"C", "922337203685477.5807", "#,##0.0000000000", "False"},
       {"922,337,203,685,477.5807000000", "922,337,203,685,477.5807000000"}},
      {{"C", "922337203685477.5807", "#,##0.0000000000", "True"},
       {"922,337,203,685,477.5807000000", "922,337,203,685,477.5807000000"}},
      {{"C", "-922337203685477.5808", "", "False"}, {"-922337203685477.5808", "-922337203685477.5808"}},
      {{"C", "-922337203685477.5808", "#,##0.0000", "False"},
       {"-922,337,203,685,477.5808", "-922,337,203,685,477.5808"}},
      {{"C", "-922337203685477.5808", "#,##0.0000", "True"},
       {"-922,337,203,685,477.5808", "-922,337,203,685,477.5808"}},
      {{"C", "-922337203685477.5808", "#,##0.0000000000", "False"},
       {"-922,337,203,685,477.5808000000", "-922,337,203,685,477.5808000000"}},
      {{"C", "-922337203685477.5808", "#,##0.0000000000", "True"},
       {"-922,337,203,685,477.5808000000", "-922,337,203,685,477.5808000000"}},
  };
  return lines;
}

TEST(DataSetExactDecimal, FormatsApplyToTheExactDigits) {
  const TFormatSettings saved = FormatSettings();
  FormatSettings().DecimalSeparator = '.';
  FormatSettings().ThousandSeparator = ',';
  FormatSettings().CurrencyString = "$";
  FormatSettings().CurrencyFormat = 0;
  FormatSettings().NegCurrFormat = 1;
  FormatSettings().CurrencyDecimals = 2;
  TOwned<TBufDataset> ds(new TBufDataset(nullptr));
  ds->FieldDefs()->Add("D", ftFMTBcd, 10);
  ds->FieldDefs()->Items(0)->SetPrecision(30);
  ds->FieldDefs()->Add("C", ftBCD, 4);
  ds->FieldDefs()->Items(1)->SetPrecision(18);
  ds->CreateDataset();
  int count = 0, departures = 0;
  for (const std::string& line : oracle_lines::ReadLines("dataset/decimalformats.out")) {
    const auto parts = oracle_lines::SplitTabs(line);
    ASSERT_EQ(parts.size(), 6u) << line;
    auto* field = static_cast<TNumericField*>(ds->FieldByName(parts[0]));
    if (field->AsString() != parts[1]) {
      ds->Append();
      field->SetAsString(parts[1]);
      ds->Post();
    }
    const bool currency = parts[3] == "True";
    if (auto* exact = dynamic_cast<TFMTBCDField*>(field)) exact->SetCurrency(currency);
    else static_cast<TBCDField*>(field)->SetCurrency(currency);
    field->SetDisplayFormat(parts[2]);
    field->SetEditFormat(parts[2]);
    std::pair<std::string, std::string> expected{parts[4], parts[5]};
    if (auto d = Departures().find({parts[0], parts[1], parts[2], parts[3]}); d != Departures().end()) {
      expected = d->second;
      ++departures;
    }
    EXPECT_EQ(std::string(field->DisplayText()), expected.first) << line;
    EXPECT_EQ(std::string(field->Text()), expected.second) << line;
    ++count;
  }
  EXPECT_EQ(count, 360);
  EXPECT_EQ(departures, static_cast<int>(Departures().size()));
  ds.reset();
  FormatSettings() = saved;
}

}  // namespace
