#include "tools/halvekmon/cli/FanSettingWords.h"

#include <cstdlib>

namespace halvekmon {
namespace {

constexpr uint32_t kMostPercent = 100;

bool ParseWhole(const std::string& text, uint32_t& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10) return false;
  const unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
  if (parsed > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

std::string ParseFan(const std::string& word, tFanSetting& setting) {
  if (word.empty()) return "--set: name the fan by its number (1, 2, ...) or its name";
  uint32_t number = 0;
  if (!ParseWhole(word, number)) {
    setting.fanName = word;
    return "";
  }
  if (number == 0) return "--set: fans are counted from 1, as the table shows them";
  setting.fanNumber = number;
  return "";
}

std::string ParsePercent(const std::string& word, tFanSetting& setting) {
  if (!ParseWhole(word, setting.value) || setting.value > kMostPercent) {
    return "--set: percent must be a whole number from 0 to 100, got '" + word + "'";
  }
  return "";
}

std::string ParseMode(const std::string& word, tFanSetting& setting) {
  for (const tFanMode& mode : FanModes()) {
    if (word == mode.word || word == std::to_string(mode.value)) {
      setting.value = mode.value;
      return "";
    }
  }
  return "--set: setting must be " + FanModeChoices() + ", got '" + word + "'";
}

}  // namespace

const std::vector<tFanMode>& FanModes() {
  static const std::vector<tFanMode> modes = {
      {0, "auto", "the chassis management controller regulates the fan from the chassis temperatures"},
      {1, "setpoint", "the fan runs at its speed setpoint (what 'percent' writes)"},
      {2, "full", "the fan runs at full speed"},
  };
  return modes;
}

std::optional<std::string> FanModeWord(uint32_t value) {
  for (const tFanMode& mode : FanModes()) {
    if (mode.value == value) return std::string(mode.word);
  }
  return std::nullopt;
}

std::string FanModeChoices() {
  std::string text;
  const std::vector<tFanMode>& modes = FanModes();
  for (size_t i = 0; i < modes.size(); ++i) {
    if (i > 0) text += i + 1 == modes.size() ? " or " : ", ";
    text += std::string(modes[i].word) + " (" + std::to_string(modes[i].value) + ")";
  }
  return text;
}

std::string ParseFanSetting(const std::vector<std::string>& words, tFanSetting& setting) {
  if (words.size() != 5) return "--set takes five words: RESOURCE fan FAN percent|setting VALUE";
  setting.resource = words[0];
  if (setting.resource.empty()) return "--set: the resource name is empty";
  if (words[1] != "fan") return "--set: expected 'fan' after the resource, got '" + words[1] + "'";
  if (std::string problem = ParseFan(words[2], setting); !problem.empty()) return problem;
  if (words[3] == "percent") {
    setting.percent = true;
    return ParsePercent(words[4], setting);
  }
  if (words[3] == "setting") {
    setting.percent = false;
    return ParseMode(words[4], setting);
  }
  return "--set: expected 'percent' or 'setting' after the fan, got '" + words[3] + "'";
}

std::string FanAsked(const tFanSetting& setting) {
  return setting.fanNumber != 0 ? "fan " + std::to_string(setting.fanNumber) : "fan '" + setting.fanName + "'";
}

}  // namespace halvekmon
