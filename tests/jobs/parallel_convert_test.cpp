// Title sets converted several at once: the disc they make against one made one title set after
// another, Abort and a failure while two conversions run, the machine's share and the one row
// that shows them all.
#include "engine_fixture.h"
#include "jobs/disc_plan.h"
#include "jobs/media_probe.h"
#include "jobs/parallel_jobs.h"
#include "jobs/progress_board.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.' || std::string(entry->d_name).rfind(".burndeck-new-", 0) == 0)
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class JobsParallelConvert : public EngineTest {
protected:
    void SetUp() override
    {
        if (!UseRealTools({"ffmpeg", "ffprobe", "dvdauthor"}))
            return;
        CopyField(record_.TvStandard, "PAL");
        record_.DiscSize = kSingleLayerMiB;
    }

    // Creates the project `name` with `jobs` title sets at once.
    void Create(const char* name, std::uint32_t jobs)
    {
        CopyField(record_.FolderName, name);
        record_.ParallelJobs = jobs;
        ui_.Clear();
        record_.SelectedActions = kActionCreate;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
    }

    // What lsdvd reads of the project `name`: titles, chapters, lengths, every stream.
    std::string Lsdvd(const char* name)
    {
        const std::string out = scratch_ / (std::string(name) + ".lsdvd");
        Shell("lsdvd -x '" + work_ + "/" + name + "' 2>&1 | grep -v '^Disc Title' > '" + out + "'");
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Starts a creation of `name` and waits until `running` ffmpeg conversions run at once.
    bool StartAndWaitForConversions(std::thread& worker, unsigned running)
    {
        CopyField(record_.FolderName, "MyDvd");
        record_.SelectedActions = kActionCreate;
        worker = std::thread([&] { engine_.RunJob(); });
        for (int tries = 0; tries < 600; ++tries) {
            if (Shell("test $(pgrep -c -P " + std::to_string(getpid()) + " -x ffmpeg) -ge " + std::to_string(running)))
                return true;
            usleep(50'000);
        }
        return false;
    }
};

TEST_F(JobsParallelConvert, TitleSetsConvertedAtOnceMakeTheDiscOneAfterAnotherMakes)
{
    if (!Shell("command -v lsdvd >/dev/null"))
        GTEST_SKIP() << "lsdvd is not installed";
    // Lengths, shapes and sounds apart, so that a title set in the wrong place shows.
    AddProbed(MakeClip("one.mp4",
                       "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=f=300 -t 1 -shortest "
                       "-c:v libx264 -c:a aac"));
    const std::string two = MakeClip("two.mkv", "-f lavfi -i testsrc2=size=640x360:rate=30 -t 3 -c:v libx264");
    // Its subtitles beside it are drawn before the conversions start and muxed by its own.
    {
        std::ofstream srt(two.substr(0, two.size() - 4) + ".en.srt");
        srt << "1\n00:00:00,500 --> 00:00:02,000\nHello\n\n";
    }
    AddProbed(two);
    AddProbed(MakeClip("three.mp4",
                       "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=f=500 -t 2 -shortest "
                       "-c:v libx264 -c:a aac -ac 1"));
    const struct {
        const char* name;
        std::uint32_t menu;
        std::uint32_t discMiB;  // a small disc makes the conversions two passes
    } cases[] = {{"plain", 0, kSingleLayerMiB}, {"menu", 1, kSingleLayerMiB}, {"twopass", 0, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record_.TitleMenu = c.menu;
        record_.DiscSize = c.discMiB;
        const std::string one = std::string(c.name) + "-one";
        const std::string many = std::string(c.name) + "-many";
        Create(one.c_str(), 1);
        ASSERT_EQ(ui_.LastText(0), "Done.");
        Create(many.c_str(), 3);
        ASSERT_EQ(ui_.LastText(0), "Done.");
        bool twoPasses = false;
        for (const std::string& log : ui_.Logs())
            twoPasses = twoPasses || log.find(" in two passes") != std::string::npos;
        EXPECT_EQ(twoPasses, c.discMiB != kSingleLayerMiB);
        // Nothing of the title sets' own folders is left.
        EXPECT_EQ(Entries(work_ + "/" + many), (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS"}));
        EXPECT_EQ(Entries(work_ + "/" + many + "/VIDEO_TS"), Entries(work_ + "/" + one + "/VIDEO_TS"));
        const std::string disc = Lsdvd(one.c_str());
        EXPECT_NE(disc.find("Title: 03"), std::string::npos) << disc;
        EXPECT_NE(disc.find("Subtitle: 01, Language: en"), std::string::npos) << disc;
        EXPECT_EQ(Lsdvd(many.c_str()), disc);
    }
}

TEST_F(JobsParallelConvert, AbortEndsEveryRunningConversionAndKeepsTheOldStructure)
{
    // Ten minutes of a tiny picture each: quick to make, long to convert.
    for (const char* name : {"long1.mp4", "long2.mp4"})
        AddProbed(MakeClip(name, "-f lavfi -i color=c=blue:size=64x64:rate=25 -t 600 -c:v libx264 -preset ultrafast"));
    record_.TitleMenu = 0;
    record_.ParallelJobs = 2;
    MakeDvdFolder();
    std::thread worker;
    ASSERT_TRUE(StartAndWaitForConversions(worker, 2));
    EXPECT_TRUE(engine_.Abort());
    worker.join();
    EXPECT_EQ(ui_.LastText(0), "Aborted.");
    EXPECT_EQ(LiveChildren(), 0);
    EXPECT_EQ(engine_.Run().AbortableTool(), kNoPid);
    EXPECT_EQ(ReadFile(Target() + "/VIDEO_TS/VIDEO_TS.IFO"), "ifo") << "the old structure stays";
    EXPECT_EQ(Entries(Target()), (std::vector<std::string>{"VIDEO_TS"}));
}

TEST_F(JobsParallelConvert, AFailedConversionFailsTheRunAndEndsTheOthers)
{
    AddProbed(
        MakeClip("long.mp4", "-f lavfi -i color=c=blue:size=64x64:rate=25 -t 600 -c:v libx264 -preset ultrafast"));
    // Probed whole, then damaged: ffmpeg meets it as it starts, while the long one converts.
    const std::string late =
        MakeClip("late.mkv", "-f lavfi -i color=c=red:size=64x64:rate=25 -t 2 -c:v libx264 -preset ultrafast");
    AddProbed(late);
    ASSERT_TRUE(WriteFile(late, "gone\n"));
    record_.TitleMenu = 0;
    MakeDvdFolder();
    Create("MyDvd", 2);
    EXPECT_EQ(ui_.LastText(0), "Failed.");
    EXPECT_TRUE(ui_.Contains("log:DECK: ffmpeg failed with exit code 1 !") ||
                ui_.Contains("log:DECK: dvdauthor failed with exit code 1 !"));
    for (const std::string& log : ui_.Logs()) {
        EXPECT_EQ(log.find("signal"), std::string::npos) << "the ended one is no failure of its own: " << log;
        // The authoring tool names a title set's picture length once it has read all of it.
        EXPECT_EQ(log.find("INFO: Video pts = "), std::string::npos) << "the long one was authored to its end";
    }
    EXPECT_FALSE(ui_.Contains("log:DECK: Aborted by the user !"));
    EXPECT_FALSE(ui_.Contains("text0:Aborted."));
    EXPECT_EQ(LiveChildren(), 0);
    EXPECT_EQ(ReadFile(Target() + "/VIDEO_TS/VIDEO_TS.IFO"), "ifo");
}

TEST(ParallelJobs, TheMachinesShareFollowsItsCoresAndMemory)
{
    const struct {
        unsigned cores;
        std::uint64_t availableMiB;
        unsigned jobs;
    } cases[] = {
        {1, 16000, 1},  {2, 16000, 1}, {3, 16000, 1}, {8, 16000, 2},      {15, 16000, 5},
        {64, 4000, 10}, {64, 300, 1},  {24, 900, 2},  {256, 1 << 20, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MachineParallelJobs(c.cores, c.availableMiB), c.jobs) << c.cores << " cores, " << c.availableMiB;
    EXPECT_EQ(ParallelJobsFor(1), 1u);
    EXPECT_EQ(ParallelJobsFor(3), 3u);
    EXPECT_EQ(ParallelJobsFor(1000), static_cast<unsigned>(StepRegistry::kMaxLanes));
    EXPECT_GE(ParallelJobsFor(0), 1u);
}

class JobsProgressBoard : public EngineTest {};

TEST_F(JobsProgressBoard, OneRowShowsTheMeanAndTheTimeUntilTheLastIsDone)
{
    ProgressBoard board(engine_);
    board.Show(1, 0, "Starting ...");
    board.Show(2, 0, "Starting ...");
    board.Show(1, 40, "Converting VTS 1: ETA 0:00:30", 30);
    board.Show(2, 20, "Converting VTS 2: ETA 0:01:10", 70);
    board.Show(1, 60, "Converting VTS 1: ETA 0:00:20", 20);
    // The row keeps the longest time left, whichever title set moved.
    EXPECT_EQ(ui_.BarEvents(0).back(), "text0:Converting VTS 2: ETA 0:01:10");
    EXPECT_TRUE(ui_.Contains("bar0:40"));
    board.Leave(2);
    EXPECT_EQ(ui_.LastText(0), "Converting VTS 1: ETA 0:00:20");
    EXPECT_EQ(ui_.BarEvents(0)[ui_.BarEvents(0).size() - 2], "bar0:60");
    // A percent alone keeps the title set's text.
    board.Show(1, 80, nullptr);
    EXPECT_EQ(ui_.LastText(0), "Converting VTS 1: ETA 0:00:20");
    EXPECT_TRUE(ui_.Contains("bar0:80"));
}

}  // namespace
