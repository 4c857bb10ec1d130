#include "cli/console_reporter.h"

#include "cli/console.h"
#include "cli/run_control.h"

#include <cstring>
#include <string>

void ConsoleReporter::RunStarted(const char*) { console_.LogLine(""); }

void ConsoleReporter::Log(LogKind, const char* text)
{
    console_.LogLine(text);
    control_.NoteActivity();
}

void ConsoleReporter::Progress(Row row, unsigned percent, const char* text)
{
    console_.Progress(static_cast<int>(row), percent, text);
    control_.NoteActivity();
}

bool ConsoleReporter::Ask(Question question)
{
    if (question == Question::kStartRun)
        return true;
    console_.Message((std::string("answered No: ") + QuestionText(question)).c_str());
    return false;
}

void ConsoleReporter::Problem(const char* text)
{
    console_.Message(text);
    control_.NoteError();
}

void ConsoleReporter::RunEnded(RunOutcome outcome, const char*)
{
    control_.NoteOutcome(outcome);
    control_.NoteWorkerEnded();
}
