#include "bindings/net/tcpserver.h"

#include "platform/net/ownedpart.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// Binds and listens as the servers do, on the server's thread; an
// exception with the socket's reason when the address cannot be had.
// False when a status report on the way freed the server: the caller
// returns at once.  The address and port are copies, taken before any
// report.
bool BindAndListen(TTCPBlockSocket* ASocket, const AnsiString AAddress, const AnsiString APort) {
  ASocket->CreateSocket();
  if (TThread::ObjectGone()) return false;
  ASocket->Bind(AAddress, APort);
  if (TThread::ObjectGone()) return false;
  if (ASocket->LastError() != 0) RaiseNew<Exception>(ASocket->LastErrorDesc());
  ASocket->Listen();
  return !TThread::ObjectGone();
}

// The server's share of its listening socket (TSharedSocket).  The last
// share to go on a server's thread is the thread's, when a handler freed
// the server: the socket, closed and silent since (a report the thread
// made meanwhile may have opened it again), is freed there, as the simple
// server frees its connections.  The thread, detached, posts nothing to
// the main thread any more, which may be ending.
TSharedSocket ShareSocket(TTCPBlockSocket* ASocket) {
  return TSharedSocket(ASocket, [](TTCPBlockSocket* S) {
    S->OnStatus = nullptr;
    S->Free();
  });
}

// On the main thread, while the server's thread waits inside a call of its
// listening socket for a handler that frees the server: nothing reports to
// the server any more, and the socket is closed now (the port is free when
// Free returns).
void CloseUnderItsThread(TTCPBlockSocket* ASocket) {
  ASocket->OnStatus = nullptr;
  ASocket->CloseSocket();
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
  // The handler gets the report's own values, not the fields: it may free
  // the object that holds them.
  if (OnStatus) OnStatus(Sender, Reason, Value);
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
      FListener(ShareSocket(FSocket)),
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
  // Freed by its own OnNewTCPThread or OnTerminate, or by a status report
  // of its listening socket raised on its thread (HR_Accept...), the
  // server's thread waits for that handler: it ends after it without the
  // object, on its own share of the socket.
  const bool fromItsHandler = WaitsForMainThreadCall(this);
  if (fromItsHandler) CloseUnderItsThread(FSocket);
  if (!Suspended() && !FreeOnTerminate && !fromItsHandler) WaitFor();
  TThread::BeforeDestruction();
  if (fromItsHandler) ReleaseEnded();
  while (!FThreads.empty()) {
    TTCPThread* thread = FThreads.back();
    FThreads.pop_back();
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
  FSocket = nullptr;
  FListener.reset();
  FreeAndNil(FClosedSocket);
}

void TTCPSockServer::AddThread(TTCPThread* AThread) {
  FThreads.push_back(AThread);
  FThreadList->Add(AThread);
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
  // Every status report of the listening socket may free the server (the
  // thread then returns at once, on its share of the socket).
  const TSharedSocket listener = FListener;
  TTCPBlockSocket* socket = listener.get();
  if (OnStatus) socket->OnStatus = Hook();
  if (!BindAndListen(socket, Address, Port)) return;
  Integer failuresInARow = 0;
  do {
    ReleaseEnded();
    // A listening socket the script closed takes no more connections.
    if (Closed(socket)) break;
    const bool readable = socket->CanRead(100);
    if (ObjectGone()) return;
    if (!readable) continue;
    const Integer handle = socket->Accept();
    if (ObjectGone()) {
      if (handle != INVALID_SOCKET) ::close(handle);
      return;
    }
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
      Synchronize([this, thread] { AddThread(thread); });
      OnNewTCPThread(thread);
      // The handler freed the server (and with it the connection).
      if (ObjectGone()) return;
    } else {
      Queue([this, thread] { AddThread(thread); });
    }
    thread->Start();
  } while (!Terminated());
  ReleaseEnded();
}

// --- TSimpleTCPThread -----------------------------------------------------------------------------

TSimpleTCPThread::TSimpleTCPThread() : FSocket(OwnedPart(new TTCPBlockSocket())), FListener(ShareSocket(FSocket)) {}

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
  // Freed by its own OnReciveData, or by a status report of the listening
  // socket or of the connection raised on its thread (HR_Accept,
  // HR_CanRead...), the thread waits for that handler: it ends after it
  // without the object, on its own share of the listening socket, and the
  // connection, which the handler may still use, reports to nothing.  The
  // connection is read only while the thread waits.
  const bool fromItsHandler = WaitsForMainThreadCall(this);
  if (fromItsHandler) {
    CloseUnderItsThread(FSocket);
    if (FClient) FClient->OnStatus = nullptr;
  }
  if (!Suspended() && !Finished() && !fromItsHandler) WaitFor();
  TThread::BeforeDestruction();
  FSocket->CloseSocket();
  FSocket = nullptr;
  FListener.reset();
}

void TSimpleTCPThread::Execute() {
  // Every status report may free the server (the thread then returns at
  // once, on its share of the listening socket).
  const TSharedSocket listener = FListener;
  TTCPBlockSocket* socket = listener.get();
  if (OnStatus) socket->OnStatus = Hook();
  if (!BindAndListen(socket, Address, Port)) return;
  do {
    if (Closed(socket)) break;
    const bool readable = socket->CanRead(100);
    if (ObjectGone()) return;
    if (!readable) continue;
    // The connection is the thread's: a handler's Free of it (of ASocket,
    // or of the Sender of a report) is refused, as that of a connection
    // thread's socket, since the thread uses it after the handler returns
    // and inside the call that raised the report.
    TOwned<TTCPBlockSocket> client(OwnedPart(new TTCPBlockSocket()));
    if (OnStatus) client->OnStatus = Hook();
    // From here the handlers may free the server through the connection's
    // reports too: FClient lets that silence them.  The connection goes
    // with this frame.
    FClient = client.get();
    try {
      if (!ServeOne(socket, client.get())) return;
    } catch (...) {
      if (!ObjectGone()) FClient = nullptr;
      throw;
    }
    FClient = nullptr;
    FPause.Sleep(*this, SleepInterval);
  } while (!Terminated());
}

bool TSimpleTCPThread::ServeOne(TTCPBlockSocket* AListener, TTCPBlockSocket* AClient) {
  const Integer handle = AListener->Accept();
  if (ObjectGone()) {
    if (handle != INVALID_SOCKET) ::close(handle);
    return false;
  }
  AClient->SetSocket(handle);
  if (ObjectGone()) return false;
  AClient->GetSins();
  // One chance: data within two seconds gets one handler call.
  const bool data = AClient->CanRead(2000);
  if (ObjectGone()) return false;
  if (data && OnReciveData) {
    OnReciveData(AClient);
    // The handler freed the server: nothing of the object is touched.
    if (ObjectGone()) return false;
  }
  AClient->CloseSocket();
  return !ObjectGone();
}
