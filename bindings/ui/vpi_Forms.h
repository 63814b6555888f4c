// The bindings of forms, frames, the application and the screen.  For now
// the application object alone: TApplication with the members a program
// without forms needs (Terminate to end, ProcessMessages, its Title and
// ExeName).
#pragma once

#include "core/vpCompil.h"

class TFormsImport : public TClassImporter {
  VP_CLASS(TFormsImport, TClassImporter)
 public:
  TFormsImport() = default;
  void RegisterClasses(TAddClassProc AddClass, TAddRecordProc AddRecord) override;
  void RegisterMembers(TVpType* AType) override;

 private:
  Variant CallTerminate(TObject* AInstance, Variant& AParams);
  Variant CallProcessMessages(TObject* AInstance, Variant& AParams);
  Variant GetTitle(TObject* AInstance);
  void SetTitle(TObject* AInstance, const Variant& AValue);
  Variant GetExeName(TObject* AInstance);
};

// The unit's start-up: puts TFormsImport in its place among the importers
// every compilation creates.
void RegisterFormsImporter();
