#include "bindings/bindings.h"

#include "bindings/core/vpi_Classes.h"
#include "bindings/core/vpi_Methods.h"
#include "bindings/core/vpi_Records.h"
#include "bindings/core/vpi_UsersExtraMethods.h"
#include "bindings/core/vpi_WinApi.h"
#include "bindings/data/vpi_DB.h"
#include "bindings/data/vpi_DataAccess.h"
#include "bindings/data/vpi_DataControls.h"
#include "bindings/data/MoZEOSImport.h"
#include "bindings/docs/vpi_JSON.h"
#include "bindings/docs/vpi_uos.h"
#include "bindings/docs/xmldecoders.h"
#include "bindings/ui/vpi_Additional.h"
#include "bindings/ui/vpi_Common.h"
#include "bindings/ui/vpi_DialogImport.h"
#include "bindings/ui/vpi_Forms.h"
#include "bindings/ui/vpi_Graphics.h"
#include "bindings/ui/vpi_Stdctrls.h"

namespace {

// The emulated Windows object first, then the extra routine table before
// TMethods, so that it registers its routines first.
const TBindingUnit kUnits[] = {
    {"vpi_WinApi", &InitWinApiUnit, &DoneWinApiUnit},
    {"vpi_UsersExtraMethods", &InitUsersExtraMethodsUnit, &DoneUsersExtraMethodsUnit},
    {"vpi_Methods", &InitMethodsUnit, &DoneMethodsUnit},
    {"xmldecoders", &RegisterXMLDecoders, nullptr},
    {"vpi_JSON", &InitJSONUnit, &DoneJSONUnit},
    {"vpi_uos", [] {}, &DoneUosUnit},
    {"vpi_Records", &RegisterRecordsImporter, &UnregisterRecordsImporter},
    {"vpi_Graphics", &RegisterGraphicsImporter, &UnregisterGraphicsImporter},
    {"vpi_Classes", &RegisterClassesImporter, &UnregisterClassesImporter},
    {"vpi_Stdctrls", &RegisterStdImporter, &UnregisterStdImporter},
    {"vpi_Additional", &RegisterAdditionalImporter, &UnregisterAdditionalImporter},
    {"vpi_Common", &RegisterCommonImporter, &UnregisterCommonImporter},
    {"vpi_Forms", &RegisterFormsImporter, &UnregisterFormsImporter},
    {"vpi_DB", &RegisterDataImporter, &UnregisterDataImporter},
    {"vpi_DataControls", &RegisterDCImporter, &UnregisterDCImporter},
    {"vpi_DialogImport", &RegisterDialogImporter, &UnregisterDialogImporter},
    {"vpi_DataAccess", &RegisterDataAccImporter, &UnregisterDataAccImporter},
    {"MoZEOSImport", &InitZeosUnit, &DoneZeosUnit},
};

}  // namespace

std::span<const TBindingUnit> BindingUnits() { return kUnits; }

void InitBindingUnits() {
  for (const TBindingUnit& unit : kUnits) unit.Init();
}

void DoneBindingUnits() {
  for (auto unit = std::rbegin(kUnits); unit != std::rend(kUnits); ++unit)
    if (unit->Done) unit->Done();
}
