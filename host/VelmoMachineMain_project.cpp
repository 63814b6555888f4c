// Fetching and reading the project document.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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

// The address curl is given: an ftp address's path is read from the
// server's root ("%2F" makes the first CWD absolute), as external module
// folders are, not from the login folder.
AnsiString TransferAddress(const AnsiString& AProjectName) {
  if (!AProjectName.starts_with("ftp://")) return AProjectName;
  const std::size_t slash = AProjectName.find('/', 6);
  if (slash == AnsiString::npos) return AProjectName;
  if (AnsiSameText(std::string_view(AProjectName).substr(slash + 1, 3), "%2F")) return AProjectName;
  return AProjectName.substr(0, slash + 1) + "%2F" + AProjectName.substr(slash + 1);
}

// How long the downloads of a start-up may take: VARNEL_FETCH_TIMEOUT
// seconds when set, otherwise ProjectFetchSeconds.
Integer FetchTimeout() {
  if (const char* value = std::getenv("VARNEL_FETCH_TIMEOUT")) {
    char* end = nullptr;
    const long seconds = std::strtol(value, &end, 10);
    if (end != value && *end == 0 && seconds > 0 && seconds <= 86400) return static_cast<Integer>(seconds);
  }
  return ProjectFetchSeconds;
}

}  // namespace

TFetchDeadline::TFetchDeadline(Integer ASeconds) : FSeconds(ASeconds > 0 ? ASeconds : FetchTimeout()) {}

Int64 TFetchDeadline::Left() {
  const QWord now = MonotonicMilliseconds();
  if (FEnd == 0) FEnd = now + QWord(FSeconds) * 1000;
  return FEnd > now ? static_cast<Int64>(FEnd - now) : 0;
}

AnsiString AddressWithoutPassword(const AnsiString& AAddress) {
  const std::size_t scheme = AAddress.find("://");
  if (scheme == AnsiString::npos) return AAddress;
  const std::size_t from = scheme + 3;
  const std::size_t end = std::min(AAddress.find('/', from), AAddress.size());
  const std::size_t at = AAddress.rfind('@', end);
  if (at == AnsiString::npos || at < from) return AAddress;
  const std::size_t colon = AAddress.find(':', from);
  if (colon == AnsiString::npos || colon > at) return AAddress;
  return AAddress.substr(0, colon) + AAddress.substr(at);
}

bool FetchProjectText(const AnsiString& AProjectName, AnsiString& AText, TFetchDeadline* ADeadline) {
  AText.clear();
  if (AProjectName.starts_with("http://") || AProjectName.starts_with("https://") ||
      AProjectName.starts_with("ftp://")) {
    TFetchDeadline own;
    AnsiString error;
    if (DownloadURL(TransferAddress(AProjectName), AText, error, (ADeadline ? *ADeadline : own).Left())) return true;
    std::fprintf(stderr, "%s\n",
                 Format(HostMsg::SDownloadFailed, {AddressWithoutPassword(AProjectName), error}).c_str());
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
