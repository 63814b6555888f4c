// Index files on their own: keys, pages, tags, maintenance, search, ranges
// and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_idxcur.h"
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
  namespace M = MdxHeader;
  namespace E = MdxTagEntry;
  namespace T = IndexTagHeader;
  std::string bytes = ReadFileBytes(t.Index->FileName());
  ASSERT_GE(bytes.size(), 2048u);
  EXPECT_EQ(bytes[M::Version], 2);
  EXPECT_EQ(std::string(bytes.data() + M::DbfName, 1), "t");
  EXPECT_EQ(GetLE16(bytes.data() + M::BlocksPerPage), 2);
  EXPECT_EQ(GetLE16(bytes.data() + M::PageSize), 1024);
  EXPECT_EQ(bytes[M::Production], 1);
  EXPECT_EQ(bytes[M::TagTableSize], 48);
  EXPECT_EQ(bytes[M::TagEntryLength], 32);
  EXPECT_EQ(GetLE16(bytes.data() + M::TagsInUse), 2);
  EXPECT_EQ(bytes[M::TagTableMark], 1);
  const std::size_t first = MdxTagEntryAt(0), second = MdxTagEntryAt(1);
  EXPECT_EQ(std::string(bytes.data() + first + E::Name), "BYNAME");
  EXPECT_EQ(std::string(bytes.data() + second + E::Name), "BYNUM");
  EXPECT_EQ(bytes[first + MdxTag4Tail + E::KeyType], 'C');
  EXPECT_EQ(bytes[second + MdxTag4Tail + E::KeyType], 'N');
  EXPECT_EQ(bytes[first + MdxTag4Tail + E::Reserved], 2);
  // Tag headers: key length, entries per page, entry size, expression.
  const char* h = bytes.data() + BlockAt(GetLE32(bytes.data() + first + E::HeaderPage));
  EXPECT_EQ(h[T::KeyFlags], 0x10);
  EXPECT_EQ(h[T::KeyType], 'C');
  EXPECT_EQ(GetLE16(h + T::KeyLength), 12);
  EXPECT_EQ(GetLE16(h + T::EntrySize), 16);
  EXPECT_EQ(GetLE16(h + T::MaxEntries), (1024 - 8) / 16);
  EXPECT_EQ(std::string(h + T::Expression), "NAME");
  const char* h2 = bytes.data() + BlockAt(GetLE32(bytes.data() + second + E::HeaderPage));
  EXPECT_EQ(h2[T::KeyFlags], 0x08);
  EXPECT_EQ(GetLE16(h2 + T::KeyLength), 12);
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
    // Deleting every third record keeps the others in order.  Their records
    // stay in the table, which the index then no longer holds whole: its
    // walks do not compare it with the table.
    t.Index->CheckRecordNumbers = false;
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
    t.Index->CheckRecordNumbers = false;
    EXPECT_EQ(WalkNames(t.Index), SortedNames(expected));
  }
}

TEST(IndexFiles, DescendingAndNumericOrder) {
  TIndexed t("t.mdx");
  t.Index->CreateTag("NAME", "DNAME", {ixDescending});
  t.Index->CreateTag("NUM", "NUM", {});
  const std::pair<const char*, double> rows[] = {{"A", 5}, {"B", -2}, {"C", 0}, {"A", 0.25}, {"D", -100}};
  for (auto [name, num] : rows) t.Add(name, num);
  t.Index->SelectTagByName("dname");
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{5, 3, 2, 1, 4}));
  EXPECT_EQ(WalkRecNosBackwards(t.Index), (std::vector<Integer>{5, 3, 2, 1, 4}));
  t.Index->SelectTagByName("NUM");
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{5, 2, 3, 4, 1}));
}

TEST(IndexFiles, UniqueAndPrimaryTags) {
  TIndexed t("t.mdx");
  t.Index->CreateTag("NUM", "NUM", {});
  t.Index->CreateTag("NAME", "PNAME", {ixPrimary});
  t.Index->CreateTag("UPPER(NAME)", "UNAME", {ixUnique});
  t.Add("alpha", 1);
  t.Add("beta", 2);
  // A unique tag leaves a second record of its key out (the primary tag
  // compares bytes: "Alpha" is another key there).
  t.Add("Alpha", 3);
  t.Index->SelectTagByName("UNAME");
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{1, 2}));
  t.Index->SelectTagByName("PNAME");
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{3, 1, 2}));
  // A primary tag refuses the key: the tags before it lose the record's key
  // (and hold the table's records no more: the walks below do not compare).
  t.Index->CheckRecordNumbers = false;
  t.Add("alpha", 4, false);
  t.Index->SelectTagByName("NUM");
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{1, 2, 3}));
  ASSERT_TRUE(t.Index->KeyViolationPending());
  EXPECT_EQ(Raised([&] { t.Index->RaiseKeyViolation(); }),
            "EDbfError: Key violation. (Key already present in file).\r\nIndex: PNAME\r\nRecord=1 Key='alpha'.");
  EXPECT_FALSE(t.Index->KeyViolationPending());
  // Deleting a record takes its key out of the primary tags only; recalling
  // puts it back.
  std::vector<Byte> r = t.Read(3);
  t.Index->DeleteFromPrimaryTags(3, r.data());
  t.Index->SelectTagByName("PNAME");
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{1, 2}));
  t.Index->SelectTagByName("NUM");
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{1, 2, 3}));
  EXPECT_TRUE(t.Index->InsertIntoPrimaryTags(3, r.data()));
  t.Index->SelectTagByName("PNAME");
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{3, 1, 2}));
  // An update that would duplicate a primary key is refused and undone in
  // every tag.
  std::vector<Byte> changed = t.Read(2);
  SetText(t.Table, changed.data(), "NAME", "alpha");
  SetNumber(t.Table, changed.data(), "NUM", -9);
  EXPECT_FALSE(t.Index->UpdateKey(2, t.Read(2).data(), changed.data()));
  EXPECT_NE(Raised([&] { t.Index->RaiseKeyViolation(); }).find("Record=1 Key='alpha'"), std::string::npos);
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{3, 1, 2}));
  t.Index->SelectTagByName("NUM");
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{1, 2, 3}));
  t.Index->SelectTagByName("UNAME");
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{1, 2}));
}

TEST(IndexFiles, UpdatesTouchOnlyChangedKeys) {
  TIndexed t("t.ndx");
  t.Index->CreateTag("NAME", "", {});
  t.Add("b", 1);
  t.Add("c", 2);
  t.Index->Flush();
  const std::string before = ReadFileBytes(t.Index->FileName());
  std::vector<Byte> changed = t.Read(1);
  SetNumber(t.Table, changed.data(), "NUM", 42);
  EXPECT_TRUE(t.Index->UpdateKey(1, t.Read(1).data(), changed.data()));
  t.Index->Flush();
  EXPECT_EQ(ReadFileBytes(t.Index->FileName()), before);
  SetText(t.Table, changed.data(), "NAME", "d");
  EXPECT_TRUE(t.Index->UpdateKey(1, t.Read(1).data(), changed.data()));
  t.Table->WriteRecord(1, changed.data());  // walks check each entry's key against its record
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{2, 1}));
  // A key that belongs to another record is not deleted.
  t.Index->DeleteKey(1, t.Read(2).data());
  EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{2, 1}));
}

// Which record of a key a unique tag holds: the first appended, and after
// a rebuild the lowest record number; but an edit that takes the key's
// record away leaves the key out (the others that hold it are not looked
// for), and the next record given the key is the one the tag holds.  So no
// rule names the record, and an entry naming another record of its key
// cannot be told from one an edit left.
TEST(IndexFiles, WhichRecordAUniqueTagHolds) {
  TIndexed t("t.mdx");
  t.Index->CreateTag("NAME", "UNAME", {ixUnique});
  t.Add("a", 1);
  t.Add("a", 2);
  t.Add("b", 3);
  EXPECT_EQ(WalkNames(t.Index), (std::vector<std::string>{"a=1", "b=3"}));
  auto edit = [&](Integer ARecNo, const std::string& AName) {
    std::vector<Byte> changed = t.Read(ARecNo);
    SetText(t.Table, changed.data(), "NAME", AName);
    EXPECT_TRUE(t.Index->UpdateKey(ARecNo, t.Read(ARecNo).data(), changed.data()));
    t.Table->WriteRecord(ARecNo, changed.data());
  };
  edit(1, "c");
  EXPECT_EQ(WalkNames(t.Index), (std::vector<std::string>{"b=3", "c=1"}));
  edit(2, "d");
  edit(2, "a");
  edit(1, "a");
  EXPECT_EQ(WalkNames(t.Index), (std::vector<std::string>{"a=2", "b=3"}));
  t.Index->Rebuild("");
  EXPECT_EQ(WalkNames(t.Index), (std::vector<std::string>{"a=1", "b=3"}));
}

TEST(IndexFiles, SearchKeys) {
  TIndexed t("t.mdx");
  t.Index->CreateTag("NAME", "NAME", {});
  for (int i = 0; i < 500; ++i) t.Add("K" + std::to_string(1000 + 2 * i), i);  // K1000, K1002...
  auto key = [&](const std::string& AText) {
    std::vector<Byte> k(12, ' ');
    std::memcpy(k.data(), AText.data(), AText.size());
    return k;
  };
  const struct {
    const char* Key;
    TSearchKeyType Type;
    bool Found;
    Integer RecNo;
  } cases[] = {
      {"K1500", stEqual, true, 251},         {"K1501", stEqual, false, -2},
      {"K1501", stGreaterEqual, true, 252},  {"K1500", stGreaterEqual, true, 251},
      {"K1500", stGreater, true, 252},       {"K1998", stGreater, false, -2},
      {"K0", stGreaterEqual, true, 1},       {"K9", stGreaterEqual, false, -2},
  };
  for (const auto& c : cases) {
    // A search that fails keeps the position held before it.
    t.Index->First();
    t.Index->Next();
    t.Index->Next();
    EXPECT_EQ(t.Index->SearchKey(key(c.Key).data(), c.Type), c.Found) << c.Key << " " << c.Type;
    EXPECT_EQ(t.Index->GetPhysicalRecNo(), c.Found ? c.RecNo : 2) << c.Key << " " << c.Type;
  }
  EXPECT_EQ(t.Index->GetSequentialRecordCount() >= 500, true);
  t.Index->First();
  EXPECT_EQ(t.Index->GetSequentialRecNo(), 0);
  t.Index->Last();
  EXPECT_EQ(t.Index->GetSequentialRecNo(), 2147483647);
  t.Index->SetPhysicalRecNo(300);
  EXPECT_EQ(t.Index->GetPhysicalRecNo(), 300);
  t.Index->SetSequentialRecNo(1);
  EXPECT_EQ(t.Index->GetPhysicalRecNo(), 1);
}

TEST(IndexFiles, Ranges) {
  TIndexed t("t.mdx");
  t.Index->CreateTag("NAME", "NAME", {});
  t.Index->CreateTag("NUM", "NUM", {});
  for (int i = 0; i < 400; ++i) t.Add("K" + std::to_string(1000 + i), i);
  auto key = [&](const std::string& AText) {
    std::vector<Byte> k(12, ' ');
    std::memcpy(k.data(), AText.data(), AText.size());
    return k;
  };
  t.Index->SelectTagByName("NAME");
  t.Index->SetRange(key("K1100").data(), key("K1250").data());
  std::vector<Integer> inRange = WalkRecNos(t.Index);
  ASSERT_EQ(inRange.size(), 151u);
  EXPECT_EQ(inRange.front(), 101);
  EXPECT_EQ(inRange.back(), 251);
  EXPECT_EQ(WalkRecNosBackwards(t.Index), inRange);
  // Next at the range's last key leaves the cursor after it; Prev comes back.
  t.Index->Last();
  EXPECT_TRUE(t.Index->Prev());
  EXPECT_EQ(t.Index->GetPhysicalRecNo(), 251);
  EXPECT_FALSE(t.Index->Next());
  EXPECT_EQ(t.Index->GetPhysicalRecNo(), -1);
  EXPECT_TRUE(t.Index->Prev());
  EXPECT_EQ(t.Index->GetPhysicalRecNo(), 251);
  // Another tag has no range; coming back keeps this one.
  t.Index->SelectTagByName("NUM");
  EXPECT_EQ(WalkRecNos(t.Index).size(), 400u);
  t.Index->SelectTagByName("NAME");
  EXPECT_EQ(WalkRecNos(t.Index), inRange);
  // Keys added inside the range appear in it.
  t.Add("K1100A", 0);
  EXPECT_EQ(WalkRecNos(t.Index).size(), 152u);
  // A range without keys is empty.
  t.Index->SetRange(key("K1100B").data(), key("K1100C").data());
  EXPECT_TRUE(WalkRecNos(t.Index).empty());
  t.Index->CancelRange();
  EXPECT_EQ(WalkRecNos(t.Index).size(), 401u);
}

TEST(IndexFiles, TagLimitsAndDeletion) {
  TIndexed t("t.mdx");
  for (int i = 0; i < 47; ++i) t.Index->CreateTag("NAME", "T" + std::to_string(i), {});
  EXPECT_EQ(Raised([&] { t.Index->CreateTag("NAME", "T47", {}); }),
            "EDbfError: Can not create index: too many indexes in file.");
  t.Reopen(pmExclusiveOpen);
  EXPECT_EQ(t.Index->TagCount(), 47);
  TIndexed u("u.mdx");
  u.Index->CreateTag("NAME", "A", {});
  u.Index->CreateTag("NUM", "B", {});
  u.Index->CreateTag("NAME", "C", {ixDescending});
  u.Add("x", 1);
  u.Add("y", 2);
  const Integer headerPageOfC = static_cast<Integer>(GetLE32(u.Index->Header() + MdxTagEntryAt(2)));
  u.Index->DeleteTag("b");
  EXPECT_EQ(u.Index->TagCount(), 2);
  EXPECT_EQ(u.Index->IndexOfTag("C"), 1);
  EXPECT_EQ(static_cast<Integer>(GetLE32(u.Index->Header() + MdxTagEntryAt(1))), headerPageOfC);
  u.Reopen(pmExclusiveOpen);
  u.Index->SelectTagByName("C");
  EXPECT_EQ(WalkRecNos(u.Index), (std::vector<Integer>{2, 1}));
  EXPECT_EQ(u.Index->IndexOfTag("B"), -1);
  // Errors of new tags.
  EXPECT_EQ(Raised([&] { u.Index->CreateTag("NAME = 'x'", "L", {}); }),
            "EDbfError: Invalid index type: can only be string or float.");
  EXPECT_EQ(Raised([&] { u.Index->CreateTag("NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME", "L", {}); }),
            "EDbfError: Index result for \"NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME\" too long, >100 "
            "characters (108).");
  EXPECT_EQ(Raised([&] { u.Index->CreateTag("NOFIELD", "L", {}); }),
            "EDbfError: Index based on unknown field \"NOFIELD\".");
}

TEST(IndexFiles, CreatingTagsNeedsExclusiveAccess) {
  TIndexed t("t.mdx");
  t.Index->CreateTag("NAME", "A", {});
  t.Reopen(pmSharedOpen);
  EXPECT_EQ(Raised([&] { t.Index->CreateTag("NUM", "B", {}); }),
            "EDbfError: Exclusive access is required for this operation.");
  EXPECT_EQ(Raised([&] { t.Index->DeleteTag("A"); }),
            "EDbfError: Exclusive access is required for this operation.");
}

TEST(IndexFiles, ExtensionDecidesTheFormat) {
  for (const char* name : {"a.MDX", "b.Mdx", "c.ndx", "d.idx"}) {
    TIndexed t(name);
    const bool mdx = std::string(name).find_first_of("Mm") == 2;
    EXPECT_EQ(t.Index->IsMdx(), mdx) << name;
  }
}

TEST(IndexFiles, LocaleMismatch) {
  TIndexed t("t.mdx", xBaseIV, 89);
  t.Index->CreateTag("NAME", "NAME", {});
  t.Add("b", 1);
  EXPECT_EQ(t.Index->Collation(), CollationOfLanguage(89));
  t.Index->Flush();
  // Another language in the index's header.
  t.Index->Header()[MdxHeader::LanguageId] = 88 + 2;
  t.Index->WriteFileHeader();
  t.Index->Flush();
  struct THandler {
    TLocaleSolution Answer;
    int Calls = 0;
    TLocaleError Seen = leNone;
    void Handle(TLocaleError& AError, TLocaleSolution& ASolution) {
      ++Calls;
      Seen = AError;
      ASolution = Answer;
    }
  };
  for (TLocaleSolution answer : {lsNotOpen, lsNoEdit, lsBinary}) {
    std::string name = t.Index->FileName();
    t.Index->Free();
    THandler handler{answer};
    t.Index = new TIndexFile(t.Table);
    t.Index->SetFileName(name);
    t.Index->SetMode(pmExclusiveOpen);
    t.Index->OnLocaleError = TDbfLocaleErrorEvent::Of<&THandler::Handle>(&handler);
    t.Index->OpenIndex();
    EXPECT_EQ(handler.Calls, 1);
    EXPECT_EQ(handler.Seen, leTableIndexMismatch);
    EXPECT_EQ(t.Index->ForceClose(), answer == lsNotOpen);
    EXPECT_EQ(t.Index->TagCount(), answer == lsNotOpen ? 0 : 1);
    EXPECT_EQ(t.Index->UpdateMode(), answer != lsNoEdit);
    if (answer == lsNoEdit) {
      t.Index->SelectTag(0);
      t.Add("a", 2);  // not indexed
      EXPECT_EQ(WalkRecNos(t.Index), (std::vector<Integer>{1}));
    }
    if (answer == lsBinary) {
      EXPECT_EQ(t.Index->Collation(), BinaryCollation());
    }
  }
}

namespace {

// Opens the damaged file, walks and changes every tag; the class and message
// of what was raised ("" when nothing was).
std::string UseDamaged(TIndexed& ATable, const std::string& AName) {
  return Raised([&] {
    TIndexFile* index = OpenIndexFile(ATable.Table, AName, pmExclusiveOpen);
    try {
      for (Integer i = 0; i < index->TagCount(); ++i) {
        index->SelectTag(i);
        WalkRecNos(index);
        WalkRecNosBackwards(index);
      }
      for (int i = 1; i <= 3; ++i) {
        std::vector<Byte> r = ATable.Read(i);
        index->InsertKey(i, r.data());
        index->DeleteKey(i, r.data());
      }
    } catch (...) {
      index->Free();
      throw;
    }
    index->Free();
  });
}

}  // namespace

TEST(IndexFiles, DamagedFilesAreRefused) {
  TIndexed t("good.mdx");
  t.Index->CreateTag("NAME", "A", {});
  t.Index->CreateTag("NUM", "B", {});
  for (int i = 0; i < 300; ++i) t.Add("N" + std::to_string(i % 37), i);
  t.Index->Flush();
  const std::string good = ReadFileBytes(t.Index->FileName());
  namespace M = MdxHeader;
  namespace T = IndexTagHeader;
  namespace P = MdxPageLayout;
  const std::size_t tagA = MdxTagEntryAt(0) + MdxTagEntry::HeaderPage;
  const std::size_t tagB = MdxTagEntryAt(1) + MdxTagEntry::HeaderPage;
  const std::size_t headerA = BlockAt(GetLE32(good.data() + tagA));
  const Integer rootA = static_cast<Integer>(GetLE32(good.data() + headerA + T::Root));
  const std::size_t entrySize = GetLE16(good.data() + headerA + T::EntrySize);
  // Entry n of a page.
  auto entry = [&](char* APage, Integer AIndex) { return APage + P::HeaderSize + entrySize * AIndex; };
  const std::string invalid = "EDbfError: Invalid index file: \"" + t.Dir.File("bad.mdx") + "\".";
  const struct {
    const char* What;
    std::function<void(std::string&)> Damage;
    std::string Result;  // "" opens and works
  } cases[] = {
      {"tags in use above 47", [](std::string& F) { PutLE16(F.data() + M::TagsInUse, 200); }, invalid},
      {"tag table past the header",
       [](std::string& F) {
         F[M::TagEntryLength] = static_cast<char>(255);
         PutLE16(F.data() + M::TagsInUse, 7);
       },
       invalid},
      {"entry length too short", [](std::string& F) { F[M::TagEntryLength] = 8; }, invalid},
      {"tag header beyond the file", [&](std::string& F) { PutLE32(F.data() + tagA, 100000); }, invalid},
      {"tag header in the file header", [&](std::string& F) { PutLE32(F.data() + tagA, 1); }, invalid},
      {"key length 0", [&](std::string& F) { PutLE16(F.data() + headerA + T::KeyLength, 0); }, invalid},
      {"key length 200", [&](std::string& F) { PutLE16(F.data() + headerA + T::KeyLength, 200); }, invalid},
      {"entries per page too many",
       [&](std::string& F) { PutLE16(F.data() + headerA + T::MaxEntries, 3000); }, ""},
      {"entry size too small", [&](std::string& F) { PutLE16(F.data() + headerA + T::EntrySize, 2); }, ""},
      // Entries past the real ones hold no ordered keys.
      {"count of the root too large",
       [&](std::string& F) { PutLE16(F.data() + BlockAt(rootA) + P::Count, 60000); }, invalid},
      {"keys out of order",
       [&](std::string& F) {
         // The first and last entries of the first leaf change places.
         char* root = F.data() + BlockAt(rootA);
         char* page = F.data() + BlockAt(GetLE32(entry(root, 0) + P::EntryRef));
         const Integer count = GetLE16(page + P::Count);
         std::swap_ranges(entry(page, 0), entry(page, 1), entry(page, count - 1));
       },
       invalid},
      {"root beyond the file", [&](std::string& F) { PutLE32(F.data() + headerA + T::Root, 99999); }, invalid},
      {"root far beyond the file",
       [&](std::string& F) { PutLE32(F.data() + headerA + T::Root, 0x7FFFFFF0); }, invalid},
      {"root in the file header", [&](std::string& F) { PutLE32(F.data() + headerA + T::Root, 2); }, invalid},
      {"root on its tag header",
       [&](std::string& F) { PutLE32(F.data() + headerA + T::Root, GetLE32(F.data() + tagA)); }, invalid},
      {"root on the other tag's header",
       [&](std::string& F) { PutLE32(F.data() + headerA + T::Root, GetLE32(F.data() + tagB)); }, invalid},
      {"file cut after the tag headers", [&](std::string& F) { F.resize(BlockAt(rootA)); }, invalid},
      {"lower page in the file header",
       [&](std::string& F) { PutLE32(entry(F.data() + BlockAt(rootA), 0) + P::EntryRef, 1); }, invalid},
      {"root pointing to itself",
       [&](std::string& F) {
         // An inner page whose entries lead back to it.
         char* page = F.data() + BlockAt(rootA);
         PutLE16(page + P::Count, 1);
         PutLE32(entry(page, 0) + P::EntryRef, static_cast<DWord>(rootA));
         PutLE32(entry(page, 1) + P::EntryRef, static_cast<DWord>(rootA));
       },
       invalid},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    c.Damage(bytes);
    WriteFileBytes(t.Dir.File("bad.mdx"), bytes);
    EXPECT_EQ(UseDamaged(t, t.Dir.File("bad.mdx")), c.Result) << c.What;
    // Nothing is written past the end of a refused file.
    if (!c.Result.empty()) {
      EXPECT_LE(ReadFileBytes(t.Dir.File("bad.mdx")).size(), bytes.size()) << c.What;
    }
  }
}

TEST(IndexFiles, DamagedSingleKeyFiles) {
  TIndexed t("good.ndx");
  t.Index->CreateTag("NAME", "", {});
  for (int i = 0; i < 300; ++i) t.Add("N" + std::to_string(i), i);
  t.Index->Flush();
  const std::string good = ReadFileBytes(t.Index->FileName());
  const std::string invalid = "EDbfError: Invalid index file: \"" + t.Dir.File("bad.ndx") + "\".";
  namespace T = IndexTagHeader;
  namespace P = NdxPageLayout;
  const std::size_t root = BlockAt(GetLE32(good.data() + T::Root));
  const std::size_t firstLower = root + P::HeaderSize + P::EntryLowerPage;
  const struct {
    const char* What;
    std::function<void(std::string&)> Damage;
    std::string Result;
  } cases[] = {
      {"key length 0", [](std::string& F) { PutLE16(F.data() + T::KeyLength, 0); }, invalid},
      {"key length 101", [](std::string& F) { PutLE16(F.data() + T::KeyLength, 101); }, invalid},
      {"numeric key of 4 bytes",
       [](std::string& F) {
         F[T::KeyType] = 'N';
         PutLE16(F.data() + T::KeyLength, 4);
       },
       invalid},
      // A root whose count its page cannot hold is no page of a tree.
      {"entry count too large", [&](std::string& F) { PutLE32(F.data() + root + P::Count, 1000000); }, invalid},
      // Walks refuse such a page; so does a change through it.
      {"lower page beyond the file", [&](std::string& F) { PutLE32(F.data() + firstLower, 77777); }, invalid},
      // The root then reads as a leaf whose entries name no records.
      {"first lower page 0", [&](std::string& F) { PutLE32(F.data() + firstLower, 0); }, invalid},
      {"root page 0", [](std::string& F) { PutLE32(F.data() + T::Root, 0); }, invalid},
      {"root beyond the file", [](std::string& F) { PutLE32(F.data() + T::Root, 0x7FFFFFF0); }, invalid},
      {"file cut short", [](std::string& F) { F.resize(1024); }, invalid},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    c.Damage(bytes);
    WriteFileBytes(t.Dir.File("bad.ndx"), bytes);
    std::string result = UseDamaged(t, t.Dir.File("bad.ndx"));
    EXPECT_EQ(result, c.Result) << c.What;
    if (!c.Result.empty()) {
      EXPECT_LE(ReadFileBytes(t.Dir.File("bad.ndx")).size(), bytes.size()) << c.What;
    }
  }
}

TEST(IndexCursor, WalksTheTagAndMakesSearchKeys) {
  TIndexed t("t.mdx", xBaseIV, 38);  // code page 866
  t.Index->CreateTag("NAME", "NAME", {});
  for (const char* name : {"Ив", "Аб", "Яр"}) t.Add(name, 1);
  auto* cursor = new TIndexCursor(t.Index);
  cursor->First();
  std::vector<Integer> order;
  while (cursor->Next()) order.push_back(cursor->GetPhysicalRecNo());
  EXPECT_EQ(order, (std::vector<Integer>{2, 1, 3}));
  EXPECT_EQ(cursor->GetPhysicalRecNo(), -1);
  Byte key[12];
  cursor->TextToKey("Аб", key);
  EXPECT_EQ(Hex(key, 12), "80A120202020202020202020");
  EXPECT_TRUE(t.Index->SearchKey(key, stEqual));
  EXPECT_EQ(cursor->GetPhysicalRecNo(), 2);
  cursor->TextToKey("a much longer text than the key", key);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 12), "a much longe");
  cursor->Free();
  TIndexed n("t.ndx");
  n.Index->CreateTag("NUM", "", {});
  auto* numbers = new TIndexCursor(n.Index);
  numbers->NumberToKey(2.5, key);
  EXPECT_EQ(GetRaw<double>(key), 2.5);
  numbers->Free();
}

TEST(IndexKeys, ConvertedTextGoesBackToTheTableCodePage) {
  TIndexed t("t.mdx", xBaseIV, 38);  // code page 866
  t.Index->CreateTag("UPPER(NAME)", "UNAME", {});
  EXPECT_EQ(t.Index->KeyLen(), 12);
  t.Add("ив", 1);
  std::vector<Byte> r = t.Read(1);
  Byte key[12];
  t.Index->BuildKey(r.data(), key);
  // The two capitals in code page 866, then blanks.
  EXPECT_EQ(Hex(key, 12), "888220202020202020202020");
}

TEST(IndexFiles, NewProductionIndexOfADbaseSevenTable) {
  TIndexed t("t.mdx", xBaseVII);
  t.Index->CreateTag("NAME", "NAME", {});
  t.Index->Flush();
  const std::string bytes = ReadFileBytes(t.Index->FileName());
  // The dBase IV layout: version 2, entries of 32 bytes.
  EXPECT_EQ(bytes[MdxHeader::Version], 2);
  EXPECT_EQ(bytes[MdxHeader::TagEntryLength], 32);
  EXPECT_EQ(std::string(bytes.data() + MdxTagEntryAt(0) + MdxTagEntry::Name), "NAME");
  t.Reopen(pmExclusiveOpen);
  EXPECT_EQ(t.Index->IndexOfTag("NAME"), 0);
}

// A walk that meets a record again under the key it showed it under looks in
// the tree: a record listed twice under one key (a damaged number naming
// another record of the key, which it hides) raises, in an exclusive and in
// a shared walk (which finds its place again by key and record number and
// must not be sent round by the second entry either), both ways.
TEST(IndexFiles, WalksOverARecordListedTwiceUnderItsKeyRaise) {
  TIndexed t("t.ndx");
  t.Index->CreateTag("NAME", "", {});
  for (int i = 0; i < 40; ++i) t.Add("K", i);
  t.Index->Flush();
  std::string bytes = ReadFileBytes(t.Index->FileName());
  namespace P = NdxPageLayout;
  const Integer entrySize = GetLE16(bytes.data() + IndexTagHeader::EntrySize);
  const char* root = bytes.data() + BlockAt(GetLE32(bytes.data() + IndexTagHeader::Root));
  const DWord firstLeaf = GetLE32(root + P::HeaderSize + P::EntryLowerPage);
  ASSERT_NE(firstLeaf, 0u);  // an inner root
  // The last entry of the first leaf names the record two entries before it.
  char* leaf = bytes.data() + BlockAt(firstLeaf);
  auto recNo = [&](Integer AIndex) { return leaf + P::HeaderSize + entrySize * AIndex + P::EntryRecNo; };
  const Integer count = static_cast<Integer>(GetLE32(leaf + P::Count));
  ASSERT_GE(count, 3);
  const std::string sound = bytes;
  PutLE32(recNo(count - 1), GetLE32(recNo(count - 3)));
  WriteFileBytes(t.Index->FileName(), bytes);
  for (TPagedFileMode mode : {pmExclusiveOpen, pmReadOnly}) {
    t.Reopen(mode);
    for (bool ahead : {true, false}) {
      SCOPED_TRACE(std::string(mode == pmReadOnly ? "shared" : "exclusive") + (ahead ? ", forwards" : ", backwards"));
      std::size_t walked = 0;
      const std::string raised = Raised([&] {
        if (ahead)
          t.Index->First();
        else
          t.Index->Last();
        while ((ahead ? t.Index->Next() : t.Index->Prev()) && walked < 1000) ++walked;
      });
      EXPECT_NE(raised.find("Invalid index file"), std::string::npos) << raised;
      EXPECT_LT(walked, 40u);
    }
  }
  // The tag as it was walks whole.
  WriteFileBytes(t.Index->FileName(), sound);
  t.Reopen(pmExclusiveOpen);
  EXPECT_EQ(WalkRecNos(t.Index).size(), 40u);
}

// Equal keys lie in the order of their records, whatever the order of the
// changes that gave them the key (appends, and edits that move keys away
// and back), in a tree of many leaves and in both formats; each record is
// found by a descent with its key and number, and deleted so.
TEST(IndexFiles, EqualKeysLieInTheOrderOfTheirRecords) {
  for (const char* file : {"t.mdx", "t.ndx"}) {
    SCOPED_TRACE(file);
    TIndexed t(file);
    t.Index->CreateTag("NAME", "NAME", {});
    const int records = 600;
    for (int i = 1; i <= records; ++i) t.Add("K" + std::to_string(i % 3), i);
    auto edit = [&](Integer ARecNo, const std::string& AName) {
      std::vector<Byte> changed = t.Read(ARecNo);
      SetText(t.Table, changed.data(), "NAME", AName);
      EXPECT_TRUE(t.Index->UpdateKey(ARecNo, t.Read(ARecNo).data(), changed.data()));
      t.Table->WriteRecord(ARecNo, changed.data());
    };
    // Records of K1 move to K2 and back, the last first.
    for (int i = records; i >= 1; i -= 7) {
      if (i % 3 != 1) continue;
      edit(i, "K2");
      edit(i, "K1");
    }
    std::multimap<std::string, Integer> expected;
    for (int i = 1; i <= records; ++i) expected.emplace("K" + std::to_string(i % 3), i);
    EXPECT_EQ(WalkNames(t.Index), SortedNames(expected));
    EXPECT_EQ(CheckTree(t.Index, 0), records);
    for (Integer recNo : {Integer(1), Integer(300), Integer(599), Integer(600)}) {
      t.Index->First();
      t.Index->SetPhysicalRecNo(recNo);
      EXPECT_EQ(t.Index->GetPhysicalRecNo(), recNo);
    }
  }
}

// An index whose equal keys lie out of the order of their records (files of
// other programs, of earlier versions, which kept them in the order they
// came): each record is still found, moved and deleted under its key.
TEST(IndexFiles, EqualKeysOutOfRecordOrderAreFound) {
  TIndexed t("t.mdx");
  t.Index->CreateTag("NAME", "NAME", {});
  const int records = 200;
  for (int i = 1; i <= records; ++i) t.Add(i % 2 == 0 ? "A" : "B", i);
  t.Index->Flush();
  // Every leaf's record numbers reversed: the keys stay in order.
  std::string bytes = ReadFileBytes(t.Index->FileName());
  TIndexTagState* tag = t.Index->Tag(0);
  std::vector<Integer> pages = {static_cast<Integer>(GetLE32(tag->Header + IndexTagHeader::Root))};
  for (std::size_t p = 0; p < pages.size(); ++p) {
    char* page = bytes.data() + BlockAt(pages[p]);
    const Integer count = GetLE16(page + MdxPageLayout::Count);
    auto ref = [&](Integer AEntry) {
      return page + MdxPageLayout::HeaderSize + static_cast<std::size_t>(AEntry) * tag->EntrySize;
    };
    if (count < tag->MaxEntries && GetLE32(ref(count)) != 0) {
      for (Integer e = 0; e <= count; ++e) pages.push_back(static_cast<Integer>(GetLE32(ref(e))));
      continue;
    }
    for (Integer e = 0; e < count / 2; ++e) {
      const DWord a = GetLE32(ref(e)), b = GetLE32(ref(count - 1 - e));
      // Only within a run of one key.
      if (std::memcmp(ref(e) + 4, ref(count - 1 - e) + 4, 1) != 0) continue;
      PutLE32(ref(e), b);
      PutLE32(ref(count - 1 - e), a);
    }
  }
  ASSERT_GT(pages.size(), 3u);
  t.Index->Free();
  t.Index = nullptr;
  WriteFileBytes(t.Dir.File("t.mdx"), bytes);
  t.Index = OpenIndexFile(t.Table, t.Dir.File("t.mdx"), pmExclusiveOpen);
  t.Index->SelectTag(0);
  EXPECT_EQ(WalkRecNos(t.Index).size(), static_cast<std::size_t>(records));
  for (Integer recNo = 1; recNo <= records; recNo += 13) {
    t.Index->First();
    t.Index->SetPhysicalRecNo(recNo);
    EXPECT_EQ(t.Index->GetPhysicalRecNo(), recNo);
  }
  // A record moved to the other key and back, and one deleted and put back.
  std::vector<Byte> changed = t.Read(100);
  SetText(t.Table, changed.data(), "NAME", "B");
  EXPECT_TRUE(t.Index->UpdateKey(100, t.Read(100).data(), changed.data()));
  EXPECT_TRUE(t.Index->UpdateKey(100, changed.data(), t.Read(100).data()));
  t.Index->DeleteKey(51, t.Read(51).data());
  t.Index->CheckRecordNumbers = false;
  std::vector<Integer> walked = WalkRecNos(t.Index);
  EXPECT_EQ(walked.size(), static_cast<std::size_t>(records - 1));
  EXPECT_EQ(std::count(walked.begin(), walked.end(), 51), 0);
  EXPECT_EQ(std::count(walked.begin(), walked.end(), 100), 1);
  EXPECT_TRUE(t.Index->InsertKey(51, t.Read(51).data()));
  t.Index->CheckRecordNumbers = true;
  walked = WalkRecNos(t.Index);
  EXPECT_EQ(std::set<Integer>(walked.begin(), walked.end()).size(), static_cast<std::size_t>(records));
}
