#include "tests/controller/ControllerTestSystem.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "tests/support/TestRegistry.h"

namespace qxtest {
namespace {

std::string OptionalKey(const char* key, const std::string& value) {
  return value.empty() ? std::string() : std::string(key) + " = " + value + "\n";
}

}  // namespace

ControllerTestSystem::ControllerTestSystem(const ControllerSetup& setup) : system_(ModelJson(setup)) {
  const std::string pxie = base_.Path() + "/PXIe System Modules";
  const std::string pxi = base_.Path() + "/Hardware Descriptions/Controllers";
  std::filesystem::create_directories(pxie);
  std::filesystem::create_directories(pxi);
  // A file of another kind in each folder, which the database skips.
  WriteTextFile(pxie + "/remote.ini",
                "[ModuleParams]\nModuleStyle = Remote\n[ModuleId]\nVendor = Halvek\nModel = PXIe-Remote\n");
  WriteTextFile(pxi + "/notes.ini", "[Controller]\nType = Remote\n");
  if (setup.describe) {
    if (setup.pxiExpressDescription) {
      WriteTextFile(pxie + "/controller.ini", PxieDescription(setup));
    } else {
      WriteTextFile(pxi + "/controller.ini", PxiDescription(setup));
    }
  }
  UseRegistryText(base_.File("registry.reg"),
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quovix\\QX-KESTRA\\CurrentVersion]\n"
                  "\"Path\"=\"" +
                      RegistryFolderText(base_.Path()) + "\"\n");
}

void ControllerTestSystem::ReplaceModel(const ControllerSetup& setup) { system_.Replace(ModelJson(setup)); }

std::string ControllerTestSystem::ModelJson(const ControllerSetup& setup) {
  std::ostringstream json;
  json << "{\"components\": [";
  if (setup.withController) {
    json << "{\"handle\": \"0x1000\", \"kind\": 20, \"vendor\": \"" << setup.vendor << "\", \"model\": \""
         << setup.model << "\", \"resourceName\": \"" << setup.resourceName
         << "\", \"monitorable\": " << setup.monitorable << "}";
  }
  json << "],\n"
       << " \"smbus\": {\"buses\": [{\"name\": \"QXSMBUS::SYSTEM\", \"devices\": [";
  if (setup.busSwitch) json << "{\"type\": \"switch\", \"address\": \"0xE0\", \"sensorChannel\": 4}, ";
  json << "{\"type\": \"temperatureSensor\", \"address\": \"0x98\", \"temperature\": " << setup.temperature
       << ", \"behindSwitch\": " << (setup.busSwitch ? "true" : "false") << ", \"pec\": \"" << setup.sensorPec
       << "\"}]}]},\n"
       << " \"faults\": " << setup.faults << "}\n";
  return json.str();
}

std::string ControllerTestSystem::PxieDescription(const ControllerSetup& setup) {
  return "[ModuleParams]\nModuleStyle = Embedded\n"
         "[ModuleId]\nVendor = " +
         setup.vendor + "\nModel = " + setup.model + "\n" + OptionalKey("SupportsHalvek", setup.supportsHalvek) +
         "[Halvek]\n" + OptionalKey("SupportsTempCRC", setup.supportsTempCrc) + OptionalKey("CpuName", setup.cpuName);
}

std::string ControllerTestSystem::PxiDescription(const ControllerSetup& setup) {
  return "[Controller]\nType = Embedded\nVendor = " + setup.vendor + "\nModel = " + setup.model + "\n" +
         OptionalKey("SupportsHalvek", setup.supportsHalvek) + "[Embedded]\nPCISlotPath = MR00:1C,00\n" +
         "[Halvek]\n" + OptionalKey("SupportsTempCRC", setup.supportsTempCrc) + OptionalKey("CpuName", setup.cpuName);
}

SmBusLog::SmBusLog() {
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  nQXHALVEK100::nQXKAVO000::OpenLibrary("qxsmbus.dll", &library_, status);
  nQXHALVEK100::nQXKAVO000::ResolveEntry(&library_, "QxSim_SmBusLog", log_, status);
  nQXHALVEK100::nQXKAVO000::ResolveEntry(&library_, "QxSim_SmBusClearLog", clear_, status);
  nQXHALVEK100::nQXKAVO000::ResolveEntry(&library_, "QxSim_CallCount", count_, status);
  if (status.code != 0) throw std::runtime_error("the SMBus stand-in cannot be loaded");
}

SmBusLog::~SmBusLog() { nQXHALVEK100::nQXKAVO000::ReleaseLibrary(&library_); }

void SmBusLog::Clear() { clear_(); }

std::vector<std::string> SmBusLog::Lines() {
  std::string text(log_(nullptr, 0), '\0');
  log_(&text[0], static_cast<uint32_t>(text.size()));
  std::vector<std::string> lines;
  std::istringstream in(text.c_str());
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return lines;
}

uint64_t SmBusLog::Calls(const char* entryPoint) { return count_(entryPoint); }

}  // namespace qxtest
