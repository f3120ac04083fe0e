#include "tools/halvekmon/reading/PartSession.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "qxhalvek.h"
#include "tools/halvekmon/reading/AttributeReads.h"
#include "tools/halvekmon/reading/PartKind.h"

namespace halvekmon {
namespace {

// More items than any real part has: a count beyond it is bad data, and the
// monitor does not loop billions of times on it. Of a group that reports
// more, the first items are read, and the part says that the rest are not.
constexpr uint32_t kMostItems = 1024;

// The processor load is the share of busy time between two readings; the
// first reading primes it, and the library needs at least 0.1 s between them.
constexpr std::chrono::milliseconds kLoadSamplingTime(250);

tAttribute TextAttribute(const char* key, const char* label, tText text) {
  tAttribute attribute;
  attribute.key = key;
  attribute.label = label;
  attribute.isText = true;
  attribute.text = std::move(text);
  return attribute;
}

tAttribute NumberAttribute(const char* key, const char* label, const char* unit, tNumber number) {
  tAttribute attribute;
  attribute.key = key;
  attribute.label = label;
  attribute.unit = unit;
  attribute.isText = false;
  attribute.number = number;
  return attribute;
}

// "rail 2" for the second rail, which has no name of its own.
std::string StandInName(eGroup group, uint32_t index) {
  return std::string(GroupKey(group)) + " " + std::to_string(index + 1);
}

// The items of a group that are read: all it reports, or the first
// kMostItems of them, and then the part says so.
uint32_t ItemsShown(uint32_t reported, eGroup group, tPart& part) {
  if (reported <= kMostItems) return reported;
  part.groupCuts.push_back({group, reported, kMostItems});
  return kMostItems;
}

// The item count of a group, or nothing when the part has no such group or
// the count cannot be read (then recorded as a group failure).
uint32_t GroupCount(uint32_t session, uint32_t countAttribute, eGroup group, tPart& part) {
  const tNumber count = ReadU32(session, countAttribute);
  if (!count.Ok()) {
    if (!count.NotOffered()) part.groupFailures.push_back({group, count.code});
    return 0;
  }
  return ItemsShown(static_cast<uint32_t>(*count.value), group, part);
}

tReading SimpleReading(eGroup group, uint32_t index, std::string name, tNumber value) {
  tReading reading;
  reading.group = group;
  reading.index = index;
  reading.name = std::move(name);
  reading.value = value;
  return reading;
}

}  // namespace

struct tChassisGroup {
  // One value of each item: its attribute, where it goes, and how it is read.
  struct tValue {
    uint32_t attribute;
    tNumber tReading::*field;
    tNumber (*read)(uint32_t session, uint32_t attribute, uint32_t index);
  };
  eGroup group;
  uint32_t countAttribute;
  uint32_t nameAttribute;
  tValue values[4];
};

namespace {

// What a chassis reports of each item of its groups, read in this order:
// rails, then temperatures, then fans; each item's name first, then its
// values as listed.
const tChassisGroup kChassisGroups[] = {
    {eGroup::kRail,
     QXHALVEK_ATTR_RAIL_COUNT,
     QXHALVEK_ATTR_RAIL_NAME,
     {{QXHALVEK_ATTR_RAIL_VOLTAGE, &tReading::value, ReadD64},
      {QXHALVEK_ATTR_RAIL_NOMINAL, &tReading::nominal, ReadD64},
      {QXHALVEK_ATTR_RAIL_LOWER_LIMIT, &tReading::lower, ReadD64},
      {QXHALVEK_ATTR_RAIL_UPPER_LIMIT, &tReading::upper, ReadD64}}},
    {eGroup::kTemperature,
     QXHALVEK_ATTR_SENSOR_COUNT,
     QXHALVEK_ATTR_SENSOR_NAME,
     {{QXHALVEK_ATTR_SENSOR_TEMPERATURE, &tReading::value, ReadD64},
      {QXHALVEK_ATTR_SENSOR_LOWER_THRESHOLD, &tReading::lower, ReadD64},
      {QXHALVEK_ATTR_SENSOR_UPPER_THRESHOLD, &tReading::upper, ReadD64},
      {QXHALVEK_ATTR_SENSOR_LOCATION, &tReading::location, ReadU32}}},
    {eGroup::kFan,
     QXHALVEK_ATTR_FAN_COUNT,
     QXHALVEK_ATTR_FAN_NAME,
     {{QXHALVEK_ATTR_FAN_SPEED, &tReading::value, ReadU32},
      {QXHALVEK_ATTR_FAN_STATUS, &tReading::fanStatus, ReadU32},
      {QXHALVEK_ATTR_FAN_SETPOINT_PERCENT, &tReading::setpointPercent, ReadU32},
      {QXHALVEK_ATTR_FAN_SETTING, &tReading::setting, ReadU32}}},
};

bool LooksLikeController(uint32_t session, const tPart& part) {
  if (part.deviceType.Ok()) {
    const auto type = static_cast<uint32_t>(*part.deviceType.value);
    return type == QXHALVEK_DEVICE_TYPE_PXI_CONTROLLER || type == QXHALVEK_DEVICE_TYPE_PXIE_CONTROLLER;
  }
  // A controller whose model names neither PXI nor PXIe has no type code, but
  // it still counts its processors.
  return ReadU32(session, QXHALVEK_ATTR_PROCESSOR_COUNT).Ok();
}

}  // namespace

void tPartSession::Name(uint32_t nameAttribute, tReading& reading) {
  const auto key = std::make_pair(reading.group, reading.index);
  const auto known = names_.find(key);
  if (known != names_.end()) {
    reading.name = known->second;
    return;
  }
  const tText name = ReadText(handle_, nameAttribute, reading.index);
  if (!name.Ok() && !name.NotOffered()) {
    // Asked again next time; until then the reading has no name of its own.
    reading.name = StandInName(reading.group, reading.index);
    reading.nameFailure = name;
    return;
  }
  const bool named = name.Ok() && !name.value->empty();
  reading.name = names_[key] = named ? *name.value : StandInName(reading.group, reading.index);
}

void tPartSession::ReadGroup(const tChassisGroup& group, tPart& part) {
  const uint32_t count = GroupCount(handle_, group.countAttribute, group.group, part);
  for (uint32_t index = 0; index < count; ++index) {
    tReading reading;
    reading.group = group.group;
    reading.index = index;
    Name(group.nameAttribute, reading);
    for (const tChassisGroup::tValue& value : group.values) {
      reading.*value.field = value.read(handle_, value.attribute, index);
    }
    part.readings.push_back(std::move(reading));
  }
}

tPartSession::tPartSession(std::string resource, uint32_t openOptions)
    : resource_(std::move(resource)), openOptions_(openOptions) {}

tPartSession::~tPartSession() { Close(); }

void tPartSession::Close() {
  if (handle_ != 0) QxHalvek_CloseSession(handle_);
  handle_ = 0;
  loadPrimed_ = false;
  names_.clear();
}

int32_t tPartSession::Open() {
  uint32_t handle = 0;
  const int32_t code = QxHalvek_OpenSession_Advanced(resource_.c_str(), openOptions_, &handle);
  if (code >= 0 && handle != 0) handle_ = handle;
  return code;
}

void tPartSession::Identify(tPart& part) {
  part.deviceType = ReadU32(handle_, QXHALVEK_ATTR_DEVICE_TYPE);
  part.controller = LooksLikeController(handle_, part);
  // What the part is does not change while its session is open.
  if (management_ == eManagement::kUnknown) management_ = ReadManagement(handle_, part.deviceType, part.controller);
  part.management = management_;
}

void tPartSession::Read(tPart& part, tBusTurn* busTurn) {
  part.attributes.clear();
  part.readings.clear();
  part.groupFailures.clear();
  part.groupCuts.clear();
  Identify(part);
  part.attributes.push_back(TextAttribute("model", "Model", ReadText(handle_, QXHALVEK_ATTR_MODEL)));
  if (part.controller) {
    ReadController(part);
  } else if (busTurn != nullptr && management_ == eManagement::kCypress) {
    const tBusTurn::tHold turn = busTurn->Take();
    ReadChassis(part);
  } else {
    ReadChassis(part);
  }
  StampSources(part);
}

void tPartSession::ReadChassis(tPart& part) {
  part.attributes.push_back(TextAttribute("id_string_1", "ID 1", ReadText(handle_, QXHALVEK_ATTR_CMC_ID_STRING_1)));
  part.attributes.push_back(TextAttribute("id_string_2", "ID 2", ReadText(handle_, QXHALVEK_ATTR_CMC_ID_STRING_2)));
  part.attributes.push_back(TextAttribute("id_string_3", "ID 3", ReadText(handle_, QXHALVEK_ATTR_CMC_ID_STRING_3)));
  for (const tChassisGroup& group : kChassisGroups) ReadGroup(group, part);
}

void tPartSession::ReadController(tPart& part) {
  if (!loadPrimed_) PrimeLoad();
  part.attributes.push_back(TextAttribute("computer_name", "Computer", ReadText(handle_, QXHALVEK_ATTR_COMPUTER_NAME)));
  part.attributes.push_back(TextAttribute("os_name", "OS", ReadText(handle_, QXHALVEK_ATTR_OS_NAME)));
  const tNumber processors = ReadU32(handle_, QXHALVEK_ATTR_PROCESSOR_COUNT);
  part.attributes.push_back(NumberAttribute("processor_count", "Processors", "", processors));
  // Name, maker, clock and voltage are those of the first processor for
  // every index, so they are read once.
  part.attributes.push_back(
      TextAttribute("processor_name", "Processor", ReadText(handle_, QXHALVEK_ATTR_PROCESSOR_NAME)));
  part.attributes.push_back(
      TextAttribute("processor_manufacturer", "Maker", ReadText(handle_, QXHALVEK_ATTR_PROCESSOR_MANUFACTURER)));
  part.attributes.push_back(
      NumberAttribute("processor_clock", "Clock", "Hz", ReadU64(handle_, QXHALVEK_ATTR_PROCESSOR_CLOCK)));
  part.attributes.push_back(
      NumberAttribute("processor_voltage", "Core voltage", "V", ReadD64(handle_, QXHALVEK_ATTR_PROCESSOR_VOLTAGE)));

  part.readings.push_back(SimpleReading(eGroup::kTemperature, 0, "Controller",
                                        ReadD64(handle_, QXHALVEK_ATTR_CONTROLLER_TEMPERATURE)));
  const uint32_t count =
      processors.Ok() ? ItemsShown(static_cast<uint32_t>(*processors.value), eGroup::kLoad, part) : 0;
  ReadLoads(part, count);
  const struct {
    uint32_t attribute;
    const char* name;
  } memory[] = {{QXHALVEK_ATTR_TOTAL_VISIBLE_MEMORY, "total visible"},
                {QXHALVEK_ATTR_FREE_PHYSICAL_MEMORY, "free physical"},
                {QXHALVEK_ATTR_TOTAL_VIRTUAL_MEMORY, "total virtual"},
                {QXHALVEK_ATTR_FREE_VIRTUAL_MEMORY, "free virtual"}};
  for (uint32_t index = 0; index < 4; ++index) {
    part.readings.push_back(
        SimpleReading(eGroup::kMemory, index, memory[index].name, ReadU64(handle_, memory[index].attribute)));
  }
}

void tPartSession::PrimeLoad() {
  const tNumber processors = ReadU32(handle_, QXHALVEK_ATTR_PROCESSOR_COUNT);
  const uint32_t count = processors.Ok() ? std::min(static_cast<uint32_t>(*processors.value), kMostItems) : 0;
  for (uint32_t index = 0; index < count; ++index) ReadD64(handle_, QXHALVEK_ATTR_PROCESSOR_LOAD, index);
  ReadD64(handle_, QXHALVEK_ATTR_TOTAL_LOAD);
  loadPrimed_ = true;
  loadPrimedAt_ = std::chrono::steady_clock::now();
}

void tPartSession::ReadLoads(tPart& part, uint32_t processorCount) {
  std::this_thread::sleep_until(loadPrimedAt_ + kLoadSamplingTime);
  for (uint32_t index = 0; index < processorCount; ++index) {
    part.readings.push_back(SimpleReading(eGroup::kLoad, index, "cpu" + std::to_string(index),
                                          ReadD64(handle_, QXHALVEK_ATTR_PROCESSOR_LOAD, index)));
  }
  part.readings.push_back(
      SimpleReading(eGroup::kLoad, processorCount, "total", ReadD64(handle_, QXHALVEK_ATTR_TOTAL_LOAD)));
}

}  // namespace halvekmon
