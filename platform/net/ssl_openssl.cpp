#include "platform/net/ssl_openssl.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>

#include "platform/net/openssllib.h"
#include "platform/net/synautil.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TSSLOpenSSL)

namespace {

SSL_CTX* Ctx(void* P) { return static_cast<SSL_CTX*>(P); }
SSL* Ssl(void* P) { return static_cast<SSL*>(P); }

// Remembers the first failure of the chain.  A client lets the handshake
// go on, so that the decision (the checks, or the OnVerifyCert handler) is
// taken afterwards with the whole certificate at hand; a server without a
// handler ends the handshake at the failure, so the client hears why.
int VerifyCallback(int APreverifyOk, X509_STORE_CTX* AStore) {
  SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(AStore, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* self = ssl ? static_cast<TSSLOpenSSL*>(SSL_get_app_data(ssl)) : nullptr;
  if (!APreverifyOk && self && self->FirstVerifyError == 0) self->FirstVerifyError = X509_STORE_CTX_get_error(AStore);
  return self && self->StopAtVerifyError ? APreverifyOk : 1;
}

int PasswordCallback(char* ABuffer, int ASize, int, void* AData) {
  const AnsiString& password = *static_cast<const AnsiString*>(AData);
  const int n = std::min<int>(ASize, static_cast<int>(password.size()));
  std::memcpy(ABuffer, password.data(), static_cast<std::size_t>(n));
  return n;
}

bool AddPemCertificates(X509_STORE* AStore, const AnsiString& APem) {
  BIO* bio = BIO_new_mem_buf(APem.data(), static_cast<int>(APem.size()));
  bool any = false;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(AStore, cert);
    X509_free(cert);
    any = true;
  }
  ERR_clear_error();
  BIO_free(bio);
  return any;
}

// OpenSSL writes to the socket with write(): to a peer that has gone, the
// system answers with SIGPIPE, which would end the process.  While a guard
// lives the signal is blocked for the thread, and one that the guarded
// calls raised is taken off before it is unblocked.
class TNoSigPipe {
 public:
  TNoSigPipe() {
    sigemptyset(&FPipe);
    sigaddset(&FPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &FPipe, &FOld);
    FPendingBefore = Pending();
  }
  ~TNoSigPipe() {
    if (!FPendingBefore && Pending()) {
      const timespec now{};
      while (sigtimedwait(&FPipe, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
  }
  TNoSigPipe(const TNoSigPipe&) = delete;
  TNoSigPipe& operator=(const TNoSigPipe&) = delete;

 private:
  static bool Pending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }
  sigset_t FPipe, FOld;
  bool FPendingBefore = false;
};

AnsiString NameText(X509_NAME* AName) {
  if (!AName) return "";
  char* text = X509_NAME_oneline(AName, nullptr, 0);
  AnsiString r = text ? text : "";
  OPENSSL_free(text);
  return r;
}

}  // namespace

TCustomSSL* NewOpenSSLLayer(TTCPBlockSocket* ASocket) { return new TSSLOpenSSL(ASocket); }

AnsiString OpenSSLLibraryName() { return "libssl.so." + IntToStr(OPENSSL_VERSION_MAJOR); }

TSSLOpenSSL::TSSLOpenSSL(TTCPBlockSocket* AValue) : TCustomSSL(AValue) {}

TSSLOpenSSL::~TSSLOpenSSL() { DeInit(); }

AnsiString TSSLOpenSSL::LibVersion() { return OpenSSL_version(OPENSSL_VERSION); }
AnsiString TSSLOpenSSL::LibName() { return "ssl_openssl"; }

void TSSLOpenSSL::DeInit() {
  if (FSsl) SSL_free(Ssl(FSsl));
  if (FCtx) SSL_CTX_free(Ctx(FCtx));
  FSsl = nullptr;
  FCtx = nullptr;
  if (FSavedFlags >= 0 && FSocket && FSocket->Socket() != INVALID_SOCKET)
    fcntl(FSocket->Socket(), F_SETFL, FSavedFlags);
  FSavedFlags = -1;
  FSSLEnabled = false;
}

void TSSLOpenSSL::SetSSLError(const AnsiString& AWhat) {
  const unsigned long code = ERR_get_error();
  char text[256] = {};
  if (code) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  ReturnError(code ? static_cast<Integer>(ERR_GET_REASON(code)) : -1, code ? AWhat + ": " + text : AWhat);
}

bool TSSLOpenSSL::LoadOwnCertificate() {
  SSL_CTX* ctx = Ctx(FCtx);
  SSL_CTX_set_default_passwd_cb(ctx, &PasswordCallback);
  SSL_CTX_set_default_passwd_cb_userdata(ctx, &KeyPassword);
  AnsiString pfx = PFX;
  if (!PFXfile.empty()) {
    BIO* bio = BIO_new_file(PFXfile.c_str(), "rb");
    if (!bio) {
      SetSSLError("Cannot read " + PFXfile);
      return false;
    }
    char buf[4096];
    int n;
    while ((n = BIO_read(bio, buf, sizeof buf)) > 0) pfx.append(buf, static_cast<std::size_t>(n));
    BIO_free(bio);
  }
  if (!pfx.empty()) {
    const auto* p = reinterpret_cast<const unsigned char*>(pfx.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(pfx.size()));
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    const bool ok = p12 && PKCS12_parse(p12, KeyPassword.c_str(), &key, &cert, nullptr) &&
                    SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
    if (p12) PKCS12_free(p12);
    EVP_PKEY_free(key);
    X509_free(cert);
    if (!ok) {
      SetSSLError("Cannot use the PFX certificate");
      return false;
    }
  }
  if (!CertificateFile.empty() && SSL_CTX_use_certificate_chain_file(ctx, CertificateFile.c_str()) != 1 &&
      SSL_CTX_use_certificate_file(ctx, CertificateFile.c_str(), SSL_FILETYPE_ASN1) != 1) {
    SetSSLError("Cannot use the certificate " + CertificateFile);
    return false;
  }
  if (!PrivateKeyFile.empty() && SSL_CTX_use_PrivateKey_file(ctx, PrivateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1 &&
      SSL_CTX_use_PrivateKey_file(ctx, PrivateKeyFile.c_str(), SSL_FILETYPE_ASN1) != 1) {
    SetSSLError("Cannot use the private key " + PrivateKeyFile);
    return false;
  }
  if (!Certificate.empty()) {
    BIO* bio = BIO_new_mem_buf(Certificate.data(), static_cast<int>(Certificate.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    const bool ok = cert && SSL_CTX_use_certificate(ctx, cert) == 1;
    X509_free(cert);
    if (!ok) {
      SetSSLError("Cannot use the certificate");
      return false;
    }
  }
  if (!PrivateKey.empty()) {
    BIO* bio = BIO_new_mem_buf(PrivateKey.data(), static_cast<int>(PrivateKey.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, &PasswordCallback, &KeyPassword);
    BIO_free(bio);
    const bool ok = key && SSL_CTX_use_PrivateKey(ctx, key) == 1;
    EVP_PKEY_free(key);
    if (!ok) {
      SetSSLError("Cannot use the private key");
      return false;
    }
  }
  return true;
}

bool TSSLOpenSSL::Prepare(bool AServer) {
  DeInit();
  ClearError();
  FirstVerifyError = 0;
  if (!FSocket || FSocket->Socket() == INVALID_SOCKET) {
    ReturnError(WSAENOTSOCK, "No connection for TLS");
    return false;
  }
  int version = 0;
  switch (SSLType) {
    case LT_all:
      break;
    case LT_TLSv1:
      version = TLS1_VERSION;
      break;
    case LT_TLSv1_1:
      version = TLS1_1_VERSION;
      break;
    case LT_TLSv1_2:
      version = TLS1_2_VERSION;
      break;
    case LT_TLSv1_3:
      version = TLS1_3_VERSION;
      break;
    default:
      ReturnError(WSAEPROTONOSUPPORT, "The protocol " + GetEnumName(TypeInfoOf<TSSLType>(), SSLType) +
                                          " is not supported");
      return false;
  }
  FCtx = SSL_CTX_new(AServer ? TLS_server_method() : TLS_client_method());
  if (!FCtx) {
    SetSSLError("Cannot create the TLS context");
    return false;
  }
  SSL_CTX* ctx = Ctx(FCtx);
  if (version) {
    SSL_CTX_set_min_proto_version(ctx, version);
    SSL_CTX_set_max_proto_version(ctx, version);
    // Old versions need the old security level to be negotiated at all.
    if (version < TLS1_2_VERSION) SSL_CTX_set_security_level(ctx, 0);
  } else {
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  }
  if (!Ciphers.empty() && SSL_CTX_set_cipher_list(ctx, Ciphers.c_str()) != 1) {
    SetSSLError("Unknown ciphers");
    return false;
  }
  if (!LoadOwnCertificate()) return false;
  const bool authorities = !CertCAFile.empty() || !CertCA.empty() || !TrustCertificateFile.empty() ||
                           !TrustCertificate.empty();
  if (!AServer) SSL_CTX_set_default_verify_paths(ctx);
  X509_STORE* store = SSL_CTX_get_cert_store(ctx);
  for (const AnsiString* file : {&CertCAFile, &TrustCertificateFile})
    if (!file->empty() && SSL_CTX_load_verify_locations(ctx, file->c_str(), nullptr) != 1) {
      SetSSLError("Cannot read the authorities of " + *file);
      return false;
    }
  for (const AnsiString* pem : {&CertCA, &TrustCertificate})
    if (!pem->empty()) AddPemCertificates(store, *pem);
  StopAtVerifyError = false;
  if (AServer) {
    // A client certificate is asked for, and must pass, when there are
    // authorities to check it against.
    if (VerifyCert && authorities) {
      SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, &VerifyCallback);
      StopAtVerifyError = !OnVerifyCert;
    }
  } else {
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &VerifyCallback);
  }
  FSsl = SSL_new(ctx);
  if (!FSsl) {
    SetSSLError("Cannot create the TLS connection");
    return false;
  }
  SSL* ssl = Ssl(FSsl);
  SSL_set_app_data(ssl, this);
  SSL_set_fd(ssl, FSocket->Socket());
  if (!AServer) {
    const AnsiString host = SNIHost.empty() ? FSocket->TargetHost() : SNIHost;
    if (!host.empty() && !IsIPAddress(host)) SSL_set_tlsext_host_name(ssl, host.c_str());
    if (VerifyCert && !host.empty()) {
      X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
      if (IsIPAddress(host))
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
      else
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    }
  }
  const int fd = FSocket->Socket();
  FSavedFlags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, FSavedFlags | O_NONBLOCK);
  return true;
}

bool TSSLOpenSSL::WaitFor(int ASSLError, Int64 ADeadline) {
  pollfd p{FSocket->Socket(), static_cast<short>(ASSLError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
  for (;;) {
    const Int64 left = ADeadline - TickCount64();
    if (left <= 0) return false;
    const int n = ::poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool TSSLOpenSSL::Handshake(bool AServer) {
  if (!Prepare(AServer)) {
    DeInit();
    return false;
  }
  SSL* ssl = Ssl(FSsl);
  const TNoSigPipe noSigPipe;
  const Int64 deadline = TickCount64() + FSocket->TransferTimeout();
  for (;;) {
    ERR_clear_error();
    const int rc = AServer ? SSL_accept(ssl) : SSL_connect(ssl);
    if (rc == 1) break;
    const int err = SSL_get_error(ssl, rc);
    if ((err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) && WaitFor(err, deadline)) continue;
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
      ReturnError(WSAETIMEDOUT, "TLS handshake timed out");
    } else if (FirstVerifyError != 0 && (StopAtVerifyError || ERR_peek_error() == 0)) {
      ReturnError(FirstVerifyError, AnsiString("Certificate verification failed: ") +
                                        X509_verify_cert_error_string(FirstVerifyError));
    } else {
      SetSSLError("TLS handshake failed");
    }
    DeInit();
    return false;
  }
  FSSLEnabled = true;
  bool accepted = true;
  if (OnVerifyCert) {
    accepted = OnVerifyCert(this);
    if (!accepted) ReturnError(X509_V_ERR_APPLICATION_VERIFICATION, "Certificate refused by OnVerifyCert");
  } else if (!AServer && VerifyCert) {
    X509* peer = SSL_get1_peer_certificate(ssl);
    if (!peer) {
      accepted = false;
      ReturnError(X509_V_ERR_UNSPECIFIED, "The server sent no certificate");
    } else if (FirstVerifyError != 0) {
      accepted = false;
      ReturnError(FirstVerifyError, AnsiString("Certificate verification failed: ") +
                                        X509_verify_cert_error_string(FirstVerifyError));
    }
    X509_free(peer);
  }
  if (!accepted) {
    SSL_shutdown(ssl);
    DeInit();
    return false;
  }
  return true;
}

bool TSSLOpenSSL::Connect() { return Handshake(false); }
bool TSSLOpenSSL::Accept() { return Handshake(true); }

bool TSSLOpenSSL::Shutdown() {
  const TNoSigPipe noSigPipe;
  if (FSsl && FSSLEnabled) SSL_shutdown(Ssl(FSsl));
  DeInit();
  return true;
}

bool TSSLOpenSSL::BiShutdown() {
  if (FSsl && FSSLEnabled) {
    SSL* ssl = Ssl(FSsl);
    const TNoSigPipe noSigPipe;
    const Int64 deadline = TickCount64() + 2000;
    int rc = SSL_shutdown(ssl);
    while (rc == 0) {
      if (!WaitFor(SSL_ERROR_WANT_READ, deadline)) break;
      rc = SSL_shutdown(ssl);
      if (rc < 0) {
        const int err = SSL_get_error(ssl, rc);
        if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) rc = 0;
      }
    }
  }
  DeInit();
  return true;
}

Integer TSSLOpenSSL::Transfer(bool AWrite, void* ABuffer, Integer ALen, Integer ATimeout) {
  ClearError();
  if (!FSsl || !FSSLEnabled) {
    ReturnError(WSAENOTCONN, "TLS is not active");
    return -1;
  }
  SSL* ssl = Ssl(FSsl);
  const TNoSigPipe noSigPipe;
  const Int64 deadline = TickCount64() + ATimeout;
  for (;;) {
    ERR_clear_error();
    const int n = AWrite ? SSL_write(ssl, ABuffer, ALen) : SSL_read(ssl, ABuffer, ALen);
    if (n > 0) return n;
    const int err = SSL_get_error(ssl, n);
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
      if (WaitFor(err, deadline)) continue;
      ReturnError(WSAETIMEDOUT, "Connection timed out");
      return -1;
    }
    // The peer's orderly end (or a close without one) is the end of data.
    if (!AWrite && (err == SSL_ERROR_ZERO_RETURN || (err == SSL_ERROR_SYSCALL && ERR_peek_error() == 0))) return 0;
    SetSSLError(AWrite ? "TLS write failed" : "TLS read failed");
    return -1;
  }
}

Integer TSSLOpenSSL::SendBuffer(const void* ABuffer, Integer ALen, Integer ATimeout) {
  return Transfer(true, const_cast<void*>(ABuffer), ALen, ATimeout);
}

Integer TSSLOpenSSL::RecvBuffer(void* ABuffer, Integer ALen, Integer ATimeout) {
  return Transfer(false, ABuffer, ALen, ATimeout);
}

Integer TSSLOpenSSL::WaitingData() {
  if (!FSsl || !FSSLEnabled) return 0;
  SSL* ssl = Ssl(FSsl);
  int pending = SSL_pending(ssl);
  if (pending > 0) return pending;
  int raw = 0;
  if (ioctl(FSocket->Socket(), FIONREAD, &raw) != 0 || raw <= 0) return 0;
  // Bytes came: let OpenSSL take in the records (a record of the protocol
  // alone leaves nothing to read).
  char probe;
  ERR_clear_error();
  const TNoSigPipe noSigPipe;
  const int n = SSL_peek(ssl, &probe, 1);
  if (n <= 0) {
    const int err = SSL_get_error(ssl, n);
    if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) ReturnError(WSAECONNRESET, "Connection closed");
    ERR_clear_error();
  }
  return SSL_pending(ssl);
}

AnsiString TSSLOpenSSL::GetSSLVersion() { return FSsl ? SSL_get_version(Ssl(FSsl)) : ""; }

namespace {
template <class F>
auto WithPeer(void* ASsl, F AUse) -> decltype(AUse(static_cast<X509*>(nullptr))) {
  X509* peer = ASsl ? SSL_get1_peer_certificate(static_cast<SSL*>(ASsl)) : nullptr;
  if (!peer) return {};
  auto r = AUse(peer);
  X509_free(peer);
  return r;
}
}  // namespace

AnsiString TSSLOpenSSL::GetPeerSubject() {
  return WithPeer(FSsl, [](X509* C) { return NameText(X509_get_subject_name(C)); });
}

Integer TSSLOpenSSL::GetPeerSerialNo() {
  if (!FSsl) return -1;
  return WithPeer(FSsl, [](X509* C) { return static_cast<Integer>(ASN1_INTEGER_get(X509_get_serialNumber(C))); });
}

AnsiString TSSLOpenSSL::GetPeerIssuer() {
  return WithPeer(FSsl, [](X509* C) { return NameText(X509_get_issuer_name(C)); });
}

AnsiString TSSLOpenSSL::GetPeerName() {
  return WithPeer(FSsl, [](X509* C) {
    char cn[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(C), NID_commonName, cn, sizeof cn);
    return AnsiString(cn);
  });
}

Cardinal TSSLOpenSSL::GetPeerNameHash() {
  return WithPeer(FSsl, [](X509* C) { return static_cast<Cardinal>(X509_subject_name_hash(C)); });
}

AnsiString TSSLOpenSSL::GetPeerFingerprint() {
  return WithPeer(FSsl, [](X509* C) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    X509_digest(C, EVP_md5(), md, &len);
    return AnsiString(reinterpret_cast<const char*>(md), len);
  });
}

AnsiString TSSLOpenSSL::GetCertInfo() {
  return WithPeer(FSsl, [](X509* C) {
    BIO* bio = BIO_new(BIO_s_mem());
    X509_print(bio, C);
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    AnsiString r(data, static_cast<std::size_t>(len));
    BIO_free(bio);
    return r;
  });
}

AnsiString TSSLOpenSSL::GetCipherName() { return FSsl ? SSL_get_cipher_name(Ssl(FSsl)) : ""; }

Integer TSSLOpenSSL::GetCipherBits() {
  if (!FSsl) return 0;
  return SSL_get_cipher_bits(Ssl(FSsl), nullptr);
}

Integer TSSLOpenSSL::GetCipherAlgBits() {
  if (!FSsl) return 0;
  int alg = 0;
  SSL_get_cipher_bits(Ssl(FSsl), &alg);
  return alg;
}

Integer TSSLOpenSSL::GetVerifyCert() {
  if (!FSsl) return 1;
  return FirstVerifyError != 0 ? FirstVerifyError : static_cast<Integer>(SSL_get_verify_result(Ssl(FSsl)));
}
