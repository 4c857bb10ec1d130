#include "ui/run_announcer.h"

#include <cstdio>
#include <cstring>

#include "winlib/window.h"

namespace {

constexpr char kOwnPrefix[] = "DECK: ";
constexpr char kAbortLine[] = "DECK: Aborted by the user !";

// BurnDeck's own lines that end in "!" report what went wrong.
bool ReportsFailure(const char* line)
{
    std::size_t n = std::strlen(line);
    return std::strncmp(line, kOwnPrefix, sizeof kOwnPrefix - 1) == 0 && n > 0 && line[n - 1] == '!';
}

}  // namespace

void RunEndText(const char* action, RunOutcome outcome, char* text, std::size_t size)
{
    const char* how = outcome == RunOutcome::kAborted ? "aborted"
                      : outcome == RunOutcome::kFailed ? "failed, see Log"
                                                       : "done";
    std::snprintf(text, size, "%s: %s", action, how);
}

RunAnnouncer::RunAnnouncer(DeckUi& ui, CWindow& window, const ProjectRecord& record)
    : ui_(ui), window_(window), record_(record)
{
}

HWND RunAnnouncer::TitleWindow() const { return window_.Frame ? window_.Frame : window_.Window; }

RunOutcome RunAnnouncer::Outcome() const
{
    return aborted_.load() ? RunOutcome::kAborted : failed_.load() ? RunOutcome::kFailed : RunOutcome::kDone;
}

void RunAnnouncer::AddLine(const char* text)
{
    if (std::strcmp(text, kAbortLine) == 0)
        aborted_.store(true);
    else if (ReportsFailure(text))
        failed_.store(true);
    ui_.AddLine(text);
}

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

void RunAnnouncer::SetProgressText(int bar, const char* text)
{
    if (std::strcmp(text, "Aborted.") == 0)
        aborted_.store(true);
    else if (std::strcmp(text, "Failed.") == 0)
        failed_.store(true);
    ui_.SetProgressText(bar, text);
}

void RunAnnouncer::ErrorBox(const char* caption, const char* text)
{
    // During a run an error box tells of a step that could not be done.
    failed_.store(true);
    ui_.ErrorBox(caption, text);
}

void RunAnnouncer::BeginWorkerThread()
{
    ui_.BeginWorkerThread();
    failed_.store(false);
    aborted_.store(false);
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
        RunEndText(action_, Outcome(), text, sizeof text);
        WinNotify(normalTitle_[0] != '\0' ? normalTitle_ : kDeckCaption, text);
    }
    ui_.EndWorkerThread();
}
