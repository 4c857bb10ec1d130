// The one way the jobs run their tools. A step is its tools (one alone, or one streaming its
// output into another's input), the files they read or write, whether Abort ends it, and the
// handler of their message lines. The runner makes the pipes, opens the files, starts the
// tools, registers the abortable one, hands every message line to the handler, ends the step
// and reaps the tools; it reports every failure to open, to start or of a tool's exit once, in
// one form, and says how the step went in one StepOutcome.
#pragma once

#include "jobs/job_events.h"
#include "jobs/step_tools.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class JobEngine;

// Where a tool's standard output or error goes.
enum class ToolOutput {
    kParent,    // the program's own handle
    kNul,       // the null device
    kMessages,  // the step's message pipe, read into the line handler
    kFile,      // the step's output file
};

struct StepTool {
    StepTool(ArgVector tool, ToolOutput toOutput = ToolOutput::kMessages, ToolOutput toError = ToolOutput::kMessages,
             const char* env = nullptr, int raiseBy = 0)
        : args(std::move(tool)), output(toOutput), error(toError), extraEnv(env), raise(raiseBy)
    {}

    ArgVector args;
    ToolOutput output = ToolOutput::kMessages;  // ignored for a source that feeds a reader
    ToolOutput error = ToolOutput::kMessages;
    const char* extraEnv = nullptr;  // "NAME=value" set in its environment, or none
    int raise = 0;                   // its nice value lowered by this much once it runs
};

struct Step {
    // A step of `tool` alone (a reader may be added).
    Step(StepTool tool) : source(std::move(tool)) {}

    // The tool alone, or the one whose output `reader` reads.
    StepTool source;
    std::optional<StepTool> reader;
    // The source reads this file instead of the null device, when one is named.
    std::string inputFile;
    // What a tool's kFile output writes: created or truncated, never through a link.
    std::string outputFile;
    // Abort ends the step (every tool of it) through its source; the step's end says so.
    bool abortable = false;
    // The program a failure to make the step's pipes names; the source's when none.
    const char* pipesFor = nullptr;
    LineSplitter::Options lines = kToolLines;
};

// How a step, or a job's sequence of steps, went.
struct StepOutcome {
    enum class Result { kDone, kFailed, kAborted };
    Result result = Result::kFailed;
    // Its tools started and ran until their messages ended.
    bool ran = false;
    // The first failure, as "cannot start PROGRAM: REASON", "PROGRAM failed with exit code N"
    // and the like; empty when it did not fail.
    std::string reason;

    bool Done() const { return result == Result::kDone; }
    bool Failed() const { return result == Result::kFailed; }
    bool Aborted() const { return result == Result::kAborted; }
    RunOutcome Outcome() const;
    // A failure that no tool's end told: a file that could not be written, a bad check.
    static StepOutcome Failure(std::string reason);
    // Turns a step that went well into a failure for `why`; an abort or an earlier failure stays.
    void Fail(std::string why);
};

// Runs a step of a run: its tools are listed with the engine (quitting ends them, Abort too
// when the step is abortable), each failure is logged once ("DECK: Cannot make the pipes for
// PROGRAM: REASON !", "DECK: Failed to spawn child process !" with "DECK: Cannot start ...",
// "DECK: PROGRAM failed with exit code N !", "DECK: PROGRAM ended by signal N !"). A tool that
// Abort ended is no failure.
StepOutcome RunStep(JobEngine& engine, const Step& step, StepSink& lines);

// Runs a step on its own, outside a run (nothing aborts it) and logs nothing: the outcome's
// reason says what failed.
StepOutcome RunLoneStep(const Step& step, StepSink& lines);

// One tool whose output and errors both come as message lines of up to the splitter's largest
// size: how a lone tool (a probe, a preview) is read.
Step WholeLinesStep(ArgVector args);

class StepRun;

// Steps of a run that go at once, each in a lane of its own of the engine's tools (at most
// StepRegistry::kMaxLanes): Abort ends every one of them, quitting too, and each failure is
// logged as RunStep logs it. Every step's lines reach its sink on the calling thread, which
// waits for them all at once.
class StepGroup {
public:
    using Ended = std::function<void(const StepOutcome&)>;

    StepGroup(JobEngine& engine, unsigned lanes);
    // Ends what still runs, as EndAll does, and reaps it.
    ~StepGroup();
    StepGroup(const StepGroup&) = delete;
    StepGroup& operator=(const StepGroup&) = delete;

    bool HasRoom() const;
    bool Idle() const;
    // Starts `step` in a free lane (there must be one); `ended` gets its outcome once the step
    // is over, at once when it could not start. The step and the sink live until then.
    void Start(const Step& step, StepSink& lines, Ended ended);
    // Waits until a running step is over and hands its outcome on (which may start another);
    // false when none runs.
    bool WaitOne();
    // Ends every tool of every running step: those steps end aborted.
    void EndAll();

private:
    struct Running;
    JobEngine& engine_;
    std::vector<std::unique_ptr<Running>> lanes_;
};
