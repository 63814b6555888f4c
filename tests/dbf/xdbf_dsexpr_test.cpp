// Filter texts of the buffered dataset in the DBF engine's expression
// language.
#include <gtest/gtest.h>

#include "dbf/xdbf_dsexpr.h"
#include "platform/bufdataset/bufdataset.h"
#include "platform/rtl/dateutils.h"
#include "tests/dbf/dbf_tables.h"
#include "tests/dbf/dataset_names.h"

namespace {

using test_support::Names;

TOwned<TBufDataset> MakeRows() {
  TOwned<TBufDataset> d(new TBufDataset(nullptr));
  d->FieldDefs()->Add("NAME", ftString, 10);
  d->FieldDefs()->Add("QTY", ftInteger);
  d->FieldDefs()->Add("PRICE", ftFloat);
  d->FieldDefs()->Add("DAY", ftDate);
  d->FieldDefs()->Add("OK", ftBoolean);
  d->CreateDataset();
  const char* names[] = {"Анна", "boris", "Вера", "dmitry"};
  for (int i = 0; i < 4; ++i) {
    d->Append();
    d->FieldByName("NAME")->SetAsString(names[i]);
    d->FieldByName("QTY")->SetAsInteger(i + 1);
    d->FieldByName("PRICE")->SetAsFloat(i * 1.5);
    d->FieldByName("DAY")->SetAsDateTime(EncodeDate(2024, 1, i + 1));
    d->FieldByName("OK")->SetAsBoolean(i % 2 == 0);
    d->Post();
  }
  return d;
}

}  // namespace

TEST(DataSetExpressions, FilterBufferedRows) {
  InstallDbfDataSetExpressions();
  TOwned<TBufDataset> d = MakeRows();
  d->SetFilter("QTY > 2 OR NAME = 'b*'");
  d->SetFilteredValue(true);
  EXPECT_EQ(Names(d.get()), "boris,Вера,dmitry");
  d->SetFilter("OK AND PRICE < 2");
  EXPECT_EQ(Names(d.get()), "Анна");
  d->SetFilter("NAME = 'BORIS'");
  EXPECT_EQ(Names(d.get()), "");
  d->SetFilterOptionsValue(TFilterOptions{foCaseInsensitive});
  EXPECT_EQ(Names(d.get()), "boris");
  d->SetFilter("NAME = 'Вера'");
  EXPECT_EQ(Names(d.get()), "Вера");
  EXPECT_EQ(Raised([&] { d->SetFilter("NOSUCH = 1"); }), "EDbfError: Index based on unknown field \"NOSUCH\".");
  d->SetFilteredValue(false);
  EXPECT_EQ(Names(d.get()), "Анна,boris,Вера,dmitry");
}
