// The window operations a run is shown with: the main window implements them on the window
// system, and RunPresenter calls them as the job engine's events arrive, on the engine's
// worker thread (QuestionBox also on the user-interface thread). Each call has taken effect
// when it returns.
#pragma once

#include "jobs/job_events.h"

constexpr char kDeckCaption[] = "BurnDeck";

enum DeckPage { kTasksPage = 0, kProgressPage = 1, kLogPage = 2 };
enum ProgressBar { kCreateBar = 0, kBurnBar = 1 };
constexpr int kAlarmNote = 1;

class RunWindow {
public:
    virtual ~RunWindow() = default;

    // Whether a page exists yet; nothing is shown on it before.
    virtual bool HasLogPage() = 0;
    virtual bool HasProgressPage() = 0;

    // Log page: one line (at most 3071 characters) stamped with the time of day and appended to
    // the log file before the call returns; the list shows it soon after, in order, without the
    // caller waiting for the window. The buffer may be reused after the call. ClearLines empties
    // the list only, after the lines added before it.
    virtual void AddLine(const char* text) = 0;
    virtual void ClearLines() = 0;

    // Progress page: bar 0 (creation) or 1 (burning) at 0..99; above 99 leaves the bar as it
    // was. The status text beside a bar stays until replaced.
    virtual void SetProgress(int bar, unsigned position) = 0;
    virtual void SetProgressText(int bar, const char* text) = 0;
    // Draws the bar in the failure colour (failed) or as usual; its position stays.
    virtual void SetProgressFailed(int /*bar*/, bool /*failed*/) {}
    // Start enabled exactly when CanStart holds, Abort exactly while an action runs.
    virtual void RefreshProgressPage() = 0;

    virtual void TurnToPage(int page) = 0;
    virtual void SetPageStatus(int page, const char* text) = 0;

    // Modal boxes; they return when the user has closed them. QuestionBox offers Yes, No
    // and Cancel with No preselected and tells whether the answer was Yes.
    virtual void ErrorBox(const char* caption, const char* text) = 0;
    virtual bool QuestionBox(const char* caption, const char* text) = 0;
    virtual void Alarm(int kind) = 0;
    // A run has ended, with RunningActions back to 0, before the notebook turns to the Log page;
    // `status` tells how ("<action text>: done").
    virtual void RunEnded(RunOutcome /*outcome*/, const char* /*status*/) {}

    // Bracket a run on the worker thread: in between it may address windows and show message
    // boxes, and it takes no part in a system shutdown.
    virtual void BeginWorkerThread() = 0;
    virtual void EndWorkerThread() = 0;
};
