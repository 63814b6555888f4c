// The compiler: TVpCompiler, the component through which the host enters,
// with the script-class data it keeps for host objects.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/vpCompil_host.h"
#include "core/vpCompil_nodes.h"
#include "core/vpCompilmsg.h"
#include "core/vplex.h"
#include "platform/classes/classes.h"
#include "platform/rtl/addresstable.h"

// --- Script-class data ---------------------------------------------------------------------

namespace vp_detail {
// Where the script fields of the instances bound to one sequence of script
// classes lie in their class data: the field declarations in slot order
// (those of the most derived class first, then each script ancestor's; a
// later binding to a derived class appends the fields it adds), found by
// name.  A layout is made once for each sequence and shared by its
// instances; the compiler owns them.
class TFieldLayout {
 public:
  // What a slot holds: the value itself, kept with the rules of a plain
  // variable, of an Integer, String, float or TDateTime variable; or an
  // identifier object of the field's own class (sets, records, arrays,
  // enumerations...), which the data owns.
  enum TSlotKind : Byte { skValue, skInteger, skString, skDouble, skDate, skObject };
  struct TSlot {
    TIdentObject* Member;
    TSlotKind Kind;
    Variant Initial;  // the value of a new field (not for skObject)
  };
  // The layout of data without a script class (ABase nil), or of ABase's
  // data bound further to AType.
  TFieldLayout(TVpCompiler* ACompiler, TFieldLayout* ABase, TVpType* AType);
  TFieldLayout(const TFieldLayout&) = delete;
  TFieldLayout& operator=(const TFieldLayout&) = delete;
  // The slot of the field named AKey (lower case, hash AHash); -1 for none.
  Integer Find(std::string_view AKey, Cardinal AHash) const;
  // The layout of this layout's data bound to AType (this one for its own
  // type), made at the first use.
  TFieldLayout* Extended(TVpType* AType) {
    if (AType == Type) return this;
    if (AType == FLastExtension.first) return FLastExtension.second;
    return MakeExtended(AType);
  }
  // The member Destroy of Type or a script ancestor, nil when there is none
  // or it is a host class's (which does nothing); looked up at the first
  // use.
  TVpCustomProc* Destructor() { return FDestructorKnown || !Type ? FDestructor : FindDestructor(); }

  TVpCompiler* const Compiler;
  // The script class the data is bound to; nil before a binding.
  TVpType* const Type;
  std::vector<TSlot> Slots;
  bool HasObjects = false;

 private:
  TFieldLayout* MakeExtended(TVpType* AType);
  // The number of fields AType declares past Type (AType derives from it).
  std::size_t FieldsAdded(TVpType* AType) const;
  TVpCustomProc* FindDestructor();
  TNameIndex FIndex;
  std::unordered_map<TVpType*, std::unique_ptr<TFieldLayout>> FExtensions;
  std::vector<std::unique_ptr<TFieldLayout>> FTransient;
  // The last layout made for each type while the compilation ran.
  std::unordered_map<TVpType*, TFieldLayout*> FTransientOf;
  std::pair<TVpType*, TFieldLayout*> FLastExtension{nullptr, nullptr};
  TVpCustomProc* FDestructor = nullptr;
  bool FDestructorKnown = false;
};

}  // namespace vp_detail

// The script fields of one host object that belongs to a script class (or
// of a script record), plus the method references bound to it.  A field is
// a slot of the data's layout: its value, or (for the kinds that keep more
// than a value) an identifier object of its own.
class TVpClassData {
 public:
  // New data of AInstance laid out by ALayout, its fields at their initial
  // values (made by the compiler, which lists it in ClassDataList).
  static TVpClassData* Create(TVpCompiler* ACompiler, TObject* AInstance, vp_detail::TFieldLayout* ALayout);
  // Frees the fields and the method references, then the data.
  void Free();
  // Runs the member Destroy of the script type or an ancestor, with Self set
  // to the instance (a host class's Destroy does nothing and is not run).
  // The compiler calls it before it frees the data.
  void RunScriptDestructor();
  // Binds the data to AType, a class derived from its script class: the
  // fields AType adds join at their initial values.
  void BindType(TVpCompiler* ACompiler, TVpType* AType);
  TVpType* ScriptType() const { return FLayout->Type; }
  bool HasScriptDestructor() const { return FLayout->Destructor() != nullptr; }
  const vp_detail::TFieldLayout* Layout() const { return FLayout; }

  // --- Fields, by slot
  Integer FieldCount() const { return static_cast<Integer>(FLayout->Slots.size()); }
  // The declaration of field AIndex (its name, type and class).
  TIdentObject* FieldDeclaration(Integer AIndex) const { return FLayout->Slots[AIndex].Member; }
  // The slot of the field named AKey (lower case, hash AHash), -1 for none.
  Integer FindFieldIndex(std::string_view AKey, Cardinal AHash) const { return FLayout->Find(AKey, AHash); }
  Integer FindFieldIndex(std::string_view AName) const;
  // The field's own identifier object, nil for a field kept as a value.
  TIdentObject* FieldObject(Integer AIndex) const {
    return FLayout->Slots[AIndex].Kind == vp_detail::TFieldLayout::skObject ? ObjectAt(AIndex) : nullptr;
  }
  // Reads and writes as the field's identifier would (Evaluate, ReadInt,
  // SetValue, SaveValue, RestoreValue).
  void ReadField(Integer AIndex, Variant& AResult) const;
  bool ReadFieldInt(Integer AIndex, Integer& AInt, const Variant*& AValue, Variant& ATemp) const {
    if (FLayout->Slots[AIndex].Kind == vp_detail::TFieldLayout::skObject)
      return ObjectAt(AIndex)->ReadInt(AInt, AValue, ATemp);
    const Variant& value = Values()[AIndex];
    if (value.VType() == varInteger) {
      AInt = static_cast<Integer>(value.RawInt64());
      return true;
    }
    AValue = &value;
    return false;
  }
  void WriteField(Integer AIndex, const Variant& AValue) {
    if (Lent) [[unlikely]]
      EndLending();
    // A value of the kind the slot keeps goes in as it is.
    using vp_detail::TFieldLayout;
    const TFieldLayout::TSlotKind kind = FLayout->Slots[AIndex].Kind;
    if (kind == TFieldLayout::skValue || (kind == TFieldLayout::skInteger && AValue.VType() == varInteger) ||
        (kind == TFieldLayout::skDouble && AValue.VType() == varDouble))
      Values()[AIndex] = AValue;
    else
      WriteConverted(AIndex, AValue);
  }
  void SaveField(Integer AIndex, Variant& ASaved) const;
  // Gives the String and Variant fields, and those of the records and
  // arrays among the fields, their initial (empty) values, as an out
  // parameter's record starts.
  void EmptyManagedFields();
  void RestoreField(Integer AIndex, const Variant& ASaved);
  // The Variant that holds field AIndex's value when it is an array, to
  // write an element in place; nil for any other field.
  Variant* ArrayStorage(Integer AIndex);
  // The Variant that holds field AIndex's value when it is a UTF-8 text,
  // to append to in place; nil for any other field or value.
  Variant* TextStorage(Integer AIndex);
  // The same when it is found at once: field AIndex kept as a value (no
  // object of its own) of data no parameter borrows; nil otherwise.
  Variant* OwnText(Integer AIndex) {
    if (Lent || FLayout->Slots[static_cast<std::size_t>(AIndex)].Kind == vp_detail::TFieldLayout::skObject)
      return nullptr;
    Variant* value = &Values()[AIndex];
    return value->IsAnsiString() ? value : nullptr;
  }

  // --- Method references
  // A new method reference that runs AMethod with AInstance (an object's
  // address) as Self; the data keeps it and owns it.  The address of an
  // object's method makes them, and the host for each method a form text
  // names.
  TRefProc* AddMethodReference(TVpCustomProc* AMethod, const Variant& AInstance);
  // The method reference named AKey (lower case, hash AHash), or nil.
  TRefProc* FindMethodReference(std::string_view AKey, Cardinal AHash) const;
  TRefProc* FindMethodReference(std::string_view AName) const;

  // The compiler whose data it is (the layout's).
  TVpCompiler* Compiler() const { return FLayout->Compiler; }
  // Before a write or the release of data that parameters may share: each
  // of them takes its own copy of the fields.
  void EndLending();
  // Takes the values of ASource, data of the same layout of plain values
  // (no field kept as an object of its own).
  void TakeValues(const TVpClassData& ASource);
  // The same, moving them out of ASource (whose fields are then unset).
  void MoveValuesFrom(TVpClassData& ASource);
  TObject* const Instance;
  // The next data of the same instance (of another compiler, as a rule).
  TVpClassData* NextOfInstance() const { return FExtra ? FExtra->NextOfInstance : nullptr; }

 private:
  friend class TVpCompiler;
  TVpClassData(TObject* AInstance, vp_detail::TFieldLayout* ALayout) : Instance(AInstance), FLayout(ALayout) {}
  ~TVpClassData();
  // What few data need, kept aside so that the data of a plain object stays
  // small (a script may make millions): the method references bound to it,
  // the next data of its instance, and its values once a binding added
  // fields.
  struct TExtra {
    std::vector<TRefProc*> References;
    TVpClassData* NextOfInstance = nullptr;
    Variant* Values = nullptr;
  };
  TExtra& Extra() {
    if (!FExtra) FExtra = new TExtra();
    return *FExtra;
  }
  // The slots' values: right after the data, or (after a binding added
  // fields) in an array of their own.
  Variant* Values() const {
    return FOwnValues ? FExtra->Values : reinterpret_cast<Variant*>(const_cast<TVpClassData*>(this) + 1);
  }
  TIdentObject* ObjectAt(Integer AIndex) const {
    return reinterpret_cast<TIdentObject*>(static_cast<PtrInt>(Values()[AIndex].RawInt64()));
  }
  // Gives the slots from AFirst on their initial values (their objects).
  void InitFields(std::size_t AFirst);
  void WriteConverted(Integer AIndex, const Variant& AValue);
  vp_detail::TFieldLayout* FLayout;
  TExtra* FExtra = nullptr;
  // The data's place in the compiler's ClassDataList (kUnlisted when out).
  static constexpr std::uint32_t kUnlisted = 0xFFFFFFFFu;
  std::uint32_t FListIndex = kUnlisted;
  // The number of values the data's own memory holds.
  std::uint16_t FBlockSlots = 0;
  bool FOwnValues = false;

 public:
  // Set while the data is being freed (its script destructor runs).  (The
  // header is four words: a million objects' data stays small.)
  bool Destroying : 1 = false;
  // Clearing the compilation has run the script destructor; the data waits
  // for its release (a Free then frees it without running it again).
  bool Destructed : 1 = false;
  // The instance was made by a constructor call of the script: what the
  // script leaves of it is freed when the compilation is cleared.
  bool ScriptMade : 1 = false;
  // By-value parameters may read the fields in place of a copy of them
  // (TScriptRecord::Borrow): a write first gives them their copies.
  bool Lent : 1 = false;
};
static_assert(sizeof(TVpClassData) == 32);


// --- The compiler ----------------------------------------------------------------------------

class TElementRecords;

class TVpCompiler : public TComponent {
  VP_CLASS(TVpCompiler, TComponent)
 public:
  explicit TVpCompiler(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  // --- Published properties (values after Create: slPascal, af1251, df866)
  TMoLanguage MoLanguage = slPascal;
  TvpAnsiFunction GetAsniFunciton() const { return CurrentAnsiFunction; }
  void SetAsniFunciton(TvpAnsiFunction AValue) { CurrentAnsiFunction = AValue; }
  TvpDOSFunction GetDosFunction() const { return CurrentDosFunction; }
  void SetDosFunction(TvpDOSFunction AValue) { CurrentDosFunction = AValue; }

  // --- Published events
  TOnExecuteInstruction OnExecuteInstruction;
  TVpOnMessage OnCompilerMessage;
  TOnAfterCallProc OnAfterCallProc;
  TOnAddSimpleType OnAddSimpleType;
  TOnAddTypeInfo OnAddTypeInfo;
  TOnAddClass OnAddClass;
  TOnAddTypeProp OnAddTypeProp;
  TOnAddConst OnAddConst;
  TOnAddObject OnAddObject;
  TOnAddMethod OnAddMethod;
  TOnGetUnitSource OnGetUnitSource;
  TVpOnError OnError;
  TOnCreateDataModule OnCreateDataModule;
  TOnCreateForm OnCreateForm;
  TOnCreateFrame OnCreateFrame;
  TOnAddClassImporter OnAddClassImporter;

  // --- State
  bool HasErrors = false;
  // Errors, warnings and hints reported in this compilation. Past
  // kMaxReportedMessages one message says the rest are left out: a damaged
  // or generated source must not flood the host with messages.
  static constexpr Integer kMaxReportedMessages = 1000;
  Integer ReportedMessages = 0;
  TUnitProc* MainProgram = nullptr;
  TObjectList* const Messages;
  // The class data of this compilation in creation order: a table of the
  // data, each knowing its place, so that adding and removing take constant
  // time (removal leaves a hole; the table closes its holes once they are
  // the greater part, except while a walk runs).  Lookups by instance go
  // through the instance's ScriptData chain.
  class TClassDataList {
   public:
    bool empty() const { return FLive == 0; }
    std::size_t Size() const { return FSize; }
    // The data at place AIndex, nil for a hole.
    TVpClassData* At(std::size_t AIndex) const { return FBlocks[AIndex >> kShift][AIndex & kMask]; }
    void PushBack(TVpClassData* AData) {
      if ((FSize >> kShift) == FBlocks.size()) FBlocks.push_back(std::make_unique<TVpClassData*[]>(kBlock));
      AData->FListIndex = static_cast<std::uint32_t>(FSize);
      Place(FSize++) = AData;
      ++FLive;
    }
    void Remove(TVpClassData* AData) {
      const std::size_t index = AData->FListIndex;
      Place(index) = nullptr;
      AData->FListIndex = TVpClassData::kUnlisted;
      --FLive;
      if (FWalks != 0) return;
      // The last ones made go first, as a rule: the holes at the end go at
      // once.
      while (FSize > 0 && !Place(FSize - 1)) --FSize;
      if (FLive * 2 <= FSize && FSize >= 64) Tidy();
    }
    // While a walk runs, the places stay as they are.
    void BeginWalk() { ++FWalks; }
    void EndWalk() {
      if (--FWalks == 0) Tidy();
    }

   private:
    static constexpr std::size_t kShift = 12, kBlock = std::size_t(1) << kShift, kMask = kBlock - 1;
    TVpClassData*& Place(std::size_t AIndex) { return FBlocks[AIndex >> kShift][AIndex & kMask]; }
    // Drops the holes at the end, and closes the others once they are the
    // greater part.
    void Tidy();
    std::vector<std::unique_ptr<TVpClassData*[]>> FBlocks;
    std::size_t FSize = 0;
    std::size_t FLive = 0;
    Integer FWalks = 0;
  };
  TClassDataList ClassDataList;
  bool Compiled = false;
  bool RussianKeywords = false;
  TTypeTable* const Types;
  std::vector<TVpType*> ModuleClasses;
  TObjectList* const Importers;
  TTokensList* Tokens = nullptr;
  TIdentTable Units;
  TObjectList* const IdentObjects;
  TObjectList* const HandlerRegs;
  // Objects host stubs made for the scripts of this compilation that live
  // until it is cleared (the records a canvas's PenPos reads give).
  TObjectList* const RunObjects;
  TVpType* VariantType = nullptr;
  TVpType* IntegerType = nullptr;
  TVpType* Int64Type = nullptr;
  TVpType* BooleanType = nullptr;
  TVpType* ExtendedType = nullptr;
  TVpType* ArrayType = nullptr;
  TVpType* DispatchType = nullptr;
  // The innermost with object while a with statement's body is parsed
  // (nil outside one), and all of them, outermost first.
  TIdentObject* WithTarget = nullptr;
  std::vector<TIdentObject*> WithTargets;
  Integer LineCount = 0;
  bool DebugMode = false;
  TIdentTable Globals;
  // Host declarations are read when a script first names the routine or
  // first reaches a member of the type, not at import: a program pays for
  // the few it uses, not for the thousand and more the bindings offer.  Set,
  // every declaration is read (and its binding row checked) at import, as
  // `vprun --check` and the registration tests do.
  bool ImportAllDeclarations = false;
  // A host routine whose declaration is read at its first use: Read adds it
  // to Globals, through the checks of the import, and returns it.
  struct TPendingRoutine {
    // The routine's name, within its declaration text.
    std::string_view Name;
    const void* Row = nullptr;
    const void* Source = nullptr;
    const char* Owner = nullptr;
    TIdentObject* (*Read)(TVpCompiler* ACompiler, const TPendingRoutine& AEntry) = nullptr;
    Cardinal Hash = 0;
  };
  // Registers a routine to be read at its first use; false (nothing
  // registered) when its name is known already, and the caller reads the
  // declaration at once so that the clash is reported as at import.
  bool AddPendingRoutine(const TPendingRoutine& AEntry);
  // Result buffers of host stubs that return a TRect (16 bytes) or a TPoint
  // (8 bytes) by address.
  TVpRecordBuffer RectBuffer{16};
  TVpRecordBuffer PointBuffer{8};
  // The last event value read from a host object.
  TVpMethodValue MethodScratch;
  // The saved locals of the calls that are running (TCallFrame).
  vp_detail::TSavedValues SavedLocals;
  // The type that the innermost host constructor running makes and its
  // parameter array (nil outside one), so that TArgs::Constructed knows the
  // type without a lookup.
  TVpType* Constructing = nullptr;
  const Variant* ConstructingParams = nullptr;
  // The argument nodes of the host call whose stub runs on the parameter
  // array CallArgumentParams (TExternalMethod::CallArguments).
  std::span<TIdentObject* const> CallArgumentNodes;
  const Variant* CallArgumentParams = nullptr;
  // ... and the host routine itself.
  TVpCustomProc* CallArgumentRoutine = nullptr;
  // The exception on its way up the running statement lists (see
  // vp_detail::TPendingError).
  vp_detail::TPendingError Pending;
  // The parameter array of the host call whose stub may raise by leaving
  // its exception pending (TArgs::Raise): the call looks for it when the
  // stub returns.  Nil when the stub running must throw.
  const Variant* DeferredRaiseParams = nullptr;

  // A run of script code: the main program (Run) or an event handler.
  class TScriptRun {
   public:
    explicit TScriptRun(TVpCompiler* ACompiler) : FCompiler(ACompiler) { ++FCompiler->FScriptRuns; }
    ~TScriptRun() { --FCompiler->FScriptRuns; }
    TScriptRun(const TScriptRun&) = delete;
    TScriptRun& operator=(const TScriptRun&) = delete;

   private:
    TVpCompiler* FCompiler;
  };
  bool ScriptRunning() const { return FScriptRuns > 0; }

  // --- Driver
  // Forgets the last compilation: class data, types, messages, identifiers,
  // importers.
  void Clear();
  // True when the compilation made no error (False without OnGetUnitSource:
  // nothing was compiled).
  bool Compile();
  // Runs the main program (once per compilation); nothing without one.
  void Run();

  // --- Lookups (AHash 0: computed from the name)
  TVpType* FindType(std::string_view AName, TVpCustomProc* AScope, bool AReport);
  bool TypeExists(std::string_view AName, TVpCustomProc* AScope);
  TIdentObject* FindIdent(std::string_view AName, Cardinal AHash, TVpCustomProc* AScope);
  bool IsDefined(std::string_view AName, Cardinal AHash, TVpCustomProc* AScope);
  TVpEventHandlerClass FindHandlerReg(PTypeInfo ATypeInfo) const;

  // --- Messages
  TVpCompilerMessage* Error(const AnsiString& AUnitName, TVpErrorCode ACode, const AnsiString& AText);
  void ReportAt(const AnsiString& AUnitName, const AnsiString& AText, Integer ACol, Integer ARow,
                Integer AKind);
  void Progress(const AnsiString& AUnitName, const AnsiString& AText);
  void Message(const AnsiString& AText);
  // Counts a message about to be reported; false once the limit is passed
  // (the first message past it is the one saying so).
  bool TakeMessageSlot(const AnsiString& AUnitName, Integer ACol, Integer ARow);

  // --- Registration procedures
  TVpType* AddSimpleType(const AnsiString& AName, TmoBaseType ABaseType);
  TVpType* AddType(PTypeInfo ATypeInfo, const AnsiString& WithName);
  TVpType* AddClass(TClass AClass, const AnsiString& AltClassName);
  TVpType* AddRecord(const AnsiString& AName, Integer ASize);
  void AddConst(const AnsiString& ConstName, const AnsiString& ATypeName, const Variant& AValue);
  void AddVar(const AnsiString& AName, const AnsiString& ATypeName);
  void AddSysVar(const AnsiString& AName, const AnsiString& ATypeName, TSysVarGetter AGetter,
                 TSysVarSetter ASetter);
  void AddEventHandler(PTypeInfo ATypeInfo, TVpEventHandlerClass AHandlerClass);
  void AddMethod(const AnsiString& MethodDecl, TCallHostMethod CallProc);
  void AddObject(const AnsiString& ObjName, TObject* AObject);
  void AddImporter(TClassImpoerterClass AClass);

  // --- Built-in vocabulary
  Variant DefaultValue(TVpType* AType) const;
  // A new value object of the class for the type's base type.  AHost: a
  // parameter or result of a host routine, whose stub converts a float
  // argument itself (it takes it as it comes).
  TIdentObject* CreateIdent(TVpType* AType, bool AHost = false);
  // Element type code of a declared array's Variant array.
  static TVarType VarTypeOfBaseType(TmoBaseType ABaseType);

  // --- Declaration texts and formal parameters
  TExternalMethod* ParseMethodDecl(const AnsiString& MethodDecl, TCallHostMethod CallProc);
  bool ParseFormalParams(TVpCustomProc* AProc);
  bool ParseArrayBounds(TVpCustomProc* AProc, std::vector<AnsiString>& ABounds,
                        TVpType*& AElementType);

  // --- Program and unit structure
  void ParseProgram();
  bool ParseBlock(TVpCustomProc* AProc);
  bool ParseUses(TVpCustomProc* AScope);
  bool UseUnit(TVpCustomProc* AScope);
  bool ParseUnitInterface(TUnitProc* AUnit);
  bool CompileUsedUnits(TVpCustomProc* AScope);
  bool CompileUsedUnit(TUnitProc* AUnit);
  bool ParseUnitImplementation(TUnitProc* AUnit);
  bool ParseTypeSection(TVpCustomProc* AScope);
  void CheckDeclarations();

  // --- Declarations
  bool ParseVarSection(TVpCustomProc* AScope);
  bool ParseConstSection(TVpCustomProc* AScope);
  bool ParseRoutine(TVpCustomProc* AScope);
  bool ParseEnumValues(TVpCustomProc* AScope, TVpType* AType);
  bool ParseSetOf(Integer& ALow, Integer& AHigh, TVpType*& AElementType, TVpCustomProc* AScope);
  bool CheckRedeclaredParams(TVpCustomProc* ARoutine);

  // --- Expressions
  TIdentObject* ParseExpression(TVpCustomProc* AScope, bool AAddress);
  TIdentObject* ParseSimpleExpression(TVpCustomProc* AScope, bool AAddress);
  TIdentObject* ParseTerm(TVpCustomProc* AScope, bool AAddress);
  TIdentObject* ParseFactor(TVpCustomProc* AScope, bool AAddress);
  TIdentObject* ParseSetConstructor(TVpCustomProc* AScope);
  TIdentObject* AddTemp(TVpCustomProc* AScope);

  // --- Designators and calls
  TIdentObject* MakeCall(TVpCustomProc* AScope, TVpCustomProc* AProc, TIdentObject* AInstance,
                         bool AInherited);
  bool ParseCallArgs(TVpCustomProc* AScope, TVpCustomProc* AProc, std::vector<TIdentObject*>& AArgs);
  TIdentObject* ParseIndex(TVpCustomProc* AScope, TIdentObject* AIdent);
  TIdentObject* ParseTypeCast(TVpCustomProc* AScope, TVpType* AType, bool AReport);
  // ClassName or ClassNameIs (the platform's, not a script's own) called
  // on the class AType itself: its name, or the test of a name against it;
  // nil for another method.  The method's name is current.
  TIdentObject* ParseClassNameOfType(TVpCustomProc* AScope, TVpCustomProc* AMethod, TVpType* AType);
  TIdentObject* ParseArrayLiteral(TVpCustomProc* AScope);
  TIdentObject* ParseRecordField(TIdentObject* ARecord, TVpCustomProc* AScope);
  TVpType* OperationType(TVpType* ALeft, TVpType* ARight, Integer AOp);
  TVpType* IntegerOperationType(TVpType* ALeft, TVpType* ARight);
  // Members of a class type that the scope may see (visibility rules);
  // nil for other types.
  TIdentObject* FindMemberVar(std::string_view AName, Cardinal AHash, TVpType* AType, TVpCustomProc* AScope);
  TVpCustomProc* FindMemberMethod(std::string_view AName, Cardinal AHash, TVpType* AType,
                                  TVpCustomProc* AScope);
  // For a script class's constructor whose body calls no inherited
  // constructor: the call of the nearest host ancestor's Create that makes
  // its object (nil for each parameter), or nil when there is none.
  TIdentObject* MakeImplicitConstruction(TMoProc* AConstructor);

  // --- Statements
  bool ParseStatementList(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseStatement(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseSimpleStatement(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseIf(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseCase(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseWhile(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseRepeat(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseFor(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseWith(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseTry(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseBreak(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseContinue(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseExit(TVpCustomProc* AProc, TVpCode* ABlock);

  // --- Type compatibility
  bool TypesCompatible(TVpType* ALeft, TVpType* ARight, Integer AOperator);
  bool ScriptClassInherits(TVpType* ALeft, TVpType* ARight);
  static bool HostClassInherits(TClass ALeftHost, TClass ARightHost);

  // --- Script-class data
  // Changes whenever class data is made, removed or bound to another type
  // (for caches of what a lookup by instance found).
  std::uint64_t ClassDataVersion() const { return FClassDataVersion; }
  void ClassDataChanged() { ++FClassDataVersion; }
  TVpClassData* CreateClassData(TObject* AInstance);
  TVpClassData* GetClassData(TObject* AInstance, TVpType* AType);
  TVpClassData* FindClassData(TObject* AInstance) const;
  // The data of the object at a script-held address; nil for no live object
  // with data.  The data found last for some address bits is found first.
  TVpClassData* FindClassData(Int64 AAddress) const {
    auto* object = reinterpret_cast<const TObject*>(static_cast<PtrInt>(AAddress));
    const TRecentData& recent = FRecentData[RecentSlot(object)];
    if (recent.Instance == object && object) return recent.Data;
    return FindClassDataOfAddress(object);
  }
  // The counts of the arrays holding each record made for an element
  // (vpCompil_values.cpp); forgotten when the compilation is cleared.
  TElementRecords* FElementRecords = nullptr;
  // The by-value record parameters sharing a record while their calls run
  // (a parameter is listed once for each call that made it share; the
  // call's end takes it off).
  std::vector<TScriptRecord*> Borrowers;
  // Without ARunDestructor the script destructor does not run (the object
  // is no longer whole).
  void FreeClassData(TObject* AInstance, bool ARunDestructor = true);
  // --- Script records kept as values (array elements, function results)
  // The address of a new record of the script record type AType, its
  // fields at their initial values; it lives until the compilation is
  // cleared.
  Int64 NewScriptRecord(TVpType* AType);
  // Copies into the record ATarget, field by field, the record ASource
  // holds: a record's address, or the snapshot of a function's result (a
  // record's SaveValue).  Anything else raises EInvalidCast.
  void CopyScriptRecord(TVpClassData* ATarget, const Variant& ASource);
  // Gives every Empty element of the array AArray a new record of AType;
  // with AUnshare (the array came back from a length change) also copies of
  // the records another array still holds.  With AFrom (a one-dimensional
  // array's own buffer, grown in place) only the elements from AFrom on are
  // looked at.
  void FillScriptRecords(Variant& AArray, TVpType* AType, bool AUnshare = false, std::size_t AFrom = 0);
  // Gives every Empty element of the array AArray, whose elements are of
  // AType, the value such an element starts with where the array keeps
  // Variants: a 64-bit zero for the wide integer types (Int64, Cardinal...),
  // nil for objects.  Elements of other types are left as they are.  Only
  // the elements from AFrom on are looked at (those a length change added).
  void FillEmptyElements(Variant& AArray, TVpType* AType, std::size_t AFrom = 0) const;
  // A new record for an element of an array, freed with the last array
  // that holds it (HoldElementRecords marks the array).
  Int64 NewElementRecord(TVpType* AType);
  // Marks AArray's buffer as holding its elements' records: those made for
  // elements since are counted for it, and go when no array holds them.
  void HoldElementRecords(Variant& AArray);
  void DetachElementRecords();
  void FreeAllClassData();
  TVpType* FindScriptTypeOf(TObject* AInstance) const;
  // The object at a script-held address, as vp_detail::CheckedObject gives
  // it; an object found with class data is live (the data goes with it).
  TObject* CheckedInstance(Int64 AAddress, TClass AExpected) const {
    if (AAddress == 0) return nullptr;
    TVpClassData* data = FindClassData(AAddress);
    if (!data) return vp_detail::CheckedObject(AAddress, AExpected);
    // Every object is of the root class.
    if (AExpected && AExpected->Parent && !data->Instance->InheritsFrom(AExpected))
      vp_detail::RaiseInvalidCast(data->Instance->ClassType(), AExpected);
    return data->Instance;
  }

  // A script form, frame or data-module class by name (AHash 0: computed).
  TVpType* FindModuleClass(std::string_view AName, Cardinal AHash) const;
  // A method declared in a script module class itself (not inherited).
  TVpCustomProc* FindScriptMethod(std::string_view AClassName, std::string_view AMethodName) const;
  // The first component of AOwner whose name equals AName ignoring case
  // (Cyrillic letters included).
  TComponent* FindOwnedComponent(TComponent* AOwner, std::string_view AName) const;

  // While a guard lives, new identifier objects stay out of IdentObjects
  // (their maker owns them: fields of class data, bound method references).
  class TOwnedByMaker {
   public:
    explicit TOwnedByMaker(TVpCompiler* ACompiler) : FCompiler(ACompiler) { ++FCompiler->FOwnedByMaker; }
    ~TOwnedByMaker() { --FCompiler->FOwnedByMaker; }
    TOwnedByMaker(const TOwnedByMaker&) = delete;
    TOwnedByMaker& operator=(const TOwnedByMaker&) = delete;

   private:
    TVpCompiler* FCompiler;
  };
  // Called by the TIdentObject constructor.
  void RegisterIdent(TIdentObject* AIdent);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  // Token cursor helpers.
  const TTokenRec& Tok() const { return Tokens->Current(); }
  Integer TokKind() const { return Tokens->Current().Kind; }
  // The kind of the token after the current one (end of text at the end).
  Integer PeekKind() const;
  void Next() { Tokens->Next(); }
  void Back() { Tokens->Back(); }
  // True when the current token is of AKind; otherwise reports error ACode
  // in AUnitName at it (the token stays current).
  bool ExpectToken(Integer AKind, const AnsiString& AUnitName, TVpErrorCode ACode);
  // The value AConvert gives for the text of the current token (a literal).
  // A text that does not convert is reported at the token with the
  // conversion's message, and the value is T().
  template <class T, class F>
  T LiteralValue(const AnsiString& AUnitName, F AConvert) {
    try {
      return AConvert(Tok().Text);
    } catch (const RaisedException& error) {
      Error(AUnitName, ecGivenText, error.Object()->Message());
      return T();
    }
  }
  bool IsAssignToken(Integer AKind) const;

  // Import phases.
  bool ImportTypes();
  bool ImportTypeMembers();
  bool ImportConsts();
  bool ImportVars();
  bool ImportObjects();
  bool ImportMethods();
  void RegisterSimpleTypes();
  Variant GetDecimalSeparator();
  void SetDecimalSeparator(const Variant& AValue);

  // Makes Tokens the list of AText (tokenised in the compiler's syntax).
  TTokensList* Tokenize(AnsiString AText);
  void ReportUnterminatedString(const AnsiString& AUnitName);
  // Error, reported at token AIndex of the current list.
  void ErrorAtToken(Integer AIndex, const AnsiString& AUnitName, TVpErrorCode ACode, const AnsiString& AText);
  bool IsDefinedIn(TVpCustomProc* AScope, std::string_view AKey, Cardinal AHash);
  TVpCustomProc* OutermostWithUnits(TVpCustomProc* AScope) const;
  TIdentObject* FindInUnit(TUnitProc* AUnit, std::string_view AKey, Cardinal AHash);
  // Reports error 14 with the two type names.
  void ReportIncompatible(TVpCustomProc* AScope, TVpType* ALeft, TVpType* ARight);
  // A real literal, or its negation, as a Currency constant read exactly
  // from its text; any other value (and a literal beyond Currency) as it is.
  TIdentObject* CurrencyLiteral(TIdentObject* AValue);
  // An integer value of a wide integer type given to a Variant (a Variant
  // parameter, variable, field, element or result): its value as a Variant
  // of that type's kind, also when it fits in 32 bits; any other value as it
  // is.
  TIdentObject* KeepWideKind(TIdentObject* AValue);
  // An operand of Currency arithmetic or of a comparison with a Currency: a
  // real literal as CurrencyLiteral, another real constant (a constant
  // expression, a declared constant) rounded to a Currency constant.
  TIdentObject* CurrencyOperand(TIdentObject* AValue);
  TIdentObject* MakeLiteral(TIdentObject* ANode, const Variant& AValue, TVpType* AType,
                            std::string_view AName);
  // The literal of kind AKind, type AType and text AText, made by AMake the
  // first time (literals are shared; ParseConstSection copies one).
  TIdentObject* SharedLiteral(Integer AKind, TVpType* AType, std::string_view AText,
                              const std::function<TIdentObject*()>& AMake);
  std::unordered_map<AnsiString, TIdentObject*> FLiterals;
  // The node of ALeft AOp ARight; two constants are folded into one, and a
  // fold that raises (a constant division by zero) is a compiler message at
  // the operator, written at AOperator (0-based column and row).
  struct TSourcePlace {
    Integer Col, Row;
  };
  TIdentObject* MakeBinary(Integer AOp, TIdentObject* ALeft, TIdentObject* ARight,
                           TVpCustomProc* AScope, TSourcePlace AOperator = {-1, -1});
  // Where the current token is.
  TSourcePlace TokenPlace() const { return {Tok().Column, Tok().Row}; }
  // The state of one designator chain: the scope, whether the chain follows
  // the address operator (a method found is then taken as an address), the
  // node whose members are selected next (nil: members of a type), and
  // whether the chain was written after inherited.
  struct TDesignator {
    TVpCustomProc* Scope;
    bool Address;
    TIdentObject* Object;
    bool Inherited;
    // The procedural type of the place the designator's value goes to (nil:
    // none): a method named without arguments is then the value.
    TVpType* ProcType = nullptr;
  };
  // Each of these starts at a name and returns with the token after what it
  // read current.
  // With AProcType (the procedural type of the place the value goes to) a
  // routine named without arguments is the value, not a call.
  TIdentObject* ParseDesignatorName(TVpCustomProc* AScope, bool AAddress, bool AInherited,
                                    TVpType* AProcType = nullptr);
  // A name that is a type: a class member, a cast, or the type as a value.
  TIdentObject* ParseTypeDesignator(TVpCustomProc* AScope, TVpType* AType);
  // The member of a with object of that name; nil (nothing read) when no
  // with object has one.
  TIdentObject* ParseWithMember(TVpCustomProc* AScope, bool AAddress);
  // A member of Self's class (from its parent with AInherited).
  TIdentObject* ParseSelfMember(TVpCustomProc* AScope, bool AAddress, bool AInherited);
  // The member named by the current token of AType, selected on the
  // context's object.
  TIdentObject* ParseMember(TDesignator& AContext, TVpType* AType);
  // The node that reads or writes AMember of the context's object, named
  // AName (as written).
  TIdentObject* MemberNode(TDesignator& AContext, TIdentObject* AMember, const AnsiString& AName);
  // The published property AName of a class type's host class, or nil.
  const TPropInfo* PublishedProperty(TVpType* AType, std::string_view AName) const;
  TIdentObject* PublishedNode(TDesignator& AContext, const TPropInfo* AInfo, const AnsiString& AName);
  // The index list of an array property ("[" current) and the node that
  // calls its accessors; the token after "]" is current afterwards.
  TIdentObject* ParseIndexedProperty(TDesignator& AContext, TClassIndexedProp* AProp, const AnsiString& AName);
  // Late-bound members after an IDispatch value ("." current).
  TIdentObject* ParseDispatchChain(TIdentObject* AObject, TVpCustomProc* AScope);
  // Set while a statement's target is parsed (not its operands): an array
  // property without a getter may be the last member of such a target only.
  class TTargetParse {
   public:
    TTargetParse(TVpCompiler* ACompiler, bool AValue) : FCompiler(ACompiler), FSaved(ACompiler->FParsingTarget) {
      FCompiler->FParsingTarget = AValue;
    }
    ~TTargetParse() { FCompiler->FParsingTarget = FSaved; }
    TTargetParse(const TTargetParse&) = delete;
    TTargetParse& operator=(const TTargetParse&) = delete;

   private:
    TVpCompiler* FCompiler;
    bool FSaved;
  };
  bool FParsingTarget = false;
  // The selections after a value ("." member, "[" index), the token after
  // the value being current.
  // A field or element of a procedural type is called when an argument list
  // follows or where no procedural value is wanted (AAddress, AProcType, the
  // target of an assignment).
  TIdentObject* ParseSelectors(TVpCustomProc* AScope, TIdentObject* ANode, bool AAddress,
                               TVpType* AProcType = nullptr);
  // The value of a place of the procedural type AType (its first token
  // current): a routine or procedural value named without arguments is the
  // value itself, which comes in the form procedural places keep.
  TIdentObject* ParseProcValue(TVpCustomProc* AScope, TVpType* AType);
  // Set while the first factor of a procedural place's value is read.
  TVpType* FProcWanted = nullptr;
  // The type that Assigned's argument wants: any procedural value (made at
  // the first use).
  TVpType* FAnyProcType = nullptr;
  // Whether ARoutine (a routine or a procedural variable) can be the value of
  // a place of the procedural type AType.
  bool RoutineFits(TVpCustomProc* ARoutine, TVpType* AType);
  // The call through the procedural value that ANode (a field or element)
  // holds, with the argument list when one is current.
  TIdentObject* MakeValueCall(TVpCustomProc* AScope, TIdentObject* ANode);
  // The body of while, for and with (the do is current): one statement in
  // the Pascal syntax, a list closed by end in the other.
  bool ParseBody(TVpCustomProc* AProc, TVpCode* AStatement);
  // The hint for a begin right after then or do in the second syntax (the
  // begin is current).
  void ReportMisplacedBegin(TVpCustomProc* AProc);
  // The target of a statement that begins with a name (current), or nil
  // after the error that ends the statement.  Builds the statement itself
  // for an inherited constructor call (ADone).
  TIdentObject* ParseStatementTarget(TVpCustomProc* AProc, TVpCode* ABlock, bool AInherited, Integer ACol,
                                     Integer ARow, bool& ADone);
  bool ParseAssignment(TVpCustomProc* AProc, TVpCode* ABlock, TIdentObject* ATarget, Integer ACol, Integer ARow);
  // The procedure-variable checks of an assignment of a routine's address to
  // a place of the procedural type ATargetType.
  void CheckProcAssignment(TVpCustomProc* AProc, TVpType* ATargetType, TAdresExpression* AValue);
  bool ParseSetElement(TVpCustomProc* AScope, TIdentObject*& AElement, Integer& AValue);
  TVpType* ParseProcType(TVpCustomProc* AScope, const AnsiString& AName);
  TVpType* ParseSetType(TVpCustomProc* AScope, const AnsiString& AName);
  TVpType* ParseClassBody(TVpCustomProc* AScope, const AnsiString& AName);
  bool ParseFields(TVpCustomProc* AScope, TVpType* AClass, Integer AVisibility);
  bool ParseProperty(TVpCustomProc* AScope, TVpType* AClass, Integer AVisibility);
  bool ParseMethodHeading(TVpCustomProc* AScope, TVpType* AClass, Integer AVisibility);
  // The result type after a routine heading's ":" (the type name is
  // current): makes the routine a function with a Result variable.  The type
  // is looked up from ATypeScope (nil: the global types).
  bool ParseResultType(TVpCustomProc* ARoutine, TVpCustomProc* ATypeScope);
  bool CheckImplementationHeading(TVpCustomProc* AScope, TVpCustomProc* ARoutine);
  // Bounds that make no array are reported in AUnitName.
  TIdentObject* MakeArrayObject(const std::vector<AnsiString>& ABounds, TVpType* AElementType,
                                const AnsiString& AUnitName);
  TSetObject* MakeSetObject(TVpCustomProc* AScope, TVpType* AElementType);
  bool ParseSections(TVpCustomProc* AProc);

  void AddClassData(TVpClassData* AData);
  void RemoveClassData(TVpClassData* AData);
  // The memory of class data with ASlots values, and its release: blocks of
  // few values are kept for the next data of their size.
  friend class TVpClassData;
  void* ClassDataBlock(std::size_t ASlots) {
    if (ASlots < kPooledSlots && !SanitizedBuild)
      if (void* block = FClassDataBlocks[ASlots]) {
        ++FSlabBlocksInUse;
        FClassDataBlocks[ASlots] = *static_cast<void**>(block);
        return block;
      }
    return NewClassDataBlock(ASlots);
  }
  void ReleaseClassDataBlock(void* ABlock, std::size_t ASlots) {
    if (ASlots >= kPooledSlots || SanitizedBuild) return ::operator delete(ABlock);
    --FSlabBlocksInUse;
    *static_cast<void**>(ABlock) = FClassDataBlocks[ASlots];
    FClassDataBlocks[ASlots] = ABlock;
  }
  // ClassDataBlock when no released block of the size is at hand.
  void* NewClassDataBlock(std::size_t ASlots);
  void FreeClassDataBlocks();
  static constexpr std::size_t kPooledSlots = 8;
  // The released blocks of each size, linked through their first word.
  void* FClassDataBlocks[kPooledSlots] = {};
  // Pooled blocks are cut from slabs of kSlabBytes (freed when no block
  // is in use any more).
  static constexpr std::size_t kSlabBytes = 64 * 1024;
  std::vector<void*> FSlabs;
  char* FSlabNext = nullptr;
  std::size_t FSlabLeft = 0;
  std::size_t FSlabBlocksInUse = 0;

  Integer FOwnedByMaker = 0;
  // Declarations being read after the import (TLateImport).
  Integer FLateImports = 0;
  std::vector<TPendingRoutine> FPendingRoutines;
  vp_detail::TNameIndex FPendingIndex;
  static TIdentObject* ReadPendingRoutine(void* ACompiler, std::string_view AKey, Cardinal AHash);
  static void FillTypeMembers(void* AType);
 public:
  // While host declarations are read after the import: what they make is
  // the compilation's (kept until it is cleared), also while the program
  // runs or a maker owns the nodes being made.
  class TLateImport {
   public:
    explicit TLateImport(TVpCompiler* ACompiler)
        : FCompiler(ACompiler), FSavedMaker(ACompiler->FOwnedByMaker) {
      ++FCompiler->FLateImports;
      FCompiler->FOwnedByMaker = 0;
    }
    ~TLateImport() {
      --FCompiler->FLateImports;
      FCompiler->FOwnedByMaker = FSavedMaker;
    }
    TLateImport(const TLateImport&) = delete;
    TLateImport& operator=(const TLateImport&) = delete;

   private:
    TVpCompiler* FCompiler;
    Integer FSavedMaker;
  };
 private:
  Integer FScriptRuns = 0;
  // The data found last for script-held addresses, a slot for each value of
  // some address bits; a slot is emptied when its data goes (and the data
  // goes with its object), so that an address found here is a live object.
  struct TRecentData {
    const TObject* Instance = nullptr;
    TVpClassData* Data = nullptr;
  };
  static constexpr std::size_t kRecentData = 8192;
  mutable TRecentData FRecentData[kRecentData];
  static std::size_t RecentSlot(const void* AInstance) {
    return (reinterpret_cast<std::uintptr_t>(AInstance) >> 5) & (kRecentData - 1);
  }
  // FindClassData(Int64) past its recent slot.
  TVpClassData* FindClassDataOfAddress(const TObject* AObject) const;
  // The layout of class data without a script class, and (through it) the
  // layouts of every binding.
  std::unique_ptr<vp_detail::TFieldLayout> FRootLayout;
  // The last lookup (instance and its data or nil), forgotten whenever the
  // list changes.
  std::uint64_t FClassDataVersion = 0;
};

// --- Call frames (inline: every call enters one) ---------------------------------------------

inline vp_detail::TCallFrame::TCallFrame(TVpCustomProc* AProc) : FProc(AProc) {
  if (AProc->Depth >= 1) Save();
  AProc->ResetLocals();
}

inline vp_detail::TCallFrame::TCallFrame(TVpCustomProc* AProc, TReentry) : FProc(AProc) {
  if (AProc->Depth >= 1) Save();
}

// The values of plain locals (their whole state) copied onto AStack; the
// index of the first.  The slots above Top are Empty: a copy is made in
// place, with nothing to release first.
[[gnu::always_inline]] inline std::size_t vp_detail::SavePlainLocals(const std::vector<TIdentObject*>& ALocals,
                                                                     TSavedValues& AStack) {
  const std::size_t base = AStack.Top;
  Variant* slot = AStack.Room(base, ALocals.size());
  for (TIdentObject* local : ALocals) new (slot++) Variant(local->Value);
  AStack.Top = base + ALocals.size();
  return base;
}

// Puts them back from ABase, which becomes the top again.
[[gnu::always_inline]] inline void vp_detail::RestorePlainLocals(const std::vector<TIdentObject*>& ALocals,
                                                                 TSavedValues& AStack, std::size_t ABase) {
  VP_INVARIANT(AStack.Top == ABase + ALocals.size(), "the saved locals are balanced at their restore");
  Variant* saved = AStack.At(ABase);
  for (TIdentObject* local : ALocals) local->Value = std::move(*saved++);
  AStack.Top = ABase;
}

// A routine whose locals are all plain variables (the common case) saves and
// restores their values directly.
inline void vp_detail::TCallFrame::Save() {
  if (!FProc->FPlainFrame) return SaveAll();
  FBase = SavePlainLocals(FProc->FPlainLocals, FProc->Compiler->SavedLocals);
  FSaved = 1;
}

// (Inline: a member or call node asks at every evaluation.)
inline bool TInstanceCache::Holds(TVpCompiler* ACompiler, Int64 AAddress) const {
  return AAddress == Address && AAddress != 0 && LiveGeneration == LiveObjectGeneration() &&
         ClassDataVersion == ACompiler->ClassDataVersion();
}

inline void TInstanceCache::Keep(TVpCompiler* ACompiler, Int64 AAddress, std::uint64_t ALiveGeneration) {
  Address = AAddress;
  LiveGeneration = ALiveGeneration;
  ClassDataVersion = ACompiler->ClassDataVersion();
}

// (Kept inline in the callers: every recursive call ends here.)
[[gnu::always_inline]] inline void vp_detail::TCallFrame::Restore() {
  if (FSaved != 1) return RestoreAll();
  RestorePlainLocals(FProc->FPlainLocals, FProc->Compiler->SavedLocals, FBase);
}
