#include "platform/graphics/drawlibs.h"
#include "platform/rtl/dynlibs.h"

#include <dlfcn.h>

#include <atomic>

#include "platform/rtl/exceptions.h"

namespace {

enum TDrawLibrary { Cairo, Pango, PangoCairo, PangoFT2, HarfBuzz, Pixbuf, FontConfig, GObject, kDrawLibraryCount };

// The names the libraries' development packages link to.
constexpr const char* kDrawLibraryNames[kDrawLibraryCount] = {
    "libcairo.so.2",          "libpango-1.0.so.0",  "libpangocairo-1.0.so.0", "libpangoft2-1.0.so.0", "libharfbuzz.so.0",
    "libgdk_pixbuf-2.0.so.0", "libfontconfig.so.1", "libgobject-2.0.so.0",
};

[[noreturn]] void RaiseLoadFailure(const char* AWhat) {
  const char* reason = dlerror();
  RaiseNew<Exception>(AnsiString("Cannot load the drawing library ") + AWhat + ": " +
                      (reason ? reason : "unknown error"));
}

TDrawLibs OpenDrawLibs() {
  void* handles[kDrawLibraryCount];
  for (int i = 0; i < kDrawLibraryCount; ++i) {
    // Opened once and kept for the life of the process, as linked ones are.
    handles[i] = vp_detail::OpenSharedLibrary(kDrawLibraryNames[i], RTLD_LAZY | RTLD_LOCAL);
    if (!handles[i]) RaiseLoadFailure(kDrawLibraryNames[i]);
  }
  TDrawLibs libs;
#define VP_DRAW_RESOLVE(ALibrary, AFunction)                                                         \
  libs.AFunction = reinterpret_cast<decltype(libs.AFunction)>(dlsym(handles[ALibrary], #AFunction)); \
  if (!libs.AFunction) RaiseLoadFailure(#AFunction);
  VP_DRAW_FUNCTIONS(VP_DRAW_RESOLVE)
#undef VP_DRAW_RESOLVE
  return libs;
}

}  // namespace

namespace {
std::atomic<void (*)(const TDrawLibs&)> gOpenedHook{nullptr};
std::atomic<bool> gOpen{false};
}  // namespace

const TDrawLibs& DrawLibs() {
  static const TDrawLibs libs = [] {
    TDrawLibs opened = OpenDrawLibs();
    if (auto* hook = gOpenedHook.load()) hook(opened);
    gOpen = true;
    return opened;
  }();
  return libs;
}

bool DrawLibsOpen() { return gOpen; }

void SetDrawLibsOpenedHook(void (*AHook)(const TDrawLibs& ALibs)) { gOpenedHook = AHook; }
