#include "sim/common/SimModel.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <sstream>
#include <system_error>

#include "sim/common/SimModelCheck.h"
#include "sim/common/SimPlatform.h"

namespace qxsim {
namespace fs = std::filesystem;
namespace {

// What identifies the file a model came from: when any of it changes, the
// file is read again.
struct tFileStamp {
  bool named = false;
  fs::path path;
  bool exists = false;
  fs::file_time_type modified{};
  uintmax_t size = 0;
  std::string error;  // why the file cannot be looked at

  bool operator==(const tFileStamp& other) const {
    return named == other.named && path == other.path && exists == other.exists && modified == other.modified &&
           size == other.size;
  }
};

tFileStamp CurrentStamp(const fs::path::string_type& variable) {
  tFileStamp stamp;
  stamp.named = ModelPathFromVariable(variable, stamp.path);
  if (!stamp.named) return stamp;
  std::error_code error;
  stamp.modified = fs::last_write_time(stamp.path, error);
  if (!error) stamp.size = fs::file_size(stamp.path, error);
  stamp.exists = !error;
  if (error) stamp.error = error.message();
  return stamp;
}

// What identifies one version of a model file, for saying its problem once.
std::string ProblemKey(const tFileStamp& stamp) {
  return stamp.path.u8string() + "|" + std::to_string(stamp.modified.time_since_epoch().count()) + "|" +
         std::to_string(stamp.size) + "|" + stamp.error;
}

// The parser's own words for what is wrong, with line and column.
std::string ParseError(const std::string& text) {
  try {
    const tJson parsed = tJson::parse(text, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/true);
    (void)parsed;
  } catch (const tJson::parse_error& error) {
    const std::string what = error.what();
    const size_t tag = what.find("] ");
    return tag == std::string::npos ? what : what.substr(tag + 2);
  }
  return "unknown parse error";
}

// The text's size and its 64-bit FNV-1a hash: a changed model file gives
// another fingerprint.
std::string Fingerprint(const std::string& text) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::to_string(text.size()) + ":" + hex;
}

std::map<std::string, size_t, tLessIgnoringCase> BusPositions(const tJson& root) {
  std::map<std::string, size_t, tLessIgnoringCase> positions;
  const tJson* section = Member(root, kSectionSmBus);
  const tJson* buses = section != nullptr ? Member(*section, "buses") : nullptr;
  if (buses == nullptr || !buses->is_array()) return positions;
  for (size_t position = 0; position < buses->size(); ++position) {
    const tJson* name = Member((*buses)[position], "name");
    if (name != nullptr && name->is_string()) positions.emplace(name->get<std::string>(), position);
  }
  return positions;
}

std::shared_ptr<tModel> LoadModel(const tFileStamp& stamp, uint64_t generation) {
  auto model = std::make_shared<tModel>();
  model->generation = generation;
  if (!stamp.named) return model;
  model->path = stamp.path.u8string();
  const std::string named = "the system model '" + model->path + "' (QXSIM_SYSTEM) ";
  if (!stamp.exists) {
    model->problem = named + "cannot be read: " + stamp.error;
    return model;
  }
  std::ifstream in(stamp.path, std::ios::binary);
  if (!in) {
    model->problem = named + "cannot be opened";
    return model;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tJson parsed = tJson::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (parsed.is_discarded()) {
    model->problem = named + "is not valid JSON: " + ParseError(text);
    return model;
  }
  if (!parsed.is_object()) {
    model->problem = named + "is not a JSON object";
    return model;
  }
  model->root = std::move(parsed);
  model->valid = true;
  model->mistakes = ModelMistakes(model->root);
  model->fingerprint = Fingerprint(text);
  model->busPositions = BusPositions(model->root);
  return model;
}

// The stand-ins are called thousands of times a second, and each call asks
// for the model: its file is not looked at every time. For a second after a
// model is loaded it is, since whoever just changed the model (a test going
// from one model to the next, a person saving again) may soon change it
// again; after that, once per kLookAgainAfter, so that a change is seen that
// much later at most. Another value of QXSIM_SYSTEM is seen at once.
constexpr std::chrono::seconds kWatchClosely(1);
constexpr std::chrono::milliseconds kLookAgainAfter(20);

struct tModelCache {
  std::mutex mutex;
  bool reportsProblems = false;
  fs::path::string_type variable;  // the value of QXSIM_SYSTEM the model was looked up by
  tFileStamp stamp;
  std::shared_ptr<const tModel> model;
  uint64_t generation = 0;
  std::chrono::steady_clock::time_point loadedAt{};
  std::chrono::steady_clock::time_point lookAgainAt{};
};

tModelCache& Cache() {
  static tModelCache* cache = new tModelCache();  // never destroyed: stand-ins may be called during exit
  return *cache;
}

// splitmix64: a fixed sequence of well-mixed numbers from a seed.
uint64_t Mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

double NumberOr(const tJson& object, const char* name, double fallback) {
  const tJson* member = Member(object, name);
  return member != nullptr && member->is_number() ? member->get<double>() : fallback;
}

bool IsReadingFunction(const tJson& value) {
  if (!value.is_object() || value.empty()) return false;
  for (const auto& item : value.items()) {
    const std::string& key = item.key();
    if (key != "base" && key != "drift" && key != "period" && key != "noise" && key != "seed") return false;
    if (!item.value().is_number()) return false;
  }
  return true;
}

// Says on standard error why the model is empty, or each of its mistakes,
// the first few of them where there are many.
void Report(const tModel& model) {
  constexpr size_t kMostShown = 20;
  if (!model.problem.empty()) {
    std::fprintf(stderr, "qxsim: %s; the simulated system is empty\n", model.problem.c_str());
  }
  const std::string named = "the system model '" + model.path + "' (QXSIM_SYSTEM)";
  for (size_t i = 0; i < model.mistakes.size() && i < kMostShown; ++i) {
    std::fprintf(stderr, "qxsim: %s: %s\n", named.c_str(), model.mistakes[i].c_str());
  }
  if (model.mistakes.size() > kMostShown) {
    const std::string more = std::to_string(model.mistakes.size() - kMostShown);
    std::fprintf(stderr, "qxsim: %s: %s more mistakes not shown\n", named.c_str(), more.c_str());
  }
  std::fflush(stderr);
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

void ReportModelProblems() {
  tModelCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.reportsProblems = true;
}

std::shared_ptr<const tModel> CurrentModel() {
  tModelCache& cache = Cache();
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.model != nullptr && now < cache.lookAgainAt && ModelVariableIs(cache.variable)) return cache.model;
  }
  const fs::path::string_type variable = ModelVariable();
  const tFileStamp stamp = CurrentStamp(variable);
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.model == nullptr || !(stamp == cache.stamp)) {
    cache.model = LoadModel(stamp, ++cache.generation);
    cache.stamp = stamp;
    cache.loadedAt = now;
    const bool hasProblems = !cache.model->problem.empty() || !cache.model->mistakes.empty();
    if (cache.reportsProblems && hasProblems && FirstTimeInProcess(ProblemKey(stamp))) Report(*cache.model);
  }
  cache.variable = variable;
  cache.lookAgainAt = now - cache.loadedAt < kWatchClosely ? now : now + kLookAgainAfter;
  return cache.model;
}

const tJson* Section(const tModel& model, const char* name) { return Member(model.root, name); }

const tJson* Member(const tJson& value, const char* name) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(name);
  return found == value.end() ? nullptr : &*found;
}

const tJson* NumberedMember(const tJson& object, uint64_t number) {
  if (!object.is_object()) return nullptr;
  for (const auto& item : object.items()) {
    uint64_t key = 0;
    if (TextToU64(item.key(), key) && key == number) return &item.value();
  }
  return nullptr;
}

bool TextToU64(const std::string& text, uint64_t& out) {
  if (text.empty()) return false;
  size_t position = 0;
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    position = 2;
    base = 16;
  }
  uint64_t value = 0;
  for (; position < text.size(); ++position) {
    const char c = Lower(text[position]);
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return false;
    if (value > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) {
      return false;
    }
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  out = value;
  return true;
}

bool ToU64(const tJson& value, uint64_t& out) {
  if (value.is_number_unsigned()) {
    out = value.get<uint64_t>();
    return true;
  }
  if (value.is_number_integer()) {
    const int64_t number = value.get<int64_t>();
    if (number < 0) return false;
    out = static_cast<uint64_t>(number);
    return true;
  }
  if (value.is_string()) return TextToU64(value.get_ref<const std::string&>(), out);
  return false;
}

bool ToU32(const tJson& value, uint32_t& out) {
  uint64_t wide = 0;
  if (!ToU64(value, wide) || wide > std::numeric_limits<uint32_t>::max()) return false;
  out = static_cast<uint32_t>(wide);
  return true;
}

bool ToI32(const tJson& value, int32_t& out) {
  if (value.is_number_integer()) {
    const int64_t number = value.get<int64_t>();
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(number);
    return true;
  }
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    uint64_t magnitude = 0;
    if (!TextToU64(text, magnitude)) return false;
    const int64_t number = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (magnitude > 0x80000000ull || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max()) {
      return false;
    }
    out = static_cast<int32_t>(number);
    return true;
  }
  return false;
}

double ReadingAt(const tJson& function, double secondsSinceEpoch) {
  const double base = NumberOr(function, "base", 0.0);
  const double drift = NumberOr(function, "drift", 0.0);
  const double period = NumberOr(function, "period", 60.0);
  const double noise = NumberOr(function, "noise", 0.0);
  const double seed = NumberOr(function, "seed", 0.0);
  constexpr double kTwoPi = 6.283185307179586;
  double value = base;
  if (drift != 0.0 && period > 0.0) value += drift * std::sin(kTwoPi * std::fmod(secondsSinceEpoch, period) / period);
  if (noise != 0.0) {
    const uint64_t second = static_cast<uint64_t>(std::floor(secondsSinceEpoch));
    const uint64_t bits = Mix(Mix(static_cast<uint64_t>(static_cast<int64_t>(seed))) ^ second);
    const double unit = static_cast<double>(bits >> 11) / 9007199254740992.0;  // [0, 1)
    value += noise * (2.0 * unit - 1.0);
  }
  return value;
}

bool ToReading(const tJson& value, double& out) {
  if (value.is_number()) {
    out = value.get<double>();
    return true;
  }
  if (!IsReadingFunction(value)) return false;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  out = ReadingAt(value, std::chrono::duration<double>(now).count());
  return true;
}

bool IsFailure(const tJson& value, int32_t& code) {
  const tJson* error = Member(value, "error");
  return error != nullptr && ToI32(*error, code);
}

bool tLessIgnoringCase::operator()(const std::string& left, const std::string& right) const {
  const size_t common = left.size() < right.size() ? left.size() : right.size();
  for (size_t i = 0; i < common; ++i) {
    const char a = Lower(left[i]);
    const char b = Lower(right[i]);
    if (a != b) return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
  }
  return left.size() < right.size();
}

bool EqualsIgnoringCase(const std::string& left, const std::string& right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (Lower(left[i]) != Lower(right[i])) return false;
  }
  return true;
}

uint32_t CopyTextOut(const std::string& text, char* buffer, uint32_t capacity) {
  const uint64_t needed = static_cast<uint64_t>(text.size()) + 1;
  const uint32_t neededSize = needed > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                            : static_cast<uint32_t>(needed);
  if (buffer != nullptr && needed <= capacity) std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
  return neededSize;
}

}  // namespace qxsim
