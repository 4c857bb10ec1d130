// The step runner: how each way a step can go (pipes that cannot be made, a file that cannot be
// opened, a tool that does not start, fails or dies, Abort) comes out of it, logged once and as
// one outcome, during a run and outside one; and a create job whose pipes cannot be made.
#include "engine_fixture.h"
#include "jobs/step_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> gPipesFail{false};

// While it lives, no pipe can be made in this program: pipe2 fails as when the descriptors are
// used up. (A lowered descriptor limit would do the same but also stop the sanitizers, which
// make pipes of their own.)
class NoPipes {
public:
    NoPipes() { gPipesFail.store(true); }
    ~NoPipes() { gPipesFail.store(false); }
    NoPipes(const NoPipes&) = delete;
    NoPipes& operator=(const NoPipes&) = delete;
};

// Keeps every line and when the step started and ended around them.
class KeptLines : public StepSink {
public:
    void Started() override
    {
        events.push_back("started");
        started.store(true);
    }
    void Line(const char* line) override { events.push_back(std::string("line:") + line); }
    void Ended() override { events.push_back("ended"); }
    std::vector<std::string> events;  // read once the step is over
    std::atomic<bool> started{false};
};

class JobsStepRunner : public EngineTest {
protected:
    int LogCount(const std::string& text)
    {
        const std::vector<std::string> logs = ui_.Logs();
        return static_cast<int>(std::count(logs.begin(), logs.end(), text));
    }
};

TEST_F(JobsStepRunner, EveryFailureIsLoggedOnceAndIsTheOutcomesReason)
{
    const std::string repair = FakeToolPath("fake_repair");
    const std::string author = FakeToolPath("fake_author");
    const std::string missing = scratch_ / "no-such-tool";
    const std::string folder = scratch_ / "a-folder";
    MakeDirs(folder);
    struct Case {
        const char* what;
        std::string source;
        std::string reader;      // none: the source alone
        std::string outputFile;  // the source's output goes there when named
        const char* sourceScript;
        const char* readerScript;
        bool ran;
        std::vector<std::string> logs;  // every one exactly once, and no other
        std::string reason;
    };
    const Case cases[] = {
        {"a tool that ends well", repair, "", "", "err fine\\n\n", "", true, {}, ""},
        {"a tool that fails",
         repair,
         "",
         "",
         "exit 3\n",
         "",
         true,
         {"DECK: fake_repair failed with exit code 3 !"},
         "fake_repair failed with exit code 3"},
        {"a tool that dies",
         repair,
         "",
         "",
         "signal 9\n",
         "",
         true,
         {"DECK: fake_repair ended by signal 9 !"},
         "fake_repair ended by signal 9"},
        {"both tools fail: the source is the reason",
         repair,
         author,
         "",
         "exit 3\n",
         "drain-stdin\nbare-exit 4\n",
         true,
         {"DECK: fake_repair failed with exit code 3 !", "DECK: fake_author failed with exit code 4 !"},
         "fake_repair failed with exit code 3"},
        {"a source that does not start",
         missing,
         author,
         "",
         "",
         "drain-stdin\n",
         false,
         {"DECK: Failed to spawn child process !",
          "DECK: Cannot start " + missing + ": No such file or directory (see File - Configure) !"},
         "cannot start " + missing + ": No such file or directory"},
        {"a reader that does not start: the source is never started",
         repair,
         missing,
         "",
         "",
         "",
         false,
         {"DECK: Failed to spawn child process !",
          "DECK: Cannot start " + missing + ": No such file or directory (see File - Configure) !"},
         "cannot start " + missing + ": No such file or directory"},
        {"an output file that cannot be made",
         repair,
         "",
         folder,
         "",
         "",
         false,
         {"DECK: Cannot write " + folder + " !"},
         "cannot write " + folder + ": Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("step-runner");
        FakeTools fakes(dir.Path());
        fakes.Script("fake_repair", c.sourceScript);
        fakes.Script("fake_author", c.readerScript);
        ui_.Clear();
        Step step{StepTool{ArgVector(c.source), c.outputFile.empty() ? ToolOutput::kMessages : ToolOutput::kFile}};
        if (!c.reader.empty())
            step.reader = StepTool{ArgVector(c.reader)};
        step.outputFile = c.outputFile;
        KeptLines lines;
        const StepOutcome outcome = RunStep(engine_, step, lines);

        EXPECT_EQ(outcome.ran, c.ran);
        EXPECT_EQ(outcome.Done(), c.logs.empty());
        EXPECT_EQ(outcome.Failed(), !c.logs.empty());
        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_EQ(ui_.Logs().size(), c.logs.size()) << testing::PrintToString(ui_.Logs());
        for (const std::string& log : c.logs)
            EXPECT_EQ(LogCount(log), 1) << log;
        // The handler hears of a step only once its tools run.
        if (c.ran) {
            ASSERT_GE(lines.events.size(), 2u);
            EXPECT_EQ(lines.events.front(), "started");
            EXPECT_EQ(lines.events.back(), "ended");
        } else {
            EXPECT_TRUE(lines.events.empty()) << testing::PrintToString(lines.events);
        }
        // The source starts only once the pipes, the files and the reader are in place.
        EXPECT_EQ(fakes.Runs("fake_repair"), c.ran ? 1 : 0);
    }
}

TEST_F(JobsStepRunner, AStepWhosePipesCannotBeMadeFailsWithItsReason)
{
    const std::string repair = FakeToolPath("fake_repair");
    for (const bool lone : {false, true}) {
        SCOPED_TRACE(lone ? "outside a run" : "in a run");
        ui_.Clear();
        Step step{StepTool{ArgVector(repair)}};
        step.reader = StepTool{ArgVector(FakeToolPath("fake_author"))};
        KeptLines lines;
        StepOutcome outcome;
        {
            NoPipes noPipes;
            outcome = lone ? RunLoneStep(step, lines) : RunStep(engine_, step, lines);
        }
        EXPECT_TRUE(outcome.Failed());
        EXPECT_FALSE(outcome.ran);
        EXPECT_EQ(outcome.reason, "cannot make the pipes for " + repair + ": Too many open files");
        EXPECT_EQ(ui_.Logs(),
                  lone
                      ? std::vector<std::string>{}
                      : std::vector<std::string>{"DECK: Cannot make the pipes for fake_repair: Too many open files !"});
        EXPECT_EQ(fakes_.Runs("fake_repair"), 0);
    }
}

TEST_F(JobsStepRunner, AbortEndsOnlyAnAbortableStepAndIsNoFailure)
{
    for (const bool abortable : {true, false}) {
        SCOPED_TRACE(abortable ? "abortable" : "not abortable");
        TempDir dir("step-runner-abort");
        FakeTools fakes(dir.Path());
        fakes.Script("fake_repair", "err working\\n\nhang\n");
        ui_.Clear();
        Step step{StepTool{ArgVector(FakeToolPath("fake_repair"))}};
        step.abortable = abortable;
        KeptLines lines;
        StepOutcome outcome;
        std::thread worker([&] { outcome = RunStep(engine_, step, lines); });
        // Started comes once the step's tools run and the abortable one is registered.
        while (!lines.started.load() || fakes.Pid("fake_repair", 1) == -1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ProcessWatch tool(fakes.Pid("fake_repair", 1));
        const bool killed = engine_.KillRegisteredChild();
        if (!killed)
            tool.Kill();  // someone else's signal, not Abort
        EXPECT_EQ(killed, abortable);
        worker.join();
        EXPECT_TRUE(tool.Ended());
        EXPECT_TRUE(outcome.ran);
        EXPECT_EQ(outcome.Aborted(), abortable);
        EXPECT_EQ(outcome.Failed(), !abortable) << "killed by someone else: a failure";
        EXPECT_EQ(LogCount("DECK: fake_repair ended by signal 9 !"), abortable ? 0 : 1);
        EXPECT_EQ(engine_.Run().AbortableTool(), StepRegistry::kNone);
    }
}

// A title set whose pipes cannot be made fails the job with its reason: no "Done.".
TEST_F(JobsStepRunner, ACreationWhosePipesCannotBeMadeFails)
{
    MakeDirs(Target());
    AddTitleSet("/videos/one.mpg", 10);
    RunOutcome outcome = RunOutcome::kDone;
    {
        NoPipes noPipes;
        outcome = CreateDVDFiles(engine_, Target().c_str());
    }
    EXPECT_EQ(outcome, RunOutcome::kFailed);
    EXPECT_EQ(LogCount("DECK: Cannot make the pipes for fake_repair: Too many open files !"), 1);
    EXPECT_EQ(ui_.LastText(0), "Failed.");
    EXPECT_EQ(fakes_.Runs("fake_author"), 0) << "nothing to index";
}

}  // namespace

// The program's pipe2 (the process library is linked into it) fails while a NoPipes lives and is
// the C library's otherwise.
extern "C" int pipe2(int fds[2], int flags)
{
    if (gPipesFail.load()) {
        errno = EMFILE;
        return -1;
    }
    using Pipe2 = int (*)(int*, int);
    static const Pipe2 next = reinterpret_cast<Pipe2>(dlsym(RTLD_NEXT, "pipe2"));
    return next(fds, flags);
}
