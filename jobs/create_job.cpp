// "Create file structure": every title set through the repair tool into the authoring tool,
// then the table of contents.
#include "jobs/author_log.h"
#include "jobs/child_process.h"
#include "jobs/job_engine.h"
#include "jobs/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kAuthorArgsSize = 2048;

// "-o "target" -t -c 0:00:00,0:10:00,...,6:30:00 -f -": a chapter every ten minutes.
bool BuildAuthorArguments(const char* quotedTarget, char* out, std::size_t size)
{
    int n = std::snprintf(out, size, "-o \"%s\" -t", quotedTarget);
    if (n < 0 || static_cast<std::size_t>(n) >= size)
        return false;
    std::size_t used = static_cast<std::size_t>(n);
    for (unsigned minutes = 0; minutes <= 390; minutes += 10) {
        n = std::snprintf(out + used, size - used, "%s%u:%02u:00", minutes == 0 ? " -c " : ",",
                          minutes / 60, minutes % 60);
        if (n < 0 || static_cast<std::size_t>(n) >= size - used)
            return false;
        used += static_cast<std::size_t>(n);
    }
    n = std::snprintf(out + used, size - used, " -f -");
    return n > 0 && static_cast<std::size_t>(n) < size - used;
}

// The authoring tool names the TV standard of what it read; the table-of-contents run needs
// it again, as VIDEO_FORMAT, unless the user's environment sets it.
void NoteVideoFormat(const char* line, char* videoFormat, std::size_t size)
{
    char standard[16];
    if (std::sscanf(line, "INFO: TV standard: %15s", standard) != 1)
        return;
    if (std::strcmp(standard, "pal") == 0)
        std::snprintf(videoFormat, size, "VIDEO_FORMAT=PAL");
    else if (std::strcmp(standard, "ntsc") == 0)
        std::snprintf(videoFormat, size, "VIDEO_FORMAT=NTSC");
}

class TocSink : public LineSink {
public:
    TocSink(JobEngine& engine, AuthorLogFilter& filter) : engine_(engine), filter_(filter) {}
    void Line(char* line) override
    {
        if (std::strncmp(line, "STAT:", 5) == 0)
            TracePrintf("%s\n", line);
        else if (line[0] != '\0' && filter_.Admit(line))
            engine_.LogLine("%s", line);
    }

private:
    JobEngine& engine_;
    AuthorLogFilter& filter_;
};


}  // namespace

int JobEngine::CreateDVDFiles(const char* target)
{
    int result = 0;
    unsigned vts = 0;
    bool aborted = false;
    bool failed = false;
    char videoFormat[32] = "";
    AuthorLogFilter authorLog;
    char quotedTarget[kQuotedPathSize];
    if (!EscapeQuoted(target, quotedTarget, sizeof quotedTarget))
        quotedTarget[0] = '\0';

    for (std::uint32_t i = 0; i < record_.TitleCount && i < kMaxTitleSets && !aborted; ++i) {
        SetCreateProgress(0, "Starting ...");
        PipelineStep step;  // the authoring tool consumes what vobmend produces
        if (!CreatePipe(&step.dataRead, &step.dataWrite, kDataPipeSize) ||
            !CreatePipe(&step.messageRead, &step.messageWrite, kMessagePipeSize))
            continue;
        MakeNonInheritable(step.dataRead);
        MakeNonInheritable(step.dataWrite);
        MakeNonInheritable(step.messageRead);
        MakeNonInheritable(step.messageWrite);
        step.nul = OpenNulDevice();

        char quotedTitle[kQuotedPathSize];
        char repairArgs[kQuotedPathSize + 2];
        char authorArgs[kAuthorArgsSize];
        bool built = EscapeQuoted(record_.TitlePath[i], quotedTitle, sizeof quotedTitle) &&
                     BuildAuthorArguments(quotedTarget, authorArgs, sizeof authorArgs);
        std::snprintf(repairArgs, sizeof repairArgs, "\"%s\"", built ? quotedTitle : "");

        bool started = false;
        const char* notStarted = nullptr;   // none when the arguments could not be built
        if (built &&
            !StartStepTool(record_.Author, authorArgs, step.dataRead, kNoHandle, step.messageWrite, &step.consumer))
            notStarted = record_.Author;
        else if (built && !StartStepTool(record_.Prepare, repairArgs, step.nul, step.dataWrite, step.messageWrite,
                                         &step.producer))
            notStarted = record_.Prepare;
        else
            started = built;
        if (!started) {
            ReportSpawnFailure(notStarted);
            EndStep();   // before the step's tools are reaped
            failed = true;
            continue;
        }
        CloseHandle(step.dataRead);
        CloseHandle(step.dataWrite);
        CloseHandle(step.messageWrite);
        CloseHandle(step.nul);
        RegisterChild(step.producer);

        auto handle = [&](char* line) {
            if (line[0] == '\0')
                return;
            if (std::strncmp(line, "STAT:", 5) != 0) {
                NoteVideoFormat(line, videoFormat, sizeof videoFormat);
                if (std::strstr(line, "VOBMEND ") == nullptr && authorLog.Admit(line))
                    LogLine("%s", line);
                return;
            }
            TracePrintf("%s\n", line);
            unsigned value = 0;
            char text[32];
            if (std::sscanf(line, "STAT: fixing VOBU at %*uMB (%*u/%*u, %u", &value) == 1) {
                std::snprintf(text, sizeof text, "Fixing VTS %u:", vts);
                SetCreateProgress(value, text);
            } else if (std::sscanf(line, "STAT: VOBU %*u at %u", &value) == 1) {
                std::uint32_t size = record_.TitleSizeMB[i];
                SetCreateProgress(size != 0 ? value * 100u / size : 0, nullptr);
            } else if (std::sscanf(line, "STAT: Picking VTS %u", &value) == 1) {
                vts = value;
                std::snprintf(text, sizeof text, "Scanning VTS %u:", vts);
                SetCreateProgress(0, text);
            }
        };
        LineHandlerSink<decltype(handle)> sink(handle);
        const pid_t tools[] = {step.producer, step.consumer};
        ReadStepLines(step.messageRead, tools, 2, sink);
        CloseHandle(step.messageRead);
        authorLog.EndTitleSet(*this);
        result = 1;
        aborted = !EndStep();
        // Abort ends both tools: neither is a failure then.
        bool titleSetOk = ReportChildExit(*this, record_.Prepare, step.producer, aborted);
        titleSetOk = ReportChildExit(*this, record_.Author, step.consumer, aborted) && titleSetOk;
        // A failed title set leaves the bar where it stopped.
        if (titleSetOk || aborted)
            SetCreateProgress(99, nullptr);
        failed = failed || !titleSetOk;
        step.producer = -1;
        step.consumer = -1;
    }

    if (!aborted && result == 0)
        failed = true;  // no title set was authored: there is nothing to index
    SetCreateProgress(failed ? kKeepPosition : 99, "Creating TOC ...");
    if (!aborted && result == 1) {
        char tocArgs[kQuotedPathSize + 16];
        std::snprintf(tocArgs, sizeof tocArgs, "-o \"%s\" -T", quotedTarget);
        bool userSetsFormat = std::getenv("VIDEO_FORMAT") != nullptr;
        const char* env = (!userSetsFormat && videoFormat[0] != '\0') ? videoFormat : nullptr;
        TocSink sink(*this, authorLog);
        StepResult toc = RunToolStep(*this, record_.Author, tocArgs, Redirect::kUnchanged, Redirect::kPipe, sink, env);
        authorLog.EndTitleSet(*this);
        failed = failed || toc == kStepNoSpawn || toc == kStepFailed;
    }
    createFailed_ = failed && !aborted;
    EndBar(kCreateBar, aborted, failed);
    TracePrintf("CreateDVDFiles: %d\n", result);
    return result;
}
