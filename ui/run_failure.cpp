#include "ui/run_failure.h"

#include <cstdio>
#include <cstring>

namespace {

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A tool's lines that report an error: dvdauthor's and spumux's "ERR:", the recorders' "Error :"
// and "FATAL", vobmend's "VOBMEND: ... !".
bool ToolErrorLine(const char* text)
{
    if (StartsWith(text, "ERR:") || StartsWith(text, "Error :") || StartsWith(text, "FATAL"))
        return true;
    const std::size_t length = std::strlen(text);
    return StartsWith(text, "VOBMEND: ") && length >= 2 && std::strcmp(text + length - 2, " !") == 0;
}

// "DECK: ffmpeg failed with exit code 1 !" and "DECK: ffmpeg ended by signal 9 !" name the tool.
std::string FailedTool(const char* text)
{
    char tool[256];
    int code = 0;
    if (std::sscanf(text, "DECK: %255s failed with exit code %d !", tool, &code) == 2 ||
        std::sscanf(text, "DECK: %255s ended by signal %d !", tool, &code) == 2)
        return tool;
    return {};
}

// The engine's line without its "DECK: " and the closing " !".
std::string Plain(const char* text)
{
    std::string line = StartsWith(text, "DECK: ") ? text + 6 : text;
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, " !") == 0)
        line.resize(line.size() - 2);
    return line;
}

}  // namespace

bool IsErrorLine(LogKind kind, const char* text)
{
    return kind == LogKind::kError || (kind == LogKind::kToolLine && text != nullptr && ToolErrorLine(text));
}

void RunFailure::Start()
{
    lastToolLine_.clear();
    summary_.clear();
    errorLine_.clear();
    generic_ = false;
}

void RunFailure::Line(LogKind kind, const char* text)
{
    if (text == nullptr || (!summary_.empty() && !generic_))
        return;
    if (kind == LogKind::kToolLine) {
        if (text[0] != '\0')
            lastToolLine_ = text;
        return;
    }
    if (kind != LogKind::kError)
        return;
    // The line that says a tool could not be started comes before the one naming it.
    generic_ = std::strcmp(text, "DECK: Failed to spawn child process !") == 0 && summary_.empty();
    errorLine_ = text;
    const std::string tool = FailedTool(text);
    if (!tool.empty() && !lastToolLine_.empty())
        summary_ = tool + " failed: " + lastToolLine_;
    else
        summary_ = Plain(text);
}
