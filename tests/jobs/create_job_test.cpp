/*
 * Runs the DVD creation job against scripted fake tools and checks what reaches the tools, the log
 * and the first progress bar. A test adds title sets to the project record, scripts what the fake
 * repair and authoring tools print and how they end, then calls CreateDVDFiles and reads back the
 * recorded arguments, environment and UI events. The authoring tool runs once per title set and,
 * if the job gets that far, once more for the table of contents, so run numbers tell the two uses
 * apart. Tests that abort start the job in a second thread and wait for a logged line before they
 * act. One test drives the warning filter without a job.
 */
#include "engine_fixture.h"
#include "jobs/author_log.h"
#include "jobs/disc_plan.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The value expected after -c: 40 marks ten minutes apart, so the last is 39 x 10 minutes =
// 6:30:00. It is compared as text within the joined command line, so a changed separator or a
// missing mark fails the tests that use it.
const char kChapters[] = "0:00:00,0:10:00,0:20:00,0:30:00,0:40:00,0:50:00,1:00:00,1:10:00,1:20:00,1:30:00,"
                         "1:40:00,1:50:00,2:00:00,2:10:00,2:20:00,2:30:00,2:40:00,2:50:00,3:00:00,3:10:00,"
                         "3:20:00,3:30:00,3:40:00,3:50:00,4:00:00,4:10:00,4:20:00,4:30:00,4:40:00,4:50:00,"
                         "5:00:00,5:10:00,5:20:00,5:30:00,5:40:00,5:50:00,6:00:00,6:10:00,6:20:00,6:30:00";

// Shared start for the job tests: a target folder that exists and an environment without a preset
// TV standard.
class JobsCreate : public EngineTest {
protected:
    void SetUp() override
    {
        // A value inherited from the shell would count as the user's choice and hide what the job
        // itself passes to the table-of-contents run.
        unsetenv("VIDEO_FORMAT");
        MakeDirs(Target());
    }
};

// The full good path: two title sets, one of them with a blank in its name and a size of 0.
TEST_F(JobsCreate, TwoTitleSetsRunBothToolsAndTheTableOfContents)
{
    const std::string one = AddTitleSet("/videos/one/VTS_01_1.VOB", 900);
    const std::string two = AddTitleSet("/videos/two words.mpg", 0);
    fakes_.Script("fake_repair", "err VOBMEND v0.08\\n\nerr \\n\nerr VOBMEND: 10 packs written\\n\n");
    // A script without a run number serves the runs that have no script of their own; here those
    // are runs 1 and 2, the title sets. The script below with number 3 is for the table of
    // contents.
    fakes_.Script("fake_author", "drain-stdin\nerr INFO: TV standard: pal\\n\nerr STAT: Picking VTS 02\\r\\n\n");
    fakes_.Script("fake_author", "err INFO: creating table of contents\\n\nerr STAT: toc\\n\n", 3);
    EXPECT_EQ(CreateDVDFiles(engine_, Target().c_str()), RunOutcome::kDone);

    EXPECT_EQ(fakes_.Runs("fake_repair"), 2);
    // Two title sets plus one run for the table of contents.
    EXPECT_EQ(fakes_.Runs("fake_author"), 3);
    EXPECT_EQ(fakes_.JoinedArgs("fake_repair", 1), one);
    EXPECT_EQ(fakes_.JoinedArgs("fake_repair", 2), two);
    // The title set run reads its video from standard input, hence the closing "-f -"; no source
    // file name appears among its arguments.
    std::string expected = "-o " + Target() + " -t -c " + kChapters + " -f -";
    EXPECT_EQ(fakes_.JoinedArgs("fake_author", 1), expected);
    EXPECT_EQ(fakes_.JoinedArgs("fake_author", 3), "-o " + Target() + " -T");

    // The table-of-contents run learns the TV standard of the title sets.
    std::vector<std::string> env = fakes_.Env("fake_author", 3);
    EXPECT_NE(std::find(env.begin(), env.end(), "VIDEO_FORMAT=PAL"), env.end());
    // The first run starts before any tool has reported a standard, so nothing may be passed yet.
    env = fakes_.Env("fake_author", 1);
    EXPECT_EQ(std::find(env.begin(), env.end(), "VIDEO_FORMAT=PAL"), env.end());

    std::vector<std::string> logs = ui_.Logs();
    // Two repair runs print the same three lines, but only the line with the result gets through:
    // the version line and the blank one are dropped.
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "VOBMEND: 10 packs written"), 2);
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "VOBMEND v0.08"), 0);
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "INFO: TV standard: pal"), 2);
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "INFO: creating table of contents"), 1);
    EXPECT_EQ(std::count(logs.begin(), logs.end(), ""), 0);
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "STAT: toc"), 0);
    EXPECT_EQ(ui_.LastText(0), "Done.");
}

// The banner the authoring tool prints at each start is logged once a run; a repeated warning
// once a title set, with its count at the title set's end; its note that no default standard is
// set (each run gives one) never.
TEST_F(JobsCreate, TheAuthoringBannerComesOnceAndRepeatedWarningsWithACount)
{
    AddTitleSet("/v/a.mpg", 1);
    AddTitleSet("/v/b.mpg", 1);
    // Sent by all three authoring runs. The blank line and the note on the missing default format
    // are absent from the expected log.
    const std::string banner = "err DVDAuthor::dvdauthor, version 0.7.2.\\n\nerr Build options: gnugetopt iconv\\n\n"
                               "err Send bug reports to <bugs@example.org>\\n\nerr \\n\n"
                               "err INFO: no default video format, must explicitly specify NTSC or PAL\\n\n";
    const std::string warn = "err WARN: unknown mpeg2 aspect ratio 1\\n\n";
    // The aspect ratio warning comes four times with other lines between, so the count must span
    // the whole title set and not just neighbouring lines. "WARN: once" comes a single time and
    // must get no count line.
    fakes_.Script("fake_author",
                  banner + "drain-stdin\n" + warn + warn + "err INFO: between\\n\n" + warn + "err WARN: once\\n\n" +
                      warn + "exit 0\n");
    fakes_.Script("fake_author", banner + "err WARN: toc\\n\nerr WARN: toc\\n\n", 3);
    CreateDVDFiles(engine_, Target().c_str());
    // A repeated warning is logged at its first appearance, in its place among the other lines;
    // the total follows at the end and includes that first one.
    const std::vector<std::string> titleSet = {"WARN: unknown mpeg2 aspect ratio 1", "INFO: between", "WARN: once",
                                               "WARN: unknown mpeg2 aspect ratio 1 (4 times)"};
    std::vector<std::string> expected = {"DVDAuthor::dvdauthor, version 0.7.2.", "Build options: gnugetopt iconv",
                                         "Send bug reports to <bugs@example.org>"};
    expected.insert(expected.end(), titleSet.begin(), titleSet.end());
    // The second title set gives the same four lines again: counts start afresh, while the banner
    // above is not repeated.
    expected.insert(expected.end(), titleSet.begin(), titleSet.end());
    // The table-of-contents run is counted on its own as well, and its total comes before the
    // job's closing line.
    expected.insert(expected.end(), {"WARN: toc", "WARN: toc (2 times)", "DECK: DVD folder ready: " + Target()});
    EXPECT_EQ(ui_.Logs(), expected);
    EXPECT_EQ(ui_.LastText(0), "Done.");
}

// Past the most distinct warnings a title set counts, new ones are logged as they come.
TEST_F(JobsCreate, WarningsPastTheCountedOnesAreLoggedAsTheyCome)
{
    // Used directly, without a job, because filling the table takes kMaxWarnings distinct lines.
    AuthorLogFilter filter;
    for (std::size_t i = 0; i < AuthorLogFilter::kMaxWarnings; ++i)
        ASSERT_TRUE(filter.Admit(("WARN: number " + std::to_string(i)).c_str()));
    EXPECT_TRUE(filter.Admit("WARN: one too many"));
    // A warning that found no room is not remembered, so its repeat is admitted too instead of
    // being held back.
    EXPECT_TRUE(filter.Admit("WARN: one too many"));
    // Number 0 got its place before the table was full, so its second appearance is only counted.
    EXPECT_FALSE(filter.Admit("WARN: number 0"));
    filter.EndTitleSet(engine_);
    // Warnings seen once give no line here, and neither does the one that had no room, although it
    // came twice.
    EXPECT_EQ(ui_.Logs(), std::vector<std::string>{"WARN: number 0 (2 times)"});
    EXPECT_TRUE(filter.Admit("WARN: number 0"));  // a new title set
}

// A standard set in the user's environment must reach the table-of-contents run unchanged, even
// when the authoring tool reports another one.
TEST_F(JobsCreate, UserVideoFormatWins)
{
    setenv("VIDEO_FORMAT", "NTSC", 1);
    AddTitleSet("/v/a.mpg", 1);
    fakes_.Script("fake_author", "err INFO: TV standard: pal\\n\n");
    CreateDVDFiles(engine_, Target().c_str());
    // The environment belongs to the whole test process, so it is cleared once the job is over.
    // The checks below use what the fake tool recorded during its run.
    unsetenv("VIDEO_FORMAT");
    // With one title set, run 2 is the table of contents.
    std::vector<std::string> env = fakes_.Env("fake_author", 2);
    EXPECT_NE(std::find(env.begin(), env.end(), "VIDEO_FORMAT=NTSC"), env.end());
    EXPECT_EQ(std::find(env.begin(), env.end(), "VIDEO_FORMAT=PAL"), env.end());
}

// The authoring tool's progress lines move the first bar and are never logged.
TEST_F(JobsCreate, ProgressLinesMoveTheFirstBar)
{
    // bar lists the first bar's events up to the end of the title set; the events common to all
    // cases are added in the loop. 450 MB of 900 gives 50, while a size of 0 has no percentage and
    // stays at 0. The fixing line carries its own figure, 61%, and ends in a carriage return
    // alone, which must also count as a line end.
    struct Case {
        const char* name;
        std::uint32_t sizeMB;
        const char* lines;
        std::vector<std::string> bar;
    } cases[] = {
        {"megabytes written of the title size",
         900,
         "STAT: VOBU 734 at 450MB, 1 PGCS\\n",
         {"bar0:0", "text0:Starting ...", "bar0:50"}},
        {"title size zero keeps the bar at 0",
         0,
         "STAT: VOBU 734 at 450MB, 1 PGCS\\n",
         {"bar0:0", "text0:Starting ...", "bar0:0"}},
        {"picking then fixing",
         900,
         "STAT: Picking VTS 02\\r\\nSTAT: fixing VOBU at 12MB (61/100, 61%)\\r",
         {"bar0:0", "text0:Starting ...", "bar0:0", "text0:Scanning a.mpg (1 of 1)", "bar0:61",
          "text0:Fixing a.mpg (1 of 1)"}},
        {"unknown stat line does nothing", 900, "STAT: something else\\n", {"bar0:0", "text0:Starting ..."}},
    };
    for (const Case& c : cases) {
        ui_.Clear();
        // A fresh folder and fake tools for each case keep its script and run numbers apart from
        // those of the case before.
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        fakes.Script("fake_author", std::string("err ") + c.lines + "\n");
        // Drops the title of the previous case; otherwise the texts would not say "1 of 1".
        record_.TitleCount = 0;
        AddTitleSet("/v/a.mpg", c.sizeMB);
        CreateDVDFiles(engine_, Target().c_str());
        std::vector<std::string> bar = ui_.BarEvents(0);
        std::vector<std::string> expected = c.bar;
        // A successful job leaves the bar at 99 and shows its end by the text "Done."; no event
        // for 100 is expected.
        for (const char* tail : {"bar0:99", "bar0:99", "text0:Creating TOC ...", "bar0:99", "text0:Done."})
            expected.push_back(tail);
        EXPECT_EQ(bar, expected) << c.name;
        for (const std::string& log : ui_.Logs())
            EXPECT_NE(log.compare(0, 5, "STAT:"), 0) << c.name;
    }
}

// Folder and file names must reach the tools as single arguments, whatever quotes, blanks or
// backslashes they hold.
TEST_F(JobsCreate, NamesWithQuotesAndBlanksStayOneArgument)
{
    std::string odd = work_ + "/we\"ird \\ name";
    MakeDirs(odd);
    // Split at its quotes and blanks, this name would turn into a further -o option with a folder
    // of its own.
    const std::string title = AddTitleSet("/v/\" -o /etc \".mpg", 1);
    CreateDVDFiles(engine_, odd.c_str());
    std::vector<std::string> args = fakes_.Args("fake_author", 1);
    // Stops the test before the indexing below could run past the end; argv[0] is the program, so
    // options start at index 1.
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[1], "-o");
    EXPECT_EQ(args[2], odd);
    // Program, -o, folder, -t, -c, chapters, -f and - make 8; one more would mean that a name was
    // split.
    EXPECT_EQ(args.size(), 8u);
    std::vector<std::string> repair = fakes_.Args("fake_repair", 1);
    ASSERT_EQ(repair.size(), 2u);
    EXPECT_EQ(repair[1], title);
}

// A failed title set leaves the bar where it stopped and marks it failed; the others fill it.
TEST_F(JobsCreate, FailingToolIsReportedAndTheJobEndsFailed)
{
    // bar is the complete list of first bar events. The authoring tool gets to 450 of 900 MB, so
    // 50 appears before its failure; the repair tool dies without any progress line. In both cases
    // the table of contents is still announced and the job still ends as failed.
    struct Case {
        const char* tool;
        const char* script;
        std::string log;
        std::vector<std::string> bar;
    } cases[] = {
        {"fake_author",
         "drain-stdin\nerr STAT: VOBU 9 at 450MB, 1 PGCS\\n\nexit 3\n",
         "DECK: fake_author failed with exit code 3 !",
         {"bar0:0", "text0:Starting ...", "bar0:50", "bar0:100", "text0:Creating TOC ...", "bar0:failed", "bar0:100",
          "text0:Failed."}},
        {"fake_repair",
         "signal 11\n",
         "DECK: fake_repair ended by signal 11 !",
         {"bar0:0", "text0:Starting ...", "bar0:100", "text0:Creating TOC ...", "bar0:failed", "bar0:100",
          "text0:Failed."}},
    };
    for (const Case& c : cases) {
        ui_.Clear();
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        // Only run 1 fails, so the failure line must appear exactly once.
        fakes.Script(c.tool, c.script, 1);
        record_.TitleCount = 0;
        AddTitleSet("/v/a.mpg", 900);
        CreateDVDFiles(engine_, Target().c_str());
        std::vector<std::string> logs = ui_.Logs();
        EXPECT_EQ(std::count(logs.begin(), logs.end(), c.log), 1) << c.tool;
        EXPECT_EQ(ui_.BarEvents(0), c.bar) << c.tool;
    }

    // Only the failed title set of two stops the bar; the last bar is where the job ended.
    ui_.Clear();
    TempDir runDir;
    FakeTools fakes(runDir.Path());
    fakes.Script("fake_author", "drain-stdin\nexit 3\n", 1);
    // The record still holds a.mpg from the last pass of the loop, so this makes two title sets.
    // The script fails run 1 only, which is a.mpg.
    AddTitleSet("/v/b.mpg", 900);
    CreateDVDFiles(engine_, Target().c_str());
    std::vector<std::string> bar = ui_.BarEvents(0);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), "bar0:99"), 1) << "the second title set";
    EXPECT_EQ(bar.back(), "text0:Failed.");
}

// With a repair program that does not exist, each title set fails by itself and the job goes on to
// the next one.
TEST_F(JobsCreate, MissingToolIsASpawnFailureAndTheNextTitleSetRuns)
{
    AddTitleSet("/v/a.mpg", 1);
    AddTitleSet("/v/b.mpg", 1);
    CopyField(record_.Prepare, (scratch_ / "no-such-vobmend").c_str());
    EXPECT_EQ(CreateDVDFiles(engine_, Target().c_str()), RunOutcome::kFailed);
    std::vector<std::string> logs = ui_.Logs();
    // One for each of the two title sets; the line that names the program is likewise expected
    // twice.
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "DECK: Failed to spawn child process !"), 2);
    EXPECT_EQ(std::count(logs.begin(), logs.end(),
                         "DECK: Cannot start " + (scratch_ / "no-such-vobmend") +
                             ": No such file or directory (see File - Configure) !"),
              2)
        << "the log names the program and the reason";
    EXPECT_EQ(fakes_.Runs("fake_author"), 2);  // both title sets tried; nothing to index
    EXPECT_EQ(ui_.LastText(0), "Failed.");
    // A process id left registered would let a later abort aim at a process that is no longer the
    // job's.
    EXPECT_EQ(engine_.Run().AbortableTool(), kNoPid);
}

// One confirmed abort must end both tools of the running step, the remaining title set and the
// actions queued after it.
TEST_F(JobsCreate, AbortStopsTheRepairToolAndSkipsTheRest)
{
    AddTitleSet("/v/a.mpg", 1);
    AddTitleSet("/v/b.mpg", 1);
    // Selects a further action after the creation, so that ActionsLeft() below shows the abort
    // clearing it too.
    record_.SelectedActions = kActionCreateAndBurn;
    // The repair tool hangs and keeps its output open, so the authoring tool waits in drain-stdin
    // and neither would end without the abort.
    fakes_.Script("fake_repair", "err VOBMEND: working\\n\nhang\n");
    fakes_.Script("fake_author", "err VOBMEND: authoring\\n\ndrain-stdin\nerr closing\\n\nexit 0\n");
    // CreateDVDFiles returns only when the job is over, so it needs its own thread while this one
    // waits and aborts.
    std::thread job([&] { CreateDVDFiles(engine_, Target().c_str()); });
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:VOBMEND: working"; }));
    // Waiting for both lines makes sure that both tools are running; otherwise the run counts
    // below would depend on timing.
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:VOBMEND: authoring"; }));
    EXPECT_TRUE(engine_.Abort());
    job.join();
    EXPECT_TRUE(ui_.Contains("ask:Abort current action now ?"));
    EXPECT_EQ(engine_.Run().ActionsLeft(), 0u);
    EXPECT_EQ(engine_.Run().AbortableTool(), kNoPid);
    EXPECT_EQ(fakes_.Runs("fake_repair"), 1);
    EXPECT_EQ(fakes_.Runs("fake_author"), 1);  // no second title set, no table of contents
    EXPECT_EQ(ui_.LastText(0), "Aborted.");
    std::vector<std::string> logs = ui_.Logs();
    EXPECT_EQ(logs.back(), "DECK: Aborted by the user !");  // the killed tools are no failure
    EXPECT_FALSE(engine_.Abort());                          // nothing registered: nothing asked
}

// True for the text of any of the three ways a job can end, so a wait comes back even when the
// outcome is the wrong one.
bool EndText(const std::string& event)
{
    return event == "text0:Done." || event == "text0:Aborted." || event == "text0:Failed.";
}

// When a step ends, by itself or by an abort, its tools and the processes they started must be
// gone, and the job must not wait for them to finish.
TEST_F(JobsCreate, NoToolOfTheStepOutlivesItsEndOrAnAbort)
{
    AddTitleSet("/v/a.mpg", 1);
    // Repair tools as shell scripts whose background job keeps both pipes of the step open: one
    // ends at once, one waits for its background job. Each authoring tool's run says when it has
    // started ("VOBMEND: " lines are logged).
    const std::string grandchildPid = scratch_ / "grandchild.pid";
    const std::string leaves = scratch_ / "leaves.sh", waits = scratch_ / "waits.sh";
    // The sleep inherits the script's output and error pipes, so their readers see no end of file
    // while it lives, even after the script has exited. Its process id is written before the
    // "working" line, so once that line is logged the file can be read.
    const std::string start =
        "#!/bin/sh\nsleep 1000 &\necho $! > '" + grandchildPid + "'\necho 'VOBMEND: working' >&2\n";
    ASSERT_TRUE(WriteFile(leaves, start + "exit 0\n") && WriteFile(waits, start + "wait\n"));
    // The or of both results is 0 only if both calls succeeded.
    ASSERT_EQ(chmod(leaves.c_str(), 0755) | chmod(waits.c_str(), 0755), 0);
    // The first case ends without an abort although the sleep would hold the pipe for 1000
    // seconds. The last one closes the tool's error output before hanging, so the end of its
    // messages must not be taken for the end of the tool.
    struct Case {
        const char* what;
        std::string repair;  // empty: the fake repair tool, which says nothing and ends
        const char* author;  // the title set run of the authoring tool
        bool abort;
        const char* end;
    } cases[] = {
        {"the repair tool ends, its grandchild holds the pipes", leaves, "err VOBMEND: authoring\\n\nsave-stdin\n",
         false, "Done."},
        {"Abort while the repair tool's grandchild holds the pipes", waits, "err VOBMEND: authoring\\n\nsave-stdin\n",
         true, "Aborted."},
        {"Abort while the authoring tool hangs after its input", "", "drain-stdin\nerr VOBMEND: authoring\\n\nhang\n",
         true, "Aborted."},
        {"Abort while the authoring tool hangs with its messages closed", "",
         "drain-stdin\nerr VOBMEND: authoring\\n\nclose 2\nhang\n", true, "Aborted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        // Removes the id left by the previous case, which belongs to another process.
        unlink(grandchildPid.c_str());
        ui_.Clear();
        // The temporary string from FakeToolPath lives until the end of this statement, so the
        // pointer stays valid throughout the call.
        CopyField(record_.Prepare, c.repair.empty() ? FakeToolPath("fake_repair").c_str() : c.repair.c_str());
        fakes.Script("fake_author", c.author, 1);
        std::thread job([&] { CreateDVDFiles(engine_, Target().c_str()); });
        // Both tools have started (and the script its background job).
        ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:VOBMEND: authoring"; }));
        if (!c.repair.empty()) {
            ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:VOBMEND: working"; }));
        }
        // Read only after the waits above, when the script has written its id. Without a script
        // there is no grandchild, and the check on this watch is skipped.
        ProcessWatch grandchildWatch(std::atoi(ReadFile(grandchildPid).c_str()));
        ProcessWatch author(fakes.Pid("fake_author", 1));
        if (c.abort) {
            EXPECT_TRUE(engine_.Abort());
        }
        // The wait can give up and return false. A stuck job then reaches the kills below, without
        // which join() could block for good.
        bool ended = ui_.WaitFor(EndText);
        if (!ended) {
            // Let the job go before failing.
            grandchildWatch.Kill();
            author.Kill();
        }
        job.join();
        EXPECT_TRUE(ended) << "the job waited for what its step had left";
        EXPECT_EQ(ui_.LastText(0), c.end);
        EXPECT_TRUE(author.Ended()) << "the authoring tool outlived the step";
        if (!c.repair.empty()) {
            EXPECT_TRUE(grandchildWatch.Ended()) << "the repair tool's grandchild outlived the step";
        }
        // Failure lines start this way, as in "DECK: fake_author failed with exit code 3 !". A
        // tool that was stopped with its step must not be reported as failed.
        for (const std::string& log : ui_.Logs())
            EXPECT_EQ(log.find("DECK: fake_"), std::string::npos) << log;
        EXPECT_EQ(engine_.Run().AbortableTool(), kNoPid);
    }
}

// Refusing the question leaves the job running with its tool still registered.
TEST_F(JobsCreate, AbortNeedsAYes)
{
    AddTitleSet("/v/a.mpg", 1);
    fakes_.Script("fake_repair", "err VOBMEND: working\\n\nhang\n");
    ui_.answerYes = false;
    std::thread job([&] { CreateDVDFiles(engine_, Target().c_str()); });
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "log:VOBMEND: working"; }));
    EXPECT_FALSE(engine_.Abort());
    EXPECT_NE(engine_.Run().AbortableTool(), kNoPid);
    // Ends the hanging repair tool without asking, so that join() can return; the job still
    // reports itself as aborted.
    EXPECT_TRUE(engine_.KillRegisteredChild());
    job.join();
    EXPECT_EQ(ui_.LastText(0), "Aborted.");
}

}  // namespace

namespace {

// A double-layer disc authors the title set that holds the middle from a project with extra
// cells; a single-layer disc, a title set of unknown length and a run without a scratch folder
// keep the chapters on the command line.
TEST_F(JobsCreate, ADoubleLayerDiscAuthorsTheMiddleTitleSetFromAProjectWithCells)
{
    const char* savedTmp = std::getenv("TMPDIR");
    // Copied because a later setenv may invalidate the pointer from getenv; savedTmp itself then
    // serves only to tell whether the variable was set.
    const std::string saved = savedTmp != nullptr ? savedTmp : "";
    const std::string chapters = "-o " + Target() + " -t -c " + kChapters + " -f -";
    // project is true only where three things meet: a double-layer size, a known length and a
    // usable scratch folder. The other rows each take away one of them.
    struct Case {
        const char* name;
        std::uint32_t discSize;
        bool probed;
        bool scratch;
        bool project;
    } cases[] = {
        {"double layer", kDoubleLayerMiB, true, true, true},
        {"single layer", kSingleLayerMiB, true, true, false},
        {"no DiscSize", 0, true, true, false},
        {"length unknown", kDoubleLayerMiB, false, true, false},
        {"no scratch folder", kDoubleLayerMiB, true, false, false},
    };
    fakes_.Script("fake_author", "drain-stdin\n");
    // The same fake tools serve all cases, so run numbers go on: 1 and 2 for the first case, 3 and
    // 4 for the second, up to 9 and 10.
    int run = 1;  // each case runs the authoring tool twice: its title set, then the table of contents
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so the folders, tools and TV standard have to be
        // filled in again below.
        ResetProjectRecord(record_);
        CopyField(record_.WorkPath, work_.c_str());
        CopyField(record_.FolderName, "MyDvd");
        CopyField(record_.Prepare, FakeToolPath("fake_repair").c_str());
        CopyField(record_.Author, FakeToolPath("fake_author").c_str());
        CopyField(record_.TvStandard, "PAL");
        record_.DiscSize = c.discSize;
        AddTitleSet("/v/film.mpg", 4000);
        // The only title set, so it is the one that holds the middle. These values are set after
        // AddTitleSet so that they are the ones the job sees.
        TitleMedia& media = record_.TitleInfo[0];
        media.probed = c.probed;
        media.dvdStandard = TvStandard::kPal;
        media.navigationPacks = true;
        // Two hours are 7,200,000 ms; 0 stands for a length that is not known.
        media.durationMs = c.probed ? 2 * 3600 * 1000 : 0;
        // Pointing to a folder that does not exist leaves the job without a scratch folder, and it
        // must still succeed.
        setenv("TMPDIR", c.scratch ? scratch_.Path().c_str() : "/nonexistent/tmp", 1);
        EXPECT_EQ(CreateDVDFiles(engine_, Target().c_str()), RunOutcome::kDone);
        const std::vector<std::string> args = fakes_.Args("fake_author", run);
        if (c.project) {
            // Program, -o, folder, -x and the project path: the chapter and input options are gone
            // from the command line.
            ASSERT_EQ(args.size(), 5u) << fakes_.JoinedArgs("fake_author", run);  // argv[0] first
            EXPECT_EQ(args[3], "-x");
            EXPECT_NE(args[4].find("/titleset.xml"), std::string::npos) << args[4];
        } else {
            EXPECT_EQ(fakes_.JoinedArgs("fake_author", run), chapters);
        }
        EXPECT_EQ(fakes_.JoinedArgs("fake_author", run + 1), "-o " + Target() + " -T");
        run += 2;
    }
    // Unset and empty are different states, so a variable that was absent before is removed and
    // not set to an empty text.
    if (savedTmp != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace
