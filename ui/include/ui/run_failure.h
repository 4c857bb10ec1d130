// What went wrong in a run, in one line for the box a failed run ends with: the run's first
// error line, and when that says a tool failed, the tool's own last words before it
// ("ffmpeg failed: holiday.mp4: No such file or directory").
#pragma once

#include <string>

#include "jobs/job_events.h"

// Whether a log line is drawn as an error on the Log page (and kept by its "Errors only"
// filter): the engine's own error lines, and the tools' lines that say they report an error.
bool IsErrorLine(LogKind kind, const char* text);

class RunFailure {
public:
    void Start();
    // Every line the run logs, in order.
    void Line(LogKind kind, const char* text);
    // Empty while the run has logged no error line.
    const std::string& Summary() const { return summary_; }
    // The error line the summary was made from, as the log shows it.
    const std::string& ErrorLine() const { return errorLine_; }

private:
    std::string lastToolLine_;
    std::string summary_;
    std::string errorLine_;
    bool generic_ = false;  // the summary may still give way to the line that says more
};
