// Blocking sockets: the platform's socket classes over POSIX sockets.
//
// TBlockSocket holds one system socket and a receive buffer (LineBuffer): the
// Recv... family reads through it, so a line, a terminated text or a block
// can be taken out of whatever arrived, and the rest stays for the next call.
// Every operation records its outcome in LastError (0: none) and
// LastErrorDesc; with RaiseExcept a failure raises ESynapseError instead.
// Time-outs are milliseconds; a receive that waits longer fails with
// WSAETIMEDOUT and keeps what it had read in LineBuffer.
//
// Wire forms other programs read (docs/net.md): SendInteger writes the four
// bytes of the value in the machine's order (little-endian); SendBlock,
// SendStream and RecvBlock, RecvStream put such a length before the data;
// SendStreamIndy and RecvStreamIndy put it in network order (big-endian).
//
// Lengths announced by a peer are never allocated up front: data is copied
// in bounded chunks as it arrives, and a negative length or one above
// MaxBlockSize is refused (WSAEMSGSIZE).
//
// TTCPBlockSocket adds TLS (SSL, an OpenSSL layer that verifies the peer
// unless VerifyCert is switched off), an HTTP CONNECT tunnel and, through
// TSocksBlockSocket, SOCKS 4 and 5 proxies.
#pragma once

#include <sys/socket.h>

#include <memory>

#include "platform/classes/classes.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/net/blockio.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/rtti.h"

// --- Enumerations and hooks --------------------------------------------------------------------

VP_ENUM_OF(THookSocketReason, Byte, HR_ResolvingBegin, HR_ResolvingEnd, HR_SocketCreate, HR_SocketClose, HR_Bind,
           HR_Connect, HR_CanRead, HR_CanWrite, HR_Listen, HR_Accept, HR_ReadCount, HR_WriteCount, HR_Wait,
           HR_Error)
VP_ENUM_OF(TSocketFamily, Byte, SF_Any, SF_IP4, SF_IP6)
VP_ENUM_OF(TSocksType, Byte, ST_Socks5, ST_Socks4)
VP_ENUM_OF(TSSLType, Byte, LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2)
VP_ENUM_OF(TSynaOptionType, Byte, SOT_Linger, SOT_RecvBuff, SOT_SendBuff, SOT_NonBlock, SOT_RecvTimeout,
           SOT_SendTimeout, SOT_Reuse, SOT_TTL, SOT_Broadcast, SOT_MulticastTTL, SOT_MulticastLoop)

using THookSocketStatus = TMethodPtr<void(TObject* Sender, THookSocketReason Reason, const AnsiString& Value)>;
VP_METHOD_TYPE(THookSocketStatus, {"Sender", "TObject", {pfAddress}}, {"Reason", "THookSocketReason", {}},
               {"Value", "String", {pfConst}})
class TBlockSocket;
class TCustomSSL;
// The senders of these hooks are typed in C++ (the socket, its TLS layer),
// so that no other event type shares their signatures; scripts see TObject.
using THookDataFilter = TMethodPtr<void(TBlockSocket* Sender, AnsiString& Value)>;
VP_METHOD_TYPE(THookDataFilter, {"Sender", "TObject", {pfAddress}}, {"Value", "AnsiString", {pfVar}})
using THookVerifyCert = TMethodPtr<bool(TCustomSSL* Sender)>;
VP_METHOD_TYPE(THookVerifyCert, {"Sender", "TObject", {pfAddress}})
using THookMonitor = TMethodPtr<void(TBlockSocket* Sender, bool Writing, const void* Buffer, Integer Len)>;
VP_METHOD_TYPE(THookMonitor, {"Sender", "TObject", {pfAddress}}, {"Writing", "Boolean", {}},
               {"Buffer", "Pointer", {pfConst}}, {"Len", "Integer", {}})
// Three hooks of one object: in C++ they are notify events; their type
// information keeps their own names, so that each can have its own adapter.
using THookCreateSocket = TNotifyEvent;
using THookAfterConnect = TNotifyEvent;
using THookHeartbeat = TNotifyEvent;
const TTypeInfo* TypeInfoTHookCreateSocket();
const TTypeInfo* TypeInfoTHookAfterConnect();
const TTypeInfo* TypeInfoTHookHeartbeat();

// --- Errors ----------------------------------------------------------------------------------------

class ESynapseError : public Exception {
  VP_CLASS(ESynapseError, Exception)
 public:
  explicit ESynapseError(const AnsiString& AMessage = "") : Exception(AMessage) {}
  Integer ErrorCode = 0;
  AnsiString ErrorMessage;
};

// The text of a socket error code.
AnsiString GetSocketErrorDesc(Integer AErrorCode);

// --- Options ------------------------------------------------------------------------------------

// An option record handed to DelayedOption/SetOption.
class TSynaOption : public TObject {
  VP_CLASS(TSynaOption, TObject)
 public:
  TSynaOption() = default;
  TSynaOptionType Option = SOT_Linger;
  bool Enabled = false;
  Integer Value = 0;
};

class TBlockSocket;
class TTCPBlockSocket;

// --- The TLS layer -------------------------------------------------------------------------------

// The TLS layer of a TCP socket.  This base class negotiates nothing (its
// Connect and Accept fail); the socket's own SSL is the OpenSSL layer.
class TCustomSSL : public TObject {
  VP_CLASS(TCustomSSL, TObject)
 public:
  explicit TCustomSSL(TTCPBlockSocket* AValue = nullptr);
  ~TCustomSSL() override = default;
  static void Publish(TPublisher& P);

  virtual void Assign(TCustomSSL* AValue);
  virtual AnsiString LibVersion() { return ""; }
  virtual AnsiString LibName() { return ""; }
  // Client and server handshakes on the socket's connection.
  virtual bool Connect();
  virtual bool Accept();
  virtual bool Shutdown();
  virtual bool BiShutdown();
  // One transfer of at most ALen bytes: the count, 0 when the peer closed,
  // -1 on failure (LastError tells).  ATimeout bounds the wait.
  virtual Integer SendBuffer(const void* ABuffer, Integer ALen, Integer ATimeout);
  virtual Integer RecvBuffer(void* ABuffer, Integer ALen, Integer ATimeout);
  // Decrypted bytes ready to be read.
  virtual Integer WaitingData() { return 0; }
  virtual AnsiString GetSSLVersion() { return ""; }
  virtual AnsiString GetPeerSubject() { return ""; }
  virtual Integer GetPeerSerialNo() { return -1; }
  virtual AnsiString GetPeerIssuer() { return ""; }
  virtual AnsiString GetPeerName() { return ""; }
  virtual Cardinal GetPeerNameHash() { return 0; }
  virtual AnsiString GetPeerFingerprint() { return ""; }
  virtual AnsiString GetCertInfo() { return ""; }
  virtual AnsiString GetCipherName() { return ""; }
  virtual Integer GetCipherBits() { return 0; }
  virtual Integer GetCipherAlgBits() { return 0; }
  virtual Integer GetVerifyCert() { return 1; }

  TTCPBlockSocket* Socket() const { return FSocket; }
  bool SSLEnabled() const { return FSSLEnabled; }
  Integer LastError() const { return FLastError; }
  const AnsiString& LastErrorDesc() const { return FLastErrorDesc; }

  TSSLType SSLType = LT_all;
  AnsiString KeyPassword, Username, Password, Ciphers, CertificateFile, PrivateKeyFile, Certificate, PrivateKey,
      PFX, PFXfile, TrustCertificateFile, TrustCertificate, CertCA, CertCAFile;
  // On by default: the peer's chain must lead to a trusted authority and its
  // certificate must name the host (SNIHost, else the socket's target).
  bool VerifyCert = true;
  AnsiString SSHChannelType, SSHChannelArg1, SSHChannelArg2;
  Integer CertComplianceLevel = -1;
  // Asked after the handshake when a verification is wanted: True accepts the
  // peer whatever the verification said, False refuses it.
  THookVerifyCert OnVerifyCert;
  AnsiString SNIHost;

 protected:
  void ReturnError(Integer ACode, const AnsiString& ADesc);
  void ClearError() {
    FLastError = 0;
    FLastErrorDesc.clear();
  }
  TTCPBlockSocket* FSocket = nullptr;
  bool FSSLEnabled = false;
  Integer FLastError = 0;
  AnsiString FLastErrorDesc;
};

// The layer a socket has when no TLS library is wanted.
class TSSLNone : public TCustomSSL {
  VP_CLASS(TSSLNone, TCustomSSL)
 public:
  explicit TSSLNone(TTCPBlockSocket* AValue = nullptr) : TCustomSSL(AValue) {}
};

// The socket's own layer: OpenSSL (platform/net/ssl_openssl.cpp).
TCustomSSL* NewOpenSSLLayer(TTCPBlockSocket* ASocket);
// The file name of the TLS library in use ("libssl.so.3").
AnsiString OpenSSLLibraryName();

// --- Sockets --------------------------------------------------------------------------------------

class TBlockSocket : public TObject, public TBlockIO<TBlockSocket> {
  VP_CLASS(TBlockSocket, TObject)
  friend class TBlockIO<TBlockSocket>;

 public:
  TBlockSocket();
  // The socket is closed with the object.
  ~TBlockSocket() override;
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  // CreateAlternate: the stub name of a socket library is meaningless here.
  virtual void CreateAlternate(const AnsiString& AStub) {}

  // A new system socket of the family (SF_Any: made at Bind or Connect for
  // the address's family).
  virtual void CreateSocket();
  // A socket of the family of the address AValue resolves to.
  void CreateSocketByName(const AnsiString& AValue);
  virtual void CloseSocket();
  void AbortSocket();
  void Bind(const AnsiString& AIP, const AnsiString& APort);
  virtual void Connect(const AnsiString& AIP, const AnsiString& APort);
  virtual void Listen();
  // The accepted connection's handle (INVALID_SOCKET on failure).
  virtual Integer Accept();
  void SetLinger(bool AEnable, Integer ALinger);
  void GetSinLocal();
  void GetSinRemote();
  void GetSins();
  void ResetLastError();
  // Records the error of a system call's result (-1: errno); the code.
  Integer SockCheck(Integer ASockResult);
  // Raises ESynapseError for LastError when RaiseExcept is set.
  void ExceptCheck();
  // The machine's host name.
  AnsiString LocalName();
  void ResolveNameToIP(const AnsiString& AName, TStrings* AIPList);
  // The first address of a name, "" when it does not resolve.
  AnsiString ResolveName(const AnsiString& AName);
  AnsiString ResolveIPToName(const AnsiString& AIP);
  Word ResolvePort(const AnsiString& APort);
  void SetRemoteSin(const AnsiString& AIP, const AnsiString& APort);
  virtual AnsiString GetLocalSinIP();
  AnsiString GetRemoteSinIP();
  Integer GetLocalSinPort();
  Integer GetRemoteSinPort();
  // Data can be read within ATimeout ms (-1: wait for ever); TLS data that
  // is already decrypted counts.  Reports HR_CanRead.
  virtual bool CanRead(Integer ATimeout);
  // CanRead, and also true when LineBuffer holds data.
  bool CanReadEx(Integer ATimeout);
  bool CanWrite(Integer ATimeout);
  void EnableReuse(bool AValue);
  void SetTimeout(Integer ATimeout);
  void SetSendTimeout(Integer ATimeout);
  void SetRecvTimeout(Integer ATimeout);
  virtual Integer GetSocketType() { return SOCK_STREAM; }
  virtual Integer GetSocketProtocol();

  // One transfer through the socket (and its TLS layer): the count sent or
  // received, 0 when the peer closed, -1 on failure.
  virtual Integer SendBuffer(const void* ABuffer, Integer ALength);
  virtual Integer RecvBuffer(void* ABuffer, Integer ALength);
  // The Recv... and Send... families: TBlockIO.

  // Bytes in the system buffer (and decrypted TLS bytes).
  virtual Integer WaitingData();
  Integer LastError() const { return FLastError; }
  const AnsiString& LastErrorDesc() const { return FLastErrorDesc; }
  AnsiString& LineBuffer() { return FBuffer; }
  void SetLineBuffer(const AnsiString& AValue) { FBuffer = AValue; }
  Integer SizeRecvBuffer();
  void SetSizeRecvBuffer(Integer AValue);
  Integer SizeSendBuffer();
  void SetSizeSendBuffer(Integer AValue);
  bool NonBlockMode() const { return FNonBlockMode; }
  void SetNonBlockMode(bool AValue);
  Integer TTL();
  void SetTTL(Integer AValue);
  bool IP6used() const { return FIP6Used; }
  Int64 RecvCounter() const { return FRecvCounter; }
  Int64 SendCounter() const { return FSendCounter; }
  Integer Socket() const { return FSocket; }
  // Attaches the object to a system socket (the previous one is closed).
  void SetSocket(Integer AValue);
  void SetBandwidth(Integer AValue) {
    MaxSendBandwidth = AValue;
    MaxRecvBandwidth = AValue;
  }
  // Applies an option to the system socket now.
  void SetOption(const TSynaOption& AValue);

  Integer Tag = 0;
  Integer MaxLineLength = 0;
  Integer MaxSendBandwidth = 0;
  Integer MaxRecvBandwidth = 0;
  bool RaiseExcept = false;
  bool ConvertLineEnd = false;
  bool PreferIP4 = true;
  bool InterPacketTimeout = true;
  bool StopFlag = false;
  TSocketFamily Family = SF_Any;
  Integer SendMaxChunk = 0;
  Integer NonblockSendTimeout = 15000;
  // Milliseconds a Connect may take; 0: the system's own limit.
  Integer ConnectionTimeout = 0;
  Integer HeartbeatRate = 0;
  TObject* Owner = nullptr;
  THookSocketStatus OnStatus;
  THookDataFilter OnReadFilter;
  THookCreateSocket OnCreateSocket;
  THookHeartbeat OnHeartbeat;
  THookMonitor OnMonitor;

 protected:
  void DoStatus(THookSocketReason AReason, const AnsiString& AValue);
  void DoReadFilter(AnsiString& AValue);
  void DoMonitor(bool AWriting, const void* ABuffer, Integer ALength);
  void DoCreateSocket();
  void DoHeartbeat();
  // Records an error without a system call.
  void SetError(Integer ACode, const AnsiString& ADesc = "");
  // Reads what arrives within ATimeout into LineBuffer; false on time-out,
  // close or error (LastError set).
  bool FillBuffer(Integer ATimeout);
  // What arrives within ATimeout, at most ALength bytes, into ABuffer: the
  // count, 0 or less on time-out, close or error (LastError set).
  Integer ReadDirect(void* ABuffer, Integer ALength, Integer ATimeout);
  // Reads may bypass LineBuffer: no read filter wants to see them.
  bool DirectReads() const { return !OnReadFilter; }
  // The system connect, bounded by ConnectionTimeout.
  bool SystemConnect(const sockaddr* AAddr, socklen_t ALen);
  // Resolves AIP and APort for this socket (family, passive for binding);
  // false with LastError set.
  bool ResolveSin(const AnsiString& AIP, const AnsiString& APort, bool APassive, sockaddr_storage& ASin,
                  socklen_t& ALen);
  void CreateFor(int AFamily);
  void LimitBandwidth(Integer ALength, Integer AMax, Int64& ANext);
  virtual int SystemType() const { return SOCK_STREAM; }
  virtual int SystemProtocol() const { return 0; }
  Integer SendChunk(const void* ABuffer, Integer ALength);

  Integer FSocket = INVALID_SOCKET;
  Integer FLastError = 0;
  AnsiString FLastErrorDesc;
  AnsiString FBuffer;
  bool FNonBlockMode = false;
  bool FIP6Used = false;
  Int64 FRecvCounter = 0;
  Int64 FSendCounter = 0;
  sockaddr_storage FLocalSin{};
  sockaddr_storage FRemoteSin{};
  socklen_t FRemoteSinLen = 0;
  Integer FRecvTimeout = 0;
  Integer FSendTimeout = 0;
  Int64 FNextSend = 0;
  Int64 FNextRecv = 0;
  Int64 FLastHeartbeat = 0;
  bool FPendingReuse = false;
};

class TSocksBlockSocket : public TBlockSocket {
  VP_CLASS(TSocksBlockSocket, TBlockSocket)
 public:
  TSocksBlockSocket() = default;
  static void Publish(TPublisher& P);

  // Connects to the proxy and negotiates its method (SOCKS 5) - true on
  // success.
  bool SocksOpen();
  // Sends a request: Cmd 1 connect, 2 bind, 3 UDP associate.
  bool SocksRequest(Byte ACmd, const AnsiString& AIP, const AnsiString& APort);
  // Reads the proxy's answer to a request.
  bool SocksResponse();

  bool UsingSocks() const { return FUsingSocks; }
  Integer SocksLastError() const { return FSocksLastError; }

  AnsiString SocksIP, SocksPort = "1080", SocksUsername, SocksPassword;
  Integer SocksTimeout = 60000;
  bool SocksResolver = true;
  TSocksType SocksType = ST_Socks5;

 protected:
  bool FUsingSocks = false;
  Integer FSocksLastError = 0;
  AnsiString FSocksResponseIP, FSocksResponsePort;
};

class TTCPBlockSocket : public TSocksBlockSocket {
  VP_CLASS(TTCPBlockSocket, TSocksBlockSocket)
 public:
  TTCPBlockSocket();
  ~TTCPBlockSocket() override;
  static void Publish(TPublisher& P);

  void CloseSocket() override;
  void Connect(const AnsiString& AIP, const AnsiString& APort) override;
  void Listen() override;
  Integer Accept() override;
  bool CanRead(Integer ATimeout) override;
  Integer SendBuffer(const void* ABuffer, Integer ALength) override;
  Integer RecvBuffer(void* ABuffer, Integer ALength) override;
  Integer WaitingData() override;
  AnsiString GetLocalSinIP() override { return TBlockSocket::GetLocalSinIP(); }
  Integer GetSocketProtocol() override;

  // The client handshake on the connection (LastError tells a failure).
  // Bytes received and not read yet when it starts (what came in plain
  // text after a STARTTLS go-ahead) fail it, and are dropped.
  void SSLDoConnect();
  void SSLDoShutdown();
  // The server handshake on an accepted connection; unread bytes fail it
  // as they fail SSLDoConnect.
  bool SSLAcceptConnection();

  // The socket's TLS layer (made at the first call).
  TCustomSSL* SSL() const;
  bool HTTPTunnel() const { return FHTTPTunnel; }
  // The host the connection was asked for (the TLS host-name check's name
  // when SSL.SNIHost is empty).
  const AnsiString& TargetHost() const { return FTargetHost; }
  // The time-out of one TLS transfer (the TLS layer asks).
  Integer TransferTimeout() const;

  AnsiString HTTPTunnelIP, HTTPTunnelPort, HTTPTunnelUser, HTTPTunnelPass;
  Integer HTTPTunnelTimeout = 30000;
  THookAfterConnect OnAfterConnect;

 private:
  void HTTPTunnelDoConnect(const AnsiString& AIP, const AnsiString& APort);
  // False (LastError set, the bytes dropped) when LineBuffer holds bytes.
  bool NothingBeforeTLS();
  mutable TCustomSSL* FSSL = nullptr;
  bool FHTTPTunnel = false;
  AnsiString FTargetHost;
};

class TDgramBlockSocket : public TSocksBlockSocket {
  VP_CLASS(TDgramBlockSocket, TSocksBlockSocket)
 public:
  TDgramBlockSocket() = default;
  void Connect(const AnsiString& AIP, const AnsiString& APort) override;
  Integer SendBuffer(const void* ABuffer, Integer ALength) override;
  Integer RecvBuffer(void* ABuffer, Integer ALength) override;
  Integer GetSocketType() override { return SOCK_DGRAM; }
  // Datagrams to and from the remote address (SetRemoteSin).
  Integer SendBufferTo(const void* ABuffer, Integer ALength);
  Integer RecvBufferFrom(void* ABuffer, Integer ALength);

 protected:
  int SystemType() const override { return SOCK_DGRAM; }
};

class TUDPBlockSocket : public TDgramBlockSocket {
  VP_CLASS(TUDPBlockSocket, TDgramBlockSocket)
 public:
  TUDPBlockSocket() = default;
  void EnableBroadcast(bool AValue);
  void AddMulticast(const AnsiString& AMCastIP);
  void DropMulticast(const AnsiString& AMCastIP);
  void EnableMulticastLoop(bool AValue);
  Integer MulticastTTL();
  void SetMulticastTTL(Integer AValue);
  Integer GetSocketProtocol() override;

 private:
  void Multicast(const AnsiString& AMCastIP, bool AAdd);
};

// Registered for their names; they open nothing a script can use here (raw
// and ICMP sockets need privileges, PGM does not exist on Linux).
class TICMPBlockSocket : public TDgramBlockSocket {
  VP_CLASS(TICMPBlockSocket, TDgramBlockSocket)
 public:
  TICMPBlockSocket() = default;
};
class TRAWBlockSocket : public TBlockSocket {
  VP_CLASS(TRAWBlockSocket, TBlockSocket)
 public:
  TRAWBlockSocket() = default;
};
class TPGMMessageBlockSocket : public TBlockSocket {
  VP_CLASS(TPGMMessageBlockSocket, TBlockSocket)
 public:
  TPGMMessageBlockSocket() = default;
};
class TPGMStreamBlockSocket : public TBlockSocket {
  VP_CLASS(TPGMStreamBlockSocket, TBlockSocket)
 public:
  TPGMStreamBlockSocket() = default;
};

// --- Protocol clients -------------------------------------------------------------------------------

// The common base of the protocol clients: where to connect and as whom.
class TSynaClient : public TObject {
  VP_CLASS(TSynaClient, TObject)
 public:
  TSynaClient() = default;
  static void Publish(TPublisher& P);

  AnsiString TargetHost = "127.0.0.1";
  AnsiString TargetPort;
  AnsiString IPInterface = "0.0.0.0";
  // Milliseconds one answer may take.
  Integer Timeout = 60000;
  AnsiString UserName;
  AnsiString Password;
};

// Opens ASock to the client's target (from IPInterface, bounded by its
// Timeout), with TLS from the first byte when AFullSSL; false with the
// socket's LastError set.
bool ConnectClientSocket(TTCPBlockSocket* ASock, const TSynaClient& AClient, bool AFullSSL);

