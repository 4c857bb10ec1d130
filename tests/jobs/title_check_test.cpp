// Title files that changed after they were added, and title sets whose stream ends early: the
// creation refuses the first before it touches the project folder and fails the step of the
// second. The fakes stand in for the tools where only the check matters; the real ffprobe,
// ffmpeg, vobmend and dvdauthor where the files' contents do.
#include "engine_fixture.h"
#include "jobs/title_check.h"
#include "jobs/title_size.h"

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class JobsTitleCheck : public EngineTest {
protected:
    // A run of "Create file structure" with its own events, on a project folder that holds the
    // last run's file structure.
    struct Run {
        std::string lastText;
        std::vector<std::string> logs;
        int repairRuns;
        bool folderKept;
    };
    Run CreateOverLastStructure()
    {
        WriteFile(Target() + "/VIDEO_TS/VIDEO_TS.IFO", "the last run's");
        const int repairRuns = fakes_.Runs("fake_repair");
        ui_.Clear();
        record_.SelectedActions = kActionCreate;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
        return {ui_.LastText(0), ui_.Logs(), fakes_.Runs("fake_repair") - repairRuns,
                ReadFile(Target() + "/VIDEO_TS/VIDEO_TS.IFO") == "the last run's"};
    }
};

bool Logged(const std::vector<std::string>& logs, const std::string& message)
{
    return std::find(logs.begin(), logs.end(), message) != logs.end();
}

// A log line that begins with `head` and ends with `tail`.
bool LoggedAround(const std::vector<std::string>& logs, const std::string& head, const std::string& tail)
{
    for (const std::string& log : logs)
        if (log.rfind(head, 0) == 0 && log.size() >= head.size() + tail.size() &&
            log.compare(log.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    return false;
}

void SetModified(const std::string& path, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST_F(JobsTitleCheck, ATitleFileGoneUnreadableOrChangedSinceAddIsRefusedBeforeTheFolderIsTouched)
{
    fakes_.Script("fake_author", "drain-stdin\n");
    struct Case {
        const char* what;
        std::vector<const char*> files;  // the title set's files at Add; the first is added
        std::function<void(const std::string& dir)> after;
        std::string message;  // the refusal, with <dir> for the files' folder; empty: the creation goes on
    };
    const std::string unreadable = "DECK: Cannot read the title file <dir>";
    const std::string changed = "DECK: The title file <dir>";
    const Case cases[] = {
        {"left as it was", {"a.mpg"}, [](const std::string&) {}, ""},
        {"removed",
         {"a.mpg"},
         [](const std::string& d) { unlink((d + "/a.mpg").c_str()); },
         unreadable + "/a.mpg: No such file or directory !"},
        {"a folder in its place",
         {"a.mpg"},
         [](const std::string& d) {
             unlink((d + "/a.mpg").c_str());
             MakeDirs(d + "/a.mpg");
         },
         unreadable + "/a.mpg: it is no regular file !"},
        {"a later member that is no file",
         {"VTS_01_1.VOB"},
         [](const std::string& d) { mkfifo((d + "/VTS_01_2.VOB").c_str(), 0600); },
         unreadable + "/VTS_01_2.VOB: it is no regular file !"},
        {"grown",
         {"a.mpg"},
         [](const std::string& d) { WriteFile(d + "/a.mpg", "video and more"); },
         changed + "/a.mpg has changed since it was added: add it again !"},
        {"touched",
         {"a.mpg"},
         [](const std::string& d) { SetModified(d + "/a.mpg", 1000000000); },
         changed + "/a.mpg has changed since it was added: add it again !"},
        {"a later member touched",
         {"VTS_01_1.VOB", "VTS_01_2.VOB"},
         [](const std::string& d) { SetModified(d + "/VTS_01_2.VOB", 1000000000); },
         changed + "/VTS_01_1.VOB has changed since it was added: add it again !"},
        {"a later member added",
         {"VTS_01_1.VOB"},
         [](const std::string& d) { WriteFile(d + "/VTS_01_2.VOB", "video"); },
         changed + "/VTS_01_1.VOB has changed since it was added: add it again !"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = scratch_ / ("in" + std::to_string(++n));
        for (const char* file : c.files)
            ASSERT_TRUE(WriteFile(dir + "/" + file, "video"));
        record_.TitleCount = 0;
        AddAsTheFrontEndsDo(dir + "/" + c.files[0]);
        c.after(dir);
        const Run run = CreateOverLastStructure();
        if (c.message.empty()) {
            EXPECT_EQ(run.lastText, "Done.");
            EXPECT_EQ(run.repairRuns, 1);
            continue;
        }
        std::string message = c.message;
        message.replace(message.find("<dir>"), 5, dir);
        EXPECT_TRUE(Logged(run.logs, message)) << message << "\n" << testing::PrintToString(run.logs);
        EXPECT_EQ(run.lastText, "Failed.");
        EXPECT_EQ(run.repairRuns, 0);
        EXPECT_TRUE(run.folderKept);
        for (const std::string& log : run.logs)
            EXPECT_EQ(log.rfind("DECK: Erasing", 0), std::string::npos) << log;
    }
}

TEST_F(JobsTitleCheck, AChangedTitleFileIsProbedAgainAndGoesOnOnlyWhenItIsStillWhole)
{
    for (const char* tool : {"ffmpeg", "ffprobe"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    CopyField(record_.Probe, "ffprobe");
    CopyField(record_.Convert, FakeToolPath("fake_repair").c_str());  // only the check matters here
    CopyField(record_.TvStandard, "PAL");
    fakes_.Script("fake_author", "drain-stdin\n");
    const std::string small = MakeClip("small.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -c:v libx264");
    const std::string large = MakeClip("large.mp4", "-f lavfi -i testsrc2=size=640x360:rate=25 -t 2 -c:v libx264");
    const std::string ready =
        MakeClip("ready.mpg",
                 "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 4 "
                 "-target pal-dvd -aspect 4:3");
    struct Case {
        const char* what;
        std::string source;  // what is added
        std::function<void(const std::string& title)> after;
        std::string message;  // how a log line begins; with <title> for the title file's path
        bool done;
    };
    const Case cases[] = {
        {"made again at another size", small, [&](const std::string& t) { ASSERT_TRUE(WriteFile(t, ReadFile(large))); },
         "DECK: The title file <title> has changed since it was added; probed again, it lasts 0:00:02", true},
        {"cut in half", ready,
         [](const std::string& t) {
             struct stat info;
             ASSERT_EQ(stat(t.c_str(), &info), 0);
             ASSERT_EQ(truncate(t.c_str(), info.st_size / 2), 0);
         },
         "DECK: <title> ended after 0:00:02 of 0:00:04: the file is damaged or was cut !", false},
        {"no video any more", small, [](const std::string& t) { ASSERT_TRUE(WriteFile(t, "notes\n")); },
         "DECK: The title file <title> has changed since it was added, and ffprobe cannot read it now: ", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string title =
            scratch_ / ("in" + std::to_string(++n)) + "/" + c.source.substr(c.source.rfind('/') + 1);
        ASSERT_TRUE(WriteFile(title, ReadFile(c.source)));
        record_.TitleCount = 0;
        AddAsTheFrontEndsDo(title);
        c.after(title);
        const Run run = CreateOverLastStructure();
        std::string message = c.message;
        message.replace(message.find("<title>"), 7, title);
        EXPECT_TRUE(LoggedAround(run.logs, message, "")) << message << "\n" << testing::PrintToString(run.logs);
        EXPECT_EQ(run.lastText, c.done ? "Done." : "Failed.");
        EXPECT_EQ(run.repairRuns, c.done ? 1 : 0);
        EXPECT_EQ(run.folderKept, !c.done);
        if (c.done) {
            // The new probe and the files as they are now stand in the record.
            struct stat info;
            ASSERT_EQ(stat(title.c_str(), &info), 0);
            EXPECT_EQ(record_.TitleInfo[0].width, 640u);
            EXPECT_EQ(record_.TitleInfo[0].files.bytes, static_cast<std::uint64_t>(info.st_size));
            EXPECT_EQ(record_.TitleSizeMB[0], TitleSetSizeMiB(title.c_str()));
        }
    }
}

TEST(JobsAuthoredLength, SpansThePictureTheAuthoringToolRead)
{
    struct Case {
        std::vector<const char*> lines;
        bool known;
        std::uint64_t ms;
    } cases[] = {
        // The picture only: a conversion pads the sound to the probed length.
        {{"INFO: dvdauthor creating VTS", "INFO: Video pts = 0.540 .. 5.380", "INFO: Audio[0] pts = 0.534 .. 10.550"},
         true,
         4840},
        // From the earliest start to the latest end.
        {{"INFO: Video pts = 0.500 .. 5.500", "INFO: Video pts = 0.200 .. 4.000"}, true, 5300},
        // A tool that writes numbers as its locale does.
        {{"INFO: Video pts = 0,540 .. 5,780"}, true, 5240},
        {{"INFO: Video pts = 12 .. 72"}, true, 60000},
        // Nothing that says a length.
        {{"INFO: TV standard: pal", "INFO: Video pts = .. 3.0", "INFO: Video pts = 3.0 .. 1.0", "WARN: pts"}, false, 0},
    };
    for (const Case& c : cases) {
        AuthoredLength length;
        for (const char* line : c.lines)
            length.Line(line);
        EXPECT_EQ(length.Known(), c.known) << c.lines[0];
        EXPECT_EQ(length.Ms(), c.ms) << c.lines[0];
    }
}

TEST_F(JobsTitleCheck, ATitleSetWhosePictureEndsEarlyFailsItsStep)
{
    if (!UseRealTools({"ffmpeg", "ffprobe", "dvdauthor"}))
        return;
    CopyField(record_.TvStandard, "PAL");
    enum class Cut { kNone, kBeforeAdd, kAsTheStepStarts };
    struct Case {
        const char* what;
        std::string args;  // of the ffmpeg that makes the clip
        const char* name;
        Cut cut;
        bool fails;
        double seconds;  // the probed length
    };
    const std::string h264 = "-c:v libx264 -pix_fmt yuv420p -c:a aac";
    const Case cases[] = {
        // The index stands before the data: the prober sees the whole length, ffmpeg only half.
        {"converted, its second half missing",
         "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 -t 6 " + h264 +
             " -movflags +faststart",
         "cut.mp4", Cut::kBeforeAdd, true, 6},
        {"as it is, cut while the run goes on",
         "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 6 -target pal-dvd -aspect 4:3",
         "cut.mpg", Cut::kAsTheStepStarts, true, 6},
        // Whole files whose sound goes on for two seconds after the picture: the picture's own
        // length counts, from the stream's duration or from Matroska's tag.
        {"sound longer than the picture",
         "-f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i "
         "sine=sample_rate=48000:duration=6 " +
             h264,
         "long sound.mp4", Cut::kNone, false, 6},
        {"sound longer than the picture, in Matroska",
         "-f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f "
         "lavfi -i sine=sample_rate=48000:duration=6 " +
             h264,
         "long sound.mkv", Cut::kNone, false, 6},
        // Film on a PAL disc plays at 25 frames: its half minute lasts 28.8 seconds there.
        {"film sped up", "-f lavfi -i testsrc2=size=320x240:rate=24 -f lavfi -i sine=sample_rate=48000 -t 30 " + h264,
         "film.mp4", Cut::kNone, false, 30},
    };
    const std::string wrapper = scratch_ / "cutting-vobmend";
    ASSERT_TRUE(WriteFile(wrapper,
                          "#!/bin/sh\ntruncate -s \"$(( $(stat -c %s \"$1\") / 2 ))\" \"$1\" && exec '" +
                              VobmendPath() + "' \"$@\"\n"));
    ASSERT_EQ(chmod(wrapper.c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string clip = MakeClip(c.name, c.args);
        if (c.cut == Cut::kBeforeAdd) {
            struct stat info;
            ASSERT_EQ(stat(clip.c_str(), &info), 0);
            ASSERT_EQ(truncate(clip.c_str(), info.st_size / 2), 0);
        }
        CopyField(record_.Prepare, c.cut == Cut::kAsTheStepStarts ? wrapper.c_str() : VobmendPath().c_str());
        record_.TitleCount = 0;
        AddAsTheFrontEndsDo(clip);
        ASSERT_NEAR(static_cast<double>(record_.TitleInfo[0].durationMs), c.seconds * 1000.0, 100.0);
        const Run run = CreateOverLastStructure();
        EXPECT_EQ(LoggedAround(run.logs, "DECK: " + clip + " ended after 0:00:0",
                               " of 0:00:06: the file is damaged or was cut !"),
                  c.fails)
            << testing::PrintToString(run.logs);
        EXPECT_EQ(run.lastText, c.fails ? "Failed." : "Done.");
    }
}

}  // namespace
