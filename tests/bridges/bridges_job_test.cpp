// The actions of a run with the default settings, through the job engine, the real image
// builder and the bridges over fake burning tools.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge_fixture.h"
#include "jobs/job_events.h"
#include "jobs/job_engine.h"
#include "jobs/disc_plan.h"
#include "jobs/project_record.h"
#include "testsupport/dvd_layout.h"

namespace {

class LogEvents : public JobEvents {
public:
    void RunStarted(const char*) override {}
    void ActionsRunning(std::uint32_t) override {}
    void Log(LogKind, const char* text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        logs_.emplace_back(text);
    }
    void Progress(Row row, unsigned percent, const char* text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (row == Row::kBurn && text != nullptr)
            burnText_ = text;
        if (row == Row::kBurn && text != nullptr && std::string(text) == "Verifying ...")
            verifyPercents_.push_back(percent);
    }
    void RowFailed(Row, bool) override {}
    bool Ask(Question) override { return true; }
    void Problem(const char* text) override { Log(LogKind::kError, (std::string("error box: ") + text).c_str()); }
    void RunEnded(RunOutcome, const char*) override {}

    std::vector<std::string> Logs()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return logs_;
    }
    // The second row's percents while it showed the read-back.
    std::vector<unsigned> VerifyPercents()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return verifyPercents_;
    }
    std::string BurnText()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return burnText_;
    }
    bool Logged(const std::string& part)
    {
        for (const std::string& line : Logs()) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        logs_.clear();
        burnText_.clear();
        verifyPercents_.clear();
    }
    std::string All()
    {
        std::string all;
        for (const std::string& line : Logs())
            all += line + "\n";
        return all;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> logs_;
    std::string burnText_;
    std::vector<unsigned> verifyPercents_;
};

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

class BridgeJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseFakeBurners(dir_);
        MakeDirs(dir_ / "work");
        // The default recorder names are found on PATH, where an installation puts them.
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        setenv("PATH", (DirectoryOf(DVDDAO_PROGRAM) + ":" + savedPath_).c_str(), 1);

        ResetProjectRecord(record_);
        engine_.LoadSettings(record_);  // no settings file yet: the defaults
        CopyField(record_.WorkPath, (dir_ / "work").c_str());
        CopyField(record_.FolderName, "MyDvd");
        CopyField(record_.DevAddr, "1,2,0");
        CopyField(record_.DrvLetter, "");
        // The fake burners keep the track beside the drive, so there is no disc to read back.
        record_.VerifyDisc = 0;
    }
    void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

    void Run(std::uint32_t actions)
    {
        record_.SelectedActions = actions;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
    }

    static bool MediaToolsInstalled()
    {
        for (const char* tool : {"ffmpeg", "dvdauthor", "mkisofs", "isoinfo"}) {
            if (access((std::string("/usr/bin/") + tool).c_str(), X_OK) != 0)
                return false;
        }
        return true;
    }

    // A small but real DVD-Video folder, as the creation job leaves it.
    bool MakeDvdFolder()
    {
        const std::string sample = dir_ / "sample.mpg";
        const ProgramRun encode =
            RunProgram({"/usr/bin/ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25",
                        "-t", "1", "-target", "pal-dvd", "-y", sample});
        setenv("VIDEO_FORMAT", "PAL", 1);
        const std::string target = dir_ / "work/MyDvd";
        const ProgramRun title = RunProgram({"/usr/bin/dvdauthor", "-o", target, "-t", sample});
        const ProgramRun toc = RunProgram({"/usr/bin/dvdauthor", "-o", target, "-T"});
        unsetenv("VIDEO_FORMAT");
        return encode.code == 0 && title.code == 0 && toc.code == 0 && PathExists(target + "/VIDEO_TS/VIDEO_TS.IFO");
    }

    std::vector<std::string> CallsOf(const std::string& tool)
    {
        std::vector<std::string> calls;
        for (const std::string& line : Lines(ReadFile(dir_ / "fake/calls.log"))) {
            if (line.compare(0, tool.size() + 1, tool + "\t") == 0)
                calls.push_back(line);
        }
        return calls;
    }

    TempDir dir_;
    std::string savedPath_;
    LogEvents ui_;
    JobEngine engine_{ui_, dir_.Path().c_str()};
    ProjectRecord& record_ = engine_.Record();  // the run's record
};

TEST_F(BridgeJobTest, BurnFolderToDvdWritesTheWholeImageWithEitherRecorder)
{
    if (!MediaToolsInstalled())
        GTEST_SKIP() << "ffmpeg, dvdauthor, mkisofs or isoinfo is not installed";
    ASSERT_TRUE(MakeDvdFolder());
    struct Case {
        std::uint32_t useDvddao;
        const char* writer;
    } cases[] = {{1, "growisofs"}, {0, "cdrskin"}};
    for (const Case& c : cases) {
        record_.UseDVDDAO = c.useDvddao;
        Run(kActionBurn);
        const std::string log = ui_.All();
        EXPECT_EQ(ui_.BurnText(), "Done.") << log;
        EXPECT_FALSE(ui_.Logged("No writable DVD")) << log;
        EXPECT_FALSE(ui_.Logged("failed with exit code")) << log;
        EXPECT_FALSE(ui_.Logged("ended by signal")) << log;
        // The track is exactly the image the image builder announced, and a readable one.
        unsigned long blocks = 0;
        for (const std::string& line : ui_.Logs()) {
            if (line.rfind("DECK: Track size = ", 0) == 0)
                blocks = std::strtoul(line.c_str() + 19, nullptr, 10);
        }
        ASSERT_GT(blocks, 0u) << log;
        const std::string image = dir_ / ("fake/" + std::string(c.writer) + ".data");
        EXPECT_EQ(ReadFile(image).size(), blocks * 2048) << c.writer;
        const ProgramRun listing = RunProgram({"/usr/bin/isoinfo", "-f", "-i", image});
        EXPECT_NE(listing.out.find("/VIDEO_TS/VIDEO_TS.IFO;1"), std::string::npos) << listing.out << listing.err;
        if (c.useDvddao) {
            EXPECT_TRUE(ui_.Logged("Info : Writing time")) << log;
            const std::vector<std::string> calls = CallsOf("growisofs");
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_NE(calls[0].find("-use-the-force-luke=tracksize:" + std::to_string(blocks)), std::string::npos)
                << calls[0];
        } else {
            // cdrskin's own lines reach the log, not the program's standard output.
            EXPECT_TRUE(ui_.Logged("MB written (fifo")) << log;
            EXPECT_TRUE(ui_.Logged("Fixating...")) << log;
            const std::vector<std::string> calls = CallsOf("cdrskin");
            ASSERT_EQ(calls.size(), 2u);  // the drive check, then the track
            EXPECT_NE(calls[1].find("\ttsize=" + std::to_string(blocks) + "s\t"), std::string::npos) << calls[1];
        }
        std::remove(image.c_str());
    }
}

// A double-layer disc breaks where the image that reached the writer starts a cell; a plan for
// one layer, and the recorder that takes no break, leave the writer its own choice.
TEST_F(BridgeJobTest, ADoubleLayerBurnBreaksAtACellOfTheImageSent)
{
    if (!MediaToolsInstalled())
        GTEST_SKIP() << "ffmpeg, dvdauthor, mkisofs or isoinfo is not installed";
    std::string error;
    const std::string target = dir_ / "work/MyDvd";
    ASSERT_TRUE(MakeManyCellDvd(target, &error)) << error;
    setenv("FAKE_BURNER_MEDIA", "blank-dvdplusr-dl", 1);
    struct Case {
        std::uint32_t useDvddao;
        std::uint32_t discSize;
        const char* writer;
        bool breaks;
        const char* logged;  // or null
    } cases[] = {
        {1, kDoubleLayerMiB, "growisofs", true, nullptr},
        {1, kSingleLayerMiB + 1, "growisofs", true, nullptr},
        {1, kSingleLayerMiB, "growisofs", false, nullptr},
        {1, 0, "growisofs", false, nullptr},
        {0, kDoubleLayerMiB, "cdrskin", false, "DECK: This recorder takes no layer break: it places the break itself"},
    };
    for (const Case& c : cases) {
        ui_.Clear();
        std::remove((dir_ / "fake/calls.log").c_str());
        record_.UseDVDDAO = c.useDvddao;
        record_.DiscSize = c.discSize;
        Run(kActionBurn);
        const std::string log = ui_.All();
        const std::string where = std::string(c.writer) + " " + std::to_string(c.discSize) + "\n" + log;
        EXPECT_EQ(ui_.BurnText(), "Done.") << where;
        const std::string image = dir_ / ("fake/" + std::string(c.writer) + ".data");
        const std::vector<std::string> calls = CallsOf(c.writer);
        ASSERT_FALSE(calls.empty()) << where;
        const std::string& call = calls.back();
        EXPECT_EQ(ui_.Logged("Layer break"), c.breaks) << where;
        EXPECT_EQ(call.find("break") != std::string::npos, c.breaks) << call;
        if (c.logged != nullptr) {
            EXPECT_TRUE(ui_.Logged(c.logged)) << where;
        }
        if (c.breaks) {
            unsigned long chosen = 0;
            for (const std::string& line : ui_.Logs()) {
                if (line.rfind("DECK: Layer break at block ", 0) == 0)
                    chosen = std::strtoul(line.c_str() + 27, nullptr, 10);
            }
            EXPECT_NE(call.find("\t-use-the-force-luke=break:" + std::to_string(chosen) + "\t"), std::string::npos)
                << call;
            // The image as the writer got it, read by isoinfo, and the cells as libdvdread reads them.
            const std::vector<std::uint64_t> cells = ImageCellStarts(target, image, &error);
            ASSERT_FALSE(cells.empty()) << error;
            const std::uint64_t blocks = ReadFile(image).size() / 2048;
            EXPECT_TRUE(std::binary_search(cells.begin(), cells.end(), chosen))
                << chosen << " is no cell's first block";
            EXPECT_EQ(chosen % 16, 0u) << chosen;
            EXPECT_GE(2 * chosen, blocks) << "layer 0 holds at least half";
            for (std::uint64_t cell : cells) {
                if (cell % 16 == 0 && 2 * cell >= blocks) {
                    EXPECT_EQ(cell, chosen) << "the aligned cell nearest the middle";
                    break;
                }
            }
        }
        std::remove(image.c_str());
    }
    unsetenv("FAKE_BURNER_MEDIA");
}

TEST_F(BridgeJobTest, BlankAndFormatRunThroughTheBridges)
{
    struct Case {
        std::uint32_t action;
        std::uint32_t useDvddao;
        const char* call;
        const char* logged;
    } cases[] = {
        {kActionBlank, 1, "dvd+rw-format\t-blank\t", "Info : Blanking done (100%)"},
        {kActionFormat, 1, "dvd+rw-format\t-force\t", "Info : Formatting done (100%)"},
        {kActionBlank, 0, "cdrskin\tdev=", "cdrskin: blank mode : blank=fast"},
        {kActionFormat, 0, "cdrskin\tdev=", "Formatting"},
    };
    for (const Case& c : cases) {
        std::remove((dir_ / "fake/calls.log").c_str());
        record_.UseDVDDAO = c.useDvddao;
        Run(c.action);
        EXPECT_TRUE(ui_.Logged(c.logged)) << ui_.All();
        EXPECT_EQ(ui_.BurnText(), "Done.");
        const std::string calls = ReadFile(dir_ / "fake/calls.log");
        EXPECT_EQ(calls.rfind(c.call, 0), 0u) << calls;
        EXPECT_NE(calls.find(dir_ / "dev/sr0"), std::string::npos) << calls;
    }
}

TEST_F(BridgeJobTest, ANonWritableMediumStopsTheBurnAtTheCheck)
{
    if (!MediaToolsInstalled())
        GTEST_SKIP() << "ffmpeg, dvdauthor, mkisofs or isoinfo is not installed";
    ASSERT_TRUE(MakeDvdFolder());
    setenv("FAKE_BURNER_MEDIA", "full-dvdr", 1);
    Run(kActionBurn);
    EXPECT_TRUE(ui_.Logged("DECK: No writable DVD in drive (3) !")) << ui_.All();
    EXPECT_FALSE(ui_.Logged("failed with exit code")) << "the bridge itself did not fail";
    EXPECT_TRUE(CallsOf("growisofs").empty());
}

// The first recorder's check finds the disc full: the bridge's reason reaches the log, before
// the job's own message.
TEST_F(BridgeJobTest, TheFirstRecordersReasonForNoWritableMediumIsLogged)
{
    MakeDirs(dir_ / "work/MyDvd/VIDEO_TS");
    WriteFile(dir_ / "work/MyDvd/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    setenv("FAKE_BURNER_MEDIA", "full-dvdr", 1);
    record_.UseDVDDAO = 0;
    Run(kActionBurn);
    unsetenv("FAKE_BURNER_MEDIA");
    const std::vector<std::string> logs = ui_.Logs();
    const std::string reason = "burndeck-cdrecord: FATAL : No writable medium in " + (dir_ / "dev/sr0") + ": ";
    auto find = [&](const std::string& prefix) {
        for (std::size_t i = 0; i < logs.size(); ++i) {
            if (logs[i].rfind(prefix, 0) == 0)
                return i;
        }
        return logs.size();
    };
    const std::size_t because = find(reason);
    const std::size_t noDvd = find("DECK: No writable DVD in drive !");
    ASSERT_LT(because, logs.size()) << ui_.All();
    ASSERT_LT(noDvd, logs.size()) << ui_.All();
    EXPECT_LT(because, noDvd) << ui_.All();
    EXPECT_GT(logs[because].size(), reason.size()) << "the reason itself";
    EXPECT_TRUE(CallsOf("cdrskin").size() == 1u) << "only the check ran";
}

// The burn path with the real burners on a pseudo-drive: the fixture tree's drive node is a
// plain file, which cdrskin writes as an emulated drive (run as an unprivileged user, since as
// root it refuses such files) and growisofs writes in a private mount namespace whose proc is
// mounted under a source that is no path (else it tries to unmount /proc for the file and gives
// up). dvd+rw-mediainfo needs a block device, so its report stays the fake one. The image
// builder is the real one behind a wrapper that keeps a copy of the stream it sent.
class RealBurnerTest : public BridgeJobTest {
protected:
    void SetUp() override
    {
        BridgeJobTest::SetUp();
        if (!MediaToolsInstalled())
            GTEST_SKIP() << "ffmpeg, dvdauthor, mkisofs or isoinfo is not installed";
        for (const char* tool : {"cdrskin", "growisofs", "setpriv", "unshare"})
            if (RunProgram({"/bin/sh", "-c", std::string("command -v ") + tool}).code != 0)
                GTEST_SKIP() << tool << " is not installed";
        if (RunProgram({"/usr/bin/unshare", "-m", "/bin/true"}).code != 0)
            GTEST_SKIP() << "no right to make a private mount namespace (unshare -m), which growisofs needs here";
        ASSERT_TRUE(MakeDvdFolder());
        node_ = dir_ / "dev/sr0";
        sent_ = dir_ / "sent.iso";
        // cdrskin runs as "nobody": it must reach the node.
        for (std::string d = node_.substr(0, node_.rfind('/')); d.size() > 1; d = d.substr(0, d.rfind('/')))
            chmod(d.c_str(), 0755);
        chmod(node_.c_str(), 0666);
        WriteFile(dir_ / "cdrskin.sh",
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do\n"
                  "  [ \"$a\" = \"$1\" ] && [ -z \"$started\" ] && { set --; started=1; }\n"
                  "  case \"$a\" in dev=*) a=\"dev=stdio:${a#dev=}\";; esac\n"
                  "  set -- \"$@\" \"$a\"\n"
                  "done\n"
                  "echo $$ > \"$BURNER_PID_FILE\"\n"
                  "echo \"$*\" >> \"$BURNER_CALLS\"\n"
                  "[ -n \"$BURNER_LIMIT\" ] && ulimit -f \"$BURNER_LIMIT\"\n"
                  "asuser=\"\"\n"
                  "[ \"$(id -u)\" = 0 ] && asuser=\"setpriv --reuid=65534 --regid=65534 --clear-groups\"\n"
                  "[ -z \"$BURNER_AFTER\" ] && exec $asuser cdrskin --allow_emulated_drives \"$@\"\n"
                  "$asuser cdrskin --allow_emulated_drives \"$@\"; status=$?\n"
                  "sh -c \"$BURNER_AFTER\"\n"
                  "exit $status\n");
        WriteFile(dir_ / "growisofs.sh",
                  "#!/bin/sh\n"
                  "echo $$ > \"$BURNER_PID_FILE\"\n"
                  "echo \"$*\" >> \"$BURNER_CALLS\"\n"
                  "[ -n \"$BURNER_AFTER\" ] || run=exec\n"
                  "$run unshare -m /bin/sh -c '\n"
                  "  umount -l /proc && mount -t proc burndeck-proc /proc || exit 97\n"
                  "  if [ -n \"$BURNER_READ_ONLY\" ]; then\n"
                  "    mount --bind \"$BURNER_READ_ONLY\" \"$BURNER_READ_ONLY\" &&\n"
                  "    mount -o remount,ro,bind \"$BURNER_READ_ONLY\" || exit 98\n"
                  "  fi\n"
                  "  [ -n \"$BURNER_LIMIT\" ] && ulimit -f \"$BURNER_LIMIT\"\n"
                  "  exec growisofs \"$@\"' growisofs \"$@\"\n"
                  "status=$?\n"
                  "sh -c \"$BURNER_AFTER\"\n"
                  "exit $status\n");
        // IMAGE_MODE: "" the stream as it is, "short" without its last block, "long" with one
        // byte more, "gate" the stream's last block only once the FIFO IMAGE_GATE was opened.
        WriteFile(dir_ / "mkisofs.sh",
                  "#!/bin/sh\n"
                  "case \" $* \" in *\" -print-size \"*) exec mkisofs \"$@\";; esac\n"
                  "mkisofs \"$@\" > \"$IMAGE_SENT\" || exit $?\n"
                  "size=$(stat -c %s \"$IMAGE_SENT\")\n"
                  "case \"$IMAGE_MODE\" in\n"
                  "  short) head -c $((size - 2048)) \"$IMAGE_SENT\";;\n"
                  "  long) cat \"$IMAGE_SENT\"; printf x;;\n"
                  "  gate) head -c $((size - 2048)) \"$IMAGE_SENT\"; cat \"$IMAGE_GATE\" >/dev/null;\n"
                  "        tail -c 2048 \"$IMAGE_SENT\";;\n"
                  "  *) cat \"$IMAGE_SENT\";;\n"
                  "esac\n");
        for (const char* script : {"cdrskin.sh", "growisofs.sh", "mkisofs.sh"})
            chmod((dir_ / script).c_str(), 0755);
        setenv("BURNDECK_CDRSKIN", (dir_ / "cdrskin.sh").c_str(), 1);
        setenv("BURNDECK_GROWISOFS", (dir_ / "growisofs.sh").c_str(), 1);
        setenv("BURNER_PID_FILE", (dir_ / "burner.pid").c_str(), 1);
        setenv("BURNER_CALLS", (dir_ / "burner.calls").c_str(), 1);
        setenv("IMAGE_SENT", sent_.c_str(), 1);
        for (const char* name : {"BURNER_LIMIT", "BURNER_READ_ONLY", "BURNER_AFTER", "IMAGE_MODE", "IMAGE_GATE"})
            unsetenv(name);
        CopyField(record_.Image, (dir_ / "mkisofs.sh").c_str());
        record_.VerifyDisc = 1;  // the default: the real burners write the drive file
    }
    void TearDown() override
    {
        for (const char* name : {"BURNER_PID_FILE", "BURNER_CALLS", "BURNER_LIMIT", "BURNER_READ_ONLY", "BURNER_AFTER",
                                 "IMAGE_SENT", "IMAGE_MODE", "IMAGE_GATE"})
            unsetenv(name);
        BridgeJobTest::TearDown();
    }
    // Empties the pseudo-drive and the log for the next burn.
    void Reset()
    {
        WriteFile(node_, "");
        chmod(node_.c_str(), 0666);
        std::remove(sent_.c_str());
        std::remove((dir_ / "burner.pid").c_str());
        std::remove((dir_ / "burner.calls").c_str());
        ui_.Clear();
    }
    std::string node_;
    std::string sent_;
};

struct Burner {
    std::uint32_t useDvddao;
    const char* name;
};
constexpr Burner kBurners[] = {{1, "growisofs"}, {0, "cdrskin"}};

TEST_F(RealBurnerTest, EitherBridgeWritesExactlyTheStreamThatWasSent)
{
    for (const Burner& b : kBurners) {
        SCOPED_TRACE(b.name);
        Reset();
        record_.UseDVDDAO = b.useDvddao;
        Run(kActionBurn);
        const std::string log = ui_.All();
        EXPECT_EQ(ui_.BurnText(), "Done.") << log;
        const std::string sent = ReadFile(sent_);
        const std::string written = ReadFile(node_);
        ASSERT_GT(sent.size(), 0u) << log;
        ASSERT_GE(written.size(), sent.size()) << log;
        EXPECT_TRUE(written.compare(0, sent.size(), sent) == 0) << log;
        // Past the track only the burner's padding to its block multiple, all zeros.
        EXPECT_EQ(written.substr(sent.size()), std::string(written.size() - sent.size(), '\0'));
        EXPECT_LT(written.size() - sent.size(), 64u * 1024u);
        const ProgramRun label = RunProgram({"/usr/bin/isoinfo", "-d", "-i", node_});
        EXPECT_NE(label.out.find("Volume id: MYDVD\n"), std::string::npos) << label.out;
    }
}

// Every way a burn can break is a visible error and ends "Failed.", never "Done.".
TEST_F(RealBurnerTest, BrokenBurnsFailVisibly)
{
    struct Case {
        const char* name;
        const char* imageMode;
        const char* limit;
        bool readOnly;
        const char* growisofsLog;
        const char* cdrskinLog;
    } cases[] = {
        {"short input", "short", nullptr, false, "Error : Input ended after ", "Input ended after "},
        {"long input", "long", nullptr, false, "Error : Input is longer than the announced ",
         "Input is longer than the announced "},
        {"full medium", nullptr, "100", false, "Error : write failed", "'File too large'"},
        {"read-only target", nullptr, nullptr, true, "Read-only file system", "'Permission denied'"},
    };
    for (const Case& c : cases) {
        for (const Burner& b : kBurners) {
            SCOPED_TRACE(std::string(c.name) + ", " + b.name);
            Reset();
            record_.UseDVDDAO = b.useDvddao;
            if (c.imageMode != nullptr)
                setenv("IMAGE_MODE", c.imageMode, 1);
            if (c.limit != nullptr)
                setenv("BURNER_LIMIT", c.limit, 1);
            if (c.readOnly) {
                chmod(node_.c_str(), 0444);  // for cdrskin, which runs unprivileged
                setenv("BURNER_READ_ONLY", node_.c_str(), 1);
            }
            Run(kActionBurn);
            for (const char* name : {"IMAGE_MODE", "BURNER_LIMIT", "BURNER_READ_ONLY"})
                unsetenv(name);
            const std::string log = ui_.All();
            EXPECT_EQ(ui_.BurnText(), "Failed.") << log;
            EXPECT_TRUE(ui_.Logged(b.useDvddao ? c.growisofsLog : c.cdrskinLog)) << log;
            EXPECT_TRUE(ui_.Logged(b.useDvddao ? "DECK: burndeck-dvddao failed with exit code 1 !"
                                               : "DECK: burndeck-cdrecord failed with exit code "))
                << log;
        }
    }
}

TEST_F(RealBurnerTest, ABurnerKilledMidWriteFailsTheBurn)
{
    const std::string gate = dir_ / "gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    setenv("IMAGE_GATE", gate.c_str(), 1);
    setenv("IMAGE_MODE", "gate", 1);
    for (const Burner& b : kBurners) {
        SCOPED_TRACE(b.name);
        Reset();
        record_.UseDVDDAO = b.useDvddao;
        record_.BufferSize = 1;
        record_.SelectedActions = kActionBurn;
        std::thread worker([&] { engine_.RunJob(); });
        // The image builder holds back the last block of the stream; with a FIFO of 1 MiB the
        // burner writes what came before it.
        ASSERT_TRUE(WaitForSize(node_, 32768));
        ASSERT_TRUE(WaitForSize(dir_ / "burner.pid", 2));
        const int pid = std::atoi(ReadFile(dir_ / "burner.pid").c_str());
        ASSERT_GT(pid, 1);
        kill(pid, SIGKILL);
        // The image builder may go on to its end now; the bridge has seen the burner go.
        const int opened = open(gate.c_str(), O_WRONLY | O_CLOEXEC);
        if (opened >= 0)
            close(opened);
        worker.join();
        const std::string log = ui_.All();
        EXPECT_EQ(ui_.BurnText(), "Failed.") << log;
        EXPECT_TRUE(ui_.Logged(b.useDvddao ? "growisofs.sh ended by signal 9" : "cdrskin.sh was killed by signal 9"))
            << log;
        EXPECT_LT(ReadFile(node_).size(), ReadFile(sent_).size());
    }
}

// Index of the first log line that contains `part`, or the count of lines.
std::size_t LogIndex(const std::vector<std::string>& logs, const std::string& part)
{
    for (std::size_t i = 0; i < logs.size(); ++i) {
        if (logs[i].find(part) != std::string::npos)
            return i;
    }
    return logs.size();
}

TEST_F(RealBurnerTest, EitherBridgeReadsTheBurntDiscBackBeforeItEjects)
{
    for (const Burner& b : kBurners) {
        SCOPED_TRACE(b.name);
        Reset();
        record_.UseDVDDAO = b.useDvddao;
        record_.EjectDisc = 1;
        Run(kActionBurn);
        const std::string log = ui_.All();
        EXPECT_EQ(ui_.BurnText(), "Done.") << log;
        const std::string blocks = std::to_string(ReadFile(sent_).size() / 2048);
        const std::vector<std::string> logs = ui_.Logs();
        const std::size_t verified = LogIndex(logs, "Verify: disc verified, " + blocks + " blocks match (SHA-256 ");
        const std::size_t own = LogIndex(logs, "DECK: Disc verified: " + blocks + " blocks read back match");
        const std::size_t eject = LogIndex(logs, "Ejecting the disc");
        ASSERT_LT(verified, logs.size()) << log;
        EXPECT_LT(own, logs.size()) << log;
        EXPECT_LT(verified, eject) << "ejected only after the read-back\n" << log;
        EXPECT_LT(eject, logs.size()) << log;
        // The read-back moves the second row, up to its end; its progress is not logged.
        const std::vector<unsigned> percents = ui_.VerifyPercents();
        ASSERT_GE(percents.size(), 2u) << log;
        EXPECT_EQ(percents.front(), 0u);
        EXPECT_EQ(percents.back(), 100u);
        EXPECT_FALSE(ui_.Logged("% read back")) << log;
        // The burner itself never ejects a disc that is still to be read.
        EXPECT_EQ(ReadFile(dir_ / "burner.calls").find("-eject"), std::string::npos);
    }
}

// The drive file is changed after the burner has finished and before the read-back.
TEST_F(RealBurnerTest, TheReadBackNamesTheFirstBadBlock)
{
    struct Case {
        const char* name;
        std::string after;
        const char* bridgeLine;
        const char* deckLine;
    } cases[] = {
        // Block 16 is the volume descriptor, whose first byte is 1.
        {"one changed byte", "printf X | dd of=" + node_ + " bs=1 seek=32768 conv=notrunc 2>/dev/null",
         "Verify: mismatch at block 16 of ", "DECK: Disc verification failed, first bad block 16 !"},
        {"a medium that ends early", "truncate -s 40000 " + node_, "Verify: read error at block 19 of ",
         "DECK: Disc verification failed, first bad block 19 !"},
    };
    for (const Case& c : cases) {
        for (const Burner& b : kBurners) {
            SCOPED_TRACE(std::string(c.name) + ", " + b.name);
            Reset();
            record_.UseDVDDAO = b.useDvddao;
            record_.EjectDisc = 1;
            setenv("BURNER_AFTER", c.after.c_str(), 1);
            Run(kActionBurn);
            unsetenv("BURNER_AFTER");
            const std::string log = ui_.All();
            EXPECT_EQ(ui_.BurnText(), "Failed.") << log;
            EXPECT_TRUE(ui_.Logged(c.bridgeLine)) << log;
            EXPECT_TRUE(ui_.Logged(c.deckLine)) << log;
            EXPECT_FALSE(ui_.Logged("Verify: disc verified")) << log;
            EXPECT_FALSE(ui_.Logged("Ejecting the disc")) << "a bad disc stays in the drive\n" << log;
        }
    }
}

// A recorder of the user's own that does not know the request still burns; the log says the
// disc was not verified.
TEST_F(RealBurnerTest, ARecorderThatDoesNotVerifyBurnsAndTheLogSaysSo)
{
    for (const Burner& b : kBurners) {
        SCOPED_TRACE(b.name);
        Reset();
        const std::string own = dir_ / (std::string("own-") + b.name + ".sh");
        WriteFile(own,
                  std::string("#!/bin/sh\nBURNDECK_VERIFY=0 exec ") +
                      (b.useDvddao ? DVDDAO_PROGRAM : CDRECORD_PROGRAM) + " \"$@\"\n");
        chmod(own.c_str(), 0755);
        CopyField(b.useDvddao ? record_.Record2 : record_.Record, own.c_str());
        record_.UseDVDDAO = b.useDvddao;
        Run(kActionBurn);
        const std::string log = ui_.All();
        EXPECT_EQ(ui_.BurnText(), "Done.") << log;
        EXPECT_TRUE(ui_.Logged("DECK: The disc was not verified: the recorder does not read discs back")) << log;
        EXPECT_FALSE(ui_.Logged("Verify: ")) << log;
        EXPECT_EQ(ReadFile(node_).compare(0, ReadFile(sent_).size(), ReadFile(sent_)), 0);
    }
}

// Nothing is read back in dummy mode or when the setting is off, and nothing is said about it.
TEST_F(RealBurnerTest, DummyModeAndTheSettingOffReadNothingBack)
{
    struct Case {
        const char* name;
        std::uint32_t dummy;
        std::uint32_t verify;
    } cases[] = {{"dummy mode", 1, 1}, {"verification off", 0, 0}};
    for (const Case& c : cases) {
        for (const Burner& b : kBurners) {
            SCOPED_TRACE(std::string(c.name) + ", " + b.name);
            Reset();
            record_.UseDVDDAO = b.useDvddao;
            record_.DummyMode = c.dummy;
            record_.VerifyDisc = c.verify;
            Run(kActionBurn);
            const std::string log = ui_.All();
            EXPECT_EQ(ui_.BurnText(), "Done.") << log;
            EXPECT_FALSE(ui_.Logged("Verify: ")) << log;
            EXPECT_FALSE(ui_.Logged("verified")) << log;
            EXPECT_TRUE(ui_.VerifyPercents().empty());
        }
    }
}

}  // namespace
