#include "pxidrivertools/hardwaredb/cPxi1EmbeddedControllerIni.h"

#include <cstdio>
#include <cstring>

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "hardwaredb\\cPxi1EmbeddedControllerIni";

bool FailedOtherThanMissing(const tStatus& local) {
  return HoldsError(local) && local.code != QXHALVEK_ERROR_INI_KEY_MISSING;
}
}  // namespace

cPxi1EmbeddedControllerIni::cPxi1EmbeddedControllerIni() { std::memset(idsel_, kIdselWithoutValue, sizeof idsel_); }

void cPxi1EmbeddedControllerIni::GetVendor(std::string& out, tStatus& status) const {
  CopyMember(vendor_, out, status);
}

void cPxi1EmbeddedControllerIni::GetModel(std::string& out, tStatus& status) const { CopyMember(model_, out, status); }

bool cPxi1EmbeddedControllerIni::SupportsHalvek() const {
  return ReadUnsignedSupportFlag("Controller", "SupportsHalvek");
}

void cPxi1EmbeddedControllerIni::ParseDescription(tStatus& status) {
  if (HoldsError(status)) return;
  std::string type;
  GetString("Controller", "Type", type, status);
  if (HoldsError(status)) return;
  if (type != "Embedded") {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_VALUE);
    return;
  }
  std::string slotPathText;
  GetString("Embedded", "PCISlotPath", slotPathText, status);
  GetString("Controller", "Vendor", vendor_, status);
  GetString("Controller", "Model", model_, status);
  if (!ReadOptionalKeys(status)) return;
  slotPath_.ParseSlotPath(slotPathText.c_str(), status);
  if (HoldsError(status)) return;
  supportedNonBackplaneInterfaces_.clear();
  GetOptionalStringList("Controller", "SupportedNonBackplaneInterfaces", supportedNonBackplaneInterfaces_, status);
  ReadIdselTable(status);
}

// The optional [Controller] keys, each on a private record: a missing key
// leaves its member empty; any other failure fails the file.
bool cPxi1EmbeddedControllerIni::ReadOptionalKeys(tStatus& status) {
  tStatus local = FreshStatus();
  GetString("Controller", "SMBIOSProduct", smbiosProduct_, local);
  if (FailedOtherThanMissing(local)) {
    MergeStatus(status, local);
    return false;
  }
  ClearStatus(local);
  inconclusiveProductNames_.clear();
  GetStringList("Controller", "InconclusiveProductNames", inconclusiveProductNames_, local);
  if (FailedOtherThanMissing(local)) {
    MergeStatus(status, local);
    return false;
  }
  ClearStatus(local);
  std::string unknown;
  GetString("Controller", "IsUnknownController", unknown, local);
  if (FailedOtherThanMissing(local)) {
    MergeStatus(status, local);
    return false;
  }
  isUnknownController_ = unknown == "Yes";
  return true;
}

// Entries are 0 to 31. A listed index outside the table is ignored (nothing
// reads the table, and a stray index should not make the controller
// unusable); a listed index without its IDSEL<n> key keeps kIdselWithoutValue.
void cPxi1EmbeddedControllerIni::ReadIdselTable(tStatus& status) {
  tStatus local = FreshStatus();
  std::list<int32_t> indexes;
  GetIntList("Embedded", "IDSELList", indexes, local);
  if (FailedOtherThanMissing(local)) {
    MergeStatus(status, local);
    return;
  }
  std::memset(idsel_, kIdselWithoutValue, sizeof idsel_);
  for (const int32_t index : indexes) {
    ClearStatus(local);
    if (index < 0 || static_cast<size_t>(index) >= kIdselEntries) continue;
    char key[24];
    std::snprintf(key, sizeof key, "IDSEL%d", static_cast<int>(index));
    int32_t value = 0;
    GetInt("Embedded", key, &value, local);
    if (FailedOtherThanMissing(local)) {
      MergeStatus(status, local);
      return;
    }
    if (local.code == 0) idsel_[index] = static_cast<uint8_t>(value & 0xFF);
  }
}

void cPxi1EmbeddedControllerIni::GetSupportedNonBackplaneInterfaces(std::list<std::string>& out,
                                                                    tStatus& status) const {
  CopyList(supportedNonBackplaneInterfaces_, out, status);
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
