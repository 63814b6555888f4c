// The extra routines' processes, environment and system.
#include <malloc.h>
#include <unistd.h>

#include <fstream>

#include "bindings/core/vpi_UsersExtraMethods_stubs.h"
#include "platform/rtl/environment.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/spawn.h"
#include "platform/rtl/syserrors.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

namespace vp_extra {

namespace {

struct TProcessDetails {
  QWord Parent = 0;
  Integer Priority = 0;
  AnsiString Name;
};

// The key (before the first ":") and the value (the rest: a name may hold
// ":" itself) of a line of a process file, without the bytes below 33 at
// their ends.
bool SplitKeyValue(const std::string& ALine, AnsiString& AKey, AnsiString& AValue) {
  const std::size_t colon = ALine.find(':');
  if (colon == std::string::npos) return false;
  AKey = Trim(std::string_view(ALine).substr(0, colon));
  AValue = Trim(std::string_view(ALine).substr(colon + 1));
  return true;
}

// The priority field of the process's stat file, counted as the scheduler
// file does (100 + the field).
bool PriorityFromStat(const AnsiString& AFolder, Integer& APriority) {
  std::ifstream in(AFolder + "stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The name in brackets may hold blanks and brackets: the fields after it
  // begin past the last ")".
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::string_view rest = std::string_view(line).substr(close + 1);
  // Field 3 (the state) is the first after the name; the priority is 18.
  for (int field = 3; field <= 18; ++field) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::size_t blank = rest.find(' ');
    const std::string_view value = rest.substr(0, blank);
    if (field == 18) {
      Integer priority;
      if (!TryStrToInt(value, priority)) return false;
      APriority = 100 + priority;
      return true;
    }
    if (blank == std::string_view::npos) return false;
    rest = rest.substr(blank);
  }
  return false;
}

// Name and parent from the status file, the priority from the scheduler
// file (or the stat file where the system has no scheduler files).
bool ReadDetails(Int64 APid, TProcessDetails& ADetails) {
  const AnsiString folder = "/proc/" + IntToStr(APid) + "/";
  std::ifstream status(folder + "status");
  if (!status) return false;
  int found = 0;
  std::string line;
  while (found < 2 && std::getline(status, line)) {
    AnsiString key, value;
    if (!SplitKeyValue(line, key, value)) continue;
    if (SameText(key, "Pid")) {
      Int64 pid;
      if (!TryStrToInt64(value, pid) || pid == 0) return false;
    } else if (SameText(key, "Name")) {
      ADetails.Name = value;
      ++found;
    } else if (SameText(key, "PPid")) {
      QWord parent;
      ADetails.Parent = TryStrToQWord(value, parent) ? parent : 0;
      ++found;
    }
  }
  if (found < 2) return false;
  std::ifstream sched(folder + "sched");
  if (!sched) return PriorityFromStat(folder, ADetails.Priority);
  while (std::getline(sched, line)) {
    AnsiString key, value;
    if (!SplitKeyValue(line, key, value) || !SameText(key, "prio")) continue;
    Integer priority;
    ADetails.Priority = TryStrToInt(value, priority) ? priority : 0;
    return true;
  }
  return false;
}

// The platform's split of ExecuteProcess's command line: words between
// blanks, tabs and line feeds; a word that begins with a double quote runs
// to the next one and loses both.
std::vector<AnsiString> CommandWords(std::string_view ALine) {
  std::vector<AnsiString> words;
  std::size_t i = 0;
  while (i < ALine.size()) {
    while (i < ALine.size() && (ALine[i] == ' ' || ALine[i] == '\t' || ALine[i] == '\n')) ++i;
    if (i == ALine.size()) break;
    if (ALine[i] == '"') {
      const std::size_t close = ALine.find('"', i + 1);
      words.emplace_back(ALine.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
      i = close == std::string_view::npos ? ALine.size() : close + 1;
      continue;
    }
    const std::size_t start = i;
    while (i < ALine.size() && ALine[i] != ' ' && ALine[i] != '\t' && ALine[i] != '\n') ++i;
    words.emplace_back(ALine.substr(start, i - start));
  }
  return words;
}

[[noreturn]] void RaiseFailedToExecute(const AnsiString& APath, Integer ACode) {
  Raise(new EOSError(Format("Failed to execute \"%s\", error code: %d", {APath, ACode}), ACode));
}

}  // namespace

Variant Call_GetProcessID(TArgs&) { return ResultOf<QWord>(::getpid()); }
Variant Call_GetEnvironmentVariable(TArgs& A) { return GetEnvironmentVariable(A.Str(0)); }
Variant Call_SetEnvironmentVariable(TArgs& A) { return SetEnvironmentVariable(A.Str(0), A.Str(1)); }
Variant Call_ExpandEnvironmentVariables(TArgs& A) { return ExpandEnvironmentVariables(A.Str(0), A.Int(1)); }

// "pid, parent, priority, name" lines of the processes that match (0 and
// the empty name match all).
Variant Call_GetListOfProcesses(TArgs& A) {
  const QWord pid = A[0].AsQWord(), parent = A[1].AsQWord();
  const AnsiString exe = A.Str(2);
  AnsiString list;
  for (const TSearchEntry& entry : FindEntries("/proc/*", faAnyFile | faHidden | faSysFile | faDirectory)) {
    Integer number;
    if (!TryStrToInt(entry.Name, number) || number == 0) continue;
    if (pid != 0 && pid != static_cast<QWord>(static_cast<Int64>(number))) continue;
    TProcessDetails details;
    if (!ReadDetails(number, details)) continue;
    if (parent != 0 && parent != details.Parent) continue;
    if (!exe.empty() && !SameText(exe, details.Name)) continue;
    list += Format("%d, %d, %d, %s", {number, static_cast<Int64>(details.Parent), details.Priority, details.Name});
    list += '\n';
  }
  return list;
}

Variant Call_GetListOfModules(TArgs&) { return AnsiString(); }
Variant Call_GetListOfWindows(TArgs&) { return AnsiString(); }

// Runs the program at Path (no search along PATH) with the words of the
// command line, in the current environment, and waits: its exit code, 127
// included.  A program that cannot be started raises EOSError with the
// code 127.
Variant Call_ExecuteProcess(TArgs& A) {
  const AnsiString path = A.Str(0);
  A.Int(2);
  TSpawnOptions options;
  options.Executable = path.find('/') == AnsiString::npos ? "./" + path : path;
  options.Arguments = CommandWords(A.Str(1));
  TSpawnedChild child;
  try {
    child = SpawnChild(options);
  } catch (const RaisedException&) {
    RaiseFailedToExecute(path, 127);
  }
  const Integer code = WaitForChild(child.Pid);
  if (code < 0) RaiseFailedToExecute(path, code);
  return code;
}

Variant Call_ExpandFileName(TArgs& A) { return WideOrBytes(ExpandFileName(A.Str(0))); }
Variant Call_FileSearch(TArgs& A) { return FileSearch(A.Str(0), A.Str(1), A.Bool(2)); }

// The allocator's figures (glibc's mallinfo2), as 32-bit numbers.
Variant Call_GetHeapStatusAsText(TArgs&) {
  const struct mallinfo2 info = ::mallinfo2();
  const QWord addressSpace = info.arena + info.hblkhd;
  const std::pair<const char*, QWord> figures[] = {
      {"TotalAddrSpace=", addressSpace},
      {"TotalUncommitted=", 0},
      {"TotalCommitted=", addressSpace},
      {"TotalAllocated=", info.uordblks + info.hblkhd},
      {"TotalFree=", info.fordblks},
      {"FreeSmall=", info.fsmblks},
      {"FreeBig=", info.fordblks - std::min(info.fordblks, info.fsmblks)},
      {"Unused=", info.keepcost},
      {"Overhead=", 0},
      {"HeapErrorCode=", 0},
  };
  AnsiString text;
  for (const auto& [label, value] : figures) text += label + UIntToStr(static_cast<Cardinal>(value)) + "\n";
  return text;
}

Variant Call_GetLastOsError(TArgs&) { return GetLastOSError(); }
Variant Call_RaiseLastOsError(TArgs& A) { RaiseLastOSError(A.Int(0)); }
Variant Call_GetOsErrorText(TArgs& A) { return OSErrorText(A.Int(0)); }

// The simple messaging interface of other systems: nothing to do here.
Variant Call_EasyIpc_Init(TArgs&) { return ResultOf<ShortInt>(0); }
Variant Call_EasyIpc_Free(TArgs&) { return false; }
Variant Call_EasyIpc_Poll(TArgs&) { return false; }
Variant Call_EasyIpc_Send(TArgs&) { return false; }
Variant Call_EasyIpc_Recv(TArgs&) { return AnsiString(); }
Variant Call_EasyIpc_Ctrl(TArgs&) { return AnsiString(); }

}  // namespace vp_extra
