#include "dbf/xdbf_dsexpr.h"

#include <memory>
#include <string>
#include <vector>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_messages.h"
#include "dbf/xdbf_prscore.h"
#include "platform/dataset/fields.h"
#include "platform/rtl/decimal.h"
#include "platform/rtl/invariant.h"

namespace {

// One field as a variable of the expression: its value is copied to the
// place the compiled expression reads.
struct TFieldValue {
  TField* Field = nullptr;
  TExprWord* Word = nullptr;  // the variable it is in the expression
  TExprValueType Type = xtUnknown;
  Integer IntValue = 0;
  Int64 LargeValue = 0;
  double FloatValue = 0;
  Byte BoolValue = 0;
  AnsiString Text;
  char* TextPtr = nullptr;
  // An exact-decimal field (ftBCD, ftFMTBcd) that a comparison reads
  // exactly: its value is also kept as a decimal (zero for Null, as the
  // double is).
  bool Decimal = false;
  bool LoadExact = false;
  decimals::TDecimal Exact;

  void Load() {
    const bool null = Field->IsNull();
    if (LoadExact) LoadDecimal(null);
    switch (Type) {
      case xtString:
        Text = null ? AnsiString() : Field->AsString();
        TextPtr = Text.data();
        break;
      case xtInteger: IntValue = null ? 0 : Field->AsInteger(); break;
      case xtLargeInt: LargeValue = null ? 0 : Field->AsLargeInt(); break;
      case xtDateTime: FloatValue = null ? 0 : Field->AsDateTime(); break;
      case xtBoolean: BoolValue = !null && Field->AsBoolean(); break;
      default: FloatValue = null ? 0 : Field->AsFloat(); break;
    }
  }

  void LoadDecimal(bool ANull) {
    Exact = decimals::TDecimal();
    if (ANull) return;
    if (auto* exact = dynamic_cast<TFMTBCDField*>(Field)) {
      std::string text;
      if (exact->GetDecimal(text)) Exact = decimals::OfText(text);
    } else {
      Exact = decimals::OfCurrency(Field->AsCurrency());
    }
  }
};

// One operand of an exact comparison: a decimal field or a literal.
struct TExactOperand {
  TFieldValue* Field = nullptr;
  decimals::TDecimal Literal;
  const decimals::TDecimal& Value() const { return Field ? Field->Exact : Literal; }
};

enum class TExactOp { Eq, Ne, Lt, Le, Gt, Ge };

// A number comparison with an exact-decimal field on one side and a literal
// or another such field on the other: it compares the decimals, as the SQL
// servers do, instead of the doubles the numeric words see.  It replaces the
// word of the comparison's node once the text is compiled (the operands'
// nodes still run and fill the double slots, which nothing reads).
class TExactCompare : public TExprWord {
  VP_CLASS(TExactCompare, TExprWord)
 public:
  TExactCompare(const AnsiString& AName, TExactOp AOp, TExactOperand ALeft, TExactOperand ARight)
      : TExprWord(AName, &Run), FOp(AOp), FLeft(std::move(ALeft)), FRight(std::move(ARight)) {}
  TExprValueType ValueType() const override { return xtBoolean; }

 private:
  static void Run(TExprNode* ANode) {
    auto* self = static_cast<TExactCompare*>(ANode->Word);
    const int c = decimals::Compare(self->FLeft.Value(), self->FRight.Value());
    bool result = false;
    switch (self->FOp) {
      case TExactOp::Eq: result = c == 0; break;
      case TExactOp::Ne: result = c != 0; break;
      case TExactOp::Lt: result = c < 0; break;
      case TExactOp::Le: result = c <= 0; break;
      case TExactOp::Gt: result = c > 0; break;
      case TExactOp::Ge: result = c >= 0; break;
    }
    ANode->Dest->Put(static_cast<Byte>(result));
  }

  TExactOp FOp;
  TExactOperand FLeft;
  TExactOperand FRight;
};

VP_IMPLEMENT_CLASS(TExactCompare)

class TDataSetExprParser : public TCustomExpressionParser {
  VP_CLASS(TDataSetExprParser, TCustomExpressionParser)
 public:
  TDataSetExprParser(TDataSet* ADataSet, TFilterOptions AOptions)
      : FDataSet(ADataSet),
        FIgnoreCase(AOptions.Contains(foCaseInsensitive)),
        FWildcardMatch(!AOptions.Contains(foNoPartialCompare)) {
    BuildWords();
  }

  void SetText(const AnsiString& AText) {
    FText = AText;
    Compile(AText);
    CompareDecimalsExactly();
  }

  bool Accepts() {
    for (auto& value : FValues) value->Load();
    Evaluate();
    return ResultType() == xtBoolean && ResultBuffer()[0] != 0;
  }

 protected:
  void BuildWords() override { AddLanguageWords(Words(), FIgnoreCase, FWildcardMatch); }


  void ResolveUnknownName(const AnsiString& AName) override {
    TField* field = FDataSet->FindField(AName);
    if (!field) RaiseNew<EDbfError>(Format(DbfMsg::SIndexOnUnknownField, {AName}));
    auto value = std::make_unique<TFieldValue>();
    value->Field = field;
    switch (field->DataType()) {
      case ftString:
      case ftFixedChar:
      case ftWideString:
      case ftFixedWideChar:
      case ftGuid: value->Type = xtString; break;
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftAutoInc: value->Type = xtInteger; break;
      case ftLargeint: value->Type = xtLargeInt; break;
      case ftFloat:
      case ftCurrency:
      case ftBCD:
      case ftFMTBcd:
        value->Type = xtFloat;
        value->Decimal = true;
        break;
      case ftDate:
      case ftTime:
      case ftDateTime:
      case ftTimeStamp: value->Type = xtDateTime; break;
      case ftBoolean: value->Type = xtBoolean; break;
      default: RaiseNew<EDbfError>(Format(DbfMsg::SIndexOnInvalidField, {AName}));
    }
    switch (value->Type) {
      case xtString: AddStringVariable(AName, &value->TextPtr); break;
      case xtInteger: AddIntegerVariable(AName, &value->IntValue); break;
      case xtLargeInt: AddLargeIntVariable(AName, &value->LargeValue); break;
      case xtDateTime: AddDateTimeVariable(AName, &value->FloatValue); break;
      case xtBoolean: AddBooleanVariable(AName, &value->BoolValue); break;
      default: value->Word = AddFloatVariable(AName, &value->FloatValue); break;
    }
    FValues.push_back(std::move(value));
  }

  // The operand a comparison's argument node gives exactly: a decimal
  // field, a number literal as written (folded values have no text and
  // stay doubles), or nothing.
  bool ExactOperand(TExprNode* ANode, TExactOperand& AOut, bool& AIsField) {
    if (!ANode || !ANode->Word) return false;
    TExprWord* word = ANode->Word;
    for (auto& value : FValues)
      if (value->Decimal && value->Word == word) {
        AOut.Field = value.get();
        AIsField = true;
        return true;
      }
    AIsField = false;
    if (!word->IsValueWord() || word->IsVarying() || word->Name().empty()) return false;
    if (word->ValueType() != xtFloat && word->ValueType() != xtInteger) return false;
    return decimals::ParseDecimal(word->Name(), '.', false, AOut.Literal);
  }

  // Gives every number comparison between an exact-decimal field and a
  // literal or another such field the exact comparison.
  void CompareDecimalsExactly() {
    static const struct {
      const char* Name;
      TExactOp Op;
    } kOps[] = {{"=", TExactOp::Eq}, {"<>", TExactOp::Ne}, {"<", TExactOp::Lt},
                {"<=", TExactOp::Le}, {">", TExactOp::Gt}, {">=", TExactOp::Ge}};
    for (TExprNode* node = FirstNode(); node; node = node->Next) {
      if (!node->Word || node->Word->ValueType() != xtBoolean || node->Word->IsValueWord()) continue;
      const TExactOp* op = nullptr;
      for (const auto& k : kOps)
        if (node->Word->Name() == k.Name) op = &k.Op;
      if (!op || !node->ArgNode[0] || !node->ArgNode[1] || node->ArgNode[2]) continue;
      bool numbers = true;
      for (int i = 0; i < 2; ++i)
        if (node->ArgType[i] != xtFloat && node->ArgType[i] != xtInteger) numbers = false;
      if (!numbers) continue;
      TExactOperand left, right;
      bool leftField = false, rightField = false;
      if (!ExactOperand(node->ArgNode[0], left, leftField) || !ExactOperand(node->ArgNode[1], right, rightField))
        continue;
      if (!leftField && !rightField) continue;
      if (leftField) left.Field->LoadExact = true;
      if (rightField) right.Field->LoadExact = true;
      auto* word = new TExactCompare(node->Word->Name(), *op, std::move(left), std::move(right));
      Constants()->Add(word);
      node->Word = word;
      node->Run = word->Routine();
    }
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

class TDbfDataSetExpression : public TDataSetExpression {
  VP_CLASS(TDbfDataSetExpression, TDataSetExpression)
 public:
  TDbfDataSetExpression(TDataSet* ADataSet, const AnsiString& AText, TFilterOptions AOptions)
      : FParser(new TDataSetExprParser(ADataSet, AOptions)) {
    FParser->SetText(AText);
  }
  bool Evaluate() override { return FParser->Accepts(); }

 private:
  TOwned<TDataSetExprParser> FParser;
};

VP_IMPLEMENT_CLASS(TDbfDataSetExpression)

}  // namespace

TDataSetExpression* NewDbfDataSetExpression(TDataSet* ADataSet, const AnsiString& AText, TFilterOptions AOptions) {
  return new TDbfDataSetExpression(ADataSet, AText, AOptions);
}

void InstallDbfDataSetExpressions() { SetDataSetExpressionFactory(&NewDbfDataSetExpression); }
