// A scratch folder with a fixture sysfs tree and drive nodes, and a way to run a bridge with
// fake burning tools and a given standard input.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  bool exited = false;
  int code = -1;  // exit code, or the signal number
  std::string out;
  std::string err;
};

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void MakeDirs(const std::string& path);

// sys/bus/scsi/devices/H:0:T:L with its type and block node, and dev/<node>.
void AddScsiDevice(const ScratchDir& dir, const std::string& hctl, int type,
                   const std::string& node, bool linkForm = false, bool makeNode = true);

// Runs `argv` with standard input from `inputPath` (the null device when empty).
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& inputPath = "");

// A program left running with its standard input on a pipe the test writes to; its output
// and errors go to the null device.
struct RunningProgram {
  int pid = -1;
  int input = -1;
};
RunningProgram StartProgram(const std::vector<std::string>& argv);
// Waits (generously) for the end of a process that is not the caller's child.
bool WaitUntilGone(int pid, int seconds = 60);
// Waits (generously) until the file holds at least `bytes` bytes.
bool WaitForSize(const std::string& path, long long bytes, int seconds = 60);

std::vector<std::string> Lines(const std::string& text);
// Deterministic bytes that differ from block to block, so a lost or doubled block shows.
std::string TrackBytes(std::size_t blocks);
