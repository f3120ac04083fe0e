// Basic authentication against bcrypt hashes, as a web configuration's
// basic_auth_users gives them. Each check takes as long as bcrypt makes it
// (that is its point), so it never runs on the network thread.
#pragma once

#include <map>
#include <string>

namespace halvekmon {

class tBasicAuth {
 public:
  // User name to bcrypt hash; at least one user.
  explicit tBasicAuth(std::map<std::string, std::string> users) : users_(std::move(users)) {}

  // True when `authorization`, the value of an Authorization header, is
  // "Basic" with a user name and the password that its hash was made from.
  bool Admits(const std::string& authorization) const;

 private:
  std::map<std::string, std::string> users_;
};

// $2a$, $2b$ or $2y$, a cost of two digits, and 53 characters of salt and
// hash.
bool IsBcryptHash(const std::string& hash);

}  // namespace halvekmon
