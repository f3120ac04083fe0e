// Platform layer: the operating-system data the controller reports, answered
// as WMI classes and properties. On Windows the provider is WMI over COM; on
// Linux it answers the same classes and properties from /proc and the system
// calls, so that the WMI session's caches, conversions and load computation
// are one piece of code for both systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

// A property value in the form WMI hands it over (the VARIANT types that the
// session's converters distinguish).
struct tWmiValue {
  enum class tType {
    kAbsent,  // the property could not be read at all
    kNull,    // the property exists and holds no value (VT_NULL, VT_EMPTY)
    kString,  // text, already in the system's 8-bit code page
    kInt8,
    kInt16,
    kInt32,
    kInt64,
    kInt,
    kUInt8,
    kUInt16,
    kUInt32,
    kUInt64,
    kUInt,
    kOther  // any other type (boolean, floating point, date, array, object)
  };

  tType type = tType::kAbsent;
  int64_t signedValue = 0;     // for the signed types
  uint64_t unsignedValue = 0;  // for the unsigned types
  std::string text;            // for kString

  static tWmiValue Signed(tType type, int64_t value) {
    tWmiValue result;
    result.type = type;
    result.signedValue = value;
    return result;
  }
  static tWmiValue Unsigned(tType type, uint64_t value) {
    tWmiValue result;
    result.type = type;
    result.unsignedValue = value;
    return result;
  }
  static tWmiValue String(std::string value) {
    tWmiValue result;
    result.type = tType::kString;
    result.text = std::move(value);
    return result;
  }
  static tWmiValue Null() {
    tWmiValue result;
    result.type = tType::kNull;
    return result;
  }
};

// How far a connection or a query got.
enum class tWmiOutcome {
  kOk,
  kLocatorFailed,      // the locator object could not be created
  kConnectFailed,      // the namespace could not be reached
  kSecurityFailed,     // the connection's security settings could not be set
  kQueryFailed,        // the query could not be run
  kEnumerationFailed,  // stepping through the result failed or timed out
  kNoInstance,         // the result has no object at the position asked for
  kOutOfMemory,        // the provider ran out of memory
};

// Initialising the apartment of the opening thread.
enum class tApartmentOutcome {
  kInitialised,  // must be balanced by UninitializeApartment on the same thread
  kChangedMode,  // the thread already lives in another apartment; nothing to undo
  kNotNeeded,    // the system has no apartments; nothing to undo
  kFailed,
};

// One query of the provider.
struct tWmiQuery {
  const char* className;  // the class the text selects from
  std::string text;       // the WQL text, as WMI runs it
};

class iWmiDataProvider {
 public:
  virtual ~iWmiDataProvider() = default;

  // Single-threaded apartment on the calling thread.
  virtual tApartmentOutcome InitializeApartment() = 0;
  virtual void UninitializeApartment() = 0;

  // Opens the connection to the namespace "ROOT\CIMV2" for one read; on
  // anything but kOk no connection is left open.
  virtual tWmiOutcome Connect() = 0;
  virtual void Disconnect() = 0;

  // Runs the query on the open connection, steps to the object at the 0-based
  // position and reads the named properties of it into values; a property
  // that cannot be read comes back as kAbsent.
  virtual tWmiOutcome ReadInstance(const tWmiQuery& query, uint32_t position, const char* const* properties,
                                   size_t count, tWmiValue* values) = 0;

  // The Windows version as GetVersionEx reports it; false when the query fails.
  virtual bool GetOsVersion(uint32_t* major, uint32_t* minor) = 0;

  // Whether the calling thread's user is a member of the built-in
  // Administrators group; false when the check itself cannot be made.
  virtual bool CheckAdministrator(bool* isAdministrator) = 0;
};

// The provider of this system; null when it cannot be allocated.
iWmiDataProvider* OsNewWmiDataProvider();

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
