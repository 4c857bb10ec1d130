// Tells the user how a run goes while the main window is out of view. It stands between the
// presenter of the engine's events and the main window, passes every call on unchanged, and
// watches them: the
// window title shows the percent of the step that reported last ("37% — BurnDeck") until the
// run ends, and a run that ends while the main window is not the active window is announced
// with a desktop notice saying how it ended.
#pragma once

#include <atomic>

#include "ui/run_window.h"
#include "jobs/job_engine.h"
#include "jobs/project_record.h"
#include "pm/pm.h"

class CWindow;

class RunAnnouncer : public RunWindow {
public:
    // `window` is the main window whose title shows the percent; `record` gives the action.
    RunAnnouncer(RunWindow& ui, CWindow& window, const ProjectRecord& record);

    bool HasLogPage() override { return ui_.HasLogPage(); }
    bool HasProgressPage() override { return ui_.HasProgressPage(); }
    void AddLine(const char* text) override { ui_.AddLine(text); }
    void ClearLines() override { ui_.ClearLines(); }
    void SetProgress(int bar, unsigned position) override;
    void SetProgressText(int bar, const char* text) override { ui_.SetProgressText(bar, text); }
    void SetProgressFailed(int bar, bool failed) override { ui_.SetProgressFailed(bar, failed); }
    void RefreshProgressPage() override { ui_.RefreshProgressPage(); }
    void TurnToPage(int page) override { ui_.TurnToPage(page); }
    void SetPageStatus(int page, const char* text) override { ui_.SetPageStatus(page, text); }
    void ErrorBox(const char* caption, const char* text) override { ui_.ErrorBox(caption, text); }
    bool QuestionBox(const char* caption, const char* text) override { return ui_.QuestionBox(caption, text); }
    void Alarm(int kind) override { ui_.Alarm(kind); }
    void RunEnded(RunOutcome outcome, const char* status) override;
    void BeginWorkerThread() override;
    void EndWorkerThread() override;

private:
    HWND TitleWindow() const;

    RunWindow& ui_;
    CWindow& window_;
    const ProjectRecord& record_;
    char normalTitle_[128] = {};
    std::atomic<int> shownPercent_{-1};  // -1: the normal title shows
    char status_[kRunStatusSize] = {};   // how the run ended, as the engine said
};
