// The web configuration file as halvekmon reads it: what each key sets,
// and a problem naming the key (never repeating a hash) for what it does
// not take.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "tests/support/TestEnvironment.h"
#include "tools/halvekmon/exporter/WebConfig.h"

namespace halvekmon {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A bcrypt string in the usual 60-character layout: variant 2y, cost 04, then 53 characters of
// salt and digest. The tests only compare it as text and check no password against it.
constexpr char kHash[] = "$2y$04$0IfZ2ta3gsIHgSC1BDmop.zz.jZMUICJNXjG/fqrtg1oTgaJJo9vy";

// The folder passed to the parser is put before relative paths, so server.crt becomes
// /etc/halvekmon/server.crt, while the absolute key_file stays as written.
TEST(WebConfig, ReadsTlsAndUsersWithPathsFromTheFilesFolder) {
  const std::string text = std::string(
                               "# TLS and basic auth\n"
                               "tls_server_config:\n"
                               "  cert_file: server.crt\n"
                               "  key_file: /etc/keys/server.key\n"
                               "  client_auth_type: RequireAndVerifyClientCert\n"
                               "  client_ca_file: ca/clients.crt\n"
                               "  min_version: TLS13\n"
                               "basic_auth_users:\n"
                               "  prometheus: ") +
                           kHash + "\n  \"anna:x\": '" + kHash + "'\n";
  tWebConfig config;
  std::string problem;
  // A name with ':' cannot be sent, so it is refused; without it, all reads.
  EXPECT_FALSE(ParseWebConfig(text, "/etc/halvekmon", config, problem));
  // The YAML quotes around the name are gone in the problem, which shows that it is built from the
  // parsed key and not from the raw line.
  EXPECT_THAT(problem, HasSubstr("basic_auth_users.anna:x: a user name"));
  // Cutting at the two blanks before the quoted name drops just the refused line. The same config
  // and problem are used again after the failed parse, so this also covers a call whose outputs
  // are not fresh.
  ASSERT_TRUE(ParseWebConfig(text.substr(0, text.find("  \"anna")), "/etc/halvekmon", config, problem)) << problem;
  ASSERT_TRUE(config.tls);
  EXPECT_EQ(config.tls->certFile, "/etc/halvekmon/server.crt");
  EXPECT_EQ(config.tls->keyFile, "/etc/keys/server.key");
  EXPECT_EQ(config.tls->clientCaFile, "/etc/halvekmon/ca/clients.crt");
  EXPECT_EQ(config.tls->clientAuth, eClientAuth::kRequireAndVerify);
  EXPECT_TRUE(config.tls->tls13Only);
  // Comparing the whole map also shows that the refused name has left no entry behind.
  EXPECT_EQ(config.users, (std::map<std::string, std::string>{{"prometheus", kHash}}));
}

// A section key with nothing after it counts as absent: the third text leaves tls unset and is not
// refused for lacking cert_file and key_file.
TEST(WebConfig, EmptyFileOrSectionsSetNothing) {
  for (const char* text : {"", "# nothing\n", "tls_server_config:\nbasic_auth_users:\n"}) {
    tWebConfig config;
    std::string problem;
    ASSERT_TRUE(ParseWebConfig(text, "/x", config, problem)) << text << problem;
    EXPECT_FALSE(config.tls) << text;
    EXPECT_TRUE(config.users.empty()) << text;
  }
}

TEST(WebConfig, EachClientAuthTypeAndMinVersion) {
  const struct {
    const char* lines;
    eClientAuth clientAuth;
    bool tls13Only;
  } cases[] = {
      {"", eClientAuth::kNone, false},
      {"  client_auth_type: NoClientCert\n  min_version: TLS12\n", eClientAuth::kNone, false},
      {"  client_auth_type: RequestClientCert\n", eClientAuth::kRequest, false},
      {"  client_auth_type: RequireAnyClientCert\n", eClientAuth::kRequireAny, false},
      {"  client_auth_type: VerifyClientCertIfGiven\n  client_ca_file: ca.crt\n", eClientAuth::kVerifyIfGiven, false},
      {"  client_auth_type: RequireAndVerifyClientCert\n  client_ca_file: ca.crt\n", eClientAuth::kRequireAndVerify,
       false},
      {"  min_version: TLS13\n", eClientAuth::kNone, true},
  };
  // Each row's lines are appended to a section that already has cert_file and key_file, because a
  // TLS section without both is refused. The first row adds nothing and so pins the defaults: no
  // client certificate asked for, and TLS 1.2 still allowed.
  for (const auto& example : cases) {
    const std::string text = std::string("tls_server_config:\n  cert_file: a.crt\n  key_file: a.key\n") + example.lines;
    tWebConfig config;
    std::string problem;
    // This has to be an ASSERT, since the lines below dereference config.tls, which a failed parse
    // need not have set.
    ASSERT_TRUE(ParseWebConfig(text, "/x", config, problem)) << text << problem;
    EXPECT_EQ(config.tls->clientAuth, example.clientAuth) << text;
    EXPECT_EQ(config.tls->tls13Only, example.tls13Only) << text;
  }
}

TEST(WebConfig, WhatItDoesNotTakeIsAProblemThatNamesTheKey) {
  // A section that parses by itself, so that in the rows built on it the added line is the one
  // thing to refuse. The row with a second cert_file relies on the one here to make a duplicate.
  const std::string tls = "tls_server_config:\n  cert_file: a.crt\n  key_file: a.key\n";
  const struct {
    std::string text;
    const char* problem;
  } cases[] = {
      {"http_server_config:\n  http2: false\n", "http_server_config: unknown key"},
      {tls + "  cipher_suites: [TLS_AES_128_GCM_SHA256]\n", "tls_server_config.cipher_suites: unknown key"},
      {tls + "  max_version: TLS13\n", "tls_server_config.max_version: unknown key"},
      {"tls_server_config:\n  cert_file: a.crt\n", "needs both cert_file and key_file"},
      {tls + "  client_auth_type: Always\n", "client_auth_type: 'Always' is none of"},
      {tls + "  client_auth_type: RequireAndVerifyClientCert\n", "client_ca_file: needed"},
      {tls + "  min_version: TLS11\n", "TLS11 is not offered; halvekmon speaks TLS 1.2 and later only"},
      {tls + "  min_version: TLS14\n", "min_version: 'TLS14' is neither TLS12 nor TLS13"},
      {tls + "  cert_file: b.crt\n", "tls_server_config.cert_file: given twice"},
      {"tls_server_config:\n  cert_file: a.crt\n  key_file: [a, b]\n", "tls_server_config.key_file: expected text"},
      {"basic_auth_users:\n  - prometheus\n", "basic_auth_users: expected a map"},
      {"basic_auth_users:\n  anna: secret\n", "basic_auth_users.anna: not a bcrypt hash"},
      {"basic_auth_users:\n  anna: $1$salt$0123456789abcdefghijkl\n", "basic_auth_users.anna: not a bcrypt hash"},
      {"- tls_server_config\n", "the file: expected a map"},
      {"tls_server_config: [\n", "not YAML: line "},
  };
  for (const auto& example : cases) {
    tWebConfig config;
    std::string problem;
    EXPECT_FALSE(ParseWebConfig(example.text, "/x", config, problem)) << example.text;
    EXPECT_THAT(problem, HasSubstr(example.problem)) << example.text;
    // These two are checked on every row, but they matter for the rows that put a plain password
    // or a hash of another scheme where a bcrypt hash belongs: the problem may name the user but
    // not quote the value.
    EXPECT_THAT(problem, Not(HasSubstr("secret")));
    EXPECT_THAT(problem, Not(HasSubstr("$1$salt")));
  }
}

// Files of any other kind are refused at once, without waiting on them or
// filling memory.
TEST(WebConfig, OnlySmallRegularFilesAreRead) {
  qxtest::TemporaryFolder folder;
  qxtest::WriteTextFile(folder.File("web.yml"), "basic_auth_users:\n");
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a reader that opened it in the plain way would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
  {
    std::ofstream sparse(folder.File("large.yml"), std::ios::binary);
    // Seeking 2 MiB ahead and writing one byte gives a size of 2097153 bytes, above the limit of
    // 1024 KiB (1048576 bytes), without writing the data in between.
    sparse.seekp(2 * 1024 * 1024);
    sparse.put('\n');
  }
  std::string text;
  std::string problem;
  EXPECT_TRUE(ReadSmallFile(folder.File("web.yml"), text, problem)) << problem;
  EXPECT_EQ(text, "basic_auth_users:\n");
  const struct {
    std::string path;
    const char* problem;
  } cases[] = {
      {folder.File("fifo"), ": not a regular file"},
      {"/dev/zero", ": not a regular file"},
      {folder.Path(), ": not a regular file"},
      {folder.File("large.yml"), ": larger than 1024 KiB"},
      {folder.File("missing.yml"), ": No such file or directory"},
  };
  // The path must stand directly before the reason, so each problem tells which file it is about.
  // The device has no end to read to, so a check that relied on reaching the end would never
  // finish.
  for (const auto& example : cases) {
    EXPECT_FALSE(ReadSmallFile(example.path, text, problem)) << example.path;
    EXPECT_THAT(problem, HasSubstr(example.path + example.problem));
  }
}

}  // namespace
}  // namespace halvekmon
