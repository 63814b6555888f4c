#include "dbf/xdbf_idxfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_messages.h"
#include "dbf/xdbf_oscalls.h"
#include "dbf/xdbf_prscore.h"
#include "dbf/xdbf_prssupp.h"
#include "platform/sysutils.h"

VP_IMPLEMENT_CLASS(TIndexTag)
VP_IMPLEMENT_CLASS(TMdx4Tag)
VP_IMPLEMENT_CLASS(TMdx7Tag)
VP_IMPLEMENT_CLASS(TDbfIndexParser)
VP_IMPLEMENT_CLASS(TDbfIndexDef)
VP_IMPLEMENT_CLASS(TLCIDList)
VP_IMPLEMENT_CLASS(TIndexPage)
VP_IMPLEMENT_CLASS(TMdxPage)
VP_IMPLEMENT_CLASS(TNdxPage)
VP_IMPLEMENT_CLASS(TIndexFile)

namespace {

constexpr Integer MdxHeaderSize = 2048;
constexpr Integer MdxPageSize = 1024;
constexpr Integer NdxPageSize = 512;
constexpr Integer BlockSize = 512;
constexpr Integer MaxExpressionLength = 219;
constexpr Integer ExpressionOffset = 24;
constexpr Int64 FileLimit = 2147483647;
// The weight of a level saturates here (sequential numbers are estimates).
constexpr Int64 MaxWeight = Int64(1) << 40;

// Tag header offsets and flag bits.
constexpr Byte FlagDescending = 0x08;
constexpr Byte FlagCharacter = 0x10;
constexpr Byte FlagUnique = 0x40;
constexpr Byte FlagPrimary = 0x60;
constexpr Word NdxFlagsMark = 0x5800;

AnsiString StemOf(std::string_view APath) {
  AnsiString name = ExtractFileNamePart(APath);
  std::size_t dot = name.rfind('.');
  return dot == AnsiString::npos ? name : name.substr(0, dot);
}

AnsiString TrimBelow33(std::string_view AValue) {
  std::size_t from = 0, to = AValue.size();
  while (from < to && static_cast<Byte>(AValue[from]) < 33) ++from;
  while (to > from && static_cast<Byte>(AValue[to - 1]) < 33) --to;
  return AnsiString(AValue.substr(from, to - from));
}

bool IsTextKey(char AType) { return AType == 'C'; }
bool IsDoubleKey(bool AMdx, char AType) { return AType == 'D' || (!AMdx && !IsTextKey(AType)); }

Integer Sign(double A, double B) { return A > B ? 1 : A < B ? -1 : 0; }

// --- MDX decimal keys ----------------------------------------------------------

constexpr Integer DecimalKeyLength = 12;
constexpr Integer DecimalExponentBias = 52;

bool DecimalIsNegative(const Byte* K) { return (K[1] & 0x80) != 0; }
// Zero carries no digits (bytes 0x34, 0x01).
bool DecimalIsZero(const Byte* K) { return (K[1] & 0x7F) < 8; }

Integer CompareDecimal(const Byte* A, const Byte* B) {
  const bool za = DecimalIsZero(A), zb = DecimalIsZero(B);
  if (za || zb) {
    if (za && zb) return 0;
    if (za) return DecimalIsNegative(B) ? 1 : -1;
    return DecimalIsNegative(A) ? -1 : 1;
  }
  const bool na = DecimalIsNegative(A), nb = DecimalIsNegative(B);
  if (na != nb) return na ? -1 : 1;
  Integer r = 0;
  if (A[0] != B[0]) {
    r = static_cast<Integer>(A[0]) - B[0];
  } else {
    for (Integer i = 2; i < 10 && r == 0; ++i) r = static_cast<Integer>(A[i]) - B[i];
  }
  return na ? -r : r;
}

// Digits d1 d2 ... (text) with the value 0.d1d2... x 10^AExponent into the key.
void PutDecimal(Byte* AKey, const char* ADigits, Integer ACount, Integer AExponent, bool ANegative) {
  std::memset(AKey, 0, DecimalKeyLength);
  while (ACount > 0 && ADigits[ACount - 1] == '0') --ACount;
  if (ACount == 0 || AExponent < -DecimalExponentBias) {
    AKey[0] = DecimalExponentBias;
    AKey[1] = 1;
    return;
  }
  if (AExponent > 255 - DecimalExponentBias) {  // beyond the form: the largest value
    static const char nines[] = "9999999999999999";
    ADigits = nines;
    ACount = 16;
    AExponent = 255 - DecimalExponentBias;
  }
  ACount = std::min(ACount, 16);
  AKey[0] = static_cast<Byte>(DecimalExponentBias + AExponent);
  AKey[1] = static_cast<Byte>(((ACount + 1) / 2) * 8 + 1 + (ANegative ? 0x80 : 0));
  for (Integer i = 0; i < ACount; ++i) {
    const Byte digit = static_cast<Byte>(ADigits[i] - '0');
    AKey[2 + i / 2] |= static_cast<Byte>(i % 2 == 0 ? digit << 4 : digit);
  }
}

double DecodeDecimal(const Byte* AKey) {
  if (DecimalIsZero(AKey)) return 0;
  const Integer bytes = std::min((AKey[1] & 0x7F) / 8, 8);
  double value = 0, scale = 0.1;
  for (Integer i = 0; i < bytes * 2; ++i) {
    const Byte b = AKey[2 + i / 2];
    value += (i % 2 == 0 ? b >> 4 : b & 0x0F) * scale;
    scale /= 10;
  }
  value *= std::pow(10.0, static_cast<double>(AKey[0]) - DecimalExponentBias);
  return DecimalIsNegative(AKey) ? -value : value;
}

[[noreturn]] void RaiseInvalidIndex(const AnsiString& AFileName) {
  RaiseNew<EDbfError>(Format(DbfMsg::SInvalidIndexFile, {AFileName}));
}

// Words whose string arguments must be UTF-8 text: UPPER, LOWER and the
// comparisons of two strings that ignore case, match partially or order.
bool IsConvertingWord(TExprWord* AWord) {
  if (!AWord || !AWord->IsRoutine()) return false;
  if (CompareWordNames(AWord->Name(), "UPPERCASE") == 0 || CompareWordNames(AWord->Name(), "LOWERCASE") == 0)
    return true;
  auto in = [AWord](TExpressList* AList) { return AList->IndexOfItem(AWord) >= 0; };
  if (in(IgnoreCaseWords()) || in(IgnoreCaseExactWords()) || in(IgnoreCaseWildcardWords()) ||
      in(CaseWildcardWords()))
    return true;
  return in(CaseWords()) && AWord->Name() != "<>";
}

}  // namespace

// --- TIndexTag -------------------------------------------------------------------

Integer TIndexTag::GetHeaderPage() const { return static_cast<Integer>(GetLE32(FEntry)); }

AnsiString TIndexTag::GetName() const {
  const char* name = reinterpret_cast<const char*>(FEntry + 4);
  return AnsiString(name, strnlen(name, static_cast<std::size_t>(NameLength())));
}

void TIndexTag::SetHeaderPage(Integer APage) { PutLE32(FEntry, static_cast<DWord>(APage)); }

void TIndexTag::SetName(std::string_view AName) {
  const auto length = static_cast<std::size_t>(NameLength());
  std::memset(FEntry + 4, 0, length + 1);
  std::memcpy(FEntry + 4, AName.data(), std::min(AName.size(), length));
}

// --- TDbfIndexParser -------------------------------------------------------------

void TDbfIndexParser::AfterParse(const AnsiString& AText) {
  bool converting = false;
  for (TExprNode* node = FirstNode(); node && !converting; node = node->Next)
    converting = IsConvertingWord(node->Word);
  SetTextMode(converting ? txConverted : txRaw);
  FKeyLength = ResultLength();
  if (FKeyLength < 0 && TableFile()) {
    // A variable length: the length of the key of a blank record.
    std::vector<Byte> blank(static_cast<std::size_t>(std::max(TableFile()->RecordSize(), 1)));
    TableFile()->InitRecord(blank.data());
    const char* text = reinterpret_cast<const char*>(EvaluateRecord(blank.data()));
    if (ResultType() == xtString) {
      std::vector<char> converted(std::strlen(text) + 1);
      FKeyLength = converting ? RecodeTableText(TableFile()->UseCodePage, text, converted.data(),
                                                static_cast<Integer>(converted.size()), true)
                              : static_cast<Integer>(std::strlen(text));
    } else {
      FKeyLength = 0;
    }
  }
  if (FKeyLength > MaxIndexKeyLength)
    RaiseNew<EDbfError>(Format(DbfMsg::SIndexResultTooLong, {AText, FKeyLength}));
}

// --- TDbfIndexDef ------------------------------------------------------------------

TDbfIndexDef::TDbfIndexDef(TCollection* ACollection) : TCollectionItem(ACollection) {}

void TDbfIndexDef::SetIndexFile(std::string_view AValue) { FIndexName = UpperCase(TrimBelow33(AValue)); }

void TDbfIndexDef::SetSortField(std::string_view AValue) { FSortField = UpperCase(TrimBelow33(AValue)); }

void TDbfIndexDef::Assign(TPersistent* ASource) {
  if (auto* other = dynamic_cast<TDbfIndexDef*>(ASource)) {
    FIndexName = other->FIndexName;
    FSortField = other->FSortField;
    FOptions = other->FOptions;
    return;
  }
  inherited::Assign(ASource);
}

// --- TLCIDList ---------------------------------------------------------------------

void TLCIDList::Enumerate() {
  // The system reports no installed locales: the list stays empty.
  Clear();
}

TLCIDList& LCIDList() {
  static TLCIDList* list = [] {
    auto* l = new TLCIDList();
    l->Enumerate();
    return l;
  }();
  return *list;
}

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

TIndexPage* TIndexPage::NewPageObject() {
  if (FIndexFile->IsMdx()) return new TMdxPage(FIndexFile, FTag);
  return new TNdxPage(FIndexFile, FTag);
}

void TIndexPage::EnsureLowerPage() {
  if (FLowerPage) return;
  Integer depth = 1;
  for (TIndexPage* p = FUpperPage; p; p = p->FUpperPage) ++depth;
  if (depth >= MaxIndexDepth) RaiseInvalidIndex(FIndexFile->FileName());
  FLowerPage = NewPageObject();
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
// (or when asked).  Page numbers outside the file show as empty pages.
void TIndexPage::LoadPage(Integer APageNo, bool AForceRead) {
  if (APageNo == FPageNo && !AForceRead && !FIndexFile->IsShared()) return;
  WritePage();
  FPageNo = APageNo;
  FEntryNo = -1;
  const Int64 offset = FIndexFile->RecordOffset(APageNo);
  Integer read = 0;
  if (APageNo >= 1 && offset + FIndexFile->PageBytes() <= FileLimit) read = FIndexFile->ReadRecord(APageNo, FBuffer.data());
  std::fill(FBuffer.begin() + std::max(read, 0), FBuffer.end(), 0);
  UpdateBounds();
  if (IsInner()) {
    EnsureLowerPage();
  } else {
    DropLowerPage();
    FEntryNo = FLowIndex;
  }
}

void TIndexPage::LoadLower() {
  EnsureLowerPage();
  FLowerPage->LoadPage(LowerPageAt(FEntryNo));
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
  Integer lo = FLowIndex, hi = EntryCount();
  while (lo < hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const Integer c = FIndexFile->CompareKeys(key, KeyAt(mid));
    if (c < 0 || (c == 0 && ARecNoMode != -3))
      hi = mid;
    else
      lo = mid + 1;
  }
  SetEntryNo(hi);
  if (inner) return 0;
  if (hi > FHighIndex) return 1;
  Integer c = FIndexFile->CompareKeys(key, KeyAt(hi));
  if (ARecNoMode > 0) {
    while (c == 0) {
      if (RecNoAt(FEntryNo) == ARecNoMode) return 0;
      SetEntryNo(FEntryNo + 1);
      if (AfterLast()) return 1;
      c = FIndexFile->CompareKeys(key, KeyAt(FEntryNo));
    }
  }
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
  TIndexPage* root = NewPageObject();
  root->FPageNo = FIndexFile->AllocatePage();
  root->SetEntryRefAt(0, 0, FPageNo);
  std::memcpy(root->KeyAt(0), LastKey(), static_cast<std::size_t>(KeyLength()));
  root->SetEntryCount(0);
  root->FLowerPage = this;
  FUpperPage = root;
  FTag->Root = root;
  PutLE32(FTag->Header, static_cast<DWord>(root->FPageNo));
  FIndexFile->WriteTagHeader(*FTag);
  root->UpdateBounds();
  root->FEntryNo = 0;
  root->FModified = true;
  root->WritePage();
  FIndexFile->RecomputeWeights(FTag);
}

void TIndexPage::Split() {
  const bool grow = FUpperPage == nullptr;
  if (grow) {
    FIndexFile->LockHeader();
    GrowRoot();
  }
  TIndexPage* up = FUpperPage;
  up->LockPage();
  LockPage();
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
  const Integer newPageNo = FIndexFile->AllocatePage();
  TIndexPage* sibling = NewPageObject();
  sibling->FPageNo = newPageNo;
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
  UnlockPage();
  up->UnlockPage();
  if (grow) FIndexFile->UnlockHeader();
}

// --- TMdxPage ------------------------------------------------------------------------

Byte* TMdxPage::EntryAt(Integer AIndex) { return Buffer() + 8 + static_cast<std::size_t>(AIndex) * EntrySize(); }
Integer TMdxPage::LowerPageAt(Integer AIndex) { return static_cast<Integer>(GetLE32(EntryAt(AIndex))); }
Integer TMdxPage::RecNoAt(Integer AIndex) { return static_cast<Integer>(GetLE32(EntryAt(AIndex))); }

Integer TMdxPage::EntryCount() {
  return std::clamp<Integer>(GetLE16(Buffer()), 0, MaxEntries());
}

bool TMdxPage::IsInner() {
  const Integer count = EntryCount();
  return count < MaxEntries() && GetLE32(EntryAt(count)) != 0;
}

void TMdxPage::SetEntryCount(Integer ACount) { PutLE32(Buffer(), static_cast<DWord>(ACount)); }

void TMdxPage::SetEntryRefAt(Integer AIndex, Integer ARecNo, Integer ALowerPage) {
  // An entry holds one number: the lower page in an inner page.
  PutLE32(EntryAt(AIndex), static_cast<DWord>(ALowerPage != 0 ? ALowerPage : ARecNo));
}

// --- TNdxPage ------------------------------------------------------------------------

Byte* TNdxPage::EntryAt(Integer AIndex) { return Buffer() + 4 + static_cast<std::size_t>(AIndex) * EntrySize(); }
Integer TNdxPage::LowerPageAt(Integer AIndex) { return static_cast<Integer>(GetLE32(EntryAt(AIndex))); }
Integer TNdxPage::RecNoAt(Integer AIndex) { return static_cast<Integer>(GetLE32(EntryAt(AIndex) + 4)); }

Integer TNdxPage::EntryCount() {
  const auto raw = static_cast<Integer>(std::min<DWord>(GetLE32(Buffer()), MaxEntries()));
  // An inner page needs room for its pointing entry.
  return GetLE32(Buffer() + 4) != 0 ? std::min(raw, MaxEntries() - 1) : raw;
}

bool TNdxPage::IsInner() { return GetLE32(EntryAt(0)) != 0; }

void TNdxPage::SetEntryCount(Integer ACount) { PutLE32(Buffer(), static_cast<DWord>(ACount)); }

void TNdxPage::SetEntryRefAt(Integer AIndex, Integer ARecNo, Integer ALowerPage) {
  PutLE32(EntryAt(AIndex), static_cast<DWord>(ALowerPage));
  PutLE32(EntryAt(AIndex) + 4, static_cast<DWord>(ARecNo));
}

// --- TIndexFile: opening and closing --------------------------------------------------

TIndexFile::TIndexFile(TDbfFile* ADbfFile) : FDbfFile(ADbfFile) {
  if (ADbfFile) SetTempMode(ADbfFile->TempMode());
  FCollation = BinaryCollation();
}

TIndexFile::~TIndexFile() = default;

void TIndexFile::BeforeDestruction() {
  CloseIndex();
  inherited::BeforeDestruction();
}

void TIndexFile::FreeTagObjects(TIndexTagState& ATag) {
  FreeAndNil(ATag.Root);
  FreeAndNil(ATag.Parser);
  ATag.Valid = false;
  ATag.RangeActive = false;
}

TIndexPage* TIndexFile::Leaf() const {
  TIndexPage* page = FTag ? FTag->Root : nullptr;
  while (page && page->LowerPage()) page = page->LowerPage();
  return page;
}

void TIndexFile::RecomputeWeights(TIndexTagState* ATag) {
  TIndexPage* page = ATag->Root;
  if (!page) return;
  while (page->LowerPage()) page = page->LowerPage();
  page->FWeight = 1;
  for (TIndexPage* up = page->UpperPage(); up; page = up, up = up->UpperPage())
    up->FWeight = std::min(page->FWeight * ATag->MaxEntries, MaxWeight);
}

TIndexTag* TIndexFile::TagEntry(Integer ATag) {
  FTagEntry->SetEntry(Header() + TagTableOffset() + static_cast<std::size_t>(FTagEntryLength) * ATag);
  return FTagEntry;
}

Integer TIndexFile::TagsInUse() const {
  if (!IsMdx()) return 1;
  return GetLE16(const_cast<TIndexFile*>(this)->Header() + 28);
}

Integer TIndexFile::TagCount() const { return FOpened && !FTagsNotOpened ? TagsInUse() : 0; }

void TIndexFile::OpenIndex() {
  if (FOpened) return;
  OpenFile();
  try {
    SetPagesAfterHeader(false);
    SetReservedRangeLocks(false);
    FUpdateMode = false;
    FTagsNotOpened = false;
    FForceClose = false;
    FSearchRecNo = -1;
    FHeaderLocks = 0;
    FKeyViolation.clear();
    const bool mdx = UpperCase(ExtractFileExtPart(FileName())) == ".MDX";
    if (mdx) {
      SetHeaderSize(MdxHeaderSize);
      SetRecordSize(MdxPageSize);
      SetPageSize(BlockSize);
      if (IsCreateMode()) {
        // A new index takes the dBase IV layout, also beside a dBase VII table.
        FIndexVersion = 3;
      } else {
        FIndexVersion = Header()[0] == 3 ? 6 : 3;
      }
      FreeAndNil(FTagEntry);
      FTagEntry = FIndexVersion == 6 ? static_cast<TIndexTag*>(new TMdx7Tag()) : new TMdx4Tag();
      for (TIndexTagState& tag : FTags) {
        tag.HeaderBuf.assign(MdxPageSize, 0);
        tag.Header = tag.HeaderBuf.data();
      }
    } else {
      FIndexVersion = 2;
      SetHeaderSize(NdxPageSize);
      SetRecordSize(NdxPageSize);
      FTags[0].Header = Header();
    }
    if (IsCreateMode()) {
      std::memset(Header(), 0, static_cast<std::size_t>(HeaderSize()));
      FTagEntryLength = 32;
      if (!mdx) {
        FTags[0].KeyLength = 0;
        FTags[0].EntrySize = 12;
        FTags[0].MaxEntries = (NdxPageSize - 4) / 12;
        FTags[0].Root = new TNdxPage(this, &FTags[0]);
        FTags[0].Parser = new TDbfIndexParser(FDbfFile);
      }
      ClearIndex();
      FUpdateMode = true;
    } else {
      FUpdateMode = true;
      if (mdx) LocaleCheck();
      if (!FTagsNotOpened) ReadTags();
    }
    if (!mdx && FTags[0].Valid) SelectTag(0);
    FOpened = true;
  } catch (...) {
    FOpened = true;
    CloseIndex();
    throw;
  }
}

void TIndexFile::LocaleCheck() {
  FCollation = BinaryCollation();
  const Byte tableLang = LanguageId();
  const Byte indexLang = Header()[31];
  TLocaleError error = leNone;
  if (tableLang != 0) {
    if (indexLang != 0 && indexLang != tableLang)
      error = leTableIndexMismatch;
    else
      FCollation = CollationOfLanguage(tableLang);
  } else if (indexLang != 0) {
    FCollation = CollationOfLanguage(indexLang);
  }
  bool maintained = true;
  if (error != leNone) {
    TLocaleSolution solution = lsNotOpen;
    if (OnLocaleError) OnLocaleError(error, solution);
    switch (solution) {
      case lsNotOpen:
        FTagsNotOpened = true;
        FForceClose = true;
        break;
      case lsNoEdit: maintained = false; break;
      case lsBinary: break;
    }
  }
  FUpdateMode = maintained;
}

Byte TIndexFile::LanguageId() const { return FDbfFile ? FDbfFile->FileLangId : 0; }

bool TIndexFile::ValidateTag(TIndexTagState& ATag) {
  const Byte* h = ATag.Header;
  const bool mdx = IsMdx();
  const Integer pageHeader = mdx ? 8 : 4;
  const Integer entryHeader = mdx ? 4 : 8;
  const Integer pageBytes = mdx ? MdxPageSize : NdxPageSize;
  const Integer keyLength = GetLE16(h + 12);
  Integer maxEntries = GetLE16(h + 14);
  Integer entrySize = GetLE16(h + 18);
  ATag.Valid = false;
  if (keyLength < 1 || keyLength > MaxIndexKeyLength) return false;
  if (entrySize < keyLength + entryHeader || maxEntries < 3 ||
      pageHeader + static_cast<Int64>(entrySize) * maxEntries > pageBytes) {
    entrySize = (keyLength + entryHeader + 3) & ~3;
    maxEntries = (pageBytes - pageHeader) / entrySize;
  }
  char type = static_cast<char>(h[9]);
  if (type != 'C' && type != 'N' && type != 'F' && type != 'D')
    type = !mdx && GetLE16(h + 16) == 1 ? 'N' : 'C';
  // Numbers are compared over 8 bytes (doubles) or 10 (decimal keys).
  if (!IsTextKey(type) && keyLength < (IsDoubleKey(mdx, type) ? 8 : 10)) return false;
  ATag.KeyLength = keyLength;
  ATag.EntrySize = entrySize;
  ATag.MaxEntries = maxEntries;
  ATag.KeyType = type;
  // Other writers keep a key count in bytes 8..11 of a single-key file: its
  // flags count only beside the mark 0x5800 at 10.
  const Byte flags = mdx || GetLE16(h + 10) == NdxFlagsMark ? h[8] : 0;
  ATag.Descending = (flags & FlagDescending) != 0;
  if (h[23] == 0x21 || (flags & FlagPrimary) == FlagPrimary)
    ATag.UniqueMode = 2;
  else if (h[23] == 1 || (flags & FlagUnique) != 0 || (!mdx && h[22] == 1))
    ATag.UniqueMode = 1;
  else
    ATag.UniqueMode = 0;
  ATag.Valid = true;
  return true;
}

void TIndexFile::OpenTag(Integer ATag, const AnsiString& AExpression) {
  TIndexTagState& tag = FTags[static_cast<std::size_t>(ATag)];
  if (!tag.Parser) tag.Parser = new TDbfIndexParser(FDbfFile);
  if (!tag.Root)
    tag.Root = IsMdx() ? static_cast<TIndexPage*>(new TMdxPage(this, &tag)) : new TNdxPage(this, &tag);
  else
    tag.Root->Clear();
  tag.Parser->SetExpression(AExpression);
  tag.Root->LoadPage(static_cast<Integer>(GetLE32(tag.Header)), true);
  RecomputeWeights(&tag);
  tag.Root->GoFirst();
}

static AnsiString ExpressionAt(const Byte* AHeader) {
  const char* text = reinterpret_cast<const char*>(AHeader + ExpressionOffset);
  return TrimBelow33(std::string_view(text, strnlen(text, MaxExpressionLength)));
}

void TIndexFile::ReadTags() {
  ReadHeader();
  if (!IsMdx()) {
    if (!ValidateTag(FTags[0])) RaiseInvalidIndex(FileName());
    OpenTag(0, ExpressionAt(FTags[0].Header));
    return;
  }
  FTagEntryLength = Header()[26];
  const Integer count = TagsInUse();
  if (count > MaxIndexTags || FTagEntryLength < FTagEntry->MinEntryLength() ||
      TagTableOffset() + static_cast<Int64>(FTagEntryLength) * count > MdxHeaderSize)
    RaiseInvalidIndex(FileName());
  const Int64 fileSize = static_cast<Int64>(PageCountNow()) * BlockSize;
  for (Integer i = 0; i < count; ++i) {
    TIndexTagState& tag = FTags[static_cast<std::size_t>(i)];
    tag.HeaderPage = TagEntry(i)->GetHeaderPage();
    std::fill(tag.HeaderBuf.begin(), tag.HeaderBuf.end(), 0);
    const Int64 at = static_cast<Int64>(tag.HeaderPage) * BlockSize;
    // A tag whose header lies outside the file, or whose geometry does not
    // fit a page, is left out.
    if (tag.HeaderPage < MdxHeaderSize / BlockSize || at + BlockSize > fileSize) {
      FreeTagObjects(tag);
      continue;
    }
    ReadRecord(tag.HeaderPage, tag.HeaderBuf.data());
    if (!ValidateTag(tag)) {
      FreeTagObjects(tag);
      continue;
    }
    OpenTag(i, ExpressionAt(tag.Header));
  }
}

void TIndexFile::CloseFile() {
  if (Active()) Flush();
  inherited::CloseFile();
}

void TIndexFile::TryExclusive() {
  inherited::TryExclusive();
  if (!FOpened || IsShared()) return;
  ReadHeader();
  const Integer previous = FSelected;
  for (Integer i = 0; i < TagCount(); ++i) {
    if (!FTags[static_cast<std::size_t>(i)].Valid) continue;
    SelectTag(i);
    ReloadTag();
    ApplyRange(false);
  }
  SelectTag(previous);
}

void TIndexFile::CloseIndex() {
  if (!FOpened) return;
  try {
    if (Active()) Flush();
  } catch (...) {
    // Closing goes on: the page objects are freed whatever the file says.
  }
  FTag = nullptr;
  FSelected = -1;
  FIndexName.clear();
  for (TIndexTagState& tag : FTags) {
    FreeTagObjects(tag);
    tag.HeaderBuf.clear();
    tag.HeaderBuf.shrink_to_fit();
    tag.Header = nullptr;
  }
  FreeAndNil(FTagEntry);
  FOpened = false;
  CloseFile();
}

// --- Headers and pages -------------------------------------------------------------

void TIndexFile::LockHeader() {
  if (FHeaderLocks++ == 0) LockRecord(0, true);
}

void TIndexFile::UnlockHeader() {
  if (FHeaderLocks > 0 && --FHeaderLocks == 0) UnlockRecord(0);
}

void TIndexFile::WriteTagHeader(TIndexTagState& ATag) {
  if (!IsMdx()) {
    WriteFileHeader();
    return;
  }
  ATag.HeaderModified = true;
  if (IsShared()) {
    WriteRecord(ATag.HeaderPage, ATag.HeaderBuf.data());
    ATag.HeaderModified = false;
  }
}

void TIndexFile::ReadTagHeader(TIndexTagState& ATag) {
  if (IsMdx()) {
    std::fill(ATag.HeaderBuf.begin(), ATag.HeaderBuf.end(), 0);
    ReadRecord(ATag.HeaderPage, ATag.HeaderBuf.data());
  } else {
    ReadHeader();
  }
}

Integer TIndexFile::AllocatePage() {
  LockHeader();
  try {
    if (IsShared()) ReadHeader();
    Byte* h = Header();
    const bool mdx = IsMdx();
    const Integer page = static_cast<Integer>(GetLE32(mdx ? h + 32 : h + 4));
    const Integer minimum = mdx ? MdxHeaderSize / BlockSize : 1;
    if (page < minimum || static_cast<Int64>(page) * BlockSize + PageBytes() >= FileLimit)
      RaiseInvalidIndex(FileName());
    if (mdx) {
      PutLE32(h + 32, static_cast<DWord>(page + 2));
      WriteFileHeader();
      if (FTag) {
        PutLE32(FTag->Header + 4, GetLE32(FTag->Header + 4) + 2);
        WriteTagHeader(*FTag);
      }
    } else {
      PutLE32(h + 4, static_cast<DWord>(page + 1));
      WriteFileHeader();
    }
    UnlockHeader();
    return page;
  } catch (...) {
    UnlockHeader();
    throw;
  }
}

void TIndexFile::Flush() {
  if (!Active()) return;
  for (TIndexTagState& tag : FTags) {
    if (IsMdx() && tag.HeaderModified && tag.HeaderPage > 0) {
      WriteRecord(tag.HeaderPage, tag.HeaderBuf.data());
      tag.HeaderModified = false;
    }
    for (TIndexPage* page = tag.Root; page; page = page->LowerPage()) page->WritePage();
  }
  FlushHeader();
}

void TIndexFile::ReloadTag() {
  if (!FTag || !FTag->Root) return;
  ReadTagHeader(*FTag);
  if (!ValidateTag(*FTag)) RaiseInvalidIndex(FileName());
  FTag->Root->LoadPage(static_cast<Integer>(GetLE32(FTag->Header)), true);
}

void TIndexFile::ClearIndex() {
  Flush();
  const Integer previous = FSelected;
  if (!IsMdx()) {
    SelectTag(0);
    ResetTag();
    SetPageCount(static_cast<Integer>(GetLE32(Header() + 4)));
    return;
  }
  Byte* h = Header();
  TDbfTimeRecord now = GetLocalTimeRecord();
  h[0] = FIndexVersion == 6 ? 3 : 2;
  h[1] = static_cast<Byte>(now.Year - 1900);
  h[2] = static_cast<Byte>(now.Month);
  h[3] = static_cast<Byte>(now.Day);
  std::memset(h + 4, 0, 16);
  const AnsiString stem = StemOf(FileName());
  std::memcpy(h + 4, stem.data(), std::min<std::size_t>(stem.size(), 15));
  PutLE16(h + 20, 2);
  PutLE16(h + 22, MdxPageSize);
  h[24] = 1;
  h[25] = 48;
  h[26] = static_cast<Byte>(FTagEntryLength);
  h[30] = 0;
  h[31] = LanguageId();
  PutLE32(h + 32, MdxHeaderSize / BlockSize);
  h[44] = h[1];
  h[45] = h[2];
  h[46] = h[3];
  h[529] = 1;
  FCollation = LanguageId() != 0 ? CollationOfLanguage(LanguageId()) : BinaryCollation();
  SelectTag(-1);
  WriteFileHeader();
  const Integer count = TagsInUse();
  for (Integer i = 0; i < count; ++i) {
    TIndexTagState& tag = FTags[static_cast<std::size_t>(i)];
    tag.HeaderPage = AllocatePage();
    TagEntry(i)->SetHeaderPage(tag.HeaderPage);
    WriteTagHeader(tag);
  }
  WriteFileHeader();
  for (Integer i = 0; i < count; ++i) {
    if (!FTags[static_cast<std::size_t>(i)].Root) continue;
    SelectTag(i);
    ResetTag();
  }
  SetPageCount(static_cast<Integer>(GetLE32(h + 32)));
  SelectTag(previous < count ? previous : -1);
}

void TIndexFile::ResetTag() {
  if (!FTag) return;
  Flush();
  LockHeader();
  try {
    PutLE32(FTag->Header + 4, static_cast<DWord>(HeaderSize() / BlockSize));
    WriteTagHeader(*FTag);  // a shared file reads its header again when it allocates
    FTag->Root->Clear();
    const Integer root = AllocatePage();
    PutLE32(FTag->Header, static_cast<DWord>(root));
    WriteTagHeader(*FTag);
    FTag->Root->FPageNo = root;
    FTag->Root->UpdateBounds();
    FTag->Root->FEntryNo = 0;
    FTag->Root->FModified = true;
    FTag->Root->WritePage();
  } catch (...) {
    UnlockHeader();
    throw;
  }
  UnlockHeader();
}

void TIndexFile::SetDbfName(std::string_view AName) {
  if (!IsMdx()) return;
  const AnsiString stem = StemOf(AName);
  std::memset(Header() + 4, 0, 16);
  std::memcpy(Header() + 4, stem.data(), std::min<std::size_t>(stem.size(), 15));
  WriteFileHeader();
}

// --- Tags ---------------------------------------------------------------------------------

void TIndexFile::SelectTag(Integer ATag) {
  if (ATag < 0 || ATag >= MaxIndexTags || (ATag > 0 && !IsMdx())) {
    FSelected = -1;
    FTag = nullptr;
    FIndexName.clear();
    return;
  }
  FSelected = ATag;
  FTag = &FTags[static_cast<std::size_t>(ATag)];
  FIndexName = IsMdx() ? TagEntry(ATag)->GetName() : ExtractFileNamePart(FileName());
}

Integer TIndexFile::IndexOfTag(std::string_view AName) const {
  auto* self = const_cast<TIndexFile*>(this);
  if (!FOpened || FTagsNotOpened) return -1;
  if (!IsMdx()) return FTags[0].Valid ? 0 : -1;
  const Integer count = TagsInUse();
  for (Integer i = 0; i < count; ++i)
    if (FTags[static_cast<std::size_t>(i)].Valid && SameText(self->TagEntry(i)->GetName(), AName)) return i;
  return -1;
}

void TIndexFile::SelectTagByName(std::string_view AName) {
  const Integer tag = IndexOfTag(AName);
  if (tag >= 0) SelectTag(tag);
}

void TIndexFile::GetTagNames(TStrings* AList) const {
  auto* self = const_cast<TIndexFile*>(this);
  if (!FOpened || FTagsNotOpened) return;
  if (!IsMdx()) {
    if (FTags[0].Valid) AList->AddObject(ExtractFileNamePart(FileName()), self);
    return;
  }
  const Integer count = TagsInUse();
  for (Integer i = 0; i < count; ++i)
    if (FTags[static_cast<std::size_t>(i)].Valid) AList->AddObject(self->TagEntry(i)->GetName(), self);
}

AnsiString TIndexFile::GetExpression() const {
  return FTag && FTag->Parser ? FTag->Parser->Text() : AnsiString();
}

void TIndexFile::GetIndexInfo(std::string_view AName, TDbfIndexDef* ADef) {
  const Integer previous = FSelected;
  SelectTagByName(AName);
  ADef->SetIndexFile(AName);
  ADef->SetSortField(GetExpression());
  TIndexOptions options{ixExpression};
  if (Descending()) options.Include(ixDescending);
  if (UniqueMode() == 1) options.Include(ixUnique);
  if (UniqueMode() == 2) options.Include(ixPrimary);
  ADef->SetOptions(options);
  ADef->Temporary = true;
  SelectTag(previous);
}

void TIndexFile::CreateTag(const AnsiString& AExpression, const AnsiString& ATagName,
                           TIndexOptions AOptions) {
  RequireExclusive();
  char keyType;
  {
    auto* probe = new TDbfIndexParser(FDbfFile);
    try {
      probe->SetExpression(AExpression);
      switch (probe->ResultType()) {
        case xtString: keyType = 'C'; break;
        case xtInteger:
        case xtLargeInt:
        case xtFloat: keyType = 'N'; break;
        default: RaiseNew<EDbfError>(DbfMsg::SInvalidIndexType);
      }
      if (keyType == 'C' && probe->KeyLength() < 1)
        RaiseNew<EDbfError>(Format(DbfMsg::SIndexResultEmpty, {AExpression}));
    } catch (...) {
      probe->Free();
      throw;
    }
    probe->Free();
  }
  const bool mdx = IsMdx();
  Integer slot = 0;
  if (mdx) {
    slot = TagsInUse();
    if (slot >= MaxIndexTags) RaiseNew<EDbfError>(DbfMsg::STooManyIndexes);
    TIndexTagState& tag = FTags[static_cast<std::size_t>(slot)];
    if (!tag.Parser) tag.Parser = new TDbfIndexParser(FDbfFile);
    if (!tag.Root) tag.Root = new TMdxPage(this, &tag);
    std::fill(tag.HeaderBuf.begin(), tag.HeaderBuf.end(), 0);
    tag.KeyLength = keyType == 'C' ? 1 : DecimalKeyLength;
    tag.EntrySize = 8;
    tag.MaxEntries = (MdxPageSize - 8) / 8;
    SelectTag(slot);
    TIndexTag* entry = TagEntry(slot);
    std::memset(entry->Entry(), 0, static_cast<std::size_t>(FTagEntryLength));
    entry->SetName(ATagName);
    entry->SetKeyFormat(AOptions.Contains(ixExpression) ? 0 : 0x10);
    entry->SetReserved(2);
    entry->SetKeyType(keyType);
    WriteFileHeader();
    tag.HeaderPage = AllocatePage();
    entry->SetHeaderPage(tag.HeaderPage);
    PutLE16(Header() + 28, static_cast<Word>(slot + 1));
    WriteFileHeader();
    FIndexName = entry->GetName();
  } else {
    SelectTag(0);
  }
  ResetTag();
  FTag->Parser->SetExpression(AExpression);

  Byte* h = FTag->Header;
  const Integer keyLength = keyType == 'C' ? FTag->Parser->KeyLength() : mdx ? DecimalKeyLength : 8;
  const Integer entrySize = (keyLength + (mdx ? 4 : 8) + 3) & ~3;
  const Integer pageHeader = mdx ? 8 : 4;
  Byte flags = 0;
  if (AOptions.Contains(ixDescending)) flags |= FlagDescending;
  if (keyType == 'C') flags |= FlagCharacter;
  h[23] = 0;
  if (AOptions.Contains(ixPrimary)) {
    flags |= FlagPrimary;
    h[23] = 0x21;
  } else if (AOptions.Contains(ixUnique)) {
    flags |= FlagUnique;
    h[23] = 1;
  }
  h[8] = flags;
  h[9] = static_cast<Byte>(keyType);
  PutLE16(h + 10, mdx ? 0 : NdxFlagsMark);
  PutLE16(h + 12, static_cast<Word>(keyLength));
  PutLE16(h + 14, static_cast<Word>((PageBytes() - pageHeader) / entrySize));
  PutLE16(h + 16, !mdx && keyType == 'N' ? 1 : 0);
  PutLE16(h + 18, static_cast<Word>(entrySize));
  // Single-key files keep the entry size in 4 bytes (readers take 18..21
  // as one number); the ".mdx" tag header has 2 at 20.
  PutLE16(h + 20, mdx ? 2 : 0);
  h[22] = 0;
  std::memset(h + ExpressionOffset, 0, 220);
  std::memcpy(h + ExpressionOffset, AExpression.data(),
              std::min<std::size_t>(AExpression.size(), MaxExpressionLength));
  h[244] = 0;
  h[245] = 0;
  h[246] = 1;
  std::memset(h + 248, 0, 8);
  ValidateTag(*FTag);
  FTag->Root->UpdateBounds();
  RecomputeWeights(FTag);
  WriteTagHeader(*FTag);
}

void TIndexFile::DeleteTag(const AnsiString& ATagName) {
  RequireExclusive();
  if (!IsMdx()) {
    CloseIndex();
    DeleteFile();
    return;
  }
  const Integer index = IndexOfTag(ATagName);
  if (index < 0) return;
  const Integer count = TagsInUse();
  SelectTag(-1);
  FreeTagObjects(FTags[static_cast<std::size_t>(index)]);
  Byte* table = Header() + TagTableOffset();
  const auto length = static_cast<std::size_t>(FTagEntryLength);
  std::memmove(table + length * index, table + length * (index + 1), length * (count - 1 - index));
  std::memset(table + length * (count - 1), 0, length);
  // The slots follow their entries; the freed one goes last.
  std::rotate(FTags.begin() + index, FTags.begin() + index + 1, FTags.begin() + count);
  for (Integer i = index; i < count - 1; ++i) {
    TIndexTagState& tag = FTags[static_cast<std::size_t>(i)];
    for (TIndexPage* page = tag.Root; page; page = page->LowerPage()) page->FTag = &tag;
    if (!tag.HeaderBuf.empty()) tag.Header = tag.HeaderBuf.data();
  }
  PutLE16(Header() + 28, static_cast<Word>(count - 1));
  WriteFileHeader();
}

// --- Keys ---------------------------------------------------------------------------------

void TIndexFile::BuildKey(const Byte* ARecord, Byte* AKey) {
  TDbfIndexParser* parser = FTag->Parser;
  const auto keyLength = static_cast<std::size_t>(FTag->KeyLength);
  const Byte* value = parser->EvaluateRecord(ARecord);
  const TExprValueType type = parser->ResultType();
  if (!IsTextKey(FTag->KeyType) && !IsDoubleKey(IsMdx(), FTag->KeyType)) {
    EncodeNumericKey(value, type, AKey);
    return;
  }
  if (type != xtString) {
    // A double key, or a foreign tag whose key is the result's own bytes.
    if (IsDoubleKey(IsMdx(), FTag->KeyType)) {
      EncodeNumericKey(value, type, AKey);
      return;
    }
    std::memset(AKey, 0, keyLength);
    std::memcpy(AKey, value, std::min<std::size_t>(keyLength, parser->ResultLength() > 0 ? parser->ResultLength() : 0));
    return;
  }
  const char* text = reinterpret_cast<const char*>(value);
  std::size_t length;
  if (parser->TextMode() != txRaw) {
    // UTF-8 text goes back to the table's code page before it is cut or padded.
    const std::size_t utf8 = std::strlen(text);
    FTextBuf.resize(utf8 + 1);
    length = static_cast<std::size_t>(
        RecodeTableText(CodePage, text, FTextBuf.data(), static_cast<Integer>(FTextBuf.size()), true));
    text = FTextBuf.data();
  } else if (!parser->IsComplex()) {
    length = static_cast<std::size_t>(std::max(parser->ResultLength(), 0));
  } else {
    length = strnlen(text, keyLength);
  }
  length = std::min(length, keyLength);
  std::memcpy(AKey, text, length);
  std::memset(AKey + length, ' ', keyLength - length);
}

void TIndexFile::EncodeNumericKey(const void* AValue, TExprValueType AType, Byte* AKey) const {
  double number = 0;
  switch (AType) {
    case xtInteger: number = GetRaw<Integer>(AValue); break;
    case xtLargeInt: number = static_cast<double>(GetRaw<Int64>(AValue)); break;
    case xtFloat:
    case xtDateTime: number = GetRaw<double>(AValue); break;
    default: break;
  }
  if (!IsMdx() || (FTag && IsDoubleKey(true, FTag->KeyType))) {
    PutRaw(AKey, number);
    return;
  }
  char digits[32];
  Integer count = 0, exponent = 0;
  bool negative = false;
  if (AType == xtInteger || AType == xtLargeInt) {
    const Int64 v = AType == xtInteger ? GetRaw<Integer>(AValue) : GetRaw<Int64>(AValue);
    negative = v < 0;
    count = WriteDigits64(v, digits);
    exponent = count;
  } else if (std::isfinite(number) && number != 0) {
    negative = number < 0;
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", std::fabs(number));
    // d.dddddddddddddde+xx: the value is 0.dddd... x 10^(xx + 1).
    digits[count++] = text[0];
    for (const char* p = text + 2; *p >= '0' && *p <= '9'; ++p) digits[count++] = *p;
    exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;
  } else if (std::isinf(number)) {
    negative = number < 0;
    digits[count++] = '9';
    exponent = 1000;
  }
  PutDecimal(AKey, digits, count, exponent, negative);
}

Integer TIndexFile::CompareKeys(const Byte* A, const Byte* B) const {
  Integer result;
  if (IsTextKey(FTag->KeyType)) {
    result = CollateCompare(IsMdx() ? FCollation : BinaryCollation(), A, FTag->KeyLength, B, FTag->KeyLength) - 2;
  } else if (IsDoubleKey(IsMdx(), FTag->KeyType)) {
    result = Sign(GetRaw<double>(A), GetRaw<double>(B));
  } else {
    result = CompareDecimal(A, B);
  }
  return FTag->Descending ? -result : result;
}

// --- Key maintenance --------------------------------------------------------------------

// Whether the record belongs in the selected tag: primary tags leave deleted
// records out; primary-only maintenance touches primary tags alone.
bool TIndexFile::TagMaintained() const {
  return FUpdateMode && FTag && FTag->Valid && FTag->KeyLength > 0 && FTag->Parser &&
         (!FPrimaryOnly || FTag->UniqueMode == 2);
}

bool TIndexFile::RecordInTag(const Byte* ARecord) const {
  return !(FTag->UniqueMode == 2 && ARecord[0] == '*');
}

Integer TIndexFile::FindKey(bool AInsert) {
  if (IsShared()) ReloadTag();
  const Integer mode = FSearchRecNo;
  TIndexPage* page = FTag->Root;
  Integer result = 1;
  for (;;) {
    result = page->FindNearest(mode);
    const bool inner = page->IsInner();
    if (AInsert && page->EntryCount() >= page->MaxEntries() - (inner ? 1 : 0)) {
      page->Split();
      page->UpperPage()->FindNearest(mode);  // shows the half where the key belongs
      result = page->FindNearest(mode);
    }
    if (!page->IsInner()) break;
    if (page->AfterLast() || !page->LowerPage()) return 1;
    page = page->LowerPage();
  }
  // The leaf is looked up again after each move: in a damaged file whose
  // leaves lie at different depths, the move may free the page object found
  // before.
  while (result > 0 && mode > 0 && NextLeaf()) result = Leaf()->FindNearest(mode);
  return result;
}

bool TIndexFile::NextLeaf() {
  TIndexPage* leaf = Leaf();
  TIndexPage* up = leaf ? leaf->UpperPage() : nullptr;
  while (up && up->EntryNo() >= up->HighIndex()) up = up->UpperPage();
  if (!up) return false;
  up->SetEntryNo(up->EntryNo() + 1);
  if (up->LowerPage()) up->LowerPage()->GoFirst();
  return true;
}

bool TIndexFile::OnEntry() {
  TIndexPage* leaf = Leaf();
  return leaf && !leaf->BeforeFirst() && !leaf->AfterLast();
}

void TIndexFile::SkipPageEnd() {
  TIndexPage* leaf = Leaf();
  if (leaf && leaf->AfterLast()) NextLeaf();
}

void TIndexFile::PrepareKeyViolation(Integer AExistingRecNo) {
  if (!FKeyViolation.empty()) return;
  AnsiString keyText;
  const auto length = static_cast<std::size_t>(FTag->KeyLength);
  if (IsTextKey(FTag->KeyType)) {
    std::size_t n = length;
    while (n > 0 && FSearchKey[n - 1] < 33) --n;
    std::vector<char> utf8(n * 3 + 1);
    const Integer written = RecodeTableTextLen(CodePage, reinterpret_cast<const char*>(FSearchKey.data()),
                                               utf8.data(), static_cast<Integer>(utf8.size()), false,
                                               static_cast<Integer>(n));
    keyText.assign(utf8.data(), static_cast<std::size_t>(written));
  } else {
    const double value = IsDoubleKey(IsMdx(), FTag->KeyType) ? GetRaw<double>(FSearchKey.data())
                                                              : DecodeDecimal(FSearchKey.data());
    keyText = FloatToStr(value);
  }
  FKeyViolation = Format(DbfMsg::SKeyViolation, {FIndexName, AExistingRecNo, keyText});
}

void TIndexFile::RaiseKeyViolation() {
  AnsiString message = FKeyViolation;
  FKeyViolation.clear();
  RaiseNew<EDbfError>(message);
}

bool TIndexFile::InsertSearchedKey(Integer ARecNo) {
  const Byte unique = FTag->UniqueMode;
  FSearchRecNo = unique != 0 ? -2 : -3;
  Integer result = FindKey(true);
  if (unique != 0 && result != 0 && Leaf()->AfterLast()) {
    // An equal key may open the next leaf: look there, then come back.
    if (NextLeaf() && CompareKeys(FSearchKey.data(), Leaf()->EntryKey()) == 0) {
      result = 0;
    } else {
      FindKey(true);
    }
  }
  if (result == 0 && unique != 0) {
    if (unique == 1) return true;
    PrepareKeyViolation(Leaf()->EntryRecNo());
    return false;
  }
  Leaf()->InsertEntry(ARecNo, FSearchKey.data(), 0);
  return true;
}

void TIndexFile::DeleteSearchedEntry(Integer ARecNo) {
  FSearchRecNo = ARecNo;
  // Only the entry that carries this record's number goes.
  if (FindKey(false) == 0 && Leaf()->EntryRecNo() == ARecNo) Leaf()->DeleteEntry();
}

bool TIndexFile::InsertCurrent(Integer ARecNo, const Byte* ARecord) {
  if (!TagMaintained() || !RecordInTag(ARecord)) return true;
  BuildKey(ARecord, FSearchKey.data());
  LiftRangeLimits();
  return InsertSearchedKey(ARecNo);
}

void TIndexFile::DeleteCurrent(Integer ARecNo, const Byte* ARecord) {
  if (!TagMaintained()) return;
  BuildKey(ARecord, FSearchKey.data());
  LiftRangeLimits();
  DeleteSearchedEntry(ARecNo);
}

bool TIndexFile::UpdateCurrent(Integer ARecNo, const Byte* AOldRecord, const Byte* ANewRecord) {
  if (!TagMaintained()) return true;
  const bool oldIn = RecordInTag(AOldRecord), newIn = RecordInTag(ANewRecord);
  BuildKey(AOldRecord, FOldKey.data());
  BuildKey(ANewRecord, FSearchKey.data());
  if (oldIn == newIn && CompareKeys(FOldKey.data(), FSearchKey.data()) == 0) return true;
  LiftRangeLimits();
  const auto length = static_cast<std::size_t>(FTag->KeyLength);
  std::array<Byte, MaxIndexKeyLength> newKey;
  std::memcpy(newKey.data(), FSearchKey.data(), length);
  if (oldIn) {
    std::memcpy(FSearchKey.data(), FOldKey.data(), length);
    DeleteSearchedEntry(ARecNo);
  }
  if (!newIn) return true;
  std::memcpy(FSearchKey.data(), newKey.data(), length);
  if (InsertSearchedKey(ARecNo)) return true;
  if (oldIn) {
    std::memcpy(FSearchKey.data(), FOldKey.data(), length);
    InsertSearchedKey(ARecNo);
  }
  return false;
}

void TIndexFile::RestoreSelection(Integer APrevious) {
  const Integer count = TagCount();
  for (Integer i = 0; i < count; ++i) {
    if (i == APrevious || !FTags[static_cast<std::size_t>(i)].RangeActive) continue;
    SelectTag(i);
    ApplyRange(false);
  }
  SelectTag(APrevious);
  ApplyRange(true);
}

bool TIndexFile::InsertKey(Integer ARecNo, const Byte* ARecord) {
  const Integer previous = FSelected;
  const Integer count = TagCount();
  bool ok = true;
  for (Integer i = 0; i < count && ok; ++i) {
    SelectTag(i);
    if (InsertCurrent(ARecNo, ARecord)) continue;
    ok = false;
    for (Integer j = i - 1; j >= 0; --j) {
      SelectTag(j);
      DeleteCurrent(ARecNo, ARecord);
    }
  }
  RestoreSelection(previous);
  return ok;
}

void TIndexFile::DeleteKey(Integer ARecNo, const Byte* ARecord) {
  const Integer previous = FSelected;
  const Integer count = TagCount();
  for (Integer i = 0; i < count; ++i) {
    SelectTag(i);
    DeleteCurrent(ARecNo, ARecord);
  }
  RestoreSelection(previous);
}

bool TIndexFile::UpdateKey(Integer ARecNo, const Byte* AOldRecord, const Byte* ANewRecord) {
  const Integer previous = FSelected;
  const Integer count = TagCount();
  bool ok = true;
  for (Integer i = 0; i < count && ok; ++i) {
    SelectTag(i);
    if (UpdateCurrent(ARecNo, AOldRecord, ANewRecord)) continue;
    ok = false;
    for (Integer j = i - 1; j >= 0; --j) {
      SelectTag(j);
      UpdateCurrent(ARecNo, ANewRecord, AOldRecord);
    }
  }
  RestoreSelection(previous);
  return ok;
}

bool TIndexFile::InsertIntoPrimaryTags(Integer ARecNo, const Byte* ARecord) {
  FPrimaryOnly = true;
  bool ok;
  try {
    ok = InsertKey(ARecNo, ARecord);
  } catch (...) {
    FPrimaryOnly = false;
    throw;
  }
  FPrimaryOnly = false;
  return ok;
}

void TIndexFile::DeleteFromPrimaryTags(Integer ARecNo, const Byte* ARecord) {
  FPrimaryOnly = true;
  try {
    DeleteKey(ARecNo, ARecord);
  } catch (...) {
    FPrimaryOnly = false;
    throw;
  }
  FPrimaryOnly = false;
}

// --- Search, ranges and movement ------------------------------------------------------

bool TIndexFile::SearchKey(const Byte* AKey, TSearchKeyType AType) {
  if (!FTag || !FTag->Valid) return false;
  const Integer position = GetSequentialRecNo();
  std::memcpy(FSearchKey.data(), AKey, static_cast<std::size_t>(FTag->KeyLength));
  FSearchRecNo = -2;
  FindKey(false);
  SkipPageEnd();
  bool found = false;
  if (OnEntry()) {
    const Integer c = CompareKeys(FSearchKey.data(), Leaf()->EntryKey());
    switch (AType) {
      case stEqual: found = c == 0; break;
      case stGreaterEqual: found = true; break;
      case stGreater:
        found = c != 0;
        while (!found && Leaf()->Next())
          found = CompareKeys(FSearchKey.data(), Leaf()->EntryKey()) != 0;
        break;
    }
  }
  if (!found) SetSequentialRecNo(position);
  return found;
}

void TIndexFile::LiftRangeLimits() {
  for (TIndexPage* page = FTag ? FTag->Root : nullptr; page; page = page->LowerPage()) page->LiftRange();
}

void TIndexFile::SetRange(const Byte* ALowKey, const Byte* AHighKey) {
  if (!FTag || !FTag->Valid) return;
  const auto length = static_cast<std::size_t>(FTag->KeyLength);
  std::memcpy(FTag->LowKey.data(), ALowKey, length);
  std::memcpy(FTag->HighKey.data(), AHighKey, length);
  FTag->RangeActive = true;
  ApplyRange(true);
}

void TIndexFile::CancelRange() {
  if (!FTag) return;
  FTag->RangeActive = false;
  LiftRangeLimits();
}

void TIndexFile::ApplyRange(bool AKeepPosition) {
  if (!FTag || !FTag->RangeActive || !FTag->Valid) return;
  const Integer position = AKeepPosition ? GetSequentialRecNo() : 0;
  LiftRangeLimits();
  const auto length = static_cast<std::size_t>(FTag->KeyLength);
  struct TLevel {
    Integer Page, Entry;
  };
  std::vector<TLevel> start, end;
  auto note = [this](std::vector<TLevel>& AInto) {
    for (TIndexPage* page = FTag->Root; page; page = page->LowerPage())
      AInto.push_back({page->PageNo(), page->EntryNo()});
  };
  std::memcpy(FSearchKey.data(), FTag->LowKey.data(), length);
  FSearchRecNo = -2;
  FindKey(false);
  SkipPageEnd();
  note(start);
  // The end: the last key not above the high key.
  std::memcpy(FSearchKey.data(), FTag->HighKey.data(), length);
  FSearchRecNo = -3;
  FindKey(false);
  Leaf()->Prev();
  note(end);
  std::size_t level = 0;
  for (TIndexPage* page = FTag->Root; page; page = page->LowerPage(), ++level) {
    if (level < start.size()) page->SetRangeStart(start[level].Page, start[level].Entry);
    if (level < end.size()) page->SetRangeEnd(end[level].Page, end[level].Entry);
  }
  if (AKeepPosition) SetSequentialRecNo(position);
}

TIndexFile::TPosition TIndexFile::NotePosition() {
  TPosition at;
  TIndexPage* leaf = Leaf();
  at.BeforeFirst = !leaf || leaf->BeforeFirst();
  at.AfterLast = leaf && leaf->AfterLast();
  if (!at.BeforeFirst && !at.AfterLast) {
    at.RecNo = leaf->EntryRecNo();
    std::memcpy(at.Key.data(), leaf->EntryKey(), static_cast<std::size_t>(FTag->KeyLength));
  }
  return at;
}

void TIndexFile::Refind(const TPosition& AAt) {
  if (AAt.BeforeFirst || AAt.AfterLast || FTag->RangeActive) {
    ReloadTag();
    ApplyRange(false);
  }
  if (AAt.BeforeFirst) {
    FTag->Root->GoFirst();
    Leaf()->SetEntryNo(Leaf()->EntryNo() - 1);
  } else if (AAt.AfterLast) {
    FTag->Root->GoLast();
    Leaf()->SetEntryNo(Leaf()->HighIndex() + 1);
  } else {
    std::memcpy(FSearchKey.data(), AAt.Key.data(), static_cast<std::size_t>(FTag->KeyLength));
    FSearchRecNo = AAt.RecNo;
    if (FindKey(false) != 0 || Leaf()->EntryRecNo() != AAt.RecNo) SetPhysicalRecNo(AAt.RecNo);
  }
}

// In a shared file the leaf is read again: while it still holds the entry
// of the position and the step stays inside it, the pages above need no
// new reading.
bool TIndexFile::StepWithinLeaf(const TPosition& AAt, bool AForward) {
  if (AAt.BeforeFirst || AAt.AfterLast || FTag->RangeActive) return false;
  TIndexPage* leaf = Leaf();
  const Integer entry = leaf->EntryNo();
  leaf->LoadPage(leaf->PageNo(), true);
  if (leaf->IsInner() || entry > leaf->HighIndex() || leaf->RecNoAt(entry) != AAt.RecNo ||
      std::memcmp(leaf->KeyAt(entry), AAt.Key.data(), static_cast<std::size_t>(FTag->KeyLength)) != 0)
    return false;
  const Integer next = entry + (AForward ? 1 : -1);
  if (next < leaf->LowIndex() || next > leaf->HighIndex()) return false;
  leaf->SetEntryNo(next);
  return true;
}

bool TIndexFile::Step(bool AForward) {
  if (!FTag || !FTag->Valid) return false;
  const TPosition at = NotePosition();
  bool moved;
  if (IsShared() && StepWithinLeaf(at, AForward)) {
    moved = true;
  } else {
    if (IsShared()) Refind(at);
    const Integer recNo = GetPhysicalRecNo();
    do {
      moved = AForward ? Leaf()->Next() : Leaf()->Prev();
    } while (moved && recNo > 0 && GetPhysicalRecNo() == recNo);
  }
  // Keys out of order (a damaged file) could make a walk go round for ever.
  if (moved && OnEntry() && !at.BeforeFirst && !at.AfterLast) {
    const Integer c = CompareKeys(Leaf()->EntryKey(), at.Key.data());
    if (AForward ? c < 0 : c > 0) RaiseInvalidIndex(FileName());
  }
  return moved;
}

void TIndexFile::Resync() {
  if (!IsShared() || !FTag || !FTag->Valid) return;
  ReloadTag();
  ApplyRange(false);
}

void TIndexFile::First() {
  if (!FTag || !FTag->Valid) return;
  Resync();
  FTag->Root->GoFirst();
  Leaf()->SetEntryNo(Leaf()->EntryNo() - 1);
}

void TIndexFile::Last() {
  if (!FTag || !FTag->Valid) return;
  Resync();
  FTag->Root->GoLast();
  Leaf()->SetEntryNo(Leaf()->HighIndex() + 1);
}

bool TIndexFile::Next() { return Step(true); }

bool TIndexFile::Prev() { return Step(false); }

Integer TIndexFile::GetPhysicalRecNo() {
  return OnEntry() ? Leaf()->EntryRecNo() : -1;
}

void TIndexFile::SetPhysicalRecNo(Integer ARecNo) {
  if (!FTag || !FTag->Valid || !FDbfFile || GetPhysicalRecNo() == ARecNo) return;
  if (ARecNo < 1 || ARecNo > FDbfFile->RecordCount()) return;
  FRecordBuf.resize(static_cast<std::size_t>(std::max(FDbfFile->RecordSize(), 1)));
  if (FDbfFile->ReadRecord(ARecNo, FRecordBuf.data()) < FDbfFile->RecordSize()) return;
  BuildKey(FRecordBuf.data(), FSearchKey.data());
  FSearchRecNo = ARecNo;
  FindKey(false);
}

Integer TIndexFile::GetSequentialRecNo() {
  TIndexPage* leaf = Leaf();
  if (!leaf || leaf->BeforeFirst()) return 0;
  if (leaf->AfterLast()) return std::numeric_limits<Integer>::max();
  Int64 sum = 1;
  for (TIndexPage* page = FTag->Root; page; page = page->LowerPage())
    sum += static_cast<Int64>(std::max(page->EntryNo(), 0)) * page->Weight();
  return static_cast<Integer>(std::min<Int64>(sum, std::numeric_limits<Integer>::max()));
}

void TIndexFile::SetSequentialRecNo(Integer ARecNo) {
  if (!FTag || !FTag->Valid) return;
  Int64 rest = std::max<Int64>(static_cast<Int64>(ARecNo) - 1, 0);
  for (TIndexPage* page = FTag->Root; page; page = page->LowerPage()) {
    const Int64 entry = rest / page->Weight();
    rest %= page->Weight();
    if (entry <= page->HighIndex()) {
      page->SetEntryNo(std::max(static_cast<Integer>(entry), page->LowIndex()));
    } else if (page->UpperPage() && page->UpperPage()->EntryNo() < page->UpperPage()->HighIndex()) {
      page->UpperPage()->SetEntryNo(page->UpperPage()->EntryNo() + 1);
      page->SetEntryNo(page->LowIndex());
      rest = 0;
    } else {
      page->GoLast();
      return;
    }
    if (!page->IsInner() || page->AfterLast() || page->BeforeFirst()) return;
  }
}

Integer TIndexFile::GetSequentialRecordCount() {
  if (!FTag || !FTag->Root) return 0;
  const Int64 count = (static_cast<Int64>(FTag->Root->HighIndex()) + 1) * FTag->Root->Weight();
  return static_cast<Integer>(std::clamp<Int64>(count, 0, std::numeric_limits<Integer>::max()));
}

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
      TIndexPage* page = IsMdx() ? static_cast<TIndexPage*>(new TMdxPage(this, FTag)) : new TNdxPage(this, FTag);
      levels.push_back({page});
    }
    return levels[AIndex];
  };
  std::function<void(std::size_t, const Byte*, Integer, bool)> add;
  // Finishes the page of a level: written, its greatest key handed up.
  auto finish = [&](std::size_t AIndex, bool AFinal) {
    TLevel& l = levels[AIndex];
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
  };
  std::vector<TKeys> keys(tags.size());
  const Integer count = FDbfFile->RecordCount();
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
  if (ATagName.empty() && !IsShared()) {
    ClearIndex();
  } else {
    for (Integer tag : tags) {
      SelectTag(tag);
      ResetTag();
    }
  }
  TOwnPages sink(this);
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
    std::vector<const Byte*> sorted;
    std::vector<Integer> recNos;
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
    LockHeader();
    try {
      const Integer root = WriteSortedTree(sorted, recNos, sink);
      PutLE32(FTag->Header, static_cast<DWord>(root));
      WriteTagHeader(*FTag);
    } catch (...) {
      UnlockHeader();
      throw;
    }
    UnlockHeader();
    FTag->Root->Clear();
    FTag->Root->LoadPage(static_cast<Integer>(GetLE32(FTag->Header)), true);
    RecomputeWeights(FTag);
    FTag->Root->GoFirst();
  }
  Flush();
  SelectTag(previous);
  ApplyRange(false);
}

Integer TIndexFile::CopyTree(Integer APageNo, Integer ADepth, TPageSink& ASink) {
  if (ADepth >= MaxIndexDepth) RaiseInvalidIndex(FileName());
  TIndexPage* page = IsMdx() ? static_cast<TIndexPage*>(new TMdxPage(this, FTag)) : new TNdxPage(this, FTag);
  Integer newPage;
  try {
    const Int64 offset = RecordOffset(APageNo);
    if (APageNo >= 1 && offset + PageBytes() <= FileLimit) ReadRecord(APageNo, page->Buffer());
    // Each page takes its number before its lower pages and is written after them.
    newPage = ASink.NewPage();
    if (page->IsInner())
      for (Integer i = 0; i <= page->EntryCount(); ++i)
        page->SetEntryRefAt(i, 0, CopyTree(page->LowerPageAt(i), ADepth + 1, ASink));
    ASink.Write(newPage, page->Buffer());
  } catch (...) {
    page->Free();
    throw;
  }
  page->Free();
  return newPage;
}

void TIndexFile::RepageFile() { RewriteFile(false); }

void TIndexFile::CompactFile() { RewriteFile(true); }

void TIndexFile::RewriteFile(bool ACompact) {
  RequireExclusive();
  Flush();
  const Integer previous = FSelected;
  const bool mdx = IsMdx();
  Integer counter = 0;
  const AnsiString tempName = UniqueTempName(FileName(), counter);
  auto* target = new TPagedFile();
  bool written = false;
  try {
    target->SetFileName(tempName);
    target->SetMode(pmExclusiveCreate);
    target->SetCreateIfMissing(true);
    target->OpenFile();
    target->SetPagesAfterHeader(false);
    target->SetReservedRangeLocks(false);
    target->SetHeaderSize(HeaderSize());
    target->SetRecordSize(PageBytes());
    target->SetPageSize(BlockSize);
    std::memcpy(target->Header(), Header(), static_cast<std::size_t>(HeaderSize()));
    Byte* h = target->Header();
    TNewFilePages sink(target, HeaderSize() / BlockSize, mdx ? 2 : 1);
    auto copyTag = [&](Integer ATag) {
      SelectTag(ATag);
      std::vector<Byte> header(FTag->Header, FTag->Header + PageBytes());
      const Integer headerPage = mdx ? sink.NewPage() : 0;
      Integer root;
      if (ACompact) {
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
        root = WriteSortedTree(sorted, recNos, sink);
        ApplyRange(false);
      } else {
        root = CopyTree(static_cast<Integer>(GetLE32(FTag->Header)), 0, sink);
      }
      PutLE32(header.data(), static_cast<DWord>(root));
      if (mdx) {
        PutLE32(header.data() + 4, static_cast<DWord>(sink.Next()));
        target->WriteRecord(headerPage, header.data());
        PutLE32(h + TagTableOffset() + static_cast<std::size_t>(FTagEntryLength) * ATag, static_cast<DWord>(headerPage));
      } else {
        std::memcpy(h, header.data(), static_cast<std::size_t>(HeaderSize()));
      }
    };
    if (mdx) {
      const TDbfTimeRecord now = GetLocalTimeRecord();
      h[44] = static_cast<Byte>(now.Year - 1900);
      h[45] = static_cast<Byte>(now.Month);
      h[46] = static_cast<Byte>(now.Day);
      for (Integer i = 0; i < TagsInUse(); ++i)
        if (FTags[static_cast<std::size_t>(i)].Valid) copyTag(i);
      PutLE32(h + 32, static_cast<DWord>(sink.Next()));
    } else if (FTags[0].Valid) {
      copyTag(0);
      PutLE32(h + 4, static_cast<DWord>(sink.Next()));
    }
    target->WriteHeader();
    target->FlushHeader();
    written = !target->WriteError();
    target->CloseFile();
  } catch (...) {
    target->Free();
    SelectTag(previous);
    throw;
  }
  target->Free();
  const AnsiString name = FileName();
  const TPagedFileMode mode = Mode() == pmExclusiveCreate ? pmExclusiveOpen : Mode();
  CloseIndex();
  // The new file takes the name in one step; after a failed write the old
  // file stays and the new one is left beside it.
  if (written && std::rename(tempName.c_str(), name.c_str()) != 0) written = false;
  SetMode(mode);
  OpenIndex();
  SelectTag(previous);
  if (!written) RaiseNew<EDbfWriteError>(DbfMsg::SWriteError);
}
