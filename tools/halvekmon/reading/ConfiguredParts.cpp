#include "tools/halvekmon/reading/ConfiguredParts.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "cfgapi/CfgApiInterface.h"
#include "qxhalvek.h"
#include "tools/halvekmon/os/DescriptionFolders.h"
#include "tools/halvekmon/os/HostPlatform.h"
#include "tools/halvekmon/reading/ResourceNames.h"

namespace halvekmon {
namespace {

namespace nCfg = nQXHALVEK100::nCfgApi;

// A library that keeps asking for a bigger buffer is given up on after this
// many rounds. Each round asks again with the count or size the library
// reported last, even one no larger than before: a library may report a
// short buffer once and then answer in full.
constexpr int kMostBufferRounds = 8;

class tConfigurationLibrary {
 public:
  explicit tConfigurationLibrary(tConfiguredParts& out) : out_(out) {}
  ~tConfigurationLibrary() {
    if (started_) finalize_(session_);
    UnloadHostLibrary(library_);
  }
  tConfigurationLibrary(const tConfigurationLibrary&) = delete;
  tConfigurationLibrary& operator=(const tConfigurationLibrary&) = delete;

  bool Start() {
    std::string reason;
    library_ = LoadHostLibrary("qxpxicfgapi.dll", reason);
    if (library_ == nullptr) return Fail(QXHALVEK_ERROR_INVALID_PARAMETER, reason);
    if (!Resolve("QxPxiCfgApi_Initialize", initialize_) || !Resolve("QxPxiCfgApi_Finalize", finalize_) ||
        !Resolve("QxPxiCfgApi_GetComponentList", getComponentList_) ||
        !Resolve("QxPxiCfgApi_GetAttribute", getAttribute_) ||
        !Resolve("QxPxiCfgApi_GetLastStatus", getLastStatus_) || !Resolve("QxPxiCfgApi_ClearStatus", clearStatus_)) {
      return false;
    }
    const int32_t result = initialize_(&session_);
    if (result != 0) return Fail(LibraryCode(result), "the PXI configuration library did not start");
    started_ = true;
    return true;
  }

  void AppendResourceNames(uint32_t kind, std::vector<tConfiguredPart>& parts) {
    std::vector<uint64_t> components;
    if (!ListComponents(kind, components)) return;
    for (const uint64_t component : components) {
      std::string name;
      if (ReadResourceName(component, name)) parts.push_back({name, kind});
    }
  }

  // The vendor and model of the component of `kind` that `matches` its
  // resource name; false when there is none or they cannot be read.
  template <typename tMatches>
  bool FindIdentity(uint32_t kind, tMatches matches, std::string& vendor, std::string& model) {
    std::vector<uint64_t> components;
    if (!ListComponents(kind, components)) return false;
    for (const uint64_t component : components) {
      std::string name;
      if (!ReadResourceName(component, name) || !matches(name)) continue;
      return ReadString(component, nCfg::kAttributeVendor, vendor) == 0 &&
             ReadString(component, nCfg::kAttributeModel, model) == 0;
    }
    return false;
  }

 private:
  template <typename tFunction>
  bool Resolve(const char* name, tFunction& slot) {
    slot = reinterpret_cast<tFunction>(FindHostSymbol(library_, name));
    if (slot == nullptr) return Fail(QXHALVEK_ERROR_INVALID_PARAMETER, std::string("qxpxicfgapi lacks ") + name);
    return true;
  }

  bool Fail(int32_t code, const std::string& reason) {
    if (out_.code == 0) {
      out_.code = code;
      out_.reason = reason;
    }
    return false;
  }

  // The code the library stored for its last failure, or the call's result
  // when it stored none; the stored status is cleared for the next call.
  int32_t LibraryCode(int32_t result) {
    nCfg::tCfgApiStatus stored{};
    if (getLastStatus_(session_, &stored) == 0 && stored.code != 0) result = stored.code;
    clearStatus_(session_);
    return result;
  }

  bool ListComponents(uint32_t kind, std::vector<uint64_t>& components) {
    uint32_t count = 16;
    for (int round = 0; round < kMostBufferRounds; ++round) {
      components.assign(count > 0 ? count : 1, 0);
      uint32_t available = count;
      const int32_t result = getComponentList_(session_, kind, components.data(), &available);
      if (result == nCfg::kBufferTooSmall) {
        clearStatus_(session_);
        count = available;
        continue;
      }
      if (result != 0) {
        return Fail(LibraryCode(result), "the configured parts of kind " + std::to_string(kind) + " cannot be listed");
      }
      components.resize(std::min(available, count));
      return true;
    }
    return Fail(nCfg::kBufferTooSmall, "the PXI configuration library keeps asking for a bigger list");
  }

  // A string attribute of a component: 0, or the library's code.
  int32_t ReadString(uint64_t component, uint32_t attribute, std::string& text) {
    std::vector<char> buffer(256, '\0');
    for (int round = 0; round < kMostBufferRounds; ++round) {
      uint32_t size = static_cast<uint32_t>(buffer.size());
      const int32_t result = getAttribute_(session_, component, attribute, buffer.data(), &size);
      if (result == nCfg::kBufferTooSmall) {
        clearStatus_(session_);
        buffer.assign(size > 0 ? size : 1, '\0');
        continue;
      }
      if (result != 0) return LibraryCode(result);
      const void* end = std::memchr(buffer.data(), '\0', buffer.size());
      text.assign(buffer.data(), end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - buffer.data())
                                                 : buffer.size());
      return 0;
    }
    return nCfg::kBufferTooSmall;
  }

  bool ReadResourceName(uint64_t component, std::string& name) {
    const int32_t code = ReadString(component, nCfg::kAttributeResourceName, name);
    if (code == nCfg::kBufferTooSmall) {
      return Fail(code, "the PXI configuration library keeps asking for a bigger buffer");
    }
    if (code != 0) return Fail(code, "a configured part's resource name cannot be read");
    return !name.empty();
  }

  tConfiguredParts& out_;
  tHostLibrary library_ = nullptr;
  bool started_ = false;
  uint64_t session_ = 0;
  nCfg::tInitialize initialize_ = nullptr;
  nCfg::tFinalize finalize_ = nullptr;
  nCfg::tGetComponentList getComponentList_ = nullptr;
  nCfg::tGetAttribute getAttribute_ = nullptr;
  nCfg::tGetLastStatus getLastStatus_ = nullptr;
  nCfg::tClearStatus clearStatus_ = nullptr;
};

// Where a part's vendor and model are looked for, in this order, and the
// description folders the library lists for that kind of part; a module
// has none.
struct tIdentitySearch {
  uint32_t kind;
  std::optional<eDescribedPart> described;
};

const tIdentitySearch kIdentitySearches[] = {
    {nCfg::kKindChassis, eDescribedPart::kChassis},
    {nCfg::kKindPeripheralModule, std::nullopt},
    {nCfg::kKindController, eDescribedPart::kController},
};

constexpr char kCountsAsNone[] = "a description file that cannot be read counts as none";

// A folder of thousands of files must not make the message huge.
constexpr size_t kMostNamedFiles = 3;

// The description files of that kind of part that the library could not
// read, each with what is wrong with it; empty when there are none.
std::string UnreadableFilesText(eDescribedPart part) {
  const tUnreadableFiles found = FindUnreadableDescriptions(DescriptionFolders(part), kMostNamedFiles);
  std::string text;
  for (const tUnreadableFile& file : found.named) {
    text += (text.empty() ? "" : "; ") + ("the description file " + file.path) + " cannot be read (" + file.problem +
            ")";
  }
  if (found.more > 0) {
    text += "; and " + std::to_string(found.more) + " more description file" + (found.more == 1 ? "" : "s") +
            " cannot be read";
  }
  return text;
}

}  // namespace

std::string MissingDescriptionDetail(const std::string& resourceName) {
  tConfiguredParts ignored;
  tConfigurationLibrary library(ignored);
  if (!library.Start()) return "";
  const bool localController = SameName(resourceName, "LOCALHOST");
  const auto matches = [&](const std::string& name) { return localController || SameName(name, resourceName); };
  std::string vendor;
  std::string model;
  for (const tIdentitySearch& search : kIdentitySearches) {
    if (localController && search.kind != nCfg::kKindController) continue;
    if (!library.FindIdentity(search.kind, matches, vendor, model)) continue;
    const std::string files = search.described ? UnreadableFilesText(*search.described) : "";
    return "vendor " + vendor + ", model " + model + "; " + (files.empty() ? kCountsAsNone : files);
  }
  return "";
}

tConfiguredParts ListConfiguredParts(bool controllers) {
  tConfiguredParts parts;
  tConfigurationLibrary library(parts);
  if (library.Start()) {
    library.AppendResourceNames(nCfg::kKindChassis, parts.parts);
    library.AppendResourceNames(nCfg::kKindPeripheralModule, parts.parts);
    if (controllers) library.AppendResourceNames(nCfg::kKindController, parts.parts);
  }
  return parts;
}

}  // namespace halvekmon
