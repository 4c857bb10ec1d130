#include "cli/console_reporter.h"

#include "cli/console.h"
#include "cli/run_control.h"
#include "platform/i18n/i18n.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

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
    // TRANSLATORS: the question the run asked.
    console_.Message(i18n::Format(_("answered No: %s"), _(QuestionText(question))).c_str());
    return false;
}

WaitAnswer ConsoleReporter::AskWaiting(const WaitQuestion& question)
{
    if (!waitsForUser_)
        return WaitAnswer::kNobodyToAsk;
    const std::string text = WaitQuestionText(question, _(QuestionText(question.kind)));
    // TRANSLATORS: %s is what the run waits for, as "Insert a writable DVD into D: (/dev/sr0)".
    console_.Message(i18n::Format(_("%s; waiting for it (Ctrl+C cancels)"), text.c_str()).c_str());
    // A signal is noticed within a tenth of a second, the question asked once a second.
    constexpr unsigned kNapMs = 100;
    control_.UserWait(true);
    WaitAnswer answer = WaitAnswer::kGoOn;
    for (unsigned napped = 0;; napped += kNapMs) {
        if (control_.AbortPending()) {
            answer = WaitAnswer::kCancel;
            break;
        }
        if (napped % kSettleMs == 0 && napped != 0 && question.settled && question.settled())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kNapMs));
    }
    control_.UserWait(false);
    return answer;
}

void ConsoleReporter::Problem(const char* text)
{
    console_.Message(text);
    control_.NoteError();
}

void ConsoleReporter::RunEnded(RunOutcome outcome, const char*)
{
    // The outcome is stored first, since NoteWorkerEnded lets the main thread go on to read it.
    control_.NoteOutcome(outcome);
    control_.NoteWorkerEnded();
}
