// The SMBus library "qxsmbus.dll": one open bus session and one operation per
// SMBus transaction the system needs. Every transaction of every wrapper in
// the process runs under one process-wide re-entrant lock, since several
// wrappers (the controller's, and those inside system-module wrappers) may
// address the same physical bus.
#pragma once

#include <cstdint>

#include "pxidrivertools/StatusChainedAllocators.h"
#include "pxismbuswrapper/SmBusInterface.h"
#include "qxkavo/quarks/library.h"

namespace nQXHALVEK100 {

class cPxiSmBusWrapper {
 public:
  // Every entry point of the library, in the library's own order. All of them
  // are resolved, even those this system never calls, so that a library
  // lacking any one of them is refused at once rather than half used.
  struct tEntryTable {
    nSmBus::tOpen Open;
    nSmBus::tClose Close;
    nSmBus::tLock Lock;
    nSmBus::tUnlock Unlock;
    nSmBus::tGetAttribute GetAttribute;
    nSmBus::tSetAttribute SetAttribute;
    nSmBus::tQuickWrite QuickWrite;
    nQXKAVO000::tOsSymbol QuickRead;
    nSmBus::tSendByte SendByte;
    nSmBus::tReceiveByte ReceiveByte;
    nQXKAVO000::tOsSymbol WriteByte;
    nSmBus::tReadByte ReadByte;
    nQXKAVO000::tOsSymbol WriteWord;
    nSmBus::tReadWord ReadWord;
    nQXKAVO000::tOsSymbol ProcessCall;
    nQXKAVO000::tOsSymbol WriteBlock;
    nSmBus::tReadBlock ReadBlock;
    nQXKAVO000::tOsSymbol GetChassisEEPROM;
    nQXKAVO000::tOsSymbol ReadI2CEEPROM;
    nQXKAVO000::tOsSymbol WriteFirmware;
  };

  // Loads the library and resolves every entry point; a missing library or
  // entry point records QXHALVEK_ERROR_INVALID_PARAMETER.
  explicit cPxiSmBusWrapper(tStatus& status);
  // Unloads the library. The bus session is not closed here: its owner calls
  // Entries().Close(BusHandle()) before destroying the wrapper.
  ~cPxiSmBusWrapper();
  cPxiSmBusWrapper(const cPxiSmBusWrapper&) = delete;
  cPxiSmBusWrapper& operator=(const cPxiSmBusWrapper&) = delete;

  // Opens the named bus and enables it (nSmBus::kAttributeEnable set to 1),
  // both under the SMBus lock. A bus the library refuses to open is not
  // enabled.
  void Open(const char* busName, tStatus& status);

  // A Lock/Unlock bracket keeps the SMBus lock for a multi-step sequence.
  // Lock enters the lock and keeps it only when the library's bus lock
  // succeeds. Unlock always ends a bracket this thread opened with Lock, also
  // on a record that already holds an error, so that a failure inside the
  // bracket never leaves the bus locked for other threads.
  void Lock(tStatus& status);
  void Unlock(tStatus& status);

  // Attribute access takes no lock.
  void GetAttribute(uint32_t attribute, void* value, tStatus& status);
  void SetAttribute(uint32_t attribute, const void* value, tStatus& status);

  // Transfers, each holding the SMBus lock for the length of its call. A
  // failed byte or word read leaves the caller's data as it was; a block read
  // writes straight into the caller's buffer.
  void QuickWrite(uint8_t address, tStatus& status);
  void SendByte(uint8_t address, uint8_t data, uint32_t flag, tStatus& status);
  void ReceiveByte(uint8_t address, uint32_t flag, uint8_t* data, tStatus& status);
  void ReadByte(uint8_t address, uint8_t command, uint8_t* data, tStatus& status);
  void ReadWord(uint8_t address, uint8_t command, uint16_t* data, tStatus& status);
  // byteCount: in, the buffer's size; out, the bytes read.
  void ReadBlock(uint8_t address, uint8_t command, uint32_t* byteCount, uint8_t* data, tStatus& status);

  uint64_t BusHandle() const { return busHandle_; }
  const tEntryTable& Entries() const { return entries_; }

 private:
  uint64_t busHandle_;
  nQXKAVO000::tLibrary library_;
  tEntryTable entries_;
};

}  // namespace nQXHALVEK100
