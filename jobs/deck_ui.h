// What the job engine needs of the user interface. The main window implements it on the
// window system; the engine calls it from its worker thread (QuestionBox also from the
// user-interface thread) and relies on each call having taken effect when it returns.
#pragma once

constexpr char kDeckCaption[] = "BurnDeck";

enum DeckPage { kTasksPage = 0, kProgressPage = 1, kLogPage = 2 };
enum ProgressBar { kCreateBar = 0, kBurnBar = 1 };
constexpr int kAlarmNote = 1;

// How a run ended: aborted by the user (also when a step failed meanwhile), failed when any
// step failed or could not be done, else done.
enum class RunOutcome { kDone, kFailed, kAborted };

class DeckUi {
public:
    virtual ~DeckUi() = default;

    // Whether the page a reporting hook addresses exists yet; hooks do nothing before.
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
    // A run has ended, with RunningActions back to 0, before the notebook turns to the Log page.
    virtual void RunEnded(RunOutcome /*outcome*/) {}

    // Bracket the worker thread's life: in between it may address windows and show message
    // boxes, and it takes no part in a system shutdown.
    virtual void BeginWorkerThread() = 0;
    virtual void EndWorkerThread() = 0;
};
