/*
 * Runs halvekmon as a child process that a test can read, signal and wait for while it is still
 * running, with one implementation for Windows and one for POSIX. The constructor wires standard
 * output to a pipe or to a target that refuses writes, and sends standard error to a file in a
 * temporary folder. NextLine gathers pipe bytes in a pending buffer and hands them out line by
 * line, while WaitForExit polls or waits for the end under a time bound. The state object owns the
 * process and the reading end, and the destructor ends a child that is still running before it
 * releases them.
 */
#include "tests/halvekmon/MonitorProcess.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
extern char** environ;
#endif

namespace qxtest {
namespace {

// Moves the first whole line of `pending` into `line`, without its "\n".
bool TakeLine(std::string& pending, std::string& line) {
  // Text after the last newline stays in `pending` until more arrives: "ab\ncd" gives "ab" and
  // keeps "cd". Without a newline both strings are left as they were.
  const size_t end = pending.find('\n');
  if (end == std::string::npos) return false;
  line = pending.substr(0, end);
  pending.erase(0, end + 1);
  return true;
}

}  // namespace

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// An empty optional removes the variable, so that a child started afterwards does not inherit it.
void SetOrRemoveEnvironment(const std::string& name, const std::optional<std::string>& value) {
  if (value) return SetEnvironment(name, *value);
#ifdef _WIN32
  // The C runtime keeps its own copy of the environment beside the process's, so the variable is
  // removed from both.
  _putenv_s(name.c_str(), "");
  SetEnvironmentVariableA(name.c_str(), nullptr);
#else
  unsetenv(name.c_str());
#endif
}

#ifdef _WIN32

// Windows has no SIGPIPE to end a process that writes to a pipe without a reader, so the status
// here is an ordinary exit code.
int ClosedPipeExitStatus() { return 0; }

namespace {

HANDLE Inheritable(HANDLE handle) {
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

}  // namespace

// `output` is null when there is nothing to read: standard output is unwritable, the pipe was
// closed at the start, or CloseOutput has run.
struct tMonitorProcess::tState {
  TemporaryFolder folder;
  HANDLE process = nullptr;
  HANDLE output = nullptr;  // the test's end of the pipe
  std::string pending;
};

tMonitorProcess::tMonitorProcess(const std::vector<std::string>& arguments, eStandardOutput output)
    : state_(std::make_unique<tState>()) {
  const std::string command = WindowsCommandLine(HalvekmonPath(), arguments);
  // CreateProcessA takes the command line as a writable, null-terminated buffer, hence the copy.
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
  HANDLE out = nullptr;
  if (output == eStandardOutput::kUnwritable) {
    const std::string path = state_->folder.File("read-only.txt");
    WriteTextFile(path, "");
    // The handle is valid but opened for reading only, so the child starts normally and its writes
    // to standard output fail.
    out = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &security, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  } else {
    HANDLE reading = nullptr;
    if (!CreatePipe(&reading, &out, nullptr, 0)) throw std::runtime_error("no pipe");
    // CreatePipe without security attributes makes both ends non-inheritable. Only the writing end
    // is opened up: a child holding the reading end as well would keep its own pipe alive after
    // the test closes its end.
    Inheritable(out);
    if (output == eStandardOutput::kClosedPipe) {
      CloseHandle(reading);
    } else {
      state_->output = reading;
    }
  }
  HANDLE err = CreateFileA(state_->folder.File("err.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  // The child has its own copies by now. If this writing end stayed open, the pipe would not break
  // when the child ends, and NextLine would wait out its whole bound.
  CloseHandle(out);
  CloseHandle(err);
  if (!started) throw std::runtime_error("cannot start " + command);
  CloseHandle(process.hThread);
  state_->process = process.hProcess;
}

tMonitorProcess::~tMonitorProcess() {
  if (WaitForSingleObject(state_->process, 0) == WAIT_TIMEOUT) TerminateProcess(state_->process, 143);
  // TerminateProcess only requests the end, so this wait makes sure the process is gone before its
  // handle and the temporary folder are released.
  WaitForSingleObject(state_->process, INFINITE);
  CloseHandle(state_->process);
  CloseOutput();
}

bool tMonitorProcess::NextLine(std::string& line, milliseconds bound) {
  const auto until = steady_clock::now() + bound;
  for (;;) {
    if (TakeLine(state_->pending, line)) return true;
    if (state_->output == nullptr) return false;
    DWORD available = 0;
    // ReadFile on an empty pipe would block past the bound, so the available bytes are looked up
    // first. The call fails once the writing end is closed and the pipe drained, which ends the
    // reading.
    if (!PeekNamedPipe(state_->output, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) {
      if (steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(milliseconds(10));
      continue;
    }
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(state_->output, buffer, sizeof buffer < available ? sizeof buffer : available, &got, nullptr)) {
      return false;
    }
    state_->pending.append(buffer, got);
  }
}

void tMonitorProcess::CloseOutput() {
  if (state_->output != nullptr) CloseHandle(state_->output);
  state_->output = nullptr;
}

std::optional<int> tMonitorProcess::WaitForExit(milliseconds bound) {
  if (WaitForSingleObject(state_->process, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(state_->process, &code);
  return static_cast<int>(code);
}

#else

// A shell's convention for death by signal, and the same mapping WaitForExit uses: SIGPIPE is 13
// on Linux, which gives 141.
int ClosedPipeExitStatus() { return 128 + SIGPIPE; }

// `ended` and `status` keep the result of the one successful waitpid, because a child can be
// reaped only once. An `output` of -1 means there is nothing to read.
struct tMonitorProcess::tState {
  TemporaryFolder folder;
  pid_t pid = -1;
  bool ended = false;
  int status = -1;
  int output = -1;
  std::string pending;
};

tMonitorProcess::tMonitorProcess(const std::vector<std::string>& arguments, eStandardOutput output)
    : state_(std::make_unique<tState>()) {
  std::vector<std::string> words = {HalvekmonPath()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into `words`, which must stay unchanged until posix_spawn has returned.
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int ends[2] = {-1, -1};
  if (output == eStandardOutput::kUnwritable) {
    // Opening /dev/full succeeds, but each write to it fails as on a full disk.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
  } else {
    if (pipe(ends) != 0) throw std::runtime_error("no pipe");
    // The actions run in this order in the child: the writing end becomes standard output first,
    // then both original descriptors are closed. A reading end left open there would keep SIGPIPE
    // from being raised.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    if (output == eStandardOutput::kClosedPipe) {
      // Closed before the child starts, so that even its first write finds no reader.
      close(ends[0]);
      ends[0] = -1;
    }
  }
  const std::string errPath = state_->folder.File("err.txt");
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The monitor starts with SIGPIPE's default action, as from a shell,
  // whatever this test program has done with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec. The child would then get a write error instead of
  // dying, and its status would not be the one ClosedPipeExitStatus gives.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int spawned = posix_spawn(&state_->pid, words[0].c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy open, read would never report the end of the output after the child has gone.
  if (ends[1] >= 0) close(ends[1]);
  state_->output = ends[0];
  if (spawned != 0) throw std::runtime_error("cannot start " + words[0]);
}

tMonitorProcess::~tMonitorProcess() {
  // A zero bound asks once without waiting. The signal is sent only to a child not yet reaped,
  // since the system may reuse the pid of a reaped one; the second wait then reaps it.
  if (!WaitForExit(milliseconds(0))) {
    kill(state_->pid, SIGKILL);
    WaitForExit(milliseconds(60000));
  }
  CloseOutput();
}

bool tMonitorProcess::NextLine(std::string& line, milliseconds bound) {
  const auto until = steady_clock::now() + bound;
  for (;;) {
    if (TakeLine(state_->pending, line)) return true;
    if (state_->output < 0) return false;
    const auto left = std::chrono::duration_cast<milliseconds>(until - steady_clock::now()).count();
    pollfd ready = {state_->output, POLLIN, 0};
    // The bound covers the whole call, not each chunk: with 1000 ms allowed and 300 gone, poll
    // waits at most 700. The floor of zero matters because a negative timeout would wait without
    // limit.
    const int polled = poll(&ready, 1, static_cast<int>(left > 0 ? left : 0));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(state_->output, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Zero is the end of the output. An unfinished last line is not returned and stays in
    // `pending`.
    if (got <= 0) return false;
    state_->pending.append(buffer, static_cast<size_t>(got));
  }
}

void tMonitorProcess::CloseOutput() {
  if (state_->output >= 0) close(state_->output);
  state_->output = -1;
}

std::optional<int> tMonitorProcess::WaitForExit(milliseconds bound) {
  const auto until = steady_clock::now() + bound;
  while (!state_->ended) {
    int status = 0;
    const pid_t done = waitpid(state_->pid, &status, WNOHANG);
    if (done == state_->pid) {
      state_->ended = true;
      // An exit code is passed on as it is, and a signal is added to 128, so a child ended by
      // SIGKILL (9) gives 137.
      state_->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return state_->status;
}

namespace {

// Waits until a line of /proc/PID/status that starts with `field` satisfies
// `holds`; false when the process ends first or `bound` passes.
template <typename tHolds>
bool WaitForStatus(tMonitorProcess& process, pid_t pid, const std::string& field, tHolds holds, milliseconds bound) {
  const auto until = steady_clock::now() + bound;
  while (steady_clock::now() < until) {
    // Opened anew in each round, to get the current values.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.compare(0, field.size(), field) == 0 && holds(line.substr(field.size()))) return true;
    }
    // A child that has ended can no longer reach the awaited state, so the wait stops early.
    if (process.WaitForExit(milliseconds(0))) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

}  // namespace

bool tMonitorProcess::WaitUntilHandling(int signal, milliseconds bound) {
  // SigCgt is a hexadecimal mask of caught signals in which signal n has bit n - 1: SIGTERM (15)
  // is 0x4000. Waiting for it before calling Signal keeps the default action from ending a monitor
  // that has not installed its handler yet.
  const unsigned long long bit = 1ull << (signal - 1);
  return WaitForStatus(
      *this, state_->pid, "SigCgt:", [&](const std::string& mask) { return (std::stoull(mask, nullptr, 16) & bit) != 0; },
      bound);
}

bool tMonitorProcess::WaitForThreads(int threads, milliseconds bound) {
  // More threads than asked for also satisfy the wait.
  return WaitForStatus(
      *this, state_->pid, "Threads:", [&](const std::string& count) { return std::stoi(count) >= threads; }, bound);
}

void tMonitorProcess::Signal(int signal) { kill(state_->pid, signal); }

#endif

// Standard error goes to a file rather than a pipe, so it can be read repeatedly, during the run
// or after it, and the child never blocks on a full pipe there.
std::string tMonitorProcess::Err() const { return ReadWholeFile(state_->folder.File("err.txt")); }

}  // namespace qxtest
