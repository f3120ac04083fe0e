// Helpers for the description record tests: files written into a temporary
// folder with the line ends of either system, and records loaded from them
// the way the database loads them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pxidrivertools/hardwaredb/iPxiDeviceIni.h"
#include "tests/inifile/IniTestFiles.h"

namespace qxtest {

class RecordTest : public testing::Test {
 protected:
  // Writes the text with Windows-style line ends when crlf is set.
  std::string Write(const std::string& text, bool crlf = true) {
    return WriteBytes(folder_, "d" + std::to_string(files_++) + ".ini", crlf ? WithLineEnds(text, "\r\n") : text);
  }

  // Loads as the database does: through the record interface, flags 0.
  template <typename tRecord>
  std::unique_ptr<tRecord> Load(const std::string& text, nQXHALVEK100::tStatus& status, bool crlf = true) {
    auto record = std::make_unique<tRecord>();
    nQXHALVEK100::nQxPxiDriverTools_1_0::iPxiDeviceIni& base = *record;
    base.Load(Write(text, crlf).c_str(), 0, status);
    return record;
  }

  TemporaryFolder folder_;
  int files_ = 0;
};

}  // namespace qxtest
