#include "pxidrivertools/hardwaredb/iPxiVexoIni.h"

#include <cstdio>

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {
constexpr char kThisSourceFile[] = "hardwaredb\\iPxiVexoIni";
}  // namespace

iPxiVexoIni::~iPxiVexoIni() { DestroyFunctionNodes(); }

void iPxiVexoIni::DestroyFunctionNodes() {
  for (cVexoComponentNode* node : functionNodes_) DeleteObject(node);
  functionNodes_.clear();
}

void iPxiVexoIni::GetFunctionList(std::list<cVexoComponentNode*>& out, tStatus& status) const {
  if (HoldsError(status) || &out == &functionNodes_) return;
  try {
    std::list<cVexoComponentNode*> copy(functionNodes_);
    out.swap(copy);
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

void iPxiVexoIni::GetPossibleLinkTypes(std::list<std::string>& out, tStatus& status) const {
  if (HoldsError(status) || &out == &possibleLinkTypes_) return;
  try {
    std::list<std::string> copy(possibleLinkTypes_);
    out.swap(copy);
  } catch (...) {
    QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
  }
}

bool iPxiVexoIni::SupportsHalvek() const { return false; }

// All top-level nodes of the record share one budget, so the whole tree stays
// within what a PCI hierarchy can hold.
void iPxiVexoIni::ReadFunctionList(const char* section, tStatus& status) {
  if (HoldsError(status)) return;
  std::list<int32_t> functions;
  GetIntList(section, "FunctionList", functions, status);
  if (HoldsError(status)) return;
  tVexoNodeBudget budget;
  for (const int32_t function : functions) {
    char name[32];
    std::snprintf(name, sizeof name, "Function%d", static_cast<int>(function));
    auto* node = NewObjectWithStatusNoArgs<cVexoComponentNode>(status);
    if (node == nullptr) return;
    try {
      node->ParseNode(*this, name, 0, static_cast<uint16_t>(function), budget, status);
      if (!HoldsError(status)) functionNodes_.push_back(node);
    } catch (...) {
      QX_RECORD(status, QXHALVEK_ERROR_OUT_OF_MEMORY);
    }
    if (HoldsError(status)) {
      DeleteObject(node);
      return;
    }
  }
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
