// Starting the burning tools from a bridge, over the process library: argument vectors only,
// never a shell, and the writer that a signal to the bridge must stop first.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "process/arg_vector.h"
#include "process/child.h"
#include "process/line_splitter.h"
#include "track_pump.h"

// The program to run for a tool: the value of `variable` in the environment when it is set
// and not empty (tests put fake tools there), else `defaultName`, searched on PATH.
const char* ToolProgram(const char* variable, const char* defaultName);

// Starts args[0] with its standard handles as `options` give them. The tool stays in the
// bridge's process group, so that ending the bridge's group ends the tool too. Returns the
// process id or -1 (errno kept).
pid_t StartTool(const ArgVector& args, SpawnOptions options);

// Tool messages, with the backspace redraws of the burning tools, in lines of up to 1023
// characters.
constexpr LineSplitter::Options kBridgeLines{LineSplitter::kMaxLineSize, true};

// While a writer is registered, SIGTERM, SIGINT and SIGHUP to the bridge stop the writer
// before the bridge ends: a writer left running would see the end of its input and close a
// track that is not whole.
void InstallStopHandlers();
void RegisterWriter(pid_t pid);
void ReleaseWriter();
// Waits for the registered writer; the registration ends before the writer is reaped, so a
// late signal can never reach another process that got the same id.
ChildEnd WaitWriter(pid_t pid);

// How a track went to a writer.
struct TrackWrite {
    bool started = false;  // false: `problem` says which pipe or start failed
    char problem[600] = {};
    PumpResult result = PumpResult::kComplete;
    ChildEnd exit;
    std::uint64_t forwarded = 0;  // bytes handed to the writer
    int inputError = 0;           // errno of a failed read, for PumpResult::kInputError
};

// Starts the writer args[0] with the track on its input through a pipe and its output and errors
// on one message pipe, which `listener` gets; forwards exactly `trackBytes` from standard input,
// stops the writer when the track broke (a broken track must never be closed as if it were
// whole), reads its last messages and waits for it.
TrackWrite WriteTrack(const ArgVector& args, std::uint64_t trackBytes, TrackPump::Listener& listener);
