// Tables with their indexes: building indexes, keys kept in step with
// appends, edits, deletes and recalls, rollback on key violations and failed
// writes, recovery of interrupted changes, zap, pack, restructure, repage and
// compact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf_tables.h"
#include "dbf_test_util.h"
#include "index_test_util.h"

namespace {

struct TTable {
  TTempDir Dir;
  std::string Name;
  TDbfFile* File = nullptr;
  std::vector<Byte> Record;

  explicit TTable(const std::vector<TFieldSpec>& AFields = {{"NAME", 'C', 12}, {"NUM", 'N', 10, 2}},
                  Byte ALevel = xBaseIV) {
    Name = Dir.File("t.dbf");
    CreateTable(Name, ALevel, AFields);
    Open(pmExclusiveOpen);
  }
  ~TTable() { FreeObject(File); }
  void Open(TPagedFileMode AMode) {
    FreeObject(File);
    File = nullptr;
    File = OpenTableFile(Name, AMode);
    Record.resize(File->RecordSize());
  }
  Integer Add(const std::string& AName, double ANum) {
    File->InitRecord(Record.data());
    SetText(File, Record.data(), "NAME", AName);
    SetNumber(File, Record.data(), "NUM", ANum);
    return File->Insert(Record.data());
  }
  void Edit(Integer ARecNo, const std::string& AName) {
    File->LockRecordForEdit(ARecNo, Record.data());
    SetText(File, Record.data(), "NAME", AName);
    File->WriteEditedRecord(ARecNo, Record.data());
  }
  std::vector<Integer> Walk(const std::string& AIndex) {
    TIndexFile* index = File->GetIndexByName(AIndex);
    EXPECT_NE(index, nullptr) << AIndex;
    if (!index) return {};
    index->SelectTagByName(AIndex);
    return WalkRecNos(index);
  }
};

}  // namespace

TEST(TableIndexes, ProductionIndexOpensWithTheTable) {
  TTable t;
  for (const char* name : {"c", "a", "b"}) t.Add(name, 1);
  t.File->OpenIndex("byname", "name", true, {});
  EXPECT_EQ(t.File->Header()[DbfHeader::ProductionIndex], 1);
  EXPECT_EQ(t.Walk("BYNAME"), (std::vector<Integer>{2, 3, 1}));
  t.Open(pmSharedOpen);
  ASSERT_NE(t.File->MdxFile(), nullptr);
  EXPECT_EQ(t.File->IndexNames()->Count(), 1);
  EXPECT_EQ(t.File->IndexNames()->Strings(0), "BYNAME");
  t.File->MdxFile()->SelectTagByName("BYNAME");
  EXPECT_EQ(t.File->MdxFile()->GetExpression(), "NAME");
  t.Add("aa", 2);
  t.Edit(1, "0");
  EXPECT_EQ(t.Walk("byname"), (std::vector<Integer>{1, 2, 4, 3}));
  // A single-key file beside it.
  t.Open(pmExclusiveOpen);
  t.File->OpenIndex("num.ndx", "NUM", true, {ixDescending});
  EXPECT_EQ(t.File->IndexFileCount(), 2);
  t.Add("z", 5);
  EXPECT_EQ(t.Walk("num.ndx"), (std::vector<Integer>{5, 4, 1, 2, 3}));
  t.File->CloseIndex("num.ndx");
  EXPECT_EQ(t.File->IndexFileCount(), 1);
  EXPECT_FALSE(t.File->DeleteIndex("num.ndx"));
  EXPECT_FALSE(t.File->DeleteIndex(t.Dir.File("t.dbf")));
  EXPECT_TRUE(FileExistsAt(t.Dir.File("num.ndx")));
  // Deleting the last tag removes the ".mdx" and the table's flag.
  EXPECT_TRUE(t.File->DeleteIndex("BYNAME"));
  EXPECT_EQ(t.File->MdxFile(), nullptr);
  EXPECT_FALSE(FileExistsAt(t.Dir.File("t.mdx")));
  EXPECT_EQ(t.File->Header()[DbfHeader::ProductionIndex], 0);
}

// A FoxPro table's ".mdx" opens with it at the next open (by the driver,
// a process of its own) and is kept in step.  The header's byte 28, which
// at this level announces Visual FoxPro's structural ".cdx", is neither
// written for the ".mdx" nor cleared when the ".cdx" it announces is not
// beside the table.
TEST(TableIndexes, FoxProTablesKeepTheirIndexFile) {
  TTempDir dir;
  const auto tool = [&](const std::vector<std::string>& AArgs) {
    int status = 0;
    std::string out = RunDbfToolIn(dir.Path(), AArgs, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  };
  tool({"create", "fox.dbf", "25", "NAME:C:10"});
  for (const char* name : {"delta", "alpha", "charlie"}) tool({"append", "fox.dbf", std::string("NAME=") + name});
  tool({"index", "fox.dbf", "BYNAME", "NAME"});
  EXPECT_EQ(ReadFileBytes(dir.File("fox.dbf"))[DbfHeader::ProductionIndex], 0);
  EXPECT_EQ(tool({"keys", "fox.dbf", "BYNAME"}), "alpha     \t2\ncharlie   \t3\ndelta     \t1\n");
  tool({"append", "fox.dbf", "NAME=bravo"});
  EXPECT_EQ(tool({"keys", "fox.dbf", "BYNAME"}), "alpha     \t2\nbravo     \t4\ncharlie   \t3\ndelta     \t1\n");
  EXPECT_EQ(tool({"check", "fox.dbf"}), "BYNAME ok 4\n");
  // Without its ".mdx", a table announcing a ".cdx" keeps the byte.
  std::remove(dir.File("fox.mdx").c_str());
  std::string bytes = ReadFileBytes(dir.File("fox.dbf"));
  bytes[DbfHeader::ProductionIndex] = 1;
  WriteFileBytes(dir.File("fox.dbf"), bytes);
  tool({"append", "fox.dbf", "NAME=echo"});
  EXPECT_EQ(ReadFileBytes(dir.File("fox.dbf"))[DbfHeader::ProductionIndex], 1);
}

TEST(TableIndexes, SingleKeyFilesLeaveTheProductionFlag) {
  TTable t;
  t.Add("a", 1);
  t.File->OpenIndex("name.ndx", "NAME", true, {});
  EXPECT_EQ(t.File->Header()[DbfHeader::ProductionIndex], 0);
  EXPECT_EQ(t.File->MdxFile(), nullptr);
  EXPECT_EQ(t.Walk("name.ndx"), (std::vector<Integer>{1}));
}

TEST(TableIndexes, AppendsStopBeforeTheFileLimit) {
  TTable t;
  t.Add("a", 1);
  t.File->Close();
  // A (sparse) file that holds records up to the 2 GB limit, with a header
  // that counts them and the end marker after the last one.
  std::string bytes = ReadFileBytes(t.Name);
  const DWord headerSize = GetLE16(bytes.data() + DbfHeader::HeaderSize);
  const DWord recordSize = GetLE16(bytes.data() + DbfHeader::RecordSize);
  const DWord count = (2147483647u - headerSize) / recordSize;
  PutLE32(bytes.data() + DbfHeader::RecordCount, count);
  WriteFileBytes(t.Name, bytes.substr(0, headerSize));
  const std::uintmax_t size = headerSize + std::uintmax_t(count) * recordSize + 1;
  std::filesystem::resize_file(t.Name, size);
  t.Open(pmSharedOpen);
  EXPECT_EQ(t.File->RecordCount(), static_cast<Integer>(count));
  EXPECT_EQ(Raised([&] { t.Add("b", 2); }), "EDbfWriteError: Error while writing occurred. (Disk full?)");
  EXPECT_EQ(std::filesystem::file_size(t.Name), size);
}

TEST(TableIndexes, KeyViolationsLeaveEveryTagUnchanged) {
  TTable t;
  t.File->OpenIndex("BYNUM", "NUM", true, {});
  t.File->OpenIndex("PNAME", "NAME", true, {ixPrimary});
  t.File->OpenIndex("UNAME", "UPPER(NAME)", true, {ixUnique});
  t.Add("one", 1);
  t.Add("two", 2);
  t.File->MdxFile()->Flush();
  const std::string indexBefore = ReadFileBytes(t.Dir.File("t.mdx"));
  EXPECT_EQ(Raised([&] { t.Add("one", 3); }),
            "EDbfError: Key violation. (Key already present in file).\r\nIndex: PNAME\r\nRecord=1 Key='one'.");
  EXPECT_EQ(t.File->RecordCount(), 2);
  t.File->MdxFile()->Flush();
  EXPECT_EQ(ReadFileBytes(t.Dir.File("t.mdx")), indexBefore);
  // An edit that would duplicate the key: the record stays locked and unwritten.
  t.File->LockRecordForEdit(2, t.Record.data());
  SetText(t.File, t.Record.data(), "NAME", "one");
  SetNumber(t.File, t.Record.data(), "NUM", -1);
  EXPECT_NE(Raised([&] { t.File->WriteEditedRecord(2, t.Record.data()); }).find("Index: PNAME"), std::string::npos);
  t.File->CancelEdit(2);
  EXPECT_EQ(t.Walk("BYNUM"), (std::vector<Integer>{1, 2}));
  EXPECT_EQ(t.Walk("PNAME"), (std::vector<Integer>{1, 2}));
  // Deleting and recalling move the record out of and into the primary tag.
  std::vector<Byte> r(t.File->RecordSize());
  t.File->ReadRecord(1, r.data());
  r[0] = '*';
  t.File->RecordDeleted(1, r.data());
  t.File->WriteRecord(1, r.data());
  EXPECT_EQ(t.Walk("PNAME"), (std::vector<Integer>{2}));
  t.Add("one", 4);
  r[0] = ' ';
  EXPECT_NE(Raised([&] { t.File->RecordRecalled(1, r.data()); }).find("Record=3 Key='one'"), std::string::npos);
  EXPECT_EQ(t.Walk("PNAME"), (std::vector<Integer>{3, 2}));
  EXPECT_EQ(t.Walk("BYNUM"), (std::vector<Integer>{1, 2, 3}));
}

TEST(TableIndexes, FailedIndexWritesLeaveTableAndTagsUnchanged) {
  TTable t;
  // A full leaf: the next key splits it, which writes pages at once.
  for (int i = 0; i < 25; ++i) t.Add("k" + std::to_string(100 + i), i);
  // An index whose file is a stream that fails its writes on demand.
  auto* stream = new TFailingStream(0);
  auto* index = new TIndexFile(t.File);
  index->SetStream(stream);
  index->SetFileName("mem.ndx");
  index->SetMode(pmMemoryCreate);
  index->OpenIndex();
  index->CreateTag("NAME", "", {});
  t.File->AttachIndexFile(index);
  t.File->RegenerateIndex(index, "");
  const std::vector<Integer> before = t.Walk("mem.ndx");
  EXPECT_EQ(before.size(), 25u);
  stream->FailAt(1);
  EXPECT_EQ(Raised([&] { t.Add("k999", 9); }),
            "EDbfWriteError: Error while writing occurred; indexes probably corrupted. (Disk full?)");
  stream->FailAt(0);
  EXPECT_EQ(t.File->RecordCount(), 25);
  EXPECT_EQ(t.Walk("mem.ndx"), before);
  EXPECT_EQ(t.File->Header()[DbfHeader::ChangeMark], 1);  // the indexes are rebuilt when the table opens next
  // The table write failing: the record count and the keys stay as they were.
  t.File->Free();
  t.File = nullptr;
  stream->Free();
  auto* tableStream = new TFailingStream(0);
  TDbfFile* table = new TDbfFile();
  table->SetStream(tableStream);
  table->SetMode(pmMemoryCreate);
  TDbfFieldDefs* defs = MakeDefs(xBaseIV, {{"NAME", 'C', 12}});
  table->Open();
  table->FinishCreate(defs, 512);
  defs->Free();
  table->OpenIndex("BYNAME", "NAME", true, {});
  std::vector<Byte> r(table->RecordSize());
  for (const char* name : {"b", "a"}) {
    table->InitRecord(r.data());
    SetText(table, r.data(), "NAME", name);
    table->Insert(r.data());
  }
  tableStream->FailAt(2);  // the mark, then the record
  table->InitRecord(r.data());
  SetText(table, r.data(), "NAME", "c");
  EXPECT_EQ(Raised([&] { table->Insert(r.data()); }), "EDbfWriteError: Error while writing occurred. (Disk full?)");
  tableStream->FailAt(0);
  EXPECT_EQ(table->RecordCount(), 2);
  table->MdxFile()->SelectTagByName("BYNAME");
  EXPECT_EQ(WalkRecNos(table->MdxFile()), (std::vector<Integer>{2, 1}));
  table->Free();
  tableStream->Free();
}

TEST(TableIndexes, InterruptedChangesAreRepaired) {
  TTable t;
  t.File->OpenIndex("BYNAME", "NAME", true, {});
  for (int i = 0; i < 100; ++i) t.Add("a" + std::to_string(i), i);
  t.File->Close();
  const std::string stale = ReadFileBytes(t.Dir.File("t.mdx"));
  t.Open(pmExclusiveOpen);
  for (int i = 0; i < 50; ++i) t.Add("b" + std::to_string(i), i);
  t.File->Close();
  EXPECT_EQ(ReadFileBytes(t.Name)[DbfHeader::ChangeMark], 0);
  // The index of before, and the mark of a change that never finished.
  WriteFileBytes(t.Dir.File("t.mdx"), stale);
  std::string table = ReadFileBytes(t.Name);
  table[DbfHeader::ChangeMark] = 1;
  WriteFileBytes(t.Name, table);
  t.Open(pmSharedOpen);
  EXPECT_EQ(t.Walk("BYNAME").size(), 150u);
  EXPECT_EQ(ReadFileBytes(t.Name)[DbfHeader::ChangeMark], 0);
  EXPECT_EQ(CheckTree(t.File->MdxFile(), 0), 150);
  // An exclusive open marks the file from its first change until it closes.
  t.Open(pmExclusiveOpen);
  t.Add("c", 1);
  EXPECT_EQ(ReadFileBytes(t.Name)[DbfHeader::ChangeMark], 1);
  t.File->Close();
  EXPECT_EQ(ReadFileBytes(t.Name)[DbfHeader::ChangeMark], 0);
}

TEST(TableIndexes, ZapNeedsExclusiveAccessAndEmptiesTheIndexes) {
  TTable t;
  t.File->OpenIndex("BYNAME", "NAME", true, {});
  for (int i = 0; i < 10; ++i) t.Add("a" + std::to_string(i), i);
  t.Open(pmSharedOpen);
  EXPECT_EQ(Raised([&] { t.File->Zap(); }), "EDbfError: Exclusive access is required for this operation.");
  t.Open(pmExclusiveOpen);
  t.File->Zap();
  EXPECT_EQ(t.File->RecordCount(), 0);
  EXPECT_TRUE(t.Walk("BYNAME").empty());
  t.Add("x", 1);
  EXPECT_EQ(t.Walk("BYNAME"), (std::vector<Integer>{1}));
}

TEST(TableIndexes, IndexesOfSharedAndReadOnlyTables) {
  TTable t;
  for (int i = 0; i < 3; ++i) t.Add("a" + std::to_string(i), i);
  // A shared table alone takes exclusive access for the build.
  t.Open(pmSharedOpen);
  t.File->OpenIndex("BYNAME", "NAME", true, {});
  EXPECT_TRUE(t.File->IsShared());
  EXPECT_EQ(t.Walk("BYNAME").size(), 3u);
  // Another open keeps it shared: the build is refused.
  TDbfFile* other = OpenTableFile(t.Name, pmSharedOpen);
  EXPECT_EQ(Raised([&] { t.File->OpenIndex("BYNUM", "NUM", true, {}); }),
            "EDbfError: Exclusive access is required for this operation.");
  other->Free();
  // A read-only table gets its new index read-only.
  t.Open(pmReadOnly);
  t.File->OpenIndex("num.ndx", "NUM", true, {});
  EXPECT_EQ(t.File->GetIndexByName("num.ndx")->Mode(), pmReadOnly);
  EXPECT_EQ(t.Walk("num.ndx").size(), 3u);
}

TEST(TableIndexes, PackRenewsRecordsMemosAndIndexes) {
  TTable t({{"NAME", 'C', 10}, {"NOTE", 'M', 10}});
  t.File->OpenIndex("BYNAME", "NAME", true, {});
  std::vector<Byte> r(t.File->RecordSize());
  for (int i = 1; i <= 10; ++i) {
    t.File->InitRecord(r.data());
    SetText(t.File, r.data(), "NAME", "n" + std::to_string(10 - i));
    if (i % 4 != 0) {
      auto* memo = new TStringStream("memo of record " + std::to_string(i) + std::string(600, '.'));
      Integer block = 0;
      t.File->MemoFile()->WriteMemo(block, 0, memo);
      memo->Free();
      t.File->SetFieldData(1, ftInteger, &block, r.data(), false);
    }
    t.File->Insert(r.data());
  }
  for (Integer recNo : {2, 5, 9}) {
    t.File->LockRecordForEdit(recNo, r.data());
    r[0] = '*';
    t.File->WriteEditedRecord(recNo, r.data());
  }
  const std::size_t memoBefore = ReadFileBytes(t.Dir.File("t.dbt")).size();
  t.File->RestructureTable(nullptr, true);
  EXPECT_EQ(t.File->RecordCount(), 7);
  EXPECT_FALSE(FileExistsAt(t.Dir.File("t_1.dbf")));
  EXPECT_LT(ReadFileBytes(t.Dir.File("t.dbt")).size(), memoBefore);
  const int kept[] = {1, 3, 4, 6, 7, 8, 10};
  for (Integer recNo = 1; recNo <= 7; ++recNo) {
    t.File->ReadRecord(recNo, r.data());
    const int original = kept[recNo - 1];
    EXPECT_EQ(GetText(t.File, r.data(), "NAME"), "n" + std::to_string(10 - original));
    Integer block = 0;
    const bool has = t.File->GetFieldData(1, ftInteger, r.data(), &block, sizeof block, false);
    auto* read = new TStringStream();
    t.File->MemoFile()->ReadMemo(block, read);
    const std::string text = read->DataString();
    read->Free();
    if (original % 4 == 0) {
      EXPECT_FALSE(has) << recNo;
      EXPECT_EQ(text, "") << recNo;
    } else {
      EXPECT_EQ(text, "memo of record " + std::to_string(original) + std::string(600, '.'));
    }
  }
  EXPECT_EQ(t.Walk("BYNAME"), (std::vector<Integer>{7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(CheckTree(t.File->MdxFile(), 0), 7);
}

TEST(TableIndexes, RestructureKeepsTheBackupAndConvertsValues) {
  TTable t({{"NAME", 'C', 10}, {"AMOUNT", 'N', 10, 2}, {"CODE", 'C', 6}, {"WHEN", 'D', 8}});
  t.File->OpenIndex("BYNAME", "NAME", true, {});
  t.File->OpenIndex("code.ndx", "CODE", true, {});
  std::vector<Byte> r(t.File->RecordSize());
  const struct {
    const char* Name;
    double Amount;
    const char* Code;
  } rows[] = {{"beta", 1234.56, "42"}, {"alpha", -7.5, "x9"}, {"gamma", 0, "7"}};
  for (const auto& row : rows) {
    t.File->InitRecord(r.data());
    SetText(t.File, r.data(), "NAME", row.Name);
    SetNumber(t.File, r.data(), "AMOUNT", row.Amount);
    SetText(t.File, r.data(), "CODE", row.Code);
    TDateTime when = 46000;
    t.File->SetFieldData(3, ftDate, &when, r.data(), false);
    t.File->Insert(r.data());
  }
  t.File->Close();  // the single-key file stays listed and opens again with the table
  const std::string oldTable = ReadFileBytes(t.Name);
  t.File->Open();
  EXPECT_EQ(t.File->IndexFileCount(), 2);
  // NAME shorter, AMOUNT as N(8,0), CODE becomes a number, WHEN dropped,
  // a new field added.
  auto* defs = MakeDefs(xBaseIV, {{"NAME", 'C', 4}, {"AMOUNT", 'N', 8, 0}, {"CODE", 'N', 5}, {"EXTRA", 'L', 1}});
  defs->Items(0)->CopyFrom = 0;
  defs->Items(1)->CopyFrom = 1;
  defs->Items(2)->CopyFrom = 2;
  t.File->RestructureTable(defs, false);
  defs->Free();
  // The first free numbered name while the new table still had the first.
  EXPECT_EQ(ReadFileBytes(t.Dir.File("t_2.dbf")), oldTable);
  EXPECT_FALSE(FileExistsAt(t.Dir.File("t_1.dbf")));
  ASSERT_EQ(t.File->FieldDefs()->Count(), 4);
  EXPECT_EQ(t.File->RecordCount(), 3);
  const char* amounts[] = {"    1235", "      -8", "       0"};
  const char* codes[] = {"   42", "    0", "    7"};  // text that is no number reads as 0
  for (Integer recNo = 1; recNo <= 3; ++recNo) {
    t.File->ReadRecord(recNo, r.data());
    EXPECT_EQ(GetText(t.File, r.data(), "NAME"), std::string(rows[recNo - 1].Name).substr(0, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()) + 5, 8), amounts[recNo - 1]);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()) + 13, 5), codes[recNo - 1]);
  }
  EXPECT_EQ(t.Walk("BYNAME"), (std::vector<Integer>{2, 1, 3}));
  // The key of the single-key file is now a number.
  EXPECT_EQ(t.Walk("code.ndx"), (std::vector<Integer>{2, 3, 1}));
  t.File->GetIndexByName("code.ndx")->SelectTag(0);
  EXPECT_EQ(t.File->GetIndexByName("code.ndx")->KeyType(), 'N');
  EXPECT_FALSE(FileExistsAt(t.Dir.File("code_1.ndx")));
}

// A value the new field cannot hold stops a restructure: the table, its
// index and its folder stay as they were.
TEST(TableIndexes, RestructureStopsAtAValueTheNewFieldCannotHold) {
  TTable t;
  t.File->OpenIndex("BYNAME", "NAME", true, {});
  t.Add("small", 12.5);
  t.Add("wide", 123456.78);
  t.File->Close();
  const std::string table = ReadFileBytes(t.Name);
  t.File->Open();
  auto* defs = MakeDefs(xBaseIV, {{"NAME", 'C', 12}, {"NUM", 'N', 5, 0}});
  defs->Items(0)->CopyFrom = 0;
  defs->Items(1)->CopyFrom = 1;
  std::string raised;
  try {
    t.File->RestructureTable(defs, false);
  } catch (const RaisedException& e) {
    raised = e.Object()->Message();
  }
  defs->Free();
  EXPECT_EQ(raised, "Value '123456.78' does not fit in field \"NUM\".");
  EXPECT_EQ(t.Walk("BYNAME"), (std::vector<Integer>{1, 2}));
  t.File->Close();
  EXPECT_EQ(ReadFileBytes(t.Name), table);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(t.Dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"t.dbf", "t.mdx"}));
}

TEST(TableIndexes, RepageAndCompactKeepTheKeys) {
  TTable t;
  t.File->OpenIndex("BYNAME", "NAME", true, {});
  t.File->OpenIndex("BYNUM", "NUM", true, {ixDescending});
  for (int i = 0; i < 2000; ++i) t.Add("k" + std::to_string((i * 7919) % 2000), i);
  for (Integer recNo = 1; recNo <= 2000; recNo += 3) t.Edit(recNo, "e" + std::to_string(recNo));
  const std::vector<Integer> byName = t.Walk("BYNAME"), byNum = t.Walk("BYNUM");
  t.File->MdxFile()->Flush();
  const std::size_t sizeBefore = ReadFileBytes(t.Dir.File("t.mdx")).size();
  t.File->RepageIndex("");
  EXPECT_EQ(t.Walk("BYNAME"), byName);
  EXPECT_EQ(t.Walk("BYNUM"), byNum);
  CheckTree(t.File->MdxFile(), 0);
  // Pages follow their tag header: the root first, then depth-first.
  TIndexFile* mdx = t.File->MdxFile();
  EXPECT_EQ(GetLE32(mdx->Tag(0)->Header + IndexTagHeader::Root),
            static_cast<DWord>(mdx->Tag(0)->HeaderPage + MdxBlocksPerPage));
  t.File->CompactIndex("");
  EXPECT_EQ(t.Walk("BYNAME"), byName);
  EXPECT_EQ(t.Walk("BYNUM"), byNum);
  EXPECT_EQ(CheckTree(t.File->MdxFile(), 0), 2000);
  EXPECT_EQ(CheckTree(t.File->MdxFile(), 1), 2000);
  const std::size_t sizeAfter = ReadFileBytes(t.Dir.File("t.mdx")).size();
  EXPECT_LT(sizeAfter, sizeBefore);
  // Full leaves: ceil(2000 / entries per page) of them.
  const Integer perPage = t.File->MdxFile()->Tag(0)->MaxEntries;
  const std::size_t leaves = (2000 + perPage - 1) / perPage;
  EXPECT_LT(sizeAfter, 2048 + 2 * 1024 * (2 * leaves + 8));
  // The temporary name takes the next free number.
  WriteFileBytes(t.Dir.File("t_1.mdx"), "x");
  t.File->CompactIndex("");
  EXPECT_EQ(ReadFileBytes(t.Dir.File("t_1.mdx")), "x");
  EXPECT_FALSE(FileExistsAt(t.Dir.File("t_2.mdx")));
  EXPECT_EQ(t.Walk("BYNAME"), byName);
  t.Open(pmSharedOpen);
  EXPECT_EQ(Raised([&] { t.File->CompactIndex(""); }),
            "EDbfError: Exclusive access is required for this operation.");
}
