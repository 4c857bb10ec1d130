// The vobmend program itself, run as a process on input that cannot seek: a pipe on its
// standard input and a named FIFO.
#include "stream_builder.h"
#include "testsupport/fifo_partner.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace repairtest;

struct ProcessRun {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    Bytes output;
    std::string messages;
};

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Where the test's stream goes into the started process.
enum class Feed {
    None,   // standard input is the null device
    Stdin,  // through a pipe on standard input
    Fifo,   // written into the FIFO at `fifo` once the process opens it
};

// Runs vobmend with `arguments`; standard output and standard error go to files of `dir`, and
// the descriptors of `closed` are closed.
ProcessRun RunVobmend(const TempDir& dir, const std::vector<std::string>& arguments, Feed feed = Feed::None,
                      const Bytes& stream = {}, const std::string& fifo = {}, const std::vector<int>& closed = {})
{
    std::signal(SIGPIPE, SIG_IGN);  // a vobmend that stops reading early must not end the test
    std::string outPath = dir.Path("stdout.bin"), errPath = dir.Path("stderr.txt");
    int pipeFds[2] = {-1, -1};
    if (feed == Feed::Stdin && pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feed == Feed::Stdin)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int fd : closed)
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char*> argv{const_cast<char*>(VOBMEND_PATH)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, VOBMEND_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (feed == Feed::Stdin)
        close(pipeFds[0]);
    if (spawned != 0)
        return {};

    int sink = feed == Feed::Stdin ? pipeFds[1] : feed == Feed::Fifo ? open(fifo.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    for (std::size_t done = 0; sink >= 0 && done < stream.size();) {
        ssize_t put = write(sink, stream.data() + done, stream.size() - done);
        if (put <= 0)
            break;
        done += static_cast<std::size_t>(put);
    }
    if (sink >= 0)
        close(sink);

    int status = 0;
    waitpid(pid, &status, 0);
    ProcessRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = ReadFile(outPath);
    run.messages = Text(ReadFile(errPath));
    return run;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A title long enough to fill a pipe several times over, behind `lead` bytes of garbage.
Bytes Title(std::size_t lead)
{
    Bytes bytes(lead, 0x77);
    for (unsigned i = 0; i < 80; ++i) {
        Append(bytes, i % 8 == 0 ? Ps2Pack(i * 1000) : i % 8 == 5 ? PaddingPack(i * 1000) : VideoPack(i * 1000));
        if (i == 40)
            bytes.insert(bytes.end(), 100, 0x55);  // a damaged spot: re-synchronisation reads ahead too
    }
    return bytes;
}

TEST(VobmendProcess, InputThatCannotSeekGivesTheSameResultAsTheFile)
{
    // 6142 bytes of lead: the first pack header begins in one search block and ends in the next.
    for (std::size_t lead : {std::size_t{0}, std::size_t{100}, std::size_t{6142}}) {
        TempDir dir;
        Bytes stream = Title(lead);
        std::string file = dir.Write("title.vob", stream);
        ProcessRun byName = RunVobmend(dir, {file});
        ASSERT_EQ(byName.status, 0) << lead;
        ASSERT_GT(byName.output.size(), 60u * 2048) << lead;

        ProcessRun piped = RunVobmend(dir, {"/dev/stdin"}, Feed::Stdin, stream);
        EXPECT_EQ(piped.status, 0) << lead;
        EXPECT_EQ(piped.messages, Replace(byName.messages, file, "/dev/stdin")) << lead;
        EXPECT_EQ(piped.output, byName.output) << lead;

        std::string fifo = dir.Path("title.fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        ProcessRun fromFifo = RunVobmend(dir, {fifo}, Feed::Fifo, stream, fifo);
        EXPECT_EQ(fromFifo.status, 0) << lead;
        EXPECT_EQ(fromFifo.messages, Replace(byName.messages, file, fifo)) << lead;
        EXPECT_EQ(fromFifo.output, byName.output) << lead;
    }
}

TEST(VobmendProcess, InPlaceRepairOfInputThatCannotSeekIsRefused)
{
    TempDir dir;
    std::string fifo = dir.Path("title.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ProcessRun run = RunVobmend(dir, {"-o", fifo});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.messages, "VOBMEND v0.08\n\nVOBMEND: Unable to repair " + fifo + " in place, it is not seekable !\n");
    EXPECT_TRUE(run.output.empty());
}

// Only the first file of a title may be a pipe or a FIFO. A later member that is no regular file
// (a FIFO nobody writes into would hold vobmend forever, a folder) cannot be opened: said, exit 1.
TEST(VobmendProcess, ALaterMemberThatIsNoRegularFileIsUnableToOpen)
{
    for (const char* mode : {"filter", "in place"}) {
        for (const char* kind : {"FIFO", "folder"}) {
            SCOPED_TRACE(std::string(mode) + ", " + kind);
            TempDir dir;
            std::string first = dir.Write("VTS_01_1.VOB", Title(0));
            std::string second = dir.Path("VTS_01_2.VOB");
            std::unique_ptr<testsupport::FifoPartner> fifo;
            if (std::string(kind) == "FIFO") {
                fifo = std::make_unique<testsupport::FifoPartner>(second, testsupport::FifoPartner::kWriter);
                ASSERT_TRUE(fifo->Made());
            } else {
                ASSERT_TRUE(testsupport::MakeDirs(second));
            }
            dir.Write("VTS_01_3.VOB", Title(0));  // never reached
            std::vector<std::string> arguments = {first};
            if (std::string(mode) == "in place")
                arguments.insert(arguments.begin(), "-o");
            ProcessRun run = RunVobmend(dir, arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.messages.find("VOBMEND: Unable to open " + second + " !\n"), std::string::npos)
                << run.messages;
            EXPECT_EQ(run.messages.find("VTS_01_3"), std::string::npos) << run.messages;
        }
    }
}

}  // namespace

// Started with a standard handle closed, vobmend keeps it on the null device: the title it
// repairs in place is never where its messages or its output go.
TEST(VobmendProcess, InPlaceRepairWithAStandardHandleClosedChangesOnlyWhatTheRepairChanges)
{
    TempDir dir;
    const Bytes stream = Title(100);
    const std::string reference = dir.Write("reference.vob", stream);
    ProcessRun open = RunVobmend(dir, {"-o", reference});
    ASSERT_EQ(open.status, 0) << open.messages;
    const Bytes repaired = ReadFile(reference);
    ASSERT_NE(repaired, stream);
    for (const std::vector<int>& closed : {std::vector<int>{2}, {1}, {0, 1, 2}}) {
        SCOPED_TRACE(testing::PrintToString(closed));
        const std::string title = dir.Write("title.vob", stream);
        ProcessRun run = RunVobmend(dir, {"-o", title}, Feed::None, {}, {}, closed);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(ReadFile(title) == repaired);
    }
}
