// "Create file structure": every title set through the repair tool into the authoring tool,
// then the table of contents.
#include "jobs/author_log.h"
#include "jobs/job_engine.h"
#include "jobs/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// "-o "target" -t -c 0:00:00,0:10:00,...,6:30:00 -f -": a chapter every ten minutes.
ArgVector AuthorArguments(const char* author, const char* target)
{
    std::string chapters;
    // Gives 40 points, both ends included; minute 70, for example, becomes ",1:10:00".
    for (unsigned minutes = 0; minutes <= 390; minutes += 10) {
        char point[16];
        std::snprintf(point, sizeof point, "%s%u:%02u:00", minutes == 0 ? "" : ",", minutes / 60, minutes % 60);
        chapters += point;
    }
    ArgVector args(author);
    args.Add("-o").AddQuoted(target).Add("-t").Add("-c").Add(chapters).Add("-f").Add("-");
    return args;
}

// The authoring tool names the TV standard of what it read; the table-of-contents run needs
// it again, as VIDEO_FORMAT, unless the user's environment sets it.
void NoteVideoFormat(const char* line, char* videoFormat, std::size_t size)
{
    char standard[16];
    // The width of 15 leaves room for the terminator in standard. Lines that do not match, and
    // standards other than pal and ntsc, keep what was noted before.
    if (std::sscanf(line, "INFO: TV standard: %15s", standard) != 1)
        return;
    if (std::strcmp(standard, "pal") == 0)
        std::snprintf(videoFormat, size, "VIDEO_FORMAT=PAL");
    else if (std::strcmp(standard, "ntsc") == 0)
        std::snprintf(videoFormat, size, "VIDEO_FORMAT=NTSC");
}

// Receives the table-of-contents run's output: STAT lines go to the trace alone, other non-empty
// lines reach the log if the shared filter admits them.
class TocSink : public StepSink {
public:
    TocSink(JobEngine& engine, AuthorLogFilter& filter) : engine_(engine), filter_(filter) {}
    void Line(const char* line) override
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

// Returns 1 once the tools of at least one title set ran until their messages ended, even if they
// failed; success is recorded in createFailed_ instead. A title set that fails does not stop the
// ones after it, whereas Abort ends the loop and skips the table of contents.
int JobEngine::CreateDVDFiles(const char* target)
{
    int result = 0;
    unsigned vts = 0;
    bool aborted = false;
    bool failed = false;
    // Lives outside the loop because the table-of-contents run needs it afterwards; the last
    // standard recognised in any title set wins.
    char videoFormat[32] = "";
    AuthorLogFilter authorLog;

    for (std::uint32_t i = 0; i < record_.TitleCount && i < kMaxTitleSets && !aborted; ++i) {
        SetCreateProgress(0, "Starting ...");
        using End = Pipeline::End;
        Pipeline step(tools_, kMessagePipeSize, kDataPipeSize);  // the authoring tool reads what vobmend writes
        if (!step.Open())
            continue;
        ArgVector repair(record_.Prepare);
        repair.AddQuoted(record_.TitlePath[i]);
        const char* notStarted = nullptr;
        if (!step.Start(AuthorArguments(record_.Author, target), {End::kDataIn, End::kParent, End::kMessages}))
            notStarted = record_.Author;
        else if (!step.Start(repair, {End::kNul, End::kDataOut, End::kMessages}))
            notStarted = record_.Prepare;
        if (notStarted != nullptr) {
            ReportSpawnFailure(notStarted);
            step.EndStep();  // before the step's tools are reaped
            failed = true;
            continue;
        }
        // These indices follow the order of the Start calls above, so swapping those calls means
        // swapping the numbers too.
        constexpr int kAuthor = 0;
        constexpr int kRepair = 1;
        RegisterChild(step.Tool(kRepair));

        // Sorts each message line: STAT lines are traced and move the progress row, the others may
        // carry the TV standard and go through the log filter.
        auto handle = [&](const char* line) {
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
            // Starred conversions are not counted, so a result of 1 means the percentage was read:
            // "STAT: fixing VOBU at 512MB (1200/4000, 30" gives 30.
            if (std::sscanf(line, "STAT: fixing VOBU at %*uMB (%*u/%*u, %u", &value) == 1) {
                std::snprintf(text, sizeof text, "Fixing VTS %u:", vts);
                SetCreateProgress(value, text);
            } else if (std::sscanf(line, "STAT: VOBU %*u at %u", &value) == 1) {
                std::uint32_t size = record_.TitleSizeMB[i];
                // The position in MB as a share of the title's size: 350 of 1400 gives 25. An
                // unknown size of 0 shows 0 rather than dividing by it.
                SetCreateProgress(size != 0 ? value * 100u / size : 0, nullptr);
            } else if (std::sscanf(line, "STAT: Picking VTS %u", &value) == 1) {
                // Kept across lines because the fixing messages are shown with this number but it
                // is not read from them.
                vts = value;
                std::snprintf(text, sizeof text, "Scanning VTS %u:", vts);
                SetCreateProgress(0, text);
            }
        };
        LineHandlerSink<decltype(handle)> sink(handle);
        LineSplitter splitter(sink, kToolLines);
        step.ReadMessages(splitter);
        authorLog.EndTitleSet(*this);
        result = 1;
        aborted = !step.EndStep();
        // Abort ends both tools: neither is a failure then.
        bool titleSetOk = ReportChildExit(*this, record_.Prepare, step.Reap(kRepair, aborted));
        // The call stands left of && so that the authoring tool is reaped and reported even when
        // the repair tool failed.
        titleSetOk = ReportChildExit(*this, record_.Author, step.Reap(kAuthor, aborted)) && titleSetOk;
        // A failed title set leaves the bar where it stopped.
        if (titleSetOk || aborted)
            SetCreateProgress(99, nullptr);
        failed = failed || !titleSetOk;
    }

    // Also covers a project without titles, where the loop body never runs.
    if (!aborted && result == 0)
        failed = true;  // no title set was authored: there is nothing to index
    SetCreateProgress(failed ? kKeepPosition : 99, "Creating TOC ...");
    // One title set that ran is enough, so the table of contents is attempted even after another
    // failed.
    if (!aborted && result == 1) {
        ArgVector tocArgs(record_.Author);
        tocArgs.Add("-o").AddQuoted(target).Add("-T");
        bool userSetsFormat = std::getenv("VIDEO_FORMAT") != nullptr;
        // A VIDEO_FORMAT the user set to an empty text still counts as set, as getenv returns null
        // only for a missing variable.
        const char* env = (!userSetsFormat && videoFormat[0] != '\0') ? videoFormat : nullptr;
        TocSink sink(*this, authorLog);
        StepResult toc = RunToolStep(*this, tocArgs, Redirect::kUnchanged, Redirect::kPipe, sink, env);
        authorLog.EndTitleSet(*this);
        failed = failed || toc == kStepNoSpawn || toc == kStepFailed;
    }
    // Abort takes precedence: a title set that failed before it does not mark the creation as
    // failed.
    createFailed_ = failed && !aborted;
    EndBar(kCreateBar, aborted, failed);
    TracePrintf("CreateDVDFiles: %d\n", result);
    return result;
}
