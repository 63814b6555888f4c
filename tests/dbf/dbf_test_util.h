// Helpers shared by the DBF tests: a temporary folder, file bytes, lock
// probes, running the command-line driver and outside programs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/streams.h"
#include "platform/rtl/types.h"

class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& AName) const { return FPath + "/" + AName; }

 private:
  std::string FPath;
};

std::string ReadFileBytes(const std::string& AFileName);
void WriteFileBytes(const std::string& AFileName, const std::string& ABytes);

// True when the byte range of the file is locked by another open (checked
// through a fresh descriptor of our own).
bool RangeLockedElsewhere(const std::string& AFileName, Int64 AOffset, Int64 ALength);

// Runs a shell command; its standard output, and the exit status in AStatus.
std::string RunCommand(const std::string& ACommand, int* AStatus = nullptr);
// The command-line driver of the tests.
std::string DbfTool();
// Runs the driver with these arguments, expects exit status 0 and gives its
// standard output.
std::string RunDbfTool(const std::vector<std::string>& AArgs);
// Runs a program with these arguments (no shell); its standard output, and
// its exit status in AStatus.
std::string RunProgram(const std::vector<std::string>& AArgs, int* AStatus = nullptr);
bool HaveProgram(const std::string& AName);
bool HavePythonModule(const std::string& AModule);
std::string ShellQuote(const std::string& S);

// A child process with pipes to its standard input and output.
class TChildProcess {
 public:
  explicit TChildProcess(const std::vector<std::string>& AArgs);
  ~TChildProcess();
  // The next line of its output (without the newline); empty at the end.
  std::string ReadLine();
  // Everything it writes until it ends.
  std::string ReadAll();
  // Closes its input and waits; its exit status (-1 after a signal).
  int Finish();
  // Sends the signal to the child.
  void Kill(int ASignal);
  // Whether it has ended (without waiting).
  bool Ended();

 private:
  int FPid = -1;
  int FStatus = -1;
  int FIn = -1;
  int FOut = -1;
  std::string FPending;
};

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
