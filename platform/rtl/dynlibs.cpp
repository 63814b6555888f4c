#include "platform/rtl/dynlibs.h"

#include <dlfcn.h>
#include <fenv.h>

#include "platform/rtl/exceptions.h"

void* vp_detail::OpenSharedLibrary(const char* AName, int AFlags) {
  fenv_t environment;
  fegetenv(&environment);
  void* handle = dlopen(AName, AFlags);
  fesetenv(&environment);
  return handle;
}

void vp_detail::OpenLazyLibrary(const char* AWhat, const char* const* ANames, std::size_t ANameCount,
                                const char* const* ASymbols, void** APointers, std::size_t ACount) {
  void* handle = nullptr;
  for (std::size_t i = 0; i < ANameCount && !handle; ++i) handle = OpenSharedLibrary(ANames[i], RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    RaiseNew<Exception>(AnsiString("Cannot load the ") + AWhat + " library " + ANames[0] + ": " +
                        (reason ? reason : "unknown error"));
  }
  for (std::size_t i = 0; i < ACount; ++i) {
    APointers[i] = dlsym(handle, ASymbols[i]);
    if (!APointers[i])
      RaiseNew<Exception>(AnsiString("Cannot load the ") + AWhat + " library " + ANames[0] + ": no function " +
                          ASymbols[i]);
  }
}
