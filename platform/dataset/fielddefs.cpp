// Field definitions, parameters and connections.
#include <cstring>

#include "platform/dataset/db.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TFieldDef)
VP_IMPLEMENT_CLASS(TFieldDefs)
VP_IMPLEMENT_CLASS_PUBLISHED(TParam)
VP_IMPLEMENT_CLASS(TParams)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomConnection)

// --- TFieldDef ------------------------------------------------------------------------------------

TFieldDef::TFieldDef(TCollection* ACollection) : TCollectionItem(ACollection) {
  FFieldNo = Index() + 1;
}

void TFieldDef::Publish(TPublisher& P) {
  P.Property("Name", &TFieldDef::Name, &TFieldDef::SetName);
  P.Property("Attributes", &TFieldDef::Attributes, &TFieldDef::SetAttributes);
  P.Property("DataType", &TFieldDef::DataType, &TFieldDef::SetDataType).Default(ftUnknown);
  P.Property("Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision);
  P.Property("Size", &TFieldDef::Size, &TFieldDef::SetSize).Default(0);
}

void TFieldDef::SetName(const AnsiString& AValue) { FName = AValue; }

void TFieldDef::SetDataType(TFieldType AValue) {
  FDataType = AValue;
  if (AValue == ftBCD && FSize == 0) FSize = 4;
}

void TFieldDef::SetRequired(bool AValue) {
  if (AValue)
    FAttributes.Include(faRequired);
  else
    FAttributes.Exclude(faRequired);
}

Word TFieldDef::CharSize() const {
  switch (FDataType) {
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
      return 2;
    default:
      return 1;
  }
}

TClass TFieldDef::FieldClass() const { return DefaultFieldClass(FDataType); }

TField* TFieldDef::CreateFieldOf(TComponent* AOwner, TClass AClass) {
  TClass cls = AClass;
  if (!cls) DatabaseErrorFmt(DbMsg::SUnknownFieldType, {FName});
  auto* field = static_cast<TField*>(CreateComponent(cls, AOwner));
  TFreeGuard fieldGuard(field);
  if (field->DataType() != FDataType && (FDataType == ftFixedChar || FDataType == ftFixedWideChar)) {
    if (auto* s = dynamic_cast<TStringField*>(field)) s->SetFixedChar(true);
  }
  if (FSize != 0 || field->DataType() == ftString || field->DataType() == ftWideString) field->SetSize(FSize);
  field->SetFieldName(FName);
  field->SetRequired(Required());
  if (FAttributes.Contains(faReadonly)) field->SetReadOnly(true);
  if (auto* f = dynamic_cast<TFloatField*>(field)) f->SetPrecision(FPrecision);
  if (auto* b = dynamic_cast<TBCDField*>(field)) b->SetPrecision(FPrecision);
  if (auto* e = dynamic_cast<TFMTBCDField*>(field)) e->SetPrecision(FPrecision);
  auto* defs = dynamic_cast<TFieldDefs*>(Collection());
  if (defs && defs->DataSet()) field->SetDataSet(defs->DataSet());
  fieldGuard.Release();
  return field;
}

void TFieldDef::Assign(TPersistent* ASource) {
  if (auto* d = dynamic_cast<TFieldDef*>(ASource)) {
    FName = d->FName;
    FDataType = d->FDataType;
    FSize = d->FSize;
    FPrecision = d->FPrecision;
    FAttributes = d->FAttributes;
    FInternalCalcField = d->FInternalCalcField;
  } else {
    inherited::Assign(ASource);
  }
}

// --- TFieldDefs ------------------------------------------------------------------------------------

TFieldDefs::TFieldDefs(TDataSet* ADataSet) : TOwnedCollection(ADataSet, TFieldDef::StaticClass()), FDataSet(ADataSet) {}

TFieldDef* TFieldDefs::Items(Integer AIndex) const { return static_cast<TFieldDef*>(TCollection::Items(AIndex)); }

void TFieldDefs::SetItems(Integer AIndex, TFieldDef* AValue) { TCollection::SetItems(AIndex, AValue); }

TFieldDef* TFieldDefs::AddFieldDef() { return static_cast<TFieldDef*>(TCollection::Add()); }

TFieldDef* TFieldDefs::Add(const AnsiString& AName, TFieldType ADataType, Integer ASize, bool ARequired) {
  if (AName.empty()) DatabaseError(DbMsg::SNeedFieldName, FDataSet);
  if (IndexOf(AName) >= 0) DatabaseErrorFmt(DbMsg::SDuplicateName, {AName, ClassName()}, FDataSet);
  TFieldDef* def = AddFieldDef();
  def->SetName(AName);
  def->SetDataType(ADataType);
  if (ASize != 0) def->SetSize(ASize);
  def->SetRequired(ARequired);
  def->SetFieldNo(Count());
  return def;
}

Integer TFieldDefs::IndexOf(const AnsiString& AName) const {
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), AName)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(const AnsiString& AName) const {
  const Integer i = IndexOf(AName);
  return i < 0 ? nullptr : Items(i);
}

TFieldDef* TFieldDefs::FieldDefByName(const AnsiString& AName) const {
  TFieldDef* def = Find(AName);
  if (!def) DatabaseErrorFmt(DbMsg::SFieldNotFound, {AName}, FDataSet);
  return def;
}

void TFieldDefs::Update() {
  if (!Updated && FDataSet) {
    FDataSet->InitFieldDefs();
    Updated = true;
  }
}

// --- TParam ---------------------------------------------------------------------------------------

TParam::TParam(TCollection* ACollection) : TCollectionItem(ACollection) { FValue = Variant::Null(); }

void TParam::Publish(TPublisher& P) {
  P.Property("DataType", &TParam::DataType, &TParam::SetDataType).Default(ftUnknown);
  P.Property("Name", &TParam::Name, &TParam::SetName);
  P.Property("NumericScale", &TParam::NumericScale, &TParam::SetNumericScale).Default(0);
  P.Property("ParamType", &TParam::ParamType, &TParam::SetParamType).Default(ptUnknown);
  P.Property("Precision", &TParam::Precision, &TParam::SetPrecision).Default(0);
  P.Property("Size", &TParam::Size, &TParam::SetSize).Default(0);
  P.Property("Value", &TParam::Value, &TParam::SetValue);
}

void TParam::SetDataType(TFieldType AValue) {
  FDataType = AValue;
  if (!FValue.IsNull() && !FValue.IsEmpty()) {
    try {
      switch (AValue) {
        case ftString:
        case ftFixedChar:
        case ftMemo:
          FValue = VarToStr(FValue);
          break;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
          FValue = FValue.AsInteger();
          break;
        case ftLargeint:
          FValue = FValue.AsInt64();
          break;
        case ftFloat:
          FValue = FValue.AsDouble();
          break;
        case ftBoolean:
          FValue = FValue.AsBoolean();
          break;
        default:
          break;
      }
    } catch (const RaisedException&) {
      FValue = Variant::Null();
    }
  }
}

void TParam::SetValue(const Variant& AValue) {
  FValue = AValue;
  FBound = !AValue.IsEmpty();
  if (FDataType != ftUnknown) return;
  switch (AValue.VType()) {
    case varSmallint:
    case varShortInt:
    case varByte:
      FDataType = ftSmallint;
      break;
    case varInteger:
    case varWord:
      FDataType = ftInteger;
      break;
    case varInt64:
    case varLongWord:
    case varQWord:
      FDataType = ftLargeint;
      break;
    case varCurrency:
      FDataType = ftBCD;
      break;
    case varSingle:
    case varDouble:
      FDataType = ftFloat;
      break;
    case varDate:
      FDataType = ftDateTime;
      break;
    case varBoolean:
      FDataType = ftBoolean;
      break;
    case varString:
    case varOleStr:
    case varUString:
      FDataType = ftString;
      break;
    default:
      if (AValue.IsArray()) FDataType = ftBlob;
      break;
  }
}

void TParam::Clear() { FValue = Variant::Null(); }

bool TParam::AsBoolean() const { return IsNull() ? false : FValue.AsBoolean(); }
void TParam::SetAsBoolean(bool AValue) {
  FDataType = ftBoolean;
  SetValue(AValue);
}
::Currency TParam::AsCurrency() const { return IsNull() ? ::Currency{} : FValue.AsCurrency(); }
void TParam::SetAsCurrency(::Currency AValue) {
  FDataType = ftCurrency;
  SetValue(AValue);
}
TDateTime TParam::AsDateTime() const { return IsNull() ? 0 : VarToDateTime(FValue); }
void TParam::SetAsDateTime(TDateTime AValue) {
  FDataType = ftDateTime;
  SetValue(Variant::FromDate(AValue));
}
void TParam::SetAsDate(TDateTime AValue) {
  FDataType = ftDate;
  SetValue(Variant::FromDate(AValue));
}
void TParam::SetAsTime(TDateTime AValue) {
  FDataType = ftTime;
  SetValue(Variant::FromDate(AValue));
}
Double TParam::AsFloat() const { return IsNull() ? 0 : FValue.AsDouble(); }
void TParam::SetAsFloat(Double AValue) {
  FDataType = ftFloat;
  SetValue(AValue);
}
Integer TParam::AsInteger() const { return IsNull() ? 0 : FValue.AsInteger(); }
void TParam::SetAsInteger(Integer AValue) {
  FDataType = ftInteger;
  SetValue(AValue);
}
Int64 TParam::AsLargeInt() const { return IsNull() ? 0 : FValue.AsInt64(); }
void TParam::SetAsLargeInt(Int64 AValue) {
  FDataType = ftLargeint;
  SetValue(AValue);
}
AnsiString TParam::AsString() const { return IsNull() ? AnsiString() : VarToStr(FValue); }
void TParam::SetAsString(const AnsiString& AValue) {
  if (FDataType == ftUnknown) FDataType = ftString;
  SetValue(AValue);
}

TBytes TParam::AsBlob() const {
  if (IsNull()) return {};
  if (FValue.IsArray()) {
    TBytes bytes;
    const Integer lo = VarArrayLowBound(FValue, 1), hi = VarArrayHighBound(FValue, 1);
    for (Integer i = lo; i <= hi; ++i) bytes.push_back(static_cast<Byte>(VarArrayGet(FValue, {i}).AsInteger()));
    return bytes;
  }
  AnsiString s = VarToStr(FValue);
  return TBytes(s.begin(), s.end());
}

void TParam::SetAsBlob(const TBytes& AValue) {
  FDataType = ftBlob;
  Variant v = VarArrayCreate({0, static_cast<Integer>(AValue.size()) - 1}, varByte);
  for (std::size_t i = 0; i < AValue.size(); ++i) VarArrayPut(v, Variant(AValue[i]), {static_cast<Integer>(i)});
  SetValue(v);
}

void TParam::AssignField(TField* AField) {
  if (!AField) return;
  FName = AField->FieldName();
  FDataType = AField->DataType();
  SetValue(AField->AsVariant());
}

void TParam::Assign(TPersistent* ASource) {
  if (auto* p = dynamic_cast<TParam*>(ASource)) {
    FName = p->FName;
    FDataType = p->FDataType;
    FParamType = p->FParamType;
    FPrecision = p->FPrecision;
    FNumericScale = p->FNumericScale;
    FSize = p->FSize;
    FBound = p->FBound;
    FValue = p->FValue;
  } else if (auto* f = dynamic_cast<TField*>(ASource)) {
    AssignField(f);
  } else {
    inherited::Assign(ASource);
  }
}

// --- TParams ----------------------------------------------------------------------------------------

TParams::TParams(TPersistent* AOwner) : TCollection(TParam::StaticClass()), FOwner(AOwner) {}

void TParams::AssignValues(TParams* AValue) {
  if (!AValue) return;
  for (Integer i = 0; i < AValue->Count(); ++i) {
    TParam* src = AValue->Items(i);
    if (TParam* p = FindParam(src->Name())) p->Assign(src);
  }
}

void TParams::AddParam(TParam* AValue) {
  if (AValue) AValue->SetCollection(this);
}

void TParams::RemoveParam(TParam* AValue) {
  if (AValue && AValue->Collection() == this) AValue->SetCollection(nullptr);
}

TParam* TParams::CreateParam(TFieldType AFldType, const AnsiString& AParamName, TParamType AParamType) {
  auto* p = static_cast<TParam*>(Add());
  p->SetName(AParamName);
  p->SetDataType(AFldType);
  p->SetParamType(AParamType);
  return p;
}

void TParams::GetParamList(TList* AList, const AnsiString& AParamNames) {
  std::size_t pos = 0;
  while (pos < AParamNames.size()) {
    AnsiString name = ExtractFieldName(AParamNames, pos);
    if (!name.empty()) AList->Add(ParamByName(name));
  }
}

bool TParams::IsEqual(TParams* AValue) const {
  if (!AValue || AValue->Count() != Count()) return false;
  for (Integer i = 0; i < Count(); ++i) {
    TParam* a = Items(i);
    TParam* b = AValue->Items(i);
    if (a->Name() != b->Name() || a->DataType() != b->DataType() || a->ParamType() != b->ParamType() ||
        a->Bound() != b->Bound())
      return false;
    const Variant va = a->Value(), vb = b->Value();
    if (va.IsNull() != vb.IsNull()) return false;
    if (!va.IsNull()) {
      try {
        if (!(va == vb)) return false;
      } catch (const RaisedException&) {
        return false;
      }
    }
  }
  return true;
}

TParam* TParams::FindParam(const AnsiString& AValue) const {
  for (Integer i = Count() - 1; i >= 0; --i)
    if (AnsiSameText(Items(i)->Name(), AValue)) return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(const AnsiString& AValue) const {
  TParam* p = FindParam(AValue);
  if (!p) DatabaseErrorFmt(DbMsg::SParameterNotFound, {AValue}, dynamic_cast<TComponent*>(FOwner));
  return p;
}

Variant TParams::ParamValues(const AnsiString& AParamName) const {
  if (AParamName.find(';') == std::string::npos) return ParamByName(AParamName)->Value();
  std::vector<TParam*> params;
  std::size_t pos = 0;
  while (pos < AParamName.size()) {
    AnsiString name = ExtractFieldName(AParamName, pos);
    if (!name.empty()) params.push_back(ParamByName(name));
  }
  Variant v = VarArrayCreate({0, static_cast<Integer>(params.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < params.size(); ++i) VarArrayPut(v, params[i]->Value(), {static_cast<Integer>(i)});
  return v;
}

void TParams::SetParamValues(const AnsiString& AParamName, const Variant& AValue) {
  if (AParamName.find(';') == std::string::npos || !AValue.IsArray()) {
    ParamByName(AParamName)->SetValue(AValue);
    return;
  }
  std::size_t pos = 0;
  Integer i = VarArrayLowBound(AValue, 1);
  while (pos < AParamName.size()) {
    AnsiString name = ExtractFieldName(AParamName, pos);
    if (!name.empty()) ParamByName(name)->SetValue(VarArrayGet(AValue, {i++}));
  }
}

// --- TCustomConnection --------------------------------------------------------------------------------

TCustomConnection::TCustomConnection(TComponent* AOwner) : TComponent(AOwner) {}

void TCustomConnection::BeforeDestruction() {
  try {
    Close(true);
  } catch (...) {
  }
  inherited::BeforeDestruction();
}

void TCustomConnection::Publish(TPublisher& P) {
  P.Property("Connected", &TCustomConnection::Connected, &TCustomConnection::SetConnected).Default(false);
  P.Property("LoginPrompt", &TCustomConnection::LoginPrompt, &TCustomConnection::SetLoginPrompt).Default(false);
  P.Field("AfterConnect", &TCustomConnection::AfterConnect);
  P.Field("AfterDisconnect", &TCustomConnection::AfterDisconnect);
  P.Field("BeforeConnect", &TCustomConnection::BeforeConnect);
  P.Field("BeforeDisconnect", &TCustomConnection::BeforeDisconnect);
  P.Field("OnLogin", &TCustomConnection::OnLogin);
}

void TCustomConnection::SetConnected(bool AValue) {
  if (AValue == GetConnected()) return;
  if (AValue) {
    if (BeforeConnect) BeforeConnect(this);
    DoConnect();
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    DoDisconnect();
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

void TCustomConnection::Close(bool AForceClose) {
  if (AForceClose) {
    for (Integer i = DataSetCount() - 1; i >= 0; --i)
      if (TDataSet* ds = DataSets(i)) ds->Close();
  }
  SetConnected(false);
}

TDataSet* TCustomConnection::DataSets(Integer AIndex) {
  RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
}
