/*
 * Starts small child programs through StartTool and checks what they received, what they printed
 * and how they ended. Most tests follow one path: a script tells a fake tool what to do, the child
 * is started with chosen handles, WaitChild reaps it, and the files the tool recorded are compared
 * with what was asked for. Where output is read from a pipe, the parent closes its own write end
 * before reading, because the read lasts until the last writer is gone. The closing test checks
 * pipes and handles without a child.
 */
#include "jobs/step_tools.h"
#include "test_support.h"

#include <algorithm>
#include <initializer_list>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Every line the pipe yields until the writer closes it.
std::vector<std::string> ReadLines(int readEnd)
{
    // Each line is copied into a std::string as it arrives, so the result does not depend on how
    // long the splitter keeps its buffer.
    struct Collect : LineSink {
        void Line(const char* line) override { lines.emplace_back(line); }
        std::vector<std::string> lines;
    } sink;
    LineSplitter splitter(sink, kToolLines);
    ReadStepLines(readEnd, nullptr, 0, splitter);
    return sink.lines;
}

// The argument vector, as the tools' start would trace it.
ArgVector Args(const std::string& program, std::initializer_list<const char*> words)
{
    ArgVector args(program);
    for (const char* word : words)
        args.Add(word);
    return args;
}

// Gathers the handles and the optional NAME=value entry into SpawnOptions. The pid stays the
// caller's to reap: a test that gets true has to call ReapChild, or the child remains as a zombie.
bool StartChild(const std::string& program, std::initializer_list<const char*> words, int input, int output, int error,
                pid_t* pid, const char* extraEnv = nullptr)
{
    SpawnOptions options;
    options.input = input;
    options.output = output;
    options.error = error;
    options.extraEnv = extraEnv;
    return StartTool(Args(program, words), options, pid);
}

ChildEnd ReapChild(pid_t pid) { return WaitChild(pid); }

class JobsStartChild : public ::testing::Test {
protected:
    TempDir scratch_;
    FakeTools fakes_{scratch_.Path()};
};

TEST_F(JobsStartChild, RunsWithArgumentVectorAndRedirectedHandles)
{
    // In this literal \\n puts a backslash and an n into the script, while \n ends a script line.
    // The tool therefore gets three instructions: out, err and exit.
    fakes_.Script("fake_author", "out to stdout\\n\nerr to stderr\\n\nexit 0\n");
    int readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, kMessagePipeSize));
    int nul = OpenNulDevice();
    ASSERT_NE(nul, kNoHandle);
    pid_t pid = -1;
    std::string program = FakeToolPath("fake_author");
    ArgVector command(program);
    command.Add("-o").AddQuoted("/x y/z").Add("-f").Add("-");
    SpawnOptions options;
    options.input = nul;
    options.output = nul;
    options.error = writeEnd;
    ASSERT_TRUE(StartTool(command, options, &pid));
    // The child holds its own copy of the write end. With the parent's copy still open, ReadLines
    // would wait forever for the end of the pipe.
    CloseHandle(writeEnd);
    CloseHandle(nul);
    std::vector<std::string> lines = ReadLines(readEnd);
    close(readEnd);
    EXPECT_EQ(ReapChild(pid).outcome, ChildOutcome::kDone);
    // Standard output went to the null device, so the pipe holds the err line and nothing of the
    // out line.
    EXPECT_EQ(lines, std::vector<std::string>{"to stderr"});
    std::vector<std::string> args = fakes_.Args("fake_author", 1);
    // The path with a blank arrives as one argument and without quotes, and the program path
    // itself is entry 0.
    EXPECT_EQ(args, (std::vector<std::string>{program, "-o", "/x y/z", "-f", "-"}));
    // Only the three standard handles reach the child.
    EXPECT_EQ(ReadFile(fakes_.File("fake_author", 1, "fds")), "0\n1\n2\n");
}

TEST_F(JobsStartChild, ExtraEnvironmentEntryIsAddedOrReplaced)
{
    // The parent already has the variable with another value, so the child's entry has to replace
    // it. A plain append would leave two entries and make found 2.
    setenv("VIDEO_FORMAT", "NTSC", 1);
    pid_t pid = -1;
    std::string program = FakeToolPath("fake_author");
    ASSERT_TRUE(StartChild(program, {"-T"}, kNoHandle, kNoHandle, kNoHandle, &pid, "VIDEO_FORMAT=PAL"));
    // Reaping first means the child has exited, so what it recorded is complete before Env reads
    // it.
    ReapChild(pid);
    unsetenv("VIDEO_FORMAT");
    int found = 0;
    for (const std::string& entry : fakes_.Env("fake_author", 1)) {
        // 13 is the length of "VIDEO_FORMAT=", equals sign included, so a longer variable name
        // with the same beginning does not match.
        if (entry.compare(0, 13, "VIDEO_FORMAT=") == 0) {
            EXPECT_EQ(entry, "VIDEO_FORMAT=PAL");
            ++found;
        }
    }
    EXPECT_EQ(found, 1);
}

TEST_F(JobsStartChild, MissingProgramAndRefusedArgumentsFail)
{
    pid_t pid = -1;
    EXPECT_FALSE(StartChild(scratch_ / "no-such-tool", {}, kNoHandle, kNoHandle, kNoHandle, &pid));
    EXPECT_FALSE(StartChild("no-such-tool-on-path", {}, kNoHandle, kNoHandle, kNoHandle, &pid));
    ArgVector tooLong(FakeToolPath("fake_author"));
    // This argument alone has kMaxText characters, and the program path comes on top, so the
    // vector is over its limit. Ok() reports that, and StartTool must refuse the vector rather
    // than run a shortened command.
    tooLong.Add(std::string(ArgVector::kMaxText, 'x'));
    EXPECT_FALSE(tooLong.Ok());
    EXPECT_FALSE(StartTool(tooLong, SpawnOptions{}, &pid));
    // None of the failed starts may write to pid, and a run count of 0 shows that no fake tool was
    // launched with a cut argument.
    EXPECT_EQ(pid, -1);
    EXPECT_EQ(fakes_.Runs("fake_author"), 0);
}

TEST_F(JobsStartChild, ProgramWithoutDirectoryIsFoundOnPath)
{
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    std::string oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
    setenv("PATH", (std::string(FAKE_TOOL_BIN_DIR) + ":" + oldPath).c_str(), 1);
    pid_t pid = -1;
    bool started = StartChild("fake_image", {"x"}, kNoHandle, kNoHandle, kNoHandle, &pid);
    // PATH is put back before the ASSERT, which would leave the test at once and pass the changed
    // value on to later tests.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(started);
    ReapChild(pid);
    EXPECT_EQ(fakes_.Runs("fake_image"), 1);
}

TEST_F(JobsStartChild, ShippedToolsAreFoundBesideTheProgram)
{
    // The tests run from the build's program folder, where vobmend is built.
    ASSERT_EQ(VobmendPath().substr(0, VobmendPath().rfind('/')), std::string(FAKE_TOOL_BIN_DIR));
    std::string oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
    // With no usable folder on PATH, a start by bare name can succeed just by looking beside the
    // running program.
    setenv("PATH", "/nonexistent", 1);
    int readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, kMessagePipeSize));
    pid_t pid = -1;
    bool started = StartChild("vobmend", {}, kNoHandle, kNoHandle, writeEnd, &pid);
    pid_t bridges[2] = {-1, -1};
    bool bridgesStarted = StartChild("burndeck-cdrecord", {"-version"}, kNoHandle, kNoHandle, kNoHandle, &bridges[0]) &&
        StartChild("burndeck-dvddao", {}, kNoHandle, kNoHandle, kNoHandle, &bridges[1]);
    pid_t other = -1;
    // Only the programs that ship with burndeck are looked for there; any other name goes by PATH alone.
    bool otherStarted = StartChild("fake_author", {}, kNoHandle, kNoHandle, kNoHandle, &other);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(bridgesStarted);
    for (pid_t bridge : bridges)
        ReapChild(bridge);
    EXPECT_FALSE(otherStarted);
    CloseHandle(writeEnd);
    ASSERT_TRUE(started);
    std::vector<std::string> lines = ReadLines(readEnd);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "VOBMEND v0.08");
    close(readEnd);
    ReapChild(pid);
}

TEST_F(JobsStartChild, ExitCodesAndSignalsAreReaped)
{
    // The meaning of code depends on the outcome: the exit status for kDone and kFailed, the
    // signal number for kSignalled. The script "signal 11" must give 11, not a shell-style 139.
    struct Case {
        const char* script;
        ChildOutcome outcome;
        int code;
    } cases[] = {{"exit 0\n", ChildOutcome::kDone, 0},
                 {"exit 3\n", ChildOutcome::kFailed, 3},
                 {"signal 11\n", ChildOutcome::kSignalled, 11}};
    for (const Case& c : cases) {
        fakes_.Script("fake_cdrecord", c.script);
        pid_t pid = -1;
        ASSERT_TRUE(StartChild(FakeToolPath("fake_cdrecord"), {}, kNoHandle, kNoHandle, kNoHandle, &pid));
        ChildEnd end = ReapChild(pid);
        EXPECT_EQ(end.outcome, c.outcome) << c.script;
        EXPECT_EQ(end.code, c.code) << c.script;
    }
}

TEST_F(JobsStartChild, PriorityChangeReachesTheChild)
{
    // The child has to stay alive while its priority is read and changed, so it hangs until the
    // SIGKILL below.
    fakes_.Script("fake_dvddao", "hang\n");
    pid_t pid = -1;
    ASSERT_TRUE(StartChild(FakeToolPath("fake_dvddao"), {}, kNoHandle, kNoHandle, kNoHandle, &pid));
    int before = getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    // Lowering a priority needs no right; raising it may fail, and must say so.
    EXPECT_TRUE(RaiseProcessPriority(pid, -3));
    // getpriority returns the nice value, where a larger number means a lower priority. From 0, a
    // change of -3 gives 3, and a later change of 2 gives 1 if the system allows it or leaves 3 if
    // not.
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(pid)), before + 3);
    bool raised = RaiseProcessPriority(pid, 2);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(pid)), raised ? before + 1 : before + 3);
    kill(pid, SIGKILL);
    ReapChild(pid);
    // Once the child is reaped its pid names no process, so the change has to report failure.
    EXPECT_FALSE(RaiseProcessPriority(pid, 1));
}

TEST(JobsPipes, NonInheritableAndSized)
{
    int readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, kDataPipeSize));
    EXPECT_NE(fcntl(readEnd, F_GETFD) & FD_CLOEXEC, 0);
    // The kernel may round a requested capacity up, so the test asks for at least the size.
    EXPECT_GE(fcntl(writeEnd, F_GETPIPE_SZ), static_cast<int>(kDataPipeSize));
    // The default is 64 KiB: only a pipe asked to be smaller shows that the size is set.
    int messageRead, messageWrite;
    ASSERT_TRUE(CreatePipe(&messageRead, &messageWrite, kMessagePipeSize));
    long page = sysconf(_SC_PAGESIZE);
    // A pipe cannot be smaller than one page, so a smaller request ends up at the page size.
    EXPECT_EQ(fcntl(messageWrite, F_GETPIPE_SZ),
              std::max<int>(static_cast<int>(kMessagePipeSize), static_cast<int>(page)));
    close(messageRead);
    close(messageWrite);
    int plain[2];
    ASSERT_EQ(pipe(plain), 0);
    // pipe() sets no close-on-exec flag, so the flag found afterwards comes from
    // MakeNonInheritable.
    EXPECT_TRUE(MakeNonInheritable(plain[0]));
    EXPECT_NE(fcntl(plain[0], F_GETFD) & FD_CLOEXEC, 0);
    close(plain[0]);
    close(plain[1]);
    // The descriptor is closed by now, and the failure has to reach the caller.
    EXPECT_FALSE(MakeNonInheritable(plain[0]));
    CloseHandle(readEnd);
    EXPECT_EQ(readEnd, kNoHandle);
    CloseHandle(writeEnd);
}

}  // namespace
