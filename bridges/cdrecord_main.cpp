// burndeck-cdrecord: the first recorder's command lines over cdrskin. It turns the device
// address into the drive node, adds "identify_dvd: is_dvd: N" to the drive check and passes
// everything else through; a track from standard input is handed on with exactly the
// announced size.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bridge_env.h"
#include "cdrecord_args.h"
#include "devices/drive_node.h"
#include "tool_lines.h"
#include "track_pump.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Where this bridge's own messages go: the stream that is read for the command given.
FILE* g_messages = stderr;

void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Fatal(const char* format, ...) {
  char text[1024];
  va_list list;
  va_start(list, format);
  std::vsnprintf(text, sizeof text, format, list);
  va_end(list);
  std::fprintf(g_messages, "burndeck-cdrecord: FATAL : %s\n", text);
  std::fflush(g_messages);
}

int ExitStatus(const char* tool, const ToolExit& exit) {
  if (exit.exited) return exit.code;
  Fatal("%s ended by signal %d", tool, exit.code);
  return kExitFailure;
}

bool CdrskinArgs(const CdrecordRequest& request, const char* node, const char* extra,
                 ArgVector* args) {
  args->Add(CdrskinProgram());
  args->Addf("dev=%s", node);
  for (int i = 0; i < request.passedCount; ++i) args->Add(request.passed[i]);
  if (extra) args->Add(extra);
  if (!args->Ok()) Fatal("%s", "The command line for cdrskin is too long");
  return args->Ok();
}

// Passes cdrskin's output on while reading what it says about the medium.
class MinfoSink : public LineSplitter::Sink {
 public:
  void Line(const char* line) override {
    std::printf("%s\n", line);
    ReadCdrskinLine(line, &media);
  }
  CdrskinMedia media;
};

int RunCheck(const CdrecordRequest& request, const char* node) {
  ArgVector args;
  if (!CdrskinArgs(request, node, "-minfo", &args)) return kExitFailure;
  MinfoSink sink;
  ToolExit exit;
  if (!RunToolLines(args, false, sink, &exit)) {
    Fatal("Cannot start %s: %s", args.At(0), std::strerror(errno));
    return kExitFailure;
  }
  std::fflush(stdout);
  const int status = ExitStatus(args.At(0), exit);
  // Only a medium that can take the track counts as found.
  if (status == 0 && CdrskinStatus(sink.media) == kCdrskinBlank) {
    std::fprintf(stderr, "identify_dvd: is_dvd: %u\n", sink.media.isDvd ? 1u : 0u);
  }
  return status;
}

int RunPassing(const CdrecordRequest& request, const char* node, bool errorsToOutput) {
  ArgVector args;
  if (!CdrskinArgs(request, node, nullptr, &args)) return kExitFailure;
  ChildHandles handles;
  if (errorsToOutput) handles.error = STDOUT_FILENO;
  std::fflush(stdout);
  const pid_t pid = StartTool(args, handles);
  if (pid < 0) {
    Fatal("Cannot start %s: %s", args.At(0), std::strerror(errno));
    return kExitFailure;
  }
  return ExitStatus(args.At(0), WaitTool(pid));
}

class QuietListener : public TrackPump::Listener {
 public:
  void ToolOutput(const char*, std::size_t) override {}
};

int RunWrite(const CdrecordRequest& request, const char* node) {
  ArgVector args;
  if (!CdrskinArgs(request, node, nullptr, &args)) return kExitFailure;
  int data[2] = {-1, -1};
  if (!MakePipe(data)) {
    Fatal("Cannot make a pipe: %s", std::strerror(errno));
    return kExitFailure;
  }
  ChildHandles handles;
  handles.input = data[0];
  const pid_t pid = StartTool(args, handles);
  const int spawnError = errno;
  CloseHandle(&data[0]);
  if (pid < 0) {
    CloseHandle(&data[1]);
    Fatal("Cannot start %s: %s", args.At(0), std::strerror(spawnError));
    return kExitFailure;
  }
  RegisterWriter(pid);
  QuietListener listener;
  TrackPump pump(STDIN_FILENO, data[1], -1, request.trackBytes, listener);
  const PumpResult result = pump.Forward();
  // A broken track must never be closed as if it were whole: stop the writer first.
  if (result != PumpResult::kComplete) kill(pid, SIGKILL);
  CloseHandle(&data[1]);
  const ToolExit exit = WaitWriter(pid);
  switch (result) {
    case PumpResult::kComplete: return ExitStatus(args.At(0), exit);
    case PumpResult::kShortInput:
      Fatal("Input ended after %" PRIu64 " of %" PRIu64 " bytes, the track is incomplete",
            pump.ForwardedBytes(), request.trackBytes);
      break;
    case PumpResult::kExcessInput:
      Fatal("Input is longer than the announced %" PRIu64 " bytes", request.trackBytes);
      break;
    case PumpResult::kToolStopped:
      Fatal("%s stopped reading after %" PRIu64 " of %" PRIu64 " bytes", args.At(0),
            pump.ForwardedBytes(), request.trackBytes);
      break;
    case PumpResult::kInputError:
      Fatal("Reading the input failed: %s", std::strerror(pump.InputError()));
      break;
  }
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);  // a writer that quits shows up as a failed write
  InstallStopHandlers();
  setvbuf(stdout, nullptr, _IOLBF, 0);
  CdrecordRequest request;
  char error[256] = {};
  const bool parsed = ParseCdrecordArgs(argc, argv, &request, error, sizeof error);
  if (parsed && request.mode == CdrecordMode::kPrepare) g_messages = stdout;
  if (!parsed) {
    Fatal("%s", error);
    return kExitUsage;
  }
  char node[512] = {};
  const DriveNodeResult found =
      FindDriveNode(request.address, SysfsRoot(), DeviceRoot(), node, sizeof node);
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
