// Fuzz target: compiles and runs a script input
// (tests/fuzz/script/script_input.h) under an instruction budget.
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/script/script_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  fuzz::CompileScript(fuzz::ReadScriptInput(AData, ASize), true);
  return 0;
}
