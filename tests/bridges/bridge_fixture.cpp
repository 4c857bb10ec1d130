#include "bridge_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

ScratchDir::ScratchDir() {
  char pattern[] = "/tmp/burndeck-bridges-XXXXXX";
  const char* made = mkdtemp(pattern);
  path_ = made ? made : "";
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) {
  struct stat info = {};
  return stat(path.c_str(), &info) == 0;
}

void MakeDirs(const std::string& path) {
  std::filesystem::create_directories(path);
}

void AddScsiDevice(const ScratchDir& dir, const std::string& hctl, int type,
                   const std::string& node, bool linkForm, bool makeNode) {
  const std::string device = dir / ("sys/bus/scsi/devices/" + hctl);
  MakeDirs(device);
  WriteFile(device + "/type", std::to_string(type) + "\n");
  if (linkForm) {
    MakeDirs(dir / ("sys/class/block/" + node));
    std::filesystem::create_directory_symlink(dir / ("sys/class/block/" + node),
                                              device + "/block:" + node);
  } else {
    MakeDirs(device + "/block/" + node);
  }
  MakeDirs(dir / "dev");
  if (makeNode) WriteFile(dir / ("dev/" + node), "");
}

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& inputPath) {
  ProgramRun run;
  char outPath[] = "/tmp/burndeck-bridge-out-XXXXXX";
  char errPath[] = "/tmp/burndeck-bridge-err-XXXXXX";
  const int out = mkstemp(outPath);
  const int err = mkstemp(errPath);
  const int in = open(inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  pid_t pid = -1;
  const bool started = in >= 0 && out >= 0 && err >= 0 &&
                       posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (started) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exited = WIFEXITED(status);
    run.code = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  }
  for (int fd : {in, out, err}) {
    if (fd >= 0) close(fd);
  }
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  unlink(outPath);
  unlink(errPath);
  return run;
}

RunningProgram StartProgram(const std::vector<std::string>& argv) {
  RunningProgram running;
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) return running;
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawn_file_actions_adddup2(&actions, null, 1);
  posix_spawn_file_actions_adddup2(&actions, null, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    running.pid = pid;
    running.input = ends[1];
  } else {
    close(ends[1]);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  close(null);
  return running;
}

namespace {

// Gone, or a zombie that nobody reaps.
bool Gone(int pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

}  // namespace

bool WaitUntilGone(int pid, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (Gone(pid)) return true;
    usleep(10000);
  }
  return false;
}

bool WaitForSize(const std::string& path, long long bytes, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    struct stat info = {};
    if (stat(path.c_str(), &info) == 0 && info.st_size >= bytes) return true;
    usleep(10000);
  }
  return false;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string TrackBytes(std::size_t blocks) {
  std::string bytes(blocks * 2048, '\0');
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}
