// The one system model every stand-in answers from: a JSON file named by the
// environment variable QXSIM_SYSTEM, read again whenever the variable names
// another file or the file's modification time or size changes (a change of
// the file within 20 ms, see CurrentModel). A missing or malformed model is
// an empty system. Safe to use from several threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qxsim {

using tJson = nlohmann::json;

// Top-level sections of the model.
constexpr char kSectionComponents[] = "components";  // PXI configuration library
constexpr char kSectionSmBus[] = "smbus";            // SMBus buses and their devices
constexpr char kSectionPxisa[] = "pxisa";            // system-module plug-ins
constexpr char kSectionCmc[] = "cmc";                // chassis management controllers
constexpr char kSectionFinder[] = "finder";          // monitor-module items
constexpr char kSectionFaults[] = "faults";          // injected failures, by entry point

// Orders names by their letters with letter case ignored, as the real
// libraries match names and addresses: for maps looked up by such names.
struct tLessIgnoringCase {
  bool operator()(const std::string& left, const std::string& right) const;
};

// One loaded model. root is always a JSON object; generation changes every
// time a model (or the lack of one) replaces the previous one.
struct tModel {
  tJson root = tJson::object();
  uint64_t generation = 0;
  std::string path;  // the file it came from, empty when none was named
  bool valid = false;  // false: no file, unreadable, or not a JSON object
  std::string problem;  // why a named file gave no model, with the file and the parse error
  // What is wrong in a valid model ("components[2].resourcename: unknown
  // key"): the stand-ins answer from it all the same, as well as they can.
  std::vector<std::string> mistakes;
  // Names the file's content: equal for two loads of the same text, so that
  // what outlives a process (the fan writes) can tell whether it belongs to
  // this model. Empty when there is no valid model.
  std::string fingerprint;
  // The position in the "smbus" section's "buses" of the first bus of each
  // name, made when the model is loaded, since every SMBus call finds its
  // bus by name.
  std::map<std::string, size_t, tLessIgnoringCase> busPositions;
};

// Makes this stand-in the one that says on standard error why a named model
// file gave no model, or what is wrong in it: once for each version of the
// file, so that a person whose system comes out empty or short learns why. One stand-in of a process does
// it (the configuration library's, which every client loads first), so the
// message is not repeated by each.
void ReportModelProblems();

// The current model; never null. The snapshot stays valid and unchanged for
// as long as the caller holds it, whatever happens to the file meanwhile.
std::shared_ptr<const tModel> CurrentModel();

// A top-level section, or null when the model has none.
const tJson* Section(const tModel& model, const char* name);

// The member of an object, or null when value is no object or lacks it.
const tJson* Member(const tJson& value, const char* name);

// The member of an object whose key names the number: "257", "0x101".
const tJson* NumberedMember(const tJson& object, uint64_t number);

// Numbers in the model are JSON numbers or texts in decimal or with a "0x"
// prefix ("0x20100217"), since JSON has no hexadecimal numbers. Each returns
// false, leaving out unchanged, for anything else or a value out of range.
bool ToU64(const tJson& value, uint64_t& out);
bool ToU32(const tJson& value, uint32_t& out);
bool ToI32(const tJson& value, int32_t& out);
bool TextToU64(const std::string& text, uint64_t& out);

// A reading: a plain number, or a function of time
// {"base": x, "drift": amplitude, "period": seconds, "noise": amplitude,
//  "seed": n}: base plus a slow sine of the given amplitude and period plus
// deterministic noise that changes once a second. False for anything else.
bool ToReading(const tJson& value, double& out);
double ReadingAt(const tJson& function, double secondsSinceEpoch);

// A value that makes every read of it fail: {"error": code}.
bool IsFailure(const tJson& value, int32_t& code);

// Letter case is ignored in names and addresses, as the real libraries do.
bool EqualsIgnoringCase(const std::string& left, const std::string& right);

// Copies text with its terminator into a caller's buffer of capacity bytes.
// Returns the size the text needs (length + 1); copies only when it fits.
uint32_t CopyTextOut(const std::string& text, char* buffer, uint32_t capacity);

}  // namespace qxsim
