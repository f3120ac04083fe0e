// The OpenSSL context of the exporter's TLS, from a web configuration's
// tls_server_config: TLS 1.2 at least, the certificate chain and key, and
// client certificates as client_auth_type asks for them.
#pragma once

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

#include "tools/halvekmon/exporter/WebConfig.h"

namespace halvekmon {

// Null, with `problem` naming the file and what is wrong with it, when the
// files cannot be used.
std::shared_ptr<boost::asio::ssl::context> MakeTlsContext(const tTlsServerConfig& config, std::string& problem);

}  // namespace halvekmon
