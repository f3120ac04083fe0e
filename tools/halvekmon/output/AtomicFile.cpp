#include "tools/halvekmon/output/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/halvekmon/os/HostPlatform.h"

namespace halvekmon {
namespace {

// Beside the file, so that the rename stays within one file system; a name
// that a collector reading "*.prom" passes over. One name for each file: a
// run killed while it wrote leaves it, and the next run removes it.
std::string TemporaryName(const std::string& path) { return path + ".halvekmon-new"; }

bool Finish(std::FILE* file, bool written, std::string& reason) {
  if (!written) reason = std::strerror(errno);
  const bool closed = std::fclose(file) == 0;
  if (written && !closed) reason = std::strerror(errno);
  return written && closed;
}

// A named pipe or a device: written into as a shell's redirection would.
bool WriteInto(const std::string& path, const std::string& text, std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
  return Finish(file, written, reason);
}

bool WriteNew(const std::string& temporary, const std::string& target, const std::string& text,
              std::string& reason) {
  std::remove(temporary.c_str());
  std::FILE* file = CreateNewFile(temporary, reason);
  if (file == nullptr) return false;
  TakeOwnerAndMode(file, target);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && SyncFile(file);
  return Finish(file, written, reason);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& reason) {
  // A link stays a link: the file it points to is the one replaced.
  const std::string target = ResolveLinks(path);
  if (IsSpecialFile(target)) return WriteInto(target, text, reason);
  const std::string temporary = TemporaryName(target);
  if (WriteNew(temporary, target, text, reason) && MoveFileOver(temporary, target, reason)) return true;
  std::remove(temporary.c_str());
  return false;
}

}  // namespace halvekmon
