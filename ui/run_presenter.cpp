#include "ui/run_presenter.h"

#include <cstdio>

#include "ui/deck_window.h"
#include "ui/log_page.h"
#include "ui/main_window.h"
#include "ui/progress_page.h"
#include "winlib/application.h"

namespace {

constexpr ULONG kAlarmNote = 1;  // CApplication::Alarm's note

}  // namespace

RunPresenter::RunPresenter(MainWindow& window) : window_(window) {}

RunPresenter::~RunPresenter() = default;

HWND RunPresenter::TitleWindow() const { return window_.Frame ? window_.Frame : window_.Window; }

void RunPresenter::ShowPercent(unsigned percent)
{
    if (percent >= kKeepPercent || shownPercent_ == static_cast<int>(percent))
        return;
    shownPercent_ = static_cast<int>(percent);
    char title[sizeof normalTitle_ + 16];
    std::snprintf(title, sizeof title, "%u%% \u2014 %s", percent, normalTitle_);
    WinSetWindowText(TitleWindow(), title);
}

void RunPresenter::RunStarted(const char* actionText)
{
    // From here on this thread may address the windows.
    workerQueue_ = std::make_unique<CMsgQueue>();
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
    window_.TurnToPage(kProgressPage);
    for (int page = kTasksPage; page <= kLogPage; ++page)
        window_.SetPageStatus(page, actionText);
}

void RunPresenter::ActionsRunning(std::uint32_t)
{
    if (ProgressPage* progress = window_.Progress())
        progress->Refresh();
}

void RunPresenter::Log(LogKind, const char* text)
{
    if (LogPage* log = window_.Log())
        log->AddLine(text);
}

void RunPresenter::Progress(Row row, unsigned percent, const char* text)
{
    ProgressPage* progress = window_.Progress();
    if (!progress)
        return;
    progress->SetProgress(row, percent);
    ShowPercent(percent);
    progress->SetStatusText(row, text);
}

void RunPresenter::RowFailed(Row row, bool failed)
{
    if (ProgressPage* progress = window_.Progress())
        progress->SetBarFailed(row, failed);
}

bool RunPresenter::Ask(Question question)
{
    CApplication* app = GetApp();
    return app && app->QuestionBox(kDeckCaption, 2, 0, "%s", QuestionText(question)) == 2;
}

void RunPresenter::Problem(const char* text)
{
    if (CApplication* app = GetApp())
        app->ErrorBox(kDeckCaption, 0, "%s", text);
}

void RunPresenter::RunEnded(RunOutcome, const char* status)
{
    for (int page = kTasksPage; page <= kLogPage; ++page)
        window_.SetPageStatus(page, "");
    window_.SetPageStatus(kLogPage, status);
    if (ProgressPage* progress = window_.Progress())
        progress->Refresh();
    window_.TurnToPage(kLogPage);
    if (CApplication* app = GetApp())
        app->Alarm(kAlarmNote);
    if (shownPercent_ != -1) {
        shownPercent_ = -1;
        WinSetWindowText(TitleWindow(), normalTitle_);
    }
    if (WinQueryActiveWindow(HWND_DESKTOP) != TitleWindow())
        WinNotify(normalTitle_[0] != '\0' ? normalTitle_ : kDeckCaption, status);
    workerQueue_.reset();
    // Counted first: the posted command finds the run over.
    ended_.fetch_add(1);
    WinPostMsg(window_.Window, WM_COMMAND, MPFROMSHORT(MainWindow::kCmdRunEnded), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}
