#include "jobs/child_process.h"
#include "jobs/trace.h"
#include "jobs/trace_record.h"
#include "test_support.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Received {
    std::string text;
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
    struct Case {
        const char* name;
        std::vector<const char*> calls;
        std::vector<std::string> texts;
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
    std::string arguments(300, 'a');
    pid_t pid = -1;
    ASSERT_FALSE(StartChild("/no/such/tool", arguments.c_str(), kNoHandle, kNoHandle, kNoHandle, &pid));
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
    EXPECT_EQ(TracePrintf("kept\n"), -4);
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

TEST(JobsTraceView, NeverRemovesAFileThatIsNoSocket)
{
    TempDir scratch;
    std::string path = scratch / "notes.txt";
    ASSERT_TRUE(WriteFile(path, "keep"));
    std::string command = std::string(TRACEVIEW_PATH) + " -s " + path + " -n 1 >/dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(path), "keep");
}

TEST(JobsTraceView, PrintsEachRecordWithItsTime)
{
    TempDir scratch;
    std::string path = scratch / "PRINTF32";
    std::string out = scratch / "out.txt";
    std::string command = std::string(TRACEVIEW_PATH) + " -s " + path + " -n 2 > " + out + " 2>/dev/null &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int i = 0; i < 600 && !PathExists(path); ++i)
        usleep(100000);
    ASSERT_TRUE(PathExists(path));
    ASSERT_TRUE(SetTraceSocketPath(path.c_str()));
    TracePrintf("first line\n");
    TracePrintf("\anotice\n");
    for (int i = 0; i < 600 && PathExists(path); ++i)
        usleep(100000);  // the viewer removes its socket when it ends
    std::string text = ReadFile(out);
    std::size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos) << text;
    std::string line1 = text.substr(0, first);
    std::string line2 = text.substr(first + 1);
    ASSERT_EQ(line1.size(), 9u + 10u) << line1;
    EXPECT_EQ(line1[2], ':');
    EXPECT_EQ(line1[5], ':');
    EXPECT_EQ(line1.substr(8), " first line");
    EXPECT_EQ(line2.substr(8), " ! notice\n");
    SetTraceSocketPath((scratch / "gone").c_str());
}

}  // namespace
