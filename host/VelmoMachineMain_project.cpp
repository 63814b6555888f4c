// Fetching and reading the project document.
#include <sys/stat.h>

#include <cstdio>

#include "host/VelmoMachineMain.h"
#include "host/projoption.h"
#include "host/vpversion.h"
#include "platform/inet/inet.h"
#include "platform/classes/objtext.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"

namespace {

bool IsRegularFile(const AnsiString& AName) {
  struct stat info {};
  return ::stat(AName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

AnsiString ReadWholeFile(const AnsiString& AName) {
  TStreamOwner stream(new TFileStream(AName, fmOpenRead | fmShareDenyWrite));
  AnsiString bytes(static_cast<std::size_t>(stream->Size()), '\0');
  stream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  return bytes;
}

}  // namespace

bool FetchProjectText(const AnsiString& AProjectName, AnsiString& AText) {
  AText.clear();
  if (AProjectName.starts_with("http://") || AProjectName.starts_with("https://") ||
      AProjectName.starts_with("ftp://")) {
    AnsiString error;
    if (DownloadURL(AProjectName, AText, error)) return true;
    std::fprintf(stderr, "%s\n", Format(HostMsg::SDownloadFailed, {AProjectName, error}).c_str());
    return false;
  }
  if (!IsRegularFile(AProjectName)) return false;
  AText = ReadWholeFile(AProjectName);
  return true;
}

bool IsPackedProjectName(const AnsiString& AProjectName) {
  const std::size_t dot = AProjectName.find_last_of("./\\");
  return dot != AnsiString::npos && AProjectName[dot] == '.' && AProjectName.compare(dot, AnsiString::npos, ".kv9") == 0;
}

TXMLDocument* ParseProjectDocument(const AnsiString& AProjectName, const AnsiString& AText) {
  TXMLDocument* doc =
      ReadXMLText(IsPackedProjectName(AProjectName) ? DecodeProjectText(AText) : AText);
  const TDOMElement* root = doc->DocumentElement();
  if (!root || root->TagName() != "VelmoEngineApp") {
    doc->Free();
    RaiseNew<Exception>(HostMsg::SUnsupportedFormat);
  }
  return doc;
}

TDOMNode* ProjectOptionsNode(const TXMLDocument* ADoc) { return ADoc->DocumentElement()->FindNode("Options"); }

void ReadProjectOptions(const TDOMNode* AOptionsNode, TProjectOptions* AOptions) {
  ReadComponentFromText(AOptionsNode->TextContent(), AOptions);
}

void LoadProjectModules(const TXMLDocument* ADoc, TModuleList* AModules, AnsiString& AMainSource) {
  if (TDOMNode* metadata = ADoc->DocumentElement()->FindNode("Metadata"))
    AModules->LoadModuleTree(metadata->FirstChild(), true, AMainSource);
}
