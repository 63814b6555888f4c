// Filters over Cyrillic text and dates in tables another program wrote, in
// the code pages 866 and 1251 (a header and records made byte by byte):
// each filter keeps the same rows as the buffered dataset keeps over the
// same rows in UTF-8, ignoring case with Cyrillic letters, with partial
// compares, SUBSTR counting letters, quotes inside texts, and date fields
// empty in both ways other programs leave them (blanks, zeros).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/xdbf.h"
#include "platform/bufdataset/bufdataset.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/dateutils.h"
#include "tests/dbf/dbf_tables.h"
#include "tests/dbf/dbf_test_util.h"

namespace {

struct TTextRow {
  const char* Name;  // UTF-8
  const char* Day;   // as stored: YYYYMMDD, blanks or zeros
};

const TTextRow kRows[] = {
    {"Ёлка", "20240102"}, {"ёлка", "00010101"}, {"ЁЖ It's", "99991231"},
    {"Пётр", "        "}, {"абв", "00000000"}, {"", "18991230"},
};

// The IDs of the rows the filter keeps with the options ('i', 'n'), joined
// by commas, or "!" and what setting it raised.
std::string Kept(TDataSet* ADataSet, const std::string& AOptions, const std::string& AFilter) {
  ADataSet->SetFilteredValue(false);
  ADataSet->SetFilter("");
  TFilterOptions options;
  if (AOptions.find('i') != std::string::npos) options = options + TFilterOptions{foCaseInsensitive};
  if (AOptions.find('n') != std::string::npos) options = options + TFilterOptions{foNoPartialCompare};
  ADataSet->SetFilterOptionsValue(options);
  std::string ids;
  const std::string raised = Raised([&] {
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

// A dBase III table of the rows in the code page of the language byte.
void WriteTable(const std::string& AFileName, Byte ALanguageId, int ACodePage) {
  std::vector<std::string> records;
  int id = 0;
  for (const TTextRow& row : kRows) {
    std::string name = Utf8ToCodePage(row.Name, ACodePage);
    name.resize(12, ' ');
    const std::string number = std::to_string(++id);
    records.push_back(" " + std::string(3 - number.size(), ' ') + number + name + row.Day);
  }
  WriteFileBytes(AFileName,
                 MakeDbfImage(0x03, ALanguageId, {{"ID", 'N', 3}, {"NAME", 'C', 12}, {"D", 'D', 8}}, records));
}

TOwned<TBufDataset> BufferedRows() {
  TOwned<TBufDataset> d(new TBufDataset(nullptr));
  d->FieldDefs()->Add("ID", ftInteger);
  d->FieldDefs()->Add("NAME", ftString, 12);
  d->FieldDefs()->Add("D", ftDate);
  d->CreateDataset();
  Integer id = 0;
  for (const TTextRow& row : kRows) {
    d->Append();
    d->FieldByName("ID")->SetAsInteger(++id);
    d->FieldByName("NAME")->SetAsString(row.Name);
    const std::string day = row.Day;
    if (day != "        " && day != "00000000")
      d->FieldByName("D")->SetAsDateTime(EncodeDate(static_cast<Word>(std::stoi(day.substr(0, 4))),
                                                    static_cast<Word>(std::stoi(day.substr(4, 2))),
                                                    static_cast<Word>(std::stoi(day.substr(6, 2)))));
    d->Post();
  }
  return d;
}

}  // namespace

TEST(DbfFilterText, CodePagesKeepTheRowsOfUtf8) {
  TTempDir dir;
  WriteTable(dir.Path() + "t866.dbf", 0x26, 866);
  WriteTable(dir.Path() + "t1251.dbf", 0xC9, 1251);
  TOwned<TBufDataset> buffered = BufferedRows();
  std::vector<std::pair<std::string, TDataSet*>> datasets = {{"buffered", buffered.get()}};
  std::vector<TOwned<TxDbf>> tables;
  for (const char* name : {"t866.dbf", "t1251.dbf"}) {
    tables.emplace_back(new TxDbf(nullptr));
    tables.back()->SetFilePath(dir.Path());
    tables.back()->SetTableName(name);
    tables.back()->Open();
    datasets.emplace_back(name, tables.back().get());
  }
  ASSERT_EQ(ReadFileBytes(dir.Path() + "t866.dbf").find(Utf8ToCodePage("Ёлка", 866)) != std::string::npos, true);
  const struct {
    const char* Options;
    const char* Filter;
    const char* Kept;
  } cases[] = {
      {"", "NAME = 'Ёлка'", "1"},
      {"i", "NAME = 'ЁЛКА'", "1,2"},
      {"i", "NAME <> 'ёЛкА'", "3,4,5,6"},
      {"", "NAME = 'Ё*'", "1,3"},
      {"i", "NAME = 'ё*'", "1,2,3"},
      {"", "NAME = '*ка'", "1,2"},
      {"i", "NAME = '*КА'", "1,2"},
      {"", "NAME = '*ёт*'", "4"},
      {"n", "NAME = 'Ё*'", ""},
      {"", "NAME = '*'", "1,2,3,4,5,6"},
      {"", "SUBSTR(NAME, 1, 1) = 'Ё'", "1,3"},
      {"", "SUBSTR(NAME, 2, 2) = 'лк'", "1,2"},
      {"", "SUBSTR(NAME, 4, 9) = 'It''s'", "3"},
      {"", "UPPER(NAME) = 'ПЁТР'", "4"},
      {"", "LOWER(NAME) = 'ёлка'", "1,2"},
      {"", "NAME = 'ЁЖ It''s'", "3"},
      {"", "NAME = \"ЁЖ It's\"", "3"},
      {"", "NAME < 'Б'", "1,3,6"},
      {"i", "NAME > 'ПЁТР'", "1,2,3"},
      {"", "NAME = ''", "6"},
      // Dates: blanks and zeros are the blank, before every date; DTOS
      // gives it as the platform gives a Null date.
      {"", "D = '2024-01-02'", "1"},
      {"", "D = '00010101'", "2"},
      {"", "D >= '9999-12-31'", "3"},
      {"", "D = ''", "4,5"},
      {"", "D < '1900-01-01'", "2,4,5,6"},
      {"", "D = '1899-12-30'", "6"},
      {"", "DTOS(D) = '18991230'", "4,5,6"},
      {"", "NAME = 'Пётр' AND D = ''", "4"},
      {"", "D = 'вчера'",
       "!EParserException: Text 'вчера' is no date-time to compare with date-time D: write 'YYYY-MM-DD', "
       "'YYYY-MM-DD HH:NN:SS.ZZZ', 'HH:NN:SS', 'YYYYMMDD' or '' (no date)"},
  };
  for (const auto& [name, dataset] : datasets)
    for (const auto& c : cases)
      EXPECT_EQ(Kept(dataset, c.Options, c.Filter), c.Kept) << name << ", options '" << c.Options << "': " << c.Filter;
}
