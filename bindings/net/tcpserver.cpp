#include "bindings/net/tcpserver.h"

#include "platform/net/ownedpart.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

VP_IMPLEMENT_CLASS(TTCPThread)
VP_IMPLEMENT_CLASS_PUBLISHED(TTCPSockServer)
VP_IMPLEMENT_CLASS_PUBLISHED(TSimpleTCPThread)

namespace {

void SleepMs(Integer AMilliseconds) {
  if (AMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds));
}

// The longest a connection thread waits on its socket before it looks at
// the socket again: one closed on the main thread while the thread waits
// wakes it (TBlockSocket::CloseSocket), but only when the close comes
// after the wait began.
constexpr Integer kWaitSlice = 1000;

// Waits up to AMilliseconds for the system socket AHandle to become
// readable (data, the peer's close, a shutdown): true when it is.
bool WaitReadable(Integer AHandle, Integer AMilliseconds) {
  pollfd p{AHandle, POLLIN, 0};
  int n;
  do n = ::poll(&p, 1, AMilliseconds);
  while (n < 0 && errno == EINTR);
  return n > 0;
}

// The socket is gone on this side (closed, or never had one).
bool Closed(TTCPBlockSocket* ASocket) { return ASocket->Socket() == INVALID_SOCKET; }

// The peer has closed the connection: the system socket is readable with
// nothing to read (counted below any TLS layer, where part of a record
// waits without anything to read yet).
bool PeerClosed(TTCPBlockSocket* ASocket) {
  return WaitReadable(ASocket->Socket(), 0) && ASocket->TBlockSocket::WaitingData() == 0;
}

// The pause after a failed accept: it doubles while accepts keep failing,
// from 10 ms to a second.
Integer AcceptBackoff(Integer AFailuresInARow) {
  return 10 << std::min<Integer>(AFailuresInARow - 1, 6);
}

// Binds and listens as the servers do; an exception with the socket's
// reason when the address cannot be had.
void BindAndListen(TTCPBlockSocket* ASocket, const AnsiString& AAddress, const AnsiString& APort) {
  ASocket->CreateSocket();
  ASocket->Bind(AAddress, APort);
  if (ASocket->LastError() != 0) RaiseNew<Exception>(ASocket->LastErrorDesc());
  ASocket->Listen();
}

}  // namespace

void TThreadPause::Sleep(const TThread& AThread, Integer AMilliseconds) {
  if (AMilliseconds <= 0) return;
  std::unique_lock lock(FLock);
  FWake.wait_for(lock, std::chrono::milliseconds(AMilliseconds), [&] { return AThread.Terminated(); });
}

void TThreadPause::Wake() {
  const std::lock_guard lock(FLock);
  FWake.notify_all();
}

void TSocketStatusRelay::StatusHook(TObject* Sender, THookSocketReason Reason, const AnsiString& Value) {
  StatusReason = Reason;
  StatusValue = Value;
  StatusSender = Sender;
  if (OnStatus) OnStatus(StatusSender, StatusReason, StatusValue);
}

// --- TTCPThread -----------------------------------------------------------------------------------

TTCPThread::TTCPThread(Integer AHandle, TTCPSockServer* AServer)
    : FSocket(OwnedPart(new TTCPBlockSocket())), FServer(AServer) {
  SetOwnedElsewhere(true);
  // The handlers run on the main thread: a connection's own thread needs
  // little stack, and small stacks are made and freed faster.
  SetStackSize(512 * 1024);
  FSocket->SetSocket(AHandle);
}

void TTCPThread::BeforeDestruction() {
  Terminate();
  // WaitFor also runs what the thread left for the main thread.
  if (!Suspended() && !FreeOnTerminate) WaitFor();
  TThread::BeforeDestruction();
  if (FOwnsSocket) FreeAndNil(FSocket);
}

bool TTCPThread::WaitForData() {
  for (;;) {
    Integer handle;
    {
      const std::lock_guard lock(FWaitLock);
      if (Terminated()) return false;
      // Closed on this side: Execute sees it and ends.
      if (Closed(FSocket)) return true;
      handle = FSocket->Socket();
      FWaiting = true;
    }
    const bool readable = WaitReadable(handle, kWaitSlice);
    {
      const std::lock_guard lock(FWaitLock);
      FWaiting = false;
    }
    if (Terminated()) return false;
    if (readable) return true;
  }
}

void TTCPThread::TerminatedSet() {
  FPause.Wake();
  const std::lock_guard lock(FWaitLock);
  if (FWaiting && !Closed(FSocket)) ::shutdown(FSocket->Socket(), SHUT_RD);
}

void TTCPThread::Execute() {
  // Set while LineBuffer holds bytes and the last call took some: requests
  // that came in one packet with the last one (a client that pipelines)
  // wait there, not in the system socket.
  bool buffered = false;
  // A socket closed on this side (by a handler, or by the script elsewhere)
  // ends the connection: nothing can come on it any more.
  while (!Terminated() && !Closed(FSocket)) {
    if (buffered || FSocket->WaitingData() > 0) {
      const Int64 received = FSocket->RecvCounter();
      const std::size_t before = FSocket->LineBuffer().size();
      if (OnReciveData) OnReciveData(FSocket, this);
      const bool read = FSocket->RecvCounter() != received;
      const bool took = read || FSocket->LineBuffer().size() < before;
      buffered = took && !FSocket->LineBuffer().empty();
      // The next request is served at once; a handler that took nothing
      // is called again after SleepInterval, not in a busy loop.
      if (!took) FPause.Sleep(*this, SleepInterval);
    } else if (PeerClosed(FSocket)) {
      // What the handler left in LineBuffer still gets calls while they
      // take something, then the thread ends.
      while (!Terminated() && OnReciveData && !FSocket->LineBuffer().empty()) {
        const std::size_t before = FSocket->LineBuffer().size();
        OnReciveData(FSocket, this);
        if (FSocket->LineBuffer().size() >= before) break;
      }
      break;
    } else if (!WaitForData()) {
      // Idle: the thread sleeps in the system until data or the peer's
      // close arrives, or it is terminated.
      break;
    }
  }
}

void TTCPThread::Detach() {
  FServer = nullptr;
  FreeOnTerminate = true;
}

void TTCPThread::ReleaseSocket() {
  if (!FOwnsSocket) return;
  TTCPBlockSocket* socket = FSocket;
  if (FServer) {
    FSocket = FServer->ClosedSocket();
    FOwnsSocket = false;
  }
  socket->CloseSocket();
  if (FServer) socket->Free();
}

void TTCPThread::DoTerminate() {
  // The script may read the socket on the main thread: it is freed there,
  // after OnTerminate (which may still use it).  Without OnTerminate the
  // connection is closed here and the main thread is not waited for.
  try {
    if (OnTerminate) {
      Synchronize([this] {
        try {
          OnTerminate(this);
        } catch (...) {
          ReleaseSocket();
          throw;
        }
        ReleaseSocket();
      });
    } else {
      FSocket->CloseSocket();
      Queue([this] { ReleaseSocket(); });
    }
  } catch (...) {
    if (FServer) FServer->ThreadEnded(this);
    throw;
  }
  if (FServer) FServer->ThreadEnded(this);
}

// --- TTCPSockServer -------------------------------------------------------------------------------

TTCPSockServer::TTCPSockServer()
    : FSocket(OwnedPart(new TTCPBlockSocket())),
      FClosedSocket(OwnedPart(new TTCPBlockSocket())),
      FThreadList(OwnedPart(new TList())) {
  Address = FSocket->LocalName();
}

void TTCPSockServer::Publish(TPublisher& P) {
  P.Field("Port", &TTCPSockServer::Port);
  P.Field("Address", &TTCPSockServer::Address);
  P.Field("SleepInterval", &TTCPSockServer::SleepInterval);
  P.Field("OnReciveData", &TTCPSockServer::OnReciveData);
  P.Field("OnNewTCPThread", &TTCPSockServer::OnNewTCPThread);
  P.Property("OnStatus", &TTCPSockServer::GetOnStatus, &TTCPSockServer::SetOnStatus);
  P.Field("ThreadSockStatus", &TTCPSockServer::ThreadSockStatus);
  P.Field("OnTerminate", &TTCPSockServer::OnTerminate);
}

void TTCPSockServer::BeforeDestruction() {
  // The server first, so that nothing is accepted or listed any more; its
  // waiting also runs the list changes it left for the main thread.
  Terminate();
  // Freed by its own OnNewTCPThread or OnTerminate, the server's thread
  // waits for that handler: it ends after it without the object.
  const bool fromItsHandler = WaitsForMainThreadCall(this);
  if (!Suspended() && !FreeOnTerminate && !fromItsHandler) WaitFor();
  TThread::BeforeDestruction();
  if (fromItsHandler) ReleaseEnded();
  while (FThreadList->Count() > 0) {
    auto* thread = static_cast<TTCPThread*>(FThreadList->Last());
    FThreadList->Delete(FThreadList->Count() - 1);
    thread->Terminate();
    // A thread never started starts now, so that it can end.
    if (thread->Suspended()) thread->Start();
    if (TThread::WaitsForMainThreadCall(thread)) {
      // The server is freed by this connection's own handler (or its
      // OnTerminate), which the thread waits for: it cannot end before
      // the handler returns.  It goes on without the server, closes its
      // socket and frees itself when it ends.
      thread->Detach();
      continue;
    }
    thread->WaitFor();
    thread->Free();
  }
  FreeAndNil(FThreadList);
  FreeAndNil(FSocket);
  FreeAndNil(FClosedSocket);
}

void TTCPSockServer::ThreadEnded(TTCPThread* AThread) {
  const std::lock_guard lock(FEndedMutex);
  FEnded.push_back(AThread);
}

void TTCPSockServer::ReleaseEnded() {
  std::vector<TTCPThread*> ended;
  {
    const std::lock_guard lock(FEndedMutex);
    ended.swap(FEnded);
  }
  for (TTCPThread* thread : ended) thread->ReleaseSystemThread();
}

void TTCPSockServer::Execute() {
  if (OnStatus) FSocket->OnStatus = Hook();
  BindAndListen(FSocket, Address, Port);
  Integer failuresInARow = 0;
  do {
    ReleaseEnded();
    // A listening socket the script closed takes no more connections.
    if (Closed(FSocket)) break;
    if (!FSocket->CanRead(100)) continue;
    const Integer handle = FSocket->Accept();
    if (handle == INVALID_SOCKET) {
      // Nothing to serve (the descriptors ran out, the client went): the
      // connection waits in the queue while the server pauses.
      ++FAcceptFailures;
      ++failuresInARow;
      const Int64 until = TickCount64() + AcceptBackoff(failuresInARow);
      while (!Terminated() && TickCount64() < until) SleepMs(10);
      continue;
    }
    failuresInARow = 0;
    auto* thread = new TTCPThread(handle, this);
    thread->SleepInterval = SleepInterval;
    if (OnReciveData) thread->OnReciveData = OnReciveData;
    if (OnTerminate) thread->OnTerminate = OnTerminate;
    if (OnStatus && ThreadSockStatus) {
      thread->OnStatus = OnStatus;
      thread->Socket()->OnStatus = thread->Hook();
    }
    // The list changes on the main thread, where scripts read it; the
    // server waits for that only when a handler wants to see the thread.
    if (OnNewTCPThread) {
      Synchronize([this, thread] { FThreadList->Add(thread); });
      OnNewTCPThread(thread);
      // The handler freed the server (and with it the connection).
      if (ObjectGone()) return;
    } else {
      Queue([this, thread] { FThreadList->Add(thread); });
    }
    thread->Start();
  } while (!Terminated());
  ReleaseEnded();
}

// --- TSimpleTCPThread -----------------------------------------------------------------------------

TSimpleTCPThread::TSimpleTCPThread() : FSocket(OwnedPart(new TTCPBlockSocket())) {}

void TSimpleTCPThread::Publish(TPublisher& P) {
  P.Property("Socket", &TSimpleTCPThread::Socket, nullptr);
  P.Field("Address", &TSimpleTCPThread::Address);
  P.Field("Port", &TSimpleTCPThread::Port);
  P.Field("SleepInterval", &TSimpleTCPThread::SleepInterval);
  P.Field("OnReciveData", &TSimpleTCPThread::OnReciveData);
  P.Property("OnStatus", &TSimpleTCPThread::GetOnStatus, &TSimpleTCPThread::SetOnStatus);
}

void TSimpleTCPThread::BeforeDestruction() {
  Terminate();
  // Freed by its own OnReciveData (or a status report of the connection
  // that handler makes), the thread waits for that handler: it ends after
  // it without the object, and the connection, which the handler may still
  // use, reports to nothing.  The connection is read only while the
  // thread waits.
  const bool fromItsHandler = WaitsForMainThreadCall(this) && FClient;
  if (fromItsHandler) FClient->OnStatus = nullptr;
  if (!Suspended() && !Finished() && !fromItsHandler) WaitFor();
  TThread::BeforeDestruction();
  FSocket->CloseSocket();
  FreeAndNil(FSocket);
}

void TSimpleTCPThread::Execute() {
  if (OnStatus) FSocket->OnStatus = Hook();
  BindAndListen(FSocket, Address, Port);
  do {
    if (Closed(FSocket)) break;
    if (!FSocket->CanRead(100)) continue;
    TOwned<TTCPBlockSocket> client = MakeOwned<TTCPBlockSocket>();
    if (OnStatus) client->OnStatus = Hook();
    client->SetSocket(FSocket->Accept());
    client->GetSins();
    // One chance: data within two seconds gets one handler call.
    if (client->CanRead(2000)) {
      FClient = client.get();
      try {
        if (OnReciveData) OnReciveData(FClient);
      } catch (...) {
        FClient = nullptr;
        throw;
      }
      // The handler freed the server: the connection goes with this
      // frame, and nothing of the object is touched.
      if (ObjectGone()) return;
      FClient = nullptr;
    }
    client->CloseSocket();
    FPause.Sleep(*this, SleepInterval);
  } while (!Terminated());
}
