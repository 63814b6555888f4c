#include "index_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dbf/xdbf_common.h"
#include "dbf_test_util.h"

TIndexFile* OpenIndexFile(TDbfFile* ATable, const std::string& AFileName, TPagedFileMode AMode) {
  auto* index = new TIndexFile(ATable);
  index->SetFileName(AFileName);
  index->SetMode(AMode);
  index->SetCreateIfMissing(AMode == pmExclusiveCreate || AMode == pmSharedCreate);
  index->CodePage = ATable->UseCodePage;
  try {
    index->OpenIndex();
  } catch (...) {
    index->Free();
    throw;
  }
  return index;
}

void SetText(TDbfFile* ATable, Byte* ARecord, const std::string& AField, const std::string& AValue) {
  TDbfFieldDef* def = ATable->GetFieldInfo(AField);
  ASSERT_NE(def, nullptr) << AField;
  std::string bytes(AValue.size() + 1, '\0');
  RecodeTableText(ATable->UseCodePage, AValue.c_str(), bytes.data(), static_cast<Integer>(bytes.size()), true);
  ATable->SetFieldData(def->Index(), ftString, bytes.c_str(), ARecord, false);
}

void SetNumber(TDbfFile* ATable, Byte* ARecord, const std::string& AField, double AValue) {
  TDbfFieldDef* def = ATable->GetFieldInfo(AField);
  ASSERT_NE(def, nullptr) << AField;
  ATable->SetFieldData(def->Index(), ftFloat, &AValue, ARecord, false);
}

std::string GetText(TDbfFile* ATable, const Byte* ARecord, const std::string& AField) {
  TDbfFieldDef* def = ATable->GetFieldInfo(AField);
  std::string raw(static_cast<std::size_t>(def->Size()) + 1, '\0');
  ATable->GetFieldDataFromDef(def, ftString, ARecord, raw.data(), static_cast<Integer>(raw.size()), false);
  raw.resize(std::strlen(raw.c_str()));
  std::string out(raw.size() * 3 + 1, '\0');
  out.resize(static_cast<std::size_t>(
      RecodeTableTextLen(ATable->UseCodePage, raw.data(), out.data(), static_cast<Integer>(out.size()), false,
                         static_cast<Integer>(raw.size()))));
  return out;
}

std::vector<Integer> WalkRecNos(TIndexFile* AIndex) {
  std::vector<Integer> out;
  AIndex->First();
  while (AIndex->Next()) out.push_back(AIndex->GetPhysicalRecNo());
  return out;
}

std::vector<Integer> WalkRecNosBackwards(TIndexFile* AIndex) {
  std::vector<Integer> out;
  AIndex->Last();
  while (AIndex->Prev()) out.insert(out.begin(), AIndex->GetPhysicalRecNo());
  return out;
}

std::vector<std::string> WalkNames(TIndexFile* AIndex) {
  std::vector<std::string> out;
  TDbfFile* table = AIndex->DbfFile();
  std::vector<Byte> record(static_cast<std::size_t>(table->RecordSize()));
  for (Integer recNo : WalkRecNos(AIndex)) {
    table->ReadRecord(recNo, record.data());
    out.push_back(GetText(table, record.data(), "NAME") + "=" + std::to_string(recNo));
  }
  return out;
}

std::vector<std::string> SortedNames(const std::multimap<std::string, Integer>& AEntries) {
  std::vector<std::string> out;
  for (const auto& [name, recNo] : AEntries) out.push_back(name + "=" + std::to_string(recNo));
  return out;
}

namespace {

struct TTreeChecker {
  TIndexFile* Index;
  std::string Bytes;
  bool Mdx;
  Integer KeyLength, EntrySize, MaxEntries;
  int Keys = 0;
  int LeafDepth = -1;
  std::string LastKey;
  bool HaveLast = false;

  const Byte* Page(Integer APage) {
    const std::size_t at = BlockAt(APage);
    EXPECT_LE(at + Index->PageBytes(), Bytes.size()) << "page " << APage;
    if (at + Index->PageBytes() > Bytes.size()) return nullptr;
    return reinterpret_cast<const Byte*>(Bytes.data() + at);
  }
  const Byte* Entry(const Byte* APage, Integer AIndex) {
    return APage + (Mdx ? MdxPageLayout::HeaderSize : NdxPageLayout::HeaderSize) +
           static_cast<std::size_t>(AIndex) * EntrySize;
  }
  std::string Key(const Byte* AEntry) {
    const Integer at = Mdx ? MdxPageLayout::EntryHeaderSize : NdxPageLayout::EntryHeaderSize;
    return std::string(reinterpret_cast<const char*>(AEntry + at), static_cast<std::size_t>(KeyLength));
  }
  // The record of a leaf entry, the lower page of an inner one.
  Integer RecNo(const Byte* AEntry) {
    return static_cast<Integer>(GetLE32(AEntry + (Mdx ? MdxPageLayout::EntryRef : NdxPageLayout::EntryRecNo)));
  }
  Integer LowerPage(const Byte* AEntry) {
    return static_cast<Integer>(GetLE32(AEntry + (Mdx ? MdxPageLayout::EntryRef : NdxPageLayout::EntryLowerPage)));
  }
  int Compare(const std::string& A, const std::string& B) {
    return Index->CompareKeys(reinterpret_cast<const Byte*>(A.data()), reinterpret_cast<const Byte*>(B.data()));
  }
  // The greatest key of the subtree.
  std::string Walk(Integer APage, int ADepth) {
    const Byte* page = Page(APage);
    if (!page || ADepth > 40) return {};
    const Integer count = Mdx ? GetLE16(page + MdxPageLayout::Count)
                              : static_cast<Integer>(GetLE32(page + NdxPageLayout::Count));
    const bool inner = Mdx ? count < MaxEntries && LowerPage(Entry(page, count)) != 0 : LowerPage(Entry(page, 0)) != 0;
    EXPECT_LE(count, inner ? MaxEntries - 1 : MaxEntries) << "page " << APage;
    if (!inner) {
      if (LeafDepth < 0) LeafDepth = ADepth;
      EXPECT_EQ(ADepth, LeafDepth) << "leaf " << APage;
      std::string last;
      for (Integer i = 0; i < count; ++i) {
        std::string key = Key(Entry(page, i));
        if (HaveLast) {
          EXPECT_LE(Compare(LastKey, key), 0) << "leaf " << APage << " entry " << i;
        }
        LastKey = key;
        HaveLast = true;
        last = key;
        ++Keys;
        const Integer recNo = RecNo(Entry(page, i));
        EXPECT_GT(recNo, 0);
      }
      return last;
    }
    std::string greatest;
    for (Integer i = 0; i <= count; ++i) {
      const Integer lower = LowerPage(Entry(page, i));
      std::string max = Walk(lower, ADepth + 1);
      if (i < count) {
        EXPECT_EQ(Compare(max, Key(Entry(page, i))), 0) << "inner " << APage << " entry " << i;
      }
      greatest = max;
    }
    return greatest;
  }
};

}  // namespace

int CheckTree(TIndexFile* AIndex, Integer ATag) {
  AIndex->Flush();
  const Integer previous = AIndex->SelectedTag();
  AIndex->SelectTag(ATag);
  TIndexTagState* tag = AIndex->Tag(ATag);
  TTreeChecker checker{AIndex, ReadFileBytes(AIndex->FileName()), AIndex->IsMdx(), tag->KeyLength,
                       tag->EntrySize, tag->MaxEntries, 0, -1, {}, false};
  checker.Walk(static_cast<Integer>(GetLE32(tag->Header + IndexTagHeader::Root)), 0);
  AIndex->SelectTag(previous);
  return checker.Keys;
}
