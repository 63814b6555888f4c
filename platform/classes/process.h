// The platform's child-process component (TProcess) and its pipe streams,
// over the spawning layer (platform/rtl/spawn.h).
//
// Executable is searched on PATH and gets Parameters unchanged (no shell);
// without an Executable, CommandLine is split by the platform's rules.  An
// empty Environment is the current one.  With poWaitOnExit, Execute returns
// when the child has ended; with poUsePipes too, the child's input is
// closed first (nothing could write to it) and its output is read into the
// pipe streams while waiting, so a child that writes more than a pipe holds
// cannot block.  The pipe streams belong to the process object.
#pragma once

#include "platform/classes/classes.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/rtl/rtti.h"
#include "platform/rtl/spawn.h"

VP_ENUM(TProcessOption, poRunSuspended, poWaitOnExit, poUsePipes, poStderrToOutPut, poNoConsole, poNewConsole,
        poDefaultErrorMode, poNewProcessGroup, poDebugProcess, poDebugOnlyThisProcess, poDetached, poPassInput,
        poRunIdle)
using TProcessOptions = TSet<TProcessOption>;
VP_SET_TYPE(TProcessOptions, TProcessOption)
VP_ENUM(TShowWindowOptions, swoNone, swoHIDE, swoMaximize, swoMinimize, swoRestore, swoShow, swoShowDefault,
        swoShowMaximized, swoShowMinimized, swoshowMinNOActive, swoShowNA, swoShowNoActivate, swoShowNormal)
VP_ENUM(TStartupOption, suoUseShowWindow, suoUseSize, suoUsePosition, suoUseCountChars, suoUseFillAttribute)
using TStartupOptions = TSet<TStartupOption>;
VP_SET_TYPE(TStartupOptions, TStartupOption)
VP_ENUM(TProcessPriority, ppHigh, ppIdle, ppNormal, ppRealTime, ppBelowNormal, ppAboveNormal)

// The pipe from a child's output: what was read while waiting for the
// child comes first, then the pipe.  It cannot seek or be written.
class TInputPipeStream : public THandleStream {
  VP_CLASS(TInputPipeStream, THandleStream)
 public:
  explicit TInputPipeStream(THandle AHandle) : THandleStream(AHandle) {}
  ~TInputPipeStream() override;
  Int64 Read(void* ABuffer, Int64 ACount) override;
  Int64 Write(const void* ABuffer, Int64 ACount) override;
  Int64 Seek(Int64 AOffset, TSeekOrigin AOrigin) override;
  using TStream::Seek;
  // Bytes that can be read now without waiting.
  LongWord NumBytesAvailable() const;
  // Takes what was read for it while the child ran.
  void Keep(AnsiString AData) { FKept += std::move(AData); }

 private:
  AnsiString FKept;
  std::size_t FKeptAt = 0;
  Int64 FPosition = 0;
};

// The pipe to a child's input.  It cannot seek or be read.
class TOutputPipeStream : public THandleStream {
  VP_CLASS(TOutputPipeStream, THandleStream)
 public:
  explicit TOutputPipeStream(THandle AHandle) : THandleStream(AHandle) {}
  ~TOutputPipeStream() override;
  Int64 Read(void* ABuffer, Int64 ACount) override;
  Int64 Seek(Int64 AOffset, TSeekOrigin AOrigin) override;
  using TStream::Seek;
};

class TProcess : public TComponent {
  VP_CLASS(TProcess, TComponent)
 public:
  explicit TProcess(TComponent* AOwner);
  static void Publish(TPublisher& P);
  // Closes the pipes; a child still running goes to the reaper.
  void BeforeDestruction() override;

  // Starts the child (EProcess when it cannot).
  void Execute();
  void CloseInput();
  void CloseOutput();
  void CloseStderr();
  // Continue and stop the child (SIGCONT, SIGSTOP); 0 when done, -1 when
  // not.
  Integer Resume();
  Integer Suspend();
  // Ends the child (SIGTERM, then SIGKILL when it lingers); true when it
  // is gone.
  bool Terminate(Integer AExitCode);
  // Waits for the child's end; false when there is no child.
  bool WaitOnExit();

  // The child's process identifier (0 before Execute).
  THandle Handle() const { return FPid; }
  Integer ProcessID() const { return FPid; }
  TOutputPipeStream* Input() const { return FInput; }
  TInputPipeStream* Output() const { return FOutput; }
  TInputPipeStream* Stderr() const { return FStderr; }
  // The child's exit code, or minus the signal that ended it.
  Integer ExitStatus();
  bool Running();
  bool InheritHandles = true;

  // Published settings.
  LongWord PipeBufferSize = 1024;
  AnsiString ApplicationName;
  AnsiString CommandLine;
  AnsiString Executable;
  TStrings* Parameters() const { return FParameters; }
  void SetParameters(TStrings* AValue) { FParameters->Assign(AValue); }
  AnsiString ConsoleTitle;
  AnsiString CurrentDirectory;
  AnsiString Desktop;
  TStrings* Environment() const { return FEnvironment; }
  void SetEnvironment(TStrings* AValue) { FEnvironment->Assign(AValue); }
  TProcessOptions Options;
  TProcessPriority Priority = ppNormal;
  TStartupOptions StartupOptions;
  TShowWindowOptions ShowWindow = swoNone;
  LongWord WindowColumns = 0;
  LongWord WindowHeight = 0;
  LongWord WindowLeft = 0;
  LongWord WindowRows = 0;
  LongWord WindowTop = 0;
  LongWord WindowWidth = 0;
  LongWord FillAttribute = 0;
  AnsiString XTermProgram;
  bool Active() { return Running(); }
  void SetActive(bool AValue);

 private:
  // Collects the child's status once it has ended.
  void Collect(Integer AStatus);
  TStringList* FParameters;
  TStringList* FEnvironment;
  TOutputPipeStream* FInput = nullptr;
  TInputPipeStream* FOutput = nullptr;
  TInputPipeStream* FStderr = nullptr;
  pid_t FPid = 0;
  bool FEnded = false;
  Integer FExitStatus = 0;
};
