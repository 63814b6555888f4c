// Filter texts over exact-decimal fields compare the decimals, not their
// doubles: 20-digit values a step of the last decimal apart, each operator,
// against a literal and against another decimal field (the results are what
// PostgreSQL's where gives over numeric columns holding the same values).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bufdataset/bufdataset.h"
#include "platform/dataset/fields.h"
#include "tests/dbf/dataset_names.h"

namespace {

using test_support::Names;

struct TDecimalRow {
  const char* Name;
  const char* V;      // numeric(31,11)
  const char* W;      // numeric(31,11)
  Int64 Money;        // Currency (ftBCD), in ten-thousandths
};

const std::vector<TDecimalRow> kRows = {
    {"below", "12345678901234567890.01234567884", "12345678901234567890.01234567885", 987654321098765431},
    {"equal", "12345678901234567890.01234567885", "12345678901234567890.01234567885", 987654321098765432},
    {"above", "12345678901234567890.01234567886", "12345678901234567890.01234567885", 987654321098765433},
    {"far", "-12345678901234567890.01234567885", "0", 0},
    {"null", nullptr, nullptr, 0},
};

TOwned<TBufDataset> MakeDecimalRows() {
  TOwned<TBufDataset> d(new TBufDataset(nullptr));
  d->FieldDefs()->Add("NAME", ftString, 10);
  d->FieldDefs()->Add("V", ftFMTBcd, 11);
  d->FieldDefs()->Items(1)->SetPrecision(31);
  d->FieldDefs()->Add("W", ftFMTBcd, 11);
  d->FieldDefs()->Items(2)->SetPrecision(31);
  d->FieldDefs()->Add("M", ftBCD, 4);
  d->CreateDataset();
  for (const TDecimalRow& row : kRows) {
    d->Append();
    d->FieldByName("NAME")->SetAsString(row.Name);
    if (row.V) {
      static_cast<TFMTBCDField*>(d->FieldByName("V"))->SetDecimal(row.V);
      static_cast<TFMTBCDField*>(d->FieldByName("W"))->SetDecimal(row.W);
      d->FieldByName("M")->SetAsCurrency(Currency{row.Money});
    }
    d->Post();
  }
  return d;
}

}  // namespace

TEST(DataSetDecimalFilter, ComparesExactDecimalsExactly) {
  TOwned<TBufDataset> d = MakeDecimalRows();
  d->First();
  ASSERT_EQ(d->FieldByName("V")->AsString(), "12345678901234567890.01234567884");
  d->SetFilteredValue(true);
  // A Null reads as zero, as it does for every number field of a filter.
  const struct {
    const char* Filter;
    const char* Kept;
  } cases[] = {
      {"V > 12345678901234567890.01234567885", "above"},
      {"V >= 12345678901234567890.01234567885", "equal,above"},
      {"V = 12345678901234567890.01234567885", "equal"},
      {"V <> 12345678901234567890.01234567885", "below,above,far,null"},
      {"V < 12345678901234567890.01234567885", "below,far,null"},
      {"V <= 12345678901234567890.01234567885", "below,equal,far,null"},
      // The literal on the left.
      {"12345678901234567890.01234567885 < V", "above"},
      {"12345678901234567890.01234567885 = V", "equal"},
      // Two decimal fields.
      {"V > W", "above"},
      {"V = W", "equal,null"},
      {"V < W", "below,far"},
      {"W >= V", "below,equal,far,null"},
      // An integer literal, and a literal with more decimals than the field.
      {"V < 0", "far"},
      {"V > 12345678901234567890.012345678845", "equal,above"},
      // Currency (ftBCD) past a double's digits.
      {"M = 98765432109876.5432", "equal"},
      {"M > 98765432109876.5432", "above"},
      {"M < 98765432109876.5432", "below,far,null"},
      {"M >= 98765432109876.5433", "above"},
      // Inside a larger expression; arithmetic with decimals and integers
      // is exact too.
      {"V > 12345678901234567890.01234567884 AND NAME <> 'equal'", "above"},
      {"V >= 12345678901234567890.01234567885 OR M = 0", "equal,above,far,null"},
      {"V + 0 > 12345678901234567890.01234567885", "above"},
      {"V - W = 0.00000000001", "above"},
      {"V - W = -12345678901234567890.01234567885", "far"},
      {"M * 10000 = 987654321098765432", "equal"},
  };
  for (const auto& c : cases) {
    d->SetFilter(c.Filter);
    EXPECT_EQ(Names(d.get()), c.Kept) << c.Filter;
  }
}
