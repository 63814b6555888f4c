// TIndexPage and the page layouts of both formats: one level of a tag's
// B-tree, its movement, and the insertions, deletions and splits that keep
// the tree in order.
#include "dbf/xdbf_idxfile.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "dbf/xdbf_common.h"
#include "platform/rtl/invariant.h"

VP_IMPLEMENT_CLASS(TIndexPage)
VP_IMPLEMENT_CLASS(TMdxPage)
VP_IMPLEMENT_CLASS(TNdxPage)

using vp_detail::RaiseInvalidIndex;

// --- TIndexPage ----------------------------------------------------------------------

TIndexPage::TIndexPage(TIndexFile* AIndexFile, TIndexTagState* ATag)
    : FIndexFile(AIndexFile), FTag(ATag), FBuffer(static_cast<std::size_t>(AIndexFile->PageBytes()), 0) {}

void TIndexPage::BeforeDestruction() {
  DropLowerPage();
  WritePage();
  inherited::BeforeDestruction();
}

Integer TIndexPage::KeyLength() const { return FTag->KeyLength; }
Integer TIndexPage::EntrySize() const { return FTag->EntrySize; }
Integer TIndexPage::MaxEntries() const { return FTag->MaxEntries; }

Integer TIndexPage::EntryRecNo() {
  return FEntryNo >= 0 && FEntryNo < MaxEntries() ? RecNoAt(FEntryNo) : 0;
}

Integer TIndexPage::EntryLowerPage() {
  return FEntryNo >= 0 && FEntryNo < MaxEntries() ? LowerPageAt(FEntryNo) : 0;
}

Byte* TIndexPage::EntryKey() {
  return FEntryNo >= 0 && FEntryNo < MaxEntries() ? KeyAt(FEntryNo) : nullptr;
}

void TIndexPage::UpdateBounds() {
  const Integer count = EntryCount();
  const Integer natural = IsInner() ? count : count - 1;
  FLowIndex = FLowPage >= 0 && FPageNo == FLowPage ? std::max(FLowIndexStored, 0) : 0;
  FHighIndex = FHighPage >= 0 && FPageNo == FHighPage ? std::min(FHighIndexStored, natural) : natural;
}

void TIndexPage::SetRangeStart(Integer APageNo, Integer AEntry) {
  FLowPage = APageNo;
  FLowIndexStored = AEntry;
  UpdateBounds();
}

void TIndexPage::SetRangeEnd(Integer APageNo, Integer AEntry) {
  FHighPage = APageNo;
  FHighIndexStored = AEntry;
  UpdateBounds();
}

void TIndexPage::LiftRange() {
  FLowPage = FHighPage = -1;
  UpdateBounds();
}

void TIndexPage::EnsureLowerPage() {
  if (FLowerPage) return;
  Integer depth = 1;
  for (TIndexPage* p = FUpperPage; p; p = p->FUpperPage) ++depth;
  if (depth >= MaxIndexDepth) RaiseInvalidIndex(FIndexFile->FileName());
  FLowerPage = FIndexFile->NewPage(FTag);
  FLowerPage->FUpperPage = this;
  FIndexFile->RecomputeWeights(FTag);
}

void TIndexPage::DropLowerPage() {
  if (!FLowerPage) return;
  TIndexPage* lower = FLowerPage;
  FLowerPage = nullptr;
  lower->Free();
  FIndexFile->RecomputeWeights(FTag);
}

void TIndexPage::Clear() {
  DropLowerPage();
  std::fill(FBuffer.begin(), FBuffer.end(), 0);
  FUpperPage = nullptr;
  FPageNo = -1;
  FInFile = false;
  FEntryNo = -1;
  FWeight = 1;
  FModified = false;
  FLowPage = FHighPage = -1;
  FLowIndexStored = FHighIndexStored = 0;
  FLowIndex = 0;
  FHighIndex = -1;
  FLockCount = 0;
}

// Shows page n: a page already shown is read again only in a shared file
// (or when asked).  A page number that names no page of a tree (in the file
// header, on a tag header, outside the file, cut short) or a page whose
// entry count exceeds what it can hold shows as an empty page that is
// never written.  LoadLower refuses such a page inside a tree.
void TIndexPage::LoadPage(Integer APageNo, bool AForceRead) {
  if (APageNo == FPageNo && !AForceRead && !FIndexFile->IsShared()) return;
  WritePage();
  FPageNo = APageNo;
  FEntryNo = -1;
  FInFile = FIndexFile->IsTreePage(APageNo);
  Integer read = 0;
  if (FInFile) read = FIndexFile->ReadRecord(APageNo, FBuffer.data());
  std::fill(FBuffer.begin() + std::max(read, 0), FBuffer.end(), 0);
  if (FInFile && (read < static_cast<Integer>(FBuffer.size()) || !CountFits())) FInFile = false;
  UpdateBounds();
  if (IsInner()) {
    EnsureLowerPage();
  } else {
    DropLowerPage();
    FEntryNo = FLowIndex;
  }
}

bool TIndexPage::UnderEmptyChain() const {
  for (TIndexPage* up = FUpperPage; up; up = up->FUpperPage)
    if (up->EntryCount() != 0) return false;
  return true;
}

// Below the root every page must be a whole page of the tree holding
// entries, with an entry count its page can hold and keys inside the bounds
// of its entry: anything else is damage ("Invalid index file"), never a
// leaf walked as empty or short.  The one empty leaf a sound tree has is
// the root of an empty tag (earlier versions left it under a chain of pages
// that hold only their pointer).
void TIndexPage::LoadLower() {
  EnsureLowerPage();
  TIndexPage* lower = FLowerPage;
  lower->LoadPage(LowerPageAt(FEntryNo));
  const Integer count = lower->EntryCount();
  bool sound = lower->FInFile && (lower->IsInner() || count > 0 || lower->UnderEmptyChain());
  // The page's keys lie between the keys that bound it here: not above its
  // entry's key (the greatest key of its subtree), not below the previous
  // entry's.  A damaged key or page number would send searches and the
  // places a shared walk finds again into the wrong page.
  if (sound && count > 0 && FIndexFile->FTag == FTag) {
    if (FEntryNo < EntryCount() && FIndexFile->CompareKeys(lower->KeyAt(count - 1), KeyAt(FEntryNo)) > 0)
      sound = false;
    if (FEntryNo > 0 && FIndexFile->CompareKeys(lower->KeyAt(0), KeyAt(FEntryNo - 1)) < 0) sound = false;
  }
  if (sound) return;
  lower->DropLowerPage();
  RaiseInvalidIndex(FIndexFile->FileName());
}

void TIndexPage::SetEntryNo(Integer AIndex) {
  if (AIndex < FLowIndex) {
    FEntryNo = FLowIndex - 1;
  } else if (AIndex > FHighIndex) {
    FEntryNo = FHighIndex + 1;
  } else {
    FEntryNo = AIndex;
    if (IsInner()) LoadLower();
  }
}

void TIndexPage::GoFirst() {
  SetEntryNo(FLowIndex);
  if (FLowerPage && IsInner() && !AfterLast()) FLowerPage->GoFirst();
}

void TIndexPage::GoLast() {
  SetEntryNo(FHighIndex);
  if (FLowerPage && IsInner() && !BeforeFirst()) FLowerPage->GoLast();
}

// Stepping past the end of this page steps the page above, which shows the
// next page of this level from its start (an empty page, found only in a
// damaged file, is stepped over).  In a damaged file whose leaves lie at
// different depths, the page above may show a leaf and so drop this page
// object: the walk stops with the index error then.
bool TIndexPage::Next() {
  SetEntryNo(FEntryNo + 1);
  while (AfterLast()) {
    TIndexPage* upper = FUpperPage;
    if (!upper || !upper->Next()) return false;
    if (upper->LowerPage() != this) RaiseInvalidIndex(upper->FIndexFile->FileName());
  }
  if (FLowerPage && IsInner()) FLowerPage->GoFirst();
  return true;
}

bool TIndexPage::Prev() {
  SetEntryNo(FEntryNo - 1);
  while (BeforeFirst()) {
    TIndexPage* upper = FUpperPage;
    if (!upper || !upper->Prev()) return false;
    if (upper->LowerPage() != this) RaiseInvalidIndex(upper->FIndexFile->FileName());
  }
  if (FLowerPage && IsInner()) FLowerPage->GoLast();
  return true;
}

Integer TIndexPage::FindNearest(Integer ARecNoMode) {
  const Byte* key = FIndexFile->FSearchKey.data();
  const bool inner = IsInner();
  const Integer count = EntryCount();
  // The first entry whose key is not below the search key, or (AAfter) is
  // above it.
  auto search = [&](Integer AFrom, bool AAfter) {
    Integer lo = AFrom, hi = count;
    while (lo < hi) {
      const Integer mid = lo + (hi - lo) / 2;
      const Integer c = FIndexFile->CompareKeys(key, KeyAt(mid));
      if (c < 0 || (c == 0 && !AAfter))
        hi = mid;
      else
        lo = mid + 1;
    }
    return hi;
  };
  Integer at = search(FLowIndex, ARecNoMode == -3);
  if (ARecNoMode > 0) {
    // Equal keys lie in the order of their records: the record's place
    // among them is found by its number, in an inner page by the last
    // record of each subtree whose entry holds the key.
    const Integer end = search(at, true);
    if (inner) {
      at = FIndexFile->ChildHolding(this, at, end, ARecNoMode);
    } else {
      Integer lo = at, hi = end;
      while (lo < hi) {
        const Integer mid = lo + (hi - lo) / 2;
        if (RecNoAt(mid) < ARecNoMode)
          lo = mid + 1;
        else
          hi = mid;
      }
      at = hi;
    }
  }
  SetEntryNo(at);
  if (inner) return 0;
  if (at > FHighIndex) return 1;
  const Integer c = FIndexFile->CompareKeys(key, KeyAt(at));
  if (ARecNoMode > 0 && c == 0) return RecNoAt(at) == ARecNoMode ? 0 : 1;
  return c;
}

Byte* TIndexPage::LastKey() {
  const Integer count = EntryCount();
  return KeyAt(IsInner() ? count : std::max(count - 1, 0));
}

void TIndexPage::ZeroEntriesFrom(Integer AIndex) {
  const Integer maxEntries = MaxEntries();
  if (AIndex >= maxEntries || AIndex < 0) return;
  Byte* from = EntryAt(AIndex);
  std::memset(from, 0, static_cast<std::size_t>(EntrySize()) * (maxEntries - AIndex));
}

void TIndexPage::LockPage() {
  // Every change locks its page first: a page that a damaged number named
  // is refused before anything is written.
  if (!FInFile) RaiseInvalidIndex(FIndexFile->FileName());
  FIndexFile->NoteChange();
  if (FLockCount++ == 0) {
    FLockedPageNo = FPageNo;
    FIndexFile->LockRecord(FPageNo, true);
  }
}

void TIndexPage::UnlockPage() {
  if (FLockCount == 0 || --FLockCount > 0) return;
  if (FIndexFile->IsShared()) WritePage();
  FIndexFile->UnlockRecord(FLockedPageNo);
}

void TIndexPage::WritePage() {
  if (!FModified) return;
  if (FPageNo > 0) FIndexFile->WriteRecord(FPageNo, FBuffer.data());
  FModified = false;
}

void TIndexPage::InsertEntry(Integer ARecNo, const Byte* AKey, Integer ALowerPage) {
  const Integer count = EntryCount();
  const bool inner = IsInner();
  const Integer pos = std::clamp(FEntryNo, 0, count);
  // An inner page moves its pointing entry along; there must be room.
  const Integer moved = inner ? count - pos + 1 : count - pos;
  if (pos + 1 + moved > MaxEntries()) RaiseInvalidIndex(FIndexFile->FileName());
  LockPage();
  const auto size = static_cast<std::size_t>(EntrySize());
  if (moved > 0) std::memmove(EntryAt(pos + 1), EntryAt(pos), size * moved);
  std::memset(EntryAt(pos), 0, size);
  SetEntryRefAt(pos, ARecNo, ALowerPage);
  std::memcpy(KeyAt(pos), AKey, static_cast<std::size_t>(KeyLength()));
  SetEntryCount(count + 1);
  if (!inner) ZeroEntriesFrom(count + 1);
  UpdateBounds();
  FEntryNo = pos;
  FModified = true;
  UnlockPage();
  if (!inner && pos == count) PropagateLastKey();
  VP_INVARIANT(FIndexFile->FTag != FTag || pos == 0 || pos >= count ||
                   FIndexFile->CompareKeys(KeyAt(pos - 1), KeyAt(pos + 1)) > 0 ||
                   (FIndexFile->CompareKeys(KeyAt(pos - 1), AKey) <= 0 && FIndexFile->CompareKeys(AKey, KeyAt(pos + 1)) <= 0),
               "an entry inserted between two keys in order lies between them");
  VP_INVARIANT(inner || FIndexFile->FTag != FTag || !FUpperPage || FUpperPage->FEntryNo < 0 ||
                   FUpperPage->FEntryNo >= FUpperPage->EntryCount() ||
                   FIndexFile->CompareKeys(LastKey(), FUpperPage->KeyAt(FUpperPage->FEntryNo)) <= 0,
               "the parent's entry of a leaf holds a key not below the leaf's last (a new last key is passed up)");
}

void TIndexPage::PropagateLastKey() {
  const auto length = static_cast<std::size_t>(KeyLength());
  TIndexPage* child = this;
  for (TIndexPage* up = FUpperPage; up; child = up, up = up->FUpperPage) {
    if (up->FEntryNo < 0 || up->FEntryNo > up->EntryCount()) return;
    up->LockPage();
    std::memcpy(up->KeyAt(up->FEntryNo), child->LastKey(), length);
    up->FModified = true;
    up->UnlockPage();
    if (up->FEntryNo != up->EntryCount()) return;  // the parent's greatest key stays
  }
}

void TIndexPage::DeleteEntry() {
  const Integer count = EntryCount();
  const bool inner = IsInner();
  const Integer last = inner ? count : count - 1;
  if (FEntryNo < 0 || FEntryNo > last) return;
  if (inner && count == 0) {  // the only pointer: this page goes away
    RemoveFromUpper();
    return;
  }
  const Integer pos = FEntryNo;
  LockPage();
  const auto size = static_cast<std::size_t>(EntrySize());
  if (pos < last) std::memmove(EntryAt(pos), EntryAt(pos + 1), size * (last - pos));
  SetEntryCount(count - 1);
  ZeroEntriesFrom(last);
  UpdateBounds();
  FEntryNo = std::min(pos, FHighIndex);
  FModified = true;
  UnlockPage();
  if (!inner && count == 1)
    RemoveFromUpper();
  else if (pos == last)
    PropagateLastKey();
  if (inner && FEntryNo >= 0) {
    LoadLower();
    FLowerPage->GoFirst();
  }
}

void TIndexPage::RemoveFromUpper() {
  TIndexPage* ancestor = FUpperPage;
  while (ancestor && ancestor->EntryCount() == 0) ancestor = ancestor->FUpperPage;
  // Every page above holds only this one pointer: the empty chain stays.
  if (ancestor) ancestor->DeleteEntry();
}

void TIndexPage::GrowRoot() {
  const Integer rootPage = FIndexFile->AllocatePage();
  TIndexPage* root = FIndexFile->NewPage(FTag);
  root->FPageNo = rootPage;
  root->FInFile = true;
  root->SetEntryRefAt(0, 0, FPageNo);
  std::memcpy(root->KeyAt(0), LastKey(), static_cast<std::size_t>(KeyLength()));
  root->SetEntryCount(0);
  root->FLowerPage = this;
  FUpperPage = root;
  FTag->Root = root;
  root->UpdateBounds();
  root->FEntryNo = 0;
  // The page is in the file before the tag header names it: a shared
  // reader checks the root it reads.
  root->FModified = true;
  root->WritePage();
  FIndexFile->SetRootPage(*FTag, root->FPageNo);
  FIndexFile->RecomputeWeights(FTag);
}

namespace {
using TPageLock = vp_detail::TScopedLock<TIndexPage, &TIndexPage::LockPage, &TIndexPage::UnlockPage>;
}  // namespace

void TIndexPage::Split() {
  if (!FInFile) RaiseInvalidIndex(FIndexFile->FileName());
  const bool grow = FUpperPage == nullptr;
  std::optional<TIndexFile::THeaderLock> lock;
  if (grow) lock.emplace(FIndexFile);
  SplitLocked(grow);
}

void TIndexPage::SplitLocked(bool AGrow) {
  // Pages are allocated before anything changes, so a refused allocation
  // leaves the tree as it was.
  if (AGrow) GrowRoot();
  const Integer newPageNo = FIndexFile->AllocatePage();
  TIndexPage* up = FUpperPage;
  TPageLock upLock(up);
  TPageLock lock(this);
  const Integer count = EntryCount();
  const bool inner = IsInner();
  Integer left = count / 2 + (inner && count % 2 != 0 ? 1 : 0);
  Integer right = count - left;
  // The half that receives the coming insert becomes the smaller one.
  if (left < right && left < FEntryNo) {
    ++left;
    --right;
  } else if (right < left && FEntryNo < left && left > 1) {
    --left;
    ++right;
  }
  VP_INVARIANT(left > 0 && right > 0, "a split leaves both halves with entries (no page in a tree is empty)");
  TIndexPage* sibling = FIndexFile->NewPage(FTag);
  sibling->FPageNo = newPageNo;
  sibling->FInFile = true;
  const auto size = static_cast<std::size_t>(EntrySize());
  std::memcpy(sibling->EntryAt(0), EntryAt(left), size * (inner ? right + 1 : right));
  sibling->SetEntryCount(right);
  sibling->FModified = true;
  sibling->WritePage();
  sibling->Free();
  SetEntryCount(inner ? left - 1 : left);
  ZeroEntriesFrom(left);
  UpdateBounds();
  FEntryNo = std::min(FEntryNo, FHighIndex);
  FModified = true;
  up->InsertEntry(0, LastKey(), FPageNo);
  up->SetEntryRefAt(up->FEntryNo + 1, 0, newPageNo);
  up->FModified = true;
}

// --- TMdxPage ------------------------------------------------------------------------

namespace {
Integer EntryRef(Byte* AEntry) { return static_cast<Integer>(GetLE32(AEntry + MdxPageLayout::EntryRef)); }
}  // namespace

Byte* TMdxPage::EntryAt(Integer AIndex) {
  return Buffer() + MdxPageLayout::HeaderSize + static_cast<std::size_t>(AIndex) * EntrySize();
}
Integer TMdxPage::LowerPageAt(Integer AIndex) { return EntryRef(EntryAt(AIndex)); }
Integer TMdxPage::RecNoAt(Integer AIndex) { return EntryRef(EntryAt(AIndex)); }

Integer TMdxPage::EntryCount() {
  return std::clamp<Integer>(GetLE16(Buffer() + MdxPageLayout::Count), 0, MaxEntries());
}

bool TMdxPage::CountFits() {
  return GetLE16(Buffer() + MdxPageLayout::Count) <= MaxEntries();
}

bool TMdxPage::IsInner() {
  const Integer count = EntryCount();
  return count < MaxEntries() && EntryRef(EntryAt(count)) != 0;
}

void TMdxPage::SetEntryCount(Integer ACount) { PutLE32(Buffer() + MdxPageLayout::Count, static_cast<DWord>(ACount)); }

void TMdxPage::SetEntryRefAt(Integer AIndex, Integer ARecNo, Integer ALowerPage) {
  // An entry holds one number: the lower page in an inner page.
  PutLE32(EntryAt(AIndex) + MdxPageLayout::EntryRef, static_cast<DWord>(ALowerPage != 0 ? ALowerPage : ARecNo));
}

// --- TNdxPage ------------------------------------------------------------------------

Byte* TNdxPage::EntryAt(Integer AIndex) {
  return Buffer() + NdxPageLayout::HeaderSize + static_cast<std::size_t>(AIndex) * EntrySize();
}
Integer TNdxPage::LowerPageAt(Integer AIndex) {
  return static_cast<Integer>(GetLE32(EntryAt(AIndex) + NdxPageLayout::EntryLowerPage));
}
Integer TNdxPage::RecNoAt(Integer AIndex) {
  return static_cast<Integer>(GetLE32(EntryAt(AIndex) + NdxPageLayout::EntryRecNo));
}

Integer TNdxPage::EntryCount() {
  const auto raw = static_cast<Integer>(std::min<DWord>(GetLE32(Buffer() + NdxPageLayout::Count), MaxEntries()));
  // An inner page needs room for its pointing entry.
  return IsInner() ? std::min(raw, MaxEntries() - 1) : raw;
}

bool TNdxPage::CountFits() {
  const DWord count = GetLE32(Buffer() + NdxPageLayout::Count);
  return count <= static_cast<DWord>(IsInner() ? MaxEntries() - 1 : MaxEntries());
}

bool TNdxPage::IsInner() { return LowerPageAt(0) != 0; }

void TNdxPage::SetEntryCount(Integer ACount) { PutLE32(Buffer() + NdxPageLayout::Count, static_cast<DWord>(ACount)); }

void TNdxPage::SetEntryRefAt(Integer AIndex, Integer ARecNo, Integer ALowerPage) {
  PutLE32(EntryAt(AIndex) + NdxPageLayout::EntryLowerPage, static_cast<DWord>(ALowerPage));
  PutLE32(EntryAt(AIndex) + NdxPageLayout::EntryRecNo, static_cast<DWord>(ARecNo));
}
