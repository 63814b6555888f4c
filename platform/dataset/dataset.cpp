// TDataSet: states, the ring of record buffers and the record protocol,
// navigation, editing, bookmarks, events and the data sources' notices.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dataset/db.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TDataSet)
VP_IMPLEMENT_CLASS(TDataSetExpression)
VP_IMPLEMENT_CLASS(EUpdateError)
VP_IMPLEMENT_CLASS(TBufferBlobStream)

namespace {

// The platform's ring holds at least this many records.
constexpr Integer kDefaultBufferCount = 10;

bool IsEditState(TDataSetState AState) { return AState == dsEdit || AState == dsInsert; }

}  // namespace

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFieldList(new TFields(this)), FFieldDefs(new TFieldDefs(this)) {}

void TDataSet::BeforeDestruction() {
  try {
    SetActive(false);
  } catch (...) {
    // A dataset being freed closes as far as it can.
  }
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
  FreeBuffers();
  FFieldList->Clear();
  FreeAndNil(FFieldList);
  FreeAndNil(FFieldDefs);
  inherited::BeforeDestruction();
}

void TDataSet::Publish(TPublisher& P) { P.UnitName("DB"); }

void TDataSet::PublishCommon(TPublisher& P) {
  P.Property("FieldDefs", &TDataSet::FieldDefs, &TDataSet::SetFieldDefs);
  P.Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false);
  P.Property("AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields).Default(true);
  P.Property("Filter", &TDataSet::Filter, &TDataSet::SetFilter);
  P.Property("Filtered", &TDataSet::Filtered, &TDataSet::SetFilteredValue).Default(false);
  P.Property("FilterOptions", &TDataSet::FilterOptions, &TDataSet::SetFilterOptionsValue);
  P.Field("AfterCancel", &TDataSet::AfterCancel);
  P.Field("AfterClose", &TDataSet::AfterClose);
  P.Field("AfterDelete", &TDataSet::AfterDelete);
  P.Field("AfterEdit", &TDataSet::AfterEdit);
  P.Field("AfterInsert", &TDataSet::AfterInsert);
  P.Field("AfterOpen", &TDataSet::AfterOpen);
  P.Field("AfterPost", &TDataSet::AfterPost);
  P.Field("AfterRefresh", &TDataSet::AfterRefresh);
  P.Field("AfterScroll", &TDataSet::AfterScroll);
  P.Field("BeforeCancel", &TDataSet::BeforeCancel);
  P.Field("BeforeClose", &TDataSet::BeforeClose);
  P.Field("BeforeDelete", &TDataSet::BeforeDelete);
  P.Field("BeforeEdit", &TDataSet::BeforeEdit);
  P.Field("BeforeInsert", &TDataSet::BeforeInsert);
  P.Field("BeforeOpen", &TDataSet::BeforeOpen);
  P.Field("BeforePost", &TDataSet::BeforePost);
  P.Field("BeforeRefresh", &TDataSet::BeforeRefresh);
  P.Field("BeforeScroll", &TDataSet::BeforeScroll);
  P.Field("OnCalcFields", &TDataSet::OnCalcFields);
  P.Field("OnDeleteError", &TDataSet::OnDeleteError);
  P.Field("OnEditError", &TDataSet::OnEditError);
  P.Field("OnFilterRecord", &TDataSet::OnFilterRecord);
  P.Field("OnNewRecord", &TDataSet::OnNewRecord);
  P.Field("OnPostError", &TDataSet::OnPostError);
}

void TDataSet::PublishScrollEvents(TPublisher& P) {
  P.Field("BeforeOpen", &TDataSet::BeforeOpen);
  P.Field("AfterOpen", &TDataSet::AfterOpen);
  P.Field("BeforeClose", &TDataSet::BeforeClose);
  P.Field("AfterClose", &TDataSet::AfterClose);
  P.Field("BeforeInsert", &TDataSet::BeforeInsert);
  P.Field("AfterInsert", &TDataSet::AfterInsert);
  P.Field("BeforeEdit", &TDataSet::BeforeEdit);
  P.Field("AfterEdit", &TDataSet::AfterEdit);
  P.Field("BeforePost", &TDataSet::BeforePost);
  P.Field("AfterPost", &TDataSet::AfterPost);
  P.Field("BeforeCancel", &TDataSet::BeforeCancel);
  P.Field("AfterCancel", &TDataSet::AfterCancel);
  P.Field("BeforeDelete", &TDataSet::BeforeDelete);
  P.Field("AfterDelete", &TDataSet::AfterDelete);
  P.Field("BeforeScroll", &TDataSet::BeforeScroll);
  P.Field("AfterScroll", &TDataSet::AfterScroll);
}

void TDataSet::SetFieldDefs(TFieldDefs* AValue) {
  if (AValue && AValue != FFieldDefs) FFieldDefs->Assign(AValue);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(DbMsg::SInactiveDataset);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(DbMsg::SActiveDataset);
}

void TDataSet::CheckBiDirectional() const {
  if (FIsUniDirectional) DatabaseError(DbMsg::SUnidirectional, const_cast<TDataSet*>(this));
}

// --- Opening and closing ------------------------------------------------------------------

void TDataSet::SetActive(bool AValue) {
  if (AValue == Active() || FState == dsOpening) return;
  if (AValue) {
    DoBeforeOpen();
    FEnableControlsEvent = deLayoutChange;
    FInternalCalcFields = false;
    try {
      FDefaultFields = FieldCount() == 0;
      OpenCursor(false);
    } catch (...) {
      if (FInternalOpenComplete) {
        try {
          DoClose();
        } catch (...) {
        }
      }
      FState = dsInactive;
      throw;
    }
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
  } else {
    DoBeforeClose();
    DoClose();
    DoAfterClose();
  }
}

void TDataSet::OpenCursor(bool AInfoQuery) {
  if (AInfoQuery)
    InternalInitFieldDefs();
  else
    DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  InternalOpen();
  FInternalOpenComplete = true;
  FBOF = true;
  FEOF = false;
  RecalcBufListSize();
  FBOF = true;
  FEOF = FRecordCount == 0;
  SetState(dsBrowse);
}

void TDataSet::CloseCursor() {
  if (FInternalOpenComplete) {
    FreeFieldBuffers();
    ClearBuffers();
    FreeBuffers();
    InternalClose();
    FInternalOpenComplete = false;
  }
}

void TDataSet::DoClose() {
  SetState(dsInactive);
  CloseCursor();
}

void TDataSet::FreeBuffers() {
  for (TRecordBuffer& b : FBuffers) FreeRecordBuffer(b);
  FBuffers.clear();
  FBufferCount = 0;
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
}

void TDataSet::FreeFieldBuffers() {
  for (Integer i = 0; i < FieldCount(); ++i) FFieldList->Fields(i)->FreeBuffers();
}

void TDataSet::SetState(TDataSetState AValue) {
  if (AValue == FState) return;
  FState = AValue;
  if (AValue == dsBrowse) FModified = false;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState AValue) {
  TDataSetState saved = FState;
  FState = AValue;
  ++FDisableControlsCount;
  return saved;
}

void TDataSet::RestoreState(TDataSetState AValue) {
  FState = AValue;
  --FDisableControlsCount;
}

// --- Field definitions and fields -------------------------------------------------------------

void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
  } else {
    try {
      OpenCursor(true);
    } catch (...) {
      CloseCursor();
      throw;
    }
    CloseCursor();
  }
}

void TDataSet::InitFieldDefsFromFields() {
  if (FFieldDefs->Count() > 0) return;
  FFieldDefs->BeginUpdate();
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* f = FFieldList->Fields(i);
    if (f->FieldKind() != fkData) continue;
    TFieldDef* def = FFieldDefs->AddFieldDef();
    def->SetName(f->FieldName());
    def->SetDataType(f->DataType());
    def->SetSize(f->Size());
    def->SetRequired(f->Required());
    if (auto* ff = dynamic_cast<TFloatField*>(f)) def->SetPrecision(ff->Precision());
    if (auto* bf = dynamic_cast<TBCDField*>(f)) def->SetPrecision(bf->Precision());
    if (auto* ef = dynamic_cast<TFMTBCDField*>(f)) def->SetPrecision(ef->Precision());
  }
  FFieldDefs->EndUpdate();
}

bool TDataSet::FieldsDefined() const { return FieldCount() > 0 || FFieldDefs->Count() > 0; }

void TDataSet::CreateFields() {
  for (Integer i = 0; i < FFieldDefs->Count(); ++i) {
    TFieldDef* def = FFieldDefs->Items(i);
    if (def->DataType() != ftUnknown && DefaultFieldClass(def->DataType())) def->CreateField(this);
  }
}

void TDataSet::DestroyFields() { FFieldList->Clear(); }

void TDataSet::BindFields(bool ABinding) {
  FCalcFieldsSize = 0;
  FCalcFieldsCount = 0;
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* f = FFieldList->Fields(i);
    if (!ABinding) {
      f->SetFieldNoInternal(0);
      continue;
    }
    if (f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup) {
      f->SetFieldNoInternal(-1);
      f->SetOffset(FCalcFieldsSize);
      FCalcFieldsSize += f->DataSize() + 1;
      ++FCalcFieldsCount;
    } else {
      TFieldDef* def = FFieldDefs->Find(f->FieldName());
      if (!def) DatabaseErrorFmt(DbMsg::SFieldNotFound, {f->DisplayName()}, this);
      if (def->InternalCalcField()) FInternalCalcFields = true;
      f->SetFieldNoInternal(def->FieldNo());
      CheckFieldCompatibility(f, def);
    }
  }
}

void TDataSet::CheckFieldCompatibility(TField* AField, TFieldDef* AFieldDef) {
  if (AField->DataType() != AFieldDef->DataType() &&
      !(AField->DataType() == ftString && AFieldDef->DataType() == ftFixedChar) &&
      !(AField->DataType() == ftWideString && AFieldDef->DataType() == ftFixedWideChar) &&
      !(AField->DataType() == ftBlob && AFieldDef->DataType() != ftMemo && DefaultFieldClass(AFieldDef->DataType()) == TBlobField::StaticClass()) &&
      !(AField->DataType() == ftMemo && AFieldDef->DataType() == ftOraClob))
    DatabaseErrorFmt("Field '%s' has an incompatible type", {AField->DisplayName()}, this);
}

void TDataSet::AddField(TField* AField) {
  FFieldList->Add(AField);
  if (AField->FieldKind() != fkData) CalcFieldsChanged();
}

void TDataSet::RemoveField(TField* AField) {
  FFieldList->Remove(AField);
  CalcFieldsChanged();
}

void TDataSet::CalcFieldsChanged() {
  FCalcFieldsCount = 0;
  for (Integer i = 0; i < FieldCount(); ++i) {
    TFieldKind k = FFieldList->Fields(i)->FieldKind();
    if (k == fkCalculated || k == fkLookup) ++FCalcFieldsCount;
  }
}

TField* TDataSet::FieldByName(const AnsiString& AFieldName) const { return FFieldList->FieldByName(AFieldName); }
TField* TDataSet::FindField(const AnsiString& AFieldName) const { return FFieldList->FindField(AFieldName); }
TField* TDataSet::FieldByNumber(Integer AFieldNo) const { return FFieldList->FieldByNumber(AFieldNo); }

void TDataSet::GetFieldNames(TStrings* AList) const { FFieldList->GetFieldNames(AList); }

void TDataSet::GetFieldList(std::vector<TField*>& AList, const AnsiString& AFieldNames) const {
  std::size_t pos = 0;
  while (pos < AFieldNames.size()) {
    AnsiString name = ExtractFieldName(AFieldNames, pos);
    if (!name.empty()) AList.push_back(FieldByName(name));
  }
}

void TDataSet::GetFieldList(TList* AList, const AnsiString& AFieldNames) const {
  std::vector<TField*> fields;
  GetFieldList(fields, AFieldNames);
  for (TField* f : fields) AList->Add(f);
}

Variant TDataSet::FieldValues(const AnsiString& AFieldNames) {
  if (AFieldNames.find(';') == std::string::npos) return FieldByName(AFieldNames)->AsVariant();
  std::vector<TField*> fields;
  GetFieldList(fields, AFieldNames);
  Variant v = VarArrayCreate({0, static_cast<Integer>(fields.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < fields.size(); ++i) VarArrayPut(v, fields[i]->AsVariant(), {static_cast<Integer>(i)});
  return v;
}

void TDataSet::SetFieldValues(const AnsiString& AFieldNames, const Variant& AValue) {
  if (AFieldNames.find(';') == std::string::npos || !AValue.IsArray()) {
    FieldByName(AFieldNames)->SetAsVariant(AValue);
    return;
  }
  std::vector<TField*> fields;
  GetFieldList(fields, AFieldNames);
  const Integer lo = VarArrayLowBound(AValue, 1);
  for (std::size_t i = 0; i < fields.size(); ++i)
    fields[i]->SetAsVariant(VarArrayGet(AValue, {lo + static_cast<Integer>(i)}));
}

// --- Field values ----------------------------------------------------------------------------

bool TDataSet::GetFieldData(TField*, void*) { return false; }

bool TDataSet::GetFieldData(TField* AField, void* ABuffer, bool ANativeFormat) {
  if (ANativeFormat || !ABuffer) return GetFieldData(AField, ABuffer);
  std::vector<Byte> native(static_cast<std::size_t>(std::max(AField->DataSize(), 8)), 0);
  if (!GetFieldData(AField, native.data())) return false;
  DataConvert(AField, native.data(), ABuffer, false);
  return true;
}

void TDataSet::SetFieldData(TField*, const void*) {}

void TDataSet::SetFieldData(TField* AField, const void* ABuffer, bool ANativeFormat) {
  if (ANativeFormat || !ABuffer) {
    SetFieldData(AField, ABuffer);
    return;
  }
  std::vector<Byte> native(static_cast<std::size_t>(std::max(AField->DataSize(), 8)), 0);
  DataConvert(AField, ABuffer, native.data(), true);
  SetFieldData(AField, native.data());
}

// Records keep dates in the native form: ftDate and ftTime as a day number
// and milliseconds of the day (TDateTimeRec), ftDateTime as milliseconds
// since the start of year 1.
void TDataSet::DataConvert(TField* AField, const void* ASource, void* ADest, bool AToNative) {
  const TFieldType type = AField->DataType();
  if (type != ftDate && type != ftTime && type != ftDateTime) {
    std::memcpy(ADest, ASource, static_cast<std::size_t>(AField->DataSize()));
    return;
  }
  if (AToNative) {
    TDateTime value;
    std::memcpy(&value, ASource, sizeof value);
    const TDateTimeRec stamp = DateTimeToDateTimeRec(value);
    TDateTimeRec out;
    if (type == ftDateTime) {
      const double msecs = static_cast<double>(stamp.Date) * 86400000.0 + stamp.Time;
      std::memcpy(ADest, &msecs, sizeof msecs);
      return;
    }
    if (type == ftDate) out.Date = stamp.Date;
    if (type == ftTime) out.Date = stamp.Time;
    std::memcpy(ADest, &out.Date, sizeof out.Date);
    std::memset(static_cast<Byte*>(ADest) + 4, 0, 4);
    return;
  }
  TDateTimeRec stamp;
  if (type == ftDateTime) {
    double msecs;
    std::memcpy(&msecs, ASource, sizeof msecs);
    stamp.Date = static_cast<Integer>(std::floor(msecs / 86400000.0));
    stamp.Time = static_cast<Integer>(msecs - static_cast<double>(stamp.Date) * 86400000.0);
  } else {
    Integer v;
    std::memcpy(&v, ASource, sizeof v);
    if (type == ftDate) {
      stamp.Date = v;
    } else {
      stamp.Date = DateDelta;
      stamp.Time = v;
    }
  }
  const TDateTime value = DateTimeRecToDateTime(stamp);
  std::memcpy(ADest, &value, sizeof value);
}

TDateTimeRec DateTimeToDateTimeRec(TDateTime AValue) {
  TDateTimeRec r;
  r.Time = static_cast<Integer>(std::llround(std::fabs(AValue - std::trunc(AValue)) * 86400000.0));
  r.Date = DateDelta + static_cast<Integer>(std::trunc(AValue));
  return r;
}

TDateTime DateTimeRecToDateTime(const TDateTimeRec& AValue) {
  const double days = static_cast<double>(AValue.Date - DateDelta);
  const double frac = static_cast<double>(AValue.Time) / 86400000.0;
  return days < 0 ? days - frac : days + frac;
}

TStream* TDataSet::CreateBlobStream(TField*, TBlobStreamMode) { return nullptr; }

Integer TDataSet::Translate(const char* ASrc, char* ADest, Integer ADestCapacity, bool) {
  if (!ASrc || !ADest || ADestCapacity <= 0) return 0;
  const std::size_t n = std::min(std::strlen(ASrc), static_cast<std::size_t>(ADestCapacity - 1));
  std::memmove(ADest, ASrc, n);
  ADest[n] = '\0';
  return static_cast<Integer>(n);
}

void TDataSet::NotifyFieldChange(TField* AField) {
  if (FState != dsCalcFields && FState != dsFilter && FState != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<PtrInt>(AField));
}

bool TDataSet::GetCalcFieldData(TField* AField, const Byte* ACalcArea, void* ABuffer) const {
  if (!ACalcArea) return false;
  const Byte* slot = ACalcArea + AField->Offset();
  if (!slot[0]) return false;
  if (ABuffer) std::memcpy(ABuffer, slot + 1, static_cast<std::size_t>(AField->DataSize()));
  return true;
}

void TDataSet::SetCalcFieldData(TField* AField, Byte* ACalcArea, const void* ABuffer) const {
  if (!ACalcArea) return;
  Byte* slot = ACalcArea + AField->Offset();
  const auto size = static_cast<std::size_t>(AField->DataSize());
  if (ABuffer) {
    slot[0] = 1;
    // A Variant in a record is copied as a value, not as bytes.
    if (AField->DataType() == ftVariant)
      *reinterpret_cast<Variant*>(slot + 1) = *static_cast<const Variant*>(ABuffer);
    else
      std::memcpy(slot + 1, ABuffer, size);
  } else {
    slot[0] = 0;
    if (AField->DataType() == ftVariant)
      reinterpret_cast<Variant*>(slot + 1)->Clear();
    else
      std::memset(slot + 1, 0, size);
  }
}

TRecordBuffer TDataSet::GetActiveRecordBuffer() {
  switch (FState) {
    case dsCalcFields:
    case dsInternalCalc:
      return FCalcBuffer;
    case dsFilter:
      return FFilterBuffer;
    case dsBrowse:
      return IsEmpty() ? nullptr : ActiveBuffer();
    default:
      return ActiveBuffer();
  }
}

bool TDataSet::GetCurrentRecord(TRecordBuffer) { return false; }

// --- Calculated fields -----------------------------------------------------------------------

void TDataSet::GetCalcFields(TRecordBuffer ABuffer) {
  if (FCalcFieldsCount > 0 || FInternalCalcFields) CalculateFields(ABuffer);
}

void TDataSet::CalculateFields(TRecordBuffer ABuffer) {
  FCalcBuffer = ABuffer;
  if (FState == dsInternalCalc) return;
  TTempState state(this, dsCalcFields);
  ClearCalcFields(FCalcBuffer);
  if (!FIsUniDirectional)
    for (Integer i = 0; i < FieldCount(); ++i) {
      TField* f = FFieldList->Fields(i);
      if (f->FieldKind() == fkLookup) f->CalcLookupValue();
    }
  DoOnCalcFields();
}

void TDataSet::DoOnCalcFields() {
  if (OnCalcFields) OnCalcFields(this);
}

bool TDataSet::FilterRecordEvent(TRecordBuffer ABuffer) {
  if (!OnFilterRecord) return true;
  TTempState state(this, dsFilter, FFilterBuffer, ABuffer);
  bool accept = true;
  OnFilterRecord(this, accept);
  return accept;
}

// --- The record buffers ------------------------------------------------------------------------

TRecordBuffer TDataSet::AllocRecordBuffer() { return nullptr; }

void TDataSet::FreeRecordBuffer(TRecordBuffer& ABuffer) { ABuffer = nullptr; }

void TDataSet::GetBookmarkData(TRecordBuffer, void*) {}
void TDataSet::SetBookmarkData(TRecordBuffer, const void*) {}
TBookmarkFlag TDataSet::GetBookmarkFlag(TRecordBuffer) { return bfCurrent; }
void TDataSet::SetBookmarkFlag(TRecordBuffer, TBookmarkFlag) {}

TRecordBuffer TDataSet::ActiveBuffer() const {
  if (FBuffers.empty()) return nullptr;
  return FBuffers[static_cast<std::size_t>(FActiveRecord)];
}

void TDataSet::SetActiveRecordIndex(Integer AValue) {
  if (FRecordCount == 0) return;
  FActiveRecord = std::clamp(AValue, 0, FRecordCount - 1);
}

void TDataSet::SetBufListSize(Integer AValue) {
  if (AValue < 0) AValue = 0;
  if (AValue == FBufferCount && !FBuffers.empty()) return;
  if (AValue > FBufferCount || FBuffers.empty()) {
    const std::size_t old = FBuffers.size();
    FBuffers.resize(static_cast<std::size_t>(AValue) + 1, nullptr);
    for (std::size_t i = old; i < FBuffers.size(); ++i) FBuffers[i] = AllocRecordBuffer();
  } else {
    // Keep the active record among the remaining buffers.
    if (FActiveRecord > AValue - 1) {
      const Integer shift = FActiveRecord - (AValue - 1);
      std::rotate(FBuffers.begin(), FBuffers.begin() + shift, FBuffers.begin() + FBufferCount + 1);
      FActiveRecord = AValue - 1;
      FRecordCount -= shift;
      FCurrentRecord = -1;
    }
    for (std::size_t i = static_cast<std::size_t>(AValue) + 1; i < FBuffers.size(); ++i) FreeRecordBuffer(FBuffers[i]);
    FBuffers.resize(static_cast<std::size_t>(AValue) + 1);
  }
  FBufferCount = AValue;
  if (FRecordCount > FBufferCount) FRecordCount = FBufferCount;
}

void TDataSet::RecalcBufListSize() {
  if (!IsCursorOpen()) return;
  Integer count = FIsUniDirectional ? 1 : kDefaultBufferCount;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->DataLinks()) count = std::max(count, link->BufferCount());
  if (count == FBufferCount && !FBuffers.empty()) return;
  SetBufListSize(count);
  GetNextRecords();
  if (FRecordCount < FBufferCount && !FIsUniDirectional) FActiveRecord += GetPriorRecords();
}

void TDataSet::SetBlockReadSize(Integer AValue) { FBlockReadSize = AValue; }

void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FBOF = false;
  FEOF = false;
}

void TDataSet::SetCurrentRecord(Integer AIndex) {
  if (FCurrentRecord == AIndex) return;
  if (!FIsUniDirectional) {
    TRecordBuffer buffer = FBuffers[static_cast<std::size_t>(AIndex)];
    switch (GetBookmarkFlag(buffer)) {
      case bfCurrent: InternalSetToRecord(buffer); break;
      case bfBOF: InternalFirst(); break;
      case bfEOF: InternalLast(); break;
      default: break;
    }
  }
  FCurrentRecord = AIndex;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
  if (FRecordCount > 0) SetCurrentRecord(FRecordCount - 1);
  const bool ok = GetRecord(FBuffers[static_cast<std::size_t>(FRecordCount)], gmNext, true) == grOK;
  if (ok) {
    if (FRecordCount == 0) {
      ActivateBuffers();
    } else if (FRecordCount < FBufferCount) {
      ++FRecordCount;
    } else {
      // The ring is full: the first record leaves it.
      std::rotate(FBuffers.begin(), FBuffers.begin() + 1, FBuffers.begin() + FBufferCount + 1);
    }
    FCurrentRecord = FRecordCount - 1;
  } else {
    CursorPosChanged();
  }
  return ok;
}

bool TDataSet::GetPriorRecord() {
  CheckBiDirectional();
  if (FRecordCount > 0) SetCurrentRecord(0);
  const bool ok = GetRecord(FBuffers[static_cast<std::size_t>(FRecordCount)], gmPrior, true) == grOK;
  if (ok) {
    if (FRecordCount == 0) {
      ActivateBuffers();
    } else {
      // The record read goes first; a full ring drops its last record.
      std::rotate(FBuffers.begin(), FBuffers.begin() + FRecordCount, FBuffers.begin() + FRecordCount + 1);
      if (FRecordCount < FBufferCount) ++FRecordCount;
    }
    FCurrentRecord = 0;
  } else {
    CursorPosChanged();
  }
  return ok;
}

Integer TDataSet::GetNextRecords() {
  Integer count = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++count;
  return count;
}

Integer TDataSet::GetPriorRecords() {
  Integer count = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++count;
  return count;
}

// --- Navigation ----------------------------------------------------------------------------------

bool TDataSet::IsEmpty() const { return FBOF && FEOF && FState != dsInsert; }

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  if (!FIsUniDirectional) {
    ClearBuffers();
  } else if (!FBOF) {
    // A unidirectional dataset cannot go back: it starts again (a query
    // runs its statement again).
    SetActive(false);
    SetActive(true);
  }
  // The change and the after-scroll event come also when reading failed.
  try {
    InternalFirst();
    if (!FIsUniDirectional) GetNextRecords();
  } catch (...) {
    FBOF = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
    throw;
  }
  FBOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBiDirectional();
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecords();
    if (FRecordCount > 0) FActiveRecord = FRecordCount - 1;
  } catch (...) {
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
    throw;
  }
  FEOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Next() {
  if (FBlockReadSize > 0 && FState == dsBlockRead) {
    if (!GetNextRecord()) FEOF = true;
    return;
  }
  MoveBy(1);
}

void TDataSet::Prior() { MoveBy(-1); }

Integer TDataSet::MoveBy(Integer ADistance) {
  CheckBrowseMode();
  DoBeforeScroll();
  // Nothing to move: no scroll notice and no after-scroll event.
  if (ADistance == 0 || (ADistance > 0 && FEOF) || (ADistance < 0 && FBOF)) return 0;
  Integer moved = 0;
  Integer scrolled = 0;
  // Once a move was tried the buffers' scroll and the after-scroll event
  // come, also when it met the end or reading failed (a failed move
  // reports no scrolled buffers).
  try {
    scrolled = MoveByImpl(ADistance, moved);
  } catch (...) {
    DataEvent(deDataSetScroll, 0);
    DoAfterScroll();
    throw;
  }
  DataEvent(deDataSetScroll, scrolled);
  DoAfterScroll();
  return moved;
}

Integer TDataSet::MoveByImpl(Integer ADistance, Integer& AMoved) {
  Integer scrolled = 0;
  if (ADistance > 0) {
    FBOF = false;
    while (AMoved < ADistance && !FEOF) {
      if (FActiveRecord < FRecordCount - 1) {
        ++FActiveRecord;
      } else {
        const bool full = FRecordCount == FBufferCount;
        if (!GetNextRecord()) {
          FEOF = true;
          break;
        }
        if (full)
          --scrolled;
        else
          FActiveRecord = FRecordCount - 1;
      }
      ++AMoved;
    }
  } else {
    CheckBiDirectional();
    FEOF = false;
    while (AMoved < -ADistance && !FBOF) {
      if (FActiveRecord > 0) {
        --FActiveRecord;
      } else {
        if (!GetPriorRecord()) {
          FBOF = true;
          break;
        }
        ++scrolled;
      }
      ++AMoved;
    }
    AMoved = -AMoved;
  }
  return scrolled;
}

void TDataSet::Resync(TResyncMode AMode) {
  // A closed dataset has no record buffers to fill.
  if (FState == dsInactive) CheckActive();
  if (FIsUniDirectional) return;
  if (AMode.Contains(rmExact)) {
    if (GetRecord(FBuffers[static_cast<std::size_t>(FRecordCount)], gmCurrent, false) != grOK)
      DatabaseError(DbMsg::SNoSuchRecord, this);
    // The record found goes first.
    std::swap(FBuffers[0], FBuffers[static_cast<std::size_t>(FRecordCount)]);
  } else if (GetRecord(FBuffers[0], gmCurrent, true) != grOK && GetRecord(FBuffers[0], gmNext, true) != grOK &&
             GetRecord(FBuffers[0], gmPrior, true) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  FCurrentRecord = 0;
  FEOF = false;
  FBOF = false;
  const Integer count = AMode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  FRecordCount = 1;
  FActiveRecord = 0;
  Integer prior = 0;
  while (prior < count && GetPriorRecord()) ++prior;
  FActiveRecord = prior;
  GetNextRecords();
  if (FRecordCount < FBufferCount) FActiveRecord += GetPriorRecords();
  DataEvent(deDataSetChange, 0);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  DoBeforeRefresh();
  UpdateCursorPos();
  InternalRefresh();
  Resync(TResyncMode{});
  DoAfterRefresh();
}

bool TDataSet::LocateKeys(const AnsiString& AKeyFields, const Variant& AKeyValues, std::vector<TField*>& AFields,
                          std::vector<Variant>& AKeys) const {
  AFields.clear();
  AKeys.clear();
  GetFieldList(AFields, AKeyFields);
  if (AFields.empty()) return false;
  if (AFields.size() == 1 && !AKeyValues.IsArray()) {
    AKeys.push_back(AKeyValues);
    return true;
  }
  if (!AKeyValues.IsArray()) return false;
  const Integer lo = VarArrayLowBound(AKeyValues, 1), hi = VarArrayHighBound(AKeyValues, 1);
  for (Integer i = lo; i <= hi; ++i) AKeys.push_back(VarArrayGet(AKeyValues, {i}));
  return AKeys.size() >= AFields.size();
}

bool TDataSet::IsLocateTextType(TFieldType AType) {
  return AType == ftString || AType == ftFixedChar || AType == ftWideString || AType == ftFixedWideChar ||
         AType == ftMemo || AType == ftWideMemo || AType == ftGuid;
}

bool TDataSet::LocateTextMatches(AnsiString AValue, const AnsiString& AKey, bool APartial, TLocateOptions AOptions) {
  if (APartial && AKey.size() < AValue.size()) AValue.resize(AKey.size());
  return AOptions.Contains(loCaseInsensitive) ? AnsiSameText(AValue, AKey) : AValue == AKey;
}

bool TDataSet::LocateKeyMatches(TField* AField, const Variant& AKey, bool APartial, TLocateOptions AOptions) {
  const bool nullKey = AKey.IsNull() || AKey.IsEmpty();
  if (AField->IsNull() || nullKey) return AField->IsNull() && nullKey;
  if (IsLocateTextType(AField->DataType()))
    return LocateTextMatches(AField->AsString(), VarToStr(AKey), APartial, AOptions);
  if (auto* exact = dynamic_cast<TFMTBCDField*>(AField)) return exact->SameValueAs(AKey);
  try {
    return AField->AsVariant() == AKey;
  } catch (const RaisedException&) {
    return false;
  }
}

bool TDataSet::Locate(const AnsiString&, const Variant&, TLocateOptions) {
  CheckBiDirectional();
  return false;
}

void TDataSet::ReadSortField(AnsiString&, bool&) {}

TSortMark TDataSet::SortByColumn(const AnsiString&, bool, bool) { return smUnchanged; }

Variant TDataSet::Lookup(const AnsiString&, const Variant&, const AnsiString&) {
  CheckBiDirectional();
  return Variant::Null();
}

TGetResult TDataSet::StepCursor(Integer& ACursor, Integer ACount, TGetMode AGetMode, bool AParkAtEnds) {
  if (ACount == 0) return grEOF;
  switch (AGetMode) {
    case gmCurrent:
      return ACursor < 0 || ACursor >= ACount ? grError : grOK;
    case gmNext:
      if (ACursor < ACount - 1) {
        ++ACursor;
        return grOK;
      }
      if (AParkAtEnds) ACursor = ACount;
      return grEOF;
    case gmPrior:
      if (ACursor > 0) {
        --ACursor;
        return grOK;
      }
      if (AParkAtEnds) ACursor = -1;
      return grBOF;
  }
  return grError;
}

// --- Bookmarks ----------------------------------------------------------------------------------------

bool TDataSet::BookmarkAvailable() const {
  return !IsEmpty() && !FIsUniDirectional && (FState == dsBrowse || FState == dsEdit || FState == dsInsert) &&
         const_cast<TDataSet*>(this)->GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  if (!BookmarkAvailable()) return {};
  TBookmark mark(static_cast<std::size_t>(FBookmarkSize), 0);
  GetBookmarkData(ActiveBuffer(), mark.data());
  return mark;
}

void TDataSet::GotoBookmark(const TBookmark& ABookmark) {
  if (ABookmark.empty()) return;
  // One of another kind of dataset (another size) is no bookmark here.
  if (FBookmarkSize > 0 && ABookmark.size() != static_cast<std::size_t>(FBookmarkSize))
    DatabaseError(DbMsg::SInvalidBookmark, this);
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(ABookmark.data());
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark&) { return false; }

Integer BookmarkNumber(const TBookmark& ABookmark) {
  if (ABookmark.size() < 4) return -1;
  Integer number;
  std::memcpy(&number, ABookmark.data(), 4);
  return number;
}

Integer CompareNumberBookmarks(const TBookmark& A, const TBookmark& B, bool ASign) {
  if (A.empty() && B.empty()) return 0;
  if (A.empty()) return 1;
  if (B.empty()) return -1;
  const Integer a = BookmarkNumber(A), b = BookmarkNumber(B);
  if (!ASign) return a - b;
  return a < b ? -1 : (a > b ? 1 : 0);
}
Integer TDataSet::CompareBookmarks(const TBookmark&, const TBookmark&) { return 0; }

// --- Editing -------------------------------------------------------------------------------------------

bool TDataSet::GetCanModify() { return !FIsUniDirectional; }

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (FState) {
    case dsEdit:
    case dsInsert:
      UpdateRecord();
      if (FModified)
        Post();
      else
        Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::UpdateRecord() {
  if (!IsEditState(FState) && FState != dsSetKey) DatabaseErrorFmt(DbMsg::SNotEditing, {Name()}, this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::RunWithErrorEvent(const std::function<void()>& AStep, const TDataSetErrorEvent& AError) {
  for (;;) {
    try {
      AStep();
      return;
    } catch (const RaisedException& e) {
      auto* error = dynamic_cast<EDatabaseError*>(e.Object());
      if (!error || !AError) throw;
      TDataAction action = daFail;
      AError(this, error, action);
      // A value the handler left that names no action counts as daFail.
      if (action == daRetry) continue;
      if (action == daAbort) RaiseNew<EAbort>(RtlMsg::SAbortError);
      throw;
    }
  }
}

void TDataSet::Edit() {
  if (IsEditState(FState)) return;
  CheckBrowseMode();
  if (!CanModify()) DatabaseError(DbMsg::SDatasetReadOnly, this);
  if (FRecordCount == 0) {
    Append();
    return;
  }
  DoBeforeEdit();
  UpdateCursorPos();
  RunWithErrorEvent([this] { InternalEdit(); }, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::DoOnNewRecord() {
  if (OnNewRecord) OnNewRecord(this);
}

void TDataSet::DoInsertAppend(bool AAppend) {
  CheckBrowseMode();
  if (!CanModify()) DatabaseError(DbMsg::SDatasetReadOnly, this);
  DoBeforeInsert();
  DoBeforeScroll();
  TBookmark before;
  if (!AAppend) {
    UpdateCursorPos();
    if (FRecordCount > 0) {
      before = GetBookmark();
      // The new record takes the active record's place; the records from
      // there move one buffer on (the spare buffer comes to the front).
      std::rotate(FBuffers.begin() + FActiveRecord, FBuffers.begin() + FBufferCount,
                  FBuffers.begin() + FBufferCount + 1);
    }
  } else {
    ClearBuffers();
    InternalLast();
    GetPriorRecords();
    if (FRecordCount > 0) FActiveRecord = FRecordCount - 1;
    if (FRecordCount == FBufferCount)
      std::rotate(FBuffers.begin(), FBuffers.begin() + 1, FBuffers.begin() + FBufferCount + 1);
    else if (FRecordCount > 0)
      ++FActiveRecord;
  }
  TRecordBuffer buffer = ActiveBuffer();
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
  CursorPosChanged();
  if (!AAppend && !before.empty()) SetBookmarkData(buffer, before.data());
  if (FRecordCount < FBufferCount) ++FRecordCount;
  if (!AAppend) {
    InternalInsert();
    SetBookmarkFlag(buffer, bfInserted);
  } else {
    SetBookmarkFlag(buffer, bfEOF);
    FBOF = false;
    FEOF = true;
  }
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    SetCurrentRecord(FActiveRecord);
    Resync(TResyncMode{});
    throw;
  }
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Append() { DoInsertAppend(true); }
void TDataSet::Insert() { DoInsertAppend(false); }

void TDataSet::CheckRequiredFields() {
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* f = FFieldList->Fields(i);
    if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull())
      DatabaseErrorFmt(DbMsg::SNeedField, {f->DisplayName()}, this);
  }
}

void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::Post() {
  UpdateRecord();
  if (!IsEditState(FState)) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  RunWithErrorEvent([this] { InternalPost(); }, OnPostError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(TResyncMode{});
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (!IsEditState(FState)) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  if (FState == dsInsert && FRecordCount == 1) {
    FEOF = true;
    FBOF = true;
    FRecordCount = 0;
    InternalInitRecord(ActiveBuffer());
    SetState(dsBrowse);
    DataEvent(deDataSetChange, 0);
  } else {
    SetState(dsBrowse);
    SetCurrentRecord(FActiveRecord);
    Resync(TResyncMode{});
  }
  DoAfterCancel();
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (IsEmpty()) DatabaseError(DbMsg::SDatasetEmpty, this);
  if (!CanModify()) DatabaseError(DbMsg::SDatasetReadOnly, this);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  UpdateCursorPos();
  RunWithErrorEvent([this] { InternalDelete(); }, OnDeleteError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  SetCurrentRecord(FActiveRecord);
  Resync(TResyncMode{});
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::ClearFields() {
  if (!IsEditState(FState)) DatabaseErrorFmt(DbMsg::SNotEditing, {Name()}, this);
  DataEvent(deCheckBrowseMode, 0);
  TRecordBuffer buffer = ActiveBuffer();
  InternalInitRecord(buffer);
  if (FState != dsSetKey) GetCalcFields(buffer);
  DataEvent(deRecordChange, 0);
}

void TDataSet::SetFieldValuesFromVariant(const std::vector<Variant>& AValues) {
  const Integer n = std::min(static_cast<Integer>(AValues.size()), FieldCount());
  for (Integer i = 0; i < n; ++i) {
    TField* f = FFieldList->Fields(i);
    if (f->FieldKind() == fkData && !AValues[static_cast<std::size_t>(i)].IsEmpty())
      f->SetAsVariant(AValues[static_cast<std::size_t>(i)]);
  }
}

void TDataSet::SetFields(const std::vector<Variant>& AValues) { SetFieldValuesFromVariant(AValues); }

void TDataSet::InsertRecord(const std::vector<Variant>& AValues) {
  Insert();
  SetFields(AValues);
  Post();
}

void TDataSet::AppendRecord(const std::vector<Variant>& AValues) {
  Append();
  SetFields(AValues);
  Post();
}

void TDataSet::InternalHandleException() { HandleApplicationException(); }

// --- Filters ---------------------------------------------------------------------------------------------

void TDataSet::SetFiltered(bool AValue) {
  if (AValue) CheckBiDirectional();
  FFiltered = AValue;
}

void TDataSet::SetFilterText(const AnsiString& AValue) { FFilterText = AValue; }

void TDataSet::SetFilterOptions(TFilterOptions AValue) {
  CheckBiDirectional();
  FFilterOptions = AValue;
}

// --- Controls and data sources -------------------------------------------------------------------------

void TDataSet::DisableControls() {
  if (FDisableControlsCount == 0) {
    FDisableControlsState = FState;
    FEnableControlsEvent = deDataSetChange;
  }
  ++FDisableControlsCount;
}

void TDataSet::EnableControls() {
  if (FDisableControlsCount > 0) --FDisableControlsCount;
  if (FDisableControlsCount == 0) {
    if (FDisableControlsState != FState) DataEvent(deUpdateState, 0);
    if (FState != dsInactive && FDisableControlsState != dsInactive) DataEvent(FEnableControlsEvent, 0);
  }
}

bool TDataSet::IsLinkedTo(TDataSource* ADataSource) {
  for (TDataSource* s = ADataSource; s; s = s->DataSet() ? s->DataSet()->GetDataSource() : nullptr) {
    if (s->DataSet() == this) return true;
    if (!s->DataSet()) break;
  }
  return false;
}

void TDataSet::AddDataSource(TDataSource* ADataSource) {
  FDataSources.push_back(ADataSource);
  RecalcBufListSize();
}

void TDataSet::RemoveDataSource(TDataSource* ADataSource) {
  auto it = std::find(FDataSources.begin(), FDataSources.end(), ADataSource);
  if (it != FDataSources.end()) FDataSources.erase(it);
  RecalcBufListSize();
}

void TDataSet::DataEvent(TDataEvent AEvent, PtrInt AInfo) {
  switch (AEvent) {
    case deFieldChange: {
      auto* field = reinterpret_cast<TField*>(AInfo);
      if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) FModified = true;
      if (FState != dsSetKey) {
        if (FCalcFieldsCount > 0 && FAutoCalcFields && field->FieldKind() == fkData)
          CalculateFields(ActiveBuffer());
        field->Change();
      }
      break;
    }
    case deLayoutChange:
      FEnableControlsEvent = deLayoutChange;
      break;
    default:
      break;
  }
  if (!ControlsDisabled() && FState != dsBlockRead) DoDataEventToSources(AEvent, AInfo);
}

void TDataSet::DoDataEventToSources(TDataEvent AEvent, PtrInt AInfo) {
  // A source may leave the list while it handles the event.
  std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* source : sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
      source->ProcessEvent(AEvent, AInfo);
}

// --- Helpers ------------------------------------------------------------------------------------------------

AnsiString ExtractFieldName(const AnsiString& AFields, std::size_t& APos) {
  std::size_t end = AFields.find(';', APos);
  if (end == std::string::npos) end = AFields.size();
  AnsiString name = Trim(std::string_view(AFields).substr(APos, end - APos));
  APos = end < AFields.size() ? end + 1 : end;
  return name;
}

// --- Blob streams of record buffers ------------------------------------------------------------------

TBufferBlobStream::TBufferBlobStream(TDataSet* ADataSet, TField* AField, TBlobStreamMode AMode, bool AWriteIsChange,
                                     std::function<AnsiString&()> ABlob, std::function<void(bool)> ASetNull)
    : FDataSet(ADataSet), FField(AField), FMode(AMode), FBlob(std::move(ABlob)), FSetNull(std::move(ASetNull)) {
  if (AMode != bmWrite && FBlob) {
    const AnsiString& blob = FBlob();
    if (!blob.empty()) WriteBuffer(blob.data(), static_cast<Int64>(blob.size()));
    SetPosition(0);
  }
  if (AMode == bmWrite && AWriteIsChange) FModified = true;
}

void TBufferBlobStream::BeforeDestruction() {
  if (FMode != bmRead && FBlob && FModified) {
    AnsiString& blob = FBlob();
    blob.assign(static_cast<const char*>(Memory()), static_cast<std::size_t>(Size()));
    FSetNull(blob.empty());
    try {
      FDataSet->NotifyFieldChange(FField);
    } catch (...) {
    }
  }
  inherited::BeforeDestruction();
}

Int64 TBufferBlobStream::Write(const void* ABuffer, Int64 ACount) {
  FModified = true;
  return TMemoryStream::Write(ABuffer, ACount);
}

void TBufferBlobStream::SetSize(Int64 ANewSize) {
  FModified = true;
  TMemoryStream::SetSize(ANewSize);
}
