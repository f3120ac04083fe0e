#include "tests/support/TestEnvironment.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qxtest {
namespace fs = std::filesystem;

void SetEnvironment(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
  SetEnvironmentVariableA(name.c_str(), value.c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

std::string FixturePath(const std::string& relative) { return std::string(QXHALVEK_FIXTURES_DIR) + "/" + relative; }

std::string BinPath(const std::string& relative) { return std::string(QXHALVEK_BIN_DIR) + "/" + relative; }

void WriteTextFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << content;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ReplaceTextFile(const std::string& path, const std::string& content) {
  const std::string written = path + ".new";
  WriteTextFile(written, content);
  // On Windows a reader that has the file open keeps it from being replaced
  // for that moment.
  std::error_code error;
  for (int attempt = 0; attempt < 500; ++attempt) {
    fs::rename(written, path, error);
    if (!error) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("cannot replace " + path + ": " + error.message());
}

TemporaryFolder::TemporaryFolder() {
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  const unsigned long process = GetCurrentProcessId();
#else
  const unsigned long process = static_cast<unsigned long>(getpid());
#endif
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path base = fs::temp_directory_path();
  path_ = (base / ("qxhalvek-test-" + std::to_string(process) + "-" + std::to_string(stamp) + "-" +
                   std::to_string(counter++)))
              .generic_string();
  fs::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

SimulatedSystem::SimulatedSystem(const std::string& modelJson) { Replace(modelJson); }

void SimulatedSystem::Replace(const std::string& modelJson) {
  modelPath_ = folder_.File("system-" + std::to_string(generation_++) + ".json");
  WriteTextFile(modelPath_, modelJson);
  SetEnvironment("QXSIM_SYSTEM", modelPath_);
}

}  // namespace qxtest
