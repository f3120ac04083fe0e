// The exporter's connections over TLS.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <memory>

#include "tools/halvekmon/exporter/ConnectionContext.h"
#include "tools/halvekmon/exporter/WebSettings.h"

namespace halvekmon {

// Serves a connection over TLS with `settings`, whose `tls` is set.
void StartTlsConnection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const tWebSettings> settings,
                        tConnectionContext& context);

}  // namespace halvekmon
