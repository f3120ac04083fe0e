// What a web configuration file (--web.config.file, in the format of the
// Prometheus exporters' web configuration) sets for the exporter: TLS and
// basic auth. The Linux build has both (WebSettings.cpp, with OpenSSL and
// libxcrypt, and TlsConnection.cpp); the Windows build has neither and says
// so (WebSettingsWithoutTls.cpp).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

namespace halvekmon {

struct tWebSettings {
  // Null: plain HTTP.
  std::shared_ptr<boost::asio::ssl::context> tls;
  // Whether the value of an Authorization header lets the request in; empty
  // when there is no basic auth. Slow on purpose (bcrypt): never on the
  // network thread.
  std::function<bool(const std::string& authorization)> admits;
  // In a few words, never with a password or key: "TLS 1.2 or later, basic auth (2 users)".
  std::string summary = "plain HTTP";
};

struct tWebSettingsLoad {
  std::shared_ptr<const tWebSettings> settings;  // null when the file cannot be used
  std::string problem;
  // The file and those it names, as far as they are known: a change to any
  // of them is a reason to read it again.
  std::vector<std::string> files;
};

// Reads a web configuration file and the files it names.
tWebSettingsLoad LoadWebSettings(const std::string& path);

// Empty where this build offers TLS and basic auth; else what to do instead.
std::string WebConfigUnavailable();

}  // namespace halvekmon
