// The job engine's events for burndeck-cli: the one place that knows how the engine reports.
// Log lines and progress go to the console, problems become messages that fail the run, and
// the run's end reaches the run control.
#pragma once

#include "jobs/job_events.h"

class Console;
class RunControl;

class ConsoleReporter : public JobEvents {
public:
    ConsoleReporter(Console& console, RunControl& control) : console_(console), control_(control) {}

    // A blank line parts this run from the last one, on the console and in the log file.
    void RunStarted(const char* actionText) override;
    void ActionsRunning(std::uint32_t) override {}
    void Log(LogKind kind, const char* text) override;
    void Progress(Row row, unsigned percent, const char* text) override;
    void RowFailed(Row, bool) override {}
    // Yes to the start question (the command line asked for the run), No to any other.
    bool Ask(Question question) override;
    void Problem(const char* text) override;
    // The last event of a run: the waiting main thread may end the program.
    void RunEnded(RunOutcome outcome, const char* status) override;

private:
    Console& console_;
    RunControl& control_;
};
