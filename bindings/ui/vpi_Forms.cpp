#include "bindings/ui/vpi_Forms.h"

#include "platform/app/application.h"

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
  AType->AddProperty("Title", "String", TPropGetter::Of<&TFormsImport::GetTitle>(this),
                     TPropSetter::Of<&TFormsImport::SetTitle>(this));
  AType->AddProperty("ExeName", "String", TPropGetter::Of<&TFormsImport::GetExeName>(this), nullptr);
}

Variant TFormsImport::CallTerminate(TObject* AInstance, Variant&) {
  AsApplication(AInstance)->Terminate();
  return Variant();
}

Variant TFormsImport::CallProcessMessages(TObject* AInstance, Variant&) {
  AsApplication(AInstance)->ProcessMessages();
  return Variant();
}

Variant TFormsImport::GetTitle(TObject* AInstance) { return AsApplication(AInstance)->Title(); }

void TFormsImport::SetTitle(TObject* AInstance, const Variant& AValue) {
  AsApplication(AInstance)->SetTitle(VarToStr(AValue));
}

Variant TFormsImport::GetExeName(TObject* AInstance) { return AsApplication(AInstance)->ExeName(); }

void RegisterFormsImporter() { SetBuiltInImporter(biForms, TFormsImport::StaticClass()); }
