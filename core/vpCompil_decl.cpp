// Declaration texts of host routines, formal parameter lists, and the
// declarations of blocks: var and const sections, routines, class and record
// bodies, enumeration values and set types of variables.
#include "core/vpCompil_compiler.h"

namespace {

// Makes the compiler read another token list for a while: the list of a
// declaration text, which is freed afterwards.
class TTokensSwap {
 public:
  TTokensSwap(TTokensList*& ATokens, TTokensList* AList) : FTokens(ATokens), FSaved(ATokens) {
    ATokens = AList;
  }
  ~TTokensSwap() {
    FTokens->Free();
    FTokens = FSaved;
  }
  TTokensSwap(const TTokensSwap&) = delete;
  TTokensSwap& operator=(const TTokensSwap&) = delete;

 private:
  TTokensList*& FTokens;
  TTokensList* FSaved;
};

bool IsRoutineKeyword(Integer AKind) {
  return AKind == tokFunction || AKind == tokProcedure || AKind == tokConstructor ||
         AKind == tokDestructor;
}

// The value of an integer literal's text.
Integer IntegerOf(const AnsiString& AText) { return StrToInt(AText); }

struct TDeclName {
  AnsiString Text;
  Cardinal Hash;
  Integer Col, Row;
};

}  // namespace

// --- Declaration texts ------------------------------------------------------------------

// A host declaration text is read with the Russian keywords on, whatever
// the compilation's setting: the Russian twins of the routine tables
// ("функция ЦелоеВСтроку(...)") are there for every compilation.
TExternalMethod* TVpCompiler::ParseMethodDecl(const AnsiString& MethodDecl, TCallHostMethod CallProc) {
  TVpParser lexer(true, MoLanguage);
  lexer.SetText(MethodDecl);
  TTokensSwap swap(Tokens, lexer.Tokenize());
  TExternalMethod* method = nullptr;
  const char* failure = nullptr;
  while (Tokens->Count() > 0 && TokKind() != tokEOF) {
    if (!IsRoutineKeyword(TokKind())) {
      failure = ". Ожидается function или procedure";
      break;
    }
    bool isConstructor = TokKind() == tokConstructor;
    bool isFunction = TokKind() == tokFunction;
    Next();
    if (TokKind() != tokIdentifier) {
      failure = ". Не найдено имя метода";
      break;
    }
    method = new TExternalMethod(this);
    method->SetName(Tok().Text);
    method->IsConstructor = isConstructor;
    method->IsFunction = isFunction;
    method->OnCallMethod = CallProc;
    method->UnitName = "External method " + method->Name;
    method->SetType(VariantType);
    Next();
    if (ParseFormalParams(method) && isFunction) {
      if (TokKind() != tokColon) {
        Message(method->UnitName + " Не найден тип возвращаемого значения функции");
        HasErrors = true;
      } else {
        Next();
        if (TokKind() == tokIdentifier) {
          ParseResultType(method, nullptr);
        } else {
          Message(method->UnitName + " Не верно указан тип возвращаемого значения функции");
          HasErrors = true;
        }
      }
    }
    if (TokKind() == tokSemicolon) {
      Next();
      if (TokKind() == tokOverload) Next();
    }
    Next();
  }
  if (failure) {
    HasErrors = true;
    Message("Добавление Метода " + MethodDecl + failure);
  }
  return method;
}

bool TVpCompiler::ParseResultType(TVpCustomProc* ARoutine, TVpCustomProc* ATypeScope) {
  if (!ExpectToken(tokIdentifier, ARoutine->UnitName, ecTypeExpected)) return false;
  TVpType* type = FindType(Tok().Text, ATypeScope, true);
  TIdentObject* result = CreateIdent(type, ARoutine->Is<TExternalMethod>());
  result->SetName("Result");
  result->SetType(type);
  ARoutine->AddLocal(result, 0, 0);
  result->Kind = ikParam;
  ARoutine->SetType(type);
  ARoutine->ResultIdent = result;
  ARoutine->IsFunction = true;
  Next();
  return true;
}

TIdentObject* TVpCompiler::MakeArrayObject(const std::vector<AnsiString>& ABounds, TVpType* AElementType,
                                           const AnsiString& AUnitName) {
  auto* array = new TArrayObject(this);
  array->ElementType = AElementType;
  array->DimCount = static_cast<Integer>(ABounds.size() / 2);
  array->IsOpen = ABounds.empty();
  std::vector<Integer> bounds;
  for (const AnsiString& b : ABounds) bounds.push_back(StrToInt(b));
  if (bounds.empty()) bounds = {0, 0};
  try {
    // The wide integer types (Int64, Cardinal...) have no typed arrays: their
    // arrays are of Variants that start as 64-bit zeros (and those of
    // objects as nils).
    if (AElementType->BaseType == btInt && IsWideIntegerType(AElementType)) {
      array->Value = VarArrayCreate(bounds, varVariant);
      FillEmptyElements(array->Value, AElementType);
    } else {
      // A Currency element keeps a Currency (a float stored rounds), a
      // TDateTime element a date.
      const TVarType elementType = IsCurrencyType(AElementType)   ? varCurrency
                                   : IsDateTimeType(AElementType) ? varDate
                                                                  : VarTypeOfBaseType(AElementType->BaseType);
      array->Value = VarArrayCreate(bounds, elementType);
      // Every element of an array of records is a record from the start.
      if (IsScriptRecordType(AElementType))
        FillScriptRecords(array->Value, AElementType);
      else
        FillEmptyElements(array->Value, AElementType);
    }
  } catch (const RaisedException& error) {
    // Bounds that make no array (too many elements, the high one below the
    // low one).
    Error(AUnitName, ecGivenText, error.Object()->Message());
  }
  array->SetType(ArrayType);
  return array;
}

bool TVpCompiler::ParseFormalParams(TVpCustomProc* AProc) {
  if (TokKind() != tokOpenParen) return true;
  Next();
  if (TokKind() == tokCloseParen) {
    Next();
    return true;
  }
  bool result = true;
  const bool host = AProc->Is<TExternalMethod>();
  Integer state = 0;
  std::vector<AnsiString> names;
  bool byRef = false, readOnly = false, out = false;
  auto endGroup = [&] {
    names.clear();
    byRef = readOnly = out = false;
    state = 4;
    Next();
  };
  while (TokKind() != tokEOF) {
    switch (state) {
      case 0:
        if (TokKind() == tokVar || TokKind() == tokOut) {
          byRef = true;
          out = TokKind() == tokOut;
          Next();
        } else if (TokKind() == tokConst) {
          readOnly = true;
          Next();
        }
        state = 1;
        break;
      case 1:
        if (!ExpectToken(tokIdentifier, AProc->UnitName, ecIdentifierExpected)) return false;
        names.push_back(Tok().Text);
        Next();
        state = 2;
        break;
      case 2:
        if (TokKind() == tokComma) {
          state = 1;
        } else if (TokKind() == tokColon) {
          state = 3;
        } else {
          Error(AProc->UnitName, ecColonExpected, "");
          return false;
        }
        Next();
        break;
      case 3:
        if (TokKind() == tokArray) {
          std::vector<AnsiString> bounds;
          TVpType* element = nullptr;
          bool bounded = ParseArrayBounds(AProc, bounds, element);
          Back();
          if (bounded) {
            for (const AnsiString& name : names) {
              TIdentObject* array = MakeArrayObject(bounds, element, AProc->UnitName);
              array->SetName(name);
              array->ByRef = byRef;
              array->ReadOnly = readOnly;
              AProc->AddParam(array);
            }
          } else {
            result = false;
          }
          endGroup();
        } else if (TokKind() == tokIdentifier) {
          TVpType* type = FindType(Tok().Text, AProc, true);
          Variant defaultValue;
          bool hasDefault = false;
          if (IsAssignToken(PeekKind())) {
            Next();
            Next();
            TIdentObject* value = ParseExpression(AProc, false);
            Back();
            value->Evaluate(defaultValue);
            hasDefault = true;
            if (!TypesCompatible(type, value->ValueType, tokAssign)) ReportIncompatible(AProc, type, value->ValueType);
          }
          for (const AnsiString& name : names) {
            TIdentObject* param = CreateIdent(type, host);
            param->ByRef = byRef;
            // An out String or Variant is empty at entry: the caller's value
            // is not passed in; an out record's managed fields are emptied.
            param->StartsEmpty =
                out && !host && type && (type->BaseType == btString || type->BaseType == btVariant);
            param->EmptiesFields = out && !host && param->ClassType() == TScriptRecord::StaticClass();
            param->ReadOnly = readOnly;
            param->SetName(name);
            param->SetType(type);
            param->InitialValue = defaultValue;
            param->HasInitialValue = hasDefault;
            AProc->AddParam(param);
            if (type->BaseType == btPointerProc) param->Kind = ikProc;
          }
          endGroup();
        } else {
          Error(AProc->UnitName, ecTypeExpected, "");
          return false;
        }
        break;
      default:  // 4
        if (TokKind() == tokCloseParen) {
          Next();
          return result;
        }
        if (TokKind() == tokSemicolon) state = 0;
        Next();
        break;
    }
  }
  return result;
}

bool TVpCompiler::ParseArrayBounds(TVpCustomProc* AProc, std::vector<AnsiString>& ABounds,
                                   TVpType*& AElementType) {
  Next();
  if (TokKind() == tokOpenBracket) {
    Next();
    if (TokKind() == tokCloseBracket) {
      Next();
    } else {
      for (;;) {
        if (TokKind() != tokInteger) {
          Error(AProc->UnitName, ecGivenText, "Ожидается 'Целое' число");
          break;
        }
        ABounds.push_back(IntToStr(LiteralValue<Integer>(AProc->UnitName, IntegerOf)));
        Next();
        if (TokKind() != tokRange) {
          Error(AProc->UnitName, ecGivenText, "Ожидается '..'");
          break;
        }
        Next();
        if (TokKind() != tokInteger) {
          Error(AProc->UnitName, ecGivenText, "Ожидается 'Целое' число");
          break;
        }
        ABounds.push_back(IntToStr(LiteralValue<Integer>(AProc->UnitName, IntegerOf)));
        Next();
        if (TokKind() == tokComma) {
          Next();
          continue;
        }
        if (TokKind() == tokCloseBracket)
          Next();
        else
          Error(AProc->UnitName, ecCloseBracketExpected, "");
        break;
      }
    }
  }
  AElementType = VariantType;
  if (TokKind() != tokOf) return true;
  Next();
  if (TokKind() == tokConst) {
    Next();
  } else if (TokKind() == tokIdentifier) {
    AElementType = FindType(Tok().Text, AProc, true);
    Next();
  } else if (TokKind() == tokArray) {
    // The element of an array is named by its type: an array of arrays is
    // an array of Variants that hold arrays (VarArrayCreate).
    Error(AProc->UnitName, ecGivenText,
          "Массив массивов (array of array) не поддерживается: элемент массива задаётся именем типа; "
          "вложенный массив хранится в элементе array of Variant (VarArrayCreate)");
    return false;
  } else {
    Error(AProc->UnitName, ecTypeExpected, "");
    return false;
  }
  return true;
}

// --- Var and const sections ---------------------------------------------------------------

namespace {
// Reads "Name {, Name} :" and reports names that a check finds declared
// already (code 10).  A name's position is that of the first name of its
// group on the same row.  The current token is the ":" afterwards.
template <class F>
bool ReadNames(TVpCompiler* C, TTokensList* ATokens, TVpCustomProc* AScope,
               std::vector<TDeclName>& ANames, F AIsDeclared) {
  Integer groupCol = -1, groupRow = -1;
  for (;;) {
    const TTokenRec& t = ATokens->Current();
    if (t.Kind != tokIdentifier) {
      C->Error(AScope->UnitName, ecIdentifierExpected, "");
      return false;
    }
    if (AIsDeclared(t)) C->Error(AScope->UnitName, ecIdentifierRedeclared, t.Text);
    if (t.Row != groupRow) {
      groupRow = t.Row;
      groupCol = t.Column;
    }
    ANames.push_back({t.Text, t.Hash, groupCol, groupRow});
    ATokens->Next();
    Integer kind = ATokens->Current().Kind;
    if (kind == tokColon) return true;
    if (kind != tokComma) {
      C->Error(AScope->UnitName, ecColonExpected, "");
      return false;
    }
    ATokens->Next();
  }
}
}  // namespace

TSetObject* TVpCompiler::MakeSetObject(TVpCustomProc* AScope, TVpType* AElementType) {
  auto* set = new TSetObject(this);
  set->ElementType = AElementType;
  set->SetType(FindType("set", AScope, true));
  return set;
}

bool TVpCompiler::ParseVarSection(TVpCustomProc* AScope) {
  Next();
  do {
    std::vector<TDeclName> names;
    if (!ReadNames(this, Tokens, AScope, names,
                   [&](const TTokenRec& t) { return IsDefined(t.Text, t.Hash, AScope); }))
      return false;
    Next();
    std::vector<TIdentObject*> made;
    if (TokKind() == tokIdentifier) {
      TVpType* type = FindType(Tok().Text, AScope, true);
      Variant initial;
      bool hasInitial = false;
      if (IsAssignToken(PeekKind())) {
        Next();
        Next();
        TIdentObject* value = ParseExpression(AScope, false);
        value->Evaluate(initial);
        hasInitial = true;
        if (!TypesCompatible(type, value->ValueType, tokAssign)) ReportIncompatible(AScope, type, value->ValueType);
      } else {
        Next();
      }
      for (const TDeclName& name : names) {
        TIdentObject* v = CreateIdent(type);
        v->SetName(name.Text);
        v->SetType(type);
        if (hasInitial) {
          v->InitialValue = initial;
          v->HasInitialValue = true;
          v->Reset();
        }
        made.push_back(v);
      }
    } else if (TokKind() == tokFunction || TokKind() == tokProcedure) {
      // A procedural type written out in the declaration.
      TVpType* type = ParseProcType(AScope, "." + names.front().Text);
      if (!type) return false;
      for (const TDeclName& name : names) {
        TIdentObject* v = CreateIdent(type);
        v->SetName(name.Text);
        v->SetType(type);
        made.push_back(v);
      }
    } else if (TokKind() == tokArray) {
      std::vector<AnsiString> bounds;
      TVpType* element = nullptr;
      if (!ParseArrayBounds(AScope, bounds, element)) return false;
      for (const TDeclName& name : names) {
        made.push_back(MakeArrayObject(bounds, element, AScope->UnitName));
        made.back()->SetName(name.Text);
      }
    } else if (TokKind() == tokSet) {
      Integer low, high;
      TVpType* element = nullptr;
      if (!ParseSetOf(low, high, element, AScope)) return false;
      for (const TDeclName& name : names) {
        TSetObject* set = MakeSetObject(AScope, element);
        set->LowBound = low;
        set->HighBound = high;
        set->SetName(name.Text);
        made.push_back(set);
      }
    } else {
      Error(AScope->UnitName, ecTypeExpected, "");
      return false;
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
      TIdentObject* v = made[i];
      if (auto* procedural = dynamic_cast<TPointerProc*>(v)) {
        AScope->AddProc(procedural);
        v->DeclColumn = names[i].Col;
        v->DeclRow = names[i].Row;
      } else {
        AScope->AddLocal(v, names[i].Col, names[i].Row);
      }
    }
    if (!ExpectToken(tokSemicolon, AScope->UnitName, ecSemicolonExpected)) return false;
    Next();
  } while (TokKind() == tokIdentifier);
  return true;
}

bool TVpCompiler::ParseConstSection(TVpCustomProc* AScope) {
  Next();
  if (!ExpectToken(tokIdentifier, AScope->UnitName, ecIdentifierExpected)) return false;
  while (TokKind() == tokIdentifier) {
    TDeclName name{Tok().Text, Tok().Hash, Tok().Column, Tok().Row};
    if (IsDefined(name.Text, name.Hash, AScope)) Error(AScope->UnitName, ecIdentifierRedeclared, name.Text);
    Next();
    if (!IsAssignToken(TokKind())) {
      Error(AScope->UnitName, ecSyntaxError, "");
      return false;
    }
    Next();
    TIdentObject* value = ParseExpression(AScope, false);
    if (value->Kind == ikConst || value->Kind == ikNode) {
      TIdentObject* constant;
      if (value->IsLiteral) {
        // Literal nodes are shared: the constant is a copy.
        constant = value->NewLike(this);
        constant->SetType(value->ValueType);
        constant->SetValue(value->Value);
      } else {
        Variant v;
        value->Evaluate(v);
        constant = CreateIdent(value->ValueType);
        constant->SetType(value->ValueType);
        constant->SetValue(v);
      }
      constant->SetName(name.Text);
      constant->ReadOnly = true;
      AScope->AddConst(constant);
      constant->DeclColumn = name.Col;
      constant->DeclRow = name.Row;
    } else {
      Error(AScope->UnitName, ecConstantExpected, "");
    }
    if (!ExpectToken(tokSemicolon, AScope->UnitName, ecSemicolonExpected)) return false;
    Next();
  }
  return true;
}

// --- Routines ------------------------------------------------------------------------------

bool TVpCompiler::CheckImplementationHeading(TVpCustomProc* AScope, TVpCustomProc* ARoutine) {
  if (TokKind() == tokOpenParen && !CheckRedeclaredParams(ARoutine)) return false;
  if (TokKind() != tokColon) return true;
  Next();
  if (!ExpectToken(tokIdentifier, AScope->UnitName, ecTypeExpected)) return false;
  if (FindType(Tok().Text, AScope, true) != ARoutine->ValueType)
    Error(AScope->UnitName, ecGivenText,
          "Тип возвращаемого значения отличается от предыдущего объявления внутри класса");
  Next();
  return true;
}

bool TVpCompiler::CheckRedeclaredParams(TVpCustomProc* ARoutine) {
  const AnsiString& unit = ARoutine->UnitName;
  Next();
  if (TokKind() == tokCloseParen) {
    if (ARoutine->ParamCount() > 0)
      Error(unit, ecGivenText, "Базовое объявление метода отличается от текущего");
    Next();
    return true;
  }
  for (;;) {
    if (TokKind() == tokVar || TokKind() == tokOut || TokKind() == tokConst) Next();
    for (;;) {
      if (!ExpectToken(tokIdentifier, unit, ecIdentifierExpected)) return false;
      Next();
      if (TokKind() != tokComma) break;
      Next();
    }
    if (!ExpectToken(tokColon, unit, ecColonExpected)) return false;
    Next();
    if (TokKind() == tokIdentifier) {
      Next();
    } else if (TokKind() == tokArray) {
      std::vector<AnsiString> bounds;
      TVpType* element = nullptr;
      ParseArrayBounds(ARoutine, bounds, element);
    } else {
      Error(unit, ecTypeExpected, "");
      return false;
    }
    while (TokKind() != tokSemicolon && TokKind() != tokCloseParen && TokKind() != tokEOF) Next();
    if (TokKind() != tokSemicolon) break;
    Next();
  }
  if (!ExpectToken(tokCloseParen, unit, ecCloseParenExpected)) return false;
  Next();
  return true;
}

bool TVpCompiler::ParseRoutine(TVpCustomProc* AScope) {
  Integer col = Tok().Column, row = Tok().Row;
  Next();
  if (!ExpectToken(tokIdentifier, AScope->UnitName, ecIdentifierExpected)) return false;
  TDeclName name{Tok().Text, Tok().Hash, col, row};
  TVpCustomProc* routine = nullptr;
  bool secondBody = false;
  if (PeekKind() == tokDot) {
    // A method implementation: Class.Method.
    TVpType* owner = FindType(name.Text, AScope, true);
    Next();
    Next();
    TIdentObject* member = owner ? owner->Members.Find(Tok().Text, Tok().Hash) : nullptr;
    if (!member || member->Kind != ikProc) {
      Error(AScope->UnitName, ecMethodNotInClass, Tok().Text);
      return false;
    }
    routine = static_cast<TVpCustomProc*>(member);
    routine->SetOwnerProc(AScope);
    Next();
    if (!CheckImplementationHeading(AScope, routine)) return false;
  } else if (Tokens->Section == tsImplementation && AScope->Procs.Find(name.Text, name.Hash)) {
    // The body of a forward declaration or of a unit's interface heading.
    routine = static_cast<TVpCustomProc*>(AScope->Procs.Find(name.Text, name.Hash));
    secondBody = routine->Implemented;
    if (secondBody) {
      Error(AScope->UnitName, ecIdentifierRedeclared, name.Text);
    } else {
      Next();
      if (!CheckImplementationHeading(AScope, routine)) return false;
    }
  }
  if (!routine || secondBody) {
    // A new routine; a second body of a routine is read as one that nothing
    // refers to.
    auto* proc = new TMoProc(this);
    proc->SetOwnerProc(AScope);
    proc->DeclColumn = col;
    proc->DeclRow = row;
    proc->SetType(VariantType);
    if (AScope->OwnerType) {
      proc->OwnerType = AScope->OwnerType;
      proc->SelfIdent = AScope->SelfIdent;
    }
    proc->SetName(name.Text);
    if (!secondBody && IsDefined(name.Text, name.Hash, AScope)) Error(AScope->UnitName, ecIdentifierRedeclared, name.Text);
    Next();
    ParseFormalParams(proc);
    if (!secondBody) AScope->AddProc(proc);
    if (TokKind() == tokColon) {
      Next();
      if (!ParseResultType(proc, proc)) return false;
    }
    routine = proc;
  }
  if (!ExpectToken(tokSemicolon, AScope->UnitName, ecSemicolonExpected)) return false;
  Next();
  if (Tokens->Section == tsInterface) return true;
  if (TokKind() == tokForward) {
    Next();
    if (!ExpectToken(tokSemicolon, AScope->UnitName, ecSemicolonExpected)) return false;
    Next();
    return true;
  }
  if (!ParseBlock(routine)) return false;
  routine->Implemented = true;
  if (auto* constructor = dynamic_cast<TMoProc*>(routine);
      constructor && constructor->IsConstructor && !constructor->CallsInheritedConstructor)
    constructor->ImplicitMake = MakeImplicitConstruction(constructor);
  if (!ExpectToken(tokSemicolon, AScope->UnitName, ecSemicolonExpected)) return false;
  Next();
  return true;
}

// --- Enumerations and sets --------------------------------------------------------------

bool TVpCompiler::ParseEnumValues(TVpCustomProc* AScope, TVpType* AType) {
  TVpType* valueType = AType && AType->BaseType != btSet ? AType : IntegerType;
  Integer count = 0;
  do {
    Next();
    if (TokKind() != tokIdentifier) break;
    auto* value = new TIdentObject(this);
    value->SetName(Tok().Text);
    value->Value = count;
    value->SetType(valueType);
    value->ReadOnly = true;
    AScope->AddConst(value);
    value->DeclColumn = Tok().Column;
    value->DeclRow = Tok().Row;
    if (AType) AType->EnumValues.push_back(value);
    ++count;
    Next();
  } while (TokKind() == tokComma);
  if (!ExpectToken(tokCloseParen, AScope->UnitName, ecCloseParenExpected)) return false;
  Next();
  if (count == 0) {
    Error(AScope->UnitName, ecGivenText, "Пустое перечисление");
    return false;
  }
  if (AType) AType->MaxValue = count - 1;
  return true;
}

bool TVpCompiler::ParseSetOf(Integer& ALow, Integer& AHigh, TVpType*& AElementType,
                             TVpCustomProc* AScope) {
  ALow = 0;
  AHigh = 255;
  AElementType = nullptr;
  Next();
  if (!ExpectToken(tokOf, AScope->UnitName, ecOfExpected)) return false;
  Next();
  if (TokKind() == tokIdentifier) {
    AElementType = FindType(Tok().Text, AScope, true);
    if (AElementType->BaseType == btEnum) {
      ALow = AElementType->MinValue;
      AHigh = AElementType->MaxValue;
    } else if (AElementType->Key != "char" && AElementType->Key != "byte") {
      Error(AScope->UnitName, ecGivenText, "Множество не может быть задано с типом " + Tok().Text);
    }
    Next();
  } else if (TokKind() == tokOpenParen) {
    if (!ParseEnumValues(AScope, nullptr)) return false;
  } else if (TokKind() == tokInteger) {
    ALow = LiteralValue<Integer>(AScope->UnitName, IntegerOf);
    Next();
    if (TokKind() == tokRange) {
      Next();
      if (TokKind() != tokInteger) {
        Error(AScope->UnitName, ecGivenText, "Ожидается константа 'Целого' типа");
        return false;
      }
      AHigh = LiteralValue<Integer>(AScope->UnitName, IntegerOf);
      if (AHigh > 255) Error(AScope->UnitName, ecGivenText, "Значение не должно превышать 255");
      Next();
    }
  } else {
    Error(AScope->UnitName, ecUnknownType, Tok().Text);
  }
  return true;
}

// --- Class and record bodies -------------------------------------------------------------

TVpType* TVpCompiler::ParseClassBody(TVpCustomProc* AScope, const AnsiString& AName) {
  bool isRecord = TokKind() == tokRecord;
  Integer visibility = isRecord ? visPublic : visDefault;
  bool ok = true;
  Next();
  TVpType* parent = nullptr;
  if (TokKind() == tokOpenParen) {
    Next();
    if (TokKind() == tokIdentifier) {
      parent = FindType(Tok().Text, AScope, true);
      if (parent->BaseType != btClass) {
        Error(AScope->UnitName, ecClassTypeExpected, "");
        parent = nullptr;
      }
      Next();
    }
    if (TokKind() == tokCloseParen) {
      Next();
    } else {
      Error(AScope->UnitName, ecCloseParenExpected, "");
      ok = false;
    }
  }
  if (!parent) parent = FindType("TObject", AScope, true);
  TClass host = parent && parent->BaseType == btClass && parent->HostClass ? parent->HostClass
                                                                          : TObject::StaticClass();
  auto* type = new TVpType(this);
  type->SetName(AName);
  type->BaseType = btClass;
  type->Parent = parent;
  type->SetHostClass(host);
  type->IsScriptClass = true;
  type->IsRecord = isRecord;
  type->UnitName = AScope->Name;
  AScope->Types->Add(type);
  bool isModule = std::string_view(host->ClassName) == "TForm" ||
                  std::string_view(host->ClassName) == "TDataModule" ||
                  vp_detail::ClassDescendsFrom(host, "TCustomFrame");
  if (isModule) {
    type->ModuleName = parent && parent->IsScriptClass ? parent->ModuleName : AName;
    ModuleClasses.push_back(type);
  }

  while (TokKind() != tokEnd && TokKind() != tokEOF) {
    bool member = true;
    switch (TokKind()) {
      case tokPrivate:
      case tokProtected:
      case tokPublic:
        visibility = TokKind() == tokPrivate ? visPrivate : TokKind() == tokProtected ? visProtected : visPublic;
        Next();
        continue;
      case tokIdentifier:
        member = ParseFields(AScope, type, visibility);
        break;
      case tokProperty:
        member = ParseProperty(AScope, type, visibility);
        break;
      case tokFunction:
      case tokProcedure:
      case tokMethod:
      case tokConstructor:
      case tokDestructor:
        member = ParseMethodHeading(AScope, type, visibility);
        break;
      default:
        Error(AScope->UnitName, ecIdentifierExpected, "");
        return nullptr;
    }
    if (!member) return nullptr;
    if (TokKind() != tokSemicolon) {
      Error(AScope->UnitName, ecSemicolonExpected, "");
      return nullptr;
    }
    Next();
  }
  if (TokKind() != tokEnd) {
    Error(AScope->UnitName, ecEndExpected, "");
    return nullptr;
  }
  Next();
  return ok ? type : nullptr;
}

bool TVpCompiler::ParseFields(TVpCustomProc* AScope, TVpType* AClass, Integer AVisibility) {
  std::vector<TDeclName> names;
  if (!ReadNames(this, Tokens, AScope, names, [&](const TTokenRec& t) {
        return AClass->Members.Find(t.Text, t.Hash) != nullptr;
      }))
    return false;
  Next();
  TVpType* type = VariantType;
  std::vector<AnsiString> bounds;
  TVpType* element = nullptr;
  Integer setLow = 0, setHigh = 255;
  enum { fkPlain, fkSet, fkArray } fieldKind = fkPlain;
  if (TokKind() == tokIdentifier) {
    type = FindType(Tok().Text, AScope, true);
    Next();
  } else if (TokKind() == tokSet) {
    if (!ParseSetOf(setLow, setHigh, element, AScope)) return false;
    if (!element) element = VariantType;
    type = FindType("set", AScope, true);
    fieldKind = fkSet;
  } else if (TokKind() == tokArray) {
    ParseArrayBounds(AScope, bounds, element);
    type = ArrayType;
    fieldKind = fkArray;
  } else if (TokKind() == tokFunction || TokKind() == tokProcedure) {
    // A procedural type written out in the declaration.
    type = ParseProcType(AScope, AClass->Name + "." + names.front().Text);
    if (!type) return false;
  } else {
    Error(AScope->UnitName, ecTypeExpected, "");
  }
  // A record is no component, nor a routine: a field of a record or
  // procedural type is a value of the object's own in the default section
  // too.
  const bool component =
      AVisibility == visDefault && !IsScriptRecordType(type) && type->BaseType != btPointerProc;
  for (const TDeclName& name : names) {
    TIdentObject* field;
    if (component) {
      field = new TIdentObject(this);
      field->SetType(type);
      field->Kind = ikComponent;
    } else {
      if (fieldKind == fkSet) {
        TSetObject* set = MakeSetObject(AScope, element);
        set->LowBound = setLow;
        set->HighBound = setHigh;
        field = set;
      } else if (fieldKind == fkArray) {
        field = MakeArrayObject(bounds, element, AScope->UnitName);
      } else if (type->BaseType == btPointerProc) {
        // A field of a procedural type keeps the routine as a value (see
        // TProcValue); a call through it reads it first.
        field = new TIdentObject(this);
        field->SetType(type);
      } else {
        field = CreateIdent(type);
        field->SetType(type);
      }
      field->Kind = ikField;
    }
    field->SetName(name.Text);
    field->SetOwnerProc(AScope);
    field->OwnerType = AClass;
    field->DeclColumn = name.Col;
    field->DeclRow = name.Row;
    field->Visibility = AVisibility;
    AClass->AddMember(field);
    if (component && type->BaseType != btClass) {
      field->Kind = ikField;
      Error(AScope->UnitName, ecGivenText, "В этом разделе класса могут быть объявлены только дочерние компоненты");
    }
  }
  return true;
}

bool TVpCompiler::ParseProperty(TVpCustomProc* AScope, TVpType* AClass, Integer AVisibility) {
  const AnsiString& unit = AScope->UnitName;
  Next();
  if (!ExpectToken(tokIdentifier, unit, ecIdentifierExpected)) return false;
  if (AClass->Members.Find(Tok().Text, Tok().Hash)) Error(unit, ecIdentifierRedeclared, Tok().Text);
  auto* prop = new TScriptProp(this);
  prop->SetName(Tok().Text);
  prop->DeclColumn = Tok().Column;
  prop->DeclRow = Tok().Row;
  prop->OwnerType = AClass;
  prop->ReadOnly = true;
  prop->Visibility = AVisibility;
  prop->SetOwnerProc(AScope);
  AClass->AddMember(prop);
  Next();
  if (!ExpectToken(tokColon, unit, ecColonExpected)) return false;
  Next();
  if (!ExpectToken(tokIdentifier, unit, ecTypeExpected)) return false;
  TVpType* type = FindType(Tok().Text, AScope, true);
  prop->SetType(type);
  Next();
  auto word = [this](const char* AEnglish, const char* ARussian) {
    return Tok().Text == AEnglish || Tok().Text == ARussian;
  };
  bool isRead = word("read", "читать");
  if (!isRead && !word("write", "писать")) {
    Error(unit, ecReadExpected, "");
    return false;
  }
  // The accessor after "read" or "write": nil, or a member of the class.
  auto accessor = [&](TIdentObject*& AMember) {
    Next();
    AMember = nullptr;
    if (TokKind() == tokNil) {
      Next();
      return true;
    }
    if (!ExpectToken(tokIdentifier, unit, ecIdentifierExpected)) return false;
    AMember = AClass->FindMember(Tok().Text, false);
    if (!AMember) {
      Error(unit, ecUnknownIdentifier, Tok().Text);
      return false;
    }
    return true;
  };
  if (isRead) {
    TIdentObject* member;
    if (!accessor(member)) return false;
    if (member) {
      if (member->Kind == ikProc) {
        auto* method = static_cast<TVpCustomProc*>(member);
        if (method->ParamCount() > 0) Error(unit, ecWrongParamCount, "");
        if (!method->IsFunction) Error(unit, ecGivenText, "Этот метод должен быть функцией");
      }
      if (member->ValueType != type) ReportIncompatible(AScope, type, member->ValueType);
      prop->ReadAccessor = member;
      Next();
    }
  }
  if (!word("write", "писать")) return true;
  TIdentObject* member;
  if (!accessor(member)) return false;
  if (!member) return true;
  prop->ReadOnly = false;
  if (member->Kind == ikProc) {
    auto* method = static_cast<TVpCustomProc*>(member);
    if (method->ParamCount() != 1)
      Error(unit, ecWrongParamCount, "");
    else if (method->GetParam(0)->ValueType != type)
      Error(unit, ecWrongParamType, "");
  } else {
    if (member->ValueType != type) ReportIncompatible(AScope, type, member->ValueType);
    if (member->Kind == ikComponent) Error(unit, ecGivenText, "Этот объект не может быть здесь использован");
  }
  prop->WriteAccessor = member;
  Next();
  return true;
}

bool TVpCompiler::ParseMethodHeading(TVpCustomProc* AScope, TVpType* AClass, Integer AVisibility) {
  bool isConstructor = TokKind() == tokConstructor;
  Integer col = Tok().Column, row = Tok().Row;
  Next();
  if (!ExpectToken(tokIdentifier, AScope->UnitName, ecIdentifierExpected)) return false;
  auto* method = new TMoProc(this);
  method->DeclColumn = col;
  method->DeclRow = row;
  method->SetOwnerProc(AScope);
  method->OwnerType = AClass;
  method->SetName(Tok().Text);
  method->IsConstructor = isConstructor;
  auto* self = new TIdentObject(this);
  self->SetName("Self");
  self->SetType(AClass);
  if (isConstructor) {
    method->AddLocal(self, 0, 0);
    method->SetType(AClass);
    method->ResultIdent = self;
  } else {
    method->SetType(VariantType);
    method->AddLocal(self, Tok().Column, Tok().Row);
  }
  self->Kind = ikParam;
  method->SelfIdent = self;
  Next();
  ParseFormalParams(method);
  if (TokKind() == tokColon) {
    Next();
    if (!ParseResultType(method, method)) return false;
  }
  method->Visibility = AVisibility;
  AClass->AddMember(method);
  return true;
}
