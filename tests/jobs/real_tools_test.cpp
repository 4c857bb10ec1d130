// The actions with the real repair tool, authoring tool and image builder from the build and
// from Debian; only the recorder is a fake (there is no burner here).
#include "engine_fixture.h"

#include <algorithm>
#include <chrono>
#include <regex>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Gives -1 for a file that cannot be examined. That matches no expected size and fails the "> 0"
// test in the abort test, which starts polling before the recorder's file need exist.
long long SizeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

class JobsRealTools : public EngineTest {
protected:
    // Skips the test when a tool is absent, then makes a four-second PAL sample and derives both
    // title sets from it. Prepare, author and image tools are set to the real programs; the
    // recorder stays the fake one.
    void SetUp() override
    {
        for (const char* tool : {"ffmpeg", "dvdauthor", "mkisofs", "isoinfo"})
            if (!OnPath(tool))
                GTEST_SKIP() << tool << " is not installed";
        if (VobfixturePath().empty() || access(VobfixturePath().c_str(), X_OK) != 0)
            GTEST_SKIP() << "vobfixture is not built";
        // dvdauthor takes a default TV standard from this variable, so a value in the caller's
        // environment could change the result.
        unsetenv("VIDEO_FORMAT");
        CopyField(record_.Prepare, VobmendPath().c_str());
        CopyField(record_.Author, "dvdauthor");
        CopyField(record_.Image, "mkisofs");
        CopyField(record_.ActionText, "Create file structure");
        std::string sample = scratch_ / "sample.mpg";
        ASSERT_TRUE(Shell("ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                          "sine=frequency=440:sample_rate=48000 -t 4 -target pal-dvd -y " +
                          sample));
        // One title set in a single damaged file, one split over a title file sequence.
        MakeDirs(scratch_ / "in1");
        MakeDirs(scratch_ / "in 2");
        ASSERT_TRUE(Shell(VobfixturePath() + " " + sample + " " + (scratch_ / "in1/title.vob") + " >/dev/null"));
        ASSERT_TRUE(
            Shell(VobfixturePath() + " -s 200 " + sample + " '" + (scratch_ / "in 2/VTS_01_1.VOB") + "' >/dev/null"));
        // Makes sure the sample really was split. With a single part, the test of the file
        // sequence would prove nothing.
        ASSERT_TRUE(PathExists(scratch_ / "in 2/VTS_01_2.VOB"));
        AddTitleSet(scratch_ / "in1/title.vob", 1);
        // Only the first part is named; finding the following parts is left to the run.
        AddTitleSet(scratch_ / "in 2/VTS_01_1.VOB", 1);
    }

    void CreateStructure()
    {
        record_.SelectedActions = kActionCreate;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
    }

    // Creates the structure, then readies a burn with the CD/DVD recorder: its first run finds a
    // DVD, its second, the burn, runs `burnScript`.
    void CreateThenReadyBurn(const char* burnScript)
    {
        CreateStructure();
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(ui_.LastText(0), "Done.");
        ui_.Clear();
        record_.UseDVDDAO = 0;
        fakes_.Script("fake_cdrecord", "err identify_dvd: is_dvd: 1\\n\n", 1);
        fakes_.Script("fake_cdrecord", burnScript, 2);
        record_.SelectedActions = kActionBurn;
    }

    // Collects the log lines that tell of a tool that failed, was killed by a signal or did not
    // start. Comparing the list with an empty one prints the offending lines when a test fails.
    std::vector<std::string> Failures()
    {
        std::vector<std::string> out;
        for (const std::string& log : ui_.Logs())
            if (log.find(" failed with exit code ") != std::string::npos ||
                log.find(" ended by signal ") != std::string::npos || log.find("Failed to spawn") != std::string::npos)
                out.push_back(log);
        return out;
    }
};

TEST_F(JobsRealTools, CreateFileStructureGivesAVideoTsThatTheImageBuilderAccepts)
{
    CreateStructure();
    EXPECT_EQ(Failures(), std::vector<std::string>{});
    EXPECT_EQ(ui_.LastText(0), "Done.");
    std::string videoTs = Target() + "/VIDEO_TS";
    for (const char* file : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_02_0.IFO", "VTS_02_1.VOB"})
        EXPECT_TRUE(PathExists(videoTs + "/" + file)) << file;
    // The split title set arrived whole: both title sets come from the same stream.
    EXPECT_EQ(SizeOf(videoTs + "/VTS_01_1.VOB"), SizeOf(videoTs + "/VTS_02_1.VOB"));
    // With -print-size the image builder only works out the size and writes no image, but it still
    // has to accept the folder as a DVD-Video structure.
    EXPECT_TRUE(Shell("mkisofs -dvd-video -print-size '" + Target() + "' >/dev/null 2>&1"));
    std::vector<std::string> logs = ui_.Logs();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "INFO: TV standard: pal"), logs.end());
    EXPECT_EQ(
        std::count_if(logs.begin(), logs.end(), [](const std::string& l) { return l.rfind("VOBMEND v", 0) == 0; }), 0);
    EXPECT_GE(
        std::count_if(logs.begin(), logs.end(), [](const std::string& l) { return l.rfind("VOBMEND: ", 0) == 0; }), 2);

    // dvdauthor ran three times; its banner is logged once.
    for (const char* banner : {"DVDAuthor::dvdauthor, version ", "Build options: ", "Send bug reports to "})
        EXPECT_EQ(
            std::count_if(logs.begin(), logs.end(), [&](const std::string& l) { return l.rfind(banner, 0) == 0; }), 1)
            << banner;
    // Its warnings come once a title set (two, and the table of contents), repeated ones with a count.
    const std::regex counted("WARN: .* \\(([0-9]+) times\\)");
    int countLines = 0;
    for (const std::string& log : logs) {
        std::smatch match;
        // Counted lines also begin with "WARN:", so they must be recognised first; otherwise they
        // would be judged by the rule for plain ones.
        if (std::regex_match(log, match, counted)) {
            ++countLines;
            EXPECT_GT(std::stoi(match[1]), 1) << log;
        } else if (log.rfind("WARN:", 0) == 0) {
            // A plain warning may appear once for each of the three dvdauthor runs, so up to three
            // equal lines are right.
            EXPECT_LE(std::count(logs.begin(), logs.end(), log), 3) << log;
        }
    }
    EXPECT_GE(countLines, 1) << "the sample makes dvdauthor repeat a warning";
}

TEST_F(JobsRealTools, BurnFolderStreamsTheWholeImageIntoTheRecorder)
{
    ASSERT_NO_FATAL_FAILURE(CreateThenReadyBurn("save-stdin\nerr Fixating...\\n\n"));
    std::thread worker([&] { engine_.RunJob(); });
    worker.join();
    EXPECT_EQ(Failures(), std::vector<std::string>{});
    EXPECT_EQ(ui_.LastText(1), "Done.");

    std::vector<std::string> args = fakes_.Args("fake_cdrecord", 2);
    auto tsize = std::find_if(args.begin(), args.end(), [](const std::string& a) { return a.rfind("tsize=", 0) == 0; });
    ASSERT_NE(tsize, args.end());
    // Skips the six characters of "tsize="; atoll stops at the first character that is no digit,
    // so a unit letter after the number does no harm.
    long long blocks = std::atoll(tsize->c_str() + 6);
    ASSERT_GT(blocks, 0);
    std::string image = fakes_.File("fake_cdrecord", 2, "stdin");
    // A block is 2048 bytes: 1000 announced blocks would mean 2,048,000 bytes received. A shorter
    // file would mean that part of the stream was lost.
    EXPECT_EQ(SizeOf(image), blocks * 2048);
    std::vector<std::string> logs = ui_.Logs();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "DECK: Track size = " + std::to_string(blocks) + " blocks"),
              logs.end());

    for (const char* file : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_02_1.VOB"}) {
        std::string extracted = scratch_ / (std::string("x-") + file);
        // The ";1" is the ISO 9660 version number, which is part of the name inside the image.
        ASSERT_TRUE(Shell("isoinfo -i '" + image + "' -x '/VIDEO_TS/" + file + ";1' > '" + extracted + "'")) << file;
        EXPECT_EQ(ReadFile(extracted), ReadFile(Target() + "/VIDEO_TS/" + file)) << file;
    }
}

TEST_F(JobsRealTools, CreateIsoImageWritesALabelledImageOfTheAnnouncedSize)
{
    CopyField(record_.ActionText, "Create file structure and ISO image");
    record_.SelectedActions = kActionCreateAndIso;
    std::thread worker([&] { engine_.RunJob(); });
    worker.join();
    EXPECT_EQ(Failures(), std::vector<std::string>{});
    ASSERT_EQ(ui_.LastText(1), "Done.");
    const std::string image = Target() + ".iso";
    std::vector<std::string> logs = ui_.Logs();
    auto size = std::find_if(logs.begin(), logs.end(),
                             [](const std::string& l) { return l.rfind("DECK: Track size = ", 0) == 0; });
    ASSERT_NE(size, logs.end());
    // The text "DECK: Track size = " is 19 characters long, so the number starts there and ends at
    // the space before "blocks".
    EXPECT_EQ(SizeOf(image), std::atoll(size->c_str() + 19) * 2048);
    const std::string info = scratch_ / "isoinfo.txt";
    ASSERT_TRUE(Shell("isoinfo -d -i '" + image + "' > '" + info + "'"));
    // The line break in the search text makes the volume id match as a whole, not just as the
    // start of a longer one.
    EXPECT_NE(ReadFile(info).find("Volume id: MYDVD\n"), std::string::npos) << ReadFile(info);
    const std::string ifo = scratch_ / "x-VTS_02_1.VOB";
    ASSERT_TRUE(Shell("isoinfo -i '" + image + "' -x '/VIDEO_TS/VTS_02_1.VOB;1' > '" + ifo + "'"));
    EXPECT_EQ(ReadFile(ifo), ReadFile(Target() + "/VIDEO_TS/VTS_02_1.VOB"));
}

TEST_F(JobsRealTools, AbortWhileTheImageStreams)
{
    ASSERT_NO_FATAL_FAILURE(CreateThenReadyBurn("slow-stdin 4096 20\nerr short input\\n\nexit 1\n"));
    std::thread worker([&] { engine_.RunJob(); });
    std::string stdinFile = fakes_.File("fake_cdrecord", 2, "stdin");
    bool streaming = false;
    // Waits for at most 1200 steps of 50 ms, one minute. Both conditions are needed: there is a
    // tool to abort, and image data has already reached the recorder, so the abort falls in the
    // middle of the stream.
    for (int i = 0; i < 1200 && !streaming; ++i) {
        streaming = engine_.Run().AbortableTool() != kNoPid && SizeOf(stdinFile) > 0;
        if (!streaming)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Not an ASSERT, since returning here would destroy a thread that has not been joined, which
    // ends the whole program.
    EXPECT_TRUE(streaming);
    // Set up before the abort, while the recorder is still running, so that its end can be
    // observed afterwards.
    ProcessWatch recorder(fakes_.Pid("fake_cdrecord", 2));
    EXPECT_TRUE(engine_.KillRegisteredChild());
    worker.join();
    EXPECT_EQ(ui_.LastText(1), "Aborted.");
    // Abort ends the recorder with the image builder, and neither is told as a failure.
    EXPECT_TRUE(recorder.Ended());
    std::vector<std::string> logs = ui_.Logs();
    // The script prints this line and exits with 1 when its input ends early. An aborted run must
    // show neither the line nor the exit code.
    EXPECT_EQ(std::find(logs.begin(), logs.end(), "short input"), logs.end());
    EXPECT_EQ(Failures(), std::vector<std::string>{});
}

}  // namespace
