// The DBF dataset: its record buffers under the dataset layer, navigation
// with deleted records and filters, editing with the table's locks,
// searches through indexes and by scanning, ranges and the master link,
// memo streams in the table's code page, and the table operations.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dbf/xdbf.h"
#include "dbf/xdbf_common.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf/xdbf_langdrv.h"
#include "platform/dataset/memds.h"
#include "platform/rtl/dateutils.h"
#include "tests/dbf/dbf_tables.h"
#include "tests/dbf/dataset_names.h"
#include "tests/dbf/dbf_test_util.h"
#include "tests/platform/dataset_scroll_steps.h"

namespace {

using test_support::Names;

// A dataset over a table of the folder, owned by the test.
TOwned<TxDbf> NewDbf(const TTempDir& ADir, const std::string& ATable) {
  // The folder is set before the name. A plain name keeps that folder, while an absolute one would
  // replace it. The dataset comes back closed, and the folder has to outlive it because its files
  // lie there.
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(ADir.Path());
  dbf->SetTableName(ATable);
  return dbf;
}

// NAME C(20), AMOUNT N(10,2), DAY D, OK L, NOTE M in code page 1251.
void CreatePeople(TxDbf* ADbf) {
  // The language id is set before the table is created, since the file header stores it and an
  // open dataset refuses to change it. The dataset stays closed afterwards, so callers open it
  // themselves.
  ADbf->FieldDefs()->Add("NAME", ftString, 20);
  ADbf->FieldDefs()->Add("AMOUNT", ftFloat, 10)->SetPrecision(2);
  ADbf->FieldDefs()->Add("DAY", ftDate);
  ADbf->FieldDefs()->Add("OK", ftBoolean);
  ADbf->FieldDefs()->Add("NOTE", ftMemo);
  ADbf->SetLanguageID(201);
  ADbf->CreateTable();
}

// Only NAME and AMOUNT are filled. DAY, OK and NOTE stay empty, and tests count on that when they
// expect a null date or a null memo.
void AddPerson(TxDbf* ADbf, const std::string& AName, double AAmount) {
  ADbf->Append();
  ADbf->FieldByName("NAME")->SetAsString(AName);
  ADbf->FieldByName("AMOUNT")->SetAsFloat(AAmount);
  ADbf->Post();
}

// A table of five people: Анна, boris, Вера, dmitry, Елена (physical order).
struct TPeople {
  // The order of the members matters: Dir is built before Dbf, whose initializer uses it, and is
  // destroyed after it, so the dataset is gone before its folder is.
  TTempDir Dir;
  TOwned<TxDbf> Dbf = NewDbf(Dir, "people.dbf");
  TPeople() {
    CreatePeople(Dbf.get());
    Dbf->Open();
    AddPerson(Dbf.get(), "Анна", 10.5);
    AddPerson(Dbf.get(), "boris", 20);
    AddPerson(Dbf.get(), "Вера", 30.25);
    AddPerson(Dbf.get(), "dmitry", 40);
    AddPerson(Dbf.get(), "Елена", 50);
  }
};

}  // namespace

TEST(DbfDataset, CreatesFromFieldDefsAndReadsBack) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  EXPECT_EQ(d->RecordCount(), 5);
  EXPECT_EQ(d->PhysicalRecordCount(), 5);
  EXPECT_EQ(d->TableLevel(), 4);
  EXPECT_EQ(d->LanguageID(), 201);
  EXPECT_EQ(d->CodePage(), 1251u);
  EXPECT_EQ(Names(d), "Анна,boris,Вера,dmitry,Елена");
  d->First();
  EXPECT_EQ(d->RecNo(), 1);
  // AsString gives the shortest form of the number, while DisplayText pads it to the field's
  // precision of 2, so 10.5 shows as 10.50.
  EXPECT_EQ(d->FieldByName("AMOUNT")->AsString(), "10.5");
  EXPECT_EQ(d->FieldByName("AMOUNT")->DisplayText(), "10.50");
  EXPECT_TRUE(d->FieldByName("DAY")->IsNull());
  d->Last();
  EXPECT_EQ(d->RecNo(), 5);
  d->Prior();
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "dmitry");
  EXPECT_EQ(d->RecNo(), 4);
  d->SetRecNoValue(2);
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "boris");
  EXPECT_EQ(d->PhysicalRecNo(), 2);
  // The table is closed first so that the check reads the finished file and not the dataset's
  // buffers. Byte 29 of the header holds the language id.
  d->Close();
  // The bytes of the table are the code page's.
  const std::string bytes = ReadFileBytes(t.Dir.File("people.dbf"));
  EXPECT_NE(bytes.find("\xC0\xED\xED\xE0"), std::string::npos);  // Анна in 1251
  EXPECT_EQ(bytes[29], static_cast<char>(201));
}

TEST(DbfDataset, DatesBooleansAndValidation) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  Integer validated = 0;
  TDateTime seen = 0;
  // A local struct cannot reach the locals of the test, so the probe is handed pointers to the
  // counter and the value. Inside the event the field already reads as the new value, which is why
  // the date seen equals the date assigned.
  struct TProbe : TObject {
    Integer* Count;
    TDateTime* Seen;
    void Validate(TField* AField) {
      ++*Count;
      *Seen = AField->AsDateTime();
    }
  } probe;
  probe.Count = &validated;
  probe.Seen = &seen;
  d->FieldByName("DAY")->OnValidate = MakeMethod<&TProbe::Validate>(&probe);
  d->First();
  d->Edit();
  const TDateTime day = EncodeDate(2024, 2, 29);
  d->FieldByName("DAY")->SetAsDateTime(day);
  d->FieldByName("OK")->SetAsBoolean(true);
  d->Post();
  // One assignment to DAY validates once. The Post afterwards does not run the event a second
  // time.
  EXPECT_EQ(validated, 1);
  EXPECT_EQ(seen, day);
  EXPECT_EQ(d->FieldByName("DAY")->AsDateTime(), day);
  EXPECT_TRUE(d->FieldByName("OK")->AsBoolean());
  EXPECT_EQ(d->FieldByName("DAY")->AsString(), DateToStr(day));
}

TEST(DbfDataset, EditCancelKeepsStoredValues) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  d->First();
  d->Edit();
  d->FieldByName("NAME")->SetAsString("changed");
  d->Cancel();
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Анна");
  // After the Cancel the name came from the dataset's buffer. Closing and opening again reads the
  // records from the file, which shows that the cancelled text was never written; the Post below
  // is checked the same way.
  d->Close();
  d->Open();
  EXPECT_EQ(Names(d), "Анна,boris,Вера,dmitry,Елена");
  d->First();
  d->Edit();
  d->FieldByName("NAME")->SetAsString("Аня");
  d->Post();
  d->Close();
  d->Open();
  EXPECT_EQ(Names(d), "Аня,boris,Вера,dmitry,Елена");
}


TEST(DbfDataset, DeletedRecordsHideShowAndRecall) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  // Deleting marks a record but keeps it in the file. Going to record 2 again therefore meets the
  // hidden boris and moves on to record 3, Вера, which the second Delete marks too. Records 1, 4
  // and 5 stay visible with their old numbers.
  d->SetRecNoValue(2);
  d->Delete();
  d->SetRecNoValue(2);
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Вера");
  d->Delete();
  EXPECT_EQ(Names(d), "Анна,dmitry,Елена");
  d->First();
  EXPECT_FALSE(d->IsDeleted());
  d->Next();
  EXPECT_EQ(d->RecNo(), 4);  // the physical order numbers records
  EXPECT_FALSE(d->IsDeleted());
  // ExactRecordCount walks by what is visible and gives 3, while RecordCount still includes the
  // two deleted records and gives 5.
  EXPECT_EQ(d->ExactRecordCount(), 3);
  EXPECT_EQ(d->RecordCount(), 5);
  d->SetShowDeleted(true);
  EXPECT_EQ(Names(d), "Анна,boris,Вера,dmitry,Елена");
  d->SetRecNoValue(2);
  EXPECT_TRUE(d->IsDeleted());
  // Recalling a record is an edit: the dataset goes to dsEdit and the change needs a Post. Only
  // record 2 is recalled, so once deleted records are hidden again Вера is still missing from the
  // list.
  d->Undelete();
  EXPECT_EQ(d->State(), dsEdit);
  EXPECT_FALSE(d->IsDeleted());
  d->Post();
  d->SetShowDeleted(false);
  EXPECT_EQ(Names(d), "Анна,boris,dmitry,Елена");
}

TEST(DbfDataset, FiltersByExpressionAndEvent) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  // Without options the text compare is case-sensitive, so 'ВЕРА' matches nobody and only Елена
  // passes, through AMOUNT 50 > 45. With foCaseInsensitive Вера passes as well.
  d->SetFilter("NAME = 'ВЕРА' OR AMOUNT > 45");
  d->SetFilteredValue(true);
  EXPECT_EQ(Names(d), "Елена");
  d->SetFilterOptionsValue(TFilterOptions{foCaseInsensitive});
  EXPECT_EQ(Names(d), "Вера,Елена");
  d->SetFilter("NAME = 'b*'");
  EXPECT_EQ(Names(d), "boris");
  // A trailing star matches any ending, so 'b*' finds boris. With foNoPartialCompare the star is
  // an ordinary character, and no name equals it.
  d->SetFilterOptionsValue(TFilterOptions{foCaseInsensitive, foNoPartialCompare});
  EXPECT_EQ(Names(d), "");
  // The event decides after the expression.
  struct TProbe : TObject {
    void Filter(TDataSet* ADataSet, bool& AAccept) { AAccept = ADataSet->FieldByName("AMOUNT")->AsFloat() < 35; }
  } probe;
  d->SetFilter("");
  d->OnFilterRecord = MakeMethod<&TProbe::Filter>(&probe);
  // Assigning the event is a plain store that does not read the records again, so the Refresh
  // applies it. The amounts below 35 are 10.5, 20 and 30.25.
  d->Refresh();
  EXPECT_EQ(Names(d), "Анна,boris,Вера");
  d->SetFilteredValue(false);
  EXPECT_EQ(Names(d), "Анна,boris,Вера,dmitry,Елена");
  // Find operations apply the filter without Filtered.
  EXPECT_TRUE(d->FindLast());
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Вера");
  EXPECT_TRUE(d->FindFirst());
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Анна");
  EXPECT_TRUE(d->FindNext());
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "boris");
  // A malformed filter raises and keeps the old one.
  EXPECT_NE(Raised([&] { d->SetFilter("NAME = "); }), "");
  EXPECT_EQ(d->Filter(), "");
}

// A post is done once its record is written: whatever reading the window
// again meets (here the filter event fails) does not make the post raise,
// for a caller would post the change a second time.
TEST(DbfDataset, APostWhoseRecordIsWrittenDoesNotRaise) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  // The event leaves its accept argument alone, so every record passes while Armed is false.
  // Arming it makes any later reading of records fail, which lets the test choose the moment:
  // after First and Edit, but before Post.
  struct TProbe : TObject {
    bool Armed = false;
    void Filter(TDataSet*, bool&) {
      if (Armed) RaiseNew<Exception>("filter failed");
    }
  } probe;
  d->OnFilterRecord = MakeMethod<&TProbe::Filter>(&probe);
  d->SetFilteredValue(true);
  d->First();
  d->Edit();
  d->FieldByName("AMOUNT")->SetAsFloat(99);
  probe.Armed = true;
  EXPECT_EQ(Raised([&] { d->Post(); }), "");
  EXPECT_EQ(d->State(), dsBrowse);
  // Outside a post the failure is the caller's.
  EXPECT_EQ(Raised([&] { d->Refresh(); }), "Exception: filter failed");
  // The event is disarmed for the Append and the field assignment and armed again just before the
  // Post, so the inserted record is tested under the same condition as the edited one.
  probe.Armed = false;
  d->Append();
  d->FieldByName("NAME")->SetAsString("fedor");
  probe.Armed = true;
  EXPECT_EQ(Raised([&] { d->Post(); }), "");
  probe.Armed = false;
  // With the event disarmed the records are read again. Both the changed amount and the new record
  // must be there, once each, which shows that the two posts did write.
  d->Refresh();
  d->First();
  EXPECT_EQ(d->FieldByName("AMOUNT")->AsFloat(), 99);
  EXPECT_EQ(Names(d), "Анна,boris,Вера,dmitry,Елена,fedor");
}

TEST(DbfDataset, FilterNamingAMissingFieldFailsTheOpen) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  d->Close();
  // A closed dataset takes the filter text without checking its field names, as there is no table
  // to check them against. The error comes from Open, which must then undo its work: not active
  // and no table file held, so that a corrected filter can be opened directly.
  d->SetFilter("NOSUCH = 1");
  d->SetFilteredValue(true);
  EXPECT_NE(Raised([&] { d->Open(); }), "");
  EXPECT_FALSE(d->Active());
  EXPECT_EQ(d->DbfFile(), nullptr);
  d->SetFilter("AMOUNT > 25");
  d->Open();
  EXPECT_EQ(Names(d), "Вера,dmitry,Елена");
}

TEST(DbfDataset, LocateScansAndUsesIndexes) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  EXPECT_TRUE(d->Locate("NAME", "dmitry", {}));
  EXPECT_EQ(d->RecNo(), 4);
  // A search that finds nothing leaves the cursor where it was, on record 4.
  EXPECT_FALSE(d->Locate("NAME", "DMITRY", {}));
  EXPECT_EQ(d->RecNo(), 4);
  EXPECT_TRUE(d->Locate("NAME", "DMITRY", {loCaseInsensitive}));
  EXPECT_TRUE(d->Locate("NAME", "Ве", {loPartialKey}));
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Вера");
  // Field names in the list are matched without regard to case. The key values are an array in the
  // same order as the fields.
  EXPECT_TRUE(d->Locate("name;amount", VarArrayOf({"boris", 20}), {}));
  EXPECT_EQ(d->RecNo(), 2);
  // Only the last key field is partial.
  EXPECT_FALSE(d->Locate("NAME;AMOUNT", VarArrayOf({"bor", 20}), {loPartialKey}));
  EXPECT_TRUE(d->Locate("AMOUNT;NAME", VarArrayOf({50, "Ел"}), {loPartialKey}));
  EXPECT_EQ(d->RecNo(), 5);
  // Two fields need two values. A single value is answered with false, not with an exception.
  EXPECT_FALSE(d->Locate("NAME;AMOUNT", "boris", {}));
  // With an index on NAME the search goes through it and leaves the
  // cursor on the record found, in physical order.
  d->AddIndex("BYNAME", "NAME", {});
  EXPECT_EQ(d->IndexName(), "");
  EXPECT_TRUE(d->Locate("NAME", "Вера", {}));
  EXPECT_EQ(d->PhysicalRecNo(), 3);
  // The search used the index, but physical order is still selected, so Next goes from record 3 to
  // record 4, dmitry. In the order of BYNAME the next name would have been Елена.
  d->Next();
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "dmitry");
  EXPECT_TRUE(d->Locate("NAME", "Е", {loPartialKey}));
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Елена");
  // The index search must reject near hits itself. Nothing starts with "Я", and "Вер" without
  // loPartialKey must not settle for the key Вера.
  EXPECT_FALSE(d->Locate("NAME", "Я", {loPartialKey}));
  EXPECT_FALSE(d->Locate("NAME", "Вер", {}));
  d->SetIndexName("BYNAME");
  EXPECT_TRUE(d->Locate("NAME", "boris", {}));
  EXPECT_EQ(d->PhysicalRecNo(), 2);
}

TEST(DbfDataset, LookupNeedsAnExactKey) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  // Lookup reads another record but must not move the cursor, so the test stands on record 1 and
  // checks it afterwards. A Null key finds nothing and gives Null. The same rules are checked
  // again once an index can serve the search.
  d->First();
  EXPECT_EQ(VarToStr(d->Lookup("NAME", "Вера", "AMOUNT")), "30.25");
  EXPECT_EQ(d->RecNo(), 1);
  EXPECT_TRUE(d->Lookup("NAME", "Вер", "AMOUNT").IsNull());
  EXPECT_TRUE(d->Lookup("NAME", Variant::Null(), "AMOUNT").IsNull());
  d->AddIndex("BYNAME", "NAME", {});
  EXPECT_EQ(VarToStr(d->Lookup("NAME", "dmitry", "AMOUNT")), "40");
  EXPECT_TRUE(d->Lookup("NAME", "dmitr", "AMOUNT").IsNull());
  // Several result fields come back as an array in the order asked for, so element 1 is AMOUNT.
  const Variant both = d->Lookup("NAME", "boris", "NAME;AMOUNT");
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(VarToStr(VarArrayGet(both, {1})), "20");
}

TEST(DbfDataset, IndexesOrderSearchAndRange) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  d->AddIndex("BYNAME", "NAME", {});
  d->AddIndex("BYAMOUNT", "AMOUNT", {ixDescending});
  // The definitions made by AddIndex are marked Temporary, which is what later lets Close remove
  // them. Looking one up by name is case-sensitive, whereas SetIndexFieldNames finds the index by
  // its field in any case.
  ASSERT_NE(d->IndexDefs()->GetIndexByName("BYNAME"), nullptr);
  EXPECT_TRUE(d->IndexDefs()->GetIndexByName("BYNAME")->Temporary);
  EXPECT_EQ(d->IndexDefs()->GetIndexByName("byname"), nullptr);
  d->SetIndexFieldNames("name");
  EXPECT_EQ(d->IndexName(), "BYNAME");
  EXPECT_EQ(d->IndexFieldNames(), "NAME");
  EXPECT_EQ(d->KeySize(), 20);
  // Collation of code page 1251: Latin letters before Cyrillic ones.
  EXPECT_EQ(Names(d), "boris,dmitry,Анна,Вера,Елена");
  // Under an index RecNo is the position in that order, and PhysicalRecNo the place in the file.
  // boris is first by name but was the second record written, so they give 1 and 2.
  d->First();
  EXPECT_EQ(d->RecNo(), 1);
  EXPECT_EQ(d->PhysicalRecNo(), 2);
  d->SetIndexName("BYAMOUNT");
  EXPECT_EQ(Names(d), "Елена,dmitry,Вера,boris,Анна");
  d->SetIndexName("BYNAME");
  EXPECT_TRUE(d->SearchKey("Вера", stEqual));
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Вера");
  // An equal search needs the whole key, so "Вер" fails, and the cursor is on Вера afterwards. A
  // caller must go by the result, not by the record shown.
  EXPECT_FALSE(d->SearchKey("Вер", stEqual));
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Вера");
  // No name starts with "Б". It sorts after Анна and before Вера, so the first key not below it is
  // Вера.
  EXPECT_TRUE(d->SearchKey("Б", stGreaterEqual));
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Вера");
  EXPECT_TRUE(d->SearchKey("Вера", stGreater));
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Елена");
  EXPECT_FALSE(d->SearchKey("Я", stGreaterEqual));
  EXPECT_FALSE(d->SearchKey(Variant::Null(), stEqual));
  // Both ends belong to the range. Of the order boris, dmitry, Анна, Вера, Елена it leaves out
  // only the first and the last.
  d->SetRange("dmitry", "Вера");
  EXPECT_EQ(Names(d), "dmitry,Анна,Вера");
  // A scanning Locate finds the records of the range alone, also when it
  // looks at a shared table's records again in physical order.
  EXPECT_FALSE(d->Locate("NAME;AMOUNT", VarArrayOf({"Елена", 50}), {}));
  EXPECT_TRUE(d->Locate("NAME;AMOUNT", VarArrayOf({"Анна", 10.5}), {}));
  EXPECT_EQ(d->PhysicalRecNo(), 1);
  // A Null lower bound does not open the range downwards: boris stays out and the names are those
  // of the range before. CancelRange is what gives all five back.
  d->SetRange(Variant::Null(), "Вера");
  EXPECT_EQ(Names(d), "dmitry,Анна,Вера");
  d->CancelRange();
  EXPECT_EQ(Names(d), "boris,dmitry,Анна,Вера,Елена");
  // A name of no open index silently selects physical order.
  d->SetIndexName("NOSUCH");
  EXPECT_EQ(d->IndexName(), "");
  EXPECT_EQ(d->KeySize(), 0);
  EXPECT_EQ(Names(d), "Анна,boris,Вера,dmitry,Елена");
  // Definitions added from the index file go when the table closes.
  d->Close();
  EXPECT_EQ(d->IndexDefs()->Count(), 0);
  // Opening the table reads its index file again and makes both definitions anew, which is why the
  // count goes from 0 back to 2.
  d->Open();
  EXPECT_EQ(d->IndexDefs()->Count(), 2);
  TOwned<TStringList> names(new TStringList());
  d->GetIndexNames(names.get());
  EXPECT_EQ(names->Count(), 2);
  d->TryExclusive();
  d->DeleteIndex("BYAMOUNT");
  d->EndExclusive();
  EXPECT_EQ(d->IndexDefs()->Count(), 1);
  d->Close();
  // A definition made beforehand stays, and opens its index.
  TDbfIndexDef* def = d->IndexDefs()->Add();
  def->SetIndexFile("BYNAME");
  def->SetSortField("NAME");
  d->SetIndexName("BYNAME");
  d->Open();
  EXPECT_EQ(Names(d), "boris,dmitry,Анна,Вера,Елена");
  d->Close();
  EXPECT_EQ(d->IndexDefs()->Count(), 1);
}

TEST(DbfDataset, IndexFollowsEditsAndBookmarksSurvive) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  d->SetRecNoValue(3);
  // The bookmark is taken on Вера in physical order. It must still lead to her after an edit, an
  // added record, a new index and a change of order, so it cannot depend on a position in the
  // current order.
  const TBookmark mark = d->GetBookmark();
  d->Edit();
  d->FieldByName("AMOUNT")->SetAsFloat(31);
  d->Post();
  AddPerson(d, "Борис", 60);
  d->AddIndex("BYNAME", "NAME", {});
  d->SetIndexName("BYNAME");
  d->First();
  d->GotoBookmark(mark);
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Вера");
  EXPECT_EQ(d->FieldByName("AMOUNT")->AsFloat(), 31);
  EXPECT_TRUE(d->BookmarkValid(mark));
  // An empty bookmark compares as greater than a real one: 1 when it comes first, -1 when it comes
  // second.
  EXPECT_EQ(d->CompareBookmarks(TBookmark{}, mark), 1);
  EXPECT_EQ(d->CompareBookmarks(mark, TBookmark{}), -1);
  EXPECT_EQ(d->CompareBookmarks(mark, mark), 0);
  d->Edit();
  // Changing the key of the current record moves it within the selected index: Аркадий lands
  // between Анна and Борис, where Вера had stood after Борис.
  d->FieldByName("NAME")->SetAsString("Аркадий");
  d->Post();
  EXPECT_EQ(Names(d), "boris,dmitry,Анна,Аркадий,Борис,Елена");
}

TEST(DbfDataset, MasterDrivesDetail) {
  TTempDir dir;
  TOwned<TxDbf> master = NewDbf(dir, "master.dbf");
  master->FieldDefs()->Add("ID", ftInteger);
  master->FieldDefs()->Add("CITY", ftString, 10);
  master->SetLanguageID(201);
  master->CreateTable();
  master->Open();
  for (auto [id, city] : {std::pair{1, "Омск"}, std::pair{2, "Тула"}, std::pair{3, "Ухта"}}) {
    master->Append();
    master->FieldByName("ID")->SetAsInteger(id);
    master->FieldByName("CITY")->SetAsString(city);
    master->Post();
  }
  // The detail table differs from its master on purpose: code page 866 against 1251, and a CITY of
  // 12 characters against 10. A key taken over byte for byte would not match.
  TOwned<TxDbf> detail = NewDbf(dir, "detail.dbf");
  detail->FieldDefs()->Add("MID", ftInteger);
  detail->FieldDefs()->Add("CITY", ftString, 12);
  detail->FieldDefs()->Add("ITEM", ftString, 10);
  detail->SetLanguageID(38);  // code page 866
  detail->CreateTable();
  detail->Open();
  for (auto [mid, city, item] : {std::tuple{1, "Омск", "a"}, std::tuple{2, "Тула", "b"}, std::tuple{1, "Омск", "c"},
                                 std::tuple{3, "Ухта", "d"}, std::tuple{2, "Тула", "e"}}) {
    detail->Append();
    detail->FieldByName("MID")->SetAsInteger(mid);
    detail->FieldByName("CITY")->SetAsString(city);
    detail->FieldByName("ITEM")->SetAsString(item);
    detail->Post();
  }
  detail->AddIndex("BYMID", "MID", {});
  detail->AddIndex("BYCITY", "CITY", {});
  TOwned<TDataSource> source(new TDataSource(nullptr));
  source->SetDataSet(master.get());
  // Reads the ITEM letters the detail shows for the present master record. First goes to the start
  // of the range set by the link, and Eof comes at that range's end, not at the end of the table.
  auto items = [&] {
    std::string s;
    detail->First();
    while (!detail->Eof()) {
      s += detail->FieldByName("ITEM")->AsString();
      detail->Next();
    }
    return s;
  };
  // The detail's index supplies the key and MasterFields the value. ID 1 selects a and c, ID 2
  // selects b and e, and ID 3 only d; moving the master is enough to change the range.
  detail->SetIndexName("BYMID");
  detail->SetMasterFields("ID");
  detail->SetMasterSource(source.get());
  master->First();
  EXPECT_EQ(items(), "ac");
  master->Next();
  EXPECT_EQ(items(), "be");
  master->Last();
  EXPECT_EQ(items(), "d");
  // A text key in another code page is translated on the way.
  detail->SetIndexName("BYCITY");
  detail->SetMasterFields("CITY");
  master->First();
  EXPECT_EQ(items(), "ac");
  master->Next();
  EXPECT_EQ(items(), "be");
  // Without a master the range is gone but BYCITY stays selected, so all records come by city:
  // Омск a and c, Тула b and e, Ухта d.
  detail->SetMasterSource(nullptr);
  EXPECT_EQ(items(), "acbed");
  // A master of another class cannot drive a DBF table.
  TOwned<TDataSource> other(new TDataSource(nullptr));
  TOwned<TMemDataset> memory(new TMemDataset(nullptr));
  memory->FieldDefs()->Add("ID", ftInteger);
  memory->Open();
  other->SetDataSet(memory.get());
  EXPECT_EQ(Raised([&] { detail->SetMasterSource(other.get()); }), "EInvalidCast: Invalid type cast");
}

TEST(DbfDataset, DisableResyncOnPostSkipsOneResync) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  d->SetDisableResyncOnPost(true);
  d->First();
  d->Edit();
  d->FieldByName("NAME")->SetAsString("Ann");
  d->Post();
  // The name is read twice: once right after the Post that skipped its resync, and once after a
  // Refresh has read the records again. The two must agree.
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Ann");
  d->Refresh();
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Ann");
}

TEST(DbfDataset, CalculatedFieldsLiveInTheBuffer) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  d->Close();
  // Once a dataset has field objects of its own, Open makes no default ones. The definitions are
  // therefore read from the table, and a field is created for each before the calculated field is
  // added; otherwise NAME and AMOUNT would not exist.
  d->FieldDefs()->Update();
  for (Integer i = 0; i < d->FieldDefs()->Count(); ++i) d->FieldDefs()->Items(i)->CreateField(d);
  auto* twice = new TFloatField(d);
  twice->SetFieldName("TWICE");
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(d);
  struct TProbe : TObject {
    void Calc(TDataSet* ADataSet) {
      ADataSet->FieldByName("TWICE")->SetAsFloat(ADataSet->FieldByName("AMOUNT")->AsFloat() * 2);
    }
  } probe;
  d->OnCalcFields = MakeMethod<&TProbe::Calc>(&probe);
  d->Open();
  d->Last();
  EXPECT_EQ(d->FieldByName("TWICE")->AsFloat(), 100);
  // The Lookup has to calculate TWICE for the record it found, 20 * 2, not for the current one,
  // where it is 100. No index holds a calculated field, so the Locate must scan until 30.25 * 2
  // gives 60.5.
  EXPECT_EQ(VarToStr(d->Lookup("NAME", "boris", "TWICE")), "40");
  EXPECT_TRUE(d->Locate("TWICE", 60.5, {}));
  EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Вера");
}

namespace {

// 1000 bytes of Cyrillic text in code page 1251 and the same text in UTF-8.
std::string Cyrillic1251() {
  // The bytes run through 0xC0 to 0xFF again and again, the 64 letters from А to я. None is zero,
  // so the text can also be passed on as a zero-terminated string.
  std::string s;
  for (int i = 0; i < 1000; ++i) s += static_cast<char>(0xC0 + i % 64);
  return s;
}

std::string ToUtf8(const std::string& A1251) {
  // Three bytes for each character are enough for any character of a single-byte code page in
  // UTF-8, and one more holds the closing zero. The returned length does not include that zero.
  std::vector<char> out(A1251.size() * 3 + 1);
  const Integer n = RecodeTableText(1251, A1251.c_str(), out.data(), static_cast<Integer>(out.size()), false);
  return std::string(out.data(), static_cast<std::size_t>(n));
}

std::string Memo(TxDbf* ADbf) { return ADbf->FieldByName("NOTE")->AsString(); }

}  // namespace

TEST(DbfDataset, MemosTranslateWholeTexts) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  const std::string text = ToUtf8(Cyrillic1251());
  // Each of the 1000 letters takes two bytes in UTF-8. The size is asserted first, for a text cut
  // short here would make the comparisons below meaningless.
  ASSERT_EQ(text.size(), 2000u);
  d->First();
  d->Edit();
  d->FieldByName("NOTE")->SetAsString(text);
  d->Post();
  EXPECT_EQ(Memo(d), text);
  d->Close();
  // The memo file holds the 1000 bytes of the code page.
  const std::string dbt = ReadFileBytes(t.Dir.File("people.dbt"));
  EXPECT_NE(dbt.find(Cyrillic1251()), std::string::npos);
  d->Open();
  EXPECT_EQ(Memo(d), text);
  EXPECT_FALSE(d->FieldByName("NOTE")->IsNull());
  d->Next();
  EXPECT_TRUE(d->FieldByName("NOTE")->IsNull());
  EXPECT_EQ(Memo(d), "");
  // The display text tells an empty memo from a filled one by its case: "(memo)" for the second
  // record, which has none, and "(MEMO)" for the first.
  EXPECT_EQ(d->FieldByName("NOTE")->DisplayText(), "(memo)");
  d->First();
  EXPECT_EQ(d->FieldByName("NOTE")->DisplayText(), "(MEMO)");
  // Writing outside an edit is refused.
  EXPECT_EQ(Raised([&] { d->CreateBlobStream(d->FieldByName("NOTE"), bmWrite); }),
            "EDatabaseError: Dataset not in edit or insert mode");
  // dbfread reads a dBase IV memo block's length as the text's (it counts
  // the block header too), so the text is the start of what it returns.
  if (HavePythonModule("dbfread")) {
    // The dataset is closed before another program reads the files. The script builds the same
    // 1000 bytes as Cyrillic1251 and prints True if the memo starts with them.
    d->Close();
    const std::string script =
        "import dbfread,sys\n"
        "t=dbfread.DBF(sys.argv[1],encoding='cp1251')\n"
        "m=next(iter(t))['NOTE'].encode('cp1251')\n"
        "sys.stdout.write(str(m.startswith(bytes(0xC0+i%64 for i in range(1000)))))\n";
    const std::string py = t.Dir.Write("read.py", script);
    EXPECT_EQ(RunCommand("/usr/bin/python3 " + ShellQuote(py) + " " + ShellQuote(t.Dir.File("people.dbf"))),
              "True");
  }
}

TEST(DbfDataset, MemoReadOnceAndCancel) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  d->First();
  d->Edit();
  d->FieldByName("NOTE")->SetAsString("первый текст");
  d->Post();
  EXPECT_EQ(Memo(d), "первый текст");
  // The second read comes from the stream kept for the field: a change of
  // the memo file in between is not seen.
  std::string dbt = ReadFileBytes(t.Dir.File("people.dbt"));
  const std::size_t at = dbt.find("\xEF\xE5\xF0\xE2\xFB\xE9");  // первый
  ASSERT_NE(at, std::string::npos);
  // One byte of the stored memo is overwritten in place, so nothing else in the file moves. The
  // field must still give the old text. The byte is then put back, because the test later opens
  // the table again and reads the memo from the file.
  dbt[at] = 'X';
  WriteFileBytes(t.Dir.File("people.dbt"), dbt);
  EXPECT_EQ(Memo(d), "первый текст");
  dbt[at] = '\xEF';
  WriteFileBytes(t.Dir.File("people.dbt"), dbt);
  // A write given up leaves the stored text.
  d->Edit();
  // During the edit the field reads back the text just assigned. Cancel drops it, and the Close
  // and Open after it show that the memo file still leads to the old text.
  d->FieldByName("NOTE")->SetAsString("другой");
  EXPECT_EQ(Memo(d), "другой");
  d->Cancel();
  EXPECT_EQ(Memo(d), "первый текст");
  d->Close();
  d->Open();
  EXPECT_EQ(Memo(d), "первый текст");
  // One field-change event per released writer.
  struct TProbe : TObject {
    Integer Changes = 0;
    void Change(TObject*, TField* AField) {
      // The notice may come without a field, hence the check for null before the name is read.
      // Counting only NOTE keeps the changes of other fields out.
      if (AField && AField->FieldName() == "NOTE") ++Changes;
    }
  } probe;
  TOwned<TDataSource> source(new TDataSource(nullptr));
  source->SetDataSet(d);
  source->OnDataChange = MakeMethod<&TProbe::Change>(&probe);
  d->Edit();
  // The caller owns the stream. Writing to it raises no event; freeing it hands the text to the
  // field and raises exactly one. It must be freed before the Post, or the record would be posted
  // without the new text.
  TStream* stream = d->CreateBlobStream(d->FieldByName("NOTE"), bmWrite);
  stream->WriteBuffer("abc", 3);
  EXPECT_EQ(probe.Changes, 0);
  stream->Free();
  EXPECT_EQ(probe.Changes, 1);
  d->Post();
  EXPECT_EQ(Memo(d), "abc");
}

TEST(DbfDataset, TableLevelPathsAndLanguage) {
  TTempDir dir;
  TOwned<TxDbf> d(new TxDbf(nullptr));
  EXPECT_EQ(d->TableLevel(), 4);
  // Level 5 is not accepted and leaves the level at 4, without an error. Level 25 is taken.
  d->SetTableLevel(5);
  EXPECT_EQ(d->TableLevel(), 4);
  d->SetTableLevel(25);
  EXPECT_EQ(d->TableLevel(), 25);
  d->SetTableLevel(4);
  EXPECT_EQ(d->Version(), "6.09");
  // The base path function is a global, so it is saved and put back below; otherwise later
  // relative paths in this process would resolve under /opt/app/. "../x/./y" drops "app" and the
  // single dot, which gives /opt/x/y/.
  const TDbfBasePathFunc saved = DbfBasePath;
  DbfBasePath = [] { return AnsiString("/opt/app/"); };
  d->SetFilePath("data");
  EXPECT_EQ(d->FilePath(), "data/");
  EXPECT_EQ(d->FilePathFull(), "/opt/app/data/");
  d->SetFilePath("../x/./y");
  EXPECT_EQ(d->FilePathFull(), "/opt/x/y/");
  DbfBasePath = saved;
  // An absolute table name is split: its folder replaces the file path, and only the last part
  // remains as the name.
  d->SetTableName("/tmp/x.dbf");
  EXPECT_EQ(d->TableName(), "x.dbf");
  EXPECT_EQ(d->FilePath(), "/tmp/");
  EXPECT_EQ(d->FilePathFull(), "/tmp/");
  // Opening a missing table without auto-create.
  d->SetFilePath(dir.Path());
  d->SetTableName("none.dbf");
  EXPECT_EQ(Raised([&] { d->Open(); }), "Exception: Open: file not found: \"" + dir.File("none.dbf") + "\".");
  // Auto-create asks first.
  d->FieldDefs()->Add("A", ftString, 5);
  d->SetOpenMode(omAutoCreate);
  struct TProbe : TObject {
    bool Answer = false;
    void Ask(TxDbf*, bool& ADoCreate) { ADoCreate = Answer; }
  } probe;
  d->BeforeAutoCreate = MakeMethod<&TProbe::Ask>(&probe);
  // The handler answers no, so no file is made and none is held. The dataset still counts as
  // active but is empty, and callers must expect DbfFile() to be null in this state. With the
  // answer yes the same Open creates the table.
  d->Open();
  EXPECT_TRUE(d->Active());
  EXPECT_EQ(d->DbfFile(), nullptr);
  EXPECT_TRUE(d->Eof());
  d->Close();
  probe.Answer = true;
  d->Open();
  EXPECT_NE(d->DbfFile(), nullptr);
  EXPECT_EQ(d->FieldCount(), 1);
  // The language id changes only while closed.
  EXPECT_EQ(Raised([&] { d->SetLanguageID(38); }),
            "EDatabaseError: Operation cannot be performed on an active dataset");
  EXPECT_EQ(Raised([&] { d->SetTableLevel(25); }),
            "EDatabaseError: Operation cannot be performed on an active dataset");
  const Byte id = d->LanguageID();
  EXPECT_EQ(id, DbfGlobals().DefaultCreateLangId);
  d->Close();
  d->SetLanguageID(38);
  d->SetTableName("cp866.dbf");
  d->CreateTable();
  d->Open();
  EXPECT_EQ(d->LanguageID(), 38);
  EXPECT_EQ(d->CodePage(), 866u);
  TOwned<TStringList> files(new TStringList());
  // Both tables and index files are asked for, but this table has no index, so its .dbf is the
  // only name in the list. Names come with their full path.
  d->GetFileNames(files.get(), TDbfFileNames{dfDbf, dfIndex});
  EXPECT_EQ(files->Count(), 1);
  EXPECT_EQ(files->Strings(0), dir.File("cp866.dbf"));
}

TEST(DbfDataset, CodePagesWithoutTranslationOpenReadOnly) {
  TTempDir dir;
  TOwned<TxDbf> d = NewDbf(dir, "us.dbf");
  d->FieldDefs()->Add("A", ftString, 5);
  // Text of code page 437 cannot be translated here. With no handler for the warning the table
  // opens for reading only, so Append is refused.
  d->SetLanguageID(1);  // code page 437
  d->CreateTable();
  d->Open();
  EXPECT_EQ(d->CodePage(), 437u);
  EXPECT_FALSE(d->CanModify());
  EXPECT_EQ(d->TranslationMode(), tmNoneAvailable);
  EXPECT_EQ(Raised([&] { d->Append(); }), "EDatabaseError: Dataset is read-only.");
  d->Close();
  struct TProbe : TObject {
    TDbfLanguageAction Answer = laDefault;
    void Warn(TxDbf*, TDbfLanguageAction& AAction) { AAction = Answer; }
  } probe;
  // The handler answers laDefault, and the same table then opens as code page 1251 and can be
  // modified. Cyrillic text written to it reads back unchanged.
  d->OnLanguageWarning = MakeMethod<&TProbe::Warn>(&probe);
  d->Open();
  EXPECT_EQ(d->CodePage(), 1251u);
  EXPECT_TRUE(d->CanModify());
  d->Append();
  d->FieldByName("A")->SetAsString("Да");
  d->Post();
  EXPECT_EQ(d->FieldByName("A")->AsString(), "Да");
}

TEST(DbfDataset, TranslateTextNeverWritesPastItsDestination) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  char buf[8];
  // The buffer is filled with a marker so that a write beyond the 5 bytes allowed would show. Two
  // letters and the closing zero fill those 5 bytes exactly; a third letter would need 7. buf[5]
  // must still hold '#'.
  std::memset(buf, '#', sizeof buf);
  const Integer n = d->TranslateText("\xC0\xC1\xC2\xC3\xC4\xC5\xC6", buf, 5, false);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(buf, 5), std::string("АБ") + '\0');
  EXPECT_EQ(buf[5], '#');
  char same[16] = "Вера";
  // Source and destination are the same buffer. Going to the code page the text shrinks, from 8
  // bytes of UTF-8 to 4.
  EXPECT_EQ(d->TranslateText(same, same, sizeof same, true), 4);
  EXPECT_EQ(std::string(same), "\xC2\xE5\xF0\xE0");
  EXPECT_EQ(d->TranslateText(nullptr, same, 4, true), 0);
}

TEST(DbfDataset, CheckDbfFieldDefsNamesTheType) {
  TTempDir dir;
  TOwned<TxDbf> d = NewDbf(dir, "t.dbf");
  TOwned<TDbfFieldDefs> defs(new TDbfFieldDefs(nullptr));
  // The definitions pick their native types by their own version, here '@' and 'I', but the check
  // goes by the dataset's table level. At level 4 both types are refused, and at level 7 the same
  // definitions pass. The number in the message is the type character in hexadecimal: '@' is 40
  // and 'I' is 49.
  defs->DbfVersion = xBaseVII;
  defs->Add("NAME", ftString, 5);
  defs->Add("STAMP", ftDateTime);
  EXPECT_EQ(defs->Items(1)->NativeFieldType(), '@');
  EXPECT_EQ(Raised([&] { d->CheckDbfFieldDefs(defs.get()); }),
            "EDbfError: Invalid field type '  \"@\" (#40) ' for field 'STAMP'.");
  defs->Items(1)->SetFieldType(ftInteger);
  EXPECT_EQ(defs->Items(1)->NativeFieldType(), 'I');
  EXPECT_EQ(Raised([&] { d->CheckDbfFieldDefs(defs.get()); }),
            "EDbfError: Invalid field type '  \"I\" (#49) ' for field 'STAMP'.");
  d->SetTableLevel(7);
  d->CheckDbfFieldDefs(defs.get());
}

TEST(DbfDataset, DbfFieldDefsFeedCreateAndRestructure) {
  TTempDir dir;
  TOwned<TxDbf> d = NewDbf(dir, "r.dbf");
  TOwned<TDbfFieldDefs> defs(new TDbfFieldDefs(nullptr));
  defs->Add("NAME", ftString, 10);
  defs->Add("QTY", ftInteger);
  d->CreateTableEx(defs.get());
  d->Open();
  d->Append();
  d->FieldByName("NAME")->SetAsString("x");
  d->FieldByName("QTY")->SetAsInteger(7);
  d->Post();
  EXPECT_EQ(d->FieldCount(), 2);
  d->Close();
  defs->Add("NOTE", ftString, 30);
  // Restructuring works on a closed dataset and carries the records over: QTY is still 7 after
  // NOTE was added. The same call on the open dataset raises.
  d->RestructureTable(defs.get(), false);
  d->Open();
  EXPECT_EQ(d->FieldCount(), 3);
  EXPECT_EQ(d->FieldByName("QTY")->AsInteger(), 7);
  EXPECT_EQ(Raised([&] { d->RestructureTable(defs.get(), true); }),
            "EDatabaseError: Operation cannot be performed on an active dataset");
}

TEST(DbfDataset, CreateLeavesFilesItDidNotMake) {
  TTempDir dir;
  TOwned<TxDbf> d = NewDbf(dir, "held.dbf");
  d->FieldDefs()->Add("A", ftString, 5);
  d->CreateTable();
  const std::string before = ReadFileBytes(dir.File("held.dbf"));
  // An index that cannot be built fails the create: the file it made goes.
  TOwned<TxDbf> fresh = NewDbf(dir, "bad.dbf");
  fresh->FieldDefs()->Add("A", ftString, 5);
  TDbfIndexDef* def = fresh->IndexDefs()->Add();
  def->SetIndexFile("BAD");
  // The index is to be built on a field the table does not have, so the create fails after the
  // table file was made. That file must be gone again afterwards.
  def->SetSortField("NOSUCH");
  EXPECT_NE(Raised([&] { fresh->CreateTable(); }), "");
  EXPECT_FALSE(FileExistsAt(dir.File("bad.dbf")));
  // Another process holds the table: its create fails and leaves the file.
  TChildProcess holder({DbfTool(), "lock-and-hold", dir.File("held.dbf"), "1"});
  // Waiting for this line makes sure that the other process holds its lock before the create is
  // tried. Without it the create could run first and succeed.
  ASSERT_EQ(holder.ReadLine(), "locked");
  EXPECT_NE(Raised([&] { d->CreateTable(); }), "");
  EXPECT_EQ(ReadFileBytes(dir.File("held.dbf")), before);
}

TEST(DbfDataset, LocksBetweenDatasets) {
  TPeople t;
  TxDbf* a = t.Dbf.get();
  TOwned<TxDbf> b = NewDbf(t.Dir, "people.dbf");
  b->Open();
  a->First();
  // The record lock is taken by Edit and not only at Post, and it holds between two datasets of
  // the same process. b's failed Edit leaves it browsing, and a's Cancel frees the record for it.
  a->Edit();
  b->First();
  EXPECT_EQ(Raised([&] { b->Edit(); }), "EDbfError: Record locked.");
  EXPECT_EQ(b->State(), dsBrowse);
  a->Cancel();
  b->Edit();
  b->FieldByName("AMOUNT")->SetAsFloat(11);
  b->Post();
  // a holds the record in its own buffer, so b's change shows only after a Refresh.
  a->Refresh();
  EXPECT_EQ(a->FieldByName("AMOUNT")->AsFloat(), 11);
  EXPECT_TRUE(a->LockTable(false));
  EXPECT_FALSE(b->LockTable(false));
  a->UnlockTable();
  EXPECT_TRUE(b->LockTable(false));
  b->UnlockTable();
}

TEST(DbfDataset, PackEmptyAndExclusive) {
  TPeople t;
  TxDbf* d = t.Dbf.get();
  d->SetRecNoValue(2);
  d->Delete();
  // Packing needs exclusive use and raises without it. With it the deleted boris is removed for
  // good, which leaves 4 physical records.
  EXPECT_NE(Raised([&] { d->PackTable(); }), "");
  d->TryExclusive();
  EXPECT_TRUE(d->Exclusive());
  d->PackTable();
  EXPECT_EQ(d->PhysicalRecordCount(), 4);
  EXPECT_EQ(Names(d), "Анна,Вера,dmitry,Елена");
  d->EmptyTable();
  EXPECT_TRUE(d->IsEmpty());
  EXPECT_EQ(d->PhysicalRecordCount(), 0);
  d->EndExclusive();
  EXPECT_FALSE(d->Exclusive());
  d->Close();
  // Exclusive use can also be asked for while the table is closed, and EndExclusive takes it back
  // the same way.
  d->TryExclusive();
  EXPECT_TRUE(d->Exclusive());
  d->EndExclusive();
  EXPECT_FALSE(d->Exclusive());
}

TEST(DbfDataset, CopyFromAnotherDataset) {
  TTempDir dir;
  TOwned<TMemDataset> source(new TMemDataset(nullptr));
  source->FieldDefs()->Add("NAME", ftString, 12);
  source->FieldDefs()->Add("WHEN", ftDateTime);
  source->FieldDefs()->Add("QTY", ftInteger);
  source->Open();
  source->Append();
  source->FieldByName("NAME")->SetAsString("Яков");
  source->FieldByName("WHEN")->SetAsDateTime(EncodeDate(2020, 1, 2) + EncodeTime(3, 4, 5, 0));
  source->FieldByName("QTY")->SetAsInteger(3);
  source->Post();
  source->Append();
  source->FieldByName("NAME")->SetAsString("Zoe");
  source->Post();
  TOwned<TxDbf> d(new TxDbf(nullptr));
  // The copy leaves the dataset closed. The table made at level 4 keeps the date and time as text,
  // in a string field of 22 characters holding what DateTimeToStr gives.
  d->CopyFrom(source.get(), dir.File("copy.dbf"), true, 4);
  EXPECT_FALSE(d->Active());
  d->Open();
  ASSERT_EQ(d->FieldCount(), 3);
  EXPECT_EQ(d->FieldByName("WHEN")->DataType(), ftString);
  EXPECT_EQ(d->FieldByName("WHEN")->Size(), 22);
  EXPECT_EQ(d->FieldByName("WHEN")->AsString(), DateTimeToStr(EncodeDate(2020, 1, 2) + EncodeTime(3, 4, 5, 0)));
  EXPECT_EQ(Names(d.get()), "Яков,Zoe");
  d->Last();
  // Zoe was posted without a quantity, and the copy must keep that as null and not turn it into 0.
  EXPECT_TRUE(d->FieldByName("QTY")->IsNull());
  // Back into memory from the table.
  TOwned<TMemDataset> back(new TMemDataset(nullptr));
  back->CopyFromDataset(d.get(), true);
  back->First();
  EXPECT_EQ(back->FieldByName("NAME")->AsString(), "Яков");
  EXPECT_EQ(back->FieldByName("QTY")->AsInteger(), 3);
}

TEST(DbfDataset, MemoryStorage) {
  TOwned<TxDbf> d(new TxDbf(nullptr));
  d->SetStorage(stoMemory);
  d->FieldDefs()->Add("A", ftString, 8);
  // No handler for BeforeAutoCreate is set, so the table is created without asking. The records
  // live in the stream behind UserStream(), which outlasts the Close; the second Open finds the
  // record there.
  d->SetOpenMode(omAutoCreate);
  d->Open();
  d->Append();
  d->FieldByName("A")->SetAsString("mem");
  d->Post();
  d->Close();
  ASSERT_NE(d->UserStream(), nullptr);
  d->Open();
  EXPECT_EQ(d->RecordCount(), 1);
  d->First();
  EXPECT_EQ(d->FieldByName("A")->AsString(), "mem");
}

TEST(DbfDataset, LanguageIdCodePages) {
  const std::vector<std::pair<int, int>> rows = {{0, 0},     {1, 437},  {2, 850},  {3, 1252}, {38, 866},
                                                 {87, 1252}, {101, 866}, {201, 1251}, {255, 0}};
  for (auto [id, cp] : rows) EXPECT_EQ(LangIdToCodePage(static_cast<Byte>(id)), cp) << id;
  // A routine given 357 takes its low byte.
  EXPECT_EQ(LangIdToCodePage(static_cast<Byte>(357)), LangIdToCodePage(101));
}

// The platform's order of scroll events and data-link notices, as the
// in-memory dataset shows it for the same six records
// (tests/oracle/dataset/scroll.out): a Next that meets the end still ends
// with the after-scroll event.
TEST(DbfDataset, MovesInThePlatformsOrder) {
  TTempDir dir;
  TOwned<TxDbf> d = NewDbf(dir, "six.dbf");
  d->FieldDefs()->Add("ID", ftInteger);
  d->CreateTable();
  d->Open();
  for (Integer i = 1; i <= 6; ++i) {
    d->Append();
    d->FieldByName("ID")->SetAsInteger(i);
    d->Post();
  }
  d->First();
  // The expected text is the recorded section of the in-memory dataset. The moves below are run
  // under the same title, so the DBF dataset has to produce that section exactly.
  const std::string want = scroll_steps::OracleSection("dataset TMemDataset");
  EXPECT_EQ(scroll_steps::MoveThroughSix(d.get(), "dataset TMemDataset"), want);
}

namespace {

// A one-field table in the code page of the language id, holding the names.
struct TFoldCase {
  Integer LanguageId;
  std::vector<std::string> Names;
  std::string Folded;     // the order of the case-insensitive index
};

// Fills a table, reads its names through a plain index and then through a case-insensitive one,
// and returns the second list. The two must differ, or the names would prove nothing about
// folding. BYTES is deleted before the return so that the caller's search by field can find only
// the index NAME. The dataset goes at the end, and the caller opens the files anew.
std::string FoldedNamesOf(const TFoldCase& ACase, TTempDir& ADir) {
  TOwned<TxDbf> d = NewDbf(ADir, "fold.dbf");
  d->FieldDefs()->Add("NAME", ftString, 12);
  d->SetLanguageID(ACase.LanguageId);
  d->CreateTable();
  d->Open();
  for (const std::string& name : ACase.Names) {
    d->Append();
    d->FieldByName("NAME")->SetAsString(name);
    d->Post();
  }
  d->AddIndex("BYTES", "NAME", {});
  d->SetIndexName("BYTES");
  const std::string bytes = Names(d.get());
  d->AddIndex("NAME", "NAME", {ixCaseInsensitive});
  d->SetIndexName("NAME");
  const std::string folded = Names(d.get());
  EXPECT_NE(bytes, folded);
  d->TryExclusive();
  d->DeleteIndex("BYTES");
  d->EndExclusive();
  return folded;
}

}  // namespace

// A case-insensitive index orders letters of both cases together, Cyrillic
// of the table's code page too, and is stored as UPPER(field): the definition
// read back names the field, so it is found by the field again.
TEST(DbfDataset, CaseInsensitiveIndexFoldsLettersOfTheCodePage) {
  const std::vector<std::string> names{"бета", "Альфа", "ВЕГА", "alpha", "Beta", "АЛЬФА-2", "beta-2", "гамма"};
  const std::vector<TFoldCase> cases{
      {201, names, "alpha,Beta,beta-2,Альфа,АЛЬФА-2,бета,ВЕГА,гамма"},  // code page 1251
      {101, names, "alpha,Beta,beta-2,Альфа,АЛЬФА-2,бета,ВЕГА,гамма"},  // code page 866
      {38, names, "alpha,Beta,beta-2,Альфа,АЛЬФА-2,бета,ВЕГА,гамма"},   // 866, dBase language id
  };
  for (const TFoldCase& c : cases) {
    SCOPED_TRACE(c.LanguageId);
    // Each case gets its own folder, since all of them create the same fold.dbf.
    TTempDir dir;
    EXPECT_EQ(FoldedNamesOf(c, dir), c.Folded);
    // The tag stores the dBase form of the key.
    const std::string mdx = ReadFileBytes(dir.File("fold.mdx"));
    EXPECT_NE(mdx.find("UPPER(NAME)"), std::string::npos);
    // Opened again: the definition names the field with the option.
    TOwned<TxDbf> d = NewDbf(dir, "fold.dbf");
    d->Open();
    // The file stores UPPER(NAME), but the definition must name the plain field and carry the
    // option instead. Otherwise neither this search nor SetIndexFieldNames would find the index.
    TDbfIndexDef* def = d->IndexDefs()->GetIndexByField("name");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->IndexFile(), "NAME");
    EXPECT_EQ(def->SortField(), "NAME");
    EXPECT_TRUE(def->Options().Contains(ixCaseInsensitive));
    d->SetIndexFieldNames("NAME");
    EXPECT_EQ(d->IndexName(), "NAME");
    EXPECT_EQ(d->IndexFieldNames(), "NAME");
    EXPECT_EQ(Names(d.get()), c.Folded);
    // The index follows edits.
    d->First();
    d->Edit();
    // The first record in index order is alpha. Renamed to ГАММА-0 it must go to the end, behind
    // гамма, which is a prefix of it when case is ignored. The appended aLPHA-0 then takes the
    // first place, ahead of Beta.
    d->FieldByName("NAME")->SetAsString("ГАММА-0");
    d->Post();
    d->Append();
    d->FieldByName("NAME")->SetAsString("aLPHA-0");
    d->Post();
    const std::string after = Names(d.get());
    EXPECT_EQ(after.substr(0, after.find(",beta-2")), "aLPHA-0,Beta") << after;
    EXPECT_EQ(after.substr(after.rfind("ВЕГА")), "ВЕГА,гамма,ГАММА-0");
    d->Close();
    // Readers of other kinds read the table as before.
    if (HavePythonModule("dbf")) {
      const std::string script =
          "import dbf,sys\n"
          "t=dbf.Table(sys.argv[1]);t.open()\n"
          "sys.stdout.write(','.join(sorted(r['name'].strip() for r in t)))\n";
      const std::string py = dir.Write("read.py", script);
      const std::string read = RunCommand("/usr/bin/python3 " + ShellQuote(py) + " " + ShellQuote(dir.File("fold.dbf")));
      EXPECT_NE(read.find("ГАММА-0"), std::string::npos) << read;
      EXPECT_NE(read.find("aLPHA-0"), std::string::npos) << read;
    }
  }
}

TEST(DbfDataset, CaseInsensitiveKeyExpressions) {
  EXPECT_EQ(CaseInsensitiveKey("NAME"), "UPPER(NAME)");
  // An expression that is already one whole UPPER call is only trimmed, not wrapped again.
  // "UPPER(A)+B" merely starts with such a call, so it does get wrapped.
  EXPECT_EQ(CaseInsensitiveKey(" upper(NAME) "), "upper(NAME)");
  EXPECT_EQ(CaseInsensitiveKey("UPPER(A)+B"), "UPPER(UPPER(A)+B)");
  EXPECT_EQ(UnwrapCaseInsensitiveKey("UPPER(NAME)"), "NAME");
  EXPECT_EQ(UnwrapCaseInsensitiveKey("Upper ( A+B )"), "A+B");
  // The parenthesis opened after UPPER must close at the very end. Here it closes after A, so this
  // is no single call and the result is empty. In the next line the quoted ')' is text and does
  // not count as the closing one.
  EXPECT_EQ(UnwrapCaseInsensitiveKey("UPPER(A)+UPPER(B)"), "");
  EXPECT_EQ(UnwrapCaseInsensitiveKey("UPPER(A+')')"), "A+')'");
  EXPECT_EQ(UnwrapCaseInsensitiveKey("NAME"), "");
  EXPECT_EQ(UnwrapCaseInsensitiveKey("LOWER(NAME)"), "");
}
