// Locate answers for the records the dataset's view shows: under a unique
// tag (one record of each key), a range of the active tag, a filter, and
// through another tag whose record the active one leaves out.  A shared
// open (which scans the table a second time in physical order) answers as
// an exclusive one, and after True the current record is the one asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/xdbf.h"
#include "tests/dbf/dbf_test_util.h"

namespace {

// ID 1..10, GRP 'G' + ID mod 3 and CODE 'C' + ID, with the tags BYGRPU
// (unique on GRP), BYGRP (GRP) and BYID (ID); no tag serves CODE, so a
// Locate by CODE scans.
void CreateGroups(const TTempDir& ADir) {
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(ADir.Path());
  dbf->SetTableName("g.dbf");
  dbf->SetTableLevel(4);
  dbf->FieldDefs()->Add("ID", ftInteger);
  dbf->FieldDefs()->Add("GRP", ftString, 4);
  dbf->FieldDefs()->Add("CODE", ftString, 4);
  dbf->CreateTable();
  dbf->SetExclusive(true);
  dbf->Open();
  for (int id = 1; id <= 10; ++id) {
    dbf->Append();
    dbf->FieldByName("ID")->SetAsInteger(id);
    dbf->FieldByName("GRP")->SetAsString("G" + std::to_string(id % 3));
    dbf->FieldByName("CODE")->SetAsString("C" + std::to_string(id));
    dbf->Post();
  }
  dbf->AddIndex("BYGRPU", "GRP", {ixUnique});
  dbf->AddIndex("BYGRP", "GRP", {});
  dbf->AddIndex("BYID", "ID", {});
  dbf->Close();
}

struct TLocateRow {
  const char* What;
  const char* Index;     // the active tag
  const char* Range;     // a range of the active tag on one key ("" none)
  const char* Filter;    // "" none
  const char* Field;     // ID (through BYID) or CODE (a scan)
  int Id;                // the record looked for
  bool Found;            // the exclusive open's answer
};

// Opens the table, applies the row's view and locates; the answer and the
// current record's ID ("-" after False).
std::string LocateIn(const TTempDir& ADir, const TLocateRow& ARow, bool AExclusive) {
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(ADir.Path());
  dbf->SetTableName("g.dbf");
  dbf->SetExclusive(AExclusive);
  dbf->Open();
  dbf->SetIndexName(ARow.Index);
  if (*ARow.Range) dbf->SetRange(Variant(ARow.Range), Variant(ARow.Range));
  if (*ARow.Filter) {
    dbf->SetFilter(ARow.Filter);
    dbf->SetFilteredValue(true);
  }
  dbf->First();
  const std::string field = ARow.Field;
  const Variant value = field == "CODE" ? Variant("C" + std::to_string(ARow.Id)) : Variant(ARow.Id);
  const bool found = dbf->Locate(field, value, {});
  return found ? "True " + std::to_string(dbf->FieldByName("ID")->AsInteger()) : "False -";
}

}  // namespace

TEST(DbfDataset, LocateAnswersForTheRecordsTheViewShows) {
  TTempDir dir;
  CreateGroups(dir);
  const std::vector<TLocateRow> rows = {
      // BYGRPU holds ID 3 (G0), 1 (G1) and 2 (G2).
      {"unique tag, record left out", "BYGRPU", "", "", "CODE", 7, false},
      {"unique tag, record held", "BYGRPU", "", "", "CODE", 3, true},
      {"unique tag, record left out, found through BYID", "BYGRPU", "", "", "ID", 7, false},
      {"unique tag, record held, found through BYID", "BYGRPU", "", "", "ID", 1, true},
      {"range, record outside", "BYGRP", "G1", "", "CODE", 2, false},
      {"range, record inside", "BYGRP", "G1", "", "CODE", 4, true},
      {"range, record outside, found through BYID", "BYGRP", "G1", "", "ID", 2, false},
      {"range, record inside, found through BYID", "BYGRP", "G1", "", "ID", 10, true},
      {"filter on the tag, record filtered out", "BYGRP", "", "ID > 5", "CODE", 3, false},
      {"filter on the tag, record shown", "BYGRP", "", "ID > 5", "CODE", 9, true},
      {"filter on the tag, record filtered out, through BYID", "BYGRP", "", "ID > 5", "ID", 3, false},
      {"unique tag and range", "BYGRPU", "G2", "", "CODE", 5, false},
      {"unique tag and range, record held", "BYGRPU", "G2", "", "CODE", 2, true},
  };
  for (const TLocateRow& row : rows) {
    const std::string expected = row.Found ? "True " + std::to_string(row.Id) : "False -";
    EXPECT_EQ(LocateIn(dir, row, true), expected) << row.What << " (exclusive)";
    EXPECT_EQ(LocateIn(dir, row, false), expected) << row.What << " (shared)";
  }
}
