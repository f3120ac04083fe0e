// The transaction log of an SMBus stand-in: one line per call, in the order
// the calls reached the stand-in, so tests can check the order of transfers
// (switch bytes, register selects). Each stand-in keeps its own log in its
// process and exports two test-only entries:
//   uint32_t QxSim_SmBusLog(char* buffer, uint32_t capacity): the log as text,
//     one line per call, each ending in "\n"; returns the size the text needs
//     (length + 1) and copies it only when it fits.
//   void QxSim_SmBusClearLog(void): empties the log.
// The oldest lines are dropped beyond kLogCapacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/common/SimExport.h"

namespace qxsim {
namespace smbus {

constexpr size_t kLogCapacity = 4096;

void AppendLog(const std::string& line);
std::string LogText();
void ClearLog();

// "0x98": an address, register or data byte as the log shows it.
std::string Hex(uint32_t value);

}  // namespace smbus
}  // namespace qxsim

#define QXSIM_EXPORT_SMBUS_LOG()                                                     \
  QXSIM_EXPORT uint32_t QxSim_SmBusLog(char* buffer, uint32_t capacity) {            \
    return ::qxsim::CopyTextOut(::qxsim::smbus::LogText(), buffer, capacity);        \
  }                                                                                  \
  QXSIM_EXPORT void QxSim_SmBusClearLog() { ::qxsim::smbus::ClearLog(); }
