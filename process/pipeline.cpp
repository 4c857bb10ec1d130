/*
 * Lists the tools of each running step in a lane, and runs a step of up to two tools over pipes.
 * One mutex guards the lanes, so that an abort from another thread signals only groups whose
 * leaders are still unreaped. A Pipeline is used in order: Open, Start for each tool, ReadMessages
 * or StartReading and StopReading, EndStep, then Reap. EndStep comes before Reap because a reaped
 * id may be given to another process.
 */
#include "process/pipeline.h"

#include <cerrno>
#include <fcntl.h>

bool StepRegistry::StartTool(const ArgVector& args, const SpawnOptions& options, pid_t* pid)
{
    return Spawn(args, options, pid);
}

StepRegistry::StepRegistry(std::atomic<std::int32_t>& abortable) : abortable_(abortable)
{
    for (StepLane& lane : lanes_)
        lane.owner = this;
}

bool StepRegistry::Launch(const ArgVector& args, const SpawnOptions& options, pid_t* pid)
{
    return lanes_[0].Launch(args, options, pid);
}

bool StepRegistry::EndStep() { return lanes_[0].EndStep(); }

void StepRegistry::Register(pid_t pid) { Register(0, pid); }

bool StepRegistry::LaunchIn(StepLane& lane, const ArgVector& args, const SpawnOptions& options, pid_t* pid)
{
    // Starting and listing are one under the lock, so ending every tool never misses one.
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_ || lane.count == kMaxTools) {
        errno = closing_ ? ECANCELED : EINVAL;
        return false;
    }
    // Ending a tool signals the group its id leads, so a group of its own is forced here whatever
    // the caller asked for.
    SpawnOptions own = options;
    own.ownGroup = true;
    if (!StartTool(args, own, pid))
        return false;
    lane.tools[lane.count++] = *pid;
    return true;
}

bool StepRegistry::EndStepOf(StepLane& lane)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Emptied before the caller reaps: from here no abort can signal ids that the system may soon
    // reuse.
    lane.count = 0;
    // EndAbortable and EndLane clear the registration, so finding none here means an abort, or a
    // step that registered no tool.
    const bool registered = lane.registered != kNone;
    lane.registered = kNone;
    NameAbortableLocked();
    return registered;
}

void StepRegistry::Register(int index, pid_t pid)
{
    std::lock_guard<std::mutex> lock(mutex_);
    lanes_[index].registered = pid;
    abortable_.store(pid);
}

void StepRegistry::EndLane(int index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    StepLane& lane = lanes_[index];
    lane.registered = kNone;
    NameAbortableLocked();
    for (int i = 0; i < lane.count; ++i)
        EndProcessGroup(lane.tools[i]);
}

void StepRegistry::NameAbortableLocked()
{
    // The highest lane with a registration wins: with 100 in lane 0 and 200 in lane 2 this names
    // 200, and 100 once lane 2 has ended.
    std::int32_t named = kNone;
    for (const StepLane& lane : lanes_)
        if (lane.registered != kNone)
            named = lane.registered;
    abortable_.store(named);
}

void StepRegistry::EndToolsLocked()
{
    // Listed means started and not yet reaped, so no id can belong to another process.
    for (const StepLane& lane : lanes_)
        for (int i = 0; i < lane.count; ++i)
            EndProcessGroup(lane.tools[i]);
}

Pipeline::Pipeline(ToolLauncher& launcher, unsigned messagePipeSize, unsigned dataPipeSize)
    : launcher_(launcher), messagePipeSize_(messagePipeSize), dataPipeSize_(dataPipeSize)
{}

Pipeline::~Pipeline()
{
    reader_.reset();  // it gives the message pipe its flags back
    if (count_ > 0)
        EndStep();  // before the tools are reaped
    CloseHandle(dataRead_);
    CloseHandle(dataWrite_);
    CloseHandle(messageRead_);
    CloseHandle(messageWrite_);
    CloseHandle(nul_);
    CloseHandle(file_);
    CloseHandle(inputFile_);
    // A tool of a step that did not get to reading still ends: its pipes are gone.
    for (int i = 0; i < count_; ++i)
        if (tools_[i] > 0)
            WaitChild(tools_[i]);
}

bool Pipeline::Open()
{
    if ((dataPipeSize_ != 0 && !CreatePipe(&dataRead_, &dataWrite_, dataPipeSize_)) ||
        !CreatePipe(&messageRead_, &messageWrite_, messagePipeSize_)) {
        error_ = errno;
        return false;
    }
    nul_ = OpenNulDevice();
    return true;
}

bool Pipeline::OpenFile(const char* path)
{
    CloseHandle(file_);
    file_ = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    return file_ != kNoHandle;
}

bool Pipeline::OpenInputFile(const char* path)
{
    CloseHandle(inputFile_);
    inputFile_ = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return inputFile_ != kNoHandle;
}

// Gives no handle for kParent, which Spawn takes as the parent's own. After CloseTheirEnds the
// other ends give none as well, so tools must be started before reading begins.
int Pipeline::Handle(End end) const
{
    switch (end) {
    case End::kNul: return nul_;
    case End::kMessages: return messageWrite_;
    case End::kDataIn: return dataRead_;
    case End::kDataOut: return dataWrite_;
    case End::kFile: return file_;
    case End::kInputFile: return inputFile_;
    case End::kParent: break;
    }
    return kNoHandle;
}

bool Pipeline::Start(const ArgVector& args, Ends ends, const char* extraEnv)
{
    if (count_ == kMaxTools) {
        error_ = EINVAL;
        return false;
    }
    SpawnOptions options;
    options.input = Handle(ends.input);
    options.output = Handle(ends.output);
    options.error = Handle(ends.error);
    options.extraEnv = extraEnv;
    pid_t pid = -1;
    // Cleared so that an old errno is not taken for the launcher's; a failure that sets none is
    // reported as EINVAL.
    errno = 0;
    if (!launcher_.Launch(args, options, &pid)) {
        error_ = errno != 0 ? errno : EINVAL;
        return false;
    }
    tools_[count_++] = pid;
    return true;
}

// A pipe shows end of data only when no write end is left. Keeping dataWrite_ would leave the tool
// that reads the data waiting after the writing tool has exited.
void Pipeline::CloseTheirEnds()
{
    CloseHandle(dataRead_);
    CloseHandle(dataWrite_);
    CloseHandle(messageWrite_);
    CloseHandle(nul_);
    CloseHandle(file_);
    CloseHandle(inputFile_);
}

void Pipeline::ReadMessages(LineSplitter& splitter)
{
    CloseTheirEnds();
    ReadStepLines(messageRead_, tools_, count_, splitter);
    CloseHandle(messageRead_);
}

StepLineReader& Pipeline::StartReading(LineSplitter& splitter)
{
    CloseTheirEnds();
    reader_ = std::make_unique<StepLineReader>(messageRead_, tools_, count_, splitter);
    return *reader_;
}

void Pipeline::StopReading()
{
    reader_.reset();
    CloseHandle(messageRead_);
}

bool Pipeline::EndStep()
{
    // Asking the launcher twice would find the registration already cleared and read as an abort,
    // so the first answer is kept.
    if (!stepEnded_) {
        stepEnded_ = true;
        notAborted_ = launcher_.EndStep();
    }
    return notAborted_;
}

ChildEnd Pipeline::Reap(int index, bool aborted)
{
    if (index < 0 || index >= count_ || tools_[index] <= 0)
        return {};
    ChildEnd end = WaitChild(tools_[index], aborted);
    // Marks the tool as reaped, so that neither a second Reap nor the destructor waits for an id
    // that may be another's.
    tools_[index] = -1;
    return end;
}
