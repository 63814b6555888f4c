// Damaged files as users meet them, through the command-line driver and
// the dataset: record counts that disagree with the file, header and record
// lengths that do not fit the field descriptors, broken memo block numbers,
// index roots and tag tables that name no page of a tree, walks over
// entries that name no record, tables cut short under their indexes; and a
// sweep that sets every header field of the table, memo and index files of
// each level in turn to 0, to its maximum and to one past the file, each
// case used by the driver and by the dataset.  Each case ends in a clear
// error or in the right data; none crashes, hangs, or writes past the end
// of a file it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dbf/xdbf.h"
#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf_tables.h"
#include "dbf_test_util.h"
#include "index_test_util.h"
#include "platform/rtl/dateutils.h"

namespace {

const std::string InvalidTable = "EDbfError: Invalid DBF file.\n";

struct TRun {
  int Status = 0;
  std::string Output;
  bool operator==(const TRun&) const = default;
};

std::ostream& operator<<(std::ostream& AOut, const TRun& ARun) {
  return AOut << "status " << ARun.Status << ": " << ARun.Output;
}

TRun Tool(const std::string& ADir, const std::vector<std::string>& AArgs) {
  TRun r;
  r.Output = RunDbfToolIn(ADir, AArgs, &r.Status);
  return r;
}

// The driver's command in this process: the sweep runs some 2 400 of them.
TRun ToolHere(const std::string& ADir, const std::vector<std::string>& AArgs) {
  TRun r;
  r.Output = RunDbfToolHere(ADir, AArgs, &r.Status);
  return r;
}

// The record lines of a dump (after its two header lines).
std::string Records(const std::string& ADump) {
  const std::size_t first = ADump.find('\n');
  const std::size_t second = first == std::string::npos ? first : ADump.find('\n', first + 1);
  return second == std::string::npos ? ADump : ADump.substr(second + 1);
}

void Patch(const std::string& AFile, std::size_t AOffset, const std::string& ABytes) {
  std::string bytes = ReadFileBytes(AFile);
  ASSERT_LE(AOffset + ABytes.size(), bytes.size()) << AFile;
  bytes.replace(AOffset, ABytes.size(), ABytes);
  WriteFileBytes(AFile, bytes);
}

std::string LE32(DWord AValue) {
  std::string s(4, '\0');
  PutLE32(s.data(), AValue);
  return s;
}

// The ".mdx" files made here: the first tag's header at block 4, the
// second tag's entry in the tag table.
constexpr std::size_t FirstTagRoot = BlockAt(4) + IndexTagHeader::Root;
constexpr std::size_t SecondTagHeaderPage = MdxTagEntryAt(1) + MdxTagEntry::HeaderPage;

bool IsIndexError(const TRun& ARun, const std::string& AFileName) {
  const std::string tail = AFileName + "\".\n";
  // "check" names the index whose tree failed its check first.
  std::size_t last = ARun.Output.rfind('\n', ARun.Output.size() >= 2 ? ARun.Output.size() - 2 : 0);
  last = last == std::string::npos ? 0 : last + 1;
  const std::string before = ARun.Output.substr(0, last);
  for (std::size_t from = 0, end; from < before.size(); from = end + 1) {
    end = before.find('\n', from);
    if (before.substr(from, end - from).find(": Invalid index file: \"") == std::string::npos) return false;
  }
  return ARun.Status == 1 && ARun.Output.compare(last, 32, "EDbfError: Invalid index file: \"") == 0 &&
         ARun.Output.size() >= tail.size() &&
         ARun.Output.compare(ARun.Output.size() - tail.size(), tail.size(), tail) == 0;
}

std::string PythonDbfRecords(const std::string& ATable) {
  return RunProgram({"/usr/bin/python3", "-B", kDbfScripts + "read_pydbf.py", ATable, "cp1251"});
}

}  // namespace

TEST(DamagedTables, RecordCountsFollowTheFile) {
  const bool pydbf = HavePythonModule("dbf");
  const struct {
    const char* What;
    DWord Count;
    bool Refused;
  } cases[] = {
      {"2^31 - 1 records on one", 0x7FFFFFFFu, false},
      {"100 records on one", 100, false},
      {"no records on one", 0, false},
      // No count of the 32-bit model: no file can reconcile it.
      {"2^32 - 1 records", 0xFFFFFFFFu, true},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"--shared", "--exclusive"}) {
      SCOPED_TRACE(std::string(c.What) + " " + mode);
      TTempDir dir;
      const std::string table = dir.File("c.dbf");
      Tool(dir.Path(), {"create", "c.dbf", "4", "NAME:C:10"});
      Tool(dir.Path(), {"append", "c.dbf", "NAME=a"});
      Patch(table, DbfHeader::RecordCount, LE32(c.Count));
      const std::string before = ReadFileBytes(table);
      std::vector<std::string> append = {"append", "c.dbf", "NAME=b"};
      if (std::string(mode) == "--exclusive") append.push_back(mode);
      if (c.Refused) {
        EXPECT_EQ(Tool(dir.Path(), append), (TRun{1, InvalidTable}));
        EXPECT_EQ(Tool(dir.Path(), {"dump", "c.dbf"}), (TRun{1, InvalidTable}));
        EXPECT_EQ(ReadFileBytes(table), before);
        continue;
      }
      // The append goes right after the last whole record; the header then
      // counts what the file holds.
      EXPECT_EQ(Tool(dir.Path(), append), (TRun{0, "2\n"}));
      const std::string after = ReadFileBytes(table);
      EXPECT_EQ(after.size(), 65u + 2 * 11 + 1);
      EXPECT_EQ(GetLE32(after.data() + DbfHeader::RecordCount), 2u);
      EXPECT_EQ(Records(Tool(dir.Path(), {"dump", "c.dbf"}).Output), " \ta\n \tb\n");
      if (pydbf) {
        EXPECT_EQ(PythonDbfRecords(table), " \ta\n \tb\n");
      }
    }
  }
}

TEST(DamagedTables, HeaderAndRecordLengthsFitTheDescriptors) {
  // Header 32 + 2 x 32 + 1 = 97 bytes, records 1 + 10 + 5 = 16.
  const struct {
    const char* What;
    std::size_t Offset;
    std::string Bytes;  // empty: the file is cut at the offset
  } cases[] = {
      {"header one byte long", DbfHeader::HeaderSize, std::string("\x62\0", 2)},
      {"header one byte short", DbfHeader::HeaderSize, std::string("\x60\0", 2)},
      {"header past the end", DbfHeader::HeaderSize, std::string("\xFF\xFF", 2)},
      {"header of 0", DbfHeader::HeaderSize, std::string("\0\0", 2)},
      {"record of 0", DbfHeader::RecordSize, std::string("\0\0", 2)},
      {"record of 1 (no field bytes)", DbfHeader::RecordSize, std::string("\x01\0", 2)},
      {"record one byte long", DbfHeader::RecordSize, std::string("\x11\0", 2)},
      {"record one byte short", DbfHeader::RecordSize, std::string("\x0F\0", 2)},
      {"file cut to 10 bytes", 10, ""},
      {"file cut inside the descriptors", 80, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempDir dir;
    const std::string table = dir.File("h.dbf");
    Tool(dir.Path(), {"create", "h.dbf", "4", "NAME:C:10", "QTY:N:5:0"});
    Tool(dir.Path(), {"append", "h.dbf", "NAME=alpha", "QTY=1"});
    ASSERT_EQ(Records(Tool(dir.Path(), {"dump", "h.dbf"}).Output), " \talpha\t1\n");
    if (c.Bytes.empty())
      WriteFileBytes(table, ReadFileBytes(table).substr(0, c.Offset));
    else
      Patch(table, c.Offset, c.Bytes);
    const std::string before = ReadFileBytes(table);
    EXPECT_EQ(Tool(dir.Path(), {"dump", "h.dbf"}), (TRun{1, InvalidTable}));
    EXPECT_EQ(Tool(dir.Path(), {"append", "h.dbf", "NAME=b"}), (TRun{1, InvalidTable}));
    EXPECT_EQ(Tool(dir.Path(), {"append", "h.dbf", "NAME=b", "--exclusive"}), (TRun{1, InvalidTable}));
    EXPECT_EQ(ReadFileBytes(table), before);
  }
}

TEST(DamagedTables, BrokenMemoBlockNumbersRaise) {
  const struct {
    const char* What;
    const char* Level;
    const char* Field;
    std::string Stored;
    std::string Shown;  // "" for an empty memo
  } cases[] = {
      {"a block past the end", "4", "NOTES:M", "    999999", "999999"},
      {"a negative block", "4", "NOTES:M", "        -5", "-5"},
      {"no number", "4", "NOTES:M", "abc       ", "abc"},
      {"a block in the header", "4", "NOTES:M", "0000000003", "0000000003"},
      {"FoxPro's 0xFFFFFFFF", "25", "NOTES:M:4", "\xFF\xFF\xFF\xFF", "-1"},
      {"FoxPro block past the end", "25", "NOTES:M:4", LE32(0x7FFFFFFF), "2147483647"},
      {"a blank block number", "4", "NOTES:M", "          ", ""},
      {"block number 0", "4", "NOTES:M", "0000000000", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempDir dir;
    const std::string table = dir.File("m.dbf");
    // 64-byte blocks: blocks 1 to 7 hold the memo file's header.
    Tool(dir.Path(), {"create", "m.dbf", c.Level, "--blocksize", "64", "NAME:C:10", c.Field});
    Tool(dir.Path(), {"append", "m.dbf", "NAME=a", "NOTES=hello"});
    const std::string bytes = ReadFileBytes(table);
    Patch(table, GetLE16(bytes.data() + DbfHeader::HeaderSize) + 11, c.Stored);  // record 1's NOTES
    if (c.Shown.empty()) {
      EXPECT_EQ(Records(Tool(dir.Path(), {"dump", "m.dbf"}).Output), " \ta\t\n");
    } else {
      const TRun dump = Tool(dir.Path(), {"dump", "m.dbf"});
      EXPECT_EQ(dump.Status, 1);
      const std::string message =
          "EDbfError: Invalid memo block '" + c.Shown + "' in field \"NOTES\" of record 1.\n";
      EXPECT_EQ(dump.Output.substr(dump.Output.size() - std::min(dump.Output.size(), message.size())),
                message);
      // A pack, which copies every memo, stops at it and leaves the table.
      const std::string before = ReadFileBytes(table);
      EXPECT_EQ(Tool(dir.Path(), {"pack", "m.dbf"}), (TRun{1, message}));
      EXPECT_EQ(ReadFileBytes(table), before);
    }
    // A new memo repairs the record.
    EXPECT_EQ(Tool(dir.Path(), {"edit", "m.dbf", "1", "NOTES=fixed"}), (TRun{0, ""}));
    EXPECT_EQ(Records(Tool(dir.Path(), {"dump", "m.dbf"}).Output), " \ta\tfixed\n");
  }
}

// Broken memo block numbers of each level raise the same error through the
// engine's driver and through the dataset when the memo is read; a memo the
// dataset writes repairs the record.
TEST(DamagedTables, BrokenMemoBlocksRaiseThroughTheDatasetToo) {
  struct TDamage {
    const char* What;
    std::string Stored;  // the block number as stored in record 2 ("" when the memo file is damaged)
    std::size_t MemoSize;  // the memo file cut to this size (npos: kept)
    std::string Shown;
    Integer Record = 2;  // the first record whose memo is broken
  };
  const std::size_t kept = std::string::npos;
  for (const char* level : {"3", "4", "25"}) {
    const bool binary = std::string(level) == "25";
    auto stored = [&](const std::string& AText, DWord ABinary) {
      return binary ? LE32(ABinary) : std::string(10 - AText.size(), ' ') + AText;
    };
    const TDamage damages[] = {
        {"a block past the end", stored("999999", 999999), kept, "999999"},
        {"block 2^31 - 1", stored("2147483647", 0x7FFFFFFF), kept, "2147483647"},
        {"a negative block", stored("-5", DWord(-5)), kept, "-5"},
        {"no number", binary ? std::string("12ab") : std::string("12ab      "), kept,
         binary ? std::to_string(GetLE32("12ab")) : "12ab"},
        {"the memo file cut to 600 bytes", "", 600, binary ? "2" : "0000000002"},
        {"the memo file emptied", "", 0, binary ? "1" : "0000000001", 1},
    };
    TTempDir base;
    Tool(base.Path(), {"create", "m.dbf", level, "NAME:C:10", binary ? "NOTES:M:4" : "NOTES:M"});
    Tool(base.Path(), {"append", "m.dbf", "NAME=a", "NOTES=first"});
    Tool(base.Path(), {"append", "m.dbf", "NAME=b", "NOTES=second"});
    const std::string memoName = binary ? "m.fpt" : "m.dbt";
    const std::string table = ReadFileBytes(base.File("m.dbf")), memo = ReadFileBytes(base.File(memoName));
    const std::size_t record2Notes =
        GetLE16(table.data() + DbfHeader::HeaderSize) + GetLE16(table.data() + DbfHeader::RecordSize) + 11;
    for (const TDamage& d : damages) {
      SCOPED_TRACE(std::string("level ") + level + ", " + d.What);
      TTempDir dir;
      std::string damagedTable = table;
      if (!d.Stored.empty()) damagedTable.replace(record2Notes, d.Stored.size(), d.Stored);
      WriteFileBytes(dir.File("m.dbf"), damagedTable);
      WriteFileBytes(dir.File(memoName), d.MemoSize == kept ? memo : memo.substr(0, d.MemoSize));
      const std::string message = "Invalid memo block '" + d.Shown + "' in field \"NOTES\" of record " +
                                  std::to_string(d.Record) + ".";
      const TRun dump = Tool(dir.Path(), {"dump", "m.dbf"});
      EXPECT_EQ(dump.Status, 1);
      EXPECT_NE(dump.Output.find("EDbfError: " + message), std::string::npos) << dump.Output;
      TOwned<TxDbf> dbf(new TxDbf(nullptr));
      dbf->SetTableName(dir.File("m.dbf"));
      dbf->Open();
      dbf->SetRecNoValue(d.Record);
      TField* notes = dbf->FieldByName("NOTES");
      std::string raised;
      try {
        notes->AsString();
      } catch (const RaisedException& e) {
        raised = std::string(e.Object()->ClassName()) + ": " + e.Object()->Message();
      }
      EXPECT_EQ(raised, "EDbfError: " + message);
      dbf->Edit();
      notes->SetAsString("fixed");
      dbf->Post();
      dbf->Close();
      dbf->Open();
      dbf->SetRecNoValue(d.Record);
      EXPECT_EQ(dbf->FieldByName("NOTES")->AsString(), "fixed");
    }
  }
}

TEST(DamagedIndexes, RootsAndTagTablesAreChecked) {
  // A single-key file whose root is page 0.
  {
    TTempDir dir;
    Tool(dir.Path(), {"create", "n.dbf", "4", "NAME:C:10"});
    Tool(dir.Path(), {"index", "n.dbf", "N.NDX", "NAME"});
    Tool(dir.Path(), {"append", "n.dbf", "--index", "N.NDX", "NAME=a"});
    Patch(dir.File("N.NDX"), IndexTagHeader::Root, LE32(0));
    const std::string table = ReadFileBytes(dir.File("n.dbf")), index = ReadFileBytes(dir.File("N.NDX"));
    EXPECT_TRUE(IsIndexError(Tool(dir.Path(), {"keys", "n.dbf", "N.NDX", "--index", "N.NDX"}), "N.NDX"));
    EXPECT_TRUE(IsIndexError(Tool(dir.Path(), {"append", "n.dbf", "--index", "N.NDX", "NAME=b"}), "N.NDX"));
    EXPECT_EQ(ReadFileBytes(dir.File("n.dbf")), table);
    EXPECT_EQ(ReadFileBytes(dir.File("N.NDX")), index);
  }
  // Production indexes with two tags: the tag table and the roots.
  const struct {
    const char* What;
    std::function<void(std::string&)> Damage;
  } cases[] = {
      {"root far past the end", [](std::string& F) { PutLE32(F.data() + FirstTagRoot, 0x7FFFFFF0u); }},
      {"root on its tag header", [](std::string& F) { PutLE32(F.data() + FirstTagRoot, 4); }},
      {"root in the file header", [](std::string& F) { PutLE32(F.data() + FirstTagRoot, 2); }},
      {"root on the other tag's header",
       [](std::string& F) { PutLE32(F.data() + FirstTagRoot, GetLE32(F.data() + SecondTagHeaderPage)); }},
      {"file cut before the second tag's header",
       [](std::string& F) { F.resize(BlockAt(GetLE32(F.data() + SecondTagHeaderPage))); }},
      {"tag header in the file header", [](std::string& F) { PutLE32(F.data() + SecondTagHeaderPage, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempDir dir;
    Tool(dir.Path(), {"create", "t.dbf", "4", "NAME:C:10", "CITY:C:8", "NOTES:M"});
    Tool(dir.Path(), {"index", "t.dbf", "BYNAME", "NAME"});
    Tool(dir.Path(), {"index", "t.dbf", "BYCITY", "CITY"});
    Tool(dir.Path(), {"append", "t.dbf", "NAME=a", "CITY=x", "NOTES=memo"});
    std::string mdx = ReadFileBytes(dir.File("t.mdx"));
    // The first tag's header at block 4.
    ASSERT_EQ(GetLE32(mdx.data() + MdxTagEntryAt(0) + MdxTagEntry::HeaderPage), 4u);
    c.Damage(mdx);
    WriteFileBytes(dir.File("t.mdx"), mdx);
    const std::string table = ReadFileBytes(dir.File("t.dbf"));
    EXPECT_TRUE(IsIndexError(Tool(dir.Path(), {"keys", "t.dbf", "BYNAME"}), "t.mdx"));
    EXPECT_TRUE(IsIndexError(Tool(dir.Path(), {"append", "t.dbf", "NAME=zz", "NOTES=memo"}), "t.mdx"));
    EXPECT_TRUE(IsIndexError(Tool(dir.Path(), {"dump", "t.dbf"}), "t.mdx"));
    EXPECT_EQ(ReadFileBytes(dir.File("t.dbf")), table);
    EXPECT_EQ(ReadFileBytes(dir.File("t.mdx")), mdx);
  }
}

// A table cut short under intact indexes: their entries of the records
// that are gone make them damaged, for every open that finds the header
// counting more records than the file holds (the header keeps its count
// while they are refused); nothing is written through them, and without
// them the table opens.
TEST(DamagedIndexes, ATableCutShortRefusesItsIndexes) {
  for (const std::string index : {"BYNAME", "t.ndx"}) {
    SCOPED_TRACE(index);
    const bool single = index == "t.ndx";
    const std::string file = single ? "t.ndx" : "t.mdx";
    // The driver opens a single-key file when asked.
    auto with = [&](std::vector<std::string> AArgs) {
      if (single) AArgs.insert(AArgs.begin() + 2, {"--index", "t.ndx"});
      return AArgs;
    };
    TTempDir dir;
    Tool(dir.Path(), {"create", "t.dbf", "4", "NAME:C:10"});
    Tool(dir.Path(), {"index", "t.dbf", index, "NAME"});
    for (int i = 1; i <= 20; ++i) Tool(dir.Path(), with({"append", "t.dbf", "NAME=K" + std::to_string(i)}));
    std::string table = ReadFileBytes(dir.File("t.dbf"));
    ASSERT_EQ(GetLE32(table.data() + DbfHeader::RecordCount), 20u);
    table.resize(GetLE16(table.data() + DbfHeader::HeaderSize) + 10 * GetLE16(table.data() + DbfHeader::RecordSize));
    WriteFileBytes(dir.File("t.dbf"), table);
    const std::string indexBytes = ReadFileBytes(dir.File(file));
    for (const std::vector<std::string>& args :
         {with({"keys", "t.dbf", index}), with({"append", "t.dbf", "NAME=K99"}),
          with({"append", "t.dbf", "NAME=K99", "--exclusive"}), with({"dump", "t.dbf"}), with({"check", "t.dbf"})}) {
      SCOPED_TRACE(args[0]);
      EXPECT_TRUE(IsIndexError(Tool(dir.Path(), args), file));
      // A single-key file is opened after the table, whose open may have put
      // the end marker after its last record.
      const std::string after = ReadFileBytes(dir.File("t.dbf"));
      EXPECT_EQ(after.substr(0, table.size()), table);
      const std::string rest = after.substr(table.size());
      EXPECT_TRUE(rest.empty() || (single && rest == "\x1A")) << rest.size();
      EXPECT_EQ(ReadFileBytes(dir.File(file)), indexBytes);
    }
    std::remove(dir.File(file).c_str());
    EXPECT_EQ(Tool(dir.Path(), {"append", "t.dbf", "NAME=K99"}), (TRun{0, "11\n"}));
  }
}

TEST(DamagedIndexes, WalksOverEntriesOfNoRecordStop) {
  const struct {
    const char* What;
    std::function<void(std::string&)> Damage;
  } cases[] = {
      // The header, the pages before the root and the root cut after a
      // count of two.
      {"page cut after its count",
       [](std::string& F) {
         const std::size_t root = BlockAt(GetLE32(F.data() + IndexTagHeader::Root));
         F = F.substr(0, root) + std::string("\x02\0\0\0", 4);
       }},
      // The same inside the file: two equal entries naming record 0.
      {"leaf of two entries of record 0",
       [](std::string& F) {
         const std::size_t root = BlockAt(GetLE32(F.data() + IndexTagHeader::Root));
         std::fill(F.begin() + root, F.begin() + root + NdxPageSize, '\0');
         PutLE32(F.data() + root + NdxPageLayout::Count, 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempDir dir;
    Tool(dir.Path(), {"create", "t.dbf", "4", "NAME:C:10"});
    for (const char* name : {"f", "e", "d", "c", "b", "a"})
      Tool(dir.Path(), {"append", "t.dbf", std::string("NAME=") + name});
    Tool(dir.Path(), {"index", "t.dbf", "t.ndx", "NAME"});
    std::string ndx = ReadFileBytes(dir.File("t.ndx"));
    // The root: the last page.
    ASSERT_EQ(BlockAt(GetLE32(ndx.data() + IndexTagHeader::Root)) + NdxPageSize, ndx.size());
    c.Damage(ndx);
    WriteFileBytes(dir.File("t.ndx"), ndx);
    EXPECT_TRUE(IsIndexError(Tool(dir.Path(), {"keys", "t.dbf", "t.ndx", "--index", "t.ndx"}), "t.ndx"));
    EXPECT_TRUE(IsIndexError(Tool(dir.Path(), {"check", "t.dbf", "--index", "t.ndx"}), "t.ndx"));
  }
}

// A leaf entry naming a record past the table's records (one past the
// last, or a record number with a bit flipped) is damage the walk reports as
// it reports the others: a walk that went on would hide records, and the
// edits made after it would go on writing into the index.  The driver's
// check names the entry.
TEST(DamagedIndexes, WalksOverEntriesPastTheRecordsStop) {
  for (const std::string index : {"BYNAME", "t.ndx"}) {
    const bool single = index == "t.ndx";
    const std::string file = single ? "t.ndx" : "t.mdx";
    auto with = [&](std::vector<std::string> AArgs) {
      if (single) AArgs.insert(AArgs.begin() + 2, {"--index", "t.ndx"});
      return AArgs;
    };
    for (const bool flip : {false, true}) {
      SCOPED_TRACE(index + (flip ? ", a bit flipped" : ", one past the last"));
      TTempDir dir;
      Tool(dir.Path(), {"create", "t.dbf", "4", "NAME:C:10"});
      Tool(dir.Path(), {"index", "t.dbf", index, "NAME"});
      for (const char* name : {"f", "e", "d", "c", "b", "a"})
        Tool(dir.Path(), with({"append", "t.dbf", std::string("NAME=") + name}));
      std::string bytes = ReadFileBytes(dir.File(file));
      // The tag's header and root: a leaf, where six keys fit.  The third
      // entry ("c") names record 4.
      const std::size_t header = single ? 0 : BlockAt(4);
      const std::size_t root = BlockAt(GetLE32(bytes.data() + header + IndexTagHeader::Root));
      const std::size_t entrySize = GetLE16(bytes.data() + header + IndexTagHeader::EntrySize);
      const std::size_t recNoAt = root + 2 * entrySize +
                                  (single ? NdxPageLayout::HeaderSize + NdxPageLayout::EntryRecNo
                                          : MdxPageLayout::HeaderSize + MdxPageLayout::EntryRef);
      ASSERT_EQ(GetLE32(bytes.data() + recNoAt), 4u);
      const DWord damaged = flip ? 4u ^ (1u << 26) : 7u;
      PutLE32(bytes.data() + recNoAt, damaged);
      WriteFileBytes(dir.File(file), bytes);
      const std::string table = ReadFileBytes(dir.File("t.dbf"));
      // The walk checks the tree as a whole before its first step.
      const TRun keys = Tool(dir.Path(), with({"keys", "t.dbf", index}));
      const std::size_t error = std::min(keys.Output.find("EDbfError"), keys.Output.size());
      EXPECT_EQ(keys.Output.substr(0, error), "");
      EXPECT_TRUE(IsIndexError(TRun{keys.Status, keys.Output.substr(error)}, file)) << keys;
      const TRun check = Tool(dir.Path(), with({"check", "t.dbf"}));
      EXPECT_EQ(check.Status, 1);
      EXPECT_NE(check.Output.find("record " + std::to_string(damaged) + " beyond the table"), std::string::npos)
          << check.Output;
      // The dataset walks the index as it shows the first records.
      TOwned<TxDbf> dbf(new TxDbf(nullptr));
      dbf->SetTableName(dir.File("t.dbf"));
      std::string raised;
      if (single) {
        dbf->Open();
        dbf->OpenIndexFile("t.ndx");
        raised = Raised([&] { dbf->SetIndexName("t.ndx"); });
      } else {
        dbf->SetIndexName(index);
        raised = Raised([&] { dbf->Open(); });
      }
      EXPECT_EQ(raised, "EDbfError: Invalid index file: \"" + dir.File(file) + "\".");
      dbf.reset();
      EXPECT_EQ(ReadFileBytes(dir.File("t.dbf")), table);
      EXPECT_EQ(ReadFileBytes(dir.File(file)), bytes);
    }
  }
}

namespace {

// One header field: its offset, width in bytes, byte order, and the value
// that lies one past the file (0 for fields that address nothing in it).
struct THeaderField {
  std::string Name;
  std::size_t Offset;
  int Width;
  bool BigEndian;
  QWord Past = 0;
};

// A table of one level with its memo file, its production index (not for
// FoxPro) and a single-key file, and what the driver shows of it before and
// after an append.
struct TFixture {
  std::string Level;
  std::map<std::string, std::string> Files;
  std::vector<std::string> Indexes;
  std::string Dump, DumpAfter;
  std::map<std::string, std::string> Keys, KeysAfter;
  // What the dataset shows of the table before and after its own append.
  std::string View, ViewAfter;
};

const std::vector<std::string> AppendNew = {
    "append", "t.dbf", "--index", "t.ndx", "NAME=bravo", "QTY=9", "BORN=20240101", "NOTES=new memo"};

void WriteFiles(const std::string& ADir, const std::map<std::string, std::string>& AFiles) {
  for (const auto& [name, bytes] : AFiles) WriteFileBytes(ADir + "/" + name, bytes);
}

// The engine's errors that say what is wrong.
bool IsClearMessage(const std::string& AMessage) {
  for (const char* known : {"Invalid DBF file.", "Invalid index file: ", "Invalid memo block ",
                            "Error while writing occurred.", "Index based on unknown field ", "no index "})
    if (AMessage.rfind(known, 0) == 0) return true;
  return false;
}

// An error of the engine or of the driver that says what is wrong (the
// driver's error comes after whatever it had printed).
bool IsClearError(const TRun& ARun) {
  if (ARun.Status != 1) return false;
  for (const char* kind : {"EDbfError: ", "EDbfWriteError: ", "Exception: "})
    for (std::size_t at = ARun.Output.find(kind); at != std::string::npos; at = ARun.Output.find(kind, at + 1))
      if (IsClearMessage(ARun.Output.substr(at + std::strlen(kind)))) return true;
  return false;
}

// What the dataset shows of its table: every record's fields in physical
// order, then the names in the order of each index.
std::string DatasetView(TxDbf* ADbf, const std::vector<std::string>& AIndexes) {
  std::string view;
  ADbf->SetIndexName("");
  for (ADbf->First(); !ADbf->Eof(); ADbf->Next()) {
    for (Integer i = 0; i < ADbf->FieldCount(); ++i) view += "\t" + ADbf->Fields()->Fields(i)->AsString();
    view += "\n";
  }
  for (const std::string& index : AIndexes) {
    ADbf->SetIndexName(index);
    // An index the table did not open selects physical order: as the
    // driver's "no index", the index is not there to show.
    if (ADbf->IndexName().empty()) RaiseNew<Exception>("no index " + index);
    view += index + ":";
    for (ADbf->First(); !ADbf->Eof(); ADbf->Next()) view += " " + ADbf->FieldByName("NAME")->AsString();
    view += "\n";
  }
  ADbf->SetIndexName("");
  return view;
}

// The dataset over the files of the folder: it reads them (AView), appends
// a record and reads them again (AViewAfter).  "" when each step gave the
// right data or a clear error, else what went wrong.
std::string UseFilesInTheDataset(const std::string& ADir, const TFixture& AFixture, std::string* AView,
                                 std::string* AViewAfter, bool* AAppended = nullptr) {
  std::string problems;
  auto step = [&](const std::string& AStep, const std::function<void()>& AAction) {
    try {
      AAction();
      return true;
    } catch (const RaisedException& e) {
      if (!IsClearMessage(e.Object()->Message()))
        problems += AStep + " raised " + e.Object()->ClassName() + ": " + e.Object()->Message() + "\n";
    } catch (const std::exception& e) {
      problems += AStep + " threw " + e.what() + "\n";
    }
    return false;
  };
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(ADir);
  dbf->SetTableName("t.dbf");
  auto read = [&](const std::string& AStep, std::string* AOut, const std::string& ARight) {
    step(AStep, [&] {
      const std::string view = DatasetView(dbf.get(), AFixture.Indexes);
      if (AOut) *AOut = view;
      else if (view != ARight) problems += AStep + " showed\n" + view;
    });
  };
  if (!step("open", [&] {
        dbf->Open();
        dbf->OpenIndexFile("t.ndx");
      }))
    return problems;
  read("read", AView, AFixture.View);
  const bool appended = step("append", [&] {
    dbf->Append();
    dbf->FieldByName("NAME")->SetAsString("bravo");
    dbf->FieldByName("QTY")->SetAsInteger(9);
    dbf->FieldByName("BORN")->SetAsDateTime(EncodeDate(2024, 1, 1));
    dbf->FieldByName("NOTES")->SetAsString("new memo");
    dbf->Post();
  });
  if (AAppended) *AAppended = appended;
  if (appended) read("read after the append", AViewAfter, AFixture.ViewAfter);
  else if (dbf->State() == dsInsert) dbf->Cancel();
  step("close", [&] { dbf->Close(); });
  return problems;
}

TFixture MakeFixture(const std::string& ALevel) {
  auto Tool = ToolHere;
  TFixture f;
  f.Level = ALevel;
  TTempDir dir;
  Tool(dir.Path(), {"create", "t.dbf", ALevel, "NAME:C:10", "QTY:N:5:0", "BORN:D", "NOTES:M"});
  if (ALevel != "25") {
    Tool(dir.Path(), {"index", "t.dbf", "BYNAME", "NAME"});
    f.Indexes.push_back("BYNAME");
  }
  Tool(dir.Path(), {"index", "t.dbf", "t.ndx", "NAME"});
  f.Indexes.push_back("t.ndx");
  const char* names[] = {"delta", "alpha", "charlie"};
  for (int i = 0; i < 3; ++i)
    Tool(dir.Path(), {"append", "t.dbf", "--index", "t.ndx", std::string("NAME=") + names[i],
                      "QTY=" + std::to_string(i + 1), "BORN=2020010" + std::to_string(i + 1),
                      std::string("NOTES=memo of ") + names[i]});
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    f.Files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
  {
    TTempDir copy;
    WriteFiles(copy.Path(), f.Files);
    const std::string problems = UseFilesInTheDataset(copy.Path(), f, &f.View, &f.ViewAfter);
    EXPECT_EQ(problems, "") << "level " << ALevel;
  }
  auto show = [&](std::string& ADump, std::map<std::string, std::string>& AKeys) {
    ADump = Records(Tool(dir.Path(), {"dump", "t.dbf", "--index", "t.ndx"}).Output);
    for (const std::string& index : f.Indexes)
      AKeys[index] = Tool(dir.Path(), {"keys", "t.dbf", index, "--index", "t.ndx"}).Output;
  };
  show(f.Dump, f.Keys);
  Tool(dir.Path(), AppendNew);
  show(f.DumpAfter, f.KeysAfter);
  return f;
}

// The fields of each kind of file of the fixture, at their offsets in it.
std::vector<std::pair<std::string, THeaderField>> SweptFields(const TFixture& AFixture) {
  std::vector<std::pair<std::string, THeaderField>> fields;
  const std::string& dbf = AFixture.Files.at("t.dbf");
  namespace H = DbfHeader;
  namespace T = IndexTagHeader;
  const QWord records = (dbf.size() - GetLE16(dbf.data() + H::HeaderSize)) / GetLE16(dbf.data() + H::RecordSize);
  const bool vii = AFixture.Level == "7", fox = AFixture.Level == "25";
  // The first field descriptor, its size and the offsets in it.
  const std::size_t d = vii ? H::FixedSize7 : H::FixedSize;
  const std::size_t size = vii ? Dbf7Descriptor::Size : DbfDescriptor::Size;
  const std::size_t type = vii ? Dbf7Descriptor::Type : DbfDescriptor::Type;
  const std::size_t length = vii ? Dbf7Descriptor::Length : DbfDescriptor::Length;
  const std::size_t decimals = vii ? Dbf7Descriptor::Decimals : DbfDescriptor::Decimals;
  const std::size_t language = vii ? H::LanguageName : H::LanguageId;
  for (const THeaderField& f : std::vector<THeaderField>{
           {"version", H::Version, 1, false},
           {"year", H::UpdateDate, 1, false},
           {"month", H::UpdateDate + 1, 1, false},
           {"day", H::UpdateDate + 2, 1, false},
           {"record count", H::RecordCount, 4, false, records + 1},
           {"header size", H::HeaderSize, 2, false, dbf.size() + 1},
           {"record size", H::RecordSize, 2, false, dbf.size() + 1},
           {"change mark", H::ChangeMark, 1, false},
           {"production index flag", H::ProductionIndex, 1, false},
           {vii ? "driver name" : "language", language, 1, false},
           {"first field's type", d + type, 1, false},
           {"first field's length", d + length, 1, false},
           {"first field's decimals", d + decimals, 1, false},
           {"second field's decimals", d + size + decimals, 1, false},
       })
    fields.push_back({"t.dbf", f});
  if (AFixture.Level != "7") {
    const std::string memo = fox ? "t.fpt" : "t.dbt";
    const QWord blocks = AFixture.Files.at(memo).size() / 512 + 1;
    const QWord past = AFixture.Files.at(memo).size() + 1;
    const std::size_t next = fox ? FptHeader::NextFreeBlock : DbtHeader::NextFreeBlock;
    fields.push_back({memo, {"next free block", next, 4, fox, blocks}});
    fields.push_back({memo, fox ? THeaderField{"block length", FptHeader::BlockLength, 2, true, past}
                                : THeaderField{"block length", DbtHeader::BlockLength, 2, false, past}});
    if (!fox) fields.push_back({memo, {"version", DbtHeader::Version, 1, false}});
  }
  if (AFixture.Level == "4") {
    namespace M = MdxHeader;
    namespace E = MdxTagEntry;
    const std::string& mdx = AFixture.Files.at("t.mdx");
    const QWord blocks = mdx.size() / IndexBlockSize + 1;
    const std::size_t tag = MdxTagEntryAt(0), tail = tag + MdxTag4Tail;
    const std::size_t header = BlockAt(GetLE32(mdx.data() + tag + E::HeaderPage));
    for (const THeaderField& f : std::vector<THeaderField>{
             {"version", M::Version, 1, false},
             {"creation year", M::CreateDate, 1, false},
             {"name", M::DbfName, 1, false},
             {"blocks per page", M::BlocksPerPage, 2, false},
             {"page size", M::PageSize, 2, false},
             {"production flag", M::Production, 1, false},
             {"tag table size", M::TagTableSize, 1, false},
             {"tag entry length", M::TagEntryLength, 1, false},
             {"tags in use", M::TagsInUse, 2, false},
             {"language", M::LanguageId, 1, false},
             {"next free block", M::NextFreeBlock, 4, false, blocks},
             {"update year", M::UpdateDate, 1, false},
             {"tag table mark", M::TagTableMark, 1, false},
             {"tag header page", tag + E::HeaderPage, 4, false, blocks},
             {"tag name", tag + E::Name, 1, false},
             {"tag key format", tail + E::KeyFormat, 1, false},
             {"tag thread", tail + E::ThreadLeft, 1, false},
             {"tag reserved byte", tail + E::Reserved, 1, false},
             {"tag key type", tail + E::KeyType, 1, false},
             {"root page", header + T::Root, 4, false, blocks},
             {"tag blocks", header + T::Blocks, 4, false, blocks},
             {"key flags", header + T::KeyFlags, 1, false},
             {"key type", header + T::KeyType, 1, false},
             {"single-key mark", header + T::NdxMark, 2, false},
             {"key length", header + T::KeyLength, 2, false},
             {"entries per page", header + T::MaxEntries, 2, false},
             {"numeric key word", header + T::NumericKey, 2, false},
             {"entry size", header + T::EntrySize, 2, false},
             {"entry size high word", header + T::EntrySizeHigh, 2, false},
             {"unique byte", header + T::UniqueMode, 1, false},
             {"key expression", header + T::Expression, 1, false},
         })
      fields.push_back({"t.mdx", f});
  }
  if (AFixture.Level == "4" || fox) {
    const QWord blocks = AFixture.Files.at("t.ndx").size() / IndexBlockSize + 1;
    for (const THeaderField& f : std::vector<THeaderField>{
             {"root page", T::Root, 4, false, blocks},
             {"blocks in use", T::Blocks, 4, false, blocks},
             {"key flags", T::KeyFlags, 1, false},
             {"key type", T::KeyType, 1, false},
             {"single-key mark", T::NdxMark, 2, false},
             {"key length", T::KeyLength, 2, false},
             {"entries per page", T::MaxEntries, 2, false},
             {"numeric key word", T::NumericKey, 2, false},
             {"entry size", T::EntrySize, 2, false},
             {"unique byte", T::UniqueMode, 1, false},
             {"key expression", T::Expression, 1, false},
         })
      fields.push_back({"t.ndx", f});
  }
  return fields;
}

// The fixture's files with the field set to the value.
std::map<std::string, std::string> DamagedFiles(const TFixture& AFixture, const std::string& AFile,
                                                const THeaderField& AField, QWord AValue) {
  std::map<std::string, std::string> files = AFixture.Files;
  std::string& bytes = files[AFile];
  for (int i = 0; i < AField.Width; ++i) {
    const int shift = 8 * (AField.BigEndian ? AField.Width - 1 - i : i);
    bytes[AField.Offset + static_cast<std::size_t>(i)] = static_cast<char>((AValue >> shift) & 0xFF);
  }
  return files;
}

// A refused append leaves the table and its indexes as long as they were (a
// memo written before the refusal may stay behind in the memo file).
std::string GrownByARefusedAppend(const TTempDir& ADir, const std::map<std::string, std::string>& AFiles) {
  std::string problems;
  for (const auto& [name, original] : AFiles)
    if (name != "t.dbt" && name != "t.fpt" && ReadFileBytes(ADir.File(name)).size() > original.size())
      problems += "the refused append grew " + name + "\n";
  return problems;
}

// The dataset over the damaged files: the same steps as the driver's.
std::string UseDamagedFilesInTheDataset(const TFixture& AFixture, const std::map<std::string, std::string>& AFiles) {
  TTempDir dir;
  WriteFiles(dir.Path(), AFiles);
  bool appended = false;
  std::string problems = UseFilesInTheDataset(dir.Path(), AFixture, nullptr, nullptr, &appended);
  if (!appended) problems += GrownByARefusedAppend(dir, AFiles);
  return problems;
}

// Runs the driver over the damaged files: reading, each index, an append
// and reading again.  "" when every step gave the right data or a clear
// error, else what went wrong.  The sweep runs the driver's commands some
// 2 400 times: in this process, whose leak check covers them too.
std::string UseDamagedFiles(const TFixture& AFixture, const std::map<std::string, std::string>& AFiles) {
  auto Tool = ToolHere;
  TTempDir dir;
  const std::map<std::string, std::string>& files = AFiles;
  WriteFiles(dir.Path(), files);
  std::string problems;
  auto expect = [&](const std::string& AStep, const TRun& ARun, const std::string& ARight, bool ARecords) {
    if (ARun.Status == 0 && (ARecords ? Records(ARun.Output) : ARun.Output) == ARight) return true;
    if (!IsClearError(ARun))
      problems += AStep + " gave " + std::to_string(ARun.Status) + ": " + ARun.Output + "\n";
    return false;
  };
  auto readAll = [&](const std::string& ADump, const std::map<std::string, std::string>& AKeys) {
    expect("dump", Tool(dir.Path(), {"dump", "t.dbf", "--index", "t.ndx"}), ADump, true);
    for (const std::string& index : AFixture.Indexes)
      expect("keys " + index, Tool(dir.Path(), {"keys", "t.dbf", index, "--index", "t.ndx"}), AKeys.at(index),
             false);
  };
  readAll(AFixture.Dump, AFixture.Keys);
  const TRun append = Tool(dir.Path(), AppendNew);
  if (append.Status == 0) {
    readAll(AFixture.DumpAfter, AFixture.KeysAfter);
  } else if (!IsClearError(append)) {
    problems += "append gave " + std::to_string(append.Status) + ": " + append.Output + "\n";
  } else {
    problems += GrownByARefusedAppend(dir, files);
  }
  return problems;
}

}  // namespace

TEST(DamagedFiles, EveryHeaderFieldSwept) {
  struct TCase {
    const TFixture* Fixture;
    std::string File;
    THeaderField Field;
    std::string Value;
    QWord Number;
  };
  std::vector<TFixture> fixtures;
  for (const char* level : {"3", "4", "7", "25"}) fixtures.push_back(MakeFixture(level));
  std::vector<TCase> cases;
  for (const TFixture& fixture : fixtures) {
    for (const auto& [file, field] : SweptFields(fixture)) {
      cases.push_back({&fixture, file, field, "0", 0});
      cases.push_back({&fixture, file, field, "its maximum", (QWord(1) << (8 * field.Width)) - 1});
      if (field.Past != 0) cases.push_back({&fixture, file, field, "one past the file", field.Past});
    }
  }
  auto filesOf = [](const TCase& C) { return DamagedFiles(*C.Fixture, C.File, C.Field, C.Number); };
  // The driver's commands and the dataset, one case after the other in this
  // process (the commands name their files relative to the case's folder).
  for (const TCase& c : cases) {
    const std::string what =
        "level " + c.Fixture->Level + ", " + c.File + " " + c.Field.Name + " set to " + c.Value;
    EXPECT_EQ(UseDamagedFiles(*c.Fixture, filesOf(c)), "") << what << " (driver)";
    EXPECT_EQ(UseDamagedFilesInTheDataset(*c.Fixture, filesOf(c)), "") << what << " (dataset)";
  }
  EXPECT_GT(cases.size(), 250u);
}

namespace {

// A single-key index as another program writes one from the format's
// description: a 512-byte header (root, next free page, key length, keys a
// page, numeric flag, entry size, unique flag, expression), then 512-byte
// pages of a count and entries of a lower page, a record number and the
// key; an inner page holds one pointer more than its count, each entry
// keyed by the last key of its subtree.  APerPage entries a page make a
// deep tree of few records.
std::string MakeNdxImage(const std::string& AExpression, std::vector<std::pair<std::string, DWord>> AEntries,
                         int AKeyLength, bool ANumeric, int APerPage) {
  const int entrySize = (AKeyLength + 8 + 3) & ~3;
  std::vector<std::string> pages(1);  // page 0 is the header
  auto page = [&](const std::vector<std::tuple<DWord, DWord, std::string>>& AItems, int ACount) {
    std::string p(NdxPageSize, '\0');
    PutLE32(p.data(), static_cast<DWord>(ACount));
    for (std::size_t i = 0; i < AItems.size(); ++i) {
      char* e = p.data() + NdxPageLayout::HeaderSize + i * static_cast<std::size_t>(entrySize);
      PutLE32(e + NdxPageLayout::EntryLowerPage, std::get<0>(AItems[i]));
      PutLE32(e + NdxPageLayout::EntryRecNo, std::get<1>(AItems[i]));
      std::memcpy(e + NdxPageLayout::EntryHeaderSize, std::get<2>(AItems[i]).data(), std::get<2>(AItems[i]).size());
    }
    pages.push_back(p);
    return static_cast<DWord>(pages.size() - 1);
  };
  std::vector<std::pair<DWord, std::string>> level;  // page, last key
  for (std::size_t i = 0; i < AEntries.size(); i += static_cast<std::size_t>(APerPage)) {
    std::vector<std::tuple<DWord, DWord, std::string>> items;
    for (std::size_t j = i; j < std::min(AEntries.size(), i + APerPage); ++j)
      items.emplace_back(0, AEntries[j].second, AEntries[j].first);
    level.emplace_back(page(items, static_cast<int>(items.size())), std::get<2>(items.back()));
  }
  while (level.size() > 1) {
    std::vector<std::pair<DWord, std::string>> up;
    for (std::size_t i = 0; i < level.size(); i += static_cast<std::size_t>(APerPage) + 1) {
      std::vector<std::tuple<DWord, DWord, std::string>> items;
      for (std::size_t j = i; j < std::min(level.size(), i + APerPage + 1); ++j)
        items.emplace_back(level[j].first, 0, level[j].second);
      up.emplace_back(page(items, static_cast<int>(items.size()) - 1), std::get<2>(items.back()));
    }
    level = up;
  }
  std::string& h = pages[0];
  h.assign(NdxPageSize, '\0');
  namespace T = IndexTagHeader;
  PutLE32(h.data() + T::Root, level[0].first);
  PutLE32(h.data() + T::Blocks, static_cast<DWord>(pages.size()));
  PutLE16(h.data() + T::KeyLength, static_cast<Word>(AKeyLength));
  PutLE16(h.data() + T::MaxEntries, static_cast<Word>((NdxPageSize - NdxPageLayout::HeaderSize) / entrySize));
  PutLE16(h.data() + T::NumericKey, ANumeric ? 1 : 0);
  PutLE16(h.data() + T::EntrySize, static_cast<Word>(entrySize));
  std::memcpy(h.data() + T::Expression, AExpression.data(), AExpression.size());
  std::string file;
  for (const std::string& p : pages) file += p;
  return file;
}

}  // namespace

// The damages whole-tree checks find in ".mdx" files, applied to single-key
// files that another program wrote (a text key and a number key, trees of
// three levels): each raises "Invalid index file" at the check and at a
// walk, also after an append; the file undamaged, or with a unique flag
// set on its distinct keys, is whole.
TEST(DamagedIndexes, SingleKeyFilesOfOtherProgramsAreCheckedAsAWhole) {
  constexpr int Records = 60;
  TTempDir dir;
  std::vector<std::string> records;
  std::vector<std::pair<std::string, DWord>> byName, byId;
  for (int i = 1; i <= Records; ++i) {
    std::string name = "k" + std::to_string(100 + (i * 37) % Records).substr(1);
    name.resize(10, ' ');
    std::string id = std::to_string(i);
    id.insert(0, 6 - id.size(), ' ');
    records.push_back(" " + id + name);
    byName.emplace_back(name, static_cast<DWord>(i));
    std::string key(8, '\0');
    const double value = i;
    std::memcpy(key.data(), &value, sizeof value);
    byId.emplace_back(key, static_cast<DWord>(i));
  }
  std::sort(byName.begin(), byName.end());
  const std::string table = MakeDbfImage(0x03, 0, {{"ID", 'N', 6}, {"NAME", 'C', 10}}, records);
  const std::map<std::string, std::string> files = {{"t.ndx", MakeNdxImage("NAME", byName, 10, false, 4)},
                                                    {"n.ndx", MakeNdxImage("ID", byId, 8, true, 4)}};
  struct TImage {
    std::string& B;
    DWord Get(std::size_t A) const { return GetLE32(B.data() + A); }
    void Put(std::size_t A, DWord V) { PutLE32(B.data() + A, V); }
    DWord Root() const { return Get(IndexTagHeader::Root); }
    std::size_t Ref(DWord APage, DWord AEntry) const {
      return BlockAt(APage) + NdxPageLayout::HeaderSize + AEntry * GetLE16(B.data() + IndexTagHeader::EntrySize);
    }
    DWord Child(DWord APage, DWord AEntry) const { return Get(Ref(APage, AEntry)); }
    DWord Count(DWord APage) const { return Get(BlockAt(APage)); }
    DWord Inner() const { return Child(Root(), 1); }
    DWord Leaf() const { return Child(Inner(), 1); }
  };
  const std::vector<std::pair<const char*, std::function<void(TImage&)>>> damages = {
      {"the root's count lowered", [](TImage& M) { M.Put(BlockAt(M.Root()), M.Count(M.Root()) - 1); }},
      {"the root's count zeroed", [](TImage& M) { M.Put(BlockAt(M.Root()), 0); }},
      {"an inner page's count lowered", [](TImage& M) { M.Put(BlockAt(M.Inner()), M.Count(M.Inner()) - 1); }},
      {"an inner page's count zeroed", [](TImage& M) { M.Put(BlockAt(M.Inner()), 0); }},
      {"a leaf's count raised", [](TImage& M) { M.Put(BlockAt(M.Leaf()), M.Count(M.Leaf()) + 1); }},
      {"the root moved to a leaf", [](TImage& M) { M.Put(IndexTagHeader::Root, M.Leaf()); }},
      {"the root moved to an inner page", [](TImage& M) { M.Put(IndexTagHeader::Root, M.Inner()); }},
      {"a page named twice in the root", [](TImage& M) { M.Put(M.Ref(M.Root(), 1), M.Child(M.Root(), 0)); }},
      {"a child naming its parent", [](TImage& M) { M.Put(M.Ref(M.Root(), 1), M.Root()); }},
      {"an inner page naming its sibling", [](TImage& M) { M.Put(M.Ref(M.Root(), 0), M.Inner()); }},
      {"the root's last pointer zeroed", [](TImage& M) { M.Put(M.Ref(M.Root(), M.Count(M.Root())), 0); }},
  };
  auto raises = [](const TRun& ARun) {
    return ARun.Status == 1 && ARun.Output.find("Invalid index file") != std::string::npos;
  };
  for (const auto& entry : files) {
    const std::string& file = entry.first;
    const std::string& pristine = entry.second;
    auto put = [&](const std::string& AIndex) {
      WriteFileBytes(dir.File("t.dbf"), table);
      WriteFileBytes(dir.File(file), AIndex);
    };
    put(pristine);
    EXPECT_EQ(ToolHere(dir.Path(), {"check", "t.dbf", "--index", file}),
              (TRun{0, file + " ok " + std::to_string(Records) + "\n"}));
    std::string unique = pristine;
    unique[IndexTagHeader::NdxUnique] = 1;
    put(unique);
    EXPECT_EQ(ToolHere(dir.Path(), {"check", "t.dbf", "--index", file}),
              (TRun{0, file + " ok " + std::to_string(Records) + "\n"}));
    for (const auto& [what, damage] : damages) {
      SCOPED_TRACE(file + ": " + what);
      std::string damaged = pristine;
      TImage image{damaged};
      ASSERT_EQ(image.Count(image.Root()), 2u);  // three levels
      damage(image);
      put(damaged);
      EXPECT_TRUE(raises(ToolHere(dir.Path(), {"check", "t.dbf", "--index", file})));
      EXPECT_TRUE(raises(ToolHere(dir.Path(), {"keys", "t.dbf", file, "--index", file})));
      ToolHere(dir.Path(), {"append", "t.dbf", "--index", file, "ID=999", "NAME=zz"});
      EXPECT_TRUE(raises(ToolHere(dir.Path(), {"check", "t.dbf", "--index", file})));
    }
  }
}
