/*
 * Holds a project's options as a component whose values are published by name. The picture, icon
 * and string list are created with the object and stay the same instances for its whole life:
 * their setters copy contents into them, so callers keep ownership of what they pass in.
 */
#include "host/projoption.h"

#include "platform/rtl/environment.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TProjectOptions)

TProjectOptions::TProjectOptions(TComponent* AOwner)
    : TComponent(AOwner), FPicture(new TPicture()), FAppIcon(new TIcon()), FAutoCreateExternal(new TStringList()) {}

TProjectOptions::~TProjectOptions() {
  FPicture->Clear();
  FPicture->Free();
  FAppIcon->Free();
  FAutoCreateExternal->Free();
}

void TProjectOptions::Publish(TPublisher& P) {
  // Property entries write through a setter, which for the object values means Assign into the
  // owned instance; Field entries bind straight to the data member.
  P.Property("Picture", &TProjectOptions::Picture, &TProjectOptions::SetPicture);
  P.Field("Title", &TProjectOptions::Title);
  P.Field("AppName", &TProjectOptions::AppName);
  P.Field("Language", &TProjectOptions::Language);
  P.Property("AppIcon", &TProjectOptions::AppIcon, &TProjectOptions::SetAppIcon);
  P.Field("AppAutor", &TProjectOptions::AppAutor);
  P.Field("MinVMajor", &TProjectOptions::MinVMajor);
  P.Field("MinVMinor", &TProjectOptions::MinVMinor);
  P.Field("MinVRevision", &TProjectOptions::MinVRevision);
  P.Property("ExternalPath", &TProjectOptions::ExternalPath, &TProjectOptions::SetExternalPath);
  P.Property("AutoCreateExternal", &TProjectOptions::AutoCreateExternal, &TProjectOptions::SetAutoCreateExternal);
  P.Field("StartParametrs", &TProjectOptions::StartParametrs);
  P.UnitName("projoption");
}

void TProjectOptions::Assign(TPersistent* ASource) {
  // A null source also fails this cast and goes to the inherited method.
  if (auto* source = dynamic_cast<TProjectOptions*>(ASource)) {
    FPicture->Assign(source->FPicture);
    FAppIcon->Assign(source->FAppIcon);
    Title = source->Title;
    AppAutor = source->AppAutor;
    return;
  }
  inherited::Assign(ASource);
}

AnsiString TProjectOptions::ExpandPath(const AnsiString& APath) const {
  return ExpandEnvironmentVariables(APath, emExpandDefaults);
}
