// How the main window shows the job engine's events: its presenter over the real pages, given
// the events on a thread of its own, as the engine's worker gives them, while the test's thread
// is the window thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "burndeck/burndeck_resources.h"
#include "pm/pmctl.h"
#include "ui/log_page.h"
#include "ui/progress_page.h"
#include "testsupport/run_state_seam.h"
#include "ui_fixture.h"

namespace {

// Every box as it was asked: caption and text, answered with the next of `answers` (OK once
// they are used up).
struct BoxLog {
    std::mutex mu;
    std::vector<std::string> boxes;
    std::vector<ULONG> answers;
    static ULONG Hook(const PmMessageBoxInfo& info, void* user)
    {
        auto* self = static_cast<BoxLog*>(user);
        std::lock_guard<std::mutex> lock(self->mu);
        self->boxes.push_back(std::string(info.caption ? info.caption : "") + "|" + (info.text ? info.text : ""));
        if (self->answers.empty())
            return MBID_OK;
        ULONG answer = self->answers.front();
        self->answers.erase(self->answers.begin());
        return answer;
    }
    std::vector<std::string> Taken()
    {
        std::lock_guard<std::mutex> lock(mu);
        return std::move(boxes);
    }
};

// The engine's worker in the test: one thread that gives the presenter's events in steps, each
// when the test asks for it, while the window thread pumps until the step has returned.
class Worker {
public:
    Worker()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(mu_);
              for (;;) {
                  changed_.wait(lock, [&] { return step_ || quit_; });
                  if (!step_)
                      return;
                  lock.unlock();
                  step_();
                  lock.lock();
                  step_ = nullptr;
                  changed_.notify_all();
              }
          })
    {}
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> lock(mu_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Give(std::function<void()> step)
    {
        std::lock_guard<std::mutex> lock(mu_);
        step_ = std::move(step);
        changed_.notify_all();
    }
    bool Done()
    {
        std::lock_guard<std::mutex> lock(mu_);
        return !step_;
    }

private:
    std::mutex mu_;
    std::condition_variable changed_;
    std::function<void()> step_;
    bool quit_ = false;
    std::thread thread_;
};

class UiPresenter : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        StartApp(true);
        PmTestSetMessageBoxHook(&BoxLog::Hook, &boxLog);
    }
    void TearDown() override
    {
        // A test that stopped halfway ends its run, or the window would end the program as it
        // does when it is closed during a run.
        if (Main() && Main()->WorkerActive())
            OnWorker([&] { Presenter().RunEnded(RunOutcome::kAborted, ""); });
        UiTest::TearDown();
    }
    // Runs `step` on the worker and pumps the window thread until it has returned.
    bool OnWorker(std::function<void()> step)
    {
        worker.Give(std::move(step));
        return PumpUntil([&] { return worker.Done(); }, 30000);
    }
    RunPresenter& Presenter() { return Main()->Presenter(); }
    std::string Status(LONG page)
    {
        char buffer[128] = "unset";
        BOOKTEXT text{buffer, sizeof buffer};
        WinSendMsg(Main()->Notebook.Handle(), BKM_QUERYSTATUSLINETEXT, MPFROMULONG(Main()->GetPage(page)->PageId),
                   &text);
        return buffer;
    }
    LONG Position(ULONG barId)
    {
        HWND bar = WinWindowFromID(Main()->Progress()->Window, barId);
        return LONGFROMMR(
            WinSendMsg(bar, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), nullptr));
    }
    std::string ItemText(ULONG id)
    {
        char text[64] = {};
        WinQueryDlgItemText(Main()->Progress()->Window, id, sizeof text, text);
        return text;
    }
    std::string Title()
    {
        char text[128] = {};
        WinQueryWindowText(Main()->Frame ? Main()->Frame : Main()->Window, sizeof text, text);
        return text;
    }
    bool AbortEnabled()
    {
        return WinIsWindowEnabled(WinWindowFromID(Main()->Progress()->Window, bdres::ID_ABORT)) != FALSE;
    }

    BoxLog boxLog;
    Worker worker;
};

}  // namespace

TEST_F(UiPresenter, ARunFromAnotherThreadStartsOnTheProgressPageAndEndsOnTheLogPage)
{
    // What an earlier run left on the pages.
    ProgressPage* progress = Main()->Progress();
    progress->SetProgress(Row::kCreate, 70);
    progress->SetStatusText(Row::kCreate, "Done.");
    progress->SetProgress(Row::kBurn, 30);
    progress->SetStatusText(Row::kBurn, "Failed.");
    Main()->Log()->AddLine("earlier");
    Main()->TurnToPage(kTasksPage);
    ASSERT_EQ(Title(), "BurnDeck");

    Presenter().RunAccepted();
    EXPECT_TRUE(Main()->WorkerActive());
    ASSERT_TRUE(OnWorker([&] { Presenter().RunStarted("Format DVD+RW media"); }));
    EXPECT_EQ(Main()->GetPage(-1), Main()->Progress());
    for (LONG page : {kTasksPage, kProgressPage, kLogPage})
        EXPECT_EQ(Status(page), "Format DVD+RW media") << page;
    EXPECT_EQ(Position(bdres::ID_CREATE_BAR), 0);
    EXPECT_EQ(Position(bdres::ID_BURN_BAR), 0);
    EXPECT_EQ(ItemText(bdres::ID_CREATE_TEXT), "");
    EXPECT_EQ(ItemText(bdres::ID_BURN_TEXT), "");
    EXPECT_EQ(Main()->Log()->LineCount(), 0u);
    EXPECT_NE(ReadFile(dir + "/BURNDECK.LOG").find("earlier\n"), std::string::npos);
    EXPECT_EQ(Title(), "0% \u2014 BurnDeck");

    // The events of the run, in the order the window must show them: the title follows the
    // run's own percent, not the rows; a position above 99 and a missing text keep what the row
    // shows.
    RunStateTestSeam::BeginRun(Main()->Engine(), kActionBlank);
    ASSERT_TRUE(OnWorker([&] {
        Presenter().ActionsRunning(kActionBlank);
        Presenter().Log(LogKind::kToolLine, "Formatting");
        Presenter().Progress(Row::kBurn, 40, "Blanking ...");
        Presenter().Log(LogKind::kOwnMessage, "DECK: Checking");
        Presenter().Progress(Row::kCreate, 12, "Writing");
        Presenter().Progress(Row::kBurn, 41, nullptr);
        Presenter().RunProgress(20);
        Presenter().Progress(Row::kCreate, kKeepPercent, "Still writing");
        Presenter().Problem("No DVD file structure on target path:\n/w/p");
    }));
    EXPECT_TRUE(AbortEnabled());
    EXPECT_EQ(Position(bdres::ID_CREATE_BAR), 12);
    EXPECT_EQ(ItemText(bdres::ID_CREATE_TEXT), "Still writing");
    EXPECT_EQ(Position(bdres::ID_BURN_BAR), 41);
    EXPECT_EQ(ItemText(bdres::ID_BURN_TEXT), "Blanking ...");
    EXPECT_EQ(Title(), "20% \u2014 BurnDeck");
    EXPECT_EQ(boxLog.Taken(), std::vector<std::string>{"BurnDeck|No DVD file structure on target path:\n/w/p"});

    RunStateTestSeam::EndRun(Main()->Engine());
    ASSERT_TRUE(OnWorker([&] { Presenter().RunEnded(RunOutcome::kDone, "Format DVD+RW media: done"); }));
    // Every line logged during the run is in the list once the Log page shows.
    EXPECT_EQ(Main()->GetPage(-1), Main()->Log());
    EXPECT_EQ(Main()->Log()->LineCount(), 2u);
    EXPECT_EQ(Status(kLogPage), "Format DVD+RW media: done");
    EXPECT_FALSE(AbortEnabled());
    EXPECT_EQ(Title(), "BurnDeck");
    EXPECT_FALSE(Main()->WorkerActive());
    EXPECT_EQ(Main()->RunsCompleted(), 1u);
    const std::string log = ReadFile(dir + "/BURNDECK.LOG");
    const size_t formatting = log.find("Formatting\n");
    ASSERT_NE(formatting, std::string::npos) << log;
    EXPECT_NE(log.find("DECK: Checking\n", formatting), std::string::npos) << log;
}

// A row the run aborted is drawn grey where it stopped; the next run draws it as usual.
TEST_F(UiPresenter, AnAbortedRowIsGreyUntilTheNextRunStarts)
{
    auto colour = [&](double across) {
        HWND bar = WinWindowFromID(Main()->Progress()->Window, bdres::ID_BURN_BAR);
        RECTL r{};
        WinQueryWindowRect(bar, &r);
        ULONG rgb = 0xDEAD;
        PmTestPixel(bar, static_cast<LONG>((r.xRight - r.xLeft) * across), (r.yTop - r.yBottom) / 2, &rgb);
        return rgb;
    };
    Presenter().RunAccepted();
    ASSERT_TRUE(OnWorker([&] {
        Presenter().RunStarted("Burn DVD");
        Presenter().Progress(Row::kBurn, 50, "ETA  0:01:00");
        Presenter().RowAborted(Row::kBurn);
        Presenter().Progress(Row::kBurn, kKeepPercent, "Aborted.");
        Presenter().RunEnded(RunOutcome::kAborted, "Burn DVD: aborted");
    }));
    EXPECT_EQ(Position(bdres::ID_BURN_BAR), 50);
    EXPECT_EQ(colour(0.25), 0x808080u);
    EXPECT_EQ(colour(0.75), 0xFFFFFFu);
    Presenter().RunAccepted();
    ASSERT_TRUE(OnWorker([&] {
        Presenter().RunStarted("Burn DVD");
        Presenter().Progress(Row::kBurn, 99, "Done.");
        Presenter().RunEnded(RunOutcome::kDone, "Burn DVD: done");
    }));
    EXPECT_EQ(colour(0.75), 0x000080u);
    // An aborted run names no error.
    EXPECT_TRUE(boxLog.Taken().empty());
}

// The bars and their texts widen with the window, so a long text shows whole.
TEST_F(UiPresenter, TheBarsAndTheirTextsWidenWithTheWindow)
{
    HWND frame = Main()->Frame ? Main()->Frame : Main()->Window;
    HWND bar = WinWindowFromID(Main()->Progress()->Window, bdres::ID_CREATE_BAR);
    HWND text = WinWindowFromID(Main()->Progress()->Window, bdres::ID_CREATE_TEXT);
    Main()->TurnToPage(kProgressPage);
    const std::string eta = "Converting a holiday film of some length.mp4 (2 of 4): ETA 0:03:10";
    Main()->Progress()->SetStatusText(Row::kCreate, eta.c_str());
    Main()->Progress()->SetProgress(Row::kCreate, 49);
    LONG x = 0, y = 0, cx = 0, cy = 0;
    ASSERT_TRUE(PmTestWidgetRect(bar, &x, &y, &cx, &cy));
    const LONG narrow = cx;
    SWP swp{};
    WinQueryWindowPos(frame, &swp);
    WinSetWindowPos(frame, 0, 0, 0, swp.cx + 300, swp.cy, SWP_SIZE);
    PmTestPump(50);
    SWP wider{};
    WinQueryWindowPos(frame, &wider);
    ASSERT_GT(wider.cx, swp.cx + 100);
    ASSERT_TRUE(PmTestWidgetRect(bar, &x, &y, &cx, &cy));
    EXPECT_EQ(cx, narrow + (wider.cx - swp.cx));
    EXPECT_EQ(PmTestTextOverflow(text), 0) << eta;
    // The filled part follows the new width: half the bar, not half the old one.
    RECTL r{};
    WinQueryWindowRect(bar, &r);
    ULONG rgb = 0;
    ASSERT_TRUE(PmTestPixel(bar, (r.xRight - r.xLeft) * 45 / 100, (r.yTop - r.yBottom) / 2, &rgb));
    EXPECT_EQ(rgb, 0x000080u);
    ASSERT_TRUE(PmTestPixel(bar, (r.xRight - r.xLeft) * 55 / 100, (r.yTop - r.yBottom) / 2, &rgb));
    EXPECT_EQ(rgb, 0xFFFFFFu);
}

TEST_F(UiPresenter, QuestionsAreBoxesTitledBurnDeckAndOnlyYesCounts)
{
    // The engine asks from the window thread (Start, Abort, quit) and from its worker.
    boxLog.answers = {MBID_YES, MBID_NO, MBID_CANCEL};
    EXPECT_TRUE(Presenter().Ask(Question::kStartRun));
    EXPECT_FALSE(Presenter().Ask(Question::kAbortRun));
    EXPECT_FALSE(Presenter().Ask(Question::kQuitDuringRun));
    Presenter().RunAccepted();
    bool yes = false;
    bool no = true;
    boxLog.answers = {MBID_YES, MBID_NO};
    ASSERT_TRUE(OnWorker([&] {
        Presenter().RunStarted("Burn DVD");
        yes = Presenter().Ask(Question::kAbortRun);
        no = Presenter().Ask(Question::kAbortRun);
        Presenter().RunEnded(RunOutcome::kDone, "Burn DVD: done");
    }));
    EXPECT_TRUE(yes);
    EXPECT_FALSE(no);
    EXPECT_EQ(boxLog.Taken(),
              (std::vector<std::string>{
                  "BurnDeck|Start selected action now ?",
                  "BurnDeck|Abort current action now ?",
                  "BurnDeck|There are action in progress.\nDo you really want to quit ?",
                  "BurnDeck|Abort current action now ?",
                  "BurnDeck|Abort current action now ?",
              }));
}

TEST_F(UiPresenter, NothingReachesAPageThatDoesNotExistYet)
{
    // A main window whose window, and so whose pages, have not been made.
    MainWindow unmade((dir + "/unmade").c_str());
    ASSERT_EQ(unmade.Log(), nullptr);
    ASSERT_EQ(unmade.Progress(), nullptr);
    RunPresenter presenter(unmade);
    presenter.Log(LogKind::kOwnMessage, "text");
    presenter.Progress(Row::kCreate, 1, "a");
    presenter.Progress(Row::kBurn, 2, "b");
    presenter.RowFailed(Row::kBurn, true);
    presenter.ActionsRunning(kActionBlank);
    EXPECT_EQ(ItemText(bdres::ID_CREATE_TEXT), "");
    EXPECT_EQ(ReadFile(dir + "/BURNDECK.LOG").find("text"), std::string::npos);
}
