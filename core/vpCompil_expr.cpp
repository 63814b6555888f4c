// The expression parser (recursive descent over expression, simple
// expression, term and factor, and the set constructor), constant folding,
// the designator with calls, indexes and type casts, and the type rules
// (compatibility and result types of operators).
#include <cstring>

#include "core/vpCompil.h"

namespace {

// Real literals always read with a period, whatever the process settings.
const TFormatSettings& LiteralSettings() {
  static const TFormatSettings settings = [] {
    TFormatSettings s = DefaultFormatSettings();
    s.DecimalSeparator = '.';
    return s;
  }();
  return settings;
}

bool IsIndexable(const TIdentObject* AIdent) {
  TmoBaseType b = AIdent->BaseType();
  return b == btString || b == btArray || b == btVariant;
}

bool IsSimpleOperator(Integer AKind) {
  return AKind == tokPlus || AKind == tokMinus || AKind == tokOr || AKind == tokXor;
}

bool IsTermOperator(Integer AKind) {
  return AKind == tokStar || AKind == tokSlash || AKind == tokDiv || AKind == tokMod ||
         AKind == tokAnd || AKind == tokShl || AKind == tokShr;
}

bool IsRelation(Integer AKind) {
  return AKind == tokEqual || AKind == tokNotEqual || AKind == tokGreater ||
         AKind == tokGreaterEqual || AKind == tokLess || AKind == tokLessEqual || AKind == tokIn ||
         AKind == tokIs;
}

// The node class of a binary operator.  The set forms are chosen by the left
// operand's type; and, or and xor are bitwise on integers.
TExpression* NewBinaryNode(TVpCompiler* C, Integer AOp, TIdentObject* ALeft) {
  bool set = ALeft->BaseType() == btSet;
  bool integer = ALeft->BaseType() == btInt;
  switch (AOp) {
    case tokPlus:
      return set ? static_cast<TExpression*>(new TSetAddExpression(C)) : new TAddExpression(C);
    case tokMinus:
      return set ? static_cast<TExpression*>(new TSetSubExpression(C)) : new TSubExpression(C);
    case tokStar:
      return set ? static_cast<TExpression*>(new TSetMulExpression(C)) : new TMulExpression(C);
    case tokSlash:
      return new TDivExpression(C);
    case tokDiv:
      return new TDivIExpression(C);
    case tokMod:
      return new TModExpression(C);
    case tokOr:
      return integer ? static_cast<TExpression*>(new TBitwiseOrExpression(C)) : new TLogicOrExpression(C);
    case tokXor:
      return integer ? static_cast<TExpression*>(new TBitwiseXorExpression(C)) : new TLogicXorExpression(C);
    case tokAnd:
      return integer ? static_cast<TExpression*>(new TBitwiseAndExpression(C)) : new TLogicAndExpression(C);
    case tokShl:
      return new TShlExpression(C);
    case tokShr:
      return new TShrExpression(C);
    case tokEqual:
      return set ? static_cast<TExpression*>(new TSetEqualExpression(C)) : new TEqualExpression(C);
    case tokNotEqual:
      return set ? static_cast<TExpression*>(new TSetNotEqualExpression(C)) : new TNotEqualExpression(C);
    case tokGreaterEqual:
      return set ? static_cast<TExpression*>(new TSetGreatEqualExpression(C)) : new TGreatEqualExpression(C);
    case tokLessEqual:
      return set ? static_cast<TExpression*>(new TSetLessEqualExpression(C)) : new TLessEqualExpression(C);
    case tokGreater:
      return new TGreatExpression(C);
    case tokLess:
      return new TLessExpression(C);
    case tokIn:
      return new TInExpression(C);
    default:  // tokIs
      return new TIsExpression(C);
  }
}

}  // namespace

void TVpCompiler::ReportIncompatible(TVpCustomProc* AScope, TVpType* ALeft, TVpType* ARight) {
  Error(AScope ? AScope->UnitName : AnsiString("External Error"), 14,
        (ALeft ? ALeft->Name : AnsiString()) + ", " + (ARight ? ARight->Name : AnsiString()));
}

TIdentObject* TVpCompiler::AddTemp(TVpCustomProc* AScope) {
  auto* temp = new TIdentObject(this);
  temp->SetOwnerProc(AScope);
  temp->SetType(VariantType);
  temp->ReadOnly = true;
  temp->Kind = ikVariable;
  return temp;
}

TIdentObject* TVpCompiler::MakeLiteral(TIdentObject* ANode, const Variant& AValue, TVpType* AType,
                                       std::string_view AName) {
  ANode->SetName(AName);
  ANode->SetValue(AValue);
  ANode->SetType(AType);
  ANode->Kind = ikConst;
  ANode->ReadOnly = true;
  ANode->IsLiteral = true;
  return ANode;
}

// --- Operators ------------------------------------------------------------------------------

TIdentObject* TVpCompiler::MakeBinary(Integer AOp, TIdentObject* ALeft, TIdentObject* ARight,
                                      TVpCustomProc* AScope) {
  TExpression* node = NewBinaryNode(this, AOp, ALeft);
  node->Left = ALeft;
  node->Right = ARight;
  TVpType* type = OperationType(ALeft->ValueType, ARight->ValueType, AOp);
  bool relation = IsRelation(AOp);
  if (!relation && ALeft->Kind == ikConst && ARight->Kind == ikConst) {
    // Folding: the node computes the value once, now.
    TIdentObject* folded =
        ALeft->BaseType() == btSet ? static_cast<TIdentObject*>(new TSetObject(this)) : new TIdentObject(this);
    if (!type) {
      ReportIncompatible(AScope, ALeft->ValueType, ARight->ValueType);
      folded->SetType(VariantType);
    } else {
      Variant value;
      node->Evaluate(value);
      folded->SetType(type);
      folded->SetValue(value);
    }
    folded->Kind = ikConst;
    return folded;
  }
  if (!type) {
    ReportIncompatible(AScope, ALeft->ValueType, ARight->ValueType);
    type = relation ? BooleanType : VariantType;
  }
  node->SetType(type);
  return node;
}

TIdentObject* TVpCompiler::ParseExpression(TVpCustomProc* AScope, bool AAddress) {
  TIdentObject* left = ParseSimpleExpression(AScope, AAddress);
  Integer op = TokKind();
  if (MoLanguage == slPPlus && op == tokAssign) op = tokEqual;
  if (IsRelation(op)) {
    Next();
    TIdentObject* right = ParseSimpleExpression(AScope, AAddress);
    return MakeBinary(op, left, right, AScope);
  }
  if (op != tokAs) return left;
  Next();
  if (TokKind() != tokIdentifier) {
    Error(AScope->UnitName, 15, "");
    return left;
  }
  TVpType* type = FindType(Tok().Text, AScope, true);
  Next();
  auto* cast = new TSimpleExpression(this);
  cast->SetType(type);
  cast->SetName(type->Key);
  cast->Operand = left;
  return cast;
}

TIdentObject* TVpCompiler::ParseSimpleExpression(TVpCustomProc* AScope, bool AAddress) {
  TIdentObject* left = ParseTerm(AScope, AAddress);
  while (IsSimpleOperator(TokKind())) {
    Integer op = TokKind();
    Next();
    left = MakeBinary(op, left, ParseTerm(AScope, AAddress), AScope);
  }
  return left;
}

TIdentObject* TVpCompiler::ParseTerm(TVpCustomProc* AScope, bool AAddress) {
  TIdentObject* left = ParseFactor(AScope, AAddress);
  while (IsTermOperator(TokKind())) {
    Integer op = TokKind();
    Next();
    left = MakeBinary(op, left, ParseFactor(AScope, AAddress), AScope);
  }
  return left;
}

TIdentObject* TVpCompiler::ParseFactor(TVpCustomProc* AScope, bool AAddress) {
  vp_detail::CheckStackSpace();
  bool inherited = false;
  if (TokKind() == tokInherited) {
    Next();
    inherited = true;
  }
  if (TokKind() == tokAt) {
    Next();
    return ParseFactor(AScope, true);
  }
  if (TokKind() == tokNot) {
    Integer count = 0;
    for (; TokKind() == tokNot; Next()) ++count;
    TIdentObject* operand = ParseFactor(AScope, AAddress);
    if (count % 2 == 0) return operand;
    TSimpleExpression* node;
    if (operand->BaseType() == btInt) {
      node = new TBitwiseNotExpression(this);
    } else if (operand->BaseType() == btBool) {
      node = new TBoolNotExpression(this);
    } else {
      Error(AScope->UnitName, 43, "");
      return operand;
    }
    node->Operand = operand;
    node->SetType(operand->ValueType);
    return node;
  }
  if (TokKind() == tokPlus || TokKind() == tokMinus) {
    bool negate = false;
    for (; TokKind() == tokPlus || TokKind() == tokMinus; Next())
      if (TokKind() == tokMinus) negate = !negate;
    TIdentObject* operand = ParseFactor(AScope, AAddress);
    if (!negate) return operand;
    auto* node = new TAdaptiveMinusExpression(this);
    node->Operand = operand;
    node->SetType(operand->ValueType);
    TmoBaseType b = operand->BaseType();
    if (b != btInt && b != btFloat && b != btVariant) Error(AScope->UnitName, 43, "");
    return node;
  }
  const TTokenRec& t = Tok();
  switch (t.Kind) {
    case tokIdentifier:
      return ParseDesignatorName(AScope, AAddress, inherited);
    case tokOpenParen: {
      Next();
      TIdentObject* inner = ParseExpression(AScope, AAddress);
      if (TokKind() == tokCloseParen) {
        Next();
        return inner;
      }
      Error(AScope->UnitName, 13, "");
      break;
    }
    case tokOpenBracket:
      return ParseSetConstructor(AScope);
    case tokInteger: {
      AnsiString text = t.Text;
      Int64 v = StrToInt64(text);
      Next();
      if (v >= INT32_MIN && v <= INT32_MAX)
        return MakeLiteral(new TIdentObject(this), static_cast<Integer>(v), IntegerType, text);
      return MakeLiteral(new TIdentObject(this), v, Int64Type, text);
    }
    case tokReal: {
      AnsiString text = t.Text;
      double v = StrToFloat(text, LiteralSettings());
      Next();
      return MakeLiteral(new TIdentObject(this), v, ExtendedType, text);
    }
    case tokString: {
      Variant text = t.Text;
      for (Next(); TokKind() == tokString || TokKind() == tokChar; Next()) text.Append(Tok().Text);
      return MakeLiteral(new TStringObject(this), text, FindType("String", AScope, true), "StrConst");
    }
    case tokChar: {
      AnsiString text = t.Text;
      Next();
      return MakeLiteral(new TIdentObject(this), text, FindType("char", AScope, true), text);
    }
    case tokNil:
      Next();
      return MakeLiteral(new TIdentObject(this), 0, FindType("pointer", AScope, true), "nil");
    case tokTrue:
    case tokFalse: {
      bool v = t.Kind == tokTrue;
      Next();
      return MakeLiteral(new TIdentObject(this), v, BooleanType, v ? "True" : "False");
    }
    default:
      break;
  }
  // A missing factor: a placeholder; the caller reports what it expected.
  return AddTemp(AScope);
}

// --- Set constructors ---------------------------------------------------------------------

bool TVpCompiler::ParseSetElement(TVpCustomProc* AScope, TIdentObject*& AElement, Integer& AValue) {
  AElement = ParseFactor(AScope, false);
  TmoBaseType b = AElement->BaseType();
  if (b != btChar && b != btInt && b != btEnum) {
    Error(AScope->UnitName, 51, AElement->ValueType ? AElement->ValueType->Name : AnsiString());
    AElement = nullptr;
    return false;
  }
  if (AElement->Kind != ikConst) {
    AValue = -1;  // evaluated at run time
    return true;
  }
  Variant v;
  AElement->Evaluate(v);
  if (b == btChar) {
    AnsiString s = v.AsString();
    if (s.empty()) {
      AElement = nullptr;
      return false;
    }
    AValue = static_cast<unsigned char>(s[0]);
    return true;
  }
  Int64 e = v.AsInt64();
  if (e < 0 || e > 255) {
    Error(AScope->UnitName, 38, "Значение не должно превышать 255");
    AElement = nullptr;
    return false;
  }
  AValue = static_cast<Integer>(e);
  return true;
}

TIdentObject* TVpCompiler::ParseSetConstructor(TVpCustomProc* AScope) {
  auto* set = new TSetConstructor(this);
  set->SetType(FindType("set", AScope, true));
  Next();
  while (TokKind() != tokCloseBracket && TokKind() != tokEOF) {
    TIdentObject* low;
    Integer lowValue;
    bool lowOk = ParseSetElement(AScope, low, lowValue);
    if (TokKind() == tokRange) {
      Next();
      TIdentObject* high;
      Integer highValue;
      bool highOk = ParseSetElement(AScope, high, highValue);
      if (lowOk && highOk) {
        if (lowValue >= 0 && highValue >= 0) {
          for (Integer e = lowValue; e <= highValue; ++e) set->Folded.Include(e);
        } else {
          set->Dynamic.push_back({low, high});
        }
      }
    } else if (lowOk) {
      if (lowValue >= 0)
        set->Folded.Include(lowValue);
      else
        set->Dynamic.push_back({low, nullptr});
    }
    if (TokKind() != tokComma) break;
    Next();
  }
  if (TokKind() == tokCloseBracket)
    Next();
  else
    Error(AScope->UnitName, 27, "");
  std::memcpy(set->Storage.Bits, set->Folded.Bits, sizeof set->Storage.Bits);
  return set;
}

// --- Designators ------------------------------------------------------------------------------

TIdentObject* TVpCompiler::ParseDesignatorName(TVpCustomProc* AScope, bool AAddress, bool AInherited) {
  const AnsiString& unit = AScope->UnitName;
  AnsiString name = Tok().Text;
  TIdentObject* r = FindIdent(name, Tok().Hash, AScope);
  if (r) {
    auto* proc = r->Kind == ikProc ? dynamic_cast<TVpCustomProc*>(r) : nullptr;
    if (proc && AAddress) {
      auto* address = new TAdresExpression(this);
      address->Value = ObjectToAddress(proc);
      r = address;
    } else if (proc) {
      if (!proc->IsFunction) Error(unit, 38, "Ожидается вызов функции");
      r = MakeCall(AScope, proc, nullptr, AInherited);
      Back();
    } else if (IsIndexable(r) && PeekKind() == tokOpenBracket) {
      Next();
      r = ParseIndex(AScope, r);
    } else if (PeekKind() == tokDot) {
      Next();
      r = ParseSelector(AScope, r);
      Back();
    }
  } else if (TVpType* type = FindType(name, AScope, false)) {
    if (PeekKind() == tokDot) {
      Next();
      Next();
      r = ParseMember(AScope, nullptr, type);
      Back();
    } else if (PeekKind() == tokOpenParen) {
      r = ParseTypeCast(AScope, type, false);
      Back();
    } else {
      r = ParseTypeCast(AScope, type, false);
    }
  } else {
    Error(unit, 0, name);
    r = new TIdentObject(this);
    r->SetType(VariantType);
  }
  if (r->BaseType() == btArray && PeekKind() == tokOpenBracket) {
    Next();
    r = ParseIndex(AScope, r);
  }
  Next();
  return r;
}

TIdentObject* TVpCompiler::ParseSelector(TVpCustomProc* AScope, TIdentObject* AValue) {
  switch (AValue->BaseType()) {
    case btRecord:
      return ParseRecordField(AValue, AScope);
    case btClass:
      Next();
      return ParseMember(AScope, AValue, AValue->ValueType);
    default:
      Error(AScope->UnitName, 5, "");
      Next();
      return AValue;
  }
}

TIdentObject* TVpCompiler::ParseMember(TVpCustomProc* AScope, TIdentObject* AInstance, TVpType* AType) {
  TIdentObject* member = TokKind() == tokIdentifier ? AType->FindMember(Tok().Text, false) : nullptr;
  auto* method = member && member->Kind == ikProc ? dynamic_cast<TVpCustomProc*>(member) : nullptr;
  if (!method) {
    Error(AScope->UnitName, 0, Tok().Text);
    Next();
    auto* placeholder = new TIdentObject(this);
    placeholder->SetType(VariantType);
    AScope->AddImplicitVar(placeholder);
    return placeholder;
  }
  TIdentObject* call = MakeCall(AScope, method, AInstance, false);
  if (method->IsConstructor) call->ValueType = AType;
  return call;
}

TIdentObject* TVpCompiler::ParseRecordField(TIdentObject* ARecord, TVpCustomProc* AScope) {
  if (TokKind() == tokDot) Next();
  if (TokKind() != tokIdentifier) {
    Error(AScope->UnitName, 1, "");
    return ARecord;
  }
  TIdentObject* member = ARecord->ValueType->Members.Find(Tok().Text, Tok().Hash);
  TIdentObject* result = ARecord;
  if (auto* field = dynamic_cast<TClassPublicProp*>(member)) {
    auto* node = new TRecFieldObject(this);
    node->Kind = field->Kind;
    node->SetName(ARecord->Name + "." + field->Name);
    node->Target = ARecord;
    node->Getter = field->Getter;
    node->Setter = field->Setter;
    node->ReadOnly = field->ReadOnly;
    node->SetType(field->ValueType);
    result = node;
  } else {
    Error(AScope->UnitName, 0, Tok().Text);
  }
  Next();
  return result;
}

TIdentObject* TVpCompiler::MakeCall(TVpCustomProc* AScope, TVpCustomProc* AProc, TIdentObject* AInstance,
                                    bool AInherited) {
  TProcCaller* call;
  if (AProc->IsConstructor) {
    auto* constructor = new TConstrCaller(this);
    constructor->DeclaringType = AProc->ValueType;
    call = constructor;
  } else {
    call = new TProcCaller(this);
  }
  call->SetName("Call_" + AProc->Key);
  call->InstanceExpr = AInstance;
  call->Callee = AProc;
  call->OwnerProc = AScope;
  if (AInherited) {
    call->Inherited = true;
    call->SetType(AScope->ValueType);
  } else {
    auto* pointer = dynamic_cast<TPointerProc*>(AProc);
    TVpType* type = pointer && pointer->Template ? pointer->Template->ValueType : AProc->ValueType;
    call->SetType(type ? type : VariantType);
  }
  Next();
  bool open = TokKind() == tokOpenParen;
  ParseCallArgs(AScope, AProc, call->Args);
  if (open && AProc->ParamCount() == 0 && !call->Args.empty()) Error(AScope->UnitName, 45, "");
  return call;
}

bool TVpCompiler::ParseCallArgs(TVpCustomProc* AScope, TVpCustomProc* AProc,
                                std::vector<TIdentObject*>& AArgs) {
  const AnsiString& unit = AScope->UnitName;
  bool result = true;
  Integer paramCount = AProc->ParamCount();
  if (TokKind() == tokOpenParen && PeekKind() == tokCloseParen) {
    // An empty argument list.
    Next();
    Next();
  } else if (TokKind() == tokOpenParen) {
    do {
      Next();
      auto position = static_cast<Integer>(AArgs.size());
      TIdentObject* param = position < paramCount ? AProc->GetParam(position) : nullptr;
      TIdentObject* arg = nullptr;
      if (TokKind() != tokOpenBracket || param) {
        auto* arrayParam = dynamic_cast<TArrayObject*>(param);
        arg = TokKind() == tokOpenBracket && arrayParam ? ParseArrayLiteral(AScope)
                                                        : ParseExpression(AScope, false);
      }
      if (!arg) {
        result = false;
        continue;
      }
      AArgs.push_back(arg);
      if (!param) continue;
      auto* arrayParam = dynamic_cast<TArrayObject*>(param);
      TVpType* paramType = arrayParam ? arrayParam->ElementType : param->ValueType;
      TVpType* argType = arg->ValueType;
      if (auto* call = dynamic_cast<TProcCaller*>(arg))
        if (auto* pointer = dynamic_cast<TPointerProc*>(call->Callee))
          if (pointer->Template) argType = pointer->Template->ValueType;
      if (auto* array = dynamic_cast<TArrayObject*>(arg)) argType = array->ElementType;
      if (!TypesCompatible(paramType, argType, tokAssign)) Error(unit, 44, "");
      if (param->ByRef && arg->Kind == ikNode) Error(unit, 46, "");
    } while (TokKind() == tokComma);
    if (TokKind() == tokCloseParen) {
      Next();
    } else {
      result = false;
      Error(unit, 13, "");
    }
  }
  auto argCount = static_cast<Integer>(AArgs.size());
  if (argCount > paramCount) {
    Error(unit, 41, "");
  } else {
    for (Integer i = argCount; i < paramCount; ++i)
      if (!AProc->GetParam(i)->HasInitialValue) {
        Error(unit, 41, "");
        break;
      }
  }
  return result;
}

TIdentObject* TVpCompiler::ParseArrayLiteral(TVpCustomProc* AScope) {
  Next();
  auto* array = new TArrayValueObject(this);
  array->ElementType = VariantType;
  while (TokKind() != tokEOF && TokKind() != tokCloseBracket) {
    Integer position = Tokens->Position;
    TIdentObject* item = ParseSimpleExpression(AScope, false);
    if (Tokens->Position == position) {
      Error(AScope->UnitName, 38, "Ожидается константа");
      break;
    }
    array->Items.push_back(item);
    if (TokKind() == tokComma)
      Next();
    else if (TokKind() != tokCloseBracket)
      Error(AScope->UnitName, 27, "");
  }
  array->DimCount = static_cast<Integer>(array->Items.size());
  if (TokKind() == tokCloseBracket) Next();
  return array;
}

TIdentObject* TVpCompiler::ParseIndex(TVpCustomProc* AScope, TIdentObject* AIdent) {
  if (TokKind() != tokOpenBracket) return AIdent;
  const AnsiString& unit = AScope->UnitName;
  if (AIdent->BaseType() == btString) {
    auto* node = new TCharArrayExpression(this);
    node->Operand = AIdent;
    node->SetType(FindType("Char", AScope, true));
    Next();
    node->Indexes.push_back(ParseExpression(AScope, false));
    if (TokKind() != tokCloseBracket) Error(unit, 27, "");
    return node;
  }
  auto* node = new TArrayExpression(this);
  node->SetArray(AIdent);
  node->SetName(AIdent->Name);
  auto* array = dynamic_cast<TArrayObject*>(AIdent);
  TVpType* type = AIdent->ValueType;
  if (AIdent->BaseType() == btArray) type = array && array->ElementType ? array->ElementType : VariantType;
  node->SetType(type);
  Next();
  while (TokKind() != tokCloseBracket && TokKind() != tokEOF) {
    node->Indexes.push_back(ParseExpression(AScope, false));
    if (TokKind() != tokComma) break;
    Next();
  }
  if (TokKind() != tokCloseBracket) Error(unit, 27, "");
  if (array && array->DimCount > 0 && static_cast<Integer>(node->Indexes.size()) != array->DimCount)
    Error(unit, 38, "Неверное количество индексов при обращении к массиву");
  return node;
}

TIdentObject* TVpCompiler::ParseTypeCast(TVpCustomProc* AScope, TVpType* AType, bool AReport) {
  auto* cast = new TSimpleExpression(this);
  cast->SetType(AType);
  cast->SetName(AType->Key);
  if (PeekKind() == tokOpenParen) {
    Next();
    Next();
    cast->Operand = ParseFactor(AScope, false);
    if (TokKind() == tokCloseParen)
      Next();
    else
      Error(AScope->UnitName, 13, "");
  } else if (AReport) {
    Error(AScope->UnitName, 1, "");
  }
  return cast;
}

// --- Type rules --------------------------------------------------------------------------------

namespace {
bool OneOf(TmoBaseType AType, std::initializer_list<TmoBaseType> ATypes) {
  for (TmoBaseType t : ATypes)
    if (t == AType) return true;
  return false;
}
}  // namespace

bool TVpCompiler::HostClassInherits(TClass ALeftHost, TClass ARightHost) {
  return ALeftHost && ARightHost && ARightHost->InheritsFrom(ALeftHost);
}

bool TVpCompiler::ScriptClassInherits(TVpType* ALeft, TVpType* ARight) {
  if (ARight->BaseType == btPointer) return true;
  // The platform's classes declare no interfaces, so none is implemented.
  if (ARight->BaseType == btIntf || !ARight->IsScriptClass) return false;
  for (TVpType* t = ARight; t; t = t->Parent)
    if (t == ALeft) return true;
  return false;
}

bool TVpCompiler::TypesCompatible(TVpType* ALeft, TVpType* ARight, Integer AOperator) {
  if (!ALeft || !ARight) return false;
  TmoBaseType l = ALeft->BaseType, r = ARight->BaseType;
  if (AOperator == tokIn)
    return OneOf(l, {btInt, btChar, btArray, btVariant, btEnum, btSet}) && r == btSet;
  if (AOperator == tokShl || AOperator == tokShr) return l == btInt && r == btInt;
  if (l == btRecord && r == btRecord) return ALeft->Key == ARight->Key;
  const std::initializer_list<TmoBaseType> numeric = {btInt, btFloat, btArray, btVariant, btEnum, btDisp};
  if (AOperator == tokPlus || AOperator == tokMinus || AOperator == tokSlash || AOperator == tokStar) {
    bool plus = AOperator == tokPlus;
    switch (l) {
      case btInt:
      case btFloat:
        return OneOf(r, numeric);
      case btChar:
      case btString:
        return plus && OneOf(r, {btChar, btString, btVariant, btDisp});
      case btVariant:
        return true;
      case btEnum:
        return AOperator != tokSlash && OneOf(r, {btInt, btVariant, btEnum, btDisp});
      case btSet:
        return r == btSet;
      default:
        return false;
    }
  }
  if (AOperator == tokDiv || AOperator == tokMod)
    return OneOf(l, {btInt, btVariant, btEnum}) && OneOf(r, {btInt, btVariant, btEnum});
  switch (l) {
    case btInt:
      return OneOf(r, {btInt, btArray, btVariant, btEnum, btDisp});
    case btBool:
      return OneOf(r, {btBool, btVariant, btDisp});
    case btFloat:
      return OneOf(r, {btInt, btFloat, btVariant, btDisp});
    case btChar:
      return OneOf(r, {btChar, btVariant, btDisp});
    case btString:
      return OneOf(r, {btChar, btString, btVariant, btDisp});
    case btClass:
      if (ALeft == ARight) return true;
      if (ALeft->IsScriptClass) return ScriptClassInherits(ALeft, ARight);
      if (r == btPointer) return true;
      return r == btClass && HostClassInherits(ALeft->HostClass, ARight->HostClass);
    case btArray:
    case btVariant:
    case btEvent:
    case btPointer:
    case btDisp:
    case btPointerProc:
      return true;
    case btEnum:
      return r == btEnum && ALeft->Key == ARight->Key;
    case btSet:
      return r == btSet;
    case btIntf:
      return r == btIntf && ALeft->TypeInfo && ARight->TypeInfo &&
             ALeft->TypeInfo->TypeData.GUID == ARight->TypeInfo->TypeData.GUID;
    case btOrdinal:
      return OneOf(r, {btInt, btBool, btChar, btEnum, btOrdinal});
    default:  // btRecord against anything but a record
      return false;
  }
}

TVpType* TVpCompiler::OperationType(TVpType* ALeft, TVpType* ARight, Integer AOp) {
  if (!TypesCompatible(ALeft, ARight, AOp)) return nullptr;
  TmoBaseType l = ALeft->BaseType, r = ARight->BaseType;
  bool anyVariant = l == btVariant || l == btDisp || r == btVariant || r == btDisp;
  bool bothInt = l == btInt && r == btInt;
  bool floats = (l == btFloat || l == btInt) && (r == btFloat || r == btInt);
  switch (AOp) {
    case tokEqual:
    case tokNotEqual:
    case tokGreaterEqual:
    case tokLessEqual:
      return BooleanType;
    case tokGreater:
    case tokLess:
      return l == btSet ? nullptr : BooleanType;
    case tokIn:
      return r == btSet && l != btSet ? BooleanType : nullptr;
    case tokPlus:
      if (anyVariant) return VariantType;
      if (l == btString || l == btChar) return FindType("String", MainProgram, true);
      if (bothInt) return IntegerType;
      if (floats) return ExtendedType;
      return l == btSet ? ALeft : nullptr;
    case tokMinus:
    case tokStar:
      if (anyVariant) return VariantType;
      if (bothInt) return IntegerType;
      if (floats) return ExtendedType;
      return l == btSet ? ALeft : nullptr;
    case tokSlash:
      return ExtendedType;
    case tokDiv:
    case tokMod:
    case tokShl:
    case tokShr:
      return bothInt ? IntegerType : nullptr;
    case tokAnd:
    case tokOr:
    case tokXor:
      return (l == btBool && r == btBool) || bothInt ? ALeft : nullptr;
    case tokIs:
      return l == btClass && r == btClass ? BooleanType : nullptr;
    default:
      return nullptr;
  }
}
