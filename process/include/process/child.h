// Child processes: descriptors for their standard handles, starting them from an argument
// vector (never through a shell), process groups, and how a child ended.
#pragma once

#include "process/arg_vector.h"

#include <cstddef>
#include <sys/types.h>

constexpr int kNoHandle = -1;

// Makes a pipe whose kernel buffer is asked to hold `size` bytes (0: the default). Both ends
// are close-on-exec. Returns false (both ends none) when no pipe can be made.
bool CreatePipe(int* readEnd, int* writeEnd, unsigned size = 0);
// The null device for reading and writing, close-on-exec; kNoHandle when it cannot be opened.
int OpenNulDevice();
bool MakeNonInheritable(int handle);
// Closes the handle when it is not none and sets it to none.
void CloseHandle(int& handle);

struct SpawnOptions {
    // Each standard handle of the child is this handle, or the parent's own when none. Nothing
    // else the parent holds open reaches the child.
    int input = kNoHandle;
    int output = kNoHandle;
    int error = kNoHandle;
    // "NAME=value" added to the inherited environment, replacing that name; or none.
    const char* extraEnv = nullptr;
    // The child leads a process group of its own (its id is the child's), so that
    // EndProcessGroup reaches whatever it starts in turn. Off: it stays in the parent's group.
    bool ownGroup = true;
    // The file to execute; none: argv[0], searched on PATH when it has no '/'.
    const char* path = nullptr;
};

// Starts args.At(0) with `args` and default signal handling, nothing blocked. Stores the
// process id and returns true, or returns false with errno set (EINVAL for an empty or refused
// vector).
bool Spawn(const ArgVector& args, const SpawnOptions& options, pid_t* pid);

// Kills the process group that `leader` leads, and the leader itself should it have left its
// group. Only for a child started with its own group and not yet reaped: an unreaped id
// cannot have been given to another process, nor can a group of that id belong to anyone else.
void EndProcessGroup(pid_t leader);

// Lowers the nice value of `pid` by `delta`. Fails without the right to do so.
bool RaiseProcessPriority(pid_t pid, int delta);

// `name` in the folder of the running program, when an executable of that name is there.
bool FindBesideSelf(const char* name, char* out, std::size_t size);

// How a child ended.
enum class ChildOutcome {
    kDone,        // exit code 0
    kFailed,      // another exit code
    kSignalled,   // ended by a signal
    kNotStarted,  // there was no such child to wait for
    kAborted,     // ended by a signal after the user aborted its step
};

struct ChildEnd {
    ChildOutcome outcome = ChildOutcome::kNotStarted;
    int code = 0;  // the exit code, or the signal number when signalled or aborted

    bool Ok() const { return outcome == ChildOutcome::kDone; }
};

// How a wait status reads; `aborted` turns an end by signal into kAborted.
ChildEnd ClassifyWaitStatus(int status, bool aborted = false);
// Waits for the child, retrying on interruption, and reports how it ended.
ChildEnd WaitChild(pid_t pid, bool aborted = false);
// Waits until the child has exited without reaping it.
void WaitUntilExited(pid_t pid);

// Hands every line of a step's message pipe to the splitter's sink until the step's tools have
// ended. A tool's group lives no longer than the tool: when a tool exits, whatever it left
// behind in its group is killed, so that neither a grandchild holding a pipe nor a tool waiting
// for input from one keeps the step going. Once every tool has ended, what is left in the pipe
// is read and the step is over, whoever else may still hold the pipe; an end of data before that
// does not end the step while a tool still runs. The tools are left unreaped. Without a way to
// watch the tools, reading ends at end of data.
class LineSplitter;
void ReadStepLines(int pipe, const pid_t* tools, int toolCount, LineSplitter& splitter);

// ReadStepLines a piece at a time, so that one thread can read several steps at once: wait on
// the descriptors Waits gives (with poll), then Service, until Done. The reader owns the watches
// of the tools, not the pipe.
struct pollfd;
class StepLineReader {
public:
    static constexpr int kMaxWatched = 8;
    static constexpr int kMaxWaits = kMaxWatched + 1;

    StepLineReader(int pipe, const pid_t* tools, int toolCount, LineSplitter& splitter);
    ~StepLineReader();
    StepLineReader(const StepLineReader&) = delete;
    StepLineReader& operator=(const StepLineReader&) = delete;

    // Every tool has ended and the pipe has been read: the last part of a line is handed on.
    bool Done() const { return done_; }
    // The descriptors to wait on for reading (at most kMaxWaits); none once Done.
    int Waits(pollfd* waits) const;
    // Reads what the pipe holds, ends the groups of tools that have exited, and finishes when
    // the step's messages are over.
    void Service();
    // Ends the reading where it is (the wait failed), as if the messages were over.
    void Finish();

private:
    struct Watched {
        pid_t pid;
        int fd;  // readable once the tool has exited; -1 when ended or not watched
    } watched_[kMaxWatched];
    int pipe_;
    LineSplitter& splitter_;
    int count_ = 0;
    int running_ = 0;
    int flags_ = -1;
    bool blind_ = false;  // a tool that cannot be watched: its end shows only as end of data
    bool open_ = false;
    bool done_ = false;
};
