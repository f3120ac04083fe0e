// The registry as the library finds it on this system. On Linux it is a file
// in regedit's export format, named by QXHALVEK_REGISTRY (default
// /etc/qxhalvek/registry.reg); the library takes a file it cannot read, or
// one that is no export, for an empty registry and then only says that a
// key is missing. The monitor names the file, and what is wrong with it.
#pragma once

#include <optional>
#include <string>

namespace halvekmon {

// The first line of a registry export, in either of regedit's forms.
inline constexpr char kRegistryExportVersion5[] = "Windows Registry Editor Version 5.00";
inline constexpr char kRegistryExportVersion4[] = "REGEDIT4";

// The largest file the library reads, registry export or hardware
// description; it takes a larger one for one it cannot read.
constexpr unsigned long long kLargestFileTheLibraryReads = 8ull << 20;

// What is wrong with the registry export at `path`, in words ("does not
// exist", "is empty", ...); empty when it is an export.
std::string RegistryExportProblem(const std::string& path);

// For a failure that says a registry key or value is missing: the file the
// library read and what is wrong with it ("the registry file /x.reg (from
// QXHALVEK_REGISTRY) does not exist", or "... lacks it" for a good export).
// Empty on Windows, whose registry is the system's own.
std::string RegistryFileExplanation();

// POSIX only (os/posix/RegistryExport.cpp): the text (REG_SZ) value `value`
// of the key `key` below HKEY_LOCAL_MACHINE (for example
// SOFTWARE\WOW6432Node\Quovix\QX-KESTRA\CurrentVersion) in the registry
// export at `path`, as the
// library reads it: key and value names in any letter case, a later line
// replacing an earlier one, "[-key]" and "value"=- deleting. Nothing when
// the file is no export, or the key or a text value of that name is missing.
std::optional<std::string> RegistryExportText(const std::string& path, const std::string& key,
                                              const std::string& value);

}  // namespace halvekmon
