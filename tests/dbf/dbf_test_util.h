// Helpers of the DBF tests: lock probes, the command-line driver, a failing
// stream; with the shared ones of tests/support (temporary folders, file
// bytes, outside programs).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/streams.h"
#include "platform/rtl/types.h"
#include "tests/support/process.h"

using test_support::HavePythonModule;
using test_support::HaveProgram;
using test_support::ReadFileBytes;
using test_support::RunCommand;
using test_support::RunProgram;
using test_support::ShellQuote;
using test_support::TChildProcess;
using test_support::TTempDir;
using test_support::WriteFileBytes;

// True when the byte range of the file is locked by another open (checked
// through a fresh descriptor of our own).
bool RangeLockedElsewhere(const std::string& AFileName, Int64 AOffset, Int64 ALength);

// The command-line driver of the tests.
std::string DbfTool();
// The folder of the helper scripts the tests run (ending in "/").
extern const std::string kDbfScripts;
// Runs the driver with these arguments; its standard output, and in AStatus
// its exit status.
std::string DbfToolOutput(const std::vector<std::string>& AArgs, int* AStatus = nullptr);
// Runs the driver with these arguments, expects exit status 0 and gives its
// standard output.
std::string RunDbfTool(const std::vector<std::string>& AArgs);
// Runs the driver in the folder, stopped after a minute; its standard output
// and error together, and in AStatus its exit status (124 when it had to be
// stopped).
// ALeakCheck false: without the leak check at the end of the run (where a
// test's own process checks the same engine work for leaks).
std::string RunDbfToolIn(const std::string& ADir, const std::vector<std::string>& AArgs, int* AStatus,
                         bool ALeakCheck = true);

// The same command in this process (no process start, no time limit), run
// in the folder: for tests that run the driver hundreds of times.  Not
// while another thread of the test works with relative file names.
std::string RunDbfToolHere(const std::string& ADir, const std::vector<std::string>& AArgs, int* AStatus);

// A memory stream whose n-th write (from 1) writes nothing; 0 never fails.
class TFailingStream : public TMemoryStream {
 public:
  explicit TFailingStream(int AFailAt) : FFailAt(AFailAt) {}
  Int64 Write(const void* ABuffer, Int64 ACount) override;
  int Writes() const { return FWrites; }
  void FailAt(int AWrite) { FFailAt = AWrite; FWrites = 0; }

 private:
  int FFailAt;
  int FWrites = 0;
};
