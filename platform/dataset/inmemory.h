// TInMemoryDataSet: the base of the datasets that hold their records in
// memory (TMemDataset, TBufDataset, the fixed-format text datasets).
//
// It keeps what they share: the record buffer (the record's data, then the
// calculated fields, then eight bytes of cursor information: the record's
// number and its bookmark flag), the cursor over the rows a descendant
// shows, record numbers, bookmarks that name a row by its position, the
// field slots behind a null mask with the blob texts of each buffer,
// posting (edit or insert) and deleting through the descendant's store,
// and Locate and Lookup over the rows.  A descendant keeps the rows
// themselves: it counts them (RowCount), copies one into a buffer
// (FillBuffer) and stores an edited, added or deleted one.
//
// It is no class of its own to scripts: a descendant's parent class there
// stays TDataSet.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/dataset/db.h"

class TInMemoryDataSet : public TDataSet {
 public:
  using inherited = TDataSet;
  static TClass StaticClass() { return TDataSet::StaticClass(); }

  explicit TInMemoryDataSet(TComponent* AOwner) : TDataSet(AOwner) { SetBookmarkSize(sizeof(Integer)); }
  // Closes the dataset (an error on the way is dropped).
  void BeforeDestruction() override;

  // The layout of a field in the record: where its value lies.
  struct TSlot {
    Integer Offset = 0;
    Integer Size = 0;
    bool Blob = false;
    TFieldType Type = ftUnknown;
  };
  const std::vector<TSlot>& Slots() const { return FSlots; }
  // The bytes a value of a field type takes in a record (as the platform
  // lays records out); -1 for a blob or a type kept no other way.
  static Integer ValueSize(TFieldType AType, Integer ASize);

  bool Locate(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) override;
  Variant Lookup(const AnsiString& AKeyFields, const Variant& AKeyValues, const AnsiString& AResultFields) override;
  bool BookmarkValid(const TBookmark& ABookmark) override;
  Integer CompareBookmarks(const TBookmark& A, const TBookmark& B) override;
  bool GetFieldData(TField* AField, void* ABuffer) override;
  using TDataSet::GetFieldData;
  void SetFieldData(TField* AField, const void* ABuffer) override;
  using TDataSet::SetFieldData;
  TStream* CreateBlobStream(TField* AField, TBlobStreamMode AMode) override;

  // The blob text of a field (by its index) in a buffer (for the blob
  // streams), and the null mark of a field in a record's data.
  AnsiString& BlobOf(TRecordBuffer ABuffer, Integer AFieldIndex);
  bool IsNullIn(const Byte* AData, Integer AFieldIndex) const;
  void SetNull(Byte* AData, Integer AFieldIndex, bool ANull);
  // Every field of a record Null at once (SetNull of each).
  void SetAllNull(Byte* AData);

 protected:
  // --- What a descendant answers ---
  // How many rows the cursor moves over, and one of them (by its position)
  // copied into a buffer: its data, its blobs and its number (for a
  // bookmark by position, the position).
  virtual Integer RowCount() const = 0;
  virtual void FillBuffer(Integer APosition, TRecordBuffer ABuffer) = 0;
  // Stores the edited record of the active buffer over the row under the
  // cursor.
  virtual void StoreEdited(TRecordBuffer ABuffer) = 0;
  // Removes the row at a position (the cursor's).
  virtual void DeleteRow(Integer APosition) = 0;
  // Whether a posted new record goes after the others (else before the
  // record the buffer was inserted at).
  virtual bool PostAppends(TRecordBuffer ABuffer) { return GetBookmarkFlag(ABuffer) == bfEOF; }
  // Whether a record the cursor reaches is shown (the base: OnFilterRecord,
  // while Filtered).
  virtual bool RecordAccepted(TRecordBuffer ABuffer) { return !Filtered() || FilterRecordEvent(ABuffer); }

  // A field's value in a record's slot: read (into AValue when given;
  // false for Null) and written (nil for Null).
  virtual bool ReadSlot(const Byte* ABuffer, Integer AIndex, TField* AField, void* AValue);
  virtual void WriteSlot(TRecordBuffer ABuffer, Integer AIndex, TField* AField, const void* AValue);

  // --- Layout ---
  // Lays the slots out after the null mask, one per field definition (its
  // field number set); ASlotOf gives a definition's slot size and whether
  // it is a blob (and raises for a type it does not keep).
  void LayOutSlots(const std::function<TSlot(TFieldDef*)>& ASlotOf);
  Integer InfoOffset() const { return FDataSize + CalcFieldsSize(); }
  // The row number a buffer's cursor information holds.
  std::uint32_t BufferRowId(const Byte* ABuffer) const;
  void SetBufferRowId(Byte* ABuffer, std::uint32_t AId) const;
  // Copies a row's data and blob texts into a buffer.
  void CopyToBuffer(const Byte* AData, const std::vector<AnsiString>& ABlobs, TRecordBuffer ABuffer);
  std::vector<AnsiString>& BufferBlobs(TRecordBuffer ABuffer) { return FBufferBlobs[ABuffer]; }
  // The first row whose key fields hold the values (loaded into AInto), -1
  // when none.
  Integer FindRow(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions,
                  TRecordBuffer AInto);
  // The parts of opening and closing every in-memory dataset does: the
  // field definitions, the fields and their binding.
  void OpenFields();
  void CloseFields();

  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& ABuffer) override;
  void GetBookmarkData(TRecordBuffer ABuffer, void* AData) override;
  void SetBookmarkData(TRecordBuffer ABuffer, const void* AData) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer ABuffer) override;
  void SetBookmarkFlag(TRecordBuffer ABuffer, TBookmarkFlag AValue) override;
  TGetResult GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck) override;
  Word GetRecordSize() override { return static_cast<Word>(FDataSize); }
  Integer GetRecordCount() override;
  Integer GetRecNo() override;
  void SetRecNo(Integer AValue) override;
  bool IsCursorOpen() override { return FIsOpen; }
  void InternalInitFieldDefs() override;
  void InternalInitRecord(TRecordBuffer ABuffer) override;
  void InternalDelete() override;
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = RowCount(); }
  void InternalGotoBookmark(const void* ABookmark) override;
  void InternalSetToRecord(TRecordBuffer ABuffer) override;
  void InternalPost() override;
  void ClearCalcFields(TRecordBuffer ABuffer) override;

  std::vector<TSlot> FSlots;
  Integer FMaskSize = 0;
  Integer FDataSize = 0;  // mask and slots
  Integer FBlobCount = 0;
  Integer FCursor = -1;
  bool FIsOpen = false;
  // A set bit of the null mask marks a null field (else a field that has a
  // value).
  bool FMaskMarksNull = false;
  // The cursor goes past the ends of the rows when a step finds none.
  bool FParkAtEnds = false;
  // Record numbers and Locate move without scroll events (Locate without
  // posting an edit first); the bookmark comparison is the difference of
  // the two positions (else its sign).
  bool FQuietMoves = false;
  // Locate and Lookup see the records as shown: with their calculated
  // fields, skipping the filtered out.
  bool FLocateAsShown = false;
  // A blob written through a stream marks the field changed.
  bool FBlobWriteIsChange = false;

 private:
  std::unordered_map<TRecordBuffer, std::vector<AnsiString>> FBufferBlobs;
};
