// The actions of a run with the default settings, through the job engine, the real image
// builder and the bridges over fake burning tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge_fixture.h"
#include "jobs/job_events.h"
#include "jobs/job_engine.h"
#include "jobs/project_record.h"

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
    void Progress(Row row, unsigned, const char* text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (row == Row::kBurn && text != nullptr)
            burnText_ = text;
    }
    void RowFailed(Row, bool) override {}
    bool Ask(const char*) override { return true; }
    void Problem(const char* text) override { Log(LogKind::kError, (std::string("error box: ") + text).c_str()); }
    void RunEnded(RunOutcome, const char*) override {}

    std::vector<std::string> Logs()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return logs_;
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
        engine_.LoadSettings();  // no settings file yet: the defaults
        CopyField(record_.WorkPath, (dir_ / "work").c_str());
        CopyField(record_.FolderName, "MyDvd");
        CopyField(record_.DevAddr, "1,2,0");
        CopyField(record_.DrvLetter, "");
    }
    void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

    void Run(std::uint32_t actions)
    {
        record_.SelectedActions.store(actions);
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
    ProjectRecord record_;
    LogEvents ui_;
    JobEngine engine_{record_, ui_, dir_.Path().c_str()};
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

}  // namespace
