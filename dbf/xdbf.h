// TxDbf: the dataset over a DBF table.  It maps the dataset layer's record
// protocol onto a table file (TDbfFile) and a cursor in physical or index
// order, filters records with a record expression and OnFilterRecord,
// searches with an index where one fits, keeps one memo stream per memo
// field, follows a master dataset through a key range, and converts the
// table's text between its code page and UTF-8.
//
// Record buffer: the physical record number (bookmark), the bookmark flag
// and the cursor's sequence number (32 bits each), the record image, the
// calculated fields (a presence byte and the value each).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_idxcur.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf/xdbf_messages.h"
#include "dbf/xdbf_parser.h"
#include "platform/dataset/db.h"

class TxDbf;
class TDbfBlobStream;

// --- Enumerations of the DBF dataset (one byte wide) ---------------------------------------

enum TDbfOpenMode : Byte { omNormal, omAutoCreate, omTemporary };
VP_ENUM_TYPE(TDbfOpenMode, omNormal, omAutoCreate, omTemporary)
enum TDbfStorage : Byte { stoMemory, stoFile };
VP_ENUM_TYPE(TDbfStorage, stoMemory, stoFile)
enum TDbfLanguageAction : Byte { laReadOnly, laForceOEM, laForceANSI, laDefault };
VP_ENUM_TYPE(TDbfLanguageAction, laReadOnly, laForceOEM, laForceANSI, laDefault)
enum TDbfTranslationMode : Byte { tmNoneAvailable, tmNoneNeeded, tmSimple, tmAdvanced };
VP_ENUM_TYPE(TDbfTranslationMode, tmNoneAvailable, tmNoneNeeded, tmSimple, tmAdvanced)
enum TDbfFileName : Byte { dfDbf, dfMemo, dfIndex };
VP_ENUM_TYPE(TDbfFileName, dfDbf, dfMemo, dfIndex)
using TDbfFileNames = TSet<TDbfFileName>;
VP_SET_TYPE(TDbfFileNames, TDbfFileName)
VP_ENUM_TYPE(TDateTimeHandling, dtDateTime, dtBDETimeStamp)
VP_ENUM_TYPE(TSearchKeyType, stEqual, stGreaterEqual, stGreater)
VP_ENUM_TYPE(TLocaleError, leNone, leUnknown, leTableIndexMismatch, leNotAvailable)
VP_ENUM_TYPE(TLocaleSolution, lsNotOpen, lsNoEdit, lsBinary)

// --- Events --------------------------------------------------------------------------------

using TBeforeAutoCreateEvent = TMethodPtr<void(TxDbf* Dbf, bool& DoCreate)>;
using TLanguageWarningEvent = TMethodPtr<void(TxDbf* Dbf, TDbfLanguageAction& Action)>;
using TConvertFieldEvent = TMethodPtr<void(TxDbf* Dbf, TField* DstField, TField* SrcField)>;
using TTranslateEvent = TMethodPtr<Integer(TxDbf* Dbf, const char* Src, char* Dest, bool ToOem)>;
VP_METHOD_TYPE(TBeforeAutoCreateEvent, {"Dbf", "TxDbf", {pfAddress}}, {"DoCreate", "Boolean", {pfVar}})
VP_METHOD_TYPE(TLanguageWarningEvent, {"Dbf", "TxDbf", {pfAddress}}, {"Action", "TDbfLanguageAction", {pfVar}})
VP_METHOD_TYPE(TConvertFieldEvent, {"Dbf", "TxDbf", {pfAddress}}, {"DstField", "TField", {pfAddress}},
               {"SrcField", "TField", {pfAddress}})
VP_METHOD_TYPE(TTranslateEvent, {"Dbf", "TxDbf", {pfAddress}}, {"Src", "PChar", {}}, {"Dest", "PChar", {}},
               {"ToOem", "Boolean", {}})
VP_METHOD_TYPE(TDbfLocaleErrorEvent, {"Error", "TLocaleError", {pfVar}}, {"Solution", "TLocaleSolution", {pfVar}})
VP_METHOD_TYPE(TDbfIndexMissingEvent, {"DeleteLink", "Boolean", {pfVar}})

// --- Index definitions ---------------------------------------------------------------------

class TDbfIndexDefs : public TOwnedCollection {
  VP_CLASS(TDbfIndexDefs, TOwnedCollection)
 public:
  explicit TDbfIndexDefs(TxDbf* AOwner);
  TxDbf* Dbf() const { return FDbf; }
  TDbfIndexDef* Add() { return static_cast<TDbfIndexDef*>(TCollection::Add()); }
  TDbfIndexDef* Items(Integer AIndex) const { return static_cast<TDbfIndexDef*>(TCollection::Items(AIndex)); }
  void SetItems(Integer AIndex, TDbfIndexDef* AValue) { TCollection::SetItems(AIndex, AValue); }
  // The first definition whose index file is Name, case and all; nil when none.
  TDbfIndexDef* GetIndexByName(const AnsiString& AName) const;
  // The first definition whose key expression is Name, ignoring case and
  // surrounding blanks; nil when none or Name is empty.
  TDbfIndexDef* GetIndexByField(const AnsiString& AName) const;
  // The same among the case-insensitive definitions, or among the others.
  TDbfIndexDef* GetIndexByFieldAndCase(const AnsiString& AName, bool ACaseInsensitive) const;
  // Refills the definitions from the owner's open index files.
  void Update();

 private:
  TxDbf* FDbf;
};

// --- The master link -----------------------------------------------------------------------

class TDbfMasterLink : public TDataLink {
  VP_CLASS(TDbfMasterLink, TDataLink)
 public:
  explicit TDbfMasterLink(TxDbf* ADataSet);
  void BeforeDestruction() override;
  TxDbf* DetailDataSet() const { return FDetailDataSet; }
  TDbfParser* Parser() const { return FParser; }
  const AnsiString& FieldNames() const { return FFieldNames; }
  void SetFieldNames(const AnsiString& AValue);
  bool ValidExpression() const { return FValidExpression; }
  // The master fields' value for the master's current record (the
  // parser's result).
  const Byte* GetFieldsVal();
  TNotifyEvent OnMasterChange;
  TNotifyEvent OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField* AField) override;

 private:
  TxDbf* FDetailDataSet;
  TDbfParser* FParser;
  AnsiString FFieldNames;
  bool FValidExpression = false;
};

// --- The dataset ---------------------------------------------------------------------------

class TxDbf : public TDataSet {
  VP_CLASS(TxDbf, TDataSet)
 public:
  explicit TxDbf(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  // FieldDefs are stored only with StoreDefs and when there are some.
  bool FieldDefsStored() const;

  // --- Table operations ---
  void CreateTable() { CreateTableEx(nullptr); }
  void CreateTableEx(TDbfFieldDefs* ADbfFieldDefs);
  void RestructureTable(TDbfFieldDefs* ADbfFieldDefs, bool APack);
  void PackTable();
  void EmptyTable();
  void CopyFrom(TDataSet* ADataSet, const AnsiString& AFileName, bool ADateTimeAsString, Integer ALevel);
  bool LockTable(bool AWait);
  void UnlockTable();
  void TryExclusive();
  void EndExclusive();
  void GetFileNames(TStrings* AStrings, TDbfFileNames AFiles);
  // Converts text between UTF-8 (the application's) and the table's code
  // page (AToOem: towards the table) into at most ADestCapacity bytes with
  // the terminating zero; ASrc and ADest may be the same.  The length written.
  Integer TranslateText(const char* ASrc, char* ADest, Integer ADestCapacity, bool AToOem);
  Integer Translate(const char* ASrc, char* ADest, Integer ADestCapacity, bool AToOem) override {
    return TranslateText(ASrc, ADest, ADestCapacity, AToOem);
  }
  // Raises "Invalid field type" for a native type the level does not know.
  void CheckDbfFieldDefs(TDbfFieldDefs* ADbfFieldDefs);
  bool IsDeleted();
  void Undelete();

  // --- Indexes ---
  void AddIndex(const AnsiString& AIndexName, const AnsiString& AFields, TIndexOptions AOptions,
                const AnsiString& ADescFields = "");
  void DeleteIndex(const AnsiString& AIndexName);
  void OpenIndexFile(const AnsiString& AIndexFile);
  void CloseIndexFile(const AnsiString& AIndexName);
  void RepageIndexFile(const AnsiString& AIndexFile);
  void CompactIndexFile(const AnsiString& AIndexFile);
  void RegenerateIndexes();
  void GetIndexNames(TStrings* AStrings);
  void GetAllIndexFiles(TStrings* AStrings);
  bool SearchKey(const Variant& AKey, TSearchKeyType ASearchType, bool AKeyIsANSI = false);
  void SetRange(const Variant& ALowRange, const Variant& AHighRange, bool AKeyIsANSI = false);
  void CancelRange();
  void CheckMasterRange();
  void UpdateIndexDefs() override;
  // A name without extension is a tag; one with an extension is completed
  // into a full path against FilePathFull.
  AnsiString ParseIndexName(const AnsiString& AName) const;

  // --- Properties ---
  TDateTimeHandling DateTimeHandling() const { return FDateTimeHandling; }
  void SetDateTimeHandling(TDateTimeHandling AValue) { FDateTimeHandling = AValue; }
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool AValue) { FExclusive = AValue; }
  const AnsiString& FilePath() const { return FFilePath; }
  void SetFilePath(const AnsiString& AValue);
  const AnsiString& FilePathFull() const { return FFilePathFull; }
  void SetFilePathFull(const AnsiString& AValue) { SetFilePath(AValue); }
  const AnsiString& AbsolutePath() const { return FFilePathFull; }
  TDbfIndexDefs* IndexDefs() const { return FIndexDefs; }
  void SetIndexDefs(TDbfIndexDefs* AValue);
  AnsiString IndexFieldNames() const;
  void SetIndexFieldNames(const AnsiString& AValue);
  const AnsiString& IndexName() const { return FIndexName; }
  void SetIndexName(const AnsiString& AValue);
  const AnsiString& MasterFields() const { return FMasterLink->FieldNames(); }
  void SetMasterFields(const AnsiString& AValue) { FMasterLink->SetFieldNames(AValue); }
  TDataSource* MasterSource() const { return FMasterLink->DataSource(); }
  void SetMasterSource(TDataSource* AValue);
  TDbfOpenMode OpenMode() const { return FOpenMode; }
  void SetOpenMode(TDbfOpenMode AValue) { FOpenMode = AValue; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue) { FReadOnly = AValue; }
  bool ShowDeleted() const { return FShowDeleted; }
  void SetShowDeleted(bool AValue);
  TDbfStorage Storage() const { return FStorage; }
  void SetStorage(TDbfStorage AValue) { FStorage = AValue; }
  bool StoreDefs() const { return FStoreDefs; }
  void SetStoreDefs(bool AValue) { FStoreDefs = AValue; }
  const AnsiString& TableName() const { return FTableName; }
  void SetTableName(const AnsiString& AValue);
  Integer TableLevel() const { return FTableLevel; }
  void SetTableLevel(Integer AValue);
  AnsiString Version() const { return "6.09"; }
  void SetVersion(const AnsiString&) {}
  Cardinal CodePage() const { return FDbfFile ? static_cast<Cardinal>(FDbfFile->UseCodePage) : 0; }
  Byte LanguageID() const { return FLanguageID; }
  void SetLanguageID(Byte AValue);
  AnsiString LanguageStr() const { return FDbfFile ? FDbfFile->GetLanguageStr() : AnsiString(); }
  TDbfFieldDefs* DbfFieldDefs() const { return FDbfFile ? FDbfFile->FieldDefs() : nullptr; }
  Integer PhysicalRecordCount() const { return FDbfFile ? FDbfFile->RecordCount() : 0; }
  Integer ExactRecordCount();
  Integer PhysicalRecNo();
  void SetPhysicalRecNo(Integer AValue);
  Integer KeySize() const;
  bool DisableResyncOnPost() const { return FDisableResyncOnPost; }
  void SetDisableResyncOnPost(bool AValue) { FDisableResyncOnPost = AValue; }
  TDbfFile* DbfFile() const { return FDbfFile; }
  TVirtualCursor* Cursor() const { return FCursor; }
  TDbfTranslationMode TranslationMode() const { return FTranslationMode; }
  // The stream a memory table keeps (Storage stoMemory); the caller owns it.
  TStream* UserStream() const { return FUserStream; }
  void SetUserStream(TStream* AValue) { FUserStream = AValue; }

  TBeforeAutoCreateEvent BeforeAutoCreate;
  TNotifyEvent OnCompareRecord;
  TLanguageWarningEvent OnLanguageWarning;
  TDbfLocaleErrorEvent OnLocaleError;
  TDbfIndexMissingEvent OnIndexMissing;
  TConvertFieldEvent OnCopyDateTimeAsString;
  TTranslateEvent OnTranslate;

  // --- The dataset layer's operations ---
  void Resync(TResyncMode AMode) override;
  bool Locate(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) override;
  Variant Lookup(const AnsiString& AKeyFields, const Variant& AKeyValues, const AnsiString& AResultFields) override;
  // Sorted by the field of the current index's definition.
  void ReadSortField(AnsiString& AFieldName, bool& ADescending) override;
  // A column title's click makes the field's index current (a
  // case-insensitive one is added the first time); on the title's second
  // line the field names an index.
  TSortMark SortByColumn(const AnsiString& AFieldName, bool ASecondLine, bool AWasAscending) override;
  Integer CompareBookmarks(const TBookmark& A, const TBookmark& B) override;
  bool BookmarkValid(const TBookmark& ABookmark) override;
  bool GetFieldData(TField* AField, void* ABuffer) override;
  bool GetFieldData(TField* AField, void* ABuffer, bool ANativeFormat) override;
  void SetFieldData(TField* AField, const void* ABuffer) override;
  void SetFieldData(TField* AField, const void* ABuffer, bool ANativeFormat) override;
  TStream* CreateBlobStream(TField* AField, TBlobStreamMode AMode) override;
  TDataSource* GetDataSource() override { return MasterSource(); }
  TRecordBuffer GetActiveRecordBuffer() override;
  // The record image the fields read now (by state); nil when none.
  Byte* GetCurrentBuffer();

  // --- Used by the master link ---
  void MasterChanged(TObject* ASender);
  void MasterDisabled(TObject* ASender);
  // Converts ALength bytes of text like TranslateText (the whole length,
  // zero bytes included; nothing written past ADestCapacity).
  Integer TranslateBytes(const char* ASrc, Integer ALength, char* ADest, Integer ADestCapacity, bool AToOem);
  // The engine's native forms: dates as day numbers, date-times as TDateTime.
  void DataConvert(TField* AField, const void* ASource, void* ADest, bool AToNative) override;

 protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& ABuffer) override;
  void GetBookmarkData(TRecordBuffer ABuffer, void* AData) override;
  void SetBookmarkData(TRecordBuffer ABuffer, const void* AData) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer ABuffer) override;
  void SetBookmarkFlag(TRecordBuffer ABuffer, TBookmarkFlag AValue) override;
  TGetResult GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck) override;
  Word GetRecordSize() override;
  Integer GetRecordCount() override;
  Integer GetRecNo() override;
  void SetRecNo(Integer AValue) override;
  bool GetCanModify() override;
  bool IsCursorOpen() override { return FCursor != nullptr; }
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  void InitFieldDefs() override { InternalInitFieldDefs(); }
  void InternalInitRecord(TRecordBuffer ABuffer) override;
  void InternalAddRecord(TRecordBuffer ABuffer, bool AAppend) override;
  void InternalDelete() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(const void* ABookmark) override;
  void InternalSetToRecord(TRecordBuffer ABuffer) override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override;
  void ClearCalcFields(TRecordBuffer ABuffer) override;
  bool FindRecord(bool ARestart, bool AGoForward) override;
  void SetFiltered(bool AValue) override;
  void SetFilterText(const AnsiString& AValue) override;
  void SetFilterOptions(TFilterOptions AValue) override;

 private:
  friend class TDbfIndexDefs;
  void InitDbfFile(TPagedFileMode AMode);
  TDbfTranslationMode DetermineTranslationMode();
  void ParseFilter(const AnsiString& AText);
  bool DoFilter(TRecordBuffer ABuffer);
  // Reads the cursor's record into the buffer: grError when it names no
  // record of the file; AAcceptable tells whether the deletion rule lets it
  // show.
  TGetResult ReadCurrentRecord(TVirtualCursor* ACursor, TRecordBuffer ABuffer, bool& AAcceptable);
  // Writes the record being edited or inserted (memo streams first).
  void PostRecord();
  // Reads the records again around the cursor (browse state only).
  void ReReadRecords();
  // The cursor's selected tag again after the index file changed under it.
  void ReselectIndex();
  void FreeCursor();
  // A move of the cursor between the scroll events, the records read again.
  void MoveCursor(const std::function<void()>& AMove);
  bool FieldMatches(TField* AField, const Variant& AKey, bool APartial, TLocateOptions AOptions);
  bool LocateRecord(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions);
  bool LocateRecordLinear(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions);
  // The cursor can stand on the record (an index cursor is moved there):
  // the view shows it.
  bool InView(Integer ARecNo);
  // Appends the record image and puts the cursor on it.
  void AppendImage(Byte* AImage);
  bool LocateRecordIndex(const Variant& AKeyValues, TLocateOptions AOptions, TIndexCursor* ACursor);
  bool SearchKeyBuffer(const Byte* AKey, TSearchKeyType ASearchType);
  void SetRangeBuffer(const Byte* ALow, const Byte* AHigh);
  void UpdateRange();
  // The index file's comparison of a key with the key at its position: 1
  // after the last key, -1 before the first.
  Integer MatchKey(TIndexFile* AIndexFile, const Byte* AKey);
  void FreeBlobStreams();
  void CancelBlobStreams();
  void CommitBlobStreams();
  // Refresh of an open dataset in browse state (filter changes).
  void RefreshRecords();

  TDbfFile* FDbfFile = nullptr;
  TVirtualCursor* FCursor = nullptr;
  TDbfOpenMode FOpenMode = omNormal;
  TDbfStorage FStorage = stoFile;
  TDbfMasterLink* FMasterLink;
  TDbfParser* FParser = nullptr;
  std::vector<TDbfBlobStream*> FBlobStreams;
  TStream* FUserStream = nullptr;
  // A memory table's stream that the dataset made itself (and frees).
  TStream* FOwnedStream = nullptr;
  AnsiString FTableName;
  AnsiString FFilePath;
  AnsiString FFilePathFull;
  AnsiString FIndexName;
  bool FReadOnly = false;
  TRecordBuffer FTempBuffer = nullptr;
  Integer FEditingRecNo = -1;
  Integer FLocateRecNo = -1;
  Byte FLanguageID = 0;
  Integer FTableLevel = 4;
  bool FExclusive = false;
  bool FShowDeleted = false;
  bool FPosting = false;
  bool FDisableResyncOnPost = false;
  bool FInCopyFrom = false;
  bool FStoreDefs = false;
  bool FCopyDateTimeAsString = false;
  bool FFindRecordFilter = false;
  TIndexFile* FIndexFile = nullptr;
  TDateTimeHandling FDateTimeHandling = dtBDETimeStamp;
  TDbfTranslationMode FTranslationMode = tmNoneAvailable;
  TDbfIndexDefs* FIndexDefs;
};

// --- Memo streams ----------------------------------------------------------------------------

// The text of one memo field of the current record, cached by the dataset
// for the life of the open table; CreateBlobStream hands out views of it.
class TDbfBlobStream : public TMemoryStream {
  VP_CLASS(TDbfBlobStream, TMemoryStream)
 public:
  TDbfBlobStream(TField* AField, TxDbf* ADataSet);
  TField* BlobField() const { return FBlobField; }
  TxDbf* DataSet() const { return FDataSet; }
  void SetDataSet(TxDbf* AValue) { FDataSet = AValue; }
  TBlobStreamMode Mode() const { return FMode; }
  void SetMode(TBlobStreamMode AMode);
  bool Dirty() const { return FDirty; }
  Integer MemoRecNo = 0;
  Integer ReadSize = 0;
  Integer RefCount() const { return FRefCount; }
  TDbfBlobStream* AddReference() {
    ++FRefCount;
    return this;
  }
  // Drops a reference; the last one frees the stream.
  void Release();
  void Cancel();
  void Commit();
  // The whole text through the dataset's translation.
  void Translate(bool AToTable);

 private:
  TField* FBlobField;
  TxDbf* FDataSet;
  TBlobStreamMode FMode = bmRead;
  bool FDirty = false;
  Integer FRefCount = 1;
};
