// The TCP servers of scripts: TTCPSockServer (one TTCPThread per accepted
// connection) and TSimpleTCPThread (one connection at a time, one handler
// call each).
//
// Script code never runs on these threads: a handler that is a script
// procedure is reached through its adapter, which hands the call to the
// main thread and waits (an exception of the handler comes back to the
// worker and ends it).  ThreadList changes on the main thread only, so a
// script reading it never races the server thread.
//
// A connection thread ends when its peer has closed the connection and no
// data waits, or when its socket is closed on this side (a handler's
// CloseSocket, after a time-out or a line past MaxLineLength, or the
// script's elsewhere) (Finished, OnTerminate); it stays in ThreadList until
// the server is freed.  Terminate ends every thread at once, whatever its
// handlers did to the sockets, so freeing a server returns.  When it ends, after OnTerminate, its socket is closed
// and freed on the main thread, and its Socket answers the server's closed
// socket from then on: a loop over ThreadList that writes to every
// connection goes on (such writes fail, as on any closed socket).  The
// server releases the system threads of ended connections as it goes, so
// a server that has served many connections holds only their objects.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/classes/lists.h"
#include "platform/classes/threads.h"
#include "platform/net/blcksock.h"

class TTCPThread;
class TTCPSockServer;

using TOnReciveSockData = TMethodPtr<void(TTCPBlockSocket* ASocket, TTCPThread* AThread)>;
VP_METHOD_TYPE(TOnReciveSockData, {"ASocket", "TTCPBlockSocket", {pfAddress}},
               {"AThread", "TTCPThread", {pfAddress}})
using TOnNewTCPThread = TMethodPtr<void(TTCPThread* AThread)>;
VP_METHOD_TYPE(TOnNewTCPThread, {"AThread", "TTCPThread", {pfAddress}})
using TOnReciveData = TMethodPtr<void(TTCPBlockSocket* ASocket)>;
VP_METHOD_TYPE(TOnReciveData, {"ASocket", "TTCPBlockSocket", {pfAddress}})

// The status fields and the hook the three classes share.
class TSocketStatusRelay {
 public:
  THookSocketStatus OnStatus;
  TObject* StatusSender = nullptr;
  THookSocketReason StatusReason = HR_ResolvingBegin;
  AnsiString StatusValue;
  // Installed on sockets: records the report, then hands it to OnStatus.
  void StatusHook(TObject* Sender, THookSocketReason Reason, const AnsiString& Value);
  THookSocketStatus Hook() { return MakeMethod<&TSocketStatusRelay::StatusHook>(this); }
};

// A server's listening socket, shared by the server object and its running
// thread.  A status report of the socket that the thread raises runs a
// handler on the main thread while the thread waits inside the socket's
// call (Accept, CanRead, Bind): a handler that frees the server closes the
// socket, and the thread, which cannot end before the handler returns,
// finishes that call on its own share and ends without the object.  The
// last share frees the socket.
using TSharedSocket = std::shared_ptr<TTCPBlockSocket>;

// A pause of a thread that Terminate cuts short (Wake, from TerminatedSet).
class TThreadPause {
 public:
  // Sleeps up to AMilliseconds, less when AThread is terminated.
  void Sleep(const TThread& AThread, Integer AMilliseconds);
  void Wake();

 private:
  std::mutex FLock;
  std::condition_variable FWake;
};

class TTCPThread : public TThread, public TSocketStatusRelay {
  VP_CLASS(TTCPThread, TThread)
 public:
  // Serves the accepted connection AHandle; made suspended.  AServer (may
  // be nil) lends its closed socket and releases the ended thread.
  explicit TTCPThread(Integer AHandle, TTCPSockServer* AServer = nullptr);
  void BeforeDestruction() override;

  TTCPBlockSocket* Socket() const { return FSocket; }
  Integer SleepInterval = 10;
  TOnReciveSockData OnReciveData;

 protected:
  void Execute() override;
  void DoTerminate() override;
  // Wakes the thread's wait on its socket.
  void TerminatedSet() override;

 private:
  friend class TTCPSockServer;
  // On the main thread, while the thread waits for a handler the main
  // thread runs: the connection leaves its server, which is being freed
  // (the handler may still answer), and the thread, terminated, frees
  // itself when it ends.
  void Detach();
  // On the main thread: closes and frees the connection's socket.
  void ReleaseSocket();
  // Waits until the socket is readable (data, the peer's close, its close
  // on this side) or the thread is terminated: false when it is.
  bool WaitForData();
  TTCPBlockSocket* FSocket;
  TTCPSockServer* FServer;
  bool FOwnsSocket = true;
  // FWaiting: the thread waits on its socket, which Terminate then shuts
  // for reading to wake it (the socket is open while it waits).
  std::mutex FWaitLock;
  bool FWaiting = false;
  TThreadPause FPause;
};

class TTCPSockServer : public TThread, public TSocketStatusRelay {
  VP_CLASS(TTCPSockServer, TThread)
 public:
  TTCPSockServer();
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  TTCPBlockSocket* Socket() const { return FSocket; }
  TList* ThreadList() const { return FThreadList; }
  THookSocketStatus GetOnStatus() const { return OnStatus; }
  void SetOnStatus(THookSocketStatus AValue) { OnStatus = AValue; }
  // The socket ended connections answer: never opened.
  TTCPBlockSocket* ClosedSocket() const { return FClosedSocket; }
  // Accepts that failed (the descriptor limit reached...): each is counted
  // and the server waits a while before it accepts again.
  Integer AcceptFailures() const { return FAcceptFailures; }

  AnsiString Port;
  AnsiString Address;
  Integer SleepInterval = 10;
  TOnReciveSockData OnReciveData;
  TOnNewTCPThread OnNewTCPThread;
  bool ThreadSockStatus = true;

 protected:
  void Execute() override;

 private:
  friend class TTCPThread;
  // A connection thread has ended: its system thread is released on the
  // server's thread.
  void ThreadEnded(TTCPThread* AThread);
  void ReleaseEnded();

  TTCPBlockSocket* FSocket;
  // The object's share of FSocket.
  TSharedSocket FListener;
  TTCPBlockSocket* FClosedSocket;
  TList* FThreadList;
  // The connection threads, as the server made them: ThreadList is the
  // scripts' to read (and to change), this is what the server frees.
  // Changed on the main thread only.
  std::vector<TTCPThread*> FThreads;
  // On the main thread: the new connection joins both lists.
  void AddThread(TTCPThread* AThread);
  std::atomic<Integer> FAcceptFailures{0};
  std::mutex FEndedMutex;
  std::vector<TTCPThread*> FEnded;
};

class TSimpleTCPThread : public TThread, public TSocketStatusRelay {
  VP_CLASS(TSimpleTCPThread, TThread)
 public:
  TSimpleTCPThread();
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  TTCPBlockSocket* Socket() const { return FSocket; }
  // The connection being served, from its accept to its close.
  TTCPBlockSocket* Client() const { return FClient; }
  THookSocketStatus GetOnStatus() const { return OnStatus; }
  void SetOnStatus(THookSocketStatus AValue) { OnStatus = AValue; }

  AnsiString Address;
  AnsiString Port;
  Integer SleepInterval = 10;
  TOnReciveData OnReciveData;

 protected:
  void Execute() override;
  void TerminatedSet() override { FPause.Wake(); }

 private:
  // Accepts a connection on AListener into AClient and serves it: false
  // when a handler freed the server meanwhile.
  bool ServeOne(TTCPBlockSocket* AListener, TTCPBlockSocket* AClient);
  TTCPBlockSocket* FSocket;
  // The object's share of FSocket.
  TSharedSocket FListener;
  TTCPBlockSocket* FClient = nullptr;
  TThreadPause FPause;
};
