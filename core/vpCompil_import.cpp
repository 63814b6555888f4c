// The import phases, the registration procedures handed to importers,
// routine tables and the host, and the built-in types, constants and
// variable of every compilation.
#include <array>
#include <cmath>
#include <numbers>

#include "core/vpCompil_compiler.h"

namespace {

// The places of TBuiltInImporterPlace: TRecordsImport, TGraphicsImport,
// TClassesImporter, TStdImport, TAdditionalImport, TCommonImport,
// TFormsImport, TDataImport, TDCImport, TDialogImport, TDataAccImport.
std::array<TClassImpoerterClass, biDataAcc + 1>& BuiltInImporters() {
  static std::array<TClassImpoerterClass, biDataAcc + 1> importers{};
  return importers;
}

struct TSimpleTypeDef {
  const char* Name;
  TmoBaseType BaseType;
};

// English names first, then the Russian aliases, in registration order.
const TSimpleTypeDef kSimpleTypes[] = {
    {"Byte", btInt}, {"SmallInt", btInt}, {"Integer", btInt}, {"Int64", btInt}, {"Word", btInt},
    {"DWord", btInt}, {"QWORD", btInt}, {"ShortInt", btInt}, {"LongInt", btInt},
    {"Boolean", btBool}, {"WordBool", btBool}, {"Double", btFloat}, {"Extended", btFloat},
    {"Char", btChar}, {"AnsiChar", btChar}, {"TUTF8Char", btString}, {"String", btString},
    {"AnsiString", btString}, {"WideString", btString}, {"UnicodeString", btString},
    {"TTranslateString", btString}, {"Variant", btVariant}, {"Pointer", btPointer},
    {"Array", btArray}, {"Set", btSet}, {"TCaption", btString}, {"TImageIndex", btInt},
    {"TComponentName", btString}, {"IDispatch", btDisp}, {"TTabOrder", btInt},
    {"TBorderWidth", btInt}, {"TDateTime", btFloat}, {"TDate", btFloat}, {"Single", btFloat},
    {"Largeint", btInt}, {"Cardinal", btInt}, {"Currency", btFloat}, {"HWND", btInt},
    {"TFileName", btString}, {"OleVariant", btVariant}, {"TColor", btInt}, {"TCursor", btInt},
    {"THandle", btInt}, {"LongWord", btInt}, {"TVarType", btInt}, {"Ordinal", btOrdinal},
    {"Байт", btInt}, {"МалоеЦелое", btInt}, {"Целое", btInt}, {"Целое64", btInt},
    {"Слово", btInt}, {"ДСлово", btInt}, {"ЧСлово", btInt}, {"ДлинноеЦелое", btInt},
    {"Логическое", btBool}, {"Двойное", btFloat}, {"Расширенное", btFloat}, {"Символ", btChar},
    {"Строка", btString}, {"Указатель", btPointer}, {"Множество", btSet},
    {"ТДатаВремя", btFloat}, {"ТДата", btFloat}, {"БольшоеЦелое", btInt},
    {"Кардинал", btInt}, {"Валюта", btFloat}, {"Вариант", btVariant},
};

// How an integer constant is stored: as the smallest integer Variant that
// holds it (the platform's rule for untyped constants), or as a 16-bit or
// 32-bit signed value for constants the platform declares with such a type.
enum TIntStorage { isSmallest, isSmallInt, isInteger };

Variant IntConstant(Int64 AValue, TIntStorage AStorage) {
  switch (AStorage) {
    case isSmallInt:
      return static_cast<short>(AValue);
    case isInteger:
      return static_cast<int>(AValue);
    case isSmallest:
      break;
  }
  if (AValue >= -128 && AValue <= 127) return static_cast<signed char>(AValue);
  if (AValue >= 0 && AValue <= 255) return static_cast<unsigned char>(AValue);
  if (AValue >= -32768 && AValue <= 32767) return static_cast<short>(AValue);
  if (AValue >= 0 && AValue <= 65535) return static_cast<unsigned short>(AValue);
  if (AValue >= INT32_MIN && AValue <= INT32_MAX) return static_cast<int>(AValue);
  if (AValue >= 0 && AValue <= UINT32_MAX) return static_cast<unsigned int>(AValue);
  return AValue;
}

struct TIntConstDef {
  const char* Name;
  Int64 Value;
};

struct TIntConstGroup {
  const char* TypeName;
  TIntStorage Storage;
  std::initializer_list<TIntConstDef> Consts;
};

const TIntConstGroup kIntConstsBeforePi[] = {
    {"Integer", isSmallest,
     {{"ssShift", 0}, {"ssAlt", 1}, {"ssCtrl", 2}, {"ssLeft", 3}, {"ssRight", 4}, {"ssMiddle", 5},
      {"ssDouble", 6}, {"ssTouch", 7}, {"ssPen", 8}}},
    {"Integer", isSmallest,
     {{"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4},
      {"mrIgnore", 5}, {"mrYes", 6}, {"mrNo", 7}, {"mrAll", 8}, {"mrNoToAll", 9},
      {"mrYesToAll", 10}}},
    {"Integer", isSmallInt,
     {{"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4},
      {"crSize", -22}, {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8},
      {"crSizeWE", -9}, {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},
      {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15}, {"crMultiDrag", -16},
      {"crSQLWait", -17}, {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20},
      {"crHandPoint", -21}, {"crSizeAll", -22}}},
    {"Integer", isSmallest,
     {{"fmCreate", 0xFF00}, {"fmOpenRead", 0}, {"fmOpenWrite", 1}, {"fmOpenReadWrite", 2}}},
    {"Целое", isSmallest,
     {{"фмСоздать", 0xFF00}, {"фмОткрытьДляЧтения", 0}, {"фмОткрытьДляЗаписи", 1},
      {"фмОткрытьДляЧтенияЗаписи", 2}}},
    {"Integer", isSmallest,
     {{"fmShareExclusive", 16}, {"fmShareDenyWrite", 32}, {"fmShareDenyNone", 64},
      {"fmClosed", 0xD7B0}, {"fmInput", 0xD7B1}, {"fmOutput", 0xD7B2}, {"fmInOut", 0xD7B3}}},
};

const TIntConstGroup kVariantTypeCodes = {
    "Integer", isSmallest,
    {{"varEmpty", 0}, {"varNull", 1}, {"varSmallint", 2}, {"varInteger", 3}, {"varSingle", 4},
     {"varDouble", 5}, {"varCurrency", 6}, {"varDate", 7}, {"varOleStr", 8}, {"varDispatch", 9},
     {"varError", 10}, {"varBoolean", 11}, {"varVariant", 12}, {"varUnknown", 13},
     {"varShortInt", 16}, {"varByte", 17}, {"varWord", 18}, {"varLongWord", 19},
     {"varInt64", 20}, {"varStrArg", 72}, {"varString", 256}, {"varAny", 257},
     {"varTypeMask", 4095}, {"varArray", 8192}, {"varByRef", 16384}, {"varQWord", 21}}};

constexpr Int64 kSystemColor = 0x80000000;

// The platform's colour-name list, in its order.
const TIntConstGroup kColors = {
    "TColor", isInteger,
    {{"clBlack", 0x0}, {"clMaroon", 0x80}, {"clGreen", 0x8000}, {"clOlive", 0x8080},
     {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
     {"clSilver", 0xC0C0C0}, {"clRed", 0xFF}, {"clLime", 0xFF00}, {"clYellow", 0xFFFF},
     {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
     {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},
     {"clMedGray", 0xA4A0A0}, {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
     {"clScrollBar", kSystemColor + 0x0}, {"clBackground", kSystemColor + 0x1},
     {"clActiveCaption", kSystemColor + 0x2}, {"clInactiveCaption", kSystemColor + 0x3},
     {"clMenu", kSystemColor + 0x4}, {"clMenuBar", kSystemColor + 0x1E},
     {"clMenuHighlight", kSystemColor + 0x1D}, {"clMenuText", kSystemColor + 0x7},
     {"clWindow", kSystemColor + 0x5}, {"clWindowFrame", kSystemColor + 0x6},
     {"clWindowText", kSystemColor + 0x8}, {"clCaptionText", kSystemColor + 0x9},
     {"clActiveBorder", kSystemColor + 0xA}, {"clInactiveBorder", kSystemColor + 0xB},
     {"clAppWorkspace", kSystemColor + 0xC}, {"clHighlight", kSystemColor + 0xD},
     {"clHighlightText", kSystemColor + 0xE}, {"clBtnFace", kSystemColor + 0xF},
     {"clBtnShadow", kSystemColor + 0x10}, {"clGrayText", kSystemColor + 0x11},
     {"clBtnText", kSystemColor + 0x12}, {"clInactiveCaptionText", kSystemColor + 0x13},
     {"clBtnHighlight", kSystemColor + 0x14}, {"cl3DDkShadow", kSystemColor + 0x15},
     {"cl3DLight", kSystemColor + 0x16}, {"clInfoText", kSystemColor + 0x17},
     {"clInfoBk", kSystemColor + 0x18}, {"clHotLight", kSystemColor + 0x1A},
     {"clGradientActiveCaption", kSystemColor + 0x1B},
     {"clGradientInactiveCaption", kSystemColor + 0x1C}, {"clForm", kSystemColor + 0x1F}}};

}  // namespace

void SetBuiltInImporter(TBuiltInImporterPlace APlace, TClassImpoerterClass AClass) {
  BuiltInImporters().at(APlace) = AClass;
}

// --- Phases ------------------------------------------------------------------------------

void TVpCompiler::RegisterSimpleTypes() {
  for (const TSimpleTypeDef& def : kSimpleTypes) AddSimpleType(def.Name, def.BaseType);
  for (const char* currency : {"Currency", "Валюта"}) Types->Find(currency, 0)->IsCurrency = true;
  for (const char* date : {"TDateTime", "TDate", "ТДатаВремя", "ТДата"}) Types->Find(date, 0)->IsDateTime = true;
  VariantType = Types->Find("Variant", 0);
  IntegerType = Types->Find("Integer", 0);
  Int64Type = Types->Find("Int64", 0);
  BooleanType = Types->Find("Boolean", 0);
  ExtendedType = Types->Find("Расширенное", 0);
  ArrayType = Types->Find("Array", 0);
  DispatchType = Types->Find("IDispatch", 0);
}

bool TVpCompiler::ImportTypes() {
  RegisterSimpleTypes();
  if (OnAddSimpleType) OnAddSimpleType(TAddSimpleTypeProc::Of<&TVpCompiler::AddSimpleType>(this));
  for (TClassImpoerterClass importer : BuiltInImporters())
    if (importer) AddImporter(importer);
  if (OnAddClassImporter) OnAddClassImporter(TAddImporterProc::Of<&TVpCompiler::AddImporter>(this));
  if (OnAddTypeInfo) OnAddTypeInfo(TAddTypeProc::Of<&TVpCompiler::AddType>(this));
  if (OnAddClass) OnAddClass(TAddClassProc::Of<&TVpCompiler::AddClass>(this));
  return !HasErrors;
}

void TVpCompiler::FillTypeMembers(void* AType) {
  auto* type = static_cast<TVpType*>(AType);
  TVpCompiler* compiler = type->Compiler;
  const TLateImport late(compiler);
  const bool hadErrors = compiler->HasErrors;
  if (type->Importer) type->Importer->RegisterMembers(type);
  if (compiler->OnAddTypeProp) compiler->OnAddTypeProp(type);
  if (!hadErrors && compiler->HasErrors)
    compiler->Error(type->Importer ? AnsiString(type->Importer->ClassName()) : AnsiString(), ecGivenText,
                    "Ошибка при импорте типов");
}

bool TVpCompiler::ImportTypeMembers() {
  Integer count = Types->Count();
  for (Integer i = 0; i < count; ++i) {
    TVpType* type = Types->Items(i);
    if (!ImportAllDeclarations) {
      // Read when first reached.
      if (type->Importer || OnAddTypeProp) type->Members.SetPendingFill(&TVpCompiler::FillTypeMembers, type);
      continue;
    }
    if (type->Importer) type->Importer->RegisterMembers(type);
    if (OnAddTypeProp) OnAddTypeProp(type);
    if (HasErrors) {
      Error(type->Importer ? AnsiString(type->Importer->ClassName()) : AnsiString(), ecGivenText,
            "Ошибка при импорте типов");
      return false;
    }
  }
  return true;
}

bool TVpCompiler::ImportConsts() {
  auto addGroup = [this](const TIntConstGroup& AGroup) {
    for (const TIntConstDef& c : AGroup.Consts)
      AddConst(c.Name, AGroup.TypeName, IntConstant(c.Value, AGroup.Storage));
  };
  for (const TIntConstGroup& group : kIntConstsBeforePi) addGroup(group);
  AddConst("Pi", "extended", std::numbers::pi);
  addGroup(kVariantTypeCodes);
  AddConst("DirectorySeparator", "string", "/");
  AddConst("PathSeparator", "string", ":");
  AddConst("PathSep", "string", ":");
  AddConst("PathDelim", "string", "/");
  AddConst("EOL", "string", "\n");
  addGroup(kColors);
  if (OnAddConst) OnAddConst(TAddConstProc::Of<&TVpCompiler::AddConst>(this));
  return !HasErrors;
}

Variant TVpCompiler::GetDecimalSeparator() {
  return AnsiString(1, FormatSettings().DecimalSeparator);
}

void TVpCompiler::SetDecimalSeparator(const Variant& AValue) {
  AnsiString s = AValue.AsString();
  if (!s.empty()) FormatSettings().DecimalSeparator = s[0];
}

bool TVpCompiler::ImportVars() {
  AddSysVar("DecimalSeparator", "Char", TSysVarGetter::Of<&TVpCompiler::GetDecimalSeparator>(this),
            TSysVarSetter::Of<&TVpCompiler::SetDecimalSeparator>(this));
  return !HasErrors;
}

bool TVpCompiler::ImportObjects() {
  if (OnAddObject) OnAddObject(TAddObjectProc::Of<&TVpCompiler::AddObject>(this));
  return !HasErrors;
}

bool TVpCompiler::ImportMethods() {
  TAddMethodProc addMethod = TAddMethodProc::Of<&TVpCompiler::AddMethod>(this);
  TList& tables = MethodTables();
  for (Integer i = 0; i < tables.Count(); ++i)
    static_cast<TMethodsDef*>(tables.Items(i))->RegisterFunctions(addMethod);
  if (OnAddMethod) OnAddMethod(addMethod);
  return !HasErrors;
}

// --- Registration procedures -----------------------------------------------------------

TVpType* TVpCompiler::AddSimpleType(const AnsiString& AName, TmoBaseType ABaseType) {
  return Types->AddSimpleType(AName, ABaseType);
}

TVpType* TVpCompiler::AddType(PTypeInfo ATypeInfo, const AnsiString& WithName) {
  const AnsiString& name = WithName.empty() ? ATypeInfo->Name : WithName;
  const TTypeData& data = ATypeInfo->TypeData;
  switch (ATypeInfo->Kind) {
    case tkInteger: {
      TVpType* t = AddSimpleType(name, btInt);
      t->TypeInfo = ATypeInfo;
      return t;
    }
    case tkEnumeration: {
      TVpType* t = Types->AddType(name, btEnum, nullptr, nullptr, ATypeInfo);
      t->MinValue = data.MinValue;
      t->MaxValue = data.MaxValue;
      for (Integer v = data.MinValue; v <= data.MaxValue; ++v) {
        auto* value = new TIdentObject(this);
        value->SetName(GetEnumName(ATypeInfo, v));
        // A routine of the same name registered before keeps its place
        // before the value (the earliest entry of a name wins).
        if (!FPendingRoutines.empty()) ReadPendingRoutine(this, value->Key, value->Hash);
        value->Value = v;
        value->SetType(t);
        value->Kind = ikConst;
        value->ReadOnly = true;
        Globals.Add(value);
        t->EnumValues.push_back(value);
      }
      return t;
    }
    case tkSet: {
      TVpType* t = Types->AddType(name, btSet, nullptr, nullptr, ATypeInfo);
      if (const TTypeInfo* element = data.CompType) {
        t->MinValue = element->TypeData.MinValue;
        t->MaxValue = element->TypeData.MaxValue;
      }
      return t;
    }
    case tkMethod:
      return Types->AddType(name, btEvent, nullptr, nullptr, ATypeInfo);
    case tkArray:
    case tkDynArray:
      return Types->AddType(name, btArray, nullptr, nullptr, ATypeInfo);
    case tkInterface:
      return Types->AddType(name, btIntf, nullptr, nullptr, ATypeInfo);
    default:
      return nullptr;
  }
}

TVpType* TVpCompiler::AddClass(TClass AClass, const AnsiString& AltClassName) {
  // A class registered before (as another class's ancestor) still gets its
  // alternative name.
  TVpType* t = Types->Find(AClass->ClassName, 0);
  if (t && AltClassName.empty()) return t;
  TVpType* parent = t ? t->Parent : nullptr;
  if (!t && AClass->Parent) {
    parent = Types->Find(AClass->Parent->ClassName, 0);
    if (!parent) parent = AddClass(AClass->Parent, "");
  }
  // A class's published properties are read from its host class when a
  // script first reaches them: its type information is not built here (that
  // would run every registered class's publishing at each start).
  if (!t) t = Types->AddType(AClass->ClassName, btClass, AClass, parent, nullptr);
  if (!AltClassName.empty() && !Types->Find(AltClassName, 0))
    Types->AddType(AltClassName, btClass, AClass, parent, nullptr);
  return t;
}

TVpType* TVpCompiler::AddRecord(const AnsiString& AName, Integer ASize) {
  TVpType* t = Types->AddType(AName, btRecord, nullptr, nullptr, nullptr);
  t->RecordSize = ASize;
  return t;
}

void TVpCompiler::AddConst(const AnsiString& ConstName, const AnsiString& ATypeName,
                           const Variant& AValue) {
  if (IsDefined(ConstName, 0, nullptr)) {
    Error("External AddConst", ecIdentifierRedeclared, ConstName);
    return;
  }
  auto* c = new TIdentObject(this);
  c->SetName(ConstName);
  c->Value = AValue;
  c->SetType(FindType(ATypeName, nullptr, true));
  c->Kind = ikConst;
  c->ReadOnly = true;
  Globals.Add(c);
}

void TVpCompiler::AddVar(const AnsiString& AName, const AnsiString& ATypeName) {
  if (IsDefined(AName, 0, nullptr)) {
    Error("External AddVar", ecIdentifierRedeclared, AName);
    return;
  }
  TVpType* type = FindType(ATypeName, nullptr, true);
  TIdentObject* v = CreateIdent(type);
  v->SetName(AName);
  v->SetType(type);
  v->Kind = ikVariable;
  Globals.Add(v);
}

void TVpCompiler::AddSysVar(const AnsiString& AName, const AnsiString& ATypeName,
                            TSysVarGetter AGetter, TSysVarSetter ASetter) {
  if (IsDefined(AName, 0, nullptr)) {
    Error("External AddVar", ecIdentifierRedeclared, AName);
    return;
  }
  auto* v = new TSysVarObject(this);
  v->SetName(AName);
  v->Getter = AGetter;
  v->Setter = ASetter;
  v->ReadOnly = !ASetter;
  v->ValueType = FindType(ATypeName, nullptr, true);
  v->Kind = ikVariable;
  Globals.Add(v);
}

void TVpCompiler::AddEventHandler(PTypeInfo ATypeInfo, TVpEventHandlerClass AHandlerClass) {
  AddType(ATypeInfo, "");
  HandlerRegs->Add(new TVpEventHandlerReg(ATypeInfo, AHandlerClass));
}

void TVpCompiler::AddMethod(const AnsiString& MethodDecl, TCallHostMethod CallProc) {
  TExternalMethod* method = ParseMethodDecl(MethodDecl, CallProc);
  if (!method) return;
  method->Implemented = true;
  if (IsDefined(method->Name, method->Hash, nullptr)) {
    Message(method->UnitName + " Идентификатор с таким имененем уже существует");
    HasErrors = true;
  }
  Globals.Add(method);
}

bool TVpCompiler::AddPendingRoutine(const TPendingRoutine& AEntry) {
  const Cardinal hash = NameHash(AEntry.Name);
  // A known name (a pending routine's too, which is read now) is read at
  // once, so that the clash is reported as at import.  Names are compared
  // only when their hash is met already.
  if (Globals.MayHold(hash) || FPendingIndex.Find(hash, [](Integer) { return true; }) >= 0) {
    TNameKey name(AEntry.Name, hash);
    if (Globals.FindKey(name.Key, name.Hash)) return false;
  }
  FPendingRoutines.push_back(AEntry);
  FPendingRoutines.back().Hash = hash;
  FPendingIndex.Append(hash);
  return true;
}

TIdentObject* TVpCompiler::ReadPendingRoutine(void* ACompiler, std::string_view AKey, Cardinal AHash) {
  auto* self = static_cast<TVpCompiler*>(ACompiler);
  const Integer at = self->FPendingIndex.Find(AHash, [&](Integer AIndex) {
    const TPendingRoutine& entry = self->FPendingRoutines[AIndex];
    return entry.Read && entry.Hash == AHash && NameLowerCase(entry.Name) == AKey;
  });
  if (at < 0) return nullptr;
  const TPendingRoutine entry = self->FPendingRoutines[at];
  self->FPendingRoutines[at].Read = nullptr;
  const TLateImport late(self);
  return entry.Read(self, entry);
}

void TVpCompiler::AddObject(const AnsiString& ObjName, TObject* AObject) {
  if (IsDefined(ObjName, 0, nullptr)) {
    HasErrors = true;
    Message("[Ошибка] Добавление объекта с именем " + ObjName +
            ". Идентификатор с таким именем уже существует");
    return;
  }
  TVpType* type = Types->Find(AObject->ClassName(), 0);
  if (!type) type = AddClass(AObject->ClassType(), "");
  auto* o = new TIdentObject(this);
  o->SetName(ObjName);
  o->Value = ObjectToAddress(AObject);
  o->SetType(type);
  o->Kind = ikVariable;
  Globals.Add(o);
}

void TVpCompiler::AddImporter(TClassImpoerterClass AClass) {
  if (!AClass || !AClass->InheritsFrom(TClassImporter::StaticClass()) || !AClass->NewInstance)
    RaiseNew<EInvalidCast>(RtlMsg::SInvalidCast);
  auto* importer = static_cast<TClassImporter*>(AClass->NewInstance());
  importer->Compiler = this;
  Importers->Add(importer);
  importer->RegisterTypeAliases(TAddSimpleTypeProc::Of<&TVpCompiler::AddSimpleType>(this));
  importer->RegisterTypes(TAddTypeProc::Of<&TVpCompiler::AddType>(this));
  importer->RegisterClasses(TAddClassProc::Of<&TVpCompiler::AddClass>(this),
                            TAddRecordProc::Of<&TVpCompiler::AddRecord>(this));
  importer->RegisterConsts(TAddConstProc::Of<&TVpCompiler::AddConst>(this));
  importer->RegisterEvents(TAddEventHandlerProc::Of<&TVpCompiler::AddEventHandler>(this));
  importer->RegisterFunctions(TAddMethodProc::Of<&TVpCompiler::AddMethod>(this));
  importer->RegisterVars(TAddVarProc::Of<&TVpCompiler::AddVar>(this));
  importer->RegisterObjects(TAddObjectProc::Of<&TVpCompiler::AddObject>(this));
}

// --- Values by base type ------------------------------------------------------------------

Variant TVpCompiler::DefaultValue(TVpType* AType) const {
  switch (AType->BaseType) {
    case btInt:
    case btClass:
    case btEnum:
      return 0;
    case btBool:
      return false;
    case btFloat:
      if (IsCurrencyType(AType)) return Currency{};
      if (IsDateTimeType(AType)) return Variant::FromDate(0);
      return 0.0;
    case btChar:
      return AnsiString(1, '\0');
    case btString:
      return AnsiString();
    default:
      return Variant();
  }
}

TIdentObject* TVpCompiler::CreateIdent(TVpType* AType, bool AHost) {
  switch (AType ? AType->BaseType : btVariant) {
    case btInt:
      return new TIntegerObject(this);
    case btString:
      return new TStringObject(this);
    case btFloat:
      if (IsCurrencyType(AType)) return new TCurrencyObject(this);
      if (AHost) return new TIdentObject(this);
      if (IsDateTimeType(AType)) return new TDateObject(this);
      return new TFloatObject(this);
    case btClass:
      if (AType->IsRecord) return new TScriptRecord(this);
      return new TIdentObject(this);
    case btArray:
      return new TArrayObject(this);
    case btEnum:
      return new TEnumObject(this);
    case btSet:
      return new TSetObject(this);
    case btRecord:
      return new TRecObject(this);
    case btPointer:
      return new TAdresExpression(this);
    case btPointerProc:
      return new TPointerProc(this);
    default:
      return new TIdentObject(this);
  }
}

bool IsWideIntegerType(const TVpType* AType) {
  if (!AType) return false;
  if (AType->WideInteger >= 0) return AType->WideInteger > 0;
  // The integer types (and their aliases) whose values need 64 bits: the
  // signed 64-bit ones and the unsigned ones from 32 bits up.
  static const char* const kWide[] = {"int64",   "qword",  "dword",  "cardinal", "longword",    "largeint",
                                      "целое64", "чслово", "дслово", "кардинал", "большоецелое"};
  bool wide = false;
  for (const TVpType* t = AType; t && !wide && t->BaseType == btInt; t = t->Parent)
    for (const char* name : kWide)
      if (t->Key == name) wide = true;
  AType->WideInteger = wide ? 1 : 0;
  return wide;
}

TVarType WideIntegerVarType(const TVpType* AType) {
  if (!IsWideIntegerType(AType)) return varInteger;
  static const std::pair<const char*, TVarType> kKinds[] = {
      {"int64", varInt64},       {"largeint", varInt64},   {"целое64", varInt64},
      {"большоецелое", varInt64}, {"qword", varQWord},      {"чслово", varQWord},
      {"dword", varLongWord},    {"cardinal", varLongWord}, {"longword", varLongWord},
      {"дслово", varLongWord},   {"кардинал", varLongWord}};
  for (const TVpType* t = AType; t && t->BaseType == btInt; t = t->Parent)
    for (const auto& [name, kind] : kKinds)
      if (t->Key == name) return kind;
  return varInt64;
}

TVarType TVpCompiler::VarTypeOfBaseType(TmoBaseType ABaseType) {
  switch (ABaseType) {
    case btInt:
    case btEnum:
      return varInteger;
    case btBool:
      return varBoolean;
    case btFloat:
      return varDouble;
    case btChar:
    case btString:
      return varOleStr;
    default:
      return varVariant;
  }
}
