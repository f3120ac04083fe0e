// The three forms of the monitor's output, each made from one snapshot.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

// Aligned like `sensors`: one block per part, a row per attribute or reading
// with its value, the limits that apply and a status. The controller's
// processor loads make one summary row unless `perCpu` asks for each.
std::string RenderTable(const tSnapshot& snapshot, bool perCpu = false);

// One JSON document with stable field names; a value that cannot be read is
// null with its status code and text beside it. `compact` puts it on one line.
std::string RenderJson(const tSnapshot& snapshot, int exitStatus, bool compact);
// The same document before it is written out, for those that add to it.
nlohmann::ordered_json JsonDocument(const tSnapshot& snapshot, int exitStatus);

// The Prometheus text exposition format: one gauge family per quantity,
// labelled with resource and sensor, in base units.
std::string RenderPrometheus(const tSnapshot& snapshot);

// The exporter's own families: how long the scrape took and how many of its
// parts and reads failed.
std::string RenderScrapeMetrics(const tSnapshot& snapshot, double seconds);

}  // namespace halvekmon
