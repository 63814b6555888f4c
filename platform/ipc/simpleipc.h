// Simple messaging between the processes of one user: a server, known by its
// id, receives text messages from clients that connect to it.
//
// The transport is the same for every program that speaks it (see
// docs/debugger-link.md):
// - A server is a Unix stream socket in the user's IPC folder (IPCFolder),
//   named after its id (IPCSocketFile).  The folder is made with mode 0700
//   and checked before every use (ForceIPCFolder).
// - A message is a frame: its length in bytes as 4 bytes, little-endian, then
//   its text (UTF-8).  A frame that announces more than IPCMaxFrame bytes
//   closes the connection that sent it.
// - Every connection is checked with the kernel's peer credentials: the
//   server closes a client of another user before reading anything from it,
//   and a client refuses a server of another user.
//
// No thread: the sockets are sources of GLib's default main context, so
// messages arrive through the application's loop, on the main thread.
#pragma once

#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/classes/classes.h"

VP_EXCEPTION(EIPCError, Exception)

namespace IpcMsg {
inline constexpr const char* SFolderCreate = "Cannot create the IPC folder %s: %s";
// The folder, then one of the reasons below.
inline constexpr const char* SFolderUnsafe = "The IPC folder %s is unsafe: %s";
inline constexpr const char* SFolderIsLink = "it is a symbolic link";
inline constexpr const char* SFolderNotDir = "it is not a folder";
inline constexpr const char* SFolderOwner = "it belongs to another user";
inline constexpr const char* SFolderMode = "its mode is %s, not 0700";
inline constexpr const char* SFolderTooLong = "The IPC folder %s is too long for a socket name";
inline constexpr const char* SEmptyServerID = "The IPC server ID is empty";
// Server ID, socket file, the system's reason.
inline constexpr const char* SServerNotActive = "Server with ID %s is not active (socket %s: %s)";
inline constexpr const char* SServerForeign = "Server with ID %s belongs to another user (socket %s)";
inline constexpr const char* SServerStart = "Cannot start the server with ID %s (socket %s: %s)";
}  // namespace IpcMsg

// The longest frame text a connection accepts: 1 MiB.
inline constexpr std::size_t IPCMaxFrame = 1u << 20;

// The user's IPC folder, ending in "/": "$XDG_RUNTIME_DIR/varnel/" when that
// variable names a folder (absolute path) owned by the current user, else
// "/tmp/varnel-<uid>/".
AnsiString IPCFolder();
// Makes AFolder when it is missing (mode 0700), then checks it without
// following links: a folder, not a symbolic link, owned by the current user,
// mode exactly 0700.  Raises EIPCError naming the folder and the fault.
void ForceIPCFolder(const AnsiString& AFolder);
// The socket file of a server id in AFolder (which ends in "/"): the id's
// bytes, those other than ASCII letters, digits, "." "_" "-" (and a "." that
// begins the name) written as "%XX" in upper-case hexadecimal.  When the
// path would be longer than a socket name can be (107 bytes), the name is
// the SHA-256 of the id in lower-case hexadecimal instead.  Raises EIPCError
// for an empty id and for a folder too long even for that.
AnsiString IPCSocketFile(const AnsiString& AFolder, const AnsiString& AServerID);

// The frame of one message.
AnsiString IPCFrame(std::string_view AText);

// Cuts received bytes into frames.
class TIPCFrameReader {
 public:
  // Adds received bytes.  False when a frame announces more than IPCMaxFrame
  // bytes: the stream cannot go on (the whole frames before it can still be
  // taken).
  bool Feed(std::string_view AData);
  // Takes the text of the next whole frame; false when none is complete.
  bool Next(AnsiString& AText);

 private:
  AnsiString FBuffer;
  // Where the next frame begins in FBuffer; the part before it is consumed.
  std::size_t FStart = 0;
  // Where the header scan of Feed goes on.
  std::size_t FChecked = 0;
};

// A server: listens on its socket file, accepts the connections of clients
// of the same user and queues the messages they send.
class TSimpleIPCServer : public TComponent {
  VP_CLASS(TSimpleIPCServer, TComponent)
 public:
  explicit TSimpleIPCServer(TComponent* AOwner);
  void BeforeDestruction() override;

  // Makes the socket file of ServerID in the checked IPC folder and serves it
  // from the loop.  Raises EIPCError.
  void StartServer();
  // Closes every connection (without OnDisconnect) and removes the socket
  // file; the queued messages are dropped.
  void StopServer();
  bool Active() const { return FListener >= 0; }
  // The socket file while active.
  const AnsiString& SocketFile() const { return FSocketFile; }
  // Connections of the own user that are open.
  Integer ConnectionCount() const { return static_cast<Integer>(FConnections.size()); }

  // Takes the oldest queued message into StringMessage and fires OnMessage;
  // false when no message waits.
  bool ReadMessage();
  const AnsiString& StringMessage() const { return FMessage; }

  AnsiString ServerID;
  // A message was queued (once per message).
  TNotifyEvent OnMessageQueued;
  // ReadMessage took a message.
  TNotifyEvent OnMessage;
  // A connection of the own user ended: its peer closed it, it failed, or it
  // sent a frame over the limit.
  TNotifyEvent OnDisconnect;

 private:
  struct TConnection;
  friend struct TServerSources;
  void AcceptConnections();
  // Serves a connection that the loop reports ready; false when it is
  // closed.
  bool ServeConnection(TConnection* AConnection);
  void CloseConnection(TConnection* AConnection);
  void ReleaseClosed();

  int FListener = -1;
  unsigned FListenSource = 0;
  AnsiString FSocketFile;
  std::vector<std::unique_ptr<TConnection>> FConnections;
  // Closed connections whose callbacks may still be running; freed once no
  // callback of this server is.
  std::vector<std::unique_ptr<TConnection>> FClosed;
  Integer FServing = 0;
  std::deque<AnsiString> FQueue;
  AnsiString FMessage;
};

// A client: one connection to the server of ServerID.
class TSimpleIPCClient : public TComponent {
  VP_CLASS(TSimpleIPCClient, TComponent)
 public:
  explicit TSimpleIPCClient(TComponent* AOwner);
  void BeforeDestruction() override;

  // Connects to the server's socket in the checked IPC folder.  Raises
  // EIPCError: an unsafe folder, no server, a server of another user.
  void Connect();
  void Disconnect();
  bool Active() const { return FSocket >= 0; }
  // The socket file tried by the last Connect.
  const AnsiString& SocketFile() const { return FSocketFile; }
  // Sends one message (blocking while the server does not read).  False
  // when the connection is gone; it is closed then.
  bool SendStringMessage(std::string_view AText);

  AnsiString ServerID;
  // The loop saw the server end the connection (it is closed then).
  TNotifyEvent OnDisconnect;

 private:
  friend struct TServerSources;
  // The loop reports the socket ready: false when the connection ended.
  bool ServeSocket();

  int FSocket = -1;
  unsigned FSource = 0;
  AnsiString FSocketFile;
};
