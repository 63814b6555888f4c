#include "core/vpi_binding.h"

#include <algorithm>

#include "core/vpCompil_compiler.h"

#include "platform/rtl/rtlconsts.h"

VP_IMPLEMENT_CLASS(EBindingError)
VP_IMPLEMENT_CLASS(TTableImporter)
VP_IMPLEMENT_CLASS(TTableMethods)

namespace {

[[noreturn]] void RowFailure(const AnsiString& ARow, const AnsiString& AProblem) {
  RaiseNew<EBindingError>("Binding row " + ARow + ": " + AProblem);
}

AnsiString Quoted(const char* AText) { return '"' + AnsiString(AText) + "\""; }

// The row a twin repeats: the nearest row before it that is no twin.
const TMemberRow& Original(const TMemberRow& ARow, const TMemberRow* AOriginal, const AnsiString& AOwner) {
  if (ARow.Kind != mrTwin) return ARow;
  if (!AOriginal) RowFailure(AOwner + ": " + Quoted(ARow.Text), "a twin without a row before it");
  return *AOriginal;
}

// Adds a method through AAdd, which appends it to ATable when its
// declaration parses, and checks what was added.
template <class F>
TExternalMethod* AddCheckedMethod(TVpCompiler* ACompiler, const TIdentTable& ATable, const AnsiString& ARowName,
                                  Integer AArity, F&& AAdd) {
  const Integer before = ATable.Count();
  const bool hadErrors = ACompiler->HasErrors;
  AAdd();
  auto* method = ATable.Count() > before ? dynamic_cast<TExternalMethod*>(ATable.Items(ATable.Count() - 1)) : nullptr;
  // A parse error sets the error flag; so does a duplicate name, which the
  // compiler reports on its own.
  if (!method || (!hadErrors && ACompiler->HasErrors && ATable.FindKey(method->Key, method->Hash) == method))
    RowFailure(ARowName, "the declaration does not parse");
  const auto declared = static_cast<Integer>(method->Params.size());
  if (declared != AArity)
    RowFailure(ARowName, "the declaration has " + IntToStr(declared) + " parameters, its stub reads " +
                             IntToStr(AArity));
  return method;
}

void CheckTypeName(TVpCompiler* ACompiler, const AnsiString& ARowName, const char* ATypeName) {
  if (!ACompiler->FindType(ATypeName, nullptr, false))
    RowFailure(ARowName, "unknown type '" + AnsiString(ATypeName) + "'");
}

// The index types of an array property: names separated by commas,
// semicolons or blanks.
Integer CheckIndexTypes(TVpCompiler* ACompiler, const AnsiString& ARowName, const char* AIndexTypes) {
  Integer count = 0;
  AnsiString text = AIndexTypes;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find_first_of(",;: \t", at);
    const AnsiString name = text.substr(at, end == AnsiString::npos ? AnsiString::npos : end - at);
    if (!name.empty()) {
      CheckTypeName(ACompiler, ARowName, name.c_str());
      ++count;
    }
    if (end == AnsiString::npos) break;
    at = end + 1;
  }
  if (count == 0) RowFailure(ARowName, "an array property without index types");
  return count;
}

// The stubs of a member row read an instance of AClass (a class's members)
// or a record of ARecordSize bytes (a record's).
// ARowName gives the row's name for a failure.
template <class F>
void CheckTarget(const TMemberRow& ARow, F ARowName, TClass AClass, std::size_t ARecordSize) {
  const vp_detail::TStubTarget& target = ARow.Target;
  if (target.Class && !(AClass && AClass->InheritsFrom(target.Class())))
    RowFailure(ARowName(), "its stub reads a " + AnsiString(target.Class()->ClassName));
  if (target.RecordSize != 0 && target.RecordSize != ARecordSize)
    RowFailure(ARowName(), "its stub reads a record of " + IntToStr(static_cast<Int64>(target.RecordSize)) +
                               " bytes");
}

AnsiString MemberName(const AnsiString& AOwner, const TMemberRow& ARow) {
  return ARow.Kind == mrProperty || ARow.Kind == mrIndexedProperty ? AOwner + "." + ARow.Text
                                                                   : AOwner + ": " + Quoted(ARow.Text);
}

void CheckTargets(std::span<const TMemberRow> ARows, const AnsiString& AOwner, TClass AClass,
                  std::size_t ARecordSize) {
  const TMemberRow* original = nullptr;
  for (const TMemberRow& row : ARows) {
    const TMemberRow& source = Original(row, original, AOwner);
    CheckTarget(source, [&] { return MemberName(AOwner, row); }, AClass, ARecordSize);
    original = &source;
  }
}

bool IsIntegerKind(TVarType AKind) {
  switch (AKind) {
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
    case varQWord:
    case varBoolean:
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- Arguments and results ------------------------------------------------------------

TIdentObject* TArgs::ArgumentNode(Integer AIndex) const {
  if (!FCompiler || &FParams != FCompiler->CallArgumentParams) return nullptr;
  const std::span<TIdentObject* const> nodes = FCompiler->CallArgumentNodes;
  return AIndex >= 0 && static_cast<std::size_t>(AIndex) < nodes.size() ? nodes[static_cast<std::size_t>(AIndex)]
                                                                          : nullptr;
}

void TArgs::FillEmptyElements(Integer AIndex, Variant& AArray, Integer AFrom) const {
  if (auto* variable = dynamic_cast<TArrayObject*>(ArgumentNode(AIndex))) {
    const std::size_t from = static_cast<std::size_t>(std::max<Integer>(AFrom, 0));
    if (IsScriptRecordType(variable->ElementType)) {
      // Only the variable's own array, grown in place: the elements added
      // take new records (a copy keeps the Empty ones for the variable).
      if (&AArray != &variable->Value) return;
      FCompiler->FillScriptRecords(AArray, variable->ElementType, false, from);
    } else {
      FCompiler->FillEmptyElements(AArray, variable->ElementType, from);
    }
    variable->Filled = AArray.BufferIdentity();
  }
}

Variant* TArgs::OwnArgument(Integer AIndex) {
  auto* variable = dynamic_cast<TArrayObject*>(ArgumentNode(AIndex));
  if (!variable) return nullptr;
  Variant& own = variable->Value;
  const void* identity = own.BufferIdentity();
  if (!own.IsArray() || identity != (*this)[AIndex].BufferIdentity()) return nullptr;
  // The holders: the variable, the element and (kept for a raise) the
  // routine's parameter.
  TVpCustomProc* routine = FCompiler->CallArgumentRoutine;
  TIdentObject* param = routine && static_cast<std::size_t>(AIndex) < routine->Params.size()
                            ? routine->Params[static_cast<std::size_t>(AIndex)]
                            : nullptr;
  const bool paramHolds = param && param->Value.BufferIdentity() == identity;
  if (own.ShareCount() != 2 + (paramHolds ? 1 : 0)) return nullptr;
  if (paramHolds) param->Value.Clear();
  SetOut(AIndex, Variant());
  return &own;
}

void TArgs::GiveBack(Integer AIndex, const Variant& AValue) {
  SetOut(AIndex, AValue);
  TVpCustomProc* routine = FCompiler->CallArgumentRoutine;
  if (routine && static_cast<std::size_t>(AIndex) < routine->Params.size())
    routine->Params[static_cast<std::size_t>(AIndex)]->Value = AValue;
}

TVpType* TArgs::ArgumentType(Integer AIndex) const {
  TIdentObject* node = ArgumentNode(AIndex);
  return node ? node->ValueType : nullptr;
}

TVpType* TArgs::Constructed() const {
  // The parameters of the running constructor call: the compiler knows the
  // type it wrote there.
  if (FCompiler && &FParams == FCompiler->ConstructingParams) return FCompiler->Constructing;
  const Integer n = VarArrayHighBound(FParams, 1) - 1;
  return ObjectFromAddressAs<TVpType>((*this)[n].AsInt64());
}

void TArgs::RaiseNilArgument() { RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation); }

Variant TArgs::Raise(Exception* AObject) const {
  // Only the stub of the call that looks for it may leave it pending (a stub
  // this one runs has another array), and only once.
  if (FCompiler && FCompiler->DeferredRaiseParams == &FParams) {
    FCompiler->DeferredRaiseParams = nullptr;
    FCompiler->Pending.Set(RaisedException(AObject));
    return Variant();
  }
  ::Raise(AObject);
}

Variant IntOfKind(TVarType AKind, Int64 AValue) {
  switch (AKind) {
    case varShortInt:
      return static_cast<ShortInt>(AValue);
    case varByte:
      return static_cast<Byte>(AValue);
    case varSmallint:
      return static_cast<SmallInt>(AValue);
    case varWord:
      return static_cast<Word>(AValue);
    case varInteger:
      return static_cast<Integer>(AValue);
    case varLongWord:
      return static_cast<LongWord>(AValue);
    case varInt64:
      return AValue;
    case varQWord:
      return static_cast<QWord>(AValue);
    case varBoolean:
      return AValue != 0;
    default:
      RaiseNew<EInvalidCast>(RtlMsg::SInvalidCast);
  }
}

void vp_detail::RaiseNilInstance() { RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation); }

TVpRecordBuffer* vp_detail::RecordInstance(TObject* AInstance, std::size_t ASize) {
  if (!AInstance) RaiseNilInstance();
  auto* buffer = AInstance->Is<TVpRecordBuffer>() ? static_cast<TVpRecordBuffer*>(AInstance) : nullptr;
  if (!buffer || static_cast<std::size_t>(buffer->Size()) != ASize) RaiseNew<EInvalidCast>(RtlMsg::SInvalidCast);
  return buffer;
}

// --- Routines ----------------------------------------------------------------------------

TVpCompiler* CompilerOf(TAddMethodProc AddMethod) {
  const TAddMethodProc own = TAddMethodProc::Of<&TVpCompiler::AddMethod>(static_cast<TVpCompiler*>(nullptr));
  return AddMethod.Code() == own.Code() ? static_cast<TVpCompiler*>(AddMethod.Data()) : nullptr;
}

namespace {

bool IsNameByte(unsigned char AByte) {
  return (AByte >= 'a' && AByte <= 'z') || (AByte >= 'A' && AByte <= 'Z') || (AByte >= '0' && AByte <= '9') ||
         AByte == '_' || AByte >= 0x80;
}

// The name a routine's declaration gives, read without the parser: the word
// after a routine keyword.  Empty when the text does not begin that plainly
// (it is then read at once, and a fault in it reported at import).
std::string_view DeclaredName(std::string_view AText) {
  std::size_t at = 0;
  auto skipBlanks = [&] {
    while (at < AText.size() && (AText[at] == ' ' || AText[at] == '\t' || AText[at] == '\n' || AText[at] == '\r'))
      ++at;
  };
  auto word = [&] {
    const std::size_t start = at;
    while (at < AText.size() && IsNameByte(static_cast<unsigned char>(AText[at]))) ++at;
    return AText.substr(start, at - start);
  };
  skipBlanks();
  const std::string_view keyword = word();
  static constexpr std::string_view kKeywords[] = {"procedure", "function", "constructor", "destructor"};
  static constexpr std::string_view kRussianKeywords[] = {"процедура", "функция", "конструктор", "деструктор"};
  auto sameAscii = [&](std::string_view AKeyword) {
    return std::equal(keyword.begin(), keyword.end(), AKeyword.begin(), AKeyword.end(),
                      [](char A, char B) { return (A >= 'A' && A <= 'Z' ? A + ('a' - 'A') : A) == B; });
  };
  if (!keyword.empty() && static_cast<unsigned char>(keyword[0]) < 0x80) {
    if (std::none_of(std::begin(kKeywords), std::end(kKeywords), sameAscii)) return {};
  } else if (std::find(std::begin(kRussianKeywords), std::end(kRussianKeywords), NameLowerCase(keyword)) ==
             std::end(kRussianKeywords)) {
    return {};
  }
  if (at >= AText.size() || AText[at] != ' ') return {};
  skipBlanks();
  const std::string_view name = word();
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return {};
  if (at < AText.size() && std::string_view("(;: ").find(AText[at]) == std::string_view::npos) return {};
  return name;
}

TExternalMethod* RegisterRoutineRow(TVpCompiler* ACompiler, TAddMethodProc AddMethod, const TMemberRow& ARow,
                                    const TMemberRow& ASource, const AnsiString& AName) {
  const TCallHostMethod stub(ASource.Call, ACompiler);
  TExternalMethod* method =
      AddCheckedMethod(ACompiler, ACompiler->Globals, AName, ASource.Arity, [&] { AddMethod(ARow.Text, stub); });
  method->FloatFunction = ASource.FloatFunction;
  method->IntegerFunction = ASource.IntegerFunction;
  method->CurrencyOverload = ARow.CurrencyOverload;
  method->ExactCurrency = ARow.ExactCurrency;
  method->SetsArrayLength = ASource.SetsArrayLength;
  return method;
}

// A routine row read at its first use.
TIdentObject* ReadRoutineRow(TVpCompiler* ACompiler, const TVpCompiler::TPendingRoutine& AEntry) {
  const auto& row = *static_cast<const TMemberRow*>(AEntry.Row);
  return RegisterRoutineRow(ACompiler, TAddMethodProc::Of<&TVpCompiler::AddMethod>(ACompiler), row,
                            *static_cast<const TMemberRow*>(AEntry.Source),
                            AnsiString(AEntry.Owner) + ": " + Quoted(row.Text));
}

}  // namespace

void RegisterRoutineRows(TVpCompiler* ACompiler, TAddMethodProc AddMethod, std::span<const TMemberRow> ARows,
                         const char* AOwner) {
  const TMemberRow* original = nullptr;
  const AnsiString owner = AOwner;
  for (const TMemberRow& row : ARows) {
    const TMemberRow& source = Original(row, original, owner);
    original = &source;
    auto name = [&] { return owner + ": " + Quoted(row.Text); };
    if (source.Kind != mrMethod) RowFailure(name(), "routines are declared by method rows");
    if (source.Target.Class || source.Target.RecordSize != 0) RowFailure(name(), "a routine's stub reads no instance");
    if (!ACompiler) {
      AddMethod(row.Text, TCallHostMethod(source.Call, ACompiler));
      continue;
    }
    if (!ACompiler->ImportAllDeclarations) {
      const std::string_view declared = DeclaredName(row.Text);
      if (!declared.empty() &&
          ACompiler->AddPendingRoutine({.Name = declared, .Row = &row, .Source = &source, .Owner = AOwner,
                                        .Read = &ReadRoutineRow}))
        continue;
    }
    RegisterRoutineRow(ACompiler, AddMethod, row, source, name());
  }
}

std::span<const TMemberRow> TTableMethods::Routines() const { return {}; }

void TTableMethods::RegisterFunctions(TAddMethodProc AddMethod) {
  RegisterRoutineRows(CompilerOf(AddMethod), AddMethod, Routines(), ClassName());
}

// --- The importer ----------------------------------------------------------------------------

const TBindingTable& TTableImporter::Table() const {
  static const TBindingTable empty;
  return empty;
}

TObject* TTableImporter::CreateInstance(TClass AClass) {
  for (const TClassRow& row : Table().Classes)
    if (row.Class() == AClass && row.Factory) return row.Factory(AClass);
  return nullptr;
}

void TTableImporter::RegisterTypeAliases(TAddSimpleTypeProc AddSimpleType) {
  for (const TAliasRow& row : Table().Aliases) AddSimpleType(row.Name, row.BaseType);
}

void TTableImporter::RegisterTypes(TAddTypeProc AddType) {
  for (const TTypeRow& row : Table().Types) {
    PTypeInfo info = row.TypeInfo();
    if (!AddType(info, row.Name))
      RowFailure(AnsiString(ClassName()) + " type " + info->Name, "its kind of type registers nothing");
  }
}

void TTableImporter::RegisterClasses(TAddClassProc AddClass, TAddRecordProc AddRecord) {
  for (const TClassRow& row : Table().Classes) {
    const TClass hostClass = row.Class();
    const AnsiString owner = AnsiString(ClassName()) + " " + hostClass->ClassName;
    if (row.Members.empty() && !row.Bare)
      RowFailure(owner, "a class row without members (a class registered for its name alone is a BareClassRow)");
    CheckTargets(row.Members, owner, hostClass, 0);
    if (row.Alias) {
      TVpType* type = AddClass(hostClass, "");
      if (Compiler && !Compiler->Types->Find(row.AltName, 0)) {
        TVpType* alias = Compiler->Types->AddType(row.AltName, btClass, hostClass, type, nullptr);
        alias->TypeInfo = type->TypeInfo;
      }
      continue;
    }
    TVpType* type = AddClass(hostClass, row.AltName);
    // The importer serves the types it gives members or makes objects of,
    // under both names: the alternative name is a type of its own, which
    // gets the same members.
    if (row.Members.empty() && !row.Factory) continue;
    type->Importer = this;
    FServed[type] = {row.Members, owner};
    if (!row.AltName || !*row.AltName || !Compiler) continue;
    TVpType* alternative = Compiler->Types->Find(row.AltName, 0);
    if (alternative && alternative != type && alternative->HostClass == hostClass && !alternative->Importer) {
      alternative->Importer = this;
      FServed[alternative] = {row.Members, owner};
    }
  }
  for (const TRecordRow& row : Table().Records) {
    const AnsiString owner = AnsiString(ClassName()) + " " + row.Name;
    CheckTargets(row.Members, owner, nullptr, row.Size);
    TVpType* type = AddRecord(row.Name, static_cast<Integer>(row.Size));
    // Every record is the importer's, also one without members.
    type->Importer = this;
    FServed[type] = {row.Members, owner};
  }
}

void TTableImporter::RegisterMembers(TVpType* AType) {
  auto served = FServed.find(AType);
  if (served == FServed.end()) return;
  const AnsiString& owner = served->second.Owner;
  const TMemberRow* original = nullptr;
  for (const TMemberRow& row : served->second.Members) {
    const TMemberRow& source = Original(row, original, owner);
    original = &source;
    const AnsiString name = MemberName(owner, row);
    const bool ownTypes = row.Kind == mrTwin;
    const char* typeName = ownTypes && *row.TypeName ? row.TypeName : source.TypeName;
    const char* indexTypes = ownTypes && *row.IndexTypes ? row.IndexTypes : source.IndexTypes;
    if (ownTypes && source.Kind == mrMethod && (*row.TypeName || *row.IndexTypes))
      RowFailure(name, "a method's twin names its types in its declaration");
    switch (source.Kind) {
      case mrMethod:
        AddCheckedMethod(Compiler, AType->Members, name, source.Arity, [&] {
          AType->AddMethod(row.Text, TCallHostMethod(source.Call, Compiler));
        })->NoInstance = source.NoInstance;
        break;
      case mrProperty: {
        CheckTypeName(Compiler, name, typeName);
        AType->AddProperty(row.Text, typeName, TPropGetter(source.Get, Compiler),
                           source.Set ? TPropSetter(source.Set, Compiler) : TPropSetter());
        const TIdentTable& members = AType->Members;
        if (auto* prop = dynamic_cast<TClassPublicProp*>(members.Items(members.Count() - 1)))
          prop->NoInstance = source.NoInstance;
        break;
      }
      case mrIndexedProperty:
        CheckTypeName(Compiler, name, typeName);
        if (CheckIndexTypes(Compiler, name, indexTypes) != CheckIndexTypes(Compiler, name, source.IndexTypes))
          RowFailure(name, "a twin with another number of index types than its original");
        AType->AddIndexedProperty(row.Text, typeName, indexTypes,
                                  source.Call ? TCallHostMethod(source.Call, Compiler) : TCallHostMethod(),
                                  source.IndexedSet ? TCallHostMethod(source.IndexedSet, Compiler)
                                                    : TCallHostMethod());
        break;
      case mrTwin:
        break;
    }
  }
}

void TTableImporter::RegisterConsts(TAddConstProc AddConst) {
  for (const TConstRow& row : Table().Consts) {
    const AnsiString name = AnsiString(ClassName()) + " constant " + row.Name;
    CheckTypeName(Compiler, name, row.TypeName);
    if (row.Kind == varDouble)
      AddConst(row.Name, row.TypeName, row.FloatValue);
    else if (row.Kind == varString)
      AddConst(row.Name, row.TypeName, row.Text);
    else if (IsIntegerKind(row.Kind))
      AddConst(row.Name, row.TypeName, IntOfKind(row.Kind, row.IntValue));
    else
      RowFailure(name, "no constant of Variant kind " + IntToStr(static_cast<Integer>(row.Kind)));
  }
}

void TTableImporter::RegisterEvents(TAddEventHandlerProc AddEventHandler) {
  for (const TEventRow& row : Table().Events) AddEventHandler(row.EventType(), row.Handler());
}

void TTableImporter::RegisterFunctions(TAddMethodProc AddMethod) {
  RegisterRoutineRows(Compiler, AddMethod, Table().Routines, ClassName());
}

void TTableImporter::RegisterVars(TAddVarProc AddVar) {
  for (const TVarRow& row : Table().Vars) {
    CheckTypeName(Compiler, AnsiString(ClassName()) + " variable " + row.Name, row.TypeName);
    AddVar(row.Name, row.TypeName);
  }
}

void TTableImporter::RegisterObjects(TAddObjectProc AddObject) {
  for (const TObjectRow& row : Table().Objects) {
    TObject* object = row.Object();
    if (!object) RowFailure(AnsiString(ClassName()) + " object " + row.Name, "no object to register");
    AddObject(row.Name, object);
  }
}

// --- What stubs ask of the compilation --------------------------------------------------------

TClassImporter* FindImporter(TVpCompiler* ACompiler, TClass AClass) {
  if (!ACompiler) return nullptr;
  for (Integer i = 0; i < ACompiler->Importers->Count(); ++i)
    if (TObject* importer = ACompiler->Importers->Items(i); importer->InheritsFrom(AClass))
      return static_cast<TClassImporter*>(importer);
  return nullptr;
}

void FreeScriptData(TVpCompiler* ACompiler, TObject* AInstance) {
  if (ACompiler) ACompiler->FreeClassData(AInstance);
}

AnsiString ScriptClassName(TVpCompiler* ACompiler, TObject* AInstance) {
  TVpType* type = ACompiler && AInstance ? ACompiler->FindScriptTypeOf(AInstance) : nullptr;
  return type && type->IsScriptClass ? type->Name : AnsiString();
}

bool ScriptDestructorRunning(TVpCompiler* ACompiler, TObject* AInstance) {
  TVpClassData* data = ACompiler ? ACompiler->FindClassData(AInstance) : nullptr;
  return data && data->Destroying && !data->Destructed;
}

void WatchComponent(TVpCompiler* ACompiler, TComponent* AComponent) {
  if (ACompiler && AComponent) AComponent->FreeNotification(ACompiler);
}

TOnCreateDataModule DataModuleMaker(TVpCompiler* ACompiler) {
  return ACompiler ? ACompiler->OnCreateDataModule : TOnCreateDataModule();
}

TOnCreateForm FormMaker(TVpCompiler* ACompiler) { return ACompiler ? ACompiler->OnCreateForm : TOnCreateForm(); }

TOnCreateFrame FrameMaker(TVpCompiler* ACompiler) {
  return ACompiler ? ACompiler->OnCreateFrame : TOnCreateFrame();
}

Int64 KeptRecord(TVpCompiler* ACompiler, const void* AData, Integer ASize) {
  if (!ACompiler) return 0;
  auto* record = new TVpRecordBuffer(ASize);
  std::memcpy(record->Data.data(), AData, static_cast<std::size_t>(ASize));
  ACompiler->RunObjects->Add(record);
  return record->Address();
}

TClass HostClassNamed(TVpCompiler* ACompiler, const AnsiString& AName) {
  TVpType* type = ACompiler ? ACompiler->FindType(AName, nullptr, true) : nullptr;
  return type ? type->HostClass : nullptr;
}

bool HasTypeNamed(TVpCompiler* ACompiler, const AnsiString& AName) {
  return ACompiler && ACompiler->FindType(AName, nullptr, false);
}

namespace {
bool AssignedAddressAt(Int64 AAddress, int ADepth) {
  if (AAddress == 0) return false;
  const void* address = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(AAddress));
  if (!IsLiveObject(address)) return true;
  TObject* object = ObjectFromAddress(AAddress);
  if (auto* node = dynamic_cast<TAdresExpression*>(object)) return node->IsAssigned();
  if (auto* method = dynamic_cast<TVpMethodValue*>(object)) return method->Method.Code != nullptr;
  if (auto* property = dynamic_cast<TClassPropObject*>(object); property && ADepth == 0) {
    Variant value;
    property->Evaluate(value);
    return value.IsInteger() ? AssignedAddressAt(value.AsInt64(), ADepth + 1) : true;
  }
  // Any other identifier node (a variable, a field, a call, an expression)
  // stands for the value it yields, evaluated once: nil (or no value at all)
  // is not assigned.  A routine is.
  if (auto* node = dynamic_cast<TIdentObject*>(object); node && ADepth == 0 && node->Kind != ikProc) {
    Variant value;
    node->Evaluate(value);
    if (value.IsEmpty() || value.IsNull()) return false;
    return value.IsInteger() ? AssignedAddressAt(value.AsInt64(), ADepth + 1) : true;
  }
  return true;
}
}  // namespace

bool AssignedAddress(Int64 AAddress) { return AssignedAddressAt(AAddress, 0); }

TObject* ScriptProcAt(Int64 AAddress) {
  // An argument that is no address of its own (0, a variable holding @P)
  // arrives as the node that yields it: its value, read once, is the address.
  for (int depth = 0; AAddress != 0; ++depth) {
    TObject* object = ObjectFromAddress(AAddress);
    if (object->Is<TVpCustomProc>()) return object;
    auto* node = dynamic_cast<TIdentObject*>(object);
    if (!node || depth > 0) break;
    Variant value;
    node->Evaluate(value);
    if (value.IsEmpty() || value.IsNull()) return nullptr;
    if (!value.IsInteger()) break;
    AAddress = value.AsInt64();
  }
  return AAddress == 0 ? nullptr : ObjectFromAddress(AAddress, TVpCustomProc::StaticClass());
}

void RunScriptProc(TObject* AProc) {
  if (!IsLiveObject(AProc) || !AProc->Is<TVpCustomProc>()) return;
  // An adapter of no event: its rule for exceptions is the one events keep.
  TOwned<TVpEventHandler> handler(
      TVpEventHandler::Create(TVpEventHandler::StaticClass(), static_cast<TVpCustomProc*>(AProc)));
  handler->Fire([&] {
    Variant result;
    handler->Execute(result);
  });
}

bool IsCompilerObject(const TObject* AObject) {
  // One walk up the object's ancestry, and the answer for the last class
  // asked kept (every Free asks, mostly of one class in a row).
  static const TClass kClasses[] = {TIdentObject::StaticClass(),    TVpType::StaticClass(),
                                    TVpRecordBuffer::StaticClass(), TVpSetStorage::StaticClass(),
                                    TVpMethodValue::StaticClass(),  TVpEventHandler::StaticClass(),
                                    TClassImporter::StaticClass(),  TVpCompiler::StaticClass()};
  thread_local TClass tLastClass = nullptr;
  thread_local bool tLastAnswer = false;
  TClass objectClass = AObject->ClassType();
  if (objectClass == tLastClass) return tLastAnswer;
  bool answer = false;
  for (TClass c = objectClass; c && !answer; c = c->Parent)
    for (TClass compilerClass : kClasses) answer = answer || c == compilerClass;
  tLastClass = objectClass;
  tLastAnswer = answer;
  return answer;
}

Variant RectResult(TVpCompiler& ACompiler, const TRect& ARect) {
  std::memcpy(ACompiler.RectBuffer.Data.data(), &ARect, sizeof(ARect));
  return ACompiler.RectBuffer.Address();
}

Variant PointResult(TVpCompiler& ACompiler, const TPoint& APoint) {
  std::memcpy(ACompiler.PointBuffer.Data.data(), &APoint, sizeof(APoint));
  return ACompiler.PointBuffer.Address();
}

Int64 PointerArgumentValue(Int64 AAddress) {
  if (AAddress == 0) return 0;
  const void* address = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(AAddress));
  if (!IsLiveObject(address)) return AAddress;
  TObject* object = ObjectFromAddress(AAddress);
  auto* node = dynamic_cast<TIdentObject*>(object);
  if (!node || node->Kind == ikProc || dynamic_cast<TVpCustomProc*>(object)) return AAddress;
  Variant value;
  node->Evaluate(value);
  if (value.IsEmpty() || value.IsNull()) return 0;
  return value.AsInt64();
}
