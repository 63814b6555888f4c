// The registration pattern of the bindings: a table registers every kind of
// row, its stubs read their arguments through TArgs, and a wrong row fails
// the compilation with an EBindingError naming it.  The members scripts use
// most (methods, properties, array properties, records, constructors, Free
// on nil) are tested through vprun's tables by the fixtures of scripts/host.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "core/vpCompil_compiler.h"
#include "core/vpi_binding.h"

namespace {

// Text of each value a script prints, in order. It is a global because the stubs are plain
// functions with no fixture to reach, so SetUp has to clear it or one test would see the output of
// another.
std::vector<AnsiString> Printed;

class TGadget : public TComponent {
  VP_CLASS(TGadget, TComponent)
 public:
  explicit TGadget(TComponent* AOwner) : TComponent(AOwner) {}
  Integer Size = 0;
};
VP_IMPLEMENT_CLASS(TGadget)

struct TSpan {
  // The width is To - From, so 3 and 10 make 7.
  Integer From, To;
};

// The table of the good rows.
Variant Print(TArgs& A) {
  // Values are kept as text, so one list can compare integers, booleans ("True"), floats ("0.5")
  // and strings.
  Printed.push_back(VarToStr(A[0]));
  return Variant();
}

Variant GetSize(TGadget& Self) { return Self.Size; }
void SetSize(TGadget& Self, const Variant& AValue) { Self.Size = AValue.AsInteger(); }

// Returns the new size twice, as the result and through the out argument at index 1, so a script
// can check both paths: from 5, Grow(2, N) returns 7 and leaves 7 in N.
Variant Grow(TGadget& Self, TArgs& A) {
  Self.Size += A.Int(0);
  A.SetOut(1, Self.Size);
  return Self.Size;
}

Variant Owner(TGadget& Self, TArgs&) { return ResultOf(Self.Owner()); }
// Obj: nil only where allowed.
Variant SizeOf(TArgs& A) { return A.Obj<TGadget>(0)->Size; }
// Passing true to Obj lets nil through as a null pointer, which becomes -1 here. SizeOf leaves the
// flag out, so there a nil raises before Size is read.
Variant SizeOrNil(TArgs& A) {
  TGadget* gadget = A.Obj<TGadget>(0, true);
  return gadget ? gadget->Size : -1;
}
// The record is read into a local TSpan by its host type, so the stub works with plain fields and
// not with the script's value.
Variant Width(TArgs& A) {
  TSpan span = A.Record<TSpan>(0);
  return span.To - span.From;
}
Variant GetFrom(TSpan& Self) { return Self.From; }
void SetFrom(TSpan& Self, const Variant& AValue) { Self.From = AValue.AsInteger(); }
Variant GetTo(TSpan& Self) { return Self.To; }
void SetTo(TSpan& Self, const Variant& AValue) { Self.To = AValue.AsInteger(); }

// ResultOf<Byte> keeps the width of the result: VarType(Answer) prints 17, the code of a byte,
// where a plain 42 would carry the type of an integer.
Variant Answer(TArgs&) { return ResultOf<Byte>(42); }
// Registered as VarType. It shows scripts the type code a value arrives with, which printing the
// value alone would hide.
Variant TypeOf(TArgs& A) { return static_cast<Integer>(VarType(A[0])); }

// The object behind the script name "Gadget". SetUp makes a new one for each test, and the
// fixture's Owner frees it.
TGadget* Shared = nullptr;
// The object row holds this function and not a pointer, so the constant table can be built before
// the gadget exists.
TObject* SharedGadget() { return Shared; }
// Makes the gadget without an owner, so whoever calls the factory has to free it.
TObject* MakeGadget(TClass) { return new TGadget(nullptr); }

// The order of rows matters: a twin gives a second name to the row just before it. The number
// after a declaration is how many arguments the stub reads, out parameters included, so Grow has
// 2. The twin of Size names no type of its own.
const TMemberRow kGadgetMembers[] = {
    MethodRow<&Grow>("function Grow(By: Integer; out Now: Integer): Integer", 2),
    TwinRow("функция Вырасти(Шаг: Целое; out Теперь: Целое): Целое"),
    PropertyRow<&GetSize, &SetSize>("Size", "Integer"),
    TwinRow("Размер"),
    MethodRow<&Owner>("function OwnerOf: TComponent", 0),
};

// The script name is To_ because "to" is a keyword in Pascal.
const TMemberRow kSpanMembers[] = {
    PropertyRow<&GetFrom, &SetFrom>("From", "Integer"),
    PropertyRow<&GetTo, &SetTo>("To_", "Integer"),
};

// Stubs of routines take only TArgs, with no instance. SizeOf and SizeOrNil have the same
// parameter and result types; what differs on nil is decided in the stubs alone.
const TMemberRow kRoutines[] = {
    MethodRow<&Print>("procedure Print(V: Variant)", 1),
    MethodRow<&TypeOf>("function VarType(V: Variant): Integer", 1),
    MethodRow<&SizeOf>("function SizeOf(G: TGadget): Integer", 1),
    MethodRow<&SizeOrNil>("function SizeOrNil(G: TGadget): Integer", 1),
    MethodRow<&Width>("function Width(S: TSpan): Integer", 1),
    MethodRow<&Answer>("function Answer: Byte", 0),
    TwinRow("функция Ответ: Байт"),
};

// The constant gsSmall is declared with this alias, so it registers only if aliases can be looked
// up by the time constants are read.
const TAliasRow kAliases[] = {{"TGadgetSize", btInt}};
// TGadget has a second name, members and a factory. TComponent is there for its name alone, which
// OwnerOf uses as its result type.
const TClassRow kClasses[] = {ClassRow<TGadget>("ТГаджет", kGadgetMembers, &MakeGadget), BareClassRow<TComponent>()};
const TRecordRow kRecords[] = {RecordRow<TSpan>("TSpan", kSpanMembers)};
// The type code is given apart from the declared type and is what VarType reports: gsHuge is
// declared Int64 but carries varQWord.
const TConstRow kConsts[] = {
    IntConstRow("gsSmall", "TGadgetSize", varShortInt, -3),
    IntConstRow("gsHuge", "Int64", varQWord, 1),
    FloatConstRow("gsRatio", "Double", 0.5),
    TextConstRow("gsName", "String", "гаджет"),
};
const TEventRow kEvents[] = {EventRow<TNotifyEvent, TMoNotifyHandler>()};
const TVarRow kVars[] = {{"GadgetCount", "Integer"}};
const TObjectRow kObjects[] = {{"Gadget", &SharedGadget}};

// TTestImporter takes this table by reference as a template argument, so it has to be an object
// with static storage.
const TBindingTable kGood{.Aliases = kAliases,
                          .Classes = kClasses,
                          .Records = kRecords,
                          .Consts = kConsts,
                          .Events = kEvents,
                          .Routines = kRoutines,
                          .Vars = kVars,
                          .Objects = kObjects};

// An importer of one of the tables of this file.
template <const TBindingTable& ATable>
class TTestImporter : public TTableImporter {
 public:
  using inherited = TTableImporter;
  static TClass StaticClass() {
    // Each instantiation has its own static info, so every table gets a distinct class. They all
    // share the name "TTestImporter", which is why the expected messages start alike.
    static const TClassInfo info = MakeClassInfo<TTestImporter>("TTestImporter", TTableImporter::StaticClass());
    return &info;
  }
  TClass ClassType() const override { return StaticClass(); }
  const TBindingTable& Table() const override { return ATable; }
};

class BindingTest : public testing::Test {
 protected:
  void SetUp() override {
    Printed.clear();
    // Owned by Owner, which gives Gadget.OwnerOf a result other than nil.
    Shared = new TGadget(Owner);
    Compiler = new TVpCompiler(nullptr);
    // The twins are declared with the Russian keywords, as the host has them.
    Compiler->RussianKeywords = true;
    Compiler->OnGetUnitSource = TOnGetUnitSource::Of<&BindingTest::Source>(this);
    Compiler->OnError = TVpOnError::Of<&BindingTest::OnError>(this);
    Compiler->OnAddClassImporter = TOnAddClassImporter::Of<&BindingTest::AddImporter>(this);
  }
  void TearDown() override {
    // The compiler goes first, while the gadget it was given as "Gadget" is still alive.
    Compiler->Free();
    Owner->Free();
    Shared = nullptr;
  }

  // The unit name is ignored: whatever is asked for, the current Program is the answer.
  AnsiString Source(const AnsiString&) { return Program; }
  void OnError(TVpCompilerMessage* AMessage) { Errors.push_back(AMessage->GetMessageText()); }
  // Reads Importer when the compiler asks for importers, so a test can switch tables between
  // compilations of one compiler.
  void AddImporter(TAddImporterProc AddImporter) { AddImporter(Importer); }

  void Run(const AnsiString& AProgram) {
    Program = AProgram;
    // A failed assertion leaves only this helper. The calling test goes on, with nothing printed
    // by the program.
    ASSERT_TRUE(Compiler->Compile()) << (Errors.empty() ? AnsiString() : Errors[0]);
    Compiler->Run();
  }
  // The message of the EBindingError the compilation of AProgram raised
  // ("" when none), every declaration read at import unless AAtFirstUse.
  AnsiString BindingError(TClass AImporter, const AnsiString& AProgram = "program p; begin end.",
                          bool AAtFirstUse = false) {
    Importer = AImporter;
    Program = AProgram;
    // Set on every call, because the cases of a test share one compiler and would otherwise
    // inherit the mode of the call before.
    Compiler->ImportAllDeclarations = !AAtFirstUse;
    try {
      Compiler->Compile();
    } catch (const RaisedException& error) {
      // An expectation and not an assertion, since gtest's fatal assertions cannot be used in a
      // function that returns a value. The message is returned either way.
      EXPECT_STREQ(error.Object()->ClassName(), "EBindingError");
      return error.Object()->Message();
    }
    // The result of Compile is not looked at, so an empty string says only that no exception was
    // raised.
    return "";
  }

  // The owner of the object "Gadget" the good table registers.
  TComponent* Owner = new TComponent(nullptr);
  TVpCompiler* Compiler = nullptr;
  TClass Importer = TTestImporter<kGood>::StaticClass();
  AnsiString Program;
  std::vector<AnsiString> Errors;
};

TEST_F(BindingTest, EveryKindOfRowRegisters) {
  // The starting point of the sizes below: 5 + 2 = 7, then 7 + 1 = 8 through the twin, then 10 by
  // assignment.
  Shared->Size = 5;
  Run(R"(program p;
var N: Integer; S: TSpan; G: ТГаджет;
begin
  Print(Gadget.Grow(2, N)); Print(N);
  Print(Gadget.Вырасти(1, N)); Print(Gadget.Размер);
  Gadget.Size := 10; Print(Gadget.Размер);
  Print(Gadget.OwnerOf <> nil);
  Print(SizeOf(Gadget)); Print(SizeOrNil(nil));
  S.From := 3; S.To_ := 10; Print(S.To_ - S.From); Print(Width(S));
  Print(VarType(Answer)); Print(Ответ);
  Print(VarType(gsSmall)); Print(gsSmall); Print(VarType(gsHuge)); Print(gsRatio); Print(gsName);
  GadgetCount := 2; Print(GadgetCount);
end.)");
  // One entry for each Print, in program order. 17, 16 and 21 are the type codes of the Byte
  // result, gsSmall and gsHuge; the two 7s before 17 are the span's width, computed by the script
  // and then by the stub.
  EXPECT_EQ(Printed, (std::vector<AnsiString>{"7", "7", "8", "8", "10", "True", "10", "-1", "7", "7", "17",
                                              "42", "16", "-3", "21", "0.5", "гаджет", "2"}));
  // The alternative name is a type of the same host class.
  EXPECT_EQ(Compiler->FindType("ТГаджет", nullptr, false)->HostClass, TGadget::StaticClass());
  // The factory answers for its class.
  auto* importer = static_cast<TClassImporter*>(Compiler->Importers->Items(0));
  // The factory sets no owner, so TOwned frees the object at the end of the test.
  TOwned<TObject> made(importer->CreateInstance(TGadget::StaticClass()));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->Is<TGadget>());
  // The bare row of TComponent brings no factory, so the importer makes nothing for it.
  EXPECT_EQ(importer->CreateInstance(TComponent::StaticClass()), nullptr);
}

TEST_F(BindingTest, ArgumentsAreChecked) {
  struct TCase {
    const char* Statement;
    const char* Raised;
  };
  // Each statement compiles and fails only when the stub reads its argument: a nil that is not
  // allowed, a TComponent cast to TGadget in the script, and a number that is no object's address.
  const TCase cases[] = {
      {"Print(SizeOf(nil))", "EAccessViolation"},
      {"Print(SizeOf(TGadget(Gadget.OwnerOf)))", "EInvalidCast"},
      {"Print(SizeOf(TGadget(12345)))", "EAccessViolation"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Statement);
    Program = AnsiString("program p; begin ") + c.Statement + "; end.";
    ASSERT_TRUE(Compiler->Compile());
    try {
      Compiler->Run();
      // Reached only when Run returns normally, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const RaisedException& error) {
      EXPECT_STREQ(error.Object()->ClassName(), c.Raised);
    }
  }
}

// --- Wrong rows ------------------------------------------------------------------------------

Variant Move(TGadget& Self, TArgs& A) {
  Self.Size = A.Int(0) + A.Int(1) + A.Int(2);
  return Variant();
}
// Takes a TComponent, so its row suits that class but not TObject, which need not be one.
Variant Grab(TComponent& Self, TArgs&) { return Variant(); }

const TMemberRow kTwoForThree[] = {MethodRow<&Move>("procedure Move(X, Y: Integer)", 3)};
const TMemberRow kNoKeyword[] = {MethodRow<&Move>("Move(X, Y, Z: Integer)", 3)};
const TMemberRow kBadParameters[] = {MethodRow<&Move>("procedure Move(X, Y, Z Integer)", 3)};
const TMemberRow kUnknownType[] = {PropertyRow<&GetSize, &SetSize>("Size", "Dubble")};
// The last text lists the index types. Grow only fills the place of the stub here.
const TMemberRow kUnknownIndexType[] = {IndexedRow<&Grow>("Items", "Integer", "Intger")};
const TMemberRow kTwinFirst[] = {TwinRow("Размер")};
// The row before the twin is good, so the failure shows that a twin's own type is looked up too.
const TMemberRow kTwinUnknownType[] = {PropertyRow<&GetSize, &SetSize>("Size", "Integer"), TwinRow("Размер", "Цлое")};
const TMemberRow kMethodTwinWithType[] = {MethodRow<&Grab>("procedure Grab", 0), TwinRow("процедура Взять", "Целое")};
const TMemberRow kTwinIndexCount[] = {IndexedRow<&Grow>("Items", "Integer", "Integer"),
                                      TwinRow("Элементы", "Целое", "Целое, Целое")};
const TMemberRow kOtherClass[] = {MethodRow<&Grab>("procedure Grab", 0)};
const TMemberRow kRoutineWithSelf[] = {MethodRow<&Move>("procedure Move(X, Y, Z: Integer)", 3)};

const TClassRow kTwoForThreeClass[] = {ClassRow<TGadget>("", kTwoForThree)};
const TClassRow kNoKeywordClass[] = {ClassRow<TGadget>("", kNoKeyword)};
const TClassRow kBadParametersClass[] = {ClassRow<TGadget>("", kBadParameters)};
const TClassRow kUnknownTypeClass[] = {ClassRow<TGadget>("", kUnknownType)};
const TClassRow kUnknownIndexTypeClass[] = {ClassRow<TGadget>("", kUnknownIndexType)};
const TClassRow kTwinFirstClass[] = {ClassRow<TGadget>("", kTwinFirst)};
const TClassRow kTwinUnknownTypeClass[] = {ClassRow<TGadget>("", kTwinUnknownType)};
// Registered on TComponent, which Grab's Self fits, so that the type given to the twin is the only
// thing wrong.
const TClassRow kMethodTwinWithTypeClass[] = {ClassRow<TComponent>("", kMethodTwinWithType)};
const TClassRow kTwinIndexCountClass[] = {ClassRow<TGadget>("", kTwinIndexCount)};
// Filled in field by field, because ClassRow takes a member list and this row has to lack one.
const TClassRow kWithoutMembers[] = {{.Class = &TGadget::StaticClass, .AltName = "ТГаджет"}};
const TClassRow kOtherClassRow[] = {ClassRow<TObject>("", kOtherClass)};

const TBindingTable kTwoForThreeTable{.Classes = kTwoForThreeClass};
const TBindingTable kNoKeywordTable{.Classes = kNoKeywordClass};
const TBindingTable kBadParametersTable{.Classes = kBadParametersClass};
const TBindingTable kUnknownTypeTable{.Classes = kUnknownTypeClass};
const TBindingTable kUnknownIndexTypeTable{.Classes = kUnknownIndexTypeClass};
const TBindingTable kTwinFirstTable{.Classes = kTwinFirstClass};
const TBindingTable kTwinUnknownTypeTable{.Classes = kTwinUnknownTypeClass};
const TBindingTable kMethodTwinWithTypeTable{.Classes = kMethodTwinWithTypeClass};
const TBindingTable kTwinIndexCountTable{.Classes = kTwinIndexCountClass};
const TBindingTable kWithoutMembersTable{.Classes = kWithoutMembers};
const TBindingTable kOtherClassTable{.Classes = kOtherClassRow};
const TBindingTable kRoutineWithSelfTable{.Routines = kRoutineWithSelf};
// The mismatch runs the other way from kTwoForThree: the declaration has more parameters than the
// stub reads.
const TMemberRow kRoutineArity[] = {MethodRow<&Print>("procedure Print(A, B: Variant)", 1)};
const TBindingTable kRoutineArityTable{.Routines = kRoutineArity};
// TGadgetSize is an alias of kGood alone. This table does not declare it, so a type that works for
// gsSmall is unknown here.
const TConstRow kConstUnknownType[] = {IntConstRow("gsTiny", "TGadgetSize", varShortInt, 1)};
const TBindingTable kConstUnknownTypeTable{.Consts = kConstUnknownType};

TEST_F(BindingTest, WrongRowsFailNamingTheRow) {
  struct TCase {
    TClass Importer;
    const char* Message;
  };
  // The place named depends on the row: class and member for a property, class and quoted
  // declaration for a method or twin, and no class for a routine or constant.
  const TCase cases[] = {
      {TTestImporter<kTwoForThreeTable>::StaticClass(),
       "Binding row TTestImporter TGadget: \"procedure Move(X, Y: Integer)\": the declaration has 2 parameters, "
       "its stub reads 3"},
      {TTestImporter<kNoKeywordTable>::StaticClass(),
       "Binding row TTestImporter TGadget: \"Move(X, Y, Z: Integer)\": the declaration does not parse"},
      {TTestImporter<kBadParametersTable>::StaticClass(),
       "Binding row TTestImporter TGadget: \"procedure Move(X, Y, Z Integer)\": the declaration does not parse"},
      {TTestImporter<kUnknownTypeTable>::StaticClass(),
       "Binding row TTestImporter TGadget.Size: unknown type 'Dubble'"},
      {TTestImporter<kUnknownIndexTypeTable>::StaticClass(),
       "Binding row TTestImporter TGadget.Items: unknown type 'Intger'"},
      {TTestImporter<kTwinFirstTable>::StaticClass(),
       "Binding row TTestImporter TGadget: \"Размер\": a twin without a row before it"},
      {TTestImporter<kTwinUnknownTypeTable>::StaticClass(),
       "Binding row TTestImporter TGadget: \"Размер\": unknown type 'Цлое'"},
      {TTestImporter<kMethodTwinWithTypeTable>::StaticClass(),
       "Binding row TTestImporter TComponent: \"процедура Взять\": a method's twin names its types in its "
       "declaration"},
      {TTestImporter<kTwinIndexCountTable>::StaticClass(),
       "Binding row TTestImporter TGadget: \"Элементы\": a twin with another number of index types than its "
       "original"},
      {TTestImporter<kWithoutMembersTable>::StaticClass(),
       "Binding row TTestImporter TGadget: a class row without members (a class registered for its name alone "
       "is a BareClassRow)"},
      {TTestImporter<kOtherClassTable>::StaticClass(),
       "Binding row TTestImporter TObject: \"procedure Grab\": its stub reads a TComponent"},
      {TTestImporter<kRoutineWithSelfTable>::StaticClass(),
       "Binding row TTestImporter: \"procedure Move(X, Y, Z: Integer)\": a routine's stub reads no instance"},
      {TTestImporter<kRoutineArityTable>::StaticClass(),
       "Binding row TTestImporter: \"procedure Print(A, B: Variant)\": the declaration has 2 parameters, its stub "
       "reads 1"},
      {TTestImporter<kConstUnknownTypeTable>::StaticClass(),
       "Binding row TTestImporter constant gsTiny: unknown type 'TGadgetSize'"},
  };
  for (const TCase& c : cases) EXPECT_EQ(BindingError(c.Importer), c.Message);
  // The good table registers without a complaint.
  EXPECT_EQ(BindingError(TTestImporter<kGood>::StaticClass()), "");
}

// Without ImportAllDeclarations a declaration is read when a program first
// names the routine or reaches a member of its type: a program that names
// none compiles, one that names the wrong row fails as at import, naming it.
TEST_F(BindingTest, DeclarationsAreReadAtTheirFirstUse) {
  struct TCase {
    TClass Importer;
    const char* Program;
    const char* Message;
  };
  const char* const kNone = "program p; begin end.";
  // The call matches the declared two parameters, so the complaint can come only from the row and
  // not from the script.
  const char* const kMove = "program p; var G: TGadget; begin G.Move(1, 2); end.";
  const char* const kPrint = "program p; begin Print(1, 2); end.";
  // Most tables appear twice: first with a program that names nothing and compiles, then with one
  // that reaches the wrong row. G.Free does so without naming that row, and G needs no value
  // because nothing is run.
  const TCase cases[] = {
      {TTestImporter<kTwoForThreeTable>::StaticClass(), kNone, ""},
      {TTestImporter<kTwoForThreeTable>::StaticClass(), kMove,
       "Binding row TTestImporter TGadget: \"procedure Move(X, Y: Integer)\": the declaration has 2 parameters, "
       "its stub reads 3"},
      {TTestImporter<kBadParametersTable>::StaticClass(), kNone, ""},
      {TTestImporter<kBadParametersTable>::StaticClass(), "program p; var G: TGadget; begin G.Free; end.",
       "Binding row TTestImporter TGadget: \"procedure Move(X, Y, Z Integer)\": the declaration does not parse"},
      {TTestImporter<kRoutineArityTable>::StaticClass(), kNone, ""},
      {TTestImporter<kRoutineArityTable>::StaticClass(), kPrint,
       "Binding row TTestImporter: \"procedure Print(A, B: Variant)\": the declaration has 2 parameters, its "
       "stub reads 1"},
      // A type's members are read together, at the first reach of any.
      {TTestImporter<kNoKeywordTable>::StaticClass(), kNone, ""},
      {TTestImporter<kNoKeywordTable>::StaticClass(), "program p; var G: TGadget; begin G.Free; end.",
       "Binding row TTestImporter TGadget: \"Move(X, Y, Z: Integer)\": the declaration does not parse"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Program);
    EXPECT_EQ(BindingError(c.Importer, c.Program, true), c.Message);
  }
}

// A routine table: its rows are checked against the compilation that asks
// for them.
class TWrongRoutines : public TTableMethods {
  VP_CLASS(TWrongRoutines, TTableMethods)
 public:
  TWrongRoutines() = default;
  // The span points into a static array, so it stays valid after the call.
  std::span<const TMemberRow> Routines() const override { return kRoutineArity; }
};
VP_IMPLEMENT_CLASS(TWrongRoutines)

TEST_F(BindingTest, RoutineTablesAreCheckedToo) {
  // The table is added outside any importer, so the compilation below meets it although its
  // importer registers only good rows. The message therefore names TWrongRoutines.
  TMethodsDef* table = AppendMethodTable(new TWrongRoutines());
  EXPECT_EQ(BindingError(TTestImporter<kGood>::StaticClass()),
            "Binding row TWrongRoutines: \"procedure Print(A, B: Variant)\": the declaration has 2 parameters, its "
            "stub reads 1");
  // Must be reached even when the expectation fails, or the wrong row would stay registered and
  // break the compilations of later tests.
  ReleaseMethodTable(table);
}

}  // namespace
