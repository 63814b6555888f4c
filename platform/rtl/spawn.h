// Child processes: the one spawning layer of the platform (posix_spawn),
// under TProcess and the routines that run programs.
//
// A program is started directly, never through a shell: its arguments
// reach it unchanged.  A child whose end nobody waits for (its owner went,
// or it was detached) is handed to the reaper, which collects it from the
// main loop; there is no process-wide SIGCHLD handler, so other code's
// children are never taken away.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

VP_EXCEPTION(EProcess, Exception)

// The program and arguments of a command line, split by the platform's
// rules: words are separated by blanks, tabs and line ends; a word may hold
// blanks inside '...' or "..." (the quotes stay, unless they enclose the
// whole word); empty words are dropped.
std::vector<AnsiString> SplitCommandLine(std::string_view ACommandLine);

// The file a program name stands for: a name with a "/" as it is, another
// one searched on PATH; empty when there is none that can be executed.
AnsiString FindExecutable(std::string_view AName);

struct TSpawnOptions {
  // A path, or a name searched on PATH.
  AnsiString Executable;
  // The arguments after the program's own name.
  std::vector<AnsiString> Arguments;
  // Empty: the current one.
  AnsiString CurrentDirectory;
  // NAME=VALUE entries; empty: the current environment.
  std::vector<AnsiString> Environment;
  // Pipes to the child's standard input, output and error output; without
  // a pipe the child shares the parent's.
  bool PipeInput = false;
  bool PipeOutput = false;
  bool PipeError = false;
  // The error output goes where the output goes.
  bool ErrorToOutput = false;
  bool NewProcessGroup = false;
  // A session of its own (no controlling terminal).
  bool NewSession = false;
};

// A started child and the parent's ends of its pipes (-1: none).  The
// descriptors are closed on exec in other children.
struct TSpawnedChild {
  pid_t Pid = -1;
  int Input = -1;
  int Output = -1;
  int Error = -1;
};

// Starts the child.  Raises EProcess 'Executable not found: "NAME"' when
// the program is not there, EProcess with the system's reason when it
// cannot be started.
TSpawnedChild SpawnChild(const TSpawnOptions& AOptions);

// How a child ended: its exit code, or minus the signal that ended it.
Integer ChildStatus(int AWaitStatus);
// Waits for the child's end; its status as ChildStatus gives it.
Integer WaitForChild(pid_t APid);
// Whether the child has ended (its status in AStatus), without waiting.
bool TryWaitChild(pid_t APid, Integer& AStatus);

// Reads the child's output and error output (each into its string, or
// dropped for nil) until it ends and they are drained, so that a child that
// writes more than a pipe holds cannot block; closes both descriptors and
// returns the child's status.
Integer DrainUntilExit(TSpawnedChild& AChild, AnsiString* AOutput, AnsiString* AError);

// A child nobody will wait for: the reaper collects it.
void AbandonChild(pid_t APid);
// Collects the abandoned children that have ended; true while some are
// still running.
bool ReapAbandonedChildren();
// Called when a child is abandoned, so that the main loop calls
// ReapAbandonedChildren from time to time (the application object sets
// it).
void SetReapRequest(void (*ARequest)());
