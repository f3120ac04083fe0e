// How long a scrape may read the parts: Prometheus says how long it waits
// for the answer (X-Prometheus-Scrape-Timeout-Seconds), and the reading
// leaves a little of that for the answer's way back.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace halvekmon {

// `offered` is the header's text when the request has one. Never longer
// than `longestSeconds` (--timeout); a header that is no positive number
// is ignored.
std::chrono::milliseconds ScrapeBudget(const std::optional<std::string>& offered, double longestSeconds);

}  // namespace halvekmon
