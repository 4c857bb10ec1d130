/*
 * Starts child programs with redirected handles, follows their output and collects how they ended.
 * Spawn prepares the handles, signal state and optional process group before the program runs.
 * StepLineReader then waits on the output pipe and on one exit descriptor per watched tool,
 * passing data to a LineSplitter and killing the rest of a tool's group once the tool exits. That
 * kill relies on the tool being unreaped, so reading has to come before WaitChild, which reaps the
 * process and frees its id for reuse.
 */
#include "process/child.h"

#include "process/line_splitter.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Both ends are set to kNoHandle first, so after a failure the caller can still pass them to
// CloseHandle. O_CLOEXEC is set as the pipe is made, leaving no moment in which a child started by
// another thread could inherit it.
bool CreatePipe(int* readEnd, int* writeEnd, unsigned size)
{
    int ends[2];
    *readEnd = kNoHandle;
    *writeEnd = kNoHandle;
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // The kernel rounds up to its page size; a refusal leaves the default, which is larger.
    if (size != 0)
        fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(size));
    *readEnd = ends[0];
    *writeEnd = ends[1];
    return true;
}

int OpenNulDevice()
{
    int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    return fd >= 0 ? fd : kNoHandle;
}

bool MakeNonInheritable(int handle)
{
    int flags = fcntl(handle, F_GETFD);
    return flags >= 0 && fcntl(handle, F_SETFD, flags | FD_CLOEXEC) == 0;
}

// Resetting the variable makes a second call harmless; otherwise it could close an unrelated file
// that had been given the same number.
void CloseHandle(int& handle)
{
    if (handle != kNoHandle)
        close(handle);
    handle = kNoHandle;
}

namespace {

// The environment of the parent with `entry` ("NAME=value") added or replacing its name.
std::vector<char*> BuildEnvironment(const char* entry)
{
    const char* equals = std::strchr(entry, '=');
    // The length includes the '=', so "PATH=x" replaces "PATH=..." but leaves "PATHEXT=..." alone.
    // An entry without '=' replaces nothing.
    std::size_t nameLength = equals != nullptr ? static_cast<std::size_t>(equals - entry) + 1 : 0;
    std::vector<char*> envp;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (nameLength == 0 || std::strncmp(*e, entry, nameLength) != 0)
            envp.push_back(*e);
    // The list holds pointers and not copies, so `entry` and the parent's environment must stay
    // unchanged until the spawn is over.
    envp.push_back(const_cast<char*>(entry));
    envp.push_back(nullptr);
    return envp;
}

// dup2 onto the standard handle; a handle already in place only loses close-on-exec.
bool MapHandle(posix_spawn_file_actions_t* actions, int from, int to)
{
    if (from == kNoHandle)
        return true;
    // A plain dup2 onto the same number leaves close-on-exec set. The flag is cleared in the
    // parent right here, and stays cleared after the spawn.
    if (from == to) {
        const int flags = fcntl(from, F_GETFD);
        return flags >= 0 && fcntl(from, F_SETFD, flags & ~FD_CLOEXEC) == 0;
    }
    return posix_spawn_file_actions_adddup2(actions, from, to) == 0;
}

// The actions run in the child in the order they are added, so closing from 3 upwards must come
// last: the source handles are still needed by the dup2 steps. A handle given as kNoHandle leaves
// the child with the parent's.
bool AddRedirections(posix_spawn_file_actions_t* actions, const SpawnOptions& options)
{
    return MapHandle(actions, options.input, STDIN_FILENO) && MapHandle(actions, options.output, STDOUT_FILENO) &&
        MapHandle(actions, options.error, STDERR_FILENO) &&
        // Nothing but the three standard handles reaches the child.
        posix_spawn_file_actions_addclosefrom_np(actions, 3) == 0;
}

// Ignored signals and the signal mask survive an exec, so both are reset to keep the parent's
// settings out of the child. Process group 0 means a new group numbered like the child's own pid,
// which is what EndProcessGroup addresses; without `ownGroup` the value has no effect.
bool SetAttributes(posix_spawnattr_t* attributes, bool ownGroup)
{
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (ownGroup)
        flags |= POSIX_SPAWN_SETPGROUP;
    return posix_spawnattr_setsigdefault(attributes, &all) == 0 && posix_spawnattr_setsigmask(attributes, &none) == 0 &&
        posix_spawnattr_setpgroup(attributes, 0) == 0 && posix_spawnattr_setflags(attributes, flags) == 0;
}

}  // namespace

bool Spawn(const ArgVector& args, const SpawnOptions& options, pid_t* pid)
{
    if (!args.Ok() || args.Count() == 0) {
        errno = EINVAL;
        return false;
    }
    std::vector<char*> argv = args.Vector();
    std::vector<char*> envp;
    if (options.extraEnv != nullptr)
        envp = BuildEnvironment(options.extraEnv);
    char** environment = options.extraEnv != nullptr ? envp.data() : environ;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // Stands as the error when preparing the handles or attributes fails, before any spawn is
    // tried.
    int rc = EINVAL;
    if (AddRedirections(&actions, options) && SetAttributes(&attributes, options.ownGroup)) {
        const char* file = options.path != nullptr ? options.path : args.At(0);
        pid_t child = -1;
        // A name with a slash is run as it stands; a bare name is looked up in PATH.
        rc = std::strchr(file, '/') != nullptr
            ? posix_spawn(&child, file, &actions, &attributes, argv.data(), environment)
            : posix_spawnp(&child, file, &actions, &attributes, argv.data(), environment);
        if (rc == 0)
            *pid = child;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn calls return their error instead of setting errno. It is copied after the cleanup
    // calls so they cannot overwrite it.
    if (rc != 0)
        errno = rc;
    return rc == 0;
}

void EndProcessGroup(pid_t leader)
{
    // With 0 the kill would hit the caller's own group, and with -1 it would hit every process the
    // user may signal.
    if (leader <= 0)
        return;
    kill(-leader, SIGKILL);
    // Reaches a child started without its own group, for which the group kill finds nothing.
    kill(leader, SIGKILL);
}

bool RaiseProcessPriority(pid_t pid, int delta)
{
    // -1 is also a valid priority, so a cleared errno is what tells it from a failure. A positive
    // `delta` lowers the nice value: from 0, a delta of 5 asks for -5, which the system may refuse
    // to an ordinary user.
    errno = 0;
    int current = getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    if (current == -1 && errno != 0)
        return false;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(pid), current - delta) == 0;
}

bool FindBesideSelf(const char* name, char* out, std::size_t size)
{
    char exe[4096];
    ssize_t got = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (got <= 0)
        return false;
    exe[got] = '\0';
    char* slash = std::strrchr(exe, '/');
    if (slash == nullptr)
        return false;
    *slash = '\0';
    int n = std::snprintf(out, size, "%s/%s", exe, name);
    // The length is checked before access, since a cut-off path could name a different file.
    return n > 0 && static_cast<std::size_t>(n) < size && access(out, X_OK) == 0;
}

// `aborted` matters just for a death by signal: a child that exits by itself is still judged by
// its exit code. `code` holds the signal number in the first case and the exit status in the
// second.
ChildEnd ClassifyWaitStatus(int status, bool aborted)
{
    ChildEnd end;
    if (WIFSIGNALED(status)) {
        end.outcome = aborted ? ChildOutcome::kAborted : ChildOutcome::kSignalled;
        end.code = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        end.code = WEXITSTATUS(status);
        end.outcome = end.code == 0 ? ChildOutcome::kDone : ChildOutcome::kFailed;
    }
    return end;
}

// Reaps the child, so its pid must not be signalled afterwards. An invalid pid or a failed wait
// gives a default ChildEnd.
ChildEnd WaitChild(pid_t pid, bool aborted)
{
    if (pid <= 0)
        return {};
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got != pid)
        return {};
    return ClassifyWaitStatus(status, aborted);
}

// WNOWAIT leaves the child unreaped: its group can still be killed and WaitChild can still fetch
// the status.
void WaitUntilExited(pid_t pid)
{
    siginfo_t info = {};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
}

namespace {

// A descriptor that becomes readable when the child `pid` exits (it stays unreaped); -1 when the
// kernel offers none.
int WatchChild(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Feeds what the pipe holds now; false once its data has ended.
bool FeedAvailable(int pipe, LineSplitter& splitter, bool blocking)
{
    char data[4096];
    for (;;) {
        ssize_t got = read(pipe, data, sizeof data);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (got <= 0)
            return false;
        splitter.Feed(data, static_cast<std::size_t>(got));
        // A blocking pipe gets one read per call, and the caller loops. A non-blocking one is
        // drained until the read would wait.
        if (blocking)
            return true;
    }
}

}  // namespace

void ReadStepLines(int pipe, const pid_t* tools, int toolCount, LineSplitter& splitter)
{
    StepLineReader reader(pipe, tools, toolCount, splitter);
    while (!reader.Done()) {
        pollfd waits[StepLineReader::kMaxWaits];
        const int waiting = reader.Waits(waits);
        // There is no timeout, as a tool's exit wakes the poll as well as data does. An
        // interrupted poll goes on to Service, which checks for itself what is ready.
        if (poll(waits, static_cast<nfds_t>(waiting), -1) < 0 && errno != EINTR) {
            reader.Finish();
            break;
        }
        reader.Service();
    }
}

StepLineReader::StepLineReader(int pipe, const pid_t* tools, int toolCount, LineSplitter& splitter)
    : pipe_(pipe), splitter_(splitter)
{
    for (int i = 0; i < toolCount; ++i) {
        int fd = i < kMaxWatched && tools[i] > 0 ? WatchChild(tools[i]) : -1;
        // One tool that cannot be watched is enough to make the reader blind: exits alone then no
        // longer prove that all output has been written.
        blind_ = blind_ || fd < 0;
        if (fd >= 0) {
            watched_[count_++] = {tools[i], fd};
            ++running_;
        }
    }
    blind_ = blind_ || count_ == 0;
    // Kept so the destructor can restore the pipe's mode, which is shared with duplicates of this
    // descriptor.
    flags_ = fcntl(pipe, F_GETFL);
    open_ = running_ > 0 || blind_;
    if (flags_ < 0 || fcntl(pipe, F_SETFL, flags_ | O_NONBLOCK) != 0) {
        // Cannot read without waiting: read to the end of data, as without watched tools.
        while (FeedAvailable(pipe, splitter, true)) {
        }
        running_ = 0;
        open_ = false;
        Finish();
        return;
    }
    // Handles exits and data that came before the first wait, so the reader may be done as soon as
    // it is constructed.
    Service();
}

StepLineReader::~StepLineReader()
{
    for (int i = 0; i < count_; ++i)
        if (watched_[i].fd >= 0)
            close(watched_[i].fd);
    if (flags_ >= 0)
        fcntl(pipe_, F_SETFL, flags_);
}

// `waits` needs room for kMaxWaits entries. Ended sources are left out, so an open pipe with one
// of two tools gone gives 2 entries. A pipe at its end would otherwise wake the poll again and
// again.
int StepLineReader::Waits(pollfd* waits) const
{
    int waiting = 0;
    if (done_)
        return 0;
    if (open_)
        waits[waiting++] = {pipe_, POLLIN, 0};
    for (int i = 0; i < count_; ++i)
        if (watched_[i].fd >= 0)
            waits[waiting++] = {watched_[i].fd, POLLIN, 0};
    return waiting;
}

void StepLineReader::Service()
{
    if (done_)
        return;
    // Exits are checked before the pipe is read, so whatever a tool wrote before ending is picked
    // up in the same pass. In the reverse order its last lines could arrive after the read and be
    // lost when the reader finishes.
    for (int i = 0; i < count_; ++i) {
        pollfd exited = {watched_[i].fd, POLLIN, 0};
        if (watched_[i].fd < 0 || poll(&exited, 1, 0) != 1)
            continue;
        // The tool has exited but is not reaped yet, so its group id is still its own.
        EndProcessGroup(watched_[i].pid);
        close(watched_[i].fd);
        watched_[i].fd = -1;
        --running_;
    }
    if (open_)
        open_ = FeedAvailable(pipe_, splitter_, false);
    // With all tools watched, their exits are enough, even if some other process still holds the
    // pipe open. A blind reader also needs the end of the data. If the data ends first, the reader
    // goes on waiting for the watched tools.
    if (running_ == 0 && (!blind_ || !open_))
        Finish();
}

// The check on `done_` keeps the splitter from being finished twice when ReadStepLines calls this
// after a failed poll.
void StepLineReader::Finish()
{
    if (done_)
        return;
    // Every tool has ended: a last part of a line without a line end still counts.
    splitter_.Finish();
    done_ = true;
}
