// TDbfFile: one DBF table file of level dBase III, IV, VII or FoxPro with its
// memo file and index files; the file format, opening and creating, the
// header, the table's language, the reading and writing of field values in
// record images, appending, editing, deleting and recalling records on shared
// tables with every index kept in step, and the maintenance that rewrites a
// table (restructure, pack) or its indexes.  TDbfCursor walks the records in
// physical order.
//
// Index changes on a shared table run under the table's header lock, and
// header byte 14 (dBase IV's "incomplete transaction" flag) marks them while
// they are under way: whoever takes the header lock and finds the mark set
// (its writer died midway) rebuilds the indexes from the records first.  An
// exclusive open keeps the mark from its first index change until the
// indexes are flushed, so a crash is repaired at the next open.
#pragma once

#include <string_view>
#include <vector>

#include "dbf/xdbf_cursor.h"
#include "dbf/xdbf_fields.h"
#include "dbf/xdbf_memo.h"
#include "dbf/xdbf_pgfile.h"
#include "platform/dataset/dbtypes.h"
#include "platform/classes/lists.h"
#include "platform/rtl/methods.h"

// --- Layout of the table file ---------------------------------------------------
// The header: a fixed part, one descriptor per field, the terminator 0x0D
// (FoxPro headers may add Visual FoxPro's backlink area after it, dBase VII
// headers a block of standard properties), then the records from the header
// size on, each starting with its deletion flag, and the end marker 0x1A
// after the last one.  Numbers are little-endian.

// The fixed part of the header.
namespace DbfHeader {
inline constexpr Integer Version = 0;          // the version byte (DbfVersionByte)
inline constexpr Integer UpdateDate = 1;       // 3 bytes: year - 1900, month, day
inline constexpr Integer RecordCount = 4;      // 4 bytes
inline constexpr Integer HeaderSize = 8;       // 2 bytes: where record 1 starts
inline constexpr Integer RecordSize = 10;      // 2 bytes, the deletion flag included
inline constexpr Integer ChangeMark = 14;      // dBase IV's "incomplete transaction": an index change under way
inline constexpr Integer ProductionIndex = 28; // non-zero: the ".mdx" of the table's name belongs to it
inline constexpr Integer LanguageId = 29;      // not dBase VII (dBase III stores 0)
inline constexpr Integer LanguageName = 32;    // dBase VII: the language-driver name, zero-padded
inline constexpr Integer LanguageNameSize = 32;
inline constexpr Integer FixedSize = 32;       // where the descriptors start
inline constexpr Integer FixedSize7 = 68;      // the same in dBase VII
inline constexpr Byte Terminator = 0x0D;       // after the last descriptor
inline constexpr Integer FoxProBacklinkSize = 263;  // after the terminator, counted by the header size
inline constexpr Byte DataEnd = 0x1A;          // after the last record
}  // namespace DbfHeader

// The version byte: the level in its low three bits, the memo flag, and for
// dBase III and IV the memo block layout.
namespace DbfVersionByte {
inline constexpr Byte LevelBits = 0x07;
inline constexpr Byte Dbase = 3;               // dBase III, or IV when a language id is stored
inline constexpr Byte Dbase7 = 4;
inline constexpr Byte FoxPro = 2;
inline constexpr Byte FoxPro5 = 5;             // read as FoxPro too
inline constexpr Byte VisualFoxPro = 0x30;     // (the byte with its lowest bit cleared)
inline constexpr Byte VisualFoxProAutoInc = 0x31;
inline constexpr Byte MemoFlag = 0x80;         // the table has memo fields
inline constexpr Byte DbaseIVMemo = 0x08;      // with MemoFlag: dBase IV's counted memo blocks
inline constexpr Byte Dbase3Memo = 0x83;       // dBase III text blocks with terminators
inline constexpr Byte Dbase4Memo = 0x8B;
inline constexpr Byte Dbase7Memo = 0x8C;
inline constexpr Byte FoxProMemo = 0xF5;       // FoxPro 2 with memo fields
}  // namespace DbfVersionByte

// Field descriptor of dBase III, IV and FoxPro tables.
namespace DbfDescriptor {
inline constexpr Integer Name = 0;             // at most 10 characters, zero-padded
inline constexpr Integer NameSize = 11;
inline constexpr Integer Type = 11;            // the native type letter
inline constexpr Integer FoxProOffset = 12;    // 4 bytes: the field's place in the record
inline constexpr Integer Length = 16;
inline constexpr Integer Decimals = 17;        // FoxPro "C": the high byte of the length
inline constexpr Integer FoxProFlags = 18;
inline constexpr Integer Size = 32;
inline constexpr Byte FlagNullable = 0x02;     // in FoxProFlags: a bit in "_NULLFLAGS"
}  // namespace DbfDescriptor

// Field descriptor of dBase VII tables.
namespace Dbf7Descriptor {
inline constexpr Integer Name = 0;             // at most 31 characters, zero-padded
inline constexpr Integer NameSize = 32;
inline constexpr Integer Type = 32;
inline constexpr Integer Length = 33;
inline constexpr Integer Decimals = 34;
inline constexpr Integer NextAutoInc = 42;     // 4 bytes: the number the next record gets
inline constexpr Integer Size = 48;
}  // namespace Dbf7Descriptor

// dBase VII standard properties, after the terminator when at least
// HeaderSize more header bytes follow: a count and the offset of their
// descriptors, both from the block's start.
namespace Dbf7Properties {
inline constexpr Integer Count = 0;            // 2 bytes
inline constexpr Integer Descriptors = 2;      // 2 bytes
inline constexpr Integer HeaderSize = 16;
// One descriptor.
inline constexpr Integer Field = 2;            // 2 bytes: the field's number from 1
inline constexpr Integer Code = 4;
inline constexpr Integer DataOffset = 11;      // 2 bytes, from the block's start
inline constexpr Integer DataLength = 13;      // 2 bytes
inline constexpr Integer DescriptorSize = 15;
// Codes.
inline constexpr Byte Required = 1;
inline constexpr Byte Minimum = 2;
inline constexpr Byte Maximum = 3;
inline constexpr Byte Default = 4;
}  // namespace Dbf7Properties

// The change stamp of a record in its "_DBASELOCK" field.
namespace DbaseLockField {
inline constexpr Integer Count = 0;            // 2 bytes: changes so far
inline constexpr Integer Time = 2;             // hour, minute, second
inline constexpr Integer Date = 5;             // year - 1900, month, day
inline constexpr Integer UserName = 8;         // the rest of the field
}  // namespace DbaseLockField

class TIndexFile;

// How "@" fields hold their value: the date-time itself, or the milliseconds
// of the time-stamp form (the default).
enum TDateTimeHandling : Byte { dtDateTime, dtBDETimeStamp };

// Asked when the table names a production index file that is missing;
// DeleteLink (True on entry) clears the table's index flag.
using TDbfIndexMissingEvent = TMethodPtr<void(bool& ADeleteLink)>;

enum TLocaleError : Byte { leNone, leUnknown, leTableIndexMismatch, leNotAvailable };
enum TLocaleSolution : Byte { lsNotOpen, lsNoEdit, lsBinary };
// Asked when an index's language differs from its table's.
using TDbfLocaleErrorEvent = TMethodPtr<void(TLocaleError& AError, TLocaleSolution& ASolution)>;

class TDbfFile : public TPagedFile {
  VP_CLASS(TDbfFile, TPagedFile)
 public:
  TDbfFile();
  ~TDbfFile() override;
  // Closes the table.
  void BeforeDestruction() override;

  // --- Opening, creating, closing ---
  // Opens the file and reads its header and fields (nothing is read in a
  // create mode: FinishCreate follows), its memo file, its production index
  // and the other index files it had open.  "Invalid DBF file." for a header
  // or field descriptor that cannot be trusted.  The records are the whole
  // ones the file holds; a writable open writes that count into the header.
  void Open();
  // Writes the structure of a new table (a file opened in a create mode)
  // from the definitions, and makes its memo file when it has memo fields.
  void FinishCreate(TDbfFieldDefs* AFieldDefs, Integer AMemoBlockSize);
  // Closes the index files, the memo file and the table (the single-key
  // index files stay listed and open again with the table).
  void Close();
  // Removes every record (exclusive access only) and empties the indexes.
  void Zap();

  // --- The header ---
  // Stores today's date, writes the header and the end-of-data byte 0x1A.
  void WriteHeader() override;
  void SetRecordSize(Integer ASize) override;
  // Records are read once while the table is open exclusively: the ones
  // read and written lately are kept (no other open can change them), so
  // the dataset's re-reads of its record window cost no reads of the file.
  Integer ReadRecord(Integer ARecNo, void* ABuffer) override;
  void WriteRecord(Integer ARecNo, const void* ABuffer) override;
  void TryExclusive() override;
  void EndExclusive() override;
  Integer RecordCount();
  void SetRecordCount(Integer ACount);
  // dBase VII: the language-driver name at 32; empty below.
  AnsiString GetLanguageStr();
  Byte GetLanguageId();
  bool HasBlob() const;
  AnsiString GetMemoExt() const;
  // False in the read-only modes: then nothing is ever written.
  bool IsWritable() const;

  TDbfFieldDefs* FieldDefs() const { return FFieldDefs; }
  TMemoFile* MemoFile() const { return FMemoFile; }
  TDbfFieldDef* LockField() const { return FLockField; }
  TDbfFieldDef* NullField() const { return FNullField; }
  // The definition whose name equals the upper-cased name; nil when none.
  TDbfFieldDef* GetFieldInfo(std::string_view AFieldName) const;

  // Level code (xBaseIII, xBaseIV, xFoxPro, xBaseVII).
  Byte DbfVersion = xBaseIV;
  // Code page named by the file's language information (0: none), the one
  // in force for the table's text, and the table's language id.
  Integer FileCodePage = 0;
  Integer UseCodePage = 0;
  Byte FileLangId = 0;
  // The table has an empty structure (such tables are refused at open, so
  // this stays False).
  bool ForceClose = false;
  // The level whose memo blocks the memo file keeps: dBase III text with
  // terminators or the counted blocks of dBase IV and VII.  An open takes it
  // from the table's version byte (0x83 or 0x8B), or from the memo file's
  // own header where the byte does not say.  A new table of level dBase III
  // or IV given the other of the two keeps that layout (0: the level's own).
  Byte MemoLevel = 0;
  // A dBase VII "+" field exists.
  bool AutoIncPresent = false;
  // On create, date-time fields become 22-character text fields.
  bool CopyDateTimeAsString = false;
  TDateTimeHandling DateTimeHandling = dtBDETimeStamp;
  // User-name bytes stamped into "_DBASELOCK".
  Integer LockUserLen = 0;
  TDbfIndexMissingEvent OnIndexMissing;

  // --- Field values (record images of RecordSize bytes) ---
  // True when the field has a value; with a value buffer (of ACapacity
  // bytes, in the form of the requested type) the value is delivered.
  bool GetFieldDataFromDef(TDbfFieldDef* AFieldDef, TFieldType AFieldType, const Byte* ASrc,
                           void* ADst, Integer ACapacity, bool ANativeFormat);
  bool GetFieldData(Integer AColumn, TFieldType AFieldType, const Byte* ASrc, void* ADst,
                    Integer ACapacity, bool ANativeFormat);
  // Writes the value (nil: the empty value, and the null flag).
  void SetFieldData(Integer AColumn, TFieldType AFieldType, const void* ASrc, Byte* ADst,
                    bool ANativeFormat);
  // The memo block of a memo field of record ARecNo: 0 when it holds none
  // (blanks, zeros, or no memo file beside the table).  A block number that
  // names no memo of the memo file (not a number, negative, in the header,
  // past the end) raises EDbfError naming the field and the record.
  Integer GetMemoBlock(TDbfFieldDef* AFieldDef, const Byte* ARecord, Integer ARecNo);
  // Copies the blank record into ADest.
  void InitRecord(Byte* ADest);
  // Sets (null) or clears the field's bit in "_NULLFLAGS".
  void UpdateNullField(Byte* ABuffer, TDbfFieldDef* AFieldDef, bool ASetNull);

  // --- Records on shared tables ---
  // Appends the record right after the last whole record of the file
  // (numbering its auto-increment fields); its number.
  Integer Insert(Byte* ABuffer);
  // Locks the record (EDbfError "Record locked." when another open holds
  // it), reads it into ABuffer and stamps it.
  void LockRecordForEdit(Integer ARecNo, Byte* ABuffer);
  // Updates the indexes from the record as it was (PrevBuffer), writes the
  // edited record and releases its lock.  A key violation raises and keeps
  // the record locked and unwritten.
  void WriteEditedRecord(Integer ARecNo, Byte* ABuffer);
  // Releases the lock of an edit that is given up.
  void CancelEdit(Integer ARecNo) { UnlockRecord(ARecNo); }
  // The record as it was when its edit began.
  const Byte* PrevBuffer() const { return FPrevBuffer.empty() ? nullptr : FPrevBuffer.data(); }
  // Advances the "_DBASELOCK" stamp of the record.
  void UpdateLock(Byte* ABuffer);
  // The record's keys leave the primary tags (its deletion flag is set).
  void RecordDeleted(Integer ARecNo, const Byte* ABuffer);
  // The record's keys return to the primary tags; a key violation raises
  // with every index as it was.
  void RecordRecalled(Integer ARecNo, const Byte* ABuffer);

  // --- Indexes ---
  TIndexFile* MdxFile() const { return FMdxFile; }
  // Every index name (tags of the production index, names of single-key
  // files) with its index file as the object.
  TStringList* IndexNames() const { return FIndexNames; }
  Integer IndexFileCount() const { return FIndexFiles->Count(); }
  TIndexFile* IndexFile(Integer AIndex) const { return static_cast<TIndexFile*>(FIndexFiles->Items(AIndex)); }
  // Position in IndexNames of the selected index, -1 for none.
  Integer CurIndex = -1;
  TDbfLocaleErrorEvent OnLocaleError;
  // Opens an index, or with ACreate builds it anew from the records: a name
  // with an extension is a single-key file of that name, any other name a
  // tag of the production index (made when missing).
  void OpenIndex(const AnsiString& AIndexName, const AnsiString& AExpression, bool ACreate,
                 TIndexOptions AOptions);
  TIndexFile* GetIndexByName(std::string_view AIndexName) const;
  // Takes over an index file that the caller made and opened over this
  // table (a single-key file, or the production index when there is none):
  // its names join IndexNames and the table owns it.
  void AttachIndexFile(TIndexFile* AIndexFile);
  // Closes a single-key index file (tags of the production index stay).
  void CloseIndex(std::string_view AIndexName);
  // Deletes a tag of the production index, or closes and deletes a
  // single-key index file of this table; False when the name is no open
  // index of this table.
  bool DeleteIndex(std::string_view AIndexName);
  // Rewrites an index file page by page in tree order, or rebuilt into full
  // pages; an empty name means the production index.
  void RepageIndex(std::string_view AIndexFileName);
  void CompactIndex(std::string_view AIndexFileName);
  // Rebuilds one tag (or every tag for an empty name) from the records.
  void RegenerateIndex(TIndexFile* AIndexFile, const AnsiString& ATagName);
  void RegenerateIndexes();
  // Rebuilds one open index file (a single-key file found after an
  // interrupted change).
  void RegenerateSingleFile(TIndexFile* AIndexFile);

  // --- Maintenance ---
  // Rewrites the table into a new file with the definitions (nil: its own)
  // and without its deleted records when packing; the new file replaces
  // the old one, which a restructure keeps under a numbered backup name.
  void RestructureTable(TDbfFieldDefs* AFieldDefs, bool APack);
  // Puts this (new, open) table in place of another: its files take the
  // destination names, replacing those files at once; without
  // ADeletePrevious the destination table is first kept under a numbered
  // backup name.  The renames are listed in a journal beside the table
  // first, so an open after a stop between them finishes them.
  void Rename(const AnsiString& ADestFileName, TStrings* ADestIndexNames, bool ADeletePrevious);
  // Raises EDbfWriteError "Error while writing occurred. (Disk full?)" when
  // a write of the table or its memo file failed since the last check.
  void CheckWriteErrors();

 protected:
  // The records are the whole slots up to the header's count and, past it,
  // those another open appended (starting with a deletion flag, ' ' or
  // '*') up to the first slot that starts otherwise: the end marker and
  // the zeros other programs pad a table with are no records.
  Integer PagesInUse(Integer AKnown, Integer APages) override;

 private:
  // The version byte with the memo bit: for dBase III and IV levels the
  // byte of the memo layout in use.
  Byte MemoVersionByte(Byte AVersion) const;
  // Numbers the auto-increment fields of a new record from the counters of
  // the header (shared) or of the definitions; the caller holds the header
  // lock.
  void ApplyAutoIncToBuffer(Byte* ADest);
  void ReadFieldDefs();
  void ReadStandardProperties(Integer APosition);
  void DetermineLanguage();
  void OpenMemoFile(bool ACreate, Integer ABlockSize);
  void InitDefaultBuffer();
  // Applies the open-time header repairs; in a shared mode under the header
  // lock on a freshly read header.
  void RepairHeader(bool AVersionBits, bool AClearMdxFlag);
  // The table's name with another extension.
  AnsiString CompanionFileName(std::string_view AExt, bool AExisting) const;
  Integer FixedHeaderSize() const { return DbfVersion == xBaseVII ? DbfHeader::FixedSize7 : DbfHeader::FixedSize; }
  Integer DescriptorSize() const { return DbfVersion == xBaseVII ? Dbf7Descriptor::Size : DbfDescriptor::Size; }

  bool HasIndexes() const;
  // The header locks of the open index files (TIndexFile::LockHeader), taken
  // after the table's header lock around each change of keys and its
  // record, so that readers of a shared table never see the trees half
  // changed nor keys that disagree with the records.
  void LockIndexes();
  void UnlockIndexes();
  using TIndexesLock = vp_detail::TScopedLock<TDbfFile, &TDbfFile::LockIndexes, &TDbfFile::UnlockIndexes>;
  // Around every change of the indexes (the header lock is held when shared).
  void BeginIndexChange();
  void EndIndexChange();
  // Rebuilds the indexes when header byte 14 shows an interrupted change.
  void RecoverIndexes();
 public:
  // A shared table's mark, read from the file: set while an index reader
  // holds its index's read lock, it was left by a change whose writer
  // stopped midway (a live writer holds the index locks while it is set).
  bool IndexChangeInterrupted();

 private:
  // Sets the mark (written at once) unless this open holds it already.
  void MarkIndexChange();
  void WriteChangeMark(Byte AValue);
  void OpenProductionIndex();
  // A table cut short (its header counts more records than the file holds)
  // may leave index entries of records that are gone: such an index file is
  // refused ("Invalid index file"), before anything is written through it.
  void CheckIndexAgainstRecords(TIndexFile* AIndexFile);
  // Gives the header back the count it had when this open lowered it, so
  // that the next open sees the damage too.
  void RestoreCutShortCount();
  TIndexFile* NewIndexFile(const AnsiString& AFileName, TPagedFileMode AMode, bool ACreate);
  void AddIndexFile(TIndexFile* AFile);
  void RemoveIndexFile(TIndexFile* AFile);
  void FlushIndexes();
  // Whether an index file failed a write since the last check (the flags
  // are cleared; the indexes are marked suspect).
  bool IndexWriteFailed();
  // Removes the record's keys from index files 0..ACount-1 (all: -1).
  void RemoveKeys(Integer ARecNo, const Byte* ABuffer, Integer ACount);
  // Moves one field's value of an old record into a new one.
  void CopyFieldValue(TDbfFieldDef* AOldDef, const Byte* AOldRecord, TDbfFile* ANewTable,
                      TDbfFieldDef* ANewDef, Byte* ANewRecord);

  // The records kept by an exclusive open: a slot per record number modulo
  // the slot count, each its record number (0: empty) and image.
  bool KeepsRecords() const;
  void ClearKeptRecords();
  std::vector<Integer> FKeptNumbers;
  std::vector<Byte> FKeptImages;

  TMemoFile* FMemoFile = nullptr;
  TIndexFile* FMdxFile = nullptr;
  TStringList* FIndexNames;
  TList* FIndexFiles;
  bool FChangeMarked = false;
  bool FIndexesSuspect = false;
  // This open found an index change interrupted and rebuilt the indexes
  // open then: the single-key files it opens later may be ones the stopped
  // change was writing, and are rebuilt as they are opened.
  bool FInterruptedAtOpen = false;
  // The count a header of a table cut short gave at the open (0: none
  // above the records the file holds), and whether the open wrote the
  // lower count.
  Integer FCutShortCount = 0;
  bool FCountLowered = false;
  TDbfFieldDefs* FFieldDefs;
  std::vector<Byte> FPrevBuffer;
  std::vector<Byte> FDefaultBuffer;
  TDbfFieldDef* FLockField = nullptr;
  TDbfFieldDef* FNullField = nullptr;
};

// Walks the records of a table in physical order (0: before the first).
class TDbfCursor : public TVirtualCursor {
  VP_CLASS(TDbfCursor, TVirtualCursor)
 public:
  explicit TDbfCursor(TDbfFile* ADbfFile) : TVirtualCursor(ADbfFile) {}
  Integer GetPhysicalRecNo() override { return FPhysicalRecNo; }
  Integer GetSequentialRecNo() override { return FPhysicalRecNo; }
  Integer GetSequentialRecordCount() override { return File()->PageCountNow(); }
  void SetPhysicalRecNo(Integer ARecNo) override { FPhysicalRecNo = ARecNo; }
  void SetSequentialRecNo(Integer ARecNo) override { FPhysicalRecNo = ARecNo; }
  bool Next() override;
  bool Prev() override;
  void First() override { FPhysicalRecNo = 0; }
  void Last() override;

 private:
  Integer FPhysicalRecNo = 0;
};

// Finishes a pack or restructure of the table that stopped while its new
// files took their names (see TDbfFile::Rename): the renames its journal
// lists that are not done yet are done.  False when there was none.
bool FinishTableSwap(const AnsiString& ATable);

// Number text of records: "." as decimal point whatever the settings.
// The decimal value, 0 when the text is no number.
double DbfStrToFloat(const char* AText, Integer ALength);
// Fixed notation with ADecimals decimals, right-aligned and blank-padded in
// ASize bytes; a longer text keeps its first ASize characters.
void FloatToDbfStr(double AValue, Integer ASize, Integer ADecimals, char* ADest);
// The decimal integer of the text, or ADefault when it is none.
Integer GetIntFromStrLength(const char* AText, Integer ALength, Integer ADefault);
Int64 GetInt64FromStrLength(const char* AText, Integer ALength, Int64 ADefault);
