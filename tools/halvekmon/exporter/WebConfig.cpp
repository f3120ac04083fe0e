/*
 * Turns the YAML text of a web configuration into a tWebConfig, and reads the small files that TLS
 * needs. ParseWebConfig walks the top-level map with ForEachEntry and passes each section to
 * ParseTls or ParseUsers, which walk their own maps the same way. The first error stops
 * everything: the function that finds it fills `problem` and false is passed up unchanged. The
 * output may be partly filled by then, so it is of use only after true.
 */
#include "tools/halvekmon/exporter/WebConfig.h"

#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <system_error>

#include "tools/halvekmon/exporter/BasicAuth.h"

namespace halvekmon {
namespace {

// Far above any configuration, certificate chain or key.
constexpr size_t kMostFileBytes = 1024 * 1024;

// ParseClientAuth compares names exactly, capitals included. Its error message spells the names
// out again, so a new entry must be added there too.
const struct {
  const char* name;
  eClientAuth value;
} kClientAuthTypes[] = {
    {"NoClientCert", eClientAuth::kNone},
    {"RequestClientCert", eClientAuth::kRequest},
    {"RequireAnyClientCert", eClientAuth::kRequireAny},
    {"VerifyClientCertIfGiven", eClientAuth::kVerifyIfGiven},
    {"RequireAndVerifyClientCert", eClientAuth::kRequireAndVerify},
};

// A key's place for messages: "tls_server_config.cert_file".
std::string Place(const std::string& section, const std::string& key) {
  return section.empty() ? key : section + "." + key;
}

// Calls `each` with every key and value of a map, refusing a key given
// twice or one that is no plain text; false with `problem`.
bool ForEachEntry(const YAML::Node& map, const std::string& section, std::string& problem,
                  const std::function<bool(const std::string& key, const YAML::Node& value)>& each) {
  if (!map.IsMap()) {
    // The top level has no section name, so the message speaks of the file instead.
    problem = (section.empty() ? std::string("the file") : section) + ": expected a map of keys and values";
    return false;
  }
  std::set<std::string> seen;
  for (const auto& entry : map) {
    if (!entry.first.IsScalar()) {
      problem = Place(section, "?") + ": a key must be plain text";
      return false;
    }
    const std::string key = entry.first.Scalar();
    // Checked during the walk, so `each` has already handled the entries before the second one,
    // including the first with this key.
    if (!seen.insert(key).second) {
      problem = Place(section, key) + ": given twice";
      return false;
    }
    if (!each(key, entry.second)) return false;
  }
  return true;
}

// A value that is text; an empty (null) value is empty text.
bool Text(const YAML::Node& value, const std::string& place, std::string& text, std::string& problem) {
  // A key with nothing after it, such as "cert_file:", thus acts as if it were left out.
  if (value.IsNull()) {
    text.clear();
    return true;
  }
  if (!value.IsScalar()) {
    problem = place + ": expected text";
    return false;
  }
  text = value.Scalar();
  return true;
}

std::string FromFolder(const std::string& folder, const std::string& path) {
  // An empty path stays empty, because joining it would give the folder itself and clientCaFile
  // would no longer mean "none". With folder "/etc/x", "tls/a.pem" becomes "/etc/x/tls/a.pem".
  if (path.empty() || std::filesystem::path(path).is_absolute()) return path;
  return (std::filesystem::path(folder) / path).string();
}

bool ParseClientAuth(const std::string& text, eClientAuth& value, std::string& problem) {
  // Leaves `value` at the caller's default, which is kNone for a fresh tTlsServerConfig.
  if (text.empty()) return true;
  for (const auto& known : kClientAuthTypes) {
    if (text == known.name) {
      value = known.value;
      return true;
    }
  }
  problem = "tls_server_config.client_auth_type: '" + text +
            "' is none of NoClientCert, RequestClientCert, RequireAnyClientCert, VerifyClientCertIfGiven, "
            "RequireAndVerifyClientCert";
  return false;
}

bool ParseMinVersion(const std::string& text, bool& tls13Only, std::string& problem) {
  // TLS 1.2 is the default, so tls13Only is left as it was.
  if (text.empty() || text == "TLS12") return true;
  if (text == "TLS13") {
    tls13Only = true;
    return true;
  }
  if (text == "TLS10" || text == "TLS11") {
    problem = "tls_server_config.min_version: " + text + " is not offered; halvekmon speaks TLS 1.2 and later only";
  } else {
    problem = "tls_server_config.min_version: '" + text + "' is neither TLS12 nor TLS13";
  }
  return false;
}

bool ParseTls(const YAML::Node& node, const std::string& folder, tTlsServerConfig& tls, std::string& problem) {
  const std::string section = "tls_server_config";
  // These two are kept as text and parsed after the walk; the original client_auth_type is also
  // needed for the message about a missing client_ca_file.
  std::string clientAuth;
  std::string minVersion;
  const bool parsed = ForEachEntry(node, section, problem, [&](const std::string& key, const YAML::Node& value) {
    const std::string place = Place(section, key);
    if (key == "cert_file") return Text(value, place, tls.certFile, problem);
    if (key == "key_file") return Text(value, place, tls.keyFile, problem);
    if (key == "client_ca_file") return Text(value, place, tls.clientCaFile, problem);
    if (key == "client_auth_type") return Text(value, place, clientAuth, problem);
    if (key == "min_version") return Text(value, place, minVersion, problem);
    problem = place + ": unknown key (halvekmon reads cert_file, key_file, client_auth_type, client_ca_file and "
                      "min_version)";
    return false;
  });
  if (!parsed || !ParseClientAuth(clientAuth, tls.clientAuth, problem) ||
      !ParseMinVersion(minVersion, tls.tls13Only, problem)) {
    return false;
  }
  if (tls.certFile.empty() || tls.keyFile.empty()) {
    problem = section + ": needs both cert_file and key_file";
    return false;
  }
  // Only these two types check a certificate against an authority. kRequest and kRequireAny accept
  // what they are given, so they work without client_ca_file.
  const bool verifies = tls.clientAuth == eClientAuth::kVerifyIfGiven || tls.clientAuth == eClientAuth::kRequireAndVerify;
  if (verifies && tls.clientCaFile.empty()) {
    problem = section + ".client_ca_file: needed to check client certificates (client_auth_type " + clientAuth + ")";
    return false;
  }
  tls.certFile = FromFolder(folder, tls.certFile);
  tls.keyFile = FromFolder(folder, tls.keyFile);
  tls.clientCaFile = FromFolder(folder, tls.clientCaFile);
  return true;
}

bool ParseUsers(const YAML::Node& node, std::map<std::string, std::string>& users, std::string& problem) {
  const std::string section = "basic_auth_users";
  return ForEachEntry(node, section, problem, [&](const std::string& user, const YAML::Node& value) {
    const std::string place = Place(section, user);
    std::string hash;
    if (!Text(value, place, hash, problem)) return false;
    // Basic auth sends "user:password" and splits it at the first colon, so a name with a colon
    // could not be matched.
    if (user.empty() || user.find(':') != std::string::npos) {
      problem = place + ": a user name is not empty and holds no ':'";
      return false;
    }
    if (!IsBcryptHash(hash)) {
      problem = place + ": not a bcrypt hash ($2a$, $2b$ or $2y$, as htpasswd -B makes them)";
      return false;
    }
    // Cannot overwrite an earlier user, because ForEachEntry has refused a name given twice.
    users[user] = hash;
    return true;
  });
}

}  // namespace

bool ParseWebConfig(const std::string& text, const std::string& folder, tWebConfig& config, std::string& problem) {
  // Starts from the defaults, so nothing from an earlier parse into the same object remains.
  config = tWebConfig();
  YAML::Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::Exception& error) {
    // The parser's own words and place; they hold no value from the file.
    problem = "not YAML: line " + std::to_string(error.mark.line + 1) + ", column " +
              std::to_string(error.mark.column + 1) + ": " + error.msg;
    return false;
  }
  // An empty file sets nothing: plain HTTP, no auth.
  if (root.IsNull()) return true;
  return ForEachEntry(root, "", problem, [&](const std::string& key, const YAML::Node& value) {
    if (key == "tls_server_config") {
      // A section with no content leaves `tls` unset, the same as no section at all.
      if (value.IsNull()) return true;
      // Created before parsing so that ParseTls can fill it in place; after a failure it stays
      // set, half filled.
      config.tls.emplace();
      return ParseTls(value, folder, *config.tls, problem);
    }
    if (key == "basic_auth_users") return value.IsNull() || ParseUsers(value, config.users, problem);
    problem = key + ": unknown key (halvekmon reads tls_server_config and basic_auth_users)";
    return false;
  });
}

bool ReadSmallFile(const std::string& path, std::string& text, std::string& problem) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) {
    problem = path + ": " + error.message();
    return false;
  }
  // Must come before the file is opened, since opening a FIFO waits for a writer. Symbolic links
  // are followed, so a link to a regular file passes.
  if (!std::filesystem::is_regular_file(status)) {
    problem = path + ": not a regular file";
    return false;
  }
  // Read in steps, so that a file too large is never read whole.
  std::ifstream in(path, std::ios::binary);
  text.clear();
  char chunk[16 * 1024];
  // The size is tested before each step, so `text` can pass the limit by one chunk at most, 16
  // KiB.
  while (in && text.size() <= kMostFileBytes) {
    in.read(chunk, sizeof chunk);
    // The last read is usually short and sets the fail bit, yet its bytes count; gcount tells how
    // many arrived.
    text.append(chunk, static_cast<size_t>(in.gcount()));
  }
  // A file that could not be opened skips the loop with neither eof nor data and is caught here. A
  // loop ended by the size limit is let through to the next test.
  if (in.bad() || (!in.eof() && text.size() <= kMostFileBytes)) {
    problem = path + ": cannot be read";
    return false;
  }
  // A file of exactly 1 MiB is accepted: after 64 full chunks one more read finds the end and adds
  // nothing.
  if (text.size() > kMostFileBytes) {
    problem = path + ": larger than " + std::to_string(kMostFileBytes / 1024) + " KiB";
    return false;
  }
  return true;
}

}  // namespace halvekmon
