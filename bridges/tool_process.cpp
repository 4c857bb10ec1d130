#include "tool_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern char** environ;

const char* ToolProgram(const char* variable, const char* defaultName) {
  const char* value = std::getenv(variable);
  return value && *value ? value : defaultName;
}

bool ArgVector::Add(const char* argument) {
  const std::size_t length = std::strlen(argument);
  if (!ok_ || count_ >= kMaxArgs || used_ + length + 1 > kTextSize) {
    ok_ = false;
    return false;
  }
  char* slot = text_ + used_;
  std::memcpy(slot, argument, length + 1);
  used_ += length + 1;
  args_[count_++] = slot;
  args_[count_] = nullptr;
  return true;
}

bool ArgVector::Addf(const char* format, ...) {
  char buffer[1024];
  va_list list;
  va_start(list, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, list);
  va_end(list);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
    ok_ = false;
    return false;
  }
  return Add(buffer);
}

namespace {

// dup2 onto the standard handle; a handle already in place only loses close-on-exec.
bool MapHandle(posix_spawn_file_actions_t* actions, int from, int to) {
  if (from < 0) return true;
  if (from == to) {
    const int flags = fcntl(from, F_GETFD);
    return flags >= 0 && fcntl(from, F_SETFD, flags & ~FD_CLOEXEC) == 0;
  }
  return posix_spawn_file_actions_adddup2(actions, from, to) == 0;
}

}  // namespace

pid_t StartTool(ArgVector& args, const ChildHandles& handles) {
  if (!args.Ok() || args.Count() == 0) {
    errno = EINVAL;
    return -1;
  }
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  bool mapped = MapHandle(&actions, handles.input, STDIN_FILENO) &&
                MapHandle(&actions, handles.output, STDOUT_FILENO) &&
                MapHandle(&actions, handles.error, STDERR_FILENO);
  pid_t pid = -1;
  int result = EINVAL;
  if (mapped) {
    const char* program = args.At(0);
    result = std::strchr(program, '/')
                 ? posix_spawn(&pid, program, &actions, nullptr, args.Vector(), environ)
                 : posix_spawnp(&pid, program, &actions, nullptr, args.Vector(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    errno = result;
    return -1;
  }
  return pid;
}

ToolExit WaitTool(pid_t pid) {
  ToolExit exit;
  int status = 0;
  pid_t done = -1;
  do {
    done = waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done < 0) {
    exit.code = -1;
    exit.exited = true;
    return exit;
  }
  if (WIFEXITED(status)) {
    exit.exited = true;
    exit.code = WEXITSTATUS(status);
  } else {
    exit.code = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }
  return exit;
}

bool MakePipe(int ends[2]) {
  return pipe2(ends, O_CLOEXEC) == 0;
}

void CloseHandle(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

namespace {

volatile sig_atomic_t g_writer = 0;

void StopWriterAndEnd(int signal) {
  const pid_t writer = static_cast<pid_t>(g_writer);
  if (writer > 0) kill(writer, SIGKILL);
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

}  // namespace

void InstallStopHandlers() {
  struct sigaction action = {};
  action.sa_handler = StopWriterAndEnd;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

void RegisterWriter(pid_t pid) {
  g_writer = static_cast<sig_atomic_t>(pid);
}

void ReleaseWriter() {
  g_writer = 0;
}

ToolExit WaitWriter(pid_t pid) {
  siginfo_t info = {};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  ReleaseWriter();
  return WaitTool(pid);
}
