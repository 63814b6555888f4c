// The compiler's requests to the host: unit sources, constants, objects,
// routines and importers; and the host routines' stubs.
#include <unistd.h>

#include "bindings/bindings.h"
#include "host/VelmoMachineMain.h"
#include "bindings/core/moneywords.h"
#include "platform/app/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/rtl/unicode.h"

namespace {

struct THostIntConst {
  const char* Name;
  ShortInt Value;
};

const THostIntConst kShowWindowConsts[] = {
    {"SW_HIDE", 0},          {"SW_SHOWNORMAL", 1},  {"SW_NORMAL", 1},       {"SW_SHOWMINIMIZED", 2},
    {"SW_SHOWMAXIMIZED", 3}, {"SW_MAXIMIZE", 3},    {"SW_SHOWNOACTIVATE", 4}, {"SW_SHOW", 5},
    {"SW_MINIMIZE", 6},      {"SW_SHOWMINNOACTIVE", 7}, {"SW_SHOWNA", 8},   {"SW_RESTORE", 9},
    {"SW_SHOWDEFAULT", 10},  {"SW_MAX", 10},        {"SW_SCROLLCHILDREN", 1}, {"SW_INVALIDATE", 2},
    {"SW_ERASE", 4},         {"SW_SMOOTHSCROLL", 16},
};

}  // namespace

void RegisterHostConsts(TAddConstProc AddConst) {
  for (const THostIntConst& c : kShowWindowConsts) AddConst(c.Name, "Integer", c.Value);
  AddConst("LINUX", "Boolean", true);
  AddConst("WINDOWS", "Boolean", false);
  AddConst("MACOS", "Boolean", false);
}

void RegisterHostObjects(TAddObjectProc AddObject) {
  AddObject("Application", Application);
  AddObject("Screen", Screen());
  AddObject("Mouse", Mouse());
}

AnsiString TVelmoApp::GetUnitSource(const AnsiString& UnitName) {
  if (FProgress) {
    FProgress->SetPosition(++FUnitSourceCount);
    Application->ProcessMessages();
  }
  if (UnitName == "!") return FMainSource;
  TNodeObject* module = FModules->FindModuleForSource(UnitName);
  if (!module) return AnsiString();
  module->Used = true;
  return module->Code;
}

void TVelmoApp::AddConsts(TAddConstProc AddConst) {
  RegisterHostConsts(AddConst);
  AddConst("ConfigPath", "string", ScriptDir);
  AddConst("VARNEL_SCRIPT_DIR", "string", ScriptDir);
  AddConst("VARNEL_SCRIPT_NAME", "string", FProjectName);
  AddConst("VARNEL_EXE_DIR", "string", ExeDir);
  AddConst("VARNEL_EXE_PID", "DWORD", static_cast<QWord>(::getpid()));
  AddConst("VARNEL_LOCALSET_DIR", "string", LocalSetDir);
  for (const TEvarsConstant& c : EvarsConstants(FEvarsLines)) AddConst(c.Name, "string", c.Value);
  FEvarsLines->Clear();
}

void TVelmoApp::AddObjects(TAddObjectProc AddObject) { RegisterHostObjects(AddObject); }

void TVelmoApp::AddMethods(TAddMethodProc AddMethod) {
  AddMethod("function GetSumProp(V: Variant; SmallFormat: Boolean): string",
            TCallHostMethod::Of<&TVelmoApp::Call_GetSumProp>(this));
  AddMethod("procedure GetEngineVersion(Out VMajor, VMinor, VRevision: Integer)",
            TCallHostMethod::Of<&TVelmoApp::Call_GetEngineVersion>(this));
  AddMethod("function CheckEngineVersion(VMajor, VMinor, VRevision: Integer): Boolean",
            TCallHostMethod::Of<&TVelmoApp::Call_CheckEngineVersion>(this));
  AddMethod("procedure DebugValue(V: Variant)", TCallHostMethod::Of<&TVelmoApp::Call_DebugValue>(this));
}

// The optional importers of the binding units, in their order.
void TVelmoApp::AddClassImporters(TAddImporterProc AddImporter) { AddOptionalImporters(AddImporter); }

Variant TVelmoApp::Call_GetSumProp(TObject*, Variant& AParams) {
  return MoneyToWords(AParams.GetElement(0), AParams.GetElement(1).AsBoolean(), false);
}

Variant TVelmoApp::Call_GetEngineVersion(TObject*, Variant& AParams) {
  AParams.PutElement(0, FEngine.Major);
  AParams.PutElement(1, FEngine.Minor);
  AParams.PutElement(2, FEngine.Revision);
  return Variant();
}

Variant TVelmoApp::Call_CheckEngineVersion(TObject*, Variant& AParams) {
  return CompareEngineVersion(AParams.GetElement(0).AsInteger(), AParams.GetElement(1).AsInteger(),
                              AParams.GetElement(2).AsInteger());
}
