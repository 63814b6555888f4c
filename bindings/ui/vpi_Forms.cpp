#include "bindings/ui/vpi_Forms.h"

#include "platform/application.h"

VP_IMPLEMENT_CLASS(TFormsImport)

namespace {
TApplication* AsApplication(TObject* AInstance) { return static_cast<TApplication*>(AInstance); }
}  // namespace

void TFormsImport::RegisterClasses(TAddClassProc AddClass, TAddRecordProc AddRecord) {
  AddClass(TApplication::StaticClass(), "")->Importer = this;
}

void TFormsImport::RegisterMembers(TVpType* AType) {
  if (AType->HostClass != TApplication::StaticClass()) return;
  AType->AddMethod("procedure Terminate", TCallHostMethod::Of<&TFormsImport::CallTerminate>(this));
  AType->AddMethod("procedure ProcessMessages",
                   TCallHostMethod::Of<&TFormsImport::CallProcessMessages>(this));
}

Variant TFormsImport::CallTerminate(TObject* AInstance, Variant&) {
  AsApplication(AInstance)->Terminate();
  return Variant();
}

Variant TFormsImport::CallProcessMessages(TObject* AInstance, Variant&) {
  AsApplication(AInstance)->ProcessMessages();
  return Variant();
}

void RegisterFormsImporter() { SetBuiltInImporter(biForms, TFormsImport::StaticClass()); }
