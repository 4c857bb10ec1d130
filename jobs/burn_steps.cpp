// "Burn folder to DVD", the part both recorders share: the drive locked around the job, the
// image measured, and the writing step that streams the image from the image builder through
// a pipe into the recorder.
#include "jobs/burn_steps.h"

#include "devices/cdrom_drive.h"
#include "devices/disk_helpers.h"
#include "jobs/disc_fit.h"
#include "jobs/disc_wait.h"
#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/step_runner.h"
#include "jobs/trace.h"
#include "platform/i18n/i18n.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The decimal digits that begin the line (after blanks); 0 when there are none. A sign is not
// a number of blocks.
unsigned long long LeadingBlockCount(const char* line)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    if (*line < '0' || *line > '9')
        return 0;
    return std::strtoull(line, nullptr, 10);
}

class TrackSizeSink : public StepSink {
public:
    explicit TrackSizeSink(JobEngine& engine) : engine_(engine) {}
    void Line(const char* line) override
    {
        if (trackSize == 0)
            trackSize = LeadingBlockCount(line);
        if (line[0] != '\0')
            engine_.LogLine("DECK: Track size = %s blocks", line);
    }
    unsigned long long trackSize = 0;

private:
    JobEngine& engine_;
};

// Percentage and finishing time of an image builder progress line
// (" 45.67% done, estimate finish Tue Dec 22 12:34:56 2026").
void ShowImageProgress(JobEngine& engine, const char* line)
{
    unsigned percent = 0;
    std::sscanf(line, "%u", &percent);
    unsigned char clock[3] = {0, 0, 0};
    const char* p = line;
    for (;;) {
        p = std::strchr(p, ' ');
        if (p == nullptr)
            break;
        while (*p == ' ')
            ++p;
        unsigned h = 0, m = 0, s = 0;
        if (std::sscanf(p, "%2u:%2u:%2u", &h, &m, &s) == 3) {
            clock[0] = static_cast<unsigned char>(h);
            clock[1] = static_cast<unsigned char>(m);
            clock[2] = static_cast<unsigned char>(s);
            break;
        }
    }
    char text[64];
    // TRANSLATORS: the time the writer expects to finish, hours:minutes:seconds.
    std::snprintf(text, sizeof text, _("ETA  %u:%02u:%02u"), clock[0], clock[1], clock[2]);
    engine.SetBurnProgress(percent, text);
    TracePrintf("%s\n", line);
}

// What the recorder said of reading the disc back. A recorder that verifies prints, after its
// own prefix, "Verify: " and then "reading back N blocks from NODE", "P% read back",
// "disc verified, N blocks match (...)", "mismatch at block B of N" or "read error at block B
// of N: REASON"; one that does not know the request prints none of them.
struct VerifyState {
    bool asked = false;
    bool verified = false;
    bool failed = false;
    unsigned long long blocks = 0;
    unsigned long long badBlock = 0;
};

// Handles a recorder's verify line; false for any other line.
bool VerifyLine(JobEngine& engine, const char* line, VerifyState& state)
{
    const char* verify = std::strstr(line, "Verify: ");
    if (verify == nullptr)
        return false;
    const char* rest = verify + 8;
    unsigned percent = 0;
    char tail[16] = {};
    if (std::sscanf(rest, "%u%% read %15s", &percent, tail) == 2 && std::strcmp(tail, "back") == 0) {
        engine.SetBurnProgress(percent > 100 ? 100 : percent, _("Verifying ..."));
        TracePrintf("%s\n", line);
        return true;
    }
    unsigned long long number = 0;
    if (std::sscanf(rest, "reading back %llu blocks", &number) == 1) {
        engine.SetBurnProgress(0, _("Verifying ..."));
    } else if (std::sscanf(rest, "disc verified, %llu blocks", &number) == 1) {
        state.verified = true;
        state.blocks = number;
    } else if (std::sscanf(rest, "mismatch at block %llu", &number) == 1 ||
               std::sscanf(rest, "read error at block %llu", &number) == 1) {
        state.failed = true;
        state.badBlock = number;
    } else {
        return false;
    }
    engine.LogTool(line);
    return true;
}

// The job's own word on the read-back, once the recorder is done.
void EndVerify(JobEngine& engine, const VerifyState& state, bool burnFailed)
{
    if (state.failed) {
        engine.LogError("DECK: Disc verification failed, first bad block %llu !", state.badBlock);
    } else if (state.verified) {
        engine.LogLine("DECK: Disc verified: %llu blocks read back match what was sent", state.blocks);
    } else if (state.asked && !burnFailed) {
        engine.LogLine("DECK: The disc was not verified: the recorder does not read discs back");
    }
}

}  // namespace

RunOutcome BurnDVDFiles(JobEngine& engine, const char* target)
{
    return engine.Record().UseDVDDAO != 0 ? BurnDVDFilesRecord2(engine, target) : BurnDVDFilesRecord(engine, target);
}

int LockRecorderDrive(const ProjectRecord& record)
{
    int handle = record.DrvLetter[0] != '\0' ? LockDrive(record.DrvLetter[0]) : -1;
    TracePrintf("LOCKHANDLE: %08lx\n", static_cast<unsigned long>(static_cast<std::uint32_t>(handle)));
    return handle;
}

RunOutcome BurnAction::Run(JobEngine& engine, const char* target)
{
    const ProjectRecord& record = engine.Record();
    char ifo[kTargetSize + 32];
    int n = std::snprintf(ifo, sizeof ifo, "%s/VIDEO_TS/VIDEO_TS.IFO", target);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof ifo || !FileExists(ifo)) {
        engine.Problem("No DVD file structure on target path:\n%s", target);
        return RunOutcome::kFailed;
    }
    // What does not fit the disc is not burnt: the burn would fail at its end, or cut the disc short.
    if (!DiscStructureFits(engine, target, true)) {
        engine.EndRow(Row::kBurn, false, true);
        return RunOutcome::kFailed;
    }
    // The door stays free while the user puts a disc in.
    if (!WaitForDisc(engine)) {
        engine.EndRow(Row::kBurn, true, false);
        return RunOutcome::kAborted;
    }
    int handle = LockRecorderDrive(record);
    const RunOutcome outcome = Burn(engine, target);
    if (record.EjectDisc == 0)
        RedetermineMedia(handle);
    UnlockDrive(handle);
    return outcome;
}

std::string VolumeLabel(const char* projectName)
{
    constexpr std::size_t kMaxLabel = 32;
    std::string label;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(projectName);
         *p != '\0' && label.size() < kMaxLabel; ++p) {
        const unsigned char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            label += static_cast<char>(c);
        else if (c >= 'a' && c <= 'z')
            label += static_cast<char>(c - 'a' + 'A');
        else if ((c & 0xC0) != 0x80)  // a continuation byte belongs to the character before it
            label += '_';
    }
    return label;
}

ArgVector ImageBuilderArgs(const ProjectRecord& record)
{
    ArgVector args(record.Image);
    args.Add("-dvd-video").Add("-V").Add(VolumeLabel(record.FolderName));
    return args;
}

// Its block count is the first number the image builder prints.
unsigned long long MeasureTrack(JobEngine& engine, const char* target)
{
    engine.SetBurnProgress(0, _("Calculating size ..."));
    ArgVector args = ImageBuilderArgs(engine.Record());
    args.Add("-print-size").AddQuoted(target);
    TrackSizeSink sink(engine);
    RunStep(engine, {StepTool{std::move(args), ToolOutput::kMessages, ToolOutput::kNul}}, sink);
    if (sink.trackSize == 0)
        engine.LogError("DECK: Failed to determine track size !");
    engine.SetBurnProgress(0, "");
    return sink.trackSize;
}

void ImageBuilderLine(JobEngine& engine, const char* line)
{
    if (line[0] == '\0')
        return;
    if (std::strstr(line, "% done") != nullptr) {
        ShowImageProgress(engine, line);
        return;
    }
    if (std::strstr(line, "Path table size") != nullptr)
        engine.SetBurnProgress(99, _("Finalizing..."));
    engine.LogTool(line);
}

RunOutcome EndBurn(JobEngine& engine, const StepOutcome& writing)
{
    RunOutcome outcome = RunOutcome::kFailed;
    if (writing.ran)
        outcome = engine.EndRow(Row::kBurn, writing.Aborted(), writing.Failed());  // an abort wins over a failure
    else
        engine.SetBurnProgress(0, "");
    TracePrintf("BurnDVDFiles: %d\n", writing.ran ? 1 : 0);
    return outcome;
}

namespace {

// The writing step's message lines: the image builder's (and the first recorder's, on the same
// pipe), the second recorder's, and either recorder's read-back.
class WritingLines : public StepSink {
public:
    WritingLines(JobEngine& engine, bool secondRecorder, VerifyState& verify)
        : engine_(engine), secondRecorder_(secondRecorder), verify_(verify)
    {}
    void Line(const char* line) override
    {
        if (VerifyLine(engine_, line, verify_))
            return;
        if (!secondRecorder_ || line[0] == '\0' || std::strstr(line, "% done") != nullptr) {
            ImageBuilderLine(engine_, line);
            return;
        }
        if (std::strstr(line, "Info : Writing time") != nullptr)
            engine_.SetBurnProgress(99, _("Finalizing..."));
        if (std::strstr(line, "%)") == nullptr && std::strncmp(line, "Error : Sense", 13) != 0)
            engine_.LogTool(line);
    }

private:
    JobEngine& engine_;
    bool secondRecorder_;
    VerifyState& verify_;
};

}  // namespace

StepOutcome RunWriting(JobEngine& engine, ArgVector recorder, const char* ejectOption, int recorderMessages,
                       const char* target)
{
    const ProjectRecord& record = engine.Record();
    if (record.EjectDisc != 0)
        recorder.Add(ejectOption);
    recorder.Add("-");
    engine.SetBurnProgress(0, _("Buffering ..."));
    ArgVector image = ImageBuilderArgs(record);
    image.AddQuoted(target);
    // A real burn is read back when the settings ask for it; the recorder is told in its
    // environment, which a recorder that cannot verify ignores. The name is always set, so
    // that the user's own environment does not decide.
    VerifyState verify;
    verify.asked = record.VerifyDisc != 0 && record.DummyMode == 0;
    // The recorder reads the image; the image builder gets the higher raise and is the tool
    // Abort ends the step through.
    Step step{StepTool{std::move(image), ToolOutput::kParent, ToolOutput::kMessages, nullptr, 4}};
    step.reader = StepTool{std::move(recorder), recorderMessages == 1 ? ToolOutput::kMessages : ToolOutput::kParent,
                           recorderMessages == 2 ? ToolOutput::kMessages : ToolOutput::kParent,
                           verify.asked ? "BURNDECK_VERIFY=1" : "BURNDECK_VERIFY=0", 2};
    step.abortable = true;
    step.pipesFor = step.reader->args.At(0);
    WritingLines lines(engine, recorderMessages == 1, verify);
    StepOutcome outcome = RunStep(engine, step, lines);
    if (outcome.ran && !outcome.Aborted()) {
        EndVerify(engine, verify, outcome.Failed());
        if (verify.failed)  // also from a recorder whose exit does not say so
            outcome.Fail("the disc does not read back as it was written");
    }
    return outcome;
}
