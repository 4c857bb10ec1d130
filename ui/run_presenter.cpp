/*
 * Turns the events of a run into calls on its window: log lines, bar positions and texts,
 * questions and message boxes. RunStarted begins with BeginWorkerThread and RunEnded finishes with
 * EndWorkerThread, so the other window calls of both fall between the two.
 */
#include "ui/run_presenter.h"

void RunPresenter::RunStarted(const char* actionText)
{
    window_.BeginWorkerThread();
    if (window_.HasLogPage()) {
        window_.AddLine("");  // the log file shows where a run begins
        window_.ClearLines();
    }
    // An empty text, unlike a null one, reaches the window and wipes what the last run left there.
    Progress(Row::kCreate, 0, "");
    Progress(Row::kBurn, 0, "");
    RowFailed(Row::kCreate, false);
    RowFailed(Row::kBurn, false);
    window_.TurnToPage(kProgressPage);
    for (int page = kTasksPage; page <= kLogPage; ++page)
        window_.SetPageStatus(page, actionText);
}

void RunPresenter::ActionsRunning(std::uint32_t) { window_.RefreshProgressPage(); }

void RunPresenter::Log(LogKind, const char* text)
{
    if (window_.HasLogPage())
        window_.AddLine(text);
}

void RunPresenter::Progress(Row row, unsigned percent, const char* text)
{
    if (!window_.HasProgressPage())
        return;
    const int bar = row == Row::kCreate ? kCreateBar : kBurnBar;
    window_.SetProgress(bar, percent);
    if (text != nullptr)
        window_.SetProgressText(bar, text);
}

void RunPresenter::RowFailed(Row row, bool failed)
{
    if (window_.HasProgressPage())
        window_.SetProgressFailed(row == Row::kCreate ? kCreateBar : kBurnBar, failed);
}

bool RunPresenter::Ask(const char* question) { return window_.QuestionBox(kDeckCaption, question); }

void RunPresenter::Problem(const char* text) { window_.ErrorBox(kDeckCaption, text); }

void RunPresenter::RunEnded(RunOutcome outcome, const char* status)
{
    // Removes the action text that RunStarted put on the same pages.
    for (int page = kTasksPage; page <= kLogPage; ++page)
        window_.SetPageStatus(page, "");
    window_.RunEnded(outcome, status);
    window_.RefreshProgressPage();
    window_.TurnToPage(kLogPage);
    window_.Alarm(kAlarmNote);
    window_.EndWorkerThread();
}
