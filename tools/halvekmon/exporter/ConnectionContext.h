// What every connection of the exporter shares: the roster that bounds
// them, the table of paths, and the threads for slow work.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <vector>

#include "tools/halvekmon/exporter/ConnectionRoster.h"
#include "tools/halvekmon/exporter/Routes.h"

namespace halvekmon {

struct tConnectionContext {
  tConnectionRoster& roster;
  const std::vector<tRoute>& routes;
  // Checks passwords (bcrypt is slow on purpose) off the network thread.
  boost::asio::thread_pool& checks;
};

}  // namespace halvekmon
