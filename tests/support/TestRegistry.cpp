#include "tests/support/TestRegistry.h"

#include <stdexcept>
#include <vector>

#include "tests/support/TestEnvironment.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qxtest {

const char* const kRegistryFixtureRoots[] = {"SOFTWARE\\Quovix", "SOFTWARE\\PXISA", "SOFTWARE\\QxHalvekTest", nullptr};

#ifdef _WIN32
namespace {

void DeleteTree(const std::string& key) {
  const LSTATUS result = RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
  if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
    throw std::runtime_error("cannot remove registry key " + key + ": " + std::to_string(result));
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

// The fixture files live on the Unix side; Wine's Z: drive reaches them.
std::string WindowsPath(const std::string& path) {
  std::string converted = (!path.empty() && path[0] == '/') ? "Z:" + path : path;
  for (char& c : converted) {
    if (c == '/') c = '\\';
  }
  return converted;
}

void RunRegImport(const std::string& regFile) {
  std::string command = "reg.exe import \"" + WindowsPath(regFile) + "\"";
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    throw std::runtime_error("cannot start " + command);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (exitCode != 0) throw std::runtime_error(command + " failed with " + std::to_string(exitCode));
}

}  // namespace

void UseRegistry(const std::string& regFile) {
  for (const char* const* root = kRegistryFixtureRoots; *root != nullptr; ++root) {
    const std::string key(*root);
    DeleteTree(key);
    DeleteTree("SOFTWARE\\WOW6432Node\\" + key.substr(sizeof "SOFTWARE\\" - 1));
  }
  RunRegImport(regFile);
}
#else
void UseRegistry(const std::string& regFile) { SetEnvironment("QXHALVEK_REGISTRY", regFile); }
#endif

void UseRegistryText(const std::string& path, const std::string& body) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
  for (char c : body) {
    if (c == '\n') text += '\r';
    text += c;
  }
  WriteTextFile(path, text);
  UseRegistry(path);
}

std::string SystemPath(const std::string& path) {
  std::string converted = path;
  for (char& c : converted) {
    if (c == '/') c = '\\';
  }
  return converted;
}

std::string RegistryFolderText(const std::string& folder) {
  std::string text;
  for (char c : folder) text += (c == '/' || c == '\\') ? "\\\\" : std::string(1, c);
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\\\\") != 0) text += "\\\\";
  return text;
}

std::string ResourceManagerKeyText(const std::string& descriptionFolder) {
  return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quovix\\QX-KESTRA\\CurrentVersion]\n"
         "\"Path\"=\"" +
         RegistryFolderText(descriptionFolder) + "\"\n";
}

}  // namespace qxtest
