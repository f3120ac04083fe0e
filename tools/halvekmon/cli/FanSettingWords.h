// The words of `--set RESOURCE fan FAN percent|setting VALUE`: which fan, and
// what a fan setting selects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvekmon {

// --set RESOURCE fan FAN percent|setting VALUE
struct tFanSetting {
  std::string resource;
  uint32_t fanNumber = 0;  // counted from 1 as the table shows it; 0: the fan is named
  std::string fanName;     // when fanNumber is 0
  bool percent = true;     // the speed setpoint in percent, else the fan setting
  uint32_t value = 0;
};

// A fan setting of a chassis management controller: how it drives the fan.
struct tFanMode {
  uint32_t value;
  const char* word;
  const char* meaning;
};

const std::vector<tFanMode>& FanModes();

// The word of a setting value ("auto"), or nothing for a value the monitor
// has no word for.
std::optional<std::string> FanModeWord(uint32_t value);

// "auto (0), setpoint (1) or full (2)"
std::string FanModeChoices();

// Parses the five words; returns what is wrong in plain words, or "".
std::string ParseFanSetting(const std::vector<std::string>& words, tFanSetting& setting);

// "Fan 2" or the name as given: how a message names the fan asked for.
std::string FanAsked(const tFanSetting& setting);

}  // namespace halvekmon
