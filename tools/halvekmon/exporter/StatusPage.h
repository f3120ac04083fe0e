// The exporter's status page at "/" and its data at "/status.json": every
// part with its state, and every reading with its value, limits, status and
// last hour. The page is written whole by the server, so that it works without
// JavaScript; its script then refreshes it from /status.json.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tools/halvekmon/exporter/ReadingHistory.h"
#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

// The document of `--format json` for the snapshot, with each reading's
// samples of the last hour beside it ("history": [[unix seconds, value or
// null, severity], ...]) and the history's step and span.
nlohmann::ordered_json StatusDocument(const tSnapshot& snapshot, const tReadingHistory& history);

// The page, written from the same document that /status.json serves.
std::string RenderStatusPage(const nlohmann::ordered_json& status);

}  // namespace halvekmon
