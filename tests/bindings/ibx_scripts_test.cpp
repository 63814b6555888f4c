// IBX scripts: scripts/ibx/NAME.pas run against a Firebird server that its
// test (Each/IbxScripts.Firebird/NAME) starts on 127.0.0.1 (in a folder of
// its own, where it creates its databases through the server) and print
// NAME.out.  The scripts find the server in the unit ibxconfig, which the
// test writes beside them.
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/sql_servers.h"
#include "tests/support/test_servers.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using namespace sql_servers;

const fs::path kIbxScripts = fs::path(TestDir()) / "bindings" / "scripts" / "ibx";

// The configuration unit: where databases go (a remote name prefix and the
// folder), the login, and a port nobody listens on.
std::string ConfigUnit(const TFirebird& AServer, const std::string& AFolder, int ADeadPort) {
  auto text = [](const std::string& AName, const std::string& AValue) {
    return "  " + AName + " = '" + AValue + "';\n";
  };
  return "unit ibxconfig;\ninterface\nconst\n" + text("IbxServer", "127.0.0.1/" + std::to_string(AServer.Port()) + ":") +
         text("IbxFolder", AFolder) + text("IbxUser", "SYSDBA") + text("IbxPassword", "secret") +
         text("IbxDeadServer", "127.0.0.1/" + std::to_string(ADeadPort) + ":") + "implementation\nend.\n";
}

std::vector<std::string> Scripts() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kIbxScripts))
    if (entry.path().extension() == ".pas" && entry.path().stem() != "ibxhelpers")
      names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One test for each script (ctest runs them side by side), each with a
// server of its own.
class IbxScripts : public ::testing::TestWithParam<std::string> {};

TEST_P(IbxScripts, Firebird) {
  const std::string& name = GetParam();
  TFirebird server;
  ASSERT_TRUE(server.Running());
  const int deadPort = test_servers::FreePort();
  TTempDir run;
  // The server writes the databases: the folder is its own.
  const std::string folder = server.Folder() + name + "/";
  fs::create_directories(folder);
  for (const std::string& file : {name + ".pas", std::string("ibxhelpers.pas")})
    fs::copy_file(kIbxScripts / file, run.Path() + file, fs::copy_options::overwrite_existing);
  WriteFileBytes(run.Path() + "ibxconfig.pas", ConfigUnit(server, folder, deadPort));
  std::map<std::string, std::string> env = server.Env();
  // The sanitizer runtime of g++ 12 takes a block of dynamic thread-local
  // storage that happens to start 16 bytes into a page for one with the
  // header of glibc before 2.25 and reads a length from before it: the
  // leak checker's tracer then walks a range that is not there and dies
  // with signal 11 at exit (the delimited-file script met it every run).
  // The client library's thread-local blocks are dynamic, so the scripts
  // run with that interception off and the leak check on.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":intercept_tls_get_addr=0";
  const TOutcome outcome = RunProcess({std::string(BinDir()) + "/vprun", run.Path() + name + ".pas"}, env);
  EXPECT_EQ(outcome.ExitCode, 0) << outcome.Err;
  const std::string expected = (kIbxScripts / (name + ".out")).string();
  if (std::getenv("VARNEL_ACCEPT_OUTPUT")) WriteFileBytes(expected, outcome.Out);
  EXPECT_EQ(outcome.Out, ReadFileBytes(expected)) << outcome.Err;
  // No password in anything the script printed.
  EXPECT_EQ(outcome.Out.find("secret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Each, IbxScripts, ::testing::ValuesIn(Scripts()),
                         [](const ::testing::TestParamInfo<std::string>& AInfo) { return AInfo.param; });

}  // namespace
