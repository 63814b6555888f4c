// Linked into every program of the AddressSanitizer build (VARNEL_SANITIZE).
//
// With -fsanitize=undefined, g++ emits a static record for each check it
// inserts (the source place and types of the check, "*.Lubsan_data..." and
// "*.Lubsan_type..."), and AddressSanitizer pads and registers those records
// as if they were the program's globals: some 460 000 of the 480 000
// globals of vprun or a test program.  Registering them poisons their
// padding at every start and clears it again at exit, a fifth of the
// processor time of a start, and the tests start thousands of processes.
//
// Only the sanitizer's own run-time library reads or writes those records,
// so their padding catches nothing: these two entries hand the runtime every
// global but them.  The program's own globals (its variables, constants and
// string literals) are registered as before, each with its own poisoned
// padding.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>

namespace {

// The layout of the compiler's global descriptors (libsanitizer's
// __asan_global).
struct TSanitizerGlobal {
  std::uintptr_t Begin;
  std::uintptr_t Size;
  std::uintptr_t SizeWithRedzone;
  const char* Name;
  const char* ModuleName;
  std::uintptr_t HasDynamicInit;
  void* Location;
  std::uintptr_t OdrIndicator;
};

using TGlobalsEntry = void (*)(TSanitizerGlobal*, std::uintptr_t);

bool IsCheckRecord(const TSanitizerGlobal& AGlobal) {
  return AGlobal.Name && std::strncmp(AGlobal.Name, "*.Lubsan_", 9) == 0;
}

// Hands the runtime's entry each run of consecutive globals that are not
// check records (the runtime keeps pointers to the descriptors, which stay
// where the compiler put them).
void PassProgramGlobals(TGlobalsEntry AEntry, TSanitizerGlobal* AGlobals, std::uintptr_t ACount) {
  std::uintptr_t start = 0;
  for (std::uintptr_t i = 0; i <= ACount; ++i) {
    if (i < ACount && !IsCheckRecord(AGlobals[i])) continue;
    if (i > start) AEntry(AGlobals + start, i - start);
    start = i + 1;
  }
}

TGlobalsEntry RuntimeEntry(const char* AName) {
  return reinterpret_cast<TGlobalsEntry>(dlsym(RTLD_NEXT, AName));
}

}  // namespace

// The compiler knows both entries as built-ins taking a pointer and a count.
extern "C" void __asan_register_globals(void* AGlobals, std::uintptr_t ACount) {
  static const TGlobalsEntry entry = RuntimeEntry("__asan_register_globals");
  PassProgramGlobals(entry, static_cast<TSanitizerGlobal*>(AGlobals), ACount);
}

extern "C" void __asan_unregister_globals(void* AGlobals, std::uintptr_t ACount) {
  static const TGlobalsEntry entry = RuntimeEntry("__asan_unregister_globals");
  PassProgramGlobals(entry, static_cast<TSanitizerGlobal*>(AGlobals), ACount);
}
