// Seeded damage of a production index: bit flips, 16- and 32-bit writes at
// the heads and entries of the pages of its trees, and the file cut at
// several lengths.  Each damaged copy either raises "Invalid index file"
// (at the open or during the walk) or walks every record once under each
// tag, forwards and backwards: none walks short without a word.  The damages
// other programs' users met are fixed rows; so is the fuzz input whose tag
// pages lie far past the end of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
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

constexpr Integer kRecords = 500;

// t.dbf of ID N(8) and NAME C(20), 500 records in an order of names unlike
// their physical order, with the tags BYNAME (NAME) and BYID (ID, decimal
// keys).
void MakeTable(const TTempDir& ADir) {
  const std::string name = ADir.File("t.dbf");
  CreateTable(name, xBaseIV, {{"ID", 'N', 8}, {"NAME", 'C', 20}}, 201);
  TOwned<TDbfFile> table(OpenTableFile(name, pmExclusiveOpen));
  table->OpenIndex("BYNAME", "NAME", true, {});
  table->OpenIndex("BYID", "ID", true, {});
  std::vector<Byte> record(static_cast<std::size_t>(table->RecordSize()));
  for (Integer i = 1; i <= kRecords; ++i) {
    table->InitRecord(record.data());
    SetNumber(table.get(), record.data(), "ID", i);
    SetText(table.get(), record.data(), "NAME", "n" + std::to_string((i * 7919) % 1000));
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
// walk raised "Invalid index file", "whole" when each tag walks every
// record both ways, else what went wrong.
std::string Outcome(const TTempDir& ADir, const std::string& AMdx) {
  WriteFileBytes(ADir.File("t.mdx"), AMdx);
  try {
    TOwned<TDbfFile> table(OpenTableFile(ADir.File("t.dbf"), pmReadOnly));
    for (const char* tag : {"BYNAME", "BYID"}) {
      TIndexFile* index = table->GetIndexByName(tag);
      if (!index) return std::string("no tag ") + tag;
      index->SelectTagByName(tag);
      for (bool forward : {true, false}) {
        // Each record once: a walk that shows a record twice hides another.
        std::vector<int> seen(kRecords + 1, 0);
        Integer steps = 0, distinct = 0;
        if (forward) index->First(); else index->Last();
        while ((forward ? index->Next() : index->Prev()) && steps < 4 * kRecords) {
          const Integer recNo = index->GetPhysicalRecNo();
          if (recNo < 1 || recNo > kRecords) return "record " + std::to_string(recNo) + " walked";
          distinct += seen[static_cast<std::size_t>(recNo)]++ == 0;
          ++steps;
        }
        if (steps != kRecords || distinct != kRecords)
          return std::string(tag) + (forward ? " forwards" : " backwards") + " walks " +
                 std::to_string(distinct) + " records of " + std::to_string(kRecords) + " in " +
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

// A leaf page of the BYNAME tree (the last page listed is a leaf).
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
  TTempDir dir;
  MakeTable(dir);
  const std::string pristine = ReadFileBytes(dir.File("t.mdx"));
  ASSERT_EQ(Outcome(dir, pristine), "whole");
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
    Put32(f, EntryAt(pristine, leaf, 1), kRecords + 1);
    fixed.push_back({"entry naming a record past the table", f});
    for (std::size_t cut : {512, 1024, 1536, 4096}) {
      fixed.push_back({"cut by bytes", pristine.substr(0, pristine.size() - cut)});
    }
  }
  for (const TFixed& row : fixed) EXPECT_TRUE(Sound(Outcome(dir, row.File))) << row.What << ": " << Outcome(dir, row.File);

  // Seeded damage.
  int raised = 0, whole = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    std::string f = pristine;
    const std::size_t block = pages[random() % pages.size()];
    const std::size_t page = BlockAt(static_cast<Int64>(block));
    // A page head (count and reserved bytes) or an entry (its number or key).
    const std::size_t at =
        random() % 2 == 0 ? page + random() % MdxPageLayout::HeaderSize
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
    const std::string outcome = Outcome(dir, f);
    EXPECT_TRUE(Sound(outcome)) << "seed " << seed << " (" << what << " at " << at << "): " << outcome;
    raised += outcome == "raised";
    whole += outcome == "whole";
  }
  // Both answers occur: the damage reaches the trees.
  EXPECT_GT(raised, 30);
  EXPECT_GT(whole, 10);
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
