// TDataSet: the ring of record buffers, navigation, editing, events and
// the hooks a dataset class overrides; the temporary states, the blob
// stream over a record buffer, bookmarks by number and the filter
// expressions a database engine installs.
#pragma once

#include "platform/dataset/fields.h"

// --- The dataset ---------------------------------------------------------------------------

class TDataSet : public TComponent {
  VP_CLASS(TDataSet, TComponent)
  friend class TFieldDefs;
 public:
  explicit TDataSet(TComponent* AOwner);
  void BeforeDestruction() override;
  // Name and Tag; a dataset class publishes the properties below that it
  // offers (PublishCommon gives the usual set).
  static void Publish(TPublisher& P);

  // --- Opening and closing ---
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return FState != dsInactive && FState != dsOpening; }
  void SetActive(bool AValue);
  TDataSetState State() const { return FState; }
  // Raise "Operation cannot be performed on an (in)active dataset".
  void CheckActive() const;
  void CheckInactive() const;
  bool DefaultFields() const { return FDefaultFields; }

  // --- Navigation ---
  void First();
  void Last();
  void Next();
  void Prior();
  Integer MoveBy(Integer ADistance);
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const;
  void Refresh();
  virtual void Resync(TResyncMode AMode);
  void UpdateCursorPos();
  void CursorPosChanged() { FCurrentRecord = -1; }
  Integer RecordCount() { return GetRecordCount(); }
  Integer RecNo() { return GetRecNo(); }
  void SetRecNoValue(Integer AValue) { SetRecNo(AValue); }
  virtual bool IsSequenced() { return true; }
  bool IsUniDirectional() const { return FIsUniDirectional; }
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool Found() const { return FFound; }
  virtual bool Locate(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions);
  virtual Variant Lookup(const AnsiString& AKeyFields, const Variant& AKeyValues, const AnsiString& AResultFields);

  // --- Editing ---
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void CheckBrowseMode();
  void UpdateRecord();
  void ClearFields();
  bool Modified() const { return FModified; }
  bool CanModify() { return GetCanModify(); }
  void InsertRecord(const std::vector<Variant>& AValues);
  void AppendRecord(const std::vector<Variant>& AValues);
  void SetFields(const std::vector<Variant>& AValues);
  virtual TUpdateStatus UpdateStatus() { return usUnmodified; }

  // --- Bookmarks ---
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& ABookmark);
  void FreeBookmark(TBookmark& ABookmark) { ABookmark.clear(); }
  virtual bool BookmarkValid(const TBookmark& ABookmark);
  virtual Integer CompareBookmarks(const TBookmark& A, const TBookmark& B);
  TBookmark Bookmark() { return GetBookmark(); }
  void SetBookmark(const TBookmark& AValue) { GotoBookmark(AValue); }
  bool BookmarkAvailable() const;

  // --- Fields ---
  TFields* Fields() const { return FFieldList; }
  Integer FieldCount() const { return FFieldList->Count(); }
  TFieldDefs* FieldDefs() const { return FFieldDefs; }
  void SetFieldDefs(TFieldDefs* AValue);
  TField* FieldByName(const AnsiString& AFieldName) const;
  TField* FindField(const AnsiString& AFieldName) const;
  TField* FieldByNumber(Integer AFieldNo) const;
  Variant FieldValues(const AnsiString& AFieldNames);
  void SetFieldValues(const AnsiString& AFieldNames, const Variant& AValue);
  void GetFieldNames(TStrings* AList) const;
  void GetFieldList(TList* AList, const AnsiString& AFieldNames) const;
  void GetFieldList(std::vector<TField*>& AList, const AnsiString& AFieldNames) const;
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool AValue) { FAutoCalcFields = AValue; }

  // --- Field values (the dataset class stores them) ---
  // Whether the field has a value in the current record; ABuffer receives
  // it in the field type's form (nil: just the answer).
  virtual bool GetFieldData(TField* AField, void* ABuffer);
  virtual bool GetFieldData(TField* AField, void* ABuffer, bool ANativeFormat);
  virtual void SetFieldData(TField* AField, const void* ABuffer);
  virtual void SetFieldData(TField* AField, const void* ABuffer, bool ANativeFormat);
  virtual TStream* CreateBlobStream(TField* AField, TBlobStreamMode AMode);
  // Converts text between the application's UTF-8 and the dataset's own
  // code page (AToOem: towards the dataset) into at most ADestCapacity
  // bytes with the terminating zero; the length written.  The base copies.
  virtual Integer Translate(const char* ASrc, char* ADest, Integer ADestCapacity, bool AToOem);
  bool GetCurrentRecord(TRecordBuffer ABuffer);

  // --- Sorting by a data-aware grid's column title ---
  // The field the dataset is sorted by and the direction; the caller
  // clears both first, and a dataset with no order of its own leaves them.
  virtual void ReadSortField(AnsiString& AFieldName, bool& ADescending);
  // A click on a column title: sorts by AFieldName (on the title's second
  // line, of a table with named indexes, the name of one), the other way
  // round when AWasAscending (the column's mark showed ascending); answers
  // the mark the column shows now.  The base cannot sort.
  virtual TSortMark SortByColumn(const AnsiString& AFieldName, bool ASecondLine, bool AWasAscending);

  // --- Filters ---
  const AnsiString& Filter() const { return FFilterText; }
  void SetFilter(const AnsiString& AValue) { SetFilterText(AValue); }
  bool Filtered() const { return FFiltered; }
  void SetFilteredValue(bool AValue) { SetFiltered(AValue); }
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  void SetFilterOptionsValue(TFilterOptions AValue) { SetFilterOptions(AValue); }

  // --- Controls ---
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableControlsCount > 0; }
  bool IsLinkedTo(TDataSource* ADataSource);
  // The data source this dataset follows (a detail's master); nil here.
  virtual TDataSource* GetDataSource() { return nullptr; }
  // The data sources attached to the dataset.
  const std::vector<TDataSource*>& DataSources() const { return FDataSources; }
  // Notifies the data sources (and the dataset's own bookkeeping).
  virtual void DataEvent(TDataEvent AEvent, PtrInt AInfo);

  // --- The record buffers ---
  TRecordBuffer ActiveBuffer() const;
  Integer ActiveRecordIndex() const { return FActiveRecord; }
  Integer BufferCount() const { return FBufferCount; }
  Integer BufferRecordCount() const { return FRecordCount; }
  TRecordBuffer Buffer(Integer AIndex) const { return FBuffers[static_cast<std::size_t>(AIndex)]; }
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  Integer CalcFieldsSize() const { return FCalcFieldsSize; }
  // Makes the data links' record the active one (a link reads its window).
  void SetActiveRecordIndex(Integer AValue);
  // Recomputes the number of buffers from the data links.
  void RecalcBufListSize();
  Integer BlockReadSize() const { return FBlockReadSize; }
  void SetBlockReadSize(Integer AValue);

  // --- Events ---
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;
  TFilterRecordEvent OnFilterRecord;

  // --- Used by fields and data links ---
  void AddDataSource(TDataSource* ADataSource);
  void RemoveDataSource(TDataSource* ADataSource);
  void AddField(TField* AField);
  void RemoveField(TField* AField);
  // The calculated and lookup fields were changed.
  void CalcFieldsChanged();
  bool InternalCalcFields() const { return FInternalCalcFields; }
  void SetModifiedFlag(bool AValue) { FModified = AValue; }
  // The field-change data event, except in the calculated-fields, filter
  // and new-value states (a value written there changes no record shown).
  void NotifyFieldChange(TField* AField);
  // The value of a calculated field in a buffer's calculated-fields area
  // (ACalcArea): a presence byte, then DataSize bytes.
  bool GetCalcFieldData(TField* AField, const Byte* ACalcArea, void* ABuffer) const;
  void SetCalcFieldData(TField* AField, Byte* ACalcArea, const void* ABuffer) const;
  // Converts a field value between its native record form and the form
  // fields read and write (dates as TDateTime).
  virtual void DataConvert(TField* AField, const void* ASource, void* ADest, bool AToNative);
  // The dataset's state, set for a stretch of code (calculations, filters).
  TDataSetState SetTempState(TDataSetState AValue);
  void RestoreState(TDataSetState AValue);
  // The buffer the fields read now (by state).
  virtual TRecordBuffer GetActiveRecordBuffer();
  void CheckBiDirectional() const;

 protected:
  // Publishes the usual properties and events of a dataset class.
  static void PublishCommon(TPublisher& P);
  // The Before and After events of opening, closing, inserting, editing,
  // posting, cancelling, deleting and scrolling, in that order.
  static void PublishScrollEvents(TPublisher& P);

  // --- Hooks of the dataset class ---
  virtual TRecordBuffer AllocRecordBuffer();
  virtual void FreeRecordBuffer(TRecordBuffer& ABuffer);
  virtual void GetBookmarkData(TRecordBuffer ABuffer, void* AData);
  virtual void SetBookmarkData(TRecordBuffer ABuffer, const void* AData);
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer ABuffer);
  virtual void SetBookmarkFlag(TRecordBuffer ABuffer, TBookmarkFlag AValue);
  Integer BookmarkSize() const { return FBookmarkSize; }
  void SetBookmarkSize(Integer AValue) { FBookmarkSize = AValue; }
  virtual TGetResult GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck) = 0;
  // One step of GetRecord for a dataset whose records are numbered 0 to
  // ACount - 1: grOK with ACursor on the record to read, or the end met
  // (grEOF for no records at all).  With AParkAtEnds a cursor that runs off
  // an end rests just past it (ACount or -1); otherwise it stays.
  static TGetResult StepCursor(Integer& ACursor, Integer ACount, TGetMode AGetMode, bool AParkAtEnds);
  virtual Word GetRecordSize() { return 0; }
  virtual Integer GetRecordCount() { return -1; }
  virtual Integer GetRecNo() { return -1; }
  virtual void SetRecNo(Integer AValue) {}
  virtual bool GetCanModify();
  virtual bool IsCursorOpen() = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalInitRecord(TRecordBuffer ABuffer) = 0;
  virtual void InternalAddRecord(TRecordBuffer ABuffer, bool AAppend) = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalGotoBookmark(const void* ABookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer ABuffer) = 0;
  virtual void InternalPost();
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  virtual void InternalHandleException();
  virtual void ClearCalcFields(TRecordBuffer ABuffer) {}
  virtual void InitFieldDefs();
  void InitFieldDefsFromFields();
  virtual void CreateFields();
  virtual void DestroyFields();
  void BindFields(bool ABinding);
  virtual void OpenCursor(bool AInfoQuery);
  virtual void CloseCursor();
  virtual void DoInternalOpen();
  virtual void SetFiltered(bool AValue);
  virtual void SetFilterText(const AnsiString& AValue);
  virtual void SetFilterOptions(TFilterOptions AValue);
  virtual bool FindRecord(bool ARestart, bool AGoForward) { return false; }
  virtual void SetBufListSize(Integer AValue);
  virtual void CheckFieldCompatibility(TField* AField, TFieldDef* AFieldDef);
  virtual void CalculateFields(TRecordBuffer ABuffer);
  void DoOnCalcFields();
  // Fills the calculated fields of a buffer just read (OnCalcFields in the
  // calculated-fields state).
  void GetCalcFields(TRecordBuffer ABuffer);
  virtual void SetFieldValuesFromVariant(const std::vector<Variant>& AValues);
  virtual void UpdateIndexDefs() {}
  virtual void DoOnNewRecord();

  // --- Events, in their order of use ---
  virtual void DoBeforeOpen() { Fire(BeforeOpen); }
  virtual void DoAfterOpen() { Fire(AfterOpen); }
  virtual void DoBeforeClose() { Fire(BeforeClose); }
  virtual void DoAfterClose() { Fire(AfterClose); }
  virtual void DoBeforeInsert() { Fire(BeforeInsert); }
  virtual void DoAfterInsert() { Fire(AfterInsert); }
  virtual void DoBeforeEdit() { Fire(BeforeEdit); }
  virtual void DoAfterEdit() { Fire(AfterEdit); }
  virtual void DoBeforePost() { Fire(BeforePost); }
  virtual void DoAfterPost() { Fire(AfterPost); }
  virtual void DoBeforeCancel() { Fire(BeforeCancel); }
  virtual void DoAfterCancel() { Fire(AfterCancel); }
  virtual void DoBeforeDelete() { Fire(BeforeDelete); }
  virtual void DoAfterDelete() { Fire(AfterDelete); }
  virtual void DoBeforeScroll() { Fire(BeforeScroll); }
  virtual void DoAfterScroll() { Fire(AfterScroll); }
  virtual void DoBeforeRefresh() { Fire(BeforeRefresh); }
  virtual void DoAfterRefresh() { Fire(AfterRefresh); }
  void Fire(const TDataSetNotifyEvent& AEvent) {
    if (AEvent) AEvent(this);
  }

  // --- Buffer handling for the dataset class ---
  void SetState(TDataSetState AValue);
  void ClearBuffers();
  void ActivateBuffers();
  bool GetNextRecord();
  bool GetPriorRecord();
  Integer GetNextRecords();
  Integer GetPriorRecords();
  void SetCurrentRecord(Integer AIndex);
  void DoInsertAppend(bool AAppend);
  // Runs an editing step under the dataset's error event: AError is asked
  // what to do after an EDatabaseError (retry, abort or fail).
  void RunWithErrorEvent(const std::function<void()>& AStep, const TDataSetErrorEvent& AError);
  // The key fields and values of a Locate or Lookup: one value for one
  // field, else an array with an element for each field (more are ignored);
  // false when they do not fit.
  bool LocateKeys(const AnsiString& AKeyFields, const Variant& AKeyValues, std::vector<TField*>& AFields,
                  std::vector<Variant>& AKeys) const;
  // Whether the field's value matches a key: Null (or Empty) only Null;
  // text exactly or ignoring case, with APartial as a prefix; other values
  // equal.
  static bool LocateKeyMatches(TField* AField, const Variant& AKey, bool APartial, TLocateOptions AOptions);
  // The text comparison of LocateKeyMatches.
  static bool LocateTextMatches(AnsiString AValue, const AnsiString& AKey, bool APartial, TLocateOptions AOptions);
  static bool IsLocateTextType(TFieldType AType);
  // A record buffer of the dataset for a scope.
  class TScratchBuffer {
   public:
    explicit TScratchBuffer(TDataSet* ADataSet) : FDataSet(ADataSet), FBuffer(ADataSet->AllocRecordBuffer()) {}
    ~TScratchBuffer() { FDataSet->FreeRecordBuffer(FBuffer); }
    TScratchBuffer(const TScratchBuffer&) = delete;
    TScratchBuffer& operator=(const TScratchBuffer&) = delete;
    TRecordBuffer Get() const { return FBuffer; }

   private:
    TDataSet* FDataSet;
    TRecordBuffer FBuffer;
  };
  void CheckRequiredFields();
  void SetModified(bool AValue) { FModified = AValue; }
  void SetUniDirectional(bool AValue) { FIsUniDirectional = AValue; }
  TRecordBuffer TempBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[static_cast<std::size_t>(FRecordCount)]; }
  void SetFound(bool AValue) { FFound = AValue; }
  // The filter text and flag as stored (the dataset class applies them).
  void StoreFilterText(const AnsiString& AValue) { FFilterText = AValue; }
  void StoreFiltered(bool AValue) { FFiltered = AValue; }
  void StoreFilterOptions(TFilterOptions AValue) { FFilterOptions = AValue; }
  bool FieldsDefined() const;
  // Whether OnFilterRecord accepts the record in ABuffer (filter state).
  bool FilterRecordEvent(TRecordBuffer ABuffer);

  std::vector<TRecordBuffer> FBuffers;
  Integer FBufferCount = 0;
  Integer FRecordCount = 0;
  Integer FActiveRecord = 0;
  Integer FCurrentRecord = -1;
  TRecordBuffer FCalcBuffer = nullptr;
  // The record OnFilterRecord and a search read (state dsFilter).
  TRecordBuffer FFilterBuffer = nullptr;
  Integer FCalcFieldsSize = 0;
  bool FBOF = true;
  bool FEOF = true;
  bool FInternalOpenComplete = false;

 private:
  void DoClose();
  void DoDataEventToSources(TDataEvent AEvent, PtrInt AInfo);
  void FreeFieldBuffers();
  // Moves the active record (AMoved: the records moved, negative backwards);
  // the buffers scrolled.
  Integer MoveByImpl(Integer ADistance, Integer& AMoved);
  void EnsureBuffers();
  void FreeBuffers();
  void SetBookmarkImpl(const TBookmark& ABookmark);

  TDataSetState FState = dsInactive;
  TFields* FFieldList;
  TFieldDefs* FFieldDefs;
  std::vector<TDataSource*> FDataSources;
  bool FDefaultFields = false;
  bool FModified = false;
  bool FFound = false;
  bool FIsUniDirectional = false;
  bool FAutoCalcFields = true;
  bool FInternalCalcFields = false;
  bool FFiltered = false;
  AnsiString FFilterText;
  TFilterOptions FFilterOptions;
  Integer FDisableControlsCount = 0;
  TDataSetState FDisableControlsState = dsInactive;
  TDataEvent FEnableControlsEvent = deDataSetChange;
  Integer FBookmarkSize = 0;
  Integer FBlockReadSize = 0;
  Integer FCalcFieldsCount = 0;
};

// The dataset in a temporary state for a scope (calculations, filters, old
// and new values) and back in its own state when the scope ends, also after
// an exception; given a buffer slot of the dataset (its filter or
// calculation buffer), the slot holds ABuffer for the scope too.
class TTempState {
 public:
  TTempState(TDataSet* ADataSet, TDataSetState AState)
      : FDataSet(ADataSet), FSaved(ADataSet->SetTempState(AState)) {}
  TTempState(TDataSet* ADataSet, TDataSetState AState, TRecordBuffer& ASlot, TRecordBuffer ABuffer)
      : TTempState(ADataSet, AState) {
    FSlot = &ASlot;
    FSavedBuffer = ASlot;
    ASlot = ABuffer;
  }
  ~TTempState() {
    if (FSlot) *FSlot = FSavedBuffer;
    FDataSet->RestoreState(FSaved);
  }
  TTempState(const TTempState&) = delete;
  TTempState& operator=(const TTempState&) = delete;

 private:
  TDataSet* FDataSet;
  TDataSetState FSaved;
  TRecordBuffer* FSlot = nullptr;
  TRecordBuffer FSavedBuffer = nullptr;
};

// The blob of a field of one record buffer as a stream, for datasets that
// keep blobs beside their buffers (ABlob gives the blob's bytes, nil when
// there is no buffer; ASetNull sets the field's null flag).  It starts with
// the blob unless opened for writing; freed after a change in a writing
// mode, it stores its bytes back, sets the null flag by whether they are
// empty and sends the field-change event.  With AWriteIsChange, opening for
// writing alone counts as a change.
class TBufferBlobStream : public TMemoryStream {
  VP_CLASS(TBufferBlobStream, TMemoryStream)
 public:
  TBufferBlobStream(TDataSet* ADataSet, TField* AField, TBlobStreamMode AMode, bool AWriteIsChange,
                    std::function<AnsiString&()> ABlob, std::function<void(bool)> ASetNull);
  void BeforeDestruction() override;
  Int64 Write(const void* ABuffer, Int64 ACount) override;
  void SetSize(Int64 ANewSize) override;

 private:
  TDataSet* FDataSet;
  TField* FField;
  TBlobStreamMode FMode;
  std::function<AnsiString&()> FBlob;
  std::function<void(bool)> FSetNull;
  bool FModified = false;
};

// Bookmarks of datasets that number their records: the number held (-1
// for a bookmark too short), and the order of two (an empty one after any
// other, two empty ones equal; else the difference of the numbers, or its
// sign with ASign).
Integer BookmarkNumber(const TBookmark& ABookmark);
Integer CompareNumberBookmarks(const TBookmark& A, const TBookmark& B, bool ASign);

// --- Filter expressions ----------------------------------------------------------------------

// A compiled filter text over a dataset's fields; Evaluate reads the fields
// of the record the dataset shows in its filter state (the expression
// language's, platform/dbexpr/datasetfilter.h, for the datasets that keep
// their own rows).
class TDataSetExpression : public TObject {
  VP_CLASS(TDataSetExpression, TObject)
 public:
  virtual bool Evaluate() = 0;
};
