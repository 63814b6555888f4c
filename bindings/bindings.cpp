#include "bindings/bindings.h"

#include "bindings/core/vpi_Classes.h"
#include "bindings/core/vpi_Methods.h"
#include "bindings/core/vpi_Records.h"
#include "bindings/core/vpi_UsersExtraMethods.h"
#include "bindings/docs/xmldecoders.h"
#include "bindings/ui/vpi_Forms.h"

namespace {

// The extra routine table comes before TMethods, so that it registers its
// routines first.
const TBindingUnit kUnits[] = {
    {"vpi_UsersExtraMethods", &InitUsersExtraMethodsUnit, &DoneUsersExtraMethodsUnit},
    {"vpi_Methods", &InitMethodsUnit, &DoneMethodsUnit},
    {"xmldecoders", &RegisterXMLDecoders, nullptr},
    {"vpi_Records", &RegisterRecordsImporter, &UnregisterRecordsImporter},
    {"vpi_Classes", &RegisterClassesImporter, &UnregisterClassesImporter},
    {"vpi_Forms", &RegisterFormsImporter, &UnregisterFormsImporter},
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
