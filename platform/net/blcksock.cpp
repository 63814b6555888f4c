#include "platform/net/blcksock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/net/answers.h"
#include "platform/net/ownedpart.h"
#include "platform/net/synacode.h"
#include "platform/rtl/syserrors.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TCustomSSL)
VP_IMPLEMENT_CLASS(TSSLNone)
VP_IMPLEMENT_CLASS(TSynaOption)
VP_IMPLEMENT_CLASS(ESynapseError)
VP_IMPLEMENT_CLASS_PUBLISHED(TBlockSocket)
VP_IMPLEMENT_CLASS_PUBLISHED(TSocksBlockSocket)
VP_IMPLEMENT_CLASS_PUBLISHED(TTCPBlockSocket)
VP_IMPLEMENT_CLASS(TDgramBlockSocket)
VP_IMPLEMENT_CLASS(TUDPBlockSocket)
VP_IMPLEMENT_CLASS(TICMPBlockSocket)
VP_IMPLEMENT_CLASS(TRAWBlockSocket)
VP_IMPLEMENT_CLASS(TPGMMessageBlockSocket)
VP_IMPLEMENT_CLASS(TPGMStreamBlockSocket)
VP_IMPLEMENT_CLASS_PUBLISHED(TSynaClient)

namespace {

const TTypeInfo* SenderHookType(const char* AName) {
  return vp_detail::NewMethodTypeInfo(AName, {{"Sender", "TObject", {pfAddress}}}, nullptr);
}


AnsiString AddrToIP(const sockaddr_storage& ASin) {
  char host[NI_MAXHOST] = {};
  const socklen_t len = ASin.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (ASin.ss_family != AF_INET && ASin.ss_family != AF_INET6) return "0.0.0.0";
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&ASin), len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
    return "0.0.0.0";
  return host;
}

Integer AddrToPort(const sockaddr_storage& ASin) {
  if (ASin.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(ASin).sin_port);
  if (ASin.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(ASin).sin6_port);
  return 0;
}

}  // namespace

const TTypeInfo* TypeInfoTHookCreateSocket() {
  static const TTypeInfo* const info = SenderHookType("THookCreateSocket");
  return info;
}
const TTypeInfo* TypeInfoTHookAfterConnect() {
  static const TTypeInfo* const info = SenderHookType("THookAfterConnect");
  return info;
}
const TTypeInfo* TypeInfoTHookHeartbeat() {
  static const TTypeInfo* const info = SenderHookType("THookHeartbeat");
  return info;
}

Int64 TickCount64() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return Int64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

AnsiString GetSocketErrorDesc(Integer AErrorCode) {
  switch (AErrorCode) {
    case 0:
      return "";
    case WSAHOST_NOT_FOUND:
      return "Host not found";
    case WSASYSNOTREADY:
      return "TLS connection failed";
    case WSAETIMEDOUT:
      return "Connection timed out";
    case WSAECONNRESET:
      return "Connection reset by peer";
    case WSAECONNREFUSED:
      return "Connection refused";
    case WSAEMSGSIZE:
      return "Message too long";
    case WSAEADDRINUSE:
      return "Address already in use";
    case WSAENOTSOCK:
      return "Socket operation on non-socket";
    case WSAENOTCONN:
      return "Transport endpoint is not connected";
    case WSAECONNABORTED:
      return "Software caused connection abort";
    case WSAEAFNOSUPPORT:
      return "Address family not supported by protocol";
    case 105:
      return "No buffer space available";
    default:
      return SysErrorMessage(AErrorCode);
  }
}

// --- TCustomSSL -----------------------------------------------------------------------------------

TCustomSSL::TCustomSSL(TTCPBlockSocket* AValue) : FSocket(AValue) {}

void TCustomSSL::Publish(TPublisher& P) {
  P.Field("SSLType", &TCustomSSL::SSLType);
  P.Field("KeyPassword", &TCustomSSL::KeyPassword);
  P.Field("Username", &TCustomSSL::Username);
  P.Field("Password", &TCustomSSL::Password);
  P.Field("Ciphers", &TCustomSSL::Ciphers);
  P.Field("CertificateFile", &TCustomSSL::CertificateFile);
  P.Field("PrivateKeyFile", &TCustomSSL::PrivateKeyFile);
  P.Field("Certificate", &TCustomSSL::Certificate);
  P.Field("PrivateKey", &TCustomSSL::PrivateKey);
  P.Field("PFX", &TCustomSSL::PFX);
  P.Field("PFXfile", &TCustomSSL::PFXfile);
  P.Field("TrustCertificateFile", &TCustomSSL::TrustCertificateFile);
  P.Field("TrustCertificate", &TCustomSSL::TrustCertificate);
  P.Field("CertCA", &TCustomSSL::CertCA);
  P.Field("CertCAFile", &TCustomSSL::CertCAFile);
  P.Field("VerifyCert", &TCustomSSL::VerifyCert);
  P.Field("SSHChannelType", &TCustomSSL::SSHChannelType);
  P.Field("SSHChannelArg1", &TCustomSSL::SSHChannelArg1);
  P.Field("SSHChannelArg2", &TCustomSSL::SSHChannelArg2);
  P.Field("CertComplianceLevel", &TCustomSSL::CertComplianceLevel);
  P.Field("OnVerifyCert", &TCustomSSL::OnVerifyCert);
  P.Field("SNIHost", &TCustomSSL::SNIHost);
}

void TCustomSSL::Assign(TCustomSSL* AValue) {
  if (!AValue) return;
  SSLType = AValue->SSLType;
  KeyPassword = AValue->KeyPassword;
  Username = AValue->Username;
  Password = AValue->Password;
  Ciphers = AValue->Ciphers;
  CertificateFile = AValue->CertificateFile;
  PrivateKeyFile = AValue->PrivateKeyFile;
  Certificate = AValue->Certificate;
  PrivateKey = AValue->PrivateKey;
  PFX = AValue->PFX;
  PFXfile = AValue->PFXfile;
  TrustCertificateFile = AValue->TrustCertificateFile;
  TrustCertificate = AValue->TrustCertificate;
  CertCA = AValue->CertCA;
  CertCAFile = AValue->CertCAFile;
  VerifyCert = AValue->VerifyCert;
  SSHChannelType = AValue->SSHChannelType;
  SSHChannelArg1 = AValue->SSHChannelArg1;
  SSHChannelArg2 = AValue->SSHChannelArg2;
  CertComplianceLevel = AValue->CertComplianceLevel;
  OnVerifyCert = AValue->OnVerifyCert;
  SNIHost = AValue->SNIHost;
}

void TCustomSSL::ReturnError(Integer ACode, const AnsiString& ADesc) {
  FLastError = ACode;
  FLastErrorDesc = ADesc;
}

bool TCustomSSL::Connect() {
  ReturnError(-1, "SSL/TLS support is not compiled in this layer");
  return false;
}
bool TCustomSSL::Accept() { return Connect(); }
bool TCustomSSL::Shutdown() { return true; }
bool TCustomSSL::BiShutdown() { return true; }
Integer TCustomSSL::SendBuffer(const void*, Integer, Integer) { return -1; }
Integer TCustomSSL::RecvBuffer(void*, Integer, Integer) { return -1; }

// --- TBlockSocket ----------------------------------------------------------------------------------

TBlockSocket::TBlockSocket() = default;

TBlockSocket::~TBlockSocket() {
  if (FSocket != INVALID_SOCKET) ::close(FSocket);
}

void TBlockSocket::BeforeDestruction() {
  // Nothing is reported while the object goes.
  OnStatus = nullptr;
  OnReadFilter = nullptr;
  OnCreateSocket = nullptr;
  OnHeartbeat = nullptr;
  OnMonitor = nullptr;
  CloseSocket();
}

void TBlockSocket::Publish(TPublisher& P) {
  P.Field("Tag", &TBlockSocket::Tag);
  P.Field("MaxLineLength", &TBlockSocket::MaxLineLength);
  P.Field("MaxSendBandwidth", &TBlockSocket::MaxSendBandwidth);
  P.Field("MaxRecvBandwidth", &TBlockSocket::MaxRecvBandwidth);
  P.Property("MaxBandwidth", nullptr, &TBlockSocket::SetBandwidth);
  P.Field("RaiseExcept", &TBlockSocket::RaiseExcept);
  P.Field("ConvertLineEnd", &TBlockSocket::ConvertLineEnd);
  P.Field("Family", &TBlockSocket::Family);
  P.Field("PreferIP4", &TBlockSocket::PreferIP4);
  P.Field("InterPacketTimeout", &TBlockSocket::InterPacketTimeout);
  P.Field("SendMaxChunk", &TBlockSocket::SendMaxChunk);
  P.Field("StopFlag", &TBlockSocket::StopFlag);
  P.Field("NonblockSendTimeout", &TBlockSocket::NonblockSendTimeout);
  P.Field("OnStatus", &TBlockSocket::OnStatus);
  P.Field("OnReadFilter", &TBlockSocket::OnReadFilter);
  P.Field("OnCreateSocket", &TBlockSocket::OnCreateSocket).Type(&TypeInfoTHookCreateSocket);
  P.Field("OnMonitor", &TBlockSocket::OnMonitor);
  P.Field("OnHeartbeat", &TBlockSocket::OnHeartbeat).Type(&TypeInfoTHookHeartbeat);
  P.Field("HeartbeatRate", &TBlockSocket::HeartbeatRate);
  P.Field("ConnectionTimeout", &TBlockSocket::ConnectionTimeout);
  P.Field("Owner", &TBlockSocket::Owner);
}

void TBlockSocket::DoStatus(THookSocketReason AReason, const AnsiString& AValue) {
  if (OnStatus) OnStatus(this, AReason, AValue);
}

void TBlockSocket::DoReadFilter(AnsiString& AValue) {
  if (OnReadFilter) OnReadFilter(this, AValue);
}

void TBlockSocket::DoMonitor(bool AWriting, const void* ABuffer, Integer ALength) {
  if (OnMonitor) OnMonitor(this, AWriting, ABuffer, ALength);
}

void TBlockSocket::DoCreateSocket() {
  if (OnCreateSocket) OnCreateSocket(this);
}

void TBlockSocket::DoHeartbeat() {
  if (OnHeartbeat && HeartbeatRate > 0) OnHeartbeat(this);
}

void TBlockSocket::SetError(Integer ACode, const AnsiString& ADesc) {
  FLastError = ACode;
  FLastErrorDesc = ADesc.empty() ? GetSocketErrorDesc(ACode) : ADesc;
  if (ACode != 0) DoStatus(HR_Error, IntToStr(ACode) + "," + FLastErrorDesc);
}

void TBlockSocket::ResetLastError() {
  FLastError = 0;
  FLastErrorDesc.clear();
}

Integer TBlockSocket::SockCheck(Integer ASockResult) {
  ResetLastError();
  if (ASockResult == -1) SetError(errno);
  return FLastError;
}

void TBlockSocket::ExceptCheck() {
  if (FLastError != 0 && RaiseExcept) {
    auto* e = new ESynapseError("Synapse TCP/IP Socket error " + IntToStr(FLastError) + ": " + FLastErrorDesc);
    e->ErrorCode = FLastError;
    e->ErrorMessage = FLastErrorDesc;
    Raise(e);
  }
}

void TBlockSocket::CreateFor(int AFamily) {
  if (FSocket != INVALID_SOCKET) {
    sockaddr_storage sin{};
    socklen_t len = sizeof sin;
    if (getsockname(FSocket, reinterpret_cast<sockaddr*>(&sin), &len) == 0 && sin.ss_family == AFamily) return;
    CloseSocket();
  }
  ResetLastError();
  const int fd = ::socket(AFamily, SystemType() | SOCK_CLOEXEC, SystemProtocol());
  if (fd < 0) {
    SetError(errno);
    return;
  }
  FSocket = fd;
  FIP6Used = AFamily == AF_INET6;
  FBuffer.clear();
  if (FPendingReuse) EnableReuse(true);
  if (FNonBlockMode) SetNonBlockMode(true);
  if (FRecvTimeout > 0) SetRecvTimeout(FRecvTimeout);
  if (FSendTimeout > 0) SetSendTimeout(FSendTimeout);
  DoStatus(HR_SocketCreate, "");
  DoCreateSocket();
}

void TBlockSocket::CreateSocket() {
  ResetLastError();
  if (Family == SF_IP4)
    CreateFor(AF_INET);
  else if (Family == SF_IP6)
    CreateFor(AF_INET6);
  // SF_Any: made at Bind or Connect, for the family of the address.
  ExceptCheck();
}

void TBlockSocket::CreateSocketByName(const AnsiString& AValue) {
  sockaddr_storage sin{};
  socklen_t len = 0;
  if (ResolveSin(AValue, "0", false, sin, len)) CreateFor(sin.ss_family);
  ExceptCheck();
}

void TBlockSocket::CloseSocket() {
  if (FSocket == INVALID_SOCKET) return;
  // A thread that waits on the socket (a server's connection thread) is
  // woken: a close alone would leave it waiting on the closed socket.
  ::shutdown(FSocket, SHUT_RD);
  ::close(FSocket);
  FSocket = INVALID_SOCKET;
  FBuffer.clear();
  DoStatus(HR_SocketClose, "");
}

void TBlockSocket::AbortSocket() {
  if (FSocket != INVALID_SOCKET) SetLinger(true, 0);
  CloseSocket();
}

namespace {

// A port written as a number: whether it is one of 0-65535 (the C
// library would take 70000 as 4464).  Names of services are no numbers.
bool NumericPortOutOfRange(const AnsiString& APort) {
  const AnsiString port = Trim(APort);
  if (port.empty()) return false;
  std::size_t i = port[0] == '+' || port[0] == '-' ? 1 : 0;
  if (i == port.size()) return false;
  for (std::size_t j = i; j < port.size(); ++j)
    if (port[j] < '0' || port[j] > '9') return false;
  if (i == 1) return true;
  while (i + 1 < port.size() && port[i] == '0') ++i;
  return port.size() - i > 5 || std::stol(port.substr(i)) > 65535;
}

}  // namespace

bool TBlockSocket::ResolveSin(const AnsiString& AIP, const AnsiString& APort, bool APassive, sockaddr_storage& ASin,
                              socklen_t& ALen) {
  DoStatus(HR_ResolvingBegin, AIP + ":" + APort);
  if (NumericPortOutOfRange(APort)) {
    SetError(WSAEINVAL);
    return false;
  }
  addrinfo hints{};
  int family = Family == SF_IP4 ? AF_INET : Family == SF_IP6 ? AF_INET6 : AF_UNSPEC;
  if (FSocket != INVALID_SOCKET) family = FIP6Used ? AF_INET6 : AF_INET;
  hints.ai_family = family;
  hints.ai_socktype = SystemType();
  const bool any = AIP.empty() || AIP == "0.0.0.0" || AIP == "::";
  if (APassive && any) hints.ai_flags = AI_PASSIVE;
  const AnsiString port = Trim(APort).empty() ? AnsiString("0") : Trim(APort);
  addrinfo* list = nullptr;
  const char* host = (APassive && any) ? (AIP == "::" ? "::" : family == AF_INET6 ? nullptr : "0.0.0.0")
                                       : (AIP.empty() ? "127.0.0.1" : AIP.c_str());
  const int rc = getaddrinfo(host, port.c_str(), &hints, &list);
  if (rc != 0 || !list) {
    if (list) freeaddrinfo(list);
    SetError(rc == EAI_SERVICE ? WSAEINVAL : WSAHOST_NOT_FOUND);
    return false;
  }
  const addrinfo* pick = list;
  if (family == AF_UNSPEC && PreferIP4)
    for (const addrinfo* a = list; a; a = a->ai_next)
      if (a->ai_family == AF_INET) {
        pick = a;
        break;
      }
  std::memset(&ASin, 0, sizeof ASin);
  std::memcpy(&ASin, pick->ai_addr, pick->ai_addrlen);
  ALen = pick->ai_addrlen;
  freeaddrinfo(list);
  DoStatus(HR_ResolvingEnd, AddrToIP(ASin) + ":" + IntToStr(AddrToPort(ASin)));
  return true;
}

void TBlockSocket::Bind(const AnsiString& AIP, const AnsiString& APort) {
  ResetLastError();
  sockaddr_storage sin{};
  socklen_t len = 0;
  if (ResolveSin(AIP, APort, true, sin, len)) {
    CreateFor(sin.ss_family);
    if (FLastError == 0) {
      if (::bind(FSocket, reinterpret_cast<const sockaddr*>(&sin), len) != 0) {
        SetError(errno);
      } else {
        GetSinLocal();
        DoStatus(HR_Bind, AIP + ":" + APort);
      }
    }
  }
  ExceptCheck();
}

bool TBlockSocket::SystemConnect(const sockaddr* AAddr, socklen_t ALen) {
  if (ConnectionTimeout <= 0) {
    int rc;
    do rc = ::connect(FSocket, AAddr, ALen);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      SetError(errno);
      return false;
    }
    return true;
  }
  const int flags = fcntl(FSocket, F_GETFL);
  fcntl(FSocket, F_SETFL, flags | O_NONBLOCK);
  int rc = ::connect(FSocket, AAddr, ALen);
  int err = rc == 0 ? 0 : errno;
  if (err == EINPROGRESS) {
    pollfd p{FSocket, POLLOUT, 0};
    const Int64 deadline = TickCount64() + ConnectionTimeout;
    int n;
    do n = ::poll(&p, 1, static_cast<int>(std::max<Int64>(0, deadline - TickCount64())));
    while (n < 0 && errno == EINTR);
    if (n == 0) {
      err = WSAETIMEDOUT;
    } else {
      socklen_t len = sizeof err;
      getsockopt(FSocket, SOL_SOCKET, SO_ERROR, &err, &len);
    }
  }
  fcntl(FSocket, F_SETFL, flags);
  if (err != 0) {
    SetError(err);
    return false;
  }
  return true;
}

void TBlockSocket::Connect(const AnsiString& AIP, const AnsiString& APort) {
  ResetLastError();
  sockaddr_storage sin{};
  socklen_t len = 0;
  if (ResolveSin(AIP, APort, false, sin, len)) {
    CreateFor(sin.ss_family);
    if (FLastError == 0 && SystemConnect(reinterpret_cast<const sockaddr*>(&sin), len)) {
      GetSins();
      FBuffer.clear();
      DoStatus(HR_Connect, AIP + ":" + APort);
    }
  }
  ExceptCheck();
}

void TBlockSocket::Listen() {
  if (FSocket == INVALID_SOCKET) {
    SetError(WSAENOTSOCK);
  } else if (SockCheck(::listen(FSocket, SOMAXCONN)) == 0) {
    GetSins();
    DoStatus(HR_Listen, "");
  }
  ExceptCheck();
}

Integer TBlockSocket::Accept() {
  ResetLastError();
  int fd;
  do fd = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetError(errno);
    fd = INVALID_SOCKET;
  } else {
    DoStatus(HR_Accept, "");
  }
  ExceptCheck();
  return fd;
}

void TBlockSocket::SetLinger(bool AEnable, Integer ALinger) {
  linger l{AEnable ? 1 : 0, std::max(0, ALinger / 1000)};
  SockCheck(setsockopt(FSocket, SOL_SOCKET, SO_LINGER, &l, sizeof l));
  ExceptCheck();
}

void TBlockSocket::GetSinLocal() {
  socklen_t len = sizeof FLocalSin;
  std::memset(&FLocalSin, 0, sizeof FLocalSin);
  if (FSocket != INVALID_SOCKET) getsockname(FSocket, reinterpret_cast<sockaddr*>(&FLocalSin), &len);
}

void TBlockSocket::GetSinRemote() {
  FRemoteSinLen = sizeof FRemoteSin;
  std::memset(&FRemoteSin, 0, sizeof FRemoteSin);
  if (FSocket != INVALID_SOCKET &&
      getpeername(FSocket, reinterpret_cast<sockaddr*>(&FRemoteSin), &FRemoteSinLen) != 0)
    FRemoteSinLen = 0;
}

void TBlockSocket::GetSins() {
  GetSinLocal();
  GetSinRemote();
}

AnsiString TBlockSocket::LocalName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "127.0.0.1";
  return name;
}

void TBlockSocket::ResolveNameToIP(const AnsiString& AName, TStrings* AIPList) {
  if (!AIPList) return;
  AIPList->Clear();
  addrinfo hints{};
  hints.ai_family = Family == SF_IP4 ? AF_INET : Family == SF_IP6 ? AF_INET6 : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(AName.c_str(), nullptr, &hints, &list) != 0) return;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    sockaddr_storage sin{};
    std::memcpy(&sin, a->ai_addr, a->ai_addrlen);
    const AnsiString ip = AddrToIP(sin);
    if (AIPList->IndexOf(ip) < 0) AIPList->Add(ip);
  }
  freeaddrinfo(list);
}

AnsiString TBlockSocket::ResolveName(const AnsiString& AName) {
  TOwned<TStringList> list = MakeOwned<TStringList>();
  ResolveNameToIP(AName, list.get());
  if (list->Count() == 0) return "";
  if (PreferIP4)
    for (Integer i = 0; i < list->Count(); ++i)
      if (list->Strings(i).find(':') == AnsiString::npos) return list->Strings(i);
  return list->Strings(0);
}

AnsiString TBlockSocket::ResolveIPToName(const AnsiString& AIP) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* list = nullptr;
  if (getaddrinfo(AIP.c_str(), nullptr, &hints, &list) != 0) return AIP;
  char host[NI_MAXHOST] = {};
  const bool ok = getnameinfo(list->ai_addr, list->ai_addrlen, host, sizeof host, nullptr, 0, NI_NAMEREQD) == 0;
  freeaddrinfo(list);
  return ok ? AnsiString(host) : AIP;
}

Word TBlockSocket::ResolvePort(const AnsiString& APort) {
  Integer n = 0;
  if (NumericPortOutOfRange(APort)) return 0;
  if (TryStrToInt(Trim(APort), n)) return static_cast<Word>(n);
  addrinfo hints{};
  hints.ai_socktype = SystemType();
  addrinfo* list = nullptr;
  if (getaddrinfo(nullptr, APort.c_str(), &hints, &list) != 0) return 0;
  sockaddr_storage sin{};
  std::memcpy(&sin, list->ai_addr, list->ai_addrlen);
  freeaddrinfo(list);
  return static_cast<Word>(AddrToPort(sin));
}

void TBlockSocket::SetRemoteSin(const AnsiString& AIP, const AnsiString& APort) {
  sockaddr_storage sin{};
  socklen_t len = 0;
  if (ResolveSin(AIP, APort, false, sin, len)) {
    FRemoteSin = sin;
    FRemoteSinLen = len;
  }
}

AnsiString TBlockSocket::GetLocalSinIP() { return AddrToIP(FLocalSin); }
AnsiString TBlockSocket::GetRemoteSinIP() { return AddrToIP(FRemoteSin); }
Integer TBlockSocket::GetLocalSinPort() { return AddrToPort(FLocalSin); }
Integer TBlockSocket::GetRemoteSinPort() { return AddrToPort(FRemoteSin); }

bool TBlockSocket::CanRead(Integer ATimeout) {
  ResetLastError();
  if (FSocket == INVALID_SOCKET) {
    SetError(WSAENOTSOCK);
    ExceptCheck();
    return false;
  }
  const Int64 deadline = ATimeout < 0 ? -1 : TickCount64() + ATimeout;
  const bool beats = HeartbeatRate > 0 && OnHeartbeat;
  int n;
  for (;;) {
    Int64 wait = deadline < 0 ? -1 : std::max<Int64>(0, deadline - TickCount64());
    if (beats && (wait < 0 || wait > HeartbeatRate)) wait = HeartbeatRate;
    pollfd p{FSocket, POLLIN, 0};
    n = ::poll(&p, 1, static_cast<int>(wait));
    if (n < 0 && errno == EINTR) continue;
    if (n != 0 || StopFlag) break;
    if (deadline >= 0 && TickCount64() >= deadline) break;
    DoHeartbeat();
  }
  StopFlag = false;
  if (n < 0) SetError(errno);
  const bool result = n > 0;
  ExceptCheck();
  if (result) DoStatus(HR_CanRead, "");
  return result;
}

bool TBlockSocket::CanReadEx(Integer ATimeout) {
  if (!FBuffer.empty()) return true;
  return CanRead(ATimeout);
}

bool TBlockSocket::CanWrite(Integer ATimeout) {
  ResetLastError();
  pollfd p{FSocket, POLLOUT, 0};
  int n;
  do n = ::poll(&p, 1, ATimeout);
  while (n < 0 && errno == EINTR);
  if (n < 0) SetError(errno);
  ExceptCheck();
  if (n > 0) DoStatus(HR_CanWrite, "");
  return n > 0;
}

void TBlockSocket::EnableReuse(bool AValue) {
  if (FSocket == INVALID_SOCKET) {
    FPendingReuse = AValue;
    return;
  }
  const int v = AValue ? 1 : 0;
  SockCheck(setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v));
  ExceptCheck();
}

void TBlockSocket::SetTimeout(Integer ATimeout) {
  SetSendTimeout(ATimeout);
  SetRecvTimeout(ATimeout);
}

void TBlockSocket::SetSendTimeout(Integer ATimeout) {
  FSendTimeout = ATimeout;
  if (FSocket == INVALID_SOCKET) return;
  timeval tv{ATimeout / 1000, (ATimeout % 1000) * 1000};
  SockCheck(setsockopt(FSocket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv));
}

void TBlockSocket::SetRecvTimeout(Integer ATimeout) {
  FRecvTimeout = ATimeout;
  if (FSocket == INVALID_SOCKET) return;
  timeval tv{ATimeout / 1000, (ATimeout % 1000) * 1000};
  SockCheck(setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv));
}

Integer TBlockSocket::GetSocketProtocol() { return 0; }

void TBlockSocket::LimitBandwidth(Integer ALength, Integer AMax, Int64& ANext) {
  if (AMax <= 0) return;
  const Int64 now = TickCount64();
  if (ANext > now) std::this_thread::sleep_for(std::chrono::milliseconds(ANext - now));
  ANext = std::max(now, ANext) + Int64(ALength) * 1000 / AMax;
}

Integer TBlockSocket::SendChunk(const void* ABuffer, Integer ALength) {
  const ssize_t n = ::send(FSocket, ABuffer, static_cast<std::size_t>(ALength), MSG_NOSIGNAL);
  return static_cast<Integer>(n);
}

Integer TBlockSocket::SendBuffer(const void* ABuffer, Integer ALength) {
  ResetLastError();
  if (FSocket == INVALID_SOCKET) {
    SetError(WSAENOTSOCK);
    return -1;
  }
  const char* p = static_cast<const char*>(ABuffer);
  Integer sent = 0;
  while (sent < ALength) {
    Integer part = ALength - sent;
    if (SendMaxChunk > 0) part = std::min(part, SendMaxChunk);
    LimitBandwidth(part, MaxSendBandwidth, FNextSend);
    const Integer n = SendChunk(p + sent, part);
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && CanWrite(NonblockSendTimeout)) continue;
      SetError(errno == EAGAIN ? WSAETIMEDOUT : errno);
      return sent > 0 ? sent : -1;
    }
    DoMonitor(true, p + sent, n);
    sent += n;
    FSendCounter += n;
    DoStatus(HR_WriteCount, IntToStr(n));
  }
  return sent;
}

Integer TBlockSocket::RecvBuffer(void* ABuffer, Integer ALength) {
  ResetLastError();
  if (FSocket == INVALID_SOCKET) {
    SetError(WSAENOTSOCK);
    return -1;
  }
  LimitBandwidth(ALength, MaxRecvBandwidth, FNextRecv);
  ssize_t n;
  do n = ::recv(FSocket, ABuffer, static_cast<std::size_t>(ALength), MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    SetError(errno == EAGAIN ? WSAETIMEDOUT : errno);
    return -1;
  }
  if (n == 0) {
    SetError(WSAECONNRESET);
    return 0;
  }
  DoMonitor(false, ABuffer, static_cast<Integer>(n));
  FRecvCounter += n;
  DoStatus(HR_ReadCount, IntToStr(n));
  return static_cast<Integer>(n);
}

Integer TBlockSocket::ReadDirect(void* ABuffer, Integer ALength, Integer ATimeout) {
  if (!CanRead(ATimeout)) {
    if (FLastError == 0) SetError(WSAETIMEDOUT);
    return -1;
  }
  const Integer n = RecvBuffer(ABuffer, ALength);
  if (n <= 0 && FLastError == 0) SetError(WSAECONNRESET);
  return n;
}

bool TBlockSocket::FillBuffer(Integer ATimeout) {
  char chunk[kChunk];
  const Integer n = ReadDirect(chunk, kChunk, ATimeout);
  if (n <= 0) return false;
  AnsiString data(chunk, static_cast<std::size_t>(n));
  DoReadFilter(data);
  FBuffer += data;
  return true;
}

Integer TBlockSocket::WaitingData() {
  int n = 0;
  if (FSocket == INVALID_SOCKET || ioctl(FSocket, FIONREAD, &n) != 0) return 0;
  return n;
}

namespace {
Integer IntOption(Integer ASocket, int ALevel, int AName) {
  int v = 0;
  socklen_t len = sizeof v;
  if (ASocket == INVALID_SOCKET || getsockopt(ASocket, ALevel, AName, &v, &len) != 0) return 0;
  return v;
}
}  // namespace

Integer TBlockSocket::SizeRecvBuffer() { return IntOption(FSocket, SOL_SOCKET, SO_RCVBUF); }
void TBlockSocket::SetSizeRecvBuffer(Integer AValue) {
  SockCheck(setsockopt(FSocket, SOL_SOCKET, SO_RCVBUF, &AValue, sizeof AValue));
  ExceptCheck();
}
Integer TBlockSocket::SizeSendBuffer() { return IntOption(FSocket, SOL_SOCKET, SO_SNDBUF); }
void TBlockSocket::SetSizeSendBuffer(Integer AValue) {
  SockCheck(setsockopt(FSocket, SOL_SOCKET, SO_SNDBUF, &AValue, sizeof AValue));
  ExceptCheck();
}

void TBlockSocket::SetNonBlockMode(bool AValue) {
  FNonBlockMode = AValue;
  if (FSocket == INVALID_SOCKET) return;
  const int flags = fcntl(FSocket, F_GETFL);
  SockCheck(fcntl(FSocket, F_SETFL, AValue ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
  ExceptCheck();
}

Integer TBlockSocket::TTL() {
  return FIP6Used ? IntOption(FSocket, IPPROTO_IPV6, IPV6_UNICAST_HOPS) : IntOption(FSocket, IPPROTO_IP, IP_TTL);
}

void TBlockSocket::SetTTL(Integer AValue) {
  if (FIP6Used)
    SockCheck(setsockopt(FSocket, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &AValue, sizeof AValue));
  else
    SockCheck(setsockopt(FSocket, IPPROTO_IP, IP_TTL, &AValue, sizeof AValue));
  ExceptCheck();
}

void TBlockSocket::SetSocket(Integer AValue) {
  if (FSocket != INVALID_SOCKET && FSocket != AValue) ::close(FSocket);
  FSocket = AValue;
  FBuffer.clear();
  GetSins();
  FIP6Used = FLocalSin.ss_family == AF_INET6;
  if (AValue != INVALID_SOCKET) DoStatus(HR_SocketCreate, "");
}

void TBlockSocket::SetOption(const TSynaOption& AValue) {
  switch (AValue.Option) {
    case SOT_Linger:
      SetLinger(AValue.Enabled, AValue.Value);
      break;
    case SOT_RecvBuff:
      SetSizeRecvBuffer(AValue.Value);
      break;
    case SOT_SendBuff:
      SetSizeSendBuffer(AValue.Value);
      break;
    case SOT_NonBlock:
      SetNonBlockMode(AValue.Enabled);
      break;
    case SOT_RecvTimeout:
      SetRecvTimeout(AValue.Value);
      break;
    case SOT_SendTimeout:
      SetSendTimeout(AValue.Value);
      break;
    case SOT_Reuse:
      EnableReuse(AValue.Enabled);
      break;
    case SOT_TTL:
      SetTTL(AValue.Value);
      break;
    case SOT_Broadcast: {
      const int v = AValue.Enabled ? 1 : 0;
      SockCheck(setsockopt(FSocket, SOL_SOCKET, SO_BROADCAST, &v, sizeof v));
      break;
    }
    case SOT_MulticastTTL: {
      const int v = AValue.Value;
      SockCheck(setsockopt(FSocket, IPPROTO_IP, IP_MULTICAST_TTL, &v, sizeof v));
      break;
    }
    case SOT_MulticastLoop: {
      const int v = AValue.Enabled ? 1 : 0;
      SockCheck(setsockopt(FSocket, IPPROTO_IP, IP_MULTICAST_LOOP, &v, sizeof v));
      break;
    }
  }
  ExceptCheck();
}

// --- TSocksBlockSocket ---------------------------------------------------------------------------

void TSocksBlockSocket::Publish(TPublisher& P) {
  P.Field("SocksIP", &TSocksBlockSocket::SocksIP);
  P.Field("SocksPort", &TSocksBlockSocket::SocksPort);
  P.Field("SocksUsername", &TSocksBlockSocket::SocksUsername);
  P.Field("SocksPassword", &TSocksBlockSocket::SocksPassword);
  P.Field("SocksTimeout", &TSocksBlockSocket::SocksTimeout);
  P.Field("SocksResolver", &TSocksBlockSocket::SocksResolver);
  P.Field("SocksType", &TSocksBlockSocket::SocksType);
}

bool TSocksBlockSocket::SocksOpen() {
  FUsingSocks = false;
  FSocksLastError = 0;
  TBlockSocket::Connect(SocksIP, SocksPort);
  if (FLastError != 0) return false;
  if (SocksType == ST_Socks4) {
    FUsingSocks = true;
    return true;
  }
  const bool auth = !SocksUsername.empty();
  AnsiString hello = auth ? AnsiString("\x05\x02\x00\x02", 4) : AnsiString("\x05\x01\x00", 3);
  SendString(hello);
  const AnsiString answer = RecvBufferStr(2, SocksTimeout);
  if (answer.size() != 2 || answer[0] != 5) {
    FSocksLastError = -1;
    return false;
  }
  if (answer[1] == 2 && auth) {
    AnsiString login("\x01", 1);
    login += static_cast<char>(std::min<std::size_t>(SocksUsername.size(), 255));
    login += SocksUsername.substr(0, 255);
    login += static_cast<char>(std::min<std::size_t>(SocksPassword.size(), 255));
    login += SocksPassword.substr(0, 255);
    SendString(login);
    const AnsiString status = RecvBufferStr(2, SocksTimeout);
    if (status.size() != 2 || status[1] != 0) {
      FSocksLastError = -1;
      return false;
    }
  } else if (answer[1] != 0) {
    FSocksLastError = -1;
    return false;
  }
  FUsingSocks = true;
  return true;
}

bool TSocksBlockSocket::SocksRequest(Byte ACmd, const AnsiString& AIP, const AnsiString& APort) {
  const Word port = ResolvePort(APort);
  const AnsiString portBytes{static_cast<char>(port >> 8), static_cast<char>(port & 0xFF)};
  in_addr v4{};
  in6_addr v6{};
  AnsiString request;
  if (SocksType == ST_Socks4) {
    request = AnsiString("\x04", 1) + static_cast<char>(ACmd) + portBytes;
    AnsiString name;
    if (inet_pton(AF_INET, AIP.c_str(), &v4) == 1) {
      request.append(reinterpret_cast<const char*>(&v4), 4);
    } else if (SocksResolver) {
      request.append("\x00\x00\x00\x01", 4);
      name = AIP;
    } else {
      const AnsiString ip = ResolveName(AIP);
      if (inet_pton(AF_INET, ip.c_str(), &v4) != 1) return false;
      request.append(reinterpret_cast<const char*>(&v4), 4);
    }
    request += SocksUsername;
    request += '\0';
    if (!name.empty()) {
      request += name;
      request += '\0';
    }
  } else {
    request = AnsiString("\x05", 1) + static_cast<char>(ACmd) + '\0';
    if (inet_pton(AF_INET, AIP.c_str(), &v4) == 1) {
      request += '\x01';
      request.append(reinterpret_cast<const char*>(&v4), 4);
    } else if (inet_pton(AF_INET6, AIP.c_str(), &v6) == 1) {
      request += '\x04';
      request.append(reinterpret_cast<const char*>(&v6), 16);
    } else if (SocksResolver) {
      request += '\x03';
      request += static_cast<char>(std::min<std::size_t>(AIP.size(), 255));
      request += AIP.substr(0, 255);
    } else {
      const AnsiString ip = ResolveName(AIP);
      if (inet_pton(AF_INET, ip.c_str(), &v4) != 1) return false;
      request += '\x01';
      request.append(reinterpret_cast<const char*>(&v4), 4);
    }
    request += portBytes;
  }
  SendString(request);
  return FLastError == 0;
}

bool TSocksBlockSocket::SocksResponse() {
  FSocksLastError = 0;
  if (SocksType == ST_Socks4) {
    const AnsiString answer = RecvBufferStr(8, SocksTimeout);
    if (answer.size() != 8) return false;
    if (static_cast<Byte>(answer[1]) != 90) {
      FSocksLastError = static_cast<Byte>(answer[1]);
      return false;
    }
    return true;
  }
  const AnsiString head = RecvBufferStr(4, SocksTimeout);
  if (head.size() != 4 || head[0] != 5) {
    FSocksLastError = -1;
    return false;
  }
  if (head[1] != 0) {
    FSocksLastError = static_cast<Byte>(head[1]);
    return false;
  }
  Int64 addrLen = 0;
  switch (head[3]) {
    case 1:
      addrLen = 4;
      break;
    case 4:
      addrLen = 16;
      break;
    case 3:
      addrLen = RecvByte(SocksTimeout);
      break;
    default:
      FSocksLastError = -1;
      return false;
  }
  FSocksResponseIP = RecvBufferStr(addrLen, SocksTimeout);
  FSocksResponsePort = RecvBufferStr(2, SocksTimeout);
  return FLastError == 0;
}

// --- TTCPBlockSocket -------------------------------------------------------------------------------

TTCPBlockSocket::TTCPBlockSocket() = default;

TCustomSSL* TTCPBlockSocket::SSL() const {
  // Made when first asked for: most sockets never speak TLS.
  if (!FSSL) FSSL = OwnedPart(NewOpenSSLLayer(const_cast<TTCPBlockSocket*>(this)));
  return FSSL;
}

TTCPBlockSocket::~TTCPBlockSocket() { FreeObject(FSSL); }

void TTCPBlockSocket::Publish(TPublisher& P) {
  P.Field("OnAfterConnect", &TTCPBlockSocket::OnAfterConnect).Type(&TypeInfoTHookAfterConnect);
  P.Field("HTTPTunnelIP", &TTCPBlockSocket::HTTPTunnelIP);
  P.Field("HTTPTunnelPort", &TTCPBlockSocket::HTTPTunnelPort);
  P.Field("HTTPTunnelUser", &TTCPBlockSocket::HTTPTunnelUser);
  P.Field("HTTPTunnelPass", &TTCPBlockSocket::HTTPTunnelPass);
  P.Field("HTTPTunnelTimeout", &TTCPBlockSocket::HTTPTunnelTimeout);
}

Integer TTCPBlockSocket::TransferTimeout() const {
  if (FRecvTimeout > 0) return FRecvTimeout;
  if (ConnectionTimeout > 0) return ConnectionTimeout;
  return 60000;
}

void TTCPBlockSocket::CloseSocket() {
  if (FSSL && FSSL->SSLEnabled()) FSSL->Shutdown();
  TBlockSocket::CloseSocket();
}

void TTCPBlockSocket::HTTPTunnelDoConnect(const AnsiString& AIP, const AnsiString& APort) {
  TBlockSocket::Connect(HTTPTunnelIP, HTTPTunnelPort);
  if (FLastError != 0) return;
  const AnsiString target = (AIP.find(':') != AnsiString::npos ? "[" + AIP + "]" : AIP) + ":" + APort;
  AnsiString request = "CONNECT " + target + " HTTP/1.0\r\n";
  if (!HTTPTunnelUser.empty())
    request += "Proxy-Authorization: Basic " + EncodeBase64(HTTPTunnelUser + ":" + HTTPTunnelPass) + "\r\n";
  request += "\r\n";
  SendString(request);
  if (FLastError != 0) return;
  // The proxy's answer within the limits of any HTTP answer.
  TAnswerReader reader(this, HTTPTunnelTimeout, true);
  AnsiString status;
  bool read = reader.NonEmptyLine(status);
  for (Integer lines = 0; read;) {
    AnsiString line;
    read = reader.Line(line);
    if (read && line.empty()) break;
    read = read && reader.Count(lines, MaxHeaderLines, STooManyHeaderLines());
  }
  if (!read) {
    if (reader.Broken) {
      CloseSocket();
      SetError(WSAECONNREFUSEDPROXY, reader.Error);
    }
    return;
  }
  const std::size_t sp = status.find(' ');
  const AnsiString code = sp == AnsiString::npos ? AnsiString() : status.substr(sp + 1, 3);
  if (code != "200") {
    SetError(WSAECONNREFUSEDPROXY, "HTTP tunnel refused: " + status);
    return;
  }
  FHTTPTunnel = true;
}

void TTCPBlockSocket::Connect(const AnsiString& AIP, const AnsiString& APort) {
  ResetLastError();
  FHTTPTunnel = false;
  FTargetHost = AIP;
  // A port past 65535 goes to no proxy either.
  if (NumericPortOutOfRange(APort)) {
    SetError(WSAEINVAL);
  } else if (!SocksIP.empty()) {
    const bool ok = SocksOpen() && SocksRequest(1, AIP, APort) && SocksResponse();
    if (!ok && FLastError == 0)
      SetError(WSAECONNREFUSEDPROXY, "SOCKS proxy refused the connection (" + IntToStr(FSocksLastError) + ")");
    if (ok) DoStatus(HR_Connect, AIP + ":" + APort);
  } else if (!HTTPTunnelIP.empty()) {
    HTTPTunnelDoConnect(AIP, APort);
  } else {
    TBlockSocket::Connect(AIP, APort);
  }
  if (FLastError == 0 && OnAfterConnect) OnAfterConnect(this);
  ExceptCheck();
}

void TTCPBlockSocket::Listen() {
  TBlockSocket::Listen();
}

Integer TTCPBlockSocket::Accept() { return TBlockSocket::Accept(); }

Integer TTCPBlockSocket::GetSocketProtocol() { return IPPROTO_TCP; }

bool TTCPBlockSocket::CanRead(Integer ATimeout) {
  if (!FSSL || !FSSL->SSLEnabled()) return TBlockSocket::CanRead(ATimeout);
  ResetLastError();
  const Int64 deadline = ATimeout < 0 ? -1 : TickCount64() + ATimeout;
  for (;;) {
    if (FSSL->WaitingData() > 0) break;
    Int64 wait = deadline < 0 ? -1 : std::max<Int64>(0, deadline - TickCount64());
    pollfd p{FSocket, POLLIN | POLLRDHUP, 0};
    int n = ::poll(&p, 1, static_cast<int>(wait));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetError(errno);
      ExceptCheck();
      return false;
    }
    if (n == 0) return false;
    // Raw bytes came: a record of data, or of the protocol only (then the
    // wait goes on), or the end of the connection (reading tells).
    if (FSSL->WaitingData() > 0 || (p.revents & (POLLHUP | POLLERR | POLLRDHUP))) break;
    if (FSSL->LastError() != 0) break;
    // Readable with nothing to read: the peer closed without ending TLS.
    if (TBlockSocket::WaitingData() == 0) break;
    if (deadline >= 0 && TickCount64() >= deadline) return false;
  }
  DoStatus(HR_CanRead, "");
  return true;
}

Integer TTCPBlockSocket::SendBuffer(const void* ABuffer, Integer ALength) {
  if (!FSSL || !FSSL->SSLEnabled()) return TBlockSocket::SendBuffer(ABuffer, ALength);
  ResetLastError();
  const char* p = static_cast<const char*>(ABuffer);
  Integer sent = 0;
  while (sent < ALength) {
    Integer part = ALength - sent;
    if (SendMaxChunk > 0) part = std::min(part, SendMaxChunk);
    LimitBandwidth(part, MaxSendBandwidth, FNextSend);
    const Integer n = FSSL->SendBuffer(p + sent, part, TransferTimeout());
    if (n <= 0) {
      SetError(FSSL->LastError() == WSAETIMEDOUT ? WSAETIMEDOUT : WSAECONNRESET, FSSL->LastErrorDesc());
      return sent > 0 ? sent : -1;
    }
    DoMonitor(true, p + sent, n);
    sent += n;
    FSendCounter += n;
    DoStatus(HR_WriteCount, IntToStr(n));
  }
  return sent;
}

Integer TTCPBlockSocket::RecvBuffer(void* ABuffer, Integer ALength) {
  if (!FSSL || !FSSL->SSLEnabled()) return TBlockSocket::RecvBuffer(ABuffer, ALength);
  ResetLastError();
  LimitBandwidth(ALength, MaxRecvBandwidth, FNextRecv);
  const Integer n = FSSL->RecvBuffer(ABuffer, ALength, TransferTimeout());
  if (n < 0) {
    SetError(FSSL->LastError() == WSAETIMEDOUT ? WSAETIMEDOUT : WSAECONNRESET, FSSL->LastErrorDesc());
    return -1;
  }
  if (n == 0) {
    SetError(WSAECONNRESET);
    return 0;
  }
  DoMonitor(false, ABuffer, n);
  FRecvCounter += n;
  DoStatus(HR_ReadCount, IntToStr(n));
  return n;
}

Integer TTCPBlockSocket::WaitingData() {
  if (FSSL && FSSL->SSLEnabled()) return FSSL->WaitingData();
  return TBlockSocket::WaitingData();
}

bool TTCPBlockSocket::NothingBeforeTLS() {
  if (FBuffer.empty()) return true;
  // Bytes a peer (or a man in the middle) sent in plain text after the
  // go-ahead would be read as the first ones under TLS.
  FBuffer.clear();
  SetError(WSASYSNOTREADY, "Plain text received before TLS started");
  return false;
}

void TTCPBlockSocket::SSLDoConnect() {
  ResetLastError();
  if (NothingBeforeTLS() && !SSL()->Connect()) SetError(WSASYSNOTREADY, FSSL->LastErrorDesc());
  ExceptCheck();
}

void TTCPBlockSocket::SSLDoShutdown() {
  ResetLastError();
  if (!SSL()->BiShutdown()) SetError(WSASYSNOTREADY, FSSL->LastErrorDesc());
  ExceptCheck();
}

bool TTCPBlockSocket::SSLAcceptConnection() {
  ResetLastError();
  if (NothingBeforeTLS() && !SSL()->Accept()) SetError(WSASYSNOTREADY, FSSL->LastErrorDesc());
  ExceptCheck();
  return FLastError == 0;
}

// --- Datagrams -----------------------------------------------------------------------------------

void TDgramBlockSocket::Connect(const AnsiString& AIP, const AnsiString& APort) {
  SetRemoteSin(AIP, APort);
  TBlockSocket::Connect(AIP, APort);
}

Integer TDgramBlockSocket::SendBuffer(const void* ABuffer, Integer ALength) { return SendBufferTo(ABuffer, ALength); }

Integer TDgramBlockSocket::RecvBuffer(void* ABuffer, Integer ALength) { return RecvBufferFrom(ABuffer, ALength); }

Integer TDgramBlockSocket::SendBufferTo(const void* ABuffer, Integer ALength) {
  ResetLastError();
  if (FSocket == INVALID_SOCKET && FRemoteSinLen > 0) CreateFor(FRemoteSin.ss_family);
  if (FSocket == INVALID_SOCKET) {
    SetError(WSAENOTSOCK);
    return -1;
  }
  LimitBandwidth(ALength, MaxSendBandwidth, FNextSend);
  const ssize_t n = ::sendto(FSocket, ABuffer, static_cast<std::size_t>(ALength), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&FRemoteSin), FRemoteSinLen);
  if (n < 0) {
    SetError(errno);
    return -1;
  }
  DoMonitor(true, ABuffer, static_cast<Integer>(n));
  FSendCounter += n;
  DoStatus(HR_WriteCount, IntToStr(n));
  return static_cast<Integer>(n);
}

Integer TDgramBlockSocket::RecvBufferFrom(void* ABuffer, Integer ALength) {
  ResetLastError();
  if (FSocket == INVALID_SOCKET) {
    SetError(WSAENOTSOCK);
    return -1;
  }
  FRemoteSinLen = sizeof FRemoteSin;
  const ssize_t n = ::recvfrom(FSocket, ABuffer, static_cast<std::size_t>(ALength), 0,
                               reinterpret_cast<sockaddr*>(&FRemoteSin), &FRemoteSinLen);
  if (n < 0) {
    SetError(errno);
    return -1;
  }
  DoMonitor(false, ABuffer, static_cast<Integer>(n));
  FRecvCounter += n;
  DoStatus(HR_ReadCount, IntToStr(n));
  return static_cast<Integer>(n);
}

Integer TUDPBlockSocket::GetSocketProtocol() { return IPPROTO_UDP; }

void TUDPBlockSocket::EnableBroadcast(bool AValue) {
  TSynaOption option;
  option.Option = SOT_Broadcast;
  option.Enabled = AValue;
  if (FSocket == INVALID_SOCKET) CreateFor(Family == SF_IP6 ? AF_INET6 : AF_INET);
  SetOption(option);
}

void TUDPBlockSocket::Multicast(const AnsiString& AMCastIP, bool AAdd) {
  if (FSocket == INVALID_SOCKET) CreateFor(Family == SF_IP6 ? AF_INET6 : AF_INET);
  ip_mreq m{};
  if (inet_pton(AF_INET, AMCastIP.c_str(), &m.imr_multiaddr) != 1) {
    SetError(WSAEINVAL);
  } else {
    m.imr_interface.s_addr = htonl(INADDR_ANY);
    SockCheck(setsockopt(FSocket, IPPROTO_IP, AAdd ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &m, sizeof m));
  }
  ExceptCheck();
}

void TUDPBlockSocket::AddMulticast(const AnsiString& AMCastIP) { Multicast(AMCastIP, true); }
void TUDPBlockSocket::DropMulticast(const AnsiString& AMCastIP) { Multicast(AMCastIP, false); }

void TUDPBlockSocket::EnableMulticastLoop(bool AValue) {
  if (FSocket == INVALID_SOCKET) CreateFor(AF_INET);
  TSynaOption option;
  option.Option = SOT_MulticastLoop;
  option.Enabled = AValue;
  SetOption(option);
}

Integer TUDPBlockSocket::MulticastTTL() { return IntOption(FSocket, IPPROTO_IP, IP_MULTICAST_TTL); }

void TUDPBlockSocket::SetMulticastTTL(Integer AValue) {
  if (FSocket == INVALID_SOCKET) CreateFor(AF_INET);
  TSynaOption option;
  option.Option = SOT_MulticastTTL;
  option.Value = AValue;
  SetOption(option);
}

// --- TSynaClient ----------------------------------------------------------------------------------

void TSynaClient::Publish(TPublisher& P) {
  P.Field("TargetHost", &TSynaClient::TargetHost);
  P.Field("TargetPort", &TSynaClient::TargetPort);
  P.Field("IPInterface", &TSynaClient::IPInterface);
  P.Field("Timeout", &TSynaClient::Timeout);
  P.Field("UserName", &TSynaClient::UserName);
  P.Field("Password", &TSynaClient::Password);
}

bool ConnectClientSocket(TTCPBlockSocket* ASock, const TSynaClient& AClient, bool AFullSSL) {
  ASock->CloseSocket();
  ASock->ConnectionTimeout = AClient.Timeout;
  ASock->Bind(AClient.IPInterface, "0");
  if (ASock->LastError() == 0) ASock->Connect(AClient.TargetHost, AClient.TargetPort);
  if (ASock->LastError() == 0 && AFullSSL) ASock->SSLDoConnect();
  return ASock->LastError() == 0;
}
