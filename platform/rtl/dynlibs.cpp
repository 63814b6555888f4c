/*
 * Tries each library's file names in order, then resolves the symbols through the handles by
 * library index. A failure ends the work at once and leaves what was already opened or filled in
 * place.
 */
#include "platform/rtl/dynlibs.h"

#include <fenv.h>

void* vp_detail::OpenSharedLibrary(const char* AName, int AFlags) {
  fenv_t environment;
  // A library's initialisers run inside dlopen, so saving before the call and restoring after it
  // undoes what they change.
  fegetenv(&environment);
  void* handle = dlopen(AName, AFlags);
  fesetenv(&environment);
  return handle;
}

bool vp_detail::TryOpenLazyLibraries(std::span<TLazyLibrary> ALibraries, std::span<const TLazySymbol> ASymbols,
                                     void** APointers, TLazyFailure& AFailure) {
  auto fail = [&](std::size_t ALibrary, AnsiString AReason) {
    AFailure.Library = static_cast<int>(ALibrary);
    AFailure.FileName = ALibraries[ALibrary].Names.empty() ? AnsiString() : ALibraries[ALibrary].Names.front();
    AFailure.Reason = std::move(AReason);
    return false;
  };
  for (std::size_t i = 0; i < ALibraries.size(); ++i) {
    TLazyLibrary& library = ALibraries[i];
    for (const AnsiString& name : library.Names) {
      library.Handle = OpenSharedLibrary(name.c_str(), library.Flags);
      if (library.Handle) {
        library.FileName = name;
        break;
      }
    }
    if (!library.Handle) {
      // With several names tried, this is the message for the last one. It is null when no error
      // is pending, as with an empty list of names, hence the fallback text.
      const char* reason = dlerror();
      return fail(i, reason ? reason : "unknown error");
    }
  }
  for (std::size_t i = 0; i < ASymbols.size(); ++i) {
    const TLazySymbol& symbol = ASymbols[i];
    APointers[i] = dlsym(ALibraries[static_cast<std::size_t>(symbol.Library)].Handle, symbol.Name);
    // A missing optional symbol leaves its pointer null, which callers must test.
    if (!APointers[i] && !symbol.Optional) {
      AFailure.Function = symbol.Name;
      return fail(static_cast<std::size_t>(symbol.Library), AnsiString("no function ") + symbol.Name);
    }
  }
  return true;
}

AnsiString vp_detail::LazyLibraryError(const char* AWhat, const TLazyFailure& AFailure) {
  return AnsiString("Cannot load the ") + AWhat + " library " + AFailure.FileName + ": " + AFailure.Reason;
}
