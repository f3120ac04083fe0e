#include "tests/halvekmon/ToolProcess.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/TestEnvironment.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <cerrno>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace qxtest {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

#ifdef _WIN32
// The monitor sits beside the test program in the program folder.
std::string HalvekmonPath() {
  char path[MAX_PATH] = "";
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  folder.erase(folder.find_last_of("\\/") + 1);
  return folder + "halvekmon.exe";
}
#else
std::string HalvekmonPath() { return BinPath("halvekmon"); }
#endif

#ifdef _WIN32
namespace {

std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::string command = Quoted(program);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  return command;
}
#endif

namespace {

#ifdef _WIN32

HANDLE InheritableFile(const std::string& path) {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
  return file;
}

#endif

}  // namespace

tToolRun RunHalvekmon(const std::vector<std::string>& arguments) {
  tBackgroundProcess process(HalvekmonPath(), arguments);
  tToolRun run;
  run.exitStatus = process.Wait();
  run.out = process.Out();
  run.err = process.Err();
  return run;
}

#ifdef _WIN32
struct tBackgroundProcess::tChild {
  HANDLE process = nullptr;
  unsigned long id = 0;
};

tBackgroundProcess::tBackgroundProcess(const std::string& program, const std::vector<std::string>& arguments)
    : folder_(std::make_unique<TemporaryFolder>()), child_(std::make_unique<tChild>()) {
  const std::string command = WindowsCommandLine(program, arguments);
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  HANDLE out = InheritableFile(folder_->File("out.txt"));
  HANDLE err = InheritableFile(folder_->File("err.txt"));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  const BOOL started =
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) throw std::runtime_error("cannot start " + command);
  CloseHandle(process.hThread);
  child_->process = process.hProcess;
  child_->id = process.dwProcessId;
}

bool tBackgroundProcess::Running() const {
  return child_->process != nullptr && WaitForSingleObject(child_->process, 0) == WAIT_TIMEOUT;
}

void tBackgroundProcess::Terminate() {
  if (Running()) TerminateProcess(child_->process, 143);
}

unsigned long tBackgroundProcess::Id() const { return child_->id; }

int tBackgroundProcess::Wait() {
  if (child_->process == nullptr) return exitStatus_;
  WaitForSingleObject(child_->process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child_->process, &code);
  CloseHandle(child_->process);
  child_->process = nullptr;
  exitStatus_ = static_cast<int>(code);
  return exitStatus_;
}
#else
struct tBackgroundProcess::tChild {
  pid_t pid = -1;
  bool ended = false;
};

tBackgroundProcess::tBackgroundProcess(const std::string& program, const std::vector<std::string>& arguments)
    : folder_(std::make_unique<TemporaryFolder>()), child_(std::make_unique<tChild>()) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  const std::string outPath = folder_->File("out.txt");
  const std::string errPath = folder_->File("err.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int spawned = posix_spawn(&child_->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
}

bool tBackgroundProcess::Running() const {
  if (child_->ended) return false;
  int status = 0;
  const pid_t done = waitpid(child_->pid, &status, WNOHANG);
  if (done != child_->pid) return true;
  child_->ended = true;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

unsigned long tBackgroundProcess::Id() const { return static_cast<unsigned long>(child_->pid); }

void tBackgroundProcess::Interrupt() {
  if (Running()) kill(child_->pid, SIGTERM);
}

void tBackgroundProcess::Hangup() {
  if (Running()) kill(child_->pid, SIGHUP);
}

void tBackgroundProcess::Terminate() {
  if (Running()) kill(child_->pid, SIGKILL);
}

int tBackgroundProcess::Wait() {
  if (child_->ended) return exitStatus_;
  int status = 0;
  while (waitpid(child_->pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for a child");
  }
  child_->ended = true;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exitStatus_;
}
#endif

tBackgroundProcess::~tBackgroundProcess() {
  Terminate();
  Wait();
}

std::string tBackgroundProcess::Out() const { return ReadWholeFile(folder_->File("out.txt")); }

std::string tBackgroundProcess::Err() const { return ReadWholeFile(folder_->File("err.txt")); }

bool tBackgroundProcess::WaitForError(const std::string& text, std::chrono::seconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < until) {
    if (Err().find(text) != std::string::npos) return true;
    if (!Running()) return Err().find(text) != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace qxtest
