#include "pxidrivertools/hardwaredb/cTorvelDeviceDbManager.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "pxidrivertools/hardwaredb/cChassisDescIni.h"
#include "pxidrivertools/hardwaredb/cPxi1EmbeddedControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxi1RemoteControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxiUpstreamVexoIni.h"
#include "pxidrivertools/hardwaredb/cPxieChassisDriverDescIni.h"
#include "pxidrivertools/hardwaredb/cPxieEmbeddedControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxieRemoteControllerIni.h"
#include "pxidrivertools/winlap/Filesystem.h"
#include "qxkavo/quarks/osRegistry.h"
#include "qxkavo/quarks/osSystem.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "hardwaredb\\cTorvelDeviceDbManager";

constexpr char kResourceManagerKey[] = "SOFTWARE\\Quovix\\QX-KESTRA\\CurrentVersion";
constexpr char kResourceManagerValue[] = "Path";
constexpr char kPxisaKey[] = "SOFTWARE\\PXISA\\CurrentVersion";
constexpr char kPxisaChassisValue[] = "ChassisDescriptionFilePath";
constexpr char kPxisaFallbackFolder[] = "Hardware Descriptions\\Chassis\\";

// Registry texts are read into a buffer of this size and kept to at most
// kMaximumPathLength characters.
constexpr uint32_t kRegistryBufferSize = 261;
constexpr uint32_t kMaximumPathLength = 259;

cTorvelDeviceDbManager* gInstance = nullptr;

// The resource manager's "Path": read from the registry until a read gives
// a non-empty text, then kept until the library is unloaded.
std::string gBasePath;

// ---- Acceptance checks ------------------------------------------------------

// The value of a key the check requires equals (or, with wanted false,
// differs from) the given texts; a missing key records the reader's error.
void CheckValue(const iPxiDeviceIni& record, const char* section, const char* key,
                std::initializer_list<const char*> texts, bool wanted, tStatus& status) {
  std::string value;
  record.GetString(section, key, value, status);
  if (HoldsError(status)) return;
  const bool listed = std::any_of(texts.begin(), texts.end(), [&](const char* text) { return value == text; });
  if (listed != wanted) QX_RECORD(status, QXHALVEK_ERROR_DESCRIPTION_KIND);
}

void CheckNoUserId(const iPxiDeviceIni& record, tStatus& status) {
  CheckValue(record, "Controller", "RequireUserID", {"No"}, true, status);
}
void CheckUserId(const iPxiDeviceIni& record, tStatus& status) {
  CheckValue(record, "Controller", "RequireUserID", {"Yes"}, true, status);
}
void CheckHostPxi1(const iPxiDeviceIni& record, tStatus& status) {
  CheckValue(record, "UpstreamVEXO", "InterfaceToHost", {"PXI1"}, true, status);
}
void CheckHostPxie(const iPxiDeviceIni& record, tStatus& status) {
  CheckValue(record, "UpstreamVEXO", "InterfaceToHost", {"PXIe"}, true, status);
}
void CheckHostOther(const iPxiDeviceIni& record, tStatus& status) {
  CheckValue(record, "UpstreamVEXO", "InterfaceToHost", {"PXIe", "PXI1"}, false, status);
}

// StarSystemTimingSetList is tested first, then TriggerBusList; after the
// first failed condition nothing more is recorded.
void CheckChassisKeys(const iPxiDeviceIni& record, bool wantsStarTiming, tStatus& status) {
  const bool hasStarTiming = record.HasKey("Chassis", "StarSystemTimingSetList", status);
  if (HoldsError(status)) return;
  if (hasStarTiming != wantsStarTiming) {
    QX_RECORD(status, QXHALVEK_ERROR_DESCRIPTION_KIND);
    return;
  }
  const bool hasTriggerBus = record.HasKey("Chassis", "TriggerBusList", status);
  if (!HoldsError(status) && !hasTriggerBus) QX_RECORD(status, QXHALVEK_ERROR_DESCRIPTION_KIND);
}
void CheckStarTiming(const iPxiDeviceIni& record, tStatus& status) { CheckChassisKeys(record, true, status); }
void CheckNoStarTiming(const iPxiDeviceIni& record, tStatus& status) { CheckChassisKeys(record, false, status); }

// ---- The kinds --------------------------------------------------------------

template <typename tRecord>
iPxiDeviceIni* NewRecord(tStatus& status) {
  return NewObjectWithStatusNoArgs<tRecord>(status);
}

struct tKindEntry {
  uint32_t kind;
  const char* subFolder;  // below the base path; null: the PXISA chassis folder
  iPxiDeviceIni* (*create)(tStatus& status);
  void (*check)(const iPxiDeviceIni& record, tStatus& status);  // null: none
};

constexpr char kControllersFolder[] = "Hardware Descriptions\\Controllers\\";
constexpr char kUpstreamFolder[] = "UpstreamVEXO\\";
constexpr char kSystemModulesFolder[] = "PXIe System Modules\\";

const tKindEntry kKinds[] = {
    {kPxi1EmbeddedController, kControllersFolder, NewRecord<cPxi1EmbeddedControllerIni>, nullptr},
    {kPxi1RemoteControllerNoUserId, kControllersFolder, NewRecord<cPxi1RemoteControllerIni>, CheckNoUserId},
    {kPxi1RemoteControllerUserId, kControllersFolder, NewRecord<cPxi1RemoteControllerIni>, CheckUserId},
    {kPxieChassisDriver, "PXIe Chassis\\", NewRecord<cPxieChassisDriverDescIni>, nullptr},
    {kUpstreamVexoPxi1, kUpstreamFolder, NewRecord<cPxiUpstreamVexoIni>, CheckHostPxi1},
    {kUpstreamVexoPxie, kUpstreamFolder, NewRecord<cPxiUpstreamVexoIni>, CheckHostPxie},
    {kUpstreamVexoOther, kUpstreamFolder, NewRecord<cPxiUpstreamVexoIni>, CheckHostOther},
    {kPxieEmbeddedController, kSystemModulesFolder, NewRecord<cPxieEmbeddedControllerIni>, nullptr},
    {kPxieRemoteController, kSystemModulesFolder, NewRecord<cPxieRemoteControllerIni>, nullptr},
    {kChassisStarTiming, nullptr, NewRecord<cChassisDescIni>, CheckStarTiming},
    {kChassisNoStarTiming, nullptr, NewRecord<cChassisDescIni>, CheckNoStarTiming},
};

const tKindEntry* FindKind(uint32_t kind) {
  for (const tKindEntry& entry : kKinds) {
    if (entry.kind == kind) return &entry;
  }
  return nullptr;
}

// ---- Registry ---------------------------------------------------------------

// The resource-manager key is read from the 32-bit registry view from
// Windows 5.1 on, and also when the version cannot be asked.
uint32_t ResourceManagerAccess() {
  uint32_t major = 0;
  uint32_t minor = 0;
  const bool known = nQXKAVO000::OsGetVersion(&major, &minor);
  const bool before51 = known && (major < 5 || (major == 5 && minor == 0));
  return before51 ? nQXKAVO000::kKeyRead : nQXKAVO000::kKeyRead | nQXKAVO000::kKeyWow64_32Key;
}

// A text value of an open key, cut to kMaximumPathLength characters; false
// when it is missing, does not fit the buffer or is not of type REG_SZ.
bool QueryPathValue(nQXKAVO000::tOsKey key, const char* name, std::string& text, tStatus& status) {
  char buffer[kRegistryBufferSize] = {};
  uint32_t size = kRegistryBufferSize;
  uint32_t type = nQXKAVO000::kRegNone;
  const uint32_t error = nQXKAVO000::OsQueryValue(key, name, &type, buffer, &size);
  buffer[std::min(size, kMaximumPathLength)] = '\0';
  if (nQXKAVO000::OsErrorIsOutOfMemory(error)) QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  if (error != 0 || type != nQXKAVO000::kRegSz) return false;
  try {
    text.assign(buffer);
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
  return true;
}

void ReadBasePath(tStatus& status) {
  nQXKAVO000::tOsKey key = nullptr;
  const uint32_t error = nQXKAVO000::OsOpenMachineKey(kResourceManagerKey, ResourceManagerAccess(), &key);
  if (error != 0) {
    QX_RECORD(status, nQXKAVO000::OsErrorIsOutOfMemory(error) ? QXHALVEK_ERROR_OUT_OF_MEMORY
                                                              : QXHALVEK_ERROR_RESOURCE_MANAGER_KEY);
    return;
  }
  std::string path;
  const bool read = QueryPathValue(key, kResourceManagerValue, path, status);
  nQXKAVO000::OsCloseKey(key);
  if (!read) {
    QX_RECORD(status, QXHALVEK_ERROR_RESOURCE_MANAGER_PATH);
    return;
  }
  if (!HoldsError(status)) gBasePath.swap(path);
}

// The PXISA "ChassisDescriptionFilePath" on its own, or false when the key or
// a text value of the right type is missing.
bool ReadPxisaChassisFolder(std::string& folder, tStatus& status) {
  nQXKAVO000::tOsKey key = nullptr;
  const uint32_t error = nQXKAVO000::OsOpenMachineKey(kPxisaKey, nQXKAVO000::kKeyRead, &key);
  if (nQXKAVO000::OsErrorIsOutOfMemory(error)) QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  if (error != 0) return false;
  const bool read = QueryPathValue(key, kPxisaChassisValue, folder, status);
  nQXKAVO000::OsCloseKey(key);
  return read;
}

}  // namespace

// ---- Lifetime -----------------------------------------------------------------

cTorvelDeviceDbManager::~cTorvelDeviceDbManager() {
  for (auto& kindTable : descriptionTables_) DestroyRecords(kindTable.second);
  folderStamps_.clear();
  descriptionTables_.clear();
}

void cTorvelDeviceDbManager::CreateInstance(tStatus& status) {
  if (gInstance != nullptr) return;
  gInstance = NewObjectWithStatusNoArgs<cTorvelDeviceDbManager>(status);
}

void cTorvelDeviceDbManager::DestroyInstance() {
  delete gInstance;
  gInstance = nullptr;
}

void cTorvelDeviceDbManager::GetInstance(cTorvelDeviceDbManager** out, tStatus& status) {
  if (HoldsError(status)) return;
  if (out == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
    return;
  }
  if (gInstance == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_NO_DATABASE);
    return;
  }
  *out = gInstance;
}

std::string cTorvelDeviceDbManager::PairKey(std::string_view vendor, std::string_view model) {
  std::string key;
  key.reserve(vendor.size() + 1 + model.size());
  key.append(vendor).push_back('\0');
  key.append(model);
  return key;
}

void cTorvelDeviceDbManager::DestroyRecords(tKindTable& table) {
  for (auto& entry : table) DeleteObject(entry.second);
  table.clear();
}

// ---- Lookup -------------------------------------------------------------------

void cTorvelDeviceDbManager::FindDescription(uint32_t kindMask, const char* vendor, const char* model,
                                             cIniFile** out, tStatus& status) {
  if (HoldsError(status) || out == nullptr) return;
  if (vendor == nullptr || model == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_BAD_PATH_OR_TEXT);
    return;
  }
  std::string key;
  try {
    key = PairKey(vendor, model);
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  for (uint32_t kind = 0x800; kind != 0; kind >>= 1) {
    if ((kindMask & kind) == 0) continue;
    LoadKind(kind, status);
    if (HoldsError(status)) return;
    const auto table = descriptionTables_.find(static_cast<int32_t>(kind));
    if (table == descriptionTables_.end()) {
      QX_RECORD(status, QXHALVEK_ERROR_DESCRIPTION_KIND);
      return;
    }
    const auto found = table->second.find(key);
    if (found != table->second.end()) {
      *out = found->second;
      return;
    }
  }
  QX_RECORD(status, QXHALVEK_ERROR_NO_DESCRIPTION);
}

void cTorvelDeviceDbManager::LoadKind(uint32_t kind, tStatus& status) {
  if (HoldsError(status)) return;
  std::string folder;
  GetDescriptionFolder(kind, folder, status);
  if (HoldsError(status)) return;
  const bool changed = CheckFolderChanged(kind, folder, status);
  if (HoldsError(status)) return;
  const auto existing = descriptionTables_.find(static_cast<int32_t>(kind));
  if (existing != descriptionTables_.end()) {
    if (changed) {
      RescanFolder(kind, folder, existing->second, status);
    } else if ((pendingRescans_ & kind) != 0) {
      tStatus quiet = FreshStatus();
      RescanFolder(kind, folder, existing->second, quiet);
    }
    return;
  }
  tKindTable table;
  ScanFolder(kind, folder, table, status);
  if (!HoldsError(status)) {
    try {
      descriptionTables_.emplace(static_cast<int32_t>(kind), std::move(table));
      return;
    } catch (...) {
      QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    }
  }
  DestroyRecords(table);
  ForgetFolderStamp(kind);
}

// A rescan that fails costs the lookup that made it; the table answers as
// last read meanwhile. The rescan is then tried again at every lookup, on a
// record of its own so that its failures are not seen, until one succeeds:
// a file added while the folder could not be listed is never hidden for
// good. A rescan that ran out of memory also forgets the folder's stamp, so
// that the next lookup rescans as for a changed folder and reports it.
void cTorvelDeviceDbManager::RescanFolder(uint32_t kind, const std::string& folder, tKindTable& table,
                                          tStatus& status) {
  ScanFolder(kind, folder, table, status);
  if (!HoldsError(status)) {
    pendingRescans_ &= ~kind;
    return;
  }
  pendingRescans_ |= kind;
  if (status.code == QXHALVEK_ERROR_OUT_OF_MEMORY) ForgetFolderStamp(kind);
}

// A first scan that failed is tried again at the next lookup, whether or not
// the folder changes meanwhile.
void cTorvelDeviceDbManager::ForgetFolderStamp(uint32_t kind) { folderStamps_.erase(static_cast<int32_t>(kind)); }

void cTorvelDeviceDbManager::GetDescriptionFolder(uint32_t kind, std::string& folder, tStatus& status) {
  if (HoldsError(status)) return;
  if (gBasePath.empty()) ReadBasePath(status);
  if (HoldsError(status)) return;
  const tKindEntry* entry = FindKind(kind);
  if (entry == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_DESCRIPTION_KIND);
    return;
  }
  try {
    if (entry->subFolder == nullptr && ReadPxisaChassisFolder(folder, status)) return;
    folder = gBasePath + (entry->subFolder != nullptr ? entry->subFolder : kPxisaFallbackFolder);
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

// The stamp is kept per kind, so kinds sharing a folder each notice a change.
// A time that cannot be read leaves the stamp and reports no change.
bool cTorvelDeviceDbManager::CheckFolderChanged(uint32_t kind, const std::string& folder, tStatus& status) {
  if (HoldsError(status)) return false;
  uint64_t time = 0;
  tStatus timeStatus = FreshStatus();
  GetLastWriteTime(folder.c_str(), &time, timeStatus);
  if (timeStatus.code == QXHALVEK_ERROR_OUT_OF_MEMORY) {
    MergeStatus(status, timeStatus);
    return false;
  }
  if (HoldsError(timeStatus)) {
    QX_RECORD(status, QXHALVEK_WARNING_NO_FILE_OR_FOLDER_TIME);
    return false;
  }
  const auto stamp = folderStamps_.find(static_cast<int32_t>(kind));
  if (stamp != folderStamps_.end()) {
    const bool changed = stamp->second != time;
    stamp->second = time;
    return changed;
  }
  try {
    folderStamps_.emplace(static_cast<int32_t>(kind), time);
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
  return true;
}

void cTorvelDeviceDbManager::CreateDescription(uint32_t kind, const tListedFile& file, iPxiDeviceIni** out,
                                               bool* outOfMemory, tStatus& status) {
  if (HoldsError(status)) return;
  const tKindEntry* entry = FindKind(kind);
  if (entry == nullptr) {
    QX_RECORD(status, QXHALVEK_ERROR_DESCRIPTION_KIND);
    return;
  }
  iPxiDeviceIni* record = entry->create(status);
  if (record == nullptr) return;
  record->LoadInFolder(file.folder, std::move(file.path), file.nameOffset, status);
  if (entry->check != nullptr && !HoldsError(status)) entry->check(*record, status);
  if (HoldsError(status)) {
    *outOfMemory = status.code == QXHALVEK_ERROR_OUT_OF_MEMORY || record->LoadRanOutOfMemory();
    DeleteObject(record);
    return;
  }
  *out = record;
}

// ---- Scanning -----------------------------------------------------------------

// The listed folder is held open for the scan, so that each file is opened
// by its name within it (where the platform can).
void cTorvelDeviceDbManager::ScanFolder(uint32_t kind, const std::string& folder, tKindTable& table,
                                        tStatus& status) {
  std::vector<std::string> paths;
  std::string pattern;
  nQXKAVO000::tOsFolder listed = nQXKAVO000::kNoFolder;
  size_t nameOffset = 0;
  try {
    pattern = folder + "*.ini";
    ListFiles(pattern.c_str(), paths, status);
    nameOffset = ListedFolderLength(pattern);
    if (!paths.empty() && nameOffset != 0) listed = nQXKAVO000::OsOpenFolder(pattern.c_str(), nameOffset);
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
  // Room for every file at once rather than by growing; without memory for
  // it, the insert of a record tells.
  try {
    table.reserve(table.size() + paths.size());
  } catch (...) {
  }
  for (std::string& path : paths) {
    if (HoldsError(status)) break;
    AddDescription(kind, tListedFile{listed, path, listed == nQXKAVO000::kNoFolder ? 0 : nameOffset}, table, status);
  }
  nQXKAVO000::OsCloseFolder(listed);
}

// One file of a scan. A file that cannot be read, does not parse, fails the
// kind's check or lacks its vendor or model is skipped, on a record of its
// own, so that it neither hides the files beside it nor wipes a warning the
// caller holds. Running out of memory ends the scan. The first record of a
// (vendor, model) pair keeps it.
void cTorvelDeviceDbManager::AddDescription(uint32_t kind, const tListedFile& file, tKindTable& table,
                                            tStatus& status) {
  tStatus fileStatus = FreshStatus();
  iPxiDeviceIni* record = nullptr;
  bool outOfMemory = false;
  CreateDescription(kind, file, &record, &outOfMemory, fileStatus);
  if (record == nullptr) {
    if (fileStatus.code == QXHALVEK_ERROR_OUT_OF_MEMORY) {
      MergeStatus(status, fileStatus);
    } else if (outOfMemory) {
      QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    }
    return;
  }
  try {
    std::string vendor;
    std::string model;
    record->GetVendor(vendor, fileStatus);
    record->GetModel(model, fileStatus);
    if (HoldsError(fileStatus)) {
      DeleteObject(record);
      if (fileStatus.code == QXHALVEK_ERROR_OUT_OF_MEMORY) MergeStatus(status, fileStatus);
      return;
    }
    MergeStatus(status, fileStatus);
    if (!table.emplace(PairKey(vendor, model), record).second) DeleteObject(record);
  } catch (...) {
    DeleteObject(record);
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
