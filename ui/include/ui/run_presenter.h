// Shows the job engine's events in the main window: it decides which page the notebook turns
// to, which box appears and what the status lines say, and passes log lines and bar positions
// to their pages (nothing reaches a page that does not exist yet).
#pragma once

#include "jobs/job_events.h"
#include "ui/run_window.h"

class RunPresenter : public JobEvents {
public:
    explicit RunPresenter(RunWindow& window) : window_(window) {}

    // The notebook turns to the Progress page with a fresh log list, both bars empty and drawn
    // as usual, and every page's status line naming the action.
    void RunStarted(const char* actionText) override;
    // Start and Abort follow what runs.
    void ActionsRunning(std::uint32_t actions) override;
    void Log(LogKind kind, const char* text) override;
    void Progress(Row row, unsigned percent, const char* text) override;
    void RowFailed(Row row, bool failed) override;
    // A question box titled "BurnDeck".
    bool Ask(const char* question) override;
    // An error box titled "BurnDeck".
    void Problem(const char* text) override;
    // The status lines are emptied, the notebook turns to the Log page and the note sounds.
    void RunEnded(RunOutcome outcome, const char* status) override;

private:
    RunWindow& window_;
};
