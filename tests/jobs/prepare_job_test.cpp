#include "testsupport/run_state_seam.h"
#include "engine_fixture.h"

#include <algorithm>
#include <thread>
#include <string>
#include <vector>

namespace {

using JobsPrepare = EngineTest;

// Whichever recorder runs, the mode changes only the end of its command line.
TEST_F(JobsPrepare, CommandsForBothRecorders)
{
    struct Case {
        std::uint32_t useDvddao;
        unsigned mode;
        const char* params;
        const char* tool;
        const char* expected;
    } cases[] = {
        {0, kPrepareFormat, "dev=0,1,0 driveropts=burnfree -s -n", "fake_cdrecord",
         "dev=0,1,0 driveropts=burnfree -s -n -format"},
        {0, kPrepareBlank, "dev=0,1,0 driveropts=burnfree -s -n", "fake_cdrecord",
         "dev=0,1,0 driveropts=burnfree -s -n blank=fast"},
        {1, kPrepareFormat, "-d 0,1,0 -n -D", "fake_dvddao", "-d 0,1,0 -n -D -v 1 --format dvd+rw"},
        {1, kPrepareBlank, "-d 0,1,0 -n -D", "fake_dvddao", "-d 0,1,0 -n -D -v 1 --blank fast"},
    };
    // Each case gets its own folder and fakes, so run number 1 is the run of this case.
    for (const Case& c : cases) {
        ui_.Clear();
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        record_.UseDVDDAO = c.useDvddao;
        record_.DummyMode = c.useDvddao;  // the second recorder's cases are dummy runs
        EXPECT_EQ(PrepareMedia(engine_, c.mode), RunOutcome::kDone);
        EXPECT_EQ(fakes.JoinedArgs(c.tool, 1), c.expected);
        // Row 1 says "Blanking..." for formatting as well, and a good run leaves the bar at 99.
        EXPECT_EQ(ui_.Events(), (std::vector<std::string>{"bar1:0", "text1:Blanking...", "bar1:99", "text1:Done."}));
    }
}

TEST_F(JobsPrepare, OnlyTheSecondRecorderDropsSenseLines)
{
    // The doubled backslashes reach the fake as \n escapes in its output, while the single ones
    // end a line of the script. Neither the empty line nor the text sent to stderr is expected in
    // the log.
    const char* script = "out Error : Sense key 2\\n\\nBlanking done\\n\nerr on stderr\\n\n";
    for (std::uint32_t useDvddao : {0u, 1u}) {
        ui_.Clear();
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        fakes.Script(useDvddao != 0 ? "fake_dvddao" : "fake_cdrecord", script);
        record_.UseDVDDAO = useDvddao;
        PrepareMedia(engine_, kPrepareBlank);
        std::vector<std::string> expected = {"Blanking done"};
        if (useDvddao == 0)
            expected.insert(expected.begin(), "Error : Sense key 2");
        EXPECT_EQ(ui_.Logs(), expected) << useDvddao;
    }
}

// A recorder that runs and fails marks row 1 as failed; one that cannot be started leaves the row
// untouched and only logs the reason.
TEST_F(JobsPrepare, FailuresAreShown)
{
    record_.UseDVDDAO = 1;
    fakes_.Script("fake_dvddao", "exit 2\n");
    EXPECT_EQ(PrepareMedia(engine_, kPrepareFormat), RunOutcome::kFailed);
    EXPECT_EQ(ui_.Logs(), std::vector<std::string>{"DECK: fake_dvddao failed with exit code 2 !"});
    EXPECT_EQ(ui_.BarEvents(1),
              (std::vector<std::string>{"bar1:0", "text1:Blanking...", "bar1:failed", "bar1:100", "text1:Failed."}));

    ui_.Clear();
    CopyField(record_.Record2, (scratch_ / "none").c_str());
    EXPECT_EQ(PrepareMedia(engine_, kPrepareFormat), RunOutcome::kFailed);
    EXPECT_EQ(ui_.Events(),
              (std::vector<std::string>{"log:DECK: Failed to spawn child process !",
                                        "log:DECK: Cannot start " + (scratch_ / "none") +
                                            ": No such file or directory (see File - Configure) !"}));
}

TEST_F(JobsPrepare, AbortDuringBlankingChangesNothing)
{
    record_.UseDVDDAO = 1;
    fakes_.Script("fake_dvddao", "out started\\n\nsleep 200\n");
    // PrepareMedia is called directly here, so the run has to be opened by hand; otherwise there
    // would be no action left for the check after Abort.
    RunStateTestSeam::BeginRun(engine_, kActionBlank);  // the job runs as the run's only action
    std::thread job([&] { PrepareMedia(engine_, kPrepareBlank); });
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:started"; }));
    // Abort refuses without asking the user, and the blanking stays among the actions left.
    EXPECT_FALSE(engine_.Abort());
    job.join();
    EXPECT_FALSE(ui_.Contains("ask:Abort current action now ?"));
    EXPECT_EQ(engine_.Run().ActionsLeft(), static_cast<std::uint32_t>(kActionBlank));
    RunStateTestSeam::EndRun(engine_);
}

TEST_F(JobsPrepare, QuittingEndsTheRecorderThatAbortLeavesAloneAndStartsNoMoreTools)
{
    record_.UseDVDDAO = 1;
    // The fake does not end by itself, so the job can return only once something ends the
    // recorder.
    fakes_.Script("fake_dvddao", "out started\\n\nhang\n");
    std::thread job([&] { PrepareMedia(engine_, kPrepareBlank); });
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:started"; }));
    // Watched before the tools are told to end, while the process is known to be there.
    ProcessWatch recorder(fakes_.Pid("fake_dvddao", 1));
    engine_.EndRunningTools();
    bool ended = recorder.Ended();
    if (!ended)
        recorder.Kill();  // let the job go before failing
    job.join();
    EXPECT_TRUE(ended);
    // The engine stays in its quitting state: a second job fails at once, and the count of runs
    // remains 1.
    EXPECT_EQ(PrepareMedia(engine_, kPrepareBlank), RunOutcome::kFailed);
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 1) << "a tool started while the program quits";
}

}  // namespace
