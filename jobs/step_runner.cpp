/*
 * Runs a step's tools as child processes joined by pipes and hands the text they print to a
 * StepSink line by line. A StepRun takes one step through three phases: Start makes the pipes and
 * starts the tools, a poll loop services its reader until that is done, and Finish reaps the tools
 * and settles the outcome. Run drives one step that way and blocks; StepGroup keeps several
 * StepRuns in lanes and polls them together in WaitOne. Reader and Finish are for use only after
 * Start returned true, which is where the reader is set.
 */
#include "jobs/step_runner.h"
#include "jobs/error_text.h"

#include "jobs/job_engine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <poll.h>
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
        Note(Printed("cannot make the pipes for %s: %s", program, ErrorText(error)));
        if (engine_ != nullptr)
            engine_->ReportPipeFailure(program, error);
    }
    // A file the step writes (`writing`) or reads that cannot be opened.
    void NoFile(bool writing, const std::string& path, int error)
    {
        Note(Printed(writing ? "cannot write %s: %s" : "cannot read %s: %s", path.c_str(), ErrorText(error)));
        if (engine_ != nullptr)
            engine_->LogError(writing ? "DECK: Cannot write %s !" : "DECK: Cannot read %s !", path.c_str());
    }
    void NotStarted(const char* program, int error)
    {
        Note(Printed("cannot start %s: %s", program, ErrorText(error)));
        if (engine_ != nullptr)
            engine_->ReportSpawnFailure(program, error);
    }
    // False, logged, for a tool that did not end well; a tool that Abort ended ended well.
    bool Ended(const char* program, const ChildEnd& end)
    {
        // A null format stands for an end that counts as good. A program /usr/bin/ffmpeg that
        // exits with 1 gives the reason "ffmpeg failed with exit code 1", and the log gets the
        // same text after DECK:.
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

}  // namespace

// One step from its pipes to its reaped tools, in phases, so that several can be read at once.
class StepRun {
public:
    // Keeps the step and the sink by reference, and Finish still reads the step's arguments, so
    // both must outlive the run. The report writes into outcome_, which is therefore declared
    // before it.
    StepRun(ToolLauncher& launcher, JobEngine* engine, int lane, const Step& step, StepSink& lines)
        : engine_(engine), lane_(lane), step_(step), lines_(lines), report_(engine, outcome_),
          pipeline_(launcher, kMessagePipeSize, step.reader ? kDataPipeSize : 0), splitter_(lines, step.lines)
    {}

    // Makes the pipes, opens the files and starts the tools; false, reported, when one of them
    // failed (Outcome then says how it went).
    bool Start();
    StepLineReader& Reader() { return *reader_; }
    // Once the reader is done: ends the step and reaps its tools.
    StepOutcome Finish();
    const StepOutcome& Outcome() const { return outcome_; }

private:
    JobEngine* engine_;
    int lane_;
    const Step& step_;
    StepSink& lines_;
    StepOutcome outcome_;
    StepReport report_;
    Pipeline pipeline_;
    LineSplitter splitter_;
    StepLineReader* reader_ = nullptr;
    int sourceIndex_ = 0;
};

bool StepRun::Start()
{
    using End = Pipeline::End;
    const StepTool& source = step_.source;
    const StepTool* reader = step_.reader ? &*step_.reader : nullptr;
    if (!pipeline_.Open()) {
        report_.NoPipes(step_.pipesFor != nullptr ? step_.pipesFor : source.args.At(0), pipeline_.Error());
        return false;
    }
    if (!step_.outputFile.empty() && !pipeline_.OpenFile(step_.outputFile.c_str())) {
        // The cause is still in errno here, so no other call may come between the failed open and
        // this line.
        report_.NoFile(true, step_.outputFile, errno);
        return false;
    }
    if (!step_.inputFile.empty() && !pipeline_.OpenInputFile(step_.inputFile.c_str())) {
        report_.NoFile(false, step_.inputFile, errno);
        return false;
    }
    // The tool that reads the data pipe starts first, so the source never writes into a pipe
    // nobody will read.
    if (reader != nullptr &&
        !pipeline_.Start(reader->args, {End::kDataIn, EndFor(reader->output), EndFor(reader->error)},
                         reader->extraEnv)) {
        report_.NotStarted(reader->args.At(0), pipeline_.Error());
        pipeline_.EndStep();  // before the step's tools are reaped
        return false;
    }
    const End input = step_.inputFile.empty() ? End::kNul : End::kInputFile;
    const End output = reader != nullptr ? End::kDataOut : EndFor(source.output);
    if (!pipeline_.Start(source.args, {input, output, EndFor(source.error)}, source.extraEnv)) {
        report_.NotStarted(source.args.At(0), pipeline_.Error());
        pipeline_.EndStep();
        return false;
    }
    // The tool started last is the source: index 1 after a reader, 0 when it runs alone. Finish
    // reaps by this number and takes index 0 for the reader.
    sourceIndex_ = pipeline_.ToolCount() - 1;
    // Without the right to raise a priority the tools run as they are.
    if (reader != nullptr && reader->raise != 0)
        RaiseProcessPriority(pipeline_.Tool(0), reader->raise);
    if (source.raise != 0)
        RaiseProcessPriority(pipeline_.Tool(sourceIndex_), source.raise);
    // Only now is there a process to end, so from here on an abortable step can be ended through
    // its lane.
    if (step_.abortable && engine_ != nullptr)
        engine_->Tools().Register(lane_, pipeline_.Tool(sourceIndex_));
    // The sink hears of the start only once the tools have started, so a step that fails to start
    // calls neither Started nor Ended.
    lines_.Started();
    reader_ = &pipeline_.StartReading(splitter_);
    return true;
}

StepOutcome StepRun::Finish()
{
    pipeline_.StopReading();
    lines_.Ended();
    outcome_.ran = true;
    // An abortable step that is no longer registered was ended by Abort: its tools' ends by
    // signal are no failure then.
    const bool aborted = !pipeline_.EndStep() && step_.abortable;
    // Reap comes after EndStep because it needs to know whether Abort got there first, to judge an
    // end by signal.
    bool ok = report_.Ended(step_.source.args.At(0), pipeline_.Reap(sourceIndex_, aborted));
    // Ended stands before ok so that the reader is reaped and reported even when the source has
    // failed; the other way round its Reap would be skipped. Both failures are logged then, but
    // the source's is the reason.
    if (step_.reader)
        ok = report_.Ended(step_.reader->args.At(0), pipeline_.Reap(0, aborted)) && ok;
    outcome_.result = aborted ? StepOutcome::Result::kAborted
        : ok                  ? StepOutcome::Result::kDone
                              : StepOutcome::Result::kFailed;
    return outcome_;
}

namespace {

StepOutcome Run(ToolLauncher& launcher, JobEngine* engine, const Step& step, StepSink& lines)
{
    StepRun run(launcher, engine, 0, step, lines);
    if (!run.Start())
        return run.Outcome();
    StepLineReader& reader = run.Reader();
    while (!reader.Done()) {
        pollfd waits[StepLineReader::kMaxWaits];
        const int waiting = reader.Waits(waits);
        // An interrupted poll goes on to Service like a successful one. Another error finishes the
        // reader, so the loop stops and the tools are still reaped.
        if (poll(waits, static_cast<nfds_t>(waiting), -1) < 0 && errno != EINTR)
            reader.Finish();
        else
            reader.Service();
    }
    return run.Finish();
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
    // A step that already failed or was aborted keeps its result and its reason.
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
    // With no engine there is no shared registry to use, so the step gets one of its own. The
    // atomic is declared first so that it outlives the registry built on it.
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

// One lane. A null run means that the lane is free, which is what HasRoom, Idle and Start go by.
struct StepGroup::Running {
    std::unique_ptr<StepRun> run;
    Ended ended;
};

StepGroup::StepGroup(JobEngine& engine, unsigned lanes) : engine_(engine)
{
    // Zero lanes becomes one, and more than kMaxLanes is cut to that number: the poll array in
    // WaitOne has no room for further lanes.
    const unsigned count = std::clamp(lanes, 1u, static_cast<unsigned>(StepRegistry::kMaxLanes));
    for (unsigned i = 0; i < count; ++i)
        lanes_.push_back(std::make_unique<Running>());
}

StepGroup::~StepGroup()
{
    // The running steps are ended and then waited for, so their callbacks still run from here and
    // what they use must still exist.
    EndAll();
    while (WaitOne()) {
    }
}

bool StepGroup::HasRoom() const
{
    for (const auto& lane : lanes_)
        if (!lane->run)
            return true;
    return false;
}

bool StepGroup::Idle() const
{
    for (const auto& lane : lanes_)
        if (lane->run)
            return false;
    return true;
}

// Takes the first free lane, so HasRoom must be true: with none free, neither is the step started
// nor ended called. The step and the sink are used by reference until the step is over. A step
// that cannot start calls ended before this returns and leaves the lane free.
void StepGroup::Start(const Step& step, StepSink& lines, Ended ended)
{
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
        Running& lane = *lanes_[i];
        if (lane.run)
            continue;
        const int index = static_cast<int>(i);
        auto run = std::make_unique<StepRun>(engine_.Tools().Lane(index), &engine_, index, step, lines);
        if (!run->Start()) {
            // Outcome returns a reference into the run, so it is copied before the run goes.
            const StepOutcome outcome = run->Outcome();
            run.reset();
            ended(outcome);
            return;
        }
        lane.run = std::move(run);
        lane.ended = std::move(ended);
        return;
    }
}

// Waits until one step is over, hands on its outcome and returns true; false means that no lane is
// running. Readers that are done are looked for before each poll, so steps that end together are
// handed on one call at a time.
bool StepGroup::WaitOne()
{
    for (;;) {
        pollfd waits[StepRegistry::kMaxLanes * StepLineReader::kMaxWaits];
        int waiting = 0;
        for (auto& lane : lanes_) {
            if (!lane->run)
                continue;
            StepLineReader& reader = lane->run->Reader();
            if (reader.Done()) {
                // Over: its lane is free before its end is handed on.
                const StepOutcome outcome = lane->run->Finish();
                lane->run.reset();
                // Moved out first, since the callback may call Start, which would overwrite the
                // one kept in this lane.
                Ended ended = std::move(lane->ended);
                lane->ended = nullptr;
                if (ended)
                    ended(outcome);
                return true;
            }
            waiting += reader.Waits(waits + waiting);
        }
        if (waiting == 0)
            return false;
        // After an error other than an interruption all running readers are finished; the next
        // pass then takes one lane as over, and later calls take the others.
        if (poll(waits, static_cast<nfds_t>(waiting), -1) < 0 && errno != EINTR) {
            for (auto& lane : lanes_)
                if (lane->run)
                    lane->run->Reader().Finish();
            continue;
        }
        for (auto& lane : lanes_)
            if (lane->run)
                lane->run->Reader().Service();
    }
}

// Only ends the tools: the lanes stay taken until WaitOne has reaped them.
void StepGroup::EndAll()
{
    for (std::size_t i = 0; i < lanes_.size(); ++i)
        if (lanes_[i]->run)
            engine_.Tools().EndLane(static_cast<int>(i));
}
