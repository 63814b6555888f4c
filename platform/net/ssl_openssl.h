// The TLS layer of the platform's TCP sockets, over OpenSSL 3.
//
// A client verifies the peer's chain against the system's trusted
// authorities (OpenSSL's default paths, so SSL_CERT_FILE and SSL_CERT_DIR
// apply) plus CertCAFile/CertCA/TrustCertificateFile/TrustCertificate,
// checks that the certificate names the host (SNIHost, else the socket's
// target host) and sends that name as SNI.  VerifyCert False skips the
// checks; an OnVerifyCert handler decides instead of them.  A server asks
// clients for certificates only when it has authorities to check them
// against (CertCAFile or CertCA), and then refuses a client without one or
// with one those authorities do not vouch for, unless its OnVerifyCert
// handler answers True.
//
// LT_all means TLS 1.2 and later; LT_TLSv1 to LT_TLSv1_3 pin one version;
// LT_SSLv2, LT_SSLv3 and LT_SSHv2 are refused with LastError set.
#pragma once

#include "platform/net/blcksock.h"

class TSSLOpenSSL : public TCustomSSL {
  VP_CLASS(TSSLOpenSSL, TCustomSSL)
 public:
  explicit TSSLOpenSSL(TTCPBlockSocket* AValue = nullptr);
  ~TSSLOpenSSL() override;

  AnsiString LibVersion() override;
  AnsiString LibName() override;
  bool Connect() override;
  bool Accept() override;
  bool Shutdown() override;
  bool BiShutdown() override;
  Integer SendBuffer(const void* ABuffer, Integer ALen, Integer ATimeout) override;
  Integer RecvBuffer(void* ABuffer, Integer ALen, Integer ATimeout) override;
  Integer WaitingData() override;
  AnsiString GetSSLVersion() override;
  AnsiString GetPeerSubject() override;
  Integer GetPeerSerialNo() override;
  AnsiString GetPeerIssuer() override;
  AnsiString GetPeerName() override;
  Cardinal GetPeerNameHash() override;
  AnsiString GetPeerFingerprint() override;
  AnsiString GetCertInfo() override;
  AnsiString GetCipherName() override;
  Integer GetCipherBits() override;
  Integer GetCipherAlgBits() override;
  Integer GetVerifyCert() override;

  // The first verification error of the last handshake (0: none).
  Integer FirstVerifyError = 0;
  // Whether that error ends the handshake (a server checking its clients
  // without an OnVerifyCert handler), rather than being judged after it.
  bool StopAtVerifyError = false;

 private:
  // One SSL_write or SSL_read, waiting for the socket until the time-out.
  Integer Transfer(bool AWrite, void* ABuffer, Integer ALen, Integer ATimeout);
  bool Handshake(bool AServer);
  bool Prepare(bool AServer);
  bool LoadOwnCertificate();
  // Waits for the socket as OpenSSL asked; false at the deadline.
  bool WaitFor(int ASSLError, Int64 ADeadline);
  void SetSSLError(const AnsiString& AWhat);
  void DeInit();
  void* FCtx = nullptr;
  void* FSsl = nullptr;
  int FSavedFlags = -1;
};
