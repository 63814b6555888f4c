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

#include <cstring>
#include <filesystem>

#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TMemDataset)
VP_IMPLEMENT_CLASS(MDSError)

namespace {

constexpr Integer kMarkerFields = 1;
constexpr Integer kMarkerData = 2;
constexpr Integer kMarkerEnd = 0;
constexpr char kBlobsTag[] = "VPBLOBS";

// The slot of a field type in a record; 0 for types the dataset does not keep.
Integer SlotSize(TFieldType AType, Integer ASize) {
  switch (AType) {
    case ftString:
    case ftFixedChar: return ASize + 1;
    case ftSmallint:
    case ftBoolean: return 2;
    case ftInteger:
    case ftWord:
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
    case ftBlob:
    case ftMemo:
    case ftWideMemo: return 16;
    case ftWideString:
    case ftFixedWideChar: return (ASize + 1) * 2;
    case ftGuid: return 39;
    default: return 0;
  }
}

bool FileExists(const AnsiString& AFileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(AFileName, error);
}

bool IsBlobType(TFieldType AType) { return AType == ftBlob || AType == ftMemo || AType == ftWideMemo; }

void WriteInt(TStream* S, Integer V) { S->WriteBuffer(&V, 4); }
Integer ReadInt(TStream* S) {
  Integer v;
  S->ReadBuffer(&v, 4);
  return v;
}

}  // namespace

TMemDataset::TMemDataset(TComponent* AOwner) : TDataSet(AOwner) { SetBookmarkSize(sizeof(Integer)); }

void TMemDataset::BeforeDestruction() {
  try {
    SetActive(false);
  } catch (...) {
  }
  inherited::BeforeDestruction();
}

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
  CheckInactive();
  if (FieldDefs()->Count() == 0) InitFieldDefsFromFields();
  FSlots.clear();
  FRecords.clear();
  FBlobCount = 0;
  const Integer count = FieldDefs()->Count();
  FMaskSize = (count + 7) / 8;
  Integer offset = FMaskSize;
  for (Integer i = 0; i < count; ++i) {
    TFieldDef* def = FieldDefs()->Items(i);
    def->SetFieldNo(i + 1);
    const Integer size = SlotSize(def->DataType(), def->Size());
    if (size <= 0) RaiseNew<MDSError>(Format("Fieldtype of Field \"%s\" not supported.", {def->Name()}));
    TSlot slot;
    slot.Offset = offset;
    slot.Size = size;
    slot.Blob = IsBlobType(def->DataType());
    if (slot.Blob) ++FBlobCount;
    FSlots.push_back(slot);
    offset += size;
  }
  FRecordSize = offset + kRecInfoSize;
  FCurrRecNo = -1;
  FTableIsCreated = true;
}

void TMemDataset::CheckCreated() const {
  if (!FTableIsCreated) DatabaseError(DbMsg::SInactiveDataset);
}

void TMemDataset::Clear(bool AClearDefs) {
  Close();
  FRecords.clear();
  FCurrRecNo = -1;
  if (AClearDefs) {
    Fields()->Clear();
    FieldDefs()->Clear();
    FSlots.clear();
    FTableIsCreated = false;
  }
}

bool TMemDataset::IsNullIn(const Byte* AData, Integer AFieldIndex) const {
  return (AData[AFieldIndex / 8] & (1 << (AFieldIndex % 8))) == 0;
}

void TMemDataset::SetNull(TRecordBuffer ABuffer, Integer AFieldIndex, bool ANull) {
  Byte& b = ABuffer[AFieldIndex / 8];
  if (ANull)
    b = static_cast<Byte>(b & ~(1 << (AFieldIndex % 8)));
  else
    b = static_cast<Byte>(b | (1 << (AFieldIndex % 8)));
}

// --- Buffers --------------------------------------------------------------------------------

TRecordBuffer TMemDataset::AllocRecordBuffer() {
  const auto size = static_cast<std::size_t>(FRecordSize + CalcFieldsSize());
  auto* buffer = new Byte[size]();
  FBufferBlobs[buffer].assign(FSlots.size(), AnsiString());
  return buffer;
}

void TMemDataset::FreeRecordBuffer(TRecordBuffer& ABuffer) {
  if (!ABuffer) return;
  FBufferBlobs.erase(ABuffer);
  delete[] ABuffer;
  ABuffer = nullptr;
}

AnsiString& TMemDataset::BlobOf(TRecordBuffer ABuffer, TField* AField) {
  std::vector<AnsiString>& blobs = FBufferBlobs[ABuffer];
  const auto index = static_cast<std::size_t>(AField->FieldNo() - 1);
  if (blobs.size() <= index) blobs.resize(FSlots.size());
  return blobs[index];
}

void TMemDataset::GetBookmarkData(TRecordBuffer ABuffer, void* AData) {
  std::memcpy(AData, ABuffer + FRecordSize - kRecInfoSize, 4);
}

void TMemDataset::SetBookmarkData(TRecordBuffer ABuffer, const void* AData) {
  std::memcpy(ABuffer + FRecordSize - kRecInfoSize, AData, 4);
}

TBookmarkFlag TMemDataset::GetBookmarkFlag(TRecordBuffer ABuffer) {
  Integer flag;
  std::memcpy(&flag, ABuffer + FRecordSize - kRecInfoSize + 4, 4);
  return static_cast<TBookmarkFlag>(flag);
}

void TMemDataset::SetBookmarkFlag(TRecordBuffer ABuffer, TBookmarkFlag AValue) {
  const Integer flag = AValue;
  std::memcpy(ABuffer + FRecordSize - kRecInfoSize + 4, &flag, 4);
}

void TMemDataset::ClearCalcFields(TRecordBuffer ABuffer) {
  if (CalcFieldsSize() > 0) std::memset(ABuffer + FRecordSize, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

void TMemDataset::ReadRecord(Integer AIndex, TRecordBuffer ABuffer) {
  const TRecord& rec = FRecords[static_cast<std::size_t>(AIndex)];
  std::memcpy(ABuffer, rec.Data.data(), static_cast<std::size_t>(FRecordSize - kRecInfoSize));
  FBufferBlobs[ABuffer] = rec.Blobs;
}

void TMemDataset::WriteRecord(TRecord& ARecord, TRecordBuffer ABuffer) {
  ARecord.Data.assign(ABuffer, ABuffer + FRecordSize);
  ARecord.Blobs = FBufferBlobs[ABuffer];
}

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

// --- The record protocol ----------------------------------------------------------------------

TGetResult TMemDataset::GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool) {
  for (;;) {
    const TGetResult result = StepCursor(FCurrRecNo, static_cast<Integer>(FRecords.size()), AGetMode, false);
    if (result != grOK) return result;
    ReadRecord(FCurrRecNo, ABuffer);
    SetBookmarkData(ABuffer, &FCurrRecNo);
    SetBookmarkFlag(ABuffer, bfCurrent);
    GetCalcFields(ABuffer);
    const bool accepted = !Filtered() || FilterRecordEvent(ABuffer);
    if (accepted) return grOK;
    if (AGetMode == gmCurrent) return grError;
  }
}

Integer TMemDataset::GetRecordCount() {
  CheckActive();
  return static_cast<Integer>(FRecords.size());
}

Integer TMemDataset::GetRecNo() {
  UpdateCursorPos();
  if (FCurrRecNo < 0 || FRecords.empty() || State() == dsInsert) return 0;
  return FCurrRecNo + 1;
}

void TMemDataset::SetRecNo(Integer AValue) {
  CheckBrowseMode();
  if (AValue < 1 || AValue > static_cast<Integer>(FRecords.size())) return;
  FCurrRecNo = AValue - 1;
  Resync(TResyncMode{});
}

void TMemDataset::InternalGotoBookmark(const void* ABookmark) { std::memcpy(&FCurrRecNo, ABookmark, 4); }

void TMemDataset::InternalSetToRecord(TRecordBuffer ABuffer) { GetBookmarkData(ABuffer, &FCurrRecNo); }

bool TMemDataset::BookmarkValid(const TBookmark& ABookmark) {
  const Integer index = BookmarkNumber(ABookmark);
  return index >= 0 && index < static_cast<Integer>(FRecords.size());
}

// As the platform's, the difference of the two record numbers.
Integer TMemDataset::CompareBookmarks(const TBookmark& A, const TBookmark& B) {
  return CompareNumberBookmarks(A, B, false);
}

// --- Opening and editing -----------------------------------------------------------------------

void TMemDataset::InternalInitFieldDefs() {
  if (FieldDefs()->Count() == 0) InitFieldDefsFromFields();
}

void TMemDataset::InternalOpen() {
  if (!FFileName.empty() && FileExists(FFileName) && !FTableIsCreated) {
    LoadFromFile(FFileName);
    FFileModified = false;
  }
  if (!FTableIsCreated) CreateTable();
  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  FCurrRecNo = -1;
  FIsOpen = true;
}

void TMemDataset::InternalClose() {
  if (FFileModified && !FFileName.empty()) SaveToFile(FFileName, true);
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FIsOpen = false;
}

void TMemDataset::InternalInitRecord(TRecordBuffer ABuffer) {
  std::memset(ABuffer, 0, static_cast<std::size_t>(FRecordSize - kRecInfoSize));
  std::vector<AnsiString>& blobs = FBufferBlobs[ABuffer];
  blobs.assign(FSlots.size(), AnsiString());
}

void TMemDataset::InternalAddRecord(TRecordBuffer ABuffer, bool) {
  TRecord rec;
  WriteRecord(rec, ABuffer);
  FRecords.push_back(std::move(rec));
  FCurrRecNo = static_cast<Integer>(FRecords.size()) - 1;
  FFileModified = true;
}

void TMemDataset::InternalPost() {
  TDataSet::InternalPost();
  if (State() == dsEdit) {
    WriteRecord(FRecords[static_cast<std::size_t>(FCurrRecNo)], ActiveBuffer());
    FFileModified = true;
  } else {
    InternalAddRecord(ActiveBuffer(), true);
  }
}

void TMemDataset::InternalDelete() {
  if (FCurrRecNo < 0 || FCurrRecNo >= static_cast<Integer>(FRecords.size())) return;
  FRecords.erase(FRecords.begin() + FCurrRecNo);
  if (FCurrRecNo >= static_cast<Integer>(FRecords.size())) FCurrRecNo = static_cast<Integer>(FRecords.size()) - 1;
  FFileModified = true;
}

// --- Field values -------------------------------------------------------------------------------

Integer TMemDataset::FieldIndexOf(TField* AField) const { return AField->FieldNo() - 1; }

bool TMemDataset::GetFieldData(TField* AField, void* ABuffer) {
  TRecordBuffer buffer = GetActiveRecordBuffer();
  if (!buffer) return false;
  if (AField->FieldNo() <= 0) return GetCalcFieldData(AField, buffer + FRecordSize, ABuffer);
  const Integer index = FieldIndexOf(AField);
  if (index >= static_cast<Integer>(FSlots.size()) || IsNullIn(buffer, index)) return false;
  if (ABuffer && !FSlots[static_cast<std::size_t>(index)].Blob)
    std::memcpy(ABuffer, buffer + FSlots[static_cast<std::size_t>(index)].Offset,
                static_cast<std::size_t>(std::min(AField->DataSize(), FSlots[static_cast<std::size_t>(index)].Size)));
  return true;
}

void TMemDataset::SetFieldData(TField* AField, const void* ABuffer) {
  TRecordBuffer buffer = GetActiveRecordBuffer();
  if (!buffer) return;
  if (AField->FieldNo() > 0) {
    const Integer index = FieldIndexOf(AField);
    if (State() == dsEdit || State() == dsInsert || State() == dsNewValue) AField->Validate(ABuffer);
    const TSlot& slot = FSlots[static_cast<std::size_t>(index)];
    if (ABuffer) {
      std::memcpy(buffer + slot.Offset, ABuffer, static_cast<std::size_t>(std::min(AField->DataSize(), slot.Size)));
      SetNull(buffer, index, false);
    } else {
      std::memset(buffer + slot.Offset, 0, static_cast<std::size_t>(slot.Size));
      if (slot.Blob) BlobOf(buffer, AField).clear();
      SetNull(buffer, index, true);
    }
  } else {
    SetCalcFieldData(AField, buffer + FRecordSize, ABuffer);
  }
  NotifyFieldChange(AField);
}

TStream* TMemDataset::CreateBlobStream(TField* AField, TBlobStreamMode AMode) {
  if (AMode != bmRead && State() != dsEdit && State() != dsInsert)
    DatabaseErrorFmt(DbMsg::SNotEditing, {Name()}, this);
  TRecordBuffer buffer = GetActiveRecordBuffer();
  std::function<AnsiString&()> blob;
  if (buffer) blob = [this, buffer, AField]() -> AnsiString& { return BlobOf(buffer, AField); };
  return new TBufferBlobStream(this, AField, AMode, false, blob,
                               [this, buffer, AField](bool ANull) { SetNull(buffer, AField->FieldNo() - 1, ANull); });
}

// --- Searching ------------------------------------------------------------------------------------

Integer TMemDataset::FindRecord(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions,
                                TRecordBuffer AInto) {
  std::vector<TField*> fields;
  std::vector<Variant> keys;
  if (!LocateKeys(AKeyFields, AKeyValues, fields, keys)) return -1;
  TTempState state(this, dsFilter, FFilterBuffer, AInto);
  for (Integer r = 0; r < static_cast<Integer>(FRecords.size()); ++r) {
    ReadRecord(r, AInto);
    bool match = true;
    for (std::size_t k = 0; k < fields.size() && match; ++k)
      match = LocateKeyMatches(fields[k], keys[k], AOptions.Contains(loPartialKey), AOptions);
    if (match) return r;
  }
  return -1;
}

bool TMemDataset::Locate(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) {
  CheckActive();
  TScratchBuffer temp(this);
  const Integer found = FindRecord(AKeyFields, AKeyValues, AOptions, temp.Get());
  if (found < 0) return false;
  FCurrRecNo = found;
  Resync(TResyncMode{});
  return true;
}

Variant TMemDataset::Lookup(const AnsiString& AKeyFields, const Variant& AKeyValues, const AnsiString& AResultFields) {
  CheckActive();
  TScratchBuffer temp(this);
  const Integer found = FindRecord(AKeyFields, AKeyValues, TLocateOptions{}, temp.Get());
  if (found < 0) return Variant::Null();
  SetBookmarkData(temp.Get(), &found);
  SetBookmarkFlag(temp.Get(), bfCurrent);
  GetCalcFields(temp.Get());
  TTempState state(this, dsCalcFields, FCalcBuffer, temp.Get());
  return FieldValues(AResultFields);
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
    WriteInt(AStream, def->DataType());
    WriteInt(AStream, def->Required() ? 1 : 0);
  }
}

void TMemDataset::SaveToStream(TStream* AStream, bool ASaveData) {
  if (!FTableIsCreated) CreateTable();
  if (State() == dsEdit || State() == dsInsert) CheckBrowseMode();
  WriteFieldDefs(AStream);
  if (!ASaveData) {
    WriteInt(AStream, kMarkerEnd);
    return;
  }
  WriteInt(AStream, kMarkerData);
  WriteInt(AStream, DataSize());
  std::vector<Byte> data(static_cast<std::size_t>(FRecordSize));
  for (std::size_t r = 0; r < FRecords.size(); ++r) {
    std::memcpy(data.data(), FRecords[r].Data.data(), data.size());
    // The memory of blobs is the platform's address and length: none here.
    for (const TSlot& slot : FSlots)
      if (slot.Blob) std::memset(data.data() + slot.Offset, 0, static_cast<std::size_t>(slot.Size));
    const Integer index = static_cast<Integer>(r);
    const Integer flag = bfCurrent;
    std::memcpy(data.data() + FRecordSize - kRecInfoSize, &index, 4);
    std::memcpy(data.data() + FRecordSize - kRecInfoSize + 4, &flag, 4);
    AStream->WriteBuffer(data.data(), FRecordSize);
  }
  WriteInt(AStream, kMarkerEnd);
  if (FBlobCount > 0) {
    AStream->WriteBuffer(kBlobsTag, sizeof kBlobsTag - 1);
    for (const TRecord& rec : FRecords)
      for (std::size_t i = 0; i < FSlots.size(); ++i) {
        if (!FSlots[i].Blob) continue;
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
  if (ReadInt(AStream) != kMarkerFields) RaiseNew<MDSError>("Wrong field definitions marker in stream.");
  const Integer count = ReadInt(AStream);
  if (count < 0 || count > 65535) RaiseNew<MDSError>("Wrong field definitions marker in stream.");
  FieldDefs()->Clear();
  for (Integer i = 0; i < count; ++i) {
    const Integer length = ReadInt(AStream);
    if (length < 0 || length > 4096) RaiseNew<MDSError>("Wrong field definitions marker in stream.");
    AnsiString name(static_cast<std::size_t>(length), '\0');
    if (length > 0) AStream->ReadBuffer(name.data(), length);
    const Integer size = ReadInt(AStream);
    const Integer type = ReadInt(AStream);
    const Integer required = ReadInt(AStream);
    if (type < ftUnknown || type > ftWideMemo || size < 0 || size > 65535)
      RaiseNew<MDSError>("Wrong field definitions marker in stream.");
    TFieldDef* def = FieldDefs()->Add(name, static_cast<TFieldType>(type), 0, required != 0);
    def->SetSize(size);
  }
}

void TMemDataset::LoadFromStream(TStream* AStream) {
  Close();
  ReadFieldDefs(AStream);
  Fields()->Clear();
  CreateTable();
  if (AStream->Position() >= AStream->Size()) return;
  if (ReadInt(AStream) != kMarkerData) return;
  const Integer bytes = ReadInt(AStream);
  if (bytes < 0 || FRecordSize <= 0 || bytes % FRecordSize != 0 || bytes > AStream->Size() - AStream->Position())
    RaiseNew<MDSError>("Wrong data stream marker in stream.");
  const Integer count = bytes / FRecordSize;
  FRecords.resize(static_cast<std::size_t>(count));
  for (TRecord& rec : FRecords) {
    rec.Data.resize(static_cast<std::size_t>(FRecordSize));
    AStream->ReadBuffer(rec.Data.data(), FRecordSize);
    rec.Blobs.assign(FSlots.size(), AnsiString());
    for (const TSlot& slot : FSlots)
      if (slot.Blob) std::memset(rec.Data.data() + slot.Offset, 0, static_cast<std::size_t>(slot.Size));
  }
  // The end marker, then this system's block of blob contents, if any.
  if (AStream->Size() - AStream->Position() < 4) return;
  ReadInt(AStream);
  char tag[sizeof kBlobsTag - 1];
  if (FBlobCount == 0 || AStream->Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, kBlobsTag, sizeof tag) != 0)
    return;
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
    if (f->FieldKind() != fkData) continue;
    TFieldType type = f->DataType();
    Integer size = f->Size();
    if (type == ftAutoInc) type = ftInteger;
    FieldDefs()->Add(f->FieldName(), type, size, f->Required());
  }
  CreateTable();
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
        TField* src = ADataSet->FieldByName(dst->FieldName());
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
    if (!mark.empty()) ADataSet->GotoBookmark(mark);
  } catch (...) {
    ADataSet->EnableControls();
    throw;
  }
  ADataSet->EnableControls();
  First();
}
