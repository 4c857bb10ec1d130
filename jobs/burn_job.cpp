// "Burn folder to DVD" with either recorder: check the drive, measure the image, then stream
// the image from the image builder through a pipe into the recorder.
#include "jobs/child_process.h"
#include "jobs/job_engine.h"
#include "jobs/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kArgsSize = 2 * kPathSize + 64;

class DriveCheckSink : public LineSink {
public:
    void Line(char* line) override
    {
        unsigned value = 0;
        if (std::sscanf(line, "identify_dvd: is_dvd: %u", &value) == 1)
            isDvd = static_cast<int>(value);
    }
    int isDvd = -1;
};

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

class TrackSizeSink : public LineSink {
public:
    explicit TrackSizeSink(JobEngine& engine) : engine_(engine) {}
    void Line(char* line) override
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

class Recorder2CheckSink : public LineSink {
public:
    explicit Recorder2CheckSink(JobEngine& engine) : engine_(engine) {}
    void Started() override { writeError = 0; }
    void Line(char* line) override
    {
        unsigned long long number = 0;
        int error = 0;
        if (std::sscanf(line, "Info : Disk capacity: %llu", &number) == 1)
            capacity = number;
        if (std::sscanf(line, "Info : Media size %llu", &number) == 1)
            mediumSize = number;
        if (std::sscanf(line, "Info : Free space %llu", &number) == 1)
            mediumSize = number;
        if (std::sscanf(line, "Error : Cant write to installed media : %d", &error) == 1)
            writeError = error;
        if (line[0] != '\0' && std::strncmp(line, "Error : Sense", 13) != 0)
            engine_.LogLine("%s", line);
    }
    unsigned long long capacity = 0;
    unsigned long long mediumSize = 0;
    int writeError = -1;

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

}  // namespace

int JobEngine::BurnDVDFiles(const char* target)
{
    char quotedTarget[kQuotedPathSize];
    if (!EscapeQuoted(target, quotedTarget, sizeof quotedTarget))
        quotedTarget[0] = '\0';
    return record_.UseDVDDAO != 0 ? BurnDVDFilesRecord2(quotedTarget) : BurnDVDFilesRecord(quotedTarget);
}

namespace {


// Measures the image: its block count is the first number the image builder prints.
unsigned long long MeasureTrack(JobEngine& engine, const char* quotedTarget)
{
    engine.SetBurnProgress(0, "Calculating size ...");
    char args[kArgsSize];
    std::snprintf(args, sizeof args, "-dvd-video -print-size \"%s\"", quotedTarget);
    TrackSizeSink sink(engine);
    RunToolStep(engine, engine.Record().Image, args, Redirect::kPipe, Redirect::kNul, sink);
    if (sink.trackSize == 0)
        engine.LogLine("DECK: Failed to determine track size !");
    engine.SetBurnProgress(0, "");
    return sink.trackSize;
}

}  // namespace

int JobEngine::BurnDVDFilesRecord(const char* quotedTarget)
{
    int result = 0;

    SetBurnProgress(0, "Checking drive ...");
    char args[kArgsSize];
    std::snprintf(args, sizeof args, "%s -checkdrive", record_.RecordParams);
    DriveCheckSink check;
    RunToolStep(*this, record_.Record, args, Redirect::kNul, Redirect::kPipe, check);
    SetBurnProgress(0, "");
    unsigned long long trackSize = 0;
    if (check.isDvd == -1)
        LogLine("DECK: No writable DVD in drive !");
    else
        trackSize = MeasureTrack(*this, quotedTarget);

    if (trackSize != 0) {
        char recorderArgs[kArgsSize];
        std::snprintf(recorderArgs, sizeof recorderArgs, "%s fs=%um tsize=%llus -dao %s-",
                      record_.RecordParams, record_.BufferSize, trackSize,
                      record_.EjectDisc != 0 ? "-eject " : "");
        result = RunWriting(record_.Record, recorderArgs, 2, quotedTarget);
    }
    if (result == 0)
        SetBurnProgress(0, "");
    TracePrintf("BurnDVDFiles: %d\n", result);
    return result;
}

int JobEngine::BurnDVDFilesRecord2(const char* quotedTarget)
{
    int result = 0;

    SetBurnProgress(0, "Checking drive ...");
    char args[kArgsSize];
    std::snprintf(args, sizeof args, "%s", record_.RecordParams);
    Recorder2CheckSink check(*this);
    RunToolStep(*this, record_.Record2, args, Redirect::kPipe, Redirect::kNul, check);
    if (check.writeError != 0)
        LogLine("DECK: No writable DVD in drive (%d) !", check.writeError);
    SetBurnProgress(0, "");

    unsigned long long trackSize = 0;
    if (check.writeError == 0)
        trackSize = MeasureTrack(*this, quotedTarget);
    if (check.capacity > 1)
        LogLine("DECK: Media not blank !");
    if (trackSize > check.mediumSize) {
        LogLine("DECK: Data size too large for this media !!!");
        trackSize = 0;
    }

    if (check.writeError == 0 && trackSize != 0) {
        char recorderArgs[kArgsSize];
        std::snprintf(recorderArgs, sizeof recorderArgs, "%s -b %u -S %llus %s-", record_.RecordParams,
                      4 * record_.BufferSize, trackSize, record_.EjectDisc != 0 ? "-e " : "");
        result = RunWriting(record_.Record2, recorderArgs, 1, quotedTarget);
    }
    if (result == 0)
        SetBurnProgress(0, "");
    TracePrintf("BurnDVDFiles: %d\n", result);
    return result;
}

// The image builder streams into the recorder; the recorder's messages come on handle
// `recorderMessages` (1 or 2), the image builder's on its standard error.
int JobEngine::RunWriting(const char* recorder, const char* recorderArgs, int recorderMessages,
                          const char* quotedTarget)
{
    SetBurnProgress(0, "Buffering ...");
    PipelineStep step;  // the recorder consumes the image
    if (!CreatePipe(&step.dataRead, &step.dataWrite, kDataPipeSize) ||
        !CreatePipe(&step.messageRead, &step.messageWrite, kMessagePipeSize))
        return 0;
    MakeNonInheritable(step.dataRead);
    MakeNonInheritable(step.dataWrite);
    MakeNonInheritable(step.messageRead);
    MakeNonInheritable(step.messageWrite);
    step.nul = OpenNulDevice();

    char imageArgs[kArgsSize];
    std::snprintf(imageArgs, sizeof imageArgs, "-dvd-video \"%s\"", quotedTarget);
    int recorderOut = recorderMessages == 1 ? step.messageWrite : kNoHandle;
    int recorderErr = recorderMessages == 2 ? step.messageWrite : kNoHandle;
    const char* notStarted = nullptr;
    if (!StartStepTool(recorder, recorderArgs, step.dataRead, recorderOut, recorderErr, &step.consumer))
        notStarted = recorder;
    else if (!StartStepTool(record_.Image, imageArgs, step.nul, step.dataWrite, step.messageWrite, &step.producer))
        notStarted = record_.Image;
    if (notStarted != nullptr) {
        ReportSpawnFailure(notStarted);
        EndStep();   // before the step's tools are reaped
        return 0;
    }
    // The image builder gets the higher raise; without the right to raise, both run as they are.
    RaiseProcessPriority(step.consumer, 2);
    RaiseProcessPriority(step.producer, 4);
    CloseHandle(step.dataRead);
    CloseHandle(step.dataWrite);
    CloseHandle(step.messageWrite);
    CloseHandle(step.nul);
    RegisterChild(step.producer);

    const bool secondRecorder = recorderMessages == 1;
    auto handle = [&](char* line) {
        if (line[0] == '\0')
            return;
        if (std::strstr(line, "% done") != nullptr) {
            ShowImageProgress(*this, line);
            return;
        }
        if (!secondRecorder) {
            if (std::strstr(line, "Path table size") != nullptr)
                SetBurnProgress(99, "Finalizing...");
            LogLine("%s", line);
            return;
        }
        if (std::strstr(line, "Info : Writing time") != nullptr)
            SetBurnProgress(99, "Finalizing...");
        if (std::strstr(line, "%)") == nullptr && std::strncmp(line, "Error : Sense", 13) != 0)
            LogLine("%s", line);
    };
    LineHandlerSink<decltype(handle)> sink(handle);
    const pid_t tools[] = {step.producer, step.consumer};
    ReadStepLines(step.messageRead, tools, 2, sink);
    CloseHandle(step.messageRead);
    bool aborted = !EndStep();
    // Abort ends both tools: neither is a failure then.
    bool failed = !ReportChildExit(*this, record_.Image, step.producer, aborted);
    failed = !ReportChildExit(*this, recorder, step.consumer, aborted) || failed;
    step.producer = -1;
    step.consumer = -1;
    EndBar(kBurnBar, aborted, failed);   // an abort wins over a failure
    return 1;
}
