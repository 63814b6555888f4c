// Fuzz target: the project reader.  Input: an option byte (bit 0: the text
// is packed, as a ".kv9" file is), then the project text.  The document is
// parsed and checked, its options read through the object text reader and
// its module list built, as the host does before compiling; nothing is
// fetched (no network, no external module folders).
#include "bindings/documents/xmldecoders.h"
#include "host/VelmoMachineMain.h"
#include "host/projoption.h"
#include "platform/rtl/exceptions.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterXMLDecoders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  fuzz::TOptionsAndText input = fuzz::SplitOptions(AData, ASize);
  TXMLDocument* doc = nullptr;
  try {
    doc = ParseProjectDocument((input.Options & 1) ? "project.kv9" : "project.xml", AnsiString(input.Text));
  } catch (const RaisedException&) {
    fuzz::Explain("document");
    return 0;
  }
  auto* options = new TProjectOptions(nullptr);
  auto* modules = new TModuleList();
  try {
    if (TDOMNode* node = ProjectOptionsNode(doc)) {
      ReadProjectOptions(node, options);
      options->ExpandPath(options->ExternalPath());
    }
  } catch (const RaisedException&) {
    fuzz::Explain("options");
  }
  try {
    AnsiString mainSource;
    LoadProjectModules(doc, modules, mainSource);
    for (Integer i = 0; i < modules->Count(); ++i) {
      modules->FindModuleForSource(modules->Strings(i));
      modules->FindModuleByName(modules->Strings(i));
      modules->FindModuleByClassName(modules->Nodes(i)->ClassName);
    }
  } catch (const RaisedException&) {
    fuzz::Explain("modules");
  }
  modules->Free();
  options->Free();
  doc->Free();
  return 0;
}
