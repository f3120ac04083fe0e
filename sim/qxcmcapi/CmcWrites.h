// The values written to the simulated chassis management controllers (the
// fan settings and setpoints). Real hardware keeps what it was told, so a
// write made by one process is what the next one reads: the writes are kept
// in a small state file beside the model ("system.json" has
// "system.json.state") for as long as the model file keeps its content. A
// changed model, or a removed state file, starts again from what the model
// says. Several processes may write at the same time; none loses a write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "sim/common/SimModel.h"

namespace qxsim {
namespace cmc {

// One written value: the controller (its first address, in lower case), the
// attribute and the index.
struct tWriteKey {
  std::string controller;
  uint32_t attribute = 0;
  uint32_t index = 0;
  bool operator<(const tWriteKey& other) const;
};

// Keeps the value for the model's later readers, in this process and the
// next. Where the state file cannot be written (a folder without write
// access), the write lasts for this process only, and standard error says so
// once.
void RememberWrite(const tModel& model, const tWriteKey& key, uint32_t value);

// The value last written for the key while the model file has kept its
// content, by this process or another; false when none was.
bool WrittenValue(const tModel& model, const tWriteKey& key, uint32_t& value);

// The state file of a model: its file name with ".state" added.
std::filesystem::path StateFilePath(const tModel& model);

}  // namespace cmc
}  // namespace qxsim
