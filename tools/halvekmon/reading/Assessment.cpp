/*
 * Turns readings into verdicts and a whole snapshot into one exit status. Judge rates a single
 * reading, ReadingSeverity maps the verdict to a status, and PartSeverity and ExitStatus keep the
 * worst with std::max, so the ok, warning and critical constants must stay in rising order.
 * Whether anything was read at all is gathered in one flag passed by reference through the parts.
 */
#include "tools/halvekmon/reading/Assessment.h"

#include <algorithm>

#include "qxhalvek.h"
#include "tools/halvekmon/reading/PartHealth.h"

namespace halvekmon {
namespace {

eVerdict JudgeFan(const tReading& fan) {
  // Comes before the speed, so a reported failure counts even when the speed cannot be read; a
  // status that was not read leaves the verdict to the speed.
  if (fan.fanStatus.Ok() && *fan.fanStatus.value == 0) return eVerdict::kFanFailed;
  if (!fan.value.Ok()) return eVerdict::kUnreadable;
  if (*fan.value.value <= 0) return eVerdict::kFanStopped;
  return eVerdict::kOk;
}

// Limits may come in either order from the hardware; the band between them
// is what is allowed.
eVerdict JudgeAgainstLimits(const tReading& reading) {
  const double value = *reading.value.value;
  const bool hasLower = reading.lower.Ok();
  const bool hasUpper = reading.upper.Ok();
  // The zero only fills the place of a missing limit and is not compared, since each test below
  // asks for its flag first.
  double lower = hasLower ? *reading.lower.value : 0;
  double upper = hasUpper ? *reading.upper.value : 0;
  if (hasLower && hasUpper && lower > upper) std::swap(lower, upper);
  // A value equal to a limit is still within it. A limit that is broken outranks another that
  // could not be read.
  if (hasLower && value < lower) return eVerdict::kLow;
  if (hasUpper && value > upper) return eVerdict::kHigh;
  // Within the limits that could be read, but not known to be within all.
  if (LimitUnreadable(reading.lower) || LimitUnreadable(reading.upper)) return eVerdict::kLimitUnreadable;
  return eVerdict::kOk;
}

int PartSeverity(const tPart& part, bool& anythingRead) {
  // Parts that are down or not monitored are rated by their state alone and do not count as
  // something read.
  switch (StateOf(part)) {
    case ePartState::kDown:
      return kExitWarning;
    case ePartState::kNotMonitored:
      return part.named ? kExitWarning : kExitOk;
    case ePartState::kUp:
      break;
  }
  int worst = kExitOk;
  for (const tAttribute& attribute : part.attributes) {
    if (attribute.text.Ok() || attribute.number.Ok()) anythingRead = true;
  }
  if (part.deviceType.Ok()) anythingRead = true;
  for (const tGroupFailure& failure : part.groupFailures) {
    if (IsHealthGroup(failure.group)) worst = std::max(worst, kExitWarning);
  }
  // Readings that are there but not shown could be anything.
  if (!part.groupCuts.empty()) worst = std::max(worst, kExitWarning);
  for (const tReading& reading : part.readings) {
    if (reading.value.Ok()) anythingRead = true;
    worst = std::max(worst, ReadingSeverity(reading));
  }
  return worst;
}

}  // namespace

eVerdict Judge(const tReading& reading) {
  if (reading.group == eGroup::kFan) return JudgeFan(reading);
  if (!reading.value.Ok()) return eVerdict::kUnreadable;
  return JudgeAgainstLimits(reading);
}

int ReadingSeverity(const tReading& reading) {
  if (!IsHealthGroup(reading.group)) return kExitOk;
  switch (Judge(reading)) {
    case eVerdict::kOk:
      // A good value that came with a warning code still raises the status to a warning.
      return reading.value.code > 0 ? kExitWarning : kExitOk;
    case eVerdict::kUnreadable:
    case eVerdict::kLimitUnreadable:
      return kExitWarning;
    // Low, high, stopped and failed end here, and so would a new verdict that is not given a case
    // above.
    default:
      return kExitCritical;
  }
}

const char* VerdictText(eVerdict verdict) {
  switch (verdict) {
    case eVerdict::kOk:
      return "ok";
    case eVerdict::kLow:
      return "low";
    case eVerdict::kHigh:
      return "high";
    case eVerdict::kFanStopped:
      return "fan stopped";
    case eVerdict::kFanFailed:
      return "fan failed";
    case eVerdict::kLimitUnreadable:
      return "limit unreadable";
    case eVerdict::kUnreadable:
      break;
  }
  return "unreadable";
}

bool LimitUnreadable(const tNumber& limit) { return limit.Failed(); }

bool IsUnclaimed(int32_t openCode) {
  return openCode == QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED || openCode == QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE ||
         openCode == QXHALVEK_ERROR_INVALID_ARGUMENT;
}

int ExitStatus(const tSnapshot& snapshot) {
  bool anythingRead = false;
  int worst = kExitOk;
  if (snapshot.listing.attempted && snapshot.listing.code != 0) worst = kExitWarning;
  for (const tPart& part : snapshot.parts) worst = std::max(worst, PartSeverity(part, anythingRead));
  // When nothing was read, this status replaces whatever `worst` has gathered.
  return anythingRead ? worst : kExitNothingRead;
}

}  // namespace halvekmon
