// The web settings of the Windows build, which has no TLS library: neither
// TLS nor basic auth, and a message that says what to do instead.
#include "tools/halvekmon/exporter/WebSettings.h"

#include "tools/halvekmon/exporter/TlsConnection.h"

namespace halvekmon {

std::string WebConfigUnavailable() {
  return "this build of halvekmon (Windows) has no TLS library, so it offers neither TLS nor basic auth; keep the "
         "port private instead: --listen 127.0.0.1:PORT behind your site's reverse proxy, or a firewall rule that "
         "lets in the Prometheus server's address alone";
}

tWebSettingsLoad LoadWebSettings(const std::string& path) {
  tWebSettingsLoad load;
  load.files.push_back(path);
  load.problem = WebConfigUnavailable();
  return load;
}

// Never called: no settings here have TLS.
void StartTlsConnection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const tWebSettings>,
                        tConnectionContext&) {
  boost::system::error_code ignored;
  socket.close(ignored);
}

}  // namespace halvekmon
