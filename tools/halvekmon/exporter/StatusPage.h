// The exporter's status page at "/" and its data at "/status.json": every
// part with its state, and every reading with its value, limits, status and
// last hour. The page is written whole by the server, so that it works without
// JavaScript; its script then refreshes it from /status.json.
#pragma once

#include <memory>
#include <mutex>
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

// The page and the document of one reading, written once however many
// clients ask for them before the next reading, so that a crowd of page
// views costs no more than one.
class tStatusTexts {
 public:
  struct tTexts {
    std::shared_ptr<const std::string> page;
    std::shared_ptr<const std::string> document;
  };

  tTexts For(const std::shared_ptr<const tSnapshot>& snapshot, const tReadingHistory& history);

 private:
  std::mutex mutex_;
  std::shared_ptr<const tSnapshot> writtenFor_;
  tTexts texts_;
};

}  // namespace halvekmon
