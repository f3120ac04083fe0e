// A session with one chassis management controller through the controller
// library "qxcmcapi.dll": typed attribute reads and the one typed write.
#pragma once

#include <cstdint>
#include <string>

#include "pxidrivertools/StatusChainedAllocators.h"
#include "qxcmcapiwrapper/CmcApiInterface.h"
#include "qxkavo/quarks/library.h"

namespace nQXHALVEK100 {

class cCmcApiWrapper {
 public:
  // Every entry point of the library, in the library's own order. All of them
  // are resolved, even those this system never calls, so that a library
  // lacking any one of them is refused at once rather than half used.
  struct tEntryTable {
    nCmcApi::tOpenSession OpenSession;
    nCmcApi::tCloseSession CloseSession;
    nCmcApi::tGetAttributeString GetAttributeString;
    nQXKAVO000::tOsSymbol SetAttributeString;
    nCmcApi::tGetAttributeD64 GetAttributeD64;
    nQXKAVO000::tOsSymbol SetAttributeD64;
    nCmcApi::tGetAttributeU32 GetAttributeU32;
    nCmcApi::tSetAttributeU32 SetAttributeU32;
    nQXKAVO000::tOsSymbol StartBatchUpdate;
    nQXKAVO000::tOsSymbol RevertBatchUpdate;
    nQXKAVO000::tOsSymbol CommitBatchUpdate;
    nQXKAVO000::tOsSymbol FirmwareUpdate;
    nQXKAVO000::tOsSymbol Raw;
    nQXKAVO000::tOsSymbol ReadMemory;
  };

  // Loads the library, resolves its table and opens a session on address (a
  // system module descriptor or a network address). On failure the object
  // stays valid for deletion.
  cCmcApiWrapper(const char* address, tStatus& status);
  ~cCmcApiWrapper();
  cCmcApiWrapper(const cCmcApiWrapper&) = delete;
  cCmcApiWrapper& operator=(const cCmcApiWrapper&) = delete;

  // Reads a text of any length. The first call offers 256 bytes. The library
  // answers a buffer that is too short with an error and the size it needs,
  // so after any failure the call is made once more with that size, and only
  // the second call's outcome is kept.
  void GetAttributeString(uint32_t attribute, uint32_t index, std::string& value, tStatus& status);
  void GetAttributeD64(uint32_t attribute, uint32_t index, double* value, tStatus& status);
  void GetAttributeU32(uint32_t attribute, uint32_t index, uint32_t* value, tStatus& status);
  void SetAttributeU32(uint32_t attribute, uint32_t index, uint32_t value, tStatus& status);

  uint64_t Session() const { return session_; }

 private:
  uint64_t session_;
  nQXKAVO000::tLibrary library_;
  tEntryTable entries_;
};

}  // namespace nQXHALVEK100
