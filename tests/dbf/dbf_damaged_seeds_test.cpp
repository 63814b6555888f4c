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
