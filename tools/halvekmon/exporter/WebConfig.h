// The web configuration file of Prometheus exporters (--web.config.file),
// in the part that halvekmon reads: TLS (tls_server_config: cert_file,
// key_file, client_auth_type, client_ca_file, min_version) and basic auth
// (basic_auth_users: user name to bcrypt hash). Any other key is an error
// that names it, so that a setting is never ignored without a word.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace halvekmon {

// client_auth_type, as Go's TLS names its choices.
enum class eClientAuth {
  kNone,              // NoClientCert (the default)
  kRequest,           // RequestClientCert: asked for, not checked
  kRequireAny,        // RequireAnyClientCert: needed, not checked
  kVerifyIfGiven,     // VerifyClientCertIfGiven: checked against client_ca_file when given
  kRequireAndVerify,  // RequireAndVerifyClientCert: needed and checked against client_ca_file
};

struct tTlsServerConfig {
  std::string certFile;  // paths as given, or from the configuration file's folder when relative
  std::string keyFile;
  std::string clientCaFile;  // empty: none
  eClientAuth clientAuth = eClientAuth::kNone;
  bool tls13Only = false;  // min_version TLS13; TLS 1.2 is the least in any case
};

struct tWebConfig {
  std::optional<tTlsServerConfig> tls;
  std::map<std::string, std::string> users;  // user name to bcrypt hash
};

// Parses a web configuration's text; relative paths are taken from
// `folder`. False with `problem` naming the key (never a value: a hash or
// password is not repeated).
bool ParseWebConfig(const std::string& text, const std::string& folder, tWebConfig& config, std::string& problem);

// Reads a small regular file whole (a configuration, certificate or key):
// false with `problem` for anything else, so that a FIFO or a device can
// never block the exporter or fill its memory.
bool ReadSmallFile(const std::string& path, std::string& text, std::string& problem);

}  // namespace halvekmon
