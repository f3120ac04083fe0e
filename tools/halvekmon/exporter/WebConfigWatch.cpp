/*
 * Keeps the web settings in force and replaces them when their files change. Load reads them first
 * and reports failure to its caller; Recheck later compares the stamps of the files from the last
 * load and reads again only if they differ or it is forced. A failed reload leaves current_ alone,
 * so it is never null.
 */
#include "tools/halvekmon/exporter/WebConfigWatch.h"

#include <iostream>
#include <system_error>

namespace halvekmon {

tWebConfigWatch::tWebConfigWatch() : current_(std::make_shared<const tWebSettings>()) {}

bool tWebConfigWatch::Load(const std::string& path, std::string& problem) {
  path_ = path;
  const tWebSettingsLoad load = LoadWebSettings(path);
  stamps_ = StampsOf(load.files);
  if (!load.settings) {
    problem = "web configuration " + path + ": " + load.problem;
    return false;
  }
  current_ = load.settings;
  std::cerr << "halvekmon: web configuration " << path << ": " << current_->summary << std::endl;
  return true;
}

void tWebConfigWatch::Recheck(bool forced) {
  if (!Watching()) return;
  std::vector<std::string> files;
  for (const tStamp& stamp : stamps_) files.push_back(stamp.path);
  if (!forced && StampsOf(files) == stamps_) return;
  const tWebSettingsLoad load = LoadWebSettings(path_);
  // Renewed even when the load failed, so that a faulty file is reported once and not at each
  // recheck, until it changes again.
  stamps_ = StampsOf(load.files);
  if (!load.settings) {
    std::cerr << "halvekmon: web configuration " << path_ << ": " << load.problem << "; the settings before stay in force ("
              << current_->summary << ")" << std::endl;
    return;
  }
  current_ = load.settings;
  std::cerr << "halvekmon: web configuration " << path_ << " read again: " << current_->summary << std::endl;
}

std::vector<tWebConfigWatch::tStamp> tWebConfigWatch::StampsOf(const std::vector<std::string>& files) {
  std::vector<tStamp> stamps;
  for (const std::string& file : files) {
    tStamp stamp;
    stamp.path = file;
    std::error_code error;
    // The error_code forms do not throw, so a missing file just gets a stamp with `exists` false.
    stamp.written = std::filesystem::last_write_time(file, error);
    stamp.exists = !error;
    if (stamp.exists) stamp.size = std::filesystem::file_size(file, error);
    stamps.push_back(stamp);
  }
  return stamps;
}

}  // namespace halvekmon
