// Shows the job engine's events in the main window: it decides which page the notebook turns
// to, which box appears and what the status lines and the title say, and puts log lines and
// row positions on their pages (nothing reaches a page that does not exist yet).
//
// The events arrive on the engine's worker thread (a question also on the window thread). From
// the run's start to its end that thread owns a message queue, so every change below reaches
// the window thread as a message sent to it, in the order of the events, and has taken effect
// when the event returns.
//
// While a run goes on, the title shows the whole run's percent ("37% — BurnDeck"); a run that
// ends while the main window is not the active window is announced with a desktop notice saying
// how it ended. A failed run then names its first error in a box (OfferFailure, on the window
// thread); one that ended well and made a folder or an image offers to show it.
#pragma once

#include <atomic>
#include <memory>

#include <mutex>
#include <string>

#include "jobs/job_events.h"
#include "pm/pm.h"
#include "ui/run_failure.h"

class CMsgQueue;
class MainWindow;

class RunPresenter : public JobEvents {
public:
    explicit RunPresenter(MainWindow& window);
    ~RunPresenter() override;

    // The notebook turns to the Progress page with a fresh log list, both bars empty and drawn
    // as usual, and every page's status line naming the action.
    void RunStarted(const char* actionText) override;
    // Start and Abort follow what runs.
    void ActionsRunning(std::uint32_t actions) override;
    void Log(LogKind kind, const char* text) override;
    void Progress(Row row, unsigned percent, const char* text) override;
    void RowFailed(Row row, bool failed) override;
    void RowAborted(Row row) override;
    void RunProgress(unsigned percent) override;
    // A question box titled "BurnDeck" with No preselected; true only for Yes.
    bool Ask(Question question) override;
    // A warning box titled "BurnDeck" with the question's text and Retry / Cancel, which ends by
    // itself as Retry once the question has settled (asked every kWaitPollMs).
    WaitAnswer AskWaiting(const WaitQuestion& question) override;
    static constexpr ULONG kWaitPollMs = 1000;
    // An error box titled "BurnDeck".
    void Problem(const char* text) override;
    // The status lines are emptied but the Log page's, which tells how the run ended; the
    // notebook turns to the Log page, the note sounds, the title is the window's own again, and
    // the worker gives up its message queue. The window thread then gets the main window's
    // kCmdRunEnded.
    void RunEnded(RunOutcome outcome, const char* status) override;

    // On the window thread, when the engine has taken a Start: from then until the worker has
    // given up its message queue the window counts as busy.
    void RunAccepted() { accepted_.fetch_add(1); }
    bool WorkerActive() const { return accepted_.load() != ended_.load(); }
    // On the window thread, once a failed run has ended: the box naming its first error line
    // ("ffmpeg failed: ..."), whose "Show in Log" selects that line on the Log page. Nothing
    // when the last run did not fail or has been offered already.
    void OfferFailure();
    unsigned RunsCompleted() const { return ended_.load(); }

private:
    HWND TitleWindow() const;
    void ShowPercent(unsigned percent);

    MainWindow& window_;
    std::unique_ptr<CMsgQueue> workerQueue_;  // the worker's, during a run
    std::atomic<unsigned> accepted_{0};
    std::atomic<unsigned> ended_{0};
    // The worker's alone: the window's own title, and the percent the title shows instead.
    char normalTitle_[128] = {};
    int shownPercent_ = -1;  // -1: the window's own title shows
    std::uint32_t runActions_ = 0;
    RunFailure failure_;  // the worker's during a run
    std::mutex offerMutex_;
    std::string offer_;  // the failed run's summary, until it is offered
};
