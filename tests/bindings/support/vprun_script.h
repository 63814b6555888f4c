// Scripts that need files around them: the test writes the script (with
// the folder's path put in for "$DIR/") into a temporary folder and runs it
// through vprun.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

namespace test_support {

// Runs ASource, with every "$DIR/" replaced by ADir's path, as the main
// program (written to ADir as script.pas); vprun's flags may be given.
inline TOutcome RunScriptIn(const TTempDir& ADir, std::string ASource, const std::vector<std::string>& AFlags = {},
                            const std::map<std::string, std::string>& AEnv = {}) {
  for (std::size_t at; (at = ASource.find("$DIR/")) != std::string::npos;) ASource.replace(at, 5, ADir.Path());
  const std::string file = ADir.Write("script.pas", ASource);
  std::vector<std::string> args{std::string(BinDir()) + "/vprun"};
  args.insert(args.end(), AFlags.begin(), AFlags.end());
  args.push_back(file);
  return RunProcess(args, AEnv);
}

// A fixture script's run against its expected output (AExpectedFile): it
// ends with exit code 0 and prints exactly that.  VARNEL_ACCEPT_OUTPUT=1
// writes what it printed as the expected output (to be read before it is
// committed).
inline void ExpectFixtureOutput(const TOutcome& AOutcome, const std::string& AExpectedFile) {
  EXPECT_EQ(AOutcome.ExitCode, 0) << AOutcome.Err;
  if (std::getenv("VARNEL_ACCEPT_OUTPUT")) WriteFileBytes(AExpectedFile, AOutcome.Out);
  EXPECT_EQ(AOutcome.Out, ReadFileBytes(AExpectedFile)) << AOutcome.Err;
}

}  // namespace test_support
