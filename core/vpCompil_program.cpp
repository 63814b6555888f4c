// Program and unit structure: the program heading, the declaration sections
// of a block, uses clauses with the loading of units (declarations at the
// uses clause, implementation right after it), the type section, and the
// check for variables never used and methods never implemented.
#include "core/vpCompil_compiler.h"

void TVpCompiler::ErrorAtToken(Integer AIndex, const AnsiString& AUnitName, TVpErrorCode ACode, const AnsiString& AText) {
  Integer position = Tokens->Position;
  Tokens->Position = AIndex;
  Error(AUnitName, ACode, AText);
  Tokens->Position = position;
}

void TVpCompiler::ReportUnterminatedString(const AnsiString& AUnitName) {
  Integer index = Tokens->UnterminatedString();
  if (index >= 0) ErrorAtToken(index, AUnitName, ecBadString, "");
}

void TVpCompiler::ParseProgram() {
  if (Tokens->Count() == 0 || TokKind() != tokProgram) return;
  Tokens->Section = tsImplementation;
  Next();
  if (TokKind() != tokIdentifier) {
    Error(MainProgram->Key, ecIdentifierExpected, "");
    return;
  }
  if (IsDefined(Tok().Text, Tok().Hash, nullptr)) {
    Error(MainProgram->Key, ecIdentifierRedeclared, Tok().Text);
    return;
  }
  MainProgram->SetName(Tok().Text);
  MainProgram->UnitName = MainProgram->Name;
  Units.Rehash();
  ReportUnterminatedString(MainProgram->UnitName);
  auto* result = new TIdentObject(this);
  result->SetName("Result");
  result->SetType(VariantType);
  MainProgram->AddLocal(result, 0, 0);
  result->Kind = ikParam;
  MainProgram->ResultIdent = result;
  Next();
  if (TokKind() != tokSemicolon) {
    Error(MainProgram->Key, ecSemicolonExpected, "");
    return;
  }
  Next();
  if (!ParseBlock(MainProgram)) return;
  if (OnCompilerMessage) CheckDeclarations();
  if (TokKind() != tokDot) {
    Error(MainProgram->Key, ecDotExpected, "");
    return;
  }
  LineCount += Tok().Row;
  Next();
  if (TokKind() != tokEOF) Error(MainProgram->Key, ecSyntaxError, "");
}

bool TVpCompiler::ParseSections(TVpCustomProc* AProc) {
  for (;;) {
    bool ok;
    switch (TokKind()) {
      case tokConst:
        ok = ParseConstSection(AProc);
        break;
      case tokFunction:
      case tokProcedure:
      case tokMethod:
      case tokConstructor:
      case tokDestructor:
        ok = ParseRoutine(AProc);
        break;
      case tokType:
        ok = ParseTypeSection(AProc);
        break;
      case tokUses:
        ok = ParseUses(AProc) && CompileUsedUnits(AProc);
        break;
      case tokVar:
        ok = ParseVarSection(AProc);
        break;
      default:
        return true;
    }
    if (!ok) return false;
  }
}

bool TVpCompiler::ParseBlock(TVpCustomProc* AProc) {
  vp_detail::CheckStackSpace();
  if (!ParseSections(AProc)) return false;
  if (!ExpectToken(tokBegin, AProc->UnitName, ecBeginExpected)) return false;
  ParseStatementList(AProc, AProc->Code);
  if (!ExpectToken(tokEnd, AProc->UnitName, ecEndExpected)) return false;
  Next();
  return true;
}

bool TVpCompiler::ParseUses(TVpCustomProc* AScope) {
  bool result = false;
  do {
    Next();
    if (TokKind() == tokIdentifier)
      result = UseUnit(AScope);
    else
      Error(AScope->UnitName, ecIdentifierExpected, "");
  } while (TokKind() == tokComma);
  if (TokKind() == tokSemicolon)
    Next();
  else
    Error(AScope->UnitName, ecSemicolonExpected, "");
  return result;
}

bool TVpCompiler::UseUnit(TVpCustomProc* AScope) {
  // A unit whose text names another unit is loaded again at each use of
  // its own name: such a chain ends at the stack check.
  vp_detail::CheckStackSpace();
  AnsiString name = Tok().Text;
  TNameKey key(name, Tok().Hash);
  Next();
  if (TIdentObject* loaded = Units.FindKey(key.Key, key.Hash)) {
    AScope->UsedUnits.push_back(static_cast<TUnitProc*>(loaded));
    return true;
  }
  AnsiString source = OnGetUnitSource ? OnGetUnitSource(name) : AnsiString();
  if (source.empty()) {
    Error(AScope->UnitName, ecUnknownIdentifier, name);
    return false;
  }
  TTokensList* saved = Tokens;
  Tokens = Tokenize(std::move(source));
  TUnitProc* unit = nullptr;
  // Also when parsing the unit raises: the unit owns its tokens once it is
  // made (else they go), and the using text's tokens come back.
  struct TRestoreTokens {
    TVpCompiler* Compiler;
    TTokensList* Saved;
    TUnitProc*& Unit;
    ~TRestoreTokens() {
      if (!Unit) Compiler->Tokens->Free();
      Compiler->Tokens = Saved;
    }
  } restore{this, saved, unit};
  bool result = true;
  if (Tokens->Count() > 0 && TokKind() == tokUnit) {
    Next();
    if (TokKind() != tokIdentifier) {
      Error(name, ecIdentifierExpected, "");
      result = false;
    } else if (IsDefined(Tok().Text, Tok().Hash, AScope)) {
      Error(Tok().Text, ecIdentifierRedeclared, Tok().Text);
      result = false;
    } else {
      unit = new TUnitProc(this);
      unit->SetName(Tok().Text);
      unit->UnitName = unit->Name;
      unit->TokenList = Tokens;
      AScope->UsedUnits.push_back(unit);
      Units.Add(unit);
      ReportUnterminatedString(unit->UnitName);
      Next();
      if (TokKind() != tokSemicolon) {
        Error(unit->Key, ecSemicolonExpected, "");
        result = false;
      } else {
        Next();
        if (TokKind() == tokInterface) Next();
        result = ParseUnitInterface(unit);
      }
    }
  }
  return result;
}

bool TVpCompiler::ParseUnitInterface(TUnitProc* AUnit) {
  while (TokKind() != tokEOF) {
    bool ok = true;
    switch (TokKind()) {
      case tokConst:
        ok = ParseConstSection(AUnit);
        break;
      case tokType:
        ok = ParseTypeSection(AUnit);
        break;
      case tokUses:
        ok = ParseUses(AUnit);
        break;
      case tokVar:
        ok = ParseVarSection(AUnit);
        break;
      case tokFunction:
      case tokProcedure:
      case tokMethod:
        ParseRoutine(AUnit);
        break;
      case tokImplementation:
        Next();
        Tokens->Section = tsImplementation;
        return true;
      default:
        Error(AUnit->UnitName, ecUnknownIdentifier, Tok().Text);
        return false;
    }
    if (!ok) return false;
  }
  return true;
}

bool TVpCompiler::CompileUsedUnits(TVpCustomProc* AScope) {
  bool result = true;
  for (TUnitProc* unit : AScope->UsedUnits) result = CompileUsedUnit(unit);
  return result;
}

bool TVpCompiler::CompileUsedUnit(TUnitProc* AUnit) {
  // The main program, named in a uses clause, has no implementation part.
  if (AUnit->BodyCompiled || !AUnit->TokenList) return true;
  TTokensList* saved = Tokens;
  Tokens = AUnit->TokenList;
  AUnit->BodyCompiled = true;
  bool result = ParseUnitImplementation(AUnit);
  Tokens = saved;
  FreeAndNil(AUnit->TokenList);
  if (result)
    for (TUnitProc* used : AUnit->UsedUnits) CompileUsedUnit(used);
  return result;
}

bool TVpCompiler::ParseUnitImplementation(TUnitProc* AUnit) {
  if (!ParseSections(AUnit)) return false;
  if (TokKind() == tokInitialization) {
    Tokens->Section = tsInitialization;
    ParseStatementList(AUnit, AUnit->Code);
  }
  if (TokKind() != tokEnd) {
    Error(AUnit->UnitName, ecGivenText, "Ожидается завершение модуля (End)");
    return false;
  }
  Next();
  if (TokKind() != tokDot) {
    Error(AUnit->UnitName, ecDotExpected, "");
    return true;
  }
  LineCount += Tok().Row;
  Next();
  if (TokKind() != tokEOF) Error(AUnit->UnitName, ecUnknownIdentifier, Tok().Text);
  return true;
}

// --- Type section ----------------------------------------------------------------------

namespace {
TVpType* NewScopeType(TVpCompiler* C, TVpCustomProc* AScope, const AnsiString& AName,
                      TmoBaseType ABaseType) {
  auto* type = new TVpType(C);
  type->SetName(AName);
  type->BaseType = ABaseType;
  type->UnitName = AScope->Name;
  AScope->Types->Add(type);
  return type;
}
}  // namespace

bool TVpCompiler::ParseTypeSection(TVpCustomProc* AScope) {
  const AnsiString& unit = AScope->UnitName;
  Next();
  if (!ExpectToken(tokIdentifier, unit, ecIdentifierExpected)) return false;
  while (TokKind() == tokIdentifier) {
    AnsiString name = Tok().Text;
    if (TypeExists(name, AScope)) Error(unit, ecTypeRedeclared, name);
    Next();
    if (!IsAssignToken(TokKind())) {
      Error(unit, ecGivenText, "Ожидается '='");
      return false;
    }
    Next();
    bool ok = true;
    switch (TokKind()) {
      case tokIdentifier: {
        // An alias: the named type's base type, with that type as parent.
        TVpType* base = FindType(Tok().Text, AScope, true);
        TVpType* type = NewScopeType(this, AScope, name, base->BaseType);
        type->Parent = base;
        type->HostClass = base->HostClass;
        type->TypeInfo = base->TypeInfo;
        type->MinValue = base->MinValue;
        type->MaxValue = base->MaxValue;
        type->RecordSize = base->RecordSize;
        Next();
        break;
      }
      case tokOpenParen:
        ok = ParseEnumValues(AScope, NewScopeType(this, AScope, name, btEnum));
        break;
      case tokFunction:
      case tokProcedure:
      case tokMethod:
        ok = ParseProcType(AScope, name) != nullptr;
        break;
      case tokRecord:
      case tokClass:
        ok = ParseClassBody(AScope, name) != nullptr;
        break;
      case tokSet:
        ok = ParseSetType(AScope, name) != nullptr;
        break;
      case tokArray:
        // Array types have no names: an array is declared where it is kept.
        Error(unit, ecGivenText, "Тип массива не объявляется в разделе type: массив объявляется у переменной, "
                                 "поля или параметра (" + name + ": array of ...)");
        return false;
      default:
        break;
    }
    if (!ok) return false;
    if (!ExpectToken(tokSemicolon, unit, ecSemicolonExpected)) return false;
    Next();
  }
  return true;
}

TVpType* TVpCompiler::ParseProcType(TVpCustomProc* AScope, const AnsiString& AName) {
  TVpType* type = NewScopeType(this, AScope, AName, btPointerProc);
  Next();
  auto* prototype = new TMoProc(this);
  prototype->SetName("PointerProc");
  prototype->SetOwnerProc(AScope);
  prototype->SetType(VariantType);
  type->AddMember(prototype);
  ParseFormalParams(prototype);
  if (TokKind() == tokColon) {
    Next();
    if (!ParseResultType(prototype, prototype)) return nullptr;
  }
  return type;
}

TVpType* TVpCompiler::ParseSetType(TVpCustomProc* AScope, const AnsiString& AName) {
  const AnsiString& unit = AScope->UnitName;
  TVpType* type = NewScopeType(this, AScope, AName, btSet);
  type->MaxValue = 255;
  Next();
  bool ok = true;
  if (TokKind() == tokOf) {
    Next();
  } else {
    Error(unit, ecOfExpected, "");
    ok = false;
  }
  switch (TokKind()) {
    case tokIdentifier: {
      TVpType* element = FindType(Tok().Text, AScope, true);
      if (element->BaseType == btEnum) {
        type->MinValue = element->MinValue;
        type->MaxValue = element->MaxValue;
      } else {
        Error(unit, ecUnsuitableType, Tok().Text);
      }
      Next();
      break;
    }
    case tokOpenParen:
      if (!ParseEnumValues(AScope, type)) return nullptr;
      break;
    case tokInteger: {
      type->MinValue = LiteralValue<Integer>(unit, [](const AnsiString& s) { return StrToInt(s); });
      Next();
      if (TokKind() != tokRange) {
        Error(unit, ecGivenText, "Ожидается '..'");
        return nullptr;
      }
      Next();
      if (TokKind() != tokInteger) {
        Error(unit, ecGivenText, "Ожидается константа целого типа");
        return nullptr;
      }
      type->MaxValue = LiteralValue<Integer>(unit, [](const AnsiString& s) { return StrToInt(s); });
      if (type->MaxValue > 255) Error(unit, ecGivenText, "Значение не должно превышать 255");
      Next();
      break;
    }
    default:
      Error(unit, ecTypeExpected, "");
      break;
  }
  return ok ? type : nullptr;
}

// --- Declaration check -------------------------------------------------------------------

void TVpCompiler::CheckDeclarations() {
  if (HasErrors) return;
  for (Integer i = 0; i < IdentObjects->Count(); ++i) {
    auto* ident = static_cast<TIdentObject*>(IdentObjects->Items(i));
    if (ident->DeclRow <= 0) continue;
    bool procedural = ident->Kind == ikProc && ident->BaseType() == btPointerProc;
    if (ident->Kind == ikVariable || ident->Kind == ikField || procedural) {
      if (!ident->Used)
        ReportAt(ident->UnitName, "Переменная " + ident->Name + " объявлена и не использована",
                 ident->DeclColumn, ident->DeclRow, TVpCompilerMessage::mkHint);
    } else if (ident->Kind == ikProc) {
      auto* routine = dynamic_cast<TVpCustomProc*>(ident);
      if (routine && !routine->Implemented)
        ReportAt(ident->UnitName, "Метод " + ident->Name + " объявлен и не реализован",
                 ident->DeclColumn, ident->DeclRow, TVpCompilerMessage::mkError);
    }
  }
}
