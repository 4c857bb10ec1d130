/*
 * Runs BurnDVDFiles against scripted fake tools and checks their arguments, the outcome, the log
 * lines and the progress bar events. A successful burn has four tool runs: the recorder checks the
 * drive, the image builder measures, then the image builder's second run feeds the recorder's
 * second run. Scripts are keyed by tool name and run number, so they depend on that order.
 * UseDVDDAO chooses the recorder, fake_cdrecord for 0 and fake_dvddao otherwise. Tests that loop
 * over cases give each case its own FakeTools and folder, so that run numbers start again at 1.
 */
#include "engine_fixture.h"
#include "jobs/burn_steps.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

class JobsBurn : public EngineTest {
protected:
    void SetUp() override { MakeDvdFolder(); }
    // Counts log lines equal to the whole text, so a line that merely contains it does not count.
    int LogCount(const std::string& text)
    {
        std::vector<std::string> logs = ui_.Logs();
        return static_cast<int>(std::count(logs.begin(), logs.end(), text));
    }
};

// The image builder's runs: 1 measures, 2 writes.
void ScriptImage(const FakeTools& fakes, const std::string& size, const std::string& writing)
{
    // Only the size is wrapped in an "out" command here. The second argument is a complete script,
    // and an empty one makes the image builder write nothing.
    fakes.Script("fake_image", "out " + size + "\n", 1);
    fakes.Script("fake_image", writing, 2);
}

TEST_F(JobsBurn, FirstRecorderChecksMeasuresAndWrites)
{
    record_.UseDVDDAO = 0;
    record_.BurnSpeed = 4;
    // A real newline ends a script command, while the escaped one is part of what the tool prints.
    // The drive check passes although is_dvd is 0: the presence of the identify_dvd line on stderr
    // counts, not its number. What this run prints on stdout must not reach the log.
    fakes_.Script("fake_cdrecord", "out ignored\\n\nerr identify_dvd: is_dvd: 0\\n\n", 1);
    fakes_.Script("fake_cdrecord", "save-stdin\nerr Track 01: done\\n\n", 2);
    // The size query prints two lines. Both are logged as track sizes, but the first one, 123456,
    // becomes the recorder's tsize.
    ScriptImage(fakes_, "123456\\nsecond 99\\n",
                "out IMAGEDATA\nerr  45.67% done, estimate finish Tue Dec 22 12:34:56 2026\\n\n"
                "err Path table size(bytes): 10\\n\n");
    EXPECT_EQ(BurnDVDFiles(engine_, Target().c_str()), RunOutcome::kDone);

    EXPECT_EQ(fakes_.JoinedArgs("fake_cdrecord", 1), "dev=0,1,0 driveropts=burnfree -s -n speed=4 -checkdrive");
    EXPECT_EQ(fakes_.JoinedArgs("fake_image", 1), "-dvd-video -V MYDVD -print-size " + Target());
    EXPECT_EQ(fakes_.JoinedArgs("fake_cdrecord", 2),
              "dev=0,1,0 driveropts=burnfree -s -n speed=4 fs=16m tsize=123456s -dao -eject -");
    // Apart from -print-size the arguments equal those of the measuring run, so the size handed to
    // the recorder belongs to the same image.
    EXPECT_EQ(fakes_.JoinedArgs("fake_image", 2), "-dvd-video -V MYDVD " + Target());
    EXPECT_EQ(fakes_.Stdin("fake_cdrecord", 2), "IMAGEDATA");

    EXPECT_EQ(LogCount("DECK: Track size = 123456 blocks"), 1);
    EXPECT_EQ(LogCount("DECK: Track size = second 99 blocks"), 1);
    EXPECT_EQ(LogCount("Track 01: done"), 1);
    EXPECT_EQ(LogCount("Path table size(bytes): 10"), 1);
    EXPECT_EQ(LogCount("ignored"), 0);
    // The check and the measuring each reset the bar and clear their caption when they end. While
    // writing, 45.67% is cut to 45, and the bar then waits at 99 until the recorder has finished.
    EXPECT_EQ(ui_.BarEvents(1),
              (std::vector<std::string>{"bar1:0", "text1:Checking drive ...", "bar1:0", "text1:", "bar1:0",
                                        "text1:Calculating size ...", "bar1:0", "text1:", "bar1:0",
                                        "text1:Buffering ...", "bar1:45", "text1:ETA  12:34:56", "bar1:99",
                                        "text1:Finalizing...", "bar1:99", "text1:Done."}));
}

TEST(VolumeLabel, ProjectNameInIsoCharactersCutTo32)
{
    // Letters become upper case, and each character outside A-Z, 0-9 and "_" becomes one "_", so
    // the space, dash and space in the third name give three. The fifth name is cut after 26
    // letters and 6 digits. The leading dash is replaced too, so the label after -V cannot look
    // like an option itself.
    struct Case {
        const char* name;
        const char* label;
    } cases[] = {
        {"Holiday", "HOLIDAY"},
        {"MY_DVD_2024", "MY_DVD_2024"},
        {"summer 2024 - part.1", "SUMMER_2024___PART_1"},
        {"Caf\xc3\xa9 \xe2\x82\xac", "CAF___"},  // one "_" per character, not per byte
        {"abcdefghijklmnopqrstuvwxyz0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
        {"12345678901234567890123456789012\xc3\xa9", "12345678901234567890123456789012"},
        {"-V", "_V"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VolumeLabel(c.name), c.label) << c.name;
}

// The label is the project's, in the size query and in the image of the burn alike.
TEST_F(JobsBurn, ImageBuilderLabelsTheImageWithTheProjectName)
{
    CopyField(record_.FolderName, "Holiday 24");
    MakeDirs(Target() + "/VIDEO_TS");
    WriteFile(Target() + "/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    fakes_.Script("fake_dvddao", "out Info : Media size 2295104\\n\n", 1);
    fakes_.Script("fake_dvddao", "save-stdin\n", 2);
    ScriptImage(fakes_, "100\\n", "out DATA\n");
    EXPECT_EQ(BurnDVDFiles(engine_, Target().c_str()), RunOutcome::kDone);
    EXPECT_EQ(fakes_.JoinedArgs("fake_image", 1), "-dvd-video -V HOLIDAY_24 -print-size " + Target());
    EXPECT_EQ(fakes_.JoinedArgs("fake_image", 2), "-dvd-video -V HOLIDAY_24 " + Target());
}

TEST_F(JobsBurn, RecorderArgumentsFollowTheSettings)
{
    // A speed of 0 leaves the speed option out, and an eject setting of 0 drops -eject or -e. The
    // other arguments stay the same for each recorder.
    struct Case {
        std::uint32_t useDvddao;
        std::uint32_t eject;
        std::uint32_t speed;
        const char* params;
        const char* expected;
    } cases[] = {
        {0, 1, 0, "dev=0,1,0 driveropts=burnfree -s -n",
         "dev=0,1,0 driveropts=burnfree -s -n fs=16m tsize=200000s -dao -eject -"},
        {0, 0, 0, "dev=0,1,0 driveropts=burnfree -s -n",
         "dev=0,1,0 driveropts=burnfree -s -n fs=16m tsize=200000s -dao -"},
        {1, 1, 4, "-d 0,1,0 -n -s 4", "-d 0,1,0 -n -s 4 -b 64 -S 200000s -e -"},
        {1, 0, 0, "-d 0,1,0 -n", "-d 0,1,0 -n -b 64 -S 200000s -"},
    };
    for (const Case& c : cases) {
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        record_.UseDVDDAO = c.useDvddao;
        record_.EjectDisc = c.eject;
        record_.BurnSpeed = c.speed;
        fakes.Script("fake_cdrecord", "err identify_dvd: is_dvd: 1\\n\n", 1);
        fakes.Script("fake_dvddao", "out Info : Media size 2295104\\n\n", 1);
        ScriptImage(fakes, "200000", "");
        BurnDVDFiles(engine_, Target().c_str());
        const char* recorder = c.useDvddao != 0 ? "fake_dvddao" : "fake_cdrecord";
        EXPECT_EQ(fakes.JoinedArgs(recorder, 2), c.expected);
        // The first recorder's check run is left out here because it adds -checkdrive to these
        // parameters.
        if (c.useDvddao != 0) {
            EXPECT_EQ(fakes.JoinedArgs(recorder, 1), c.params);
        }
    }
}

TEST_F(JobsBurn, ProgressLineGivesPercentAndFinishingTime)
{
    // The percentage loses its fraction, the time is shown as printed, with a one-digit hour if
    // need be, and a line without a clock time shows 0:00:00.
    struct Case {
        const char* line;
        const char* bar;
        const char* text;
    } cases[] = {
        {" 45.67% done, estimate finish Tue Dec 22 12:34:56 2026", "bar1:45", "text1:ETA  12:34:56"},
        {" 3.10% done, estimate finish Tue Dec 22 9:05:07 2026", "bar1:3", "text1:ETA  9:05:07"},
        {"100.00% done", "bar1:100", "text1:ETA  0:00:00"},
        {" 7% done, no clock here", "bar1:7", "text1:ETA  0:00:00"},
    };
    record_.UseDVDDAO = 0;
    for (const Case& c : cases) {
        ui_.Clear();
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        fakes.Script("fake_cdrecord", "err identify_dvd: is_dvd: 1\\n\n", 1);
        // The line ends with a carriage return, not a newline, and must still be taken as a
        // complete progress line.
        ScriptImage(fakes, "10", std::string("err ") + c.line + "\\r\n");
        BurnDVDFiles(engine_, Target().c_str());
        std::vector<std::string> bar = ui_.BarEvents(1);
        auto at = std::find(bar.begin(), bar.end(), "text1:Buffering ...");
        ASSERT_GE(std::distance(at, bar.end()), 3) << c.line;  // also when "Buffering ..." is missing
        EXPECT_EQ(*(at + 1), c.bar) << c.line;
        EXPECT_EQ(*(at + 2), c.text) << c.line;
        EXPECT_EQ(LogCount(c.line), 0) << c.line;
    }
}

TEST_F(JobsBurn, FirstRecorderStopsWithoutDvdOrSize)
{
    record_.UseDVDDAO = 0;
    // The second row prints the right line on stdout, which does not count because the check looks
    // at stderr. Both a text without a number and a negative size are refused. One recorder run in
    // each row means that writing never started.
    struct Case {
        const char* check;
        const char* size;
        const char* log;
        int checkRuns;
    } cases[] = {
        {"err no dvd here\\n\n", "10", "DECK: No writable DVD in drive !", 1},
        {"out identify_dvd: is_dvd: 1\\n\n", "10", "DECK: No writable DVD in drive !", 1},  // wrong handle
        {"err identify_dvd: is_dvd: 1\\n\n", "no number", "DECK: Failed to determine track size !", 1},
        {"err identify_dvd: is_dvd: 1\\n\n", "-1", "DECK: Failed to determine track size !", 1},
    };
    for (const Case& c : cases) {
        ui_.Clear();
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        fakes.Script("fake_cdrecord", c.check, 1);
        fakes.Script("fake_image", std::string("out ") + c.size + "\\n\n", 1);
        EXPECT_EQ(BurnDVDFiles(engine_, Target().c_str()), RunOutcome::kFailed) << c.check;
        EXPECT_EQ(LogCount(c.log), 1) << c.check;
        EXPECT_EQ(fakes.Runs("fake_cdrecord"), c.checkRuns) << c.check;
        // A stop during the preparations ends with an empty caption, unlike a failure while
        // writing, which ends with "Failed.".
        EXPECT_EQ(ui_.Events().back(), "text1:") << c.check;
    }
}

TEST_F(JobsBurn, SecondRecorderChecksTheMedium)
{
    // Sizes are compared in blocks. With 2000000 free, an image of 2000001 is one block too large
    // even though the medium holds 2295104. Without a free space line the media size is the limit,
    // and an image of exactly that size fits. With neither line even 10 blocks are refused. The
    // capacity line brings the not blank warning but does not stop the burn, and the number in the
    // last message is taken from the tool's own line.
    struct Case {
        const char* name;
        const char* check;
        const char* size;
        std::vector<std::string> logs;
        bool writes;
    } cases[] = {
        {"free space is what counts",
         "out Info : Media size 2295104\\nInfo : Free space 2000000\\n",
         "2000001",
         {"DECK: Data size too large for this media !!!"},
         false},
        {"fits", "out Info : Media size 2295104\\nError : Sense key 5\\n", "2295104", {}, true},
        {"no info: any image is too large",
         "out hello\\n",
         "10",
         {"DECK: Data size too large for this media !!!"},
         false},
        {"not blank is a warning",
         "out Info : Disk capacity: 5\\nInfo : Free space 100\\n",
         "10",
         {"DECK: Media not blank !"},
         true},
        {"cannot write",
         "out Error : Cant write to installed media : 7\\n",
         "10",
         {"DECK: No writable DVD in drive (7) !"},
         false},
    };
    for (const Case& c : cases) {
        ui_.Clear();
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        fakes.Script("fake_dvddao", std::string(c.check) + "\n", 1);
        ScriptImage(fakes, c.size, "");
        RunOutcome result = BurnDVDFiles(engine_, Target().c_str());
        EXPECT_EQ(result, c.writes ? RunOutcome::kDone : RunOutcome::kFailed) << c.name;
        EXPECT_EQ(fakes.Runs("fake_dvddao"), c.writes ? 2 : 1) << c.name;
        for (const std::string& log : c.logs)
            EXPECT_EQ(LogCount(log), 1) << c.name << ": " << log;
        // Works in the other direction: any DECK line besides the track size must be among the
        // expected ones, so an unexpected message fails the case. Sense errors must not be logged
        // at all.
        for (const std::string& log : ui_.Logs()) {
            EXPECT_NE(log.compare(0, 13, "Error : Sense"), 0) << c.name;
            if (log.compare(0, 5, "DECK:") == 0 && log.compare(0, 17, "DECK: Track size ") != 0) {
                EXPECT_NE(std::find(c.logs.begin(), c.logs.end(), log), c.logs.end()) << c.name << ": " << log;
            }
        }
    }
}

TEST_F(JobsBurn, SecondRecorderWritingFiltersItsOwnProgress)
{
    fakes_.Script("fake_dvddao", "out Info : Free space 100\\n\n", 1);
    // The recorder's own 45% must neither be logged nor move the bar, which follows the image
    // builder's 50% instead. Sense errors are dropped, while the other lines reach the log.
    fakes_.Script("fake_dvddao",
                  "drain-stdin\nout Writing (45%)\\r\nout Error : Sense 3\\n\nout Info : Writing time 1:00\\n\n"
                  "out Info : closed\\n\n",
                  2);
    ScriptImage(fakes_, "10", "err 50.00% done, estimate finish Tue Dec 22 01:02:03 2026\\n\n");
    EXPECT_EQ(BurnDVDFiles(engine_, Target().c_str()), RunOutcome::kDone);
    std::vector<std::string> logs = ui_.Logs();
    EXPECT_EQ(LogCount("Writing (45%)"), 0);
    EXPECT_EQ(LogCount("Error : Sense 3"), 0);
    EXPECT_EQ(LogCount("Info : Writing time 1:00"), 1);
    EXPECT_EQ(LogCount("Info : closed"), 1);
    EXPECT_TRUE(ui_.Contains("text1:Finalizing..."));
    EXPECT_FALSE(ui_.Contains("bar1:45"));
    EXPECT_TRUE(ui_.Contains("bar1:50"));
    EXPECT_EQ(ui_.LastText(1), "Done.");
}

TEST_F(JobsBurn, FailingRecorderEndsFailed)
{
    record_.UseDVDDAO = 0;
    fakes_.Script("fake_cdrecord", "err identify_dvd: is_dvd: 1\\n\n", 1);
    fakes_.Script("fake_cdrecord", "drain-stdin\nexit 255\n", 2);
    // The progress text has no line end of its own, yet the 30 must still reach the bar.
    ScriptImage(fakes_, "10", "out data\nerr  30.00% done, estimate finish Tue Dec 22 12:34:56 2026\n\n");
    EXPECT_EQ(BurnDVDFiles(engine_, Target().c_str()), RunOutcome::kFailed);
    EXPECT_EQ(LogCount("DECK: fake_cdrecord failed with exit code 255 !"), 1);
    // The bar stays where the writing stopped, marked failed.
    std::vector<std::string> bar = ui_.BarEvents(1);
    // Keeps end() - 5 inside the vector.
    ASSERT_GE(bar.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(bar.end() - 5, bar.end()),
              (std::vector<std::string>{"bar1:30", "text1:ETA  12:34:56", "bar1:failed", "bar1:100", "text1:Failed."}));
}

TEST_F(JobsBurn, MissingRecorderIsASpawnFailure)
{
    record_.UseDVDDAO = 1;
    // The path names no existing program, so the check cannot start. That gives two log lines, the
    // second with -1 in place of a number reported by the tool, and the image builder is not run.
    CopyField(record_.Record2, (scratch_ / "none").c_str());
    EXPECT_EQ(BurnDVDFiles(engine_, Target().c_str()), RunOutcome::kFailed);
    EXPECT_EQ(LogCount("DECK: Failed to spawn child process !"), 1);
    EXPECT_EQ(LogCount("DECK: No writable DVD in drive (-1) !"), 1);
    EXPECT_EQ(fakes_.Runs("fake_image"), 0);
}

TEST_F(JobsBurn, AbortEndsTheRecorderAsWellAsTheImageBuilder)
{
    // The image is written; the recorder then hangs instead of ending.
    fakes_.Script("fake_dvddao", "out Info : Free space 100\\n\n", 1);
    fakes_.Script("fake_dvddao", "drain-stdin\nout Info : closing track\\n\nhang\n", 2);
    ScriptImage(fakes_, "10", "out IMAGEDATA\n");
    // BurnDVDFiles blocks until the burn ends, so it runs on a thread of its own while this one
    // calls Abort.
    std::thread job([&] { BurnDVDFiles(engine_, Target().c_str()); });
    // The recorder prints this line after draining its input, so once it is logged the image has
    // been passed on completely and the recorder is what the job still waits for.
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:Info : closing track"; }));
    // Taken before Abort, while the recorder is still running and its process id is certain to be
    // its own.
    ProcessWatch recorder(fakes_.Pid("fake_dvddao", 2));
    EXPECT_TRUE(engine_.Abort());
    // Either caption ends the wait, so a job that finishes as "Done." fails at the check of the
    // last text below instead of waiting in vain.
    bool ended = ui_.WaitFor([](const std::string& e) { return e == "text1:Aborted." || e == "text1:Done."; });
    if (!ended)
        recorder.Kill();  // let the job go before failing
    job.join();
    EXPECT_TRUE(ended) << "the job waited for the recorder after Abort";
    EXPECT_TRUE(recorder.Ended());
    EXPECT_EQ(ui_.LastText(1), "Aborted.");
    EXPECT_EQ(LogCount("DECK: fake_dvddao ended by signal 9 !"), 0) << "a tool that Abort ended is no failure";
}

}  // namespace
