// BURNDECK.LOG in the work path: one line per message, "%2u.%02u.%02u  %s\n" with the time of day
// the message was logged at. The window program's Log page and the command-line program both
// append to it through this writer, so the file reads the same whichever of them ran.
#pragma once

#include <cstdio>
#include <string>

// Hours, minutes and seconds of the local time of day.
struct LogTimeOfDay {
    unsigned hours;
    unsigned minutes;
    unsigned seconds;
};
LogTimeOfDay LocalTimeOfDay();

// Replaces every byte below 0x20 by a space, so a message stays on one line.
void CleanLogText(char* text);

// One line of the log file: hours space-padded, minutes and seconds zero-padded, two spaces,
// the message and a line end. The same format serves any stream that shows the log.
int WriteLogFileLine(std::FILE* file, unsigned hours, unsigned minutes, unsigned seconds, const char* text);

// The open log file, or none. One writer at a time: callers that log from several threads
// order their calls themselves.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens <workPath>/BURNDECK.LOG for appending (created when missing, existing lines kept).
    // It is appended to only as a file of its own: a link, even a dangling one, is refused, so
    // no line lands in (or creates) the file it points at. No work path, no log file. Anything
    // under the name that is not a regular file (a FIFO, a folder, a device) is refused without
    // waiting, and `refusal`, when given, says so; it is empty after any other outcome.
    bool Open(const char* workPath, std::string* refusal = nullptr);
    bool IsOpen() const { return file_ != nullptr; }
    void Close();
    // Writes one line of cleaned text and flushes it, so the file has it when the call returns.
    // Write errors are ignored.
    void Write(const LogTimeOfDay& time, const char* cleanText);

private:
    std::FILE* file_ = nullptr;
};
