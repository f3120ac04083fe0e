/*
 * Sorts status codes and groups into the classes the rest of the monitor asks about, and supplies
 * the words for parts, groups, cuts and readings. The functions work only on what they are given
 * and keep no state.
 */
#include "tools/halvekmon/reading/Snapshot.h"

#include <set>

#include "qxhalvek.h"

namespace halvekmon {

bool IsNotOffered(int32_t code) {
  return code == QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED || code == QXHALVEK_ERROR_NOT_SUPPORTED;
}

bool IsHealthGroup(eGroup group) {
  return group == eGroup::kTemperature || group == eGroup::kRail || group == eGroup::kFan;
}

std::string KindText(const tPart& part) {
  if (part.deviceType.Ok()) {
    switch (static_cast<uint32_t>(*part.deviceType.value)) {
      case QXHALVEK_DEVICE_TYPE_MONITOR_MODULE:
        return "chassis monitor module";
      case QXHALVEK_DEVICE_TYPE_PXI_CONTROLLER:
        return "PXI controller";
      case QXHALVEK_DEVICE_TYPE_PXIE_CHASSIS:
        return "PXI Express chassis";
      case QXHALVEK_DEVICE_TYPE_PXIE_CONTROLLER:
        return "PXI Express controller";
      default:
        break;
    }
  }
  // Reached when the type was not read or is none of those above; the controller flag then
  // decides.
  return part.controller ? "controller" : "chassis";
}

const char* GroupKey(eGroup group) {
  switch (group) {
    case eGroup::kTemperature:
      return "temperature";
    case eGroup::kRail:
      return "rail";
    case eGroup::kFan:
      return "fan";
    case eGroup::kLoad:
      return "load";
    case eGroup::kMemory:
      break;
  }
  return "memory";
}

std::string CutText(const tGroupCut& cut) {
  return std::to_string(cut.reported) + " reported, only the first " + std::to_string(cut.shown) + " shown";
}

std::vector<std::string> UniqueReadingNames(const tPart& part) {
  std::vector<std::string> names;
  std::set<std::string> used;
  for (const tReading& reading : part.readings) {
    std::string name = reading.name;
    // The number is always added to the reading's own name, so "Temp", "Temp", "Temp" become
    // "Temp", "Temp (2)", "Temp (3)". A made-up name is checked too, in case an earlier reading
    // already has it.
    for (int n = 2; used.count(name) != 0; ++n) name = reading.name + " (" + std::to_string(n) + ")";
    used.insert(name);
    names.push_back(name);
  }
  return names;
}

}  // namespace halvekmon
