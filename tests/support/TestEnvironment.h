// Helpers shared by the test programs.
#pragma once

#include <string>

namespace qxtest {

// Sets an environment variable for this process and every library it loads.
void SetEnvironment(const std::string& name, const std::string& value);

// Full path of a file or folder under tests/fixtures.
std::string FixturePath(const std::string& relative);

// Full path of a file or folder in the build's program folder.
std::string BinPath(const std::string& relative);

void WriteTextFile(const std::string& path, const std::string& content);
// The file's whole content, as bytes; throws std::runtime_error when it
// cannot be read.
std::string ReadTextFile(const std::string& path);

// Replaces the file in one step, for a file that a running stand-in may read
// at any moment (a system model changed under a running monitor): it sees
// the old text or the new one, never an empty or half-written file.
void ReplaceTextFile(const std::string& path, const std::string& content);

// A fresh, empty folder that is removed with everything in it at the end of
// its scope.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes a system model for the simulated vendor libraries and points
// QXSIM_SYSTEM at it. Each call writes a new file, so the stand-ins see the
// change at once.
class SimulatedSystem {
 public:
  explicit SimulatedSystem(const std::string& modelJson);
  void Replace(const std::string& modelJson);
  const std::string& ModelPath() const { return modelPath_; }

 private:
  TemporaryFolder folder_;
  std::string modelPath_;
  int generation_ = 0;
};

}  // namespace qxtest
