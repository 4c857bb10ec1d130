// Lines per second from a chatty tool into the real main window: BurnDeck starts as the program
// does, a "Blank DVD-RW media" run is started from the main window with the line tool as its
// recorder, and every line travels through the job engine's pipe reader and LogLine to the Log
// page and BURNDECK.LOG while the GUI thread runs its message loop. Prints the lines per second
// from Start to the run's end and how busy the GUI thread was meanwhile (its CPU time over the
// wall time; goal: at least 50,000 lines a second with the GUI thread busy less than half the
// time), then the same tool through the engine's line splitter alone, into a stand-in that
// only counts.
//
//   log_throughput [LINES]      default 1,000,000 for the window, 1,000,000 for the splitter
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "burndeck/burndeck_resources.h"
#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/project_record.h"
#include "pm/pmtest.h"
#include "ui/burndeck_app.h"
#include "ui/log_page.h"
#include "ui/main_window.h"
#include "ui/tasks_page.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// What the run measured, kept past the windows' end.
struct Figures {
    clockid_t guiClock{};
    Clock::time_point start, end;
    double guiStart = 0, guiEnd = 0;
    unsigned listed = 0;
    bool ended = false;
} g_run;

// The real main window; the run's end is timed as the worker leaves and ends the message loop.
class TimedPresenter : public RunPresenter {
public:
    using RunPresenter::RunPresenter;
    void RunEnded(RunOutcome outcome, const char* status) override
    {
        RunPresenter::RunEnded(outcome, status);
        g_run.end = Clock::now();
        g_run.guiEnd = ThreadSeconds(g_run.guiClock);
        g_run.ended = true;
        WinPostMsg(window_->Window, WM_QUIT, nullptr, nullptr);
    }
    MainWindow* window_ = nullptr;
};

class TimedWindow : public MainWindow {
public:
    explicit TimedWindow(const char* programDir)
        : MainWindow(programDir, [](MainWindow& window) -> std::unique_ptr<RunPresenter> {
              auto presenter = std::make_unique<TimedPresenter>(window);
              presenter->window_ = &window;
              return presenter;
          })
    {}
};

class BenchApp : public BurnDeckApp {
public:
    using BurnDeckApp::BurnDeckApp;
    MainWindow* MakeMainWindow() override { return new TimedWindow(ProgramDir()); }
    HWND CreateMainWindow() override
    {
        HWND hwnd = BurnDeckApp::CreateMainWindow();
        MainWindow* main = Main();
        if (!hwnd || !main)
            return hwnd;
        pthread_getcpuclockid(pthread_self(), &g_run.guiClock);
        // The run takes its action from the Tasks page, as when the user chooses it there.
        TasksPage* tasks = main->Tasks();
        if (!tasks)
            return hwnd;
        const LONG blank = LONGFROMMR(WinSendDlgItemMsg(tasks->Window, bdres::ID_ACTION, LM_SEARCHSTRING,
                                                        MPFROM2SHORT(0, static_cast<USHORT>(LIT_FIRST)),
                                                        MPFROMP("Blank DVD-RW media")));
        if (blank < 0) {
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);  // reported below as no lines logged
            return hwnd;
        }
        WinSendDlgItemMsg(tasks->Window, bdres::ID_ACTION, LM_SELECTITEM, MPFROMLONG(blank), MPFROMLONG(TRUE));
        g_run.start = Clock::now();
        g_run.guiStart = ThreadSeconds(g_run.guiClock);
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(bdres::CMD_START), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return hwnd;
    }
    void ShutDown() override
    {
        if (MainWindow* main = Main(); main && main->Log())
            g_run.listed = main->Log()->LineCount();
        BurnDeckApp::ShutDown();
    }
};

ULONG AnswerYes(const PmMessageBoxInfo&, void*) { return MBID_YES; }

// The engine's stand-in for a front end: counts the log lines that arrive.
class CountingEvents : public JobEvents {
public:
    void RunStarted(const char*) override {}
    void ActionsRunning(std::uint32_t) override {}
    void Log(LogKind, const char*) override { ++lines; }
    void Progress(Row, unsigned, const char*) override {}
    void RowFailed(Row, bool) override {}
    bool Ask(Question) override { return true; }
    void Problem(const char*) override {}
    void RunEnded(RunOutcome, const char*) override {}
    long lines = 0;
};

long CountLines(const std::string& path, const std::string& needle)
{
    std::ifstream in(path);
    std::string line;
    long n = 0;
    while (std::getline(in, line))
        if (line.find(needle) != std::string::npos)
            ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (count <= 0)
        return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LINE_TOOL_COUNT", std::to_string(count).c_str(), 1);
    char pattern[] = "/tmp/burndeck-logbench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    std::ofstream(dir + "/BURNDECK.INI") << "[General]\nWorkPath=" << dir
                                         << "\nDevAddr=0,1,0\nRecord=" << LINE_TOOL_PATH
                                         << "\nUseDVDDAO=hex:00000000\n";
    PmTestSetMessageBoxHook(&AnswerYes, nullptr);

    {
        BenchApp app(dir.c_str());
        app.Run(SWP_SHOW | SWP_ACTIVATE);
    }
    const long logged = CountLines(dir + "/BURNDECK.LOG", "Info : Track 01:");
    if (std::getenv("LOG_BENCH_KEEP") == nullptr) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    if (!g_run.ended || logged != count || g_run.listed != LogPage::MaxLogLines) {
        std::fprintf(stderr, "expected %ld lines in the log file and %u in the list, found %ld and %u\n", count,
                     LogPage::MaxLogLines, logged, g_run.listed);
        return 1;
    }
    const double seconds = std::chrono::duration<double>(g_run.end - g_run.start).count();
    const double busy = (g_run.guiEnd - g_run.guiStart) / seconds;
    std::printf("main window:    %ld lines in %.3f s: %.0f lines per second, GUI thread busy %.0f%% "
                "(goal: at least 50000, busy under 50%%)\n",
                count, seconds, static_cast<double>(count) / seconds, busy * 100.0);

    // The engine's line splitter alone: the same tool through PrepareMedia into a counter.
    CountingEvents ui;
    JobEngine engine(ui, "/tmp");
    ProjectRecord& record = engine.Record();  // the run's record, which the job reads
    record.UseDVDDAO = 0;
    CopyField(record.Record, LINE_TOOL_PATH);
    auto start = Clock::now();
    const RunOutcome result = PrepareMedia(engine, kPrepareBlank);
    const double splitter = std::chrono::duration<double>(Clock::now() - start).count();
    if (result != RunOutcome::kDone || ui.lines != count) {
        std::fprintf(stderr, "line splitter: expected %ld lines, counted %ld\n", count, ui.lines);
        return 1;
    }
    std::printf("line splitter alone (engine into a counting stand-in): %.0f lines per second\n",
                static_cast<double>(count) / splitter);
    return 0;
}
