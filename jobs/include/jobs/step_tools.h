// How the jobs start and read their tools, over the process library: the traced start, the
// programs that ship beside burndeck, the size of tool lines and the sink a step reads into.
// The steps themselves run through the step runner (jobs/step_runner.h).
#pragma once

#include "process/pipeline.h"

#include <string>
#include <sys/types.h>

constexpr unsigned kMessagePipeSize = 4096;
constexpr unsigned kDataPipeSize = 65536;
constexpr unsigned kToolLineSize = 256;  // 255 characters and the terminator

// Tool messages are cut into lines of at most 255 characters.
constexpr LineSplitter::Options kToolLines{kToolLineSize, false};

// Starts a tool (Spawn) and traces "Starting: <program> <arguments>" with the arguments as the
// vector shows them. A program name without a directory is searched on PATH; vobmend and the
// two recorder bridges are looked for beside the running program first.
bool StartTool(const ArgVector& args, const SpawnOptions& options, pid_t* pid);

// The job engine's list of the running step's tools; they start through StartTool.
class EngineTools : public StepRegistry {
public:
    using StepRegistry::StepRegistry;

protected:
    bool StartTool(const ArgVector& args, const SpawnOptions& options, pid_t* pid) override;
};

// What a step hands its tools' message lines to; Started comes once its tools run, Ended once
// their messages are over, before the tools are reaped.
class StepSink : public LineSink {
public:
    virtual void Started() {}
    virtual void Ended() {}
};

// A StepSink that calls `handler` with each line.
template <class Handler>
class LineHandlerSink : public StepSink {
public:
    explicit LineHandlerSink(Handler handler) : handler_(handler) {}
    void Line(const char* line) override { handler_(line); }

private:
    Handler handler_;
};
