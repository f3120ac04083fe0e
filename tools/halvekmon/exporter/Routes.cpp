/*
 * Picks the table row that serves a request and builds short text answers.
 */
#include "tools/halvekmon/exporter/Routes.h"

namespace halvekmon {

const tRoute* FindRoute(const std::vector<tRoute>& routes, const tRequest& request) {
  const auto target = request.target();
  // Without a "?", find returns npos and substr keeps the whole target; "/metrics?a=1" gives
  // "/metrics".
  const auto path = target.substr(0, target.find('?'));
  for (const tRoute& route : routes) {
    if (path == route.path) return &route;
  }
  return nullptr;
}

tResponse PlainResponse(boost::beast::http::status status, const std::string& text) {
  tResponse response(status, 11);
  response.set(boost::beast::http::field::content_type, "text/plain; charset=utf-8");
  response.body() = text;
  return response;
}

}  // namespace halvekmon
