// Filters of the DBF dataset over every kind of field a table holds, at the
// edges of their types: Int64 in number fields of 20 digits, Integer in
// dBase VII's binary integers, negative literals, Currency in FoxPro's
// binary fields, memos (dBase VII and FoxPro memo files, in the code pages
// 1251 and 866) compared by their Cyrillic text of any length.  The same
// filters keep the same rows as on the other datasets
// (tests/platform/datasetfilter_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "dbf/xdbf.h"
#include "platform/rtl/dateutils.h"
#include "tests/dbf/dbf_tables.h"
#include "tests/dbf/dbf_test_util.h"

namespace {

// The IDs of the rows the filter keeps with the options, joined by commas
// (or "!" and what setting it raised).
std::string Kept(TxDbf* ADbf, const char* AOptions, const char* AFilter) {
  ADbf->SetFilteredValue(false);
  ADbf->SetFilter("");
  TFilterOptions options;
  if (std::string(AOptions).find('i') != std::string::npos) options = options + TFilterOptions{foCaseInsensitive};
  if (std::string(AOptions).find('n') != std::string::npos) options = options + TFilterOptions{foNoPartialCompare};
  ADbf->SetFilterOptionsValue(options);
  std::string ids;
  const std::string raised = Raised([&] {
    ADbf->SetFilter(AFilter);
    ADbf->SetFilteredValue(true);
    ADbf->First();
    while (!ADbf->Eof()) {
      if (!ids.empty()) ids += ",";
      ids += ADbf->FieldByName("ID")->AsString();
      ADbf->Next();
    }
  });
  return raised.empty() ? ids : "!" + raised;
}

// A memo longer than any text field: 3000 letters and "конец".
std::string LongMemo() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "ж";
  return text + "конец";
}

struct TFilterCase {
  const char* Options;
  const char* Filter;
  const char* Kept;
};

}  // namespace

TEST(DbfFilterKinds, DBaseSevenFields) {
  TTempDir dir;
  TOwned<TxDbf> d(new TxDbf(nullptr));
  d->SetFilePath(dir.Path());
  d->SetTableName("kinds.dbf");
  d->SetTableLevel(7);
  d->SetLanguageID(201);
  d->FieldDefs()->Add("ID", ftAutoInc);
  d->FieldDefs()->Add("S", ftString, 20);
  d->FieldDefs()->Add("I", ftInteger);
  d->FieldDefs()->Add("L", ftLargeint, 20);
  d->FieldDefs()->Add("F", ftFloat, 20)->SetPrecision(10);
  d->FieldDefs()->Add("DT", ftDateTime);
  d->FieldDefs()->Add("M", ftMemo);
  d->CreateTable();
  d->Open();
  const struct {
    const char* S;
    Integer I;
    Int64 L;
    const char* F;
    TDateTime DT;
    std::string M;
  } rows[] = {
      {"Привет", 2147483647, 9223372036854775807, "123456789.0123456789",
       EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 0), "Привет, мир"},
      // dBase VII stores no -2147483648: its stored form is the empty
      // field's.
      {"привет", -2147483647, -9223372036854775807 - 1, "-0.00000001", EncodeDate(1000, 1, 2), "привет"},
      {"ёлка", 0, 3000000000, "-0.000000005", EncodeDate(9999, 12, 31), LongMemo()},
      {"", -1, -3000000000, "0.1", EncodeDate(1899, 12, 30), ""},
  };
  for (const auto& row : rows) {
    d->Append();
    d->FieldByName("S")->SetAsString(row.S);
    d->FieldByName("I")->SetAsInteger(row.I);
    d->FieldByName("L")->SetAsLargeInt(row.L);
    d->FieldByName("F")->SetAsString(row.F);
    d->FieldByName("DT")->SetAsDateTime(row.DT);
    d->FieldByName("M")->SetAsString(row.M);
    d->Post();
  }
  d->Append();
  d->Post();
  d->Close();
  d->Open();
  d->First();
  ASSERT_EQ(d->FieldByName("L")->AsString(), "9223372036854775807");
  const TFilterCase cases[] = {
      // Int64 in a number field of 20 digits.
      {"", "L = 9223372036854775807", "1"},
      {"", "L = -9223372036854775808", "2"},
      {"", "L > 2147483647", "1,3"},
      {"", "L = 3000000000", "3"},
      {"", "L < -3000000000", "2"},
      {"", "L = 9223372036854775808", ""},
      {"", "L > -9223372036854775809", "1,2,3,4,5"},
      {"", "L = 9223372036854775807.0", "1"},
      {"", "-L = 3000000000", "4"},
      {"", "L + 1 = -9223372036854775807", "2"},
      {"", "L = 0", "5"},
      // Binary integers at their ends.
      {"", "I = -2147483647", "2"},
      {"", "I = 2147483647", "1"},
      {"", "I < 0", "2,4"},
      {"", "-I = 1", "4"},
      {"", "I + 1 = -2147483646", "2"},
      {"", "I - 1 = -2147483648", "2"},
      // Number fields with decimals (floats) and negative literals.
      {"", "F < -0.000000005", "2"},
      {"", "F = -0.000000005", "3"},
      {"", "F > - 0.000000005", "1,4,5"},
      {"", "F = 123456789.0123456789", "1"},
      {"", "-F > 0", "2,3"},
      // Memos by their text.
      {"", "M = 'Привет, мир'", "1"},
      {"", "M = S", "2,4,5"},
      {"", "M = '*конец'", "3"},
      {"", "M = 'ж*'", "3"},
      {"n", "M = 'ж*'", ""},
      {"i", "M = 'ПРИВЕТ*'", "1,2"},
      {"", "M <> ''", "1,2,3"},
      {"", "UPPER(M) = 'ПРИВЕТ, МИР'", "1"},
      {"", "M + S = 'приветпривет'", "2"},
      // Date-times.
      {"", "DTOS(DT) = '20240229'", "1"},
      {"", "DTOS(DT) = '10000102'", "2"},
      {"", "DTOS(DT) = '99991231'", "3"},
      {"", "DTOS(DT) = '18991230'", "4,5"},
      // Compared as instants; the empty field (row 5) is the blank, before
      // every date.
      {"", "DT = '2024-02-29 23:59:59'", "1"},
      {"", "DT > '2024-02-29 23:59:58.999'", "1,3"},
      {"", "DT < '1000-01-02 00:00:00.001'", "2,5"},
      {"", "DT = '10000102'", "2"},
      {"", "DT = '1899-12-30'", "4"},
      {"", "DT = ''", "5"},
      {"", "DT >= '9999-12-31'", "3"},
      {"", "DT = '2024-02-29'", ""},
      {"", "DT = 'завтра'",
       "!EParserException: Text 'завтра' is no date-time to compare with date-time DT: write 'YYYY-MM-DD', "
       "'YYYY-MM-DD HH:NN:SS.ZZZ', 'HH:NN:SS', 'YYYYMMDD' or '' (no date)"},
      // Letters of a Cyrillic text, quotes in texts; brackets name no field
      // here (dBase delimits texts with them).
      {"", "SUBSTR(S, 1, 1) = 'П'", "1"},
      {"", "SUBSTR(M, 3001, 5) = 'конец'", "3"},
      {"", "[S] = 'ёлка'", "!EDbfError: Unknown field \"[\" in the filter."},
      {"", "S = 'ёлка' OR S = 'It''s'", "3"},
      // Blanks filter nothing; a value that is no condition, a float
      // division by zero and an overflow raise.
      {"", "   ", "1,2,3,4,5"},
      {"", "( )", "!EParserException: Operator/function missing"},
      {"", "S", "!EParserException: The filter \"S\" gives text values, not True or False"},
      {"", "I + 1", "!EParserException: The filter \"I + 1\" gives integer values, not True or False"},
      {"", "(F + 1) / 0 > 1", "!EZeroDivide: Floating point division by zero"},
      {"", "F * 1e300 * 1e300 > 1", "!EOverflow: Floating point overflow"},
      // Names that are no field, operands of the wrong kind.
      {"", "NOSUCH = 1", "!EDbfError: Unknown field \"NOSUCH\" in the filter."},
      {"", "S > 1", "!EParserException: Operator \">\" cannot take text S and integer 1"},
  };
  for (const TFilterCase& c : cases)
    EXPECT_EQ(Kept(d.get(), c.Options, c.Filter), c.Kept) << "options '" << c.Options << "': " << c.Filter;
}

TEST(DbfFilterKinds, FoxProFields) {
  TTempDir dir;
  TOwned<TxDbf> d(new TxDbf(nullptr));
  d->SetFilePath(dir.Path());
  d->SetTableName("fox.dbf");
  d->SetTableLevel(25);
  d->SetLanguageID(38);
  d->FieldDefs()->Add("ID", ftInteger);
  d->FieldDefs()->Add("S", ftString, 20);
  d->FieldDefs()->Add("Y", ftBCD);
  d->FieldDefs()->Add("DB", ftFloat, 20)->SetPrecision(12);
  d->FieldDefs()->Add("T", ftDateTime);
  d->FieldDefs()->Add("M", ftMemo);
  d->CreateTable();
  d->Open();
  const struct {
    const char* S;
    Int64 Y;  // ten-thousandths
    double DB;
    std::string M;
  } rows[] = {
      {"Привет", 9223372036854775807, 12345.5, "Привет, мир"},
      {"привет", -9223372036854775807 - 1, -0.00000001, "привет"},
      {"ёлка", -1, -0.000000005, LongMemo()},
      {"", 1000, 0.1, ""},
  };
  Integer id = 0;
  for (const auto& row : rows) {
    d->Append();
    d->FieldByName("ID")->SetAsInteger(++id);
    d->FieldByName("S")->SetAsString(row.S);
    d->FieldByName("Y")->SetAsCurrency(Currency{row.Y});
    d->FieldByName("DB")->SetAsFloat(row.DB);
    d->FieldByName("T")->SetAsDateTime(EncodeDate(2024, 1, static_cast<Word>(id)));
    d->FieldByName("M")->SetAsString(row.M);
    d->Post();
  }
  d->Append();
  d->FieldByName("ID")->SetAsInteger(++id);
  d->Post();
  d->Close();
  d->Open();
  const TFilterCase cases[] = {
      // Currency exactly, at its ends.
      {"", "Y = 922337203685477.5807", "1"},
      {"", "Y = -922337203685477.5808", "2"},
      {"", "Y > 922337203685477.5806", "1"},
      {"", "Y < 0", "2,3"},
      {"", "Y = -0.0001", "3"},
      {"", "Y * 10000 = 1000", "4"},
      {"", "-Y = 0.0001", "3"},
      {"", "Y = 0", "5"},
      {"", "Y < DB", "2,3"},
      {"", "Y = DB", "4,5"},
      // Number fields with decimals and negative literals.
      {"", "DB < -0.000000005", "2"},
      {"", "DB = -0.000000005", "3"},
      {"", "DB > 12345", "1"},
      // Memos of the FoxPro memo file, in code page 866.
      {"", "M = 'Привет, мир'", "1"},
      {"", "M = S", "2,4,5"},
      {"", "M = '*конец'", "3"},
      {"i", "M = 'ПРИВЕТ*'", "1,2"},
      {"", "DTOS(T) = '20240103'", "3"},
      {"", "T = '2024-01-03'", "3"},
      {"", "T < '2024-01-03'", "1,2,5"},
      {"", "T <> ''", "1,2,3,4"},
  };
  for (const TFilterCase& c : cases)
    EXPECT_EQ(Kept(d.get(), c.Options, c.Filter), c.Kept) << "options '" << c.Options << "': " << c.Filter;
  // Keys hold no memo or Currency: an index on either is refused as before.
  EXPECT_NE(Raised([&] { d->AddIndex("BYMEMO", "M", {}); }), "");
  EXPECT_NE(Raised([&] { d->AddIndex("BYY", "Y", {}); }), "");
}
