#include "pxidrivertools/hardwaredb/iPxiDeviceIni.h"

#include <utility>

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "hardwaredb\\iPxiDeviceIni";
}  // namespace

uint32_t iPxiDeviceIni::LoadFlagsFor(uint32_t flags) const {
  flags &= ~(kIniLoadOption0 | kIniLoadCaseSensitive);
  if (WantsLoadOption0()) flags |= kIniLoadOption0;
  if (WantsCaseSensitiveNames()) flags |= kIniLoadCaseSensitive;
  return flags;
}

void iPxiDeviceIni::Load(const char* path, uint32_t flags, tStatus& status) {
  if (HoldsError(status)) return;
  cIniFile::Load(path, LoadFlagsFor(flags), status);
  ParseDescription(status);
}

void iPxiDeviceIni::LoadInFolder(nQXKAVO000::tOsFolder folder, std::string&& path, size_t nameOffset,
                                 tStatus& status) {
  if (HoldsError(status)) return;
  cIniFile::LoadInFolder(folder, std::move(path), nameOffset, LoadFlagsFor(0), status);
  ParseDescription(status);
}

void iPxiDeviceIni::LoadDescriptionText(const char* text, size_t length, tStatus& status) {
  if (HoldsError(status)) return;
  LoadText(text, length, LoadFlagsFor(0), status);
  ParseDescription(status);
}

// The INI file object converts the path and comes back through the narrow
// Load above, which parses the description.
void iPxiDeviceIni::Load(const wchar_t* path, uint32_t flags, tStatus& status) {
  if (HoldsError(status)) return;
  cIniFile::Load(path, LoadFlagsFor(flags), status);
}

bool iPxiDeviceIni::SupportsHalvek() const { return false; }

bool iPxiDeviceIni::WantsLoadOption0() const { return true; }

bool iPxiDeviceIni::WantsCaseSensitiveNames() const { return true; }

bool iPxiDeviceIni::ReadSignedSupportFlag(const char* section, const char* key) const {
  tStatus local = FreshStatus();
  int32_t value = 0;
  GetInt(section, key, &value, local);
  return local.code != QXHALVEK_ERROR_INI_KEY_MISSING && value != 0;
}

bool iPxiDeviceIni::ReadUnsignedSupportFlag(const char* section, const char* key) const {
  tStatus local = FreshStatus();
  uint32_t value = 0;
  GetUInt(section, key, &value, local);
  return local.code != QXHALVEK_ERROR_INI_KEY_MISSING && value != 0;
}

void iPxiDeviceIni::ReadYesNo(const char* section, const char* key, bool* out, tStatus& status) const {
  if (HoldsError(status)) return;
  std::string value;
  GetString(section, key, value, status);
  if (status.code == QXHALVEK_ERROR_INI_KEY_MISSING) {
    *out = false;
    ClearStatus(status);
    return;
  }
  if (HoldsError(status)) return;
  if (value == "Yes") {
    *out = true;
  } else if (value == "No") {
    *out = false;
  } else {
    QX_RECORD(status, QXHALVEK_ERROR_INI_BAD_FORM);
  }
}

void iPxiDeviceIni::GetOptionalStringList(const char* section, const char* key, std::list<std::string>& out,
                                          tStatus& status) const {
  if (HoldsError(status)) return;
  GetStringList(section, key, out, status);
  if (status.code == QXHALVEK_ERROR_INI_KEY_MISSING) ClearStatus(status);
}

void iPxiDeviceIni::CopyMember(const std::string& member, std::string& out, tStatus& status) {
  if (HoldsError(status)) return;
  try {
    out = member;
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
