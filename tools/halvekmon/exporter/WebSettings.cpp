// The web settings of the Linux build: TLS through OpenSSL and basic auth
// through the system's crypt (libxcrypt).
#include "tools/halvekmon/exporter/WebSettings.h"

#include <filesystem>

#include "tools/halvekmon/exporter/BasicAuth.h"
#include "tools/halvekmon/exporter/TlsContext.h"
#include "tools/halvekmon/exporter/WebConfig.h"

namespace halvekmon {
namespace {

// Builds the text left to right, each part appended to the transport named first. One user without
// TLS gives "plain HTTP, basic auth (1 user): passwords travel in the clear without TLS".
std::string Summary(const tWebConfig& config) {
  std::string summary = "plain HTTP";
  if (config.tls) {
    summary = config.tls->tls13Only ? "TLS 1.3" : "TLS 1.2 or later";
    switch (config.tls->clientAuth) {
      case eClientAuth::kNone: break;
      case eClientAuth::kRequest: summary += ", client certificates asked for"; break;
      case eClientAuth::kRequireAny: summary += ", client certificates required"; break;
      case eClientAuth::kVerifyIfGiven: summary += ", client certificates checked when given"; break;
      case eClientAuth::kRequireAndVerify: summary += ", client certificates required and checked"; break;
    }
  }
  if (config.users.empty()) return summary + ", no basic auth";
  const size_t users = config.users.size();
  summary += ", basic auth (" + std::to_string(users) + (users == 1 ? " user)" : " users)");
  return config.tls ? summary : summary + ": passwords travel in the clear without TLS";
}

}  // namespace

// Each early return leaves `settings` null and `files` filled as far as the reading got;
// `settings` is set only at the end, so a half-built one never gets out.
tWebSettingsLoad LoadWebSettings(const std::string& path) {
  tWebSettingsLoad load;
  load.files.push_back(path);
  std::string text;
  if (!ReadSmallFile(path, text, load.problem)) return load;
  tWebConfig config;
  // Empty for a bare name such as "web.yml".
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!ParseWebConfig(text, folder, config, load.problem)) return load;
  auto settings = std::make_shared<tWebSettings>();
  if (config.tls) {
    // Listed before the context is made, so that when a bad certificate or key fails the load,
    // replacing that file still counts as a change.
    load.files.insert(load.files.end(), {config.tls->certFile, config.tls->keyFile});
    if (!config.tls->clientCaFile.empty()) load.files.push_back(config.tls->clientCaFile);
    settings->tls = MakeTlsContext(*config.tls, load.problem);
    if (!settings->tls) return load;
  }
  if (!config.users.empty()) {
    auto auth = std::make_shared<const tBasicAuth>(config.users);
    // The copied pointer keeps the user table alive as long as the function. Without users
    // `admits` stays empty, and calling it would throw, so test it first.
    settings->admits = [auth](const std::string& authorization) { return auth->Admits(authorization); };
  }
  settings->summary = Summary(config);
  load.settings = settings;
  return load;
}

std::string WebConfigUnavailable() { return ""; }

}  // namespace halvekmon
