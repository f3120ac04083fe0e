#include "tools/halvekmon/output/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/halvekmon/os/HostPlatform.h"

namespace halvekmon {
namespace {

// Beside the file, so that the rename stays within one file system; a name
// that a collector reading "*.prom" passes over.
std::string TemporaryName(const std::string& path) {
  return path + "." + std::to_string(ProcessId()) + ".tmp";
}

bool WriteAll(const std::string& path, const std::string& text, std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && SyncFile(file);
  if (!written) reason = std::strerror(errno);
  const bool closed = std::fclose(file) == 0;
  if (written && !closed) reason = std::strerror(errno);
  return written && closed;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& reason) {
  const std::string temporary = TemporaryName(path);
  if (WriteAll(temporary, text, reason) && MoveFileOver(temporary, path, reason)) return true;
  std::remove(temporary.c_str());
  return false;
}

}  // namespace halvekmon
