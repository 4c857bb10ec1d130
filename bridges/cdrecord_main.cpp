// burndeck-cdrecord: the first recorder's command lines over cdrskin. It turns the device
// address into the drive node, adds "identify_dvd: is_dvd: N" to the drive check (or says why
// the medium cannot be written) and passes everything else through; a track from standard
// input is handed on with exactly the announced size, while cdrskin's lines go to the stream
// that is read for the write.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bridge_env.h"
#include "bridges/cdrecord_args.h"
#include "bridges/disc_verify.h"
#include "drive_eject.h"
#include "devices/drive_node.h"
#include "process/std_handles.h"
#include "bridges/tool_lines.h"
#include "track_pump.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Where this bridge's own messages go: the stream that is read for the command given.
FILE* g_messages = stderr;

void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Fatal(const char* format, ...)
{
    char text[1024];
    va_list list;
    va_start(list, format);
    std::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    std::fprintf(g_messages, "burndeck-cdrecord: FATAL : %s\n", text);
    std::fflush(g_messages);
}

// The bridge's exit status for how cdrskin ended; an end that was not clean is said.
int ExitStatus(const char* tool, const ChildEnd& exit)
{
    switch (exit.outcome) {
    case ChildOutcome::kDone: return 0;
    case ChildOutcome::kFailed: Fatal("%s failed with exit code %d", tool, exit.code); return exit.code;
    case ChildOutcome::kSignalled:
    case ChildOutcome::kAborted:
        Fatal("%s was killed by signal %d (%s)", tool, exit.code, strsignal(exit.code));
        return kExitFailure;
    case ChildOutcome::kNotStarted: break;
    }
    Fatal("%s could not be waited for", tool);
    return kExitFailure;
}

// `withheld`, when given, is an option of the request that cdrskin does not get.
bool CdrskinArgs(const CdrecordRequest& request, const char* node, const char* extra, ArgVector* args,
                 const char* withheld = nullptr)
{
    args->Add(CdrskinProgram());
    args->Addf("dev=%s", node);
    for (int i = 0; i < request.passedCount; ++i) {
        if (withheld == nullptr || std::strcmp(request.passed[i], withheld) != 0)
            args->Add(request.passed[i]);
    }
    if (extra)
        args->Add(extra);
    if (!args->Ok())
        Fatal("%s", "The command line for cdrskin is too long");
    return args->Ok();
}

// Passes cdrskin's output on while reading what it says about the medium.
class MinfoSink : public LineSink {
public:
    void Line(const char* line) override
    {
        std::printf("%s\n", line);
        ReadCdrskinLine(line, &media);
    }
    CdrskinMedia media;
};

// Why the medium cannot take a track: cdrskin's own words when it gave them.
const char* MediumProblem(const CdrskinMedia& media)
{
    if (media.statusText[0])
        return media.statusText;
    switch (CdrskinStatus(media)) {
    case kCdrskinNoDisc: return "there is no disc in the drive";
    case kCdrskinAppendable:
    case kCdrskinFull: return "the disc holds data; blank it first";
    default: return "cdrskin did not tell the state of the disc";
    }
}

int RunCheck(const CdrecordRequest& request, const char* node)
{
    ArgVector args;
    if (!CdrskinArgs(request, node, "-minfo", &args))
        return kExitFailure;
    MinfoSink sink;
    ChildEnd exit;
    if (!RunToolLines(args, false, sink, &exit)) {
        Fatal("Cannot start %s: %s", args.At(0), std::strerror(errno));
        return kExitFailure;
    }
    std::fflush(stdout);
    const int status = ExitStatus(args.At(0), exit);
    if (status != 0)
        return status;
    // Only a medium that can take the track counts as found.
    if (CdrskinStatus(sink.media) == kCdrskinBlank) {
        std::fprintf(stderr, "identify_dvd: is_dvd: %u\n", sink.media.isDvd ? 1u : 0u);
    } else {
        Fatal("No writable medium in %s: %s", node, MediumProblem(sink.media));
    }
    // A medium that cannot be written is an answer of the check, not a failure of the bridge.
    return 0;
}

int RunPassing(const CdrecordRequest& request, const char* node, bool errorsToOutput)
{
    ArgVector args;
    if (!CdrskinArgs(request, node, nullptr, &args))
        return kExitFailure;
    SpawnOptions handles;
    if (errorsToOutput)
        handles.error = STDOUT_FILENO;
    std::fflush(stdout);
    const pid_t pid = StartTool(args, handles);
    if (pid < 0) {
        Fatal("Cannot start %s: %s", args.At(0), std::strerror(errno));
        return kExitFailure;
    }
    return ExitStatus(args.At(0), WaitChild(pid));
}

// Hands cdrskin's lines, from both of its streams, on to the stream that is read. Its
// progress line is redrawn several times a second; it goes on once per tenth of the track.
class WriteSink : public LineSink {
public:
    void Line(const char* line) override
    {
        if (!*line)
            return;
        unsigned done = 0;
        unsigned total = 0;
        if (ReadCdrskinProgress(line, &done, &total)) {
            const unsigned tenth = total == 0 || done >= total ? 10u : done * 10u / total;
            if (static_cast<int>(tenth) <= shown_)
                return;
            shown_ = static_cast<int>(tenth);
        }
        std::fprintf(g_messages, "%s\n", line);
    }

private:
    int shown_ = -1;
};

void SayVerify(bool, const char* text)
{
    std::fprintf(g_messages, "burndeck-cdrecord: %s\n", text);
    std::fflush(g_messages);
}

// After a burn that cdrskin finished well, the track is read back; the disc is ejected only
// after that, so cdrskin does not get -eject then.
int VerifyAndEject(const CdrecordRequest& request, const char* node, TrackRecord& sent)
{
    sent.Finish();
    if (!VerifyTrack(node, sent, SayVerify))
        return kExitFailure;
    if (request.eject) {
        std::fprintf(g_messages, "burndeck-cdrecord: Ejecting the disc\n");
        const int error = EjectDisc(node);
        if (error)
            std::fprintf(g_messages, "burndeck-cdrecord: The disc was not ejected: %s\n", std::strerror(error));
    }
    return 0;
}

int RunWrite(const CdrecordRequest& request, const char* node)
{
    // Nothing is written in dummy mode, so there is nothing to read back.
    const bool verify = !request.dummy && VerifyRequested();
    TrackRecord sent;
    if (verify && !ReadyToVerify(sent, SayVerify))
        return kExitFailure;
    ArgVector args;
    if (!CdrskinArgs(request, node, nullptr, &args, verify ? "-eject" : nullptr))
        return kExitFailure;
    WriteSink sink;
    SplittingListener listener(sink, verify ? &sent : nullptr);
    const TrackWrite write = WriteTrack(args, request.trackBytes, listener);
    listener.Finish();
    if (!write.started) {
        Fatal("%s", write.problem);
        return kExitFailure;
    }
    const ChildEnd& exit = write.exit;
    switch (write.result) {
    case PumpResult::kComplete: {
        const int status = ExitStatus(args.At(0), exit);
        return status != 0 || !verify ? status : VerifyAndEject(request, node, sent);
    }
    case PumpResult::kShortInput:
        Fatal("Input ended after %" PRIu64 " of %" PRIu64 " bytes, the track is incomplete", write.forwarded,
              request.trackBytes);
        break;
    case PumpResult::kExcessInput:
        Fatal("Input is longer than the announced %" PRIu64 " bytes", request.trackBytes);
        break;
    case PumpResult::kToolStopped:
        // It quit on its own, so its end tells why.
        ExitStatus(args.At(0), exit);
        Fatal("%s stopped reading after %" PRIu64 " of %" PRIu64 " bytes", args.At(0), write.forwarded,
              request.trackBytes);
        break;
    case PumpResult::kInputError: Fatal("Reading the input failed: %s", std::strerror(write.inputError)); break;
    }
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!KeepStandardHandlesOpen())
        return kExitFailure;
    signal(SIGPIPE, SIG_IGN);  // a writer that quits shows up as a failed write
    InstallStopHandlers();
    setvbuf(stdout, nullptr, _IOLBF, 0);
    CdrecordRequest request;
    char error[256] = {};
    const bool parsed = ParseCdrecordArgs(argc, argv, &request, error, sizeof error);
    if (parsed && request.mode == CdrecordMode::kPrepare)
        g_messages = stdout;
    if (!parsed) {
        Fatal("%s", error);
        return kExitUsage;
    }
    char node[512] = {};
    const DriveNodeResult found = FindDriveNode(request.address, SysfsRoot(), DeviceRoot(), node, sizeof node);
    if (found != DriveNodeResult::kFound) {
        Fatal("No drive at dev=%s: %s", request.address, DriveNodeProblem(found));
        return kExitFailure;
    }
    switch (request.mode) {
    case CdrecordMode::kCheck: return RunCheck(request, node);
    // Blanking and formatting are followed on standard output only, so errors go there too.
    case CdrecordMode::kPrepare: return RunPassing(request, node, true);
    case CdrecordMode::kWrite: return RunWrite(request, node);
    case CdrecordMode::kOther: return RunPassing(request, node, false);
    }
    return kExitFailure;
}
