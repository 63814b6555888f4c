#include "dbf/xdbf_parser.h"

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_memo.h"
#include "dbf/xdbf_messages.h"
#include "platform/rtl/decimal.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TFieldVar)
VP_IMPLEMENT_CLASS(TStringFieldVar)
VP_IMPLEMENT_CLASS(TFloatFieldVar)
VP_IMPLEMENT_CLASS(TIntegerFieldVar)
VP_IMPLEMENT_CLASS(TLargeIntFieldVar)
VP_IMPLEMENT_CLASS(TDateTimeFieldVar)
VP_IMPLEMENT_CLASS(TMemoFieldVar)
VP_IMPLEMENT_CLASS(TCurrencyFieldVar)
VP_IMPLEMENT_CLASS(TBooleanFieldVar)
VP_IMPLEMENT_CLASS(TDbfParser)

// --- Field variables ---------------------------------------------------------------

TFieldVar::TFieldVar(TDbfFieldDef* AFieldDef, TDbfFile* ATableFile)
    : FieldDef(AFieldDef), TableFile(ATableFile), FieldName(AFieldDef->FieldName()) {}

void TStringFieldVar::SetWord(TExprWord* AWord) {
  inherited::SetWord(AWord);
  UpdateWordLength();
}

// Raw text is the field's bytes; converted text is as long as the UTF-8 text
// of the whole field (set at each load: Cyrillic letters take two bytes, so
// the field's size would cut it); trimmed text ends at its zero.
void TStringFieldVar::UpdateWordLength() {
  if (Word) Word->SetFixedLength(FMode == txRaw ? FieldDef->Size() : FMode == txConverted ? 0 : -1);
}

void TStringFieldVar::SetMode(TFieldTextMode AMode) {
  if (AMode == FMode) return;
  if (AMode == txRaw) {
    FBuffer.clear();
    FBuffer.shrink_to_fit();
    FText = nullptr;
  } else if (FBuffer.empty()) {
    FBuffer.assign(static_cast<std::size_t>(FieldDef->Size()) * 3 + 1, '\0');
    FText = FBuffer.data();
  }
  FMode = AMode;
  UpdateWordLength();
}

void TStringFieldVar::LoadFrom(const Byte* ARecord) {
  const char* field = reinterpret_cast<const char*>(ARecord + FieldDef->Offset);
  if (FMode == txRaw) {
    FText = const_cast<char*>(field);
    return;
  }
  Integer length = FieldDef->Size();
  if (FMode == txTrimmed)
    while (length > 0 && field[length - 1] == ' ') --length;
  const Integer written = RecodeTableTextLen(TableFile->UseCodePage, field, FBuffer.data(),
                                             static_cast<Integer>(FBuffer.size()), false, length);
  if (FMode == txConverted && Word) Word->SetFixedLength(CutToSize ? std::min(written, FieldDef->Size()) : written);
}

void TFloatFieldVar::LoadFrom(const Byte* ARecord) {
  if (!TableFile->GetFieldDataFromDef(FieldDef, FieldDef->FieldType(), ARecord, &FValue, sizeof FValue, false))
    FValue = 0;
}

void TIntegerFieldVar::LoadFrom(const Byte* ARecord) {
  // Small integers are read at full width, so negative values keep their sign.
  FValue = 0;
  TableFile->GetFieldDataFromDef(FieldDef, ftInteger, ARecord, &FValue, sizeof FValue, false);
}

void TLargeIntFieldVar::LoadFrom(const Byte* ARecord) {
  if (!TableFile->GetFieldDataFromDef(FieldDef, ftLargeint, ARecord, &FValue, sizeof FValue, false))
    FValue = 0;
}

void TDateTimeFieldVar::LoadFrom(const Byte* ARecord) {
  if (!TableFile->GetFieldDataFromDef(FieldDef, ftDateTime, ARecord, &FValue, sizeof FValue, false))
    FValue = FEmpty;
}

TMemoFieldVar::TMemoFieldVar(TDbfFieldDef* AFieldDef, TDbfFile* ATableFile, const Integer* ARecNo)
    : TFieldVar(AFieldDef, ATableFile), FRecNo(ARecNo), FMemo(new TMemoryStream()), FBuffer(1, '\0') {
  FText = FBuffer.data();
}

TMemoFieldVar::~TMemoFieldVar() { FreeAndNil(FMemo); }

void TMemoFieldVar::LoadFrom(const Byte* ARecord) {
  const Integer block = TableFile->GetMemoBlock(FieldDef, ARecord, *FRecNo);
  Integer length = 0;
  if (block != 0 && TableFile->MemoFile()) {
    TableFile->MemoFile()->ReadMemo(block, FMemo);
    length = static_cast<Integer>(FMemo->Size());
  }
  // UTF-8 takes at most three bytes for a byte of the table's code page.
  FBuffer.resize(static_cast<std::size_t>(length) * 3 + 1);
  const Integer written =
      length > 0 ? RecodeTableTextLen(TableFile->UseCodePage, static_cast<const char*>(FMemo->Memory()),
                                      FBuffer.data(), static_cast<Integer>(FBuffer.size()), false, length)
                 : 0;
  FBuffer[static_cast<std::size_t>(written)] = '\0';
  FText = FBuffer.data();
}

void TCurrencyFieldVar::LoadFrom(const Byte* ARecord) {
  Int64 scaled = 0;
  if (!TableFile->GetFieldDataFromDef(FieldDef, ftBCD, ARecord, &scaled, sizeof scaled, false)) scaled = 0;
  FValue = decimals::FromCurrency(Currency{scaled});
  FText = FValue.data();
}

void TBooleanFieldVar::LoadFrom(const Byte* ARecord) {
  SmallInt value = 0;
  const bool has = TableFile->GetFieldDataFromDef(FieldDef, ftBoolean, ARecord, &value, sizeof value, false);
  FValue = has && value != 0;
}

// --- The parser ----------------------------------------------------------------------

TDbfParser::TDbfParser(TDbfFile* ATableFile) : FTableFile(ATableFile), FFieldVars(new TStringList()) {
  BuildWords();
}

TDbfParser::~TDbfParser() { FreeAndNil(FFieldVars); }

TFieldVar* TDbfParser::FieldVar(Integer AIndex) const {
  return static_cast<TFieldVar*>(FFieldVars->Objects(AIndex));
}

TDbfFieldDef* TDbfParser::FindFieldDef(std::string_view AName) const {
  return FTableFile ? FTableFile->GetFieldInfo(AName) : nullptr;
}

void TDbfParser::BuildWords() {
  const AnsiString kept = FText;
  ClearCompiled();
  Words()->DisposeAll();
  AddLanguageWords(Words(), FIgnoreCase, FWildcardMatch, FForFilter);
  if (!kept.empty()) SetExpression(kept);
}

void TDbfParser::ResolveUnknownName(const AnsiString& AName) {
  TDbfFieldDef* def = FindFieldDef(AName);
  if (!def)
    RaiseNew<EDbfError>(Format(FForFilter ? ExprMsg::SFilterUnknownField : DbfMsg::SIndexOnUnknownField, {AName}));
  TFieldVar* var = nullptr;
  switch (def->FieldType()) {
    case ftString: var = new TStringFieldVar(def, FTableFile); break;
    case ftSmallint:
    case ftInteger:
    case ftAutoInc: var = new TIntegerFieldVar(def, FTableFile); break;
    case ftBoolean: var = new TBooleanFieldVar(def, FTableFile); break;
    case ftFloat: var = new TFloatFieldVar(def, FTableFile); break;
    case ftDate:
    case ftDateTime: var = new TDateTimeFieldVar(def, FTableFile, FForFilter); break;
    case ftLargeint: var = new TLargeIntFieldVar(def, FTableFile); break;
    case ftMemo:
      if (FForFilter) var = new TMemoFieldVar(def, FTableFile, &FRecNo);
      break;
    case ftCurrency:
    case ftBCD:
      if (FForFilter) var = new TCurrencyFieldVar(def, FTableFile);
      break;
    default: break;
  }
  if (!var && FForFilter)
    RaiseNew<EDbfError>(Format(ExprMsg::SFilterFieldKind, {AName, FieldTypeName(def->FieldType()).substr(2)}));
  if (!var) RaiseNew<EDbfError>(Format(DbfMsg::SIndexOnInvalidField, {AName}));
  TExprWord* word = nullptr;
  Byte* value = var->ValueRef();
  switch (var->ValueType()) {
    case xtString: word = AddStringVariable(AName, reinterpret_cast<char**>(value)); break;
    case xtDecimal: word = AddDecimalVariable(AName, reinterpret_cast<char**>(value)); break;
    case xtInteger: word = AddIntegerVariable(AName, reinterpret_cast<Integer*>(value)); break;
    case xtBoolean: word = AddBooleanVariable(AName, value); break;
    case xtFloat: word = AddFloatVariable(AName, reinterpret_cast<double*>(value)); break;
    case xtDateTime: word = AddDateTimeVariable(AName, reinterpret_cast<double*>(value)); break;
    default: word = AddLargeIntVariable(AName, reinterpret_cast<Int64*>(value)); break;
  }
  var->SetWord(word);
  if (auto* text = dynamic_cast<TStringFieldVar*>(var)) text->SetMode(FTextMode);
  FFieldVars->AddObject(AName, var);
}

void TDbfParser::ClearCompiled() {
  inherited::ClearCompiled();
  for (Integer i = 0; i < FFieldVars->Count(); ++i) {
    TFieldVar* var = FieldVar(i);
    Words()->Discard(var->Word);
    var->Free();
  }
  FFieldVars->Clear();
  FText.clear();
}

void TDbfParser::SetExpression(const AnsiString& AText) {
  ClearCompiled();
  if (FindFieldDef(AText)) {
    FIsComplex = false;
    ResolveUnknownName(AText);
    FSingleFieldType = FieldVar(0)->ValueType();
  } else {
    FIsComplex = true;
    Compile(AText);
  }
  AfterParse(AText);
  FText = AText;
}

const Byte* TDbfParser::EvaluateRecord(const Byte* ARecord) {
  for (Integer i = 0; i < FFieldVars->Count(); ++i) FieldVar(i)->LoadFrom(ARecord);
  if (FIsComplex || FFieldVars->Count() == 0) {
    Evaluate();
    return ResultBuffer();
  }
  Byte* value = FieldVar(0)->ValueRef();
  return FSingleFieldType == xtString ? reinterpret_cast<const Byte*>(GetRaw<char*>(value)) : value;
}

TExprValueType TDbfParser::ResultType() {
  return FIsComplex ? inherited::ResultType() : FSingleFieldType;
}

Integer TDbfParser::ResultLength() {
  switch (ResultType()) {
    case xtInteger: return 4;
    case xtBoolean: return 1;
    case xtFloat:
    case xtDateTime: return 8;
    case xtString:
      if (!FIsComplex && FFieldVars->Count() == 1) {
        auto* var = static_cast<TStringFieldVar*>(FieldVar(0));
        if (var->Mode() != txTrimmed) return var->FieldDef->Size();
      }
      return -1;
    default: return -1;
  }
}

void TDbfParser::SetForFilter(bool AValue) {
  if (AValue == FForFilter) return;
  FForFilter = AValue;
  RaiseFloatErrors = AValue;
  BuildWords();
}

void TDbfParser::SetIgnoreCase(bool AValue) {
  if (AValue == FIgnoreCase) return;
  FIgnoreCase = AValue;
  BuildWords();
}

void TDbfParser::SetWildcardMatch(bool AValue) {
  if (AValue == FWildcardMatch) return;
  FWildcardMatch = AValue;
  BuildWords();
}

void TDbfParser::SetCutConvertedText(bool AValue) {
  for (Integer i = 0; i < FFieldVars->Count(); ++i)
    if (auto* text = dynamic_cast<TStringFieldVar*>(FieldVar(i))) text->CutToSize = AValue;
}

void TDbfParser::SetTextMode(TFieldTextMode AMode) {
  FTextMode = AMode;
  for (Integer i = 0; i < FFieldVars->Count(); ++i)
    if (auto* text = dynamic_cast<TStringFieldVar*>(FieldVar(i))) text->SetMode(AMode);
}
