// A PXI Express chassis's system module, reached over SMBus either through the
// SMBus library directly (the maker's own chassis) or through the vendor's
// PXISA system-module plug-in registered per vendor and model. The wrapper is
// built from the chassis's system-module descriptor, picks the path once, and
// offers byte, word and block reads plus the system module's version word.
#pragma once

#include <cstdint>

#include "pxidrivertools/StatusChainedAllocators.h"
#include "pxiewrapper/PxisaInterface.h"
#include "pxismbuswrapper/cPxiSmBusWrapper.h"
#include "qxkavo/quarks/library.h"

namespace nQXHALVEK100 {

// The vendor field of a descriptor whose system module the SMBus library
// reaches directly.
constexpr char kBuiltInSystemModuleVendor[] = "Quovix";

// The identity the maker's system module reports on its bus, in the bus
// attributes nSmBus::kAttributeVendorId and nSmBus::kAttributeDeviceId: the
// maker's PCI vendor identifier and the system module's PCI device identifier.
constexpr uint16_t kQuovixPciVendorId = 0xF0E1;
constexpr uint16_t kQuovixSystemModuleDeviceId = 0x05A1;

// Capacity of each descriptor field buffer: 255 characters and a terminator.
constexpr uint32_t kDescriptorFieldSize = 256;

class cPxieSysModWrapper {
 public:
  // descriptor: either a bus name without "#", reached by the built-in path,
  // or "vendor##model##module field##bus name", where the bus name is the rest
  // of the text, "#" included. The second form takes the built-in path too
  // when the vendor is kBuiltInSystemModuleVendor, and the plug-in path
  // otherwise. Fields longer than 255 characters are cut.
  cPxieSysModWrapper(const char* descriptor, tStatus& status);
  ~cPxieSysModWrapper();
  cPxieSysModWrapper(const cPxieSysModWrapper&) = delete;
  cPxieSysModWrapper& operator=(const cPxieSysModWrapper&) = delete;

  void ReadByte(uint8_t address, uint8_t command, uint8_t* data, tStatus& status);
  void ReadWord(uint8_t address, uint8_t command, uint16_t* data, tStatus& status);
  // byteCount: in, the buffer's size; out, the bytes read.
  void ReadBlock(uint8_t address, uint8_t command, uint32_t* byteCount, uint8_t* data, tStatus& status);

  // Only on the built-in path; on the plug-in path they record
  // QXHALVEK_ERROR_NOT_SUPPORTED.
  void GetAttribute(uint32_t attribute, void* value, tStatus& status);
  void SetAttribute(uint32_t attribute, const void* value, tStatus& status);

  // The system module's version word (the bus attribute
  // nSmBus::kAttributeModuleVersion) when the bus reports the maker's
  // identity. 0 with QXHALVEK_ERROR_NOT_SUPPORTED when it reports another
  // identity, or on the plug-in path.
  uint32_t GetVersion(tStatus& status);

  // The descriptor's fields; null for a field that the descriptor's form does
  // not have (a bare bus name gives only BusName).
  const char* Vendor() const { return vendor_; }
  const char* Model() const { return model_; }
  const char* ModuleField() const { return moduleField_; }
  const char* BusName() const { return busName_; }
  bool UsesBuiltInPath() const { return smBusOpen_; }

 private:
  void SplitDescriptor(const char* descriptor, tStatus& status);
  void OpenPlugIn(tStatus& status);
  void OpenBuiltIn(tStatus& status);
  void PlugInOperation(uint32_t operation, uint8_t address, uint8_t command, uint32_t* byteCount, void* data,
                       tStatus& status);

  nQXKAVO000::tLibrary plugIn_;
  nPxisa::tSMBusOperation smBusOperation_;
  nPxisa::tGetCount getCount_;
  char* vendor_;
  char* model_;
  char* moduleField_;
  char* busName_;
  cPxiSmBusWrapper smBus_;
  bool smBusOpen_;
};

}  // namespace nQXHALVEK100
