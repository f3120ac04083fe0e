#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>

#include "qxhalvek.h"
#include "tools/halvekmon/reading/Assessment.h"
#include "tools/halvekmon/reading/AttributeReads.h"
#include "tools/halvekmon/cli/Commands.h"
#include "tools/halvekmon/reading/PartKind.h"
#include "tools/halvekmon/reading/PartSession.h"
#include "tools/halvekmon/reading/ResourceNames.h"
#include "tools/halvekmon/output/StandardStreams.h"
#include "tools/halvekmon/output/StatusText.h"
#include "tools/halvekmon/output/TextSafety.h"

namespace halvekmon {
namespace {

using tJson = nlohmann::ordered_json;

// What one --set did: the fan it reached, the value before and after, and
// what kept it from being done.
struct tFanResult {
  std::string resource;
  uint32_t openOptions = 0;
  uint32_t fanNumber = 0;  // counted from 1; 0 while the fan is not found
  std::string fanName;
  bool percent = true;
  uint32_t requested = 0;
  tNumber before;
  tNumber after;
  int32_t code = 0;
  const char* source = nullptr;
  std::string problem;  // what went wrong, in words; empty when done
  int exitStatus = kExitOk;
};

std::string ValueText(bool percent, const tNumber& read) {
  if (!read.Ok()) return "(unreadable)";
  const auto value = static_cast<uint32_t>(*read.value);
  if (percent) return std::to_string(value) + " %";
  return FanModeWord(value).value_or(std::to_string(value));
}

std::string Requested(const tFanResult& result) {
  tNumber requested;
  requested.value = result.requested;
  return ValueText(result.percent, requested);
}

std::string Quantity(const tFanResult& result) { return result.percent ? "setpoint" : "setting"; }

int Fail(tFanResult& result, int exitStatus, const std::string& problem, int32_t code = 0,
         const char* source = nullptr) {
  result.exitStatus = exitStatus;
  result.problem = problem;
  result.code = code;
  result.source = source;
  return exitStatus;
}

std::string FanList(uint32_t session, uint32_t count) {
  std::string names;
  for (uint32_t index = 0; index < count && index < 16; ++index) {
    const tText name = ReadText(session, QXHALVEK_ATTR_FAN_NAME, index);
    names += (index > 0 ? ", " : "") + (name.Ok() ? *name.value : "?");
  }
  return count == 0 ? "it has no fans" : "its fans are 1 to " + std::to_string(count) + ": " + names;
}

// Finds the fan as the table names it: its number from 1, or its name.
int FindFan(const tFanSetting& setting, uint32_t session, const char* source, uint32_t& index, tFanResult& result) {
  const tNumber count = ReadU32(session, QXHALVEK_ATTR_FAN_COUNT);
  if (!count.Ok()) {
    return Fail(result, kExitNothingRead, "cannot read its fans: " + DescribeStatus(count.code, source), count.code,
                source);
  }
  const auto fans = static_cast<uint32_t>(*count.value);
  if (setting.fanNumber != 0) {
    if (setting.fanNumber <= fans) {
      index = setting.fanNumber - 1;
      return kExitOk;
    }
  } else {
    for (index = 0; index < fans && index < 1024; ++index) {
      const tText name = ReadText(session, QXHALVEK_ATTR_FAN_NAME, index);
      if (name.Ok() && SameName(*name.value, setting.fanName)) return kExitOk;
    }
  }
  return Fail(result, kExitUsage, "no " + SafeText(FanAsked(setting)) + " (" + FanList(session, fans) + ")");
}

// A part whose fans cannot be set says what it is.
std::string NotSettable(const tPart& part) {
  if (part.controller) return "no fans to set: it is a " + ManagedKindText(part);
  return "its fans are not settable: it is a " + ManagedKindText(part) + " (only a Stellaris-managed chassis's are)";
}

int Apply(const tOptions& options, const tFanSetting& setting, tResourceCatalog& catalog, tFanResult& result) {
  result.resource = setting.resource;
  result.percent = setting.percent;
  result.requested = setting.value;
  const bool named = std::any_of(options.networkAddresses.begin(), options.networkAddresses.end(),
                                 [&](const std::string& address) { return address == setting.resource; });
  result.openOptions = named ? options.openOptions | QXHALVEK_OPEN_ALLOW_NETWORK
                             : ImpliedOpenOptions(setting.resource, options.openOptions, catalog);
  tPartSession session(setting.resource, result.openOptions);
  tPart part;
  part.resource = setting.resource;
  part.openOptions = result.openOptions;
  part.named = true;
  part.openCode = session.Open();
  if (!session.IsOpen()) {
    ExplainOpenFailure(part, catalog);
    const std::string problem = part.openProblem.empty() ? "cannot open: " + DescribeOpenFailure(part) : part.openProblem;
    return Fail(result, kExitNothingRead, problem, part.openCode);
  }
  session.Identify(part);
  if (!FansSettable(part.management)) return Fail(result, kExitNothingRead, NotSettable(part));
  const char* source = PartLibrary(part);
  uint32_t index = 0;
  if (const int status = FindFan(setting, session.Handle(), source, index, result); status != kExitOk) return status;
  result.fanNumber = index + 1;
  const tText name = ReadText(session.Handle(), QXHALVEK_ATTR_FAN_NAME, index);
  result.fanName = name.Ok() && !name.value->empty() ? *name.value : "Fan " + std::to_string(result.fanNumber);

  const uint32_t attribute = setting.percent ? QXHALVEK_ATTR_FAN_SETPOINT_PERCENT : QXHALVEK_ATTR_FAN_SETTING;
  result.before = ReadU32(session.Handle(), attribute, index);
  result.before.source = source;
  const int32_t written = QxHalvek_SetIndexedAttributeU32(session.Handle(), attribute, index, setting.value);
  if (written < 0) {
    return Fail(result, kExitNothingRead,
                "cannot write " + Quantity(result) + " " + Requested(result) + ": " + DescribeStatus(written, source),
                written, source);
  }
  result.after = ReadU32(session.Handle(), attribute, index);
  result.after.source = source;
  if (!result.after.Ok()) {
    return Fail(result, kExitWarning, "written, but reading back failed: " + DescribeRead(result.after),
                result.after.code, source);
  }
  if (static_cast<uint32_t>(*result.after.value) != setting.value) {
    return Fail(result, kExitWarning, "reads back other than written (" + Requested(result) + " asked)");
  }
  return kExitOk;
}

// "PXIChassis2 Fan 1: setpoint 50 % → 25 %"
std::string ChangeLine(const tFanResult& result) {
  std::string line = SafeText(result.resource) + " " + SafeText(result.fanName) + ": " + Quantity(result) + " " +
                     ValueText(result.percent, result.before) + " " + Arrow() + " ";
  line += result.after.Ok() ? ValueText(result.percent, result.after) : Requested(result) + " written";
  return line;
}

// What went wrong, for scripts: on standard error in every format.
void PrintProblem(const tFanResult& result) {
  if (result.problem.empty()) return;
  std::string who = SafeText(result.resource);
  if (result.fanNumber != 0) who += " " + SafeText(result.fanName);
  std::cerr << "halvekmon: " << who << ": " << result.problem << "\n";
}

void PrintText(const tFanResult& result) {
  const bool written = result.after.Ok() || result.exitStatus == kExitWarning;
  // Each line as soon as its setting is done: an interrupt during the next
  // one ends the process without flushing.
  if (written) std::cout << ChangeLine(result) << (result.problem.empty() ? "" : ", " + result.problem) << std::endl;
  PrintProblem(result);
}

tJson StatusField(const tNumber& read) {
  tJson field;
  field["value"] = read.Ok() ? tJson(static_cast<uint64_t>(*read.value)) : tJson(nullptr);
  field["code"] = read.code;
  field["text"] = StatusText(read.code, read.source);
  return field;
}

tJson ResultJson(const tFanResult& result) {
  tJson out;
  out["resource"] = result.resource;
  out["open_options"] = result.openOptions;
  out["fan"] = result.fanNumber != 0 ? tJson(result.fanNumber) : tJson(nullptr);
  out["name"] = result.fanNumber != 0 ? tJson(result.fanName) : tJson(nullptr);
  out["quantity"] = result.percent ? "setpoint_percent" : "setting";
  out["requested"] = result.requested;
  if (result.before.Ok() || result.before.code != 0) out["before"] = StatusField(result.before);
  if (result.after.Ok() || result.after.code != 0) out["after"] = StatusField(result.after);
  out["code"] = result.code;
  out["text"] = StatusText(result.code, result.source);
  out["problem"] = result.problem;
  out["exit_status"] = result.exitStatus;
  return out;
}

}  // namespace

int ApplyFanSettings(const tOptions& options) {
  int exitStatus = kExitOk;
  tResourceCatalog catalog;
  tJson results = tJson::array();
  for (const tFanSetting& setting : options.fanSettings) {
    tFanResult result;
    Apply(options, setting, catalog, result);
    exitStatus = std::max(exitStatus, result.exitStatus);
    if (options.format == eFormat::kJson) {
      results.push_back(ResultJson(result));
      PrintProblem(result);
    } else {
      PrintText(result);
    }
  }
  if (options.format == eFormat::kJson) {
    tJson document;
    document["library_version"] = LibraryVersion();
    document["settings"] = results;
    document["exit_status"] = exitStatus;
    std::cout << ForTheLocale(document.dump(2, ' ', false, tJson::error_handler_t::replace), true) << "\n";
  }
  return exitStatus;
}

}  // namespace halvekmon
