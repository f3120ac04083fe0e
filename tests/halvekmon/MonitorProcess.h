// halvekmon started with its standard output where a test needs it: on a
// pipe that the test reads and may close, on a pipe that nobody reads, or on
// a file that refuses to be written; with its standard error in a file. Every
// wait on it is bounded.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qxtest {

enum class eStandardOutput {
  kPipe,        // a pipe the test reads with NextLine and may close
  kClosedPipe,  // a pipe whose reading end is closed before the monitor starts
  kUnwritable,  // Linux: /dev/full; Windows: a file opened for reading only
};

class tMonitorProcess {
 public:
  tMonitorProcess(const std::vector<std::string>& arguments, eStandardOutput output);
  ~tMonitorProcess();
  tMonitorProcess(const tMonitorProcess&) = delete;
  tMonitorProcess& operator=(const tMonitorProcess&) = delete;

  // The next whole line of standard output; false at its end or when `bound`
  // passes first.
  bool NextLine(std::string& line, std::chrono::milliseconds bound);
  // Closes the test's end of the pipe, as `head` does when it has enough.
  void CloseOutput();

  // The exit status once it has ended (on POSIX 128 + the signal for one
  // ended by a signal), or nothing when it still runs after `bound`.
  std::optional<int> WaitForExit(std::chrono::milliseconds bound);
  std::string Err() const;

#ifndef _WIN32
  // True once the monitor has a handler of its own for `signal`, so that a
  // signal sent now reaches the monitor's code and not the default action.
  // Waits at most `bound`.
  bool WaitUntilHandling(int signal, std::chrono::milliseconds bound);
  // True once the monitor runs at least `threads` threads (its parts are
  // read on threads of their own). Waits at most `bound`.
  bool WaitForThreads(int threads, std::chrono::milliseconds bound);
  void Signal(int signal);
#endif

 private:
  struct tState;
  std::unique_ptr<tState> state_;
};

// The exit status of a program ended by a closed pipe: 128 + SIGPIPE on
// POSIX, where the monitor ends as SIGPIPE ends other programs; 0 on Windows.
int ClosedPipeExitStatus();

// Sets or, with nothing, removes an environment variable for this process
// and the programs it starts.
void SetOrRemoveEnvironment(const std::string& name, const std::optional<std::string>& value);

}  // namespace qxtest
