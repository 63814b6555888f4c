// TIndexFile, the file and its tags: opening, checking and closing, the file
// and tag headers, page allocation, creating, selecting and deleting tags;
// the tag-table entries, index definitions and the locale list.
#include "dbf/xdbf_idxfile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "dbf/xdbf_common.h"
#include "platform/rtl/invariant.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_messages.h"
#include "dbf/xdbf_oscalls.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TIndexTag)
VP_IMPLEMENT_CLASS(TMdx4Tag)
VP_IMPLEMENT_CLASS(TMdx7Tag)
VP_IMPLEMENT_CLASS_PUBLISHED(TDbfIndexDef)
VP_IMPLEMENT_CLASS(TLCIDList)
VP_IMPLEMENT_CLASS(TIndexFile)

using vp_detail::IsDoubleKey;
using vp_detail::IsTextKey;
using vp_detail::RaiseInvalidIndex;

void vp_detail::RaiseInvalidIndex(const AnsiString& AFileName) {
  RaiseNew<EDbfError>(Format(DbfMsg::SInvalidIndexFile, {AFileName}));
}

namespace {

constexpr Int64 FileLimit = 2147483647;
// The weight of a level saturates here (sequential numbers are estimates).
constexpr Int64 MaxWeight = Int64(1) << 40;

AnsiString StemOf(std::string_view APath) {
  AnsiString name = ExtractFileNamePart(APath);
  std::size_t dot = name.rfind('.');
  return dot == AnsiString::npos ? name : name.substr(0, dot);
}

// The table's name in the ".mdx" header, zero-padded.
void PutDbfName(Byte* AHeader, std::string_view AStem) {
  std::memset(AHeader + MdxHeader::DbfName, 0, MdxHeader::DbfNameSize);
  std::memcpy(AHeader + MdxHeader::DbfName, AStem.data(),
              std::min<std::size_t>(AStem.size(), MdxHeader::DbfNameSize - 1));
}

AnsiString TrimBelow33(std::string_view AValue) {
  std::size_t from = 0, to = AValue.size();
  while (from < to && static_cast<Byte>(AValue[from]) < 33) ++from;
  while (to > from && static_cast<Byte>(AValue[to - 1]) < 33) --to;
  return AnsiString(AValue.substr(from, to - from));
}

}  // namespace

AnsiString UnwrapCaseInsensitiveKey(std::string_view AExpression) {
  bool upper = false;
  AnsiString inner = UnwrapCaseFold(AExpression, &upper);
  return upper ? inner : AnsiString();
}

AnsiString UnwrapCaseFold(std::string_view AExpression, bool* AUpper) {
  const AnsiString text = TrimBelow33(AExpression);
  std::size_t open = 0;
  while (open < text.size() && text[open] != '(') ++open;
  if (open == text.size() || text.back() != ')') return AnsiString();
  const AnsiString word = UpperCase(TrimBelow33(text.substr(0, open)));
  if (word != "UPPER" && word != "LOWER") return AnsiString();
  *AUpper = word == "UPPER";
  // The parenthesis after the word must close at the very end.
  Integer depth = 0;
  bool quoted = false;
  char quote = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      quoted = c != quote;
    } else if (c == '\'' || c == '"') {
      quoted = true;
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0 && i + 1 != text.size()) {
      return AnsiString();
    }
  }
  return TrimBelow33(std::string_view(text).substr(open + 1, text.size() - open - 2));
}

AnsiString CaseInsensitiveKey(std::string_view AExpression) {
  const AnsiString text = TrimBelow33(AExpression);
  if (!UnwrapCaseInsensitiveKey(text).empty()) return text;
  return "UPPER(" + text + ")";
}

// --- TIndexTag -------------------------------------------------------------------

Integer TIndexTag::GetHeaderPage() const { return static_cast<Integer>(GetLE32(FEntry + MdxTagEntry::HeaderPage)); }

AnsiString TIndexTag::GetName() const {
  const char* name = reinterpret_cast<const char*>(FEntry + MdxTagEntry::Name);
  return AnsiString(name, strnlen(name, static_cast<std::size_t>(NameLength())));
}

void TIndexTag::SetHeaderPage(Integer APage) { PutLE32(FEntry + MdxTagEntry::HeaderPage, static_cast<DWord>(APage)); }

void TIndexTag::SetName(std::string_view AName) {
  const auto length = static_cast<std::size_t>(NameLength());
  std::memset(FEntry + MdxTagEntry::Name, 0, length + 1);
  std::memcpy(FEntry + MdxTagEntry::Name, AName.data(), std::min(AName.size(), length));
}

// --- TDbfIndexDef ------------------------------------------------------------------

TDbfIndexDef::TDbfIndexDef(TCollection* ACollection) : TCollectionItem(ACollection) {}

void TDbfIndexDef::Publish(TPublisher& P) {
  P.Property("IndexFile", &TDbfIndexDef::IndexFile, &TDbfIndexDef::SetIndexFileText);
  P.Property("SortField", &TDbfIndexDef::SortField, &TDbfIndexDef::SetSortFieldText);
  P.Property("Options", &TDbfIndexDef::Options, &TDbfIndexDef::SetOptions);
}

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

TIndexPage* TIndexFile::NewPage(TIndexTagState* ATag) {
  if (IsMdx()) return new TMdxPage(this, ATag);
  return new TNdxPage(this, ATag);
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
  return GetLE16(const_cast<TIndexFile*>(this)->Header() + MdxHeader::TagsInUse);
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
      SetPageSize(IndexBlockSize);
      if (IsCreateMode()) {
        // A new index takes the dBase IV layout, also beside a dBase VII table.
        FIndexVersion = 3;
      } else {
        FIndexVersion = Header()[MdxHeader::Version] == MdxHeader::Version7 ? 6 : 3;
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
      FTagEntryLength = MdxTagEntry::Length;
      if (!mdx) {
        FTags[0].KeyLength = 0;
        FTags[0].EntrySize = 12;
        FTags[0].MaxEntries = (NdxPageSize - NdxPageLayout::HeaderSize) / 12;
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
  const Byte indexLang = Header()[MdxHeader::LanguageId];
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
  namespace T = IndexTagHeader;
  const Byte* h = ATag.Header;
  const bool mdx = IsMdx();
  const Integer pageHeader = mdx ? MdxPageLayout::HeaderSize : NdxPageLayout::HeaderSize;
  const Integer entryHeader = mdx ? MdxPageLayout::EntryHeaderSize : NdxPageLayout::EntryHeaderSize;
  const Integer pageBytes = mdx ? MdxPageSize : NdxPageSize;
  const Integer keyLength = GetLE16(h + T::KeyLength);
  Integer maxEntries = GetLE16(h + T::MaxEntries);
  Integer entrySize = GetLE16(h + T::EntrySize);
  ATag.Valid = false;
  if (keyLength < 1 || keyLength > MaxIndexKeyLength) return false;
  if (entrySize < keyLength + entryHeader || maxEntries < 3 ||
      pageHeader + static_cast<Int64>(entrySize) * maxEntries > pageBytes) {
    entrySize = (keyLength + entryHeader + 3) & ~3;
    maxEntries = (pageBytes - pageHeader) / entrySize;
  }
  char type = static_cast<char>(h[T::KeyType]);
  if (type != 'C' && type != 'N' && type != 'F' && type != 'D')
    type = !mdx && GetLE16(h + T::NumericKey) == 1 ? 'N' : 'C';
  // Numbers are compared over 8 bytes (doubles) or 10 (decimal keys).
  if (!IsTextKey(type) && keyLength < (IsDoubleKey(mdx, type) ? 8 : 10)) return false;
  ATag.KeyLength = keyLength;
  ATag.EntrySize = entrySize;
  ATag.MaxEntries = maxEntries;
  ATag.KeyType = type;
  // Other writers keep a key count in bytes 8..11 of a single-key file: its
  // flags count only beside the mark.
  const Byte flags = mdx || GetLE16(h + T::NdxMark) == T::NdxMarkValue ? h[T::KeyFlags] : 0;
  ATag.Descending = (flags & T::FlagDescending) != 0;
  if (h[T::UniqueMode] == T::ModePrimary || (flags & T::FlagPrimary) == T::FlagPrimary)
    ATag.UniqueMode = 2;
  else if (h[T::UniqueMode] == T::ModeUnique || (flags & T::FlagUnique) != 0 || (!mdx && h[T::NdxUnique] == 1))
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
    tag.Root = NewPage(&tag);
  else
    tag.Root->Clear();
  tag.TreeChecked = false;
  // A tag without a key expression could only build empty keys; one whose
  // expression does not compile (a damaged header) builds none.
  if (AExpression.empty()) RaiseInvalidIndex(FileName());
  try {
    tag.Parser->SetExpression(AExpression);
  } catch (const RaisedException& e) {
    if (!e.Object()->Is<EDbfError>() && !e.Object()->Is<EParserException>()) throw;
    RaiseInvalidIndex(FileName());
  }
  LoadRoot(tag);
  RecomputeWeights(&tag);
  tag.Root->GoFirst();
}

void TIndexFile::LoadRoot(TIndexTagState& ATag) {
  ATag.Root->LoadPage(static_cast<Integer>(GetLE32(ATag.Header + IndexTagHeader::Root)), true);
  if (!ATag.Root->InFile()) RaiseInvalidIndex(FileName());
}

static AnsiString ExpressionAt(const Byte* AHeader) {
  const char* text = reinterpret_cast<const char*>(AHeader + IndexTagHeader::Expression);
  return TrimBelow33(std::string_view(text, strnlen(text, IndexTagHeader::MaxExpressionLength)));
}

void TIndexFile::ReadTags() {
  TReadLock lock(this);
  ReadHeader();
  if (!IsMdx()) {
    if (!ValidateTag(FTags[0])) RaiseInvalidIndex(FileName());
    OpenTag(0, ExpressionAt(FTags[0].Header));
    return;
  }
  FTagEntryLength = Header()[MdxHeader::TagEntryLength];
  const Integer count = TagsInUse();
  // An entry is as long as its layout needs (32 bytes in files of every
  // writer seen), not a stretch of the header.
  if (count > MaxIndexTags || FTagEntryLength < FTagEntry->MinEntryLength() || FTagEntryLength > MdxTagEntry::MaxLength ||
      TagTableOffset() + static_cast<Int64>(FTagEntryLength) * count > MdxHeaderSize)
    RaiseInvalidIndex(FileName());
  // Every tag's header page first: roots are checked against all of them.
  // Two tags on one header page would walk one tree under two names.
  for (Integer i = 0; i < count; ++i) {
    const Integer page = TagEntry(i)->GetHeaderPage();
    FTags[static_cast<std::size_t>(i)].HeaderPage = page;
    if (!AtPageStart(page)) RaiseInvalidIndex(FileName());
    for (Integer j = 0; j < i; ++j)
      if (FTags[static_cast<std::size_t>(j)].HeaderPage == page) RaiseInvalidIndex(FileName());
  }
  // The table past the tags in use is empty: a count lowered by a damage
  // would leave a tag out (and unmaintained).
  const Byte* table = Header() + TagTableOffset();
  const Integer slots = std::min<Integer>(MaxIndexTags, (MdxHeaderSize - TagTableOffset()) / FTagEntryLength);
  if (std::any_of(table + static_cast<std::size_t>(FTagEntryLength) * count,
                  table + static_cast<std::size_t>(FTagEntryLength) * std::max(slots, count),
                  [](Byte B) { return B != 0; }))
    RaiseInvalidIndex(FileName());
  const Int64 fileSize = static_cast<Int64>(PageCountNow()) * IndexBlockSize;
  for (Integer i = 0; i < count; ++i) {
    TIndexTagState& tag = FTags[static_cast<std::size_t>(i)];
    std::fill(tag.HeaderBuf.begin(), tag.HeaderBuf.end(), 0);
    const Int64 at = static_cast<Int64>(tag.HeaderPage) * IndexBlockSize;
    // A tag whose header lies outside the file, or whose geometry does not
    // fit a page, would be left unmaintained: the file is refused.
    if (tag.HeaderPage < MdxHeaderSize / IndexBlockSize || at + IndexBlockSize > fileSize)
      RaiseInvalidIndex(FileName());
    ReadRecord(tag.HeaderPage, tag.HeaderBuf.data());
    if (!ValidateTag(tag)) RaiseInvalidIndex(FileName());
    OpenTag(i, ExpressionAt(tag.Header));
  }
}

void TIndexFile::CloseFile() {
  NoteChange();  // what opens next may differ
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
    FTag->TreeChecked = false;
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
  FreeAndNil(FProbe);
  FOpened = false;
  CloseFile();
}

// --- Headers and pages -------------------------------------------------------------

void TIndexFile::LockHeader() {
  // Taking the write lock over this open's own read lock would convert it,
  // and the reader's unlock would then drop the writer's lock.
  VP_INVARIANT(FHeaderLocks > 0 || !FReadLocked,
               "an index header write lock is taken while this open holds it for reading");
  if (FHeaderLocks == 0) {
    LockRecord(0, true);
    FChangesAtLock = FChanges;
  }
  ++FHeaderLocks;
}

void TIndexFile::UnlockHeader() {
  if (FHeaderLocks == 0 || --FHeaderLocks > 0) return;
  // Other opens of a shared ".mdx" learn of the change by its count.
  if (FChanges != FChangesAtLock && IsShared() && IsMdx() && Active() && Mode() != pmReadOnly) {
    Byte count[4] = {};
    ReadAt(MdxHeader::ChangeCount, count, sizeof count);
    PutLE32(count, GetLE32(count) + 1);
    std::memcpy(Header() + MdxHeader::ChangeCount, count, sizeof count);
    Seek(MdxHeader::ChangeCount);
    WriteBlock(count, sizeof count);
  }
  UnlockRecord(0);
}

bool TIndexFile::CountStamp(std::array<Int64, 4>& AStamp) {
  AStamp = {FChanges, 0, 0, 0};
  if (!IsShared()) return true;
  if (!IsMdx() || !SizeAndTime(&AStamp[2], &AStamp[3])) return false;
  Byte count[4] = {};
  if (ReadAt(MdxHeader::ChangeCount, count, sizeof count) != sizeof count) return false;
  AStamp[1] = GetLE32(count);
  return true;
}

void TIndexFile::BeginRead() {
  // Under the header lock (a change of this open) the trees are this
  // open's own.
  if (FReadLocks == 0 && FHeaderLocks == 0 && IsShared()) {
    LockRecordForReading(0);
    FReadStampKnown = CountStamp(FReadStamp);
    // No change of another open is under way now: a mark found set is one
    // whose writer stopped midway, and the trees may be cut.  The next
    // writer (or writable open) rebuilds them.  The mark is read again only
    // once the file has changed since it was last found clear.
    if (FOpened && FDbfFile && (!FReadStampKnown || !FMarkClearKnown || FMarkClearAt != FReadStamp)) {
      if (FDbfFile->IndexChangeInterrupted()) {
        FReadStampKnown = false;
        UnlockRecordForReading(0);
        RaiseInvalidIndex(FileName());
      }
      FMarkClearKnown = FReadStampKnown;
      FMarkClearAt = FReadStamp;
    }
    FReadLocked = true;
  }
  ++FReadLocks;
}

void TIndexFile::EndRead() {
  if (FReadLocks == 0 || --FReadLocks > 0 || !FReadLocked) return;
  FReadLocked = false;
  FReadStampKnown = false;
  UnlockRecordForReading(0);
}

void TIndexFile::WriteTagHeader(TIndexTagState& ATag) {
  NoteChange();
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

bool TIndexFile::AtPageStart(Integer APageNo) const {
  return !IsMdx() || (APageNo - MdxHeaderSize / IndexBlockSize) % MdxBlocksPerPage == 0;
}

bool TIndexFile::IsTreePage(Integer APageNo) {
  const bool mdx = IsMdx();
  // The size last seen first: a file seldom shrinks, but grows under
  // other opens.
  const Int64 end = static_cast<Int64>(APageNo) + PagesPerRecord();
  if (APageNo < (mdx ? MdxHeaderSize / IndexBlockSize : 1) || !AtPageStart(APageNo) ||
      (end > PageCountSeen() && end > PageCountNow()))
    return false;
  if (!mdx) return true;
  // A page covers two blocks, as does every tag header.
  const Integer tags = std::min(TagsInUse(), MaxIndexTags);
  for (Integer i = 0; i < tags; ++i) {
    const Integer header = FTags[static_cast<std::size_t>(i)].HeaderPage;
    if (header > 0 && APageNo < static_cast<Int64>(header) + MdxBlocksPerPage &&
        header < static_cast<Int64>(APageNo) + MdxBlocksPerPage)
      return false;
  }
  return true;
}

Integer TIndexFile::CheckTree() {
  if (!FTag || !FTag->Valid || !FTag->Root) return 0;
  TReadLock lock(this);
  const auto keyLength = static_cast<std::size_t>(FTag->KeyLength);
  // One page object a level; each keeps its page while the pages below are
  // looked at, so the bounds of a level are keys in its buffer.
  std::vector<TOwned<TIndexPage>> levels;
  std::vector<bool> reached(static_cast<std::size_t>(std::max(PageCountNow(), 0)) + MaxAllocationLead, false);
  Integer leafDepth = -1;
  Int64 entries = 0;
  std::array<Byte, MaxIndexKeyLength> previous{};
  bool havePrevious = false;
  auto bad = [this] { RaiseInvalidIndex(FileName()); };
  // AEmptyAbove: every page above holds only its pointer (an emptied tag
  // that earlier versions left as a chain over an empty leaf).
  std::function<void(Integer, Integer, const Byte*, const Byte*, bool)> visit =
      [&](Integer APageNo, Integer ADepth, const Byte* ALow, const Byte* AHigh, bool AEmptyAbove) {
        if (ADepth >= MaxIndexDepth || APageNo < 0) bad();
        const auto slot = static_cast<std::size_t>(APageNo);
        if (slot < reached.size()) {
          if (reached[slot]) bad();  // a page named twice (or its own ancestor)
          reached[slot] = true;
        }
        while (levels.size() <= static_cast<std::size_t>(ADepth)) levels.emplace_back(NewPage(FTag));
        TIndexPage* page = levels[static_cast<std::size_t>(ADepth)].get();
        ReadTreePage(APageNo, page);
        const Integer count = page->EntryCount();
        auto inBounds = [&](const Byte* AKey) {
          return (!ALow || CompareKeys(AKey, ALow) >= 0) && (!AHigh || CompareKeys(AKey, AHigh) <= 0);
        };
        if (page->IsInner()) {
          for (Integer i = 0; i < count; ++i)
            if (!inBounds(page->KeyAt(i)) || (i > 0 && CompareKeys(page->KeyAt(i - 1), page->KeyAt(i)) > 0)) bad();
          for (Integer i = 0; i <= count; ++i)
            visit(page->LowerPageAt(i), ADepth + 1, i > 0 ? page->KeyAt(i - 1) : ALow, i < count ? page->KeyAt(i) : AHigh,
                  AEmptyAbove && count == 0);
          return;
        }
        if (leafDepth < 0) leafDepth = ADepth;
        if (ADepth != leafDepth || (count == 0 && !AEmptyAbove)) bad();
        for (Integer i = 0; i < count; ++i) {
          const Byte* key = page->KeyAt(i);
          if (!inBounds(key) || (havePrevious && CompareKeys(previous.data(), key) > 0) ||
              !NamesRecord(page->RecNoAt(i)))
            bad();
          std::memcpy(previous.data(), key, keyLength);
          havePrevious = true;
        }
        entries += count;
      };
  visit(static_cast<Integer>(GetLE32(FTag->Header + IndexTagHeader::Root)), 0, nullptr, nullptr, true);
  // A tag without a unique flag holds every record once: fewer entries are
  // a part of the tree that no page names any more.
  if (FTag->UniqueMode == 0 && FUpdateMode && FDbfFile && CheckRecordNumbers && entries != FDbfFile->PageCountNow())
    bad();
  return static_cast<Integer>(std::min<Int64>(entries, std::numeric_limits<Integer>::max()));
}

void TIndexFile::EnsureTreeChecked() {
  if (!CheckRecordNumbers || !FTag || !FTag->Valid || FTag->TreeChecked) return;
  CheckTree();
  FTag->TreeChecked = true;
}

Integer TIndexFile::AllocatePage() {
  THeaderLock lock(this);
  if (IsShared()) ReadHeader();
  const bool mdx = IsMdx();
  // The next free block: in the ".mdx" header, or a single-key file's tag
  // header.
  Byte* nextFree = Header() + (mdx ? MdxHeader::NextFreeBlock : IndexTagHeader::Blocks);
  // New pages go at the end of the file: that is where the next free
  // block of a sound header points (or past it, while another open has
  // yet to write the pages it took), and a damaged one must neither
  // overwrite pages in use nor send a write far past the end.
  const Int64 end = (Stream() ? Stream()->Size() : 0) / IndexBlockSize;
  Int64 page = std::max({static_cast<Int64>(GetLE32(nextFree)), end,
                         static_cast<Int64>(mdx ? MdxHeaderSize / IndexBlockSize : 1)});
  // Pages of an ".mdx" start at even blocks after its header (a file of
  // another program may end in the middle of a page).
  if (mdx && (page - MdxHeaderSize / IndexBlockSize) % MdxBlocksPerPage != 0) ++page;
  if (page * IndexBlockSize + PageBytes() >= FileLimit || page > end + MaxAllocationLead)
    RaiseInvalidIndex(FileName());
  if (mdx) {
    PutLE32(nextFree, static_cast<DWord>(page + MdxBlocksPerPage));
    WriteFileHeader();
    if (FTag) {
      Byte* blocks = FTag->Header + IndexTagHeader::Blocks;
      PutLE32(blocks, GetLE32(blocks) + MdxBlocksPerPage);
      WriteTagHeader(*FTag);
    }
  } else {
    PutLE32(nextFree, static_cast<DWord>(page + 1));
    WriteFileHeader();
  }
  return static_cast<Integer>(page);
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
  LoadRoot(*FTag);
}

void TIndexFile::ClearIndex() {
  NoteChange();
  Flush();
  const Integer previous = FSelected;
  if (!IsMdx()) {
    SelectTag(0);
    ResetTag();
    SetPageCount(static_cast<Integer>(GetLE32(Header() + IndexTagHeader::Blocks)));
    return;
  }
  namespace M = MdxHeader;
  Byte* h = Header();
  const TDbfTimeRecord now = GetLocalTimeRecord();
  h[M::Version] = FIndexVersion == 6 ? M::Version7 : M::Version4;
  PutHeaderDate(h + M::CreateDate, now);
  PutDbfName(h, StemOf(FileName()));
  PutLE16(h + M::BlocksPerPage, MdxBlocksPerPage);
  PutLE16(h + M::PageSize, MdxPageSize);
  h[M::Production] = 1;
  h[M::TagTableSize] = M::TagTableEntries;
  h[M::TagEntryLength] = static_cast<Byte>(FTagEntryLength);
  h[M::Reserved] = 0;
  h[M::LanguageId] = LanguageId();
  PutLE32(h + M::NextFreeBlock, MdxHeaderSize / IndexBlockSize);
  // Pages are taken at the end of the file: an exclusive file starts over
  // after its header.
  if (!IsShared()) SetPageCount(MdxHeaderSize / IndexBlockSize);
  PutHeaderDate(h + M::UpdateDate, now);
  h[M::TagTableMark] = 1;
  FCollation = LanguageId() != 0 ? CollationOfLanguage(LanguageId()) : BinaryCollation();
  SelectTag(-1);
  WriteFileHeader();
  // A new file holds its header from the start (an ".mdx" beside a FoxPro
  // table is opened whenever it is there).
  FlushHeader();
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
  SetPageCount(static_cast<Integer>(GetLE32(h + M::NextFreeBlock)));
  SelectTag(previous < count ? previous : -1);
}

void TIndexFile::ResetTag() {
  if (!FTag) return;
  Flush();
  THeaderLock lock(this);
  PutLE32(FTag->Header + IndexTagHeader::Blocks, static_cast<DWord>(HeaderSize() / IndexBlockSize));
  WriteTagHeader(*FTag);  // a shared file reads its header again when it allocates
  // A single-key file starts over after its header (pages are taken at
  // the end of the file); a shared one keeps its pages for other readers.
  if (!IsMdx() && !IsShared()) SetPageCount(HeaderSize() / IndexBlockSize);
  FTag->Root->Clear();
  const Integer root = AllocatePage();
  FTag->Root->FPageNo = root;
  FTag->Root->FInFile = true;
  FTag->Root->UpdateBounds();
  FTag->Root->FEntryNo = 0;
  FTag->Root->FModified = true;
  FTag->Root->WritePage();
  SetRootPage(*FTag, root);
}

void TIndexFile::SetRootPage(TIndexTagState& ATag, Integer APageNo) {
  PutLE32(ATag.Header + IndexTagHeader::Root, static_cast<DWord>(APageNo));
  WriteTagHeader(ATag);
}

void TIndexFile::SetDbfName(std::string_view AName) {
  if (!IsMdx()) return;
  PutDbfName(Header(), StemOf(AName));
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

Integer TIndexFile::KeyFold() const {
  if (!FTag || !IsTextKey(FTag->KeyType)) return 0;
  bool upper = false;
  if (UnwrapCaseFold(GetExpression(), &upper).empty()) return 0;
  return upper ? 1 : -1;
}

void TIndexFile::GetIndexInfo(std::string_view AName, TDbfIndexDef* ADef) {
  const Integer previous = FSelected;
  SelectTagByName(AName);
  ADef->SetIndexFile(AName);
  // UPPER(key) reads back as the key with the case-insensitive option, as
  // AddIndex was given it, so the index is found by its field.
  const AnsiString expression = GetExpression();
  const AnsiString folded = UnwrapCaseInsensitiveKey(expression);
  ADef->SetSortField(folded.empty() ? expression : folded);
  TIndexOptions options{ixExpression};
  if (!folded.empty()) options.Include(ixCaseInsensitive);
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
    auto probe = MakeOwned<TDbfIndexParser>(FDbfFile);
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
    tag.HeaderPage = 0;
    SelectTag(slot);
  } else {
    SelectTag(0);
    ResetTag();
  }
  FTag->Parser->SetExpression(AExpression);

  namespace T = IndexTagHeader;
  Byte* h = FTag->Header;
  const Integer keyLength = keyType == 'C' ? FTag->Parser->KeyLength() : mdx ? MdxDecimalKey::Size : 8;
  const Integer entryHeader = mdx ? MdxPageLayout::EntryHeaderSize : NdxPageLayout::EntryHeaderSize;
  const Integer entrySize = (keyLength + entryHeader + 3) & ~3;
  const Integer pageHeader = mdx ? MdxPageLayout::HeaderSize : NdxPageLayout::HeaderSize;
  Byte flags = 0;
  if (AOptions.Contains(ixDescending)) flags |= T::FlagDescending;
  if (keyType == 'C') flags |= T::FlagCharacter;
  h[T::UniqueMode] = 0;
  if (AOptions.Contains(ixPrimary)) {
    flags |= T::FlagPrimary;
    h[T::UniqueMode] = T::ModePrimary;
  } else if (AOptions.Contains(ixUnique)) {
    flags |= T::FlagUnique;
    h[T::UniqueMode] = T::ModeUnique;
  }
  h[T::KeyFlags] = flags;
  h[T::KeyType] = static_cast<Byte>(keyType);
  PutLE16(h + T::NdxMark, mdx ? 0 : T::NdxMarkValue);
  PutLE16(h + T::KeyLength, static_cast<Word>(keyLength));
  PutLE16(h + T::MaxEntries, static_cast<Word>((PageBytes() - pageHeader) / entrySize));
  PutLE16(h + T::NumericKey, !mdx && keyType == 'N' ? 1 : 0);
  PutLE16(h + T::EntrySize, static_cast<Word>(entrySize));
  PutLE16(h + T::EntrySizeHigh, mdx ? 2 : 0);
  h[T::NdxUnique] = 0;
  std::memset(h + T::Expression, 0, T::ExpressionSize);
  std::memcpy(h + T::Expression, AExpression.data(),
              std::min<std::size_t>(AExpression.size(), T::MaxExpressionLength));
  PutLE16(h + T::Trailer, 0);
  h[T::TrailerOne] = 1;
  std::memset(h + T::TrailerZeros, 0, 8);
  ValidateTag(*FTag);
  if (mdx) {
    // The tag's header page and its empty root are in the file before the
    // tag table names the tag: an index whose writing stops at any point
    // opens, with the tag or without it.
    TIndexTagState& tag = *FTag;
    THeaderLock lock(this);
    SelectTag(-1);  // the pages are counted below
    tag.HeaderPage = AllocatePage();
    const Integer root = AllocatePage();
    SelectTag(slot);
    PutLE32(h + T::Blocks, static_cast<DWord>(HeaderSize() / IndexBlockSize + MdxBlocksPerPage));
    tag.Root->Clear();
    tag.Root->FPageNo = root;
    tag.Root->FInFile = true;
    tag.Root->UpdateBounds();
    tag.Root->FEntryNo = 0;
    tag.Root->FModified = true;
    tag.Root->WritePage();
    PutLE32(h + T::Root, static_cast<DWord>(root));
    NoteChange();
    WriteRecord(tag.HeaderPage, tag.HeaderBuf.data());
    tag.HeaderModified = false;
    TIndexTag* entry = TagEntry(slot);
    std::memset(entry->Entry(), 0, static_cast<std::size_t>(FTagEntryLength));
    entry->SetName(ATagName);
    const bool calculated = AOptions.Contains(ixExpression) || !UnwrapCaseInsensitiveKey(AExpression).empty();
    entry->SetKeyFormat(calculated ? 0 : MdxTagEntry::KeyFormatField);
    entry->SetReserved(MdxTagEntry::ReservedValue);
    entry->SetKeyType(keyType);
    entry->SetHeaderPage(tag.HeaderPage);
    PutLE16(Header() + MdxHeader::TagsInUse, static_cast<Word>(slot + 1));
    WriteFileHeader();
    FIndexName = entry->GetName();
  }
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
  PutLE16(Header() + MdxHeader::TagsInUse, static_cast<Word>(count - 1));
  WriteFileHeader();
}
