// Steps the chassis and monitor module device types share: finding the
// configured component that carries a resource name, reading its texts
// through the session manager's configuration wrapper, and looking up the
// PXI Express chassis driver description of a chassis.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "pxidrivertools/StatusChainedAllocators.h"
#include "pxidrivertools/hardwaredb/cPxieChassisDriverDescIni.h"
#include "pxidrivertools/inifile/cIniFile.h"

namespace nQXHALVEK100 {

class cCfgApiWrapper;

// The session manager's configuration wrapper; records
// QXHALVEK_ERROR_GENERAL_FAILURE when there is none (no session open).
cCfgApiWrapper* ConfigurationLibrary(tStatus& status);

// The first component of the kind, in list order, whose
// nCfgApi::kAttributeMonitorable is not zero and whose resource name
// (nCfgApi::kAttributeResourceName) equals the name in any letter case.
// False when none does or when a configuration read failed (then recorded).
bool FindConfiguredComponent(uint32_t componentKind, const char* resourceName, uint64_t* component,
                             tStatus& status);

// A string attribute of a component; out is unchanged on failure.
void ReadComponentText(uint64_t component, uint32_t attributeId, std::string& out, tStatus& status);

// A 32-bit attribute of a component (read with a buffer of 4 bytes); 0 on
// failure.
uint32_t ReadComponentU32(uint64_t component, uint32_t attributeId, tStatus& status);

// The description the database holds for the chassis's vendor and model
// strings (nCfgApi::kAttributeVendor and kAttributeModel), of the kind PXI
// Express chassis driver; null on failure.
nQxPxiDriverTools_1_0::cIniFile* FindChassisDriverDescription(uint64_t component, tStatus& status);

// The description as a PXI Express chassis driver description; null when it
// is a record of another class.
const nQxPxiDriverTools_1_0::cPxieChassisDriverDescIni* AsChassisDriverDescription(
    nQxPxiDriverTools_1_0::cIniFile* description);

// The category text of every chassis and monitor module type.
constexpr char kChassisCategory[] = "Halvek Pxi(e) Chassis";

// Which configured chassis a chassis type lists.
struct tChassisListing {
  uint32_t cmcType;      // the management controller type its descriptions name
  bool monitorableOnly;  // only chassis whose nCfgApi::kAttributeMonitorable is not zero
  bool supportedOnly;    // only chassis whose description declares monitoring support
};

// The describe function of the chassis types: appends the resource name of
// every configured chassis the listing takes. A chassis without a description
// is passed over. One whose management controller type cannot be read is
// passed over with QXHALVEK_WARNING_CHASSIS_CMC_SKIPPED, one whose resource
// name cannot be read with QXHALVEK_WARNING_CHASSIS_NAME_SKIPPED. A
// description of another class ends the listing with
// QXHALVEK_ERROR_UNUSABLE_HARDWARE_DATA.
void DescribeChassis(const char* categoryName, const tChassisListing& listing, std::list<std::string>& resourceNames,
                     tStatus& status);

}  // namespace nQXHALVEK100
