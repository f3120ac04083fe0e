// The exporter's connections over TLS (Linux build).
#include "tools/halvekmon/exporter/TlsConnection.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

#include "tools/halvekmon/exporter/Connection.h"

namespace halvekmon {

using tTlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// The handshake before the first request; at the end, TLS's own close
// (close_notify) before the socket closes.
template <>
struct tStreamEnds<tTlsStream> {
  static void Begin(tTlsStream& stream, const std::function<void(boost::beast::error_code)>& begun) {
    stream.async_handshake(boost::asio::ssl::stream_base::server, begun);
  }

  static void End(tTlsStream& stream, boost::asio::mutable_buffer, const std::function<void()>& ended) {
    stream.async_shutdown([ended](boost::beast::error_code) { ended(); });
  }
};

void StartTlsConnection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const tWebSettings> settings,
                        tConnectionContext& context) {
  boost::asio::ssl::context& tls = *settings->tls;
  std::make_shared<tConnection<tTlsStream>>(context, std::move(settings), std::move(socket), tls)->Start();
}

}  // namespace halvekmon
