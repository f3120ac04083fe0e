#include "tools/halvekmon/os/HostPlatform.h"

#include <dlfcn.h>
#include <unistd.h>

namespace halvekmon {

tHostLibrary LoadHostLibrary(const std::string& windowsName, std::string& reason) {
  std::string name = windowsName;
  const std::string dll = ".dll";
  if (name.size() > dll.size() && name.compare(name.size() - dll.size(), dll.size(), dll) == 0) {
    name.replace(name.size() - dll.size(), dll.size(), ".so");
  }
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    reason = error != nullptr ? error : "cannot load " + name;
  }
  return library;
}

tHostSymbol FindHostSymbol(tHostLibrary library, const char* name) {
  return reinterpret_cast<tHostSymbol>(dlsym(library, name));
}

void UnloadHostLibrary(tHostLibrary library) {
  if (library != nullptr) dlclose(library);
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool TerminalRedrawsInPlace() { return StandardOutputIsTerminal(); }

void PrepareStandardOutput() {}

}  // namespace halvekmon
