// Modules loaded from folders outside the project: local folders and FTP
// folders named by the project's ExternalPath.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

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

bool IsFile(const AnsiString& APath) {
  struct stat info {};
  return ::stat(APath.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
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
AnsiString TextOf(TStream* AStream) {
  TOwned<TStringList> lines(new TStringList());
  lines->LoadFromStream(AStream);
  return lines->Text();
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
    TStreamOwner source(new TFileStream(AFolder + name, fmOpenRead | fmShareDenyWrite));
    TNodeObject* module = AddExternalModule(AModules, moduleName, TextOf(source.get()));
    const AnsiString companion = AFolder + moduleName + ".md";
    if (IsFile(companion)) {
      TXMLDocument* doc = nullptr;
      ReadXMLFile(doc, companion);
      ReadCompanion(doc, companion, module);
    }
  }
}

bool LoadFtpFolder(const AnsiString& AFolder, const AnsiString& AExtension, TModuleList* AModules) {
  const TURLParts url = ParseURL(AFolder);
  TOwned<TFTPClient> ftp(new TFTPClient());
  ftp->Host = url.Host;
  ftp->Port = url.Port;
  ftp->UserName = url.User;
  ftp->Password = url.Pass;
  if (!ftp->Login()) return false;
  if (!ftp->ChangeWorkingDir(url.Path)) return false;
  std::vector<TFTPListItem> items;
  ftp->List(items);
  for (const TFTPListItem& item : items) {
    AnsiString moduleName, data;
    if (item.Directory || !ModuleNameOf(item.FileName, AExtension, moduleName)) continue;
    if (!ftp->RetrieveFile(item.FileName, data)) continue;
    TStreamOwner source(new TStringStream(data));
    TNodeObject* module = AddExternalModule(AModules, moduleName, TextOf(source.get()));
    const AnsiString companion = moduleName + ".md";
    const auto found = std::find_if(items.begin(), items.end(), [&](const TFTPListItem& AItem) {
      return AnsiSameText(AItem.FileName, companion);
    });
    if (found != items.end() && ftp->RetrieveFile(found->FileName, data))
      ReadCompanion(ReadXMLText(data, found->FileName), found->FileName, module);
  }
  ftp->Logout();
  return true;
}

}  // namespace

bool LoadExternalFolder(const AnsiString& ALanguage, const AnsiString& AFolder, TModuleList* AModules) {
  const AnsiString extension = ALanguage == "VPASCAL" ? ".vp" : ".pas";
  if (AFolder.starts_with("ftp://")) return LoadFtpFolder(AFolder, extension, AModules);
  if (AFolder.starts_with("http://") || AFolder.starts_with("https://")) return false;
  if (!IsDirectory(AFolder)) return false;
  LoadLocalFolder(AFolder + "/", extension, AModules);
  return true;
}

void LoadExternalModules(const TProjectOptions* AOptions, TModuleList* AModules) {
  TOwned<TStringList> entries(new TStringList());
  entries->SetDelimiter(';');
  entries->SetStrictDelimiter(false);
  entries->SetDelimitedText(AOptions->ExternalPath());
  for (Integer i = 0; i < entries->Count(); ++i) {
    const AnsiString folder = AOptions->ExpandPath(entries->Strings(i));
    if (!folder.empty() && LoadExternalFolder(AOptions->Language, folder, AModules)) return;
  }
}
