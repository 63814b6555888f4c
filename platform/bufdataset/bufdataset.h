// TBufDataset: the platform's buffered in-memory dataset.  It keeps its rows
// with their update status and a log of the changes since the last
// MergeChangeLog (the rows a dataset fed by a statement would send back),
// orders them by IndexFieldNames or an index definition, filters them with a
// filter expression over its fields and with OnFilterRecord, and reads and
// writes the platform's data packets: the binary packet and the XML packet
// (bufpackets.cpp describes both).
//
// Filter texts are compiled by the expression language of datasets
// (platform/dbexpr/datasetfilter.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <unordered_set>

#include "platform/dataset/inmemory.h"

// --- Index definitions --------------------------------------------------------------------

class TIndexDef : public TCollectionItem {
  VP_CLASS(TIndexDef, TCollectionItem)
 public:
  explicit TIndexDef(TCollection* ACollection) : TCollectionItem(ACollection) {}
  static void Publish(TPublisher& P);
  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& AValue) { FName = AValue; }
  const AnsiString& Expression() const { return FExpression; }
  void SetExpression(const AnsiString& AValue) { FExpression = AValue; }
  const AnsiString& Fields() const { return FFields; }
  void SetFields(const AnsiString& AValue) { FFields = AValue; }
  const AnsiString& CaseInsFields() const { return FCaseInsFields; }
  void SetCaseInsFields(const AnsiString& AValue) { FCaseInsFields = AValue; }
  const AnsiString& DescFields() const { return FDescFields; }
  void SetDescFields(const AnsiString& AValue) { FDescFields = AValue; }
  TIndexOptions Options() const { return FOptions; }
  void SetOptions(TIndexOptions AValue) { FOptions = AValue; }
  const AnsiString& Source() const { return FSource; }
  void SetSource(const AnsiString& AValue) { FSource = AValue; }
  void Assign(TPersistent* ASource) override;

 protected:
  AnsiString GetDisplayName() const override { return FName; }

 private:
  AnsiString FName, FExpression, FFields, FCaseInsFields, FDescFields, FSource;
  TIndexOptions FOptions;
};

class TIndexDefs : public TOwnedCollection {
  VP_CLASS(TIndexDefs, TOwnedCollection)
 public:
  explicit TIndexDefs(TPersistent* AOwner) : TOwnedCollection(AOwner, TIndexDef::StaticClass()) {}
  TIndexDef* Items(Integer AIndex) const { return static_cast<TIndexDef*>(TCollection::Items(AIndex)); }
  TIndexDef* AddIndexDef() { return static_cast<TIndexDef*>(TCollection::Add()); }
  void Add(const AnsiString& AName, const AnsiString& AFields, TIndexOptions AOptions);
  TIndexDef* Find(const AnsiString& AName) const;
};

// --- Filter expressions -------------------------------------------------------------------


// --- The dataset ----------------------------------------------------------------------------

class TBufDataset;

// Reads and writes the data packets (bufpackets.cpp).  Read replaces the
// field definitions and rows of a closed dataset.
class TBufPacketIO {
 public:
  static void Read(TBufDataset* ADataSet, TStream* AStream, TDataPacketFormat AFormat);
  static void Write(TBufDataset* ADataSet, TStream* AStream, TDataPacketFormat AFormat);
};

using TResolverErrorEvent = TMethodPtr<void(TObject* Sender, TDataSet* DataSet, EUpdateError* E,
                                            TUpdateKind UpdateKind, TUpdateAction& Response)>;
VP_METHOD_TYPE(TResolverErrorEvent, {"Sender", "TObject", {pfAddress}}, {"DataSet", "TDataSet", {pfAddress}},
               {"E", "EUpdateError", {pfAddress}}, {"UpdateKind", "TUpdateKind", {}},
               {"Response", "TUpdateAction", {pfVar}})

class TBufDataset : public TInMemoryDataSet {
  VP_CLASS(TBufDataset, TInMemoryDataSet)
 public:
  explicit TBufDataset(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  // Makes the empty dataset of the field definitions (or fields) and opens it.
  void CreateDataset();
  // Data packets; dfAny reads either kind, dfDefault writes the binary one.
  // An empty file name stands for FileName.
  void LoadFromStream(TStream* AStream, TDataPacketFormat AFormat = dfAny);
  void SaveToStream(TStream* AStream, TDataPacketFormat AFormat = dfBinary);
  void LoadFromFile(const AnsiString& AFileName = "", TDataPacketFormat AFormat = dfAny);
  void SaveToFile(const AnsiString& AFileName = "", TDataPacketFormat AFormat = dfBinary);

  // The change log.
  Integer ChangeCount() const;
  void MergeChangeLog();
  void CancelUpdates();
  // Sends the logged changes, in the order they were made, through
  // ApplyRecUpdate; when every one went through, those applied leave the
  // log.  A failure passes on and leaves the log as it was (a dataset fed
  // by statements applies them in one transaction).
  void ApplyUpdates();
  TUpdateStatus UpdateStatus() override;

  const AnsiString& FileName() const { return FFileName; }
  void SetFileName(const AnsiString& AValue) { FFileName = AValue; }
  Integer PacketRecords() const { return FPacketRecords; }
  void SetPacketRecords(Integer AValue) { FPacketRecords = AValue; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue) { FReadOnly = AValue; }
  bool UniDirectional() const { return IsUniDirectional(); }
  void SetUniDirectionalValue(bool AValue) { SetUniDirectional(AValue); }
  Integer MaxIndexesCount() const { return FMaxIndexesCount; }
  void SetMaxIndexesCount(Integer AValue) { FMaxIndexesCount = AValue; }
  TIndexDefs* IndexDefs() const { return FIndexDefs; }
  void SetIndexDefs(TIndexDefs* AValue);
  const AnsiString& IndexName() const { return FIndexName; }
  void SetIndexName(const AnsiString& AValue);
  const AnsiString& IndexFieldNames() const { return FIndexFieldNames; }
  void SetIndexFieldNames(const AnsiString& AValue);
  TResolverErrorEvent OnUpdateError;

  // A column title's click sorts by its field, ascending on every click.
  TSortMark SortByColumn(const AnsiString& AFieldName, bool ASecondLine, bool AWasAscending) override;
  bool BookmarkValid(const TBookmark& ABookmark) override;
  Integer CompareBookmarks(const TBookmark& A, const TBookmark& B) override;
  // Records keep dates as TDateTime: both forms are the same.
  using TInMemoryDataSet::GetFieldData;
  bool GetFieldData(TField* AField, void* ABuffer, bool ANativeFormat) override;
  using TInMemoryDataSet::SetFieldData;
  void SetFieldData(TField* AField, const void* ABuffer, bool ANativeFormat) override;
  TRecordBuffer GetActiveRecordBuffer() override;

  struct TRow;
  // A row's record bytes: they follow the row in its own allocation (one
  // block a row), so they are only assigned, never resized; every row of a
  // dataset has the same size.
  class TRowBytes {
   public:
    TRowBytes(const TRowBytes&) = delete;
    TRowBytes& operator=(const TRowBytes& AOther) {
      if (this != &AOther) assign(AOther.data(), AOther.data() + AOther.size());
      return *this;
    }
    void assign(std::size_t ASize, Byte AValue) { std::memset(data(), AValue, std::min<std::size_t>(ASize, FSize)); }
    void assign(const Byte* AFirst, const Byte* ALast) {
      const auto size = std::min<std::size_t>(static_cast<std::size_t>(ALast - AFirst), FSize);
      if (size > 0) std::memmove(data(), AFirst, size);
    }
    // The bytes follow the size in the row's one allocation; the compiler
    // is not told where they end (it would take the size field's end for
    // it and warn of writes past it).
    Byte* data() {
      Byte* bytes = reinterpret_cast<Byte*>(this + 1);
      asm("" : "+r"(bytes));
      return bytes;
    }
    const Byte* data() const { return const_cast<TRowBytes*>(this)->data(); }
    std::size_t size() const { return FSize; }
    Byte& operator[](std::size_t AIndex) { return data()[AIndex]; }
    const Byte& operator[](std::size_t AIndex) const { return data()[AIndex]; }
    bool operator==(const TRowBytes& AOther) const {
      return FSize == AOther.FSize && (FSize == 0 || std::memcmp(data(), AOther.data(), FSize) == 0);
    }
    bool operator!=(const TRowBytes& AOther) const { return !(*this == AOther); }

   private:
    friend struct TBufDataset::TRow;
    TRowBytes() = default;
    std::uint32_t FSize = 0;
  };

  // A row's blob texts, one a field; rows of a layout without blobs keep
  // none (no allocation).
  class TRowBlobs {
   public:
    TRowBlobs() = default;
    TRowBlobs(const TRowBlobs& AOther) { *this = AOther; }
    TRowBlobs& operator=(const TRowBlobs& AOther) {
      if (this != &AOther) *this = AOther.Texts();
      return *this;
    }
    TRowBlobs& operator=(const std::vector<AnsiString>& ATexts) {
      if (ATexts.empty()) FTexts.reset();
      else FTexts = std::make_unique<std::vector<AnsiString>>(ATexts);
      return *this;
    }
    const std::vector<AnsiString>& Texts() const {
      static const std::vector<AnsiString> kNone;
      return FTexts ? *FTexts : kNone;
    }
    operator const std::vector<AnsiString>&() const { return Texts(); }
    void assign(std::size_t ACount, const AnsiString& AValue) {
      FTexts = std::make_unique<std::vector<AnsiString>>(ACount, AValue);
    }
    AnsiString& operator[](std::size_t AIndex) { return FTexts->at(AIndex); }
    const AnsiString& operator[](std::size_t AIndex) const { return FTexts->at(AIndex); }
    bool operator==(const TRowBlobs& AOther) const { return Texts() == AOther.Texts(); }
    bool operator!=(const TRowBlobs& AOther) const { return !(*this == AOther); }

   private:
    std::unique_ptr<std::vector<AnsiString>> FTexts;
  };

  struct TRowFree {
    void operator()(TRow* ARow) const;
  };
  using TRowPtr = std::unique_ptr<TRow, TRowFree>;

  // One row: its values in the record layout (Data, last: the bytes follow
  // it), its blobs, its state in the change log and, once changed, the
  // values it was loaded with.  Id is its number in the dataset's table of
  // live rows: record buffers and bookmarks name a row by it, so that one
  // that is gone is known without touching it.
  // The fields whose inexactness a row keeps in its own bits.
  static constexpr unsigned kInexactBits = 21;
  struct TRow {
    // A row of ADataSize record bytes, all zero.
    static TRowPtr New(std::size_t ADataSize);
    TRow(const TRow&) = delete;
    TRow& operator=(const TRow&) = delete;
    TRowBlobs Blobs;
    TRowPtr Original;
    Integer UpdateOrder = -1;
    std::uint32_t Id = 0;
    TUpdateStatus Status : 8 = usUnmodified;
    // An inserted row taken back while the dataset keeps such rows
    // (KeepsUninserted): deleted, with nothing to apply.
    bool Uninserted : 1 = false;
    // Which of the first kInexactBits fields hold a value that is not
    // what the peer holds (IsInexact), and whether later ones do (then
    // the dataset's table of them has its entries).
    std::uint32_t Inexact : kInexactBits + 1 = 0;
    TRowBytes Data;

   private:
    TRow() = default;
    ~TRow() = default;
    friend struct TRowFree;
  };
  Integer DataSize() const { return FDataSize; }

  // --- For datasets fed by statements ---
  // A field's value in a row as a Variant (Null for none; texts, blobs and
  // bytes as strings; dates as dates), and a value written into a row.
  Variant RowValue(const TRow* ARow, Integer AFieldIndex) const;
  void SetRowValue(TRow* ARow, Integer AFieldIndex, const Variant& AValue);
  // A value a statement fetched written into a row; one its field type
  // cannot hold raises an error that names the field and the value.
  void SetFetchedValue(TRow* ARow, Integer AFieldIndex, const Variant& AValue);
  // A fetched value written into a row without a Variant, where the
  // field's type holds it as it is (false: nothing written, the caller
  // gives it to SetFetchedValue).  An integer; a float (a date field: its
  // TDateTime); a text's or a blob's bytes.  A row's fields start Null.
  bool PutFetched(TRow* ARow, Integer AFieldIndex, Int64 AValue);
  bool PutFetched(TRow* ARow, Integer AFieldIndex, Double AValue);
  bool PutFetched(TRow* ARow, Integer AFieldIndex, std::string_view AText);
  // Whether a row's value of a field is not what the peer holds: one no
  // field reads, fetched as Null, or one cut to what the field keeps.  A
  // dataset fed by statements never writes such a value back nor finds the
  // row by it until the script sets the field.
  bool IsInexact(const TRow* ARow, Integer AFieldIndex) const {
    const auto index = static_cast<unsigned>(AFieldIndex);
    if (index < kInexactBits) return (ARow->Inexact >> index) & 1u;
    return (ARow->Inexact >> kInexactBits) & 1u && FInexact.contains(InexactKey(ARow, AFieldIndex));
  }
  void SetInexact(TRow* ARow, Integer AFieldIndex, bool AValue) {
    const auto index = static_cast<unsigned>(AFieldIndex);
    if (index < kInexactBits) {
      ARow->Inexact = AValue ? ARow->Inexact | (1u << index) : ARow->Inexact & ~(1u << index);
    } else if (AValue) {
      ARow->Inexact = ARow->Inexact | (1u << kInexactBits);
      FInexact.insert(InexactKey(ARow, AFieldIndex));
    } else if ((ARow->Inexact >> kInexactBits) & 1u) {
      FInexact.erase(InexactKey(ARow, AFieldIndex));
    }
  }

 protected:
  // Drops the rows and lays out an empty set of the current field
  // definitions, ready to be opened (what CreateDataset does before it
  // opens).
  void PrepareRows();
  // Whether a data packet is being loaded (the rows come from it).
  bool Loading() const { return FLoading; }
  // A new unmodified row after the others, every field Null; fill it with
  // SetRowValue while the dataset opens.
  TRow* AppendFetchedRow();
  // Forward-only reading (a unidirectional dataset fed by a statement):
  // called instead of appending fetched rows, it makes the dataset keep no
  // rows but the current one.  Each step to the next record asks ReadStreamedRow
  // to fill that row (every field Null before), which answers false after
  // the last; RecordCount is the number read so far.
  void StartStreaming();
  bool Streaming() const { return FStreaming; }
  virtual bool ReadStreamedRow(TRow* ARow);
  // Applies one logged change (the base raises: nothing to apply it to);
  // false leaves the change in the log.  While it runs the fields read the
  // row (OldValue its original values).
  virtual bool ApplyRecUpdate(TRow* ARow, TUpdateKind AKind);
  // Every change ApplyRows was given went through, and they are about to
  // leave the log: a dataset fed by statements commits a transaction of
  // its own here, so that a commit that fails leaves the log as it was.
  virtual void ChangesApplied() {}
  // Drops every row (nothing is logged).
  void DropRows();
  // ApplyUpdates of these rows (in this order), in any state.
  void ApplyRows(const std::vector<TRow*>& ARows);
  // Takes one row's change back (an inserted row goes).
  void RevertRow(TRow* ARow);
  // Whether a row is among those shown (the base: every row not deleted);
  // a descendant whose answer changes orders the rows again
  // (RefreshAfterOrder).
  virtual bool RowShown(const TRow* ARow) const { return ARow->Status != usDeleted; }
  // Brings a deleted row back with the change it had before its deletion
  // (modified when its values differ from those it was loaded with; an
  // uninserted row inserted again).
  void UndeleteRow(TRow* ARow);
  // Whether an inserted row that is deleted, reverted or cancelled stays
  // as an uninserted row (the base: it goes).
  virtual bool KeepsUninserted() const { return false; }
  // Applies one row's change at once (a dataset that writes through
  // without cached updates): a change the peer refuses is taken back and
  // its error goes on.
  void ApplyRowNow(TRow* ARow);
  // The fields the rows are ordered by (";"-separated) with the descending
  // and case-insensitive ones; the base reads IndexFieldNames, else the
  // index definition IndexName names.
  virtual void GetSortFields(AnsiString& AFields, AnsiString& ADescFields, AnsiString& ACaseInsFields,
                             TIndexOptions& AOptions) const;
  // Orders the rows again and shows the current one where it went.
  void RefreshAfterOrder();
  // The row shown in the active buffer (nil when none), and the row under
  // the cursor (after a post: the row posted).
  TRow* ActiveRow();
  TRow* CursorRow() const {
    return FCursor >= 0 && FCursor < static_cast<Integer>(FOrder.size()) ? FOrder[static_cast<std::size_t>(FCursor)]
                                                                         : nullptr;
  }
  // Whether rows are being applied now.
  bool Applying() const { return FApplyRow != nullptr; }
  TRecordBuffer GetOldValueBuffer();

  void GetBookmarkData(TRecordBuffer ABuffer, void* AData) override;
  void SetBookmarkData(TRecordBuffer ABuffer, const void* AData) override;
  TGetResult GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck) override;
  Integer GetRecordCount() override;
  bool GetCanModify() override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalAddRecord(TRecordBuffer ABuffer, bool AAppend) override;
  void InternalGotoBookmark(const void* ABookmark) override;
  void InternalSetToRecord(TRecordBuffer ABuffer) override;
  void InternalCancel() override;
  Integer RowCount() const override { return static_cast<Integer>(FOrder.size()); }
  void FillBuffer(Integer APosition, TRecordBuffer ABuffer) override;
  void StoreEdited(TRecordBuffer ABuffer) override;
  void DeleteRow(Integer APosition) override;
  bool PostAppends(TRecordBuffer ABuffer) override;
  bool RecordAccepted(TRecordBuffer ABuffer) override;
  void SetFiltered(bool AValue) override;
  void SetFilterText(const AnsiString& AValue) override;
  void SetFilterOptions(TFilterOptions AValue) override;

 private:
  friend class TBufPacketIO;
  void BuildLayout();
  void ClearRows();
  // Takes an inserted row back: kept as uninserted or gone (false).
  bool Uninsert(TRow* ARow);
  TRow* RowOf(TRecordBuffer ABuffer);
  Integer PositionOf(const TRow* ARow) const;
  void ReadRow(const TRow* ARow, TRecordBuffer ABuffer);
  void Reorder();
  // The fields the rows are ordered by, with descending and case flags.
  struct TSortKey {
    Integer Field;
    bool Descending;
    bool CaseInsensitive;
  };
  std::vector<TSortKey> SortKeys() const;
  Integer CompareRows(const TRow* A, const TRow* B, const std::vector<TSortKey>& AKeys) const;
  void NoteChange(TRow* ARow, TUpdateStatus AStatus);
  void CompileFilter();

  // Every row in the order it was added, deleted rows included while the
  // change log keeps them; FOrder lists the visible ones in index order.
  std::vector<TRowPtr> FRows;
  std::vector<TRow*> FOrder;
  // The live rows by their Id (nil where one is gone, [0] for none).  A
  // bookmark names the opening too (FGeneration, new each time the rows are
  // cleared, from a count shared by every dataset), so that one of a row
  // that is gone, of an earlier opening or of another dataset finds
  // nothing.
  std::vector<TRow*> FById;
  std::uint32_t FGeneration = 0;
  void Live(TRow* ARow);
  void Gone(const TRow* ARow);
  TRow* RowById(std::uint32_t AId) const { return AId < FById.size() ? FById[AId] : nullptr; }
  // The row a bookmark names (nil when it names none of this opening).
  TRow* RowOfBookmark(const void* ABookmark, std::size_t ASize) const;
  // A new row of the layout, its bytes zero.
  TRowPtr NewRow() const { return TRow::New(static_cast<std::size_t>(FDataSize)); }
  // Whether the layout holds a blob slot (rows without keep no blob texts).
  bool HasBlobs() const { return FBlobCount > 0; }
  // Forward-only reading (StartStreaming): the rows are read a few at a
  // time (kStreamBatch; the reader's work and the script's alternate less
  // often) into FStreamRows, of which FStreamFilled hold rows and
  // FStreamServed were given; how many were given in all, whether the last
  // was read, and an error met reading ahead (raised at its row).
  static constexpr std::size_t kStreamBatch = 32;
  bool FStreaming = false;
  bool FStreamEnded = false;
  Integer FStreamCount = 0;
  std::vector<TRowPtr> FStreamRows;
  std::size_t FStreamFilled = 0;
  std::size_t FStreamServed = 0;
  std::exception_ptr FStreamError;
  TGetResult GetStreamedRecord(TRecordBuffer ABuffer, TGetMode AGetMode);
  void ReadStreamBatch();
  Integer FNextUpdateOrder = 0;
  Integer FAutoIncValue = 1;
  // The inexact values of the fields past a row's own bits: its id and
  // the field's index.
  static std::uint64_t InexactKey(const TRow* ARow, Integer AFieldIndex) {
    return (static_cast<std::uint64_t>(ARow->Id) << 32) | static_cast<std::uint32_t>(AFieldIndex);
  }
  std::unordered_set<std::uint64_t> FInexact;
  std::unique_ptr<TDataSetExpression> FFilterExpression;
  TIndexDefs* FIndexDefs;
  AnsiString FIndexName;
  AnsiString FIndexFieldNames;
  AnsiString FFileName;
  Integer FPacketRecords = 10;
  Integer FMaxIndexesCount = 2;
  bool FReadOnly = false;
  bool FCreated = false;
  // Set while a packet is loaded: the rows come from the stream.
  bool FLoading = false;
  // The row ApplyUpdates is applying, shown through the fields in its two
  // buffers; the buffer of old values for dsOldValue otherwise.
  TRow* FApplyRow = nullptr;
  TRecordBuffer FApplyBuffer = nullptr;
  TRecordBuffer FApplyOldBuffer = nullptr;
  TRecordBuffer FOldValueBuffer = nullptr;
};
