// "Burn folder to DVD" with either recorder: check the drive, measure the image, then stream
// the image from the image builder through a pipe into the recorder.
#include "jobs/job_engine.h"
#include "jobs/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class DriveCheckSink : public StepSink {
public:
    void Line(const char* line) override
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

class Recorder2CheckSink : public StepSink {
public:
    explicit Recorder2CheckSink(JobEngine& engine) : engine_(engine) {}
    void Started() override { writeError = 0; }
    void Line(const char* line) override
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
    return record_.UseDVDDAO != 0 ? BurnDVDFilesRecord2(target) : BurnDVDFilesRecord(target);
}

namespace {


// Measures the image: its block count is the first number the image builder prints.
unsigned long long MeasureTrack(JobEngine& engine, const char* target)
{
    engine.SetBurnProgress(0, "Calculating size ...");
    ArgVector args(engine.Record().Image);
    args.Add("-dvd-video").Add("-print-size").AddQuoted(target);
    TrackSizeSink sink(engine);
    RunToolStep(engine, args, Redirect::kPipe, Redirect::kNul, sink);
    if (sink.trackSize == 0)
        engine.LogLine("DECK: Failed to determine track size !");
    engine.SetBurnProgress(0, "");
    return sink.trackSize;
}

}  // namespace

int JobEngine::BurnDVDFilesRecord(const char* target)
{
    int result = 0;

    SetBurnProgress(0, "Checking drive ...");
    ArgVector args = RecorderArgs(record_, record_.Record);
    args.Add("-checkdrive");
    DriveCheckSink check;
    RunToolStep(*this, args, Redirect::kNul, Redirect::kPipe, check);
    SetBurnProgress(0, "");
    unsigned long long trackSize = 0;
    if (check.isDvd == -1)
        LogLine("DECK: No writable DVD in drive !");
    else
        trackSize = MeasureTrack(*this, target);

    if (trackSize != 0) {
        ArgVector recorder = RecorderArgs(record_, record_.Record);
        recorder.Addf("fs=%um", record_.BufferSize).Addf("tsize=%llus", trackSize).Add("-dao");
        result = RunWriting(recorder, "-eject", 2, target);
    }
    return EndBurn(result);
}

int JobEngine::BurnDVDFilesRecord2(const char* target)
{
    int result = 0;

    SetBurnProgress(0, "Checking drive ...");
    Recorder2CheckSink check(*this);
    RunToolStep(*this, RecorderArgs(record_, record_.Record2), Redirect::kPipe, Redirect::kNul, check);
    if (check.writeError != 0)
        LogLine("DECK: No writable DVD in drive (%d) !", check.writeError);
    SetBurnProgress(0, "");

    unsigned long long trackSize = 0;
    if (check.writeError == 0)
        trackSize = MeasureTrack(*this, target);
    if (check.capacity > 1)
        LogLine("DECK: Media not blank !");
    if (trackSize > check.mediumSize) {
        LogLine("DECK: Data size too large for this media !!!");
        trackSize = 0;
    }

    if (check.writeError == 0 && trackSize != 0) {
        ArgVector recorder = RecorderArgs(record_, record_.Record2);
        recorder.Add("-b").Addf("%u", 4 * record_.BufferSize).Add("-S").Addf("%llus", trackSize);
        result = RunWriting(recorder, "-e", 1, target);
    }
    return EndBurn(result);
}

int JobEngine::EndBurn(int result)
{
    if (result == 0)
        SetBurnProgress(0, "");
    TracePrintf("BurnDVDFiles: %d\n", result);
    return result;
}

// The image builder streams into the recorder, which gets `ejectOption` when the disc is to be
// ejected and reads the track from its standard input; the recorder's messages come on handle
// `recorderMessages` (1 or 2), the image builder's on its standard error.
int JobEngine::RunWriting(ArgVector recorder, const char* ejectOption, int recorderMessages, const char* target)
{
    if (record_.EjectDisc != 0)
        recorder.Add(ejectOption);
    recorder.Add("-");
    using End = Pipeline::End;
    SetBurnProgress(0, "Buffering ...");
    Pipeline step(tools_, kMessagePipeSize, kDataPipeSize);  // the recorder reads the image
    if (!step.Open())
        return 0;
    ArgVector image(record_.Image);
    image.Add("-dvd-video").AddQuoted(target);
    const Pipeline::Ends recorderEnds = {End::kDataIn, recorderMessages == 1 ? End::kMessages : End::kParent,
                                         recorderMessages == 2 ? End::kMessages : End::kParent};
    const char* notStarted = nullptr;
    if (!step.Start(recorder, recorderEnds))
        notStarted = recorder.At(0);
    else if (!step.Start(image, {End::kNul, End::kDataOut, End::kMessages}))
        notStarted = record_.Image;
    if (notStarted != nullptr) {
        ReportSpawnFailure(notStarted);
        step.EndStep();  // before the step's tools are reaped
        return 0;
    }
    constexpr int kRecorder = 0;
    constexpr int kImage = 1;
    // The image builder gets the higher raise; without the right to raise, both run as they are.
    RaiseProcessPriority(step.Tool(kRecorder), 2);
    RaiseProcessPriority(step.Tool(kImage), 4);
    RegisterChild(step.Tool(kImage));

    const bool secondRecorder = recorderMessages == 1;
    auto handle = [&](const char* line) {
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
    LineSplitter splitter(sink, kToolLines);
    step.ReadMessages(splitter);
    bool aborted = !step.EndStep();
    // Abort ends both tools: neither is a failure then.
    bool failed = !ReportChildExit(*this, record_.Image, step.Reap(kImage, aborted));
    failed = !ReportChildExit(*this, recorder.At(0), step.Reap(kRecorder, aborted)) || failed;
    EndBar(kBurnBar, aborted, failed);   // an abort wins over a failure
    return 1;
}
