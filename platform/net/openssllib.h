// OpenSSL (libssl with its libcrypto), opened at the first digest, HMAC or
// TLS connection (platform/rtl/dynlibs.h): its libraries bind some five
// thousand symbols at load, which a program that uses neither would pay at
// every start.  Include this header instead of the OpenSSL headers.
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/rtl/dynlibs.h"

// The functions called, by name.
#define VP_OPENSSL_FUNCTIONS(X) \
  X(SSL_CIPHER_get_bits) \
  X(SSL_CIPHER_get_name) \
  X(SSL_CTX_ctrl) \
  X(SSL_CTX_free) \
  X(SSL_CTX_get_cert_store) \
  X(SSL_CTX_load_verify_locations) \
  X(SSL_CTX_new) \
  X(SSL_CTX_set_cipher_list) \
  X(SSL_CTX_set_default_passwd_cb) \
  X(SSL_CTX_set_default_passwd_cb_userdata) \
  X(SSL_CTX_set_default_verify_paths) \
  X(SSL_CTX_set_security_level) \
  X(SSL_CTX_set_verify) \
  X(SSL_CTX_use_PrivateKey) \
  X(SSL_CTX_use_PrivateKey_file) \
  X(SSL_CTX_use_certificate) \
  X(SSL_CTX_use_certificate_chain_file) \
  X(SSL_CTX_use_certificate_file) \
  X(SSL_accept) \
  X(SSL_connect) \
  X(SSL_ctrl) \
  X(SSL_free) \
  X(SSL_get0_param) \
  X(SSL_get1_peer_certificate) \
  X(SSL_get_current_cipher) \
  X(SSL_get_error) \
  X(SSL_get_ex_data) \
  X(SSL_get_ex_data_X509_STORE_CTX_idx) \
  X(SSL_get_verify_result) \
  X(SSL_get_version) \
  X(SSL_new) \
  X(SSL_peek) \
  X(SSL_pending) \
  X(SSL_read) \
  X(SSL_set_ex_data) \
  X(SSL_set_fd) \
  X(SSL_shutdown) \
  X(SSL_write) \
  X(TLS_client_method) \
  X(TLS_server_method) \
  X(ASN1_INTEGER_get) \
  X(BIO_ctrl) \
  X(BIO_free) \
  X(BIO_new) \
  X(BIO_new_file) \
  X(BIO_new_mem_buf) \
  X(BIO_read) \
  X(BIO_s_mem) \
  X(CRYPTO_free) \
  X(ERR_clear_error) \
  X(ERR_error_string_n) \
  X(ERR_get_error) \
  X(ERR_peek_error) \
  X(EVP_Digest) \
  X(EVP_PKEY_free) \
  X(EVP_md5) \
  X(HMAC) \
  X(OpenSSL_version) \
  X(PEM_read_bio_PrivateKey) \
  X(PEM_read_bio_X509) \
  X(PKCS12_free) \
  X(PKCS12_parse) \
  X(X509_NAME_get_text_by_NID) \
  X(X509_NAME_oneline) \
  X(X509_STORE_CTX_get_error) \
  X(X509_STORE_CTX_get_ex_data) \
  X(X509_STORE_add_cert) \
  X(X509_VERIFY_PARAM_set1_host) \
  X(X509_VERIFY_PARAM_set1_ip_asc) \
  X(X509_digest) \
  X(X509_free) \
  X(X509_get_issuer_name) \
  X(X509_get_serialNumber) \
  X(X509_get_subject_name) \
  X(X509_print) \
  X(X509_subject_name_hash) \
  X(X509_verify_cert_error_string) \
  X(d2i_PKCS12)

// The name list expands here to one member per function and in openssllib.cpp to the symbols that
// fill them, so both follow the same names in the same order. A new function needs its entry in
// the list and also an #undef/#define pair below; without the pair, a call to it would still name
// the library's own symbol instead of the table's member. The struct stands before those macros,
// so its members are declared while the redirections are not yet in force.
struct TOpenSSLLib {
  VP_OPENSSL_FUNCTIONS(VP_LAZY_MEMBER)
};

// The functions; opens the library at the first call.
const TOpenSSLLib& OpenSSLLib();

// Calls go through the table (the library's own macros included).
#undef SSL_CIPHER_get_bits
// The preprocessor does not expand a macro again inside its own expansion, so the name after the
// dot stays the plain member name. As the macro takes no parameters, the name also works without a
// call: passing SSL_free as a function pointer, for example, yields the pointer held in the table.
#define SSL_CIPHER_get_bits (OpenSSLLib().SSL_CIPHER_get_bits)
#undef SSL_CIPHER_get_name
#define SSL_CIPHER_get_name (OpenSSLLib().SSL_CIPHER_get_name)
#undef SSL_CTX_ctrl
// Library macros such as SSL_CTX_set_mode expand to SSL_CTX_ctrl; the result is scanned again, so
// they reach the table through this line although they are not in the list.
#define SSL_CTX_ctrl (OpenSSLLib().SSL_CTX_ctrl)
#undef SSL_CTX_free
#define SSL_CTX_free (OpenSSLLib().SSL_CTX_free)
#undef SSL_CTX_get_cert_store
// The store returned still belongs to the context and must not be freed by the caller.
#define SSL_CTX_get_cert_store (OpenSSLLib().SSL_CTX_get_cert_store)
#undef SSL_CTX_load_verify_locations
#define SSL_CTX_load_verify_locations (OpenSSLLib().SSL_CTX_load_verify_locations)
#undef SSL_CTX_new
#define SSL_CTX_new (OpenSSLLib().SSL_CTX_new)
#undef SSL_CTX_set_cipher_list
// Governs the suites up to TLS 1.2 only; those of TLS 1.3 are configured separately.
#define SSL_CTX_set_cipher_list (OpenSSLLib().SSL_CTX_set_cipher_list)
#undef SSL_CTX_set_default_passwd_cb
#define SSL_CTX_set_default_passwd_cb (OpenSSLLib().SSL_CTX_set_default_passwd_cb)
#undef SSL_CTX_set_default_passwd_cb_userdata
// The context keeps just the pointer, so what it points to must live as long as the password
// callback can run.
#define SSL_CTX_set_default_passwd_cb_userdata (OpenSSLLib().SSL_CTX_set_default_passwd_cb_userdata)
#undef SSL_CTX_set_default_verify_paths
#define SSL_CTX_set_default_verify_paths (OpenSSLLib().SSL_CTX_set_default_verify_paths)
#undef SSL_CTX_set_security_level
#define SSL_CTX_set_security_level (OpenSSLLib().SSL_CTX_set_security_level)
#undef SSL_CTX_set_verify
#define SSL_CTX_set_verify (OpenSSLLib().SSL_CTX_set_verify)
#undef SSL_CTX_use_PrivateKey
// The context takes its own reference to the key, so the caller still frees the one it holds.
#define SSL_CTX_use_PrivateKey (OpenSSLLib().SSL_CTX_use_PrivateKey)
#undef SSL_CTX_use_PrivateKey_file
#define SSL_CTX_use_PrivateKey_file (OpenSSLLib().SSL_CTX_use_PrivateKey_file)
#undef SSL_CTX_use_certificate
#define SSL_CTX_use_certificate (OpenSSLLib().SSL_CTX_use_certificate)
#undef SSL_CTX_use_certificate_chain_file
#define SSL_CTX_use_certificate_chain_file (OpenSSLLib().SSL_CTX_use_certificate_chain_file)
#undef SSL_CTX_use_certificate_file
#define SSL_CTX_use_certificate_file (OpenSSLLib().SSL_CTX_use_certificate_file)
#undef SSL_accept
#define SSL_accept (OpenSSLLib().SSL_accept)
#undef SSL_connect
#define SSL_connect (OpenSSLLib().SSL_connect)
#undef SSL_ctrl
// SSL_set_tlsext_host_name, which sends the server name in the handshake, is a macro over SSL_ctrl
// and so is redirected here too.
#define SSL_ctrl (OpenSSLLib().SSL_ctrl)
#undef SSL_free
#define SSL_free (OpenSSLLib().SSL_free)
#undef SSL_get0_param
// The parameters returned belong to the connection: they are changed in place, for instance by
// X509_VERIFY_PARAM_set1_host, and not freed.
#define SSL_get0_param (OpenSSLLib().SSL_get0_param)
#undef SSL_get1_peer_certificate
// Returns a new reference, to be released with X509_free, or null when the peer sent no
// certificate.
#define SSL_get1_peer_certificate (OpenSSLLib().SSL_get1_peer_certificate)
#undef SSL_get_current_cipher
#define SSL_get_current_cipher (OpenSSLLib().SSL_get_current_cipher)
#undef SSL_get_error
// Reads the thread's error queue as well as the return code, so the queue should be empty before
// the I/O call, and this must follow on the same thread with no other OpenSSL call between.
#define SSL_get_error (OpenSSLLib().SSL_get_error)
#undef SSL_get_ex_data
#define SSL_get_ex_data (OpenSSLLib().SSL_get_ex_data)
#undef SSL_get_ex_data_X509_STORE_CTX_idx
// Gives the index under which X509_STORE_CTX_get_ex_data finds the SSL object inside a verify
// callback; SSL_get_ex_data then leads on to the caller's own data.
#define SSL_get_ex_data_X509_STORE_CTX_idx (OpenSSLLib().SSL_get_ex_data_X509_STORE_CTX_idx)
#undef SSL_get_verify_result
// Also reports X509_V_OK when the peer presented no certificate, so the result means something
// only together with a check that there is one.
#define SSL_get_verify_result (OpenSSLLib().SSL_get_verify_result)
#undef SSL_get_version
#define SSL_get_version (OpenSSLLib().SSL_get_version)
#undef SSL_new
#define SSL_new (OpenSSLLib().SSL_new)
#undef SSL_peek
#define SSL_peek (OpenSSLLib().SSL_peek)
#undef SSL_pending
// Counts bytes already decrypted and waiting in the SSL object; the socket may show nothing to
// read while these remain.
#define SSL_pending (OpenSSLLib().SSL_pending)
#undef SSL_read
#define SSL_read (OpenSSLLib().SSL_read)
#undef SSL_set_ex_data
#define SSL_set_ex_data (OpenSSLLib().SSL_set_ex_data)
#undef SSL_set_fd
#define SSL_set_fd (OpenSSLLib().SSL_set_fd)
#undef SSL_shutdown
// A result of 0 is not a failure: the close notice went out, but the peer's has not arrived yet.
#define SSL_shutdown (OpenSSLLib().SSL_shutdown)
#undef SSL_write
#define SSL_write (OpenSSLLib().SSL_write)
#undef TLS_client_method
#define TLS_client_method (OpenSSLLib().TLS_client_method)
#undef TLS_server_method
#define TLS_server_method (OpenSSLLib().TLS_server_method)
#undef ASN1_INTEGER_get
#define ASN1_INTEGER_get (OpenSSLLib().ASN1_INTEGER_get)
#undef BIO_ctrl
#define BIO_ctrl (OpenSSLLib().BIO_ctrl)
#undef BIO_free
#define BIO_free (OpenSSLLib().BIO_free)
#undef BIO_new
#define BIO_new (OpenSSLLib().BIO_new)
#undef BIO_new_file
#define BIO_new_file (OpenSSLLib().BIO_new_file)
#undef BIO_new_mem_buf
// The BIO reads the caller's memory without copying it, so the buffer must outlive the BIO.
#define BIO_new_mem_buf (OpenSSLLib().BIO_new_mem_buf)
#undef BIO_read
#define BIO_read (OpenSSLLib().BIO_read)
#undef BIO_s_mem
#define BIO_s_mem (OpenSSLLib().BIO_s_mem)
#undef CRYPTO_free
// OPENSSL_free is a macro over CRYPTO_free, so it too goes through the table.
#define CRYPTO_free (OpenSSLLib().CRYPTO_free)
#undef ERR_clear_error
#define ERR_clear_error (OpenSSLLib().ERR_clear_error)
#undef ERR_error_string_n
#define ERR_error_string_n (OpenSSLLib().ERR_error_string_n)
#undef ERR_get_error
#define ERR_get_error (OpenSSLLib().ERR_get_error)
#undef ERR_peek_error
// Leaves the error in the queue, whereas ERR_get_error removes the oldest one.
#define ERR_peek_error (OpenSSLLib().ERR_peek_error)
#undef EVP_Digest
#define EVP_Digest (OpenSSLLib().EVP_Digest)
#undef EVP_PKEY_free
#define EVP_PKEY_free (OpenSSLLib().EVP_PKEY_free)
#undef EVP_md5
#define EVP_md5 (OpenSSLLib().EVP_md5)
#undef HMAC
#define HMAC (OpenSSLLib().HMAC)
#undef OpenSSL_version
#define OpenSSL_version (OpenSSLLib().OpenSSL_version)
#undef PEM_read_bio_PrivateKey
#define PEM_read_bio_PrivateKey (OpenSSLLib().PEM_read_bio_PrivateKey)
#undef PEM_read_bio_X509
#define PEM_read_bio_X509 (OpenSSLLib().PEM_read_bio_X509)
#undef PKCS12_free
#define PKCS12_free (OpenSSLLib().PKCS12_free)
#undef PKCS12_parse
// The key, certificate and chain handed back belong to the caller, apart from the PKCS12 object
// itself.
#define PKCS12_parse (OpenSSLLib().PKCS12_parse)
#undef X509_NAME_get_text_by_NID
#define X509_NAME_get_text_by_NID (OpenSSLLib().X509_NAME_get_text_by_NID)
#undef X509_NAME_oneline
#define X509_NAME_oneline (OpenSSLLib().X509_NAME_oneline)
#undef X509_STORE_CTX_get_error
#define X509_STORE_CTX_get_error (OpenSSLLib().X509_STORE_CTX_get_error)
#undef X509_STORE_CTX_get_ex_data
#define X509_STORE_CTX_get_ex_data (OpenSSLLib().X509_STORE_CTX_get_ex_data)
#undef X509_STORE_add_cert
#define X509_STORE_add_cert (OpenSSLLib().X509_STORE_add_cert)
#undef X509_VERIFY_PARAM_set1_host
#define X509_VERIFY_PARAM_set1_host (OpenSSLLib().X509_VERIFY_PARAM_set1_host)
#undef X509_VERIFY_PARAM_set1_ip_asc
// Fails on text that is not an IP address, while X509_VERIFY_PARAM_set1_host matches DNS names.
#define X509_VERIFY_PARAM_set1_ip_asc (OpenSSLLib().X509_VERIFY_PARAM_set1_ip_asc)
#undef X509_digest
#define X509_digest (OpenSSLLib().X509_digest)
#undef X509_free
#define X509_free (OpenSSLLib().X509_free)
#undef X509_get_issuer_name
#define X509_get_issuer_name (OpenSSLLib().X509_get_issuer_name)
#undef X509_get_serialNumber
#define X509_get_serialNumber (OpenSSLLib().X509_get_serialNumber)
#undef X509_get_subject_name
// Like the issuer name, this points into the certificate: it is valid only while the certificate
// lives and is not freed separately.
#define X509_get_subject_name (OpenSSLLib().X509_get_subject_name)
#undef X509_print
#define X509_print (OpenSSLLib().X509_print)
#undef X509_subject_name_hash
#define X509_subject_name_hash (OpenSSLLib().X509_subject_name_hash)
#undef X509_verify_cert_error_string
#define X509_verify_cert_error_string (OpenSSLLib().X509_verify_cert_error_string)
#undef d2i_PKCS12
// Moves the input pointer past the bytes it parsed, so a caller that still needs the start of the
// buffer passes a copy of the pointer.
#define d2i_PKCS12 (OpenSSLLib().d2i_PKCS12)
