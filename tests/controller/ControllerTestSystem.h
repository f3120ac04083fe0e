// A controller system for the device tests: the description folders and the
// registry value that finds them, a system model with one controller and the
// system SMBus, and the SMBus stand-in's transaction log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qxkavo/quarks/library.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {

// What the model and the description hold; each test changes what it needs.
struct ControllerSetup {
  std::string vendor = "Halvek";
  std::string model = "PXIe-7710";
  std::string resourceName = "PXI0::CTRL";
  uint32_t monitorable = 1;
  bool withController = true;         // else the system has no controller component
  bool pxiExpressDescription = true;  // else a PXI controller description
  bool describe = true;               // write a description for vendor and model
  std::string supportsHalvek = "1";   // "" leaves the key out
  std::string supportsTempCrc = "1";  // "" leaves the key out
  std::string cpuName = "Description CPU";
  bool busSwitch = true;   // a switch at 0xE0 with the sensor behind it
  double temperature = 45.5;
  std::string sensorPec = "optional";  // "required" or "unsupported" checks the PEC flag
  std::string faults = "{}";           // the model's "faults" object
};

class ControllerTestSystem {
 public:
  explicit ControllerTestSystem(const ControllerSetup& setup);

  // Writes the model again with other contents (the descriptions stay).
  void ReplaceModel(const ControllerSetup& setup);

  static std::string ModelJson(const ControllerSetup& setup);
  static std::string PxieDescription(const ControllerSetup& setup);
  static std::string PxiDescription(const ControllerSetup& setup);

 private:
  TemporaryFolder base_;
  SimulatedSystem system_;
};

// The SMBus stand-in's transaction log, one line per call, and its call
// counters; holds its own reference to the stand-in.
class SmBusLog {
 public:
  SmBusLog();
  ~SmBusLog();
  SmBusLog(const SmBusLog&) = delete;
  SmBusLog& operator=(const SmBusLog&) = delete;

  void Clear();
  // The lines since the last Clear, without the bus name.
  std::vector<std::string> Lines();
  uint64_t Calls(const char* entryPoint);

 private:
  using tLog = uint32_t (*)(char*, uint32_t);
  using tClear = void (*)();
  using tCount = uint64_t (*)(const char*);
  nQXHALVEK100::nQXKAVO000::tLibrary library_ = {};
  tLog log_ = nullptr;
  tClear clear_ = nullptr;
  tCount count_ = nullptr;
};

}  // namespace qxtest
