/*
 * Builds the server's TLS context in a fixed order: protocol limits, certificate chain, private
 * key, client authority, and last how client certificates are asked for. MakeTlsContext calls one
 * helper for each file; a helper that fails has already written the whole message to `problem`, so
 * its caller just returns null. The key must come after the certificate, because UseKey compares
 * it with the one already in the context.
 */
#include "tools/halvekmon/exporter/TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace halvekmon {
namespace {

namespace ssl = boost::asio::ssl;

// The key's text is wiped when it is no longer needed.
struct tSecretText {
  std::string text;
  // As a destructor it runs on every return from UseKey, the early ones too. A plain memset just
  // before the memory is freed could be optimised away; OPENSSL_cleanse is not.
  ~tSecretText() { OPENSSL_cleanse(text.data(), text.size()); }
};

// OpenSSL's reason, which never holds the file's content.
std::string Reason(const boost::system::error_code& error) {
  const std::string message = error.message();
  return message.empty() ? "not usable" : message;
}

bool UseCertificate(ssl::context& context, const std::string& path, std::string& problem) {
  std::string text;
  if (!ReadSmallFile(path, text, problem)) {
    problem = "cert_file " + problem;
    return false;
  }
  boost::system::error_code error;
  // The first certificate in the file is the server's own, and those after it are its chain.
  context.use_certificate_chain(boost::asio::buffer(text), error);
  if (error) problem = "cert_file " + path + ": " + Reason(error);
  return !error;
}

bool UseKey(ssl::context& context, const std::string& path, std::string& problem) {
  tSecretText key;
  if (!ReadSmallFile(path, key.text, problem)) {
    problem = "key_file " + problem;
    return false;
  }
  boost::system::error_code error;
  context.use_private_key(boost::asio::buffer(key.text), ssl::context::pem, error);
  // OpenSSL refuses a key that does not fit the certificate already loaded. Its reason is unpacked
  // from the error code so that this case gets the plainer message below.
  const bool mismatch = error && ERR_GET_REASON(static_cast<unsigned long>(error.value())) == X509_R_KEY_VALUES_MISMATCH;
  if (error && !mismatch) {
    problem = "key_file " + path + ": " + Reason(error);
    return false;
  }
  // A key of another type than the certificate may load without an error, so the pair is checked
  // once more.
  if (mismatch || SSL_CTX_check_private_key(context.native_handle()) != 1) {
    problem = "key_file " + path + ": does not belong to the certificate of cert_file";
    return false;
  }
  return true;
}

bool UseClientAuthority(ssl::context& context, const std::string& path, std::string& problem) {
  std::string text;
  if (!ReadSmallFile(path, text, problem)) {
    problem = "client_ca_file " + problem;
    return false;
  }
  boost::system::error_code error;
  context.add_certificate_authority(boost::asio::buffer(text), error);
  if (error) problem = "client_ca_file " + path + ": " + Reason(error);
  return !error;
}

// Asked for or required, and then taken as it is: what RequestClientCert
// and RequireAnyClientCert mean.
int TakeAnyCertificate(int, X509_STORE_CTX*) { return 1; }

// SSL_VERIFY_PEER makes the server ask for a certificate, and the `fail` flag ends the handshake
// when none comes. A null callback leaves OpenSSL's verdict in force, while TakeAnyCertificate
// overrules it.
void AskForClientCertificates(ssl::context& context, eClientAuth clientAuth) {
  SSL_CTX* handle = context.native_handle();
  const int fail = SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
  switch (clientAuth) {
    case eClientAuth::kNone:
      SSL_CTX_set_verify(handle, SSL_VERIFY_NONE, nullptr);
      break;
    case eClientAuth::kRequest:
      SSL_CTX_set_verify(handle, SSL_VERIFY_PEER, TakeAnyCertificate);
      break;
    case eClientAuth::kRequireAny:
      SSL_CTX_set_verify(handle, SSL_VERIFY_PEER | fail, TakeAnyCertificate);
      break;
    case eClientAuth::kVerifyIfGiven:
      SSL_CTX_set_verify(handle, SSL_VERIFY_PEER, nullptr);
      break;
    case eClientAuth::kRequireAndVerify:
      SSL_CTX_set_verify(handle, SSL_VERIFY_PEER | fail, nullptr);
      break;
  }
}

}  // namespace

std::shared_ptr<ssl::context> MakeTlsContext(const tTlsServerConfig& config, std::string& problem) {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::no_compression |
                       ssl::context::single_dh_use);
  SSL_CTX* handle = context->native_handle();
  SSL_CTX_set_min_proto_version(handle, config.tls13Only ? TLS1_3_VERSION : TLS1_2_VERSION);
  // A session resumed with a client certificate needs this to be set.
  static const unsigned char kSessionContext[] = "halvekmon";
  // sizeof counts the closing zero, so 10 - 1 = 9 bytes are set.
  SSL_CTX_set_session_id_context(handle, kSessionContext, sizeof kSessionContext - 1);
  if (!UseCertificate(*context, config.certFile, problem) || !UseKey(*context, config.keyFile, problem)) {
    return nullptr;
  }
  // ParseTls refuses a checking client_auth_type without client_ca_file, so with its
  // configurations an empty path means no check is asked for.
  if (!config.clientCaFile.empty() && !UseClientAuthority(*context, config.clientCaFile, problem)) return nullptr;
  AskForClientCertificates(*context, config.clientAuth);
  return context;
}

}  // namespace halvekmon
