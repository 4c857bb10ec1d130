/*
 * Exercises the process layer with real pipes and real child processes: cutting pipe output into
 * lines, splitting and quoting argument strings, starting children with redirected handles and
 * reaping them. Fake tools act out small scripts, and what they were started with is read back
 * from their records once they have ended. A test that captures output keeps one order: create the
 * pipe, start the child, close its own write end, read, then reap. PATH and VIDEO_FORMAT are
 * changed for the whole test process, because that environment is what the children inherit.
 */
#include "jobs/child_process.h"
#include "test_support.h"

#include <algorithm>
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

// Every line a pipe yields for `output` written at once.
std::vector<std::string> LinesOf(const std::string& output)
{
    int readEnd, writeEnd;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, kMessagePipeSize));
    std::vector<std::string> lines;
    // Writing happens on a second thread because a write larger than the pipe's capacity blocks
    // until someone reads; on one thread that would be a deadlock.
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < output.size()) {
            // A write may take only part of the data, so the next one starts at the first byte not
            // yet written.
            ssize_t put = write(writeEnd, output.data() + done, output.size() - done);
            if (put <= 0)
                break;
            done += static_cast<std::size_t>(put);
        }
        // The reader sees the end of the output only once the write end is closed; without this
        // the loop below would wait forever.
        close(writeEnd);
    });
    LineBuffer buffer;
    char line[kToolLineSize];
    while (ReadPipeLine(readEnd, buffer, line, sizeof line) != nullptr)
        lines.push_back(line);
    writer.join();
    close(readEnd);
    return lines;
}

TEST(JobsReadPipeLine, SplitsAtEveryLineEnd)
{
    // A line buffer holds 255 characters and the terminating null, so 300 characters come back as
    // 255 + 45, and 600 without a line end as 255 + 255 + 90.
    const std::string longLine(300, 'x');
    const std::string noEnd(600, 'y');
    struct Case {
        const char* name;
        std::string output;
        std::vector<std::string> lines;
    } cases[] = {
        {"cr lf, bare cr, final line without end", "a\r\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"lf ends a line", "x\ny\r\n", {"x", "y"}},
        {"two cr lf pairs give an empty line", "a\r\n\r\n", {"a", ""}},
        {"lf lf gives an empty line", "a\n\nb\n", {"a", "", "b"}},
        {"progress redrawn with cr", " 10% done\r 20% done\r", {" 10% done", " 20% done"}},
        {"nothing", "", {}},
        {"long line in pieces, nothing lost", longLine + "\n", {longLine.substr(0, 255), longLine.substr(255)}},
        {"full buffer without line end goes on", noEnd, {noEnd.substr(0, 255), noEnd.substr(255, 255), noEnd.substr(510)}},
        {"line of exactly 255", std::string(255, 'z') + "\r\n", {std::string(255, 'z')}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinesOf(c.output), c.lines) << c.name;
}

TEST(JobsReadPipeLine, LineFeedAfterCarriageReturnInNextReadIsNoEmptyLine)
{
    int readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, kMessagePipeSize));
    LineBuffer buffer;
    char line[kToolLineSize];
    // The write end stays open, so the carriage return alone has to end the line. A reader that
    // waited to see whether a line feed follows would hang here, as this same thread writes it
    // later.
    ASSERT_EQ(write(writeEnd, "abc\r", 4), 4);
    ASSERT_NE(ReadPipeLine(readEnd, buffer, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "abc");
    // The first byte belongs to the carriage return of the previous read. The buffer has to carry
    // that over between calls, or an empty line would come before "xyz".
    ASSERT_EQ(write(writeEnd, "\nxyz\n", 5), 5);
    close(writeEnd);
    ASSERT_NE(ReadPipeLine(readEnd, buffer, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "xyz");
    EXPECT_EQ(ReadPipeLine(readEnd, buffer, line, sizeof line), nullptr);
    close(readEnd);
}

TEST(JobsSplitArguments, OneQuotingRule)
{
    // Quotes group without splitting, so a"b c"d is the one word "ab cd", and a bare pair of
    // quotes is one empty word while an empty string gives none. A backslash escapes only a quote
    // or another backslash, which is why C:\dos\path passes unchanged.
    struct Case {
        const char* arguments;
        std::vector<std::string> words;
    } cases[] = {
        {"-o \"/a b/c\" -T", {"-o", "/a b/c", "-T"}},
        {"  spaced\t\ttabs  ", {"spaced", "tabs"}},
        {"\"\"", {""}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"say \\\"hi\\\"\" back\\\\slash", {"say \"hi\"", "back\\slash"}},
        {"C:\\dos\\path", {"C:\\dos\\path"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        char storage[256];
        char* argv[16];
        int count = SplitArguments(c.arguments, storage, sizeof storage, argv, 16);
        ASSERT_EQ(count, static_cast<int>(c.words.size())) << c.arguments;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(argv[i], c.words[i]) << c.arguments;
        // The null after the last word is what the exec functions need to find the end of the
        // vector.
        EXPECT_EQ(argv[count], nullptr);
    }
    char storage[256];
    char* argv[16];
    // The three ways to fail: a quote left open, three words in a vector of 3 that also needs room
    // for the closing null, and a word of 6 characters in 4 bytes of storage.
    EXPECT_EQ(SplitArguments("\"open", storage, sizeof storage, argv, 16), -1);
    EXPECT_EQ(SplitArguments("a b c", storage, sizeof storage, argv, 3), -1);
    EXPECT_EQ(SplitArguments("abcdef", storage, 4, argv, 16), -1);
}

// Whatever a name holds, escaped between quotes it comes back as exactly one word.
TEST(JobsSplitArguments, EscapedNamesStayOneWord)
{
    // These names would change the word count if left unescaped: a quote could end the quoting
    // early and turn the rest into options, and a trailing backslash would escape the closing
    // quote.
    const char* names[] = {"plain", "with space", "quote\"inside", "back\\slash\\", "\" -o /etc \"",
                           "tab\tand\nnewline", "", "\\\"", "-c"};
    for (const char* name : names) {
        char escaped[128];
        ASSERT_TRUE(EscapeQuoted(name, escaped, sizeof escaped));
        std::string arguments = std::string("-o \"") + escaped + "\" -T";
        char storage[256];
        char* argv[16];
        ASSERT_EQ(SplitArguments(arguments.c_str(), storage, sizeof storage, argv, 16), 3) << name;
        EXPECT_STREQ(argv[1], name);

        char word[128];
        // Unlike EscapeQuoted, this yields a complete word with its own quotes. The empty name
        // shows why: without quotes it would vanish and the count would be 0.
        ASSERT_TRUE(QuoteWordIfNeeded(name, word, sizeof word));
        ASSERT_EQ(SplitArguments(word, storage, sizeof storage, argv, 16), 1) << name;
        EXPECT_STREQ(argv[0], name);
    }
    char word[16];
    ASSERT_TRUE(QuoteWordIfNeeded("0,1,0", word, sizeof word));
    EXPECT_STREQ(word, "0,1,0");
    // Escaped, a"b grows to four characters, and with the terminating null it needs 5 bytes; a
    // buffer of 4 has to be refused rather than filled with a cut name.
    char tiny[4];
    EXPECT_FALSE(EscapeQuoted("a\"b", tiny, sizeof tiny));
}

class JobsStartChild : public ::testing::Test {
protected:
    // Has to stay declared before fakes_, which is built from its path; members are constructed in
    // order of declaration and destroyed in reverse.
    TempDir scratch_;
    FakeTools fakes_{scratch_.Path()};
};

TEST_F(JobsStartChild, RunsWithArgumentVectorAndRedirectedHandles)
{
    // Output and error get different texts, so the single line read below proves that only
    // standard error went into the pipe and standard output to the null device.
    fakes_.Script("fake_author", "out to stdout\\n\nerr to stderr\\n\nexit 0\n");
    int readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, kMessagePipeSize));
    int nul = OpenNulDevice();
    ASSERT_NE(nul, kNoHandle);
    pid_t pid = -1;
    std::string program = FakeToolPath("fake_author");
    ASSERT_TRUE(StartChild(program.c_str(), "-o \"/x y/z\" -f -", nul, nul, writeEnd, &pid));
    // While the parent still holds this copy, the pipe never reports its end, even after the child
    // has exited, and the read loop would not finish.
    CloseHandle(writeEnd);
    CloseHandle(nul);
    LineBuffer buffer;
    char line[kToolLineSize];
    std::vector<std::string> lines;
    while (ReadPipeLine(readEnd, buffer, line, sizeof line) != nullptr)
        lines.push_back(line);
    close(readEnd);
    // Reaping comes after the pipe is drained: a child blocked on a full pipe would never exit.
    // The fake's records are also complete only once it has ended.
    ChildExit end = ReapChild(pid);
    EXPECT_TRUE(end.reaped);
    EXPECT_FALSE(end.signalled);
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(lines, std::vector<std::string>{"to stderr"});
    std::vector<std::string> args = fakes_.Args("fake_author", 1);
    EXPECT_EQ(args, (std::vector<std::string>{program, "-o", "/x y/z", "-f", "-"}));
    // Only the three standard handles reach the child.
    EXPECT_EQ(ReadFile(fakes_.File("fake_author", 1, "fds")), "0\n1\n2\n");
}

TEST_F(JobsStartChild, ExtraEnvironmentEntryIsAddedOrReplaced)
{
    // The parent's own value is set to a different one, so the child has something to replace and
    // not merely to add.
    setenv("VIDEO_FORMAT", "NTSC", 1);
    pid_t pid = -1;
    std::string program = FakeToolPath("fake_author");
    ASSERT_TRUE(StartChild(program.c_str(), "-T", kNoHandle, kNoHandle, kNoHandle, &pid, "VIDEO_FORMAT=PAL"));
    ReapChild(pid);
    unsetenv("VIDEO_FORMAT");
    int found = 0;
    for (const std::string& entry : fakes_.Env("fake_author", 1)) {
        // 13 is the length of "VIDEO_FORMAT=", so longer names that merely begin alike do not
        // match.
        if (entry.compare(0, 13, "VIDEO_FORMAT=") == 0) {
            EXPECT_EQ(entry, "VIDEO_FORMAT=PAL");
            ++found;
        }
    }
    // Exactly one entry is required because with two of the same name it would be up to the child
    // which one it takes.
    EXPECT_EQ(found, 1);
}

TEST_F(JobsStartChild, MissingProgramAndOpenQuoteFail)
{
    pid_t pid = -1;
    // A program that cannot be executed has to show as a failed start here, not as a child that
    // starts and then exits with an error.
    EXPECT_FALSE(StartChild((scratch_ / "no-such-tool").c_str(), "", kNoHandle, kNoHandle, kNoHandle, &pid));
    EXPECT_FALSE(StartChild("no-such-tool-on-path", "", kNoHandle, kNoHandle, kNoHandle, &pid));
    EXPECT_FALSE(StartChild(FakeToolPath("fake_author").c_str(), "\"open", kNoHandle, kNoHandle, kNoHandle, &pid));
    EXPECT_EQ(pid, -1);
    EXPECT_EQ(fakes_.Runs("fake_author"), 0);
}

TEST_F(JobsStartChild, ProgramWithoutDirectoryIsFoundOnPath)
{
    // Copied into a string at once, because setenv may invalidate the pointer that getenv
    // returned.
    std::string oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
    setenv("PATH", (std::string(FAKE_TOOL_BIN_DIR) + ":" + oldPath).c_str(), 1);
    pid_t pid = -1;
    bool started = StartChild("fake_image", "x", kNoHandle, kNoHandle, kNoHandle, &pid);
    // Restored before the assertion, which would otherwise leave the test early and pass the
    // changed PATH on to later tests.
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
    // With no usable PATH, a start by bare name can succeed only through the lookup beside the
    // program.
    setenv("PATH", "/nonexistent", 1);
    int readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, kMessagePipeSize));
    pid_t pid = -1;
    bool started = StartChild("vobmend", "", kNoHandle, kNoHandle, writeEnd, &pid);
    pid_t bridges[2] = {-1, -1};
    bool bridgesStarted = StartChild("burndeck-cdrecord", "-version", kNoHandle, kNoHandle, kNoHandle, &bridges[0]) &&
                          StartChild("burndeck-dvddao", "", kNoHandle, kNoHandle, kNoHandle, &bridges[1]);
    pid_t other = -1;
    // Only the programs that ship with burndeck are looked for there; any other name goes by PATH alone.
    bool otherStarted = StartChild("fake_author", "", kNoHandle, kNoHandle, kNoHandle, &other);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(bridgesStarted);
    for (pid_t bridge : bridges)
        ReapChild(bridge);
    EXPECT_FALSE(otherStarted);
    // If the tool printed nothing, the read below then ends with null instead of blocking.
    CloseHandle(writeEnd);
    ASSERT_TRUE(started);
    LineBuffer buffer;
    char line[kToolLineSize];
    ASSERT_NE(ReadPipeLine(readEnd, buffer, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "VOBMEND v0.08");
    // Closed before reaping, so that a tool with more to print cannot block on a full pipe and
    // hold up ReapChild.
    close(readEnd);
    ReapChild(pid);
}

TEST_F(JobsStartChild, ExitCodesAndSignalsAreReaped)
{
    // The meaning of code depends on signalled: 3 is an exit status, while 11 with signalled set
    // is the number of the signal that ended the child.
    struct Case {
        const char* script;
        bool signalled;
        int code;
    } cases[] = {{"exit 0\n", false, 0}, {"exit 3\n", false, 3}, {"signal 11\n", true, 11}};
    for (const Case& c : cases) {
        fakes_.Script("fake_cdrecord", c.script);
        pid_t pid = -1;
        ASSERT_TRUE(StartChild(FakeToolPath("fake_cdrecord").c_str(), "", kNoHandle, kNoHandle, kNoHandle, &pid));
        ChildExit end = ReapChild(pid);
        EXPECT_TRUE(end.reaped) << c.script;
        EXPECT_EQ(end.signalled, c.signalled) << c.script;
        EXPECT_EQ(end.code, c.code) << c.script;
    }
    EXPECT_FALSE(ReapChild(-1).reaped);
}

TEST_F(JobsStartChild, PriorityChangeReachesTheChild)
{
    // The script keeps the child alive, as its priority can only be read and changed while it
    // exists.
    fakes_.Script("fake_dvddao", "hang\n");
    pid_t pid = -1;
    ASSERT_TRUE(StartChild(FakeToolPath("fake_dvddao").c_str(), "", kNoHandle, kNoHandle, kNoHandle, &pid));
    int before = getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    // Lowering a priority needs no right; raising it may fail, and must say so.
    EXPECT_TRUE(RaiseProcessPriority(pid, -3));
    // Nice values run against priority: lowering by 3 adds 3. From nice 0 that gives 3, and
    // raising by 2 then gives 1, or leaves 3 when the system refuses.
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(pid)), before + 3);
    bool raised = RaiseProcessPriority(pid, 2);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(pid)), raised ? before + 1 : before + 3);
    kill(pid, SIGKILL);
    // Until it is reaped, the killed child keeps its process ID as a zombie; only afterwards is
    // there no process for the last call to find.
    ReapChild(pid);
    EXPECT_FALSE(RaiseProcessPriority(pid, 1));
}

TEST(JobsPipes, NonInheritableAndSized)
{
    int readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, kDataPipeSize));
    EXPECT_NE(fcntl(readEnd, F_GETFD) & FD_CLOEXEC, 0);
    // The kernel may round the requested size up, so this checks a lower bound and not equality.
    EXPECT_GE(fcntl(writeEnd, F_GETPIPE_SZ), static_cast<int>(kDataPipeSize));
    // The default is 64 KiB: only a pipe asked to be smaller shows that the size is set.
    int messageRead, messageWrite;
    ASSERT_TRUE(CreatePipe(&messageRead, &messageWrite, kMessagePipeSize));
    long page = sysconf(_SC_PAGESIZE);
    // A pipe cannot be smaller than one memory page, so where pages are larger than the requested
    // size, the page size is the expected answer.
    EXPECT_EQ(fcntl(messageWrite, F_GETPIPE_SZ), std::max<int>(static_cast<int>(kMessagePipeSize), static_cast<int>(page)));
    close(messageRead);
    close(messageWrite);
    // Plain pipe() leaves close-on-exec unset, so the flag found afterwards can only come from
    // MakeNonInheritable.
    int plain[2];
    ASSERT_EQ(pipe(plain), 0);
    EXPECT_TRUE(MakeNonInheritable(plain[0]));
    EXPECT_NE(fcntl(plain[0], F_GETFD) & FD_CLOEXEC, 0);
    close(plain[0]);
    close(plain[1]);
    // The number still names a closed descriptor, as nothing was opened in between that could have
    // reused it.
    EXPECT_FALSE(MakeNonInheritable(plain[0]));
    CloseHandle(readEnd);
    // CloseHandle also resets the caller's variable, so a stale descriptor number does not stay
    // behind in it.
    EXPECT_EQ(readEnd, kNoHandle);
    CloseHandle(writeEnd);
}

}  // namespace
