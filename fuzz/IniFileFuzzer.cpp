// The INI parser through the INI file object: a text of any bytes loaded with
// or without the case-sensitive option (by the parity of its size), then
// every typed reader on the first sections and keys the text names, and on
// names it does not have.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "pxidrivertools/inifile/cIniFile.h"

namespace {
using nQXHALVEK100::FreshStatus;
using nQXHALVEK100::tStatus;
using nQXHALVEK100::nQxPxiDriverTools_1_0::cIniFile;

void ReadEveryWay(const cIniFile& ini, const char* section, const char* key) {
  tStatus status = FreshStatus();
  ini.HasKey(section, key, status);
  std::string text;
  status = FreshStatus();
  ini.GetString(section, key, text, status);
  uint32_t unsignedValue = 0;
  status = FreshStatus();
  ini.GetHex(section, key, &unsignedValue, status);
  status = FreshStatus();
  ini.GetUInt(section, key, &unsignedValue, status);
  int32_t signedValue = 0;
  status = FreshStatus();
  ini.GetInt(section, key, &signedValue, status);
  std::list<int32_t> numbers;
  status = FreshStatus();
  ini.GetIntList(section, key, numbers, status);
  std::list<std::string> texts;
  status = FreshStatus();
  ini.GetStringList(section, key, texts, status);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = qxfuzz::AsText(data, size);
  qxfuzz::tNames names = qxfuzz::NamesIn(text, 3);
  names.sections.push_back("No Such Section");
  names.keys.push_back("NoSuchKey");
  const uint32_t flags = size % 2 == 0 ? 0u
                                       : nQXHALVEK100::nQxPxiDriverTools_1_0::kIniLoadOption0 |
                                             nQXHALVEK100::nQxPxiDriverTools_1_0::kIniLoadCaseSensitive;
  cIniFile ini;
  tStatus status = FreshStatus();
  ini.LoadText(text.data(), text.size(), flags, status);
  if (status.code < 0) return 0;
  for (const std::string& section : names.sections) {
    for (const std::string& key : names.keys) ReadEveryWay(ini, section.c_str(), key.c_str());
  }
  return 0;
}
