// The trace facility: a trace object bound to a destination that sends text
// to the debugger. Nothing in the library writes through it.
#pragma once

#include <cstdint>

#include "qxkavo/quarks/osSync.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {

// Formats into a 1024-byte buffer (cut to 1023 characters), sends it to the
// debugger and returns the formatter's result.
int32_t DebugPrintf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Writes value in decimal followed by a NUL; returns a pointer to the NUL.
// The buffer must hold 21 bytes.
char* FormatDecimal(char* buffer, uint64_t value);

class iTraceDestination {
 public:
  virtual ~iTraceDestination() = default;
  virtual void WriteCounted(const char* text, uint32_t length) = 0;
  virtual void Write(const char* text) = 0;
  virtual void Flush() = 0;
  virtual void GetConfiguration(char* buffer, int32_t size, uint32_t* needed) = 0;
  virtual bool IsAvailable() = 0;
  virtual void Reset() = 0;
  virtual const char* GetName() = 0;
};

class tConsoleTraceDestination final : public iTraceDestination {
 public:
  void WriteCounted(const char* text, uint32_t length) override;
  void Write(const char* text) override;
  void Flush() override {}
  void GetConfiguration(char* buffer, int32_t size, uint32_t* needed) override;
  bool IsAvailable() override { return true; }
  void Reset() override {}
  const char* GetName() override { return "nQXKAVO200_printf"; }
};

class tTrace {
 public:
  explicit tTrace(iTraceDestination* destination) : destination_(destination) {}
  virtual ~tTrace();
  tTrace(const tTrace&) = delete;
  tTrace& operator=(const tTrace&) = delete;

  iTraceDestination* Destination() const { return destination_; }

 private:
  iTraceDestination* destination_;  // not owned
  uint32_t options_ = 0;
  tOsCriticalSection lock_;  // never initialised by the static trace object
};

// The static trace object and its console destination.
tTrace& StaticTrace();

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
