/*
 * Carries a run's events to the main window: percentages to its title and bars, lines to the log
 * page, questions and problems to message boxes. RunStarted resets what the last run left behind
 * and has to come first. RunEnded puts the title back, keeps a summary if the run failed and posts
 * a command to the window. OfferFailure takes that summary and shows it; the two share it under
 * offerMutex_.
 */
#include "ui/run_presenter.h"

#include <cstdio>

#include "ui/deck_window.h"
#include "ui/log_page.h"
#include "ui/main_window.h"
#include "jobs/action_table.h"
#include "ui/progress_page.h"
#include "winlib/application.h"
#include "platform/i18n/i18n.h"

namespace {

constexpr ULONG kAlarmNote = 1;  // CApplication::Alarm's note

}  // namespace

RunPresenter::RunPresenter(MainWindow& window) : window_(window) {}

RunPresenter::~RunPresenter() = default;

HWND RunPresenter::TitleWindow() const { return window_.Frame ? window_.Frame : window_.Window; }

void RunPresenter::ShowPercent(unsigned percent)
{
    // A percentage already in the title is skipped, so repeated reports do not set the window text
    // again.
    if (percent >= kKeepPercent || shownPercent_ == static_cast<int>(percent))
        return;
    shownPercent_ = static_cast<int>(percent);
    // The 16 bytes are for the prefix: "100% — " takes 9 in UTF-8. The closing null is already
    // counted in normalTitle_.
    char title[sizeof normalTitle_ + 16];
    std::snprintf(title, sizeof title, "%u%% \u2014 %s", percent, normalTitle_);
    WinSetWindowText(TitleWindow(), title);
}

void RunPresenter::RunStarted(const char* actionText)
{
    // From here on this thread may address the windows.
    workerQueue_ = std::make_unique<CMsgQueue>();
    failure_.Start();
    runActions_ = 0;
    // -1 means that the title shows no percentage. Read at another time, a title such as "40% —
    // name" would be saved as the normal one, and the next percentage would be put in front of it.
    if (shownPercent_ == -1)
        WinQueryWindowText(TitleWindow(), sizeof normalTitle_, normalTitle_);
    if (LogPage* log = window_.Log()) {
        log->AddLine("");  // the log file shows where a run begins
        log->ClearLines();
    }
    Progress(Row::kCreate, 0, "");
    Progress(Row::kBurn, 0, "");
    RowFailed(Row::kCreate, false);
    RowFailed(Row::kBurn, false);
    if (ProgressPage* progress = window_.Progress()) {
        progress->SetBarAborted(Row::kCreate, false);
        progress->SetBarAborted(Row::kBurn, false);
    }
    if (LogPage* log = window_.Log())
        log->ShowMadeButton(nullptr);
    window_.TurnToPage(kProgressPage);
    ShowPercent(0);
    for (int page = kTasksPage; page <= kLogPage; ++page)
        window_.SetPageStatus(page, _(actionText));
}

void RunPresenter::ActionsRunning(std::uint32_t actions)
{
    // Gathered over the whole run; RunEnded looks for kActionIso here to choose the text of its
    // button.
    runActions_ |= actions;
    if (ProgressPage* progress = window_.Progress())
        progress->Refresh();
}

void RunPresenter::Log(LogKind kind, const char* text)
{
    // Comes before the page is looked up, so the failure summary is kept even when there is no log
    // page.
    failure_.Line(kind, text);
    if (LogPage* log = window_.Log())
        log->AddLine(text, IsErrorLine(kind, text));
}

void RunPresenter::Progress(Row row, unsigned percent, const char* text)
{
    ProgressPage* progress = window_.Progress();
    if (!progress)
        return;
    progress->SetProgress(row, percent);
    progress->SetStatusText(row, text);
}

void RunPresenter::RowFailed(Row row, bool failed)
{
    if (ProgressPage* progress = window_.Progress())
        progress->SetBarFailed(row, failed);
}

void RunPresenter::RowAborted(Row row)
{
    if (ProgressPage* progress = window_.Progress())
        progress->SetBarAborted(row, true);
}

void RunPresenter::RunProgress(unsigned percent) { ShowPercent(percent); }

bool RunPresenter::Ask(Question question)
{
    CApplication* app = GetApp();
    // Only answer 2 is a yes; without an application object the answer is no.
    return app && app->QuestionBox(kDeckCaption, 2, 0, "%s", _(QuestionText(question))) == 2;
}

WaitAnswer RunPresenter::AskWaiting(const WaitQuestion& question)
{
    const char* const kButtons[] = {_("~Retry"), _("~Cancel")};
    const std::string text = WaitQuestionText(question, _(QuestionText(question.kind)));
    // A lambda without captures converts to a plain function pointer, so the question reaches it
    // through the user argument. If the question has no settled function, the poll keeps answering
    // FALSE.
    auto settled = [](void* user) -> BOOL {
        const WaitQuestion& asked = *static_cast<const WaitQuestion*>(user);
        return asked.settled && asked.settled() ? TRUE : FALSE;
    };
    const ULONG answer =
        WinMessageBoxButtonsUntil(window_.Window, text.c_str(), kDeckCaption, MB_WARNING | MB_MOVEABLE, kButtons, 2,
                                  settled, const_cast<WaitQuestion*>(&question), kWaitPollMs, MBID_BUTTON1);
    // A box that could not be shown is told apart from a user who cancels.
    if (answer == MBID_ERROR)
        return WaitAnswer::kNobodyToAsk;
    return answer == MBID_BUTTON1 ? WaitAnswer::kGoOn : WaitAnswer::kCancel;
}

void RunPresenter::Problem(const char* text)
{
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    if (CApplication* app = GetApp())
        app->ErrorBox(kDeckCaption, 0, "%s", text);
}

void RunPresenter::RunEnded(RunOutcome outcome, const char* status)
{
    {
        // The old offer is cleared whatever the outcome, so a run that succeeds leaves nothing to
        // offer. The status stands in when no line of the run gave a summary.
        std::lock_guard<std::mutex> lock(offerMutex_);
        offer_.clear();
        if (outcome == RunOutcome::kFailed)
            offer_ = failure_.Summary().empty() ? std::string(status) : failure_.Summary();
    }
    if (LogPage* log = window_.Log(); log && outcome == RunOutcome::kDone) {
        char made[kTargetSize];
        window_.Engine().MadeFolder(made, sizeof made);
        if (made[0] != '\0')
            log->ShowMadeButton((runActions_ & kActionIso) != 0 ? _("Show ISO") : _("Open folder"));
    }
    // Takes the run's action text off every page; after that the log page alone gets the outcome.
    for (int page = kTasksPage; page <= kLogPage; ++page)
        window_.SetPageStatus(page, "");
    window_.SetPageStatus(kLogPage, status);
    if (ProgressPage* progress = window_.Progress())
        progress->Refresh();
    window_.TurnToPage(kLogPage);
    if (CApplication* app = GetApp())
        app->Alarm(kAlarmNote);
    // Back at -1, the next RunStarted reads the window's title afresh.
    if (shownPercent_ != -1) {
        shownPercent_ = -1;
        WinSetWindowText(TitleWindow(), normalTitle_);
    }
    if (WinQueryActiveWindow(HWND_DESKTOP) != TitleWindow())
        WinNotify(normalTitle_[0] != '\0' ? normalTitle_ : kDeckCaption, status);
    // Released once the window calls above are done; what is left only counts the run and posts a
    // message.
    workerQueue_.reset();
    // Counted first: the posted command finds the run over.
    ended_.fetch_add(1);
    WinPostMsg(window_.Window, WM_COMMAND, MPFROMSHORT(MainWindow::kCmdRunEnded), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

void RunPresenter::OfferFailure()
{
    std::string summary;
    {
        std::lock_guard<std::mutex> lock(offerMutex_);
        // Swapping empties the offer, so each failure is offered once. The lock ends before the
        // message box opens; held longer, it would keep RunEnded waiting until the user answers.
        summary.swap(offer_);
    }
    if (summary.empty())
        return;
    const char* const kButtons[] = {_("Show in ~Log"), _("~Close")};
    std::string text = _("The run failed:\n") + summary;
    if (WinMessageBoxButtons(window_.Window, text.c_str(), kDeckCaption, MB_ERROR | MB_MOVEABLE, kButtons, 2) !=
        MBID_BUTTON1)
        return;
    window_.TurnToPage(kLogPage);
    if (LogPage* log = window_.Log())
        log->SelectFirstError();
}
