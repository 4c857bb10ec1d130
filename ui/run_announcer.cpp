/*
 * Passes a run's progress, start and end on to its window, and adds a percentage to the window
 * title and a notification at the end. BeginWorkerThread saves the plain title, SetProgress
 * replaces it and EndWorkerThread restores it; shownPercent_ is -1 while no percentage is shown.
 */
#include "ui/run_announcer.h"

#include <cstdio>
#include <cstring>

#include "jobs/job_engine.h"
#include "winlib/window.h"

RunAnnouncer::RunAnnouncer(RunWindow& ui, CWindow& window, const ProjectRecord& record)
    : ui_(ui), window_(window), record_(record)
{}

HWND RunAnnouncer::TitleWindow() const { return window_.Frame ? window_.Frame : window_.Window; }

void RunAnnouncer::SetProgress(int bar, unsigned position)
{
    ui_.SetProgress(bar, position);
    // The bars refuse positions above 99, and so does the title.
    if (position > 99 || shownPercent_.exchange(static_cast<int>(position)) == static_cast<int>(position))
        return;
    char title[sizeof normalTitle_ + 16];
    std::snprintf(title, sizeof title, "%u%% \u2014 %s", position, normalTitle_);
    WinSetWindowText(TitleWindow(), title);
}

void RunAnnouncer::RunEnded(RunOutcome outcome, const char* status)
{
    std::snprintf(status_, sizeof status_, "%s", status);
    ui_.RunEnded(outcome, status);
}

void RunAnnouncer::BeginWorkerThread()
{
    ui_.BeginWorkerThread();
    std::snprintf(status_, sizeof status_, "%s: %s", record_.ActionText, RunOutcomeText(RunOutcome::kDone));
    // Saving a title that already carries a percentage would make EndWorkerThread restore that
    // one.
    if (shownPercent_.load() == -1)
        WinQueryWindowText(TitleWindow(), sizeof normalTitle_, normalTitle_);
}

void RunAnnouncer::EndWorkerThread()
{
    // Still with the worker's message queue: the windows may be addressed.
    if (shownPercent_.exchange(-1) != -1)
        WinSetWindowText(TitleWindow(), normalTitle_);
    // Notifies only when another window is active, with the text from RunEnded or else the one set
    // at the start.
    if (WinQueryActiveWindow(HWND_DESKTOP) != TitleWindow()) {
        WinNotify(normalTitle_[0] != '\0' ? normalTitle_ : kDeckCaption, status_);
    }
    ui_.EndWorkerThread();
}
