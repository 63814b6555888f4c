#include "platform/dbexpr/exprwords.h"

#include <cstring>
#include <limits>

#include "platform/rtl/decimal.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(EParserException)
VP_IMPLEMENT_CLASS(TDynamicType)
VP_IMPLEMENT_CLASS(TExprWord)
VP_IMPLEMENT_CLASS(TConstant)
VP_IMPLEMENT_CLASS(TFloatConstant)
VP_IMPLEMENT_CLASS(TStringConstant)
VP_IMPLEMENT_CLASS(TBooleanConstant)
VP_IMPLEMENT_CLASS(TIntegerConstant)
VP_IMPLEMENT_CLASS(TLargeIntConstant)
VP_IMPLEMENT_CLASS(TDecimalConstant)
VP_IMPLEMENT_CLASS(TDateTimeConstant)
VP_IMPLEMENT_CLASS(TDecimalVariable)
VP_IMPLEMENT_CLASS(TVariable)
VP_IMPLEMENT_CLASS(TFloatVariable)
VP_IMPLEMENT_CLASS(TStringVariable)
VP_IMPLEMENT_CLASS(TDateTimeVariable)
VP_IMPLEMENT_CLASS(TIntegerVariable)
VP_IMPLEMENT_CLASS(TLargeIntVariable)
VP_IMPLEMENT_CLASS(TBooleanVariable)
VP_IMPLEMENT_CLASS(TLeftBracket)
VP_IMPLEMENT_CLASS(TRightBracket)
VP_IMPLEMENT_CLASS(TComma)
VP_IMPLEMENT_CLASS(TFunction)
VP_IMPLEMENT_CLASS(TExpressShortList)
VP_IMPLEMENT_CLASS(TExpressList)
VP_IMPLEMENT_CLASS(TExprCollection)

namespace {
constexpr char TypeLetters[] = "ISBLFDN";
const AnsiString EmptyText;
}  // namespace

TExprValueType ExprTypeOfLetter(char ALetter) {
  const char* p = ALetter ? std::strchr(TypeLetters, ALetter) : nullptr;
  return p ? static_cast<TExprValueType>(p - TypeLetters) : xtUnknown;
}

char ExprTypeLetter(TExprValueType AType) {
  return AType <= xtDecimal ? TypeLetters[AType] : '\0';
}

const char* ExprTypeName(TExprValueType AType) {
  switch (AType) {
    case xtInteger: return "integer";
    case xtString: return "text";
    case xtBoolean: return "boolean";
    case xtLargeInt: return "large integer";
    case xtFloat: return "float";
    case xtDateTime: return "date-time";
    case xtDecimal: return "decimal";
    default: return "nothing";
  }
}

// --- Buffers -------------------------------------------------------------------

Byte* NewExprBuffer(Integer ASize) {
  auto* buffer = new Byte[static_cast<std::size_t>(ASize)];
  std::memset(buffer, 0, static_cast<std::size_t>(ASize));
  return buffer;
}

void FreeExprBuffer(Byte* ABuffer) { delete[] ABuffer; }

void TDynamicType::EnsureRoom(Integer ACount) {
  const Int64 needed = static_cast<Int64>(*FPosRef - *FBufferRef) + ACount;
  if (needed > std::numeric_limits<Integer>::max() - 64) RaiseNew<EOutOfMemory>("Out of memory");
  if (*FSizeRef < needed) Grow(static_cast<Integer>(needed), false);
}

void TDynamicType::Grow(Integer ASize, bool AExact) {
  if (!AExact) ASize = (ASize / 32) * 32 + 32;
  Byte* old = *FBufferRef;
  const std::ptrdiff_t offset = *FPosRef - old;
  Byte* fresh = NewExprBuffer(ASize);
  std::memcpy(fresh, old, static_cast<std::size_t>(std::min(ASize, *FSizeRef)));
  FreeExprBuffer(old);
  *FBufferRef = fresh;
  *FSizeRef = ASize;
  *FPosRef = fresh + offset;
}

void TDynamicType::AppendText(const char* ASource, Integer ALength) {
  EnsureRoom(ALength + 4);
  if (ALength > 0) std::memcpy(*FPosRef, ASource, static_cast<std::size_t>(ALength));
  *FPosRef += ALength;
  **FPosRef = 0;
}

// --- Words -----------------------------------------------------------------------

const AnsiString& TExprWord::Description() const { return EmptyText; }
const AnsiString& TExprWord::ArgTypes() const { return EmptyText; }
const AnsiString& TExprWord::Alias() const { return EmptyText; }

bool TExprWord::IsValueWord() const {
  using namespace ExprValue;
  return FRoutine == FloatCopy || FRoutine == LargeIntCopy || FRoutine == IntegerCopy ||
         FRoutine == BooleanCopy || FRoutine == StringConstant || FRoutine == StringVariable ||
         FRoutine == DateTimeCopy;
}

TFloatConstant::TFloatConstant(std::string_view AName, std::string_view AValueText)
    : TConstant(AName, xtFloat, ExprValue::FloatCopy) {
  if (AValueText.empty()) return;
  static const TFormatSettings dot = [] {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = '.';
    return fs;
  }();
  FValue = StrToFloat(AValueText, dot);
}

TFloatConstant* TFloatConstant::CreateFromNumber(std::string_view AName, double AValue) {
  auto* c = new TFloatConstant(AName, "");
  c->FValue = AValue;
  return c;
}

TStringConstant::TStringConstant(std::string_view AToken)
    : TConstant(AToken, xtString, ExprValue::StringConstant) {
  const bool quoted = AToken.size() >= 2 && (AToken.front() == '\'' || AToken.front() == '"') &&
                      AToken.back() == AToken.front();
  if (!quoted) {
    FValue = AnsiString(AToken);
    if (AToken.size() == 1 && (AToken[0] == '\'' || AToken[0] == '"')) FValue.clear();
    return;
  }
  // Inside, the quote doubled stands for one.
  const char quote = AToken.front();
  for (std::size_t i = 1; i + 1 < AToken.size(); ++i) {
    FValue += AToken[i];
    if (AToken[i] == quote && AToken[i + 1] == quote) ++i;
  }
}

TStringConstant* TStringConstant::CreateFromValue(std::string_view AValue) {
  auto* c = new TStringConstant(AValue);
  c->FValue = AValue;
  return c;
}

TBooleanConstant::TBooleanConstant(std::string_view AName, Byte AValue)
    : TConstant(AName, xtBoolean, ExprValue::BooleanCopy), FValue(AValue) {}

TIntegerConstant::TIntegerConstant(Integer AValue)
    : TConstant(std::to_string(AValue), xtInteger, ExprValue::IntegerCopy), FValue(AValue) {}

TLargeIntConstant::TLargeIntConstant(Int64 AValue)
    : TConstant(std::to_string(AValue), xtLargeInt, ExprValue::LargeIntCopy), FValue(AValue) {}

TDecimalConstant::TDecimalConstant(std::string_view AName, std::string_view ACanonical)
    : TConstant(AName, xtDecimal, ExprValue::StringConstant), FValue(ACanonical) {}

TDateTimeConstant::TDateTimeConstant(std::string_view AName, double AValue)
    : TConstant(AName, xtDateTime, ExprValue::DateTimeCopy), FValue(AValue) {}

bool LiteralDecimal(TExprWord* AWord, AnsiString& ACanonical) {
  if (!AWord || !AWord->Is<TConstant>() || AWord->Name().empty()) return false;
  const TExprValueType type = AWord->ValueType();
  if (type != xtInteger && type != xtLargeInt && type != xtFloat) return false;
  std::string text;
  if (!decimals::Parse(AWord->Name(), '.', false, text)) return false;
  ACanonical = text;
  return true;
}

TFloatVariable::TFloatVariable(std::string_view AName, double* AValue)
    : TVariable(AName, xtFloat, ExprValue::FloatCopy), FValue(AValue) {}
TStringVariable::TStringVariable(std::string_view AName, char** AValue)
    : TVariable(AName, xtString, ExprValue::StringVariable), FValue(AValue) {}
TDecimalVariable::TDecimalVariable(std::string_view AName, char** AValue)
    : TVariable(AName, xtDecimal, ExprValue::StringVariable), FValue(AValue) {}
TDateTimeVariable::TDateTimeVariable(std::string_view AName, double* AValue)
    : TVariable(AName, xtDateTime, ExprValue::DateTimeCopy), FValue(AValue) {}
TIntegerVariable::TIntegerVariable(std::string_view AName, Integer* AValue)
    : TVariable(AName, xtInteger, ExprValue::IntegerCopy), FValue(AValue) {}
TLargeIntVariable::TLargeIntVariable(std::string_view AName, Int64* AValue)
    : TVariable(AName, xtLargeInt, ExprValue::LargeIntCopy), FValue(AValue) {}
TBooleanVariable::TBooleanVariable(std::string_view AName, Byte* AValue)
    : TVariable(AName, xtBoolean, ExprValue::BooleanCopy), FValue(AValue) {}

TFunction::TFunction(std::string_view AName, std::string_view AAlias, std::string_view AArgTypes,
                     Integer AMinArgs, TExprValueType AResultType, TExprRoutine ARoutine,
                     std::string_view ADescription, bool AIsOperator, Integer APrecedence)
    : TExprWord(AName, ARoutine),
      FIsOperator(AIsOperator),
      FPrecedence(APrecedence),
      FMaxArgs(static_cast<Integer>(AArgTypes.size())),
      FDescription(ADescription),
      FArgTypes(AArgTypes),
      FAlias(AAlias),
      FResultType(AResultType) {
  FMinArgs = AMinArgs == -1 ? FMaxArgs : AMinArgs;
}

TFunction* TFunction::CreateRoutine(std::string_view AName, std::string_view AAlias,
                                    std::string_view AArgTypes, Integer AMinArgs,
                                    TExprValueType AResultType, TExprRoutine ARoutine,
                                    std::string_view ADescription) {
  if (AArgTypes.size() > MaxExprArgs) RaiseNew<EParserException>(ExprMsg::STooManyArguments);
  return new TFunction(AName, AAlias, AArgTypes, AMinArgs, AResultType, ARoutine, ADescription,
                       false, 0);
}

TFunction* TFunction::CreateOperator(std::string_view AName, std::string_view AArgTypes,
                                     TExprValueType AResultType, TExprRoutine ARoutine,
                                     Integer APrecedence) {
  if (AArgTypes.size() > MaxExprArgs) RaiseNew<EParserException>(ExprMsg::STooManyArguments);
  return new TFunction(AName, "", AArgTypes, -1, AResultType, ARoutine, "", true, APrecedence);
}

// --- Lists -----------------------------------------------------------------------

Integer CompareWordNames(std::string_view A, std::string_view B) {
  auto fold = [](char C) {
    auto b = static_cast<unsigned char>(C);
    return static_cast<Integer>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
  };
  std::size_t n = std::min(A.size(), B.size());
  for (std::size_t i = 0; i < n; ++i)
    if (Integer d = fold(A[i]) - fold(B[i]); d != 0) return d;
  if (A.size() == B.size()) return 0;
  return A.size() < B.size() ? -fold(B[n]) : fold(A[n]);
}

Integer TExpressShortList::CompareKeys(const void* AKey1, const void* AKey2) {
  return CompareWordNames(*static_cast<const AnsiString*>(AKey1), *static_cast<const AnsiString*>(AKey2));
}

const void* TExpressShortList::KeyOfItem(void* AItem) { return &static_cast<TExprWord*>(AItem)->Alias(); }

TExpressList::TExpressList() : FAliasList(new TExpressShortList()) {}

void TExpressList::BeforeDestruction() {
  DisposeAll();
  FreeAndNil(FAliasList);
  inherited::BeforeDestruction();
}

Integer TExpressList::CompareKeys(const void* AKey1, const void* AKey2) {
  return CompareWordNames(*static_cast<const AnsiString*>(AKey1), *static_cast<const AnsiString*>(AKey2));
}

const void* TExpressList::KeyOfItem(void* AItem) { return &static_cast<TExprWord*>(AItem)->Name(); }

void TExpressList::AddSorted(void* AItem) {
  inherited::AddSorted(AItem);
  auto* word = static_cast<TExprWord*>(AItem);
  ++word->ListRefs;
  if (!word->Alias().empty()) FAliasList->AddSorted(word);
}

void TExpressList::DisposeItem(void* AItem) {
  auto* word = static_cast<TExprWord*>(AItem);
  if (!word) return;
  --word->ListRefs;
  if (FAliasList) FAliasList->Remove(word);
  if (word->ListRefs == 0) word->Free();
}

bool TExpressList::FindKey(const void* AKey, Integer& AIndex) {
  if (inherited::FindKey(AKey, AIndex)) return true;
  Integer aliasIndex;
  if (!FAliasList->FindKey(AKey, aliasIndex)) return false;
  Integer at = IndexOfItem(FAliasList->Items(aliasIndex));
  if (at < 0) return false;
  AIndex = at;
  return true;
}

TExprWord* TExpressList::Find(std::string_view AName) {
  const AnsiString key(AName);
  Integer index;
  return FindKey(&key, index) ? Word(index) : nullptr;
}

void TExprCollection::CheckBrackets() const {
  Integer depth = 0;
  for (Integer i = 0; i < Count(); ++i) {
    TExprValueType t = Word(i)->ValueType();
    if (t == xtLeftBracket) ++depth;
    if (t == xtRightBracket) --depth;
  }
  if (depth != 0) RaiseNew<EParserException>(ExprMsg::SUnequalBrackets);
}

// --- Value routines ----------------------------------------------------------------

namespace ExprValue {

void FloatCopy(TExprNode* ANode) { ANode->Dest->Put(ReadExprValue<double>(ANode->ArgValue[0])); }
void DateTimeCopy(TExprNode* ANode) { ANode->Dest->Put(ReadExprValue<double>(ANode->ArgValue[0])); }
void LargeIntCopy(TExprNode* ANode) { ANode->Dest->Put(ReadExprValue<Int64>(ANode->ArgValue[0])); }
void IntegerCopy(TExprNode* ANode) { ANode->Dest->Put(ReadExprValue<Integer>(ANode->ArgValue[0])); }
void BooleanCopy(TExprNode* ANode) { ANode->Dest->Put(*ANode->ArgValue[0]); }

void StringConstant(TExprNode* ANode) {
  const char* text = reinterpret_cast<const char*>(ANode->ArgValue[0]);
  ANode->Dest->AppendText(text, static_cast<Integer>(std::strlen(text)));
}

void StringVariable(TExprNode* ANode) {
  const char* text = ReadExprValue<const char*>(ANode->ArgValue[0]);
  Integer length = ReadExprValue<Integer>(ANode->ArgValue[1]);
  if (length == -1) length = text ? static_cast<Integer>(std::strlen(text)) : 0;
  ANode->Dest->AppendText(text, length);
}

}  // namespace ExprValue
