#include "platform/graphics/drawlibs.h"
#include "platform/rtl/dynlibs.h"

#include <atomic>

#include "platform/rtl/exceptions.h"

namespace {

enum TDrawLibrary { Cairo, Pango, PangoCairo, PangoFT2, HarfBuzz, Pixbuf, FontConfig, GObject, kDrawLibraryCount };

// The names the libraries' development packages link to.
constexpr const char* kDrawLibraryNames[kDrawLibraryCount] = {
    "libcairo.so.2",          "libpango-1.0.so.0",  "libpangocairo-1.0.so.0", "libpangoft2-1.0.so.0", "libharfbuzz.so.0",
    "libgdk_pixbuf-2.0.so.0", "libfontconfig.so.1", "libgobject-2.0.so.0",
};

TDrawLibs OpenDrawLibs() {
  static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_DRAW_FUNCTIONS(VP_LAZY_SYMBOL_OF)};
  vp_detail::TLazyLibrary libraries[kDrawLibraryCount];
  for (int i = 0; i < kDrawLibraryCount; ++i) libraries[i] = {{kDrawLibraryNames[i]}, RTLD_LAZY | RTLD_LOCAL};
  TDrawLibs libs;
  vp_detail::TLazyFailure failure;
  if (!vp_detail::TryOpenLazyLibraries(libraries, kSymbols, libs, failure))
    RaiseNew<Exception>(vp_detail::LazyLibraryError("drawing", failure));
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
