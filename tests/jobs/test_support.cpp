/*
 * Gives the job tests their view of processes outside the test itself. Fake tools exchange plain
 * files with the tests in one folder: scripts go in, and numbered recordings of arguments,
 * environment, input and pid come out. Processes are watched through a pidfd or counted from
 * /proc, and trace records are received on a local datagram socket. FakeTools and TraceSink change
 * settings of the whole process, so each has to exist before the code that is meant to use it
 * runs.
 */
#include "test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "jobs/trace.h"
#include "jobs/trace_record.h"

// A NUL ends an entry instead of separating two, so "a\0b\0" gives two entries and no empty third.
// An empty entry in the middle is kept, and a last entry without its NUL still counts.
std::vector<std::string> SplitNul(const std::string& content)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\0', start);
        if (end == std::string::npos)
            end = content.size();
        parts.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

FakeTools::FakeTools(const std::string& dir) : dir_(dir) { setenv("FAKE_TOOL_DIR", dir.c_str(), 1); }

// Run 0 stands for every run: tool "x" gets "x.script", while run 2 gets "x.2.script".
void FakeTools::Script(const std::string& tool, const std::string& script, int run) const
{
    std::string name = run == 0 ? tool + ".script" : tool + "." + std::to_string(run) + ".script";
    WriteFile(dir_ + "/" + name, script);
}

std::string FakeTools::File(const std::string& tool, int run, const std::string& kind) const
{
    return dir_ + "/" + tool + "." + std::to_string(run) + "." + kind;
}

std::vector<std::string> FakeTools::Args(const std::string& tool, int run) const
{
    return SplitNul(ReadFile(File(tool, run, "args")));
}

std::vector<std::string> FakeTools::Env(const std::string& tool, int run) const
{
    return SplitNul(ReadFile(File(tool, run, "env")));
}

std::string FakeTools::Stdin(const std::string& tool, int run) const { return ReadFile(File(tool, run, "stdin")); }

// Runs are numbered from 1 without gaps, so the first missing args file ends the count.
int FakeTools::Runs(const std::string& tool) const
{
    int n = 0;
    while (PathExists(File(tool, n + 1, "args")))
        ++n;
    return n;
}

int FakeTools::Pid(const std::string& tool, int run) const
{
    std::string text = ReadFile(File(tool, run, "pid"));
    return text.empty() ? -1 : std::atoi(text.c_str());
}

// A pidfd stays tied to this one process even if its number is reused later. A pid of 0 or less
// opens nothing and leaves gone_ false, so Ended then returns false.
ProcessWatch::ProcessWatch(int pid)
{
    if (pid <= 0)
        return;
    fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // ESRCH is the one error that proves the process is gone. After another error Ended returns
    // false instead of claiming an exit.
    gone_ = fd_ < 0 && errno == ESRCH;
}

ProcessWatch::~ProcessWatch()
{
    if (fd_ >= 0)
        close(fd_);
}

bool ProcessWatch::Ended(int seconds) const
{
    if (fd_ < 0)
        return gone_;
    pollfd exited = {fd_, POLLIN, 0};
    // A pidfd becomes readable when its process exits, so 1 means ended. A timeout gives 0 and an
    // error -1, and both return false.
    return poll(&exited, 1, seconds * 1000) == 1;
}

void ProcessWatch::Kill() const
{
    if (fd_ >= 0)
        syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0);
}

// Blanks inside an argument are not marked, so "a b" as one argument looks the same as two. Use
// Args where that matters.
std::string FakeTools::JoinedArgs(const std::string& tool, int run) const
{
    std::vector<std::string> args = Args(tool, run);
    std::string joined;
    for (std::size_t i = 1; i < args.size(); ++i)
        joined += (i > 1 ? " " : "") + args[i];
    return joined;
}

std::string FakeToolPath(const std::string& tool) { return std::string(FAKE_TOOL_BIN_DIR) + "/" + tool; }

std::string VobmendPath() { return VOBMEND_PATH; }

std::string VobfixturePath() { return VOBFIXTURE_PATH; }

TraceSink::TraceSink(const std::string& dir) : path_(dir + "/PRINTF32"), gone_(dir + "/gone")
{
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
    // The trace channel is pointed here after bind has succeeded, so a sender finds a socket that
    // exists.
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        SetTraceSocketPath(path_.c_str());
    // 200000 microseconds, or 0.2 s, is how long a receive waits. This timeout is what ends the
    // loop in Lines.
    timeval wait = {0, 200000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

TraceSink::~TraceSink()
{
    // Tracing is turned to a path where this class creates no socket before the real one is closed
    // and removed.
    SetTraceSocketPath(gone_.c_str());
    if (fd_ >= 0)
        close(fd_);
    unlink(path_.c_str());
}

std::vector<std::string> TraceSink::Lines()
{
    std::vector<std::string> lines;
    TraceRecord record;
    for (;;) {
        // Each receive takes one whole datagram. A timeout returns -1, and a record with no bytes
        // after its header ends the loop too.
        ssize_t got = recv(fd_, &record, sizeof record, 0);
        if (got <= static_cast<ssize_t>(kTraceHeaderSize))
            break;
        lines.push_back(record.text);
    }
    return lines;
}

bool OnPath(const char* program)
{
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Counts the processes whose parent is this one by reading /proc. Zombies count as well, so a
// result of 0 shows that every child was also reaped. Grandchildren have another parent and are
// not seen.
int LiveChildren()
{
    int count = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The command name may hold spaces and parentheses: the state follows the last ')'.
        std::size_t close = line.rfind(')');
        int ppid = 0;
        char state = 0;
        // For "12 (a b) S 7" the scan starts after the parenthesis and reads state S and parent 7.
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
            ppid == getpid())
            ++count;
    }
    if (proc)
        closedir(proc);
    return count;
}
