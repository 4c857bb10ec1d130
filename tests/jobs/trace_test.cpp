/*
 * Checks the trace channel from both ends: what TracePrintf sends to a datagram socket, and what
 * the viewer program prints of it. JobsTrace binds its own socket in a scratch folder, points the
 * channel at it and reads the records back with Drain to compare texts, lengths and return values.
 * JobsTraceView leaves the binding to a real viewer process, which Viewer starts and reads through
 * pipes. The channel's path outlives a test, so each TearDown sets one where no socket exists.
 */
#include "jobs/step_tools.h"
#include "jobs/trace.h"
#include "jobs/trace_record.h"
#include "test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Received {
    std::string text;
    // One more than the number of characters in text, and negative when the line held a bell:
    // "abc" gives 4, "Done" after a bell gives -5.
    int length;
};

// A viewer's socket in a scratch folder; the trace channel is pointed at it.
class JobsTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = scratch_ / "PRINTF32";
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd_, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        ASSERT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_TRUE(SetTraceSocketPath(path_.c_str()));
        // Lets recv give up after 0.2 seconds, which is how Drain finds the end of the queue.
        // Without it the last recv would block for good.
        timeval wait = {0, 200000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    void TearDown() override
    {
        close(fd_);
        unlink(path_.c_str());
        SetTraceSocketPath((scratch_ / "gone").c_str());
    }
    // Everything sent so far.
    std::vector<Received> Drain()
    {
        std::vector<Received> out;
        TraceRecord record;
        for (;;) {
            ssize_t got = recv(fd_, &record, sizeof record, 0);
            if (got <= 0)
                break;
            // A record travels cut to size: the header, the text and its closing zero, not the
            // whole struct.
            EXPECT_EQ(static_cast<std::size_t>(got), kTraceHeaderSize + std::strlen(record.text) + 1);
            out.push_back({record.text, record.length});
        }
        return out;
    }

    TempDir scratch_;
    std::string path_;
    int fd_ = -1;
};

TEST_F(JobsTrace, LineDiscipline)
{
    // Columns count from zero here. A tab from column 1 goes to 5, one from column 5 goes on to
    // 10. Backspace leaves the cursor at column 1 at the lowest, so Q lands there behind a blank.
    // The cases share this thread's line, so each must end it or it would run into the next.
    struct Case {
        const char* name;
        std::vector<const char*> calls;
        std::vector<std::string> texts;
        // The length follows the furthest character, not the cursor: "abcdef\rXY" leaves the
        // cursor after two characters, yet gives 6 + 1 = 7.
        std::vector<int> lengths;
    } cases[] = {
        {"line feed ends a line", {"abc\n"}, {"abc"}, {4}},
        {"empty line", {"\n"}, {""}, {1}},
        {"line ends in a later call", {"Starting: x", "\n"}, {"Starting: x"}, {12}},
        {"tab to next multiple of five", {"a\tb\n"}, {"a    b"}, {7}},
        {"tab at a multiple moves a full step", {"abcde\tf\n"}, {"abcde     f"}, {12}},
        {"carriage return overwrites", {"abcdef\rXY\n"}, {"XYcdef"}, {7}},
        {"bell asks for attention", {"\aDone\n"}, {"Done"}, {-5}},
        {"form feed ends, vertical tab ignored", {"a\vb\fc\n"}, {"ab", "c"}, {3, 2}},
        {"backspace moves back", {"abc\bX\n"}, {"abX"}, {4}},
        {"backspace stops at column one", {"\b\b\bQ\n"}, {" Q"}, {3}},
        {"tab keeps written text", {"abcdefg\r\tZ\n"}, {"abcdeZg"}, {8}},
    };
    for (const Case& c : cases) {
        for (const char* call : c.calls)
            TracePrintf("%s", call);
        std::vector<Received> got = Drain();
        ASSERT_EQ(got.size(), c.texts.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.texts[i]) << c.name;
            EXPECT_EQ(got[i].length, c.lengths[i]) << c.name;
        }
    }
}

TEST_F(JobsTrace, FullLinesAreSentAsTheyFill)
{
    // 300 = 129 + 129 + 42: two records go out at once, the last 42 characters wait for a line
    // feed.
    std::string text(300, 'q');
    EXPECT_EQ(TracePrintf("%s", text.c_str()), 300);
    std::vector<Received> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, std::string(129, 'q'));
    EXPECT_EQ(got[1].length, 130);
    TracePrintf("\n");
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, std::string(42, 'q'));
}

TEST_F(JobsTrace, FormattedOutputIsCutAt512)
{
    // The return value counts what is left after the cut. The 512 arrive as three records of 129
    // and, once the line feed comes, one of 125.
    std::string text(600, 'w');
    EXPECT_EQ(TracePrintf("%s", text.c_str()), 512);
    TracePrintf("\n");
    std::size_t total = 0;
    for (const Received& r : Drain())
        total += r.text.size();
    EXPECT_EQ(total, 512u);
}

TEST_F(JobsTrace, ThreadsKeepTheirOwnLines)
{
    // Stays unfinished while the worker sends its line. With one shared buffer the worker's text
    // would be appended to this.
    TracePrintf("main ");
    std::thread other([] { TracePrintf("worker line\n"); });
    other.join();
    TracePrintf("line\n");
    std::vector<Received> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, "worker line");
    EXPECT_EQ(got[1].text, "main line");
}

TEST_F(JobsTrace, StartCommandIsTracedInFull)
{
    // The traced command is 24 + 300 = 324 characters, more than one record holds, so the pieces
    // are joined before they are compared. It is traced even though the start fails.
    std::string arguments(300, 'a');
    pid_t pid = -1;
    ArgVector args("/no/such/tool");
    args.Add(arguments);
    ASSERT_FALSE(StartTool(args, SpawnOptions{}, &pid));
    std::string joined;
    for (const Received& r : Drain())
        joined += r.text;
    EXPECT_EQ(joined, "Starting: /no/such/tool " + arguments);
}

TEST_F(JobsTrace, WithoutViewerEveryCallIsANoOp)
{
    close(fd_);
    unlink(path_.c_str());
    fd_ = -1;
    // With no socket at the path a call returns 0, unlike the -4 for a socket file that is there
    // but cannot be sent to.
    EXPECT_EQ(TracePrintf("pending"), 0);
    EXPECT_EQ(TracePrintf("abc\n"), 0);
    // Nothing was kept for later either.
    int again = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
    ASSERT_EQ(bind(again, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fd_ = again;
    timeval wait = {0, 200000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    TracePrintf("fresh\n");
    std::vector<Received> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "fresh");
}

TEST_F(JobsTrace, StaleSocketReportsSendFailureAndKeepsTheLine)
{
    close(fd_);  // the file stays, nobody reads
    fd_ = -1;
    // The failed send keeps the text but not the line feed: the line stays open, and the next call
    // appends to it.
    EXPECT_EQ(TracePrintf("kept\n"), -4);
    // bind refuses a path that exists, so the dead socket file must go before SetUp can run again.
    unlink(path_.c_str());
    SetUp();
    TracePrintf(" more\n");
    std::vector<Received> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "kept more");
}

TEST_F(JobsTrace, AFullLineThatCannotBeSentTakesNoMoreCharacters)
{
    close(fd_);  // the viewer has gone, its socket file stays
    fd_ = -1;
    const std::string full(kTraceLineChars, 'x');
    EXPECT_EQ(TracePrintf("%s", full.c_str()), -4);
    // Each further call fails too and adds nothing, so the record that arrives in the end holds
    // the x's alone.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(TracePrintf("more"), -4) << i;
    unlink(path_.c_str());
    SetUp();
    TracePrintf("\n");
    std::vector<Received> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, full);
}

TEST_F(JobsTrace, AViewerThatDoesNotReadNeverHoldsTheSenderUp)
{
    alarm(60);  // a blocked sender ends the test program instead of hanging it
    int failed = 0;
    // Nobody reads during this loop. Once the queue is full a call has to come back with -4, where
    // a blocking send would wait until the alarm fires.
    for (int i = 0; i < 1000; ++i)
        failed += TracePrintf("line %d\n", i) == -4 ? 1 : 0;
    alarm(0);
    EXPECT_GT(failed, 0) << "the socket's queue never filled up";
    EXPECT_FALSE(Drain().empty()) << "what fitted into the queue was sent";
}

TEST_F(JobsTrace, ASocketOfAnotherUserIsNoViewer)
{
    if (getuid() != 0)
        GTEST_SKIP() << "only root can hand the socket to another user";
    ASSERT_EQ(chown(path_.c_str(), 65534, 65534), 0);
    EXPECT_EQ(TracePrintf("secret\n"), 0);
    EXPECT_TRUE(Drain().empty());
}

// A trace viewer run by a test, its output and errors on pipes.
class Viewer {
public:
    // A failure on the way leaves pid_ at -1, which Started reports, so tests check that before
    // they read or wait.
    explicit Viewer(const std::vector<std::string>& args)
    {
        int out[2], err[2];
        // Close-on-exec keeps these descriptors out of this child and of viewers started later,
        // while dup2 gives the child copies at 1 and 2 without the flag. ReadToEnd sees the end
        // only when no write end is open, which is also why the parent closes its own below.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> all = {TRACEVIEW_PATH};
        all.insert(all.end(), args.begin(), args.end());
        // The pointers lead into the strings of all, which must not change before posix_spawn has
        // returned.
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Viewer()
    {
        // ExitStatus resets pid_, so a viewer already waited for is left alone. The check matters:
        // kill with -1 would signal every process this user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            ExitStatus();
        }
        close(out_);
        close(err_);
    }
    bool Started() const { return pid_ > 0; }
    // The next line of its errors, where it says that it listens (empty at their end).
    std::string ErrorLine()
    {
        std::string line;
        char c;
        while (read(err_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Blocks until the viewer has closed its output, so it suits one that ends by itself, as with
    // -n.
    std::string Output() { return ReadToEnd(out_); }
    std::string Errors() { return ReadToEnd(err_); }
    // Waits for the end; the wait status.
    int ExitStatus()
    {
        int status = -1;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    static std::string ReadToEnd(int fd)
    {
        std::string text;
        char buffer[4096];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

// Traces from a thread of its own: its line starts empty, whatever an earlier test left
// unfinished on this thread.
int TraceOnFreshThread(const char* text)
{
    int result = 0;
    std::thread tracer([&] { result = TracePrintf("%s", text); });
    tracer.join();
    return result;
}

bool IsSocket(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Viewers on a socket in a scratch folder; the trace channel points there.
class JobsTraceView : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetTraceSocketPath(path_.c_str())); }
    void TearDown() override { SetTraceSocketPath((scratch_ / "gone").c_str()); }
    // Waits until the viewer says that it listens on the socket.
    bool Listens(Viewer& viewer) const
    {
        // Once this line is out a trace has a socket to go to. One sent earlier could find none
        // and be lost.
        return viewer.Started() && viewer.ErrorLine() == "traceview: listening on " + path_;
    }

    // Must stay declared before path_, whose initializer uses it.
    TempDir scratch_;
    std::string path_ = scratch_ / "PRINTF32";
};

TEST_F(JobsTraceView, NeverRemovesAFileThatIsNoSocket)
{
    std::string path = scratch_ / "notes.txt";
    ASSERT_TRUE(WriteFile(path, "keep"));
    Viewer viewer({"-s", path, "-n", "1"});
    ASSERT_TRUE(viewer.Started());
    EXPECT_NE(viewer.ExitStatus(), 0);
    EXPECT_EQ(ReadFile(path), "keep");
}

TEST_F(JobsTraceView, PrintsEachRecordWithItsTime)
{
    Viewer viewer({"-s", path_, "-n", "2"});
    ASSERT_TRUE(Listens(viewer));
    TraceOnFreshThread("first line\n");
    TraceOnFreshThread("\anotice\n");
    std::string text = viewer.Output();
    EXPECT_EQ(viewer.ExitStatus(), 0);
    EXPECT_FALSE(PathExists(path_)) << "the viewer removes its socket when it ends";
    std::size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos) << text;
    std::string line1 = text.substr(0, first);
    std::string line2 = text.substr(first + 1);
    // Eight characters of time and a blank, then the ten of "first line".
    ASSERT_EQ(line1.size(), 9u + 10u) << line1;
    EXPECT_EQ(line1[2], ':');
    EXPECT_EQ(line1[5], ':');
    EXPECT_EQ(line1.substr(8), " first line");
    EXPECT_EQ(line2.substr(8), " ! notice\n");
}

TEST_F(JobsTraceView, ASecondViewerLeavesTheRunningOneAlone)
{
    Viewer running({"-s", path_, "-n", "1"});
    ASSERT_TRUE(Listens(running));
    {
        Viewer second({"-s", path_});
        ASSERT_TRUE(second.Started());
        ASSERT_EQ(second.ErrorLine(), "traceview: another viewer is already listening on " + path_);
        int status = second.ExitStatus();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    }
    EXPECT_TRUE(IsSocket(path_)) << "the running viewer's socket was removed";
    EXPECT_GT(TraceOnFreshThread("still listening\n"), 0);
    std::string text = running.Output();
    EXPECT_EQ(running.ExitStatus(), 0);
    EXPECT_NE(text.find(" still listening\n"), std::string::npos) << text;
}

TEST_F(JobsTraceView, TakesOverTheSocketOfAViewerThatDidNotEndCleanly)
{
    {
        // The destructor kills it and waits, so the process is gone before the next viewer looks
        // at the socket.
        Viewer crashed({"-s", path_});
        ASSERT_TRUE(Listens(crashed));
        // Killed, it leaves its socket behind.
    }
    ASSERT_TRUE(IsSocket(path_));
    Viewer next({"-s", path_, "-n", "1"});
    ASSERT_TRUE(Listens(next));
    TraceOnFreshThread("after the crash\n");
    EXPECT_NE(next.Output().find(" after the crash\n"), std::string::npos);
    EXPECT_EQ(next.ExitStatus(), 0);
}

}  // namespace
