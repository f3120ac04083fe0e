// The paths the exporter serves, as a small table: a new page is one more
// row. Every row answers GET, and HEAD with the same header and no body.
#pragma once

#include <boost/beast/http.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace halvekmon {

using tRequest = boost::beast::http::request<boost::beast::http::string_body>;
using tResponse = boost::beast::http::response<boost::beast::http::string_body>;

// Sends the answer on the request's connection; called once, on any thread.
using tReply = std::function<void(tResponse)>;

struct tRoute {
  const char* path;  // the whole path; a query after "?" does not matter
  // Answers `request`, which arrived at `arrived`, through `reply`; may
  // return before it has answered. Runs on the network thread, so anything
  // slow goes to a thread of its own.
  std::function<void(const tRequest& request, std::chrono::steady_clock::time_point arrived, tReply reply)> serve;
};

// The row for the request's path, or null.
const tRoute* FindRoute(const std::vector<tRoute>& routes, const tRequest& request);

// A short text answer.
tResponse PlainResponse(boost::beast::http::status status, const std::string& text);

}  // namespace halvekmon
