// The compiler host of the script targets.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bindings/core/vpi_Classes.h"
#include "bindings/core/vpi_Records.h"
#include "bindings/core/vpi_System.h"
#include "bindings/data/MoIBX.h"
#include "bindings/data/MoZEOSImport.h"
#include "bindings/data/vpi_DB.h"
#include "bindings/data/vpi_DataAccess.h"
#include "core/vpCompil.h"
#include "platform/classes/threads.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/script/script_input.h"
#include "tools/vprun/test_classes.h"
#include "tools/vprun/test_routines.h"

namespace fuzz {

TScriptInput ReadScriptInput(const std::uint8_t* AData, std::size_t ASize) {
  TOptionsAndText input = SplitOptions(AData, ASize);
  TScriptInput result;
  result.Language = (input.Options & 1) ? slPPlus : slPascal;
  result.RussianKeywords = (input.Options & 2) != 0;
  result.Sources = SplitAtMarker(input.Text, kUnitMarker, 64);
  return result;
}

namespace {

// Statements a run may still execute; thrown when it is spent.  Not an
// Exception of the platform: no try..except of the script catches it.
constexpr long kInstructionBudget = 20000;
long GBudget = 0;
struct TBudgetSpent {};

void Spend() {
  if (--GBudget < 0) throw TBudgetSpent{};
}

// A statement that only spends from the budget.  A for loop tells the
// debugger once, not on each pass, so a loop whose body tells nothing
// (an empty body, array element assignments) would escape the budget: each
// for body gets one of these as its last statement.  A pass that does not
// reach it went through a break, continue or exit statement, which told.
class TBudgetTick : public TVpCode {
  VP_CLASS(TBudgetTick, TVpCode)
 public:
  explicit TBudgetTick(TVpCustomProc* AProc) : TVpCode(AProc, 0, 0) {}
  void Execute() override { Spend(); }
};
VP_IMPLEMENT_CLASS(TBudgetTick)

void AddBudgetTicks(TVpCompiler* ACompiler) {
  std::vector<TVpCode*> pending;
  for (Integer i = 0; i < ACompiler->IdentObjects->Count(); ++i)
    if (auto* proc = dynamic_cast<TVpCustomProc*>(ACompiler->IdentObjects->Items(i))) pending.push_back(proc->Code);
  if (ACompiler->MainProgram) pending.push_back(ACompiler->MainProgram->Code);
  // Walked without recursion: statements may nest very deep.
  std::unordered_set<TVpCode*> seen;
  std::vector<TForInstruction*> loops;
  while (!pending.empty()) {
    TVpCode* code = pending.back();
    pending.pop_back();
    if (!code || !seen.insert(code).second) continue;
    for (Integer i = 0; i < code->Count(); ++i) pending.push_back(dynamic_cast<TVpCode*>(code->Items(i)));
    if (auto* s = dynamic_cast<TIfInstruction*>(code)) pending.push_back(s->ElseCode);
    if (auto* s = dynamic_cast<TCaseInstruction*>(code)) pending.push_back(s->ElseCode);
    if (auto* s = dynamic_cast<TTryInstruction*>(code)) pending.push_back(s->Handler);
    if (auto* s = dynamic_cast<TForInstruction*>(code)) loops.push_back(s);
  }
  for (TForInstruction* loop : loops) loop->Add(new TBudgetTick(loop->Proc));
}

class TFuzzScriptHost : public TObject {
  VP_CLASS(TFuzzScriptHost, TObject)
 public:
  explicit TFuzzScriptHost(const TScriptInput& AInput) : FInput(AInput) {}

  AnsiString GetUnitSource(const AnsiString& AUnitName) {
    if (AUnitName == "!") return AnsiString(FInput.Sources[0]);
    auto [slot, added] = FUnits.try_emplace(AnsiLowerCase(AUnitName), FUnits.size() + 1);
    const std::size_t index = slot->second;
    return index < FInput.Sources.size() ? AnsiString(FInput.Sources[index]) : AnsiString();
  }
  void OnError(TVpCompilerMessage* AMessage) { Explain("message", AMessage->GetMessageText()); }
  void OnMessage(const AnsiString& AText) { Discard(AText); }
  void AddImporters(TAddImporterProc AddImporter) {
    AddImporter(TMoSystemImport::StaticClass());
    AddImporter(TZEOSImport::StaticClass());
    AddImporter(TIBXImport::StaticClass());
    AddImporter(TVprunImporter::StaticClass());
    AddImporter(TVprunHostImporter::StaticClass());
  }
  void ExecuteInstruction(const AnsiString& AUnitName, LongInt ACol, LongInt ARow) { Spend(); }

 private:
  // Keeps a text from being optimised away.
  void Discard(const AnsiString& AText) { FTextBytes += AText.size(); }

  const TScriptInput& FInput;
  std::unordered_map<AnsiString, std::size_t> FUnits;
  std::size_t FTextBytes = 0;
};
VP_IMPLEMENT_CLASS(TFuzzScriptHost)

}  // namespace

void CompileScript(const TScriptInput& AInput, bool ARun) {
  // The built-in importers vprun registers, once per process (the data
  // bindings among them, so that datasets, fields and connections are
  // called freed, closed and detached too).
  static const bool registered = [] {
    RegisterRecordsImporter();
    RegisterClassesImporter();
    RegisterDataImporter();
    RegisterDataAccImporter();
    return true;
  }();
  (void)registered;
  TFuzzScriptHost host(AInput);
  auto* compiler = new TVpCompiler(nullptr);
  struct TRelease {
    TVpCompiler* C;
    ~TRelease() {
      // As vprun does: threads the script left running end first.
      EndRunningThreads();
      C->Free();
    }
  } release{compiler};
  compiler->MoLanguage = AInput.Language;
  compiler->RussianKeywords = AInput.RussianKeywords;
  compiler->OnGetUnitSource = TOnGetUnitSource::Of<&TFuzzScriptHost::GetUnitSource>(&host);
  compiler->OnError = TVpOnError::Of<&TFuzzScriptHost::OnError>(&host);
  compiler->OnCompilerMessage = TVpOnMessage::Of<&TFuzzScriptHost::OnMessage>(&host);
  compiler->OnAddClassImporter = TOnAddClassImporter::Of<&TFuzzScriptHost::AddImporters>(&host);
  if (ARun) compiler->OnExecuteInstruction = TOnExecuteInstruction::Of<&TFuzzScriptHost::ExecuteInstruction>(&host);
  try {
    if (!compiler->Compile() || !ARun) return;
  } catch (const RaisedException&) {
    Explain("compile");
    return;
  }
  AddBudgetTicks(compiler);
  GBudget = kInstructionBudget;
  try {
    compiler->Run();
  } catch (const RaisedException&) {
    Explain("run");
  } catch (const TBudgetSpent&) {
    Explain("run", "the instruction budget is spent");
  }
  // Widgets the script queued are clicked as after a vprun run, with a
  // budget of their own.
  GBudget = kInstructionBudget;
  FireQueuedClicks();
}

}  // namespace fuzz
