/*
 * Starts tools with posix_spawn and turns what they write to a pipe into text lines until they
 * have ended. StartChild splits the argument string, adjusts the environment if asked and hands
 * both to Spawn, which sets up redirections, signals and the process group. Reading goes through a
 * LineBuffer that the caller keeps from call to call: NextPipeLine takes lines from it and reads
 * more bytes only when it holds no complete one. ReadStepLines adds exit watching on top, and must
 * run before ReapChild, because killing a tool's group relies on the tool's id still being
 * unreaped.
 */
#include "jobs/child_process.h"

#include "jobs/trace.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kMaxArguments = 128;
constexpr std::size_t kArgumentStorage = 8192;
constexpr int kMaxEnvironment = 2048;
// Programs that ship beside burndeck.
constexpr const char* kShippedTools[] = {"vobmend", "burndeck-cdrecord", "burndeck-dvddao"};

// The arguments go out in pieces: 300 characters are traced as the first 256, then the remaining
// 44 with the line end.
void TraceStart(const char* program, const char* arguments)
{
    TracePrintf("Starting: %s %.256s", program, arguments);
    if (std::strlen(arguments) > 256)
        TracePrintf("%s\n", arguments + 256);
    else
        TracePrintf("\n");
}

// A setting that names a shipped program without a directory means the copy beside the
// running program first, then one on PATH.
bool ShippedToolBesideProgram(const char* program, char* out, std::size_t size)
{
    bool shipped = false;
    for (const char* tool : kShippedTools)
        shipped = shipped || std::strcmp(program, tool) == 0;
    if (!shipped)
        return false;
    char exe[4096];
    // readlink writes no terminator, so one byte is held back for the one set below.
    ssize_t got = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (got <= 0)
        return false;
    exe[got] = '\0';
    char* slash = std::strrchr(exe, '/');
    if (slash == nullptr)
        return false;
    *slash = '\0';
    int n = std::snprintf(out, size, "%s/%s", exe, program);
    // A truncated path would name some other file, so a result that did not fit counts as not
    // found. The caller then falls back to the name as given.
    return n > 0 && static_cast<std::size_t>(n) < size && access(out, X_OK) == 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The environment of the parent with `entry` ("NAME=value") added or replacing its name.
int BuildEnvironment(const char* entry, char** envp, int maxEntries)
{
    const char* equals = std::strchr(entry, '=');
    // The length includes the '=', so "PATH=x" replaces "PATH=..." but not "PATHS=...". An entry
    // without '=' gets length 0 and is appended with nothing replaced.
    std::size_t nameLength = equals != nullptr ? static_cast<std::size_t>(equals - entry) + 1 : 0;
    int count = 0;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (nameLength != 0 && std::strncmp(*e, entry, nameLength) == 0)
            continue;
        // Two slots stay reserved, for the new entry and the closing null: with 2048 slots at most
        // 2046 inherited entries fit. Only pointers are stored, so `entry` and the parent's
        // environment must stay unchanged until the spawn is done.
        if (count >= maxEntries - 2)
            return -1;
        envp[count++] = *e;
    }
    envp[count++] = const_cast<char*>(entry);
    envp[count] = nullptr;
    return count;
}

// The actions run in the child in the order they are added. The duplicates must come before the
// close, which would otherwise take away the source handles; the copies made on 0 to 2 do not
// carry the close-on-exec flag of the pipe ends.
bool AddRedirections(posix_spawn_file_actions_t* actions, int input, int output, int error)
{
    const int handles[3] = {input, output, error};
    for (int target = 0; target < 3; ++target)
        if (handles[target] != kNoHandle && posix_spawn_file_actions_adddup2(actions, handles[target], target) != 0)
            return false;
    // Nothing but the three standard handles reaches the tool.
    return posix_spawn_file_actions_addclosefrom_np(actions, 3) == 0;
}

// Default signal handling, nothing blocked, and a process group of the tool's own.
bool SetAttributes(posix_spawnattr_t* attributes)
{
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // posix_spawn ignores the attribute values unless their flags are set. Ignored and blocked
    // signals would otherwise pass through exec to the tool. Group 0 means a group whose id is the
    // child's own pid, which is what EndToolGroup signals.
    const short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP;
    return posix_spawnattr_setsigdefault(attributes, &all) == 0 &&
           posix_spawnattr_setsigmask(attributes, &none) == 0 && posix_spawnattr_setpgroup(attributes, 0) == 0 &&
           posix_spawnattr_setflags(attributes, flags) == 0;
}

int Spawn(const char* program, char** argv, char** envp, int input, int output, int error, pid_t* pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // posix_spawn returns an error number instead of setting errno, so 0 is the one success value;
    // -1 here stands for a failed setup. Both objects are destroyed whichever way the start goes.
    int rc = -1;
    if (AddRedirections(&actions, input, output, error) && SetAttributes(&attributes)) {
        char beside[4096];
        if (ShippedToolBesideProgram(program, beside, sizeof beside))
            rc = posix_spawn(pid, beside, &actions, &attributes, argv, envp);
        else if (std::strchr(program, '/') != nullptr)
            rc = posix_spawn(pid, program, &actions, &attributes, argv, envp);
        else
            rc = posix_spawnp(pid, program, &actions, &attributes, argv, envp);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// Moves the unconsumed bytes to the start of the buffer.
void Consume(LineBuffer& buffer, unsigned count)
{
    // Source and target overlap when more than half the buffer is left, hence memmove. `count`
    // must not exceed `fill`, or the unsigned subtraction wraps.
    std::memmove(buffer.data, buffer.data + count, buffer.fill - count);
    buffer.fill -= count;
}

// `count` bytes go to the caller and `consumed` bytes leave the buffer; they differ by the line
// end, as in "ab\r\n" with count 2 and consumed 4. `line` needs room for count + 1 bytes, and the
// copy must precede Consume, which overwrites the start of the buffer.
char* HandOut(LineBuffer& buffer, unsigned count, unsigned consumed, char* line)
{
    std::memcpy(line, buffer.data, count);
    line[count] = '\0';
    Consume(buffer, consumed);
    return line;
}

// A line from what the buffer holds, or null when more bytes are needed.
char* LineFromBuffer(LineBuffer& buffer, char* line, unsigned lineSize)
{
    // The question left open by a CR at the end of the held bytes is settled by the next byte,
    // whatever it is. The flag is cleared even when that byte is no LF, since a later LF ends a
    // line of its own.
    if (buffer.afterCR && buffer.fill > 0) {
        buffer.afterCR = false;
        if (buffer.data[0] == '\n')
            Consume(buffer, 1);
    }
    const unsigned limit = lineSize - 1;
    for (unsigned i = 0; i < buffer.fill; ++i) {
        char c = buffer.data[i];
        if (c != '\r' && c != '\n')
            continue;
        // With lineSize 256 the limit is 255: a line end at index 300 gives a piece of 255
        // characters now and leaves 45 plus the line end for later calls. A line end at index 255
        // still fits whole.
        if (i > limit)
            return HandOut(buffer, limit, limit, line);
        unsigned consumed = i + 1;
        if (c == '\r') {
            if (consumed < buffer.fill && buffer.data[consumed] == '\n')
                consumed += 1;
            else if (consumed == buffer.fill)
                buffer.afterCR = true;
        }
        return HandOut(buffer, i, consumed, line);
    }
    if (buffer.fill >= limit)
        return HandOut(buffer, limit, limit, line);
    // Reached when lineSize is larger than the buffer. Without it the next read would be asked for
    // zero bytes, and its result of 0 would look like end of data.
    if (buffer.fill == sizeof buffer.data)
        return HandOut(buffer, buffer.fill, buffer.fill, line);
    return nullptr;
}

}  // namespace

bool CreatePipe(int* readEnd, int* writeEnd, unsigned size)
{
    int ends[2];
    *readEnd = kNoHandle;
    *writeEnd = kNoHandle;
    // Setting close-on-exec as the pipe is made leaves no moment in which a child started by
    // another thread could inherit the ends and keep the pipe open.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // The kernel rounds up to its page size; a refusal leaves the default, which is larger.
    fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(size));
    *readEnd = ends[0];
    *writeEnd = ends[1];
    return true;
}

bool StartChild(const char* program, const char* arguments, int input, int output, int error,
                pid_t* pid, const char* extraEnv)
{
    TraceStart(program, arguments);
    char storage[kArgumentStorage];
    // The program takes slot 0 and SplitArguments gets the other 128, one of them for the null, so
    // at most 127 words are accepted. The words point into `storage`, which has to live until
    // Spawn returns.
    char* argv[kMaxArguments + 1];
    argv[0] = const_cast<char*>(program);
    if (SplitArguments(arguments, storage, sizeof storage, argv + 1, kMaxArguments) < 0)
        return false;
    char* envp[kMaxEnvironment];
    char** environment = environ;
    if (extraEnv != nullptr) {
        if (BuildEnvironment(extraEnv, envp, kMaxEnvironment) < 0)
            return false;
        environment = envp;
    }
    pid_t child = -1;
    if (Spawn(program, argv, environment, input, output, error, &child) != 0)
        return false;
    *pid = child;
    return true;
}

// Buffered lines are handed out before any read, so one read can serve several calls. `line` is
// filled only when kLine is returned.
PipeRead NextPipeLine(int pipe, LineBuffer& buffer, char* line, unsigned lineSize)
{
    if (lineSize == 0)
        return PipeRead::kEnd;
    for (;;) {
        if (LineFromBuffer(buffer, line, lineSize) != nullptr)
            return PipeRead::kLine;
        // The size asked for is never zero here, because LineFromBuffer hands out a full buffer
        // rather than returning null.
        ssize_t got = read(pipe, buffer.data + buffer.fill, sizeof buffer.data - buffer.fill);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return PipeRead::kWait;
        // Read errors other than those above are treated as end of data. The remaining bytes are
        // handed out first, and the following call finds the buffer empty and reports the end.
        if (got <= 0) {
            if (buffer.fill == 0)
                return PipeRead::kEnd;
            HandOut(buffer, std::min(buffer.fill, lineSize - 1), std::min(buffer.fill, lineSize - 1), line);
            return PipeRead::kLine;  // last line, no line end
        }
        buffer.fill += static_cast<unsigned>(got);
    }
}

char* ReadPipeLine(int pipe, LineBuffer& buffer, char* line, unsigned lineSize)
{
    for (;;) {
        switch (NextPipeLine(pipe, buffer, line, lineSize)) {
        case PipeRead::kLine:
            return line;
        case PipeRead::kEnd:
            return nullptr;
        case PipeRead::kWait: {
            pollfd readable = {pipe, POLLIN, 0};
            // The result is not needed: after an interruption the loop just tries to read again.
            poll(&readable, 1, -1);
            break;
        }
        }
    }
}

void EndToolGroup(pid_t leader)
{
    // kill gives such ids a wider meaning: 0 would signal the caller's own group, and -1 every
    // process it may signal.
    if (leader <= 0)
        return;
    kill(-leader, SIGKILL);
    kill(leader, SIGKILL);
}

namespace {

constexpr int kMaxStepTools = 4;

// A descriptor that becomes readable when the child `pid` exits (it stays unreaped); -1 when the
// kernel offers none.
int WatchChild(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Hands out every line the pipe holds now; false once its data has ended.
bool HandOutAvailable(int pipe, LineBuffer& buffer, LineSink& sink)
{
    char line[kToolLineSize];
    for (;;) {
        PipeRead got = NextPipeLine(pipe, buffer, line, sizeof line);
        if (got == PipeRead::kWait)
            return true;
        if (got == PipeRead::kEnd)
            return false;
        sink.Line(line);
    }
}

}  // namespace

void ReadStepLines(int pipe, const pid_t* tools, int toolCount, LineSink& sink)
{
    struct Watched {
        pid_t pid;
        int fd;  // readable once the tool has exited; -1 when ended or not watched
    } watched[kMaxStepTools];
    int count = 0;
    int running = 0;
    bool blind = false;  // a tool that cannot be watched: its end shows only as end of data
    for (int i = 0; i < toolCount; ++i) {
        int fd = i < kMaxStepTools && tools[i] > 0 ? WatchChild(tools[i]) : -1;
        // One tool without a descriptor is enough, be it for an invalid pid, a place beyond the
        // fourth or a refused watch.
        blind = blind || fd < 0;
        if (fd >= 0) {
            watched[count++] = {tools[i], fd};
            ++running;
        }
    }
    blind = blind || count == 0;
    int flags = fcntl(pipe, F_GETFL);
    if (flags < 0 || fcntl(pipe, F_SETFL, flags | O_NONBLOCK) != 0) {
        // Cannot read without waiting: read to the end of data, as without watched tools.
        char line[kToolLineSize];
        LineBuffer buffer;
        while (ReadPipeLine(pipe, buffer, line, sizeof line) != nullptr)
            sink.Line(line);
        // With nothing counted as running, the loop below does not wait for exits; the watch
        // descriptors are still closed at the end.
        running = 0;
    }
    LineBuffer buffer;
    bool open = running > 0 || blind;
    while (open || running > 0) {
        if (open)
            open = HandOutAvailable(pipe, buffer, sink);
        // The test follows a drain on purpose. When the last exit is noticed below, the loop comes
        // round once more and hands out what that tool wrote before ending. With an unwatched tool
        // it goes on until the data ends.
        if (running == 0 && (!blind || !open))
            break;
        pollfd waits[kMaxStepTools + 1];
        nfds_t waiting = 0;
        if (open)
            waits[waiting++] = {pipe, POLLIN, 0};
        for (int i = 0; i < count; ++i)
            if (watched[i].fd >= 0)
                waits[waiting++] = {watched[i].fd, POLLIN, 0};
        if (poll(waits, waiting, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < count; ++i) {
            // Each tool is asked again with a zero timeout, so the entries of `waits`, whose
            // positions shift as tools end, need not be matched to tools, and an interrupted poll
            // above does no harm.
            pollfd exited = {watched[i].fd, POLLIN, 0};
            if (watched[i].fd < 0 || poll(&exited, 1, 0) != 1)
                continue;
            // The tool has exited but is not reaped yet, so its group id is still its own.
            EndToolGroup(watched[i].pid);
            close(watched[i].fd);
            watched[i].fd = -1;
            --running;
        }
    }
    // Every tool has ended: a last part of a line without a line end still counts.
    char line[kToolLineSize];
    while (buffer.fill > 0) {
        unsigned n = std::min(buffer.fill, static_cast<unsigned>(sizeof line) - 1);
        HandOut(buffer, n, n, line);
        sink.Line(line);
    }
    for (int i = 0; i < count; ++i)
        if (watched[i].fd >= 0)
            close(watched[i].fd);
    // O_NONBLOCK belongs to the open pipe end, not to the descriptor number, so it would outlast
    // this call and affect later reads.
    if (flags >= 0)
        fcntl(pipe, F_SETFL, flags);
}

bool MakeNonInheritable(int handle)
{
    int flags = fcntl(handle, F_GETFD);
    return flags >= 0 && fcntl(handle, F_SETFD, flags | FD_CLOEXEC) == 0;
}

int OpenNulDevice()
{
    int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    return fd >= 0 ? fd : kNoHandle;
}

bool RaiseProcessPriority(pid_t pid, int delta)
{
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells it from a failure.
    // From nice 0, a delta of 5 asks for -5.
    errno = 0;
    int current = getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    if (current == -1 && errno != 0)
        return false;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(pid), current - delta) == 0;
}

void CloseHandle(int& handle)
{
    if (handle != kNoHandle)
        close(handle);
    // Marking it as none makes a second call harmless; closing the old number again could hit a
    // descriptor opened since.
    handle = kNoHandle;
}

ChildExit ReapChild(pid_t pid)
{
    ChildExit result;
    // waitpid takes 0 and -1 as "any child" of a group or of the process, which could reap a child
    // that belongs to another step.
    if (pid <= 0)
        return result;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got != pid)
        return result;
    result.reaped = true;
    if (WIFSIGNALED(status)) {
        result.signalled = true;
        result.code = WTERMSIG(status);
    } else {
        result.code = WEXITSTATUS(status);
    }
    return result;
}

// For example, a\"b "c d" "" gives three words: a"b, then c d, then an empty one. Quotes may open
// and close inside a word, so x" "y is the single word x y. The entries of `argv` point into
// `storage`.
int SplitArguments(const char* arguments, char* storage, std::size_t storageSize, char** argv,
                   int maxArgs)
{
    std::size_t used = 0;
    int count = 0;
    const char* p = arguments;
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (*p == '\0')
            break;
        if (count >= maxArgs - 1)
            return -1;
        argv[count++] = storage + used;
        bool quoted = false;
        while (*p != '\0' && (quoted || !IsBlank(*p))) {
            char c = *p++;
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            // Looking one character ahead stays within the string: after a final backslash it
            // meets the terminator, and the backslash stands for itself.
            if (c == '\\' && (*p == '"' || *p == '\\'))
                c = *p++;
            // A character is stored only if its word's terminator still fits: 4 bytes of storage
            // take "abc" but not "abcd".
            if (used + 1 >= storageSize)
                return -1;
            storage[used++] = c;
        }
        if (quoted)
            return -1;
        // Catches an empty word when earlier words have used up the storage, since it never
        // reaches the check above.
        if (used >= storageSize)
            return -1;
        storage[used++] = '\0';
    }
    argv[count] = nullptr;
    return count;
}

bool EscapeQuoted(const char* text, char* out, std::size_t size)
{
    std::size_t used = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        std::size_t need = (*p == '"' || *p == '\\') ? 2 : 1;
        // The extra 1 is for the terminator: a"b becomes a\"b and needs a size of 5. On failure
        // `out` holds an unterminated part.
        if (used + need + 1 > size)
            return false;
        if (need == 2)
            out[used++] = '\\';
        out[used++] = *p;
    }
    if (used + 1 > size)
        return false;
    out[used] = '\0';
    return true;
}

bool QuoteWordIfNeeded(const char* text, char* out, std::size_t size)
{
    bool plain = text[0] != '\0' && std::strpbrk(text, " \t\"\\") == nullptr;
    if (plain) {
        std::size_t length = std::strlen(text);
        if (length + 1 > size)
            return false;
        std::memcpy(out, text, length + 1);
        return true;
    }
    // An empty text is quoted too, as it would vanish when split. EscapeQuoted gets two bytes
    // less, one for each quote; its own count already covers the terminator.
    if (size < 3 || !EscapeQuoted(text, out + 1, size - 2))
        return false;
    out[0] = '"';
    std::size_t length = std::strlen(out);
    out[length] = '"';
    out[length + 1] = '\0';
    return true;
}

// The handles are closed before the waits, which have no time limit: while this process held the
// write end of the data pipe, a consumer reading to end of data would never see it.
PipelineStep::~PipelineStep()
{
    CloseHandle(dataRead);
    CloseHandle(dataWrite);
    CloseHandle(messageRead);
    CloseHandle(messageWrite);
    CloseHandle(nul);
    // A tool of a step that did not get to reading still ends: its pipes are gone.
    if (consumer > 0)
        ReapChild(consumer);
    if (producer > 0)
        ReapChild(producer);
}
