// Index files on their own: keys, pages, tags, maintenance, search, ranges
// and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf/xdbf_messages.h"
#include "dbf_tables.h"
#include "dbf_test_util.h"
#include "index_test_util.h"

namespace {

// A table with a text and a number field, open exclusively, and an index
// file beside it.
struct TIndexed {
  TTempDir Dir;
  TDbfFile* Table = nullptr;
  TIndexFile* Index = nullptr;
  std::vector<Byte> Record;

  explicit TIndexed(const std::string& AIndexName, Byte ALevel = xBaseIV, Byte ALangId = 0) {
    std::string name = Dir.File("t.dbf");
    CreateTable(name, ALevel, {{"NAME", 'C', 12}, {"NUM", 'N', 10, 2}}, ALangId);
    Table = OpenTableFile(name, pmExclusiveOpen);
    Record.resize(Table->RecordSize());
    Index = OpenIndexFile(Table, Dir.File(AIndexName), pmExclusiveCreate);
  }
  ~TIndexed() {
    FreeObject(Index);
    Table->Free();
  }
  void Reopen(TPagedFileMode AMode) {
    std::string name = Index->FileName();
    Index->Free();
    Index = nullptr;
    Index = OpenIndexFile(Table, name, AMode);
    Index->SelectTag(0);
  }
  // Appends a record to the table and its keys to the index.
  Integer Add(const std::string& AName, double ANum, bool AExpectOk = true) {
    Table->InitRecord(Record.data());
    SetText(Table, Record.data(), "NAME", AName);
    SetNumber(Table, Record.data(), "NUM", ANum);
    Integer recNo = Table->Insert(Record.data());
    EXPECT_EQ(Index->InsertKey(recNo, Record.data()), AExpectOk) << AName;
    return recNo;
  }
  std::vector<Byte> Read(Integer ARecNo) {
    std::vector<Byte> r(Table->RecordSize());
    Table->ReadRecord(ARecNo, r.data());
    return r;
  }
};

std::string Hex(const Byte* AKey, int ALength) {
  std::string s;
  char buf[4];
  for (int i = 0; i < ALength; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", AKey[i]);
    s += buf;
  }
  return s;
}

}  // namespace

TEST(IndexKeys, MdxDecimalKeys) {
  TIndexed t("t.mdx");
  t.Index->CreateTag("NUM", "NUM", {});
  const struct {
    double Value;
    const char* Bytes;
  } cases[] = {
      {123, "371112300000000000000000"},
      {-5, "358950000000000000000000"},
      {0.5, "340950000000000000000000"},
      {0, "340100000000000000000000"},
      {1234567.25, "3B2912345672500000000000"},
      {0.05, "33095000000000000000000"
              "0"},
  };
  Byte key[12];
  for (const auto& c : cases) {
    t.Index->EncodeNumericKey(&c.Value, xtFloat, key);
    EXPECT_EQ(Hex(key, 12), c.Bytes) << c.Value;
  }
  Integer i = 123;
  t.Index->EncodeNumericKey(&i, xtInteger, key);
  EXPECT_EQ(Hex(key, 12), "371112300000000000000000");
  Int64 big = -1000;
  t.Index->EncodeNumericKey(&big, xtLargeInt, key);
  EXPECT_EQ(Hex(key, 12), "38891000000000000000000"
                          "0");
}

TEST(IndexKeys, MdxDecimalOrder) {
  TIndexed t("t.mdx");
  t.Index->CreateTag("NUM", "NUM", {});
  // Zero sorts above every negative value and below every positive one,
  // small fractions included.
  const double ordered[] = {-1e20, -123, -5, -0.5, -0.001, 0, 0.001, 0.05, 0.5, 5, 123, 1e20};
  Byte a[12], b[12];
  for (std::size_t i = 0; i < std::size(ordered); ++i)
    for (std::size_t j = 0; j < std::size(ordered); ++j) {
      t.Index->EncodeNumericKey(&ordered[i], xtFloat, a);
      t.Index->EncodeNumericKey(&ordered[j], xtFloat, b);
      const Integer c = t.Index->CompareKeys(a, b);
      EXPECT_EQ(c < 0 ? -1 : c > 0 ? 1 : 0, i < j ? -1 : i > j ? 1 : 0) << ordered[i] << " " << ordered[j];
    }
}

TEST(IndexKeys, NdxNumericKeysAreDoubles) {
  TIndexed t("t.ndx");
  t.Index->CreateTag("NUM", "", {});
  EXPECT_EQ(t.Index->KeyLen(), 8);
  Byte key[8];
  Integer i = 7;
  t.Index->EncodeNumericKey(&i, xtInteger, key);
  EXPECT_EQ(GetRaw<double>(key), 7.0);
}

TEST(IndexFiles, NewMdxLayout) {
  TIndexed t("t.mdx");
  t.Index->CreateTag("NAME", "BYNAME", {});
  t.Index->CreateTag("NUM", "BYNUM", {ixDescending});
  t.Index->Flush();
  std::string bytes = ReadFileBytes(t.Index->FileName());
  ASSERT_GE(bytes.size(), 2048u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(std::string(bytes.data() + 4, 1), "t");
  EXPECT_EQ(GetLE16(bytes.data() + 20), 2);
  EXPECT_EQ(GetLE16(bytes.data() + 22), 1024);
  EXPECT_EQ(bytes[24], 1);
  EXPECT_EQ(bytes[25], 48);
  EXPECT_EQ(bytes[26], 32);
  EXPECT_EQ(GetLE16(bytes.data() + 28), 2);
  EXPECT_EQ(bytes[529], 1);
  EXPECT_EQ(std::string(bytes.data() + 544 + 4), "BYNAME");
  EXPECT_EQ(std::string(bytes.data() + 576 + 4), "BYNUM");
  EXPECT_EQ(bytes[544 + 20], 'C');
  EXPECT_EQ(bytes[576 + 20], 'N');
  EXPECT_EQ(bytes[544 + 19], 2);
  // Tag headers: key length, entries per page, entry size, expression.
  const Integer page = static_cast<Integer>(GetLE32(bytes.data() + 544));
  const char* h = bytes.data() + page * 512;
  EXPECT_EQ(h[8], 0x10);
  EXPECT_EQ(h[9], 'C');
  EXPECT_EQ(GetLE16(h + 12), 12);
  EXPECT_EQ(GetLE16(h + 18), 16);
  EXPECT_EQ(GetLE16(h + 14), (1024 - 8) / 16);
  EXPECT_EQ(std::string(h + 24), "NAME");
  const char* h2 = bytes.data() + GetLE32(bytes.data() + 576) * 512;
  EXPECT_EQ(h2[8], 0x08);
  EXPECT_EQ(GetLE16(h2 + 12), 12);
}

TEST(IndexFiles, InsertWalkAndDeleteKeepOrder) {
  for (const char* file : {"t.mdx", "t.ndx"}) {
    SCOPED_TRACE(file);
    TIndexed t(file);
    t.Index->CreateTag("NAME", "NAME", {});
    std::mt19937 random(7);
    std::multimap<std::string, Integer> expected;
    for (int i = 0; i < 3000; ++i) {
      std::string name = "K" + std::to_string(random() % 700);
      expected.emplace(name, t.Add(name, i));
    }
    CheckTree(t.Index, 0);
    EXPECT_EQ(WalkNames(t.Index), SortedNames(expected));
    // Deleting every third record keeps the others in order.
    for (auto it = expected.begin(); it != expected.end();) {
      if (it->second % 3 == 0) {
        std::vector<Byte> r = t.Read(it->second);
        t.Index->DeleteKey(it->second, r.data());
        it = expected.erase(it);
      } else {
        ++it;
      }
    }
    CheckTree(t.Index, 0);
    EXPECT_EQ(WalkNames(t.Index), SortedNames(expected));
    // The same after closing and opening the file again.
    t.Reopen(pmExclusiveOpen);
    EXPECT_EQ(WalkNames(t.Index), SortedNames(expected));
  }
}
