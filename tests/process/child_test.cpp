// Children started by the process library, with the system's shell as the child program.
#include "process/child.h"
#include "process/pipeline.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <cerrno>
#include <cstdio>
#include <sched.h>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The script travels as one argument after -c, so its quotes, redirections and $ variables are
// handled by sh and not by the test.
ArgVector Shell(const std::string& script)
{
    ArgVector args("sh");
    args.Add("-c").Add(script);
    return args;
}

// Line() copies the text into a string of its own, so the lines can still be compared after the
// reader that delivered them is gone.
class Collect : public LineSink {
public:
    void Line(const char* line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// Neither closes readEnd nor reaps the tools: the callers do both afterwards, and WaitChild can
// still collect the ends because the pids have not been waited for here.
std::vector<std::string> ReadAll(int readEnd, const pid_t* tools, int count)
{
    Collect sink;
    LineSplitter splitter(sink);
    ReadStepLines(readEnd, tools, count, splitter);
    return sink.lines;
}

TEST(ProcessSpawn, RedirectsHandlesPassesNothingElseAndSetsTheEnvironment)
{
    int readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd));
    int nul = OpenNulDevice();
    ASSERT_NE(nul, kNoHandle);
    SpawnOptions options;
    options.input = nul;
    options.output = writeEnd;
    options.error = writeEnd;
    // The space in the value, with the quoted expansion in the script, shows that the setting
    // arrives whole and is not split at the blank.
    options.extraEnv = "BURNDECK_PROBE=two words";
    pid_t pid = -1;
    // The listing of the child's descriptors runs in the child itself: 0, 1, 2 and the listing's own.
    ASSERT_TRUE(Spawn(Shell("echo \"$BURNDECK_PROBE\"; echo err >&2; ls /proc/self/fd | wc -l"), options, &pid));
    // The child has its own copies by now. As long as the parent kept a write end open, the pipe
    // could not reach end of file.
    CloseHandle(writeEnd);
    CloseHandle(nul);
    std::vector<std::string> lines = ReadAll(readEnd, &pid, 1);
    CloseHandle(readEnd);
    EXPECT_EQ(WaitChild(pid).outcome, ChildOutcome::kDone);
    // Output and error share one pipe and the shell runs its commands one after another, so the
    // order of the three lines is fixed.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "two words");
    EXPECT_EQ(lines[1], "err");
    // A leaked readEnd, or a second copy of writeEnd or nul beyond the redirected ones, would
    // raise this count above 4.
    EXPECT_EQ(std::stoi(lines[2]), 4);

    // Cleared first, so that a non-zero value afterwards can only come from the failed Spawn. The
    // program that does not exist is reported by Spawn itself, not by a child that starts and then
    // exits.
    errno = 0;
    EXPECT_FALSE(Spawn(ArgVector("/no/such/program"), SpawnOptions{}, &pid));
    EXPECT_NE(errno, 0);
    EXPECT_FALSE(Spawn(ArgVector(), SpawnOptions{}, &pid));
    EXPECT_EQ(errno, EINVAL);
}

TEST(ProcessSpawn, OwnGroupOrTheParents)
{
    for (bool own : {true, false}) {
        SpawnOptions options;
        options.ownGroup = own;
        pid_t pid = -1;
        // exec replaces the shell with sleep, so pid names the sleeping process itself and the
        // kill below leaves no sleep behind.
        ASSERT_TRUE(Spawn(Shell("exec sleep 1000"), options, &pid));
        // A process leads its own group exactly when its group id equals its pid. With ownGroup
        // false the child stays in the group of the test, whose id is another number.
        EXPECT_EQ(getpgid(pid) == pid, own);
        kill(pid, SIGKILL);
        WaitChild(pid);
    }
}

TEST(ProcessOutcome, HowAChildEnded)
{
    // `aborted` is handed to WaitChild, and `code` is the exit status or, for a child ended by a
    // signal, the signal number. In the scripts $$ is the shell's own pid, so the shell itself
    // dies of the signal.
    struct Case {
        const char* script;
        bool aborted;
        ChildOutcome outcome;
        int code;
    } cases[] = {
        {"exit 0", false, ChildOutcome::kDone, 0},
        {"exit 3", false, ChildOutcome::kFailed, 3},
        {"exit 0", true, ChildOutcome::kDone, 0},  // an abort does not excuse nor change an exit
        {"exit 2", true, ChildOutcome::kFailed, 2},
        {"kill -SEGV $$", false, ChildOutcome::kSignalled, SIGSEGV},
        {"kill -KILL $$", true, ChildOutcome::kAborted, SIGKILL},
    };
    for (const Case& c : cases) {
        pid_t pid = -1;
        ASSERT_TRUE(Spawn(Shell(c.script), SpawnOptions{}, &pid)) << c.script;
        // The flag matters for the SIGKILL row, which becomes kAborted; "exit 2" with the same
        // flag stays kFailed with code 2.
        ChildEnd end = WaitChild(pid, c.aborted);
        EXPECT_EQ(end.outcome, c.outcome) << c.script;
        EXPECT_EQ(end.code, c.code) << c.script;
        EXPECT_EQ(end.Ok(), c.outcome == ChildOutcome::kDone) << c.script;
    }
    // To waitpid, -1 would mean whichever child ends next; here it stands for a child that was not
    // started.
    EXPECT_EQ(WaitChild(-1).outcome, ChildOutcome::kNotStarted);
    pid_t reaped = -1;
    ASSERT_TRUE(Spawn(Shell("exit 0"), SpawnOptions{}, &reaped));
    WaitChild(reaped);
    EXPECT_EQ(WaitChild(reaped).outcome, ChildOutcome::kNotStarted);  // no such child any more
}

// A tool that leaves a grandchild holding the message pipe: the step ends with the tool, and
// the grandchild ends with the tool's group.
TEST(ProcessStepLines, StepEndsWithItsToolsWhoeverHoldsThePipe)
{
    int readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd));
    SpawnOptions options;
    options.output = writeEnd;
    pid_t tool = -1;
    // $! is the pid of the background sleep, which inherits the pipe as its output. The shell
    // exits after printf while sleep keeps the write end open, so reading has to end by watching
    // the tool and not by waiting for end of file.
    ASSERT_TRUE(Spawn(Shell("sleep 1000 & echo $!; printf 'last'"), options, &tool));
    CloseHandle(writeEnd);
    std::vector<std::string> lines = ReadAll(readEnd, &tool, 1);
    CloseHandle(readEnd);
    EXPECT_EQ(WaitChild(tool).outcome, ChildOutcome::kDone);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "last");  // a last line without a line end counts
    // The grandchild was killed with the group: it is a zombie of init or gone, never running.
    pid_t grandchild = std::stoi(lines[0]);
    std::string state = "/proc/" + std::to_string(grandchild) + "/stat";
    for (;;) {
        FILE* file = std::fopen(state.c_str(), "r");
        if (file == nullptr)
            break;
        char s = '?';
        // The stat line begins like "4321 (sleep) Z 1": the pid and the name are skipped and the
        // state letter is stored. Skipping the name with %s works because "(sleep)" holds no
        // blank.
        int got = std::fscanf(file, "%*d %*s %c", &s);
        std::fclose(file);
        // No letter read means that the process vanished between the open and the read. Z is a
        // zombie and X a dead process; other states are polled again.
        if (got != 1 || s == 'Z' || s == 'X')
            break;
        sched_yield();  // the kill is sent; the kernel has yet to carry it out
    }
    // Getting out of the loop is the result that is tested, as there is no value left to compare.
    SUCCEED();
}

TEST(ProcessPipeline, StreamsOneToolIntoAnotherAndReapsWhatIsLeft)
{
    // The registry publishes the pid of a registered tool here, or kNone. It is declared before
    // the registry so that it is destroyed after it.
    std::atomic<std::int32_t> abortable{StepRegistry::kNone};
    StepRegistry registry(abortable);
    using End = Pipeline::End;
    Collect sink;
    {
        Pipeline step(registry, 4096, 65536);
        ASSERT_TRUE(step.Open());
        // Tools are numbered in the order of Start, so this reader is tool 0. The three ends are
        // input, output and error: the count of wc goes to the messages, not to the data pipe.
        ASSERT_TRUE(step.Start(Shell("wc -c; echo reader >&2"), {End::kDataIn, End::kMessages, End::kMessages}));
        // Five bytes go into the data pipe, which makes wc print 5; the echo goes past it to the
        // messages.
        ASSERT_TRUE(step.Start(Shell("printf 12345; echo writer >&2"), {End::kNul, End::kDataOut, End::kMessages}));
        EXPECT_EQ(getpgid(step.Tool(0)), step.Tool(0));
        registry.Register(step.Tool(1));
        LineSplitter splitter(sink);
        step.ReadMessages(splitter);
        EXPECT_TRUE(step.EndStep());  // still registered: not aborted
        EXPECT_EQ(step.Reap(1, false).outcome, ChildOutcome::kDone);
        EXPECT_EQ(step.Reap(0, false).outcome, ChildOutcome::kDone);
    }
    // Two processes write to the message pipe at their own pace, so the order of arrival is not
    // fixed. Sorted, the digit comes before the letters.
    std::sort(sink.lines.begin(), sink.lines.end());
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"5", "reader", "writer"}));

    // Aborted: both tools end with their groups, and count as aborted.
    Pipeline step(registry, 4096, 65536);
    ASSERT_TRUE(step.Open());
    ASSERT_TRUE(step.Start(Shell("exec cat"), {End::kDataIn, End::kParent, End::kMessages}));
    ASSERT_TRUE(step.Start(Shell("exec sleep 1000"), {End::kNul, End::kDataOut, End::kMessages}));
    // The writer alone is registered, yet both tools must count as aborted. If just the writer
    // were killed, cat could read end of file and exit with 0, which would be kDone.
    registry.Register(step.Tool(1));
    bool alsoRan = false;
    EXPECT_TRUE(registry.EndAbortable([&] { alsoRan = true; }));
    EXPECT_TRUE(alsoRan);
    EXPECT_FALSE(registry.EndAbortable([] {}));  // nothing registered any more
    Collect none;
    LineSplitter splitter(none);
    step.ReadMessages(splitter);
    // EndAbortable has taken the registration away, and that is how EndStep tells an aborted step
    // from the one above.
    EXPECT_FALSE(step.EndStep());
    EXPECT_EQ(step.Reap(1, true).outcome, ChildOutcome::kAborted);
    EXPECT_EQ(step.Reap(0, true).outcome, ChildOutcome::kAborted);
}

TEST(ProcessPipeline, StepsInLanesEndAloneOrAllAtOnce)
{
    std::atomic<std::int32_t> abortable{StepRegistry::kNone};
    StepRegistry registry(abortable);
    using End = Pipeline::End;
    // Starts a tool that does not end by itself and registers it under its lane. The checks are
    // EXPECT and not ASSERT because an ASSERT returns without a value, which a lambda that returns
    // the step cannot do.
    auto sleeping = [&](int lane) {
        auto step = std::make_unique<Pipeline>(registry.Lane(lane), 4096);
        EXPECT_TRUE(step->Open());
        EXPECT_TRUE(step->Start(Shell("exec sleep 1000"), {End::kNul, End::kMessages, End::kMessages}));
        registry.Register(lane, step->Tool(0));
        return step;
    };
    auto read = [](Pipeline& step) {
        Collect none;
        LineSplitter splitter(none);
        step.ReadMessages(splitter);
    };
    // A lane ended alone is aborted; the other stays registered, so Abort still reaches it.
    std::unique_ptr<Pipeline> first = sleeping(1);
    std::unique_ptr<Pipeline> second = sleeping(2);
    registry.EndLane(1);
    read(*first);
    EXPECT_FALSE(first->EndStep());
    EXPECT_EQ(first->Reap(0, true).outcome, ChildOutcome::kAborted);
    // With lane 1 gone, the published pid is that of the tool in lane 2.
    EXPECT_EQ(abortable.load(), second->Tool(0));
    EXPECT_TRUE(registry.EndAbortable([] {}));
    read(*second);
    EXPECT_FALSE(second->EndStep());
    EXPECT_EQ(second->Reap(0, true).outcome, ChildOutcome::kAborted);

    // Abort ends every lane; a lane whose step ended first leaves the others' registration.
    first = sleeping(0);
    second = sleeping(3);
    std::unique_ptr<Pipeline> third = sleeping(5);
    registry.EndLane(0);
    read(*first);
    first->EndStep();
    first->Reap(0, true);
    // Lanes 3 and 5 are both still registered; which of their pids is published is left open.
    EXPECT_NE(abortable.load(), StepRegistry::kNone);
    EXPECT_TRUE(registry.EndAbortable([] {}));
    EXPECT_EQ(abortable.load(), StepRegistry::kNone);
    for (Pipeline* step : {second.get(), third.get()}) {
        read(*step);
        EXPECT_FALSE(step->EndStep());
        EXPECT_EQ(step->Reap(0, true).outcome, ChildOutcome::kAborted);
    }
}

TEST(ProcessPipeline, AToolReadsOneFileAndWritesAnother)
{
    std::atomic<std::int32_t> abortable{StepRegistry::kNone};
    StepRegistry registry(abortable);
    using End = Pipeline::End;
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/pipeline-files-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string in = std::string(folder) + "/in", out = std::string(folder) + "/out";
    const std::string link = std::string(folder) + "/link";
    FILE* file = std::fopen(in.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("abc\n", file);
    std::fclose(file);
    ASSERT_EQ(symlink(in.c_str(), link.c_str()), 0);
    {
        Pipeline step(registry, 4096);
        ASSERT_TRUE(step.Open());
        // Never through a link, as the output.
        EXPECT_FALSE(step.OpenInputFile(link.c_str()));
        EXPECT_FALSE(step.OpenInputFile((std::string(folder) + "/missing").c_str()));
        ASSERT_TRUE(step.OpenInputFile(in.c_str()));
        ASSERT_TRUE(step.OpenFile(out.c_str()));
        ASSERT_TRUE(step.Start(Shell("tr a-z A-Z"), {End::kInputFile, End::kFile, End::kMessages}));
        registry.Register(step.Tool(0));
        Collect sink;
        LineSplitter splitter(sink);
        step.ReadMessages(splitter);
        EXPECT_TRUE(step.EndStep());
        EXPECT_EQ(step.Reap(0, false).outcome, ChildOutcome::kDone);
        // The output of tr goes to the file, so the message pipe carries its error output alone,
        // and there is none.
        EXPECT_TRUE(sink.lines.empty());
    }
    char got[16] = {};
    file = std::fopen(out.c_str(), "r");
    ASSERT_NE(file, nullptr);
    // The array starts zeroed and one byte is held back from the read, so the text is terminated
    // whatever its length.
    EXPECT_EQ(std::fread(got, 1, sizeof got - 1, file), 4u);
    std::fclose(file);
    EXPECT_STREQ(got, "ABC\n");
    // rmdir removes empty folders only, so the files and the link go first.
    for (const std::string& path : {in, out, link})
        unlink(path.c_str());
    rmdir(folder);
}

TEST(ProcessPipeline, NothingStartsOnceEveryToolWasEnded)
{
    std::atomic<std::int32_t> abortable{StepRegistry::kNone};
    StepRegistry registry(abortable);
    Pipeline running(registry, 4096);
    ASSERT_TRUE(running.Open());
    ASSERT_TRUE(running.Start(Shell("exec sleep 1000"), {}));
    // The running tool was not registered with Register, yet EndAll must reach it. Unlike
    // EndAbortable, it also bars later starts.
    registry.EndAll([] {});
    int status = 0;
    ASSERT_EQ(waitpid(running.Tool(0), &status, 0), running.Tool(0));
    EXPECT_TRUE(WIFSIGNALED(status));
    Pipeline later(registry, 4096);
    ASSERT_TRUE(later.Open());
    // Open still succeeds; it is Start that refuses, and the refused tool is not counted.
    EXPECT_FALSE(later.Start(Shell("exit 0"), {}));
    EXPECT_EQ(later.ToolCount(), 0);
}

}  // namespace
