#include "cli/console_reporter.h"

#include "cli/console.h"
#include "cli/run_control.h"

#include <cstring>
#include <string>

constexpr unsigned kKeepRowPosition = 100;

void ConsoleReporter::AddLine(const char* text)
{
    ShowPendingPosition();
    console_.LogLine(text);
    control_.NoteActivity();
}

void ConsoleReporter::SetProgress(int bar, unsigned position)
{
    ShowPendingPosition();
    pendingBar_ = bar;
    pendingPosition_ = position;
}

void ConsoleReporter::SetProgressText(int bar, const char* text)
{
    unsigned position = kKeepRowPosition;
    if (pendingBar_ == bar) {
        position = pendingPosition_;
        pendingBar_ = -1;
    }
    ShowPendingPosition();
    console_.Progress(bar, position, text);
    control_.NoteActivity();
}

void ConsoleReporter::ShowPendingPosition()
{
    if (pendingBar_ < 0)
        return;
    int bar = pendingBar_;
    pendingBar_ = -1;
    console_.Progress(bar, pendingPosition_, nullptr);
    control_.NoteActivity();
}

void ConsoleReporter::ErrorBox(const char*, const char* text)
{
    ShowPendingPosition();
    console_.Message(text);
    control_.NoteError();
}

bool ConsoleReporter::QuestionBox(const char*, const char* text)
{
    if (std::strcmp(text, "Start selected action now ?") == 0)
        return true;
    console_.Message((std::string("answered No: ") + text).c_str());
    return false;
}

void ConsoleReporter::RunEnded(RunOutcome outcome)
{
    ShowPendingPosition();
    control_.NoteOutcome(outcome);
}

void ConsoleReporter::EndWorkerThread() { control_.NoteWorkerEnded(); }
