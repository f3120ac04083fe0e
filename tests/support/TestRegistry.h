// A registry for the test programs: a .reg file (regedit's export format)
// becomes the library's HKEY_LOCAL_MACHINE. Programs that use it are added
// with the REGISTRY option of qxhalvek_add_test_program, so that on Windows
// no two of them change the shared Wine prefix's registry at once.
#pragma once

#include <string>

namespace qxtest {

// The keys below HKEY_LOCAL_MACHINE that registry fixtures may use; each
// UseRegistry removes them (and their 32-bit view) first on Windows.
extern const char* const kRegistryFixtureRoots[];

// On POSIX points QXHALVEK_REGISTRY at the file. On Windows removes the
// fixture roots from the registry and imports the file with reg.exe; throws
// std::runtime_error when the import fails.
void UseRegistry(const std::string& regFile);

// Writes "Windows Registry Editor Version 5.00" and body (CRLF line ends) to
// path and uses it.
void UseRegistryText(const std::string& path, const std::string& body);

// A path in the system's own form, with "\" between its parts, as the library
// composes the paths it lists and opens.
std::string SystemPath(const std::string& path);

// A path in the system's own form for a registry text value: "\" between the
// parts (as the library composes its paths) and every "\" doubled for the
// .reg syntax. A trailing "\" is added.
std::string RegistryFolderText(const std::string& folder);

// The resource manager's key as the library reads it (through the 32-bit
// registry view), naming descriptionFolder as its "Path": a body for
// UseRegistryText.
std::string ResourceManagerKeyText(const std::string& descriptionFolder);

}  // namespace qxtest
