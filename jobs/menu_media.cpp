#include "jobs/menu_media.h"
#include "jobs/error_text.h"

#include "jobs/step_runner.h"
#include "process/line_splitter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <charconv>
#include <cstring>
#include <utility>
#include <sys/stat.h>

namespace {

bool RegularFile(const char* path, std::string* error)
{
    struct stat info {};
    if (stat(path, &info) != 0) {
        *error = ErrorText(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = "it is not a file";
        return false;
    }
    return true;
}

// The prober's output: "codec_type=audio" for the first audio stream, "duration=<seconds>" of the
// file, each on a line of its own; errors on the others.
class DurationLines : public StepSink {
public:
    void Line(const char* line) override
    {
        if (std::strcmp(line, "codec_type=audio") == 0) {
            audio = true;
        } else if (std::strncmp(line, "duration=", 9) == 0) {
            // from_chars reads the prober's point whatever the program's locale (the window
            // system sets the user's, where a comma may be the decimal sign).
            const char* text = line + 9;
            const char* last = text + std::strlen(text);
            double value = 0;
            const auto [end, error] = std::from_chars(text, last, value);
            if (error == std::errc() && end == last && end != text && value > 0.0)
                seconds = value;
        } else if (line[0] != '\0' && errors.size() < 1000) {
            errors += (errors.empty() ? "" : " ") + std::string(line);
        }
    }
    bool audio = false;
    double seconds = 0.0;
    std::string errors;
};

}  // namespace

bool MenuBackgroundReadable(const ProjectRecord& record, std::string* error)
{
    return record.MenuBackground[0] == '\0' || RegularFile(record.MenuBackground, error);
}

bool MenuSeconds(const ProjectRecord& record, double* seconds, std::string* error)
{
    *seconds = kMinMenuSeconds;
    if (record.MenuMusic[0] == '\0')
        return true;
    if (!RegularFile(record.MenuMusic, error))
        return false;
    if (record.Probe[0] == '\0') {
        *seconds = kMaxMenuSeconds;  // unknown: as long as a page may play, the music looped
        return true;
    }
    ArgVector args(record.Probe);
    args.Add("-v")
        .Add("error")
        .Add("-select_streams")
        .Add("a:0")
        .Add("-show_entries")
        .Add("stream=codec_type:format=duration");
    args.Add("-of").Add("default=noprint_wrappers=1").AddQuoted(std::string("file:") + record.MenuMusic);
    DurationLines lines;
    const StepOutcome probed = RunLoneStep(WholeLinesStep(std::move(args)), lines);
    if (!probed.ran) {
        *error = probed.reason;
        return false;
    }
    if (!probed.Done() || !lines.audio || lines.seconds <= 0.0) {
        *error = !lines.errors.empty() ? lines.errors : !lines.audio ? "it holds no audio" : "its audio has no length";
        return false;
    }
    *seconds = std::clamp(lines.seconds, kMinMenuSeconds, kMaxMenuSeconds);
    return true;
}
