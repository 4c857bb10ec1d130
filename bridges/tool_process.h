// Starting the burning tools: argument vectors only, never a shell.
#pragma once

#include <sys/types.h>

#include <cstddef>

// The program to run for a tool: the value of `variable` in the environment when it is set
// and not empty (tests put fake tools there), else `defaultName`, searched on PATH.
const char* ToolProgram(const char* variable, const char* defaultName);

// A fixed argument vector; arguments past the capacity are refused, never cut.
class ArgVector {
 public:
  static constexpr std::size_t kMaxArgs = 48;
  static constexpr std::size_t kTextSize = 4096;

  bool Add(const char* argument);
  // printf-style, for "-speed=4" and the like.
  bool Addf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Ok() const { return ok_; }
  std::size_t Count() const { return count_; }
  const char* At(std::size_t index) const { return args_[index]; }
  char* const* Vector() { return args_; }

 private:
  char text_[kTextSize] = {};
  std::size_t used_ = 0;
  char* args_[kMaxArgs + 1] = {};
  std::size_t count_ = 0;
  bool ok_ = true;
};

// The standard handles of a child: -1 keeps the bridge's own handle.
struct ChildHandles {
  int input = -1;
  int output = -1;
  int error = -1;
};

// Starts args[0] with `args`; returns the process id or -1 (errno kept).
pid_t StartTool(ArgVector& args, const ChildHandles& handles);

// How a tool ended.
struct ToolExit {
  bool exited = false;  // false: ended by a signal
  int code = 0;         // exit code, or the signal number
};

// Waits for the child, retrying on interruption.
ToolExit WaitTool(pid_t pid);

// Both ends close on exec; returns false when the pipe cannot be made.
bool MakePipe(int ends[2]);

void CloseHandle(int* fd);

// While a writer is registered, SIGTERM, SIGINT and SIGHUP to the bridge stop the writer
// before the bridge ends: a writer left running would see the end of its input and close a
// track that is not whole.
void InstallStopHandlers();
void RegisterWriter(pid_t pid);
void ReleaseWriter();
// Waits for the registered writer; the registration ends before the writer is reaped, so a
// late signal can never reach another process that got the same id.
ToolExit WaitWriter(pid_t pid);
