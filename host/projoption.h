// The options of a script project, read from the "Options" element of the
// project document (the stored text of this component).
#pragma once

#include "platform/classes/classes.h"
#include "platform/graphics/graphics.h"
#include "platform/classes/lists.h"

// Text that the platform's translation may replace; stored as a string.
using TTranslateString = AnsiString;

class TProjectOptions : public TComponent {
  VP_CLASS(TProjectOptions, TComponent)
 public:
  explicit TProjectOptions(TComponent* AOwner);
  ~TProjectOptions() override;
  static void Publish(TPublisher& P);

  // Copies Picture, AppIcon, Title and AppAutor from another options object
  // (nothing else); other sources as TPersistent.
  void Assign(TPersistent* ASource) override;
  // APath with the environment references of all four styles expanded.
  AnsiString ExpandPath(const AnsiString& APath) const;

  TPicture* Picture() const { return FPicture; }
  void SetPicture(TPicture* AValue) { FPicture->Assign(AValue); }
  TIcon* AppIcon() const { return FAppIcon; }
  void SetAppIcon(TIcon* AValue) { FAppIcon->Assign(AValue); }
  TStrings* AutoCreateExternal() const { return FAutoCreateExternal; }
  void SetAutoCreateExternal(TStrings* AValue) { FAutoCreateExternal->Assign(AValue); }
  const AnsiString& ExternalPath() const { return FExternalPath; }
  void SetExternalPath(const AnsiString& AValue) { FExternalPath = AValue; }

  TTranslateString Title;
  AnsiString AppName;
  // "VPASCAL" (exactly) selects the "=" assigning syntax and ".vp" modules.
  AnsiString Language;
  TTranslateString AppAutor;
  // The oldest engine version the project runs on; 0.0.0: any.
  Integer MinVMajor = 0;
  Integer MinVMinor = 0;
  Integer MinVRevision = 0;
  AnsiString StartParametrs;

 private:
  TPicture* FPicture;
  TIcon* FAppIcon;
  TStringList* FAutoCreateExternal;
  // Folders of external modules, separated by ";".
  AnsiString FExternalPath;
};
