// Modules loaded from folders outside the project: local folders and FTP
// folders named by the project's ExternalPath.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>

#include "host/VelmoMachineMain.h"
#include "host/projoption.h"
#include "platform/inet/inet.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"

namespace {

bool IsDirectory(const AnsiString& APath) {
  struct stat info {};
  return ::stat(APath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const AnsiString& APath) {
  struct stat info {};
  return ::stat(APath.c_str(), &info) == 0;
}

// The start-up stops: a module (or its companion) could not be had.
[[noreturn]] void ModuleFailed(const AnsiString& AModule, const AnsiString& AAddress, const AnsiString& AReason) {
  RaiseNew<Exception>(Format(HostMsg::SModuleDownloadFailed, {AModule, AddressWithoutPassword(AAddress), AReason}));
}

// The start-up stops: a folder that was reached could not be read.
[[noreturn]] void FolderFailed(const AnsiString& AFolder, const AnsiString& AReason) {
  RaiseNew<Exception>(Format(HostMsg::SFolderDownloadFailed, {AddressWithoutPassword(AFolder), AReason}));
}

// The bytes of a local file of AModule.  Only a regular file is read: a
// pipe or a device of that name would hold the start-up for ever.
AnsiString ReadModuleFile(const AnsiString& APath, const AnsiString& AModule) {
  const int fd = ::open(APath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ModuleFailed(AModule, APath, std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    ModuleFailed(AModule, APath, "not a regular file");
  }
  AnsiString bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      ModuleFailed(AModule, APath, std::strerror(error));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// The module name of a file with the module extension (ASCII case ignored),
// or false.
bool ModuleNameOf(const AnsiString& AFileName, const AnsiString& AExtension, AnsiString& AModuleName) {
  const std::size_t dot = AFileName.rfind('.');
  if (dot == AnsiString::npos || !SameText(std::string_view(AFileName).substr(dot), AExtension)) return false;
  AModuleName = AFileName.substr(0, dot);
  return true;
}

// Text as a string list reads it: lines joined again with line feeds.
AnsiString TextOf(const AnsiString& ABytes) {
  TStreamOwner stream(new TStringStream(ABytes));
  TOwned<TStringList> lines(new TStringList());
  lines->LoadFromStream(stream.get());
  return lines->Text();
}

// The source of the module AModule from its file's bytes: an empty file
// (a transfer cut short, a file being written) stops the start-up naming
// it, rather than leaving the program an unknown unit.
AnsiString ModuleText(const AnsiString& ABytes, const AnsiString& AModule, const AnsiString& AAddress) {
  if (ABytes.empty()) ModuleFailed(AModule, AAddress, "the file is empty");
  return TextOf(ABytes);
}

// Fills the module from its companion document, whose first node must be
// the element "Object".
void ReadCompanion(TXMLDocument* ADoc, const AnsiString& AFileName, TNodeObject* AModule) {
  TOwned<TXMLDocument> doc(ADoc);
  TDOMNode* first = doc->FirstChild();
  if (!first || first->NodeType() != ELEMENT_NODE || first->NodeName() != "Object")
    RaiseNew<Exception>(AFileName + HostMsg::SNoMetadata);
  AModule->ClassName = static_cast<TDOMElement*>(first)->GetAttribute("ClassName");
  AModule->ObjectText = first->TextContent();
}

TNodeObject* AddExternalModule(TModuleList* AModules, const AnsiString& AName, AnsiString ACode) {
  auto* module = new TNodeObject();
  module->Code = std::move(ACode);
  AModules->AddModule(AName, module);
  return module;
}

void LoadLocalFolder(const AnsiString& AFolder, const AnsiString& AExtension, TModuleList* AModules) {
  std::vector<AnsiString> names;
  if (DIR* dir = ::opendir(AFolder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const AnsiString name = entry->d_name;
      if (!IsDirectory(AFolder + name)) names.push_back(name);
    }
    ::closedir(dir);
  }
  // Name order, so that the module list does not depend on the file system.
  std::sort(names.begin(), names.end());
  for (const AnsiString& name : names) {
    AnsiString moduleName;
    if (!ModuleNameOf(name, AExtension, moduleName)) continue;
    TNodeObject* module = AddExternalModule(AModules, moduleName, ModuleText(ReadModuleFile(AFolder + name, moduleName), moduleName, AFolder + name));
    const AnsiString companion = AFolder + moduleName + ".md";
    if (Exists(companion) && !IsDirectory(companion))
      ReadCompanion(ReadXMLText(ReadModuleFile(companion, moduleName), "file://" + companion), companion, module);
  }
}

bool LoadFtpFolder(const AnsiString& AFolder, const AnsiString& AExtension, TModuleList* AModules,
                   TFetchDeadline& ADeadline) {
  const TURLParts url = ParseURL(AFolder);
  TOwned<TFTPClient> ftp(new TFTPClient());
  ftp->Host = url.Host;
  ftp->Port = url.Port;
  ftp->UserName = url.User;
  ftp->Password = url.Pass;
  ftp->SetTimeLimit(ADeadline.Left());
  if (!ftp->Login() || !ftp->ChangeWorkingDir(url.Path)) {
    // A folder that cannot be reached is passed over; one the start-up's
    // time ran out on stops it.
    if (ADeadline.Left() == 0) FolderFailed(AFolder, ftp->LastError());
    return false;
  }
  std::vector<TFTPListItem> items;
  if (!ftp->List(items)) FolderFailed(AFolder, ftp->LastError());
  // Entries whose listing line is of a format the listing does not read
  // are still fetched by their names (modules and companions): one that
  // turns out to be a folder then fails naming its module.
  std::vector<AnsiString> names;
  if (!ftp->ListNames(names)) FolderFailed(AFolder, ftp->LastError());
  std::unordered_set<AnsiString> listed;
  for (const TFTPListItem& item : items) listed.insert(item.FileName);
  for (const AnsiString& name : names) {
    if (!listed.insert(name).second) continue;
    TFTPListItem item;
    item.FileName = name;
    items.push_back(item);
  }
  // The companions by name, case ignored as AnsiSameText ignores it, each
  // name's first entry: one look-up per module, however long the listing.
  struct TTextLess {
    bool operator()(const AnsiString& A, const AnsiString& B) const { return UnicodeCompareText(A, B) < 0; }
  };
  std::map<AnsiString, const TFTPListItem*, TTextLess> byName;
  for (const TFTPListItem& item : items) byName.emplace(item.FileName, &item);
  const AnsiString base = AFolder.ends_with("/") ? AFolder : AFolder + "/";
  for (const TFTPListItem& item : items) {
    AnsiString moduleName, data;
    if (item.Directory || !ModuleNameOf(item.FileName, AExtension, moduleName)) continue;
    if (!ftp->RetrieveFile(item.FileName, data)) ModuleFailed(moduleName, base + item.FileName, ftp->LastError());
    TNodeObject* module = AddExternalModule(AModules, moduleName, ModuleText(data, moduleName, base + item.FileName));
    const AnsiString companion = moduleName + ".md";
    const auto found = byName.find(companion);
    if (found == byName.end()) continue;
    const AnsiString& companionName = found->second->FileName;
    if (!ftp->RetrieveFile(companionName, data)) ModuleFailed(moduleName, base + companionName, ftp->LastError());
    ReadCompanion(ReadXMLText(data, companionName), companionName, module);
  }
  ftp->Logout();
  return true;
}

}  // namespace

bool LoadExternalFolder(const AnsiString& ALanguage, const AnsiString& AFolder, TModuleList* AModules,
                        TFetchDeadline* ADeadline) {
  const AnsiString extension = ALanguage == "VPASCAL" ? ".vp" : ".pas";
  if (AFolder.starts_with("ftp://")) {
    TFetchDeadline own;
    return LoadFtpFolder(AFolder, extension, AModules, ADeadline ? *ADeadline : own);
  }
  if (AFolder.starts_with("http://") || AFolder.starts_with("https://")) return false;
  if (!IsDirectory(AFolder)) return false;
  LoadLocalFolder(AFolder + "/", extension, AModules);
  return true;
}

void LoadExternalModules(const TProjectOptions* AOptions, TModuleList* AModules, TFetchDeadline& ADeadline) {
  TOwned<TStringList> entries(new TStringList());
  entries->SetDelimiter(';');
  entries->SetStrictDelimiter(false);
  entries->SetDelimitedText(AOptions->ExternalPath());
  for (Integer i = 0; i < entries->Count(); ++i) {
    const AnsiString folder = AOptions->ExpandPath(entries->Strings(i));
    if (!folder.empty() && LoadExternalFolder(AOptions->Language, folder, AModules, &ADeadline)) return;
  }
}
