#include "platform/ipc/simpleipc.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <glib-unix.h>
#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/app/application.h"
#include "platform/rtl/syserrors.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(EIPCError)
VP_IMPLEMENT_CLASS(TSimpleIPCServer)
VP_IMPLEMENT_CLASS(TSimpleIPCClient)

namespace {

// The longest path a socket address holds (without its terminating zero).
constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

AnsiString WithoutTrailingSlash(const AnsiString& AFolder) {
  AnsiString path = AFolder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

[[noreturn]] void RaiseUnsafeFolder(const AnsiString& AFolder, const AnsiString& AReason) {
  RaiseNew<EIPCError>(Format(IpcMsg::SFolderUnsafe, {AFolder, AReason}));
}

bool PeerIsOwnUser(int AFd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(AFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::geteuid();
}

bool SocketAddress(const AnsiString& APath, sockaddr_un& AAddress) {
  if (APath.size() > kMaxSocketPath) return false;
  std::memset(&AAddress, 0, sizeof AAddress);
  AAddress.sun_family = AF_UNIX;
  std::memcpy(AAddress.sun_path, APath.data(), APath.size());
  return true;
}

// Runs a callback of the loop: no exception may cross into GLib.
template <class F>
gboolean Guarded(F AServe) {
  try {
    return AServe() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  } catch (...) {
    HandleApplicationException();
    return G_SOURCE_CONTINUE;
  }
}

}  // namespace

// --- Folder and names ----------------------------------------------------------------------

AnsiString IPCFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    struct stat info {};
    if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
      return WithoutTrailingSlash(runtime) + (std::strcmp(runtime, "/") == 0 ? "varnel/" : "/varnel/");
  }
  return "/tmp/varnel-" + UIntToStr(::geteuid()) + "/";
}

void ForceIPCFolder(const AnsiString& AFolder) {
  const AnsiString path = WithoutTrailingSlash(AFolder);
  if (::mkdir(path.c_str(), 0700) == 0) {
    // The mask of the process may have taken bits away.
    ::chmod(path.c_str(), 0700);
  } else if (errno != EEXIST) {
    const int error = errno;
    RaiseNew<EIPCError>(Format(IpcMsg::SFolderCreate, {path, SysErrorMessage(error)}));
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    const int error = errno;
    RaiseNew<EIPCError>(Format(IpcMsg::SFolderCreate, {path, SysErrorMessage(error)}));
  }
  if (S_ISLNK(info.st_mode)) RaiseUnsafeFolder(path, IpcMsg::SFolderIsLink);
  if (!S_ISDIR(info.st_mode)) RaiseUnsafeFolder(path, IpcMsg::SFolderNotDir);
  if (info.st_uid != ::geteuid()) RaiseUnsafeFolder(path, IpcMsg::SFolderOwner);
  const unsigned mode = info.st_mode & 07777;
  if (mode != 0700) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", mode);
    RaiseUnsafeFolder(path, Format(IpcMsg::SFolderMode, {AnsiString(octal)}));
  }
}

AnsiString IPCSocketFile(const AnsiString& AFolder, const AnsiString& AServerID) {
  if (AServerID.empty()) RaiseNew<EIPCError>(IpcMsg::SEmptyServerID);
  static const char* const hex = "0123456789ABCDEF";
  AnsiString name;
  for (std::size_t i = 0; i < AServerID.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(AServerID[i]);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || (c == '.' && i > 0);
    if (plain) {
      name += static_cast<char>(c);
    } else {
      name += '%';
      name += hex[c >> 4];
      name += hex[c & 15];
    }
  }
  if (AFolder.size() + name.size() <= kMaxSocketPath) return AFolder + name;
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(AServerID.data()),
                                              AServerID.size());
  const AnsiString path = AFolder + digest;
  g_free(digest);
  if (path.size() > kMaxSocketPath) RaiseNew<EIPCError>(Format(IpcMsg::SFolderTooLong, {AFolder}));
  return path;
}

// --- Frames -----------------------------------------------------------------------------------

AnsiString IPCFrame(std::string_view AText) {
  const auto size = static_cast<std::uint32_t>(AText.size());
  AnsiString frame(4, '\0');
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  frame.append(AText);
  return frame;
}

namespace {
std::uint32_t FrameLength(const AnsiString& ABuffer, std::size_t AAt) {
  std::uint32_t size = 0;
  for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(ABuffer[AAt + i]);
  return size;
}
}  // namespace

bool TIPCFrameReader::Feed(std::string_view AData) {
  FBuffer.append(AData);
  while (FBuffer.size() - FChecked >= 4) {
    const std::uint32_t size = FrameLength(FBuffer, FChecked);
    if (size > IPCMaxFrame) return false;
    if (FBuffer.size() - FChecked - 4 < size) break;
    FChecked += 4 + size;
  }
  return true;
}

bool TIPCFrameReader::Next(AnsiString& AText) {
  if (FStart == FChecked) {
    // Nothing whole is left: drop what was consumed.
    FBuffer.erase(0, FStart);
    FChecked -= FStart;
    FStart = 0;
    return false;
  }
  const std::uint32_t size = FrameLength(FBuffer, FStart);
  AText.assign(FBuffer, FStart + 4, size);
  FStart += 4 + size;
  return true;
}

// --- Server -----------------------------------------------------------------------------------

struct TSimpleIPCServer::TConnection {
  int Socket = -1;
  unsigned Source = 0;
  TIPCFrameReader Reader;
  TSimpleIPCServer* Server = nullptr;
};

// The loop's callbacks.
struct TServerSources {
  static gboolean Listener(gint, GIOCondition, gpointer AData) {
    auto* server = static_cast<TSimpleIPCServer*>(AData);
    return Guarded([server] {
      server->AcceptConnections();
      return true;
    });
  }
  static gboolean Connection(gint, GIOCondition, gpointer AData) {
    auto* connection = static_cast<TSimpleIPCServer::TConnection*>(AData);
    return Guarded([connection] { return connection->Server->ServeConnection(connection); });
  }
  static gboolean Client(gint, GIOCondition, gpointer AData) {
    auto* client = static_cast<TSimpleIPCClient*>(AData);
    return Guarded([client] { return client->ServeSocket(); });
  }
};

TSimpleIPCServer::TSimpleIPCServer(TComponent* AOwner) : TComponent(AOwner) {}

void TSimpleIPCServer::BeforeDestruction() {
  StopServer();
  FClosed.clear();
  inherited::BeforeDestruction();
}

void TSimpleIPCServer::StartServer() {
  if (Active()) return;
  const AnsiString folder = IPCFolder();
  ForceIPCFolder(folder);
  const AnsiString file = IPCSocketFile(folder, ServerID);
  sockaddr_un address{};
  SocketAddress(file, address);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0) {
    const int error = errno;
    if (listener >= 0) ::close(listener);
    RaiseNew<EIPCError>(Format(IpcMsg::SServerStart, {ServerID, file, SysErrorMessage(error)}));
  }
  FListener = listener;
  FSocketFile = file;
  FListenSource = g_unix_fd_add(FListener, G_IO_IN, &TServerSources::Listener, this);
}

void TSimpleIPCServer::StopServer() {
  while (!FConnections.empty()) CloseConnection(FConnections.back().get());
  FQueue.clear();
  if (!Active()) return;
  g_source_remove(FListenSource);
  FListenSource = 0;
  ::close(FListener);
  FListener = -1;
  ::unlink(FSocketFile.c_str());
  FSocketFile.clear();
}

void TSimpleIPCServer::AcceptConnections() {
  while (Active()) {
    const int socket = ::accept4(FListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // A client of another user is closed before anything it sent is read.
    if (!PeerIsOwnUser(socket)) {
      ::close(socket);
      continue;
    }
    auto connection = std::make_unique<TConnection>();
    connection->Socket = socket;
    connection->Server = this;
    connection->Source = g_unix_fd_add(socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                       &TServerSources::Connection, connection.get());
    FConnections.push_back(std::move(connection));
  }
}

bool TSimpleIPCServer::ServeConnection(TConnection* AConnection) {
  struct TServing {
    TSimpleIPCServer* S;
    explicit TServing(TSimpleIPCServer* AServer) : S(AServer) { ++S->FServing; }
    ~TServing() {
      if (--S->FServing == 0) S->ReleaseClosed();
    }
  } serving(this);
  char buffer[65536];
  ssize_t received;
  do {
    received = ::recv(AConnection->Socket, buffer, sizeof buffer, MSG_DONTWAIT);
  } while (received < 0 && errno == EINTR);
  if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  // The frames that came whole before a frame over the limit still count.
  const bool goesOn =
      received > 0 && AConnection->Reader.Feed(std::string_view(buffer, static_cast<std::size_t>(received)));
  AnsiString text;
  while (AConnection->Socket >= 0 && AConnection->Reader.Next(text)) {
    FQueue.push_back(std::move(text));
    if (OnMessageQueued) OnMessageQueued(this);
  }
  // A handler may have closed the connection (StopServer).
  if (AConnection->Socket < 0) return false;
  if (goesOn) return true;
  CloseConnection(AConnection);
  if (OnDisconnect) OnDisconnect(this);
  return false;
}

void TSimpleIPCServer::CloseConnection(TConnection* AConnection) {
  for (auto it = FConnections.begin(); it != FConnections.end(); ++it) {
    if (it->get() != AConnection) continue;
    g_source_remove(AConnection->Source);
    ::close(AConnection->Socket);
    AConnection->Socket = -1;
    FClosed.push_back(std::move(*it));
    FConnections.erase(it);
    break;
  }
  if (FServing == 0) ReleaseClosed();
}

void TSimpleIPCServer::ReleaseClosed() { FClosed.clear(); }

bool TSimpleIPCServer::ReadMessage() {
  if (FQueue.empty()) return false;
  FMessage = std::move(FQueue.front());
  FQueue.pop_front();
  if (OnMessage) OnMessage(this);
  return true;
}

// --- Client -----------------------------------------------------------------------------------

TSimpleIPCClient::TSimpleIPCClient(TComponent* AOwner) : TComponent(AOwner) {}

void TSimpleIPCClient::BeforeDestruction() {
  Disconnect();
  inherited::BeforeDestruction();
}

void TSimpleIPCClient::Connect() {
  if (Active()) return;
  const AnsiString folder = IPCFolder();
  ForceIPCFolder(folder);
  FSocketFile = IPCSocketFile(folder, ServerID);
  sockaddr_un address{};
  SocketAddress(FSocketFile, address);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0 || ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    if (socket >= 0) ::close(socket);
    RaiseNew<EIPCError>(Format(IpcMsg::SServerNotActive, {ServerID, FSocketFile, SysErrorMessage(error)}));
  }
  if (!PeerIsOwnUser(socket)) {
    ::close(socket);
    RaiseNew<EIPCError>(Format(IpcMsg::SServerForeign, {ServerID, FSocketFile}));
  }
  FSocket = socket;
  // The server sends nothing; the watch sees it end the connection.
  FSource = g_unix_fd_add(FSocket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &TServerSources::Client,
                          this);
}

void TSimpleIPCClient::Disconnect() {
  if (!Active()) return;
  g_source_remove(FSource);
  FSource = 0;
  ::close(FSocket);
  FSocket = -1;
}

bool TSimpleIPCClient::SendStringMessage(std::string_view AText) {
  if (!Active()) return false;
  const AnsiString frame = IPCFrame(AText);
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = ::send(FSocket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      Disconnect();
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool TSimpleIPCClient::ServeSocket() {
  char buffer[4096];
  ssize_t received;
  do {
    received = ::recv(FSocket, buffer, sizeof buffer, MSG_DONTWAIT);
  } while (received < 0 && errno == EINTR);
  // Whatever the server sends is not for us.
  if (received > 0 || (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) return true;
  Disconnect();
  if (OnDisconnect) OnDisconnect(this);
  return false;
}
