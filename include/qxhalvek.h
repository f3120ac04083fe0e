/*
 * qxhalvek: hardware-health monitoring of PXI and PXI Express systems.
 *
 * A client opens a session on a resource name (the controller "LOCALHOST" or
 * its configured name, a chassis, a chassis monitor module, or a network
 * address), reads and writes numbered attributes of the session by value type
 * and index, and closes the session. Every function returns a status code:
 * 0 success, negative an error, positive a warning.
 */
#ifndef QXHALVEK_H
#define QXHALVEK_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define QXHALVEK_CALL __cdecl
#else
#define QXHALVEK_CALL
#endif

/* QXHALVEK_STATIC: the library's code is linked into the program itself. */
#ifndef QXHALVEK_API
#if defined(_WIN32) && !defined(QXHALVEK_STATIC)
#define QXHALVEK_API __declspec(dllimport)
#else
#define QXHALVEK_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Open options ------------------------------------------------------ */
#define QXHALVEK_OPEN_SKIP_MONITORING_OPTION 0x40u /* skip a Stellaris chassis's monitoring-option test */
#define QXHALVEK_OPEN_ALLOW_NETWORK          0x80u /* allow Stellaris chassis reached over the network */

/* ---- Attribute identifiers --------------------------------------------- */
#define QXHALVEK_ATTR_LIBRARY_VERSION        0x0000u /* STR, no session needed */
#define QXHALVEK_ATTR_COMPUTER_NAME          0x0100u /* STR */
#define QXHALVEK_ATTR_OS_NAME                0x0101u /* STR */
#define QXHALVEK_ATTR_CMC_ID_STRING_1        0x0200u /* STR */
#define QXHALVEK_ATTR_CMC_ID_STRING_2        0x0201u /* STR */
#define QXHALVEK_ATTR_CMC_ID_STRING_3        0x0202u /* STR */
#define QXHALVEK_ATTR_RAIL_KIND              0x0600u /* U32 per rail: 0 +12 V, 1 -12 V, 2 +5 V, 3 +3.3 V */
#define QXHALVEK_ATTR_RAIL_NAME              0x0601u /* STR per rail */
#define QXHALVEK_ATTR_PROCESSOR_VOLTAGE      0x0700u /* D64 per processor, volts */
#define QXHALVEK_ATTR_MODEL                  0x1000u /* STR */
#define QXHALVEK_ATTR_DEVICE_TYPE            0x1001u /* U32, see QXHALVEK_DEVICE_TYPE_* */
#define QXHALVEK_ATTR_PROCESSOR_COUNT        0x2000u /* U32 */
#define QXHALVEK_ATTR_PROCESSOR_LOAD         0x2004u /* D64 per processor, percent */
#define QXHALVEK_ATTR_TOTAL_LOAD             0x2005u /* D64, percent */
#define QXHALVEK_ATTR_PROCESSOR_CLOCK        0x2007u /* U64 per processor, Hz */
#define QXHALVEK_ATTR_PROCESSOR_NAME         0x2008u /* STR per processor */
#define QXHALVEK_ATTR_PROCESSOR_MANUFACTURER 0x2009u /* STR per processor */
#define QXHALVEK_ATTR_CONTROLLER_TEMPERATURE 0x200Au /* D64, degrees Celsius */
#define QXHALVEK_ATTR_TOTAL_VISIBLE_MEMORY   0x3000u /* U64, bytes */
#define QXHALVEK_ATTR_FREE_PHYSICAL_MEMORY   0x3001u /* U64, bytes */
#define QXHALVEK_ATTR_TOTAL_VIRTUAL_MEMORY   0x3002u /* U64, bytes */
#define QXHALVEK_ATTR_FREE_VIRTUAL_MEMORY    0x3003u /* U64, bytes */
#define QXHALVEK_ATTR_RAIL_COUNT             0x4000u /* U32 */
#define QXHALVEK_ATTR_RAIL_VOLTAGE           0x4001u /* D64 per rail, volts */
#define QXHALVEK_ATTR_RAIL_NOMINAL           0x4002u /* D64 per rail, volts */
#define QXHALVEK_ATTR_RAIL_UPPER_LIMIT       0x4003u /* D64 per rail, volts */
#define QXHALVEK_ATTR_RAIL_LOWER_LIMIT       0x4004u /* D64 per rail, volts */
#define QXHALVEK_ATTR_SENSOR_COUNT           0x5000u /* U32 */
#define QXHALVEK_ATTR_SENSOR_UPPER_THRESHOLD 0x5001u /* D64 per sensor, degrees Celsius */
#define QXHALVEK_ATTR_SENSOR_LOWER_THRESHOLD 0x5002u /* D64 per sensor, degrees Celsius */
#define QXHALVEK_ATTR_SENSOR_TEMPERATURE     0x5003u /* D64 per sensor, degrees Celsius */
#define QXHALVEK_ATTR_SENSOR_LOCATION        0x5004u /* U32 per sensor: 0 intake, 1 exhaust, 2 other */
#define QXHALVEK_ATTR_SENSOR_NAME            0x5005u /* STR per sensor */
#define QXHALVEK_ATTR_FAN_COUNT              0x6000u /* U32 */
#define QXHALVEK_ATTR_FAN_SPEED              0x6001u /* U32 per fan, rpm */
#define QXHALVEK_ATTR_FAN_STATUS             0x6002u /* U32 per fan, 0 or 1 */
#define QXHALVEK_ATTR_FAN_SETTING            0x6003u /* U32 per fan, get and set */
#define QXHALVEK_ATTR_FAN_SETPOINT_PERCENT   0x6004u /* U32 per fan, 0..100, get and set */
#define QXHALVEK_ATTR_FAN_NAME               0x6005u /* STR per fan */

/* Values of QXHALVEK_ATTR_DEVICE_TYPE */
#define QXHALVEK_DEVICE_TYPE_MONITOR_MODULE  0u
#define QXHALVEK_DEVICE_TYPE_PXI_CONTROLLER  1u
#define QXHALVEK_DEVICE_TYPE_PXIE_CHASSIS    2u
#define QXHALVEK_DEVICE_TYPE_PXIE_CONTROLLER 3u

/* Values of QXHALVEK_ATTR_RAIL_KIND */
#define QXHALVEK_RAIL_PLUS_12V   0u
#define QXHALVEK_RAIL_MINUS_12V  1u
#define QXHALVEK_RAIL_PLUS_5V    2u
#define QXHALVEK_RAIL_PLUS_3V3   3u

/* Values of QXHALVEK_ATTR_SENSOR_LOCATION */
#define QXHALVEK_SENSOR_INTAKE   0u
#define QXHALVEK_SENSOR_EXHAUST  1u
#define QXHALVEK_SENSOR_OTHER    2u

/* ---- Status codes ------------------------------------------------------
 * Every status code of the library, written once: X(name, value, text) with
 * a short English text. 0 success, negative an error, positive a warning.
 * In order: errors of the library's own range (-25xxx), generic codes
 * (-52xxx), codes of the hardware description and file layer (-313xxx),
 * warnings. Codes outside this list come from a vendor library, which the
 * library passes through unchanged.
 */
#define QXHALVEK_STATUS_LIST(X) \
  X(QXHALVEK_SUCCESS,                        0,       "success") \
  X(QXHALVEK_ERROR_UNUSABLE_HARDWARE_DATA,   -25000,  "unusable hardware data or description") \
  X(QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED,  -25001,  "not supported or not enabled") \
  X(QXHALVEK_ERROR_NOT_THIS_DEVICE_TYPE,     -25002,  "not handled by this device type") \
  X(QXHALVEK_ERROR_UNKNOWN_SESSION,          -25003,  "unknown session") \
  X(QXHALVEK_ERROR_INVALID_ARGUMENT,         -25004,  "invalid argument, index or resource name") \
  X(QXHALVEK_ERROR_BUFFER_TOO_SMALL,         -25005,  "buffer too small") \
  X(QXHALVEK_ERROR_NOT_ADMINISTRATOR,        -25012,  "needs administrator rights") \
  X(QXHALVEK_ERROR_COM_INIT_FAILED,          -25013,  "COM could not be initialised") \
  X(QXHALVEK_ERROR_WMI_LOCATOR_FAILED,       -25014,  "WMI is not available") \
  X(QXHALVEK_ERROR_WMI_CONNECT_FAILED,       -25015,  "WMI connection failed") \
  X(QXHALVEK_ERROR_WMI_SECURITY_FAILED,      -25016,  "WMI security settings failed") \
  X(QXHALVEK_ERROR_FAN_NOT_PRESENT,          -25018,  "fan not present") \
  X(QXHALVEK_ERROR_FIRMWARE_TOO_OLD,         -25021,  "system module firmware too old") \
  X(QXHALVEK_ERROR_OUT_OF_MEMORY,            -52000,  "out of memory") \
  X(QXHALVEK_ERROR_NOT_SUPPORTED,            -52002,  "not supported by this device") \
  X(QXHALVEK_ERROR_GENERAL_FAILURE,          -52003,  "general failure") \
  X(QXHALVEK_ERROR_INVALID_PARAMETER,        -52005,  "invalid parameter, or a library or entry point missing") \
  X(QXHALVEK_ERROR_NOT_FOUND,                -52006,  "not found") \
  X(QXHALVEK_ERROR_TIMEOUT,                  -52007,  "timeout") \
  X(QXHALVEK_ERROR_SYSTEM_SERVICE,           -52008,  "system service failed (COM, WMI or security)") \
  X(QXHALVEK_ERROR_ACCESS_DENIED,            -52009,  "access denied") \
  X(QXHALVEK_ERROR_DEVICE_NOT_READY,         -52010,  "device not ready") \
  X(QXHALVEK_ERROR_END_OF_FILE,              -52012,  "end of file") \
  X(QXHALVEK_ERROR_ALREADY_EXISTS,           -52013,  "already exists") \
  X(QXHALVEK_ERROR_SYSTEM_BUFFER_TOO_SMALL,  -52019,  "system buffer too small") \
  X(QXHALVEK_ERROR_DEVICE_REMOVED,           -52020,  "device removed") \
  X(QXHALVEK_ERROR_INSUFFICIENT_POWER,       -52021,  "insufficient power") \
  X(QXHALVEK_ERROR_RESOURCE_MANAGER_PATH,    -313301, "resource manager path missing in the registry") \
  X(QXHALVEK_ERROR_INI_PARSER_CREATE,        -313314, "INI parser cannot be created") \
  X(QXHALVEK_ERROR_INI_EMPTY_PATH,           -313315, "empty INI file path") \
  X(QXHALVEK_ERROR_FILE_UNREADABLE,          -313316, "file cannot be opened or parsed") \
  X(QXHALVEK_ERROR_INI_NOT_LOADED,           -313317, "INI file not loaded") \
  X(QXHALVEK_ERROR_BAD_VALUE,                -313320, "bad value in a description or file") \
  X(QXHALVEK_ERROR_INI_KEY_MISSING,          -313322, "INI section or key missing") \
  X(QXHALVEK_ERROR_INI_BAD_FORM,             -313323, "INI value of unexpected form") \
  X(QXHALVEK_ERROR_BAD_PATH_OR_TEXT,         -313325, "bad path, slot path or text") \
  X(QXHALVEK_ERROR_EMPTY_PATTERN,            -313326, "empty file pattern") \
  X(QXHALVEK_ERROR_FOLDER_UNLISTABLE,        -313327, "folder cannot be listed") \
  X(QXHALVEK_ERROR_NO_DATABASE,              -313328, "no description database, or text conversion failed") \
  X(QXHALVEK_ERROR_RESOURCE_MANAGER_KEY,     -313329, "resource manager key missing in the registry") \
  X(QXHALVEK_ERROR_DESCRIPTION_KIND,         -313330, "unknown description kind or rejected description") \
  X(QXHALVEK_ERROR_NO_DESCRIPTION,           -313331, "no hardware description for this vendor and model") \
  X(QXHALVEK_WARNING_CHASSIS_NAME_SKIPPED,   24900,   "chassis skipped: resource name unreadable") \
  X(QXHALVEK_WARNING_CHASSIS_CMC_SKIPPED,    24905,   "chassis skipped: management controller type unreadable") \
  X(QXHALVEK_WARNING_OPERATION_PENDING,      52011,   "operation pending") \
  X(QXHALVEK_WARNING_NO_FILE_OR_FOLDER_TIME, 313300,  "no matching file, or folder time unreadable")

/* C89 and C++98 allow no comma after the last name of an enum, so the list
 * closes with one more name, of the value of QXHALVEK_SUCCESS: not a status
 * code of its own, and a switch that handles QXHALVEK_SUCCESS handles it. */
#define QXHALVEK_STATUS_ENUMERATOR(name, value, text) name = (value),
enum qxhalvek_status {
  QXHALVEK_STATUS_LIST(QXHALVEK_STATUS_ENUMERATOR)
  QXHALVEK_STATUS_LIST_END = QXHALVEK_SUCCESS
};
#undef QXHALVEK_STATUS_ENUMERATOR

/* inline is a keyword of C99 and C++; a C89 compiler gets its own spelling of
 * it where it has one. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define QXHALVEK_INLINE inline
#elif defined(__GNUC__)
#define QXHALVEK_INLINE __inline__
#elif defined(_MSC_VER)
#define QXHALVEK_INLINE __inline
#else
#define QXHALVEK_INLINE
#endif

/* The short English text of a status code of the list above, or NULL for any
 * other code (such as one passed through from a vendor library). */
static QXHALVEK_INLINE const char* qxhalvek_status_text(int32_t code) {
  switch (code) {
#define QXHALVEK_STATUS_TEXT_CASE(name, value, text) \
  case (value):                                      \
    return text;
    QXHALVEK_STATUS_LIST(QXHALVEK_STATUS_TEXT_CASE)
#undef QXHALVEK_STATUS_TEXT_CASE
    default:
      return NULL;
  }
}
#undef QXHALVEK_INLINE

/* ---- Functions ----------------------------------------------------------- */
QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_OpenSession(const char* resourceName, uint32_t* sessionHandle);
QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_OpenSession_Advanced(const char* resourceName, uint32_t openOptions,
                                                                 uint32_t* sessionHandle);
QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_CloseSession(uint32_t sessionHandle);

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetAttributeD64(uint32_t sessionHandle, uint32_t attributeId, double* value);
QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetAttributeU32(uint32_t sessionHandle, uint32_t attributeId, uint32_t* value);
QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetAttributeU64(uint32_t sessionHandle, uint32_t attributeId, uint64_t* value);
QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetAttributeSTR(uint32_t sessionHandle, uint32_t attributeId, char* buffer,
                                                            uint32_t* bufferSize);

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetIndexedAttributeD64(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, double* value);
QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetIndexedAttributeU32(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, uint32_t* value);
QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetIndexedAttributeU64(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, uint64_t* value);
QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_GetIndexedAttributeSTR(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, char* buffer, uint32_t* bufferSize);

QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_SetIndexedAttributeD64(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, double value);
QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_SetIndexedAttributeU32(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, uint32_t value);
QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_SetIndexedAttributeU64(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, uint64_t value);
QXHALVEK_API int32_t QXHALVEK_CALL QxHalvek_SetIndexedAttributeSTR(uint32_t sessionHandle, uint32_t attributeId,
                                                                   uint32_t index, const char* value);

#ifdef __cplusplus
}
#endif

#endif /* QXHALVEK_H */
