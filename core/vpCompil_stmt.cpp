// The statement parser: statement lists, compound statements, and the
// simple statements that begin with a name, "(" or inherited (assignments,
// calls, "++", "--", "+=" and "-=").
#include "core/vpCompil.h"

bool TVpCompiler::ParseStatementList(TVpCustomProc* AProc, TVpCode* ABlock) {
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
      case tokUntil:
      case tokElse:
      case tokElseif:
        // No statement here takes these words.
        if (kind == tokElse || kind == tokElseif)
          Error(AProc->UnitName, 5, "");
        else
          Error(AProc->UnitName, 38,
                "Инструкция " + Tok().Text + " не может быть применена без " +
                    (kind == tokUntil ? "Repeat" : "Try"));
        return result;
      default:
        break;
    }
    Error(AProc->UnitName, 7, "");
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
      if (TokKind() != tokEnd) {
        Error(AProc->UnitName, 31, "");
        return false;
      }
      Next();
      return true;
    default:
      return true;
  }
}

namespace {
bool IsAssignable(TIdentObject* ATarget) {
  switch (ATarget->Kind) {
    case ikVariable:
    case ikParam:
    case ikProc:
    case ikField:
    case ikComponent:
    case ikHostProp:
      return true;
    default:
      return ATarget->Is<TProcCaller>() || ATarget->Is<TSimpleExpression>() ||
             ATarget->Is<TArrayExpression>();
  }
}
}  // namespace

bool TVpCompiler::ParseSimpleStatement(TVpCustomProc* AProc, TVpCode* ABlock) {
  const AnsiString& unit = AProc->UnitName;
  Integer col = Tok().Column, row = Tok().Row;
  bool inherited = false;
  if (TokKind() == tokInherited) {
    inherited = true;
    Next();
  }
  TIdentObject* target = nullptr;
  if (TokKind() == tokOpenParen) {
    Next();
    target = ParseExpression(AProc, false);
    if (TokKind() != tokCloseParen) {
      Error(unit, 13, "");
      target = nullptr;
    }
  } else {
    AnsiString name = Tok().Text;
    target = FindIdent(name, Tok().Hash, AProc);
    if (!target) {
      if (TVpType* type = FindType(name, AProc, false)) {
        bool parenthesised = PeekKind() == tokOpenParen;
        target = ParseTypeCast(AProc, type, false);
        if (parenthesised) Back();
      }
    }
    if (target == AProc && PeekKind() == tokAssign) target = AProc->ResultIdent;
    if (!target) {
      Error(unit, 0, name);
      Integer next = PeekKind();
      if (next == tokAssign) {
        target = new TIdentObject(this);
        target->SetName(name);
        target->SetType(VariantType);
        AProc->AddImplicitVar(target);
      } else if (next == tokOpenParen || next == tokSemicolon) {
        auto* placeholder = new TMoProc(this);
        placeholder->SetName(name);
        placeholder->SetType(VariantType);
        placeholder->Implemented = true;
        target = placeholder;
      } else {
        Error(unit, 18, "");
        return false;
      }
    }
  }
  if (!target) return false;
  if (!IsAssignable(target)) {
    Error(unit, 28, "");
    return false;
  }
  if (target->Kind == ikProc && !(target->Is<TPointerProc>() && PeekKind() == tokAssign)) {
    auto* proc = static_cast<TVpCustomProc*>(target);
    if (inherited && proc->IsConstructor) {
      TIdentObject* call = MakeCall(AProc, proc, AProc->SelfIdent, true);
      auto* statement = new TAssignInstruction(AProc, col, row);
      ABlock->Add(statement);
      statement->Target = AProc->SelfIdent;
      statement->Value = call;
      return true;
    }
    target = MakeCall(AProc, proc, AProc->SelfIdent, inherited);
    Back();
  }
  TmoBaseType base = target->BaseType();
  if ((base == btString || base == btArray || base == btVariant || base == btDisp) &&
      PeekKind() == tokOpenBracket) {
    Next();
    target = ParseIndex(AProc, target);
  }
  Next();
  if (TokKind() == tokDot) {
    target = ParseSelector(AProc, target);
    base = target->BaseType();
    if ((base == btString || base == btArray || base == btVariant) && TokKind() == tokOpenBracket) {
      target = ParseIndex(AProc, target);
      Next();
    }
  }
  base = target->BaseType();
  switch (TokKind()) {
    case tokIncrement:
    case tokDecrement: {
      if (base != btInt && base != btFloat) Error(unit, 43, "");
      auto* statement = new TIncInstruction(AProc, col, row);
      statement->Target = target;
      statement->Step = static_cast<signed char>(TokKind() == tokIncrement ? 1 : -1);
      ABlock->Add(statement);
      Next();
      return true;
    }
    case tokPlusAssign:
    case tokMinusAssign: {
      if (base != btInt && base != btFloat && base != btString && base != btSet) Error(unit, 43, "");
      auto* statement = new TIncAssignInstruction(AProc, col, row);
      statement->Target = target;
      statement->IsAdd = TokKind() == tokPlusAssign;
      Next();
      ABlock->Add(statement);
      statement->Value = ParseExpression(AProc, false);
      if (!TypesCompatible(target->ValueType, statement->Value->ValueType, tokAssign))
        ReportIncompatible(AProc, target->ValueType, statement->Value->ValueType);
      return true;
    }
    case tokAssign: {
      Next();
      if (target->ReadOnly) Error(unit, 36, target->Name);
      TIdentObject* value = ParseExpression(AProc, false);
      auto* statement = new TAssignInstruction(AProc, col, row);
      statement->Target = target;
      statement->Value = value;
      if (!TypesCompatible(target->ValueType, value->ValueType, tokAssign))
        ReportIncompatible(AProc, target->ValueType, value->ValueType);
      ABlock->Add(statement);
      return true;
    }
    default:
      if (target->Is<TProcCaller>()) {
        auto* statement = new TCallInstrcution(AProc, col, row);
        statement->Call = target;
        ABlock->Add(statement);
        return true;
      }
      Error(unit, 18, "");
      return false;
  }
}
