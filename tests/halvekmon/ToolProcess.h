// Runs the monitor as its users do: as a process of its own, with the test's
// environment, collecting what it writes and its exit status.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace qxtest {

struct tToolRun {
  int exitStatus = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

std::string ReadWholeFile(const std::string& path);

// Where halvekmon is: in the build's program folder, beside the test program.
std::string HalvekmonPath();

#ifdef _WIN32
// The command line that starts `program` with these arguments, each quoted
// where it holds a blank or a quote.
std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& arguments);
#endif

// Runs halvekmon from the build's program folder with these arguments.
tToolRun RunHalvekmon(const std::vector<std::string>& arguments);

// A program left running while the test talks to it, with its standard
// output and error in files; ended by its process identifier at the latest
// when the object goes.
class tBackgroundProcess {
 public:
  tBackgroundProcess(const std::string& program, const std::vector<std::string>& arguments);
  ~tBackgroundProcess();
  tBackgroundProcess(const tBackgroundProcess&) = delete;
  tBackgroundProcess& operator=(const tBackgroundProcess&) = delete;

  // Waits until its standard error holds `text`; false when it ends first or
  // `bound` passes.
  bool WaitForError(const std::string& text, std::chrono::seconds bound);
  std::string Out() const;
  std::string Err() const;
  bool Running() const;
  // The process's identifier.
  unsigned long Id() const;

#ifndef _WIN32
  // SIGTERM, as a service manager stops it.
  void Interrupt();
  // SIGHUP, as a service manager asks it to read its configuration again.
  void Hangup();
#endif
  // Ends it at once.
  void Terminate();
  // Its exit status, once it has ended.
  int Wait();

 private:
  struct tChild;
  std::unique_ptr<TemporaryFolder> folder_;
  std::unique_ptr<tChild> child_;
  mutable int exitStatus_ = -1;
};

}  // namespace qxtest
