#include "bindings/ui/vpi_Forms.h"

#include "platform/app/application.h"

namespace {

Variant Terminate(TApplication& Self, TArgs&) {
  Self.Terminate();
  return Variant();
}

Variant ProcessMessages(TApplication& Self, TArgs&) {
  Self.ProcessMessages();
  return Variant();
}

Variant GetTitle(TApplication& Self) { return Self.Title(); }
void SetTitle(TApplication& Self, const Variant& AValue) { Self.SetTitle(VarToStr(AValue)); }
Variant GetExeName(TApplication& Self) { return Self.ExeName(); }

const TMemberRow kApplicationMembers[] = {
    MethodRow<&Terminate>("procedure Terminate", 0),
    MethodRow<&ProcessMessages>("procedure ProcessMessages", 0),
    PropertyRow<&GetTitle, &SetTitle>("Title", "String"),
    PropertyRow<&GetExeName>("ExeName", "String"),
};

const TClassRow kClasses[] = {ClassRow<TApplication>("", kApplicationMembers)};
const TBindingTable kTable{.Classes = kClasses};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TFormsImport, kTable)

void RegisterFormsImporter() { SetBuiltInImporter(biForms, TFormsImport::StaticClass()); }

void UnregisterFormsImporter() { SetBuiltInImporter(biForms, nullptr); }
