// Filter texts of the buffered dataset in the expression language: the
// platform's results (tests/oracle/dataset/filters.pas), and a table of
// every kind of operand a field gives at the edges of its type.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/bufdataset/bufdataset.h"
#include "platform/dataset/fields.h"
#include "platform/rtl/dateutils.h"
#include "tests/dbf/dataset_names.h"
#include "tests/platform/oracle_lines.h"

namespace {

using test_support::Names;

// "Class: message" of what the action raised, "" when nothing.
std::string FilterRaised(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const RaisedException& e) {
    return std::string(e.Object()->ClassName()) + ": " + e.Object()->Message();
  }
  return "";
}

TOwned<TBufDataset> MakeFilterRows() {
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

// The IDs of the rows the dataset shows, joined by commas (or what setting
// the filter raised).
std::string Ids(TDataSet* ADataSet, const std::string& AFilter) {
  std::string ids;
  const std::string raised = FilterRaised([&] {
    ADataSet->SetFilter(AFilter);
    ADataSet->SetFilteredValue(true);
    ADataSet->First();
    while (!ADataSet->Eof()) {
      if (!ids.empty()) ids += ",";
      ids += ADataSet->FieldByName("ID")->AsString();
      ADataSet->Next();
    }
  });
  return raised.empty() ? ids : "!" + raised;
}

TFilterOptions OptionsOf(const std::string& ALetters) {
  TFilterOptions options;
  if (ALetters.find('i') != std::string::npos) options = options + TFilterOptions{foCaseInsensitive};
  if (ALetters.find('n') != std::string::npos) options = options + TFilterOptions{foNoPartialCompare};
  return options;
}

// Every kind of field, with values at the edges of their types; row 5 is
// Null but for its ID.
TOwned<TBufDataset> MakeKinds() {
  TOwned<TBufDataset> d(new TBufDataset(nullptr));
  d->FieldDefs()->Add("ID", ftInteger);
  d->FieldDefs()->Add("S", ftString, 20);
  d->FieldDefs()->Add("W", ftWideString, 20);
  d->FieldDefs()->Add("M", ftMemo);
  d->FieldDefs()->Add("WM", ftWideMemo);
  d->FieldDefs()->Add("I", ftInteger);
  d->FieldDefs()->Add("SI", ftSmallint);
  d->FieldDefs()->Add("L", ftLargeint);
  d->FieldDefs()->Add("F", ftFloat);
  d->FieldDefs()->Add("C", ftCurrency);
  d->FieldDefs()->Add("BC", ftBCD, 4);
  d->FieldDefs()->Add("N", ftFMTBcd, 10);
  d->FieldDefs()->Items(d->FieldDefs()->Count() - 1)->SetPrecision(30);
  d->FieldDefs()->Add("DT", ftDateTime);
  d->FieldDefs()->Add("B", ftBoolean);
  d->FieldDefs()->Add("BL", ftBlob);
  d->CreateDataset();
  struct TRow {
    const char* S;
    const char* M;
    Integer I;
    SmallInt SI;
    Int64 L;
    double F;
    double C;
    Int64 BC;  // ten-thousandths
    const char* N;
    TDateTime DT;
    bool B;
  };
  const std::string longMemo = [] {
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "ж";
    return text + "конец";
  }();
  const TRow rows[] = {
      {"Привет", "Привет, мир", 2147483647, 32767, 9223372036854775807, 1e300, 123456789.25, 9223372036854775807,
       "12345678901234567890.0123456789", EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999), true},
      {"привет", "привет", -2147483647 - 1, -32768, -9223372036854775807 - 1, -0.00000001, -0.5,
       -9223372036854775807 - 1, "-0.00000001", EncodeDate(1, 1, 1), false},
      {"ёлка", longMemo.c_str(), 0, 0, 3000000000, -0.000000005, -0.0001, -1, "-0.000000005",
       EncodeDate(9999, 12, 31), true},
      {"", "", -1, -1, -3000000000, 0.1, 0.1, 1000, "0.1", EncodeDate(1899, 12, 30), false},
  };
  Integer id = 0;
  for (const TRow& row : rows) {
    d->Append();
    d->FieldByName("ID")->SetAsInteger(++id);
    d->FieldByName("S")->SetAsString(row.S);
    d->FieldByName("W")->SetAsString(row.S);
    d->FieldByName("M")->SetAsString(row.M);
    d->FieldByName("WM")->SetAsString(row.M);
    d->FieldByName("I")->SetAsInteger(row.I);
    d->FieldByName("SI")->SetAsInteger(row.SI);
    d->FieldByName("L")->SetAsLargeInt(row.L);
    d->FieldByName("F")->SetAsFloat(row.F);
    d->FieldByName("C")->SetAsFloat(row.C);
    d->FieldByName("BC")->SetAsCurrency(Currency{row.BC});
    static_cast<TFMTBCDField*>(d->FieldByName("N"))->SetDecimal(row.N);
    d->FieldByName("DT")->SetAsDateTime(row.DT);
    d->FieldByName("B")->SetAsBoolean(row.B);
    d->Post();
  }
  d->Append();
  d->FieldByName("ID")->SetAsInteger(++id);
  d->Post();
  return d;
}

}  // namespace

// The platform's buffered dataset kept the same rows under each filter
// text and options value, but where it is plainly wrong or chose what we
// chose otherwise (below).
TEST(DataSetExpressions, FiltersAsThePlatform) {
  TOwned<TBufDataset> d(new TBufDataset(nullptr));
  d->FieldDefs()->Add("ID", ftInteger);
  d->FieldDefs()->Add("S", ftString, 20);
  d->FieldDefs()->Add("I", ftInteger);
  d->FieldDefs()->Add("L", ftLargeint);
  d->FieldDefs()->Add("F", ftFloat);
  d->FieldDefs()->Add("B", ftBoolean);
  d->FieldDefs()->Add("D", ftDate);
  d->CreateDataset();
  const struct {
    const char* S;
    Integer I;
    Int64 L;
    double F;
    bool B;
  } rows[] = {{"Анна", 7, 3000000000, -0.00000001, true},
              {"boris", -2147483647 - 1, -3000000000, 0.5, false},
              {"Вера", 2147483647, 5, -1.5, true},
              {"bОРИС", 0, 0, 1e300, false},
              {"АННА", 5, -7, 0, true}};
  Integer id = 0;
  for (const auto& row : rows) {
    d->Append();
    d->FieldByName("ID")->SetAsInteger(++id);
    d->FieldByName("S")->SetAsString(row.S);
    d->FieldByName("I")->SetAsInteger(row.I);
    d->FieldByName("L")->SetAsLargeInt(row.L);
    d->FieldByName("F")->SetAsFloat(row.F);
    d->FieldByName("B")->SetAsBoolean(row.B);
    d->FieldByName("D")->SetAsDateTime(EncodeDate(2024, 1, static_cast<Word>(id)));
    d->Post();
  }
  d->Append();
  d->FieldByName("ID")->SetAsInteger(++id);
  d->Post();
  // A pattern of wildcards only keeps every row, ignoring case too (the
  // platform keeps none then, and every row when it heeds case).
  const std::vector<std::pair<std::string, std::string>> departures = {{"i\tS = '*'", "1,2,3,4,5,6"},
                                                                      {"i\tS = '**'", "1,2,3,4,5,6"}};
  const std::vector<std::string> lines = oracle_lines::ReadLines("dataset/filters.out");
  ASSERT_EQ(lines.size(), 91u);
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = oracle_lines::SplitTabs(line);
    ASSERT_EQ(fields.size(), 3u) << line;
    std::string expected = fields[2];
    for (const auto& [key, ours] : departures)
      if (key == fields[0] + "\t" + fields[1]) expected = ours;
    d->SetFilteredValue(false);
    d->SetFilter("");
    d->SetFilterOptionsValue(OptionsOf(fields[0]));
    EXPECT_EQ(Ids(d.get(), fields[1]), expected) << "options '" << fields[0] << "': " << fields[1];
  }
}

// Each kind of operand against literals, other fields and Null, at the
// edges of its type: Int64 past Integer's range and at its own ends,
// negative literals, decimals of 30 digits, memos of any length with
// Cyrillic text compared by their text as strings are.
TEST(DataSetExpressions, EveryKindOfOperand) {
  TOwned<TBufDataset> d = MakeKinds();
  const struct {
    const char* Options;
    const char* Filter;
    const char* Kept;
  } cases[] = {
      // Int64: literals past Integer's range, its ends, arithmetic, signs.
      {"", "L = 9223372036854775807", "1"},
      {"", "L = -9223372036854775808", "2"},
      {"", "L > 2147483647", "1,3"},
      {"", "L = 3000000000", "3"},
      {"", "L < -3000000000", "2"},
      {"", "L <= -3000000000", "2,4"},
      {"", "L = 9223372036854775808", ""},
      {"", "L < 9223372036854775808", "1,2,3,4,5"},
      {"", "L > -9223372036854775809", "1,2,3,4,5"},
      {"", "L = 9223372036854775807.0", "1"},
      {"", "L < 9223372036854775807.5", "1,2,3,4,5"},
      {"", "L = 0", "5"},
      {"", "L + 1 = -9223372036854775807", "2"},
      {"", "-L = 3000000000", "4"},
      {"", "L > I", "1,3"},
      {"", "L = F", "5"},
      // Integers at their ends, negatives.
      {"", "I = -2147483648", "2"},
      {"", "I = 2147483647", "1"},
      {"", "I < -2147483647", "2"},
      {"", "-I = 1", "4"},
      {"", "I < 0", "2,4"},
      {"", "SI = -32768 OR SI = 32767", "1,2"},
      {"", "I + 1 = -2147483647", "2"},
      // Floats and negative literals.
      {"", "F < -0.000000005", "2"},
      {"", "F <= -0.000000005", "2,3"},
      {"", "F = -0.000000005", "3"},
      {"", "F > -0.000000005", "1,4,5"},
      {"", "F > - 0.000000005", "1,4,5"},
      {"", "F = 0.1", "4"},
      {"", "F > 1e299", "1"},
      {"", "-F > 0", "2,3"},
      {"", "F < -5e-9", "2"},
      // Exact decimals (FMTBcd of 30 digits): against literals as written,
      // other kinds, in exact arithmetic.
      {"", "N = 12345678901234567890.0123456789", "1"},
      {"", "N > 12345678901234567890.0123456788", "1"},
      {"", "N < 12345678901234567890.01234567891", "1,2,3,4,5"},
      {"", "N < -0.000000005", "2"},
      {"", "N = -0.000000005", "3"},
      {"", "N = -5e-9", "3"},
      {"", "N >= 0", "1,4,5"},
      {"", "N = F", "2,3,4,5"},
      {"", "N > L", "1,2,4"},
      {"", "N > I", "1,2,4"},
      {"", "N + 1 = 12345678901234567891.0123456789", "1"},
      {"", "N - 0.0123456789 = 12345678901234567890", "1"},
      {"", "N * 2 = -0.00000002", "2"},
      {"", "N * -2 = 0.00000002", "2"},
      {"", "N - N = 0", "1,2,3,4,5"},
      {"", "-N = 0.000000005", "3"},
      {"", "N / 2 < 0", "2,3"},
      {"", "N + F = 0.2", "4"},
      // Exact products and sums as Python's decimal gives them.
      {"", "N * N = 152415787532388367502210031450053345677.50053345778750190521", "1"},
      {"", "N * -0.000000005 = -61728394506.1728394500617283945", "1"},
      {"", "N - 12345678901234567890.0123456788 = 0.0000000001", "1"},
      {"", "N * N = 0.0000000000000001", "2"},
      {"", "N + N + N = 37037036703703703670.0370370367", "1"},
      {"", "BC * 10000 = 9223372036854775807", "1"},
      {"", "N / 0 > 1", "!EZeroDivide: Floating point division by zero"},
      {"", "I / 0 > 1", "!EDivByZero: Division by zero"},
      {"", "L / 0 > 1", "!EDivByZero: Division by zero"},
      {"", "STR(N, 12, 4) = '      0.1000'", "4"},
      {"", "STR(N, 32, 10) = ' 12345678901234567890.0123456789'", "1"},
      // Currency fields: Currency (a float field) and BCD, at the ends of
      // Currency.
      {"", "C = 123456789.25", "1"},
      {"", "C < 0", "2,3"},
      {"", "C = -0.0001", "3"},
      {"", "C = 0.1", "4"},
      {"", "C = N", "4,5"},
      {"", "BC = 922337203685477.5807", "1"},
      {"", "BC = -922337203685477.5808", "2"},
      {"", "BC < -922337203685477.5807", "2"},
      {"", "BC = -0.0001", "3"},
      {"", "BC * 10000 = 1000", "4"},
      // Text, wide text, memos and wide memos: compared by their text.
      {"", "S = 'Привет'", "1"},
      {"i", "S = 'ПРИВЕТ'", "1,2"},
      {"", "W = 'ёлка'", "3"},
      {"", "M = 'Привет, мир'", "1"},
      {"", "M = S", "2,4,5"},
      {"", "WM = M", "1,2,3,4,5"},
      {"", "M = 'ж*'", "3"},
      {"", "M = '*конец'", "3"},
      {"n", "M = '*конец'", ""},
      {"", "M = '*мир*'", "1"},
      {"i", "M = 'ПРИВЕТ*'", "1,2"},
      {"i", "WM = '*КОНЕЦ'", "3"},
      {"", "M <> ''", "1,2,3"},
      {"", "M > 'Привет'", "1,2,3"},
      {"", "UPPER(M) = 'ПРИВЕТ, МИР'", "1"},
      {"", "M + S = 'приветпривет'", "2"},
      {"", "S = ''", "4,5"},
      // Names in brackets are fields, never words.
      {"", "[S] = 'Привет'", "1"},
      {"", "[M] = [S] AND [I] < 0", "2,4"},
      {"", "[NOSUCH] > 1", "!EDatabaseError: Unknown field \"NOSUCH\" in the filter."},
      {"", "[UPPER] = 'a'", "!EDatabaseError: Unknown field \"UPPER\" in the filter."},
      {"", "[S = 'a'", "!EParserException: Missing \"]\" after [S = 'a'"},
      {"", "S = 'a\"b", "!EParserException: Missing closing quote of 'a\"b"},
      // Date-times and Booleans.
      {"", "DTOS(DT) = '20240229'", "1"},
      {"", "DTOS(DT) = '00010101'", "2"},
      {"", "DTOS(DT) = '99991231'", "3"},
      {"", "DTOS(DT) = '18991230'", "4,5"},
      // Date-times against the literal forms, to the millisecond, at the
      // ends of the calendar; the Null (row 5) is the blank, before them.
      {"", "DT = '2024-02-29 23:59:59.999'", "1"},
      {"", "DT > '2024-02-29 23:59:59.998'", "1,3"},
      {"", "DT = '2024-02-29 23:59:59.9994'", "1"},
      {"", "DT = '2024-02-29 23:59:59.999400001'", "1"},
      {"", "DT = '2024-02-29 23:59:59.9996'", ""},
      {"", "DT = '2024-03-01'", ""},
      {"", "DT < '2024-03-01'", "1,2,4,5"},
      {"", "DT >= '2024-02-29' AND DT < '2024-03-01'", "1"},
      {"", "DT = '0001-01-01'", "2"},
      {"", "DT = '00010101'", "2"},
      {"", "DT = '0001-01-01 00:00:00.000'", "2"},
      {"", "DT < '0001-01-01'", "5"},
      {"", "DT = '9999-12-31'", "3"},
      {"", "DT > '9999-12-30 23:59:59.999'", "3"},
      {"", "DT = '1899-12-30'", "4"},
      {"", "DT = '00:00'", "4"},
      {"", "DT = ''", "5"},
      {"", "DT <> ''", "1,2,3,4"},
      {"", "DT > ''", "1,2,3,4"},
      {"", "'2024-01-01' < DT", "1,3"},
      {"", "DT = ' 2024-02-29T23:59:59.999 '", "1"},
      {"", "NOT (DT > '2000-01-01')", "2,4,5"},
      {"i", "DT = '9999-12-31'", "3"},
      {"n", "DT = '9999-12-31'", "3"},
      {"", "DT = DT", "1,2,3,4,5"},
      {"", "DT = '9999-12-31 23:59:59.9996'",
       "!EParserException: Text '9999-12-31 23:59:59.9996' is no date-time to compare with date-time DT: write "
       "'YYYY-MM-DD', 'YYYY-MM-DD HH:NN:SS.ZZZ', 'HH:NN:SS', 'YYYYMMDD' or '' (no date)"},
      {"", "DT = '2023-02-29'", "!EParserException: Text '2023-02-29' is no date-time to compare with date-time DT: "
                                "write 'YYYY-MM-DD', 'YYYY-MM-DD HH:NN:SS.ZZZ', 'HH:NN:SS', 'YYYYMMDD' or '' (no date)"},
      {"", "DT < '2024-02-29 24:00'", "!EParserException: Text '2024-02-29 24:00' is no date-time to compare with "
                                      "date-time DT: write 'YYYY-MM-DD', 'YYYY-MM-DD HH:NN:SS.ZZZ', 'HH:NN:SS', "
                                      "'YYYYMMDD' or '' (no date)"},
      {"", "DT = '0000-12-31'", "!EParserException: Text '0000-12-31' is no date-time to compare with date-time DT: "
                                "write 'YYYY-MM-DD', 'YYYY-MM-DD HH:NN:SS.ZZZ', 'HH:NN:SS', 'YYYYMMDD' or '' (no date)"},
      {"", "DT = '2024*'", "!EParserException: Text '2024*' is no date-time to compare with date-time DT: write "
                           "'YYYY-MM-DD', 'YYYY-MM-DD HH:NN:SS.ZZZ', 'HH:NN:SS', 'YYYYMMDD' or '' (no date)"},
      {"", "S = DT", "!EParserException: Operator \"=\" cannot take text S and date-time DT"},
      {"", "DT = DTOS(DT)", "!EParserException: Operator \"=\" cannot take date-time DT and text"},
      {"", "DT = F", "!EParserException: Operator \"=\" cannot take date-time DT and float F"},
      {"", "B AND I > 0", "1"},
      {"", "NOT B", "2,4,5"},
      // Fields no filter compares, unknown names, operands of the wrong kind.
      {"", "BL = 1", "!EDatabaseError: Field \"BL\" of type Blob cannot be used in a filter."},
      {"", "NOSUCH > 1", "!EDatabaseError: Unknown field \"NOSUCH\" in the filter."},
      {"", "S > 1", "!EParserException: Operator \">\" cannot take text S and integer 1"},
      {"", "N > 'a'", "!EParserException: Operator \">\" cannot take decimal N and text 'a'"},
      {"", "M AND B", "!EParserException: Operator \"AND\" cannot take text M and boolean B"},
  };
  for (const auto& c : cases) {
    d->SetFilteredValue(false);
    d->SetFilter("");
    d->SetFilterOptionsValue(OptionsOf(c.Options));
    EXPECT_EQ(Ids(d.get(), c.Filter), c.Kept) << "options '" << c.Options << "': " << c.Filter;
  }
}

// Date, time and date-time fields: the rows the platform's buffered dataset
// keeps through DTOS (tests/oracle/dataset/datefilters.pas), and the
// comparisons it refuses (every operator on a date-time, every filter
// naming a time field), which compare here the instants to the
// millisecond.  A Null is the blank date-time, before every date; DTOS
// gives it as the platform does, "18991230".
TEST(DataSetExpressions, DateTimesAsThePlatform) {
  TOwned<TBufDataset> d(new TBufDataset(nullptr));
  d->FieldDefs()->Add("ID", ftInteger);
  d->FieldDefs()->Add("D", ftDate);
  d->FieldDefs()->Add("T", ftTime);
  d->FieldDefs()->Add("DT", ftDateTime);
  d->FieldDefs()->Add("D2", ftDate);
  d->CreateDataset();
  const struct {
    TDateTime D, T, DT;
  } rows[] = {
      {EncodeDate(2024, 2, 29), EncodeTime(12, 0, 0, 0), EncodeDate(2024, 2, 29) + EncodeTime(10, 30, 0, 0)},
      {EncodeDate(1, 1, 1), 0, EncodeDate(1, 1, 1)},
      {EncodeDate(9999, 12, 31), EncodeTime(23, 59, 59, 999), EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999)},
      {0, EncodeTime(0, 0, 1, 0), -1.5},
      {EncodeDate(2024, 1, 1), EncodeTime(12, 0, 0, 1), EncodeDate(2024, 1, 1) + EncodeTime(12, 0, 0, 0)},
  };
  Integer id = 0;
  for (const auto& row : rows) {
    d->Append();
    d->FieldByName("ID")->SetAsInteger(++id);
    d->FieldByName("D")->SetAsDateTime(row.D);
    d->FieldByName("T")->SetAsDateTime(row.T);
    d->FieldByName("DT")->SetAsDateTime(row.DT);
    d->FieldByName("D2")->SetAsDateTime(row.D);
    d->Post();
  }
  d->Append();
  d->FieldByName("ID")->SetAsInteger(++id);
  d->Post();
  const std::string forms =
      " is no date-time to compare with date-time D: write 'YYYY-MM-DD', 'YYYY-MM-DD HH:NN:SS.ZZZ', 'HH:NN:SS', "
      "'YYYYMMDD' or '' (no date)";
  const std::map<std::string, std::string> departures = {
      {"DTOS(T) = '18991230'", "1,2,3,4,5,6"},
      {"D = '2024-02-29'", "1"},
      {"D > '2024-01-01'", "1,3"},
      {"D = '20240229'", "1"},
      {"D = '29.02.2024'", "!EParserException: Text '29.02.2024'" + forms},
      {"D = '02/29/2024'", "!EParserException: Text '02/29/2024'" + forms},
      {"D = ''", "6"},
      {"D <> ''", "1,2,3,4,5"},
      {"D = D2", "1,2,3,4,5,6"},
      {"D < DT", "1,3,5"},
      {"DT >= '9999-12-31 23:59:59.999'", "3"},
      {"DT < '0001-01-01 00:00:01'", "2,6"},
      {"DT = '1899-12-29 12:00'", "4"},
      {"T = '12:00:00'", "1"},
      {"T > '12:00'", "3,5"},
      {"T = '23:59:59.999'", "3"},
      {"D = 45351", "!EParserException: Operator \"=\" cannot take date-time D and integer 45351"},
      {"D > 0", "!EParserException: Operator \">\" cannot take date-time D and integer 0"},
      {"D = 45351.0", "!EParserException: Operator \"=\" cannot take date-time D and float 45351.0"},
      {"D + 1 > D2", "!EParserException: Operator \"+\" cannot take date-time D and integer 1"},
      {"D = NULL", "!EDatabaseError: Unknown field \"NULL\" in the filter."},
      {"DT = '2024-02-29T10:30:00'", "1"},
      {"D = '2024-02-30'", "!EParserException: Text '2024-02-30'" + forms},
      {"D = 'abc'", "!EParserException: Text 'abc'" + forms},
  };
  const std::vector<std::string> lines = oracle_lines::ReadLines("dataset/datefilters.out");
  ASSERT_EQ(lines.size(), 34u);
  std::size_t departed = 0;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = oracle_lines::SplitTabs(line);
    ASSERT_EQ(fields.size(), 2u) << line;
    std::string expected = fields[1];
    if (auto it = departures.find(fields[0]); it != departures.end()) {
      EXPECT_EQ(expected.substr(0, 1), "!") << "the platform keeps rows now: " << line;
      expected = it->second;
      ++departed;
    }
    d->SetFilteredValue(false);
    d->SetFilter("");
    EXPECT_EQ(Ids(d.get(), fields[0]), expected) << fields[0];
  }
  EXPECT_EQ(departed, departures.size());
}

TEST(DataSetExpressions, FilterBufferedRows) {
  TOwned<TBufDataset> d = MakeFilterRows();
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
  EXPECT_EQ(FilterRaised([&] { d->SetFilter("NOSUCH = 1"); }), "EDatabaseError: Unknown field \"NOSUCH\" in the filter.");
  d->SetFilteredValue(false);
  EXPECT_EQ(Names(d.get()), "Анна,boris,Вера,dmitry");
}
