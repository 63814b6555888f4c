// The compiler component: its life cycle, the compile driver, name lookups,
// message reporting and the script-class data of instances.
#include <algorithm>
#include <chrono>
#include <exception>

#include "core/vpCompil_compiler.h"
#include "core/vpi_binding.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TVpCompiler)

VP_METHOD_TYPE(TOnExecuteInstruction, {"UnitName", "AnsiString", {}}, {"ACol", "LongInt", {}},
               {"ARow", "LongInt", {}})
VP_METHOD_TYPE(TVpOnMessage, {"AMessage", "AnsiString", {}})
VP_METHOD_TYPE(TOnAfterCallProc, {"Proc", "TVpCustomProc", {pfAddress}})
VP_METHOD_TYPE(TOnAddSimpleType, {"AddSimpleType", "TAddSimpleTypeProc", {}})
VP_METHOD_TYPE(TOnAddTypeInfo, {"AddType", "TAddTypeProc", {}})
VP_METHOD_TYPE(TOnAddClass, {"AddClass", "TAddClassProc", {}})
VP_METHOD_TYPE(TOnAddTypeProp, {"AType", "TVpType", {pfAddress}})
VP_METHOD_TYPE(TOnAddConst, {"AddConst", "TAddConstProc", {}})
VP_METHOD_TYPE(TOnAddObject, {"AddObject", "TAddObjectProc", {}})
VP_METHOD_TYPE(TOnAddMethod, {"AddMethod", "TAddMethodProc", {}})
VP_METHOD_TYPE(TOnGetUnitSource, {"UnitName", "AnsiString", {}})
VP_METHOD_TYPE(TVpOnError, {"AMessage", "TVpCompilerMessage", {pfAddress}})
VP_METHOD_TYPE(TOnAddClassImporter, {"AddImporter", "TAddImporterProc", {}})

void TVpCompiler::Publish(TPublisher& P) {
  // The strings are the names the members are published under, and their spelling stands apart
  // from the C++ identifiers. The two properties go through their getters and setters, the fields
  // are reached directly.
  P.Field("MoLanguage", &TVpCompiler::MoLanguage);
  P.Property("AsniFunciton", &TVpCompiler::GetAsniFunciton, &TVpCompiler::SetAsniFunciton);
  P.Property("DosFunction", &TVpCompiler::GetDosFunction, &TVpCompiler::SetDosFunction);
  P.Field("OnExecuteInstruction", &TVpCompiler::OnExecuteInstruction);
  P.Field("OnCompilerMessage", &TVpCompiler::OnCompilerMessage);
  P.Field("OnAfterCallProc", &TVpCompiler::OnAfterCallProc);
  P.Field("OnAddSimpleType", &TVpCompiler::OnAddSimpleType);
  P.Field("OnAddTypeInfo", &TVpCompiler::OnAddTypeInfo);
  P.Field("OnAddClass", &TVpCompiler::OnAddClass);
  P.Field("OnAddTypeProp", &TVpCompiler::OnAddTypeProp);
  P.Field("OnAddConst", &TVpCompiler::OnAddConst);
  P.Field("OnAddObject", &TVpCompiler::OnAddObject);
  P.Field("OnAddMethod", &TVpCompiler::OnAddMethod);
  P.Field("OnGetUnitSource", &TVpCompiler::OnGetUnitSource);
  P.Field("OnError", &TVpCompiler::OnError);
  P.Field("OnAddClassImporter", &TVpCompiler::OnAddClassImporter);
}

namespace {
// An object with script-class data goes: each compiler frees its data (the
// script destructors run while the object is whole), or drops it.
void DropScriptData(TObject* AObject, bool AWhole) {
  // The chain is copied first because FreeClassData unlinks and frees the very entries the walk
  // would step from.
  std::vector<TVpClassData*> chain;
  for (auto* d = static_cast<TVpClassData*>(AObject->ScriptData()); d; d = d->NextOfInstance()) chain.push_back(d);
  std::exception_ptr error;
  for (TVpClassData* d : chain) {
    try {
      d->Compiler()->FreeClassData(AObject, AWhole);
    } catch (...) {
      // The first exception is kept and rethrown at the end, so a failing script destructor of one
      // compiler does not stop the others from releasing their data.
      if (!error) error = std::current_exception();
    }
  }
  // What destructors made for the object meanwhile goes without them.
  while (auto* d = static_cast<TVpClassData*>(AObject->ScriptData())) d->Compiler()->FreeClassData(AObject, false);
  if (error) std::rethrow_exception(error);
}
}  // namespace

TVpCompiler::TVpCompiler(TComponent* AOwner)
    : TComponent(AOwner),
      Messages(new TObjectList()),
      Types(new TTypeTable(this)),
      Importers(new TObjectList()),
      IdentObjects(new TObjectList()),
      HandlerRegs(new TObjectList()),
      RunObjects(new TObjectList()) {
  SetAsniFunciton(af1251);
  SetDosFunction(df866);
  // The hook is a plain function without a compiler argument; DropScriptData finds the compilers
  // concerned through the object's own chain.
  ScriptDataGone = &DropScriptData;
  // A name missing from Globals is passed to ReadPendingRoutine, so a lookup there can do more
  // than search, also when it comes from IsDefined.
  Globals.SetMissHandler(&TVpCompiler::ReadPendingRoutine, this);
}

void TVpCompiler::BeforeDestruction() {
  // Clear works on the lists and tables freed below, so it has to run while they all exist.
  Clear();
  Messages->Free();
  Types->Free();
  IdentObjects->Free();
  Importers->Free();
  HandlerRegs->Free();
  RunObjects->Free();
  FreeAndNil(Tokens);
  inherited::BeforeDestruction();
}

void TVpCompiler::RegisterIdent(TIdentObject* AIdent) {
  // Hands the object to IdentObjects, which Clear empties, and notes its place in NodeIndex. After
  // a successful compilation only late imports still register objects, and while FOwnedByMaker is
  // not 0 the object is left to its maker.
  if ((!Compiled || FLateImports > 0) && FOwnedByMaker == 0) AIdent->NodeIndex = IdentObjects->Add(AIdent);
}

void TVpCompiler::Notification(TComponent* AComponent, TOperation AOperation) {
  if (AOperation == opRemove && AComponent != this) FreeClassData(AComponent);
  inherited::Notification(AComponent, AOperation);
}

// --- Driver -------------------------------------------------------------------------

void TVpCompiler::Clear() {
  // Script destructors run in this step, so it must come before the units, types and identifier
  // objects they execute with are cleared. Units and Globals only refer to identifier objects and
  // are emptied before IdentObjects goes. HandlerRegs is not touched, so handler registrations
  // last from one compilation to the next.
  FreeAllClassData();
  Compiled = false;
  Units.Clear();
  Globals.Clear();
  FPendingRoutines.clear();
  FPendingIndex.Clear();
  Types->Clear();
  Messages->Clear();
  FLiterals.clear();
  IdentObjects->Clear();
  RunObjects->Clear();
  HasErrors = false;
  ReportedMessages = 0;
  MainProgram = nullptr;
  Importers->Clear();
  ModuleClasses.clear();
  WithTarget = nullptr;
  WithTargets.clear();
  LineCount = 0;
  // The types went with their table, so these shortcuts must not outlive it.
  VariantType = IntegerType = Int64Type = BooleanType = ExtendedType = ArrayType = DispatchType =
      nullptr;
}

namespace {
Int64 TickCount() {
  using namespace std::chrono;
  // A steady clock, so that a change of the system time cannot distort the measured duration.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Sets the process-wide decimal separator to "." and restores it.
class TPeriodDecimalSeparator {
 public:
  TPeriodDecimalSeparator() : FSaved(FormatSettings().DecimalSeparator) {
    FormatSettings().DecimalSeparator = '.';
  }
  // Runs on an exception as well, so a failed parse does not leave the whole process with the
  // changed separator. Copying is barred because a second object would restore it a second time.
  ~TPeriodDecimalSeparator() { FormatSettings().DecimalSeparator = FSaved; }
  TPeriodDecimalSeparator(const TPeriodDecimalSeparator&) = delete;
  TPeriodDecimalSeparator& operator=(const TPeriodDecimalSeparator&) = delete;

 private:
  char FSaved;
};
}  // namespace

bool TVpCompiler::Compile() {
  Clear();
  Int64 startTick = 0;
  DebugMode = static_cast<bool>(OnExecuteInstruction);
  Progress("", "Подготовка к компиляции");
  struct TPhase {
    const char* Text;
    bool (TVpCompiler::*Run)();
  };
  // The order matters: members need the types they belong to, and constants, variables, objects
  // and methods can refer to types already imported. The loop stops at the first phase that
  // returns false, and then no source is requested.
  static const TPhase kPhases[] = {
      {"Импорт типов", &TVpCompiler::ImportTypes},
      {"Импорт свойств типов", &TVpCompiler::ImportTypeMembers},
      {"Импорт констант", &TVpCompiler::ImportConsts},
      {"Импорт переменных", &TVpCompiler::ImportVars},
      {"Импорт объектов", &TVpCompiler::ImportObjects},
      {"Импорт методов", &TVpCompiler::ImportMethods},
  };
  bool imported = true;
  for (const TPhase& phase : kPhases) {
    Progress("", phase.Text);
    if (!(this->*phase.Run)()) {
      imported = false;
      break;
    }
    Progress("", "OK");
  }
  bool compiled = false;
  if (imported) {
    if (OnGetUnitSource) {
      Progress("", "Запуск процесса компиляции");
      startTick = TickCount();
      // The guard lives to the end of this block only, so the elapsed time in the summary below is
      // formatted with the host's own separator again.
      TPeriodDecimalSeparator period;
      MainProgram = new TUnitProc(this);
      Units.Add(MainProgram);
      // The host is asked for the main program under the name "!".
      AnsiString source = OnGetUnitSource("!");
      FreeAndNil(Tokens);
      Tokens = Tokenize(std::move(source));
      ParseProgram();
      compiled = true;
    } else {
      Progress("", "Исходный код программы не найден");
    }
  }
  // Parse errors arrive through HasErrors and not as a return value, so reaching the end of
  // ParseProgram is not enough for success.
  bool result = compiled && !HasErrors;
  if (result) {
    Compiled = true;
    AnsiString summary = "Компиляция завершена успешно. Обработано модулей: " +
                         IntToStr(Units.Count()) + ". Обработано строк: " + IntToStr(LineCount + 1);
    // The ticks are milliseconds, so a difference of 1500 is shown as 1.5 seconds.
    if (startTick != 0)
      summary += "  (" + FloatToStr(static_cast<double>(TickCount() - startTick) / 1000.0) + " сек)";
    Progress(MainProgram ? MainProgram->Name.str() : AnsiString("Программа нет найдена"), summary);
  } else if (HasErrors) {
    Progress(MainProgram ? MainProgram->Name.str() : AnsiString(), "Компиляция не возможна из-за ошибок");
  }
  return result;
}

void TVpCompiler::Run() {
  if (!MainProgram) return;
  TScriptRun run(this);
  Variant result;
  MainProgram->Execute(result);
}

TTokensList* TVpCompiler::Tokenize(AnsiString AText) {
  TVpParser lexer(RussianKeywords, MoLanguage);
  lexer.SetText(std::move(AText));
  TTokensList* tokens = lexer.Tokenize();
  // The parsers read on and look back a token or two at most.
  tokens->DropPassed = true;
  return tokens;
}

Integer TVpCompiler::PeekKind() const {
  // Looks one token ahead without moving. On the last token, position 4 of 5, the test 5 < 5 fails
  // and the answer is tokEOF, so callers need no bounds check.
  return Tokens->Position + 1 < Tokens->Count() ? Tokens->Peek().Kind : Integer(tokEOF);
}

bool TVpCompiler::ExpectToken(Integer AKind, const AnsiString& AUnitName, TVpErrorCode ACode) {
  // This only checks. The token stays current in both cases, and the caller moves on itself.
  if (TokKind() == AKind) return true;
  Error(AUnitName, ACode, "");
  return false;
}

bool TVpCompiler::IsAssignToken(Integer AKind) const {
  // With Pascal chosen, "=" passes as an assignment too, so this may be asked only where an
  // assignment can stand, not where "=" would compare.
  return AKind == tokAssign || (MoLanguage == slPascal && AKind == tokEqual);
}

// --- Messages -------------------------------------------------------------------------

namespace {
// The 0-based position of the current token; false when there is none.
bool CurrentPosition(const TTokensList* ATokens, Integer& ACol, Integer& ARow) {
  // On false ACol and ARow keep the caller's values: Error starts from -1, which gives position 0,
  // 0 in the message, and Progress from 0, which gives 1, 1.
  if (!ATokens || ATokens->Count() == 0) return false;
  const TTokenRec& t = ATokens->Current();
  ACol = t.Column;
  ARow = t.Row;
  return true;
}
}  // namespace

bool TVpCompiler::TakeMessageSlot(const AnsiString& AUnitName, Integer ACol, Integer ARow) {
  // Error and ReportAt share this count. Were the limit 3, calls 1 to 3 would return true, the
  // fourth would raise the count to 4 and add the closing notice, and later calls would stop at
  // this first test. The notice thus appears once until Clear resets the count.
  if (ReportedMessages > kMaxReportedMessages) return false;
  if (++ReportedMessages <= kMaxReportedMessages) return true;
  auto* message = new TVpCompilerMessage(ACol + 1, ARow + 1, AUnitName, ecGivenText,
                                         "Слишком много сообщений, остальные не показаны",
                                         TVpCompilerMessage::mkError, MoLanguage);
  Messages->Add(message);
  if (OnError) OnError(message);
  return false;
}

TVpCompilerMessage* TVpCompiler::Error(const AnsiString& AUnitName, TVpErrorCode ACode,
                                       const AnsiString& AText) {
  // Set before the early returns, so the compilation fails even without a handler or past the
  // message limit. The result is null in both cases, so callers must be ready for that.
  HasErrors = true;
  if (!OnError) return nullptr;
  Integer col = -1, row = -1;
  CurrentPosition(Tokens, col, row);
  if (!TakeMessageSlot(AUnitName, col, row)) return nullptr;
  auto* message = new TVpCompilerMessage(col + 1, row + 1, AUnitName, ACode, AText,
                                         TVpCompilerMessage::mkError, MoLanguage);
  Messages->Add(message);
  OnError(message);
  return message;
}

void TVpCompiler::ReportAt(const AnsiString& AUnitName, const AnsiString& AText, Integer ACol,
                           Integer ARow, Integer AKind) {
  // Other kinds do not fail the compilation but still use up the shared limit. The position comes
  // from the caller and counts from 0, so column 4 is reported as 5. Unlike in Error, the message
  // is stored even when no handler is set.
  if (AKind == TVpCompilerMessage::mkError) HasErrors = true;
  if (!TakeMessageSlot(AUnitName, ACol, ARow)) return;
  auto* message = new TVpCompilerMessage(ACol + 1, ARow + 1, AUnitName,
                                         ecGivenText, AText, AKind, MoLanguage);
  Messages->Add(message);
  if (OnError) OnError(message);
}

void TVpCompiler::Progress(const AnsiString& AUnitName, const AnsiString& AText) {
  // Without a handler nothing is stored either. Progress messages do not count towards the message
  // limit.
  if (!OnCompilerMessage) return;
  Integer col = 0, row = 0;
  CurrentPosition(Tokens, col, row);
  Messages->Add(new TVpCompilerMessage(col + 1, row + 1, AUnitName, 0, AText,
                                       TVpCompilerMessage::mkInformation, MoLanguage));
  OnCompilerMessage(AUnitName.empty() ? AText : AUnitName + ": " + AText);
}

void TVpCompiler::Message(const AnsiString& AText) {
  if (OnCompilerMessage) OnCompilerMessage(AText);
}

// --- Lookups --------------------------------------------------------------------------

TVpCustomProc* TVpCompiler::OutermostWithUnits(TVpCustomProc* AScope) const {
  TVpCustomProc* outer = nullptr;
  // The walk does not stop at the first hit: the scope furthest out that has a unit list wins, so
  // nested routines use the list of what encloses them.
  for (TVpCustomProc* s = AScope; s; s = s->OwnerProc)
    if (!s->UsedUnits.empty()) outer = s;
  return outer;
}

TVpType* TVpCompiler::FindType(std::string_view AName, TVpCustomProc* AScope, bool AReport) {
  TNameKey name(AName, 0);
  // The enclosing scopes come first, from the inside out, then the used units in list order, then
  // the global table. The first hit wins, so a local type hides a global one of the same name.
  for (TVpCustomProc* s = AScope; s; s = s->OwnerProc)
    if (TVpType* t = s->Types->FindKey(name.Key, name.Hash)) return t;
  if (TVpCustomProc* outer = OutermostWithUnits(AScope))
    for (TUnitProc* u : outer->UsedUnits)
      if (TVpType* t = u->Types->FindKey(name.Key, name.Hash)) return t;
  if (TVpType* t = Types->FindKey(name.Key, name.Hash)) return t;
  if (!AReport) return nullptr;
  Error(AScope ? AScope->UnitName.str() : AnsiString("External Error"), ecUnknownType, AnsiString(AName));
  // An unknown name is reported but still yields a type, so the caller can go on parsing and find
  // further errors. Callers that pass false for AReport get null instead.
  return VariantType;
}

bool TVpCompiler::TypeExists(std::string_view AName, TVpCustomProc* AScope) {
  return FindType(AName, AScope, false) != nullptr;
}

TIdentObject* TVpCompiler::FindInUnit(TUnitProc* AUnit, std::string_view AKey, Cardinal AHash) {
  TIdentObject* found = AUnit->Locals.FindKey(AKey, AHash);
  if (!found) found = AUnit->Procs.FindKey(AKey, AHash);
  if (found) found->Used = true;
  return found;
}

TIdentObject* TVpCompiler::FindIdent(std::string_view AName, Cardinal AHash, TVpCustomProc* AScope) {
  TNameKey name(AName, AHash);
  for (TVpCustomProc* s = AScope; s; s = s->OwnerProc) {
    // Within a scope Locals come before Procs, and the innermost scope with the name wins.
    TIdentObject* found = s->Locals.FindKey(name.Key, name.Hash);
    if (!found) found = s->Procs.FindKey(name.Key, name.Hash);
    if (found) {
      found->Used = true;
      return found;
    }
  }
  if (TVpCustomProc* outer = OutermostWithUnits(AScope))
    for (TUnitProc* u : outer->UsedUnits) {
      if (u->Hash == name.Hash && u->Key == name.Key) {
        u->Used = true;
        if (PeekKind() != tokDot) return u;
        // A name qualified by its unit.
        Next();
        Next();
        TNameKey member(Tok().Text, Tok().Hash);
        return FindInUnit(u, member.Key, member.Hash);
      }
      if (TIdentObject* found = FindInUnit(u, name.Key, name.Hash)) return found;
    }
  // Host names come last, so a script's own definition hides them. A hit here is not marked as
  // used.
  return Globals.FindKey(name.Key, name.Hash);
}

bool TVpCompiler::IsDefinedIn(TVpCustomProc* AScope, std::string_view AKey, Cardinal AHash) {
  return AScope->Locals.FindKey(AKey, AHash) || AScope->Procs.FindKey(AKey, AHash);
}

// Follows the order of FindIdent but moves no token and marks nothing as used in the scopes and
// units. The name of a used unit itself does not count as defined.
bool TVpCompiler::IsDefined(std::string_view AName, Cardinal AHash, TVpCustomProc* AScope) {
  TNameKey name(AName, AHash);
  for (TVpCustomProc* s = AScope; s; s = s->OwnerProc)
    if (IsDefinedIn(s, name.Key, name.Hash)) return true;
  if (TVpCustomProc* outer = OutermostWithUnits(AScope))
    for (TUnitProc* u : outer->UsedUnits)
      if (IsDefinedIn(u, name.Key, name.Hash)) return true;
  return Globals.FindKey(name.Key, name.Hash) != nullptr;
}

TVpEventHandlerClass TVpCompiler::FindHandlerReg(PTypeInfo ATypeInfo) const {
  // The first registration for a type wins; a later one for the same type is not reached.
  for (Integer i = 0; i < HandlerRegs->Count(); ++i) {
    auto* reg = static_cast<TVpEventHandlerReg*>(HandlerRegs->Items(i));
    if (reg->EventType == ATypeInfo) return reg->HandlerClass;
  }
  return nullptr;
}

// --- Script-class data ----------------------------------------------------------------

void TVpCompiler::AddClassData(TVpClassData* AData) {
  ClassDataChanged();
  ClassDataList.PushBack(AData);
  // Last in the instance's chain; the data leaves with its object, however
  // the object goes.
  TObject* instance = AData->Instance;
  auto* last = static_cast<TVpClassData*>(instance->ScriptData());
  if (!last) {
    instance->SetScriptData(AData);
    // A new object's members are read next, as a rule.
    FRecentData[RecentSlot(instance)] = {instance, AData};
    return;
  }
  while (TVpClassData* next = last->NextOfInstance()) last = next;
  // Data of several compilers can share one object, and FindClassData picks its own out of this
  // chain. The link sits in the Extra part, so an entry without a successor does not need one for
  // it.
  last->Extra().NextOfInstance = AData;
}

void TVpCompiler::RemoveClassData(TVpClassData* AData) {
  ClassDataChanged();
  // Data that has already left the list is passed over, so its links are not changed twice.
  if (AData->FListIndex == TVpClassData::kUnlisted) return;
  ClassDataList.Remove(AData);
  TObject* instance = AData->Instance;
  // The slot is emptied only if it still holds this data, since another object may have taken it
  // over.
  if (TRecentData& recent = FRecentData[RecentSlot(instance)]; recent.Data == AData) recent = {};
  auto* first = static_cast<TVpClassData*>(instance->ScriptData());
  if (first == AData) {
    instance->SetScriptData(AData->NextOfInstance());
    return;
  }
  for (TVpClassData* d = first; d; d = d->NextOfInstance())
    if (d->NextOfInstance() == AData) {
      // This entry has a successor, and the link is kept in FExtra, so FExtra exists here.
      d->FExtra->NextOfInstance = AData->NextOfInstance();
      break;
    }
}

void TVpCompiler::TClassDataList::Tidy() {
  while (FSize > 0 && !Place(FSize - 1)) --FSize;
  // Empty places inside the list are closed up once at least half of 64 or more places are empty:
  // 100 places with 50 live entries shrink to 50, with 51 they stay. The order is kept, because
  // script destructors run in it, and FListIndex follows each move.
  if (FSize >= 64 && FLive * 2 <= FSize) {
    std::size_t to = 0;
    for (std::size_t from = 0; from < FSize; ++from)
      if (TVpClassData* data = Place(from)) {
        data->FListIndex = static_cast<std::uint32_t>(to);
        Place(to++) = data;
      }
    FSize = to;
  }
  // Blocks past the one in use (and the next, against going back and forth)
  // go back to the heap.
  const std::size_t keep = (FSize >> kShift) + 2;
  if (FBlocks.size() > keep) FBlocks.resize(keep);
}

void* TVpCompiler::NewClassDataBlock(std::size_t ASlots) {
  const std::size_t bytes = sizeof(TVpClassData) + ASlots * sizeof(Variant);
  // Large blocks and those of sanitized builds come straight from the heap and are not counted in
  // FSlabBlocksInUse. Whatever releases a block must make the same distinction.
  if (ASlots >= kPooledSlots || SanitizedBuild) return ::operator new(bytes);
  ++FSlabBlocksInUse;
  // Blocks follow one another at the alignment of the data and its values
  // (the 32-byte header and two values take 64 bytes).
  constexpr std::size_t align = std::max(alignof(TVpClassData), alignof(Variant));
  static_assert(sizeof(TVpClassData) % alignof(Variant) == 0);
  // Rounds up to a multiple of align, which is a power of two: with 8, 50 bytes give 57 & ~7 = 56.
  // The next block then starts aligned as well.
  const std::size_t size = (bytes + align - 1) & ~(align - 1);
  if (FSlabLeft < size) {
    // The rest of the current slab is given up when the block does not fit. That memory comes back
    // when the slabs are freed together.
    FSlabs.push_back(::operator new(kSlabBytes));
    FSlabNext = static_cast<char*>(FSlabs.back());
    FSlabLeft = kSlabBytes;
  }
  void* block = FSlabNext;
  FSlabNext += size;
  FSlabLeft -= size;
  return block;
}

void TVpCompiler::FreeClassDataBlocks() {
  // A block cannot go back to the heap alone, so a single one in use, such as that of data still
  // being destroyed further up the stack, keeps every slab.
  if (FSlabBlocksInUse != 0) return;
  // These pointers are dropped along with the slabs, so that no block in released memory is handed
  // out again.
  std::fill(std::begin(FClassDataBlocks), std::end(FClassDataBlocks), nullptr);
  for (void* slab : FSlabs) ::operator delete(slab);
  FSlabs.clear();
  FSlabNext = nullptr;
  FSlabLeft = 0;
}

TVpClassData* TVpCompiler::CreateClassData(TObject* AInstance) {
  if (!FRootLayout) FRootLayout = std::make_unique<vp_detail::TFieldLayout>(this, nullptr, nullptr);
  TVpClassData* data = TVpClassData::Create(this, AInstance, FRootLayout.get());
  AddClassData(data);
  return data;
}

TVpClassData* TVpCompiler::GetClassData(TObject* AInstance, TVpType* AType) {
  if (TVpClassData* data = FindClassData(AInstance)) {
    // An object keeps one data entry per compiler, so a further type is bound to the existing
    // entry and no second one is made.
    data->BindType(this, AType);
    return data;
  }
  // The root layout is made on first need, and new data of this compiler starts from it; here it
  // is extended by AType at once.
  if (!FRootLayout) FRootLayout = std::make_unique<vp_detail::TFieldLayout>(this, nullptr, nullptr);
  TVpClassData* data = TVpClassData::Create(this, AInstance, FRootLayout->Extended(AType));
  AddClassData(data);
  return data;
}

TVpClassData* TVpCompiler::FindClassData(TObject* AInstance) const {
  if (!AInstance) return nullptr;
  for (auto* d = static_cast<TVpClassData*>(AInstance->ScriptData()); d; d = d->NextOfInstance())
    if (d->Compiler() == this) return d;
  return nullptr;
}

TVpClassData* TVpCompiler::FindClassDataOfAddress(const TObject* AObject) const {
  // The address may come from a script as a plain number, so IsLiveObject has to answer before the
  // object is read. Only a hit enters the recent slot.
  TVpClassData* data = IsLiveObject(AObject) ? FindClassData(const_cast<TObject*>(AObject)) : nullptr;
  if (data) FRecentData[RecentSlot(AObject)] = {AObject, data};
  return data;
}

void TVpCompiler::FreeClassData(TObject* AInstance, bool ARunDestructor) {
  TVpClassData* data = FindClassData(AInstance);
  if (!data) return;
  // Tested before Destroying, because FreeAllClassData sets both: the script destructor has run
  // and only the release is left.
  if (data->Destructed) {
    RemoveClassData(data);
    data->Free();
    return;
  }
  // The script destructor is running further up the stack, and that call releases the data
  // afterwards. Freeing it here would take it away from the running destructor.
  if (data->Destroying) return;
  data->Destroying = true;
  if (!ARunDestructor || !data->HasScriptDestructor()) {
    RemoveClassData(data);
    data->Free();
    return;
  }
  // The script destructor runs while the data is still found by instance;
  // afterwards (also when it raises) the entry leaves the list and is freed.
  struct TRelease {
    TVpCompiler* C;
    TVpClassData* D;
    ~TRelease() {
      C->RemoveClassData(D);
      D->Free();
    }
  } release{this, data};
  data->RunScriptDestructor();
}

namespace {
// Whether the object AData belongs to is the script's to free when the
// compilation goes: the script made it and nothing else frees it (an owner
// frees the components it owns; a parent control detaches a child that
// goes first, so a control is the script's to free).
struct TLeftObjects {
  // What the last class asked is (a script leaves many objects of a class).
  TClass Class = nullptr;
  bool Component = false;
  bool Foreign = false;
  bool LeftByScript(const TVpClassData* AData) {
    if (!AData->ScriptMade) return false;
    TObject* instance = AData->Instance;
    if (instance->OwnedElsewhere()) return false;
    // The two flags are asked once per run of objects of one class and kept until the class
    // changes. OwnedElsewhere and Owner can differ between objects of a class and are asked for
    // each one.
    if (TClass c = instance->ClassType(); c != Class) {
      Class = c;
      Component = c->InheritsFrom(TComponent::StaticClass());
      Foreign = IsCompilerObject(instance);
    }
    return !Foreign && (!Component || !static_cast<TComponent*>(instance)->Owner());
  }
};
}  // namespace

void TVpCompiler::FreeAllClassData() {
  // The records of array elements go with the rest.
  DetachElementRecords();
  // The script destructors first, in list order; data that destructors make
  // meanwhile joins the end.  Data being freed further up the stack stays
  // listed until its own release.  A destructor may free any other data,
  // but not the data it runs for (that is Destroying): its successor is
  // read once it has run.  The data stays until every destructor has run,
  // so that a destructor still reaches the objects destroyed before it.
  ClassDataList.BeginWalk();
  auto destroy = [](TVpClassData* AData) {
    // Set before the destructor runs, so that a nested FreeClassData for the same object returns
    // at once. Destructed follows even after an exception, so the second loop releases the data
    // and does not run the destructor again.
    AData->Destroying = true;
    try {
      AData->RunScriptDestructor();
    } catch (...) {
      // Clearing a compilation goes on whatever a script destructor does.
    }
    AData->Destructed = true;
  };
  // Size is read anew in each round, which is how data appended by a destructor is reached. A null
  // entry is a place whose data has been removed meanwhile.
  for (std::size_t i = 0; i < ClassDataList.Size(); ++i)
    if (TVpClassData* data = ClassDataList.At(i); data && !data->Destroying && data->HasScriptDestructor())
      destroy(data);
  // Then the data goes, and with it, in creation order, each object the
  // script made and left; the objects that one frees with it (those it
  // owns) lose their data meanwhile.
  TLeftObjects leftObjects;
  for (std::size_t i = 0; i < ClassDataList.Size(); ++i) {
    TVpClassData* data = ClassDataList.At(i);
    if (!data) continue;
    if (data->Destroying) {
      if (!data->Destructed) continue;
    } else if (data->HasScriptDestructor()) {
      // Made while objects went: destroyed as the others were.
      destroy(data);
    }
    // Decided before data->Free, since the answer is read from the data. The data goes before the
    // object, so freeing the object finds no entry of this compiler and does not run the script
    // destructor a second time.
    TObject* left = leftObjects.LeftByScript(data) ? data->Instance : nullptr;
    RemoveClassData(data);
    data->Free();
    if (!left) continue;
    try {
      left->Free();
    } catch (...) {
      // Nor whatever the object's own destruction raises.
    }
  }
  ClassDataList.EndWalk();
  // The recent entries would otherwise point to freed data. The slabs can go only now, as the data
  // released above lived in them.
  std::fill(std::begin(FRecentData), std::end(FRecentData), TRecentData{});
  FRootLayout.reset();
  FreeClassDataBlocks();
  ClassDataChanged();
}

TVpType* TVpCompiler::FindScriptTypeOf(TObject* AInstance) const {
  TVpClassData* data = FindClassData(AInstance);
  return data ? data->ScriptType() : nullptr;
}

TVpType* TVpCompiler::FindModuleClass(std::string_view AName, Cardinal AHash) const {
  TNameKey name(AName, AHash);
  // The hash is compared first as the cheap test; the key decides when two names share a hash.
  for (TVpType* t : ModuleClasses)
    if (t->Hash == name.Hash && t->Key == name.Key) return t;
  return nullptr;
}

TVpCustomProc* TVpCompiler::FindScriptMethod(std::string_view AClassName, std::string_view AMethodName) const {
  TVpType* type = FindModuleClass(AClassName, 0);
  // Gives null for an unknown class, a type that is no class, and a member that is no routine. The
  // check of Kind is what makes the cast valid.
  if (!type || type->BaseType != btClass) return nullptr;
  TIdentObject* member = type->Members.Find(AMethodName, 0);
  return member && member->Kind == ikProc ? static_cast<TVpCustomProc*>(member) : nullptr;
}

TComponent* TVpCompiler::FindOwnedComponent(TComponent* AOwner, std::string_view AName) const {
  return AOwner->FindComponent(AName);
}
