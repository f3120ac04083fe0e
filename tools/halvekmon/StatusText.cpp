#include "tools/halvekmon/StatusText.h"

#include "qxhalvek.h"

namespace halvekmon {
namespace {

struct tStatusText {
  int32_t code;
  const char* text;
};

constexpr tStatusText kStatusTexts[] = {
    {QXHALVEK_SUCCESS, "success"},
    {QXHALVEK_ERROR_UNUSABLE_HARDWARE_DATA, "unusable hardware data or description"},
    {QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED, "not supported or not enabled"},
    {QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE, "not handled by this device type"},
    {QXHALVEK_ERROR_UNKNOWN_SESSION, "unknown session"},
    {QXHALVEK_ERROR_INVALID_ARGUMENT, "invalid argument, index or resource name"},
    {QXHALVEK_ERROR_BUFFER_TOO_SMALL, "buffer too small"},
    {QXHALVEK_ERROR_NOT_ADMINISTRATOR, "needs administrator rights"},
    {QXHALVEK_ERROR_COM_INIT_FAILED, "COM could not be initialised"},
    {QXHALVEK_ERROR_WMI_LOCATOR_FAILED, "WMI is not available"},
    {QXHALVEK_ERROR_WMI_CONNECT_FAILED, "WMI connection failed"},
    {QXHALVEK_ERROR_WMI_SECURITY_FAILED, "WMI security settings failed"},
    {QXHALVEK_ERROR_FAN_NOT_PRESENT, "fan not present"},
    {QXHALVEK_ERROR_FIRMWARE_TOO_OLD, "system module firmware too old"},
    {QXHALVEK_ERROR_OUT_OF_MEMORY, "out of memory"},
    {QXHALVEK_ERROR_NOT_SUPPORTED, "not supported by this device"},
    {QXHALVEK_ERROR_GENERAL_FAILURE, "general failure"},
    {QXHALVEK_ERROR_INVALID_PARAMETER, "invalid parameter, or a library or entry point missing"},
    {QXHALVEK_ERROR_NOT_FOUND, "not found"},
    {QXHALVEK_ERROR_TIMEOUT, "timeout"},
    {QXHALVEK_ERROR_SYSTEM_SERVICE, "system service failed (COM, WMI or security)"},
    {QXHALVEK_ERROR_ACCESS_DENIED, "access denied"},
    {QXHALVEK_ERROR_DEVICE_NOT_READY, "device not ready"},
    {QXHALVEK_ERROR_END_OF_FILE, "end of file"},
    {QXHALVEK_ERROR_ALREADY_EXISTS, "already exists"},
    {QXHALVEK_ERROR_SYSTEM_BUFFER_TOO_SMALL, "system buffer too small"},
    {QXHALVEK_ERROR_DEVICE_REMOVED, "device removed"},
    {QXHALVEK_ERROR_INSUFFICIENT_POWER, "insufficient power"},
    {QXHALVEK_ERROR_RESOURCE_MANAGER_PATH, "resource manager path missing in the registry"},
    {QXHALVEK_ERROR_INI_PARSER_CREATE, "INI parser cannot be created"},
    {QXHALVEK_ERROR_INI_EMPTY_PATH, "empty INI file path"},
    {QXHALVEK_ERROR_FILE_UNREADABLE, "file cannot be opened or parsed"},
    {QXHALVEK_ERROR_INI_NOT_LOADED, "INI file not loaded"},
    {QXHALVEK_ERROR_BAD_VALUE, "bad value in a description or file"},
    {QXHALVEK_ERROR_INI_KEY_MISSING, "INI section or key missing"},
    {QXHALVEK_ERROR_INI_BAD_FORM, "INI value of unexpected form"},
    {QXHALVEK_ERROR_BAD_PATH_OR_TEXT, "bad path, slot path or text"},
    {QXHALVEK_ERROR_EMPTY_PATTERN, "empty file pattern"},
    {QXHALVEK_ERROR_FOLDER_UNLISTABLE, "folder cannot be listed"},
    {QXHALVEK_ERROR_NO_DATABASE, "no description database, or text conversion failed"},
    {QXHALVEK_ERROR_RESOURCE_MANAGER_KEY, "resource manager key missing in the registry"},
    {QXHALVEK_ERROR_DESCRIPTION_KIND, "unknown description kind or rejected description"},
    {QXHALVEK_ERROR_NO_DESCRIPTION, "no hardware description for this vendor and model"},
    {QXHALVEK_WARNING_CHASSIS_NAME_SKIPPED, "chassis skipped: resource name unreadable"},
    {QXHALVEK_WARNING_CHASSIS_CMC_SKIPPED, "chassis skipped: management controller type unreadable"},
    {QXHALVEK_WARNING_OPERATION_PENDING, "operation pending"},
    {QXHALVEK_WARNING_NO_FILE_OR_FOLDER_TIME, "no matching file, or folder time unreadable"},
};

}  // namespace

std::string StatusText(int32_t code) {
  for (const tStatusText& entry : kStatusTexts) {
    if (entry.code == code) return entry.text;
  }
  return code < 0 ? "error reported by a vendor library" : "warning reported by a vendor library";
}

std::string DescribeStatus(int32_t code) { return StatusText(code) + " (" + std::to_string(code) + ")"; }

}  // namespace halvekmon
