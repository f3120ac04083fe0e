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
  // Entry points in the library's table order; all are required, even those
  // this system never calls.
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

  // A text of any length: the first call offers 256 bytes; when it fails, the
  // call is made once more with the size the library asked for.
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
