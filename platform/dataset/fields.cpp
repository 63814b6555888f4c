// Fields: the value conversions of each field class, their texts and their
// errors, as the platform's fields have them.
#include <cmath>
#include <cstring>

#include "platform/dataset/db.h"
#include "platform/rtl/currtext.h"
#include "platform/rtl/decimal.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TField)
VP_IMPLEMENT_CLASS_PUBLISHED(TStringField)
VP_IMPLEMENT_CLASS(TWideStringField)
VP_IMPLEMENT_CLASS(TGuidField)
VP_IMPLEMENT_CLASS_PUBLISHED(TNumericField)
VP_IMPLEMENT_CLASS_PUBLISHED(TLongintField)
VP_IMPLEMENT_CLASS(TIntegerField)
VP_IMPLEMENT_CLASS(TSmallintField)
VP_IMPLEMENT_CLASS(TWordField)
VP_IMPLEMENT_CLASS(TAutoIncField)
VP_IMPLEMENT_CLASS_PUBLISHED(TLargeintField)
VP_IMPLEMENT_CLASS_PUBLISHED(TFloatField)
VP_IMPLEMENT_CLASS(TCurrencyField)
VP_IMPLEMENT_CLASS_PUBLISHED(TBCDField)
VP_IMPLEMENT_CLASS_PUBLISHED(TFMTBCDField)
VP_IMPLEMENT_CLASS_PUBLISHED(TBooleanField)
VP_IMPLEMENT_CLASS_PUBLISHED(TDateTimeField)
VP_IMPLEMENT_CLASS(TDateField)
VP_IMPLEMENT_CLASS(TTimeField)
VP_IMPLEMENT_CLASS_PUBLISHED(TBinaryField)
VP_IMPLEMENT_CLASS(TBytesField)
VP_IMPLEMENT_CLASS(TVarBytesField)
VP_IMPLEMENT_CLASS_PUBLISHED(TBlobField)
VP_IMPLEMENT_CLASS_PUBLISHED(TMemoField)
VP_IMPLEMENT_CLASS(TWideMemoField)
VP_IMPLEMENT_CLASS(TGraphicField)
VP_IMPLEMENT_CLASS(TVariantField)
VP_IMPLEMENT_CLASS(TFields)
VP_IMPLEMENT_CLASS(TLookupList)

namespace {

// dsWriteModes of the platform: the states in which field values change.
bool IsWriteState(TDataSetState AState) {
  switch (AState) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void RaiseInvalidOp() { RaiseNew<EInvalidOp>(RtlMsg::SInvalidOp); }

// Round to the nearest integer, halves to even, as the platform's Round;
// a value outside Int64 raises EInvalidOp.
Int64 RoundToInt64(Double AValue) {
  if (!std::isfinite(AValue)) RaiseInvalidOp();
  const Double r = std::nearbyint(AValue);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) RaiseInvalidOp();
  return static_cast<Int64>(r);
}

Currency ToCurrency(Double AValue) {
  Currency c;
  if (!TryFloatToCurr(AValue, c)) RaiseInvalidOp();
  return c;
}

Double CurrencyToDouble(Currency AValue) { return static_cast<Double>(AValue.Value) / Currency::Scale; }

AnsiString RangeErrorText(Double AValue, Double AMin, Double AMax) {
  return Format("%f is not between %f and %f.", {AValue, AMin, AMax});
}

// The text of a value up to its terminating zero (at most ACapacity bytes).
AnsiString TextOf(const char* ABuffer, std::size_t ACapacity) {
  return AnsiString(ABuffer, strnlen(ABuffer, ACapacity));
}

// Cuts UTF-8 text to at most AMax bytes without splitting a character.
std::size_t CutUtf8(std::string_view AText, std::size_t AMax) {
  if (AText.size() <= AMax) return AText.size();
  std::size_t n = AMax;
  while (n > 0 && (static_cast<unsigned char>(AText[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

void DatabaseError(const AnsiString& AMessage, TComponent* AComponent) {
  if (!AComponent) RaiseNew<EDatabaseError>(AMessage);
  if (auto* field = dynamic_cast<TField*>(AComponent))
    RaiseNew<EDatabaseError>(Format("Field \"%s\" error: ", {field->FieldName()}) + AMessage);
  if (AComponent->Name().empty()) RaiseNew<EDatabaseError>(AMessage);
  RaiseNew<EDatabaseError>(AComponent->Name() + " : " + AMessage);
}

void DatabaseErrorFmt(const AnsiString& AFormat, std::initializer_list<TVarRec> AArgs, TComponent* AComponent) {
  DatabaseError(Format(AFormat, AArgs), AComponent);
}

TClass DefaultFieldClass(TFieldType AType) {
  switch (AType) {
    case ftUnknown: return TField::StaticClass();
    case ftString:
    case ftFixedChar: return TStringField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger: return TLongintField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftFloat: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftBCD: return TBCDField::StaticClass();
    case ftFMTBcd: return TFMTBCDField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: return TDateTimeField::StaticClass();
    case ftBytes: return TBytesField::StaticClass();
    case ftVarBytes: return TVarBytesField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob: return TBlobField::StaticClass();
    case ftMemo:
    case ftOraClob: return TMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    case ftWideString:
    case ftFixedWideChar: return TWideStringField::StaticClass();
    case ftLargeint: return TLargeintField::StaticClass();
    case ftVariant: return TVariantField::StaticClass();
    case ftGuid: return TGuidField::StaticClass();
    case ftWideMemo: return TWideMemoField::StaticClass();
    default: return nullptr;
  }
}

// --- TField ----------------------------------------------------------------------------------

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

void TField::Publish(TPublisher& P) {
  P.Property("Alignment", &TField::Alignment, &TField::SetAlignment).Default(taLeftJustify);
  P.Field("CustomConstraint", &TField::CustomConstraint);
  P.Field("ConstraintErrorMessage", &TField::ConstraintErrorMessage);
  P.Field("DefaultExpression", &TField::DefaultExpression);
  P.Property("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel);
  P.Property("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth);
  P.Property("FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(fkData);
  P.Property("FieldName", &TField::FieldName, &TField::SetFieldName);
  P.Property("HasConstraints", &TField::HasConstraints, nullptr);
  P.Property("Index", &TField::Index, &TField::SetIndex);
  P.Property("ImportedConstraint", &TField::ImportedConstraint, &TField::SetImportedConstraint);
  P.Property("KeyFields", &TField::KeyFields, &TField::SetKeyFields);
  P.Property("LookupCache", &TField::LookupCache, &TField::SetLookupCache).Default(false);
  P.Property("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet);
  P.Property("LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields);
  P.Property("LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField);
  P.Property("Lookup", &TField::Lookup, &TField::SetLookup).Default(false);
  P.Field("Origin", &TField::Origin);
  P.Property("ProviderFlags", &TField::ProviderFlags, &TField::SetProviderFlags);
  P.Property("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(false);
  P.Property("Required", &TField::Required, &TField::SetRequired).Default(false);
  P.Property("Visible", &TField::Visible, &TField::SetVisible).Default(true);
  P.Field("OnChange", &TField::OnChange);
  P.Field("OnGetText", &TField::OnGetText);
  P.Field("OnSetText", &TField::OnSetText);
  P.Field("OnValidate", &TField::OnValidate);
}

void TField::BeforeDestruction() {
  if (FDataSet) {
    TDataSet* dataSet = FDataSet;
    FDataSet = nullptr;
    dataSet->RemoveField(this);
  }
  FreeAndNil(FLookupList);
  inherited::BeforeDestruction();
}

TPersistent* TField::GetOwner() const { return FDataSet; }

void TField::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FLookupDataSet) FLookupDataSet = nullptr;
}

void TField::AccessError(const AnsiString& ATypeName) {
  DatabaseErrorFmt(DbMsg::SInvalidTypeConversion, {ATypeName, FFieldName});
}

void TField::SetDataSet(TDataSet* AValue) {
  if (AValue == FDataSet) return;
  if (AValue) {
    AValue->CheckInactive();
    if (AValue->FindField(FFieldName)) DatabaseErrorFmt(DbMsg::SDuplicateFieldName, {FFieldName}, AValue);
  }
  if (FDataSet) {
    FDataSet->CheckInactive();
    FDataSet->RemoveField(this);
  }
  FDataSet = AValue;
  if (FDataSet) FDataSet->AddField(this);
}

void TField::SetFieldName(const AnsiString& AValue) {
  if (AValue == FFieldName) return;
  if (FDataSet) {
    TField* other = FDataSet->FindField(AValue);
    if (other && other != this) DatabaseErrorFmt(DbMsg::SDuplicateFieldName, {AValue}, FDataSet);
  }
  FFieldName = AValue;
}

void TField::SetFieldType(TFieldType AValue) { FDataType = AValue; }

void TField::SetSize(Integer AValue) {
  if (FDataSet) FDataSet->CheckInactive();
  CheckTypeSize(AValue);
  FSize = AValue;
}

void TField::CheckTypeSize(Integer AValue) {
  if (AValue != 0 && !IsBlob()) DatabaseErrorFmt(DbMsg::SInvalidFieldSize, {AValue});
}

void TField::SetFieldKind(TFieldKind AValue) {
  if (AValue == FFieldKind) return;
  if (FDataSet) FDataSet->CheckInactive();
  FFieldKind = AValue;
  if (FDataSet) FDataSet->CalcFieldsChanged();
}

void TField::SetCalculated(bool AValue) {
  if (AValue)
    SetFieldKind(fkCalculated);
  else if (FFieldKind == fkCalculated)
    SetFieldKind(fkData);
}

void TField::SetLookup(bool AValue) {
  if (AValue)
    SetFieldKind(fkLookup);
  else if (FFieldKind == fkLookup)
    SetFieldKind(fkData);
}

void TField::SetLookupDataSet(TDataSet* AValue) {
  if (AValue == FLookupDataSet) return;
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
  FLookupDataSet = AValue;
  if (FLookupDataSet) FLookupDataSet->FreeNotification(this);
}

Integer TField::Index() const { return FDataSet ? FDataSet->Fields()->IndexOf(const_cast<TField*>(this)) : -1; }

void TField::SetIndex(Integer AValue) {
  if (FDataSet) FDataSet->Fields()->SetFieldIndex(this, AValue);
}

TFieldDef* TField::FieldDef() const {
  if (!FDataSet) return nullptr;
  return FDataSet->FieldDefs()->Find(FFieldName);
}

Integer TField::DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : GetDefaultWidth(); }

bool TField::CanModify() {
  if (FReadOnly || !FDataSet) return false;
  if (FFieldKind != fkData && FFieldKind != fkLookup) return false;
  return FDataSet->CanModify();
}

bool TField::IsValidChar(char AChar) const {
  return true;
}

TLookupList* TField::LookupList() {
  if (!FLookupList) FLookupList = new TLookupList();
  return FLookupList;
}

void TField::RefreshLookupList() {
  if (!FLookupDataSet || FKeyFields.empty() || FLookupKeyFields.empty() || FLookupResultField.empty())
    DatabaseErrorFmt(DbMsg::SLookupInfoError, {DisplayName()});
  TLookupList* list = LookupList();
  list->Clear();
  const bool wasActive = FLookupDataSet->Active();
  if (!wasActive) FLookupDataSet->Open();
  FLookupDataSet->DisableControls();
  try {
    TBookmark mark = FLookupDataSet->GetBookmark();
    FLookupDataSet->First();
    while (!FLookupDataSet->Eof()) {
      list->Add(FLookupDataSet->FieldValues(FLookupKeyFields),
                FLookupDataSet->FieldValues(FLookupResultField));
      FLookupDataSet->Next();
    }
    if (!mark.empty()) FLookupDataSet->GotoBookmark(mark);
  } catch (...) {
    FLookupDataSet->EnableControls();
    throw;
  }
  FLookupDataSet->EnableControls();
}

void TField::CalcLookupValue() {
  if (FLookupCache) {
    SetAsVariant(LookupList()->ValueOfKey(FDataSet->FieldValues(FKeyFields)));
  } else if (FLookupDataSet && FLookupDataSet->Active()) {
    SetAsVariant(FLookupDataSet->Lookup(FLookupKeyFields, FDataSet->FieldValues(FKeyFields), FLookupResultField));
  }
}

bool TField::GetData(void* ABuffer, bool ANativeFormat) {
  if (!FDataSet) DatabaseErrorFmt(DbMsg::SNoDataset, {FFieldName});
  if (FValidating) {
    if (FValidatingNull) return false;
    if (ABuffer) {
      if (ANativeFormat)
        std::memcpy(ABuffer, FValidating, static_cast<std::size_t>(GetDataSize()));
      else
        FDataSet->DataConvert(this, FValidating, ABuffer, false);
    }
    return true;
  }
  return FDataSet->GetFieldData(this, ABuffer, ANativeFormat);
}

void TField::SetData(const void* ABuffer, bool ANativeFormat) {
  if (!FDataSet) DatabaseErrorFmt(DbMsg::SNoDataset, {FFieldName});
  if (!IsWriteState(FDataSet->State()))
    DatabaseErrorFmt(DbMsg::SNotEditing, {FDataSet->Name()}, FDataSet);
  FDataSet->SetFieldData(this, ABuffer, ANativeFormat);
}

void TField::Validate(const void* ABuffer) {
  if (!OnValidate) return;
  const void* savedValue = FValidating;
  const bool savedNull = FValidatingNull;
  // A null value is read back as such while the event runs.
  static const Byte kEmpty[1] = {0};
  FValidating = ABuffer ? ABuffer : kEmpty;
  FValidatingNull = ABuffer == nullptr;
  try {
    OnValidate(this);
  } catch (...) {
    FValidating = savedValue;
    FValidatingNull = savedNull;
    throw;
  }
  FValidating = savedValue;
  FValidatingNull = savedNull;
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

bool TField::IsNull() {
  if (FValidating) return FValidatingNull;
  return !GetData(nullptr);
}

void TField::Clear() { SetData(nullptr); }

void TField::FocusControl() {
  if (FDataSet) {
    TField* self = this;
    FDataSet->DataEvent(deFocusControl, reinterpret_cast<PtrInt>(&self));
  }
}

void TField::CheckReadOnly() {
  if (FReadOnly) DatabaseErrorFmt(DbMsg::SReadOnlyField, {DisplayName()});
}

AnsiString TField::Text() {
  AnsiString text;
  if (OnGetText)
    OnGetText(this, text, false);
  else
    GetText(text, false);
  return text;
}

void TField::SetText(const AnsiString& AValue) {
  if (OnSetText)
    OnSetText(this, AValue);
  else
    SetTextImpl(AValue);
}

AnsiString TField::DisplayText() {
  AnsiString text;
  if (OnGetText)
    OnGetText(this, text, true);
  else
    GetText(text, true);
  return text;
}

void TField::GetText(AnsiString& AText, bool) { AText = GetAsString(); }

Variant TField::OldValue() {
  TTempState state(FDataSet, dsOldValue);
  return GetAsVariant();
}

Variant TField::NewValue() {
  TTempState state(FDataSet, dsNewValue);
  return GetAsVariant();
}

void TField::SetNewValue(const Variant& AValue) {
  TTempState state(FDataSet, dsNewValue);
  SetAsVariant(AValue);
}

void TField::SetAsVariant(const Variant& AValue) {
  if (AValue.IsNull() || AValue.IsEmpty())
    Clear();
  else
    SetVarValue(AValue);
}

TBytes TField::AsBytes() { return GetAsBytes(); }
void TField::SetAsBytes(const TBytes& AValue) { SetAsBytesImpl(AValue); }

void TField::AssignValue(const Variant& AValue) { SetAsVariant(AValue); }

void TField::Assign(TPersistent* ASource) {
  if (!ASource) {
    Clear();
  } else if (auto* field = dynamic_cast<TField*>(ASource)) {
    SetAsVariant(field->AsVariant());
  } else {
    inherited::Assign(ASource);
  }
}

bool TField::GetAsBoolean() { AccessError("Boolean"); }
Currency TField::GetAsCurrency() { return ToCurrency(GetAsFloat()); }
TDateTime TField::GetAsDateTime() { AccessError("TDateTime"); }
// The platform's base class names TDateTime in this error as well.
Double TField::GetAsFloat() { AccessError("TDateTime"); }
Integer TField::GetAsInteger() { AccessError("Integer"); }
Int64 TField::GetAsLargeInt() { AccessError("LargeInt"); }
AnsiString TField::GetAsString() { AccessError("String"); }
Variant TField::GetAsVariant() { AccessError("Variant"); }
TBytes TField::GetAsBytes() { AccessError("TBytes"); }
void TField::SetAsBooleanImpl(bool) { AccessError("Boolean"); }
void TField::SetAsCurrencyImpl(Currency AValue) { SetAsFloatImpl(CurrencyToDouble(AValue)); }
void TField::SetAsDateTimeImpl(TDateTime) { AccessError("TDateTime"); }
void TField::SetAsFloatImpl(Double) { AccessError("Float"); }
void TField::SetAsIntegerImpl(Integer) { AccessError("Integer"); }
void TField::SetAsLargeIntImpl(Int64) { AccessError("LargeInt"); }
void TField::SetAsStringImpl(const AnsiString&) { AccessError("String"); }
void TField::SetVarValue(const Variant&) { AccessError("Variant"); }
void TField::SetAsBytesImpl(const TBytes&) { AccessError("TBytes"); }

// --- TStringField ----------------------------------------------------------------------------

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  SetFieldType(ftString);
  FSize = 20;
}

void TStringField::Publish(TPublisher& P) {
  P.Property("EditMask", &TField::EditMask, &TField::SetEditMask);
  P.Property("Size", &TField::Size, &TField::SetSize).Default(20);
}

void TStringField::CheckTypeSize(Integer AValue) {
  if (AValue < 0) DatabaseErrorFmt(DbMsg::SInvalidFieldSize, {AValue});
}

void TStringField::SetFixedChar(bool AValue) { FFixedChar = AValue; }

bool TStringField::GetValue(AnsiString& AValue) {
  // The record's bytes: on the stack for the usual sizes.
  const auto size = static_cast<std::size_t>(GetDataSize()) + 1;
  char small[512];
  std::vector<char> large(size > sizeof small ? size : 0);
  char* buffer = size > sizeof small ? large.data() : small;
  if (!GetData(buffer)) {
    AValue.clear();
    return false;
  }
  AValue = TextOf(buffer, size);
  if (FTransliterate && FDataSet && !AValue.empty()) {
    std::vector<char> out(AValue.size() * 3 + 1, '\0');
    const Integer n = FDataSet->Translate(AValue.c_str(), out.data(), static_cast<Integer>(out.size()), false);
    AValue.assign(out.data(), static_cast<std::size_t>(std::max(n, 0)));
  }
  return true;
}

AnsiString TStringField::GetAsString() {
  AnsiString s;
  GetValue(s);
  return s;
}

Variant TStringField::GetAsVariant() {
  AnsiString s;
  if (!GetValue(s)) return Variant::Null();
  return s;
}

bool TStringField::GetAsBoolean() {
  AnsiString s = GetAsString();
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

TDateTime TStringField::GetAsDateTime() { return StrToDateTime(GetAsString()); }
Double TStringField::GetAsFloat() { return StrToFloat(GetAsString()); }
// As the platform's, a number beyond 32 bits is cut to its low 32 bits.
Integer TStringField::GetAsInteger() { return static_cast<Integer>(StrToInt64(GetAsString())); }
Int64 TStringField::GetAsLargeInt() { return StrToInt64(GetAsString()); }

void TStringField::SetAsStringImpl(const AnsiString& AValue) {
  const auto size = static_cast<std::size_t>(FSize);
  std::vector<char> buffer(size + 1, '\0');
  if (FTransliterate && FDataSet) {
    FDataSet->Translate(AValue.c_str(), buffer.data(), static_cast<Integer>(buffer.size()), true);
  } else {
    std::memcpy(buffer.data(), AValue.data(), CutUtf8(AValue, size));
  }
  buffer[size] = '\0';
  SetData(buffer.data());
}

void TStringField::SetAsBooleanImpl(bool AValue) { SetAsString(AValue ? "T" : "F"); }
void TStringField::SetAsDateTimeImpl(TDateTime AValue) { SetAsString(DateTimeToStr(AValue)); }
void TStringField::SetAsFloatImpl(Double AValue) { SetAsString(FloatToStr(AValue)); }
void TStringField::SetAsIntegerImpl(Integer AValue) { SetAsString(IntToStr(AValue)); }
void TStringField::SetAsLargeIntImpl(Int64 AValue) { SetAsString(IntToStr(AValue)); }
void TStringField::SetVarValue(const Variant& AValue) { SetAsString(VarToStr(AValue)); }

void TStringField::GetText(AnsiString& AText, bool) { AText = GetAsString(); }

// --- TWideStringField: UTF-16 in the record ----------------------------------------------------

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) { SetFieldType(ftWideString); }

bool TWideStringField::GetValue(AnsiString& AValue) {
  std::vector<char16_t> buffer(static_cast<std::size_t>(FSize) + 2, u'\0');
  if (!GetData(buffer.data())) {
    AValue.clear();
    return false;
  }
  std::size_t n = 0;
  while (n < buffer.size() && buffer[n] != u'\0') ++n;
  AValue = Utf16ToUtf8(UnicodeString(buffer.data(), n));
  return true;
}

Variant TWideStringField::GetAsVariant() {
  AnsiString s;
  if (!GetValue(s)) return Variant::Null();
  return Utf8ToUtf16(s);
}

void TWideStringField::SetAsStringImpl(const AnsiString& AValue) {
  UnicodeString w = Utf8ToUtf16(AValue);
  if (w.size() > static_cast<std::size_t>(FSize)) w.resize(static_cast<std::size_t>(FSize));
  std::vector<char16_t> buffer(static_cast<std::size_t>(FSize) + 1, u'\0');
  std::copy(w.begin(), w.end(), buffer.begin());
  SetData(buffer.data());
}

// --- TGuidField ------------------------------------------------------------------------------------

TGuidField::TGuidField(TComponent* AOwner) : TStringField(AOwner) {
  SetFieldType(ftGuid);
  FSize = 38;
}

void TGuidField::CheckTypeSize(Integer AValue) {
  if (AValue != 38) DatabaseErrorFmt(DbMsg::SInvalidFieldSize, {AValue});
}

Variant TGuidField::GetAsVariant() { return TStringField::GetAsVariant(); }

// --- Numeric fields ----------------------------------------------------------------------------------

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) { FAlignment = taRightJustify; }

void TNumericField::Publish(TPublisher& P) {
  P.Property("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat);
  P.Property("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
}

void TNumericField::IntegerText(Int64 AValue, AnsiString& AText, bool ADisplayText) const {
  const AnsiString& format = ADisplayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
  AText = format.empty() ? IntToStr(AValue) : FormatFloat(format, static_cast<Double>(AValue));
}

void TNumericField::SetIntegerString(const AnsiString& AValue) {
  if (AValue.empty()) {
    Clear();
    return;
  }
  Int64 v;
  if (!TryStrToInt64(AValue, v)) DatabaseErrorFmt(DbMsg::SNotAnInteger, {AValue}, this);
  SetAsLargeIntImpl(v);
}

bool TNumericField::IsValidChar(char AChar) const {
  return (AChar >= '0' && AChar <= '9') || AChar == '+' || AChar == '-' || AChar == 'E' || AChar == 'e' ||
         AChar == FormatSettings().DecimalSeparator;
}

TLongintField::TLongintField(TComponent* AOwner) : TNumericField(AOwner) { SetFieldType(ftInteger); }

void TLongintField::Publish(TPublisher& P) {
  P.Property("MaxValue", &TLongintField::MaxValue, &TLongintField::SetMaxValue).Default(0);
  P.Property("MinValue", &TLongintField::MinValue, &TLongintField::SetMinValue).Default(0);
}

bool TLongintField::GetValue(Integer& AValue) {
  Integer raw[2] = {0, 0};
  if (!GetData(raw)) return false;
  switch (GetDataSize()) {
    case 2: {
      Word w;
      std::memcpy(&w, raw, 2);
      AValue = FDataType == ftWord ? static_cast<Integer>(w) : static_cast<Integer>(static_cast<SmallInt>(w));
      break;
    }
    default:
      AValue = raw[0];
      break;
  }
  return true;
}

void TLongintField::WriteValue(Integer AValue) {
  if (GetDataSize() == 2) {
    const Word w = static_cast<Word>(AValue);
    SetData(&w);
  } else {
    SetData(&AValue);
  }
}

Integer TLongintField::GetAsInteger() {
  Integer v = 0;
  GetValue(v);
  return v;
}
Int64 TLongintField::GetAsLargeInt() { return GetAsInteger(); }
Double TLongintField::GetAsFloat() { return GetAsInteger(); }
bool TLongintField::GetAsBoolean() { return GetAsInteger() != 0; }

AnsiString TLongintField::GetAsString() {
  Integer v;
  return GetValue(v) ? IntToStr(v) : AnsiString();
}

Variant TLongintField::GetAsVariant() {
  Integer v;
  if (!GetValue(v)) return Variant::Null();
  return v;
}

void TLongintField::GetText(AnsiString& AText, bool ADisplayText) {
  Integer v;
  if (GetValue(v))
    IntegerText(v, AText, ADisplayText);
  else
    AText.clear();
}

void TLongintField::SetAsLargeIntImpl(Int64 AValue) {
  const bool limited = FMinValue != 0 || FMaxValue != 0;
  const Int64 lo = limited ? FMinValue : FMinRange;
  const Int64 hi = limited ? FMaxValue : FMaxRange;
  if (AValue < lo || AValue > hi)
    DatabaseError(RangeErrorText(static_cast<Double>(AValue), static_cast<Double>(lo), static_cast<Double>(hi)), this);
  WriteValue(static_cast<Integer>(AValue));
}

void TLongintField::SetAsIntegerImpl(Integer AValue) { SetAsLargeIntImpl(AValue); }
void TLongintField::SetAsFloatImpl(Double AValue) { SetAsLargeIntImpl(RoundToInt64(AValue)); }
void TLongintField::SetAsBooleanImpl(bool AValue) { SetAsIntegerImpl(AValue ? 1 : 0); }

void TLongintField::SetAsStringImpl(const AnsiString& AValue) { SetIntegerString(AValue); }

void TLongintField::SetVarValue(const Variant& AValue) { SetAsLargeIntImpl(AValue.AsInt64()); }

TIntegerField::TIntegerField(TComponent* AOwner) : TLongintField(AOwner) { SetFieldType(ftInteger); }

TSmallintField::TSmallintField(TComponent* AOwner) : TLongintField(AOwner) {
  SetFieldType(ftSmallint);
  FMinRange = -32768;
  FMaxRange = 32767;
}

TWordField::TWordField(TComponent* AOwner) : TLongintField(AOwner) {
  SetFieldType(ftWord);
  FMinRange = 0;
  FMaxRange = 65535;
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TLongintField(AOwner) { SetFieldType(ftAutoInc); }

void TAutoIncField::SetAsIntegerImpl(Integer AValue) { TLongintField::SetAsIntegerImpl(AValue); }

TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) { SetFieldType(ftLargeint); }

void TLargeintField::Publish(TPublisher& P) {
  P.Property("MaxValue", &TLargeintField::MaxValue, &TLargeintField::SetMaxValue).Default(0);
  P.Property("MinValue", &TLargeintField::MinValue, &TLargeintField::SetMinValue).Default(0);
}

bool TLargeintField::GetValue(Int64& AValue) { return GetData(&AValue); }

Int64 TLargeintField::GetAsLargeInt() {
  Int64 v = 0;
  GetValue(v);
  return v;
}
Integer TLargeintField::GetAsInteger() { return static_cast<Integer>(GetAsLargeInt()); }
Double TLargeintField::GetAsFloat() { return static_cast<Double>(GetAsLargeInt()); }
bool TLargeintField::GetAsBoolean() { return GetAsLargeInt() != 0; }

AnsiString TLargeintField::GetAsString() {
  Int64 v;
  return GetValue(v) ? IntToStr(v) : AnsiString();
}

Variant TLargeintField::GetAsVariant() {
  Int64 v;
  if (!GetValue(v)) return Variant::Null();
  return v;
}

void TLargeintField::GetText(AnsiString& AText, bool ADisplayText) {
  Int64 v;
  if (GetValue(v))
    IntegerText(v, AText, ADisplayText);
  else
    AText.clear();
}

void TLargeintField::SetAsLargeIntImpl(Int64 AValue) {
  if ((FMinValue != 0 || FMaxValue != 0) && (AValue < FMinValue || AValue > FMaxValue))
    DatabaseError(RangeErrorText(static_cast<Double>(AValue), static_cast<Double>(FMinValue),
                                 static_cast<Double>(FMaxValue)),
                  this);
  SetData(&AValue);
}

void TLargeintField::SetAsIntegerImpl(Integer AValue) { SetAsLargeIntImpl(AValue); }
void TLargeintField::SetAsFloatImpl(Double AValue) { SetAsLargeIntImpl(RoundToInt64(AValue)); }
void TLargeintField::SetAsBooleanImpl(bool AValue) { SetAsLargeIntImpl(AValue ? 1 : 0); }

void TLargeintField::SetAsStringImpl(const AnsiString& AValue) { SetIntegerString(AValue); }

void TLargeintField::SetVarValue(const Variant& AValue) { SetAsLargeIntImpl(AValue.AsInt64()); }

// --- TFloatField -------------------------------------------------------------------------------------

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { SetFieldType(ftFloat); }

void TFloatField::Publish(TPublisher& P) {
  P.Property("Currency", &TFloatField::Currency, &TFloatField::SetCurrency).Default(false);
  P.Property("MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue);
  P.Property("MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue);
  P.Property("Precision", &TFloatField::Precision, &TFloatField::SetPrecision).Default(15);
}

// -1 stands for full precision; other values below 2 become 2.
void TFloatField::SetPrecision(Integer AValue) { FPrecision = AValue == -1 || AValue > 1 ? AValue : 2; }

Double TFloatField::GetAsFloat() {
  Double v = 0;
  if (!GetData(&v)) return 0;
  return v;
}

::Currency TFloatField::GetAsCurrency() { return ToCurrency(GetAsFloat()); }
Integer TFloatField::GetAsInteger() { return static_cast<Integer>(RoundToInt64(GetAsFloat())); }
Int64 TFloatField::GetAsLargeInt() { return RoundToInt64(GetAsFloat()); }
TDateTime TFloatField::GetAsDateTime() { AccessError("TDateTime"); }
bool TFloatField::GetAsBoolean() { return GetAsLargeInt() != 0; }

AnsiString TFloatField::GetAsString() {
  Double v;
  return GetData(&v) ? FloatToStr(v) : AnsiString();
}

Variant TFloatField::GetAsVariant() {
  Double v;
  if (!GetData(&v)) return Variant::Null();
  return v;
}

void TFloatField::GetText(AnsiString& AText, bool ADisplayText) {
  Double v;
  if (!GetData(&v)) {
    AText.clear();
    return;
  }
  const AnsiString& format = ADisplayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
  if (!format.empty())
    AText = FormatFloat(format, v);
  else if (FCurrency)
    AText = FloatToStrF(v, ADisplayText ? ffCurrency : ffFixed, FPrecision, FormatSettings().CurrencyDecimals);
  else
    AText = FloatToStrF(v, ffGeneral, FPrecision, 0);
}

void TFloatField::SetAsFloatImpl(Double AValue) {
  if ((FMinValue != 0 || FMaxValue != 0) && (AValue < FMinValue || AValue > FMaxValue))
    DatabaseError(RangeErrorText(AValue, FMinValue, FMaxValue), this);
  SetData(&AValue);
}

void TFloatField::SetAsCurrencyImpl(::Currency AValue) { SetAsFloatImpl(CurrencyToDouble(AValue)); }
void TFloatField::SetAsIntegerImpl(Integer AValue) { SetAsFloatImpl(AValue); }
void TFloatField::SetAsLargeIntImpl(Int64 AValue) { SetAsFloatImpl(static_cast<Double>(AValue)); }
void TFloatField::SetAsDateTimeImpl(TDateTime) { AccessError("TDateTime"); }
void TFloatField::SetAsBooleanImpl(bool AValue) { SetAsFloatImpl(AValue ? 1 : 0); }

void TFloatField::SetAsStringImpl(const AnsiString& AValue) {
  if (AValue.empty()) {
    Clear();
    return;
  }
  Extended v;
  if (!TryStrToFloat(AValue, v)) DatabaseErrorFmt(DbMsg::SNotAFloat, {AValue});
  SetAsFloatImpl(v);
}

void TFloatField::SetVarValue(const Variant& AValue) { SetAsFloatImpl(AValue.AsDouble()); }

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
  SetFieldType(ftCurrency);
  FCurrency = true;
}

// --- TBCDField: Currency in the record ----------------------------------------------------------------

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
  SetFieldType(ftBCD);
  FSize = 4;
  FPrecision = 18;
}

void TBCDField::Publish(TPublisher& P) {
  P.Property("Precision", &TBCDField::Precision, &TBCDField::SetPrecision).Default(15);
  P.Property("Currency", &TBCDField::Currency, &TBCDField::SetCurrency).Default(false);
  P.Property("MaxValue", &TBCDField::MaxValue, &TBCDField::SetMaxValue);
  P.Property("MinValue", &TBCDField::MinValue, &TBCDField::SetMinValue);
  P.Property("Size", &TField::Size, &TField::SetSize).Default(4);
}

void TBCDField::CheckTypeSize(Integer AValue) {
  if (AValue > 4) DatabaseErrorFmt(DbMsg::SInvalidFieldSize, {AValue});
}

::Currency TBCDField::GetAsCurrency() {
  ::Currency c;
  if (!GetData(&c)) return ::Currency{};
  return c;
}

Double TBCDField::GetAsFloat() { return CurrencyToDouble(GetAsCurrency()); }
// Rounded half away from zero on the exact value (-2.5 gives -3), as the
// exact-decimal field rounds; past Integer's range it raises.
Integer TBCDField::GetAsInteger() {
  const Int64 v = GetAsLargeInt();
  if (v != static_cast<Integer>(v)) RaiseNew<EIntOverflow>(RtlMsg::SIntOverflow);
  return static_cast<Integer>(v);
}

Int64 TBCDField::GetAsLargeInt() {
  const Int64 scaled = GetAsCurrency().Value;
  const Int64 whole = scaled / ::Currency::Scale, rest = scaled % ::Currency::Scale;
  if (rest >= ::Currency::Scale / 2) return whole + 1;
  if (rest <= -::Currency::Scale / 2) return whole - 1;
  return whole;
}
bool TBCDField::GetAsBoolean() { return RoundToInt64(GetAsFloat()) != 0; }

AnsiString TBCDField::GetAsString() {
  ::Currency c;
  return GetData(&c) ? CurrToStr(c) : AnsiString();
}

Variant TBCDField::GetAsVariant() {
  ::Currency c;
  if (!GetData(&c)) return Variant::Null();
  return c;
}

void TBCDField::GetText(AnsiString& AText, bool ADisplayText) {
  ::Currency c;
  if (!GetData(&c)) {
    AText.clear();
    return;
  }
  // Formats apply to the exact value, not to its Double.
  const AnsiString& format = ADisplayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
  if (!format.empty())
    AText = FormatFloat(format, c, FormatSettings());
  else if (FCurrency)
    AText = CurrToStrF(c, ADisplayText ? ffCurrency : ffFixed, FormatSettings().CurrencyDecimals, FormatSettings());
  else
    AText = CurrToStr(c);
}

void TBCDField::SetAsCurrencyImpl(::Currency AValue) {
  if ((FMinValue.Value != 0 || FMaxValue.Value != 0) && (AValue < FMinValue || AValue > FMaxValue))
    DatabaseError(RangeErrorText(CurrencyToDouble(AValue), CurrencyToDouble(FMinValue), CurrencyToDouble(FMaxValue)),
                  this);
  SetData(&AValue);
}

void TBCDField::SetAsFloatImpl(Double AValue) { SetAsCurrencyImpl(ToCurrency(AValue)); }
void TBCDField::SetAsIntegerImpl(Integer AValue) { SetAsCurrencyImpl(::Currency{Int64(AValue) * ::Currency::Scale}); }
void TBCDField::SetAsLargeIntImpl(Int64) { AccessError("LargeInt"); }
void TBCDField::SetAsBooleanImpl(bool AValue) { SetAsIntegerImpl(AValue ? 1 : 0); }

void TBCDField::SetAsStringImpl(const AnsiString& AValue) {
  if (AValue.empty()) {
    Clear();
    return;
  }
  SetAsCurrencyImpl(StrToCurr(AValue));
}

void TBCDField::SetVarValue(const Variant& AValue) { SetAsCurrencyImpl(AValue.AsCurrency()); }

// --- TFMTBCDField: an exact decimal text in the record ------------------------------------------------

bool VariantToDecimal(const Variant& AValue, char ASeparator, std::string& AOut) {
  if (AValue.IsString()) return decimals::Parse(AValue.AsString(), ASeparator, true, AOut);
  if (AValue.VType() == varCurrency) {
    AOut = decimals::FromCurrency(AValue.RawCurrency());
    return true;
  }
  if (AValue.VType() == varQWord) return decimals::Parse(AValue.AsString(), '.', false, AOut);
  if (AValue.IsBoolean()) {
    AOut = AValue.RawBool() ? "1" : "0";
    return true;
  }
  if (AValue.IsInteger()) {
    AOut = decimals::FromInt64(AValue.AsInt64());
    return true;
  }
  try {
    return decimals::FromDouble(AValue.AsDouble(), AOut);
  } catch (const RaisedException&) {
    return false;
  }
}

TFMTBCDField::TFMTBCDField(TComponent* AOwner) : TNumericField(AOwner) {
  SetFieldType(ftFMTBcd);
  FSize = 4;
}

void TFMTBCDField::Publish(TPublisher& P) {
  P.Property("Precision", &TFMTBCDField::Precision, &TFMTBCDField::SetPrecision).Default(15);
  P.Property("Currency", &TFMTBCDField::Currency, &TFMTBCDField::SetCurrency).Default(false);
  P.Property("Size", &TField::Size, &TField::SetSize).Default(4);
}

Integer TFMTBCDField::GetDataSize() const { return decimals::kDecimalSlotSize; }

void TFMTBCDField::CheckTypeSize(Integer AValue) {
  if (AValue < 0 || AValue > decimals::kDecimalDigits) DatabaseErrorFmt(DbMsg::SInvalidFieldSize, {AValue});
}

bool TFMTBCDField::GetDecimal(std::string& AValue) {
  char buffer[decimals::kDecimalSlotSize] = {};
  if (!GetData(buffer)) return false;
  AValue = TextOf(buffer, sizeof buffer);
  // Bytes that hold no decimal (a record made elsewhere) read as zero.
  if (!decimals::Parse(AValue, '.', false, AValue)) AValue = "0";
  return true;
}

void TFMTBCDField::SetDecimal(const std::string& AValue) {
  const std::string value = FPrecision > 0 ? decimals::Round(AValue, FSize) : AValue;
  char buffer[decimals::kDecimalSlotSize] = {};
  std::memcpy(buffer, value.data(), std::min(value.size(), sizeof buffer - 1));
  SetData(buffer);
}

bool TFMTBCDField::SameValueAs(const Variant& AKey) {
  std::string value, key;
  if (!GetDecimal(value)) return AKey.IsNull() || AKey.IsEmpty();
  return VariantToDecimal(AKey, FormatSettings().DecimalSeparator, key) && decimals::Compare(value, key) == 0;
}

::Currency TFMTBCDField::GetAsCurrency() {
  std::string value;
  ::Currency c;
  if (!GetDecimal(value)) return c;
  if (!decimals::ToCurrency(value, c)) RaiseInvalidOp();
  return c;
}

Double TFMTBCDField::GetAsFloat() {
  std::string value;
  return GetDecimal(value) ? decimals::ToDouble(value) : 0.0;
}

// Rounded half away from zero as AsLargeInt rounds; past Integer's range
// it raises as AsLargeInt does past Int64's.
Integer TFMTBCDField::GetAsInteger() {
  const Int64 v = GetAsLargeInt();
  if (v != static_cast<Integer>(v)) RaiseNew<EIntOverflow>(RtlMsg::SIntOverflow);
  return static_cast<Integer>(v);
}

Int64 TFMTBCDField::GetAsLargeInt() {
  std::string value;
  Int64 v = 0;
  if (GetDecimal(value) && !decimals::ToInt64(value, v)) RaiseNew<EIntOverflow>(RtlMsg::SIntOverflow);
  return v;
}

bool TFMTBCDField::GetAsBoolean() {
  std::string value;
  return GetDecimal(value) && !decimals::IsZero(value);
}

AnsiString TFMTBCDField::GetAsString() {
  std::string value;
  if (!GetDecimal(value)) return AnsiString();
  return decimals::WithSeparator(value, FormatSettings().DecimalSeparator);
}

Variant TFMTBCDField::GetAsVariant() {
  std::string value;
  if (!GetDecimal(value)) return Variant::Null();
  // A number in every operator and comparison of a script: the nearest
  // double (the exact digits are AsString's).
  return decimals::ToDouble(value);
}

void TFMTBCDField::GetText(AnsiString& AText, bool ADisplayText) {
  std::string value;
  if (!GetDecimal(value)) {
    AText.clear();
    return;
  }
  // Formats apply to the exact digits, not to their Double.
  const AnsiString& format = ADisplayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
  if (!format.empty())
    AText = FormatDecimal(format, decimals::OfText(value), FormatSettings());
  else if (FCurrency)
    AText = DecimalToStrF(decimals::OfText(value), ADisplayText ? ffCurrency : ffFixed,
                          FormatSettings().CurrencyDecimals, FormatSettings());
  else
    AText = decimals::WithSeparator(value, FormatSettings().DecimalSeparator);
}

void TFMTBCDField::SetAsCurrencyImpl(::Currency AValue) { SetDecimal(decimals::FromCurrency(AValue)); }

void TFMTBCDField::SetAsFloatImpl(Double AValue) {
  std::string value;
  if (!decimals::FromDouble(AValue, value)) RaiseInvalidOp();
  SetDecimal(value);
}

void TFMTBCDField::SetAsIntegerImpl(Integer AValue) { SetDecimal(decimals::FromInt64(AValue)); }
void TFMTBCDField::SetAsLargeIntImpl(Int64 AValue) { SetDecimal(decimals::FromInt64(AValue)); }
void TFMTBCDField::SetAsBooleanImpl(bool AValue) { SetDecimal(AValue ? "1" : "0"); }

void TFMTBCDField::SetAsStringImpl(const AnsiString& AValue) {
  if (AValue.empty()) {
    Clear();
    return;
  }
  std::string value;
  if (!decimals::Parse(AValue, FormatSettings().DecimalSeparator, true, value))
    DatabaseErrorFmt(DbMsg::SNotAFloat, {AValue});
  SetDecimal(value);
}

void TFMTBCDField::SetVarValue(const Variant& AValue) {
  if (AValue.IsString()) {
    SetAsStringImpl(AValue.AsString());
    return;
  }
  std::string value;
  if (!VariantToDecimal(AValue, '.', value)) DatabaseErrorFmt(DbMsg::SNotAFloat, {VarToStr(AValue)});
  SetDecimal(value);
}

// --- TBooleanField: a 16-bit value in the record -------------------------------------------------------

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
  SetFieldType(ftBoolean);
  SetDisplayValues("True;False");
}

void TBooleanField::Publish(TPublisher& P) {
  P.Property("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues);
}

void TBooleanField::SetDisplayValues(const AnsiString& AValue) {
  const std::size_t sep = AValue.find(';');
  if (sep == std::string::npos || AValue.find(';', sep + 1) != std::string::npos)
    DatabaseErrorFmt(DbMsg::SInvalidDisplayValues, {AValue});
  FDisplayValues = AValue;
  FDisplays[0][1] = AValue.substr(0, sep);
  FDisplays[0][0] = AValue.substr(sep + 1);
  FDisplays[1][1] = AnsiUpperCase(FDisplays[0][1]);
  FDisplays[1][0] = AnsiUpperCase(FDisplays[0][0]);
}

Integer TBooleanField::GetDefaultWidth() const {
  return static_cast<Integer>(std::max(FDisplays[0][0].size(), FDisplays[0][1].size()));
}

bool TBooleanField::GetAsBoolean() {
  SmallInt v = 0;
  if (!GetData(&v)) return false;
  return v != 0;
}

Integer TBooleanField::GetAsInteger() { return GetAsBoolean() ? 1 : 0; }
Int64 TBooleanField::GetAsLargeInt() { AccessError("LargeInt"); }

AnsiString TBooleanField::GetAsString() {
  SmallInt v = 0;
  if (!GetData(&v)) return "";
  return FDisplays[0][v != 0 ? 1 : 0];
}

Variant TBooleanField::GetAsVariant() {
  SmallInt v = 0;
  if (!GetData(&v)) return Variant::Null();
  return v != 0;
}

// True is stored as -1, the platform's 16-bit Boolean.
void TBooleanField::SetAsBooleanImpl(bool AValue) {
  const SmallInt v = AValue ? -1 : 0;
  SetData(&v);
}

void TBooleanField::SetAsIntegerImpl(Integer AValue) { SetAsBooleanImpl(AValue != 0); }
void TBooleanField::SetAsLargeIntImpl(Int64) { AccessError("LargeInt"); }

void TBooleanField::SetAsStringImpl(const AnsiString& AValue) {
  if (AValue.empty()) {
    Clear();
    return;
  }
  const AnsiString upper = AnsiUpperCase(AValue);
  auto startsWith = [&](const AnsiString& ADisplay) {
    return !ADisplay.empty() && ADisplay.compare(0, upper.size(), upper) == 0;
  };
  if (startsWith(FDisplays[1][1]))
    SetAsBooleanImpl(true);
  else if (startsWith(FDisplays[1][0]))
    SetAsBooleanImpl(false);
  else
    DatabaseErrorFmt(DbMsg::SNotABoolean, {AValue});
}

void TBooleanField::SetVarValue(const Variant& AValue) { SetAsBooleanImpl(AValue.AsBoolean()); }

// --- Date and time fields: TDateTime in the record -------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetFieldType(ftDateTime); }

void TDateTimeField::Publish(TPublisher& P) {
  P.Property("DisplayFormat", &TDateTimeField::DisplayFormat, &TDateTimeField::SetDisplayFormat);
  P.Property("EditMask", &TField::EditMask, &TField::SetEditMask);
}

Integer TDateTimeField::GetDefaultWidth() const { return 10; }

TDateTime TDateTimeField::GetAsDateTime() {
  TDateTime v = 0;
  if (!GetData(&v, false)) return 0;
  return v;
}

Double TDateTimeField::GetAsFloat() { return GetAsDateTime(); }

AnsiString TDateTimeField::GetAsString() {
  AnsiString text;
  GetText(text, false);
  return text;
}

Variant TDateTimeField::GetAsVariant() {
  TDateTime v;
  if (!GetData(&v, false)) return Variant::Null();
  return Variant::FromDate(v);
}

AnsiString TDateTimeField::DefaultText(TDateTime AValue) const { return DateTimeToStr(AValue); }
TDateTime TDateTimeField::ParseText(const AnsiString& AValue) const { return StrToDateTime(AValue); }

void TDateTimeField::GetText(AnsiString& AText, bool ADisplayText) {
  TDateTime v;
  if (!GetData(&v, false)) {
    AText.clear();
    return;
  }
  // A day count beyond 32 bits names no date: the platform's conversion fails.
  if (!(std::fabs(v) < 2147483648.0)) RaiseInvalidOp();
  if (ADisplayText && !FDisplayFormat.empty())
    AText = FormatDateTime(FDisplayFormat, v);
  else
    AText = DefaultText(v);
}

void TDateTimeField::SetAsDateTimeImpl(TDateTime AValue) { SetData(&AValue, false); }
void TDateTimeField::SetAsFloatImpl(Double AValue) { SetAsDateTimeImpl(AValue); }

void TDateTimeField::SetAsStringImpl(const AnsiString& AValue) {
  if (AValue.empty()) {
    Clear();
    return;
  }
  SetAsDateTimeImpl(ParseText(AValue));
}

void TDateTimeField::SetVarValue(const Variant& AValue) { SetAsDateTimeImpl(VarToDateTime(AValue)); }

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetFieldType(ftDate); }
AnsiString TDateField::DefaultText(TDateTime AValue) const { return DateToStr(AValue); }
TDateTime TDateField::ParseText(const AnsiString& AValue) const { return StrToDate(AValue); }

TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetFieldType(ftTime); }
AnsiString TTimeField::DefaultText(TDateTime AValue) const { return TimeToStr(AValue); }
TDateTime TTimeField::ParseText(const AnsiString& AValue) const { return StrToTime(AValue); }
void TTimeField::SetAsStringImpl(const AnsiString& AValue) { TDateTimeField::SetAsStringImpl(AValue); }

// --- Binary fields ----------------------------------------------------------------------------------------

TBinaryField::TBinaryField(TComponent* AOwner) : TField(AOwner) {}

void TBinaryField::Publish(TPublisher& P) { P.Property("Size", &TField::Size, &TField::SetSize).Default(16); }

void TBinaryField::CheckTypeSize(Integer AValue) {
  if (AValue < 1) DatabaseErrorFmt(DbMsg::SInvalidFieldSize, {AValue});
}

TBytes TBinaryField::GetAsBytes() {
  TBytes bytes(static_cast<std::size_t>(GetDataSize()));
  if (!GetData(bytes.data())) return {};
  return bytes;
}

AnsiString TBinaryField::GetAsString() {
  TBytes bytes = GetAsBytes();
  return AnsiString(bytes.begin(), bytes.end());
}

Variant TBinaryField::GetAsVariant() {
  if (IsNull()) return Variant::Null();
  TBytes bytes = GetAsBytes();
  Variant v = VarArrayCreate({0, static_cast<Integer>(bytes.size()) - 1}, varByte);
  for (std::size_t i = 0; i < bytes.size(); ++i) VarArrayPut(v, Variant(bytes[i]), {static_cast<Integer>(i)});
  return v;
}

void TBinaryField::GetText(AnsiString& AText, bool) { AText = GetAsString(); }

void TBinaryField::SetAsBytesImpl(const TBytes& AValue) {
  TBytes buffer(static_cast<std::size_t>(GetDataSize()), 0);
  if (!AValue.empty()) std::memcpy(buffer.data(), AValue.data(), std::min(AValue.size(), buffer.size()));
  SetData(buffer.data());
}

void TBinaryField::SetAsStringImpl(const AnsiString& AValue) { SetAsBytesImpl(TBytes(AValue.begin(), AValue.end())); }

void TBinaryField::SetVarValue(const Variant& AValue) {
  if (AValue.IsArray()) {
    TBytes bytes;
    const Integer lo = VarArrayLowBound(AValue, 1), hi = VarArrayHighBound(AValue, 1);
    for (Integer i = lo; i <= hi; ++i) bytes.push_back(static_cast<Byte>(VarArrayGet(AValue, {i}).AsInteger()));
    SetAsBytesImpl(bytes);
  } else {
    SetAsStringImpl(VarToStr(AValue));
  }
}

TBytesField::TBytesField(TComponent* AOwner) : TBinaryField(AOwner) {
  SetFieldType(ftBytes);
  FSize = 16;
}

TVarBytesField::TVarBytesField(TComponent* AOwner) : TBytesField(AOwner) { SetFieldType(ftVarBytes); }

// The record holds a 16-bit length and the bytes.
TBytes TVarBytesField::GetAsBytes() {
  TBytes buffer(static_cast<std::size_t>(GetDataSize()), 0);
  if (!GetData(buffer.data())) return {};
  Word length;
  std::memcpy(&length, buffer.data(), 2);
  length = std::min<Word>(length, static_cast<Word>(FSize));
  return TBytes(buffer.begin() + 2, buffer.begin() + 2 + length);
}

void TVarBytesField::SetAsBytesImpl(const TBytes& AValue) {
  TBytes buffer(static_cast<std::size_t>(GetDataSize()), 0);
  const Word length = static_cast<Word>(std::min<std::size_t>(AValue.size(), static_cast<std::size_t>(FSize)));
  std::memcpy(buffer.data(), &length, 2);
  if (length > 0) std::memcpy(buffer.data() + 2, AValue.data(), length);
  SetData(buffer.data());
}

// --- Blob fields: read and written through the dataset's blob streams ------------------------------------

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetFieldType(ftBlob); }

void TBlobField::Publish(TPublisher& P) {
  P.Property("BlobType", &TBlobField::BlobType, &TBlobField::SetBlobType).Type(&TypeInfoTBlobType);
  P.Property("Size", &TField::Size, &TField::SetSize).Default(0);
}

void TBlobField::CheckTypeSize(Integer AValue) {
  if (AValue < 0) DatabaseErrorFmt(DbMsg::SInvalidFieldSize, {AValue});
}

TStream* TBlobField::OpenBlob(TBlobStreamMode AMode) {
  if (!FDataSet) DatabaseErrorFmt(DbMsg::SNoDataset, {FFieldName});
  return FDataSet->CreateBlobStream(this, AMode);
}

AnsiString TBlobField::BlobBytes() {
  TStream* stream = OpenBlob(bmRead);
  if (!stream) return "";
  TOwned<TStream> owned(stream);
  AnsiString s(static_cast<std::size_t>(stream->Size()), '\0');
  stream->SetPosition(0);
  if (!s.empty()) stream->ReadBuffer(s.data(), static_cast<Int64>(s.size()));
  return s;
}

Integer TBlobField::BlobSize() {
  TStream* stream = OpenBlob(bmRead);
  if (!stream) return 0;
  TOwned<TStream> owned(stream);
  return static_cast<Integer>(stream->Size());
}

AnsiString TBlobField::GetAsString() { return BlobBytes(); }

TBytes TBlobField::GetAsBytes() {
  AnsiString s = BlobBytes();
  return TBytes(s.begin(), s.end());
}

Variant TBlobField::GetAsVariant() {
  if (IsNull()) return Variant::Null();
  return GetAsString();
}

void TBlobField::GetText(AnsiString& AText, bool) {
  AnsiString kind = FieldTypeName(FDataType).substr(2);
  if (FDataType == ftBlob) kind = "Blob";
  if (FDataType == ftGraphic) kind = "Graphic";
  AText = "(" + (IsNull() ? AnsiLowerCase(kind) : AnsiUpperCase(kind)) + ")";
}

void TBlobField::SetAsStringImpl(const AnsiString& AValue) {
  TStream* stream = OpenBlob(bmWrite);
  if (!stream) return;
  TOwned<TStream> owned(stream);
  if (!AValue.empty()) stream->WriteBuffer(AValue.data(), static_cast<Int64>(AValue.size()));
}

void TBlobField::SetAsBytesImpl(const TBytes& AValue) { SetAsStringImpl(AnsiString(AValue.begin(), AValue.end())); }

void TBlobField::SetVarValue(const Variant& AValue) {
  if (AValue.IsArray()) {
    TBytes bytes;
    const Integer lo = VarArrayLowBound(AValue, 1), hi = VarArrayHighBound(AValue, 1);
    for (Integer i = lo; i <= hi; ++i) bytes.push_back(static_cast<Byte>(VarArrayGet(AValue, {i}).AsInteger()));
    SetAsBytesImpl(bytes);
  } else {
    SetAsStringImpl(VarToStr(AValue));
  }
}

void TBlobField::LoadFromStream(TStream* AStream) {
  TStream* stream = OpenBlob(bmWrite);
  if (!stream) return;
  TOwned<TStream> owned(stream);
  stream->CopyFrom(AStream, 0);
}

void TBlobField::LoadFromFile(const AnsiString& AFileName) {
  TOwned<TFileStream> file(new TFileStream(AFileName, fmOpenRead | fmShareDenyWrite));
  LoadFromStream(file.get());
}

void TBlobField::SaveToStream(TStream* AStream) {
  TStream* stream = OpenBlob(bmRead);
  if (!stream) return;
  TOwned<TStream> owned(stream);
  stream->SetPosition(0);
  if (stream->Size() > 0) AStream->CopyFrom(stream, 0);
}

void TBlobField::SaveToFile(const AnsiString& AFileName) {
  TOwned<TFileStream> file(new TFileStream(AFileName, fmCreate));
  SaveToStream(file.get());
}

// As on the platform, neither string nor memo fields transliterate until a
// dataset that converts text says so.
TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetFieldType(ftMemo); }

void TMemoField::Publish(TPublisher& P) {
  P.Property("Transliterate", &TBlobField::Transliterate, &TBlobField::SetTransliterate);
}

TWideMemoField::TWideMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetFieldType(ftWideMemo); }

// The blob holds UTF-16 text.
AnsiString TWideMemoField::GetAsString() {
  AnsiString bytes = BlobBytes();
  UnicodeString w(bytes.size() / 2, u'\0');
  std::memcpy(w.data(), bytes.data(), w.size() * 2);
  return Utf16ToUtf8(w);
}

Variant TWideMemoField::GetAsVariant() {
  if (IsNull()) return Variant::Null();
  return Utf8ToUtf16(GetAsString());
}

void TWideMemoField::SetAsStringImpl(const AnsiString& AValue) {
  UnicodeString w = Utf8ToUtf16(AValue);
  TBlobField::SetAsStringImpl(AnsiString(reinterpret_cast<const char*>(w.data()), w.size() * 2));
}

TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { SetFieldType(ftGraphic); }

// --- TVariantField: a Variant in the record ---------------------------------------------------------------

TVariantField::TVariantField(TComponent* AOwner) : TField(AOwner) { SetFieldType(ftVariant); }

Variant TVariantField::GetAsVariant() {
  Variant v;
  if (!GetData(&v)) return Variant::Null();
  return v;
}

bool TVariantField::GetAsBoolean() { return GetAsVariant().AsBoolean(); }
TDateTime TVariantField::GetAsDateTime() { return VarToDateTime(GetAsVariant()); }
Double TVariantField::GetAsFloat() { return GetAsVariant().AsDouble(); }
Integer TVariantField::GetAsInteger() { return GetAsVariant().AsInteger(); }
Int64 TVariantField::GetAsLargeInt() { return GetAsVariant().AsInt64(); }
AnsiString TVariantField::GetAsString() { return VarToStr(GetAsVariant()); }
void TVariantField::SetVarValue(const Variant& AValue) { SetData(&AValue); }
void TVariantField::SetAsBooleanImpl(bool AValue) { SetVarValue(AValue); }
void TVariantField::SetAsDateTimeImpl(TDateTime AValue) { SetVarValue(Variant::FromDate(AValue)); }
void TVariantField::SetAsFloatImpl(Double AValue) { SetVarValue(AValue); }
void TVariantField::SetAsIntegerImpl(Integer AValue) { SetVarValue(AValue); }
void TVariantField::SetAsLargeIntImpl(Int64 AValue) { SetVarValue(AValue); }
void TVariantField::SetAsStringImpl(const AnsiString& AValue) { SetVarValue(AValue); }

// --- TFields -------------------------------------------------------------------------------------------------

TFields::TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}

void TFields::BeforeDestruction() {
  FList.clear();
  inherited::BeforeDestruction();
}

TField* TFields::Fields(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
  return FList[static_cast<std::size_t>(AIndex)];
}

void TFields::SetFields(Integer AIndex, TField* AValue) { Fields(AIndex)->Assign(AValue); }

void TFields::Add(TField* AField) { FList.push_back(AField); }

void TFields::Remove(TField* AField) {
  auto it = std::find(FList.begin(), FList.end(), AField);
  if (it != FList.end()) FList.erase(it);
}

void TFields::Clear() {
  std::vector<TField*> fields;
  fields.swap(FList);
  for (auto it = fields.rbegin(); it != fields.rend(); ++it) (*it)->Free();
}

TField* TFields::FindField(const AnsiString& AFieldName) const {
  for (TField* f : FList)
    if (AnsiSameText(f->FieldName(), AFieldName)) return f;
  return nullptr;
}

void TFields::RaiseNotFound(const AnsiString& AFieldName) const {
  DatabaseErrorFmt(DbMsg::SFieldNotFound, {AFieldName}, FDataSet);
}

TField* TFields::FieldByName(const AnsiString& AFieldName) const {
  TField* f = FindField(AFieldName);
  if (!f) RaiseNotFound(AFieldName);
  return f;
}

TField* TFields::FieldByNumber(Integer AFieldNo) const {
  for (TField* f : FList)
    if (f->FieldNo() == AFieldNo) return f;
  return nullptr;
}

void TFields::GetFieldNames(TStrings* AList) const {
  AList->Clear();
  for (TField* f : FList) AList->Add(f->FieldName());
}

Integer TFields::IndexOf(TField* AField) const {
  auto it = std::find(FList.begin(), FList.end(), AField);
  return it == FList.end() ? -1 : static_cast<Integer>(it - FList.begin());
}

void TFields::SetFieldIndex(TField* AField, Integer AValue) {
  const Integer old = IndexOf(AField);
  if (old < 0) return;
  AValue = std::clamp(AValue, 0, Count() - 1);
  FList.erase(FList.begin() + old);
  FList.insert(FList.begin() + AValue, AField);
}

// --- TLookupList ------------------------------------------------------------------------------------------------

void TLookupList::Add(const Variant& AKey, const Variant& AValue) { FItems.emplace_back(AKey, AValue); }
void TLookupList::Clear() { FItems.clear(); }

bool SameKeyValue(const Variant& A, const Variant& B) {
  if (A.IsArray() || B.IsArray()) {
    if (!A.IsArray() || !B.IsArray()) return false;
    const Integer lo = VarArrayLowBound(A, 1), hi = VarArrayHighBound(A, 1);
    if (VarArrayLowBound(B, 1) != lo || VarArrayHighBound(B, 1) != hi) return false;
    for (Integer i = lo; i <= hi; ++i)
      if (!SameKeyValue(VarArrayGet(A, {i}), VarArrayGet(B, {i}))) return false;
    return true;
  }
  if (A.IsNull() || B.IsNull()) return A.IsNull() && B.IsNull();
  try {
    return A == B;
  } catch (const RaisedException&) {
    return false;
  }
}

Variant TLookupList::FirstKeyByValue(const Variant& AValue) const {
  for (const auto& item : FItems)
    if (SameKeyValue(item.second, AValue)) return item.first;
  return Variant::Null();
}

Variant TLookupList::ValueOfKey(const Variant& AKey) const {
  if (AKey.IsNull() || AKey.IsEmpty()) return Variant::Null();
  for (const auto& item : FItems)
    if (SameKeyValue(item.first, AKey)) return item.second;
  return Variant::Null();
}

void TLookupList::ValuesToStrings(TStrings* AStrings) const {
  AStrings->Clear();
  for (const auto& item : FItems) AStrings->Add(VarToStr(item.second));
}
