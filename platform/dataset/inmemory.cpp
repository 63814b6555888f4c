// TInMemoryDataSet: buffers, cursor, bookmarks and field slots of the
// in-memory datasets.
#include "platform/dataset/inmemory.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/decimal.h"

// Holds each record as one flat byte buffer: a null mask, the field slots, the calculated fields,
// and an info area with the row position and bookmark flag. Blob contents live outside it, in
// FBufferBlobs, keyed by the buffer's address. LayOutSlots has to run before buffers are
// allocated, because sizes and offsets come from it. FCursor, a zero-based row position, is shared
// by navigation, bookmarks, deletion and searching; GetRecord steps it and loads the row, and
// field access then works on whichever buffer GetActiveRecordBuffer returns for the current state.
void TInMemoryDataSet::BeforeDestruction() {
  try {
    SetActive(false);
  } catch (...) {
  }
  inherited::BeforeDestruction();
}

// --- Layout and buffers ---------------------------------------------------------------------

Integer TInMemoryDataSet::ValueSize(TFieldType AType, Integer ASize) {
  // Strings get room for a terminator: size 10 takes 11 bytes, or 22 when wide. A type without a
  // storage size here yields -1.
  switch (AType) {
    case ftString:
    case ftFixedChar: return ASize + 1;
    case ftWideString:
    case ftFixedWideChar: return (ASize + 1) * 2;
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftInteger:
    case ftAutoInc: return 4;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftLargeint: return 8;
    case ftBytes: return ASize;
    case ftVarBytes: return ASize + 2;
    case ftGuid: return 39;
    case ftFMTBcd: return decimals::kDecimalSlotSize;
    default: return -1;
  }
}

// Rebuilds the slot table from the field definitions. Field numbers start at 1, so a field's slot
// index is FieldNo - 1 everywhere else. With 10 fields the mask takes (10 + 7) / 8 = 2 bytes, so
// the first slot starts at offset 2, and if it is 4 bytes long the second starts at 6. Slots are
// not aligned, so values are moved with memcpy.
void TInMemoryDataSet::LayOutSlots(const std::function<TSlot(TFieldDef*)>& ASlotOf) {
  FSlots.clear();
  FBlobCount = 0;
  const Integer count = FieldDefs()->Count();
  FMaskSize = (count + 7) / 8;
  Integer offset = FMaskSize;
  for (Integer i = 0; i < count; ++i) {
    TFieldDef* def = FieldDefs()->Items(i);
    def->SetFieldNo(i + 1);
    TSlot slot = ASlotOf(def);
    slot.Offset = offset;
    slot.Type = def->DataType();
    if (slot.Blob) ++FBlobCount;
    FSlots.push_back(slot);
    offset += slot.Size;
  }
  FDataSize = offset;
}

// FMaskMarksNull decides what a set bit means: null when true, a value present when false. Field
// index 10 is bit 2 of byte 1.
bool TInMemoryDataSet::IsNullIn(const Byte* AData, Integer AFieldIndex) const {
  return ((AData[AFieldIndex / 8] & (1 << (AFieldIndex % 8))) != 0) == FMaskMarksNull;
}

void TInMemoryDataSet::SetNull(Byte* AData, Integer AFieldIndex, bool ANull) {
  Byte& b = AData[AFieldIndex / 8];
  if (ANull == FMaskMarksNull)
    b = static_cast<Byte>(b | (1 << (AFieldIndex % 8)));
  else
    b = static_cast<Byte>(b & ~(1 << (AFieldIndex % 8)));
}

// Fills whole mask bytes first, then only the used bits of a partial one. With 10 fields, one byte
// is filled and the mask for the second is (1 << 2) - 1 = 3.
void TInMemoryDataSet::SetAllNull(Byte* AData) {
  const auto count = static_cast<std::size_t>(FSlots.size());
  const Byte fill = FMaskMarksNull ? 0xFF : 0x00;
  std::memset(AData, fill, count / 8);
  // With a multiple of 8 fields there is no partial byte, and AData[count / 8] would already
  // belong to the first slot.
  if (count % 8 == 0) return;
  const auto last = static_cast<Byte>((1u << (count % 8)) - 1);
  Byte& b = AData[count / 8];
  b = static_cast<Byte>(FMaskMarksNull ? b | last : b & ~last);
}

TRecordBuffer TInMemoryDataSet::AllocRecordBuffer() {
  auto* buffer = new Byte[static_cast<std::size_t>(FDataSize + CalcFieldsSize() + kRecInfoSize)]();
  FBufferBlobs[buffer].assign(FSlots.size(), AnsiString());
  return buffer;
}

void TInMemoryDataSet::FreeRecordBuffer(TRecordBuffer& ABuffer) {
  if (!ABuffer) return;
  // The blob entry goes together with the buffer, since a later allocation may reuse the same
  // address and would otherwise find old contents.
  FBufferBlobs.erase(ABuffer);
  delete[] ABuffer;
  ABuffer = nullptr;
}

AnsiString& TInMemoryDataSet::BlobOf(TRecordBuffer ABuffer, Integer AFieldIndex) {
  std::vector<AnsiString>& blobs = FBufferBlobs[ABuffer];
  // Growing the vector can move its strings, so references obtained earlier for this buffer should
  // not be kept.
  if (blobs.size() < FSlots.size()) blobs.resize(FSlots.size());
  return blobs[static_cast<std::size_t>(AFieldIndex)];
}

// Replaces the mask, slots and blobs only. Calculated fields and the info area keep their previous
// contents.
void TInMemoryDataSet::CopyToBuffer(const Byte* AData, const std::vector<AnsiString>& ABlobs, TRecordBuffer ABuffer) {
  std::memcpy(ABuffer, AData, static_cast<std::size_t>(FDataSize));
  FBufferBlobs[ABuffer] = ABlobs;
}

void TInMemoryDataSet::ClearCalcFields(TRecordBuffer ABuffer) {
  if (CalcFieldsSize() > 0) std::memset(ABuffer + FDataSize, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

void TInMemoryDataSet::InternalInitRecord(TRecordBuffer ABuffer) {
  std::memset(ABuffer, 0, static_cast<std::size_t>(FDataSize));
  // Zeroed bytes mean null only when FMaskMarksNull is false, so the mask must be set after the
  // memset.
  SetAllNull(ABuffer);
  FBufferBlobs[ABuffer].assign(FSlots.size(), AnsiString());
}

// --- Cursor information and bookmarks ----------------------------------------------------------

std::uint32_t TInMemoryDataSet::BufferRowId(const Byte* ABuffer) const {
  std::uint32_t id;
  std::memcpy(&id, ABuffer + InfoOffset(), 4);
  return id;
}

void TInMemoryDataSet::SetBufferRowId(Byte* ABuffer, std::uint32_t AId) const {
  std::memcpy(ABuffer + InfoOffset(), &AId, 4);
}

// The bookmark is the same four bytes as the row id, which InternalSetToRecord loads straight into
// FCursor.
void TInMemoryDataSet::GetBookmarkData(TRecordBuffer ABuffer, void* AData) {
  std::memcpy(AData, ABuffer + InfoOffset(), 4);
}

void TInMemoryDataSet::SetBookmarkData(TRecordBuffer ABuffer, const void* AData) {
  std::memcpy(ABuffer + InfoOffset(), AData, 4);
}

TBookmarkFlag TInMemoryDataSet::GetBookmarkFlag(TRecordBuffer ABuffer) {
  Integer flag;
  std::memcpy(&flag, ABuffer + InfoOffset() + 4, 4);
  return static_cast<TBookmarkFlag>(flag);
}

void TInMemoryDataSet::SetBookmarkFlag(TRecordBuffer ABuffer, TBookmarkFlag AValue) {
  const Integer flag = AValue;
  std::memcpy(ABuffer + InfoOffset() + 4, &flag, 4);
}

void TInMemoryDataSet::InternalGotoBookmark(const void* ABookmark) { std::memcpy(&FCursor, ABookmark, 4); }

void TInMemoryDataSet::InternalSetToRecord(TRecordBuffer ABuffer) { GetBookmarkData(ABuffer, &FCursor); }

bool TInMemoryDataSet::BookmarkValid(const TBookmark& ABookmark) {
  const Integer index = BookmarkNumber(ABookmark);
  return index >= 0 && index < RowCount();
}

// As the platform's: the difference of the two positions where moves are
// quiet, else its sign.
Integer TInMemoryDataSet::CompareBookmarks(const TBookmark& A, const TBookmark& B) {
  return CompareNumberBookmarks(A, B, !FQuietMoves);
}

// --- The record protocol ----------------------------------------------------------------------

TGetResult TInMemoryDataSet::GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool) {
  // Rows that RecordAccepted turns away are skipped by stepping again in the same direction. The
  // calculated fields are filled before that test so it can use them.
  for (;;) {
    const TGetResult result = StepCursor(FCursor, RowCount(), AGetMode, FParkAtEnds);
    if (result != grOK) return result;
    FillBuffer(FCursor, ABuffer);
    SetBookmarkFlag(ABuffer, bfCurrent);
    GetCalcFields(ABuffer);
    if (RecordAccepted(ABuffer)) return grOK;
    // gmCurrent does not move, so repeating would test the same rejected row forever.
    if (AGetMode == gmCurrent) return grError;
  }
}

Integer TInMemoryDataSet::GetRecordCount() {
  CheckActive();
  return RowCount();
}

Integer TInMemoryDataSet::GetRecNo() {
  // A unidirectional dataset has no record numbers.
  if (IsUniDirectional()) return -1;
  // The cursor may stand on another row than the active record, so it is brought into line before
  // being read.
  UpdateCursorPos();
  if (State() == dsInsert || FCursor < 0 || RowCount() == 0) return 0;
  return FCursor + 1;
}

void TInMemoryDataSet::SetRecNo(Integer AValue) {
  CheckBiDirectional();
  CheckBrowseMode();
  // An out-of-range number is ignored before any scroll event fires.
  if (AValue < 1 || AValue > RowCount()) return;
  if (FQuietMoves) {
    FCursor = AValue - 1;
    Resync(TResyncMode{});
    return;
  }
  DoBeforeScroll();
  FCursor = AValue - 1;
  Resync(TResyncMode{rmCenter});
  DoAfterScroll();
}

// --- Opening and editing ---------------------------------------------------------------------

void TInMemoryDataSet::InternalInitFieldDefs() {
  if (FieldDefs()->Count() == 0) InitFieldDefsFromFields();
}

void TInMemoryDataSet::OpenFields() {
  // Definitions must exist before default fields are created from them, and the fields must exist
  // before binding. CloseFields undoes this in reverse.
  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);
}

void TInMemoryDataSet::CloseFields() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
}

void TInMemoryDataSet::InternalPost() {
  // Runs before anything is stored, so an exception raised here leaves the rows unchanged.
  TDataSet::InternalPost();
  if (State() == dsEdit)
    StoreEdited(ActiveBuffer());
  else
    InternalAddRecord(ActiveBuffer(), PostAppends(ActiveBuffer()));
}

void TInMemoryDataSet::InternalDelete() {
  if (FCursor < 0 || FCursor >= RowCount()) return;
  DeleteRow(FCursor);
  // Deleting the last of five rows moves the cursor from 4 to 3. Deleting the only row leaves -1,
  // which GetRecNo reports as 0.
  if (FCursor >= RowCount()) FCursor = RowCount() - 1;
}

// --- Field values -------------------------------------------------------------------------------

bool TInMemoryDataSet::GetFieldData(TField* AField, void* ABuffer) {
  TRecordBuffer buffer = GetActiveRecordBuffer();
  if (!buffer) return false;
  // Fields without a positive number have no slot; their values lie behind the slots, at
  // FDataSize.
  if (AField->FieldNo() <= 0) return GetCalcFieldData(AField, buffer + FDataSize, ABuffer);
  const Integer index = AField->FieldNo() - 1;
  if (index >= static_cast<Integer>(FSlots.size())) return false;
  return ReadSlot(buffer, index, AField, ABuffer);
}

void TInMemoryDataSet::SetFieldData(TField* AField, const void* ABuffer) {
  TRecordBuffer buffer = GetActiveRecordBuffer();
  if (!buffer) return;
  if (AField->FieldNo() > 0) {
    // Validation comes before the write, so a rejected value never reaches the buffer.
    if (State() == dsEdit || State() == dsInsert || State() == dsNewValue) AField->Validate(ABuffer);
    WriteSlot(buffer, AField->FieldNo() - 1, AField, ABuffer);
  } else {
    SetCalcFieldData(AField, buffer + FDataSize, ABuffer);
  }
  NotifyFieldChange(AField);
}

// Returns false for null. A null AValue just asks whether there is a value, and a blob field
// answers true without copying anything, as its contents are read through a stream.
bool TInMemoryDataSet::ReadSlot(const Byte* ABuffer, Integer AIndex, TField* AField, void* AValue) {
  if (IsNullIn(ABuffer, AIndex)) return false;
  const TSlot& slot = FSlots[static_cast<std::size_t>(AIndex)];
  if (AValue && !slot.Blob)
    std::memcpy(AValue, ABuffer + slot.Offset, static_cast<std::size_t>(std::min(AField->DataSize(), slot.Size)));
  return true;
}

// A null AValue clears the slot and any blob text as well as setting the mask. For a blob, a
// non-null AValue only marks the field as filled.
void TInMemoryDataSet::WriteSlot(TRecordBuffer ABuffer, Integer AIndex, TField* AField, const void* AValue) {
  const TSlot& slot = FSlots[static_cast<std::size_t>(AIndex)];
  if (AValue) {
    if (!slot.Blob)
      std::memcpy(ABuffer + slot.Offset, AValue, static_cast<std::size_t>(std::min(AField->DataSize(), slot.Size)));
    SetNull(ABuffer, AIndex, false);
  } else {
    std::memset(ABuffer + slot.Offset, 0, static_cast<std::size_t>(slot.Size));
    if (slot.Blob) BlobOf(ABuffer, AIndex).clear();
    SetNull(ABuffer, AIndex, true);
  }
}

TStream* TInMemoryDataSet::CreateBlobStream(TField* AField, TBlobStreamMode AMode) {
  if (AMode != bmRead && State() != dsEdit && State() != dsInsert)
    DatabaseErrorFmt(DbMsg::SNotEditing, {Name()}, this);
  TRecordBuffer buffer = GetActiveRecordBuffer();
  const Integer index = AField->FieldNo() - 1;
  std::function<AnsiString&()> blob;
  // The blob is looked up on each call instead of holding a reference, because reloading the
  // buffer can replace its strings. Without an active buffer the function stays empty.
  if (buffer) blob = [this, buffer, index]() -> AnsiString& { return BlobOf(buffer, index); };
  return new TBufferBlobStream(this, AField, AMode, FBlobWriteIsChange, blob,
                               [this, buffer, index](bool ANull) { SetNull(buffer, index, ANull); });
}

// --- Searching ------------------------------------------------------------------------------------

Integer TInMemoryDataSet::FindRow(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions,
                                  TRecordBuffer AInto) {
  std::vector<TField*> fields;
  std::vector<Variant> keys;
  // Returns a row position, or -1 when the keys cannot be resolved or nothing matches. FCursor is
  // not moved, and on success AInto still holds the matching row, which Lookup relies on.
  if (!LocateKeys(AKeyFields, AKeyValues, fields, keys)) return -1;
  for (Integer r = 0; r < RowCount(); ++r) {
    FillBuffer(r, AInto);
    if (FLocateAsShown) {
      SetBookmarkFlag(AInto, bfCurrent);
      GetCalcFields(AInto);
    }
    bool match = true;
    {
      // Points field reads at AInto while the keys are compared. The inner block ends this state
      // before RecordAccepted runs.
      TTempState state(this, dsFilter, FFilterBuffer, AInto);
      for (std::size_t k = 0; k < fields.size() && match; ++k)
        match = LocateKeyMatches(fields[k], keys[k], AOptions.Contains(loPartialKey), AOptions);
    }
    if (match && FLocateAsShown && Filtered()) match = RecordAccepted(AInto);
    if (match) return r;
  }
  return -1;
}

bool TInMemoryDataSet::Locate(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) {
  CheckBiDirectional();
  if (FQuietMoves)
    CheckActive();
  else
    CheckBrowseMode();
  TScratchBuffer temp(this);
  // The search precedes the scroll events, so a failed Locate fires none and leaves the cursor
  // where it was.
  const Integer found = FindRow(AKeyFields, AKeyValues, AOptions, temp.Get());
  if (found < 0) return false;
  if (FQuietMoves) {
    FCursor = found;
    Resync(TResyncMode{});
    return true;
  }
  DoBeforeScroll();
  FCursor = found;
  Resync(TResyncMode{rmCenter});
  DoAfterScroll();
  return true;
}

Variant TInMemoryDataSet::Lookup(const AnsiString& AKeyFields, const Variant& AKeyValues,
                                 const AnsiString& AResultFields) {
  CheckBiDirectional();
  CheckActive();
  TScratchBuffer temp(this);
  if (FindRow(AKeyFields, AKeyValues, TLocateOptions{}, temp.Get()) < 0) return Variant::Null();
  // When FLocateAsShown is set, FindRow has already calculated these fields.
  if (!FLocateAsShown) {
    SetBookmarkFlag(temp.Get(), bfCurrent);
    GetCalcFields(temp.Get());
  }
  // Makes FieldValues read from the scratch buffer, so the result comes from the found row while
  // the current record stays put.
  TTempState state(this, dsCalcFields, FCalcBuffer, temp.Get());
  return FieldValues(AResultFields);
}
