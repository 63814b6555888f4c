// Where the tests find their fixtures (the tests folder of the source tree)
// and the programs they run as processes (the build's bin folder).  Only
// tests/support/paths.cpp knows the two places, so the compiler cache serves
// every other test file to any clone of the tree.
#pragma once

#include <string>

const char* TestDir();
const char* BinDir();

// The machine's program in the build, and the fixture projects it runs.
inline const std::string kVarnel = std::string(BinDir()) + "/varnel";
inline const std::string kProjects = std::string(TestDir()) + "/host/projects/";
