#include "jobs/step_runner.h"

#include "jobs/job_engine.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

const char* FileNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

std::string Printed(const char* format, const char* text, const char* detail)
{
    char buffer[kLogTextSize];
    std::snprintf(buffer, sizeof buffer, format, text, detail);
    return buffer;
}

// Where a step's failures go: the engine's log during a run, else only the outcome's reason.
// Either way the first failure is the outcome's reason.
class StepReport {
public:
    StepReport(JobEngine* engine, StepOutcome& outcome) : engine_(engine), outcome_(outcome) {}

    void NoPipes(const char* program, int error)
    {
        Note(Printed("cannot make the pipes for %s: %s", program, std::strerror(error)));
        if (engine_ != nullptr)
            engine_->ReportPipeFailure(program, error);
    }
    // A file the step writes (`writing`) or reads that cannot be opened.
    void NoFile(bool writing, const std::string& path, int error)
    {
        Note(Printed(writing ? "cannot write %s: %s" : "cannot read %s: %s", path.c_str(), std::strerror(error)));
        if (engine_ != nullptr)
            engine_->LogError(writing ? "DECK: Cannot write %s !" : "DECK: Cannot read %s !", path.c_str());
    }
    void NotStarted(const char* program, int error)
    {
        Note(Printed("cannot start %s: %s", program, std::strerror(error)));
        if (engine_ != nullptr)
            engine_->ReportSpawnFailure(program, error);
    }
    // False, logged, for a tool that did not end well; a tool that Abort ended ended well.
    bool Ended(const char* program, const ChildEnd& end)
    {
        const char* format = end.outcome == ChildOutcome::kSignalled ? "%s ended by signal %d"
            : end.outcome == ChildOutcome::kFailed                   ? "%s failed with exit code %d"
                                                                     : nullptr;
        if (format == nullptr)
            return true;
        char text[kLogTextSize];
        std::snprintf(text, sizeof text, format, FileNameOf(program), end.code);
        Note(text);
        if (engine_ != nullptr)
            engine_->LogError("DECK: %s !", text);
        return false;
    }

private:
    void Note(std::string reason)
    {
        if (outcome_.reason.empty())
            outcome_.reason = std::move(reason);
    }

    JobEngine* engine_;
    StepOutcome& outcome_;
};

Pipeline::End EndFor(ToolOutput output)
{
    switch (output) {
    case ToolOutput::kNul: return Pipeline::End::kNul;
    case ToolOutput::kMessages: return Pipeline::End::kMessages;
    case ToolOutput::kFile: return Pipeline::End::kFile;
    case ToolOutput::kParent: break;
    }
    return Pipeline::End::kParent;
}

StepOutcome Run(ToolLauncher& launcher, JobEngine* engine, const Step& step, StepSink& lines)
{
    using End = Pipeline::End;
    StepOutcome outcome;
    StepReport report(engine, outcome);
    const StepTool& source = step.source;
    const StepTool* reader = step.reader ? &*step.reader : nullptr;
    Pipeline pipeline(launcher, kMessagePipeSize, reader != nullptr ? kDataPipeSize : 0);
    if (!pipeline.Open()) {
        report.NoPipes(step.pipesFor != nullptr ? step.pipesFor : source.args.At(0), pipeline.Error());
        return outcome;
    }
    if (!step.outputFile.empty() && !pipeline.OpenFile(step.outputFile.c_str())) {
        report.NoFile(true, step.outputFile, errno);
        return outcome;
    }
    if (!step.inputFile.empty() && !pipeline.OpenInputFile(step.inputFile.c_str())) {
        report.NoFile(false, step.inputFile, errno);
        return outcome;
    }
    // The tool that reads the data pipe starts first, so the source never writes into a pipe
    // nobody will read.
    if (reader != nullptr &&
        !pipeline.Start(reader->args, {End::kDataIn, EndFor(reader->output), EndFor(reader->error)},
                        reader->extraEnv)) {
        report.NotStarted(reader->args.At(0), pipeline.Error());
        pipeline.EndStep();  // before the step's tools are reaped
        return outcome;
    }
    const End input = step.inputFile.empty() ? End::kNul : End::kInputFile;
    const End output = reader != nullptr ? End::kDataOut : EndFor(source.output);
    if (!pipeline.Start(source.args, {input, output, EndFor(source.error)}, source.extraEnv)) {
        report.NotStarted(source.args.At(0), pipeline.Error());
        pipeline.EndStep();
        return outcome;
    }
    const int sourceIndex = pipeline.ToolCount() - 1;
    // Without the right to raise a priority the tools run as they are.
    if (reader != nullptr && reader->raise != 0)
        RaiseProcessPriority(pipeline.Tool(0), reader->raise);
    if (source.raise != 0)
        RaiseProcessPriority(pipeline.Tool(sourceIndex), source.raise);
    if (step.abortable && engine != nullptr)
        engine->RegisterChild(pipeline.Tool(sourceIndex));
    lines.Started();
    LineSplitter splitter(lines, step.lines);
    pipeline.ReadMessages(splitter);
    lines.Ended();
    outcome.ran = true;
    // An abortable step that is no longer registered was ended by Abort: its tools' ends by
    // signal are no failure then.
    const bool aborted = !pipeline.EndStep() && step.abortable;
    bool ok = report.Ended(source.args.At(0), pipeline.Reap(sourceIndex, aborted));
    if (reader != nullptr)
        ok = report.Ended(reader->args.At(0), pipeline.Reap(0, aborted)) && ok;
    outcome.result = aborted ? StepOutcome::Result::kAborted
        : ok                 ? StepOutcome::Result::kDone
                             : StepOutcome::Result::kFailed;
    return outcome;
}

}  // namespace

RunOutcome StepOutcome::Outcome() const
{
    return result == Result::kDone   ? RunOutcome::kDone
        : result == Result::kAborted ? RunOutcome::kAborted
                                     : RunOutcome::kFailed;
}

StepOutcome StepOutcome::Failure(std::string reason)
{
    StepOutcome outcome;
    outcome.reason = std::move(reason);
    return outcome;
}

void StepOutcome::Fail(std::string why)
{
    if (result != Result::kDone)
        return;
    result = Result::kFailed;
    reason = std::move(why);
}

StepOutcome RunStep(JobEngine& engine, const Step& step, StepSink& lines)
{
    return Run(engine.Tools(), &engine, step, lines);
}

StepOutcome RunLoneStep(const Step& step, StepSink& lines)
{
    std::atomic<std::int32_t> none{StepRegistry::kNone};
    StepRegistry tools(none);
    return Run(tools, nullptr, step, lines);
}

Step WholeLinesStep(ArgVector args)
{
    Step step{StepTool{std::move(args)}};
    step.lines = LineSplitter::Options{LineSplitter::kMaxLineSize, false};
    return step;
}
