// The description records: the first byte of the input picks the kind, the
// rest is the description text. Each record is loaded and parsed, then every
// accessor is read, down through the component trees of link cards and
// remote controllers.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "pxidrivertools/hardwaredb/cChassisDescIni.h"
#include "pxidrivertools/hardwaredb/cPxi1EmbeddedControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxi1RemoteControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxieChassisDriverDescIni.h"
#include "pxidrivertools/hardwaredb/cPxieEmbeddedControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxieRemoteControllerIni.h"
#include "pxidrivertools/hardwaredb/cPxiUpstreamVexoIni.h"
#include "pxidrivertools/hardwaredb/cVexoComponentNode.h"

namespace {
using nQXHALVEK100::FreshStatus;
using nQXHALVEK100::tStatus;
namespace db = nQXHALVEK100::nQxPxiDriverTools_1_0;

// Reads every field of the tree; a sum keeps the reads from being dropped.
uint32_t WalkTree(const std::list<db::cVexoComponentNode*>& nodes) {
  uint32_t sum = 0;
  for (const db::cVexoComponentNode* node : nodes) {
    sum += node->GetDeviceNumber() + node->GetFunctionNumber() + node->GetManufacturerCode() + node->GetModelCode() +
           node->GetSubsystemManufacturerCode() + node->GetSubsystemModelCode() + node->HasSubsystemCodes() +
           node->GetType();
    sum += WalkTree(node->GetChildren());
  }
  return sum;
}

void ReadCommon(const db::iPxiDeviceIni& record) {
  std::string text;
  tStatus status = FreshStatus();
  record.GetVendor(text, status);
  status = FreshStatus();
  record.GetModel(text, status);
  record.SupportsHalvek();
}

void ReadVexo(const db::iPxiVexoIni& record) {
  std::list<db::cVexoComponentNode*> nodes;
  tStatus status = FreshStatus();
  record.GetFunctionList(nodes, status);
  volatile uint32_t sum = WalkTree(nodes);
  (void)sum;
  std::list<std::string> links;
  status = FreshStatus();
  record.GetPossibleLinkTypes(links, status);
}

void ReadController(const db::iPxiEmbeddedControllerIni& record) {
  std::list<std::string> interfaces;
  tStatus status = FreshStatus();
  record.GetSupportedNonBackplaneInterfaces(interfaces, status);
  bool crc = false;
  status = FreshStatus();
  record.SupportsTempCRC(&crc, status);
  std::string name;
  status = FreshStatus();
  record.GetCpuName(name, status);
}

template <typename tRecord>
std::unique_ptr<tRecord> Load(const std::string& text) {
  auto record = std::make_unique<tRecord>();
  tStatus status = FreshStatus();
  record->LoadDescriptionText(text.data(), text.size(), status);
  if (status.code < 0) return nullptr;
  ReadCommon(*record);
  return record;
}

void LoadKind(uint8_t kind, const std::string& text) {
  switch (kind % 7) {
    case 0:
      Load<db::cChassisDescIni>(text);
      break;
    case 1:
      if (auto record = Load<db::cPxieChassisDriverDescIni>(text)) {
        uint32_t type = 0;
        tStatus status = FreshStatus();
        record->GetCMCType(&type, status);
      }
      break;
    case 2:
      if (auto record = Load<db::cPxi1EmbeddedControllerIni>(text)) {
        ReadController(*record);
        record->GetSlotPath().GetElements();
        for (size_t i = 0; i <= db::kIdselEntries; ++i) record->GetIdsel(i);
      }
      break;
    case 3:
      if (auto record = Load<db::cPxieEmbeddedControllerIni>(text)) ReadController(*record);
      break;
    case 4:
      if (auto record = Load<db::cPxi1RemoteControllerIni>(text)) ReadVexo(*record);
      break;
    case 5:
      Load<db::cPxieRemoteControllerIni>(text);
      break;
    case 6:
      if (auto record = Load<db::cPxiUpstreamVexoIni>(text)) ReadVexo(*record);
      break;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  LoadKind(data[0], qxfuzz::AsText(data + 1, size - 1));
  return 0;
}
