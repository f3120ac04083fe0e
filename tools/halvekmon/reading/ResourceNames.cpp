/*
 * Decides whether a name the user typed is to be opened over the network, and puts a failed open
 * into words. ImpliedOpenOptions works out the options for an open; after a failure
 * ExplainOpenFailure fills the part's openSource or openProblem, and DescribeOpenFailure then
 * turns these into the text. The first two share a tResourceCatalog, which keeps one listing of
 * the configuration for all their questions.
 */
#include "tools/halvekmon/reading/ResourceNames.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "qxhalvek.h"
#include "tools/halvekmon/reading/Assessment.h"
#include "tools/halvekmon/reading/PartKind.h"
#include "tools/halvekmon/os/RegistryFile.h"
#include "tools/halvekmon/output/StatusText.h"

namespace halvekmon {
namespace {

constexpr char kLocalController[] = "LOCALHOST";
constexpr char kNotConfigured[] = "no such resource in the PXI configuration";

std::vector<std::string> Split(const std::string& text, char separator) {
  // Starting with one empty part gives one part more than there are separators: "a..b" yields "a",
  // "" and "b", and the address checks below reject the empty one.
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

bool IsIpv4(const std::string& name) {
  const std::vector<std::string> parts = Split(name, '.');
  if (parts.size() != 4) return false;
  return std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
    return !part.empty() && part.size() <= 3 && part.find_first_not_of("0123456789") == std::string::npos &&
           std::atoi(part.c_str()) <= 255;
  });
}

bool IsIpv6(const std::string& name) {
  return std::count(name.begin(), name.end(), ':') >= 2 &&
         name.find_first_not_of("0123456789abcdefABCDEF:.") == std::string::npos;
}

bool IsHostName(const std::string& name) {
  const std::vector<std::string> labels = Split(name, '.');
  if (labels.size() < 2) return false;
  const bool wellFormed = std::all_of(labels.begin(), labels.end(), [](const std::string& label) {
    return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
           std::all_of(label.begin(), label.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
  });
  // A last label of digits only is a mistyped IPv4 address, not a host.
  return wellFormed && labels.back().find_first_not_of("0123456789") != std::string::npos;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  // Sizes are compared first because this form of std::equal reads as many characters of `b` as
  // `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

bool IsNetworkAddress(const std::string& name) { return IsIpv4(name) || IsIpv6(name) || IsHostName(name); }

void tResourceCatalog::Seed(const tConfiguredParts& listed) {
  // A failed listing is not taken, so KindOf still makes its own.
  if (listed.code == 0) parts_ = listed;
}

std::optional<uint32_t> tResourceCatalog::KindOf(const std::string& name) {
  if (!parts_) parts_ = ListConfiguredParts(/*controllers=*/true);
  for (const tConfiguredPart& part : parts_->parts) {
    if (SameName(part.resourceName, name)) return part.kind;
  }
  // A name that was found counts even in an incomplete listing, but a miss proves nothing unless
  // the listing succeeded.
  if (parts_->code != 0) return std::nullopt;
  return 0u;
}

uint32_t ImpliedOpenOptions(const std::string& name, uint32_t openOptions, tResourceCatalog& catalog) {
  if ((openOptions & QXHALVEK_OPEN_ALLOW_NETWORK) != 0 || !IsNetworkAddress(name)) return openOptions;
  // When the configuration cannot be listed, KindOf returns nothing, which does not equal 0, so
  // the options stay as they were.
  return catalog.KindOf(name) == 0u ? openOptions | QXHALVEK_OPEN_ALLOW_NETWORK : openOptions;
}

namespace {

// What the library leaves unsaid: which registry file it read, and which
// vendor and model it found no description for.
void ExplainMissingFiles(tPart& part) {
  std::string detail;
  if (part.openCode == QXHALVEK_ERROR_RESOURCE_MANAGER_KEY || part.openCode == QXHALVEK_ERROR_RESOURCE_MANAGER_PATH) {
    detail = RegistryFileExplanation();
  } else if (part.openCode == QXHALVEK_ERROR_NO_DESCRIPTION) {
    detail = MissingDescriptionDetail(part.resource);
  }
  if (!detail.empty()) part.openProblem = DescribeStatus(part.openCode) + ": " + detail;
}

}  // namespace

void ExplainOpenFailure(tPart& part, tResourceCatalog& catalog) {
  // The openCode of a lost part comes from a read, not from the open, so it is not explained here.
  if (part.opened || !part.answered || part.lost) return;
  const bool network = (part.openOptions & QXHALVEK_OPEN_ALLOW_NETWORK) != 0;
  const bool localController = SameName(part.resource, kLocalController);
  // A code without a text of its own is explained by where it may come from; a kind that cannot be
  // told counts as 0.
  if (qxhalvek_status_text(part.openCode) == nullptr) {
    const std::optional<uint32_t> kind = localController ? std::optional<uint32_t>(0u) : catalog.KindOf(part.resource);
    part.openSource = OpenSource(kind.value_or(0), network, localController);
    return;
  }
  if (part.named && !network && !localController && IsUnclaimed(part.openCode) &&
      catalog.KindOf(part.resource) == 0u) {
    part.openProblem = kNotConfigured;
  }
  // Runs last, so a detail about files replaces the text set above.
  ExplainMissingFiles(part);
}

std::string DescribeOpenFailure(const tPart& part) {
  return part.openProblem.empty() ? DescribeStatus(part.openCode, part.openSource.empty() ? nullptr : part.openSource.c_str()) : part.openProblem;
}

}  // namespace halvekmon
