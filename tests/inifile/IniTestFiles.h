// Small helpers for the INI tests: description files written byte for byte
// into a temporary folder, under names that may hold any UTF-8 text.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "pxidrivertools/StringUtil.h"
#include "tests/support/TestEnvironment.h"

namespace qxtest {

// Writes the bytes exactly as given (no line-end translation); the name is
// UTF-8 on every system.
inline std::string WriteBytes(const TemporaryFolder& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder.File(name);
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline std::wstring Wide(const std::string& utf8) {
  nQXHALVEK100::tStatus status = nQXHALVEK100::FreshStatus();
  std::wstring wide;
  nQXHALVEK100::nQxPxiDriverTools_1_0::ToWide(utf8.c_str(), wide, nQXHALVEK100::nQxPxiDriverTools_1_0::kCodePageUtf8,
                                               status);
  if (status.code != 0) throw std::runtime_error("cannot convert " + utf8);
  return wide;
}

// The same text with the line ends of one system: every "\n" becomes eol.
inline std::string WithLineEnds(const std::string& text, const std::string& eol) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace qxtest
