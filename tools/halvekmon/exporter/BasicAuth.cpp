#include "tools/halvekmon/exporter/BasicAuth.h"

#include <crypt.h>
#include <openssl/crypto.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

namespace halvekmon {
namespace {

constexpr size_t kBcryptLength = 60;
constexpr char kBcryptAlphabet[] = "./ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Standard base64, with or without its padding; nothing for any other text.
std::optional<std::string> DecodeBase64(const std::string& text) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t end = text.size();
  while (end > 0 && text.size() - end < 2 && text[end - 1] == '=') --end;
  if (end % 4 == 1 || (end < text.size() && text.size() % 4 != 0)) return std::nullopt;
  std::string decoded;
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = 0; i < end; ++i) {
    const char* found = text[i] == '\0' ? nullptr : std::strchr(kAlphabet, text[i]);
    if (found == nullptr) return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(found - kAlphabet);
    count += 6;
    if (count >= 8) {
      count -= 8;
      decoded += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return decoded;
}

// The user name and password of a "Basic" header, or nothing.
std::optional<std::pair<std::string, std::string>> Credentials(const std::string& authorization) {
  constexpr char kScheme[] = "basic ";
  constexpr size_t kSchemeLength = sizeof kScheme - 1;
  if (authorization.size() <= kSchemeLength) return std::nullopt;
  for (size_t i = 0; i < kSchemeLength; ++i) {
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != kScheme[i]) return std::nullopt;
  }
  size_t start = kSchemeLength;
  while (start < authorization.size() && authorization[start] == ' ') ++start;
  const std::optional<std::string> decoded = DecodeBase64(authorization.substr(start));
  // A NUL would end the password early for crypt, which reads C strings.
  if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;
  const size_t colon = decoded->find(':');
  if (colon == std::string::npos) return std::nullopt;
  return std::make_pair(decoded->substr(0, colon), decoded->substr(colon + 1));
}

// bcrypt of `password` with the salt and cost of `hash`, compared with it
// in constant time.
bool Matches(const std::string& password, const std::string& hash) {
  auto data = std::make_unique<crypt_data>();
  const char* made = crypt_r(password.c_str(), hash.c_str(), data.get());
  return made != nullptr && std::strlen(made) == hash.size() && CRYPTO_memcmp(made, hash.data(), hash.size()) == 0;
}

}  // namespace

bool tBasicAuth::Admits(const std::string& authorization) const {
  if (users_.empty()) return false;
  const auto credentials = Credentials(authorization);
  if (!credentials) return false;
  const auto user = users_.find(credentials->first);
  if (user == users_.end()) {
    // As long as a known user's check, so that the time taken does not say
    // which names exist.
    Matches(credentials->second, users_.begin()->second);
    return false;
  }
  return Matches(credentials->second, user->second);
}

bool IsBcryptHash(const std::string& hash) {
  if (hash.size() != kBcryptLength) return false;
  const std::string prefix = hash.substr(0, 4);
  if (prefix != "$2a$" && prefix != "$2b$" && prefix != "$2y$") return false;
  if (!std::isdigit(static_cast<unsigned char>(hash[4])) || !std::isdigit(static_cast<unsigned char>(hash[5])) ||
      hash[6] != '$') {
    return false;
  }
  const int cost = (hash[4] - '0') * 10 + (hash[5] - '0');
  if (cost < 4 || cost > 31) return false;
  return hash.find_first_not_of(kBcryptAlphabet, 7) == std::string::npos;
}

}  // namespace halvekmon
