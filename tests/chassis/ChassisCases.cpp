#include "tests/chassis/ChassisCases.h"

#include "qxhalvek.h"
#include "tests/chassis/ChassisModels.h"

namespace chassistest {
namespace {
constexpr int32_t kOk = 0;
constexpr int32_t kStandInNotFound = -319003;
}  // namespace

// What chassis 1 and chassis 2 answer (CypressModel with the secondary device).
std::vector<tCase> CypressCases() {
  return {
      // Identity and identification strings; a 300-byte string arrives cut to the 255-byte block.
      GetSTR(0x1000, 0, kOk, "PXIe-1092"),
      GetSTR(0x200, 0, kOk, "Quovix"),
      GetSTR(0x201, 7, kOk, "PXIe-1092"),
      GetSTR(0x202, 0, kOk, LongText().substr(0, 255)),
      GetU32(0x1001, 0, kOk, 2),
      // Names count from 1 and are formed for any index.
      GetSTR(0x601, 0, kOk, "Volt 1"),
      GetSTR(0x5005, 99, kOk, "Temp 100"),
      GetSTR(0x6005, 2, kOk, "Fan 3"),
      // Rails: fixed count and kinds, voltage = count / divisor x nominal.
      GetU32(0x4000, 0, kOk, 4),
      GetU32(0x600, 1, kOk, 1),
      GetU32(0x600, 3, kOk, 3),
      GetU32(0x600, 4, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetD64(0x4001, 0, kOk, 12.0),
      GetD64(0x4001, 1, kOk, -12.0),
      GetD64(0x4001, 2, kOk, 191.5 / 192.0 * 5.0),
      GetD64(0x4001, 3, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),  // +3.3 V absent from the mask
      GetD64(0x4001, 4, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetD64(0x4002, 3, kOk, 3.3),
      GetD64(0x4002, 4, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetD64(0x4003, 0, kOk, 12.6),
      GetD64(0x4004, 0, kOk, 11.4),
      GetD64(0x4003, 1, kOk, -11.4),
      GetD64(0x4004, 1, kOk, -12.6),
      GetD64(0x4003, 3, kOk, 3.465),
      GetD64(0x4004, 3, kOk, 3.135),
      GetD64(0x4003, 4, QXHALVEK_ERROR_INVALID_ARGUMENT),
      // Sensors: two primary, one secondary.
      GetU32(0x5000, 0, kOk, 3),
      GetU32(0x5004, 1, kOk, 0),
      GetU32(0x5004, 2, kOk, 1),
      GetU32(0x5004, 3, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetD64(0x5003, 0, kOk, -1.0),
      GetD64(0x5003, 1, kOk, 25.25),
      GetD64(0x5003, 2, kOk, 29.75),
      GetD64(0x5003, 3, QXHALVEK_ERROR_INVALID_ARGUMENT),
      // Primary thresholds from the description (TempMin 32793 = 25 - 0.5), secondary from registers.
      GetD64(0x5001, 0, kOk, 70.0),
      GetD64(0x5002, 1, kOk, 24.5),
      GetD64(0x5001, 2, kOk, 70.0),
      GetD64(0x5002, 2, kOk, -5.0),
      GetD64(0x5002, 3, QXHALVEK_ERROR_INVALID_ARGUMENT),
      // Fans at bit positions 1, 3, 5: rpm = 5,400,000 / count, 0 for a count of 0.
      GetU32(0x6000, 0, kOk, 3),
      GetU32(0x6001, 0, kOk, 2000),
      GetU32(0x6001, 1, kOk, 0),
      GetU32(0x6001, 2, QXHALVEK_ERROR_FAN_NOT_PRESENT),
      GetU32(0x6001, 3, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetU32(0x6002, 0, kOk, 1),
      GetU32(0x6002, 1, kOk, 0),
      GetU32(0x6002, 2, kOk, 1),
      GetU32(0x6002, 3, QXHALVEK_ERROR_INVALID_ARGUMENT),
      // Not answered by this device.
      GetU32(0x6003, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      GetD64(0x2000, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      GetSTR(0x100, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      Other(tCall::kGetU64, 0x3000, 0, QXHALVEK_ERROR_NOT_SUPPORTED),
      Other(tCall::kSetU32, 0x6004, 0, QXHALVEK_ERROR_NOT_SUPPORTED),
      Other(tCall::kSetD64, 0x4001, 0, QXHALVEK_ERROR_NOT_SUPPORTED),
      Other(tCall::kSetSTR, 0x601, 0, QXHALVEK_ERROR_NOT_SUPPORTED),
  };
}

// What the controller of StellarisController answers, however it is reached.
std::vector<tCase> StellarisCases() {
  return {
      GetSTR(0x200, 0, kOk, "PXIe-1095 CMC"),
      GetSTR(0x201, 0, kOk, "SN 0451"),
      GetSTR(0x202, 0, kOk, "1.4.2"),
      GetU32(0x1001, 0, kOk, 2),
      // Names come from the controller, index passed on unchecked; a long one arrives whole.
      GetSTR(0x601, 4, kOk, "24V"),
      GetSTR(0x5005, 1, kOk, "exhaust right"),
      GetSTR(0x6005, 2, kOk, LongText()),
      GetSTR(0x6005, 7, kStandInNotFound),
      // Counts.
      GetU32(0x4000, 0, kOk, 5),
      GetU32(0x5000, 0, kOk, 3),
      GetU32(0x6000, 0, kOk, 3),
      // Rail kinds from the nominal voltage; 24 V is of no known kind.
      GetU32(0x600, 0, kOk, 0),
      GetU32(0x600, 1, kOk, 1),
      GetU32(0x600, 2, kOk, 2),
      GetU32(0x600, 3, kOk, 3),
      GetU32(0x600, 4, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetU32(0x600, 5, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetD64(0x4001, 1, kOk, -11.98),
      GetD64(0x4002, 3, kOk, 3.3),
      GetD64(0x4003, 3, kOk, 3.465),
      GetD64(0x4004, 1, kOk, -12.6),
      GetD64(0x4001, 5, QXHALVEK_ERROR_INVALID_ARGUMENT),
      // Sensors: location from the name in any letter case.
      GetU32(0x5004, 0, kOk, 0),
      GetU32(0x5004, 1, kOk, 1),
      GetU32(0x5004, 2, kOk, 2),
      GetU32(0x5004, 3, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetD64(0x5003, 2, kOk, 38.25),
      GetD64(0x5001, 1, kOk, 80.0),
      GetD64(0x5002, 2, kOk, -5.0),
      GetD64(0x5003, 3, QXHALVEK_ERROR_INVALID_ARGUMENT),
      // Fans: speed, status (fan 2 through its status entry), setting, setpoint percent.
      GetU32(0x6001, 1, kOk, 2410),
      GetU32(0x6001, 3, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetU32(0x6002, 0, kOk, 1),
      GetU32(0x6002, 1, kOk, 1),
      GetU32(0x6002, 2, kOk, 0),
      GetU32(0x6003, 2, kOk, 3),
      GetU32(0x6004, 0, kOk, 50),
      GetU32(0x6004, 1, kOk, 0),
      GetU32(0x6004, 2, QXHALVEK_ERROR_UNUSABLE_HARDWARE_DATA),  // an empty setpoint range
      GetU32(0x6004, 3, QXHALVEK_ERROR_INVALID_ARGUMENT),
      // Not answered.
      GetU32(0x2000, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      GetD64(0x200A, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      GetSTR(0x101, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      Other(tCall::kGetU64, 0x3000, 0, QXHALVEK_ERROR_NOT_SUPPORTED),
      Other(tCall::kSetU64, 0x6003, 0, QXHALVEK_ERROR_NOT_SUPPORTED),
      Other(tCall::kSetSTR, 0x6005, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      Other(tCall::kSetD64, 0x6004, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      Other(tCall::kSetU32, 0x6001, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
  };
}

std::vector<tCase> MonitorModuleCases() {
  return {
      GetSTR(0x1000, 0, kOk, "PXI-1045"),  // the chassis's model, not the module's
      GetSTR(0x200, 0, kOk, "PXI-2090 Monitor"),
      GetSTR(0x201, 0, kOk, "SN 7781"),
      GetSTR(0x202, 0, kOk, "SN 7781"),
      GetU32(0x1001, 0, kOk, 0),
      GetSTR(0x601, 0, kOk, "12V Backplane"),
      GetSTR(0x601, 1, kOk, "-12V Backplane"),
      GetSTR(0x601, 3, kOk, "3.3V Backplane"),
      GetSTR(0x601, 4, kOk, ""),
      GetSTR(0x5005, 0, kOk, "Temp 1"),
      GetSTR(0x6005, 99, kOk, "Fan 100"),
      GetU32(0x4000, 0, kOk, 4),
      GetU32(0x5000, 0, kOk, 2),
      GetU32(0x6000, 0, kOk, 2),
      GetU32(0x600, 3, kOk, 3),
      GetU32(0x600, 4, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetU32(0x5004, 1, kOk, 0),
      GetU32(0x5004, 99, kOk, 0),
      GetD64(0x4001, 2, kOk, 4.99),
      GetD64(0x4002, 1, kOk, -12.0),
      GetD64(0x4003, 0, kOk, 12.6),
      GetD64(0x4004, 0, kOk, 11.4),
      GetD64(0x4003, 3, kOk, 3.465),
      GetD64(0x4004, 3, kOk, 3.135),
      GetD64(0x4001, 4, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetD64(0x5003, 0, kOk, 28.0),
      GetD64(0x5001, 1, kOk, 65.0),
      GetD64(0x5002, 1, kOk, 5.0),
      GetD64(0x5003, 2, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetU32(0x6001, 1, kOk, 1790),
      GetU32(0x6001, 2, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetU32(0x6002, 0, kOk, 1),
      GetU32(0x6002, 1, kOk, 0),
      GetU32(0x6002, 2, QXHALVEK_ERROR_INVALID_ARGUMENT),
      GetU32(0x6003, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      GetD64(0x0700, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      GetSTR(0x2008, 0, QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED),
      Other(tCall::kGetU64, 0x2007, 0, QXHALVEK_ERROR_NOT_SUPPORTED),
      Other(tCall::kSetU32, 0x6004, 0, QXHALVEK_ERROR_NOT_SUPPORTED),
      Other(tCall::kSetSTR, 0x601, 0, QXHALVEK_ERROR_NOT_SUPPORTED),
  };
}

}  // namespace chassistest
