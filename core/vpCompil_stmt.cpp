// The statement parser: statement lists, compound statements, the structured
// statements (if, case, while, repeat, for, with, try), break, continue and
// exit, and the simple statements that begin with a name, "(" or inherited
// (assignments, calls, "++", "--", "+=" and "-=").
//
// Every statement is added to its block before its parts are parsed, so that
// it already has its parent while its own statements are read.
#include "core/vpCompil_compiler.h"
#include "core/vpCompil_stmt.h"

namespace {

bool IsLoop(const TVpCode* ABlock) {
  return ABlock->Is<TWhileInstruction>() || ABlock->Is<TRepeatInstruction>() || ABlock->Is<TForInstruction>();
}

// A loop of the same routine encloses ABlock (through branches and handlers).
bool InsideLoop(const TVpCode* ABlock) {
  for (const TVpCode* b = ABlock; b; b = b->Parent)
    if (IsLoop(b)) return true;
  return false;
}

bool IsBoolean(const TIdentObject* ANode) { return ANode->BaseType() == btBool; }

// A constant, or a sign or not applied to one (a case label such as -1).
bool IsConstant(const TIdentObject* ANode) {
  if (ANode->Kind == ikConst) return true;
  if (ANode->Is<TAdaptiveMinusExpression>() || ANode->Is<TBitwiseNotExpression>() ||
      ANode->Is<TBoolNotExpression>())
    return IsConstant(static_cast<const TSimpleExpression*>(ANode)->Operand);
  return false;
}

// A variable whose value is its whole state (strings and Variants).
bool IsPlainVariable(const TIdentObject* ANode) {
  TClass c = ANode->ClassType();
  return (ANode->Kind == ikVariable || ANode->Kind == ikParam) &&
         (c == TStringObject::StaticClass() || c == TIdentObject::StaticClass());
}

bool IsAssignable(const TIdentObject* ATarget) {
  switch (ATarget->Kind) {
    case ikVariable:
    case ikParam:
    case ikProc:
    case ikField:
    case ikComponent:
    case ikHostProp:
      return true;
    default:
      return ATarget->Is<TProcCaller>() || ATarget->Is<TSimpleExpression>() || ATarget->Is<TArrayExpression>();
  }
}

// True when AObject, a with object of a class, is made by a call: an object
// that a constructor or a function gives, or a member of one.
bool MakesObject(TIdentObject* AObject) {
  TVpType* type = AObject->ValueType;
  if (!type || type->BaseType != btClass || type->IsRecord) return false;
  for (TIdentObject* node = AObject; node;) {
    if (node->Is<TProcCaller>()) return true;
    auto* simple = dynamic_cast<TSimpleExpression*>(node);
    node = simple ? simple->Operand : nullptr;
  }
  return false;
}

// Integer arithmetic (+ - * div mod) on plain variables and constants: an
// index that reading runs nothing for (but the arithmetic).
bool IsArithmetic(const TIdentObject* ANode) {
  const TClass c = ANode->ClassType();
  return c == TAddExpression::StaticClass() || c == TSubExpression::StaticClass() ||
         c == TMulExpression::StaticClass() || c == TDivIExpression::StaticClass() ||
         c == TModExpression::StaticClass();
}

bool IsPlainIndex(TIdentObject* ANode) {
  if (ANode->HoldsValue() || ANode->Kind == ikConst) return true;
  if (!IsArithmetic(ANode)) return false;
  auto* e = static_cast<TExpression*>(ANode);
  return e->Left && e->Right && IsPlainIndex(e->Left) && IsPlainIndex(e->Right);
}

// A String field of an object or record, or a String element of a
// one-dimensional array, reached without running anything: through plain
// variables (Self among them), constants and arithmetic on them.  Such a
// place is written in place by appends (TIdentObject::TextStorage).
bool IsTextPlace(TIdentObject* ANode, bool AOuter = true) {
  if (!AOuter && (ANode->HoldsValue() || ANode->Kind == ikConst || ANode->ClassType() == TScriptRecord::StaticClass() ||
                  ANode->ClassType() == TArrayObject::StaticClass()))
    return true;
  if (AOuter && ANode->BaseType() != btString) return false;
  const TClass c = ANode->ClassType();
  if (c == TFindClassVar::StaticClass() || c == TFindRecordVar::StaticClass())
    return IsTextPlace(static_cast<TSimpleExpression*>(ANode)->Operand, false);
  if (c == TArrayExpression::StaticClass()) {
    auto* element = static_cast<TArrayExpression*>(ANode);
    return !element->Indexes.empty() && std::all_of(element->Indexes.begin(), element->Indexes.end(), IsPlainIndex) &&
           IsTextPlace(element->Array, false);
  }
  return false;
}

// A String element of an array reached through plain variables whose
// indexes run something (a call): appended to in place after its indexes
// are evaluated as an assignment evaluates them
// (TArrayExpression::TextStorageAfterRead).
bool IsTextElement(TIdentObject* ANode) {
  if (ANode->ClassType() != TArrayExpression::StaticClass() || ANode->BaseType() != btString || IsTextPlace(ANode))
    return false;
  auto* element = static_cast<TArrayExpression*>(ANode);
  return !element->Indexes.empty() && IsTextPlace(element->Array, false);
}

// Two designators of one place (IsTextPlace: reading them runs nothing).
bool SamePlace(const TIdentObject* A, const TIdentObject* B) {
  if (A == B) return true;
  if (A->ClassType() != B->ClassType()) return false;
  const TClass c = A->ClassType();
  if (c == TFindClassVar::StaticClass() || c == TFindRecordVar::StaticClass())
    return A->Key == B->Key && SamePlace(static_cast<const TSimpleExpression*>(A)->Operand,
                                         static_cast<const TSimpleExpression*>(B)->Operand);
  if (c == TArrayExpression::StaticClass()) {
    const auto* x = static_cast<const TArrayExpression*>(A);
    const auto* y = static_cast<const TArrayExpression*>(B);
    return x->Indexes.size() == y->Indexes.size() &&
           std::equal(x->Indexes.begin(), x->Indexes.end(), y->Indexes.begin(), SamePlace) &&
           SamePlace(x->Array, y->Array);
  }
  if (IsArithmetic(A)) {
    const auto* x = static_cast<const TExpression*>(A);
    const auto* y = static_cast<const TExpression*>(B);
    return SamePlace(x->Left, y->Left) && SamePlace(x->Right, y->Right);
  }
  // Constants of one value (literals are shared, named ones are one object).
  return false;
}

// The pieces of Target := Target + A + B ...: A, B ... (empty when the value
// has another form).
// The right operands of the chain of additions AValue is, first to last,
// into APieces; the leftmost operand is returned.
TIdentObject* SplitAdditions(TIdentObject* AValue, std::vector<TIdentObject*>& APieces) {
  TIdentObject* node = AValue;
  while (node->ClassType() == TAddExpression::StaticClass() && APieces.size() < TAppendInstruction::kMaxPieces) {
    auto* add = static_cast<TExpression*>(node);
    APieces.insert(APieces.begin(), add->Right);
    node = add->Left;
  }
  return node;
}

std::vector<TIdentObject*> AppendedPieces(TIdentObject* ATarget, TIdentObject* AValue) {
  std::vector<TIdentObject*> pieces;
  TIdentObject* node = SplitAdditions(AValue, pieces);
  if (node != ATarget && !SamePlace(node, ATarget)) pieces.clear();
  return pieces;
}

// The same for a target that IsTextElement: the first operand, ASource, is
// an element of the same array with as many indexes (which are evaluated
// for it as for any read).
std::vector<TIdentObject*> PiecesAfterElement(TIdentObject* ATarget, TIdentObject* AValue, TArrayExpression*& ASource) {
  std::vector<TIdentObject*> pieces;
  TIdentObject* node = SplitAdditions(AValue, pieces);
  const auto* target = static_cast<const TArrayExpression*>(ATarget);
  auto* source = node->ClassType() == TArrayExpression::StaticClass() ? static_cast<TArrayExpression*>(node) : nullptr;
  if (!source || source == target || source->Indexes.size() != target->Indexes.size() ||
      !SamePlace(source->Array, target->Array))
    pieces.clear();
  ASource = pieces.empty() ? nullptr : source;
  return pieces;
}

}  // namespace

// --- Lists and compound statements -------------------------------------------------------

bool TVpCompiler::ParseStatementList(TVpCustomProc* AProc, TVpCode* ABlock) {
  const AnsiString& unit = AProc->UnitName;
  bool result = true;
  Next();
  while (TokKind() != tokEOF) {
    Integer start = Tokens->Position;
    if (!ParseStatement(AProc, ABlock)) return false;
    Integer kind = TokKind();
    switch (kind) {
      case tokSemicolon:
        result = true;
        Next();
        continue;
      case tokEnd:
        return result;
      case tokExcept:
      case tokFinally:
        if (!ABlock->Is<TTryInstruction>())
          Error(unit, ecGivenText, "Инструкция " + Tok().Text + " не может быть применена без Try");
        return result;
      case tokUntil:
        if (!ABlock->Is<TRepeatInstruction>())
          Error(unit, ecGivenText, "Инструкция " + Tok().Text + " не может быть применена без Repeat");
        return result;
      case tokElse:
      case tokElseif:
        if (!ABlock->Is<TIfInstruction>() || !ABlock->Parent) Error(unit, ecSyntaxError, "");
        return result;
      default:
        break;
    }
    Error(unit, ecSemicolonExpected, "");
    result = false;
    bool canStart = kind == tokIdentifier || kind == tokFor || kind == tokIf || kind == tokWhile;
    // A statement that could not be read at all ends the list.
    if (!canStart || Tokens->Position == start) return false;
  }
  return result;
}

bool TVpCompiler::ParseStatement(TVpCustomProc* AProc, TVpCode* ABlock) {
  vp_detail::CheckStackSpace();
  switch (TokKind()) {
    case tokIdentifier:
    case tokOpenParen:
    case tokInherited:
      return ParseSimpleStatement(AProc, ABlock);
    case tokBegin:
      ParseStatementList(AProc, ABlock);
      if (!ExpectToken(tokEnd, AProc->UnitName, ecEndExpected)) return false;
      Next();
      return true;
    case tokIf:
      return ParseIf(AProc, ABlock);
    case tokCase:
      return ParseCase(AProc, ABlock);
    case tokWhile:
      return ParseWhile(AProc, ABlock);
    case tokRepeat:
      return ParseRepeat(AProc, ABlock);
    case tokFor:
      return ParseFor(AProc, ABlock);
    case tokWith:
      return ParseWith(AProc, ABlock);
    case tokTry:
      return ParseTry(AProc, ABlock);
    case tokBreak:
      return ParseBreak(AProc, ABlock);
    case tokContinue:
      return ParseContinue(AProc, ABlock);
    case tokExit:
      return ParseExit(AProc, ABlock);
    default:
      return true;
  }
}

void TVpCompiler::ReportMisplacedBegin(TVpCustomProc* AProc) {
  ReportAt(AProc->UnitName, "begin применен неуместно", Tok().Column, Tok().Row, TVpCompilerMessage::mkHint);
}

bool TVpCompiler::ParseBody(TVpCustomProc* AProc, TVpCode* AStatement) {
  if (MoLanguage == slPascal) {
    Next();
    return ParseStatement(AProc, AStatement);
  }
  if (PeekKind() == tokBegin) {
    Next();
    ReportMisplacedBegin(AProc);
  }
  ParseStatementList(AProc, AStatement);
  if (!ExpectToken(tokEnd, AProc->UnitName, ecEndExpected)) return false;
  Next();
  return true;
}

// --- Branches --------------------------------------------------------------------------------

bool TVpCompiler::ParseIf(TVpCustomProc* AProc, TVpCode* ABlock) {
  const AnsiString& unit = AProc->UnitName;
  Next();
  auto* statement = new TIfInstruction(AProc, Tok().Column, Tok().Row);
  ABlock->Add(statement);
  statement->Condition = ParseExpression(AProc, false);
  if (!IsBoolean(statement->Condition)) Error(unit, ecUnsuitableType, "");
  if (!ExpectToken(tokThen, unit, ecThenExpected)) return false;
  if (MoLanguage == slPascal) {
    Next();
    if (!ParseStatement(AProc, statement)) return false;
    if (TokKind() != tokElse) return true;
    Next();
    return ParseStatement(AProc, statement->ElseCode);
  }
  if (PeekKind() == tokBegin) {
    Next();
    ReportMisplacedBegin(AProc);
  }
  ParseStatementList(AProc, statement);
  if (TokKind() == tokElseif) return ParseIf(AProc, statement->ElseCode);
  if (TokKind() == tokElse) {
    if (PeekKind() == tokBegin) Next();
    ParseStatementList(AProc, statement->ElseCode);
  }
  if (!ExpectToken(tokEnd, unit, ecEndExpected)) return false;
  Next();
  return true;
}

bool TVpCompiler::ParseCase(TVpCustomProc* AProc, TVpCode* ABlock) {
  const AnsiString& unit = AProc->UnitName;
  Next();
  auto* statement = new TCaseInstruction(AProc, Tok().Column, Tok().Row);
  ABlock->Add(statement);
  statement->Selector = ParseSimpleExpression(AProc, false);
  if (!ExpectToken(tokOf, unit, ecOfExpected)) return false;
  Next();
  // After a branch, ";" or the end of the case.
  auto endOfBranch = [&] {
    if (TokKind() == tokSemicolon)
      Next();
    else if (TokKind() != tokEnd)
      Error(unit, ecSemicolonExpected, "");
  };
  while (TokKind() != tokEnd && TokKind() != tokEOF) {
    if (TokKind() == tokElse) {
      Next();
      ParseStatement(AProc, statement->ElseCode);
      endOfBranch();
      break;
    }
    auto* branch = new TCaseCode(AProc, Tok().Column, Tok().Row);
    statement->Add(branch);
    for (;;) {
      TIdentObject* label = ParseFactor(AProc, false);
      if (!IsConstant(label)) {
        Error(unit, ecConstantExpected, "");
      } else {
        Variant value;
        label->Evaluate(value);
        branch->AddValue(value);
        if (!TypesCompatible(statement->Selector->ValueType, label->ValueType, tokAssign))
          ReportIncompatible(AProc, statement->Selector->ValueType, label->ValueType);
      }
      if (TokKind() != tokComma) break;
      Next();
    }
    if (!ExpectToken(tokColon, unit, ecColonExpected)) return false;
    Next();
    Integer position = Tokens->Position;
    ParseStatement(AProc, branch);
    endOfBranch();
    // A branch that read nothing at all ends the case.
    if (Tokens->Position == position) break;
  }
  if (!ExpectToken(tokEnd, unit, ecEndExpected)) return false;
  Next();
  return true;
}

// --- Loops ------------------------------------------------------------------------------------

bool TVpCompiler::ParseWhile(TVpCustomProc* AProc, TVpCode* ABlock) {
  Next();
  auto* statement = new TWhileInstruction(AProc, Tok().Column, Tok().Row);
  ABlock->Add(statement);
  statement->Condition = ParseExpression(AProc, false);
  if (!IsBoolean(statement->Condition)) Error(AProc->UnitName, ecUnsuitableType, "");
  if (!ExpectToken(tokDo, AProc->UnitName, ecDoExpected)) return false;
  return ParseBody(AProc, statement);
}

bool TVpCompiler::ParseRepeat(TVpCustomProc* AProc, TVpCode* ABlock) {
  auto* statement = new TRepeatInstruction(AProc, Tok().Column, Tok().Row);
  ABlock->Add(statement);
  if (!ParseStatementList(AProc, statement)) return false;
  if (!ExpectToken(tokUntil, AProc->UnitName, ecUntilExpected)) return false;
  Next();
  if (statement->DebugInfo) {
    statement->DebugInfo->Col = Tok().Column;
    statement->DebugInfo->Row = Tok().Row;
  }
  statement->Condition = ParseExpression(AProc, false);
  if (!IsBoolean(statement->Condition)) Error(AProc->UnitName, ecUnsuitableType, "");
  return true;
}

bool TVpCompiler::ParseFor(TVpCustomProc* AProc, TVpCode* ABlock) {
  const AnsiString& unit = AProc->UnitName;
  Next();
  auto* statement = new TForInstruction(AProc, Tok().Column, Tok().Row);
  ABlock->Add(statement);
  TIdentObject* variable = FindIdent(Tok().Text, Tok().Hash, AProc);
  if (!variable) {
    Error(unit, ecUnknownIdentifier, Tok().Text);
    variable = new TIntegerObject(this);
    variable->SetName(Tok().Text);
    variable->SetType(IntegerType);
    AProc->AddImplicitVar(variable);
  }
  statement->Init->Left = variable;
  if (variable->BaseType() != btInt) Error(unit, ecGivenText, "Идентификатор должени иметь 'Целый' тип");
  Next();
  if (!ExpectToken(tokAssign, unit, ecAssignExpected)) return false;
  Next();
  statement->Init->Right = ParseSimpleExpression(AProc, false);
  if (statement->Init->Right->BaseType() != btInt) Error(unit, ecGivenText, "Ожидается значение 'Целого' типа");
  if (TokKind() != tokTo && TokKind() != tokDownto) {
    Error(unit, ecToExpected, "");
    return false;
  }
  statement->DownTo = TokKind() == tokDownto;
  Next();
  statement->Limit = ParseSimpleExpression(AProc, false);
  if (statement->Limit->BaseType() != btInt) Error(unit, ecGivenText, "Ожидается значение 'Целого' типа");
  if (!ExpectToken(tokDo, unit, ecDoExpected)) return false;
  ParseBody(AProc, statement);
  return true;
}

// --- With and try -----------------------------------------------------------------------------

bool TVpCompiler::ParseWith(TVpCustomProc* AProc, TVpCode* ABlock) {
  const AnsiString& unit = AProc->UnitName;
  Next();
  auto* statement = new TWithInstruction(AProc, Tok().Column, Tok().Row);
  ABlock->Add(statement);
  // with A, B do S means with A do with B do S: names are looked up in B
  // first, then in A, then in the enclosing with objects.
  while (TokKind() == tokIdentifier) {
    statement->Objects.push_back(ParseFactor(AProc, false));
    if (TokKind() != tokComma) break;
    Next();
  }
  if (statement->Objects.empty()) {
    Error(unit, ecIdentifierExpected, "");
    return false;
  }
  if (!ExpectToken(tokDo, unit, ecDoExpected)) return false;
  std::size_t depth = WithTargets.size();
  TIdentObject* saved = WithTarget;
  for (TIdentObject* object : statement->Objects) {
    if (!MakesObject(object)) {
      WithTargets.push_back(object);
      continue;
    }
    // The name has a blank, so no script name can reach the variable.
    TIdentObject* holder = CreateIdent(object->ValueType);
    holder->SetName("with " + IntToStr(static_cast<Integer>(AProc->Locals.List().size())));
    holder->SetType(object->ValueType);
    AProc->AddLocal(holder, 0, 0);
    holder->Used = true;
    statement->Captures.push_back({object, holder});
    WithTargets.push_back(holder);
  }
  WithTarget = WithTargets.back();
  bool result = ParseBody(AProc, statement);
  WithTargets.resize(depth);
  WithTarget = saved;
  return result;
}

bool TVpCompiler::ParseTry(TVpCustomProc* AProc, TVpCode* ABlock) {
  const AnsiString& unit = AProc->UnitName;
  auto* statement = new TTryInstruction(AProc, Tok().Column, Tok().Row);
  ABlock->Add(statement);
  if (!ParseStatementList(AProc, statement)) return false;
  if (TokKind() != tokExcept && TokKind() != tokFinally) {
    Error(unit, ecExceptOrFinallyExpected, "");
    return false;
  }
  statement->IsExcept = TokKind() == tokExcept;
  if (statement->IsExcept && PeekKind() == tokOn) {
    Next();
    Next();
    if (!ExpectToken(tokIdentifier, unit, ecIdentifierExpected)) return false;
    auto isException = [this](const TVpType* AType) {
      return AType && (AType->Key == "exception" || (RussianKeywords && AType->Key == "исключение"));
    };
    TIdentObject* declared = FindIdent(Tok().Text, Tok().Hash, AProc);
    if (declared && PeekKind() != tokColon) {
      statement->ExceptVar = declared;
      if (!isException(declared->ValueType)) {
        Error(unit, ecUnsuitableType, "");
        return false;
      }
    } else if (declared && declared->OwnerProc == AProc) {
      // "on E: T" again in the same routine: the exception variable an
      // earlier handler declared serves this one too, with this type.
      Next();
      Next();
      TVpType* type = TokKind() == tokIdentifier ? FindType(Tok().Text, AProc, true) : VariantType;
      if (!isException(declared->ValueType) || (type != VariantType && !isException(type))) {
        Error(unit, ecUnsuitableType, "");
        return false;
      }
      declared->SetType(type);
      statement->ExceptVar = declared;
    } else {
      AnsiString name = Tok().Text;
      Integer col = Tok().Column, row = Tok().Row;
      Next();
      if (!ExpectToken(tokColon, unit, ecColonExpected)) return false;
      Next();
      TVpType* type = TokKind() == tokIdentifier ? FindType(Tok().Text, AProc, true) : VariantType;
      TIdentObject* variable = CreateIdent(type);
      variable->SetName(name);
      variable->SetType(type);
      AProc->AddLocal(variable, col, row);
      statement->ExceptVar = variable;
      if (type != VariantType && !isException(type)) Error(unit, ecUnsuitableType, "");
    }
    if (PeekKind() == tokDo) Next();
  }
  ParseStatementList(AProc, statement->Handler);
  if (!ExpectToken(tokEnd, unit, ecEndExpected)) return false;
  Next();
  return true;
}

// --- break, continue, exit ------------------------------------------------------------------

bool TVpCompiler::ParseBreak(TVpCustomProc* AProc, TVpCode* ABlock) {
  ABlock->Add(new TBreakInstruction(AProc, Tok().Column, Tok().Row));
  if (!InsideLoop(ABlock)) Error(AProc->UnitName, ecBreakOutsideLoop, "");
  Next();
  return true;
}

bool TVpCompiler::ParseContinue(TVpCustomProc* AProc, TVpCode* ABlock) {
  ABlock->Add(new TContinueInstruction(AProc, Tok().Column, Tok().Row));
  if (!InsideLoop(ABlock)) Error(AProc->UnitName, ecContinueOutsideLoop, "");
  Next();
  return true;
}

bool TVpCompiler::ParseExit(TVpCustomProc* AProc, TVpCode* ABlock) {
  ABlock->Add(new TExitInstruction(AProc, Tok().Column, Tok().Row));
  Next();
  return true;
}

// --- Simple statements ----------------------------------------------------------------------

TIdentObject* TVpCompiler::ParseStatementTarget(TVpCustomProc* AProc, TVpCode* ABlock, bool AInherited,
                                                Integer ACol, Integer ARow, bool& ADone) {
  const AnsiString& unit = AProc->UnitName;
  ADone = false;
  bool inMethod = AProc->OwnerType != nullptr;
  if (TokKind() != tokIdentifier) {
    Error(unit, ecIdentifierExpected, "");
    return nullptr;
  }
  AnsiString name = Tok().Text;
  Cardinal hash = Tok().Hash;
  if (!AInherited)
    if (TIdentObject* member = ParseWithMember(AProc, false)) return member;
  TIdentObject* found = nullptr;
  if (AInherited && inMethod) {
    // After inherited the name is a member of the parent class.
    TVpType* parent = AProc->SelfIdent->ValueType->Parent;
    TVpCustomProc* method = FindMemberMethod(name, hash, parent, AProc);
    if (method && method->IsConstructor) {
      // The inherited constructor makes the instance: Self := inherited Create.
      TIdentObject* call = MakeCall(AProc, method, AProc->SelfIdent, true);
      auto* statement = new TAssignInstruction(AProc, ACol, ARow);
      ABlock->Add(statement);
      statement->Target = AProc->SelfIdent;
      statement->Value = call;
      ADone = true;
      return nullptr;
    }
    return ParseSelfMember(AProc, false, true);
  }
  found = FindIdent(name, hash, AProc);
  if (found) {
    if (found == AProc && PeekKind() == tokAssign) {
      Next();
      return AProc->ResultIdent;
    }
    auto* proc = found->Kind == ikProc ? dynamic_cast<TVpCustomProc*>(found) : nullptr;
    if (proc && !(proc->Is<TPointerProc>() && PeekKind() == tokAssign))
      return MakeCall(AProc, proc, AProc->SelfIdent, AInherited);
    Next();
    return found;
  }
  if (TVpType* type = FindType(name, AProc, false)) return ParseTypeDesignator(AProc, type);
  if (inMethod && (AProc->SelfIdent->ValueType->FindMember(name, false) ||
                   PublishedProperty(AProc->SelfIdent->ValueType, name)))
    return ParseSelfMember(AProc, false, false);
  Error(unit, ecUnknownIdentifier, name);
  Integer next = PeekKind();
  if (next == tokAssign) {
    auto* placeholder = new TIdentObject(this);
    placeholder->SetName(name);
    placeholder->SetType(VariantType);
    AProc->AddImplicitVar(placeholder);
    Next();
    return placeholder;
  }
  if (next == tokOpenParen || next == tokSemicolon) {
    auto* placeholder = new TMoProc(this);
    placeholder->SetName(name);
    placeholder->SetType(VariantType);
    placeholder->Implemented = true;
    return MakeCall(AProc, placeholder, nullptr, false);
  }
  Error(unit, ecAssignExpected, "");
  return nullptr;
}

bool TVpCompiler::ParseSimpleStatement(TVpCustomProc* AProc, TVpCode* ABlock) {
  const AnsiString& unit = AProc->UnitName;
  Integer col = Tok().Column, row = Tok().Row;
  bool inherited = false;
  if (TokKind() == tokInherited) {
    inherited = true;
    Next();
  }
  TIdentObject* target;
  {
    TTargetParse parsingTarget(this, true);
    // A target that is no variable is reported at its name.
    Integer targetToken = Tokens->Position;
    if (TokKind() == tokOpenParen) {
      Next();
      target = ParseExpression(AProc, false);
      if (!ExpectToken(tokCloseParen, unit, ecCloseParenExpected)) return false;
      Next();
    } else {
      bool done;
      target = ParseStatementTarget(AProc, ABlock, inherited, col, row, done);
      if (done) return true;
      if (!target) return false;
    }
    if (!IsAssignable(target)) {
      ErrorAtToken(targetToken, unit, ecVariableExpected, "");
      return false;
    }
    target = ParseSelectors(AProc, target, false);
  }
  // An array property without a getter is only written by an assignment.
  if (auto* indexed = dynamic_cast<TIndexedPropCaller*>(target); indexed && !indexed->Getter && TokKind() != tokAssign)
    Error(unit, ecWriteOnlyProperty, indexed->Name);
  TmoBaseType base = target->BaseType();
  switch (TokKind()) {
    case tokIncrement:
    case tokDecrement: {
      if (base != btInt && base != btFloat) Error(unit, ecOperatorNotApplicable, "");
      auto* statement = new TIncInstruction(AProc, col, row);
      statement->Target = target;
      statement->Step = Variant(Integer(TokKind() == tokIncrement ? 1 : -1));
      ABlock->Add(statement);
      Next();
      return true;
    }
    case tokPlusAssign:
    case tokMinusAssign: {
      if (base != btInt && base != btFloat && base != btString && base != btSet) Error(unit, ecOperatorNotApplicable, "");
      const bool add = TokKind() == tokPlusAssign;
      Next();
      TIdentObject* value = ParseExpression(AProc, false);
      if (!TypesCompatible(target->ValueType, value->ValueType, tokAssign))
        ReportIncompatible(AProc, target->ValueType, value->ValueType);
      if (base == btFloat && !IsCurrencyType(target->ValueType) && IsCurrencyType(value->ValueType)) {
        // A float and a Currency: the sum is a Currency expression, which
        // the float takes before it is rounded.
        TAssignInstruction* statement;
        if (target->Is<TArrayExpression>()) {
          auto* element = new TArrayAssignInstruction(AProc, col, row);
          element->FloatValue = true;
          statement = element;
        } else {
          statement = new TFloatAssignInstruction(AProc, col, row);
        }
        statement->Target = target;
        statement->Value = MakeBinary(add ? tokPlus : tokMinus, target, value, AProc);
        ABlock->Add(statement);
        return true;
      }
      auto* statement = new TIncAssignInstruction(AProc, col, row);
      statement->Target = target;
      statement->IsAdd = add;
      statement->InPlace = IsPlainVariable(target);
      statement->Place = IsTextPlace(target);
      statement->AfterRead = IsTextElement(target);
      statement->Value = value;
      ABlock->Add(statement);
      return true;
    }
    case tokAssign:
      return ParseAssignment(AProc, ABlock, target, col, row);
    default:
      if (target->Is<TProcCaller>() || target->Is<TDispExpression>()) {
        TCallInstrcution* statement = target->Is<TProcCaller>() ? new TCallInstrcution(AProc, col, row)
                                                                 : new TDispInstruction(AProc, col, row);
        statement->Call = target;
        // The statement stops for an exception the call leaves pending.
        if (target->ClassType() == TProcCaller::StaticClass()) static_cast<TProcCaller*>(target)->LeavesPending = true;
        ABlock->Add(statement);
        return true;
      }
      Error(unit, ecAssignExpected, "");
      return false;
  }
}

bool TVpCompiler::ParseAssignment(TVpCustomProc* AProc, TVpCode* ABlock, TIdentObject* ATarget, Integer ACol,
                                  Integer ARow) {
  Next();
  if (ATarget->ReadOnly) Error(AProc->UnitName, ecReadOnlyVariable, ATarget->Name);
  // A place of a procedural type takes a routine, not the result of calling
  // it.
  const bool procedural = ATarget->BaseType() == btPointerProc;
  TIdentObject* value = procedural ? ParseProcValue(AProc, ATarget->ValueType) : ParseExpression(AProc, false);
  // A Currency takes a literal from its text, exactly.
  if (IsCurrencyType(ATarget->ValueType)) value = CurrencyLiteral(value);
  // A Variant takes a wide integer with its type's kind.
  if (ATarget->BaseType() == btVariant) value = KeepWideKind(value);
  // The float road (Doubles from node to node) is not Currency's; a float
  // takes a Currency expression's value before it is rounded to a Currency
  // (a Variant takes the Currency).
  const auto* currencyExpression = dynamic_cast<TExpression*>(value);
  const bool floatValue =
      value->BaseType() == btFloat && !IsCurrencyType(ATarget->ValueType) &&
      (!IsCurrencyType(value->ValueType) ||
       (currencyExpression && currencyExpression->CurrencyOp() && ATarget->BaseType() == btFloat));
  TAssignInstruction* statement;
  std::vector<TIdentObject*> pieces;
  if (ATarget->BaseType() == btPointer) {
    statement = new TSetAdresInstruction(AProc, ACol, ARow);
  } else if (ATarget->BaseType() == btEvent) {
    statement = new TMethodAssignInstruction(AProc, ACol, ARow);
  } else if (IsTextPlace(ATarget) && value->BaseType() != btFloat &&
             !(pieces = AppendedPieces(ATarget, value)).empty()) {
    auto* append = new TAppendInstruction(AProc, ACol, ARow);
    append->Pieces = std::move(pieces);
    append->Place = true;
    statement = append;
  } else if (TArrayExpression* source = nullptr; IsTextElement(ATarget) && value->BaseType() != btFloat &&
                                                 !(pieces = PiecesAfterElement(ATarget, value, source)).empty()) {
    auto* append = new TAppendInstruction(AProc, ACol, ARow);
    append->Pieces = std::move(pieces);
    append->Source = source;
    statement = append;
  } else if (ATarget->Is<TArrayExpression>()) {
    auto* element = new TArrayAssignInstruction(AProc, ACol, ARow);
    element->FloatValue = floatValue;
    statement = element;
  } else if (IsPlainVariable(ATarget) && value->BaseType() != btFloat &&
             !(pieces = AppendedPieces(ATarget, value)).empty()) {
    // (A float sum is the float road's: Doubles from node to node.)
    auto* append = new TAppendInstruction(AProc, ACol, ARow);
    append->Pieces = std::move(pieces);
    statement = append;
  } else if (value->ClassType() == TProcCaller::StaticClass()) {
    // The value of a call: an exception of the callee is left pending for
    // the statement, which stops before the store.
    static_cast<TProcCaller*>(value)->LeavesPending = true;
    if (floatValue)
      statement = new TFloatCallAssignInstruction(AProc, ACol, ARow);
    else
      statement = new TCallAssignInstruction(AProc, ACol, ARow);
  } else if (floatValue) {
    statement = new TFloatAssignInstruction(AProc, ACol, ARow);
  } else {
    statement = new TAssignInstruction(AProc, ACol, ARow);
  }
  statement->Target = ATarget;
  statement->Value = value;
  // A Variant that receives a late-bound object is late-bound from here on.
  if (value->BaseType() == btDisp && ATarget->BaseType() == btVariant) ATarget->SetType(FindType("idispatch", AProc, true));
  TVpType* valueType = value->ValueType;
  if (auto* call = dynamic_cast<TProcCaller*>(value))
    if (auto* pointer = dynamic_cast<TPointerProc*>(call->Callee))
      if (pointer->Template) valueType = pointer->Template->ValueType;
  if (!TypesCompatible(ATarget->ValueType, valueType, tokAssign))
    ReportIncompatible(AProc, ATarget->ValueType, valueType);
  ABlock->Add(statement);
  return true;
}

void TVpCompiler::CheckProcAssignment(TVpCustomProc* AProc, TVpType* ATargetType, TAdresExpression* AValue) {
  const AnsiString& unit = AProc->UnitName;
  // The routine itself (an object's method is bound to its object only
  // when the statement runs).
  Int64 address = AValue->Value.AsInt64();
  auto* routine = IsLiveObject(reinterpret_cast<const void*>(static_cast<PtrInt>(address)))
                      ? dynamic_cast<TVpCustomProc*>(ObjectFromAddress(address))
                      : nullptr;
  if (!routine) {
    Error(unit, ecMethodAddressExpected, "");
    return;
  }
  TVpCustomProc* pattern = ATargetType && ATargetType->Members.Count() > 0
                              ? dynamic_cast<TVpCustomProc*>(ATargetType->Members.Items(0))
                              : nullptr;
  if (!pattern) return;
  // A procedural variable given as a value: its type's routine.
  if (auto* pointer = dynamic_cast<TPointerProc*>(routine); pointer && pointer->Template) routine = pointer->Template;
  if (pattern->IsFunction && !routine->IsFunction) {
    Error(unit, ecFunctionExpected, routine->Name);
  } else if (pattern->IsFunction && !TypesCompatible(pattern->ValueType, routine->ValueType, tokAssign)) {
    Error(unit, ecUnsuitableType, "");
  } else if (!pattern->IsFunction && routine->IsFunction) {
    Error(unit, ecProcedureExpected, routine->Name);
  } else if (pattern->ParamCount() != routine->ParamCount()) {
    Error(unit, ecWrongParamCount, "");
  } else {
    for (Integer i = 0; i < pattern->ParamCount(); ++i)
      if (!TypesCompatible(pattern->GetParam(i)->ValueType, routine->GetParam(i)->ValueType, tokAssign))
        Error(unit, ecWrongParamType, "");
  }
}
