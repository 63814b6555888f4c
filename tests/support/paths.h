// Where the tests find their fixtures (the tests folder of the source tree)
// and the programs they run as processes (the build's bin folder).  Only
// tests/support/paths.cpp knows the two places, so the compiler cache serves
// every other test file to any clone of the tree.
#pragma once

#include <cstdlib>
#include <string>

const char* TestDir();
const char* BinDir();

// The machine's program in the build, and the fixture projects it runs.
inline const std::string kVarnel = std::string(BinDir()) + "/varnel";
inline const std::string kProjects = std::string(TestDir()) + "/host/projects/";

// Set (VARNEL_SOAK=1, scripts/soak.sh) for the long runs of the tests that
// have one: tens of thousands of connections instead of thousands.  The
// suite that CI runs keeps the short ones.
inline bool SoakRun() {
  const char* soak = std::getenv("VARNEL_SOAK");
  return soak && *soak && std::string(soak) != "0";
}
