// --output FILE replaces the file as an administrator expects of a program
// that rewrites a file in one step: the file keeps its mode and owner (on
// Windows its attributes), a symbolic link stays and its target is written,
// a pipe or a device is written into and not replaced, and a run killed
// while it writes leaves nothing that the next run does not clean up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/halvekmon/SteadyModel.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestEnvironment.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qxtest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::vector<std::string> kWrite = {"PXI2Slot9", "--network", "10.1.2.3", "--format", "prometheus", "--output"};

tToolRun WriteTo(const std::string& file) {
  std::vector<std::string> arguments = kWrite;
  arguments.push_back(file);
  return RunHalvekmon(arguments);
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

constexpr char kOld[] = "# the file as it was\n";

#ifndef _WIN32

TEST(OutputFileReplace, KeepsTheModeAndTheOwner) {
  SimulatedSystem system(SteadyModel().dump());
  TemporaryFolder folder;
  const std::string file = folder.File("halvek.prom");
  WriteTextFile(file, kOld);
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  // A root that runs the tests gives the file to another owner; anyone else
  // keeps their own, and the mode is what shows.
  const uid_t owner = geteuid() == 0 ? 65534 : geteuid();
  const gid_t group = geteuid() == 0 ? 65534 : getegid();
  ASSERT_EQ(chown(file.c_str(), owner, group), 0);
  const tToolRun run = WriteTo(file);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  struct stat status = {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(status.st_uid, owner);
  EXPECT_EQ(status.st_gid, group);
  EXPECT_THAT(ReadWholeFile(file), HasSubstr("halvek_up{resource=\"10.1.2.3\"} 1\n"));
}

TEST(OutputFileReplace, WritesThroughASymbolicLinkToItsTarget) {
  SimulatedSystem system(SteadyModel().dump());
  TemporaryFolder folder;
  fs::create_directory(folder.File("data"));
  WriteTextFile(folder.File("data/relative.prom"), kOld);
  WriteTextFile(folder.File("data/absolute.prom"), kOld);
  const struct {
    const char* name;
    std::string target;  // as the link holds it
  } links[] = {{"relative.prom", "data/relative.prom"},
               {"absolute.prom", folder.File("data/absolute.prom")},
               {"dangling.prom", "data/dangling.prom"},  // its target is not there yet
               {"chained.prom", "relative.prom"}};       // a link to a link
  for (const auto& link : links) ASSERT_EQ(symlink(link.target.c_str(), folder.File(link.name).c_str()), 0);
  for (const auto& link : links) {
    SCOPED_TRACE(link.name);
    const std::string path = folder.File(link.name);
    const tToolRun run = WriteTo(path);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_THAT(ReadWholeFile(path), HasSubstr("halvek_up{resource=\"10.1.2.3\"} 1\n"));
  }
  EXPECT_EQ(FilesIn(folder.File("data")),
            (std::vector<std::string>{"absolute.prom", "dangling.prom", "relative.prom"}));
}

// A named pipe (or a device) cannot be replaced in one step: it is written
// into, as a shell's redirection would, and stays what it is.
TEST(OutputFileReplace, APipeIsWrittenIntoAndStaysAPipe) {
  SimulatedSystem system(SteadyModel().dump());
  TemporaryFolder folder;
  const std::string fifo = folder.File("halvek.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const tToolRun run = WriteTo(fifo);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  close(reader);
  EXPECT_THAT(text, HasSubstr("halvek_up{resource=\"10.1.2.3\"} 1\n"));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"halvek.fifo"});
}

// A run killed while it writes (here by its file size limit, which ends it
// with SIGXFSZ in the middle of the write) leaves the old file whole, and
// the next run leaves no other file behind.
TEST(OutputFileReplace, ARunKilledWhileItWritesLeavesNothingBehindTheNextRun) {
  SimulatedSystem system(SteadyModel().dump());
  TemporaryFolder folder;
  const std::string file = folder.File("halvek.prom");
  WriteTextFile(file, kOld);
  std::vector<std::string> arguments = {"-c", "ulimit -c 0; ulimit -f 1; exec \"$0\" \"$@\"", HalvekmonPath()};
  arguments.insert(arguments.end(), kWrite.begin(), kWrite.end());
  arguments.push_back(file);
  tBackgroundProcess killed("/bin/sh", arguments);
  ASSERT_EQ(killed.Wait(), 128 + SIGXFSZ) << killed.Err();
  EXPECT_EQ(ReadWholeFile(file), kOld);

  const tToolRun run = WriteTo(file);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"halvek.prom"});
  EXPECT_THAT(ReadWholeFile(file), HasSubstr("halvek_up{resource=\"10.1.2.3\"} 1\n"));
}

#else

TEST(OutputFileReplace, KeepsTheFilesAttributes) {
  SimulatedSystem system(SteadyModel().dump());
  TemporaryFolder folder;
  const std::string file = folder.File("halvek.prom");
  WriteTextFile(file, kOld);
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  const tToolRun run = WriteTo(file);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_THAT(ReadWholeFile(file), HasSubstr("halvek_up{resource=\"10.1.2.3\"} 1\n"));
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"halvek.prom"});
}

// NUL is a device: written into, never replaced.
TEST(OutputFileReplace, ADeviceIsWrittenInto) {
  SimulatedSystem system(SteadyModel().dump());
  const tToolRun run = WriteTo("NUL");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

#endif

}  // namespace
}  // namespace qxtest
