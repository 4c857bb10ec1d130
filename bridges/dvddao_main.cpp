// burndeck-dvddao: the second recorder's command lines and output lines over dvd+rw-tools.
// Every line it prints begins "Info : " or "Error : "; every failure ends in a non-zero exit.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bridge_env.h"
#include "drive_eject.h"
#include "devices/drive_node.h"
#include "process/std_handles.h"
#include "bridges/disc_verify.h"
#include "bridges/dvddao_args.h"
#include "bridges/media_report.h"
#include "bridges/tool_lines.h"
#include "track_pump.h"

namespace {

constexpr std::uint64_t kBlockBytes = 2048;
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The attribute lets the compiler check the arguments against the format, which is parameter 2,
// with its values from parameter 3 on.
void Say(const char* kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Say(const char* kind, const char* format, ...)
{
    // A longer text is cut to 1023 characters; the prefix and the newline are added afterwards, so
    // the line stays well formed.
    char text[1024];
    va_list list;
    va_start(list, format);
    std::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    std::printf("%s : %s\n", kind, text);
}

// Needs a line of at least three characters, since it steps over them unchecked. Callers use it
// only on lines that IsToolComplaint has accepted.
const char* SkipFace(const char* line)
{
    line += 3;  // ":-(" or ":-["
    while (*line == ' ')
        ++line;
    return line;
}

// A tool's own line, as an Info line or, for its complaints, an Error line.
void Relay(const char* line)
{
    if (!*line)
        return;
    if (IsToolComplaint(line)) {
        Say("Error", "%s", SkipFace(line));
    } else {
        Say("Info", "%s", line);
    }
}

// True only for a tool that ended well; each other outcome prints one Error line. The code field
// is an exit code for kFailed and a signal number for the two signal outcomes.
bool ReportExit(const char* tool, const ChildEnd& exit)
{
    switch (exit.outcome) {
    case ChildOutcome::kDone: return true;
    case ChildOutcome::kFailed: Say("Error", "%s failed with exit code %d", tool, exit.code); break;
    case ChildOutcome::kSignalled:
    case ChildOutcome::kAborted: Say("Error", "%s ended by signal %d", tool, exit.code); break;
    case ChildOutcome::kNotStarted: Say("Error", "%s could not be waited for", tool); break;
    }
    return false;
}

void SayVerify(bool error, const char* text) { Say(error ? "Error" : "Info", "%s", text); }

void CantWrite(int problem) { Say("Error", "Cant write to installed media : %d", problem); }

const char* ProblemText(int problem)
{
    switch (problem) {
    case kMediaNone: return "No medium in the drive, or the drive could not be read";
    case kMediaNotRecordable: return "The medium in the drive is not a recordable DVD";
    case kMediaHoldsData: return "The medium holds data and cannot be written again; blank it first";
    default: return "";
    }
}

void PrintElapsed(double started)
{
    // Rounds to the nearest second: 3725.6 becomes 3726 and prints as 1:02:06. A difference that
    // is not positive prints as zero.
    const double elapsed = MonotonicSeconds() - started;
    const unsigned seconds = elapsed > 0 ? static_cast<unsigned>(elapsed + 0.5) : 0;
    Say("Info", "Writing time: %u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// --- the medium ----------------------------------------------------------------------------

class MediainfoSink : public LineSink {
public:
    // Gathers the medium's description silently; only complaints and open failures are passed on,
    // so that the caller decides what to print of the rest.
    void Line(const char* line) override
    {
        ReadMediaInfoLine(line, &info);
        if (IsToolComplaint(line))
            Say("Error", "%s", SkipFace(line));
        if (IsOpenFailure(line))
            Say("Error", "%s", line);
    }
    MediaInfo info;
};

// Asks dvd+rw-mediainfo about the medium; reports why it cannot be written, if so.
// `judged` tells whether the tool described a medium (it ran and ended well).
MediaVerdict QueryMedia(const char* node, MediaInfo* info, bool* judged)
{
    ArgVector args;
    args.Add(MediainfoProgram());
    args.Add(node);
    MediainfoSink sink;
    ChildEnd exit;
    // Starts as kMediaNone, so a tool that cannot be started or ends badly counts as a drive that
    // could not be read.
    MediaVerdict verdict;
    *judged = false;
    // On a failed start errno is read at once, before another call can change it.
    if (!RunToolLines(args, true, sink, &exit)) {
        Say("Error", "Cannot start %s: %s", args.At(0), std::strerror(errno));
    } else if (ReportExit(args.At(0), exit)) {
        verdict = JudgeMedia(sink.info);
        *judged = true;
    }
    *info = sink.info;
    // Explains the problem in words; the callers add the numbered "Cant write" line through
    // CantWrite.
    if (verdict.problem != kMediaWritable)
        Say("Error", "%s", ProblemText(verdict.problem));
    return verdict;
}

// Exits with 0 whenever the tool described the medium, even one that cannot be written; only a
// failed query gives a failure code.
int RunCheck(const char* node)
{
    MediaInfo info;
    bool judged = false;
    const MediaVerdict verdict = QueryMedia(node, &info, &judged);
    // The description is copied even when the tool ended badly. The verdict was then never judged,
    // and the three figures below print as 0.
    if (info.mounted) {
        Say("Info", "Drive %s holds %s (%s)", node, info.typeName, info.discStatus);
        // This figure and the two after it are counts of 2048-byte blocks, not bytes.
        Say("Info", "Disk capacity: %" PRIu64, verdict.capacity);
        Say("Info", "Media size %" PRIu64, verdict.mediaSize);
        Say("Info", "Free space %" PRIu64, verdict.freeSpace);
    }
    if (verdict.problem == kMediaWritable)
        return 0;
    CantWrite(verdict.problem);
    // A medium that cannot be written is an answer of the check, not a failure of the bridge.
    return judged ? 0 : kExitFailure;
}

// --- blanking and formatting ---------------------------------------------------------------

class FormatSink : public LineSink {
public:
    // Keeps the pointer without copying the text, so the text must outlive the sink; RunPrepare
    // passes string literals.
    explicit FormatSink(const char* activity) : activity_(activity) {}
    void Line(const char* line) override
    {
        int percent = 0;
        if (ReadFormatProgress(line, &percent)) {
            // Every tenth is enough for a log; the tool redraws its figure far more often.
            const int step = percent / 10 * 10;
            // 37 gives step 30, which prints once for 30 to 39. Starting at -1 lets 0 print too,
            // and a figure that falls back prints nothing.
            if (step > reported_) {
                reported_ = step;
                Say("Info", "%s (%d%%)", activity_, step);
            }
            return;
        }
        if (IsToolComplaint(line))
            complained = true;
        Relay(line);
    }
    // The tool's exit code does not always tell; its complaints do.
    bool complained = false;

private:
    const char* activity_;
    int reported_ = -1;
};

int RunPrepare(const DvddaoRequest& request, const char* node)
{
    // Main calls this for kBlank and kFormat alone, so anything that is not blanking is
    // formatting.
    const bool blank = request.mode == DvddaoMode::kBlank;
    const char* option = nullptr;
    if (blank && std::strcmp(request.blankType, "fast") == 0)
        option = "-blank";
    if (blank && std::strcmp(request.blankType, "full") == 0)
        option = "-blank=full";
    if (!blank && std::strcmp(request.formatType, "dvd+rw") == 0)
        option = "-force";
    // The type words must match exactly. An unknown one ends here before the drive is touched, and
    // also in dummy mode, since this test comes before the dummy one.
    if (!option) {
        Say("Error", "Unknown %s type %s", blank ? "blanking" : "format",
            blank ? request.blankType : request.formatType);
        return kExitUsage;
    }
    const char* activity = blank ? "Blanking" : "Formatting";
    if (request.dummy) {
        Say("Info", "Dummy mode: %s %s skipped, the medium is left as it is", activity, node);
        return 0;
    }
    ArgVector args;
    args.Add(FormatProgram());
    args.Add(option);
    args.Add(node);
    // Collects the complaints that are weighed after the exit code below.
    FormatSink sink(activity);
    ChildEnd exit;
    Say("Info", "%s the medium in %s", activity, node);
    if (!RunToolLines(args, true, sink, &exit)) {
        Say("Error", "Cannot start %s: %s", args.At(0), std::strerror(errno));
        return kExitFailure;
    }
    if (!ReportExit(args.At(0), exit))
        return kExitFailure;
    // Reached only when the tool reported success; a complaint seen on the way still makes the run
    // fail.
    if (sink.complained) {
        Say("Error", "%s failed", activity);
        return kExitFailure;
    }
    // Printed only after both tests, so the 100% here means success, whereas a 100% from the sink
    // is just the tool's own figure.
    Say("Info", "%s done (100%%)", activity);
    return 0;
}

// --- writing -------------------------------------------------------------------------------

class ProgressLines {
public:
    ProgressLines(std::uint64_t trackBytes, const char* verb) : trackBytes_(trackBytes), verb_(verb) {}
    void Show(int percent)
    {
        // Prints only when the figure rises, so repeated or falling values give no line; the start
        // value of -1 lets 0% through.
        if (percent <= shown_)
            return;
        shown_ = percent > 100 ? 100 : percent;
        // Scales quotient and remainder apart, which gives the exact rounded-down share without a
        // large product. For 4700372992 bytes at 50%, 2350186450 plus 46 makes 2350186496, shown
        // as 2241 of 4482 MB.
        const std::uint64_t done = trackBytes_ / 100 * static_cast<std::uint64_t>(shown_) +
            trackBytes_ % 100 * static_cast<std::uint64_t>(shown_) / 100;
        Say("Info", "Track 01: %4" PRIu64 " of %4" PRIu64 " MB %s (%d%%)", done / kMiB, trackBytes_ / kMiB, verb_,
            shown_);
    }
    bool Complete() const { return shown_ >= 100; }

private:
    std::uint64_t trackBytes_;
    const char* verb_;
    int shown_ = -1;
};

class GrowisofsSink : public LineSink {
public:
    GrowisofsSink(std::uint64_t trackBytes, double started) : progress(trackBytes, "written"), started_(started) {}
    void Line(const char* line) override
    {
        int tenths = 0;
        if (ReadGrowisofsProgress(line, &tenths)) {
            // Rounds down, so 999 tenths show as 99% and 100% waits for the full 1000.
            progress.Show(tenths / 10);
            return;
        }
        // Relayed before the summary, so the tool's own line stands above the writing time it
        // triggers.
        Relay(line);
        if (IsGrowisofsDataDone(line))
            Summary();
    }
    // Once all data are out; growisofs then closes the track and the disc.
    void Summary()
    {
        // Both the data-done line and the end of Burn call this; the first call wins, so the
        // closing of the disc is left out of the time when that line was seen.
        if (summarised_)
            return;
        summarised_ = true;
        PrintElapsed(started_);
    }
    ProgressLines progress;

private:
    double started_;
    bool summarised_ = false;
};

class CountingListener : public TrackPump::Listener {
public:
    explicit CountingListener(std::uint64_t trackBytes) : trackBytes_(trackBytes), progress_(trackBytes, "simulated") {}
    void ToolOutput(const char*, std::size_t) override {}
    // Takes the bytes as a running total. The parser refuses a track of 0 blocks, so the divisor
    // is not zero, and the largest track times 100 still fits in 64 bits.
    void Forwarded(std::uint64_t bytes) override { progress_.Show(static_cast<int>(bytes * 100 / trackBytes_)); }

private:
    std::uint64_t trackBytes_;
    ProgressLines progress_;
};

// Prints at most one Error line and nothing for a complete track. The inputError value is an errno
// and is used for kInputError alone.
void ReportPump(PumpResult result, std::uint64_t forwarded, int inputError, std::uint64_t trackBytes)
{
    switch (result) {
    case PumpResult::kComplete: break;
    case PumpResult::kShortInput:
        Say("Error", "Input ended after %" PRIu64 " of %" PRIu64 " bytes, the track is incomplete", forwarded,
            trackBytes);
        break;
    case PumpResult::kExcessInput:
        Say("Error", "Input is longer than the announced %" PRIu64 " bytes", trackBytes);
        break;
    case PumpResult::kToolStopped:
        Say("Error", "The writer stopped reading after %" PRIu64 " of %" PRIu64 " bytes", forwarded, trackBytes);
        break;
    case PumpResult::kInputError: Say("Error", "Reading the input failed: %s", std::strerror(inputError)); break;
    }
}

// Sends the input through the same kind of pump as a burn, with /dev/null in the writer's place,
// so input of the wrong length is found without using a disc.
int Simulate(std::uint64_t trackBytes)
{
    Say("Info", "Dummy mode: the track is read but nothing is written to the disc");
    const double started = MonotonicSeconds();
    int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0) {
        Say("Error", "Cannot open /dev/null: %s", std::strerror(errno));
        return kExitFailure;
    }
    CountingListener listener(trackBytes);
    TrackPump pump(STDIN_FILENO, sink, -1, trackBytes, listener);
    const PumpResult result = pump.Forward();
    CloseHandle(sink);
    ReportPump(result, pump.ForwardedBytes(), pump.InputError(), trackBytes);
    // Input that is too short or too long fails the simulation just as it would fail the burn.
    if (result != PumpResult::kComplete)
        return kExitFailure;
    PrintElapsed(started);
    return 0;
}

bool GrowisofsArgs(const DvddaoRequest& request, const char* node, const MediaInfo& info, ArgVector* args)
{
    args->Add(GrowisofsProgram());
    // Closed disc for DVD players; no questions on a terminal; the tray stays in (the
    // program that started the bridge has the medium read again or ejects on request).
    args->Add("-dvd-compat");
    args->Add("-use-the-force-luke=tty");
    args->Add("-use-the-force-luke=notray");
    // The input is a pipe, so the size is told up front.
    args->Addf("-use-the-force-luke=tracksize:%" PRIu64, request.trackBlocks);
    // Both size options carry the same block count; this one is added only for the media that
    // TakesDiscAtOnce names.
    if (TakesDiscAtOnce(info.profile))
        args->Addf("-use-the-force-luke=dao:%" PRIu64, request.trackBlocks);
    // A break asked for on other media is left out here, and Burn says so in an Info line.
    if (request.layerBreak && IsDoubleLayer(info.profile))
        args->Addf("-use-the-force-luke=break:%" PRIu64, request.layerBreak);
    // Zero means that no speed was asked for, so the choice is left to the drive.
    if (request.speed)
        args->Addf("-speed=%u", request.speed);
    // Turns quarters of a MiB into whole MiB, rounded up so that the buffer is never smaller than
    // asked: 4 gives 1m and 5 gives 2m.
    if (request.bufferQuarters)
        args->Addf("-use-the-force-luke=bufsize:%um", (request.bufferQuarters + 3) / 4);
    // -Z starts a new disc from its first block, and /dev/fd/0 makes the writer take the track
    // from its standard input.
    args->Add("-Z");
    args->Addf("%s=/dev/fd/0", node);
    // The additions above are not checked one by one; this one answer covers them all.
    return args->Ok();
}

// `sent`, when given, records the track as it passes, for the read-back.
int Burn(const DvddaoRequest& request, const char* node, const MediaInfo& info, std::uint64_t trackBytes,
         TrackRecord* sent)
{
    ArgVector args;
    if (!GrowisofsArgs(request, node, info, &args)) {
        Say("Error", "%s", "The writer's command line is too long");
        return kExitFailure;
    }
    if (request.layerBreak && !IsDoubleLayer(info.profile))
        Say("Info", "The medium has one layer: the layer break at block %" PRIu64 " is not used", request.layerBreak);
    // Taken before the writer starts, so its preparation counts as writing time.
    const double started = MonotonicSeconds();
    GrowisofsSink sink(trackBytes, started);
    // Stands between the writer and the two receivers; sent is null when no read-back was asked
    // for.
    SplittingListener listener(sink, sent);
    const TrackWrite write = WriteTrack(args, trackBytes, listener);
    // Called before the outcome is looked at, so that every path below, failures included, comes
    // after it.
    listener.Finish();
    if (!write.started) {
        Say("Error", "%s", write.problem);
        return kExitFailure;
    }
    const PumpResult result = write.result;
    const ChildEnd& exit = write.exit;
    // Comes before ReportExit, so the log tells first how far the track got and then how the
    // writer ended.
    ReportPump(result, write.forwarded, write.inputError, trackBytes);
    // A writer that quit on its own says why in its exit; one stopped here needs no word.
    const bool stoppedHere = result != PumpResult::kComplete && result != PumpResult::kToolStopped;
    if (!stoppedHere && !ReportExit(args.At(0), exit))
        return kExitFailure;
    // Catches a writer that stopped reading early yet ended with exit code 0: the track is
    // incomplete all the same.
    if (result != PumpResult::kComplete)
        return kExitFailure;
    // Adds the 100% line when the tool's last figure fell short of it, and prints nothing if 100
    // was already shown.
    sink.progress.Show(100);
    // Prints the time only if no data-done line was recognised during the burn.
    sink.Summary();
    return 0;
}

int RunWrite(const DvddaoRequest& request, const char* node)
{
    // The parser keeps the block count within 32 bits, so the product stays below 2 to the power
    // 43.
    const std::uint64_t trackBytes = request.trackBlocks * kBlockBytes;
    MediaInfo info;
    bool judged = false;
    const MediaVerdict verdict = QueryMedia(node, &info, &judged);
    if (verdict.problem != kMediaWritable) {
        CantWrite(verdict.problem);
        return kExitFailure;
    }
    // Both sides count blocks of 2048 bytes. Checked before the burn starts, so a track that is
    // too large does not spoil a disc.
    if (request.trackBlocks > verdict.freeSpace) {
        Say("Error", "The track of %" PRIu64 " blocks does not fit into %" PRIu64 " free blocks", request.trackBlocks,
            verdict.freeSpace);
        return kExitFailure;
    }
    // Nothing is written in dummy mode, so there is nothing to read back.
    const bool verify = !request.dummy && VerifyRequested();
    TrackRecord sent;
    // Asked before Burn, since a digest that cannot be computed should not cost a disc.
    if (verify && !ReadyToVerify(sent, SayVerify))
        return kExitFailure;
    // Both branches use up standard input, so only one of them can run, and only once.
    int status = request.dummy ? Simulate(trackBytes) : Burn(request, node, info, trackBytes, verify ? &sent : nullptr);
    if (status == 0 && verify) {
        // Ends the record before VerifyTrack uses it, because the digest is not final until then.
        sent.Finish();
        // A failed comparison turns a finished burn into a failure, which also keeps the disc in
        // the drive.
        if (!VerifyTrack(node, sent, SayVerify))
            status = kExitFailure;
    }
    // The disc leaves the drive only once it has been read back.
    if (status == 0 && request.eject) {
        // Also reached after a dummy run with -e. A failed eject is only an Info line and leaves
        // the status at 0, since the track itself is done.
        Say("Info", "Ejecting the disc");
        const int error = EjectDisc(node);
        if (error)
            Say("Info", "The disc was not ejected: %s", std::strerror(error));
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // Comes before anything opens a file: with a standard handle closed, the next open would get
    // its number, and output or input could end up in the wrong place.
    if (!KeepStandardHandlesOpen())
        return kExitFailure;
    signal(SIGPIPE, SIG_IGN);  // a writer that quits shows up as a failed write
    InstallStopHandlers();
    // Output to a pipe is fully buffered by default; line buffering lets the reader see each
    // progress line as it is printed.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    DvddaoRequest request;
    char error[256] = {};
    // A bad command line exits with 2, apart from the 1 used for failures of the drive, the tools
    // or the input.
    if (!ParseDvddaoArgs(argc, argv, &request, error, sizeof error)) {
        Say("Error", "%s", error);
        return kExitUsage;
    }
    char node[512] = {};
    const DriveNodeResult found = FindDriveNode(request.address, SysfsRoot(), DeviceRoot(), node, sizeof node);
    if (found != DriveNodeResult::kFound) {
        Say("Error", "No drive at address %s: %s", request.address, DriveNodeProblem(found));
        // Check and write print the "Cant write" line for a missing drive too, as they do for an
        // unusable medium; blanking and formatting do not use it.
        if (request.mode == DvddaoMode::kCheck || request.mode == DvddaoMode::kWrite)
            CantWrite(kMediaNone);
        return kExitFailure;
    }
    switch (request.mode) {
    case DvddaoMode::kCheck: return RunCheck(node);
    case DvddaoMode::kBlank:
    case DvddaoMode::kFormat: return RunPrepare(request, node);
    case DvddaoMode::kWrite: return RunWrite(request, node);
    }
    // Each mode returns from the switch, so this is reached only by a value outside the
    // enumeration.
    return kExitFailure;
}
