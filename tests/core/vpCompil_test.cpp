// The compiler's API: driver and events, registration, declaration texts,
// tables, value objects and the type rules.  Script behaviour is tested by
// the fixtures of scripts_test.cpp; this file covers what a script cannot
// show.
#include <gtest/gtest.h>

#include <algorithm>
#include <pthread.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <map>

#include "core/vpCompil_compiler.h"
#include "core/vpCompil_intcode.h"
#include "platform/classes/classes.h"

// A method type of its own, for registrations under another type's name.
using TCountedEvent = TMethodPtr<void(TObject* Sender, LongInt Count)>;
// Gives the method type its run-time description: parameter names, type names and flags.
// TClassRegistrar hands TypeInfoOf<TCountedEvent>() to the compiler under the same name as
// TNotifyEvent, and the compiler tells the two apart by this type information and not by the name.
VP_METHOD_TYPE(TCountedEvent, {"Sender", "TObject", {pfAddress}}, {"Count", "LongInt", {}})

namespace {

// Answers the compiler's requests and records what it reports.
class TTestHost : public TObject {
  VP_CLASS(TTestHost, TObject)
 public:
  TTestHost() = default;
  // Unit sources by unit name. CompilerTest::Compile puts the main program under "!", the name by
  // which the compiler asks for it.
  std::map<AnsiString, AnsiString> Sources;
  std::vector<AnsiString> Errors;    // GetMessageText of every OnError message
  std::vector<AnsiString> Messages;  // what OnCompilerMessage received
  std::vector<AnsiString> Positions;  // OnExecuteInstruction calls
  std::vector<AnsiString> AfterCalls;
  // Handed to the compiler in this order by AddImporters. The order matters to tests where two
  // importers register the same thing, since the earlier registration wins.
  std::vector<TClassImpoerterClass> ImporterClasses;
  // Declaration text and stub of each host routine. The list outlives a compilation: a routine
  // pushed between two calls of Compile joins the earlier ones at the second, and calling SetUp
  // again without clearing the list would add Print and Count twice.
  std::vector<std::pair<AnsiString, TCallHostMethod>> Routines;

  // An unknown name gives an empty text. The lookup goes through find and not operator[], so that
  // asking for a unit leaves no entry behind in Sources.
  AnsiString GetUnitSource(const AnsiString& AName) {
    auto it = Sources.find(AName);
    return it == Sources.end() ? AnsiString() : it->second;
  }
  void OnError(TVpCompilerMessage* AMessage) { Errors.push_back(AMessage->GetMessageText()); }
  void OnMessage(const AnsiString& AText) { Messages.push_back(AText); }
  // The column arrives before the row, but the text is written row first. Both count from 0: a
  // statement on the third line after two blanks is recorded as "p:2:2". Error messages, by
  // contrast, count from 1.
  void OnExecute(const AnsiString& AUnit, LongInt ACol, LongInt ARow) {
    Positions.push_back(AUnit + ":" + std::to_string(ARow) + ":" + std::to_string(ACol));
  }
  void OnAfterCall(TVpCustomProc* AProc) { AfterCalls.push_back(AProc->Name); }
  void AddImporters(TAddImporterProc AddImporter) {
    for (TClassImpoerterClass c : ImporterClasses) AddImporter(c);
  }
  void AddMethods(TAddMethodProc AddMethod) {
    for (auto& [decl, stub] : Routines) AddMethod(decl, stub);
  }
};
VP_IMPLEMENT_CLASS(TTestHost)

// A host routine table of the tests: Print collects its argument's text,
// Count counts its calls.
class TTestRoutines : public TObject {
  VP_CLASS(TTestRoutines, TObject)
 public:
  TTestRoutines() = default;
  std::vector<AnsiString> Printed;
  Integer Calls = 0;
  Variant LastParams;
  TObject* LastInstance = nullptr;

  // Element 0 of the parameter array is the first argument. The text is made with VarToStr at the
  // moment of the call, so a Double is written with the decimal separator in force then. The empty
  // Variant stands for a procedure's missing result.
  Variant Print(TObject*, Variant& AParams) {
    Printed.push_back(VarToStr(AParams.GetElement(0)));
    return Variant();
  }
  // Counts before it answers, so the first call gives 1. The counter belongs to the host and a new
  // compilation does not reset it, which lets a test see whether a program ran once or twice.
  Variant Count(TObject*, Variant&) { return ++Calls; }
  // Records its parameter array, doubles element 0 (a var parameter).
  Variant Record(TObject* AInstance, Variant& AParams) {
    // The array is noted before element 0 is doubled, so LastParams shows the arguments as they
    // arrived: after IntToStr(7) it holds 7 and not 14.
    LastInstance = AInstance;
    LastParams = AParams;
    // Writing into the array is how a stub changes a var parameter: with n = 21 the script reads
    // 42 after the call. Element 0 has to convert to an integer here, so a routine bound to this
    // stub needs a numeric first argument if it is really run.
    AParams.PutElement(0, AParams.GetElement(0).AsInt64() * 2);
    return Variant();
  }
};
VP_IMPLEMENT_CLASS(TTestRoutines)

AnsiString Repeat(const char* AText, std::size_t ACount) {
  AnsiString s;
  for (std::size_t i = 0; i < ACount; ++i) s += AText;
  return s;
}

// The class name of the exception AWork raises ("" when it raises none).
std::string RaisedClass(const std::function<void()>& AWork) {
  // Just RaisedException is caught, the carrier of the script and library exceptions. A C++
  // exception of another type passes through. Work that ends normally gives "", so a comparison
  // with a class name also fails when nothing was raised.
  try {
    AWork();
  } catch (const RaisedException& error) {
    return error.Object()->ClassName();
  }
  return "";
}

// Gives each test a compiler of its own, wired to Host, which supplies sources and registrations
// and records errors, and to Routines, which holds the stubs the scripts call. A test adds to
// Host, calls Compile, which fetches the source back through GetUnitSource, then calls Run and
// reads what Host and Routines noted. What is to be registered or watched has to be set before
// Compile, because registration happens during it.
class CompilerTest : public testing::Test {
 protected:
  // Also called by hand in IntegerFunctionsAnswerAsTheTreeDoes to start a case afresh. It appends
  // to Host.Routines, so such a caller has to clear that list first.
  void SetUp() override {
    // Created without an owner, so TearDown has to free it.
    Compiler = new TVpCompiler(nullptr);
    Compiler->OnGetUnitSource = TOnGetUnitSource::Of<&TTestHost::GetUnitSource>(&Host);
    Compiler->OnError = TVpOnError::Of<&TTestHost::OnError>(&Host);
    Compiler->OnAddClassImporter = TOnAddClassImporter::Of<&TTestHost::AddImporters>(&Host);
    Compiler->OnAddMethod = TOnAddMethod::Of<&TTestHost::AddMethods>(&Host);
    Host.Routines.push_back({"procedure Print(V: Variant)", TCallHostMethod::Of<&TTestRoutines::Print>(&Routines)});
    Host.Routines.push_back({"function Count: Integer", TCallHostMethod::Of<&TTestRoutines::Count>(&Routines)});
  }
  // Runs before the members Host and Routines are destroyed. That order is needed: clearing a
  // compiler runs the script destructors of objects still alive, and those may call Print.
  void TearDown() override { Compiler->Free(); }

  // Replaces the main program and compiles it with whatever Host holds at this moment. False means
  // that errors were found, or that there was no source. Nesting too deep for the stack is not
  // reported this way but raises EStackOverflow, so tests of deep sources wrap the call.
  bool Compile(const AnsiString& ASource) {
    Host.Sources["!"] = ASource;
    return Compiler->Compile();
  }
  // Not part of SetUp: without this call Host.Messages stays empty, while errors still reach
  // Host.Errors through OnError. The handler stays assigned for later compilations of the same
  // test.
  void Listen() { Compiler->OnCompilerMessage = TVpOnMessage::Of<&TTestHost::OnMessage>(&Host); }
  // The global routine registered under AName.
  TExternalMethod* Routine(const char* AName) {
    // The cast gives nullptr both for a name that is not found and for a global that is no host
    // routine. The 0 takes the place of a name hash; Find accepts it and still finds the entry.
    return dynamic_cast<TExternalMethod*>(Compiler->Globals.Find(AName, 0));
  }

  TTestHost Host;
  TTestRoutines Routines;
  TVpCompiler* Compiler = nullptr;
};

TEST_F(CompilerTest, PublishesItsPropertiesAndEvents) {
  std::vector<AnsiString> names;
  // The names come out with the inherited Name and Tag first and then in the order of publication,
  // and the comparison below includes that order. A property that is added or moved changes this
  // list.
  for (const TPropInfo* p : GetPropList(TVpCompiler::StaticClass())) names.push_back(p->Name);
  const std::vector<AnsiString> expected = {
      "Name", "Tag", "MoLanguage", "AsniFunciton", "DosFunction", "OnExecuteInstruction",
      "OnCompilerMessage", "OnAfterCallProc", "OnAddSimpleType", "OnAddTypeInfo", "OnAddClass",
      "OnAddTypeProp", "OnAddConst", "OnAddObject", "OnAddMethod", "OnGetUnitSource", "OnError",
      "OnAddClassImporter"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(GetEnumProp(Compiler, "MoLanguage"), "slPascal");
  EXPECT_EQ(GetEnumProp(Compiler, "AsniFunciton"), "af1251");
  // Setting the property by name has to go through its setter, which is seen by the change of
  // CurrentDosFunction. That variable lies outside the compiler object and would keep df437 for
  // later tests in this process, hence the call that sets df866 afterwards.
  SetEnumProp(Compiler, "DosFunction", "df437");
  EXPECT_EQ(CurrentDosFunction, df437);
  Compiler->SetDosFunction(df866);
  EXPECT_TRUE(Assigned(GetMethodProp(Compiler, "OnError")));
  // SetUp assigns OnError but not OnAfterCallProc, so the pair shows that a method property tells
  // an assigned event from an empty one.
  EXPECT_FALSE(Assigned(GetMethodProp(Compiler, "OnAfterCallProc")));
}

// --- Driver -----------------------------------------------------------------------

TEST_F(CompilerTest, WithoutUnitSourceNothingIsCompiledAndRunDoesNothing) {
  Compiler->OnGetUnitSource = nullptr;
  Listen();
  EXPECT_FALSE(Compiler->Compile());
  // A missing source is told as a message and not counted as an error: Compile answers false while
  // HasErrors stays false. A caller therefore cannot use HasErrors alone to learn whether there is
  // a program to run.
  EXPECT_FALSE(Compiler->HasErrors);
  EXPECT_EQ(Compiler->MainProgram, nullptr);
  EXPECT_EQ(Host.Messages.back(), "Исходный код программы не найден");
  // With MainProgram null, Run has to return quietly. The check is that this line neither raises
  // nor crashes.
  Compiler->Run();
}

TEST_F(CompilerTest, CompilingTwiceStartsAfresh) {
  const char* source = "program p; begin Print(Count); end.";
  ASSERT_TRUE(Compile(source));
  // The sizes of both tables after the first compilation serve as the measure for the second. If
  // something of the first program or of the built-in registrations were left over, the counts
  // would grow.
  Integer identifiers = Compiler->IdentObjects->Count();
  Integer types = Compiler->Types->Count();
  ASSERT_TRUE(Compile(source));
  EXPECT_EQ(Compiler->IdentObjects->Count(), identifiers);
  EXPECT_EQ(Compiler->Types->Count(), types);
  Compiler->Run();
  Compiler->Run();  // a compiled program runs once
  // One entry, although the program was compiled twice and Run called twice. A second pass would
  // call Count again and add "2".
  EXPECT_EQ(Routines.Printed, std::vector<AnsiString>{"1"});
}

TEST_F(CompilerTest, ErrorsWithoutListenerStillFailTheCompilation) {
  // Takes away the handler that SetUp assigned. The unknown name must still set HasErrors and make
  // Compile answer false, and the error is not put aside in Messages either.
  Compiler->OnError = nullptr;
  EXPECT_FALSE(Compile("program p; begin Nowhere; end."));
  EXPECT_TRUE(Compiler->HasErrors);
  EXPECT_EQ(Compiler->Messages->Count(), 0);
}

// Runs AWork on a thread with a stack of AStackSize bytes (the stack guard
// measures the stack of the thread it runs on, so a modest nesting depth
// reaches a small one).
void RunWithStack(std::size_t AStackSize, const std::function<void()>& AWork) {
  // AWork must not let an exception escape, since an exception that leaves a thread's function
  // ends the process; callers catch inside the work. An ASSERT inside the work leaves just the
  // work and not the test that called.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, AStackSize);
  pthread_t thread;
  // pthread_create wants a plain function pointer, which a lambda without captures converts to.
  // The work itself therefore travels through the void* argument, as the address of the caller's
  // function object.
  auto body = [](void* AWorkPtr) -> void* {
    (*static_cast<const std::function<void()>*>(AWorkPtr))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&AWork)), 0);
  // Waiting here keeps AWork and whatever it captured by reference alive for as long as the thread
  // uses them. It also lets the caller read the results afterwards without a lock.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST_F(CompilerTest, DecimalSeparatorIsAPeriodOnlyWhileParsing) {
  // The settings are shared by the whole process, so the last line of the test puts the period
  // back. With a comma set, the 0.5 of the source can be read only if the parser switches to a
  // period for itself.
  FormatSettings().DecimalSeparator = ',';
  EXPECT_TRUE(Compile("program p; const Half = 0.5; begin Print(Half); end."));
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
  Compiler->Run();
  // At run time the host's separator is in force again, so the constant parsed as 0.5 is printed
  // as "0,5".
  EXPECT_EQ(Routines.Printed, std::vector<AnsiString>{"0,5"});
  // Also when the parse raises (nesting deeper than the stack allows).
  AnsiString deep = "program p; begin Print(" + AnsiString(50000, '(') + "1" + AnsiString(50000, ')') + "); end.";
  // 50000 parentheses do not fit into 1 MB, so the parser raises in the middle of its work. The
  // separator must be put back on that way out too, which the next line checks.
  RunWithStack(1024 * 1024, [&] { EXPECT_THROW(Compile(deep), RaisedException); });
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
  FormatSettings().DecimalSeparator = '.';
}

TEST_F(CompilerTest, DeepNestingRaisesInsteadOfOverflowingTheStack) {
  const std::size_t depth = 50000;
  // Five ways to run out of stack: nested expressions, nested blocks, nested procedure
  // declarations, a script function that calls itself without end, and a record that contains
  // itself. The function compiles and raises in Run; the work below covers both stages.
  const AnsiString sources[] = {
      "program p; begin Print(" + AnsiString(depth, '(') + "1" + AnsiString(depth, ')') + "); end.",
      "program p; begin " + Repeat("begin ", depth) + Repeat("end; ", depth) + "end.",
      "program p; " + Repeat("procedure A; ", depth) + "begin end.",
      "program p; function F(N: Integer): Integer; begin Result := F(N + 1); end; begin Print(F(0)); end.",
      "program p; type TR = record Next: TR; end; var r: TR; begin end."};
  for (const AnsiString& source : sources)
    RunWithStack(1024 * 1024, [&] {
      // The same compiler goes through all five sources, so a raise in one must leave it fit for
      // the next Compile. ADD_FAILURE is reached when nothing was raised, which includes a Compile
      // that merely answers false; the text it adds is the start of the source.
      try {
        if (Compile(source)) Compiler->Run();
        ADD_FAILURE() << source.substr(0, 40);
      } catch (const RaisedException& error) {
        EXPECT_TRUE(error.Object()->Is<EStackOverflow>()) << error.Object()->Message();
      }
    });
}

// Operator chains are parsed in a loop but evaluated as a left-leaning tree:
// a chain longer than the stack allows raises EStackOverflow when it runs,
// and a short one gives its value.
TEST_F(CompilerTest, LongOperatorChainsRunOrRaiseStackOverflow) {
  struct TChain {
    const char* Declarations;
    const char* Term;  // repeated, joined by Operator
    const char* Operator;
    const char* Expected;  // the value of 1000 terms
  };
  // Each variable starts as 1, True or an empty text, and the expected texts follow from 1000
  // terms. For minus, the first term stays and 999 are taken away: 1 - 999 = -998. For times, the
  // product of ones stays 1.
  const TChain chains[] = {
      {"var y: Integer;", "y", "+", "1000"},
      {"var y: Integer;", "y", "-", "-998"},
      {"var y: Integer;", "y", "*", "1"},
      {"var b: Boolean;", "b", " or ", "True"},
      {"var f: Double;", "f", "+", "1000"},
      {"var v: Variant;", "v", "+", "1000"},
      {"var s: string;", "s", "+", ""},
  };
  auto source = [](const TChain& AChain, std::size_t ATerms) {
    AnsiString expression = AChain.Term;
    // Starts at 1 because the first term is already there: ATerms terms are joined by ATerms - 1
    // operators. The operator "or" brings its own blanks, without which it would run into the
    // names.
    for (std::size_t i = 1; i < ATerms; ++i) expression += AnsiString(AChain.Operator) + AChain.Term;
    // The start value is chosen by the first letter of the variable: b is the Boolean, s the
    // string, and the others (y, f, v) take 1. A new row with another letter therefore has to
    // accept a number.
    AnsiString init = AChain.Term[0] == 'b' ? "b := True;" : AChain.Term[0] == 's' ? "s := '';" : AnsiString(AChain.Term) + " := 1;";
    return "program p; " + AnsiString(AChain.Declarations) + " begin " + init + " Print(" + expression + "); end.";
  };
  for (const TChain& chain : chains) {
    SCOPED_TRACE(chain.Term + AnsiString(chain.Operator));
    // The printed texts gather over the whole test, so they are dropped before each chain;
    // otherwise the comparison with one expected value would hold for the first row alone.
    Routines.Printed.clear();
    // A main thread's stack.
    RunWithStack(8 * 1024 * 1024, [&] {
      ASSERT_TRUE(Compile(source(chain, 1000)));
      Compiler->Run();
    });
    EXPECT_EQ(Routines.Printed, std::vector<AnsiString>{chain.Expected});
    RunWithStack(1024 * 1024, [&] {
      // 70000 terms are parsed in a loop and so compile on 1 MB; it is the evaluation of the tree,
      // one level per operator, that outgrows the stack. Were the compilation to fail with
      // messages instead, RaisedClass would give "" and the check would fail.
      EXPECT_EQ(RaisedClass([&] {
        if (Compile(source(chain, 70000))) Compiler->Run();
      }), "EStackOverflow");
    });
    // The tree of the long chain is freed on a stack of 128 KB, far too small for a recursion
    // through 70000 levels. It is cleared here on purpose, since the next Compile would otherwise
    // free the tree on a roomier stack.
    RunWithStack(128 * 1024, [&] { Compiler->Clear(); });
  }
}

// A source with a million faults reports a thousand and one message that
// says the rest are left out.
TEST_F(CompilerTest, ReportedMessagesStopAtTheLimit) {
  AnsiString elements;
  // Builds "300,300,..." with 100000 elements, each of them past the 255 that a set of Byte
  // allows, so the errors of one statement far exceed the limit.
  for (int i = 0; i < 100000; ++i) elements += i ? ",300" : "300";
  EXPECT_FALSE(Compile("program p; var s: set of Byte; begin s := [" + elements + "]; end."));
  // The one above the limit is the closing message, which says that the rest are not shown. It
  // comes last, while the first messages are the ordinary ones.
  ASSERT_EQ(Host.Errors.size(), std::size_t(TVpCompiler::kMaxReportedMessages) + 1);
  EXPECT_NE(Host.Errors.front().find("Значение не должно превышать 255"), AnsiString::npos);
  EXPECT_NE(Host.Errors.back().find("Слишком много сообщений, остальные не показаны"), AnsiString::npos);
  // The count starts afresh with the next compilation.
  Host.Errors.clear();
  EXPECT_FALSE(Compile("program p; begin Nowhere; end."));
  EXPECT_EQ(Host.Errors.size(), 1u);
}

// Statements nested as deep as a source can nest them: a compilation that
// the stack guard refuses leaves a deep tree behind, and freeing it takes no
// stack of its own per level.
TEST_F(CompilerTest, DeepStatementTreesAreFreedWithoutRecursion) {
  const std::size_t depth = 100000;
  const AnsiString sources[] = {
      "program p; begin " + Repeat("if True then ", 30000) + "Print(1); end.",
      "program p; begin " + Repeat("if False then Print(0) else ", depth) + "Print(1); end.",
      "program p; begin " + Repeat("case 1 of 1: ", depth) + "Print(1)" + Repeat(" end", depth) + " end."};
  for (const AnsiString& source : sources) {
    // The guard refuses the depth.
    RunWithStack(1024 * 1024, [&] { EXPECT_EQ(RaisedClass([&] { Compile(source); }), "EStackOverflow"); });
    // What the refused compilation had built so far is still there and is freed here on 128 KB. A
    // free that called itself for each nested statement would overflow this stack.
    RunWithStack(128 * 1024, [&] { Compiler->Clear(); });
  }
  // A tree as deep as a large stack allows, freed on a small one.
  const std::size_t deep = 5000;
  const AnsiString deepSources[] = {
      "program p; begin " + Repeat("if True then ", deep) + "Print(1); end.",
      "program p; begin " + Repeat("case 1 of 1: ", deep) + "Print(1)" + Repeat(" end", deep) + " end."};
  for (const AnsiString& source : deepSources) {
    // 256 MB let 5000 nested statements compile completely, so that here a finished tree is freed
    // and not the remains of a refused one. The two stack sizes belong together: large to build,
    // small to free.
    RunWithStack(std::size_t(256) << 20, [&] { EXPECT_TRUE(Compile(source)); });
    RunWithStack(128 * 1024, [&] { Compiler->Clear(); });
  }
}

TEST_F(CompilerTest, StatementsTellTheDebuggerOnlyWhenAssignedBeforeCompiling) {
  const char* source = "program p;\nbegin\n  Print(1);\n    Print(2);\nend.";
  ASSERT_TRUE(Compile(source));
  // Assigned after Compile, so the compiled program does not know of the handler and the run
  // reports nothing. Compiling the same source again, with the handler in place, makes the
  // statements tell their positions.
  Compiler->OnExecuteInstruction = TOnExecuteInstruction::Of<&TTestHost::OnExecute>(&Host);
  Compiler->Run();
  EXPECT_TRUE(Host.Positions.empty());
  ASSERT_TRUE(Compile(source));
  Compiler->Run();
  EXPECT_EQ(Host.Positions, (std::vector<AnsiString>{"p:2:2", "p:3:4"}));
}

// A while loop tells before each condition test, repeat before each
// condition test but the first pass, for once; the positions are those of
// the condition (repeat: the token after until) and of the loop variable.
TEST_F(CompilerTest, LoopsTellTheDebuggerAtTheirPassPositions) {
  Compiler->OnExecuteInstruction = TOnExecuteInstruction::Of<&TTestHost::OnExecute>(&Host);
  ASSERT_TRUE(Compile(
      "program p;\nvar i: Integer;\nbegin\n  i := 0;\n  while i < 2 do\n    i := i + 1;\n  repeat\n"
      "    i := i - 1\n  until i = 0;\n  for i := 1 to 2 do\n    Print(i);\nend."));
  Compiler->Run();
  // Rows and columns count from 0. The while loop tests i at 0, 1 and 2, which gives "p:4:8" three
  // times with two bodies between. Repeat starts with i = 2 and takes two passes, each "p:7:4" and
  // then "p:8:8". The for loop tells its variable once, "p:9:6", and then its body twice.
  EXPECT_EQ(Host.Positions, (std::vector<AnsiString>{"p:3:2", "p:4:8", "p:5:4", "p:4:8", "p:5:4", "p:4:8",
                                                     "p:7:4", "p:8:8", "p:7:4", "p:8:8", "p:9:6", "p:10:4",
                                                     "p:10:4"}));
}

// Under the debugger an integer function runs on the tree, so that every
// statement of it is told (a program compiled for the debugger makes no
// integer form).
TEST_F(CompilerTest, IntegerFunctionsTellTheDebuggerOfTheirStatements) {
  Compiler->OnExecuteInstruction = TOnExecuteInstruction::Of<&TTestHost::OnExecute>(&Host);
  ASSERT_TRUE(Compile(
      "program p;\nfunction Fib(N: Integer): Integer;\nbegin\n  if N < 2 then\n    Result := N\n  else\n"
      "    Result := Fib(N - 1) + Fib(N - 2);\nend;\nbegin\n  Print(Fib(2));\nend."));
  Compiler->Run();
  EXPECT_EQ(Routines.Printed, std::vector<AnsiString>{"1"});
  // Fib(2) calls Fib(1) and Fib(0), which makes three calls, and each tells the condition of its
  // if statement, on row 3 at column 5. An integer form would compute the same "1" without these
  // reports.
  EXPECT_EQ(std::count(Host.Positions.begin(), Host.Positions.end(), "p:3:5"), 3) << testing::PrintToString(Host.Positions);
  auto* fib = dynamic_cast<TVpCustomProc*>(Compiler->MainProgram->Procs.Find("Fib", 0));
  ASSERT_NE(fib, nullptr);
  EXPECT_EQ(vp_detail::TIntRoutine::Of(fib), nullptr);
}

TEST_F(CompilerTest, AfterCallEventFollowsEachScriptProcedure) {
  Compiler->OnAfterCallProc = TOnAfterCallProc::Of<&TTestHost::OnAfterCall>(&Host);
  ASSERT_TRUE(Compile("program p; procedure A; begin end; begin A; A; Print(1); end."));
  Compiler->Run();
  // Both calls of A are told, then the main program itself under its own name when it ends. Print
  // is a host routine and is not listed.
  EXPECT_EQ(Host.AfterCalls, (std::vector<AnsiString>{"A", "A", "p"}));
}

// Functions that compute with integers only run in their integer form; a
// call the host watches (OnAfterCallProc) runs on the tree.  Both give the
// same values and raise the same errors, at the edges where the tree's
// values stop being plain integers too; and the table says which functions
// keep an integer form after the run (none once a run was given up).
TEST_F(CompilerTest, IntegerFunctionsAnswerAsTheTreeDoes) {
  // 10 000 functions, each calling the next: reading the first one's form
  // reads the whole chain, deeper than the stack allows.
  std::string chain = "function F10000(X: Integer): Integer; begin Result := X; end;\n";
  // Goes from the highest number down, since a function has to be declared before the one that
  // calls it. F9990 to F9999 add 1 each and F10000 returns its argument, so F9990(5) prints 15;
  // F1(0) needs the whole chain and overflows the stack.
  for (int i = 9999; i >= 1; --i)
    chain += "function F" + std::to_string(i) + "(X: Integer): Integer; begin Result := F" + std::to_string(i + 1) +
             "(X) + 1; end;\n";
  chain += "begin Print(F9990(5)); Print(F1(0)); end.";
  struct TCase {
    const char* Name;
    const char* Source;
    // The printed texts joined by blanks. "@" alone means that the text is left open, and then
    // only the agreement of the two runs is checked.
    const char* Printed;
    // A text that ends in "@" is compared up to that sign, so "EDivByZero: @" fixes the class and
    // leaves the message open.
    const char* Raised;  // "Class: message", or ""
    // Function names, each with whether it must still have an integer form after the unwatched
    // run.
    std::vector<std::pair<const char*, bool>> Forms;
  };
  // The numbers sit at the edges: 46341 squared is 2147488281, just past 32 bits. Division cuts
  // towards zero, so D(7, -2) is -3 * 100 + 1 = -299. Pow2(62) still fits an Int64 and Pow2(64)
  // raises. Where a run raises, Printed holds what came out before, and the functions involved are
  // expected to have lost their integer form.
  const TCase kCases[] = {
      {"recursion",
       "function Tak(X, Y, Z: Integer): Integer;\nbegin\n  if Y < X then\n"
       "    Result := Tak(Tak(X - 1, Y, Z), Tak(Y - 1, Z, X), Tak(Z - 1, X, Y))\n  else\n    Result := Z;\nend;\n"
       "function Fib(N: Integer): Integer;\nbegin\n  if N < 2 then Result := N else Result := Fib(N - 1) + Fib(N - 2);\nend;\n"
       "function Ack(M, N: Integer): Integer;\nbegin\n  if M = 0 then Result := N + 1\n"
       "  else if N = 0 then Result := Ack(M - 1, 1)\n  else Result := Ack(M - 1, Ack(M, N - 1));\nend;\n"
       "begin Print(Tak(18, 12, 6)); Print(Fib(20)); Print(Ack(2, 3)); end.",
       "7 6765 9", "", {{"Tak", true}, {"Fib", true}, {"Ack", true}}},
      {"past 32 bits, Int64 and negatives",
       "function Sq(X: Integer): Integer; begin Result := X * X; end;\n"
       "function Sum(A, B: Int64): Int64; begin Result := A + B - 1; end;\n"
       "function Neg(X: Integer): Integer; begin Result := -X; end;\n"
       "begin Print(Sq(100000)); Print(Sq(-46341)); Print(Sum(4294967296, -9223372036854775807));\n"
       "  Print(Neg(-2147483647)); Print(Neg(5000000000)); end.",
       "10000000000 2147488281 -9223372032559808512 2147483647 -5000000000", "",
       {{"Sq", true}, {"Sum", true}, {"Neg", true}}},
      {"div and mod, exit, constants and conditions",
       "function D(A, B: Integer): Integer; begin Result := A div B * 100 + A mod B; end;\n"
       "function E(X: Integer): Integer;\nconst Ten = 10;\nbegin\n  Result := 0;\n"
       "  if X > 5 then begin Result := X * Ten; Exit; end;\n  Result := 2;\nend;\n"
       "function C(A, B: Integer): Integer;\nbegin\n"
       "  if (A > 0) and not (B > 0) or ((A = B) xor (A < 0)) then Result := 1 else Result := 0;\nend;\n"
       "begin Print(D(7, 2)); Print(D(-7, 2)); Print(D(7, -2)); Print(E(6)); Print(E(1));\n"
       "  Print(C(1, 0)); Print(C(1, 1)); Print(C(-1, -1)); Print(C(-1, 2)); Print(C(0, 0)); end.",
       "301 -301 -299 60 2 1 1 0 1 1", "", {{"D", true}, {"E", true}, {"C", true}}},
      {"mutual recursion",
       "function IsOdd(N: Integer): Integer; forward;\n"
       "function IsEven(N: Integer): Integer; begin if N = 0 then Result := 1 else Result := IsOdd(N - 1); end;\n"
       "function IsOdd(N: Integer): Integer; begin if N = 0 then Result := 0 else Result := IsEven(N - 1); end;\n"
       "begin Print(IsEven(10)); Print(IsOdd(7)); Print(IsEven(7)); end.",
       "1 1 0", "", {{"IsEven", true}, {"IsOdd", true}}},
      {"arguments that are no integers run on the tree",
       "function Sq(X: Integer): Integer; begin Result := X * X; end;\n"
       "var V: Variant;\nbegin V := '12'; Print(Sq(V)); V := 3; Print(Sq(V)); end.",
       "144 9", "", {{"Sq", true}}},
      {"what the integer form does not take",
       "function U(X: Integer): Integer;\nvar T: Integer;\nbegin\n  if X > 0 then T := 1;\n  Result := T + X;\nend;\n"
       "function NoResult(X: Integer): Integer; begin if X > 0 then Result := 1; end;\n"
       "function Host(X: Integer): Integer; begin Result := Count + X; end;\n"
       "function Caller(X: Integer): Integer; begin Result := Host(X) * 2; end;\n"
       "function F(X: Double): Integer; begin Result := 1; end;\n"
       "begin Print(U(1)); Print(NoResult(1)); Print(Caller(1)); Print(F(1)); end.",
       "2 1 4 1", "", {{"U", false}, {"NoResult", false}, {"Host", false}, {"Caller", false}, {"F", false}}},
      {"an Int64 overflow deep in the recursion",
       "function Pow2(N: Integer): Int64; begin if N = 0 then Result := 1 else Result := 2 * Pow2(N - 1); end;\n"
       "begin Print(Pow2(62)); Print(Pow2(64)); end.",
       "4611686018427387904", "EVariantOverflowError: @", {{"Pow2", false}}},
      {"a division by zero",
       "function D(A, B: Integer): Integer; begin Result := A div B; end;\n"
       "begin Print(D(7, 7)); Print(D(1, 0)); end.",
       "1", "EDivByZero: @", {{"D", false}}},
      {"the lowest values negated and divided by -1",
       "function M(A, B: Int64): Int64; begin Result := A mod B; end;\n"
       "function N(X: Integer): Integer; begin Result := -X; end;\n"
       "begin Print(N(-2147483647 - 1)); Print(M(-9223372036854775807 - 1, -1)); end.",
       "2147483648", "EDivByZero: @", {{"N", false}, {"M", false}}},
      {"the lowest Integer divided by -1",
       "function D(A, B: Integer): Integer; begin Result := A div B; end;\n"
       "begin Print(D(-2147483647 - 1, -1)); end.",
       "@", "@", {{"D", false}}},
      {"runaway recursion",
       "function R(N: Integer): Integer; begin Result := R(N + 1); end;\nbegin Print(R(0)); end.",
       "", "EStackOverflow: @", {{"R", false}}},
      {"a chain of calls deeper than the stack", chain.c_str(), "15", "EStackOverflow: @", {{"F1", false}}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    struct TOutcome {
      std::string Printed, Raised;
      std::vector<std::pair<const char*, bool>> Forms;
    };
    // Runs one case from scratch and gives back what it printed, what it raised and which
    // functions have an integer form. With AWatched the event OnAfterCallProc is assigned before
    // compiling, which keeps the calls on the tree; everything else is the same in both runs.
    auto run = [&](bool AWatched) {
      // A new compiler for each run, so that nothing learnt about a function in one run reaches
      // the other. The lists are emptied between TearDown and SetUp because SetUp registers Print
      // and Count again.
      TearDown();
      Host.Routines.clear();
      Host.Errors.clear();
      Routines.Printed.clear();
      // Host(X) adds Count to its argument, so both runs have to start from 0: the first call
      // gives Host(1) = 2 and Caller(1) = 4.
      Routines.Calls = 0;
      SetUp();
      if (AWatched) Compiler->OnAfterCallProc = TOnAfterCallProc::Of<&TTestHost::OnAfterCall>(&Host);
      TOutcome outcome;
      EXPECT_TRUE(Compile(AnsiString("program p;\n") + c.Source)) << (Host.Errors.empty() ? "" : Host.Errors[0]);
      try {
        Compiler->Run();
      } catch (const RaisedException& error) {
        outcome.Raised = std::string(error.Object()->ClassName()) + ": " +
                         static_cast<const Exception*>(error.Object())->Message();
      }
      for (const AnsiString& printed : Routines.Printed)
        outcome.Printed += (outcome.Printed.empty() ? "" : " ") + std::string(printed);
      // Read after the run, because an integer form can be dropped while the program runs. It also
      // has to happen before the next TearDown, which frees the procedures.
      for (const auto& [name, form] : c.Forms) {
        auto* proc = dynamic_cast<TVpCustomProc*>(Compiler->MainProgram->Procs.Find(name, 0));
        // An ASSERT returns without a value and does not compile in a lambda that returns one.
        // Hence EXPECT, with the test for null repeated before the procedure is used.
        EXPECT_NE(proc, nullptr) << name;
        if (proc) outcome.Forms.push_back({name, vp_detail::TIntRoutine::Of(proc) != nullptr});
      }
      return outcome;
    };
    const TOutcome fast = run(false);
    const TOutcome tree = run(true);
    if (std::string(c.Printed) != "@") {
      EXPECT_EQ(fast.Printed, c.Printed);
    }
    if (std::string(c.Raised).ends_with("@")) {
      // Cuts the "@" off and compares the beginning. For a Raised of just "@" the beginning is
      // empty and fits whatever was raised; the comparison with the tree below still holds both
      // runs to the same text.
      EXPECT_TRUE(fast.Raised.starts_with(std::string(c.Raised, std::strlen(c.Raised) - 1))) << fast.Raised;
    } else {
      EXPECT_EQ(fast.Raised, c.Raised);
    }
    // Checked for every case, also where the expected text is left open: the integer form must not
    // differ from the tree in what it prints or raises.
    EXPECT_EQ(fast.Printed, tree.Printed);
    EXPECT_EQ(fast.Raised, tree.Raised);
    // Only the unwatched run is held to the table. The watched one exists for its printed and
    // raised texts.
    EXPECT_EQ(fast.Forms, c.Forms);
  }
}

// --- Registration --------------------------------------------------------------------

class TEventImporter : public TClassImporter {
  VP_CLASS(TEventImporter, TClassImporter)
 public:
  TEventImporter() = default;
  void RegisterEvents(TAddEventHandlerProc AddEventHandler) override {
    AddEventHandler(TypeInfoOf<TNotifyEvent>(), TVpEventHandler::StaticClass());
  }
};
VP_IMPLEMENT_CLASS(TEventImporter)

class TOtherEventImporter : public TClassImporter {
  VP_CLASS(TOtherEventImporter, TClassImporter)
 public:
  TOtherEventImporter() = default;
  void RegisterEvents(TAddEventHandlerProc AddEventHandler) override {
    // Offers another class for the same event type. TClassImporter is no event handler; it merely
    // differs from the class TEventImporter gives, so that the test can see which registration
    // won.
    AddEventHandler(TypeInfoOf<TNotifyEvent>(), TClassImporter::StaticClass());
  }
};
VP_IMPLEMENT_CLASS(TOtherEventImporter)

TEST_F(CompilerTest, FirstAdapterRegistrationWinsAndRegistrationsAccumulate) {
  Host.ImporterClasses = {TClassImporter::StaticClass(), TEventImporter::StaticClass(),
                          TOtherEventImporter::StaticClass()};
  ASSERT_TRUE(Compile("program p; begin end."));
  // Both registrations are kept, though the lookup answers with the first. After the second
  // compilation there are 4: unlike the types, this list is not emptied by compiling again.
  EXPECT_EQ(Compiler->HandlerRegs->Count(), 2);
  EXPECT_EQ(Compiler->FindHandlerReg(TypeInfoOf<TNotifyEvent>()), TVpEventHandler::StaticClass());
  EXPECT_NE(Compiler->Types->Find("TNotifyEvent", 0), nullptr);
  ASSERT_TRUE(Compile("program p; begin end."));
  EXPECT_EQ(Compiler->HandlerRegs->Count(), 4);
  EXPECT_EQ(Compiler->FindHandlerReg(TypeInfoOf<TNotifyEvent>()), TVpEventHandler::StaticClass());
}

// Importers that note their creation.
inline std::vector<AnsiString> CreatedImporters;
template <int N>
class TNotingImporter : public TClassImporter {
  VP_CLASS(TNotingImporter, TClassImporter)
 public:
  // Notes the creation, so the recorded texts show which importers a compilation made and in what
  // order.
  TNotingImporter() { CreatedImporters.push_back("importer " + std::to_string(N)); }
};
template <int N>
TClass TNotingImporter<N>::StaticClass() {
  // One static per instantiation: every N has its own class information, and its address is what
  // tells the classes apart. The name is the same for all of them, so looking one up by name would
  // not separate them.
  static const TClassInfo info = MakeClassInfo<TNotingImporter>("TNotingImporter", TClassImporter::StaticClass());
  return &info;
}

TEST_F(CompilerTest, BuiltInImportersComeFirstInTheirPlacesOrder) {
  // The places are filled in the reverse of their order, biForms before biRecords. The expected
  // list starts with importer 1 all the same, so it is the place that decides and not the time of
  // the call; the importer of the host's event follows after both.
  SetBuiltInImporter(biForms, TNotingImporter<7>::StaticClass());
  SetBuiltInImporter(biRecords, TNotingImporter<1>::StaticClass());
  Host.ImporterClasses = {TNotingImporter<0>::StaticClass()};
  CreatedImporters.clear();
  EXPECT_TRUE(Compile("program p; begin end."));
  EXPECT_EQ(CreatedImporters, (std::vector<AnsiString>{"importer 1", "importer 7", "importer 0"}));
  // The places belong to the process and not to this compiler. Left filled, they would create
  // these importers in the compilations of later tests.
  SetBuiltInImporter(biForms, nullptr);
  SetBuiltInImporter(biRecords, nullptr);
  CreatedImporters.clear();
  EXPECT_TRUE(Compile("program p; begin end."));
  EXPECT_EQ(CreatedImporters, std::vector<AnsiString>{"importer 0"});
}

// Registers TComponent, a record and several type kinds, and keeps what the compiler answers in
// static fields, because the compiler creates the importer itself and the test has no instance to
// ask. The pointers belong to the compiler's type table, so a test reads them after its own
// Compile and before the next one or Clear.
class TClassRegistrar : public TClassImporter {
  VP_CLASS(TClassRegistrar, TClassImporter)
 public:
  TClassRegistrar() = default;
  void RegisterClasses(TAddClassProc AddClass, TAddRecordProc AddRecord) override {
    Component = AddClass(TComponent::StaticClass(), "ТКомпонент");
    // The same class a second time, now without an alias: the answer must be the type of the first
    // call and not a new one.
    Again = AddClass(TComponent::StaticClass(), "");
    AddRecord("TTestRect", 16);
  }
  void RegisterTypes(TAddTypeProc AddType) override {
    Enum = AddType(TypeInfoOf<TOperation>(), "");
    Set = AddType(TypeInfoOf<TComponentState>(), "");
    // A floating-point type gives no type object here, and the answer is nullptr.
    Float = AddType(TypeInfoOf<double>(), "");
    Number = AddType(TypeInfoOf<LongInt>(), "TNumber");
    // Two method types under one name, one of them twice.
    Notify = AddType(TypeInfoOf<TNotifyEvent>(), "TTwinEvent");
    Counted = AddType(TypeInfoOf<TCountedEvent>(), "TTwinEvent");
    // Name and type information both match the first registration, so this one brings a message
    // and the first type. Counted shares just the name and gets a type of its own.
    NotifyAgain = AddType(TypeInfoOf<TNotifyEvent>(), "TTwinEvent");
  }
  inline static TVpType* Component = nullptr;
  inline static TVpType* Again = nullptr;
  inline static TVpType* Enum = nullptr;
  inline static TVpType* Set = nullptr;
  inline static TVpType* Float = nullptr;
  inline static TVpType* Number = nullptr;
  inline static TVpType* Notify = nullptr;
  inline static TVpType* Counted = nullptr;
  inline static TVpType* NotifyAgain = nullptr;
};
VP_IMPLEMENT_CLASS(TClassRegistrar)

TEST_F(CompilerTest, ClassesRegisterTheirAncestryAndAliases) {
  Host.ImporterClasses = {TClassRegistrar::StaticClass()};
  ASSERT_TRUE(Compile("program p; begin end."));
  TVpType* component = TClassRegistrar::Component;
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(TClassRegistrar::Again, component);
  EXPECT_EQ(component->Name, "TComponent");
  EXPECT_EQ(component->BaseType, btClass);
  ASSERT_NE(component->Parent, nullptr);
  EXPECT_EQ(component->Parent->Name, "TPersistent");
  EXPECT_EQ(component->Parent->Parent->Name, "TObject");
  EXPECT_EQ(component->Parent->Parent->Parent, nullptr);
  // Parents first.
  std::vector<AnsiString> order;
  for (Integer i = 0; i < Compiler->Types->Count(); ++i)
    if (Compiler->Types->Items(i)->BaseType == btClass) order.push_back(Compiler->Types->Items(i)->Name);
  // Registering TComponent brings in its ancestors, each before its descendants. The Russian alias
  // follows as a fourth class entry.
  EXPECT_EQ(order, (std::vector<AnsiString>{"TObject", "TPersistent", "TComponent", "ТКомпонент"}));
  TVpType* alias = Compiler->Types->Find("ткомпонент", 0);
  ASSERT_NE(alias, nullptr);
  // The alias is a type object of its own and not a second name in the table. It shares the host
  // class and the parent with the type it stands for.
  EXPECT_NE(alias, component);
  EXPECT_EQ(alias->HostClass, TComponent::StaticClass());
  EXPECT_EQ(alias->Parent, component->Parent);
  // Persistent host classes are findable by name while the types live.
  EXPECT_EQ(GetClass("TComponent"), TComponent::StaticClass());
  EXPECT_EQ(Compiler->Types->Find("TTestRect", 0)->RecordSize, 16);
  EXPECT_EQ(Compiler->Types->Find("TTestRect", 0)->BaseType, btRecord);
}

TEST_F(CompilerTest, TypeInformationGivesTypesByItsKind) {
  Listen();
  Host.ImporterClasses = {TClassRegistrar::StaticClass()};
  ASSERT_TRUE(Compile("program p; begin Print(opRemove); end."));
  TVpType* e = TClassRegistrar::Enum;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->BaseType, btEnum);
  // Two values with the ordinals 0 and 1, so the highest is 1. That is also why the script prints
  // "1" for opRemove.
  EXPECT_EQ(e->MaxValue, 1);
  ASSERT_EQ(e->EnumValues.size(), 2u);
  EXPECT_EQ(e->EnumValues[1]->Name, "opRemove");
  EXPECT_EQ(TClassRegistrar::Set->BaseType, btSet);
  EXPECT_EQ(TClassRegistrar::Set->MaxValue, csDesignInstance);
  EXPECT_EQ(TClassRegistrar::Float, nullptr);
  EXPECT_EQ(TClassRegistrar::Number->BaseType, btInt);
  EXPECT_EQ(TClassRegistrar::Number->TypeInfo, TypeInfoOf<LongInt>());
  // Event types of one name are both kept; the same type information again
  // gives the message and the first type.
  ASSERT_NE(TClassRegistrar::Notify, nullptr);
  EXPECT_NE(TClassRegistrar::Counted, TClassRegistrar::Notify);
  EXPECT_EQ(TClassRegistrar::Counted->BaseType, btEvent);
  EXPECT_EQ(TClassRegistrar::Counted->TypeInfo, TypeInfoOf<TCountedEvent>());
  EXPECT_EQ(TClassRegistrar::NotifyAgain, TClassRegistrar::Notify);
  // Exactly one message: the repeated TNotifyEvent causes it, while TCountedEvent under the same
  // name is taken without complaint. A lookup by name then gives the first of the two.
  EXPECT_EQ(std::count(Host.Messages.begin(), Host.Messages.end(),
                       "[Ошибка] Попытка добавление типа TTwinEvent. Тип с таким именем существует"),
            1);
  EXPECT_EQ(Compiler->Types->Find("ttwinevent", 0), TClassRegistrar::Notify);
  Compiler->Run();
  EXPECT_EQ(Routines.Printed, std::vector<AnsiString>{"1"});
}

// Indexed properties of TComponent, one per index-type list.
class TIndexLists : public TClassImporter {
  VP_CLASS(TIndexLists, TClassImporter)
 public:
  TIndexLists() = default;
  void RegisterClasses(TAddClassProc AddClass, TAddRecordProc) override {
    // Ties the members of TComponent to this importer, so that RegisterMembers is asked for them
    // when they are needed. Without it the class would be known but the lists below would not be
    // read.
    AddClass(TComponent::StaticClass(), "")->Importer = this;
  }
  void RegisterMembers(TVpType* AType) override {
    // With nullptr for the last two arguments the properties come out ReadOnly, as
    // IndexTypeListsTakeAnySeparator checks. The text in list is parsed by the compiler, and a
    // fault in it is reported from here.
    for (auto& [name, list] : Lists) AType->AddIndexedProperty(name, "String", list, nullptr, nullptr);
  }
  // Static, because the compiler makes the importer. It keeps its content from test to test, so
  // each test that uses this importer sets it before compiling.
  inline static std::vector<std::pair<AnsiString, AnsiString>> Lists;
};
VP_IMPLEMENT_CLASS(TIndexLists)

TEST_F(CompilerTest, IndexTypeListsTakeAnySeparator) {
  Host.ImporterClasses = {TIndexLists::StaticClass()};
  TIndexLists::Lists = {{"One", "Integer"},        {"Comma", "Integer, String"}, {"Semicolon", "Integer; String"},
                        {"Point", "Integer.String"}, {"Colon", "Integer: String"}, {"Russian", "Целое, Строка"}};
  ASSERT_TRUE(Compile("program p; begin end."));
  TVpType* component = Compiler->Types->Find("TComponent", 0);
  for (auto& [name, list] : TIndexLists::Lists) {
    auto* prop = dynamic_cast<TClassIndexedProp*>(component->Members.Find(name, 0));
    ASSERT_NE(prop, nullptr) << name;
    EXPECT_TRUE(prop->ReadOnly);
    std::vector<TmoBaseType> types, expected{btInt, btString};
    for (TVpType* t : prop->IndexTypes) types.push_back(t->BaseType);
    // Every list but "One" names an integer and a string type, whatever stands between them, so
    // the common expectation is shortened for that single entry.
    if (name == "One") expected.pop_back();
    EXPECT_EQ(types, expected) << name;
  }
}

class TDuplicateTypes : public TClassImporter {
  VP_CLASS(TDuplicateTypes, TClassImporter)
 public:
  TDuplicateTypes() = default;
  void RegisterTypeAliases(TAddSimpleTypeProc AddSimpleType) override {
    First = AddSimpleType("TMyInt", btInt);
    // Differs from the first in upper and lower case and asks for another base type. The first
    // type is given back, still an integer type.
    Second = AddSimpleType("tmyint", btString);
  }
  // A name the compiler has a constant of its own for. The importer runs first, so the error is
  // reported for the built-in constant.
  void RegisterConsts(TAddConstProc AddConst) override { AddConst("ssShift", "Integer", 5); }
  inline static TVpType* First = nullptr;
  inline static TVpType* Second = nullptr;
};
VP_IMPLEMENT_CLASS(TDuplicateTypes)

class TUnknownVarType : public TClassImporter {
  VP_CLASS(TUnknownVarType, TClassImporter)
 public:
  TUnknownVarType() = default;
  void RegisterVars(TAddVarProc AddVar) override { AddVar("Counter", "TNoSuchType"); }
};
VP_IMPLEMENT_CLASS(TUnknownVarType)

TEST_F(CompilerTest, DuplicateRegistrations) {
  Listen();
  Host.ImporterClasses = {TDuplicateTypes::StaticClass()};
  EXPECT_FALSE(Compile("program p; begin end."));
  EXPECT_EQ(TDuplicateTypes::First, TDuplicateTypes::Second);
  EXPECT_NE(std::find(Host.Messages.begin(), Host.Messages.end(),
                      "[Ошибка] Попытка добавление простого типа tmyint. Тип с таким именем существует"),
            Host.Messages.end());
  // The importer's constant comes first, so the built-in one of that name is
  // the duplicate.
  EXPECT_EQ(Host.Errors, std::vector<AnsiString>{
                             "[Ошибка] External AddConst(0,0): Идентификатор 'ssShift' объявлен повторно"});
  // A variable of an unknown type is registered with the type Variant.
  Host.Errors.clear();
  Host.ImporterClasses = {TUnknownVarType::StaticClass()};
  EXPECT_FALSE(Compile("program p; begin end."));
  EXPECT_EQ(Host.Errors, std::vector<AnsiString>{"[Ошибка] External Error(0,0): Неизвестный тип 'TNoSuchType'"});
  // The variable exists in spite of the error, with a type to work with, so later uses of Counter
  // have something to refer to. The compilation fails all the same.
  EXPECT_EQ(Compiler->Globals.Find("Counter", 0)->ValueType, Compiler->VariantType);
}

TEST_F(CompilerTest, AnErrorWhileRegisteringMembersStopsThatPhase) {
  Host.ImporterClasses = {TIndexLists::StaticClass()};
  // An empty index-type list; something else where a type name belongs,
  // which ends the list.
  TIndexLists::Lists = {{"Items", ""}, {"Bad", "Integer, 5"}};
  // Members read at import (otherwise at the first reach of one).
  Compiler->ImportAllDeclarations = true;
  EXPECT_FALSE(Compile("program p; begin end."));
  // While registering there is no place in a source, so the positions are (0,0). "Items" fails for
  // its empty list and "Bad" at the number 5, and the last message names the importer whose phase
  // was stopped.
  EXPECT_EQ(Host.Errors, (std::vector<AnsiString>{
                             "[Ошибка] External add indexed property(0,0): Неверное количество параметров",
                             "[Ошибка] External add indexed property Bad(0,0): Ожидается идентификатор",
                             "[Ошибка] TIndexLists(0,0): Ошибка при импорте типов"}));
  TVpType* component = Compiler->Types->Find("TComponent", 0);
  // "Bad" stays registered with what was read before the fault: Integer is kept, and the 5 ends
  // the list.
  EXPECT_EQ(dynamic_cast<TClassIndexedProp*>(component->Members.Find("Bad", 0))->IndexTypes.size(), 1u);
}

// Read at the first reach of a member the importer adds, the same errors
// stop the compilation there, at the place of that reach (a published
// property such as Tag is found through the type information, without the
// importer's members).
TEST_F(CompilerTest, AnErrorWhileReadingMembersAtTheirFirstUseStopsTheCompilation) {
  Host.ImporterClasses = {TIndexLists::StaticClass()};
  TIndexLists::Lists = {{"Items", ""}, {"Bad", "Integer, 5"}};
  // The same faulty lists cause no error as long as no member of the importer is reached: neither
  // the empty program nor the use of Tag reads them.
  EXPECT_TRUE(Compile("program p; begin end."));
  EXPECT_TRUE(Compile("program p; var C: TComponent; begin C.Tag := 1; end."));
  EXPECT_FALSE(Compile("program p; var C: TComponent; S: String; begin S := C.Items[1]; end."));
  ASSERT_FALSE(Host.Errors.empty());
  // Column 55, counted from 1, is the first letter of Items in "S := C.Items[1]". The error of the
  // declaration text is thus told at the place in the script that made the compiler read it.
  EXPECT_EQ(Host.Errors[0], "[Ошибка] External add indexed property(1,55): Неверное количество параметров");
  EXPECT_NE(std::find(Host.Errors.begin(), Host.Errors.end(), "[Ошибка] TIndexLists(1,55): Ошибка при импорте типов"),
            Host.Errors.end());
}

class TObjectHost : public TObject {
  VP_CLASS(TObjectHost, TObject)
 public:
  TObjectHost() = default;
  TComponent* Application = new TComponent(nullptr);
  // Frees the component while this object is still whole, before the inherited part runs.
  void BeforeDestruction() override {
    Application->Free();
    inherited::BeforeDestruction();
  }
  // Offers one object under two names that differ only in case, so the second is refused with a
  // message and the compilation fails.
  void AddObjects(TAddObjectProc AddObject) {
    AddObject("Application", Application);
    AddObject("application", Application);
  }
};
VP_IMPLEMENT_CLASS(TObjectHost)

TEST_F(CompilerTest, HostObjectsAreAddressesOfTheirRegisteredClass) {
  auto host = MakeOwned<TObjectHost>();
  Listen();
  Compiler->OnAddObject = TOnAddObject::Of<&TObjectHost::AddObjects>(host.get());
  EXPECT_FALSE(Compile("program p; begin end."));
  EXPECT_NE(std::find(Host.Messages.begin(), Host.Messages.end(),
                      "[Ошибка] Добавление объекта с именем application. Идентификатор с таким именем уже существует"),
            Host.Messages.end());
  TIdentObject* application = Compiler->Globals.Find("Application", 0);
  ASSERT_NE(application, nullptr);
  // A host object is held in the script as its address in an Int64. Its class was not registered
  // by an importer; the type and its ancestors are made from the object's own class.
  EXPECT_EQ(application->Value.AsInt64(), ObjectToAddress(host->Application));
  EXPECT_EQ(application->ValueType->Name, "TComponent");
  EXPECT_EQ(application->ValueType->Parent->Name, "TPersistent");
  // The host is local to this test and is destroyed before TearDown runs. Clearing here makes the
  // compiler forget the address of the component while the component still exists.
  Compiler->Clear();
}

TEST_F(CompilerTest, ScriptRecordsCopyFieldByField) {
  Host.ImporterClasses = {TClassRegistrar::StaticClass()};
  ASSERT_TRUE(Compile("program p; type TR = record A: Integer; B: set of 0..9; end; var r1, r2: TR; begin end."));
  auto* r1 = dynamic_cast<TScriptRecord*>(Compiler->MainProgram->Locals.Find("r1", 0));
  auto* r2 = dynamic_cast<TScriptRecord*>(Compiler->MainProgram->Locals.Find("r2", 0));
  ASSERT_TRUE(r1 && r2);
  ASSERT_EQ(r1->Data->FieldCount(), 2);
  r1->Data->WriteField(0, 5);
  static_cast<TSetObject*>(r1->Data->FieldObject(1))->Storage.Include(3);
  // The value of a record variable is an address, and SetValue copies the fields found there. That
  // is why r1 is changed afterwards: r2 must still hold 5, and its set must be a copy with the 3
  // in it.
  r2->SetValue(r1->Value);
  r1->Data->WriteField(0, 6);
  Variant a;
  r2->Data->ReadField(0, a);
  EXPECT_EQ(a.AsInteger(), 5);
  EXPECT_TRUE(static_cast<TSetObject*>(r2->Data->FieldObject(1))->Storage.Has(3));
  TObject stranger;
  // An object that is no record of the script is refused with an exception and not read as if it
  // had fields.
  EXPECT_THROW(r2->SetValue(ObjectToAddress(&stranger)), RaisedException);
}

// --- Declaration texts ---------------------------------------------------------------

TEST_F(CompilerTest, DeclarationTextsGiveTypedParameters) {
  // One stub serves for all the declarations, since none of the routines is called: the test looks
  // at what the parser made of the texts.
  TCallHostMethod stub = TCallHostMethod::Of<&TTestRoutines::Record>(&Routines);
  for (const char* decl :
       {"procedure GetEngineVersion(Out VMajor, VMinor, VRevision: Integer)",
        "procedure ReadFile(out ADoc: Variant; const AFilename: String)",
        "function VarArrayCreate(const Bounds: array of Integer; AVarType: TVarType): Variant",
        "function VarArrayOf(A: array): Variant",
        "function IncDay(ADate: TDateTime; ANumberOfDays, AHours: Integer = 1): TDateTime",
        "procedure Grid(A: array[0..9, 1..3] of String)", "constructor Make(AOwner: Variant)",
        "function Answer(): Integer; overload"})
    Host.Routines.push_back({decl, stub});
  ASSERT_TRUE(Compile("program p; begin end."));

  TExternalMethod* m = Routine("GetEngineVersion");
  ASSERT_EQ(m->ParamCount(), 3);
  // The word Out, in whatever case, holds for the whole group of names up to the type, so all
  // three parameters are passed by reference.
  for (Integer i = 0; i < 3; ++i) EXPECT_TRUE(m->GetParam(i)->ByRef);
  EXPECT_EQ(m->UnitName, "External method GetEngineVersion");
  EXPECT_TRUE(m->Implemented);

  m = Routine("ReadFile");
  EXPECT_TRUE(m->GetParam(0)->ByRef);
  EXPECT_FALSE(m->GetParam(0)->ReadOnly);
  EXPECT_TRUE(m->GetParam(1)->ReadOnly);
  EXPECT_EQ(m->GetParam(1)->ValueType->Name, "String");

  auto* bounds = dynamic_cast<TArrayObject*>(Routine("VarArrayCreate")->GetParam(0));
  ASSERT_NE(bounds, nullptr);
  EXPECT_TRUE(bounds->IsOpen);
  EXPECT_EQ(bounds->ElementType->Name, "Integer");
  EXPECT_EQ(VarArrayHighBound(bounds->Value, 1), 0);
  EXPECT_EQ(VarType(bounds->Value), varArray | varInteger);
  EXPECT_EQ(Routine("VarArrayCreate")->ValueType->Name, "Variant");
  auto* any = dynamic_cast<TArrayObject*>(Routine("VarArrayOf")->GetParam(0));
  ASSERT_NE(any, nullptr);
  // "array" without "of" takes elements of type Variant.
  EXPECT_EQ(any->ElementType, Compiler->VariantType);

  m = Routine("IncDay");
  EXPECT_TRUE(m->IsFunction);
  EXPECT_EQ(m->ValueType->Name, "TDateTime");
  EXPECT_EQ(m->ResultIdent->Name, "Result");
  EXPECT_FALSE(m->GetParam(0)->HasInitialValue);
  // The initial value after a group of names holds for both names of the group, while ADate before
  // it has none.
  for (Integer i : {1, 2}) {
    EXPECT_TRUE(m->GetParam(i)->HasInitialValue);
    EXPECT_EQ(m->GetParam(i)->InitialValue.AsInteger(), 1);
  }

  auto* grid = dynamic_cast<TArrayObject*>(Routine("Grid")->GetParam(0));
  ASSERT_NE(grid, nullptr);
  // Each range is a dimension of its own with its own bounds: 0..9 and 1..3. Lower bounds other
  // than 0 are kept.
  EXPECT_EQ(grid->DimCount, 2);
  EXPECT_EQ(VarArrayHighBound(grid->Value, 1), 9);
  EXPECT_EQ(VarArrayLowBound(grid->Value, 2), 1);
  EXPECT_EQ(VarType(grid->Value), varArray | varOleStr);

  EXPECT_TRUE(Routine("Make")->IsConstructor);
  EXPECT_EQ(Routine("Answer")->ParamCount(), 0);
  EXPECT_TRUE(Routine("Answer")->IsFunction);
}

TEST_F(CompilerTest, HostRoutinesReceiveTheParameterArray) {
  Host.Routines.push_back({"procedure Twice(var N: Integer; S: String)",
                           TCallHostMethod::Of<&TTestRoutines::Record>(&Routines)});
  ASSERT_TRUE(Compile("program p; var n: Integer = 21; begin Twice(n, 'x'); Print(n); end."));
  Compiler->Run();
  EXPECT_EQ(Routines.Printed, std::vector<AnsiString>{"42"});
  // Two arguments and a high bound of 3: after the arguments come the name of the result type,
  // "Variant" for a procedure, and one empty place. A routine with N parameters thus gets N + 2
  // elements, which the function below confirms with a high bound of 2 for one parameter.
  ASSERT_EQ(VarArrayHighBound(Routines.LastParams, 1), 3);
  // Texts are handed over as they are (UTF-8 Strings), not as a script's
  // array of Variants would store them.
  EXPECT_EQ(VarType(Routines.LastParams.GetElement(1)), varString);
  EXPECT_EQ(Routines.LastParams.GetElement(1).AsString(), "x");
  EXPECT_EQ(VarType(Routines.LastParams.GetElement(2)), varString);
  EXPECT_EQ(Routines.LastParams.GetElement(2).AsString(), "Variant");
  EXPECT_TRUE(Routines.LastParams.GetElement(3).IsEmpty());
  // A global routine is called without an object, so the instance is nullptr.
  EXPECT_EQ(Routines.LastInstance, nullptr);
  // A function: its argument, then its result type's name.
  Host.Routines.push_back({"function IntToStr(I: Int64): String", TCallHostMethod::Of<&TTestRoutines::Record>(&Routines)});
  ASSERT_TRUE(Compile("program p; begin IntToStr(7); end."));
  Compiler->Run();
  EXPECT_EQ(VarArrayLowBound(Routines.LastParams, 1), 0);
  EXPECT_EQ(VarArrayHighBound(Routines.LastParams, 1), 2);
  EXPECT_EQ(Routines.LastParams.GetElement(0).AsInt64(), 7);
  EXPECT_EQ(Routines.LastParams.GetElement(1).AsString(), "String");
}

// Host routines without parameters, as the script calls them: Keep keeps
// each array it gets, Fail raises at its first call, Nest runs the script
// procedure Inner (which calls Nest again) at its second call.
class TBareRoutines : public TObject {
  VP_CLASS(TBareRoutines, TObject)
 public:
  TBareRoutines() = default;
  TVpCompiler* Compiler = nullptr;
  std::vector<Variant> Kept;
  std::vector<Variant> Seen;
  std::vector<const void*> Arrays;
  Integer Calls = 0;

  Variant Keep(TObject*, Variant& AParams) {
    // Without parameters the array has two elements: 0 holds the name of the result type and 1 the
    // empty place. The number of the call is written into the latter, so that a reused array would
    // show itself by a changed number.
    AParams.PutElement(1, ++Calls);
    // The copy shares the buffer of the array. The compiler has to notice that someone else holds
    // it and give the next call another one.
    Kept.push_back(AParams);
    return Calls;
  }
  Variant Fail(TObject*, Variant& AParams) {
    // Notes what element 1 holds on entry, before the stub writes its own text there. From these
    // entries the test learns whether the array is a fresh one or was used before.
    Seen.push_back(AParams.GetElement(1));
    AParams.PutElement(1, AnsiString("left"));
    // Raises after the write, so the array of the first call is left with "left" in it.
    if (++Calls == 1) RaiseNew<Exception>("first call");
    return Calls;
  }
  Variant Nest(TObject*, Variant& AParams) {
    Arrays.push_back(AParams.BufferIdentity());
    // True for the second call alone. Inner calls Nest again as the third call, and without this
    // limit the two would call each other without end.
    if (++Calls == 2) {
      auto* inner = dynamic_cast<TVpCustomProc*>(Compiler->MainProgram->Procs.Find("Inner", 0));
      Variant result;
      inner->Execute(result);
      // The nested call ran in an array of its own: this one is as it was.
      Seen.push_back(AParams.GetElement(0));
      // The buffer is noted again after the nested call. The same identity as on entry shows that
      // the inner call did not replace the outer one's array.
      Arrays.push_back(AParams.BufferIdentity());
    }
    return Calls;
  }
};
VP_IMPLEMENT_CLASS(TBareRoutines)

TEST_F(CompilerTest, HostRoutinesWithoutParametersGetArraysNoOtherCallChanges) {
  TBareRoutines bare;
  bare.Compiler = Compiler;
  Host.Routines.push_back({"function Keep: Integer", TCallHostMethod::Of<&TBareRoutines::Keep>(&bare)});
  Host.Routines.push_back({"function Fail: Integer", TCallHostMethod::Of<&TBareRoutines::Fail>(&bare)});
  Host.Routines.push_back({"function Nest: Integer", TCallHostMethod::Of<&TBareRoutines::Nest>(&bare)});

  // An array a stub keeps is not handed to the next call.
  ASSERT_TRUE(Compile("program p; begin Keep; Keep; Print(Keep); end."));
  Compiler->Run();
  EXPECT_EQ(Routines.Printed, std::vector<AnsiString>{"3"});
  ASSERT_EQ(bare.Kept.size(), 3u);
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(bare.Kept[i].GetElement(0).AsString(), "Integer");
    EXPECT_EQ(bare.Kept[i].GetElement(1).AsInteger(), i + 1);
  }
  // Different buffers, and above each kept array still has its own number 1, 2 or 3: a later call
  // did not write into an array the stub had kept.
  EXPECT_NE(bare.Kept[0].BufferIdentity(), bare.Kept[1].BufferIdentity());
  EXPECT_NE(bare.Kept[1].BufferIdentity(), bare.Kept[2].BufferIdentity());

  // What a stub that raised left in its array is gone at the next call.
  bare.Calls = 0;
  ASSERT_TRUE(Compile("program p; begin try Fail; except Print('raised'); end; Fail; Fail; end."));
  Compiler->Run();
  EXPECT_EQ(Routines.Printed, (std::vector<AnsiString>{"3", "raised"}));
  ASSERT_EQ(bare.Seen.size(), 3u);
  EXPECT_TRUE(bare.Seen[0].IsEmpty());
  EXPECT_TRUE(bare.Seen[1].IsEmpty());
  // The second call ended normally, so its array was kept and used again by the third, with the
  // text still in element 1. After the raise in the first call the second got an empty place.
  EXPECT_EQ(bare.Seen[2].AsString(), "left");

  // A call from inside the stub (here of the call that runs in the kept
  // array) gets an array of its own; the outer call's array is kept for the
  // next call.
  bare.Calls = 0;
  bare.Seen.clear();
  ASSERT_TRUE(Compile("program p; procedure Inner; begin Print(Nest); end; begin Nest; Nest; Print(Nest); end."));
  Compiler->Run();
  // Printed is not cleared within this test, so the earlier texts come first. New are "3" from
  // Inner, which runs inside the second call, and "4" from the last call in the main program.
  EXPECT_EQ(Routines.Printed, (std::vector<AnsiString>{"3", "raised", "3", "4"}));
  // Two outer calls, the nested one, the second look of the outer call, and the last call. All but
  // the nested one show the buffer of the first.
  ASSERT_EQ(bare.Arrays.size(), 5u);
  EXPECT_EQ(bare.Arrays[1], bare.Arrays[0]);
  EXPECT_NE(bare.Arrays[2], bare.Arrays[0]);
  EXPECT_EQ(bare.Arrays[3], bare.Arrays[0]);
  EXPECT_EQ(bare.Arrays[4], bare.Arrays[0]);
  ASSERT_EQ(bare.Seen.size(), 1u);
  EXPECT_EQ(bare.Seen[0].AsString(), "Integer");
}

TEST_F(CompilerTest, MalformedDeclarationTextsAreMessagesOnly) {
  Listen();
  TCallHostMethod stub = TCallHostMethod::Of<&TTestRoutines::Print>(&Routines);
  // Assigned and not pushed, so Print and Count of SetUp are gone and the messages come from these
  // six declarations.
  Host.Routines = {{"function NoType(A: Integer)", stub},
                   {"function BadType(A: Integer): 5", stub},
                   {"procedure A; procedure B", stub},
                   {"procedure Neg(A: array[-1..2] of Integer)", stub},
                   {"procedure Typed: Integer", stub},
                   {"procedure Misfit(A: Integer = 'x')", stub}};
  EXPECT_FALSE(Compile("program p; begin end."));
  ASSERT_GE(Host.Messages.size(), 5u);
  // Only the last five messages are compared, since others may stand before them; the check above
  // makes sure that there are five to take.
  EXPECT_EQ(std::vector<AnsiString>(Host.Messages.end() - 5, Host.Messages.end()),
            (std::vector<AnsiString>{
                "External method NoType Не найден тип возвращаемого значения функции",
                "External method BadType Не верно указан тип возвращаемого значения функции",
                "Добавление Метода procedure A; procedure B. Ожидается function или procedure",
                "Добавление Метода procedure Typed: Integer. Ожидается function или procedure",
                "Компиляция не возможна из-за ошибок"}));
  // Neg and Misfit fail inside their parameter lists and are reported as errors with a place in
  // the declaration text: column 24 is the minus sign and column 31 the opening quote of 'x',
  // counted from 1. The other four come as messages without a place.
  EXPECT_EQ(Host.Errors,
            (std::vector<AnsiString>{"[Ошибка] External method Neg(1,24): Ожидается 'Целое' число",
                                     "[Ошибка] External method Misfit(1,31): Несовместимые типы 'Integer, Char'"}));
  // Malformed routines are still registered, as far as they were read.
  EXPECT_NE(Routine("NoType"), nullptr);
  EXPECT_EQ(Routine("Misfit")->GetParam(0)->InitialValue.AsString(), "x");
}

TEST_F(CompilerTest, RussianDeclarationTexts) {
  // Set before Compile, because the declaration texts of the host are read with the same keywords
  // as the script.
  Compiler->RussianKeywords = true;
  Host.Routines.push_back({"функция ЦелоеВСтроку(Ц: Целое64): строка",
                           TCallHostMethod::Of<&TTestRoutines::Count>(&Routines)});
  ASSERT_TRUE(Compile("программа п; начало Print(ЦелоеВСтроку(5)); конец."));
  // The routine is found though its name is written in lower case here, and the type shows its own
  // spelling, "Строка", not the one of the declaration.
  EXPECT_EQ(Routine("целоевстроку")->ValueType->Name, "Строка");
}

// --- Tables ------------------------------------------------------------------------------

TEST(IdentTable, EarliestEntryOfANameWinsIgnoringCase) {
  // The entries are local objects, so the table merely refers to them. The first two names differ
  // only in the case of Cyrillic letters, and the one added first has to be found for both.
  TIdentTable table;
  TIdentObject first(nullptr), second(nullptr), other(nullptr);
  first.SetName("Имя");
  second.SetName("иМЯ");
  other.SetName("Name");
  table.Add(&first);
  table.Add(&second);
  table.Add(&other);
  EXPECT_EQ(table.Find("ИМЯ", 0), &first);
  EXPECT_EQ(table.Find("name", 0), &other);
  EXPECT_EQ(table.Find("nam", 0), nullptr);
  // The hash of "NAME" finds "Name", so NameHash ignores case just as the comparison does. Were it
  // to depend on case, a caller with a ready hash would miss the entry that a search with 0 finds.
  EXPECT_EQ(table.Find("Name", NameHash("NAME")), &other);
  EXPECT_EQ(ElfHash(""), 0xFFFFFFFFu);
}

TEST_F(CompilerTest, MembersAreFoundAlongTheParentChain) {
  Host.ImporterClasses = {TClassRegistrar::StaticClass()};
  ASSERT_TRUE(Compile("program p; type TA = class public X: Integer; end; TB = class(TA) public Y: Integer; end; begin end."));
  TVpType* b = Compiler->FindType("TB", Compiler->MainProgram, false);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->FindMember("x", false), nullptr);
  EXPECT_NE(b->FindMember("y", false), nullptr);
  // With true the class's own members are left out: Y is declared in TB itself and is not found,
  // though the search with false finds it.
  EXPECT_EQ(b->FindMember("y", true), nullptr);
  EXPECT_TRUE(b->IsScriptClass);
  EXPECT_EQ(b->Parent->Parent->Name, "TObject");
}

TEST_F(CompilerTest, ClassDataTakesTheFieldsOfEachBoundScriptClassOnce) {
  Host.ImporterClasses = {TClassRegistrar::StaticClass()};
  ASSERT_TRUE(Compile("program p; type TA = class public X: Integer; end; "
                      "TB = class(TA) public Y: String; Z: set of 0..3; end; begin end."));
  TVpType* a = Compiler->FindType("TA", Compiler->MainProgram, false);
  TVpType* b = Compiler->FindType("TB", Compiler->MainProgram, false);
  TObject instance;
  TVpClassData* data = Compiler->CreateClassData(&instance);
  EXPECT_EQ(data->FieldCount(), 0);
  // Binding TA adds its field to the data the object already has, and the same data object is
  // given back. Binding TB later adds Y and Z and not X again, and a repeated binding adds
  // nothing: 3 fields in the end.
  EXPECT_EQ(Compiler->GetClassData(&instance, a), data);
  ASSERT_EQ(data->FieldCount(), 1);
  Compiler->GetClassData(&instance, b);
  Compiler->GetClassData(&instance, b);
  ASSERT_EQ(data->FieldCount(), 3);
  EXPECT_EQ(data->FieldDeclaration(0)->Key, "x");
  EXPECT_EQ(data->FieldDeclaration(1)->Key, "y");
  Variant y;
  data->ReadField(1, y);
  EXPECT_EQ(y.AsString(), "");
  EXPECT_NE(dynamic_cast<TSetObject*>(data->FieldObject(2)), nullptr);
  // A set field has an object that holds its bits; a plain field such as the string Y has just a
  // value, so nullptr is right here.
  EXPECT_EQ(data->FieldObject(1), nullptr);
  EXPECT_EQ(Compiler->FindScriptTypeOf(&instance), b);
  EXPECT_EQ(data->FindFieldIndex("Y"), 1);
  Compiler->FreeClassData(&instance);
  EXPECT_EQ(Compiler->FindClassData(&instance), nullptr);
  // Made for the derived class at once: its fields come first.
  TVpClassData* derived = Compiler->GetClassData(&instance, b);
  // The order of the fields depends on the order of binding: TA first gives x, y, z, but TB at
  // once gives y, z, x. Code that reaches for a field should ask FindFieldIndex and not rely on a
  // fixed number.
  ASSERT_EQ(derived->FieldCount(), 3);
  EXPECT_EQ(derived->FieldDeclaration(0)->Key, "y");
  EXPECT_EQ(derived->FieldDeclaration(2)->Key, "x");
  Compiler->FreeClassData(&instance);
}

// Class data goes with its object, also when host code frees the object or
// deletes it without Free: the script destructor runs while the object is
// whole, and the address no longer finds data.
TEST_F(CompilerTest, ClassDataGoesWithItsObject) {
  Host.ImporterClasses = {TClassRegistrar::StaticClass()};
  ASSERT_TRUE(Compile("program p; type TA = class public X: Integer; destructor Destroy; end; "
                      "destructor TA.Destroy; begin Print('destroy'); end; begin end."));
  TVpType* a = Compiler->FindType("TA", Compiler->MainProgram, false);
  auto* freed = new TObject();
  // Taken before the object is freed. Afterwards the number serves as a mere key, to check that
  // the address no longer leads to data.
  Int64 address = ObjectToAddress(freed);
  Compiler->GetClassData(freed, a);
  freed->Free();
  EXPECT_EQ(Routines.Printed, std::vector<AnsiString>{"destroy"});
  EXPECT_EQ(Compiler->FindClassData(address), nullptr);
  EXPECT_TRUE(Compiler->ClassDataList.empty());
  {
    TObject deleted;
    Compiler->GetClassData(&deleted, a);
  }
  // Still the one text from the freed object: the one that ended without Free printed nothing
  // more, and only its data went.
  EXPECT_EQ(Routines.Printed.size(), 1u);
  EXPECT_TRUE(Compiler->ClassDataList.empty());
}

// Routines for destructors: FreeItem frees the object at its argument,
// NewItem makes a new object with class data of Item named by its argument.
class TItemRoutines : public TObject {
  VP_CLASS(TItemRoutines, TObject)
 public:
  TItemRoutines() = default;
  TVpCompiler* Compiler = nullptr;
  TVpType* Item = nullptr;
  // The objects the test still has to free. FreeItem takes an object out, NewItem puts one in, and
  // both can run from a script destructor.
  std::vector<TObject*> Made;

  Variant FreeItem(TObject*, Variant& AParams) {
    TObject* object = ObjectFromAddress(AParams.GetElement(0).AsInt64());
    // Taken out before it is freed, so that Made does not hold a dead pointer. Free also runs the
    // object's script destructor, which may come back here and change Made itself.
    std::erase(Made, object);
    object->Free();
    return Variant();
  }
  Variant NewItem(TObject*, Variant& AParams) {
    Made.push_back(new TObject());
    // Binding the class data is what makes a plain TObject an instance of TItem: its script
    // destructor will run and its Name can be set. Item therefore has to be set after Compile,
    // before the first call.
    TVpClassData* data = Compiler->GetClassData(Made.back(), Item);
    data->WriteField(data->FindFieldIndex("Name"), AParams.GetElement(0));
    return Variant();
  }
};
VP_IMPLEMENT_CLASS(TItemRoutines)

TEST_F(CompilerTest, ClearingRunsTheDestructorsOfLiveObjectsInCreationOrder) {
  // A destructor that frees the next object (Other holds its address), or
  // makes a new one (destroyed last, after the objects made before it); an
  // object freed before the end is not destroyed again.
  Host.ImporterClasses = {TClassRegistrar::StaticClass()};
  TItemRoutines items;
  items.Compiler = Compiler;
  Host.Routines.push_back({"procedure FreeItem(AItem: Int64)", TCallHostMethod::Of<&TItemRoutines::FreeItem>(&items)});
  Host.Routines.push_back({"procedure NewItem(AName: String)", TCallHostMethod::Of<&TItemRoutines::NewItem>(&items)});
  ASSERT_TRUE(Compile(
      "program p; type TItem = class public Name: String; Other, MakeOne: Int64; destructor Destroy; end;"
      "destructor TItem.Destroy; begin Print(Name); if Other <> 0 then FreeItem(Other);"
      "  if MakeOne = 1 then NewItem(Name + '+'); end;"
      "begin end."));
  items.Item = Compiler->FindType("TItem", Compiler->MainProgram, false);
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    Variant params = VarArrayOf({AnsiString(name)});
    items.NewItem(nullptr, params);
  }
  // A copy, because Made shrinks and grows while the objects are needed by their places: 0 is "a"
  // and 2 is "c".
  std::vector<TObject*> objects = items.Made;
  TVpClassData* a = Compiler->FindClassData(objects[0]);
  a->WriteField(a->FindFieldIndex("MakeOne"), Int64(1));
  TVpClassData* c = Compiler->FindClassData(objects[2]);
  // The destructor of "c" will free "d", the next in the walk that Clear makes, so the walk meets
  // an entry that has gone in the meantime.
  c->WriteField(c->FindFieldIndex("Other"), ObjectToAddress(objects[3]));
  std::erase(items.Made, objects[1]);
  objects[1]->Free();
  EXPECT_EQ(Routines.Printed, std::vector<AnsiString>{"b"});
  Compiler->Clear();
  // "b" was printed when it was freed above. Then "a" prints and makes "a+", "c" prints and frees
  // "d", and "e" follows. "a+" comes last; its own MakeOne is 0, so it makes no further object.
  EXPECT_EQ(Routines.Printed, (std::vector<AnsiString>{"b", "a", "c", "d", "e", "a+"}));
  EXPECT_TRUE(Compiler->ClassDataList.empty());
  // What is left is the host's, without data now: a, c, e and the one a
  // destructor made.
  ASSERT_EQ(items.Made.size(), 4u);
  for (TObject* object : items.Made) {
    // The data is gone but the object is not: Clear runs the script destructors and leaves the
    // host's objects to the host, which frees them here.
    EXPECT_EQ(object->ScriptData(), nullptr);
    object->Free();
  }
}

TEST_F(CompilerTest, ManyObjectsFreedOnTheWayLeaveTheRestInCreationOrder) {
  // A thousand objects, nine in ten freed from the last to the first (the
  // compiler's table of data drops the holes at its end and closes the
  // others): the rest keep their fields and are destroyed in the order they
  // were made, the two made afterwards last; a destructor freeing a later
  // object meanwhile leaves a hole that the walk passes.
  Host.ImporterClasses = {TClassRegistrar::StaticClass()};
  TItemRoutines items;
  items.Compiler = Compiler;
  Host.Routines.push_back({"procedure FreeItem(AItem: Int64)", TCallHostMethod::Of<&TItemRoutines::FreeItem>(&items)});
  Host.Routines.push_back({"procedure NewItem(AName: String)", TCallHostMethod::Of<&TItemRoutines::NewItem>(&items)});
  ASSERT_TRUE(Compile(
      "program p; type TItem = class public Name: String; Other, MakeOne: Int64; destructor Destroy; end;"
      "destructor TItem.Destroy; begin Print(Name); if Other <> 0 then FreeItem(Other); end;"
      "begin end."));
  items.Item = Compiler->FindType("TItem", Compiler->MainProgram, false);
  for (int i = 0; i < 1000; ++i) {
    Variant params = VarArrayOf({AnsiString(std::to_string(i))});
    items.NewItem(nullptr, params);
  }
  std::vector<TObject*> objects = items.Made;
  for (int i = 999; i >= 0; --i)
    if (i % 10 != 0) {
      std::erase(items.Made, objects[i]);
      objects[i]->Free();
    }
  // Freeing the 900 objects ran their destructors and printed their names; the comparison at the
  // end is about Clear alone.
  Routines.Printed.clear();
  for (const char* name : {"new1", "new2"}) {
    Variant params = VarArrayOf({AnsiString(name)});
    items.NewItem(nullptr, params);
  }
  std::vector<AnsiString> expected;
  for (int i = 0; i < 1000; i += 10) {
    TVpClassData* data = Compiler->FindClassData(objects[i]);
    ASSERT_NE(data, nullptr) << i;
    Variant name;
    data->ReadField(data->FindFieldIndex("Name"), name);
    EXPECT_EQ(name.AsString(), AnsiString(std::to_string(i)));
    // Object 0 gets the address of object 500 below, so its destructor frees that one early. The
    // expected list has "500" right after "0" and skips it at its own place: 0, 500, 10, 20 and so
    // on up to 990.
    if (i != 500) expected.push_back(AnsiString(std::to_string(i)));
    if (i == 0) expected.push_back("500");
  }
  expected.insert(expected.end(), {"new1", "new2"});
  TVpClassData* first = Compiler->FindClassData(objects[0]);
  first->WriteField(first->FindFieldIndex("Other"), ObjectToAddress(objects[500]));
  Compiler->Clear();
  EXPECT_EQ(Routines.Printed, expected);
  EXPECT_TRUE(Compiler->ClassDataList.empty());
  for (TObject* object : items.Made) {
    EXPECT_EQ(object->ScriptData(), nullptr);
    object->Free();
  }
}

TEST_F(CompilerTest, AFreedComponentLosesItsClassData) {
  ASSERT_TRUE(Compile("program p; begin end."));
  auto* component = new TComponent(nullptr);
  Compiler->CreateClassData(component);
  // The compiler also asks to be told when the component is freed. The data must be gone
  // afterwards, with the notice and the end of the object both reaching the compiler.
  component->FreeNotification(Compiler);
  component->Free();
  EXPECT_TRUE(Compiler->ClassDataList.empty());
}

// --- Value objects ----------------------------------------------------------------------

class ValueTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    ASSERT_TRUE(Compile("program p; begin end."));
  }
  TVpType* Type(const char* AName) { return Compiler->Types->Find(AName, 0); }
  template <class T>
  T* Make(const char* AType) {
    // Creates the value object, notes it in Owned so that TearDown frees it, and gives it the
    // named type, which also sets its default value.
    auto* v = new T(Compiler);
    Owned.push_back(v);
    v->SetType(Type(AType));
    return v;
  }
  void TearDown() override {
    // The values go before the compiler they were made with, so they are freed while their types
    // still exist.
    for (TIdentObject* v : Owned) v->Free();
    CompilerTest::TearDown();
  }
  std::vector<TIdentObject*> Owned;
};

TEST_F(ValueTest, IntegersAndStringsConvert) {
  auto* i = Make<TIntegerObject>("Integer");
  // 3000000000 is past the highest 32-bit integer, 2147483647, so the value is kept as an Int64. A
  // whole Double such as 7.0 comes back as a plain Integer.
  i->SetValue(Variant(3000000000LL));
  EXPECT_EQ(VarType(i->Value), varInt64);
  i->SetValue(Variant(7.0));
  EXPECT_EQ(VarType(i->Value), varInteger);
  EXPECT_THROW(i->SetValue(Variant("x")), RaisedException);
  // The refused text left the value as it was, so the conversion is done before the value is
  // replaced.
  EXPECT_EQ(i->Value.AsInteger(), 7);
  auto* s = Make<TStringObject>("String");
  s->SetValue(Variant(12));
  EXPECT_EQ(VarType(s->Value), varString);
  EXPECT_EQ(s->Value.AsString(), "12");
}

TEST_F(ValueTest, SetTypeGivesDefaultsOnlyToUnassignedValues) {
  auto* a = new TIdentObject(Compiler);
  Owned.push_back(a);
  a->SetType(Type("Char"));
  // The default of a Char is one character, #0, and not an empty text. The second SetType below
  // finds a value assigned and leaves the 5 alone, though a String is asked for.
  EXPECT_EQ(a->Value.AsString(), AnsiString(1, '\0'));
  a->Value = 5;
  a->SetType(Type("String"));
  EXPECT_EQ(a->Value.AsInteger(), 5);
  auto* b = new TIdentObject(Compiler);
  Owned.push_back(b);
  b->SetName("B");
  b->UnitName = "U";
  EXPECT_THROW(b->SetType(nullptr), RaisedException);
}

TEST_F(ValueTest, ArraysTrackTheirDimensions) {
  auto* open = Make<TArrayObject>("Array");
  open->IsOpen = true;
  // The four numbers are two pairs of bounds, 0..1 and 0..2, so an open array takes over two
  // dimensions from the value it is given.
  open->SetValue(VarArrayCreate({0, 1, 0, 2}, varVariant));
  EXPECT_EQ(open->DimCount, 2);
  auto* list = new TArrayValueObject(Compiler);
  Owned.push_back(list);
  for (int i = 1; i <= 3; ++i) {
    auto* item = new TIdentObject(Compiler);
    Owned.push_back(item);
    item->Value = i;
    list->Items.push_back(item);
  }
  // Three values make three elements, 0 .. 2; an empty list makes none.
  Variant v;
  list->Evaluate(v);
  EXPECT_EQ(VarArrayLowBound(v, 1), 0);
  EXPECT_EQ(VarArrayHighBound(v, 1), 2);
  EXPECT_EQ(v.GetElement(2).AsInteger(), 3);
  auto* empty = new TArrayValueObject(Compiler);
  Owned.push_back(empty);
  empty->Evaluate(v);
  EXPECT_EQ(VarArrayHighBound(v, 1), -1);
}

TEST_F(ValueTest, SetsCopyTheirBytesAndCheckAddresses) {
  auto* a = Make<TSetObject>("Set");
  auto* b = Make<TSetObject>("Set");
  a->Storage.Include(200);
  Variant address;
  a->Evaluate(address);
  b->SetValue(address);
  // A set's value is the address of its bits. Clearing the source after the assignment shows that
  // b copied the bits and does not refer to those of a.
  a->Storage.Clear();
  EXPECT_TRUE(b->Storage.Has(200));
  TVpRecordBuffer record(32);
  // 32 bytes hold the 256 bits of a set, so the size would fit, but the address is that of a
  // record buffer and is refused. 0 is refused as well, unlike for a host record, and both leave b
  // unchanged.
  EXPECT_THROW(b->SetValue(record.Address()), RaisedException);
  EXPECT_THROW(b->SetValue(Variant(0)), RaisedException);
  EXPECT_TRUE(b->Storage.Has(200));
}

TEST_F(ValueTest, HostRecordsCopyBuffersOfTheirSize) {
  Host.ImporterClasses = {TClassRegistrar::StaticClass()};
  ASSERT_TRUE(Compile("program p; begin end."));
  auto* a = Make<TRecObject>("TTestRect");
  auto* b = Make<TRecObject>("TTestRect");
  ASSERT_EQ(a->Buffer->Size(), 16);
  EXPECT_EQ(a->Buffer->Data, std::vector<Byte>(16, 0));
  a->Buffer->Data[3] = 9;
  Variant address;
  a->Evaluate(address);
  b->SetValue(address);
  EXPECT_EQ(b->Buffer->Data[3], 9);
  b->SetValue(Variant(0));  // nil leaves the record unchanged
  EXPECT_EQ(b->Buffer->Data[3], 9);
  TVpRecordBuffer small(8);
  // 8 bytes against the 16 of TTestRect: a buffer of another size is refused, so the copy cannot
  // read past its end.
  EXPECT_THROW(b->SetValue(small.Address()), RaisedException);
}

TEST_F(ValueTest, EnumerationsRefuseValuesOutsideTheirRange) {
  ASSERT_TRUE(Compile("program p; type TK = (k0, k1, k2); begin end."));
  auto* e = new TEnumObject(Compiler);
  Owned.push_back(e);
  e->SetType(Compiler->FindType("TK", Compiler->MainProgram, false));
  e->SetValue(2);
  // Written out instead of EXPECT_THROW because the message is checked too. TK has the values 0 to
  // 2, so 3 is the first one outside, and the 2 set before must survive.
  try {
    e->SetValue(3);
    FAIL();
  } catch (const RaisedException& error) {
    EXPECT_EQ(error.Object()->Message(), "Недопустимое значение для перечисления TK");
  }
  EXPECT_EQ(e->Value.AsInteger(), 2);
}

// --- Nodes ------------------------------------------------------------------------------

// The Variant operation L op R, but for two integers whose result leaves
// the 64-bit range downwards: the nodes find that in 64 bits and answer a
// Double below the lowest Int64 (the Variant operation's Double may round
// back to the lowest value itself), and the lowest value div -1 is past the
// highest (the platform takes it for a division by zero).
Variant IntegerEdges(const Variant& L, const Variant& R, TVarOp AOp) {
  auto integer = [](const Variant& V) { return V.VType() == varInteger || V.VType() == varInt64; };
  if (integer(L) && integer(R)) {
    // Minus 9223372036854775808 divided by -1 is 2 to the power 63, one more than an Int64 holds,
    // so the answer is that number as a Double.
    if (AOp == opIntDivide && L.RawInt64() == INT64_MIN && R.RawInt64() == -1) return 9223372036854775808.0;
    Int64 result;
    // VarInt64Arith answers false when the exact result does not fit 64 bits. Results that fit go
    // to the plain Variant operation at the end.
    if ((AOp == opAdd || AOp == opSubtract || AOp == opMultiply) && !VarInt64Arith(AOp, L.RawInt64(), R.RawInt64(), result)) {
      Variant v = VarOp(L, R, AOp);
      // INT64_MIN - 1 rounded to a Double is -9223372036854775808.0, which looks like the lowest
      // Int64 itself. In that case the next Double below, -9223372036854777856, is expected.
      // Results already lower and overflows upwards keep the Variant operation's value.
      if (v.AsDouble() >= -9223372036854775808.0 && v.AsDouble() < 0)
        return std::nextafter(-9223372036854775808.0, -std::numeric_limits<double>::infinity());
      return v;
    }
  }
  return VarOp(L, R, AOp);
}

// The shortcuts of the arithmetic and comparison nodes (32-bit integers
// without Variants, Doubles) give what the Variant operations give (but
// for the integer edges above), with operands that hold their values and
// with operands that are nodes.
TEST_F(ValueTest, ArithmeticShortcutsAgreeWithTheVariantOperations) {
  // Chosen for the borders between the shortcuts: 46341 is the smallest number whose square passes
  // 32 bits, the lowest and highest values overflow at once, Int64(5) has a small value but the
  // wide type, and the texts and the empty and Null values have to leave the shortcuts. Each value
  // meets each, 400 pairs per node and operand form.
  const Variant values[] = {0,         1,         -1,         7,         -7,    46341, INT32_MAX, INT32_MIN,
                            Int64(1) << 40, Int64(5), INT64_MAX, INT64_MIN, 2.5, -0.5, "12", "abc",
                            "ёж",      true,      Variant(), Variant::Null()};
  struct TCase {
    TExpression* Node;
    TVarOp Op;
    bool Compare;
  };
  std::vector<TCase> cases = {
      {new TAddExpression(Compiler), opAdd, false},           {new TSubExpression(Compiler), opSubtract, false},
      {new TMulExpression(Compiler), opMultiply, false},      {new TDivExpression(Compiler), opDivide, false},
      {new TDivIExpression(Compiler), opIntDivide, false},    {new TModExpression(Compiler), opModulus, false},
      {new TEqualExpression(Compiler), opCmpEq, true},        {new TNotEqualExpression(Compiler), opCmpNe, true},
      {new TLessExpression(Compiler), opCmpLt, true},         {new TLessEqualExpression(Compiler), opCmpLe, true},
      {new TGreatExpression(Compiler), opCmpGt, true},        {new TGreatEqualExpression(Compiler), opCmpGe, true}};
  auto* l = new TIdentObject(Compiler);
  auto* r = new TIdentObject(Compiler);
  // The same operands behind a node each.
  auto* ln = new TSimpleExpression(Compiler);
  auto* rn = new TSimpleExpression(Compiler);
  // Wraps the same two value objects, so setting l and r changes what the wrapped operands give as
  // well. The nodes then have to evaluate their operands instead of reading a held value.
  ln->Operand = l;
  rn->Operand = r;
  for (TIdentObject* o : {static_cast<TIdentObject*>(l), static_cast<TIdentObject*>(r), static_cast<TIdentObject*>(ln),
                          static_cast<TIdentObject*>(rn)})
    Owned.push_back(o);
  auto same = [](const Variant& AActual, const Variant& AExpected) {
    // The types have to match as well as the values: an Int64 5 does not pass for an Integer 5.
    // For empty and Null values the type says it all.
    if (VarType(AActual) != VarType(AExpected)) return false;
    if (AExpected.IsEmpty() || AExpected.IsNull()) return true;
    // A NaN is unequal to itself, so two of them are taken as the same here.
    if (AExpected.IsFloat()) return std::isnan(AExpected.RawDouble()) ? std::isnan(AActual.RawDouble()) : AActual.RawDouble() == AExpected.RawDouble();
    return VarCompareOp(AActual, AExpected, opCmpEq);
  };
  // The node's value (through Evaluate and through EvaluateInt) is the
  // expected one, or both raise the same exception class.
  auto check = [&](const std::string& AWhat, const std::function<Variant()>& AExpected, TIdentObject* ANode) {
    Variant expected;
    // The expected side runs first, and a raise there is a valid answer: the node then has to
    // raise the same class on both routes, for example for a division by zero.
    std::string raised = RaisedClass([&] { expected = AExpected(); });
    AnsiString left = VarToStr(l->Value), right = VarToStr(r->Value);
    Variant actual, viaInt;
    Integer i;
    EXPECT_EQ(RaisedClass([&] { ANode->Evaluate(actual); }), raised) << AWhat;
    EXPECT_EQ(RaisedClass([&] {
                // EvaluateInt answers true when it put the result into the integer, and false when
                // it put it into the Variant. Copying the integer over brings both outcomes into
                // viaInt for the comparison.
                if (ANode->EvaluateInt(i, viaInt)) viaInt = i;
              }),
              raised)
        << AWhat;
    // After a raise there is no value to compare, so the check ends with the exception classes.
    if (!raised.empty()) return;
    // Operands are left as they were (a string result may be built in place).
    EXPECT_TRUE(VarToStr(l->Value) == left && VarToStr(r->Value) == right) << AWhat;
    EXPECT_TRUE(same(actual, expected)) << AWhat << ": " << VarToStr(actual);
    EXPECT_TRUE(same(viaInt, expected)) << AWhat << ": " << VarToStr(viaInt);
  };
  for (TCase& c : cases) {
    Owned.push_back(c.Node);
    for (bool nodes : {false, true}) {
      c.Node->Left = nodes ? static_cast<TIdentObject*>(ln) : l;
      c.Node->Right = nodes ? static_cast<TIdentObject*>(rn) : r;
      for (const Variant& a : values)
        for (const Variant& b : values) {
          // Set anew for every pair, because check reads the operands through l and r and compares
          // their texts before and after.
          l->Value = a;
          r->Value = b;
          check(
              std::string(c.Node->ClassName()) + " " + VarToStr(a) + " " + VarToStr(b),
              [&] { return c.Compare ? Variant(VarCompareOp(a, b, c.Op)) : IntegerEdges(a, b, c.Op); }, c.Node);
        }
    }
  }
  auto* negate = new TAdaptiveMinusExpression(Compiler);
  Owned.push_back(negate);
  for (TIdentObject* operand : {static_cast<TIdentObject*>(l), static_cast<TIdentObject*>(ln)}) {
    negate->Operand = operand;
    for (const Variant& a : values) {
      l->Value = a;
      // The lowest Int64 negated is past the highest, not itself.
      check("- " + VarToStr(a),
            [&] {
              // Negating INT64_MIN in 64 bits would give the same number again, so the Double
              // 9223372036854775808.0 is expected in its place.
              return a.VType() == varInt64 && a.RawInt64() == INT64_MIN ? Variant(9223372036854775808.0)
                                                                         : VarUnaryOp(a, opNegate);
            },
            negate);
    }
  }
}

TEST_F(ValueTest, SetOperatorResultsStayInTheNode) {
  auto* a = Make<TSetObject>("Set");
  auto* b = Make<TSetObject>("Set");
  a->Storage.Include(1);
  b->Storage.Include(2);
  auto* add = new TSetAddExpression(Compiler);
  Owned.push_back(add);
  add->Left = a;
  add->Right = b;
  Variant first, second;
  add->Evaluate(first);
  add->Evaluate(second);
  // The result is the address of the node's own Bits, so a second evaluation gives the same
  // address. Whoever wants to keep a result has to copy the set before the node is evaluated
  // again.
  EXPECT_EQ(first.AsInt64(), second.AsInt64());
  EXPECT_EQ(first.AsInt64(), add->Bits.Address());
  EXPECT_TRUE(add->Bits.Has(1) && add->Bits.Has(2));
}

// --- Type rules ---------------------------------------------------------------------------

TEST_F(ValueTest, TypeCompatibility) {
  struct TCase {
    const char *Left, *Right;
    Integer Op;
    bool Expected;
  };
  // For an assignment the left type is the target: a Double takes an Integer but not the reverse,
  // a String takes a Char but not the reverse. For the other operators the row says whether the
  // two operand types may stand together.
  const TCase cases[] = {
      {"Double", "Integer", tokAssign, true},   {"Integer", "Double", tokAssign, false},
      {"String", "Char", tokAssign, true},      {"Char", "String", tokAssign, false},
      {"Integer", "Boolean", tokAssign, false}, {"Boolean", "Integer", tokAssign, false},
      {"Integer", "Variant", tokAssign, true},  {"Boolean", "IDispatch", tokAssign, true},
      {"String", "String", tokPlus, true},      {"String", "String", tokMinus, false},
      {"Integer", "Double", tokDiv, false},     {"Integer", "Integer", tokMod, true},
      {"Integer", "Set", tokIn, true},          {"Set", "Set", tokIn, true},
      {"Double", "Set", tokIn, false},          {"Integer", "Integer", tokShl, true},
      {"Set", "Set", tokStar, true},            {"Ordinal", "Char", tokAssign, true},
      {"TObject", "Pointer", tokAssign, true},  {"Pointer", "String", tokAssign, true},
  };
  Host.ImporterClasses = {TClassRegistrar::StaticClass()};
  ASSERT_TRUE(Compile("program p; begin end."));
  Compiler->AddClass(TObject::StaticClass(), "");
  for (const TCase& c : cases)
    EXPECT_EQ(Compiler->TypesCompatible(Type(c.Left), Type(c.Right), c.Op), c.Expected)
        << c.Left << " " << c.Op << " " << c.Right;
  // A variable of the ancestor class takes a descendant, and the reverse needs more than an
  // assignment.
  EXPECT_TRUE(Compiler->TypesCompatible(Type("TObject"), Type("TComponent"), tokAssign));
  EXPECT_FALSE(Compiler->TypesCompatible(Type("TComponent"), Type("TObject"), tokAssign));
}

TEST_F(ValueTest, ResultTypesOfOperators) {
  struct TCase {
    const char *Left, *Right;
    Integer Op;
    const char* Expected;  // nullptr: not allowed
  };
  // The division "/" gives the extended type even for two Integers, while div stays an Integer.
  // Sets can be compared with "<=" but not with "<". A Variant on one side makes the result of the
  // subtraction a Variant.
  const TCase cases[] = {
      {"Integer", "Double", tokPlus, "Расширенное"}, {"Integer", "Integer", tokSlash, "Расширенное"},
      {"Integer", "Integer", tokDiv, "Integer"},     {"Char", "String", tokPlus, "String"},
      {"Char", "Integer", tokPlus, nullptr},         {"Set", "Set", tokLess, nullptr},
      {"Set", "Set", tokLessEqual, "Boolean"},       {"Variant", "Integer", tokMinus, "Variant"},
      {"Boolean", "Boolean", tokXor, "Boolean"},     {"Integer", "Set", tokIn, "Boolean"},
  };
  for (const TCase& c : cases) {
    // The answer is nullptr when the operator does not fit the types. Such rows are compared with
    // nullptr directly; in the others a missing type turns into "nil", so the check fails with a
    // readable text and not with a crash.
    TVpType* t = Compiler->OperationType(Type(c.Left), Type(c.Right), c.Op);
    if (!c.Expected)
      EXPECT_EQ(t, nullptr) << c.Left << " " << c.Op << " " << c.Right;
    else
      EXPECT_EQ(t ? t->Name : AnsiString("nil"), c.Expected) << c.Left << " " << c.Op << " " << c.Right;
  }
}

}  // namespace
