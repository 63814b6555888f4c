// Index files of DBF tables: the multi-tag ".mdx" file (up to 47 B-trees
// called tags) and the single-key index file (".ndx" or any other
// extension).  TIndexFile opens and creates them, adds and deletes tags,
// keeps every tag in step with the table's records, searches keys, limits the
// selected tag to a key range and moves through it; TIndexPage is one level
// of a tag's B-tree in memory, with the page layouts of both formats.
//
// Nothing read from an index file is trusted: the tag table must lie inside
// the 2048-byte header with at most 47 tags, tag headers inside the file,
// key lengths within 1..100 with entry sizes and entries per page that fit a
// page, every tag with a key expression and a root that is a page of a tree;
// a file that fails these checks is refused.  Page entry counts are clamped,
// page numbers that name no page of a tree show empty pages that are never
// written, new pages go at the end of the file, descents stop at
// MaxIndexDepth levels and walks always make progress.
//
// The code is in four files: xdbf_idxpage.cpp (pages), xdbf_idxfile.cpp (the
// file and its tags), xdbf_idxkeys.cpp (keys, their maintenance, search,
// ranges and movement) and xdbf_idxrebuild.cpp (sorted trees: rebuild,
// repage, compact).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dbf/xdbf_collations.h"
#include "dbf/xdbf_parser.h"
#include "dbf/xdbf_pgfile.h"
#include "platform/classes/classes.h"
#include "platform/dataset/dbtypes.h"
#include "platform/classes/lists.h"
#include "platform/rtl/methods.h"

// --- Layout of the index files ------------------------------------------------------
// Page numbers count 512-byte blocks from the start of the file.  An ".mdx"
// file starts with a 2048-byte header that holds the tag table; its pages
// are 1024 bytes (two blocks), and each tag has a header page beside the
// pages of its tree.  A single-key file starts with a 512-byte header, which
// is its one tag header; its pages are 512 bytes.  Numbers are little-endian.
inline constexpr Integer IndexBlockSize = 512;
inline constexpr Integer MdxHeaderSize = 2048;
inline constexpr Integer MdxPageSize = 1024;
inline constexpr Integer MdxBlocksPerPage = MdxPageSize / IndexBlockSize;
inline constexpr Integer NdxPageSize = 512;  // and the size of the file header

// The ".mdx" file header.
namespace MdxHeader {
inline constexpr Integer Version = 0;          // the tag-table layout:
inline constexpr Byte Version4 = 2;            //   dBase IV (names of 10 characters)
inline constexpr Byte Version7 = 3;            //   dBase VII (names of 32 characters)
inline constexpr Integer CreateDate = 1;       // 3 bytes: year - 1900, month, day
inline constexpr Integer DbfName = 4;          // the file's name without folder and extension,
inline constexpr Integer DbfNameSize = 16;     // at most 15 characters, zero-padded
inline constexpr Integer BlocksPerPage = 20;   // 2 bytes
inline constexpr Integer PageSize = 22;        // 2 bytes
inline constexpr Integer Production = 24;      // 1: a production index
inline constexpr Integer TagTableSize = 25;    // TagTableEntries
inline constexpr Byte TagTableEntries = 48;
inline constexpr Integer TagEntryLength = 26;  // the length of a tag-table entry
inline constexpr Integer TagsInUse = 28;       // 2 bytes
inline constexpr Integer Reserved = 30;        // 0
inline constexpr Integer LanguageId = 31;      // the index's language (0: none)
inline constexpr Integer NextFreeBlock = 32;   // 4 bytes
inline constexpr Integer UpdateDate = 44;      // 3 bytes: year - 1900, month, day
inline constexpr Integer ChangeCount = 48;     // 4 bytes, unused by dBase: raised by this engine after
                                               //   each change of a shared file (entry counts kept by
                                               //   other opens are counted again)
inline constexpr Integer TagTable = 512;       // entry i at TagTable + entry length x (i + 1)
inline constexpr Integer TagTableMark = 529;   // 1
}  // namespace MdxHeader

// One entry of the ".mdx" tag table: the name takes 10 characters (dBase
// IV) or 32 (dBase VII) and a zero byte, and the fields after it follow.
namespace MdxTagEntry {
inline constexpr Integer HeaderPage = 0;       // 4 bytes: the page of the tag's header
inline constexpr Integer Name = 4;
inline constexpr Integer Name4Size = 10;
inline constexpr Integer Name7Size = 32;
// From the byte after the name's zero byte:
inline constexpr Integer KeyFormat = 0;        // KeyFormatField, or 0 for a key expression
inline constexpr Integer ThreadLeft = 1;
inline constexpr Integer ThreadRight = 2;
inline constexpr Integer ThreadBack = 3;
inline constexpr Integer Reserved = 4;         // ReservedValue
inline constexpr Integer KeyType = 5;          // "C" or "N"
inline constexpr Integer TailSize = 6;
inline constexpr Integer Length = 32;          // the entry length written
inline constexpr Integer MaxLength = 64;       // the longest read
inline constexpr Byte KeyFormatField = 0x10;
inline constexpr Byte ReservedValue = 2;
}  // namespace MdxTagEntry

// A tag header: an ".mdx" tag's header page, or a single-key file's header.
namespace IndexTagHeader {
inline constexpr Integer Root = 0;             // 4 bytes: the root page
inline constexpr Integer Blocks = 4;           // 4 bytes: single-key files: the next free page;
                                               //   ".mdx": the blocks counted for the tag
inline constexpr Integer KeyFlags = 8;         // Flag... below
inline constexpr Integer KeyType = 9;          // "C" or "N" (other writers' files: "F" or "D")
inline constexpr Integer NdxMark = 10;         // 2 bytes: NdxMarkValue in single-key files, else 0
inline constexpr Integer KeyLength = 12;       // 2 bytes
inline constexpr Integer MaxEntries = 14;      // 2 bytes: entries per page
inline constexpr Integer NumericKey = 16;      // 2 bytes: 1 for a single-key file's numeric key
inline constexpr Integer EntrySize = 18;       // 2 bytes
inline constexpr Integer EntrySizeHigh = 20;   // 2 bytes: single-key files 0 (readers take EntrySize
                                               //   as 4 bytes), ".mdx" 2
inline constexpr Integer NdxUnique = 22;       // single-key files of other writers: 1 for a unique key
inline constexpr Integer UniqueMode = 23;      // ModePrimary, ModeUnique or 0
inline constexpr Integer Expression = 24;      // the key expression, zero-terminated
inline constexpr Integer ExpressionSize = 220;
inline constexpr Integer MaxExpressionLength = ExpressionSize - 1;
inline constexpr Integer Trailer = 244;        // 2 bytes: 0
inline constexpr Integer TrailerOne = 246;     // 1
inline constexpr Integer TrailerZeros = 248;   // 8 bytes: 0
inline constexpr Byte FlagDescending = 0x08;
inline constexpr Byte FlagCharacter = 0x10;
inline constexpr Byte FlagUnique = 0x40;
inline constexpr Byte FlagPrimary = 0x60;
inline constexpr Word NdxMarkValue = 0x5800;
inline constexpr Byte ModeUnique = 1;
inline constexpr Byte ModePrimary = 0x21;
}  // namespace IndexTagHeader

// An ".mdx" page: the entry count, then entries of a number and the key.
namespace MdxPageLayout {
inline constexpr Integer Count = 0;            // 4 bytes, of which the low 16 bits count
inline constexpr Integer HeaderSize = 8;       // where the entries start
inline constexpr Integer EntryRef = 0;         // 4 bytes: the record in a leaf, the lower page in an
                                               //   inner page
inline constexpr Integer EntryHeaderSize = 4;  // where the key starts
}  // namespace MdxPageLayout

// A single-key file's page: the entry count, then entries of two numbers
// and the key.
namespace NdxPageLayout {
inline constexpr Integer Count = 0;            // 4 bytes
inline constexpr Integer HeaderSize = 4;
inline constexpr Integer EntryLowerPage = 0;   // 4 bytes, 0 in a leaf
inline constexpr Integer EntryRecNo = 4;       // 4 bytes, 0 in an inner entry
inline constexpr Integer EntryHeaderSize = 8;
}  // namespace NdxPageLayout

// An ".mdx" numeric key: a decimal exponent and packed decimal digits, the
// value 0.d1d2... x 10^(exponent - ExponentBias).  Zero has no digits.
namespace MdxDecimalKey {
inline constexpr Integer Size = 12;
inline constexpr Integer Exponent = 0;
inline constexpr Integer Shape = 1;            // digit bytes x 8 + 1, with SignBit when negative
inline constexpr Integer Digits = 2;           // two digits a byte, the first in the high half
inline constexpr Integer MaxDigits = 16;
inline constexpr Byte ExponentBias = 52;
inline constexpr Byte SignBit = 0x80;
}  // namespace MdxDecimalKey

class TDbfFile;
class TIndexFile;

inline constexpr Integer MaxIndexKeyLength = 100;
inline constexpr Integer MaxIndexTags = 47;
// The deepest tree followed (a loop of page numbers in a damaged file ends here).
inline constexpr Integer MaxIndexDepth = 32;
// How far past the end of the file a new page may lie, in blocks: tag
// headers of an exclusive file and pages other opens have taken wait there
// to be written; a next free block further out is damage.
inline constexpr Int64 MaxAllocationLead = 4096;

enum TSearchKeyType : Byte { stEqual, stGreaterEqual, stGreater };

// --- Tag-table entries -------------------------------------------------------

// One entry of an ".mdx" tag table, read and written in place.  The dBase IV
// and dBase VII layouts differ only in their offsets.
class TIndexTag : public TObject {
  VP_CLASS(TIndexTag, TObject)
 public:
  void SetEntry(Byte* AEntry) { FEntry = AEntry; }
  Byte* Entry() const { return FEntry; }

  Integer GetHeaderPage() const;
  AnsiString GetName() const;
  Byte GetKeyFormat() const { return Tail()[MdxTagEntry::KeyFormat]; }
  Byte GetThreadLeft() const { return Tail()[MdxTagEntry::ThreadLeft]; }
  Byte GetThreadRight() const { return Tail()[MdxTagEntry::ThreadRight]; }
  Byte GetThreadBack() const { return Tail()[MdxTagEntry::ThreadBack]; }
  Byte GetReserved() const { return Tail()[MdxTagEntry::Reserved]; }
  char GetKeyType() const { return static_cast<char>(Tail()[MdxTagEntry::KeyType]); }
  void SetHeaderPage(Integer APage);
  // Copies at most NameLength() characters and zeroes the byte after the field.
  void SetName(std::string_view AName);
  void SetKeyFormat(Byte AValue) { Tail()[MdxTagEntry::KeyFormat] = AValue; }
  void SetThreadLeft(Byte AValue) { Tail()[MdxTagEntry::ThreadLeft] = AValue; }
  void SetThreadRight(Byte AValue) { Tail()[MdxTagEntry::ThreadRight] = AValue; }
  void SetThreadBack(Byte AValue) { Tail()[MdxTagEntry::ThreadBack] = AValue; }
  void SetReserved(Byte AValue) { Tail()[MdxTagEntry::Reserved] = AValue; }
  void SetKeyType(char AValue) { Tail()[MdxTagEntry::KeyType] = static_cast<Byte>(AValue); }

  virtual Integer NameLength() const = 0;
  // Bytes an entry of this layout needs.
  Integer MinEntryLength() const { return TailOffset() + MdxTagEntry::TailSize; }

 private:
  // The fields after the name and its zero byte.
  Integer TailOffset() const { return MdxTagEntry::Name + NameLength() + 1; }
  Byte* Tail() const { return FEntry + TailOffset(); }
  Byte* FEntry = nullptr;
};

class TMdx4Tag : public TIndexTag {
  VP_CLASS(TMdx4Tag, TIndexTag)
 public:
  Integer NameLength() const override { return MdxTagEntry::Name4Size; }
};

class TMdx7Tag : public TIndexTag {
  VP_CLASS(TMdx7Tag, TIndexTag)
 public:
  Integer NameLength() const override { return MdxTagEntry::Name7Size; }
};

// --- Key expressions -----------------------------------------------------------

// The expression parser of one tag: after every compilation it picks the
// text mode (UTF-8 text for the routines that compare or change letters,
// the table's bytes otherwise) and the key length.
class TDbfIndexParser : public TDbfParser {
  VP_CLASS(TDbfIndexParser, TDbfParser)
 public:
  using TDbfParser::TDbfParser;
  Integer KeyLength() const { return FKeyLength; }

 protected:
  void AfterParse(const AnsiString& AText) override;

 private:
  Integer FKeyLength = 0;
};

// --- Index definitions -------------------------------------------------------

class TDbfIndexDef : public TCollectionItem {
  VP_CLASS(TDbfIndexDef, TCollectionItem)
 public:
  explicit TDbfIndexDef(TCollection* ACollection);
  // IndexFile, SortField and Options.
  static void Publish(TPublisher& P);

  const AnsiString& IndexFile() const { return FIndexName; }
  // Stored trimmed of characters below 33 and upper-cased.
  void SetIndexFile(std::string_view AValue);
  const AnsiString& SortField() const { return FSortField; }
  void SetSortField(std::string_view AValue);
  // The same for the published properties.
  void SetIndexFileText(const AnsiString& AValue) { SetIndexFile(AValue); }
  void SetSortFieldText(const AnsiString& AValue) { SetSortField(AValue); }
  TIndexOptions Options() const { return FOptions; }
  void SetOptions(TIndexOptions AValue) { FOptions = AValue; }
  // The definition was read from an index file (False when made).
  bool Temporary = false;

  // From another TDbfIndexDef: the three properties.
  void Assign(TPersistent* ASource) override;

 protected:
  AnsiString GetDisplayName() const override { return FIndexName; }

 private:
  AnsiString FIndexName;
  AnsiString FSortField;
  TIndexOptions FOptions;
};

// The locale identifiers installed on the system (none are reported here).
class TLCIDList : public TList {
  VP_CLASS(TLCIDList, TList)
 public:
  void Enumerate();
};
TLCIDList& LCIDList();

// --- Pages ---------------------------------------------------------------------

struct TIndexTagState;

// One level of a tag's B-tree: shows one page of that level at a time.  A
// leaf holds keys with their record numbers in key order; an inner page
// holds keyed entries, each pointing to the subtree whose keys are not above
// its key (the greatest key of that subtree), followed by one entry that
// only points.  Entry numbers outside LowIndex..HighIndex are the positions
// before the first and after the last entry.
class TIndexPage : public TObject {
  VP_CLASS(TIndexPage, TObject)
 public:
  TIndexPage(TIndexFile* AIndexFile, TIndexTagState* ATag);
  // Frees the lower page objects and writes the page when modified.
  void BeforeDestruction() override;

  TIndexFile* IndexFile() const { return FIndexFile; }
  TIndexPage* LowerPage() const { return FLowerPage; }
  TIndexPage* UpperPage() const { return FUpperPage; }
  Integer PageNo() const { return FPageNo; }
  // The page shown is a page of the tag's tree in the file (see LoadPage);
  // only such pages, and pages this file allocated, may be changed.
  bool InFile() const { return FInFile; }
  Integer EntryNo() const { return FEntryNo; }
  Int64 Weight() const { return FWeight; }
  bool Modified() const { return FModified; }
  Integer LowIndex() const { return FLowIndex; }
  Integer HighIndex() const { return FHighIndex; }
  bool BeforeFirst() const { return FEntryNo < FLowIndex; }
  bool AfterLast() const { return FEntryNo > FHighIndex; }
  Byte* Buffer() { return FBuffer.data(); }

  // --- Layout (the format's page and entry forms) ---
  // Address of entry n (0 <= n < the tag's entries per page).
  virtual Byte* EntryAt(Integer AIndex) = 0;
  virtual Integer LowerPageAt(Integer AIndex) = 0;
  virtual Integer RecNoAt(Integer AIndex) = 0;
  Byte* KeyAt(Integer AIndex) { return EntryAt(AIndex) + EntryHeaderSize(); }
  // Keyed entries (clamped to what a page holds).
  virtual Integer EntryCount() = 0;
  // The stored entry count is one the page can hold.
  virtual bool CountFits() = 0;
  virtual bool IsInner() = 0;
  virtual void SetEntryCount(Integer ACount) = 0;
  void IncEntryCount(Integer ADelta) { SetEntryCount(EntryCount() + ADelta); }
  // Record number and lower page of entry n (a format keeps what it has).
  virtual void SetEntryRefAt(Integer AIndex, Integer ARecNo, Integer ALowerPage) = 0;
  // The same for the current entry.
  void SetEntryRef(Integer ARecNo, Integer ALowerPage) { SetEntryRefAt(FEntryNo, ARecNo, ALowerPage); }
  // The current entry's fields (0 and nil outside the entries).
  Integer EntryRecNo();
  Integer EntryLowerPage();
  Byte* EntryKey();
  virtual Integer PageHeaderSize() const = 0;
  virtual Integer EntryHeaderSize() const = 0;

  // --- Tree operations ---
  // Shows page n (see the comment at the definition).
  void LoadPage(Integer APageNo, bool AForceRead = false);
  void SetEntryNo(Integer AIndex);
  void GoFirst();
  void GoLast();
  bool Prev();
  bool Next();
  // Binary search for the index file's search key: R = -3 finds the place
  // after all equal keys, R > 0 the place of that record among equal keys
  // (which lie in the order of their records), other values the first key
  // not below.  0 in an inner page; in a leaf the comparison with the entry
  // found (1 after the last; with R > 0, 1 on another record of the key).
  Integer FindNearest(Integer ARecNoMode);
  // Inserts at the current position; the parents keep the greatest keys.
  void InsertEntry(Integer ARecNo, const Byte* AKey, Integer ALowerPage);
  // Deletes the current entry; a page left empty leaves its parent.
  void DeleteEntry();
  // Splits this full page in two (growing a new root at the top).
  void Split();
  void LockPage();
  void UnlockPage();
  void WritePage();
  void Clear();
  // Range limits of this level: the page numbers and entries where the
  // range starts and ends (-1: no limit).
  void SetRangeStart(Integer APageNo, Integer AEntry);
  void SetRangeEnd(Integer APageNo, Integer AEntry);
  void LiftRange();
  // Recomputes LowIndex and HighIndex for the page shown.
  void UpdateBounds();

 protected:
  Integer KeyLength() const;
  Integer EntrySize() const;
  Integer MaxEntries() const;

 private:
  friend class TIndexFile;
  void EnsureLowerPage();
  void DropLowerPage();
  // Every page above holds only its pointer (the shape of an emptied tag).
  bool UnderEmptyChain() const;
  // Entry n of an inner page, checked: a lower page in the file.
  void LoadLower();
  void ZeroEntriesFrom(Integer AIndex);
  // Copies the greatest key up while this page is its parent's last child.
  void PropagateLastKey();
  // Takes this emptied page out of its parent (and emptied parents too).
  void RemoveFromUpper();
  void GrowRoot();
  // The split itself, under the header lock when the root grows.
  void SplitLocked(bool AGrow);
  Byte* LastKey();

  TIndexFile* FIndexFile;
  TIndexTagState* FTag;
  TIndexPage* FLowerPage = nullptr;
  TIndexPage* FUpperPage = nullptr;
  std::vector<Byte> FBuffer;
  Integer FEntryNo = -1;
  Integer FLockCount = 0;
  Integer FLockedPageNo = -1;
  bool FModified = false;
  Integer FPageNo = -1;
  bool FInFile = false;
  Int64 FWeight = 1;
  Integer FLowIndex = 0;
  Integer FHighIndex = -1;
  Integer FLowPage = -1;
  Integer FLowIndexStored = 0;
  Integer FHighPage = -1;
  Integer FHighIndexStored = 0;
};

// ".mdx" pages (MdxPageLayout): inner when the entry after the last counted
// one names a page.
class TMdxPage : public TIndexPage {
  VP_CLASS(TMdxPage, TIndexPage)
 public:
  using TIndexPage::TIndexPage;
  Byte* EntryAt(Integer AIndex) override;
  Integer LowerPageAt(Integer AIndex) override;
  Integer RecNoAt(Integer AIndex) override;
  Integer EntryCount() override;
  bool CountFits() override;
  bool IsInner() override;
  void SetEntryCount(Integer ACount) override;
  void SetEntryRefAt(Integer AIndex, Integer ARecNo, Integer ALowerPage) override;
  Integer PageHeaderSize() const override { return MdxPageLayout::HeaderSize; }
  Integer EntryHeaderSize() const override { return MdxPageLayout::EntryHeaderSize; }
};

// Single-key index pages (NdxPageLayout): inner when the first entry names
// a lower page.
class TNdxPage : public TIndexPage {
  VP_CLASS(TNdxPage, TIndexPage)
 public:
  using TIndexPage::TIndexPage;
  Byte* EntryAt(Integer AIndex) override;
  Integer LowerPageAt(Integer AIndex) override;
  Integer RecNoAt(Integer AIndex) override;
  Integer EntryCount() override;
  bool CountFits() override;
  bool IsInner() override;
  void SetEntryCount(Integer ACount) override;
  void SetEntryRefAt(Integer AIndex, Integer ARecNo, Integer ALowerPage) override;
  Integer PageHeaderSize() const override { return NdxPageLayout::HeaderSize; }
  Integer EntryHeaderSize() const override { return NdxPageLayout::EntryHeaderSize; }
};

// --- Tags --------------------------------------------------------------------

// The state of one tag slot: its header page, parser, page chain, checked
// geometry and range.
struct TIndexTagState {
  std::vector<Byte> HeaderBuf;  // ".mdx": the tag header page
  Byte* Header = nullptr;       // HeaderBuf, or the file header of a single-key file
  Integer HeaderPage = 0;
  bool HeaderModified = false;
  TDbfIndexParser* Parser = nullptr;
  TIndexPage* Root = nullptr;
  // Checked geometry: false leaves the tag out.
  bool Valid = false;
  // The whole tree passed TIndexFile::CheckTree since the file was read.
  bool TreeChecked = false;
  Integer KeyLength = 0;
  Integer EntrySize = 0;
  Integer MaxEntries = 0;
  char KeyType = 'C';
  bool Descending = false;
  Byte UniqueMode = 0;  // 0 duplicates, 1 unique, 2 primary
  bool RangeActive = false;
  // The entries inside the range as last counted, and what the file was
  // then (see TIndexFile::CountStamp).
  bool CountKnown = false;
  Integer Count = 0;
  std::array<Int64, 4> CountAt{};
  std::array<Byte, MaxIndexKeyLength> LowKey{};
  std::array<Byte, MaxIndexKeyLength> HighKey{};
};

// --- The index file ------------------------------------------------------------

// A set of record numbers that empties in the time its numbers took to go
// in: a walk keeps the records it has shown under one key in it, and one key
// may hold most of a table's records.  Numbers up to BitReach are bits, the
// rare others (a damaged number no check has refused yet) a hash set.
class TRecordNumberSet {
 public:
  static constexpr Integer BitReach = 1 << 24;
  // False when the number was in already.
  bool Insert(Integer ARecNo);
  bool Contains(Integer ARecNo) const;
  void Clear();

 private:
  std::vector<std::uint64_t> FBits;
  std::vector<Integer> FInBits;
  std::unordered_set<Integer> FFar;
};

class TIndexFile : public TPagedFile {
  VP_CLASS(TIndexFile, TPagedFile)
 public:
  // Takes over the table's saved shared mode; no tag selected.
  explicit TIndexFile(TDbfFile* ADbfFile);
  ~TIndexFile() override;
  void BeforeDestruction() override;

  TDbfFile* DbfFile() const { return FDbfFile; }
  // Code page of the table's text (for character keys).
  Integer CodePage = 0;
  // Walks and searches check that each leaf entry names a record the table
  // holds under its key ("Invalid index file" otherwise); off for tools
  // that list the damage themselves.
  bool CheckRecordNumbers = true;
  TDbfLocaleErrorEvent OnLocaleError;

  // --- Opening and closing ---
  void OpenIndex();
  void CloseIndex();
  // Writes modified pages and the file header before the stream closes.
  void CloseFile() override;
  // Reads the headers and roots again once the file is exclusive (other
  // opens may have changed them before they closed).
  void TryExclusive() override;
  bool Opened() const { return FOpened; }
  // The locale check decided that the tags are not opened: drop the file.
  bool ForceClose() const { return FForceClose; }
  // Empties a new or rebuilt file: headers written anew, every tag reset.
  void ClearIndex();
  // 2 single-key, 3 dBase IV layout ".mdx", 6 dBase VII layout ".mdx".
  Integer IndexVersion() const { return FIndexVersion; }
  bool IsMdx() const { return FIndexVersion != 2; }
  // Keys are kept in step with the table (False after the locale check
  // chose lsNoEdit).
  bool UpdateMode() const { return FUpdateMode; }
  void SetUpdateMode(bool AValue) { FUpdateMode = AValue; }
  const TCollation* Collation() const { return FCollation; }

  // --- Tags ---
  // Creates (and selects) a tag; the table must be open exclusively.
  void CreateTag(const AnsiString& AExpression, const AnsiString& ATagName, TIndexOptions AOptions);
  void DeleteTag(const AnsiString& ATagName);
  Integer TagCount() const;
  void SelectTag(Integer ATag);
  // ".mdx": the tag of that name (ignoring case); a single-key file: its
  // tag.  An unknown name leaves the selection.
  void SelectTagByName(std::string_view AName);
  Integer IndexOfTag(std::string_view AName) const;
  Integer SelectedTag() const { return FSelected; }
  // Adds every tag name with this index file as its object.
  void GetTagNames(TStrings* AList) const;
  void GetIndexInfo(std::string_view AName, TDbfIndexDef* ADef);
  AnsiString GetExpression() const;
  const AnsiString& GetIndexName() const { return FIndexName; }
  // ".mdx" only: the table's name in the header.
  void SetDbfName(std::string_view AName);
  Integer KeyLen() const { return FTag ? FTag->KeyLength : 0; }
  char KeyType() const { return FTag ? FTag->KeyType : 'C'; }
  bool Descending() const { return FTag && FTag->Descending; }
  Byte UniqueMode() const { return FTag ? FTag->UniqueMode : 0; }
  Byte LanguageId() const;
  // How the selected tag folds its text keys: 1 to upper case (UPPER of the
  // whole key, a case-insensitive tag), -1 to lower case (LOWER), 0 not.
  Integer KeyFold() const;

  // --- Pages and headers ---
  // The index file's header lock (page 0), held once however often taken.
  // A shared file's trees change only under it: the table holds it from the
  // first key change of a record to the record's write, and readers lock
  // the same range for reading while they read pages.
  void LockHeader();
  void UnlockHeader();
  using THeaderLock = vp_detail::TScopedLock<TIndexFile, &TIndexFile::LockHeader, &TIndexFile::UnlockHeader>;
  // A new page at the end of the file (under the header lock).
  Integer AllocatePage();
  // Page n can be a page of a tag's tree: after the file header, at a page
  // start, wholly inside the file, and no tag's header page.
  bool IsTreePage(Integer APageNo);
  // Page n starts a page: ".mdx" pages (two blocks each) start at even
  // blocks after the header.
  bool AtPageStart(Integer APageNo) const;
  void WriteFileHeader() { TPagedFile::WriteHeader(); }
  // Writes every modified tag header and page, then the file header.
  void Flush() override;
  // Re-reads the selected tag's header and root (shared files).
  void ReloadTag();

  // --- Keys ---
  // The key of the record for the selected tag into AKey (KeyLen bytes).
  void BuildKey(const Byte* ARecord, Byte* AKey);
  // A numeric result as a key of the selected tag: a double for a
  // single-key file, a decimal key for ".mdx".
  void EncodeNumericKey(const void* AValue, TExprValueType AType, Byte* AKey) const;
  // Negative, 0 or positive, by the selected tag's order.
  Integer CompareKeys(const Byte* A, const Byte* B) const;

  // --- Key maintenance ---
  // False after a key violation in a primary tag (see RaiseKeyViolation).
  bool InsertKey(Integer ARecNo, const Byte* ARecord);
  void DeleteKey(Integer ARecNo, const Byte* ARecord);
  bool UpdateKey(Integer ARecNo, const Byte* AOldRecord, const Byte* ANewRecord);
  bool InsertIntoPrimaryTags(Integer ARecNo, const Byte* ARecord);
  void DeleteFromPrimaryTags(Integer ARecNo, const Byte* ARecord);
  [[noreturn]] void RaiseKeyViolation();
  bool KeyViolationPending() const { return !FKeyViolation.empty(); }

  // Rebuilds every tag (an empty name) or the named one from the table's
  // records: their keys are sorted (equal keys in the order of their
  // records) and written into full pages.  A primary tag with a key twice
  // raises the key violation before anything is written.  No moment leaves
  // a tag cut: every tag of an exclusive file goes into a new file that
  // takes the old one's name in one step; otherwise each new tree goes into
  // new pages and its tag header names it in one write.
  void Rebuild(const AnsiString& ATagName);

  // --- Whole-file maintenance (exclusive access) ---
  // Rewrites the file: every tag's pages copied in tree order (repage), or
  // every tag rebuilt from its keys into full pages (compact).  The new file
  // replaces the old one by name; after a failed write the old one stays.
  void RepageFile();
  void CompactFile();

  // --- Search, ranges and movement on the selected tag ---
  bool SearchKey(const Byte* AKey, TSearchKeyType AType);
  void SetRange(const Byte* ALowKey, const Byte* AHighKey);
  void CancelRange();
  bool RangeActive() const { return FTag && FTag->RangeActive; }
  // The record's key lies in the selected tag's range (True without one).
  bool InRange(const Byte* ARecord);
  void First();
  void Last();
  bool Prev();
  bool Next();
  Integer GetPhysicalRecNo();
  void SetPhysicalRecNo(Integer ARecNo);
  Integer GetSequentialRecNo();
  void SetSequentialRecNo(Integer ARecNo);
  Integer GetSequentialRecordCount();
  // Whether some tag holds an entry of a record past ALastRecNo (the tags
  // are walked; the selection is kept).
  bool HoldsRecordsPast(Integer ALastRecNo);
  // Walks the selected tag's whole tree from its root, page by page, and
  // checks it as a whole: every page a whole page of a tree at a page start
  // and reached once; every leaf at one depth, none empty but the root of an
  // empty tag; the keys of each page inside the bounds its parents' entries
  // give and in order with their neighbours; leaf entries naming records of
  // the table; and under a maintained tag without a unique flag, as many
  // entries as the table holds records.  "Invalid index file" otherwise.
  // The position is kept; the number of entries.  Walks, searches and counts
  // run it once per tag before their first use (see CheckRecordNumbers),
  // dbftool check for every tag.
  Integer CheckTree();

  // Geometry of the open file.
  Integer PageBytes() const { return RecordSize(); }
  TIndexTagState* Tag(Integer ATag) { return &FTags[static_cast<std::size_t>(ATag)]; }
  TIndexPage* Root() const { return FTag ? FTag->Root : nullptr; }
  TIndexPage* Leaf() const;

 private:
  friend class TIndexPage;
  // A page object of this file's format for the tag.
  TIndexPage* NewPage(TIndexTagState* ATag);
  void ReadTags();
  // Checks the tag's header; False leaves the tag out.
  bool ValidateTag(TIndexTagState& ATag);
  void OpenTag(Integer ATag, const AnsiString& AExpression);
  // Shows the tag's root: "Invalid index file" when its number names no
  // page of a tree.
  void LoadRoot(TIndexTagState& ATag);
  void ResetTag();
  // A shared file writes the tag header at once, others mark it.
  void WriteTagHeader(TIndexTagState& ATag);
  void RecomputeWeights(TIndexTagState* ATag);
  void ReadTagHeader(TIndexTagState& ATag);
  TIndexTag* TagEntry(Integer ATag);
  Integer TagsInUse() const;
  Integer TagTableOffset() const { return MdxHeader::TagTable + FTagEntryLength; }
  void LocaleCheck();
  void FreeTagObjects(TIndexTagState& ATag);
  // Reading the trees of a shared file: held while its pages are read, so no
  // change of another open shows half done (see LockHeader).
  void BeginRead();
  void EndRead();
  using TReadLock = vp_detail::TScopedLock<TIndexFile, &TIndexFile::BeginRead, &TIndexFile::EndRead>;
  // Names the page as the tag's root in its header and writes the header.
  void SetRootPage(TIndexTagState& ATag, Integer APageNo);
  // Descends to the search key (FSearchKey, FSearchRecNo): the comparison
  // found in the leaf (0: found).  Equal keys lie in the order of their
  // records, so a key with its record is found by a descent; where they do
  // not (files other programs or earlier versions wrote), the entries of the
  // key are looked through.
  Integer FindKey(bool AInsert);
  // One descent from the root with the search mode of TIndexPage::FindNearest.
  Integer Descend(Integer AMode, bool AInsert);
  // Of the inner page's entries AFrom..ATo (those before ATo hold the search
  // key), the first whose subtree ends at a record not below ARecNo; ATo
  // when none does.
  Integer ChildHolding(TIndexPage* APage, Integer AFrom, Integer ATo, Integer ARecNo);
  // The record of the last entry under page n (0 under an empty leaf).
  Integer LastRecNoUnder(Integer APageNo);
  // Page n of the selected tag as it stands, into the page object: from a
  // page object of the tag that holds changes not yet written, else from
  // the file ("Invalid index file" for no whole page of a tree).
  void ReadTreePage(Integer APageNo, TIndexPage* AInto);
  // A leaf position after its last entry moves to the next entry in the tree.
  void SkipPageEnd();
  bool NextLeaf();
  // Maintenance of the selected tag.
  bool InsertCurrent(Integer ARecNo, const Byte* ARecord);
  void DeleteCurrent(Integer ARecNo, const Byte* ARecord);
  bool UpdateCurrent(Integer ARecNo, const Byte* AOldRecord, const Byte* ANewRecord);
  bool TagMaintained() const;
  bool RecordInTag(const Byte* ARecord) const;
  // Selects the tag again after maintenance and applies the active ranges.
  void RestoreSelection(Integer APrevious);
  // Deletes the entry of the search key that carries the record's number;
  // False when there is none.
  bool DeleteSearchedEntry(Integer ARecNo);
  // Deletes the record's entry under its key, or under the key earlier
  // versions built for it (text through UPPER/LOWER cut to the field's size
  // in UTF-8 bytes), so that an edit on an index they wrote leaves no stale
  // entry behind.  The search key holds the record's key.
  void DeleteEntryOf(Integer ARecNo, const Byte* ARecord);
  bool InsertSearchedKey(Integer ARecNo);
  void PrepareKeyViolation(Integer AExistingRecNo);
  // Where a sorted tree goes: this file, or the new file of a rewrite.
  class TPageSink;
  class TOwnPages;
  class TNewFilePages;
  // Writes the sorted keys of the selected tag as a tree of full pages; the
  // root's page number.
  Integer WriteSortedTree(const std::vector<const Byte*>& AKeys, const std::vector<Integer>& ARecNos,
                          TPageSink& ASink);
  Integer CopyTree(Integer APageNo, Integer ADepth, TPageSink& ASink);
  // Writes the file anew beside it, each tag's tree by AWriteTree (the
  // root's page number in the new file), and gives the new file the name in
  // one step; the ranges of the tags go on.
  void RewriteFile(const std::function<Integer(Integer, TPageSink&)>& AWriteTree);
  void ApplyRange(bool AKeepPosition);
  void LiftRangeLimits();
  // Positions in a shared file are found again by their key and record.
  struct TPosition {
    bool BeforeFirst = false;
    bool AfterLast = false;
    Integer RecNo = 0;
    std::array<Byte, MaxIndexKeyLength> Key{};
  };
  TPosition NotePosition();
  // Keeps the records a shared walk has shown under its current key.
  void NoteWalk(const TPosition& AAt, bool AForward);
  void Refind(const TPosition& AAt);
  // Puts the selected tag at a noted position (the tag as it is now).
  void GoTo(const TPosition& AAt);
  bool StepWithinLeaf(const TPosition& AAt, bool AForward);
  // The walk stands where its last step left it and no open has changed the
  // shared file since.
  bool WalkUnchanged(const TPosition& AAt);
  bool Step(bool AForward);
  // Re-reads a shared tag's header and root and applies its range.
  void Resync();
  // CheckTree on the selected tag unless it passed since its tree was read
  // (a change of this open or another keeps a tree whole).
  void EnsureTreeChecked();
  bool OnEntry();
  // Changes of this open (pages locked for a change, tag headers written,
  // closes), and the count when the header lock was taken.
  void NoteChange() { ++FChanges; }
  // What a count of entries depends on: this open's changes, the change
  // count other opens raise in a shared ".mdx", the file's size and time
  // (other programs' writes); false when a shared file cannot say (a
  // single-key file has no change count), so the entries are counted anew.
  bool CountStamp(std::array<Int64, 4>& AStamp);
  // A leaf entry's record number names a record of the table (see
  // CheckRecordNumbers).
  bool NamesRecord(Integer ARecNo);
  // The current leaf entry's key is its record's key (or the key earlier
  // versions built for it): an entry whose number a damage changed into
  // another record's raises "Invalid index file" rather than show that
  // record twice and hide the other.  Read under the read lock, where the
  // records and the trees agree.
  void CheckEntryKey();
  // The current leaf entry's record is listed once under the entry's key.
  // A walk that meets a record again under the key it showed it under looks
  // in the tree: two entries of one record under one key are a damaged
  // number naming another record of that key (the walk would show one record
  // twice and hide the other) and raise "Invalid index file"; one entry is a
  // record another open (or a change of this one) moved between the steps,
  // and the walk goes on from it.  Off with CheckRecordNumbers.
  void CheckListedOnce();

  TDbfFile* FDbfFile;
  std::array<TIndexTagState, MaxIndexTags> FTags;
  TIndexTag* FTagEntry = nullptr;
  // Reads pages for ChildHolding off the tag's path.
  TIndexPage* FProbe = nullptr;
  Integer FSelected = -1;
  TIndexTagState* FTag = nullptr;
  AnsiString FIndexName;
  Integer FIndexVersion = 3;
  Integer FTagEntryLength = MdxTagEntry::Length;
  const TCollation* FCollation = nullptr;
  bool FOpened = false;
  bool FForceClose = false;
  bool FUpdateMode = true;
  bool FPrimaryOnly = false;
  bool FTagsNotOpened = false;
  Integer FHeaderLocks = 0;
  Int64 FChanges = 0;
  Int64 FChangesAtLock = 0;
  Integer FReadLocks = 0;
  bool FReadLocked = false;
  // The shared file as it was when this open took its read lock (see
  // CountStamp), and as it was when the table's mark was last found clear.
  bool FReadStampKnown = false;
  std::array<Int64, 4> FReadStamp{};
  bool FMarkClearKnown = false;
  std::array<Int64, 4> FMarkClearAt{};
  AnsiString FKeyViolation;
  // The key being searched, inserted or deleted, its record number or
  // search mode, and buffers for keys and records.
  std::array<Byte, MaxIndexKeyLength> FSearchKey{};
  Integer FSearchRecNo = -1;
  std::array<Byte, MaxIndexKeyLength> FOldKey{};
  std::vector<Byte> FRecordBuf;
  std::vector<char> FTextBuf;
  // The walk in progress: where its last step ended and the records it has
  // shown under the key there (a shared walk steps over them when it finds
  // its place again, and any walk that meets one again checks the tree).
  struct TWalk {
    Integer Tag = -1;
    bool Forward = true;
    TPosition At;
    // A shared file as it was when the last step ended (see CountStamp).
    bool StampKnown = false;
    std::array<Int64, 4> Stamp{};
    std::array<Byte, MaxIndexKeyLength> Key{};
    TRecordNumberSet Seen;
  } FWalk;
};

namespace vp_detail {
// EDbfError "Invalid index file" naming the file.
[[noreturn]] void RaiseInvalidIndex(const AnsiString& AFileName);
// Character keys, and the keys compared as doubles: dates of an ".mdx", every
// number of a single-key file (other ".mdx" numbers are decimal keys).
inline bool IsTextKey(char AType) { return AType == 'C'; }
inline bool IsDoubleKey(bool AMdx, char AType) { return AType == 'D' || (!AMdx && !IsTextKey(AType)); }
}  // namespace vp_detail

// A case-insensitive index is stored the way every dBase reader knows it: its
// key expression wrapped in UPPER().  CaseInsensitiveKey makes that
// expression (an expression already wrapped stays); UnwrapCaseInsensitiveKey
// gives back what was wrapped, or the empty string for another expression.
AnsiString CaseInsensitiveKey(std::string_view AExpression);
AnsiString UnwrapCaseInsensitiveKey(std::string_view AExpression);
// What UPPER() or LOWER() wraps in the whole expression (AUpper tells which),
// or the empty string.
AnsiString UnwrapCaseFold(std::string_view AExpression, bool* AUpper);
