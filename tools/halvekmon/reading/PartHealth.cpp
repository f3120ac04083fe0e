/*
 * Sorts a part, as one pass left it, into up, down or not monitored, and words the reason when it
 * is not up. Nothing is remembered between calls: everything is kept in the tPart passed in. Once
 * a part is read, LossOf looks through its reads for a loss, and MarkLost then writes that loss
 * over the part's open fields. The state and the texts work from those fields, so a lost part and
 * one that never opened are told apart by the lost flag.
 */
#include "tools/halvekmon/reading/PartHealth.h"

#include "qxhalvek.h"
#include "tools/halvekmon/output/StatusText.h"
#include "tools/halvekmon/reading/Assessment.h"
#include "tools/halvekmon/reading/ResourceNames.h"

namespace halvekmon {
namespace {

constexpr char kNothingRead[] = "none of its readings could be read";
constexpr char kGone[] = "it cannot be reached";

// The first read of the part that answered a code saying the part is lost.
std::optional<tLoss> ReadSayingLost(const tPart& part) {
  std::optional<tLoss> found;
  // Keeps the first match in the order checked; later reads cannot replace it.
  const auto check = [&found](const auto& read) {
    if (!found && !read.Ok() && SaysPartIsLost(read.code)) found = tLoss{read.code, read.source, kGone};
  };
  check(part.deviceType);
  for (const tAttribute& attribute : part.attributes) {
    check(attribute.text);
    check(attribute.number);
  }
  for (const tReading& reading : part.readings) {
    // Each number of a reading counts here, while the second rule in LossOf looks at the value
    // alone.
    for (const auto field : kReadingNumbers) check(reading.*field);
  }
  for (const tGroupFailure& failure : part.groupFailures) {
    if (!found && SaysPartIsLost(failure.code)) found = tLoss{failure.code, failure.source, kGone};
  }
  return found;
}

}  // namespace

ePartState StateOf(const tPart& part) {
  if (!part.answered) return ePartState::kDown;
  if (part.opened) return ePartState::kUp;
  // A lost part had been open, so it is down whatever code MarkLost left in openCode.
  if (!part.lost && IsUnclaimed(part.openCode)) return ePartState::kNotMonitored;
  return ePartState::kDown;
}

const char* StateName(ePartState state) {
  switch (state) {
    case ePartState::kUp:
      return "up";
    case ePartState::kDown:
      return "down";
    case ePartState::kNotMonitored:
      break;
  }
  return "not_monitored";
}

bool SaysPartIsLost(int32_t code) {
  return code == QXHALVEK_ERROR_UNKNOWN_SESSION || code == QXHALVEK_ERROR_DEVICE_REMOVED;
}

std::optional<tLoss> LossOf(const tPart& part) {
  if (!part.opened) return std::nullopt;
  if (const std::optional<tLoss> lost = ReadSayingLost(part)) return lost;

  // The readings are what the part is watched for: when every one of them
  // failed (and whole groups with them), nothing of the part answers. Its
  // model and names come from its description, so they do not count.
  std::optional<tLoss> firstFailure;
  // One good value is enough: with five readings of which four failed, the part stays up.
  for (const tReading& reading : part.readings) {
    if (reading.value.Ok()) return std::nullopt;
    if (!firstFailure && reading.value.Failed()) {
      firstFailure = tLoss{reading.value.code, reading.value.source, kNothingRead};
    }
  }
  // With no readings and one failed group, that group's code makes the loss; with neither, the
  // result is empty and the part stays up.
  if (!firstFailure && !part.groupFailures.empty()) {
    const tGroupFailure& failure = part.groupFailures.front();
    firstFailure = tLoss{failure.code, failure.source, kNothingRead};
  }
  return firstFailure;
}

void MarkLost(tPart& part, const tLoss& loss) {
  part.opened = false;
  part.lost = true;
  part.lossReason = loss.reason;
  part.openCode = loss.code;
  // The source may be null, and a std::string must not be assigned a null pointer.
  part.openSource = loss.source != nullptr ? loss.source : "";
  part.attributes.clear();
  part.readings.clear();
  part.groupFailures.clear();
  part.groupCuts.clear();
}

std::string DownText(const tPart& part) {
  if (!part.answered) return "no answer in time: " + DescribeStatus(part.openCode);
  if (part.lost) return std::string(part.lossReason) + ": " + DescribeOpenFailure(part);
  return part.openProblem.empty() ? "cannot open: " + DescribeOpenFailure(part) : part.openProblem;
}

std::string DownLibrary(const tPart& part) {
  if (StateOf(part) == ePartState::kUp || !part.answered) return "";
  if (qxhalvek_status_text(part.openCode) != nullptr) return "qxhalvek";
  return part.openSource.empty() ? "a vendor library" : part.openSource;
}

}  // namespace halvekmon
