// The Linux operating-system data provider: the input, cut at NUL bytes, is
// /proc/stat, /proc/cpuinfo, /proc/meminfo and /etc/os-release; every class
// and property the controller asks for is read at every position up to one
// past the processors, or up to the sixteenth processor's (each read takes
// the files afresh).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "qxkavo/quarks/posix/osWmiData.h"

namespace {
namespace os = nQXHALVEK100::nQXKAVO000;

struct tClassProperties {
  const char* className;
  std::vector<const char*> properties;
  uint32_t positions;  // at most this many instances are read
};

const tClassProperties kClasses[] = {
    {"Win32_ComputerSystem", {"NumberOfLogicalProcessors"}, 2},
    {"Win32_OperatingSystem",
     {"CSName", "Caption", "TotalVisibleMemorySize", "FreePhysicalMemory", "TotalVirtualMemorySize",
      "FreeVirtualMemory"},
     2},
    {"Win32_Processor", {"Name", "Manufacturer", "CurrentClockSpeed", "CurrentVoltage", "VoltageCaps"}, 2},
    {"Win32_PerfRawData_PerfOS_Processor", {"PercentProcessorTime", "TimeStamp_Sys100NS", "Name"}, 18},
};

const char* const kFiles[] = {"proc/stat", "proc/cpuinfo", "proc/meminfo", "etc/os-release"};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::create_directories(qxfuzz::ProcessFolder() + "/proc");
  std::filesystem::create_directories(qxfuzz::ProcessFolder() + "/etc");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = qxfuzz::SplitAtNul(data, size, 4);
  parts.resize(4);
  for (size_t i = 0; i < 4; ++i) qxfuzz::WriteFile(kFiles[i], parts[i]);
  std::unique_ptr<os::iWmiDataProvider> provider(os::OsNewProcWmiDataProvider(qxfuzz::ProcessFolder()));
  if (!provider || provider->Connect() != os::tWmiOutcome::kOk) return 0;
  for (const tClassProperties& entry : kClasses) {
    std::string text = "SELECT ";
    for (size_t i = 0; i < entry.properties.size(); ++i) text += (i > 0 ? ", " : "") + std::string(entry.properties[i]);
    text += std::string(" FROM ") + entry.className;
    const os::tWmiQuery query{entry.className, text};
    for (uint32_t position = 0; position < entry.positions; ++position) {
      std::vector<os::tWmiValue> values(entry.properties.size());
      if (provider->ReadInstance(query, position, entry.properties.data(), entry.properties.size(), values.data()) !=
          os::tWmiOutcome::kOk) {
        break;
      }
    }
  }
  provider->Disconnect();
  return 0;
}
