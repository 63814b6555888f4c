#include "tests/support/paths.h"

#include <cstdlib>

const char* TestDir() { return VARNEL_TEST_DIR; }
const char* BinDir() { return VARNEL_BIN_DIR; }

namespace {

// Every test program (this file is linked into each) and the programs it
// starts draw without a display in the DejaVu fonts alone
// (platform/ui/headless.h), so their images and widths do not depend on
// the machine's fonts; a test may set it otherwise itself.
const bool kPinnedFonts = [] { return setenv("VARNEL_PINNED_FONTS", "1", 0) == 0; }();

}  // namespace
