// The exporter's web settings from its web configuration file, read again
// when the file or one that it names (a certificate renewed, say) changes,
// or when asked (SIGHUP). A new file that cannot be used leaves the
// settings in force, with a message that says why. Used on the network
// thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/halvekmon/exporter/WebSettings.h"

namespace halvekmon {

class tWebConfigWatch {
 public:
  // Plain HTTP, no auth, until a file is loaded.
  tWebConfigWatch();

  // The first reading of the file; false with `problem` when it cannot be
  // used.
  bool Load(const std::string& path, std::string& problem);

  // Reads the file again when a file has changed since the last attempt,
  // or when `forced`; says on standard error what came of it.
  void Recheck(bool forced);

  bool Watching() const { return !path_.empty(); }
  std::shared_ptr<const tWebSettings> Current() const { return current_; }

 private:
  struct tStamp {
    std::string path;
    bool exists = false;
    std::filesystem::file_time_type written;
    uintmax_t size = 0;
    bool operator==(const tStamp& other) const {
      return path == other.path && exists == other.exists && written == other.written && size == other.size;
    }
  };
  static std::vector<tStamp> StampsOf(const std::vector<std::string>& files);

  std::string path_;
  std::vector<tStamp> stamps_;
  std::shared_ptr<const tWebSettings> current_;
};

}  // namespace halvekmon
