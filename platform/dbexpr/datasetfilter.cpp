#include "platform/dbexpr/datasetfilter.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/fields.h"
#include "platform/dbexpr/exprparser.h"
#include "platform/rtl/decimal.h"

namespace {

// One field as a variable of the expression: its value is copied to the
// place the compiled expression reads.
struct TFieldValue {
  TField* Field = nullptr;
  TExprValueType Type = xtUnknown;
  Integer IntValue = 0;
  Int64 LargeValue = 0;
  double FloatValue = 0;
  Byte BoolValue = 0;
  // Text, and the canonical text of a decimal.
  std::string Text;
  char* TextPtr = nullptr;

  void Load() {
    const bool null = Field->IsNull();
    switch (Type) {
      case xtString:
        Text = null ? std::string() : std::string(Field->AsString());
        TextPtr = Text.data();
        break;
      case xtDecimal:
        Text = null ? std::string("0") : DecimalText();
        TextPtr = Text.data();
        break;
      case xtInteger: IntValue = null ? 0 : Field->AsInteger(); break;
      case xtLargeInt: LargeValue = null ? 0 : Field->AsLargeInt(); break;
      case xtDateTime: FloatValue = null ? BlankDateTime : Field->AsDateTime(); break;
      case xtBoolean: BoolValue = !null && Field->AsBoolean(); break;
      default: FloatValue = null ? 0 : Field->AsFloat(); break;
    }
  }

  // The exact value of a Currency, BCD or FMTBcd field.
  std::string DecimalText() const {
    if (auto* exact = dynamic_cast<TFMTBCDField*>(Field)) {
      std::string text;
      if (exact->GetDecimal(text)) return text;
      return "0";
    }
    return decimals::FromCurrency(Field->AsCurrency());
  }
};

// The kind a field enters the expression as (xtUnknown: none).
TExprValueType FieldKind(TFieldType AType) {
  switch (AType) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftGuid:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo: return xtString;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return xtInteger;
    case ftLargeint: return xtLargeInt;
    case ftFloat: return xtFloat;
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return xtDecimal;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: return xtDateTime;
    case ftBoolean: return xtBoolean;
    default: return xtUnknown;
  }
}

class TDataSetExprParser : public TCustomExpressionParser {
  VP_CLASS(TDataSetExprParser, TCustomExpressionParser)
 public:
  TDataSetExprParser(TDataSet* ADataSet, TFilterOptions AOptions)
      : FDataSet(ADataSet),
        FIgnoreCase(AOptions.Contains(foCaseInsensitive)),
        FWildcardMatch(!AOptions.Contains(foNoPartialCompare)) {
    RaiseFloatErrors = true;
    BracketNames = true;
    BuildWords();
  }

  // A text of blanks filters nothing.
  void SetText(const AnsiString& AText) {
    FText = AText;
    Compile(AText);
    CheckCondition(AText);
  }

  bool Accepts() {
    if (!IsCompiled()) return true;
    for (auto& value : FValues) value->Load();
    Evaluate();
    return ResultType() == xtBoolean && ResultBuffer()[0] != 0;
  }

 protected:
  void BuildWords() override { AddLanguageWords(Words(), FIgnoreCase, FWildcardMatch, true); }

  void ResolveUnknownName(const AnsiString& AName) override {
    TField* field = FDataSet->FindField(AName);
    if (!field) DatabaseErrorFmt(ExprMsg::SFilterUnknownField, {AName}, FDataSet);
    auto value = std::make_unique<TFieldValue>();
    value->Field = field;
    value->Type = FieldKind(field->DataType());
    switch (value->Type) {
      case xtString: AddStringVariable(AName, &value->TextPtr); break;
      case xtDecimal: AddDecimalVariable(AName, &value->TextPtr); break;
      case xtInteger: AddIntegerVariable(AName, &value->IntValue); break;
      case xtLargeInt: AddLargeIntVariable(AName, &value->LargeValue); break;
      case xtDateTime: AddDateTimeVariable(AName, &value->FloatValue); break;
      case xtBoolean: AddBooleanVariable(AName, &value->BoolValue); break;
      case xtFloat: AddFloatVariable(AName, &value->FloatValue); break;
      default:
        DatabaseErrorFmt(ExprMsg::SFilterFieldKind, {AName, FieldTypeName(field->DataType()).substr(2)}, FDataSet);
    }
    FValues.push_back(std::move(value));
  }

  AnsiString ExpressionText() override { return FText; }

 private:
  TDataSet* FDataSet;
  bool FIgnoreCase;
  bool FWildcardMatch;
  AnsiString FText;
  std::vector<std::unique_ptr<TFieldValue>> FValues;
};

VP_IMPLEMENT_CLASS(TDataSetExprParser)

class TDataSetFilter : public TDataSetExpression {
  VP_CLASS(TDataSetFilter, TDataSetExpression)
 public:
  TDataSetFilter(TDataSet* ADataSet, const AnsiString& AText, TFilterOptions AOptions)
      : FParser(new TDataSetExprParser(ADataSet, AOptions)) {
    FParser->SetText(AText);
  }
  bool Evaluate() override { return FParser->Accepts(); }

 private:
  TOwned<TDataSetExprParser> FParser;
};

VP_IMPLEMENT_CLASS(TDataSetFilter)

}  // namespace

TDataSetExpression* NewDataSetFilter(TDataSet* ADataSet, const AnsiString& AText, TFilterOptions AOptions) {
  return new TDataSetFilter(ADataSet, AText, AOptions);
}
