// The job engine's events for burndeck-cli: the one place that knows how the engine reports.
// Log lines and progress go to the console, problems become messages that fail the run, and
// the run's end reaches the run control.
#pragma once

#include "jobs/job_events.h"

class Console;
class RunControl;

class ConsoleReporter : public JobEvents {
public:
    // `waitsForUser`: a person at a terminal can answer a waiting question (standard input is one).
    ConsoleReporter(Console& console, RunControl& control, bool waitsForUser = false)
        : console_(console), control_(control), waitsForUser_(waitsForUser)
    {}

    // A blank line parts this run from the last one, on the console and in the log file.
    void RunStarted(const char* actionText) override;
    void ActionsRunning(std::uint32_t) override {}
    void Log(LogKind kind, const char* text) override;
    void Progress(Row row, unsigned percent, const char* text) override;
    void RowFailed(Row, bool) override {}
    // Yes to the start question (the command line asked for the run), No to any other.
    bool Ask(Question question) override;
    // With a person at the terminal: says what the run waits for and waits, asking `settled`
    // every kSettleMs, until it has settled (go on) or a signal stops the run (cancel). Without
    // one: nobody to ask, so a burn without a disc fails at once on the recorder's word.
    WaitAnswer AskWaiting(const WaitQuestion& question) override;
    static constexpr unsigned kSettleMs = 1000;
    void Problem(const char* text) override;
    // The last event of a run: the waiting main thread may end the program.
    void RunEnded(RunOutcome outcome, const char* status) override;

private:
    Console& console_;
    RunControl& control_;
    bool waitsForUser_;
};
