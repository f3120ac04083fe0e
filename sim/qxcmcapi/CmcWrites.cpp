#include "sim/qxcmcapi/CmcWrites.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>

#include "sim/common/SimPlatform.h"

namespace qxsim {
namespace cmc {
namespace {

// The state file is text, a line per write after the model it belongs to:
//   model 2817:9c1f0e3b5a7d2c48
//   0x20100204 1 3000 10.1.2.3
// (attribute, index, value, controller). It is plain text rather than JSON
// so that reading it never builds nested values, whose release allocates
// and could not fail cleanly when memory runs out.
constexpr char kHeading[] =
    "# Fan settings and setpoints written to the simulated system, kept while its model file keeps the\n"
    "# content it had. Remove this file to start again from what the model says.\n";
constexpr char kModelTag[] = "model ";

// Writes that the state file could not take: they last for this process.
struct tLocalWrites {
  std::mutex mutex;
  std::string model;  // the model they belong to: its path and fingerprint
  std::map<tWriteKey, uint32_t> values;
};

tLocalWrites& Local() {
  static tLocalWrites* local = new tLocalWrites();  // never destroyed: calls may come during exit
  return *local;
}

std::string Identity(const tModel& model) { return model.path + "|" + model.fingerprint; }

bool HasStateFile(const tModel& model) { return !model.path.empty() && !model.fingerprint.empty(); }

std::string Hex(uint32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(number));
  return text;
}

// The next space-separated word of line from position on, as a number.
bool NextNumber(const std::string& line, size_t& position, uint32_t& number) {
  const size_t end = line.find(' ', position);
  if (end == std::string::npos) return false;
  uint64_t value = 0;
  if (!TextToU64(line.substr(position, end - position), value) || value > 0xFFFFFFFFu) return false;
  number = static_cast<uint32_t>(value);
  position = end + 1;
  return true;
}

bool ParseWrite(const std::string& line, tWriteKey& key, uint32_t& value) {
  size_t position = 0;
  if (!NextNumber(line, position, key.attribute) || !NextNumber(line, position, key.index) ||
      !NextNumber(line, position, value) || position >= line.size()) {
    return false;
  }
  key.controller = line.substr(position);
  return true;
}

// The writes a state file holds for this model; none when the file belongs
// to another content of the model, or is no state file at all.
std::map<tWriteKey, uint32_t> WritesOf(const std::string& text, const tModel& model) {
  std::map<tWriteKey, uint32_t> writes;
  bool ours = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind(kModelTag, 0) == 0) {
      ours = line.substr(sizeof kModelTag - 1) == model.fingerprint;
      continue;
    }
    tWriteKey key;
    uint32_t value = 0;
    if (ours && ParseWrite(line, key, value)) writes[key] = value;
  }
  return writes;
}

// The state file's text with one more write, or with the write replacing an
// earlier one to the same place.
std::string WithWrite(const std::string& text, const tModel& model, const tWriteKey& key, uint32_t value) {
  std::map<tWriteKey, uint32_t> writes = WritesOf(text, model);
  writes[key] = value;
  std::string state = std::string(kHeading) + kModelTag + model.fingerprint + "\n";
  for (const auto& write : writes) {
    state += Hex(write.first.attribute) + " " + std::to_string(write.first.index) + " " +
             std::to_string(write.second) + " " + write.first.controller + "\n";
  }
  return state;
}
}  // namespace

bool tWriteKey::operator<(const tWriteKey& other) const {
  return std::tie(controller, attribute, index) < std::tie(other.controller, other.attribute, other.index);
}

std::filesystem::path StateFilePath(const tModel& model) {
  std::filesystem::path path = std::filesystem::u8path(model.path);
  path += ".state";
  return path;
}

void RememberWrite(const tModel& model, const tWriteKey& key, uint32_t value) {
  std::string error;
  const bool kept = HasStateFile(model) &&
                    ChangeSharedFile(
                        StateFilePath(model),
                        [&](const std::string& text) { return WithWrite(text, model, key, value); }, error);
  tLocalWrites& local = Local();
  std::lock_guard<std::mutex> lock(local.mutex);
  if (local.model != Identity(model)) {
    local.model = Identity(model);
    local.values.clear();
  }
  if (kept) {
    local.values.erase(key);
    return;
  }
  local.values[key] = value;
  if (HasStateFile(model) && FirstTimeInProcess("state|" + model.path + "|" + error)) {
    std::fprintf(stderr, "qxsim: cannot keep the fan writes in '%s': %s; they last for this process only\n",
                 StateFilePath(model).u8string().c_str(), error.c_str());
    std::fflush(stderr);
  }
}

bool WrittenValue(const tModel& model, const tWriteKey& key, uint32_t& value) {
  std::string text;
  if (HasStateFile(model) && ReadSharedFile(StateFilePath(model), text)) {
    const std::map<tWriteKey, uint32_t> writes = WritesOf(text, model);
    const auto found = writes.find(key);
    if (found != writes.end()) {
      value = found->second;
      return true;
    }
  }
  tLocalWrites& local = Local();
  std::lock_guard<std::mutex> lock(local.mutex);
  if (local.model != Identity(model)) return false;
  const auto found = local.values.find(key);
  if (found == local.values.end()) return false;
  value = found->second;
  return true;
}

}  // namespace cmc
}  // namespace qxsim
