#include "tools/halvekmon/os/HostPlatform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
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

void PrepareStandardOutput() {
  // A reader that goes away, or a client of the exporter, ends a write, not
  // the process: the monitor then decides how to end.
  signal(SIGPIPE, SIG_IGN);
}

bool LocaleIsUtf8() {
  // Asks the C library, as other programs do, and leaves the process's own
  // locale as it was: the monitor's texts do not depend on it.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string kept = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  }
  std::setlocale(LC_CTYPE, kept.c_str());
  return utf8;
}

namespace {

int DescriptorOf(eStandardStream stream) { return stream == eStandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO; }

}  // namespace

eWriteResult WriteStandardStream(eStandardStream stream, const char* text, size_t size, std::string& reason) {
  const int descriptor = DescriptorOf(stream);
  while (size > 0) {
    const ssize_t written = write(descriptor, text, size);
    if (written >= 0) {
      text += written;
      size -= static_cast<size_t>(written);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A standard output that another program made non-blocking.
      pollfd ready = {descriptor, POLLOUT, 0};
      poll(&ready, 1, -1);
      continue;
    }
    if (errno == EPIPE) return eWriteResult::kReaderGone;
    reason = std::strerror(errno);
    return eWriteResult::kFailed;
  }
  return eWriteResult::kWritten;
}

bool StandardOutputReaderGone() {
  struct stat status = {};
  if (fstat(STDOUT_FILENO, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))) return false;
  pollfd ready = {STDOUT_FILENO, 0, 0};
  return poll(&ready, 1, 0) == 1 && (ready.revents & (POLLERR | POLLHUP)) != 0;
}

void EndForClosedOutput() {
  signal(SIGPIPE, SIG_DFL);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
  raise(SIGPIPE);
  _exit(128 + SIGPIPE);  // only if SIGPIPE could not end it
}

void EndAtOnce(int exitStatus) { _exit(exitStatus); }

namespace {

std::atomic<bool>* gInterrupted = nullptr;

// What an interrupt ends the process with, for EndOnInterrupt; set before
// the handler is, and read by it only.
int gEndDescriptor = STDERR_FILENO;
const char* gEndMessage = "";
int gEndStatus = 130;

extern "C" void OnInterruptSignal(int) {
  if (gInterrupted != nullptr) gInterrupted->store(true);
}

extern "C" void OnEndingSignal(int) {
  // Only async-signal-safe calls here: write and _exit.
  const ssize_t ignored = write(gEndDescriptor, gEndMessage, std::strlen(gEndMessage));
  (void)ignored;
  _exit(gEndStatus);
}

void HandleInterrupts(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

void CatchInterrupts(std::atomic<bool>& interrupted) {
  gInterrupted = &interrupted;
  HandleInterrupts(OnInterruptSignal);
}

void EndOnInterrupt(eStandardStream stream, const char* message, int exitStatus) {
  gEndDescriptor = DescriptorOf(stream);
  gEndMessage = message;
  gEndStatus = exitStatus;
  HandleInterrupts(OnEndingSignal);
}

bool ListenSocketsReuseAddress() { return true; }

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

std::optional<tRegistryFileName> RegistryFileName() {
  // As the library takes it: an empty variable is no variable.
  const char* named = std::getenv("QXHALVEK_REGISTRY");
  if (named != nullptr && named[0] != '\0') return tRegistryFileName{named, true};
  return tRegistryFileName{"/etc/qxhalvek/registry.reg", false};
}

std::string ResolveLinks(const std::string& path) {
  std::string resolved = path;
  // As many links as the kernel follows itself before it gives up.
  for (int link = 0; link < 40; ++link) {
    struct stat status = {};
    if (lstat(resolved.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return resolved;
    std::string target(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
    const ssize_t length = readlink(resolved.c_str(), &target[0], target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return resolved;
    target.resize(static_cast<size_t>(length));
    const size_t slash = resolved.rfind('/');
    resolved = target[0] == '/' || slash == std::string::npos ? target : resolved.substr(0, slash + 1) + target;
  }
  return resolved;
}

bool IsSpecialFile(const std::string& path) {
  struct stat status = {};
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

std::FILE* CreateNewFile(const std::string& path, std::string& reason) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  std::FILE* file = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
  if (file == nullptr) {
    reason = std::strerror(errno);
    if (descriptor >= 0) close(descriptor);
  }
  return file;
}

bool SyncFile(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

void TakeOwnerAndMode(std::FILE* file, const std::string& existing) {
  struct stat status = {};
  if (stat(existing.c_str(), &status) != 0) return;
  const int descriptor = fileno(file);
  // The owner first (a change of owner clears permission bits); the group
  // alone where the owner may not be given away; else the file stays the
  // process's own.
  if (fchown(descriptor, status.st_uid, status.st_gid) != 0) {
    const int groupOnly = fchown(descriptor, static_cast<uid_t>(-1), status.st_gid);
    (void)groupOnly;
  }
  const int moded = fchmod(descriptor, status.st_mode & 0777);
  (void)moded;
}

bool MoveFileOver(const std::string& from, const std::string& to, std::string& reason) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

}  // namespace halvekmon
