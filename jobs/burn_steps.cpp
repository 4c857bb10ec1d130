// "Burn folder to DVD", the part both recorders share: the drive locked around the job, the
// image measured, and the writing step that streams the image from the image builder through
// a pipe into the recorder.
#include "jobs/burn_steps.h"

#include "devices/cdrom_drive.h"
#include "devices/disk_helpers.h"
#include "jobs/disc_fit.h"
#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    char text[32];
    std::snprintf(text, sizeof text, "ETA  %u:%02u:%02u", clock[0], clock[1], clock[2]);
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
        engine.SetBurnProgress(percent > 100 ? 100 : percent, "Verifying ...");
        TracePrintf("%s\n", line);
        return true;
    }
    unsigned long long number = 0;
    if (std::sscanf(rest, "reading back %llu blocks", &number) == 1) {
        engine.SetBurnProgress(0, "Verifying ...");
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
    engine.SetBurnProgress(0, "Calculating size ...");
    ArgVector args = ImageBuilderArgs(engine.Record());
    args.Add("-print-size").AddQuoted(target);
    TrackSizeSink sink(engine);
    RunToolStep(engine, args, Redirect::kPipe, Redirect::kNul, sink);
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
        engine.SetBurnProgress(99, "Finalizing...");
    engine.LogTool(line);
}

RunOutcome EndBurn(JobEngine& engine, RunOutcome outcome, JobTrace ran)
{
    if (ran == JobTrace::kToolsDidNotRun)
        engine.SetBurnProgress(0, "");
    TracePrintf("BurnDVDFiles: %d\n", static_cast<int>(ran));
    return outcome;
}

RunOutcome RunWriting(JobEngine& engine, ArgVector recorder, const char* ejectOption, int recorderMessages,
                      const char* target, JobTrace& ran)
{
    const ProjectRecord& record = engine.Record();
    ran = JobTrace::kToolsDidNotRun;
    if (record.EjectDisc != 0)
        recorder.Add(ejectOption);
    recorder.Add("-");
    using End = Pipeline::End;
    engine.SetBurnProgress(0, "Buffering ...");
    Pipeline step(engine.Tools(), kMessagePipeSize, kDataPipeSize);  // the recorder reads the image
    if (!step.Open()) {
        engine.ReportPipeFailure(recorder.At(0), step.Error());
        return RunOutcome::kFailed;
    }
    ArgVector image = ImageBuilderArgs(record);
    image.AddQuoted(target);
    const Pipeline::Ends recorderEnds = {End::kDataIn, recorderMessages == 1 ? End::kMessages : End::kParent,
                                         recorderMessages == 2 ? End::kMessages : End::kParent};
    // A real burn is read back when the settings ask for it; the recorder is told in its
    // environment, which a recorder that cannot verify ignores. The name is always set, so
    // that the user's own environment does not decide.
    VerifyState verify;
    verify.asked = record.VerifyDisc != 0 && record.DummyMode == 0;
    const char* notStarted = nullptr;
    if (!step.Start(recorder, recorderEnds, verify.asked ? "BURNDECK_VERIFY=1" : "BURNDECK_VERIFY=0"))
        notStarted = recorder.At(0);
    else if (!step.Start(image, {End::kNul, End::kDataOut, End::kMessages}))
        notStarted = record.Image;
    if (notStarted != nullptr) {
        engine.ReportSpawnFailure(notStarted, step.Error());
        step.EndStep();  // before the step's tools are reaped
        return RunOutcome::kFailed;
    }
    constexpr int kRecorder = 0;
    constexpr int kImage = 1;
    // The image builder gets the higher raise; without the right to raise, both run as they are.
    RaiseProcessPriority(step.Tool(kRecorder), 2);
    RaiseProcessPriority(step.Tool(kImage), 4);
    engine.RegisterChild(step.Tool(kImage));

    const bool secondRecorder = recorderMessages == 1;
    auto handle = [&](const char* line) {
        if (VerifyLine(engine, line, verify))
            return;
        if (!secondRecorder || line[0] == '\0' || std::strstr(line, "% done") != nullptr) {
            ImageBuilderLine(engine, line);
            return;
        }
        if (std::strstr(line, "Info : Writing time") != nullptr)
            engine.SetBurnProgress(99, "Finalizing...");
        if (std::strstr(line, "%)") == nullptr && std::strncmp(line, "Error : Sense", 13) != 0)
            engine.LogTool(line);
    };
    LineHandlerSink<decltype(handle)> sink(handle);
    LineSplitter splitter(sink, kToolLines);
    step.ReadMessages(splitter);
    bool aborted = !step.EndStep();
    // Abort ends both tools: neither is a failure then.
    bool failed = !ReportChildExit(engine, record.Image, step.Reap(kImage, aborted));
    failed = !ReportChildExit(engine, recorder.At(0), step.Reap(kRecorder, aborted)) || failed;
    if (!aborted) {
        EndVerify(engine, verify, failed);
        failed = failed || verify.failed;  // also from a recorder whose exit does not say so
    }
    ran = JobTrace::kToolsRan;
    return engine.EndRow(Row::kBurn, aborted, failed);  // an abort wins over a failure
}
