#include "bindings/bindings.h"

#include "bindings/core/vpi_Classes.h"
#include "bindings/core/vpi_Methods.h"
#include "bindings/core/vpi_Misc.h"
#include "bindings/core/vpi_Records.h"
#include "bindings/core/vpi_System.h"
#include "bindings/core/vpi_UsersExtraMethods.h"
#include "bindings/core/vpi_WinApi.h"
#include "bindings/data/MoIBX.h"
#include "bindings/data/MoZEOSImport.h"
#include "bindings/data/vpi_DB.h"
#include "bindings/data/vpi_DataAccess.h"
#include "bindings/data/vpi_DataControls.h"
#include "bindings/documents/vpi_Chart.h"
#include "bindings/documents/vpi_JSON.h"
#include "bindings/documents/vpi_LazReport.h"
#include "bindings/documents/vpi_Xml.h"
#include "bindings/documents/vpi_fpspreadsheet.h"
#include "bindings/documents/vpi_regexp.h"
#include "bindings/documents/vpi_uos.h"
#include "bindings/documents/xmldecoders.h"
#include "bindings/net/MoSynapse.h"
#include "bindings/ui/vpi_Additional.h"
#include "bindings/ui/vpi_Common.h"
#include "bindings/ui/vpi_DialogImport.h"
#include "bindings/ui/vpi_Forms.h"
#include "bindings/ui/vpi_Graphics.h"
#include "bindings/ui/vpi_Stdctrls.h"
#include "bindings/ui/vpi_Zelvora.h"
#include "controls/MoFrame.h"
#include "controls/xFormsBar.h"

namespace {

constexpr bool UI = true;

// The routine tables first (the extra routines before TMethods, so that
// they register first), the built-in importers (their places are fixed),
// then the units of the optional importers in the order they are handed
// over: the grid and extra controls, the further controls, the system
// classes, XML, network, databases, reports, sound, spreadsheets, JSON,
// regular expressions, charts, the emulated Windows calls; then the frame
// class of scripts (stored texts find it by name) and the forms bar's close
// picture.
const TBindingUnit kUnits[] = {
    {"vpi_UsersExtraMethods", nullptr, &InitUsersExtraMethodsUnit, &DoneUsersExtraMethodsUnit},
    {"vpi_Methods", nullptr, &InitMethodsUnit, &DoneMethodsUnit},
    {"vpi_Records", nullptr, &RegisterRecordsImporter, &UnregisterRecordsImporter},
    {"vpi_Graphics", nullptr, &RegisterGraphicsImporter, &UnregisterGraphicsImporter, UI},
    {"vpi_Classes", nullptr, &RegisterClassesImporter, &UnregisterClassesImporter},
    {"vpi_Stdctrls", nullptr, &RegisterStdImporter, &UnregisterStdImporter, UI},
    {"vpi_Additional", nullptr, &RegisterAdditionalImporter, &UnregisterAdditionalImporter, UI},
    {"vpi_Common", nullptr, &RegisterCommonImporter, &UnregisterCommonImporter, UI},
    {"vpi_Forms", nullptr, &RegisterFormsImporter, &UnregisterFormsImporter, UI},
    {"vpi_DB", nullptr, &RegisterDataImporter, &UnregisterDataImporter},
    {"vpi_DataControls", nullptr, &RegisterDCImporter, &UnregisterDCImporter, UI},
    {"vpi_DialogImport", nullptr, &RegisterDialogImporter, &UnregisterDialogImporter, UI},
    {"vpi_DataAccess", nullptr, &RegisterDataAccImporter, &UnregisterDataAccImporter},
    {"vpi_Zelvora", &TZelvoraImport::StaticClass, nullptr, nullptr, UI},
    {"vpi_Misc", &TMoMiscImport::StaticClass, nullptr, nullptr, UI},
    {"vpi_System", &TMoSystemImport::StaticClass},
    {"xmldecoders", nullptr, &RegisterXMLDecoders},
    {"vpi_Xml", &TXMLImport::StaticClass},
    {"MoSynapse", &TSynapseImport::StaticClass},
    {"MoZEOSImport", &TZEOSImport::StaticClass},
    // The hour glass of SQL connections is the screen's cursor.
    {"MoZEOSImport's hour glass", nullptr, &InitZeosUnit, &DoneZeosUnit, UI},
    {"MoIBX", &TIBXImport::StaticClass},
    {"vpi_LazReport", &TLazReportImport::StaticClass, &InitLazReportUnit, &DoneLazReportUnit},
    {"vpi_uos", &TvpUOSImport::StaticClass, nullptr, &DoneUosUnit},
    {"vpi_fpspreadsheet", &TSpradSheetImport::StaticClass},
    {"vpi_JSON", &TJSONImport::StaticClass, &InitJSONUnit, &DoneJSONUnit},
    {"vpi_regexp", &TRegExprImport::StaticClass},
    {"vpi_Chart", &TChartImport::StaticClass},
    {"vpi_WinApi", &TWinApiImport::StaticClass, &InitWinApiUnit, &DoneWinApiUnit},
    {"MoFrame", nullptr, &InitMoFrameUnit, &DoneMoFrameUnit, UI},
    {"xFormsBar", nullptr, &InitFormsBarUnit, &DoneFormsBarUnit, UI},
};

bool Chosen(const TBindingUnit& AUnit, TBindingUnitChoice AChoice) {
  return AChoice == bcAll || !AUnit.UserInterface;
}

}  // namespace

std::span<const TBindingUnit> BindingUnits() { return kUnits; }

void InitBindingUnits(TBindingUnitChoice AChoice) {
  for (const TBindingUnit& unit : kUnits)
    if (unit.Init && Chosen(unit, AChoice)) unit.Init();
}

void DoneBindingUnits(TBindingUnitChoice AChoice) {
  for (auto unit = std::rbegin(kUnits); unit != std::rend(kUnits); ++unit)
    if (unit->Done && Chosen(*unit, AChoice)) unit->Done();
}

void InitBindingUnits() { InitBindingUnits(bcAll); }

void DoneBindingUnits() { DoneBindingUnits(bcAll); }

void AddOptionalImporters(TAddImporterProc AddImporter, TBindingUnitChoice AChoice) {
  for (const TBindingUnit& unit : kUnits)
    if (unit.Importer && Chosen(unit, AChoice)) AddImporter(unit.Importer());
}

TStartedUnits::TStartedUnits(TBindingUnitChoice AChoice, const TBindingUnit& AProgramUnit)
    : FChoice(AChoice), FProgramUnit(AProgramUnit) {
  InitBindingUnits(FChoice);
  if (FProgramUnit.Init) FProgramUnit.Init();
}

TStartedUnits::~TStartedUnits() {
  if (FProgramUnit.Done) FProgramUnit.Done();
  DoneBindingUnits(FChoice);
}
