// --watch: the monitor reads again and again until it is interrupted, and a
// reading that changes in the meantime shows in the next refresh.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
extern char** environ;
#endif

namespace qxtest {
namespace {

#ifndef _WIN32
using nlohmann::json;

// The monitor with its standard output on a pipe that the test reads line by
// line, as a script reading its refreshes would.
class tWatchedMonitor {
 public:
  explicit tWatchedMonitor(std::vector<std::string> arguments) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("no pipe");
    std::vector<std::string> words = {BinPath("halvekmon")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    const int spawned = posix_spawn(&child_, words[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    output_ = ends[0];
    if (spawned != 0) throw std::runtime_error("cannot start " + words[0]);
  }

  ~tWatchedMonitor() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      Wait();
    }
    close(output_);
  }

  // The next whole line, or false at the end of the output.
  bool NextLine(std::string& line) {
    for (;;) {
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return true;
      }
      char buffer[4096];
      const ssize_t got = read(output_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      pending_.append(buffer, static_cast<size_t>(got));
    }
  }

  void Interrupt() { kill(child_, SIGINT); }

  int Wait() {
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t child_ = -1;
  int output_ = -1;
  std::string pending_;
};

std::string SteadyModelText() {
  std::ifstream in(FixturePath("halvekmon/steady-system.json"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

double IntakeTemperature(const std::string& line) {
  const json document = json::parse(line);
  for (const json& reading : document.at("parts").at(0).at("readings")) {
    if (reading.at("name") == "Intake") return reading.at("value").get<double>();
  }
  throw std::runtime_error("no intake reading in " + line);
}
#endif

TEST(HalvekmonWatch, RefreshesUntilInterruptedAndShowsChangedReadings) {
#ifdef _WIN32
  GTEST_SKIP() << "interrupting a child process is a console matter on Windows";
#else
  json model = json::parse(SteadyModelText(), nullptr, true, true);
  SimulatedSystem system(model.dump());
  tWatchedMonitor monitor({"--network", "10.1.2.3", "--format", "json", "--watch", "0.1"});
  std::string line;
  ASSERT_TRUE(monitor.NextLine(line));
  EXPECT_DOUBLE_EQ(IntakeTemperature(line), 31.0);

  // The same file, changed in place (and in size), as a person editing it.
  model["cmc"][0]["attributes"]["0x40100002"][0] = 36.25;
  ReplaceTextFile(system.ModelPath(), model.dump());
  double latest = 31.0;
  while (latest == 31.0 && monitor.NextLine(line)) latest = IntakeTemperature(line);
  EXPECT_DOUBLE_EQ(latest, 36.25);

  monitor.Interrupt();
  while (monitor.NextLine(line)) EXPECT_NO_THROW(json::parse(line));
  EXPECT_EQ(monitor.Wait(), 0);
#endif
}

}  // namespace
}  // namespace qxtest
