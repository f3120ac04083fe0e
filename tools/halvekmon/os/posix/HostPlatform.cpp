#include "tools/halvekmon/os/HostPlatform.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

namespace {

std::atomic<bool>* gInterrupted = nullptr;

extern "C" void OnInterruptSignal(int) {
  if (gInterrupted != nullptr) gInterrupted->store(true);
}

}  // namespace

void CatchInterrupts(std::atomic<bool>& interrupted) {
  gInterrupted = &interrupted;
  struct sigaction action = {};
  action.sa_handler = OnInterruptSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A client that goes away while it is answered ends a write, not the process.
  signal(SIGPIPE, SIG_IGN);
}

bool ListenSocketsReuseAddress() { return true; }

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

bool SyncFile(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

bool MoveFileOver(const std::string& from, const std::string& to, std::string& reason) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

}  // namespace halvekmon
