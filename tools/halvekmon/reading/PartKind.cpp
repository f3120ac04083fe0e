#include "tools/halvekmon/reading/PartKind.h"

#include <cstring>
#include <vector>

#include "cfgapi/CfgApiInterface.h"
#include "qxhalvek.h"
#include "tools/halvekmon/reading/AttributeReads.h"

namespace halvekmon {
namespace {

namespace nCfg = nQXHALVEK100::nCfgApi;

constexpr char kConfigurationLibrary[] = "the PXI configuration library qxpxicfgapi";
constexpr char kSmBusLibrary[] = "the SMBus library qxsmbus";
constexpr char kSystemModuleLibrary[] = "the SMBus library qxsmbus or a PXISA system-module plug-in";
constexpr char kCmcLibrary[] = "the chassis management controller library qxcmcapi";
constexpr char kFinderLibrary[] = "the monitor module finder library qxcmmu";
constexpr char kChassisLibraries[] = "the chassis's management library (qxsmbus, a PXISA plug-in or qxcmcapi)";

// What each kind of part's identification strings and model hold; an empty
// label leaves the attribute out of the table.
struct tLabels {
  eManagement management;
  const char* model;
  const char* id[3];
};

constexpr tLabels kLabels[] = {
    {eManagement::kCypress, "Model", {"Vendor", "Reported model", "Serial number"}},
    {eManagement::kStellaris, "Model", {"Reported model", "Serial number", "Firmware"}},
    // The module's model attribute is the chassis's; its two serial number
    // attributes hold the same text.
    {eManagement::kMonitorModule, "Chassis model", {"Module model", "Serial number", ""}},
};

const char* kConfigurationOrCmc() {
  static const std::string text = std::string(kConfigurationLibrary) + " or " + kCmcLibrary;
  return text.c_str();
}

const tLabels* LabelsOf(eManagement management) {
  for (const tLabels& labels : kLabels) {
    if (labels.management == management) return &labels;
  }
  return nullptr;
}

// The library behind every read of a part, and behind its model.
struct tSources {
  const char* reads;
  const char* model;
};

tSources SourcesOf(const tPart& part) {
  switch (part.management) {
    case eManagement::kController:
      return {nullptr, nullptr};  // the temperature is the one vendor read, see StampSources
    case eManagement::kMonitorModule:
      return {kFinderLibrary, kConfigurationLibrary};
    case eManagement::kCypress:
      return {kSystemModuleLibrary, nullptr};  // the model comes from the chassis description
    case eManagement::kStellaris:
      // A configured chassis's model comes from the configuration, a network chassis's from its controller.
      return {kCmcLibrary, (part.openOptions & QXHALVEK_OPEN_ALLOW_NETWORK) != 0 ? kConfigurationOrCmc()
                                                                                   : kConfigurationLibrary};
    case eManagement::kUnknown:
      break;
  }
  return {nullptr, nullptr};
}

template <typename tValue>
void Stamp(tRead<tValue>& read, const char* source) {
  read.source = source;
}

}  // namespace

eManagement ReadManagement(uint32_t session, const tNumber& deviceType, bool controller) {
  if (controller) return eManagement::kController;
  if (!deviceType.Ok()) return eManagement::kUnknown;
  switch (static_cast<uint32_t>(*deviceType.value)) {
    case QXHALVEK_DEVICE_TYPE_MONITOR_MODULE:
      return eManagement::kMonitorModule;
    case QXHALVEK_DEVICE_TYPE_PXIE_CHASSIS:
      return ReadU32(session, QXHALVEK_ATTR_FAN_SETTING, 0).code == QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED
                 ? eManagement::kCypress
                 : eManagement::kStellaris;
    default:
      return eManagement::kUnknown;
  }
}

bool FansSettable(eManagement management) { return management == eManagement::kStellaris; }

std::string ManagedKindText(const tPart& part) {
  switch (part.management) {
    case eManagement::kCypress:
      return KindText(part) + ", Cypress-managed";
    case eManagement::kStellaris:
      return KindText(part) + ", Stellaris-managed (fans settable with --set)";
    default:
      return KindText(part);
  }
}

std::string AttributeLabel(const tAttribute& attribute, eManagement management) {
  const tLabels* labels = LabelsOf(management);
  if (labels == nullptr) return attribute.label;
  if (attribute.key == "model") return labels->model;
  const char* keys[] = {"id_string_1", "id_string_2", "id_string_3"};
  for (int i = 0; i < 3; ++i) {
    if (attribute.key == keys[i]) return labels->id[i];
  }
  return attribute.label;
}

const char* PartLibrary(const tPart& part) { return SourcesOf(part).reads; }

void StampSources(tPart& part) {
  const tSources sources = SourcesOf(part);
  for (tAttribute& attribute : part.attributes) {
    const char* source = attribute.key == "model" ? sources.model : sources.reads;
    Stamp(attribute.text, source);
    Stamp(attribute.number, source);
  }
  for (tReading& reading : part.readings) {
    // The controller's own vendor read is its temperature, over the SMBus.
    const char* source = part.management == eManagement::kController
                             ? (reading.group == eGroup::kTemperature ? kSmBusLibrary : nullptr)
                             : sources.reads;
    for (const auto field : kReadingNumbers) Stamp(reading.*field, source);
    if (reading.nameFailure) Stamp(*reading.nameFailure, source);
  }
  for (tGroupFailure& failure : part.groupFailures) failure.source = sources.reads;
}

const char* ConfigurationLibrarySource() { return kConfigurationLibrary; }

std::string OpenSource(uint32_t configuredKind, bool network, bool controller) {
  // Every open asks the configuration library first; then the device type
  // that claims the name opens the part's own library.
  std::vector<const char*> libraries = {kConfigurationLibrary};
  if (controller || configuredKind == nCfg::kKindController) libraries.push_back(kSmBusLibrary);
  if (configuredKind == nCfg::kKindPeripheralModule) libraries.push_back(kFinderLibrary);
  if (configuredKind == nCfg::kKindChassis) {
    libraries.push_back(kChassisLibraries);
  } else if (network) {
    libraries.push_back(kCmcLibrary);  // a name no other type claims is tried as a network address
  }
  std::string text;
  for (size_t i = 0; i < libraries.size(); ++i) {
    if (i > 0) text += i + 1 == libraries.size() ? " or " : ", ";
    text += libraries[i];
  }
  return text;
}

}  // namespace halvekmon
