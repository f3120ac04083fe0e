#include "pxismbuswrapper/cPxiSmBusWrapper.h"

#include "qxkavo/quarks/osSync.h"

namespace nQXHALVEK100 {
namespace {
constexpr char kThisSourceFile[] = "pxismbuswrapper\\cPxiSmBusWrapper";
constexpr char kLibraryName[] = "qxsmbus.dll";

// The process-wide SMBus lock: created when the library is loaded into the
// process, deleted at unload when it was created.
struct tSmBusLock {
  tSmBusLock() : created(section.Initialize()) {}
  nQXKAVO000::tOsCriticalSection section;
  bool created;
};

tSmBusLock gSmBusLock;

// Lock/Unlock brackets the calling thread has open, so that Unlock leaves the
// lock only when this thread entered it through Lock.
thread_local uint32_t gBracketDepth = 0;

// Holds the SMBus lock for one library call.
class tTransferHold {
 public:
  tTransferHold() : held_(gSmBusLock.created) {
    if (held_) gSmBusLock.section.Enter();
  }
  ~tTransferHold() {
    if (held_) gSmBusLock.section.Leave();
  }
  tTransferHold(const tTransferHold&) = delete;
  tTransferHold& operator=(const tTransferHold&) = delete;
  bool Held() const { return held_; }

 private:
  bool held_;
};

void StoreResult(int32_t result, tStatus& status) {
  if (result != 0) QX_RECORD(status, result);
}

// False, with nothing recorded, when the record already holds an error;
// false with -52005 when the entry was never resolved (a wrapper whose
// construction failed).
template <typename tEntry>
bool Ready(tEntry entry, tStatus& status) {
  if (HoldsError(status)) return false;
  if (entry != nullptr) return true;
  QX_RECORD(status, QXHALVEK_ERROR_INVALID_PARAMETER);
  return false;
}

// False with -52005 for a null argument the library would read or write.
bool Present(const void* argument, tStatus& status) {
  if (argument != nullptr) return true;
  QX_RECORD(status, QXHALVEK_ERROR_INVALID_PARAMETER);
  return false;
}

// Runs one library call under the SMBus lock and stores its result. Without
// the lock (the system could not create it) nothing is sent to the bus.
template <typename tCall>
void RunLocked(tCall&& call, tStatus& status) {
  tTransferHold hold;
  if (!hold.Held()) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  StoreResult(call(), status);
}

// Reads a value into a local first, so that the caller's data changes only
// when the library reports success.
template <typename tValue, typename tCall>
void ReadInto(tValue* data, tCall&& call, tStatus& status) {
  tValue value = *data;
  int32_t result = 0;
  RunLocked(
      [&] {
        result = call(&value);
        return result;
      },
      status);
  if (result == 0 && !HoldsError(status)) *data = value;
}
}  // namespace

#define QX_RESOLVE(entry) nQXKAVO000::ResolveEntry(&library_, "QXSMBus" #entry, entries_.entry, status)

cPxiSmBusWrapper::cPxiSmBusWrapper(tStatus& status) : busHandle_(0), library_(), entries_() {
  if (HoldsError(status)) return;
  nQXKAVO000::OpenLibrary(kLibraryName, &library_, status);
  QX_RESOLVE(Open);
  QX_RESOLVE(Close);
  QX_RESOLVE(Lock);
  QX_RESOLVE(Unlock);
  QX_RESOLVE(GetAttribute);
  QX_RESOLVE(SetAttribute);
  QX_RESOLVE(QuickWrite);
  QX_RESOLVE(QuickRead);
  QX_RESOLVE(SendByte);
  QX_RESOLVE(ReceiveByte);
  QX_RESOLVE(WriteByte);
  QX_RESOLVE(ReadByte);
  QX_RESOLVE(WriteWord);
  QX_RESOLVE(ReadWord);
  QX_RESOLVE(ProcessCall);
  QX_RESOLVE(WriteBlock);
  QX_RESOLVE(ReadBlock);
  QX_RESOLVE(GetChassisEEPROM);
  QX_RESOLVE(ReadI2CEEPROM);
  QX_RESOLVE(WriteFirmware);
}

#undef QX_RESOLVE

cPxiSmBusWrapper::~cPxiSmBusWrapper() { nQXKAVO000::ReleaseLibrary(&library_); }

void cPxiSmBusWrapper::Open(const char* busName, tStatus& status) {
  if (!Ready(entries_.Open, status) || !Present(busName, status)) return;
  tTransferHold hold;
  if (!hold.Held()) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  StoreResult(entries_.Open(busName, &busHandle_), status);
  if (HoldsError(status)) return;
  const uint32_t enable = 1;
  SetAttribute(nSmBus::kAttributeEnable, &enable, status);
}

// The bracket keeps the SMBus lock from Lock to Unlock, across the calls
// between them, and only when the library's bus lock succeeded; the depth
// counter, not the thread-safety analysis, follows it.
void cPxiSmBusWrapper::Lock(tStatus& status) QX_NO_THREAD_SAFETY_ANALYSIS {
  if (!Ready(entries_.Lock, status)) return;
  if (!gSmBusLock.created) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    return;
  }
  gSmBusLock.section.Enter();
  const int32_t result = entries_.Lock(busHandle_);
  if (result != 0) {
    gSmBusLock.section.Leave();
    StoreResult(result, status);
    return;
  }
  ++gBracketDepth;
}

void cPxiSmBusWrapper::Unlock(tStatus& status) QX_NO_THREAD_SAFETY_ANALYSIS {
  const bool endsBracket = gBracketDepth > 0;
  if (!endsBracket && HoldsError(status)) return;
  if (entries_.Unlock != nullptr) {
    StoreResult(entries_.Unlock(busHandle_), status);
  } else {
    QX_RECORD(status, QXHALVEK_ERROR_INVALID_PARAMETER);
  }
  if (!endsBracket) return;
  --gBracketDepth;
  gSmBusLock.section.Leave();
}

void cPxiSmBusWrapper::GetAttribute(uint32_t attribute, void* value, tStatus& status) {
  if (!Ready(entries_.GetAttribute, status) || !Present(value, status)) return;
  StoreResult(entries_.GetAttribute(busHandle_, attribute, value), status);
}

void cPxiSmBusWrapper::SetAttribute(uint32_t attribute, const void* value, tStatus& status) {
  if (!Ready(entries_.SetAttribute, status) || !Present(value, status)) return;
  StoreResult(entries_.SetAttribute(busHandle_, attribute, value), status);
}

void cPxiSmBusWrapper::QuickWrite(uint8_t address, tStatus& status) {
  if (!Ready(entries_.QuickWrite, status)) return;
  RunLocked([&] { return entries_.QuickWrite(busHandle_, address); }, status);
}

void cPxiSmBusWrapper::SendByte(uint8_t address, uint8_t data, uint32_t flag, tStatus& status) {
  if (!Ready(entries_.SendByte, status)) return;
  RunLocked([&] { return entries_.SendByte(busHandle_, address, data, flag); }, status);
}

void cPxiSmBusWrapper::ReceiveByte(uint8_t address, uint32_t flag, uint8_t* data, tStatus& status) {
  if (!Ready(entries_.ReceiveByte, status) || !Present(data, status)) return;
  ReadInto(data, [&](uint8_t* into) { return entries_.ReceiveByte(busHandle_, address, flag, into); }, status);
}

void cPxiSmBusWrapper::ReadByte(uint8_t address, uint8_t command, uint8_t* data, tStatus& status) {
  if (!Ready(entries_.ReadByte, status) || !Present(data, status)) return;
  ReadInto(data, [&](uint8_t* into) { return entries_.ReadByte(busHandle_, address, command, 0, into); }, status);
}

void cPxiSmBusWrapper::ReadWord(uint8_t address, uint8_t command, uint16_t* data, tStatus& status) {
  if (!Ready(entries_.ReadWord, status) || !Present(data, status)) return;
  ReadInto(data, [&](uint16_t* into) { return entries_.ReadWord(busHandle_, address, command, 0, into); }, status);
}

void cPxiSmBusWrapper::ReadBlock(uint8_t address, uint8_t command, uint32_t* byteCount, uint8_t* data,
                                 tStatus& status) {
  if (!Ready(entries_.ReadBlock, status) || !Present(byteCount, status) || !Present(data, status)) return;
  RunLocked([&] { return entries_.ReadBlock(busHandle_, address, command, 0, byteCount, data); }, status);
}

}  // namespace nQXHALVEK100
