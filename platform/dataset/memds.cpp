// TMemDataset and its stream format.
//
// The stream, all integers 32-bit little-endian:
//   1, the field count, then per field: the name's length and bytes, the
//      size, the field type's ordinal, 1 when required (else 0);
//   with the data: 2, the byte count of the records, the records (mask,
//      field slots, eight bytes of cursor information each);
//   0 (the end, also without the data).
// After the end, a stream written here holds the memo and blob contents:
//   the text "VPBLOBS", then per record and blob field the length and bytes.
#include "platform/dataset/memds.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/rtl/sysutils.h"

// Keeps a table in memory as a list of records, each one the raw bytes of mask and slots plus its
// blob texts, and moves that table to and from streams and files. CreateTable fixes the slot
// layout from the field definitions and has to run before records are stored or the dataset opens.
// Opening loads the named file or creates an empty table, then binds the fields. Posts and deletes
// arrive from the base class, change the list and mark the file modified. Closing writes the file
// back when that mark is set.
VP_IMPLEMENT_CLASS_PUBLISHED(TMemDataset)
VP_IMPLEMENT_CLASS(MDSError)

namespace {

constexpr Integer kMarkerFields = 1;
constexpr Integer kMarkerData = 2;
constexpr Integer kMarkerEnd = 0;
// Written and compared without its terminating zero, so the tag takes seven bytes in the stream.
constexpr char kBlobsTag[] = "VPBLOBS";

// The error_code overload makes a missing path answer false instead of throwing; a directory gives
// false too.
bool FileExists(const AnsiString& AFileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(AFileName, error);
}

bool IsBlobType(TFieldType AType) { return AType == ftBlob || AType == ftMemo || AType == ftWideMemo; }

// The slot of a field type in a record (a blob's holds the platform's
// memory address and length); 0 for types the dataset does not keep.
Integer SlotSize(TFieldType AType, Integer ASize) {
  if (IsBlobType(AType)) return 16;
  if (AType == ftWord) return 4;
  // The negative answer for a type that is not kept becomes 0, which CreateTable refuses.
  return std::max(TInMemoryDataSet::ValueSize(AType, ASize), 0);
}

// The four bytes go out as they lie in memory, so the little-endian format comes from a
// little-endian machine; nothing is swapped.
void WriteInt(TStream* S, Integer V) { S->WriteBuffer(&V, 4); }
Integer ReadInt(TStream* S) {
  Integer v;
  S->ReadBuffer(&v, 4);
  return v;
}

}  // namespace

TMemDataset::TMemDataset(TComponent* AOwner) : TInMemoryDataSet(AOwner) { FQuietMoves = true; }

void TMemDataset::Publish(TPublisher& P) {
  P.UnitName("memds");
  P.Property("FileName", &TMemDataset::FileName, &TMemDataset::SetFileName);
  P.Property("Filtered", &TDataSet::Filtered, &TDataSet::SetFilteredValue).Default(false);
  P.Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false);
  P.Property("FieldDefs", &TDataSet::FieldDefs, &TDataSet::SetFieldDefs);
  PublishScrollEvents(P);
  P.Field("OnDeleteError", &TDataSet::OnDeleteError);
  P.Field("OnEditError", &TDataSet::OnEditError);
  P.Field("OnNewRecord", &TDataSet::OnNewRecord);
  P.Field("OnPostError", &TDataSet::OnPostError);
  P.Field("OnFilterRecord", &TDataSet::OnFilterRecord);
}

// --- The table ------------------------------------------------------------------------------

void TMemDataset::CreateTable() {
  // A new layout changes the record size and the slot offsets, so it must not happen while buffers
  // of an open dataset use the old ones.
  CheckInactive();
  if (FieldDefs()->Count() == 0) InitFieldDefsFromFields();
  FRecords.clear();
  // The slot size is chosen per definition: a word field and a memo, for example, get slots of 4
  // and 16 bytes.
  LayOutSlots([this](TFieldDef* ADef) {
    const Integer size = SlotSize(ADef->DataType(), ADef->Size());
    if (size <= 0) RaiseNew<MDSError>(Format("Fieldtype of Field \"%s\" not supported.", {ADef->Name()}));
    TSlot slot;
    slot.Size = size;
    slot.Blob = IsBlobType(ADef->DataType());
    return slot;
  });
  FCursor = -1;
  // Set last: when an unsupported type raises above, a table that did not exist before still
  // counts as not created.
  FTableIsCreated = true;
}

void TMemDataset::CheckCreated() const {
  if (!FTableIsCreated) DatabaseError(DbMsg::SInactiveDataset);
}

void TMemDataset::Clear(bool AClearDefs) {
  // Closing comes first because it may save the file; with the records already cleared, an empty
  // table would be written.
  Close();
  FRecords.clear();
  FCursor = -1;
  // Without AClearDefs the table stays created, so the next open shows it empty and does not load
  // the file again.
  if (AClearDefs) {
    Fields()->Clear();
    FieldDefs()->Clear();
    FSlots.clear();
    FTableIsCreated = false;
  }
}

// --- Records --------------------------------------------------------------------------------

void TMemDataset::FillBuffer(Integer APosition, TRecordBuffer ABuffer) {
  const TRecord& rec = FRecords[static_cast<std::size_t>(APosition)];
  CopyToBuffer(rec.Data.data(), rec.Blobs, ABuffer);
  // The bookmark is the row's position in the list. APosition must be from 0 to RowCount() - 1; it
  // is not checked here.
  SetBookmarkData(ABuffer, &APosition);
}

void TMemDataset::WriteRecord(TRecord& ARecord, TRecordBuffer ABuffer) {
  // Copies the mask and slots only; the calculated fields and cursor information that follow them
  // in the buffer are not part of a stored record.
  ARecord.Data.assign(ABuffer, ABuffer + FDataSize);
  ARecord.Blobs = BufferBlobs(ABuffer);
}

// Picks the buffer that field access works on in the current state. The result is nil while
// browsing an empty dataset and in the states not listed, so callers must test it.
TRecordBuffer TMemDataset::GetActiveRecordBuffer() {
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return FFilterBuffer;
    case dsEdit:
    case dsInsert: return ActiveBuffer();
    default: return nullptr;
  }
}

// --- Opening and editing -----------------------------------------------------------------------

void TMemDataset::InternalOpen() {
  // A table that already exists is not loaded over, so records survive closing and reopening.
  if (!FFileName.empty() && FileExists(FFileName) && !FTableIsCreated) {
    LoadFromFile(FFileName);
    // LoadFromStream can return before it resets the mark, for instance when there are no blob
    // contents; without this, merely opening could make the close rewrite the file.
    FFileModified = false;
  }
  if (!FTableIsCreated) CreateTable();
  OpenFields();
  FCursor = -1;
  FIsOpen = true;
}

void TMemDataset::InternalClose() {
  // Without a file name the changes stay in memory and the mark stays set. SaveToStream resets it
  // after a save with data.
  if (FFileModified && !FFileName.empty()) SaveToFile(FFileName, true);
  CloseFields();
  FIsOpen = false;
}

// The append flag is ignored: with three records held, the new one gets position 3 and the cursor
// moves there.
void TMemDataset::InternalAddRecord(TRecordBuffer ABuffer, bool) {
  TRecord rec;
  WriteRecord(rec, ABuffer);
  FRecords.push_back(std::move(rec));
  FCursor = static_cast<Integer>(FRecords.size()) - 1;
  FFileModified = true;
}

void TMemDataset::StoreEdited(TRecordBuffer ABuffer) {
  // The cursor must stand on a row, since its position is used as the index unchecked.
  WriteRecord(FRecords[static_cast<std::size_t>(FCursor)], ABuffer);
  FFileModified = true;
}

void TMemDataset::DeleteRow(Integer APosition) {
  // Later rows move down by one: after row 2 is deleted, position 5 names what was row 6, and so
  // does a bookmark holding 5.
  FRecords.erase(FRecords.begin() + APosition);
  FFileModified = true;
}

// --- Streams ---------------------------------------------------------------------------------------

void TMemDataset::WriteFieldDefs(TStream* AStream) {
  WriteInt(AStream, kMarkerFields);
  WriteInt(AStream, FieldDefs()->Count());
  for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
    TFieldDef* def = FieldDefs()->Items(i);
    WriteInt(AStream, static_cast<Integer>(def->Name().size()));
    AStream->WriteBuffer(def->Name().data(), static_cast<Int64>(def->Name().size()));
    WriteInt(AStream, def->Size());
    // The type is stored as its ordinal, so reordering the field types would change the meaning of
    // existing files.
    WriteInt(AStream, def->DataType());
    WriteInt(AStream, def->Required() ? 1 : 0);
  }
}

void TMemDataset::SaveToStream(TStream* AStream, bool ASaveData) {
  if (!FTableIsCreated) CreateTable();
  // Posts a pending edit first, so that the list written below includes it.
  if (State() == dsEdit || State() == dsInsert) CheckBrowseMode();
  WriteFieldDefs(AStream);
  // Saving the structure alone leaves the modified mark as it was, because the records are still
  // unsaved.
  if (!ASaveData) {
    WriteInt(AStream, kMarkerEnd);
    return;
  }
  WriteInt(AStream, kMarkerData);
  WriteInt(AStream, DataSize());
  // With 21 bytes of mask and slots a record takes 29 bytes in the stream, and three records give
  // the byte count 87.
  const Integer recordSize = FDataSize + kRecInfoSize;
  std::vector<Byte> data(static_cast<std::size_t>(recordSize));
  for (std::size_t r = 0; r < FRecords.size(); ++r) {
    std::memcpy(data.data(), FRecords[r].Data.data(), static_cast<std::size_t>(FDataSize));
    // The memory of blobs is the platform's address and length: none here.
    for (const TSlot& slot : FSlots)
      if (slot.Blob) std::memset(data.data() + slot.Offset, 0, static_cast<std::size_t>(slot.Size));
    const Integer index = static_cast<Integer>(r);
    const Integer flag = bfCurrent;
    std::memcpy(data.data() + FDataSize, &index, 4);
    std::memcpy(data.data() + FDataSize + 4, &flag, 4);
    AStream->WriteBuffer(data.data(), recordSize);
  }
  WriteInt(AStream, kMarkerEnd);
  if (FBlobCount > 0) {
    AStream->WriteBuffer(kBlobsTag, sizeof kBlobsTag - 1);
    for (const TRecord& rec : FRecords)
      for (std::size_t i = 0; i < FSlots.size(); ++i) {
        if (!FSlots[i].Blob) continue;
        // A record with a shorter blob list still writes a zero length. The reader expects one
        // entry per record and blob field, so three records with two blob fields need six.
        const AnsiString& blob = i < rec.Blobs.size() ? rec.Blobs[i] : AnsiString();
        WriteInt(AStream, static_cast<Integer>(blob.size()));
        if (!blob.empty()) AStream->WriteBuffer(blob.data(), static_cast<Int64>(blob.size()));
      }
  }
  FFileModified = false;
}

void TMemDataset::SaveToFile(const AnsiString& AFileName, bool ASaveData) {
  TOwned<TFileStream> file(new TFileStream(AFileName, fmCreate));
  SaveToStream(file.get(), ASaveData);
}

void TMemDataset::ReadFieldDefs(TStream* AStream) {
  // Marker and count are checked before the old definitions are cleared, so a stream that fails
  // here leaves them in place.
  if (ReadInt(AStream) != kMarkerFields) RaiseNew<MDSError>("Wrong field definitions marker in stream.");
  const Integer count = ReadInt(AStream);
  if (count < 0 || count > 65535) RaiseNew<MDSError>("Wrong field definitions marker in stream.");
  FieldDefs()->Clear();
  for (Integer i = 0; i < count; ++i) {
    const Integer length = ReadInt(AStream);
    // Checked before the name is allocated, so a damaged length cannot ask for a huge string.
    if (length < 0 || length > 4096) RaiseNew<MDSError>("Wrong field definitions marker in stream.");
    AnsiString name(static_cast<std::size_t>(length), '\0');
    if (length > 0) AStream->ReadBuffer(name.data(), length);
    const Integer size = ReadInt(AStream);
    const Integer type = ReadInt(AStream);
    const Integer required = ReadInt(AStream);
    // The ordinal must lie in the range of the field types before it is cast to one below.
    if (type < ftUnknown || type > ftWideMemo || size < 0 || size > 65535)
      RaiseNew<MDSError>("Wrong field definitions marker in stream.");
    TFieldDef* def = FieldDefs()->Add(name, static_cast<TFieldType>(type), 0, required != 0);
    def->SetSize(size);
  }
}

void TMemDataset::LoadFromStream(TStream* AStream) {
  // Closing first may save pending changes to the current file, while the old layout and records
  // are still there.
  Close();
  ReadFieldDefs(AStream);
  // Cleared before CreateTable, which would otherwise build definitions from the old fields when
  // the stream has none.
  Fields()->Clear();
  CreateTable();
  if (AStream->Position() >= AStream->Size()) return;
  // A stream saved without data has the end marker here; the table then stays empty.
  if (ReadInt(AStream) != kMarkerData) return;
  const Integer bytes = ReadInt(AStream);
  // Each record carries the cursor information after its data.
  const Integer recordSize = FDataSize + kRecInfoSize;
  // The byte count must be whole records that fit in the rest of the stream: at 29 bytes each, 87
  // gives three records and 90 is refused. This also bounds the resize below.
  if (bytes < 0 || bytes % recordSize != 0 || bytes > AStream->Size() - AStream->Position())
    RaiseNew<MDSError>("Wrong data stream marker in stream.");
  const Integer count = bytes / recordSize;
  FRecords.resize(static_cast<std::size_t>(count));
  std::vector<Byte> stored(static_cast<std::size_t>(recordSize));
  for (TRecord& rec : FRecords) {
    AStream->ReadBuffer(stored.data(), recordSize);
    rec.Data.assign(stored.begin(), stored.begin() + FDataSize);
    // The list has an entry for every field, not just the blobs, so a field's index finds its text
    // directly.
    rec.Blobs.assign(FSlots.size(), AnsiString());
    for (const TSlot& slot : FSlots)
      if (slot.Blob) std::memset(rec.Data.data() + slot.Offset, 0, static_cast<std::size_t>(slot.Size));
  }
  // The end marker, then this system's block of blob contents, if any.
  if (AStream->Size() - AStream->Position() < 4) return;
  ReadInt(AStream);
  char tag[sizeof kBlobsTag - 1];
  // Read is used because a stream ending here is no error: without the tag the records keep their
  // empty blob texts.
  if (FBlobCount == 0 || AStream->Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, kBlobsTag, sizeof tag) != 0)
    return;
  // Records outside, fields inside: the same order as in SaveToStream, since the entries carry no
  // field or record number.
  for (TRecord& rec : FRecords)
    for (std::size_t i = 0; i < FSlots.size(); ++i) {
      if (!FSlots[i].Blob) continue;
      const Integer length = ReadInt(AStream);
      if (length < 0 || length > AStream->Size() - AStream->Position())
        RaiseNew<MDSError>("Wrong data stream marker in stream.");
      rec.Blobs[i].assign(static_cast<std::size_t>(length), '\0');
      if (length > 0) AStream->ReadBuffer(rec.Blobs[i].data(), length);
      // The mask already tells whether the blob has a value.
    }
  FFileModified = false;
}

void TMemDataset::LoadFromFile(const AnsiString& AFileName) {
  TOwned<TFileStream> file(new TFileStream(AFileName, fmOpenRead | fmShareDenyWrite));
  LoadFromStream(file.get());
}

void TMemDataset::CopyFromDataset(TDataSet* ADataSet, bool ACopyData) {
  Clear(true);
  ADataSet->FieldDefs()->Update();
  for (Integer i = 0; i < ADataSet->FieldCount(); ++i) {
    TField* f = ADataSet->Fields()->Fields(i);
    // Calculated and lookup fields hold no stored data and get no column in the copy.
    if (f->FieldKind() != fkData) continue;
    TFieldType type = f->DataType();
    Integer size = f->Size();
    // An auto-increment column becomes a plain integer one, which takes the source's numbers as
    // they are.
    if (type == ftAutoInc) type = ftInteger;
    FieldDefs()->Add(f->FieldName(), type, size, f->Required());
  }
  CreateTable();
  // The table already exists, so this open does not load a file set in FileName.
  Open();
  if (!ACopyData) return;
  ADataSet->DisableControls();
  try {
    TBookmark mark = ADataSet->GetBookmark();
    ADataSet->First();
    while (!ADataSet->Eof()) {
      Append();
      for (Integer i = 0; i < FieldCount(); ++i) {
        TField* dst = Fields()->Fields(i);
        // Matched by name, because skipped fields make the positions in the two datasets differ.
        TField* src = ADataSet->FieldByName(dst->FieldName());
        // Tested first so that Null stays Null and does not become an empty text or a zero.
        if (src->IsNull())
          dst->Clear();
        else if (dst->IsBlob())
          dst->SetAsString(src->AsString());
        else
          dst->SetAsVariant(src->AsVariant());
      }
      Post();
      ADataSet->Next();
    }
    // Puts the source back on the row it had before the copy; an empty bookmark means there was
    // none to return to.
    if (!mark.empty()) ADataSet->GotoBookmark(mark);
  } catch (...) {
    // The controls are enabled again on the failing path too, to balance the DisableControls
    // above.
    ADataSet->EnableControls();
    throw;
  }
  ADataSet->EnableControls();
  // The appends left the cursor on the last copied record.
  First();
}
