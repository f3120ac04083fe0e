// halvekmon --listen with --web.config.file: TLS and basic auth as curl and
// a real Prometheus server meet them, with certificates that the test makes
// with openssl; the file read again when it changes and on SIGHUP; and on
// Windows, where the build has no TLS, the option refused with its message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/halvekmon/HttpClient.h"
#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::chrono::seconds kStartBound(60);

#ifdef _WIN32
TEST(WebConfigOption, IsRefusedOnWindowsWithWhatToDoInstead) {
  TemporaryFolder folder;
  WriteTextFile(folder.File("web.yml"), "basic_auth_users:\n");
  const tToolRun run = RunHalvekmon({"--listen", "127.0.0.1:0", "--web.config.file", folder.File("web.yml")});
  EXPECT_EQ(run.exitStatus, 64);
  EXPECT_THAT(run.err, HasSubstr("halvekmon: --web.config.file: this build of halvekmon (Windows) has no TLS library"));
  EXPECT_THAT(run.err, HasSubstr("--listen 127.0.0.1:PORT behind your site's reverse proxy"));
  EXPECT_THAT(run.err, HasSubstr("firewall rule"));
}
#else
using nlohmann::json;

// htpasswd -nbBC 4 prometheus scrape-secret, and anna with pässwörd.
constexpr char kPassword[] = "scrape-secret";
constexpr char kPrometheusHash[] = "$2y$04$0IfZ2ta3gsIHgSC1BDmop.zz.jZMUICJNXjG/fqrtg1oTgaJJo9vy";
constexpr char kAnnaHash[] = "$2y$04$4abkhkrOHVJIfShpvFze9edAAB8wV4NFi.xVeDlDQsv6kW9/B5zky";

int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A certificate authority, a server certificate for 127.0.0.1 and two
// client certificates, one from that authority and one from another.
class tCertificates {
 public:
  tCertificates() {
    Authority("ca");
    Authority("other-ca");
    Signed("server", "ca", "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n");
    Signed("client", "ca", "extendedKeyUsage=clientAuth\n");
    Signed("stranger", "other-ca", "extendedKeyUsage=clientAuth\n");
  }
  std::string File(const std::string& name) const { return folder_.File(name); }

 private:
  void Make(const std::string& arguments) {
    const std::string command = "cd " + folder_.Path() + " && openssl " + arguments + " >>openssl.log 2>&1";
    ASSERT_EQ(RunCommand(command), 0) << command << "\n" << ReadWholeFile(folder_.File("openssl.log"));
  }
  void Authority(const std::string& name) {
    Make("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=" + name + " -keyout " +
         name + ".key -out " + name + ".crt");
  }
  void Signed(const std::string& name, const std::string& authority, const std::string& extensions) {
    WriteTextFile(folder_.File(name + ".ext"), extensions);
    Make("req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=" + name + " -keyout " + name +
         ".key -out " + name + ".csr");
    Make("x509 -req -days 2 -in " + name + ".csr -CA " + authority + ".crt -CAkey " + authority +
         ".key -CAcreateserial -extfile " + name + ".ext -out " + name + ".crt");
  }

  TemporaryFolder folder_;
};

std::string WebConfig(const tCertificates& certificates, const std::string& users) {
  return "tls_server_config:\n"
         "  cert_file: " + certificates.File("server.crt") + "\n"
         "  key_file: " + certificates.File("server.key") + "\n"
         "  client_auth_type: RequireAndVerifyClientCert\n"
         "  client_ca_file: " + certificates.File("ca.crt") + "\n" +
         (users.empty() ? "" : "basic_auth_users:\n" + users);
}

bool Eventually(const std::function<bool()>& holds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (holds()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct tCurl {
  int exitStatus = -1;
  std::string status;  // "000" when there was no HTTP answer
  std::string headers;
  std::string body;
};

class WebConfigExporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = std::make_unique<SimulatedSystem>(SteadyModel().dump());
    WriteTextFile(folder_.File("web.yml"), WebConfig(certificates_, std::string("  prometheus: ") + kPrometheusHash + "\n"));
    exporter_ = std::make_unique<tBackgroundProcess>(
        HalvekmonPath(), std::vector<std::string>{"PXI2Slot9", "--listen", "127.0.0.1:0", "--web.config.file",
                                                  folder_.File("web.yml")});
    ASSERT_TRUE(exporter_->WaitForError("halvekmon: serving https://127.0.0.1:", kStartBound)) << exporter_->Err();
    port_ = PortInUrl(exporter_->Err());
    ASSERT_NE(port_, 0) << exporter_->Err();
  }

  void TearDown() override {
    // Nothing secret ever reaches the exporter's output.
    for (const char* secret : {kPassword, kPrometheusHash, kAnnaHash, "PRIVATE KEY", "pässwörd"}) {
      EXPECT_THAT(exporter_->Err() + exporter_->Out(), Not(HasSubstr(secret)));
    }
  }

  // curl with the client certificate and the authority, and more options.
  tCurl Curl(const std::string& options, const std::string& scheme = "https") {
    const std::string command = "curl -s --max-time 20 --cacert " + certificates_.File("ca.crt") + " " + options +
                                " -D " + folder_.File("headers") + " -o " + folder_.File("body") + " -w '%{http_code}' " +
                                scheme + "://127.0.0.1:" + std::to_string(port_) + "/metrics > " +
                                folder_.File("status") + " 2>/dev/null";
    std::remove(folder_.File("headers").c_str());
    std::remove(folder_.File("body").c_str());
    tCurl curl;
    curl.exitStatus = RunCommand(command);
    curl.status = ReadWholeFile(folder_.File("status"));
    curl.headers = ReadWholeFile(folder_.File("headers"));
    curl.body = ReadWholeFile(folder_.File("body"));
    return curl;
  }

  std::string ClientCertificate(const std::string& name = "client") const {
    return "--cert " + certificates_.File(name + ".crt") + " --key " + certificates_.File(name + ".key");
  }

  std::string Authorized(const std::string& user = "prometheus", const std::string& password = kPassword) const {
    return ClientCertificate() + " -u '" + user + ":" + password + "'";
  }

  // Replaces the web configuration and waits until the exporter has said
  // what came of it.
  bool ChangeWebConfig(const std::string& text, const std::string& said) {
    ReplaceTextFile(folder_.File("web.yml"), text);
    return exporter_->WaitForError(said, std::chrono::seconds(30));
  }

  tCertificates certificates_;
  TemporaryFolder folder_;
  std::unique_ptr<SimulatedSystem> system_;
  std::unique_ptr<tBackgroundProcess> exporter_;
  uint16_t port_ = 0;
};

TEST_F(WebConfigExporterTest, CurlIsServedOnlyOverTlsWithTheRightCertificateAndPassword) {
  const tCurl good = Curl(Authorized());
  EXPECT_EQ(good.status, "200");
  EXPECT_THAT(good.body, HasSubstr("\nhalvek_scrape_errors 0\n"));
  // curl -I writes the header where the body would go; the length is that
  // of a body of its own reading.
  const tCurl head = Curl(Authorized() + " -I");
  EXPECT_EQ(head.status, "200");
  const size_t length = head.body.find("Content-Length: ");
  ASSERT_NE(length, std::string::npos) << head.body;
  EXPECT_NEAR(std::strtod(head.body.c_str() + length + 16, nullptr), static_cast<double>(good.body.size()), 20);
  EXPECT_THAT(head.body, Not(HasSubstr("halvek_")));
  EXPECT_EQ(Curl(Authorized() + " --tls-max 1.2").status, "200");
  EXPECT_EQ(Curl(Authorized("anna", "pässwörd")).status, "401");

  for (const std::string& options : {ClientCertificate(), Authorized("prometheus", "scrape-secreT")}) {
    const tCurl refused = Curl(options);
    EXPECT_EQ(refused.status, "401") << options;
    EXPECT_THAT(refused.headers, HasSubstr("WWW-Authenticate: Basic realm=\"halvekmon\"")) << options;
    EXPECT_THAT(refused.body, Not(HasSubstr("halvek_"))) << options;
  }
  // No HTTP answer at all: to plain HTTP, to a client without a
  // certificate or with one from another authority, and to TLS 1.1 (the
  // client's security level lowered so that it would speak it).
  const struct {
    std::string options;
    std::string scheme;
  } refusedOutright[] = {
      {Authorized(), "http"},
      {"-u prometheus:scrape-secret", "https"},
      {ClientCertificate("stranger") + " -u prometheus:scrape-secret", "https"},
      {Authorized() + " --tlsv1.1 --tls-max 1.1 --ciphers DEFAULT@SECLEVEL=0", "https"},
  };
  for (const auto& example : refusedOutright) {
    const tCurl refused = Curl(example.options, example.scheme);
    EXPECT_NE(refused.exitStatus, 0) << example.scheme << " " << example.options;
    EXPECT_EQ(refused.status, "000") << example.scheme << " " << example.options;
  }
  // The exporter serves on.
  EXPECT_EQ(Curl(Authorized()).status, "200");
}

TEST_F(WebConfigExporterTest, AChangedFileIsTakenUpAndABrokenOneLeavesTheSettingsInForce) {
  EXPECT_EQ(Curl(Authorized()).status, "200");

  // Another user in place of the first.
  ASSERT_TRUE(ChangeWebConfig(WebConfig(certificates_, std::string("  anna: ") + kAnnaHash + "\n"),
                              "read again: TLS 1.2 or later, client certificates required and checked, basic auth (1 user)"))
      << exporter_->Err();
  EXPECT_EQ(Curl(Authorized("anna", "pässwörd")).status, "200");
  EXPECT_EQ(Curl(Authorized()).status, "401");

  // A key it does not know: refused with the key's name, the settings stay.
  ASSERT_TRUE(ChangeWebConfig(WebConfig(certificates_, "") + "http_server_config:\n  http2: false\n",
                              "http_server_config: unknown key"))
      << exporter_->Err();
  EXPECT_THAT(exporter_->Err(), HasSubstr("; the settings before stay in force (TLS 1.2 or later"));
  EXPECT_EQ(Curl(Authorized("anna", "pässwörd")).status, "200");

  // SIGHUP reads it again at once, and says so again.
  const size_t said = Occurrences(exporter_->Err(), "http_server_config: unknown key");
  exporter_->Hangup();
  EXPECT_TRUE(Eventually([&] { return Occurrences(exporter_->Err(), "http_server_config: unknown key") > said; }))
      << exporter_->Err();
  EXPECT_EQ(Curl(Authorized("anna", "pässwörd")).status, "200");

  // Mended, without basic auth: no password needed.
  ASSERT_TRUE(ChangeWebConfig(WebConfig(certificates_, ""), "client certificates required and checked, no basic auth"))
      << exporter_->Err();
  EXPECT_EQ(Curl(ClientCertificate()).status, "200");
}

// A web configuration that cannot be used ends halvekmon at once, with a
// message that names the file and what is wrong.
TEST(WebConfigOption, AFileThatCannotBeUsedEndsItWithItsProblem) {
  SimulatedSystem system(SteadyModel().dump());
  tCertificates certificates;
  TemporaryFolder folder;
  const std::string tls = "tls_server_config:\n  cert_file: " + certificates.File("server.crt") +
                          "\n  key_file: " + certificates.File("server.key") + "\n";
  const struct {
    std::string text;
    std::string problem;
  } cases[] = {
      {"basic_auth_user:\n  anna: x\n", "basic_auth_user: unknown key"},
      {tls + "  min_version: TLS10\n", "tls_server_config.min_version: TLS10 is not offered"},
      {"tls_server_config:\n  cert_file: " + certificates.File("server.crt") + "\n  key_file: " +
           certificates.File("client.key") + "\n",
       "key_file " + certificates.File("client.key") + ": does not belong to the certificate of cert_file"},
      {"tls_server_config:\n  cert_file: " + certificates.File("server.ext") + "\n  key_file: " +
           certificates.File("server.key") + "\n",
       "cert_file " + certificates.File("server.ext") + ": "},
      {"tls_server_config:\n  cert_file: missing.crt\n  key_file: server.key\n",
       "cert_file " + folder.File("missing.crt") + ": No such file or directory"},
  };
  for (const auto& example : cases) {
    WriteTextFile(folder.File("web.yml"), example.text);
    const tToolRun run =
        RunHalvekmon({"PXI2Slot9", "--listen", "127.0.0.1:0", "--web.config.file", folder.File("web.yml")});
    EXPECT_EQ(run.exitStatus, 64) << example.text;
    EXPECT_THAT(run.err, HasSubstr("halvekmon: web configuration " + folder.File("web.yml") + ": " + example.problem))
        << example.text;
    EXPECT_THAT(run.err, Not(HasSubstr("PRIVATE KEY")));
  }
  const tToolRun missing = RunHalvekmon({"--listen", "127.0.0.1:0", "--web.config.file", folder.File("none.yml")});
  EXPECT_EQ(missing.exitStatus, 64);
  EXPECT_THAT(missing.err, HasSubstr(folder.File("none.yml") + ": No such file or directory"));
}

TEST(WebConfigOption, BasicAuthWithoutTlsWorksAndSaysWhatItCosts) {
  SimulatedSystem system(SteadyModel().dump());
  TemporaryFolder folder;
  WriteTextFile(folder.File("web.yml"), std::string("basic_auth_users:\n  prometheus: ") + kPrometheusHash + "\n");
  tBackgroundProcess plain(HalvekmonPath(), {"PXI2Slot9", "--listen", "127.0.0.1:0", "--web.config.file",
                                             folder.File("web.yml")});
  ASSERT_TRUE(plain.WaitForError("halvekmon: serving http://", kStartBound)) << plain.Err();
  EXPECT_THAT(plain.Err(), HasSubstr("web.yml: plain HTTP, basic auth (1 user): passwords travel in the clear"));
  const uint16_t port = PortInUrl(plain.Err());
  EXPECT_EQ(HttpGet(port, "/metrics").status, 401);
  const std::string credentials = "cHJvbWV0aGV1czpzY3JhcGUtc2VjcmV0";  // prometheus:scrape-secret
  EXPECT_EQ(HttpGet(port, "/metrics", {{"Authorization", "Basic " + credentials}}).status, 200);
}

#ifdef HALVEKMON_PROMETHEUS
std::string UrlEncoded(const std::string& text) {
  std::string encoded;
  for (const unsigned char c : text) {
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", c);
    encoded += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(escape);
  }
  return encoded;
}

json PrometheusApi(uint16_t port, const std::string& target) {
  try {
    const tHttpReply reply = HttpGet(port, target);
    if (reply.status == 200) return json::parse(reply.body).value("data", json::object());
  } catch (const std::exception&) {
    // Not listening yet.
  }
  return json::object();
}


// Two scrape jobs on the same exporter: one with the right password, one
// with a wrong one.
TEST_F(WebConfigExporterTest, PrometheusScrapesOverTlsWithBasicAuthAndAWrongPasswordIsDownWith401) {
  std::ostringstream config;
  config << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\nscrape_configs:\n";
  const struct {
    const char* job;
    const char* password;
  } jobs[] = {{"halvek", kPassword}, {"halvek-wrong-password", "wrong"}};
  for (const auto& job : jobs) {
    config << "  - job_name: " << job.job << "\n"
           << "    scheme: https\n"
           << "    tls_config:\n"
           << "      ca_file: " << certificates_.File("ca.crt") << "\n"
           << "      cert_file: " << certificates_.File("client.crt") << "\n"
           << "      key_file: " << certificates_.File("client.key") << "\n"
           << "    basic_auth:\n"
           << "      username: prometheus\n"
           << "      password: " << job.password << "\n"
           << "    static_configs:\n"
           << "      - targets: ['127.0.0.1:" << port_ << "']\n";
  }
  WriteTextFile(folder_.File("prometheus.yml"), config.str());
  const uint16_t port = FreeLoopbackPort();
  tBackgroundProcess prometheus(HALVEKMON_PROMETHEUS,
                                {"--config.file=" + folder_.File("prometheus.yml"),
                                 "--storage.tsdb.path=" + folder_.File("data"),
                                 "--web.listen-address=127.0.0.1:" + std::to_string(port), "--log.level=warn"});
  json series;
  EXPECT_TRUE(Eventually([&] {
    series = PrometheusApi(port, "/api/v1/query?query=" +
                                     UrlEncoded("halvek_temperature_celsius{job=\"halvek\",sensor=\"Temp 2\"}"))
                 .value("result", json::array());
    return series.size() == 1;
  })) << series.dump() << prometheus.Err();
  ASSERT_EQ(series.size(), 1u);
  EXPECT_EQ(series[0].at("value").at(1), "33.5");

  json wrong;
  EXPECT_TRUE(Eventually([&] {
    for (const json& target : PrometheusApi(port, "/api/v1/targets").value("activeTargets", json::array())) {
      if (target.at("labels").value("job", "") != "halvek-wrong-password") continue;
      wrong = target;
      return target.value("health", "") == "down" && target.value("lastError", "").find("401") != std::string::npos;
    }
    return false;
  })) << wrong.dump();
}
#endif
#endif

TEST(WebConfigOption, GoesWithListenOnly) {
  const tToolRun run = RunHalvekmon({"--web.config.file", "web.yml"});
  EXPECT_EQ(run.exitStatus, 64);
  EXPECT_THAT(run.err, HasSubstr("halvekmon: --web.config.file goes with --listen\n"));
}

}  // namespace
}  // namespace qxtest
