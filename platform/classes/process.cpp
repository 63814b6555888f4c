/*
 * Runs a child process and gives the caller streams for its input, output and error pipes. Execute
 * gathers the settings into spawn options, starts the child and wraps the pipe ends it gets back.
 * From then on FPid and FEnded decide what is allowed: waiting, signalling and status calls act
 * only on a child that was started and is not yet marked as ended. Running, Terminate and
 * WaitOnExit can each find the end of the child, and all record it through Collect. Output read
 * during a wait is handed to the input streams, which serve it before reading the pipe again.
 */
#include "platform/classes/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

VP_IMPLEMENT_CLASS(TInputPipeStream)
VP_IMPLEMENT_CLASS(TOutputPipeStream)
VP_IMPLEMENT_CLASS_PUBLISHED(TProcess)

namespace {
// Being noreturn, this lets the Int64 methods below end in a call to it without a return
// statement.
[[noreturn]] void RaisePipeError(const char* AWhat) { RaiseNew<EStreamError>(AWhat); }
}  // namespace

// --- Pipe streams ------------------------------------------------------------------------

TInputPipeStream::~TInputPipeStream() {
  if (FHandle >= 0) ::close(FHandle);
}

Int64 TInputPipeStream::Read(void* ABuffer, Int64 ACount) {
  if (ACount <= 0) return 0;
  auto* out = static_cast<char*>(ABuffer);
  Int64 done = 0;
  if (FKeptAt < FKept.size()) {
    // With 10 bytes kept, FKeptAt at 4 and ACount at 20, n is 6 and the pipe may supply up to 14
    // more.
    const auto n = static_cast<std::size_t>(std::min<Int64>(ACount, static_cast<Int64>(FKept.size() - FKeptAt)));
    std::memcpy(out, FKept.data() + FKeptAt, n);
    FKeptAt += n;
    done = static_cast<Int64>(n);
    // Once all kept bytes are served, the buffer and its index must be reset together, since the
    // unread count is size minus FKeptAt.
    if (FKeptAt == FKept.size()) {
      FKept.clear();
      FKeptAt = 0;
    }
  }
  if (done < ACount && FHandle >= 0) {
    // What the pipe has now, or (when nothing was kept) what it gives next.
    if (done > 0) {
      pollfd p{FHandle, POLLIN, 0};
      // A zero timeout makes this a test, not a wait: a caller who already has kept bytes must not
      // block for more. A closed writing end also counts as ready, and the read then returns 0.
      if (::poll(&p, 1, 0) <= 0) {
        FPosition += done;
        return done;
      }
    }
    ssize_t n;
    // A signal can interrupt the read before any data arrives, so EINTR means try again.
    do n = ::read(FHandle, out + done, static_cast<std::size_t>(ACount - done));
    while (n < 0 && errno == EINTR);
    if (n > 0) done += n;
  }
  FPosition += done;
  return done;
}

Int64 TInputPipeStream::Write(const void*, Int64) { RaisePipeError("Cannot write to an input pipe"); }

Int64 TInputPipeStream::Seek(Int64 AOffset, TSeekOrigin AOrigin) {
  // Only the position may be asked for.
  if (AOffset == 0 && AOrigin == soCurrent) return FPosition;
  RaisePipeError("Cannot seek on a pipe");
}

LongWord TInputPipeStream::NumBytesAvailable() const {
  int pending = 0;
  if (FHandle >= 0 && ::ioctl(FHandle, FIONREAD, &pending) != 0) pending = 0;
  return static_cast<LongWord>(FKept.size() - FKeptAt) + static_cast<LongWord>(pending);
}

TOutputPipeStream::~TOutputPipeStream() {
  if (FHandle >= 0) ::close(FHandle);
}

Int64 TOutputPipeStream::Read(void*, Int64) { RaisePipeError("Cannot read from an output pipe"); }

Int64 TOutputPipeStream::Seek(Int64, TSeekOrigin) { RaisePipeError("Cannot seek on a pipe"); }

// --- TProcess -------------------------------------------------------------------------------

TProcess::TProcess(TComponent* AOwner)
    : TComponent(AOwner), FParameters(new TStringList()), FEnvironment(new TStringList()) {
  // Both lists belong to this object and are freed in BeforeDestruction.
  FParameters->SetOwnedElsewhere(true);
  FEnvironment->SetOwnedElsewhere(true);
}

void TProcess::Publish(TPublisher& P) {
  P.UnitName("Process");
  P.Field("PipeBufferSize", &TProcess::PipeBufferSize).Default(1024);
  P.Property("Active", &TProcess::Active, &TProcess::SetActive);
  P.Field("ApplicationName", &TProcess::ApplicationName);
  P.Field("CommandLine", &TProcess::CommandLine);
  P.Field("Executable", &TProcess::Executable);
  P.Property("Parameters", &TProcess::Parameters, &TProcess::SetParameters);
  P.Field("ConsoleTitle", &TProcess::ConsoleTitle);
  P.Field("CurrentDirectory", &TProcess::CurrentDirectory);
  P.Field("Desktop", &TProcess::Desktop);
  P.Property("Environment", &TProcess::Environment, &TProcess::SetEnvironment);
  P.Field("Options", &TProcess::Options);
  P.Field("Priority", &TProcess::Priority).Default(ppNormal);
  P.Field("StartupOptions", &TProcess::StartupOptions);
  P.Property("Running", &TProcess::Running, nullptr);
  P.Field("ShowWindow", &TProcess::ShowWindow).Default(swoNone);
  P.Field("WindowColumns", &TProcess::WindowColumns);
  P.Field("WindowHeight", &TProcess::WindowHeight);
  P.Field("WindowLeft", &TProcess::WindowLeft);
  P.Field("WindowRows", &TProcess::WindowRows);
  P.Field("WindowTop", &TProcess::WindowTop);
  P.Field("WindowWidth", &TProcess::WindowWidth);
  P.Field("FillAttribute", &TProcess::FillAttribute);
  P.Field("XTermProgram", &TProcess::XTermProgram);
}

void TProcess::BeforeDestruction() {
  CloseInput();
  CloseOutput();
  CloseStderr();
  // An ended child has already been collected or abandoned, so only a live one is handed over.
  if (FPid > 0 && !FEnded) AbandonChild(FPid);
  FPid = 0;
  FreeAndNil(FParameters);
  FreeAndNil(FEnvironment);
  TComponent::BeforeDestruction();
}

void TProcess::SetActive(bool AValue) {
  if (AValue && !Running())
    Execute();
  else if (!AValue && Running())
    Terminate(0);
}

void TProcess::Execute() {
  // A child still running from before is left to the reaper.
  if (FPid > 0 && !FEnded) AbandonChild(FPid);
  // This deletes the streams of the previous run, so pointers obtained earlier from Input, Output
  // or Stderr must not be used after Execute.
  CloseInput();
  CloseOutput();
  CloseStderr();
  TSpawnOptions options;
  if (!Executable.empty()) {
    options.Executable = Executable;
    for (Integer i = 0; i < FParameters->Count(); ++i) options.Arguments.push_back(FParameters->Strings(i));
  } else {
    // Here the first word becomes the program and the rest its arguments: the words ls, -l give
    // Executable ls and one argument, -l. Parameters is not consulted on this path.
    std::vector<AnsiString> words = SplitCommandLine(CommandLine.empty() ? ApplicationName : CommandLine);
    if (words.empty()) RaiseNew<EProcess>("No executable specified");
    options.Executable = words.front();
    options.Arguments.assign(words.begin() + 1, words.end());
  }
  options.CurrentDirectory = CurrentDirectory;
  for (Integer i = 0; i < FEnvironment->Count(); ++i) options.Environment.push_back(FEnvironment->Strings(i));
  const bool pipes = Options.Contains(poUsePipes);
  options.PipeInput = pipes;
  options.PipeOutput = pipes;
  options.PipeError = pipes;
  options.ErrorToOutput = Options.Contains(poStderrToOutPut);
  options.NewProcessGroup = Options.Contains(poNewProcessGroup);
  options.NewSession = Options.Contains(poDetached);
  TSpawnedChild child = SpawnChild(options);
  FPid = child.Pid;
  FEnded = false;
  FExitStatus = 0;
  // The directions are the parent's: the child's input is a stream we write, its output and error
  // are streams we read. A negative handle means no pipe, and the pointer stays null.
  if (child.Input >= 0) FInput = new TOutputPipeStream(child.Input);
  if (child.Output >= 0) FOutput = new TInputPipeStream(child.Output);
  if (child.Error >= 0) FStderr = new TInputPipeStream(child.Error);
  for (TObject* pipe : {static_cast<TObject*>(FInput), static_cast<TObject*>(FOutput), static_cast<TObject*>(FStderr)})
    if (pipe) pipe->SetOwnedElsewhere(true);
  // Ordinary processes may only lower their priority.
  if (Priority == ppIdle || Priority == ppBelowNormal)
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(FPid), Priority == ppIdle ? 19 : 10);
  if (Options.Contains(poRunSuspended)) ::kill(FPid, SIGSTOP);
  // A detached child that nobody waits for is marked as ended at once. Running then gives false,
  // ExitStatus stays 0, and Terminate, Suspend and Resume refuse to act, although FPid still holds
  // its identifier.
  if (Options.Contains(poDetached) && !Options.Contains(poWaitOnExit)) {
    AbandonChild(FPid);
    FEnded = true;
  }
  // Waiting comes last because it needs FPid and the streams set above.
  if (Options.Contains(poWaitOnExit)) WaitOnExit();
}

void TProcess::CloseInput() { FreeAndNil(FInput); }
void TProcess::CloseOutput() { FreeAndNil(FOutput); }
void TProcess::CloseStderr() { FreeAndNil(FStderr); }

Integer TProcess::Resume() { return FPid > 0 && !FEnded && ::kill(FPid, SIGCONT) == 0 ? 0 : -1; }

Integer TProcess::Suspend() { return FPid > 0 && !FEnded && ::kill(FPid, SIGSTOP) == 0 ? 0 : -1; }

void TProcess::Collect(Integer AStatus) {
  FEnded = true;
  FExitStatus = AStatus;
}

bool TProcess::Terminate(Integer) {
  // A stopped child would not act on SIGTERM until continued, hence the SIGCONT first.
  if (FPid <= 0 || FEnded) return false;
  ::kill(FPid, SIGCONT);
  if (::kill(FPid, SIGTERM) != 0) return false;
  Integer status;
  // Polls 20 times with 10 ms pauses, so the child has about 200 ms to end by itself before
  // SIGKILL.
  for (int i = 0; i < 20; ++i) {
    if (TryWaitChild(FPid, status)) {
      Collect(status);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(FPid, SIGKILL);
  // SIGKILL cannot be caught or ignored, so this blocking wait is for the child's death and also
  // collects its status.
  Collect(WaitForChild(FPid));
  return true;
}

bool TProcess::WaitOnExit() {
  if (FPid <= 0) return false;
  if (FEnded) return true;
  // With no output to read, a plain wait is enough. Otherwise the pipes must be drained during the
  // wait, or a child filling one would block and never exit.
  if (!FOutput && !FStderr) {
    Collect(WaitForChild(FPid));
    return true;
  }
  // Nothing can write to the child while we wait: its input ends here.
  CloseInput();
  TSpawnedChild child;
  child.Pid = FPid;
  AnsiString output, error;
  // The pipes are read here; their streams keep what was read.
  child.Output = FOutput ? ::dup(FOutput->Handle()) : -1;
  child.Error = FStderr ? ::dup(FStderr->Handle()) : -1;
  const Integer status = DrainUntilExit(child, FOutput ? &output : nullptr, FStderr ? &error : nullptr);
  // Keep appends, so bytes kept earlier and not yet read stay ahead of these.
  if (FOutput) FOutput->Keep(std::move(output));
  if (FStderr) FStderr->Keep(std::move(error));
  Collect(status);
  return true;
}

Integer TProcess::ExitStatus() {
  // Called for its side effect: it collects the status if the child has just ended. While the
  // child still runs, the result is 0.
  Running();
  return FExitStatus;
}

bool TProcess::Running() {
  if (FPid <= 0 || FEnded) return false;
  Integer status;
  // A successful try takes the status from the system, which gives it only once, so it must be
  // stored by Collect right away.
  if (!TryWaitChild(FPid, status)) return true;
  Collect(status);
  return false;
}
