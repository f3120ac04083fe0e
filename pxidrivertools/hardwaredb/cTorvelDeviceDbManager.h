// The process-wide description database: finds hardware descriptions by
// kind, vendor and model. Each kind's folder comes from the registry, is
// scanned for "*.ini" files the first time the kind is asked for and again
// whenever the folder's last-write time changes (or until a rescan that
// failed succeeds). Scans only add records, so a record handed out stays
// valid until the library is unloaded.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <string>
#include <string_view>

#include "pxidrivertools/StatusChainedAllocators.h"
#include "pxidrivertools/hardwaredb/iPxiDeviceIni.h"
#include "pxidrivertools/inifile/cIniFile.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

// A description kind: one bit of a 32-bit mask, naming a folder, a record
// class and an acceptance check.
enum tDescriptionKind : uint32_t {
  kPxi1EmbeddedController = 0x002,
  kPxi1RemoteControllerNoUserId = 0x004,
  kPxi1RemoteControllerUserId = 0x008,
  kPxieChassisDriver = 0x010,
  kUpstreamVexoPxi1 = 0x020,
  kUpstreamVexoPxie = 0x040,
  kUpstreamVexoOther = 0x080,
  kPxieEmbeddedController = 0x100,
  kPxieRemoteController = 0x200,
  kChassisStarTiming = 0x400,
  kChassisNoStarTiming = 0x800,
};

class cTorvelDeviceDbManager {
 public:
  cTorvelDeviceDbManager() = default;
  // Destroys every record of every kind.
  virtual ~cTorvelDeviceDbManager();
  cTorvelDeviceDbManager(const cTorvelDeviceDbManager&) = delete;
  cTorvelDeviceDbManager& operator=(const cTorvelDeviceDbManager&) = delete;

  // Creates the instance at library attach unless it exists; records -52000
  // when it cannot be allocated.
  static void CreateInstance(tStatus& status);
  // Destroys the instance at library detach and clears the global pointer.
  static void DestroyInstance();
  // -313328 when no instance exists (*out unchanged); -313325 for a null out.
  static void GetInstance(cTorvelDeviceDbManager** out, tStatus& status);

  // The record of the first kind in kindMask, tried from bit 0x800 down to
  // 0x001, whose table holds exactly (vendor, model). Nothing when out is
  // null. A kind that cannot be loaded ends the lookup with its error; no
  // kind holding the pair records -313331 (*out unchanged); a null vendor or
  // model records -313325. Warnings of loading stay in the record.
  void FindDescription(uint32_t kindMask, const char* vendor, const char* model, cIniFile** out, tStatus& status);

 private:
  // A kind's records by (vendor, model), hashed on the two texts joined by a
  // NUL (which neither holds), so that a scan adds a record in constant time.
  using tKindTable = std::unordered_map<std::string, iPxiDeviceIni*>;
  static std::string PairKey(std::string_view vendor, std::string_view model);

  // A file a scan found: its path (its record takes it over), and the folder
  // held open for the scan (kNoFolder: none), within which the path's part
  // from nameOffset on names the file.
  struct tListedFile {
    nQXKAVO000::tOsFolder folder;
    std::string& path;
    size_t nameOffset;
  };

  void LoadKind(uint32_t kind, tStatus& status);
  void GetDescriptionFolder(uint32_t kind, std::string& folder, tStatus& status);
  bool CheckFolderChanged(uint32_t kind, const std::string& folder, tStatus& status);
  void ForgetFolderStamp(uint32_t kind);
  // *outOfMemory tells whether a file that was not taken failed for lack of
  // memory, which a file's own codes do not always say.
  void CreateDescription(uint32_t kind, const tListedFile& file, iPxiDeviceIni** out, bool* outOfMemory,
                         tStatus& status);

  void ScanFolder(uint32_t kind, const std::string& folder, tKindTable& table, tStatus& status);
  void RescanFolder(uint32_t kind, const std::string& folder, tKindTable& table, tStatus& status);
  void AddDescription(uint32_t kind, const tListedFile& file, tKindTable& table, tStatus& status);
  static void DestroyRecords(tKindTable& table);

  std::map<int32_t, tKindTable> descriptionTables_;
  std::map<int32_t, uint64_t> folderStamps_;
  // The kinds whose last rescan failed, one bit each: their scan is tried
  // again at every lookup until one succeeds.
  uint32_t pendingRescans_ = 0;
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
