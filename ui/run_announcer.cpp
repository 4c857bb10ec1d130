#include "ui/run_announcer.h"

#include <cstdio>
#include <cstring>

#include "jobs/job_engine.h"
#include "winlib/window.h"

RunAnnouncer::RunAnnouncer(DeckUi& ui, CWindow& window, const ProjectRecord& record)
    : ui_(ui), window_(window), record_(record)
{
}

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

void RunAnnouncer::RunEnded(RunOutcome outcome)
{
    outcome_ = outcome;
    ui_.RunEnded(outcome);
}

void RunAnnouncer::BeginWorkerThread()
{
    ui_.BeginWorkerThread();
    outcome_ = RunOutcome::kDone;
    std::snprintf(action_, sizeof action_, "%.*s", static_cast<int>(sizeof action_ - 1), record_.ActionText);
    if (shownPercent_.load() == -1)
        WinQueryWindowText(TitleWindow(), sizeof normalTitle_, normalTitle_);
}

void RunAnnouncer::EndWorkerThread()
{
    // Still with the worker's message queue: the windows may be addressed.
    if (shownPercent_.exchange(-1) != -1)
        WinSetWindowText(TitleWindow(), normalTitle_);
    if (WinQueryActiveWindow(HWND_DESKTOP) != TitleWindow()) {
        char text[kActionTextSize + 32];
        std::snprintf(text, sizeof text, "%s: %s", action_, RunOutcomeText(outcome_));
        WinNotify(normalTitle_[0] != '\0' ? normalTitle_ : kDeckCaption, text);
    }
    ui_.EndWorkerThread();
}
