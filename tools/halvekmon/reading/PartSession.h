// One session of the library on one part, read through the public C
// interface only. A session is opened, read and closed on one thread: the
// controller answers its operating-system data only on the thread that
// opened it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "tools/halvekmon/reading/BusTurn.h"
#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

// How a group of a chassis is read (PartSession.cpp).
struct tChassisGroup;

class tPartSession {
 public:
  tPartSession(std::string resource, uint32_t openOptions);
  ~tPartSession();
  tPartSession(const tPartSession&) = delete;
  tPartSession& operator=(const tPartSession&) = delete;

  // Opens the session; the library's status code.
  int32_t Open();
  bool IsOpen() const { return handle_ != 0; }
  // Closes the session, so that the next Open starts afresh.
  void Close();
  uint32_t Handle() const { return handle_; }

  // Reads what the open part is: its device type and management.
  void Identify(tPart& part);

  // Reads every attribute and reading of the open part into `part`. A
  // Cypress-managed chassis, read through the SMBus library, reads in its
  // turn when `busTurn` is given (see BusTurn.h).
  void Read(tPart& part, tBusTurn* busTurn = nullptr);

 private:
  void ReadController(tPart& part);
  void ReadChassis(tPart& part);
  // Reads every item of one group of a chassis: its rails, temperatures or
  // fans.
  void ReadGroup(const tChassisGroup& group, tPart& part);
  // Names the reading by what its part called it when first asked in this
  // session, so that its name never changes while the session is open.
  void Name(uint32_t nameAttribute, tReading& reading);
  void PrimeLoad();
  void ReadLoads(tPart& part, uint32_t processorCount);

  std::string resource_;
  uint32_t openOptions_;
  uint32_t handle_ = 0;
  eManagement management_ = eManagement::kUnknown;
  bool loadPrimed_ = false;
  std::chrono::steady_clock::time_point loadPrimedAt_{};
  std::map<std::pair<eGroup, uint32_t>, std::string> names_;
};

}  // namespace halvekmon
