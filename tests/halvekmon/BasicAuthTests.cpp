// Basic auth against bcrypt hashes made by another implementation
// (htpasswd -B), in each of the three forms the web configuration takes.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "tools/halvekmon/exporter/BasicAuth.h"

namespace halvekmon {
namespace {

// htpasswd -nbBC 4: "scrape-secret", "pässwörd" (UTF-8) and 72 times "x",
// the most that bcrypt reads.
constexpr char kPrometheusHash[] = "$2y$04$0IfZ2ta3gsIHgSC1BDmop.zz.jZMUICJNXjG/fqrtg1oTgaJJo9vy";
constexpr char kAnnaHash[] = "$2y$04$4abkhkrOHVJIfShpvFze9edAAB8wV4NFi.xVeDlDQsv6kW9/B5zky";
constexpr char kLongHash[] = "$2y$04$WjO9bbJ3LKw7zvwZ3fuCDOHOpo6e9vkW5o5LOPp7tMncNF7Ek1BaS";

std::string Base64(const std::string& text) {
  std::string encoded(4 * ((text.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&encoded[0]),
                                     reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  encoded.resize(static_cast<size_t>(length));
  return encoded;
}

std::string Basic(const std::string& credentials) { return "Basic " + Base64(credentials); }

// The same hash in the forms $2a$ and $2b$: for these passwords all three
// forms are the same bcrypt.
std::string Form(const char* hash, const char* prefix) { return prefix + std::string(hash).substr(4); }

TEST(BasicAuth, AdmitsTheRightPasswordOnlyInEveryForm) {
  for (const char* prefix : {"$2a$", "$2b$", "$2y$"}) {
    const tBasicAuth auth({{"prometheus", Form(kPrometheusHash, prefix)},
                           {"anna", Form(kAnnaHash, prefix)},
                           {"long", Form(kLongHash, prefix)}});
    const struct {
      std::string authorization;
      bool admitted;
    } cases[] = {
        {Basic("prometheus:scrape-secret"), true},
        {"basic   " + Base64("prometheus:scrape-secret"), true},
        {Basic("anna:pässwörd"), true},
        {Basic("long:" + std::string(72, 'x')), true},
        {Basic("prometheus:scrape-secreT"), false},
        {Basic("prometheus:"), false},
        {Basic("anna:scrape-secret"), false},
        {Basic("nobody:scrape-secret"), false},
        {Basic("Prometheus:scrape-secret"), false},
        {Basic("prometheus"), false},
        // crypt reads C strings: what follows a NUL must not be ignored.
        {Basic(std::string("prometheus:scrape-secret\0more", 29)), false},
        {Basic(std::string("prometheus\0:scrape-secret", 25)), false},
        {"Bearer " + Base64("prometheus:scrape-secret"), false},
        {"Basic", false},
        {"Basic !!!!", false},
        {"Basic " + Base64("prometheus:scrape-secret").substr(1), false},
        {"", false},
    };
    for (const auto& example : cases) {
      EXPECT_EQ(auth.Admits(example.authorization), example.admitted) << prefix << " " << example.authorization;
    }
  }
}

TEST(BasicAuth, KnowsABcryptHashByItsForm) {
  const struct {
    std::string hash;
    bool bcrypt;
  } cases[] = {
      {kPrometheusHash, true},
      {Form(kPrometheusHash, "$2a$"), true},
      {Form(kPrometheusHash, "$2b$"), true},
      {Form(kPrometheusHash, "$2x$"), false},
      {Form(kPrometheusHash, "$1$a"), false},
      {std::string(kPrometheusHash) + "a", false},
      {std::string(kPrometheusHash).substr(0, 59), false},
      {"$2y$03" + std::string(kPrometheusHash).substr(6), false},
      {"$2y$1x" + std::string(kPrometheusHash).substr(6), false},
      {std::string(kPrometheusHash).substr(0, 59) + "!", false},
      {"scrape-secret", false},
      {"", false},
  };
  for (const auto& example : cases) EXPECT_EQ(IsBcryptHash(example.hash), example.bcrypt) << example.hash;
}

}  // namespace
}  // namespace halvekmon
