#include "sim/qxsmbus/SmBusLog.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace qxsim {
namespace smbus {
namespace {

struct tLog {
  std::mutex mutex;
  std::deque<std::string> lines;
};

tLog& Log() {
  static tLog* log = new tLog();  // never destroyed: calls may come during exit
  return *log;
}
}  // namespace

void AppendLog(const std::string& line) {
  tLog& log = Log();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.lines.push_back(line);
  while (log.lines.size() > kLogCapacity) log.lines.pop_front();
}

std::string LogText() {
  tLog& log = Log();
  std::lock_guard<std::mutex> lock(log.mutex);
  std::string text;
  for (const std::string& line : log.lines) {
    text += line;
    text += '\n';
  }
  return text;
}

void ClearLog() {
  tLog& log = Log();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.lines.clear();
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

}  // namespace smbus
}  // namespace qxsim
