#include "pxidrivertools/hardwaredb/iPxiEmbeddedControllerIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "hardwaredb\\iPxiEmbeddedControllerIni";
}  // namespace

// The answer is false whenever the key cannot be read; the reader's error
// stays in the record, and the temperature read treats it as a failure.
void iPxiEmbeddedControllerIni::SupportsTempCRC(bool* out, tStatus& status) const {
  if (HoldsError(status)) return;
  uint32_t value = 0;
  GetUInt("Halvek", "SupportsTempCRC", &value, status);
  if (out != nullptr) *out = value != 0;
}

void iPxiEmbeddedControllerIni::GetCpuName(std::string& out, tStatus& status) const {
  GetString("Halvek", "CpuName", out, status);
}

void iPxiEmbeddedControllerIni::CopyList(const std::list<std::string>& list, std::list<std::string>& out,
                                         tStatus& status) {
  if (HoldsError(status) || &list == &out) return;
  try {
    std::list<std::string> copy(list);
    out.swap(copy);
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
