// The interface of the records that carry a tree of PCI functions: the PXI
// remote controllers and the upstream link cards.
#pragma once

#include <list>
#include <string>

#include "pxidrivertools/hardwaredb/cVexoComponentNode.h"
#include "pxidrivertools/hardwaredb/iPxiDeviceIni.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

class iPxiVexoIni : public iPxiDeviceIni {
 public:
  // Destroys every node of the function list.
  ~iPxiVexoIni() override;

  // Replaces out with the top-level function nodes (borrowed: the record owns
  // them for as long as it lives).
  virtual void GetFunctionList(std::list<cVexoComponentNode*>& out, tStatus& status) const;
  // Replaces out with a copy of the possible link types.
  virtual void GetPossibleLinkTypes(std::list<std::string>& out, tStatus& status) const;

  // Neither kind is monitored by this library.
  bool SupportsHalvek() const override;

 protected:
  iPxiVexoIni() = default;

  // Reads FunctionList of the section and one top-level node per listed
  // number n from section "Function<n>".
  void ReadFunctionList(const char* section, tStatus& status);
  void DestroyFunctionNodes();

  std::list<cVexoComponentNode*> functionNodes_;
  std::list<std::string> possibleLinkTypes_;
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
