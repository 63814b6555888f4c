// TIndexFile, sorted trees: tags rebuilt from the table's records, and whole
// files rewritten with their pages in tree order (repage) or rebuilt into
// full pages (compact).
#include "dbf/xdbf_idxfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_messages.h"
#include "dbf/xdbf_oscalls.h"
#include "platform/rtl/invariant.h"

using vp_detail::RaiseInvalidIndex;

// --- Sorted trees: rebuilding, repaging, compacting --------------------------------------

class TIndexFile::TPageSink {
 public:
  virtual ~TPageSink() = default;
  virtual Integer NewPage() = 0;
  virtual void Write(Integer APageNo, const Byte* ABuffer) = 0;
};

// Pages appended to this file.
class TIndexFile::TOwnPages : public TIndexFile::TPageSink {
 public:
  explicit TOwnPages(TIndexFile* AFile) : FFile(AFile) {}
  Integer NewPage() override { return FFile->AllocatePage(); }
  void Write(Integer APageNo, const Byte* ABuffer) override { FFile->WriteRecord(APageNo, ABuffer); }

 private:
  TIndexFile* FFile;
};

// Pages of the new file of a rewrite, numbered on from its header.
class TIndexFile::TNewFilePages : public TIndexFile::TPageSink {
 public:
  TNewFilePages(TPagedFile* AFile, Integer AFirstPage, Integer AStep)
      : FFile(AFile), FNext(AFirstPage), FStep(AStep) {}
  Integer NewPage() override {
    const Integer page = FNext;
    FNext += FStep;
    return page;
  }
  void Write(Integer APageNo, const Byte* ABuffer) override { FFile->WriteRecord(APageNo, ABuffer); }
  Integer Next() const { return FNext; }

 private:
  TPagedFile* FFile;
  Integer FNext;
  Integer FStep;
};

Integer TIndexFile::WriteSortedTree(const std::vector<const Byte*>& AKeys, const std::vector<Integer>& ARecNos,
                                    TPageSink& ASink) {
  const Integer maxEntries = FTag->MaxEntries;
  const auto keyLength = static_cast<std::size_t>(FTag->KeyLength);
  // One page under construction per level; a level's page is written when
  // full and its last key goes up as an entry of the level above.
  struct TLevel {
    TIndexPage* Page;
    Integer Entries = 0;
  };
  std::vector<TLevel> levels;
  auto level = [&](std::size_t AIndex) -> TLevel& {
    while (levels.size() <= AIndex) {
      levels.push_back({NewPage(FTag)});
    }
    return levels[AIndex];
  };
  std::function<void(std::size_t, const Byte*, Integer, bool)> add;
  // Finishes the page of a level: written, its greatest key handed up.
  auto finish = [&](std::size_t AIndex, bool AFinal) {
    TLevel& l = levels[AIndex];
    VP_INVARIANT(l.Entries > 0, "a rebuilt tree writes no empty page");
    TIndexPage* page = l.Page;
    const bool inner = AIndex > 0;
    page->SetEntryCount(inner ? l.Entries - 1 : l.Entries);
    std::array<Byte, MaxIndexKeyLength> last;
    std::memcpy(last.data(), page->KeyAt(l.Entries - 1), keyLength);
    ASink.Write(page->FPageNo, page->Buffer());
    const Integer pageNo = page->FPageNo;
    std::fill(page->FBuffer.begin(), page->FBuffer.end(), 0);
    page->FPageNo = -1;
    l.Entries = 0;
    add(AIndex + 1, last.data(), pageNo, AFinal);
  };
  add = [&](std::size_t AIndex, const Byte* AKey, Integer ARef, bool AFinal) {
    TLevel& l = level(AIndex);
    if (l.Entries == 0) l.Page->FPageNo = ASink.NewPage();
    const bool inner = AIndex > 0;
    l.Page->SetEntryRefAt(l.Entries, inner ? 0 : ARef, inner ? ARef : 0);
    std::memcpy(l.Page->KeyAt(l.Entries), AKey, keyLength);
    ++levels[AIndex].Entries;
    if (levels[AIndex].Entries == maxEntries && !AFinal) finish(AIndex, false);
  };
  Integer root = 0;
  try {
    for (std::size_t i = 0; i < AKeys.size(); ++i) add(0, AKeys[i], ARecNos[i], false);
    if (levels.empty()) {
      // No keys: the root is an empty leaf.
      level(0).Page->FPageNo = root = ASink.NewPage();
      ASink.Write(root, levels[0].Page->Buffer());
    } else {
      // The open pages are written from the leaf up; a level whose page
      // holds the only entry of the top is not needed: its child is the root.
      for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i].Entries == 0) continue;
        const bool top = i + 1 == levels.size() ||
                         std::all_of(levels.begin() + static_cast<std::ptrdiff_t>(i) + 1, levels.end(),
                                     [](const TLevel& L) { return L.Entries == 0; });
        if (top && i > 0 && levels[i].Entries == 1) {
          root = levels[i].Page->LowerPageAt(0);
          break;
        }
        if (top && (i == 0 || levels[i].Entries > 1)) {
          TIndexPage* page = levels[i].Page;
          page->SetEntryCount(i > 0 ? levels[i].Entries - 1 : levels[i].Entries);
          ASink.Write(page->FPageNo, page->Buffer());
          root = page->FPageNo;
          break;
        }
        finish(i, true);
      }
    }
  } catch (...) {
    for (TLevel& l : levels) l.Page->Free();
    throw;
  }
  for (TLevel& l : levels) l.Page->Free();
  return root;
}

void TIndexFile::Rebuild(const AnsiString& ATagName) {
  if (!FDbfFile) return;
  const Integer previous = FSelected;
  std::vector<Integer> tags;
  if (ATagName.empty()) {
    for (Integer i = 0; i < TagCount(); ++i)
      if (FTags[static_cast<std::size_t>(i)].Valid) tags.push_back(i);
  } else if (IndexOfTag(ATagName) >= 0) {
    tags.push_back(IndexOfTag(ATagName));
  }
  // The keys of every record, per tag.
  struct TKeys {
    std::vector<Byte> Bytes;
    std::vector<Integer> RecNos;
    // In key order, equal keys in the order of their records.
    std::vector<const Byte*> Sorted;
    std::vector<Integer> SortedRecNos;
  };
  std::vector<TKeys> keys(tags.size());
  // Every whole record the file holds (under the table's header lock when
  // shared, so none is being appended).
  const Integer count = FDbfFile->PageCountNow();
  std::vector<Byte> record(static_cast<std::size_t>(std::max(FDbfFile->RecordSize(), 1)));
  for (Integer recNo = 1; recNo <= count; ++recNo) {
    if (FDbfFile->ReadRecord(recNo, record.data()) < FDbfFile->RecordSize()) break;
    for (std::size_t t = 0; t < tags.size(); ++t) {
      SelectTag(tags[t]);
      if (!FTag->Parser || FTag->KeyLength == 0 || !RecordInTag(record.data())) continue;
      const std::size_t at = keys[t].Bytes.size();
      keys[t].Bytes.resize(at + static_cast<std::size_t>(FTag->KeyLength));
      BuildKey(record.data(), keys[t].Bytes.data() + at);
      keys[t].RecNos.push_back(recNo);
    }
  }
  // Every tag is sorted (and a primary tag's key violation raised) before
  // anything of the file changes.
  for (std::size_t t = 0; t < tags.size(); ++t) {
    SelectTag(tags[t]);
    const auto length = static_cast<std::size_t>(FTag->KeyLength);
    const std::size_t n = keys[t].RecNos.size();
    std::vector<Integer> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<Integer>(i);
    const Byte* base = keys[t].Bytes.data();
    // Equal keys keep the order of their records.
    std::stable_sort(order.begin(), order.end(), [&](Integer A, Integer B) {
      return CompareKeys(base + A * length, base + B * length) < 0;
    });
    std::vector<const Byte*>& sorted = keys[t].Sorted;
    std::vector<Integer>& recNos = keys[t].SortedRecNos;
    sorted.reserve(n);
    recNos.reserve(n);
    for (Integer i : order) {
      const Byte* key = base + static_cast<std::size_t>(i) * length;
      if (FTag->UniqueMode != 0 && !sorted.empty() && CompareKeys(sorted.back(), key) == 0) {
        if (FTag->UniqueMode == 1) continue;
        std::memcpy(FSearchKey.data(), key, length);
        PrepareKeyViolation(recNos.back());
        SelectTag(previous);
        RaiseKeyViolation();
      }
      sorted.push_back(key);
      recNos.push_back(keys[t].RecNos[static_cast<std::size_t>(i)]);
    }
  }
  const bool memory = Mode() == pmMemoryCreate || Mode() == pmMemoryOpen;
  if (ATagName.empty() && !IsShared() && !memory) {
    // Every tag of an exclusive file: a new file takes the old one's name in
    // one step, so a rebuild stopped midway leaves the old file whole.
    RewriteFile([&](Integer ATag, TPageSink& ASink) {
      for (std::size_t t = 0; t < tags.size(); ++t)
        if (tags[t] == ATag) return WriteSortedTree(keys[t].Sorted, keys[t].SortedRecNos, ASink);
      return WriteSortedTree({}, {}, ASink);
    });
    return;
  }
  if (ATagName.empty() && memory) ClearIndex();
  // In place: each tree goes into new pages at the end of the file, and the
  // tag header names its new root in one write; until then the old tree
  // stays whole for the readers of a shared file.
  TOwnPages sink(this);
  for (std::size_t t = 0; t < tags.size(); ++t) {
    SelectTag(tags[t]);
    {
      THeaderLock lock(this);
      SetRootPage(*FTag, WriteSortedTree(keys[t].Sorted, keys[t].SortedRecNos, sink));
    }
    FTag->Root->Clear();
    LoadRoot(*FTag);
    RecomputeWeights(FTag);
    FTag->Root->GoFirst();
  }
  Flush();
  SelectTag(previous);
  ApplyRange(false);
}

Integer TIndexFile::CopyTree(Integer APageNo, Integer ADepth, TPageSink& ASink) {
  if (ADepth >= MaxIndexDepth) RaiseInvalidIndex(FileName());
  TOwned<TIndexPage> page(NewPage(FTag));
  // A number that names no page of a tree copies as an empty page.
  if (IsTreePage(APageNo)) ReadRecord(APageNo, page->Buffer());
  // Each page takes its number before its lower pages and is written after them.
  const Integer newPage = ASink.NewPage();
  if (page->IsInner())
    for (Integer i = 0; i <= page->EntryCount(); ++i)
      page->SetEntryRefAt(i, 0, CopyTree(page->LowerPageAt(i), ADepth + 1, ASink));
  ASink.Write(newPage, page->Buffer());
  return newPage;
}

void TIndexFile::RepageFile() {
  RewriteFile([this](Integer, TPageSink& ASink) {
    return CopyTree(static_cast<Integer>(GetLE32(FTag->Header + IndexTagHeader::Root)), 0, ASink);
  });
}

void TIndexFile::CompactFile() {
  RewriteFile([this](Integer, TPageSink& ASink) {
    LiftRangeLimits();
    std::vector<Byte> keys;
    std::vector<Integer> recNos;
    FTag->Root->GoFirst();
    TIndexPage* leaf = Leaf();
    leaf->SetEntryNo(leaf->EntryNo() - 1);
    const auto length = static_cast<std::size_t>(FTag->KeyLength);
    while (Leaf()->Next()) {
      keys.insert(keys.end(), Leaf()->EntryKey(), Leaf()->EntryKey() + length);
      recNos.push_back(Leaf()->EntryRecNo());
    }
    std::vector<const Byte*> sorted;
    for (std::size_t i = 0; i < recNos.size(); ++i) sorted.push_back(keys.data() + i * length);
    const Integer root = WriteSortedTree(sorted, recNos, ASink);
    ApplyRange(false);
    return root;
  });
}

void TIndexFile::RewriteFile(const std::function<Integer(Integer, TPageSink&)>& AWriteTree) {
  RequireExclusive();
  Flush();
  const Integer previous = FSelected;
  const bool mdx = IsMdx();
  Integer counter = 0;
  const AnsiString tempName = UniqueTempName(FileName(), counter);
  auto* target = new TPagedFile();
  TFreeGuard targetGuard(target);
  bool written = false;
  // The ranges of the tags go on in the new file.
  struct TRange {
    bool Active;
    std::array<Byte, MaxIndexKeyLength> Low, High;
  };
  std::vector<TRange> ranges;
  for (const TIndexTagState& tag : FTags) ranges.push_back({tag.RangeActive, tag.LowKey, tag.HighKey});
  try {
    target->SetFileName(tempName);
    target->SetMode(pmExclusiveCreate);
    target->SetCreateIfMissing(true);
    target->OpenFile();
    target->SetPagesAfterHeader(false);
    target->SetReservedRangeLocks(false);
    target->SetHeaderSize(HeaderSize());
    target->SetRecordSize(PageBytes());
    target->SetPageSize(IndexBlockSize);
    std::memcpy(target->Header(), Header(), static_cast<std::size_t>(HeaderSize()));
    Byte* h = target->Header();
    TNewFilePages sink(target, HeaderSize() / IndexBlockSize, mdx ? MdxBlocksPerPage : 1);
    auto copyTag = [&](Integer ATag) {
      SelectTag(ATag);
      std::vector<Byte> header(FTag->Header, FTag->Header + PageBytes());
      const Integer headerPage = mdx ? sink.NewPage() : 0;
      const Integer root = AWriteTree(ATag, sink);
      PutLE32(header.data() + IndexTagHeader::Root, static_cast<DWord>(root));
      if (mdx) {
        PutLE32(header.data() + IndexTagHeader::Blocks, static_cast<DWord>(sink.Next()));
        target->WriteRecord(headerPage, header.data());
        Byte* entry = h + TagTableOffset() + static_cast<std::size_t>(FTagEntryLength) * ATag;
        PutLE32(entry + MdxTagEntry::HeaderPage, static_cast<DWord>(headerPage));
      } else {
        std::memcpy(h, header.data(), static_cast<std::size_t>(HeaderSize()));
      }
    };
    if (mdx) {
      PutHeaderDate(h + MdxHeader::UpdateDate, GetLocalTimeRecord());
      for (Integer i = 0; i < TagsInUse(); ++i)
        if (FTags[static_cast<std::size_t>(i)].Valid) copyTag(i);
      PutLE32(h + MdxHeader::NextFreeBlock, static_cast<DWord>(sink.Next()));
    } else if (FTags[0].Valid) {
      copyTag(0);
      PutLE32(h + IndexTagHeader::Blocks, static_cast<DWord>(sink.Next()));
    }
    target->WriteHeader();
    target->FlushHeader();
    written = !target->WriteError();
    target->CloseFile();
  } catch (...) {
    SelectTag(previous);
    throw;
  }
  FreeObject(targetGuard.Release());
  const AnsiString name = FileName();
  const TPagedFileMode mode = Mode() == pmExclusiveCreate ? pmExclusiveOpen : Mode();
  CloseIndex();
  // The new file takes the name in one step; after a failed write the old
  // file stays and the new one is left beside it.
  if (written && std::rename(tempName.c_str(), name.c_str()) != 0) written = false;
  SetMode(mode);
  OpenIndex();
  for (Integer i = 0; i < TagCount(); ++i) {
    const TRange& range = ranges[static_cast<std::size_t>(i)];
    if (!range.Active) continue;
    SelectTag(i);
    FTag->LowKey = range.Low;
    FTag->HighKey = range.High;
    FTag->RangeActive = true;
    ApplyRange(false);
  }
  SelectTag(previous);
  if (!written) RaiseNew<EDbfWriteError>(DbfMsg::SWriteError);
}
