// The built-in routines' programs, command line, environment and desktop.
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "bindings/core/vpi_Methods_stubs.h"
#include "platform/app/application.h"
#include "platform/app/desktop.h"
#include "platform/app/singleinstance.h"
#include "platform/graphics/graphics.h"
#include "platform/rtl/spawn.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/urls.h"


namespace vp_methods {

namespace {

// Runs a command line (split by the platform's rules, no shell) in
// ADirectory, with its standard output in AOutput: true when it ran and
// ended with exit code 0.  Its standard input is at its end from the start.
bool RunCapturing(const AnsiString& ADirectory, const AnsiString& ACommandLine, AnsiString& AOutput) {
  AOutput.clear();
  std::vector<AnsiString> words = SplitCommandLine(ACommandLine);
  if (words.empty()) return false;
  TSpawnOptions options;
  options.Executable = words.front();
  options.Arguments.assign(words.begin() + 1, words.end());
  options.CurrentDirectory = ADirectory;
  options.PipeInput = true;
  options.PipeOutput = true;
  TSpawnedChild child;
  try {
    child = SpawnChild(options);
  } catch (const RaisedException&) {
    return false;
  }
  ::close(child.Input);
  child.Input = -1;
  return DrainUntilExit(child, &AOutput, nullptr) == 0;
}

std::vector<AnsiString> EnvironmentEntries() {
  std::vector<AnsiString> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace

Variant Call_Sleep(TArgs& A) {
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<Cardinal>(A.Int64(0))));
  return Variant();
}

// The program runs on by itself; there are no windows to show, so the
// show-window code is read and not used.
Variant Call_ShellExecute(TArgs& A) {
  const AnsiString file = A.Str(2), parameters = A.Str(3), directory = A.Str(4);
  A.Int64(0);
  A.Int64(5);
  const std::vector<AnsiString> words = SplitCommandLine(parameters.empty() ? file : file + " " + parameters);
  TSpawnOptions options;
  if (!words.empty()) {
    options.Executable = words.front();
    options.Arguments.assign(words.begin() + 1, words.end());
  }
  options.CurrentDirectory = directory;
  AbandonChild(SpawnChild(options).Pid);
  return ResultOf<ShortInt>(0);
}

Variant Call_FindDefaultBrowser(TArgs& A) {
  AnsiString browser, params;
  const bool found = FindDefaultBrowser(browser, params);
  A.SetOut(0, browser);
  A.SetOut(1, params);
  return found;
}

Variant Call_OpenURL(TArgs& A) { return OpenURL(A.Str(0)); }
Variant Call_OpenDocument(TArgs& A) { return OpenDocument(A.Str(0)); }

Variant Call_GetTickCount(TArgs&) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<LongWord>(static_cast<QWord>(ms.count()) & 0xFFFFFFFF);
}

Variant Call_SetKeyboardLayot(TArgs&) { return Variant(); }
Variant Call_ActivateKeyboardLayot(TArgs&) { return Variant(); }

// No widget set yet: every metric is 0.
Variant Call_GetSystemMetrics(TArgs&) { return 0; }

Variant Call_SetFontQuality(TArgs& A) {
  SetDefaultFontQuality(A.Get<TFontQuality>(0));
  return Variant();
}

Variant Call_GetOSVersion(TArgs&) { return AnsiString("Unix"); }
Variant Call_InstanceRunning(TArgs& A) { return CheckSingleInstance(A.Str(0)); }
Variant Call_ParamStr(TArgs& A) { return ParamStr(A.Int(0)); }
Variant Call_ParamCount(TArgs&) { return ParamCount(); }
Variant Call_GetEnvironmentVariableCount(TArgs&) { return static_cast<Integer>(EnvironmentEntries().size()); }

Variant Call_GetEnvironmentString(TArgs& A) {
  const std::vector<AnsiString> entries = EnvironmentEntries();
  const Int64 index = A.Int(0);
  if (index < 1 || index > static_cast<Int64>(entries.size())) return AnsiString();
  return entries[static_cast<std::size_t>(index - 1)];
}

Variant Call_RunCommandInDir(TArgs& A) {
  AnsiString output;
  const bool ok = RunCapturing(A.Str(0), A.Str(1), output);
  A.SetOut(2, output);
  return ok;
}

Variant Call_RunCommand(TArgs& A) {
  AnsiString output;
  const bool ok = RunCapturing(AnsiString(), A.Str(0), output);
  A.SetOut(1, output);
  return ok;
}

Variant Call_ParseURL(TArgs& A) {
  TURLFields parts;
  const AnsiString result = SplitURL(A.Str(0), parts);
  const AnsiString* values[] = {&parts.Prot, &parts.User, &parts.Pass, &parts.Host,
                                &parts.Port, &parts.Path, &parts.Para};
  for (Integer i = 0; i < 7; ++i) A.SetOut(i + 1, *values[i]);
  return result;
}

// A random (version 4) GUID: 8-4-4-4-12 upper-case hexadecimal digits.
Variant Call_CreateStrGUID(TArgs&) {
  std::random_device source;
  unsigned char bytes[16];
  for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(source());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString text;
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

}  // namespace vp_methods
