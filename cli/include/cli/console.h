// What burndeck-cli shows while it runs: the log lines on standard output (and appended to
// BURNDECK.LOG), the two progress rows and the program's own messages on standard error.
//
// On a terminal the rows are one live line, redrawn in place: each row that has been used in
// this run as "Create [#####-----]  50% Scanning VTS 1:". Anywhere else each change of a row's
// percent or text is one plain line, "create: 50% Scanning VTS 1:". Any thread may call.
#pragma once

#include "jobs/log_file.h"

#include <cstdio>
#include <mutex>
#include <string>

constexpr char kCliName[] = "burndeck-cli";

// The percent a bar position (0 to 99, full at 99) stands for.
unsigned PercentOfPosition(unsigned position);

class Console {
public:
    // `live`: standard error is a terminal `width` columns wide; `sharedScreen`: standard output
    // shows on the same terminal, so the live line makes way for every log line.
    Console(std::FILE* out, std::FILE* err, bool live, bool sharedScreen, unsigned width);
    // Where the time of day of each log line comes from (for tests); null: the system clock.
    void SetClock(LogTimeOfDay (*clock)());

    // Appends the log lines to BURNDECK.LOG in `workPath` too; false when it cannot be opened,
    // with `refusal` saying so when the name holds something that is not a regular file.
    bool OpenLogFile(const char* workPath, std::string* refusal = nullptr);
    // One log line, control characters replaced by blanks, time-stamped as in the log file.
    void LogLine(const char* text);
    // Row 0 (creation) or 1 (burning): a position above 99 keeps the row's position, a null
    // text keeps its text.
    void Progress(int row, unsigned position, const char* text);
    // "burndeck-cli: TEXT" on standard error, the line ends of TEXT joined into one line.
    void Message(const char* text);
    // Ends the live line, so what follows starts on a line of its own.
    void Finish();

private:
    struct Row {
        unsigned position = 0;
        std::string text;
        bool used = false;
        unsigned shownPercent = 0;
        std::string shownText;
    };
    std::string LiveLine() const;
    void EraseLive();
    void DrawLive();

    std::mutex mutex_;
    std::FILE* out_;
    std::FILE* err_;
    bool live_;
    bool sharedScreen_;
    unsigned width_;
    LogTimeOfDay (*clock_)() = &LocalTimeOfDay;
    LogFile file_;
    Row rows_[2];
    bool liveShown_ = false;
    std::string text_;  // keeps its room from line to line
};
