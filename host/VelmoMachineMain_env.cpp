// The start-up environment, "evars.cfg" and the format defaults.
#include <pwd.h>
#include <unistd.h>

#include <sys/stat.h>

#include "platform/rtl/environment.h"
#include "host/VelmoMachineMain.h"
#include "platform/app/translations.h"
#include "platform/app/application.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

namespace {

AnsiString WithTrailingSlash(AnsiString APath) {
  if (APath.empty() || APath.back() != '/') APath += '/';
  return APath;
}

// Name and value of an evars line: split at its first "="; a line without
// one has an empty name.
void SplitEvarsLine(const AnsiString& ALine, AnsiString& AName, AnsiString& AValue) {
  const std::size_t eq = ALine.find('=');
  if (eq == AnsiString::npos) {
    AName.clear();
    AValue = ALine;
  } else {
    AName = ALine.substr(0, eq);
    AValue = ALine.substr(eq + 1);
  }
}

// Loads one "evars.cfg" (nil when it does not exist) and sets its variables.
TStringList* ApplyEvarsFile(const AnsiString& AFileName) {
  if (!FileExists(AFileName)) return nullptr;
  auto* lines = new TStringList();
  TFreeGuard linesGuard(lines);
  lines->LoadFromFile(AFileName);
  linesGuard.Release();
  for (Integer i = 0; i < lines->Count(); ++i) {
    AnsiString name, value;
    SplitEvarsLine(lines->Strings(i), name, value);
    if (!name.empty()) SetEnvironmentVariable(Utf8UpperCase(name), value);
  }
  return lines;
}

}  // namespace

AnsiString ProgramDirectory() {
  const AnsiString exe = ParamStr(0);
  return exe.substr(0, exe.rfind('/') + 1);
}

AnsiString ScriptDirectory(const AnsiString& AProjectName) {
  const std::size_t slash = AProjectName.find_last_of("/\\");
  return slash == AnsiString::npos ? AnsiString() : AProjectName.substr(0, slash + 1);
}

AnsiString HomeDirectory() {
  const AnsiString home = GetEnvironmentVariable("HOME");
  if (!home.empty()) return WithTrailingSlash(home);
  // Without HOME the password database names the home folder; the shared
  // temporary folder is never taken for it.
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0])
    return WithTrailingSlash(found->pw_dir);
  return "/";
}

AnsiString LocalSettingsDirectory() { return HomeDirectory() + ".VarnelPascal/"; }

void SetStartupEnvironment(const AnsiString& AProjectName, const AnsiString& AExeDir,
                           const AnsiString& AScriptDir, const AnsiString& ALocalSetDir) {
  SetEnvironmentVariable("VARNEL_SCRIPT_NAME", AProjectName);
  SetEnvironmentVariable("VARNEL_EXE_DIR", AExeDir);
  SetEnvironmentVariable("VARNEL_SCRIPT_DIR", AScriptDir);
  SetEnvironmentVariable("VARNEL_EXE_PID", IntToStr(::getpid()));
  SetEnvironmentVariable("VARNEL_LOCALSET_DIR", ALocalSetDir);
}

void ReadEvarsFiles(const AnsiString& AExeDir, const AnsiString& ALocalSetDir, TStrings* AEvarsLines) {
  if (TStringList* lines = ApplyEvarsFile(AExeDir + "evars.cfg")) {
    AEvarsLines->Assign(lines);
    lines->Free();
  }
  if (TStringList* lines = ApplyEvarsFile(ALocalSetDir + "evars.cfg")) {
    AEvarsLines->AddStrings(lines);
    lines->Free();
  }
}

std::vector<TEvarsConstant> EvarsConstants(const TStrings* AEvarsLines) {
  std::vector<TEvarsConstant> constants;
  for (Integer i = 0; i < AEvarsLines->Count(); ++i) {
    AnsiString name, value;
    SplitEvarsLine(AEvarsLines->Strings(i), name, value);
    if (!name.empty() && !value.empty()) constants.push_back({Utf8UpperCase(name), value});
  }
  return constants;
}

void InitVelmoMachineMainUnit() {
  SetRussianFormatSettings();
  // The platform's texts from the current folder's translation; a file that
  // cannot be read is ignored.
  if (FileExists("lclstrconsts.po")) LoadTranslations("lclstrconsts.po");
}
