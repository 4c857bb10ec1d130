// The tools of one step: who starts them and lists them while they run, and the pipeline that
// joins them (one tool's output streamed into another's input, both tools' messages on one
// pipe). A pipeline owns its descriptors and its children: whatever is still open or unreaped
// when it goes is closed and reaped.
#pragma once

#include "process/arg_vector.h"
#include "process/child.h"
#include "process/line_splitter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/types.h>

// Starts the tools of a step and keeps them listed until the step ends.
class ToolLauncher {
public:
    virtual ~ToolLauncher() = default;
    // Starts the tool and lists it; false when it was not started.
    virtual bool Launch(const ArgVector& args, const SpawnOptions& options, pid_t* pid) = 0;
    // Ends the listing of the step's tools, before they are reaped. False when no abortable
    // tool was registered any more: an abort has ended the step.
    virtual bool EndStep() = 0;
};

// The tools of the running steps, listed from their start (each in a group of its own) until
// their step ends, so that another thread can end them: every tool (EndAll, which also lets no
// further tool start) or, while an abortable tool is registered, every running step as a user's
// abort (EndAbortable). Most jobs run one step at a time, through the registry itself; steps that
// run at once each go through a lane of their own (Lane), and `abortable` holds the tool of one
// of the lanes that registered one. Groups are only ever signalled while their leaders are
// unreaped.
class StepRegistry : public ToolLauncher {
public:
    static constexpr int kMaxTools = 4;  // of one step
    static constexpr int kMaxLanes = 16;
    static constexpr std::int32_t kNone = -1;

    // `abortable` holds a registered tool's process id, or kNone.
    explicit StepRegistry(std::atomic<std::int32_t>& abortable);
    StepRegistry(const StepRegistry&) = delete;
    StepRegistry& operator=(const StepRegistry&) = delete;

    // Lane 0's.
    bool Launch(const ArgVector& args, const SpawnOptions& options, pid_t* pid) override;
    bool EndStep() override;
    void Register(pid_t pid);
    // The launcher of lane `index` (0 to kMaxLanes - 1) for a step that runs beside others.
    ToolLauncher& Lane(int index) { return lanes_[index]; }
    // Registers the abortable tool of lane `index`'s step.
    void Register(int index, pid_t pid);
    // Ends every tool of lane `index`'s step, as an abort of that step alone (its EndStep says
    // so); the other lanes run on.
    void EndLane(int index);

    // While a tool is registered: clears every registration, runs `alsoLocked` and ends every
    // tool of every lane, all under the lock the steps' EndStep takes. Returns whether it did.
    template <class F>
    bool EndAbortable(F&& alsoLocked)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (abortable_.exchange(kNone) == kNone)
            return false;
        for (StepLane& lane : lanes_)
            lane.registered = kNone;
        alsoLocked();
        EndToolsLocked();
        return true;
    }
    // Ends every tool of every lane, abortable or not, and starts no tool from then on.
    template <class F>
    void EndAll(F&& alsoLocked)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        alsoLocked();
        EndToolsLocked();
    }

protected:
    // How a listed tool is started; the plain Spawn unless a subclass knows more.
    virtual bool StartTool(const ArgVector& args, const SpawnOptions& options, pid_t* pid);

private:
    struct StepLane : ToolLauncher {
        bool Launch(const ArgVector& args, const SpawnOptions& options, pid_t* pid) override
        {
            return owner->LaunchIn(*this, args, options, pid);
        }
        bool EndStep() override { return owner->EndStepOf(*this); }

        StepRegistry* owner = nullptr;
        pid_t tools[kMaxTools] = {};
        int count = 0;
        std::int32_t registered = kNone;
    };

    bool LaunchIn(StepLane& lane, const ArgVector& args, const SpawnOptions& options, pid_t* pid);
    bool EndStepOf(StepLane& lane);
    // `abortable` names a lane's registered tool while any lane has one.
    void NameAbortableLocked();
    void EndToolsLocked();

    std::atomic<std::int32_t>& abortable_;
    std::mutex mutex_;
    StepLane lanes_[kMaxLanes];
    bool closing_ = false;
};

class Pipeline {
public:
    // Where a standard handle of a tool goes.
    enum class End {
        kParent,     // the parent's own handle
        kNul,        // the null device
        kMessages,   // the message pipe the step reads
        kDataIn,     // the read end of the data pipe
        kDataOut,    // the write end of the data pipe
        kFile,       // the file OpenFile made
        kInputFile,  // the file OpenInputFile opened
    };
    struct Ends {
        End input = End::kNul;
        End output = End::kParent;
        End error = End::kParent;
    };
    static constexpr int kMaxTools = 2;

    // `dataPipeSize` 0: no data pipe.
    Pipeline(ToolLauncher& launcher, unsigned messagePipeSize, unsigned dataPipeSize = 0);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Makes the pipes and opens the null device; false when a pipe cannot be made (Error).
    bool Open();
    // Creates (or truncates) `path` for a tool's output, never through a link; false when it
    // cannot be made.
    bool OpenFile(const char* path);
    // Opens `path` for reading as a tool's input, never through a link; false when it cannot.
    bool OpenInputFile(const char* path);
    // Starts a tool of the step; the tool that reads the data pipe is best started first.
    // False when it was not started (Error).
    bool Start(const ArgVector& args, Ends ends, const char* extraEnv = nullptr);
    // The errno of the last Open or Start that failed; 0 before one did.
    int Error() const { return error_; }
    int ToolCount() const { return count_; }
    pid_t Tool(int index) const { return tools_[index]; }

    // Closes this side's copies of the tools' ends and hands every message line to the
    // splitter until every tool has ended (ReadStepLines).
    void ReadMessages(LineSplitter& splitter);
    // ReadMessages a piece at a time, for a thread that reads several steps at once: the reader
    // of the message pipe (see StepLineReader), until StopReading closes the pipe.
    StepLineReader& StartReading(LineSplitter& splitter);
    void StopReading();
    // Ends the step's listing (once), as ToolLauncher::EndStep says.
    bool EndStep();
    // Reaps tool `index`, after EndStep; an end by signal counts as aborted when `aborted`.
    ChildEnd Reap(int index, bool aborted);

private:
    int Handle(End end) const;
    void CloseTheirEnds();

    ToolLauncher& launcher_;
    unsigned messagePipeSize_;
    unsigned dataPipeSize_;
    int dataRead_ = kNoHandle;
    int dataWrite_ = kNoHandle;
    int messageRead_ = kNoHandle;
    int messageWrite_ = kNoHandle;
    int nul_ = kNoHandle;
    int file_ = kNoHandle;
    int inputFile_ = kNoHandle;
    pid_t tools_[kMaxTools] = {-1, -1};
    int count_ = 0;
    std::unique_ptr<StepLineReader> reader_;
    bool stepEnded_ = false;
    bool notAborted_ = true;
    int error_ = 0;
};
