// The job engine's reporting interface for burndeck-cli: the one place that knows how the
// engine reports. Log lines and progress go to the console, error boxes become messages that
// fail the run, and the run's end reaches the run control.
#pragma once

#include "jobs/deck_ui.h"

class Console;
class RunControl;

class ConsoleReporter : public DeckUi {
public:
    ConsoleReporter(Console& console, RunControl& control) : console_(console), control_(control) {}

    bool HasLogPage() override { return true; }
    bool HasProgressPage() override { return true; }
    void AddLine(const char* text) override;
    void ClearLines() override {}
    void SetProgress(int bar, unsigned position) override;
    void SetProgressText(int bar, const char* text) override;
    void RefreshProgressPage() override { ShowPendingPosition(); }
    void TurnToPage(int) override { ShowPendingPosition(); }
    void SetPageStatus(int, const char*) override {}
    void ErrorBox(const char* caption, const char* text) override;
    // Yes to the start question (the command line asked for the run), No to any other.
    bool QuestionBox(const char* caption, const char* text) override;
    void Alarm(int) override {}
    void RunEnded(RunOutcome outcome) override;
    void BeginWorkerThread() override {}
    void EndWorkerThread() override;

private:
    // The engine sets a position and then, when it has one, the text of the same update: the
    // position waits for that text, so the console shows one change, not two.
    void ShowPendingPosition();

    Console& console_;
    RunControl& control_;
    int pendingBar_ = -1;   // worker thread only
    unsigned pendingPosition_ = 0;
};
