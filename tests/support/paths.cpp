#include "tests/support/paths.h"

const char* TestDir() { return VARNEL_TEST_DIR; }
const char* BinDir() { return VARNEL_BIN_DIR; }
