// Seeded damage of a production index: bit flips, 16- and 32-bit writes at
// the heads and entries of the pages of its trees, and the file cut at
// several lengths, on a table of distinct keys and one of keys several
// records hold.  Each damaged copy either raises "Invalid index file" (at
// the open or during the walk) or walks every record once under each tag (a
// unique tag: a record of each key once), forwards and backwards: none
// walks short without a word.  The damages other programs' users met are
// fixed rows; so are entries whose record number names another record (of
// the same key or another, in the same leaf or another) under every kind of
// tag, and the fuzz input whose tag pages lie far past the end of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf_tables.h"
#include "dbf_test_util.h"
#include "index_test_util.h"
#include "tests/support/paths.h"

namespace {

// A tag of a test table, and the key of record n as the test knows it:
// records of equal keys have equal strings.
struct TTagShape {
  const char* Name;
  const char* Expression;
  TIndexOptions Options;
  std::function<std::string(Integer)> Key;
  bool Unique() const { return Options.Contains(ixUnique); }
};

// A table t.dbf of ID N(8) and what Fill puts in, with its production index.
struct TTableShape {
  const char* What;
  Integer Records;
  std::vector<TFieldSpec> Fields;
  std::function<void(TDbfFile*, Byte*, Integer)> Fill;
  std::vector<TTagShape> Tags;
  // The tags are rebuilt into full pages once the records are in (else
  // they are the pages the appends split).
  bool Rebuilt = false;
};

std::string NameOf(Integer ARecNo) { return "n" + std::to_string((ARecNo * 7919) % 1000); }

// 500 records in an order of names unlike their physical order, each key
// once: the tags BYNAME (NAME) and BYID (ID, decimal keys).
const TTableShape& DistinctKeys() {
  static const TTableShape shape{
      "distinct keys",
      500,
      {{"NAME", 'C', 20}},
      [](TDbfFile* ATable, Byte* ARecord, Integer ARecNo) { SetText(ATable, ARecord, "NAME", NameOf(ARecNo)); },
      {{"BYNAME", "NAME", {}, NameOf}, {"BYID", "ID", {}, [](Integer ARecNo) { return std::to_string(ARecNo); }}}};
  return shape;
}

// 600 records whose keys several records hold each: 200 names, 100
// numbers, 120 dates (keyed as DTOS, the engine makes no date tags) and 200
// keys of an expression over a name and a number, three to six records a
// key.
std::string DupName(Integer ARecNo) { return "n" + std::to_string((ARecNo * 7) % 200); }
Integer DupGroup(Integer ARecNo) { return ARecNo % 100; }
// 2020-01-01 and the 119 days after it.
std::string DupDate(Integer ARecNo) {
  Integer day = ARecNo % 120, month = 1;
  for (const Integer days : {31, 29, 31, 30}) {
    if (day < days) break;
    day -= days;
    ++month;
  }
  char text[9];
  std::snprintf(text, sizeof text, "2020%02d%02d", static_cast<int>(month), static_cast<int>(day + 1));
  return text;
}
std::string DupGroupKey(Integer ARecNo) { return std::to_string(DupGroup(ARecNo)); }
std::string DupNameGroup(Integer ARecNo) { return DupName(ARecNo) + "/" + DupGroupKey(ARecNo); }

const TTableShape& DuplicateKeys() {
  static const TTableShape shape{"duplicate keys",
                               600,
                               {{"NAME", 'C', 20}, {"GRP", 'N', 4}, {"BORN", 'D', 8}},
                               [](TDbfFile* ATable, Byte* ARecord, Integer ARecNo) {
                                 SetText(ATable, ARecord, "NAME", DupName(ARecNo));
                                 SetNumber(ATable, ARecord, "GRP", DupGroup(ARecNo));
                                 const std::string born = DupDate(ARecNo);
                                 std::memcpy(ARecord + ATable->GetFieldInfo("BORN")->Offset, born.data(), born.size());
                               },
                               {{"NAME", "NAME", {}, DupName},
                                {"UNAME", "NAME", {ixUnique}, DupName},
                                {"DNAME", "NAME", {ixDescending}, DupName},
                                {"GRP", "GRP", {}, DupGroupKey},
                                {"UGRP", "GRP", {ixUnique}, DupGroupKey},
                                {"DUGRP", "GRP", {ixUnique, ixDescending}, DupGroupKey},
                                {"BORN", "DTOS(BORN)", {}, DupDate},
                                {"UBORN", "DTOS(BORN)", {ixUnique}, DupDate},
                                {"NAMEGRP", "UPPER(NAME)+STR(GRP,4)", {}, DupNameGroup},
                                {"UNAMEGRP", "UPPER(NAME)+STR(GRP,4)", {ixUnique}, DupNameGroup}}};
  return shape;
}

// The seeds' table of duplicate keys: its first 300 records under four of
// its tags (a walk of every tag at each of hundreds of seeds).
const TTableShape& SeededDuplicateKeys() {
  static const TTableShape shape = [] {
    TTableShape s = DuplicateKeys();
    s.Records = 300;
    s.Tags.erase(std::remove_if(s.Tags.begin(), s.Tags.end(),
                                [](const TTagShape& ATag) {
                                  for (const char* keep : {"NAME", "UNAME", "GRP", "UGRP"})
                                    if (std::strcmp(ATag.Name, keep) == 0) return false;
                                  return true;
                                }),
                 s.Tags.end());
    return s;
  }();
  return shape;
}

void MakeTable(const TTempDir& ADir, const TTableShape& AShape) {
  const std::string name = ADir.File("t.dbf");
  std::vector<TFieldSpec> fields = {{"ID", 'N', 8}};
  fields.insert(fields.end(), AShape.Fields.begin(), AShape.Fields.end());
  CreateTable(name, xBaseIV, fields, 201);
  TOwned<TDbfFile> table(OpenTableFile(name, pmExclusiveOpen));
  for (const TTagShape& tag : AShape.Tags) table->OpenIndex(tag.Name, tag.Expression, true, tag.Options);
  std::vector<Byte> record(static_cast<std::size_t>(table->RecordSize()));
  for (Integer i = 1; i <= AShape.Records; ++i) {
    table->InitRecord(record.data());
    SetNumber(table.get(), record.data(), "ID", i);
    AShape.Fill(table.get(), record.data(), i);
    table->Insert(record.data());
  }
  if (AShape.Rebuilt) table->RegenerateIndexes();
}

// The blocks of every page of the trees of the ".mdx" image (from each
// tag's root down), read as the format lays them out.
std::vector<std::size_t> TreePages(const std::string& AMdx) {
  const auto* bytes = reinterpret_cast<const Byte*>(AMdx.data());
  std::vector<std::size_t> pages;
  const Integer tags = GetLE16(bytes + MdxHeader::TagsInUse);
  for (Integer t = 0; t < tags; ++t) {
    const std::size_t header = BlockAt(GetLE32(bytes + MdxTagEntryAt(t) + MdxTagEntry::HeaderPage));
    const Integer entrySize = GetLE16(bytes + header + IndexTagHeader::EntrySize);
    const Integer maxEntries = GetLE16(bytes + header + IndexTagHeader::MaxEntries);
    std::deque<Integer> queue = {static_cast<Integer>(GetLE32(bytes + header + IndexTagHeader::Root))};
    while (!queue.empty()) {
      const Integer block = queue.front();
      queue.pop_front();
      pages.push_back(static_cast<std::size_t>(block));
      const Byte* page = bytes + BlockAt(block);
      const Integer count = GetLE16(page + MdxPageLayout::Count);
      auto ref = [&](Integer AEntry) {
        return static_cast<Integer>(GetLE32(page + MdxPageLayout::HeaderSize + AEntry * entrySize));
      };
      if (count >= maxEntries || ref(count) == 0) continue;  // a leaf
      for (Integer e = 0; e <= count; ++e) queue.push_back(ref(e));
    }
  }
  return pages;
}

// What the table shows with this index file: "raised" when the open or a
// walk raised "Invalid index file", "whole" when each tag (or the one named)
// walks every record it must show both ways, else what went wrong.  A tag
// shows each record once; a unique tag a record of each key once (which
// one of several holding the key is not fixed: after edits it need not be
// the first).
std::string Outcome(const TTempDir& ADir, const TTableShape& AShape, const std::string& AMdx,
                    TPagedFileMode AMode = pmReadOnly, const char* AOnly = nullptr) {
  WriteFileBytes(ADir.File("t.mdx"), AMdx);
  const Integer records = AShape.Records;
  try {
    TOwned<TDbfFile> table(OpenTableFile(ADir.File("t.dbf"), AMode));
    for (const TTagShape& tag : AShape.Tags) {
      if (AOnly && std::strcmp(AOnly, tag.Name) != 0) continue;
      TIndexFile* index = table->GetIndexByName(tag.Name);
      if (!index) return std::string("no tag ") + tag.Name;
      index->SelectTagByName(tag.Name);
      std::set<std::string> keys;
      for (Integer r = 1; r <= records; ++r) keys.insert(tag.Key(r));
      const auto expected = static_cast<Integer>(tag.Unique() ? keys.size() : static_cast<std::size_t>(records));
      for (bool forward : {true, false}) {
        // Each record once: a walk that shows a record twice hides another.
        std::vector<int> seen(static_cast<std::size_t>(records) + 1, 0);
        std::set<std::string> shown;
        Integer steps = 0, distinct = 0;
        if (forward) index->First(); else index->Last();
        while ((forward ? index->Next() : index->Prev()) && steps < 4 * records) {
          const Integer recNo = index->GetPhysicalRecNo();
          if (recNo < 1 || recNo > records) return "record " + std::to_string(recNo) + " walked";
          const bool fresh = tag.Unique() ? shown.insert(tag.Key(recNo)).second : true;
          distinct += seen[static_cast<std::size_t>(recNo)]++ == 0 && fresh;
          ++steps;
        }
        if (steps != expected || distinct != expected)
          return std::string(tag.Name) + (forward ? " forwards" : " backwards") + " walks " + std::to_string(distinct) +
                 (tag.Unique() ? " keys of " : " records of ") + std::to_string(expected) + " in " +
                 std::to_string(steps) + " entries";
      }
    }
  } catch (const RaisedException& e) {
    const std::string message = e.Object()->Message();
    return message.find("Invalid index file") != std::string::npos ? "raised" : "raised " + message;
  }
  return "whole";
}

bool Sound(const std::string& AOutcome) { return AOutcome == "raised" || AOutcome == "whole"; }

void Put16(std::string& AFile, std::size_t AAt, Word AValue) {
  if (AAt + 2 <= AFile.size()) PutLE16(&AFile[AAt], AValue);
}
void Put32(std::string& AFile, std::size_t AAt, DWord AValue) {
  if (AAt + 4 <= AFile.size()) PutLE32(&AFile[AAt], AValue);
}

// Entry n of the page at the block (".mdx" layout, entries of the size
// the test table's tags have).
std::size_t EntryAt(const std::string& AMdx, std::size_t ABlock, Integer AEntry) {
  const auto* bytes = reinterpret_cast<const Byte*>(AMdx.data());
  const std::size_t header = BlockAt(GetLE32(bytes + MdxTagEntryAt(0) + MdxTagEntry::HeaderPage));
  const Integer entrySize = GetLE16(bytes + header + IndexTagHeader::EntrySize);
  return BlockAt(static_cast<Int64>(ABlock)) + MdxPageLayout::HeaderSize + static_cast<std::size_t>(AEntry) * entrySize;
}

// A leaf page of the first tag's tree.
std::size_t SomeLeaf(const std::string& AMdx) {
  const auto* bytes = reinterpret_cast<const Byte*>(AMdx.data());
  for (std::size_t block : TreePages(AMdx)) {
    const Byte* page = bytes + BlockAt(static_cast<Int64>(block));
    const Integer count = GetLE16(page + MdxPageLayout::Count);
    if (count > 1 && GetLE32(bytes + EntryAt(AMdx, block, count)) == 0) return block;
  }
  return 0;
}

}  // namespace

TEST(DamagedIndexes, SeededDamageRaisesOrWalksEveryRecord) {
  // Seeds land on a table of distinct keys and on one whose keys several
  // records hold, under tags that hold every record and unique ones.
  for (const TTableShape* shape : {&DistinctKeys(), &SeededDuplicateKeys()}) {
    SCOPED_TRACE(shape->What);
    TTempDir dir;
    MakeTable(dir, *shape);
    const std::string pristine = ReadFileBytes(dir.File("t.mdx"));
    ASSERT_EQ(Outcome(dir, *shape, pristine), "whole");
    const std::vector<std::size_t> pages = TreePages(pristine);
    ASSERT_GT(pages.size(), 4u);
    const std::size_t leaf = SomeLeaf(pristine);
    ASSERT_NE(leaf, 0u);

    // The damages users met, as fixed rows.
    struct TFixed {
      const char* What;
      std::string File;
    };
    std::vector<TFixed> fixed;
    {
      // A 32-bit 65535 written two bytes before a leaf: its entry count zeroed.
      std::string f = pristine;
      Put32(f, BlockAt(static_cast<Int64>(leaf)) - 2, 65535);
      fixed.push_back({"leaf count zeroed by a 32-bit write", f});
      f = pristine;
      Put16(f, BlockAt(static_cast<Int64>(leaf)) + MdxPageLayout::Count, 0);
      fixed.push_back({"leaf count zeroed", f});
      f = pristine;
      Put16(f, BlockAt(static_cast<Int64>(leaf)) + MdxPageLayout::Count, 65535);
      fixed.push_back({"leaf count beyond its page", f});
      f = pristine;
      Put32(f, EntryAt(pristine, leaf, 0), 0xFFFFFFFF);
      fixed.push_back({"entry naming record -1", f});
      f = pristine;
      Put32(f, EntryAt(pristine, leaf, 1), shape->Records + 1);
      fixed.push_back({"entry naming a record past the table", f});
      for (std::size_t cut : {512, 1024, 1536, 4096}) {
        fixed.push_back({"cut by bytes", pristine.substr(0, pristine.size() - cut)});
      }
    }
    for (const TFixed& row : fixed)
      EXPECT_TRUE(Sound(Outcome(dir, *shape, row.File))) << row.What << ": " << Outcome(dir, *shape, row.File);

    // Seeded damage.
    int raised = 0, whole = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
      std::mt19937 random(seed);
      std::string f = pristine;
      const std::size_t block = pages[random() % pages.size()];
      const std::size_t page = BlockAt(static_cast<Int64>(block));
      // A page head (count and reserved bytes) or an entry (its number or key).
      const std::size_t at = random() % 2 == 0
                                 ? page + random() % MdxPageLayout::HeaderSize
                                 : EntryAt(pristine, block, static_cast<Integer>(random() % 8)) + random() % 8;
      std::string what;
      switch (random() % 5) {
        case 0:
          f[at] = static_cast<char>(f[at] ^ (1 << (random() % 8)));
          what = "bit flip";
          break;
        case 1: {
          const Word values[] = {0, 0xFFFF, static_cast<Word>(random())};
          Put16(f, at, values[random() % 3]);
          what = "16-bit write";
          break;
        }
        case 2: {
          const DWord values[] = {0, 0xFFFF, 0xFFFFFFFF, static_cast<DWord>(random())};
          Put32(f, at, values[random() % 4]);
          what = "32-bit write";
          break;
        }
        case 3:
          f.resize(f.size() - (1 + random() % 6) * IndexBlockSize);
          what = "cut by blocks";
          break;
        default:
          f.resize(f.size() - 1 - random() % 3000);
          what = "cut";
          break;
      }
      const std::string outcome = Outcome(dir, *shape, f);
      EXPECT_TRUE(Sound(outcome)) << "seed " << seed << " (" << what << " at " << at << "): " << outcome;
      raised += outcome == "raised";
      whole += outcome == "whole";
    }
    // Both answers occur: the damage reaches the trees.
    EXPECT_GT(raised, 30);
    EXPECT_GT(whole, 10);
  }
}

namespace {

// A leaf entry of a tag: its record and where the record's number lies.
struct TLeafEntry {
  Integer RecNo;
  std::size_t At;
};

// The leaves of the named tag in the tree's order, with their entries.
std::vector<std::vector<TLeafEntry>> TagLeaves(const std::string& AMdx, const std::string& ATag) {
  const auto* bytes = reinterpret_cast<const Byte*>(AMdx.data());
  std::vector<std::vector<TLeafEntry>> leaves;
  const Integer tags = GetLE16(bytes + MdxHeader::TagsInUse);
  for (Integer t = 0; t < tags; ++t) {
    const char* name = AMdx.data() + MdxTagEntryAt(t) + MdxTagEntry::Name;
    if (std::string(name, strnlen(name, MdxTagEntry::Name4Size)) != ATag) continue;
    const std::size_t header = BlockAt(GetLE32(bytes + MdxTagEntryAt(t) + MdxTagEntry::HeaderPage));
    const Integer entrySize = GetLE16(bytes + header + IndexTagHeader::EntrySize);
    const Integer maxEntries = GetLE16(bytes + header + IndexTagHeader::MaxEntries);
    std::function<void(Integer)> visit = [&](Integer ABlock) {
      const std::size_t page = BlockAt(ABlock);
      const Integer count = GetLE16(bytes + page + MdxPageLayout::Count);
      auto at = [&](Integer AEntry) {
        return page + MdxPageLayout::HeaderSize + static_cast<std::size_t>(AEntry) * entrySize +
               MdxPageLayout::EntryRef;
      };
      if (count >= maxEntries || GetLE32(bytes + at(count)) == 0) {
        leaves.emplace_back();
        for (Integer e = 0; e < count; ++e)
          leaves.back().push_back({static_cast<Integer>(GetLE32(bytes + at(e))), at(e)});
        return;
      }
      for (Integer e = 0; e <= count; ++e) visit(static_cast<Integer>(GetLE32(bytes + at(e))));
    };
    visit(static_cast<Integer>(GetLE32(bytes + header + IndexTagHeader::Root)));
  }
  return leaves;
}

// Where an entry's damaged record number points.
enum class TNamed { SameKeySameLeaf, SameKeyOtherLeaf, SameKeyNotInTag, OtherKeySameLeaf, OtherKeyOtherLeaf };

const char* NamedText(TNamed ANamed) {
  switch (ANamed) {
    case TNamed::SameKeySameLeaf:
      return "a record of the same key in the same leaf";
    case TNamed::SameKeyOtherLeaf:
      return "a record of the same key in another leaf";
    case TNamed::SameKeyNotInTag:
      return "a record of the same key the unique tag leaves out";
    case TNamed::OtherKeySameLeaf:
      return "a record of another key in the same leaf";
    case TNamed::OtherKeyOtherLeaf:
      return "a record of another key in another leaf";
  }
  return "";
}

// The first leaf entry of the tag whose record number can be damaged into
// the kind of record asked for: the entry's place and the number to write
// (0 when the tag has no such pair).
std::pair<std::size_t, Integer> FindDamage(const std::vector<std::vector<TLeafEntry>>& ALeaves, const TTagShape& ATag,
                                           Integer ARecords, TNamed ANamed) {
  std::set<Integer> inTag;
  for (const auto& leaf : ALeaves)
    for (const TLeafEntry& e : leaf) inTag.insert(e.RecNo);
  for (std::size_t l = 0; l < ALeaves.size(); ++l) {
    for (const TLeafEntry& e : ALeaves[l]) {
      const std::string key = ATag.Key(e.RecNo);
      if (ANamed == TNamed::SameKeyNotInTag) {
        for (Integer r = 1; r <= ARecords; ++r)
          if (inTag.count(r) == 0 && ATag.Key(r) == key) return {e.At, r};
        continue;
      }
      const bool sameKey = ANamed == TNamed::SameKeySameLeaf || ANamed == TNamed::SameKeyOtherLeaf;
      const bool sameLeaf = ANamed == TNamed::SameKeySameLeaf || ANamed == TNamed::OtherKeySameLeaf;
      for (std::size_t m = 0; m < ALeaves.size(); ++m) {
        if ((m == l) != sameLeaf) continue;
        for (const TLeafEntry& other : ALeaves[m])
          if (other.RecNo != e.RecNo && (ATag.Key(other.RecNo) == key) == sameKey) return {e.At, other.RecNo};
      }
    }
  }
  return {0, 0};
}

}  // namespace

// An entry's record number damaged into another record's: under a tag that
// holds every record, one of the same key would show twice and hide the
// record the entry named, so every walk of the key's entries raises; under
// a unique tag the other record of the key shows in its place, which the
// tag may hold after edits too (the walk is whole); a record of another key
// raises as its key is checked.  Character, numeric, date and expression
// keys, ascending and descending, walked by an exclusive and a shared open.
TEST(DamagedIndexes, EntriesNamingAnotherRecordRaiseOrShowEveryRecord) {
  const TTableShape& shape = DuplicateKeys();
  TTempDir dir;
  MakeTable(dir, shape);
  const std::string pristine = ReadFileBytes(dir.File("t.mdx"));
  ASSERT_EQ(Outcome(dir, shape, pristine), "whole");
  int rows = 0;
  for (const TTagShape& tag : shape.Tags) {
    const std::vector<std::vector<TLeafEntry>> leaves = TagLeaves(pristine, tag.Name);
    ASSERT_GT(leaves.size(), 1u) << tag.Name;
    const std::vector<TNamed> kinds =
        tag.Unique() ? std::vector<TNamed>{TNamed::SameKeyNotInTag, TNamed::OtherKeySameLeaf, TNamed::OtherKeyOtherLeaf}
                     : std::vector<TNamed>{TNamed::SameKeySameLeaf, TNamed::SameKeyOtherLeaf, TNamed::OtherKeySameLeaf,
                                           TNamed::OtherKeyOtherLeaf};
    for (TNamed named : kinds) {
      SCOPED_TRACE(std::string(tag.Name) + ", an entry naming " + NamedText(named));
      const auto [at, recNo] = FindDamage(leaves, tag, shape.Records, named);
      ASSERT_NE(recNo, 0);
      std::string f = pristine;
      PutLE32(&f[at], static_cast<DWord>(recNo));
      const char* expected = named == TNamed::SameKeyNotInTag ? "whole" : "raised";
      for (TPagedFileMode mode : {pmExclusiveOpen, pmReadOnly}) {
        EXPECT_EQ(Outcome(dir, shape, f, mode, tag.Name), expected) << (mode == pmReadOnly ? "shared" : "exclusive");
        ++rows;
      }
    }
  }
  EXPECT_EQ(rows, 2 * (5 * 4 + 5 * 3));
}

// The fuzz input whose tag pages lie far past the end of the index file:
// its walk raises instead of showing an empty tag.
TEST(DamagedIndexes, TagPagesPastTheEndOfTheFileRaise) {
  const std::string input =
      ReadFileBytes(std::string(TestDir()) + "/fuzz/dbf/regression/mdx-page-far-beyond-file");
  ASSERT_FALSE(input.empty());
  // The option byte, then table, memo, production index and single-key
  // index apart by the marker.
  std::vector<std::string> pieces;
  const std::string marker = "-=#=-";
  std::size_t from = 1;
  for (;;) {
    const std::size_t next = input.find(marker, from);
    pieces.push_back(input.substr(from, next == std::string::npos ? std::string::npos : next - from));
    if (next == std::string::npos || pieces.size() == 4) break;
    from = next + marker.size();
  }
  ASSERT_GE(pieces.size(), 3u);
  TTempDir dir;
  WriteFileBytes(dir.File("t.dbf"), pieces[0]);
  if (!pieces[1].empty()) WriteFileBytes(dir.File("t.dbt"), pieces[1]);
  WriteFileBytes(dir.File("t.mdx"), pieces[2]);
  const std::string raised = Raised([&] {
    TOwned<TDbfFile> table(OpenTableFile(dir.File("t.dbf"), pmReadOnly));
    ASSERT_GT(table->IndexNames()->Count(), 0);
    for (Integer n = 0; n < table->IndexNames()->Count(); ++n) {
      TIndexFile* index = table->GetIndexByName(table->IndexNames()->Strings(n));
      index->SelectTagByName(table->IndexNames()->Strings(n));
      WalkRecNos(index);
    }
  });
  EXPECT_NE(raised.find("Invalid index file"), std::string::npos) << raised;
}

namespace {

// The tables of the whole-tree checks: tags without a unique flag, which
// hold every record once.  Two levels: 240 records of distinct names under
// pages the appends split.  Three levels: 200 records of keys 100 bytes
// long (nine entries a page), rebuilt into full pages, one tag of distinct
// keys and one of two values.
const TTableShape& TwoLevels() {
  static const TTableShape shape = [] {
    TTableShape s = DistinctKeys();
    s.What = "two levels";
    s.Records = 240;
    return s;
  }();
  return shape;
}

std::string LongName(Integer ARecNo) { return "k" + std::to_string(1000 + (ARecNo * 37) % 200); }
std::string Half(Integer ARecNo) { return ARecNo % 2 == 0 ? "even" : "odd"; }

const TTableShape& ThreeLevels() {
  static const TTableShape shape{"three levels",
                                 200,
                                 {{"LONG", 'C', 100}, {"HALF", 'C', 100}},
                                 [](TDbfFile* ATable, Byte* ARecord, Integer ARecNo) {
                                   SetText(ATable, ARecord, "LONG", LongName(ARecNo));
                                   SetText(ATable, ARecord, "HALF", Half(ARecNo));
                                 },
                                 {{"BYLONG", "LONG", {}, LongName}, {"BYHALF", "HALF", {}, Half}},
                                 true};
  return shape;
}

// An ".mdx" image read as the format lays it out.
struct TMdxImage {
  std::string Bytes;
  const Byte* At(std::size_t AOffset) const { return reinterpret_cast<const Byte*>(Bytes.data()) + AOffset; }
  DWord Get32(std::size_t AOffset) const { return GetLE32(At(AOffset)); }
  Word Get16(std::size_t AOffset) const { return GetLE16(At(AOffset)); }
  void Put32(std::size_t AOffset, DWord AValue) { PutLE32(&Bytes[AOffset], AValue); }
  void Put16(std::size_t AOffset, Word AValue) { PutLE16(&Bytes[AOffset], AValue); }
  Integer Tags() const { return Get16(MdxHeader::TagsInUse); }
  std::size_t TagHeader(Integer ATag) const { return BlockAt(Get32(MdxTagEntryAt(ATag) + MdxTagEntry::HeaderPage)); }
  Integer Root(Integer ATag) const { return static_cast<Integer>(Get32(TagHeader(ATag) + IndexTagHeader::Root)); }
  Integer EntrySize(Integer ATag) const { return Get16(TagHeader(ATag) + IndexTagHeader::EntrySize); }
  Integer MaxEntries(Integer ATag) const { return Get16(TagHeader(ATag) + IndexTagHeader::MaxEntries); }
  Integer Count(Integer APage) const { return Get16(BlockAt(APage) + MdxPageLayout::Count); }
  std::size_t Ref(Integer ATag, Integer APage, Integer AEntry) const {
    return BlockAt(APage) + MdxPageLayout::HeaderSize + static_cast<std::size_t>(AEntry) * EntrySize(ATag) +
           MdxPageLayout::EntryRef;
  }
  bool Inner(Integer ATag, Integer APage) const {
    const Integer count = Count(APage);
    return count < MaxEntries(ATag) && Get32(Ref(ATag, APage, count)) != 0;
  }
  // The lower page of entry n of an inner page.
  Integer Child(Integer ATag, Integer APage, Integer AEntry) const {
    return static_cast<Integer>(Get32(Ref(ATag, APage, AEntry)));
  }
  // The pages of the tag's tree by level, from the root down.
  std::vector<std::vector<Integer>> Levels(Integer ATag) const {
    std::vector<std::vector<Integer>> levels = {{Root(ATag)}};
    while (Inner(ATag, levels.back().front())) {
      std::vector<Integer> next;
      for (Integer page : levels.back())
        for (Integer e = 0; e <= Count(page); ++e) next.push_back(Child(ATag, page, e));
      levels.push_back(next);
    }
    return levels;
  }
};

// What the table shows with the index file in the mode, walked in one
// direction: "raised" when the open or a walk raised "Invalid index file",
// "whole" when each tag (the tags of the slots given, by their place in the
// tag table whatever their names) walks every record once, "dropped" when
// the table opened without its index file, else what went wrong.
std::string TreeOutcome(const TTempDir& ADir, const TTableShape& AShape, const std::string& ATable,
                        const std::string& AMdx, TPagedFileMode AMode, const std::vector<Integer>& ASlots,
                        bool AForward) {
  WriteFileBytes(ADir.File("t.dbf"), ATable);
  WriteFileBytes(ADir.File("t.mdx"), AMdx);
  const Integer records = AShape.Records;
  try {
    TOwned<TDbfFile> table(OpenTableFile(ADir.File("t.dbf"), AMode));
    TIndexFile* index = table->MdxFile();
    if (!index) return "dropped";
    if (index->TagCount() != static_cast<Integer>(AShape.Tags.size()))
      return std::to_string(index->TagCount()) + " tags";
    for (Integer slot : ASlots) {
      index->SelectTag(slot);
      std::vector<int> seen(static_cast<std::size_t>(records) + 1, 0);
      Integer steps = 0, distinct = 0;
      if (AForward) index->First(); else index->Last();
      while ((AForward ? index->Next() : index->Prev()) && steps < 4 * records) {
        const Integer recNo = index->GetPhysicalRecNo();
        if (recNo < 1 || recNo > records) return "record " + std::to_string(recNo) + " walked";
        distinct += seen[static_cast<std::size_t>(recNo)]++ == 0;
        ++steps;
      }
      if (steps != records || distinct != records)
        return AShape.Tags[static_cast<std::size_t>(slot)].Name + std::string(AForward ? " forwards" : " backwards") +
               " walks " + std::to_string(distinct) + " records of " + std::to_string(records) + " in " +
               std::to_string(steps) + " entries";
    }
  } catch (const RaisedException& e) {
    const std::string message = e.Object()->Message();
    return message.find("Invalid index file") != std::string::npos ? "raised" : "raised " + message;
  }
  return "whole";
}

std::vector<Integer> AllSlots(const TTableShape& AShape) {
  std::vector<Integer> slots;
  for (std::size_t i = 0; i < AShape.Tags.size(); ++i) slots.push_back(static_cast<Integer>(i));
  return slots;
}

// A table made once per shape, with its files as made.
struct TMadeTable {
  TTempDir Dir;
  std::string Table;
  TMdxImage Mdx;
  explicit TMadeTable(const TTableShape& AShape) {
    MakeTable(Dir, AShape);
    Table = ReadFileBytes(Dir.File("t.dbf"));
    Mdx.Bytes = ReadFileBytes(Dir.File("t.mdx"));
  }
};

}  // namespace

// The damages of whole trees that each page's own checks pass: a subtree
// that no page names any more (an entry count lowered, a root moved to one
// of its leaves), a root at the second half of a page, the tag table cut
// short or naming one header page twice, a descending flag toggled, a page
// named twice, a child naming its parent or a sibling, and an entry naming
// its neighbour's record.  Every one raises "Invalid index file" in an
// exclusive and a shared open, and the driver's check names it also after
// an append.
TEST(DamagedIndexes, TreesAreCheckedAsAWhole) {
  struct TRow {
    const char* What;
    const TTableShape* Shape;
    std::function<void(TMdxImage&)> Damage;
  };
  const auto root = [](const TMdxImage& M) { return M.Root(0); };
  const auto inner = [](const TMdxImage& M) { return M.Levels(0)[1][1]; };
  const auto leaf = [](const TMdxImage& M) { return M.Levels(0).back()[1]; };
  auto lower = [](Integer ADelta) {
    return [ADelta](Integer ACount) { return ADelta == 0 ? 0 : ACount + ADelta; };
  };
  std::vector<TRow> rows;
  for (const TTableShape* shape : {&TwoLevels(), &ThreeLevels()}) {
    for (const auto& change : {std::pair{"the root's count lowered by one", lower(-1)}, {"the root's count zeroed", lower(0)}})
      rows.push_back({change.first, shape, [root, count = change.second](TMdxImage& M) {
                        M.Put16(BlockAt(root(M)) + MdxPageLayout::Count,
                                static_cast<Word>(count(M.Count(root(M)))));
                      }});
    rows.push_back({"the root moved to one of its leaves", shape, [leaf](TMdxImage& M) {
                      M.Put32(M.TagHeader(0) + IndexTagHeader::Root, static_cast<DWord>(leaf(M)));
                    }});
    rows.push_back({"the root at the second half of its page", shape, [root](TMdxImage& M) {
                      M.Put32(M.TagHeader(0) + IndexTagHeader::Root, static_cast<DWord>(root(M) + 1));
                    }});
    rows.push_back({"the tag count lowered by one", shape,
                    [](TMdxImage& M) { M.Put16(MdxHeader::TagsInUse, static_cast<Word>(M.Tags() - 1)); }});
    rows.push_back({"a tag entry naming the other tag's header page", shape, [](TMdxImage& M) {
                      M.Put32(MdxTagEntryAt(1) + MdxTagEntry::HeaderPage, M.Get32(MdxTagEntryAt(0) + MdxTagEntry::HeaderPage));
                    }});
    rows.push_back({"the descending flag toggled", shape, [](TMdxImage& M) {
                      Byte& flags = reinterpret_cast<Byte&>(M.Bytes[M.TagHeader(0) + IndexTagHeader::KeyFlags]);
                      flags ^= IndexTagHeader::FlagDescending;
                    }});
    rows.push_back({"a page named twice in the root", shape, [root](TMdxImage& M) {
                      M.Put32(M.Ref(0, root(M), 1), static_cast<DWord>(M.Child(0, root(M), 0)));
                    }});
    rows.push_back({"a child naming its parent", shape, [root](TMdxImage& M) {
                      M.Put32(M.Ref(0, root(M), 1), static_cast<DWord>(root(M)));
                    }});
    rows.push_back({"an entry naming its neighbour's record", shape, [leaf](TMdxImage& M) {
                      M.Put32(M.Ref(0, leaf(M), 2), M.Get32(M.Ref(0, leaf(M), 3)));
                    }});
  }
  const TTableShape* three = &ThreeLevels();
  rows.push_back({"a leaf of the root swapped with it", &TwoLevels(), [root](TMdxImage& M) {
                    const Integer old = root(M), child = M.Child(0, old, 1);
                    M.Put32(M.TagHeader(0) + IndexTagHeader::Root, static_cast<DWord>(child));
                    M.Put32(M.Ref(0, old, 1), static_cast<DWord>(old));
                  }});
  rows.push_back({"an inner page's count lowered by one", three, [inner](TMdxImage& M) {
                    M.Put16(BlockAt(inner(M)) + MdxPageLayout::Count, static_cast<Word>(M.Count(inner(M)) - 1));
                  }});
  rows.push_back({"an inner page's count zeroed", three,
                  [inner](TMdxImage& M) { M.Put16(BlockAt(inner(M)) + MdxPageLayout::Count, 0); }});
  rows.push_back({"an inner page naming its sibling", three, [inner](TMdxImage& M) {
                    M.Put32(M.Ref(0, M.Root(0), 0), static_cast<DWord>(inner(M)));
                  }});
  rows.push_back({"an inner page's child naming its parent", three, [inner](TMdxImage& M) {
                    M.Put32(M.Ref(0, inner(M), 0), static_cast<DWord>(inner(M)));
                  }});

  std::map<const TTableShape*, std::unique_ptr<TMadeTable>> made;
  for (const TTableShape* shape : {&TwoLevels(), &ThreeLevels()}) {
    made[shape] = std::make_unique<TMadeTable>(*shape);
    const TMadeTable& m = *made[shape];
    ASSERT_EQ(m.Mdx.Levels(0).size(), shape == three ? 3u : 2u) << shape->What;
    for (TPagedFileMode mode : {pmExclusiveOpen, pmSharedOpen})
      for (bool forward : {true, false})
        ASSERT_EQ(TreeOutcome(m.Dir, *shape, m.Table, m.Mdx.Bytes, mode, AllSlots(*shape), forward), "whole")
            << shape->What;
  }
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Shape->What) + ": " + row.What);
    TMadeTable& m = *made[row.Shape];
    TMdxImage damaged = m.Mdx;
    row.Damage(damaged);
    for (TPagedFileMode mode : {pmExclusiveOpen, pmSharedOpen})
      for (bool forward : {true, false})
        EXPECT_EQ(TreeOutcome(m.Dir, *row.Shape, m.Table, damaged.Bytes, mode, AllSlots(*row.Shape), forward), "raised")
            << (mode == pmSharedOpen ? "shared" : "exclusive") << (forward ? ", forwards" : ", backwards");
  }
  // An append into a tree whose root hides a subtree: the driver's check
  // still finds the tag short.
  TMadeTable& m = *made[&TwoLevels()];
  TMdxImage damaged = m.Mdx;
  damaged.Put16(BlockAt(damaged.Root(0)) + MdxPageLayout::Count, static_cast<Word>(damaged.Count(damaged.Root(0)) - 1));
  WriteFileBytes(m.Dir.File("t.dbf"), m.Table);
  WriteFileBytes(m.Dir.File("t.mdx"), damaged.Bytes);
  int status = 0;
  RunDbfToolHere(m.Dir.Path(), {"append", "t.dbf", "ID=999", "NAME=zz"}, &status);
  const std::string check = RunDbfToolHere(m.Dir.Path(), {"check", "t.dbf"}, &status);
  EXPECT_EQ(status, 1) << check;
  EXPECT_NE(check.find("BYNAME: Invalid index file"), std::string::npos) << check;
}

namespace {

// Where a seed lands: the ".mdx" header, the tag table, a tag header, a
// root, an inner page or a leaf; the byte range and the tag slots whose
// walks it can change.
struct TTarget {
  const char* What;
  std::size_t From, To;
  std::vector<Integer> Slots;
  // Where its numbers start (counts, page and record numbers, flags).
  std::vector<std::size_t> Fields;
};

std::vector<TTarget> Targets(const TMdxImage& AMdx, const TTableShape& AShape) {
  const std::vector<Integer> all = AllSlots(AShape);
  namespace M = MdxHeader;
  namespace T = IndexTagHeader;
  std::vector<TTarget> targets = {
      {"file header", 0, 64, all, {M::Version, M::TagEntryLength, M::TagsInUse, M::LanguageId, M::NextFreeBlock}}};
  TTarget table{"tag table", MdxTagEntryAt(0), MdxTagEntryAt(AMdx.Tags() + 1), all, {}};
  for (Integer t = 0; t <= AMdx.Tags(); ++t) table.Fields.push_back(MdxTagEntryAt(t) + MdxTagEntry::HeaderPage);
  targets.push_back(table);
  for (Integer t = 0; t < AMdx.Tags(); ++t) {
    const std::size_t header = AMdx.TagHeader(t);
    targets.push_back({"tag header", header, header + T::Expression + 8, {t}, {}});
    for (Integer field : {T::Root, T::KeyFlags, T::KeyType, T::KeyLength, T::MaxEntries, T::EntrySize, T::UniqueMode})
      targets.back().Fields.push_back(header + static_cast<std::size_t>(field));
    const auto levels = AMdx.Levels(t);
    for (std::size_t l = 0; l < levels.size(); ++l) {
      const char* what = l + 1 == levels.size() ? "leaf" : l == 0 ? "root" : "inner page";
      for (Integer page : levels[l]) {
        // The count and the entries in use (with the pointing one).
        const std::size_t end = AMdx.Ref(t, page, AMdx.Count(page) + 1);
        targets.push_back({what, BlockAt(page), std::min(end, BlockAt(page) + MdxPageSize), {t}, {BlockAt(page)}});
        for (Integer e = 0; e <= AMdx.Count(page) && e < AMdx.MaxEntries(t); ++e)
          targets.back().Fields.push_back(AMdx.Ref(t, page, e));
      }
    }
  }
  return targets;
}

}  // namespace

// Seeded damage of every structure of the file, drawn by kind of structure:
// the ".mdx" header, the tag table, the tag headers, roots, inner pages and
// leaves; bit flips and 16- and 32-bit writes of 0, 0xFFFF (and 0xFFFFFFFF),
// and of the value there plus or minus one and two (a neighbouring count,
// page or record).  On trees of two and three levels of distinct keys and of
// a tag of two values, each damaged copy raises "Invalid index file" or
// walks every record both ways, exclusive and shared.
TEST(DamagedIndexes, SeedsInEveryStructureRaiseOrWalkEveryRecord) {
  std::map<std::string, int> hit;
  int raised = 0, whole = 0;
  for (const TTableShape* shape : {&TwoLevels(), &ThreeLevels()}) {
    SCOPED_TRACE(shape->What);
    TMadeTable m(*shape);
    const std::vector<TTarget> targets = Targets(m.Mdx, *shape);
    // Kinds of structure are drawn alike, then one of that kind.
    std::map<std::string, std::vector<const TTarget*>> byKind;
    for (const TTarget& t : targets) byKind[t.What].push_back(&t);
    ASSERT_EQ(byKind.size(), shape == &ThreeLevels() ? 6u : 5u);
    // The soak run (scripts/soak.sh) draws many more.
    const unsigned seeds = SoakRun() ? 3000 : 120;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
      std::mt19937 random(seed * 7 + (shape == &ThreeLevels()));
      auto kind = byKind.begin();
      std::advance(kind, static_cast<long>(random() % byKind.size()));
      const TTarget& target = *kind->second[random() % kind->second.size()];
      // Most seeds land on a number (a count, a page or record number, a
      // flag), the others on any byte.
      const std::size_t at = random() % 3 != 0 ? target.Fields[random() % target.Fields.size()]
                                               : target.From + random() % (target.To - target.From);
      TMdxImage damaged = m.Mdx;
      std::string what;
      const int delta[] = {-2, -1, 1, 2};
      switch (random() % 3) {
        case 0:
          damaged.Bytes[at] = static_cast<char>(damaged.Bytes[at] ^ (1 << (random() % 8)));
          what = "bit flip";
          break;
        case 1: {
          const Word was = damaged.Get16(at);
          const Word values[] = {0, 0xFFFF, static_cast<Word>(was + delta[random() % 4])};
          damaged.Put16(at, values[random() % 3]);
          what = "16-bit write";
          break;
        }
        default: {
          const DWord was = damaged.Get32(at);
          const DWord values[] = {0, 0xFFFF, 0xFFFFFFFF, static_cast<DWord>(was + delta[random() % 4])};
          damaged.Put32(at, values[random() % 4]);
          what = "32-bit write";
          break;
        }
      }
      ++hit[kind->first];
      for (TPagedFileMode mode : {pmExclusiveOpen, pmSharedOpen}) {
        for (bool forward : {true, false}) {
          const std::string outcome =
              TreeOutcome(m.Dir, *shape, m.Table, damaged.Bytes, mode, target.Slots, forward);
          // An index whose language no longer is the table's is left closed
          // (the table opens without it, as without a locale handler).
          const bool language =
              damaged.Bytes[MdxHeader::LanguageId] != m.Mdx.Bytes[MdxHeader::LanguageId] && outcome == "dropped";
          EXPECT_TRUE(outcome == "raised" || outcome == "whole" || language)
              << "seed " << seed << " (" << what << " in the " << target.What << " at " << at << ", "
              << (mode == pmSharedOpen ? "shared" : "exclusive") << (forward ? ", forwards" : ", backwards")
              << "): " << outcome;
          raised += outcome == "raised";
          whole += outcome == "whole";
        }
      }
    }
  }
  // Every kind of structure was hit, and both answers occur.
  EXPECT_EQ(hit.size(), 6u);
  for (const auto& [kind, times] : hit) EXPECT_GT(times, 10) << kind;
  EXPECT_GT(raised, 200);
  EXPECT_GT(whole, 100);
}
