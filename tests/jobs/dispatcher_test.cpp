/*
 * Runs the engine's jobs with scripted fake tools and checks the command lines, log, events and
 * files that come of them. Most tests fill record_, script the tools, let RunJob work on a second
 * thread and then read ui_ for events and fakes_ for tool runs. Where a test must act in the
 * middle of a run, a tool waits for a file or hangs, and the test waits for a known event before
 * it goes on. Tests that use StartRun keep engine and events static, since that worker cannot be
 * joined. Recorder parameters, start conditions and the thread starter are tested without a run.
 */
#include "testsupport/run_state_seam.h"
#include "engine_fixture.h"
#include "devices/cdrom_drive.h"
#include "devices/devtest.h"
#include "jobs/thread_starter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <linux/cdrom.h>
#include <sys/resource.h>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(JobsRecordParams, FromTheRecorderSettings)
{
    // useDvddao picks between two option styles for the same settings: speed 4 becomes "-s 4" in
    // one and "speed=4" in the other. A speed or dummy of 0 leaves its option out, so {1, 0, 0}
    // gives just "-d 0,1,0 -n".
    struct Case {
        std::uint32_t useDvddao, speed, dummy;
        const char* address;
        const char* expected;
    } cases[] = {
        {1, 4, 1, "0,1,0", "-d 0,1,0 -n -s 4 -D"},
        {0, 4, 1, "0,1,0", "dev=0,1,0 driveropts=burnfree -s -n speed=4 -dummy"},
        {1, 0, 0, "0,1,0", "-d 0,1,0 -n"},
        {0, 0, 0, "0,1,0", "dev=0,1,0 driveropts=burnfree -s -n"},
        {1, 0, 0, "0 -x", "-d \"0 -x\" -n"},  // an address cannot add an option
    };
    for (const Case& c : cases) {
        ProjectRecord record;
        ResetProjectRecord(record);
        record.UseDVDDAO = c.useDvddao;
        record.BurnSpeed = c.speed;
        record.DummyMode = c.dummy;
        CopyField(record.DevAddr, c.address);
        BuildRecordParams(record);
        EXPECT_STREQ(record.RecordParams, c.expected);
    }
}

using JobsCanStart = EngineTest;

// CanStart and the reason the pages show are one rule: the first unmet condition.
TEST_F(JobsCanStart, FollowsActionProjectAndDevice)
{
    using B = StartBlock;
    // The action is a set of bits: 1 create, 2 burn, 4 blank, 8 format, 16 image. Thus 3 is create
    // and burn, while 12 asks for two media actions and is refused. Cases that break several
    // conditions fix the order: running comes before the device, title sets before the name, and
    // the name before the file structure and the device.
    struct Case {
        const char* name;
        std::uint32_t action;
        std::uint32_t titles;
        const char* folder;
        bool dvdFolder;
        const char* address;
        std::uint32_t running;
        StartBlock block;
    } cases[] = {
        {"create with a title set", 1, 1, "MyDvd", false, "0,1,0", 0, B::kNone},
        {"create without title sets", 1, 0, "MyDvd", false, "0,1,0", 0, B::kNoTitleSet},
        {"create and burn", 3, 2, "MyDvd", false, "0,1,0", 0, B::kNone},
        {"create without a name", 1, 1, "", false, "0,1,0", 0, B::kNoProjectName},
        {"create without title sets or name", 3, 0, "", false, "0,1,0", 0, B::kNoTitleSet},
        {"create with dot dot", 3, 1, "..", false, "0,1,0", 0, B::kBadProjectName},
        {"create with dot", 1, 1, ".", false, "0,1,0", 0, B::kBadProjectName},
        {"create with a slash", 1, 1, "a/b", false, "0,1,0", 0, B::kBadProjectName},
        {"burn without VIDEO_TS", 2, 0, "MyDvd", false, "0,1,0", 0, B::kNoFileStructure},
        {"burn with VIDEO_TS", 2, 0, "MyDvd", true, "0,1,0", 0, B::kNone},
        {"burn without a name", 2, 0, "", true, "0,1,0", 0, B::kNoProjectName},
        {"burn with dot dot", 2, 0, "..", true, "0,1,0", 0, B::kBadProjectName},
        {"blank", 4, 0, "", false, "0,1,0", 0, B::kNone},
        {"format", 8, 0, "", false, "0,1,0", 0, B::kNone},
        {"blank without a device", 4, 0, "MyDvd", false, "", 0, B::kNoDevice},
        {"format without a device", 8, 0, "MyDvd", false, "", 0, B::kNoDevice},
        {"burn without a device", 2, 0, "MyDvd", true, "", 0, B::kNoDevice},
        {"create and burn without a device", 3, 1, "MyDvd", false, "", 0, B::kNoDevice},
        {"create needs no device", 1, 1, "MyDvd", false, "", 0, B::kNone},
        {"create without a device or title set", 1, 0, "MyDvd", false, "", 0, B::kNoTitleSet},
        {"while running", 4, 0, "MyDvd", false, "0,1,0", 4, B::kRunning},
        {"while running without a device", 4, 0, "MyDvd", false, "", 4, B::kRunning},
        {"nothing chosen", 0, 1, "MyDvd", false, "0,1,0", 0, B::kNoAction},
        {"two media actions", 12, 0, "MyDvd", false, "0,1,0", 0, B::kNoAction},
        {"image without VIDEO_TS", 16, 0, "MyDvd", false, "", 0, B::kNoFileStructure},
        {"image needs no device", 16, 0, "MyDvd", true, "", 0, B::kNone},
        {"image with dot dot", 16, 0, "..", true, "", 0, B::kBadProjectName},
        {"create and image without title sets", 17, 0, "MyDvd", false, "", 0, B::kNoTitleSet},
        {"create and image needs no device", 17, 1, "MyDvd", false, "", 0, B::kNone},
        {"image and burn need the device", 18, 0, "MyDvd", true, "", 0, B::kNoDevice},
    };
    for (const Case& c : cases) {
        // A new work folder for each case keeps a VIDEO_TS made for one case from satisfying the
        // next.
        TempDir work;
        CopyField(record_.WorkPath, work.Path().c_str());
        CopyField(record_.FolderName, c.folder);
        // The structure is made under MyDvd whatever name the case has. The cases with an empty
        // name or dots must therefore be refused for the name itself.
        if (c.dvdFolder) {
            MakeDirs(work / "MyDvd/VIDEO_TS");
            WriteFile(work / "MyDvd/VIDEO_TS/VIDEO_TS.IFO", "x");
        }
        record_.SelectedActions = c.action;
        record_.TitleCount = c.titles;
        CopyField(record_.DevAddr, c.address);
        EXPECT_EQ(FirstStartBlock(record_, c.running != 0), c.block) << c.name;
        EXPECT_EQ(CanStart(record_, c.running != 0), c.block == B::kNone) << c.name;
        // Every condition the user can change has its line; a start or a run needs none.
        bool needsLine = c.block != B::kNone && c.block != B::kRunning;
        EXPECT_EQ(StartBlockText(c.block) != nullptr, needsLine) << c.name;
    }
}

// RunWorker returns only after the worker has been joined, so a test may read events, tool runs
// and files afterwards without waiting. Tests that step in during a run start the thread
// themselves.
class JobsRunJob : public EngineTest {
protected:
    void RunWorker()
    {
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
    }
    std::vector<std::string> Dispatch()
    {
        // What the dispatcher itself does, without the jobs' own bar and log events.
        std::vector<std::string> out;
        // The prefixes stop before the digit, so "bar0" and "bar1" or "text0" and "text1" are
        // dropped alike. What stays is started, running, ended, status and the like, in order.
        for (const std::string& e : ui_.Events())
            if (e.compare(0, 3, "bar") != 0 && e.compare(0, 4, "text") != 0 && e.compare(0, 4, "log:") != 0)
                out.push_back(e);
        return out;
    }
};

TEST_F(JobsRunJob, FormatOnlyForTwelveAndTheRunEndsOnTheLogPage)
{
    // 12 is blank (4) plus format (8). The start rule refuses that combination, but RunJob is
    // called directly here and must run the format alone.
    record_.SelectedActions = 12;
    CopyField(record_.ActionText, "Format DVD+RW media");
    RunWorker();
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 1);
    EXPECT_EQ(fakes_.JoinedArgs("fake_dvddao", 1), "-d 0,1,0 -n -v 1 --format dvd+rw");
    // The front end turns the run's start and end into pages, status lines and the alarm.
    EXPECT_EQ(Dispatch(),
              (std::vector<std::string>{"started:Format DVD+RW media", "running:12", "ended:done",
                                        "status:Format DVD+RW media: done"}));
    EXPECT_FALSE(engine_.Run().Going());
    EXPECT_EQ(engine_.Run().AbortableTool(), kNoPid);
    // The "-v 1 --format dvd+rw" seen on the command line is added by the job. The record keeps
    // only the part built from the settings.
    EXPECT_STREQ(record_.RecordParams, "-d 0,1,0 -n");
}

// The engine tells how a run ended: failed when any step failed or could not be done.
TEST_F(JobsRunJob, TheRunEndsDoneOrFailedAsItsStepsDid)
{
    struct Case {
        const char* name;
        std::uint32_t action;
        const char* actionText;
        const char* tool;
        const char* script;
        bool dvdFolder;
        const char* outcome;
        std::string status;
    } cases[] = {
        {"blank", kActionBlank, "Blank DVD-RW media", "", "", false, "done", "Blank DVD-RW media: done"},
        {"blanking fails", kActionBlank, "Blank DVD-RW media", "fake_dvddao", "exit 2\n", false, "failed",
         "Blank DVD-RW media: failed, see Log"},
        {"create", kActionCreate, "Create file structure", "", "", false, "done",
         "Create file structure: done, in " + Target()},
        {"authoring fails", kActionCreateAndBurn, "Create and burn DVD", "fake_author", "exit 1\n", false, "failed",
         "Create and burn DVD: failed, see Log"},
        {"no file structure to burn", kActionBurn, "Burn folder to DVD", "", "", false, "failed",
         "Burn folder to DVD: failed, see Log"},
        {"no DVD in the drive", kActionBurn, "Burn folder to DVD", "fake_dvddao",
         "out Error : Cant write to installed media : 3\n", true, "failed", "Burn folder to DVD: failed, see Log"},
    };
    // Added once for all cases: the ones that create need a title set, and the others do not look
    // at it.
    AddTitleSet("/v/a.mpg", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_.Clear();
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        // An empty tool name means that nothing is scripted and the fake tools do what they do by
        // default.
        if (c.tool[0] != '\0')
            fakes.Script(c.tool, c.script);
        // Both branches are needed. The create case leaves a structure behind, and without the
        // removal the case that burns with no structure would find it.
        if (c.dvdFolder)
            MakeDvdFolder();
        else
            std::filesystem::remove_all(Target());
        record_.SelectedActions = c.action;
        CopyField(record_.ActionText, c.actionText);
        RunWorker();
        EXPECT_EQ(ui_.With("ended:"), std::vector<std::string>{c.outcome});
        // Filled beforehand, so that a call which writes nothing cannot pass for an empty status.
        char status[kRunStatusSize] = "unset";
        engine_.LastRunStatus(status, sizeof status);
        EXPECT_EQ(status, c.status);
        // The status sent as an event must be the same text that LastRunStatus hands out later.
        EXPECT_EQ(ui_.With("status:"), std::vector<std::string>{c.status});
    }
}

TEST_F(JobsRunJob, AnAbortedRunEndsAbortedEvenWhenAToolFailsOfIt)
{
    // The first title set's authoring fails on its own; Abort comes during the second.
    AddTitleSet("/v/a.mpg", 1);
    AddTitleSet("/v/b.mpg", 1);
    record_.SelectedActions = kActionCreateAndBurn;
    CopyField(record_.ActionText, "Create and burn DVD");
    // The last argument is the number of the run the script applies to. Title set one passes
    // repair and fails in authoring. Title set two hangs in repair, which gives the test a tool to
    // abort.
    fakes_.Script("fake_repair", "exit 0\n", 1);
    fakes_.Script("fake_author", "drain-stdin\nexit 1\n", 1);
    fakes_.Script("fake_repair", "err VOBMEND: working\\n\nhang\n", 2);
    fakes_.Script("fake_author", "drain-stdin\n", 2);
    std::thread worker([&] { engine_.RunJob(); });
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:VOBMEND: working"; }));
    EXPECT_TRUE(engine_.Abort());
    worker.join();
    // The run has both a failed step and an abort, and the abort decides the outcome. The failure
    // of the first title set is still found in the log, checked below.
    EXPECT_EQ(ui_.With("ended:"), std::vector<std::string>{"aborted"});
    char status[kRunStatusSize] = "";
    engine_.LastRunStatus(status, sizeof status);
    EXPECT_STREQ(status, "Create and burn DVD: aborted");
    EXPECT_TRUE(ui_.Contains("log:DECK: fake_author failed with exit code 1 !"));
}

TEST_F(JobsRunJob, TheRunIsGoingWhileTheActionRuns)
{
    record_.SelectedActions = kActionBlank;
    std::string go = scratch_ / "go";
    // The tool prints a line and then waits for the file. Once that line is logged, the action is
    // certain to be under way until the test writes the file.
    fakes_.Script("fake_dvddao", "out blanking\\n\nwait-file " + go + "\n");
    std::thread worker([&] { engine_.RunJob(); });
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:blanking"; }));
    EXPECT_TRUE(engine_.Run().Going());
    // 4 is the value of kActionBlank.
    EXPECT_EQ(ui_.With("running:"), std::vector<std::string>{"4"});
    WriteFile(go, "");
    worker.join();
    EXPECT_FALSE(engine_.Run().Going());
}

TEST_F(JobsRunJob, TracesParamsLockHandleAndResults)
{
    // A drive letter whose device node is missing: the job runs without a lock.
    std::string devices = scratch_ / "dev";
    MakeDirs(devices);
    // The folder is left empty, so letter D has no node to open and the lock handle traced below
    // is -1, printed as ffffffff.
    ASSERT_TRUE(SetCdDeviceRoot(devices.c_str()));
    CopyField(record_.DrvLetter, "D");
    record_.SelectedActions = kActionFormat;
    record_.BurnSpeed = 4;
    TraceSink trace(scratch_.Path());
    RunWorker();
    SetCdDeviceRoot("/dev");
    std::vector<std::string> lines = trace.Lines();
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("RecordParams: >-d 0,1,0 -n -s 4<"));
    EXPECT_TRUE(has("LOCKHANDLE: ffffffff"));
    std::string joined;  // a long start line arrives in pieces of 129 characters
    // A piece of exactly 129 characters is taken to go on in the next one: a line of 200 arrives
    // as 129 and 71 and is joined without a break. Shorter pieces end their line.
    for (const std::string& line : lines)
        joined += line + (line.size() == 129 ? "" : "\n");
    EXPECT_NE(joined.find("Starting: " + FakeToolPath("fake_dvddao") + " -d 0,1,0 -n -s 4 -v 1 --format dvd+rw\n"),
              std::string::npos);
    EXPECT_TRUE(has("PrepareMedia: 1"));
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 1);
}

// A drive that answers every request, and what it was asked, with the recorder runs so far.
struct DriveRequest {
    // Storing the number of recorder runs with each request shows whether it came before, between
    // or after them, with no need for clocks.
    unsigned long request;
    long argument;
    int recorderRuns;
};
// These are globals because the request function is a plain function with no argument through
// which a test could pass its own state.
std::vector<DriveRequest> g_driveRequests;
const FakeTools* g_driveFakes = nullptr;

int AnsweringDrive(int, unsigned long request, long argument)
{
    // Reads g_driveFakes unchecked, so a test has to set it before the engine can send a request.
    g_driveRequests.push_back({request, argument, g_driveFakes->Runs("fake_dvddao")});
    // For CDROM_DRIVE_STATUS a 0 is CDS_NO_INFO: the drive cannot tell whether a disc is in, so a
    // burn goes on without asking for one.
    return 0;
}

TEST_F(JobsRunJob, TheDriveIsLockedAroundTheRecorderAndMediaAreRedetermined)
{
    std::string devices = scratch_ / "dev";
    WriteFile(devices + "/sr0", "");
    ASSERT_TRUE(SetCdDeviceRoot(devices.c_str()));
    SetCdromRequestFunction(AnsweringDrive);
    CopyField(record_.DrvLetter, "D");
    struct Case {
        const char* what;
        std::uint32_t action;
        std::uint32_t eject;
        bool recorderFails;
        int recorderRuns;
        bool redetermines;
    } cases[] = {
        {"burn, tray stays in", kActionBurn, 0, false, 2, true},
        {"burn, disc ejected", kActionBurn, 1, false, 2, false},
        {"burn, the check fails", kActionBurn, 0, true, 1, true},
        {"blank", kActionBlank, 1, false, 1, true},
    };
    // A burn normally runs the recorder twice, for the check and for the writing, and a failed
    // check leaves it at one. Eject suppresses the media query only for the burn. The blank case
    // has it set too and still expects the query.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir runDir;
        FakeTools fakes(runDir.Path());  // the fake tools of this case record here
        g_driveFakes = &fakes;
        g_driveRequests.clear();
        MakeDvdFolder();
        record_.EjectDisc = c.eject;
        record_.SelectedActions = c.action;
        fakes.Script("fake_dvddao", c.recorderFails ? "exit 1\n" : "out Info : Free space 100\\n\n", 1);
        fakes.Script("fake_image", "out 10\n", 1);
        RunWorker();
        EXPECT_EQ(fakes.Runs("fake_dvddao"), c.recorderRuns);
        std::vector<DriveRequest> expected;
        if (c.action == kActionBurn)  // whether a disc is in, on a descriptor of its own, with the door free
            expected.push_back({CDROM_DRIVE_STATUS, CDSL_CURRENT, 0});
        expected.push_back({CDROM_GET_CAPABILITY, 0, 0});  // before the recorder runs
        expected.push_back({CDROM_LOCKDOOR, 1, 0});
        // The query is expected after the last recorder run and before the door is released, on
        // the failed check as well.
        if (c.redetermines)
            expected.push_back({CDROM_MEDIA_CHANGED, CDSL_CURRENT, c.recorderRuns});
        expected.push_back({CDROM_LOCKDOOR, 0, c.recorderRuns});  // after it, also after a failure
        // Has to stop the test on a mismatch, since the loop below indexes both lists with the
        // length of one.
        ASSERT_EQ(g_driveRequests.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(g_driveRequests[i].request, expected[i].request) << i;
            EXPECT_EQ(g_driveRequests[i].argument, expected[i].argument) << i;
            EXPECT_EQ(g_driveRequests[i].recorderRuns, expected[i].recorderRuns) << i;
        }
    }
    SetCdromRequestFunction(nullptr);
    SetCdDeviceRoot("/dev");
    // The pointer still holds the fakes of the last case, which ended with the loop, so it must
    // not stay reachable for a later request.
    g_driveFakes = nullptr;
}

TEST_F(JobsRunJob, CreateAndBurnRunInOrder)
{
    record_.SelectedActions = kActionCreateAndBurn;
    AddTitleSet("/v/a.mpg", 1);
    MakeDvdFolder();  // a structure from an earlier run, which the new one replaces
    // Only the old structure has a second title set. If this file survived, old and new content
    // would be mixed on the disc.
    WriteFile(Target() + "/VIDEO_TS/VTS_02_1.VOB", "old");
    fakes_.Script("fake_dvddao", "out Info : Free space 100\\n\n", 1);
    fakes_.Script("fake_image", "out 10\n", 1);
    RunWorker();
    EXPECT_EQ(fakes_.Runs("fake_repair"), 1);
    // One run authors the title set and the other writes the table of contents.
    EXPECT_EQ(fakes_.Runs("fake_author"), 2);
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 2);  // the burn found the new structure
    EXPECT_FALSE(PathExists(Target() + "/VIDEO_TS/VTS_02_1.VOB"));
    EXPECT_EQ(ReadFile(Target() + "/VIDEO_TS/VIDEO_TS.IFO"), "ifo");
    std::vector<std::string> logs = ui_.Logs();
    ASSERT_GE(logs.size(), 2u);
    EXPECT_EQ(logs[0], "DECK: Checking " + Target());
    // rfind with position 0 tests for a prefix. The rest of the folder name is left open.
    EXPECT_EQ(logs[1].rfind("DECK: Building the new file structure in " + Target() + "/.burndeck-new-", 0), 0u)
        << logs[1];
    EXPECT_EQ(ui_.LastText(0), "Done.");
    EXPECT_EQ(ui_.LastText(1), "Done.");
}

TEST_F(JobsRunJob, BurnAfterCreateFindsTheNewStructure)
{
    record_.SelectedActions = kActionCreateAndBurn;
    AddTitleSet("/v/a.mpg", 1);
    // The fake authoring tool writes VIDEO_TS.IFO in its table-of-contents run, as dvdauthor does.
    fakes_.Script("fake_dvddao", "out Info : Free space 100\\n\n", 1);
    fakes_.Script("fake_image", "out 10\n", 1);
    RunWorker();
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 2);
    EXPECT_EQ(ui_.LastText(1), "Done.");
    // The second image run belongs to the writing. It must be given the final folder and not the
    // one the structure was built in.
    EXPECT_EQ(fakes_.Args("fake_image", 2).back(), Target());
}

TEST_F(JobsRunJob, AFailedCreationIsNotBurnt)
{
    record_.SelectedActions = kActionCreateAndBurn;
    AddTitleSet("/v/a.mpg", 1);
    std::string ifo = Target() + "/VIDEO_TS/VIDEO_TS.IFO";
    // Repair waits for the very file the test writes below, so the structure is in place before
    // authoring starts and fails. A burn step that merely looked for VIDEO_TS would find it.
    fakes_.Script("fake_repair", "wait-file " + ifo + "\n");
    fakes_.Script("fake_author", "drain-stdin\nerr ERR:  no VOBUs found.\\n\nexit 1\n", 1);
    std::thread worker([&] { engine_.RunJob(); });
    // A structure is in place (an earlier title set, say), but this run's authoring fails.
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "text0:Starting ..."; }));
    MakeDirs(Target() + "/VIDEO_TS");
    WriteFile(ifo, "ifo");
    worker.join();
    EXPECT_EQ(ui_.LastText(0), "Failed.");
    // That VIDEO_TS exists is not enough: the result of the creation in this run decides whether
    // the burn step starts.
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 0);
    EXPECT_TRUE(ui_.Contains("log:DECK: File structure creation failed, nothing is burnt !"));
}

TEST_F(JobsRunJob, ACleanupThatFailsIsAFailedCreationAndNothingIsBurnt)
{
    // The project name is a link to a folder elsewhere that holds an old structure. The erase
    // never follows a link, so the folder cannot be cleared, and the old VIDEO_TS is still there
    // for the burn step to find.
    std::string oldDisc = scratch_ / "old-disc";
    MakeDirs(oldDisc + "/VIDEO_TS");
    WriteFile(oldDisc + "/VIDEO_TS/VIDEO_TS.IFO", "old");
    ASSERT_EQ(symlink(oldDisc.c_str(), Target().c_str()), 0);
    record_.SelectedActions = kActionCreateAndBurn;
    AddTitleSet("/v/a.mpg", 1);
    fakes_.Script("fake_dvddao", "out Info : Free space 100\\n\n", 1);
    fakes_.Script("fake_image", "out 10\n", 1);
    RunWorker();
    // The creation stops at the cleanup, before the first title set is handed to a tool.
    EXPECT_EQ(fakes_.Runs("fake_repair"), 0);
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 0) << "the old structure was burnt";
    EXPECT_EQ(ui_.LastText(0), "Failed.");
    EXPECT_TRUE(ui_.Contains("log:DECK: File structure creation failed, nothing is burnt !"));
    EXPECT_TRUE(ui_.Contains("problem:Failed to cleanup target path:\n" + Target() + "\nCannot erase " + Target() +
                             ": it is a symbolic link, which is never followed"));
    EXPECT_TRUE(PathExists(oldDisc + "/VIDEO_TS/VIDEO_TS.IFO"));
}

TEST_F(JobsRunJob, MoreTitleSetsThanADiscHoldsAreAFailedCreation)
{
    // A hundredth title set would be written as VTS_100 and never played.
    record_.SelectedActions = kActionCreateAndBurn;
    for (int i = 0; i < 100; ++i)
        AddTitleSet("/v/a.mpg", 1);
    // Gives the run something to lose: the count must be checked before the target is cleared, or
    // the last check of this test fails.
    MakeDvdFolder();
    fakes_.Script("fake_dvddao", "out Info : Free space 100\\n\n", 1);
    fakes_.Script("fake_image", "out 10\n", 1);
    RunWorker();
    EXPECT_EQ(fakes_.Runs("fake_repair"), 0);
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 0);
    EXPECT_EQ(ui_.LastText(0), "Failed.");
    EXPECT_TRUE(ui_.Contains("log:DECK: A DVD holds at most 99 title sets, the project has 100 !"));
    EXPECT_TRUE(ui_.Contains("log:DECK: File structure creation failed, nothing is burnt !"));
    EXPECT_TRUE(PathExists(Target() + "/VIDEO_TS/VIDEO_TS.IFO")) << "the folder was cleared for nothing";
}

TEST_F(JobsRunJob, AbortDuringCreationSkipsTheBurn)
{
    record_.SelectedActions = kActionCreateAndBurn;
    AddTitleSet("/v/a.mpg", 1);
    fakes_.Script("fake_repair", "err VOBMEND: working\\n\nhang\n");
    std::thread worker([&] { engine_.RunJob(); });
    // Abort is called only once the tool's line has arrived, so there is a running tool for it to
    // end.
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:VOBMEND: working"; }));
    MakeDvdFolder();  // even with a structure in place, nothing is burnt
    EXPECT_TRUE(engine_.Abort());
    worker.join();
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 0);
    EXPECT_FALSE(ui_.Contains("problem:No DVD file structure on target path:\n" + Target()));
    EXPECT_EQ(ui_.LastText(0), "Aborted.");
    EXPECT_TRUE(ui_.Contains("log:DECK: Aborted by the user !")) << "the log says why the run ended";
}

TEST_F(JobsRunJob, AbortAnsweredAfterTheToolEndedStillSkipsTheBurn)
{
    record_.SelectedActions = kActionCreateAndBurn;
    AddTitleSet("/v/a.mpg", 1);
    // Two gates: one holds the repair tool until the question is open, the other holds the table
    // of contents run so that the creation cannot finish before Abort has been answered.
    std::string repairEnds = scratch_ / "repair-ends", tocEnds = scratch_ / "toc-ends";
    fakes_.Script("fake_repair", "err VOBMEND: working\\n\nwait-file " + repairEnds + "\n");
    fakes_.Script("fake_author", "drain-stdin\n", 1);
    fakes_.Script("fake_author", "wait-file " + tocEnds + "\n", 2);  // the table of contents
    MakeDvdFolder();
    WriteFile(Target() + "/VIDEO_TS/VIDEO_TS.IFO", "old ifo");
    std::thread worker([&] { engine_.RunJob(); });
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:VOBMEND: working"; }));
    // While the question is open the title set ends and the tool is no longer registered.
    ui_.whileAsking = [&] {
        WriteFile(repairEnds, "");
        // Waits for the second authoring run, which means the title set is finished. The limit is
        // 1200 rounds of 50 ms, or 60 seconds, so a run that is stuck fails the check below and
        // does not block the test.
        for (int i = 0; i < 1200 && fakes_.Runs("fake_author") < 2; ++i)
            usleep(50000);
    };
    engine_.Abort();
    EXPECT_EQ(fakes_.Runs("fake_author"), 2) << "the title set did not end while the question was open";
    // Abort clears the steps still to come, even though the tool that ran when the question opened
    // is gone. That is what keeps the burn from starting.
    EXPECT_EQ(engine_.Run().ActionsLeft(), 0u);
    WriteFile(tocEnds, "");
    worker.join();
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 0) << "the user said Abort before the burn began";
    // The new structure was complete, but the user said Abort: the old one stays.
    EXPECT_EQ(ReadFile(Target() + "/VIDEO_TS/VIDEO_TS.IFO"), "old ifo");
    EXPECT_EQ(ui_.LastText(0), "Aborted.");
}

TEST_F(JobsRunJob, ActionWrittenBackAfterAbortStillBurns)
{
    record_.SelectedActions = kActionCreateAndBurn;
    AddTitleSet("/v/a.mpg", 1);
    fakes_.Script("fake_repair", "err VOBMEND: working\\n\nhang\n");
    fakes_.Script("fake_dvddao", "out Info : Free space 100\\n\n", 1);
    fakes_.Script("fake_image", "out 10\n", 1);
    // Stops the worker at this event until Release, which gives the test a fixed point between the
    // two steps at which to change the actions left.
    ui_.HoldAt("text0:Aborted.");  // the creation has ended, the burn step not begun
    std::thread worker([&] { engine_.RunJob(); });
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:VOBMEND: working"; }));
    EXPECT_TRUE(engine_.Abort());
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "text0:Aborted."; }));
    // The actions left are read before each step: one put back after Abort still runs.
    RunStateTestSeam::BeginRun(engine_, kActionCreateAndBurn);
    // The aborted creation leaves nothing to burn, so the structure must exist before the worker
    // is released into the burn step.
    MakeDvdFolder();
    ui_.Release();
    worker.join();
    EXPECT_EQ(ui_.LastText(0), "Aborted.");
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 2);
    EXPECT_EQ(ui_.LastText(1), "Done.");
}

TEST_F(JobsRunJob, UnsafeProjectNameNeverReachesTheErase)
{
    std::string outside = scratch_ / "outside";
    MakeDirs(outside);
    WriteFile(outside + "/precious", "p");
    // The empty name and "." stand for the work path itself, ".." for its parent and "../outside"
    // for a folder beside it. Erasing such a target would reach beyond the project.
    for (const char* name : {"..", ".", "", "../outside"}) {
        ui_.Clear();
        CopyField(record_.WorkPath, (work_ + "/inner").c_str());
        MakeDirs(work_ + "/inner");
        CopyField(record_.FolderName, name);
        record_.SelectedActions = kActionCreate;
        // With a title set present, a missing one cannot be the reason the job stops.
        AddTitleSet("/v/a.mpg", 1);
        RunWorker();
        EXPECT_TRUE(PathExists(outside + "/precious")) << name;
        EXPECT_TRUE(ui_.Contains("problem:Failed to cleanup target path:\n" + work_ + "/inner/" + name)) << name;
        EXPECT_EQ(fakes_.Runs("fake_repair"), 0) << name;
    }
}

TEST_F(JobsRunJob, AWorkPathThatLooksLikeAnOptionReachesTheToolsAsAPath)
{
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // A relative work path is resolved from the current folder, so the test moves there for the
    // run. It moves back before the checks that can end the test early.
    ASSERT_EQ(chdir(scratch_.Path().c_str()), 0);
    MakeDirs("-dvd");
    CopyField(record_.WorkPath, "-dvd");
    record_.SelectedActions = kActionCreate;
    AddTitleSet("/v/a.mpg", 1);
    RunWorker();
    ASSERT_EQ(chdir(saved), 0);
    ASSERT_EQ(fakes_.Runs("fake_author"), 2);
    const std::string staging = "./-dvd/" + std::string(record_.FolderName) + "/.burndeck-new-";
    // The leading "./" is the point: a path that began with "-dvd" could be read by the tool as an
    // option.
    EXPECT_EQ(fakes_.Args("fake_author", 1).at(2).rfind(staging, 0), 0u) << "behind -o";
    EXPECT_TRUE(PathExists(scratch_ / ("-dvd/" + std::string(record_.FolderName))));
}

TEST_F(JobsRunJob, BurnWithoutStructureShowsAnError)
{
    record_.SelectedActions = kActionBurn;
    // FirstStartBlock would refuse this record with kNoFileStructure, but RunJob is called without
    // it, so the burn step has to find out for itself that VIDEO_TS is missing.
    RunWorker();
    EXPECT_TRUE(ui_.Contains("problem:No DVD file structure on target path:\n" + Target()));
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 0);
}

TEST_F(JobsRunJob, StartRunAsksFirstAndRefusesWhatCannotStart)
{
    // The worker is detached: what it uses lives until the program ends.
    static ProjectRecord record;
    static RecordingEvents ui;
    static JobEngine engine(ui, scratch_.Path().c_str());
    ResetProjectRecord(record);
    CopyField(record.Record2, record_.Record2);
    CopyField(record.WorkPath, record_.WorkPath);
    record.UseDVDDAO = 1;
    // Blanking needs neither a name nor title sets, so the device address alone decides whether
    // this record can start.
    record.SelectedActions = kActionBlank;
    CopyField(record.DevAddr, "0,1,0");
    ui.answerYes = false;
    EXPECT_EQ(engine.StartRun(record, record), -1);
    EXPECT_TRUE(ui.Contains("ask:Start selected action now ?"));
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 0);

    ui.Clear();
    ui.answerYes = true;
    CopyField(record.DevAddr, "");
    EXPECT_EQ(engine.StartRun(record, record), -1);  // cannot start: asks nothing
    // Shows the order in StartRun: the start condition is checked before the question, so the user
    // is not asked about a run that cannot happen.
    EXPECT_TRUE(ui.Events().empty());

    CopyField(record.DevAddr, "0,1,0");
    EXPECT_GT(engine.StartRun(record, record), 0);
    // The worker cannot be joined, so the test waits for the status event, which comes after the
    // end of the run, before it counts tool runs.
    ASSERT_TRUE(ui.WaitFor([](const std::string& e) { return e.compare(0, 7, "status:") == 0; }));
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 1);
}

struct StarterTarget {
    void Work()
    {
        // Filling the array touches the stack over its whole length, so the thread would crash if
        // it were given just the 32768 bytes the test asks for.
        char big[200 * 1024];  // more than the 32 KiB callers ask for
        std::memset(big, 1, sizeof big);
        sum.store(big[0] + big[sizeof big - 1]);
        // Stored after the sum, so a test that sees done as true also reads the final sum, 1 + 1 =
        // 2.
        done.store(true);
    }
    std::atomic<int> sum{0};
    std::atomic<bool> done{false};
};

TEST(JobsThreadStarter, StartsTheMemberOnItsOwnThread)
{
    static StarterTarget target;  // outlives the detached thread
    int id = -1;
    {
        // The starter goes out of scope straight after Start, perhaps while the thread is still
        // running, so the thread must not depend on it.
        CThreadStarter<StarterTarget> starter;
        id = starter.Start(&target, &StarterTarget::Work, 32768, kPriorityUnchanged);
    }
    EXPECT_GT(id, 0);
    EXPECT_NE(id, static_cast<int>(gettid()));
    // Gives the thread up to 600 rounds of 50 ms, or 30 seconds, and leaves early once it is done.
    for (int i = 0; i < 600 && !target.done.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(target.done.load());
    EXPECT_EQ(target.sum.load(), 2);
}

}  // namespace

namespace {

struct NiceTarget {
    void Work()
    {
        // Waits until Start has returned, so the value is read after the starter has set the
        // priority, whichever side of the thread's start that falls on.
        while (!go.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // On Linux the nice value belongs to the single thread, so the thread's own id is asked
        // for and not the process.
        nice.store(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
        done.store(true);
    }
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    // Lies outside the nice range of -20 to 19, so a value that was never stored cannot match.
    std::atomic<int> nice{-100};
};

TEST(JobsThreadStarter, PriorityOtherThanTwoMovesTheThread)
{
    static NiceTarget target;
    int before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    CThreadStarter<NiceTarget> starter;
    // Regular class with delta -3: three steps lower, which needs no right.
    unsigned priority = (static_cast<unsigned>(static_cast<std::uint16_t>(-3)) << 16) | 2u;
    // The high 16 bits carry the delta, with -3 stored as 0xFFFD, and the low bits the class 2,
    // which makes the priority 0xFFFD0002.
    ASSERT_GT(starter.Start(&target, &NiceTarget::Work, 0, priority), 0);
    target.go.store(true);
    for (int i = 0; i < 600 && !target.done.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(target.done.load());
    // Three steps lower means a nice value higher by 3, capped at the end of the range: 0 becomes
    // 3, while 18 becomes 19.
    EXPECT_EQ(target.nice.load(), std::min(before + 3, 19));
}

}  // namespace

TEST_F(JobsRunJob, WhatTheFrontEndChangesDuringARunNeverReachesIt)
{
    // The worker is detached: what it uses lives until the program ends.
    static RecordingEvents ui;
    static JobEngine engine(ui, scratch_.Path().c_str());
    AddTitleSet("/v/a.mpg", 1);
    auto front = std::make_unique<ProjectRecord>(record_);  // what the window edits
    front->SelectedActions = kActionCreateAndBurn;
    CopyField(front->ActionText, "Create and burn DVD");
    const std::string go = scratch_ / "go";
    // Holds the creation open while the test edits the record, so the remaining creation and the
    // whole burn happen after the changes.
    fakes_.Script("fake_repair", "err VOBMEND: working\\n\nwait-file " + go + "\n", 1);
    fakes_.Script("fake_dvddao", "out Info : Free space 100\\n\n", 1);
    fakes_.Script("fake_image", "out 10\n", 1);
    ASSERT_GT(engine.StartRun(*front, *front), 0);
    ASSERT_TRUE(ui.WaitFor([](const std::string& e) { return e == "log:VOBMEND: working"; }));
    EXPECT_TRUE(engine.Run().Going());
    // Settings and project change while the creation runs: another recorder, another project,
    // no title sets, another action.
    CopyField(front->Record2, (scratch_ / "no-such-recorder").c_str());
    CopyField(front->FolderName, "Other");
    CopyField(front->ActionText, "Blank DVD-RW media");
    front->SelectedActions = kActionBlank;
    front->TitleCount = 0;
    // Released only after all the edits. A run that went back to the window's record would now
    // miss its title set, look for a recorder that does not exist, or blank the disc.
    WriteFile(go, "");
    ASSERT_TRUE(ui.WaitFor([](const std::string& e) { return e.compare(0, 7, "status:") == 0; }));
    EXPECT_EQ(ui.With("ended:"), std::vector<std::string>{"done"});
    // Both the action text and the folder in the status come from the record as it was at the
    // start, not from "Blank DVD-RW media" and "Other".
    EXPECT_EQ(ui.With("status:"), std::vector<std::string>{"Create and burn DVD: done, in " + Target()});
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 2);  // the burn ran the recorder the run began with
    EXPECT_EQ(fakes_.Args("fake_image", 2).back(), Target());
    EXPECT_FALSE(PathExists(work_ + "/Other"));
    EXPECT_FALSE(engine.Run().Going());
}
