// The state of a run, which the job engine owns and alone changes: whether a run is going, the
// actions it still takes, the tool Abort would end, and whether the user aborted it. Any thread
// may ask; every word is an atomic, so every read is whole.
#pragma once

#include "jobs/project_record.h"

#include <atomic>
#include <cstdint>

class JobEngine;
class RunStateTestSeam;

class RunState {
public:
    // Whether a run is going: from a successful start until the run has ended, just before its
    // end is reported (so what a front end asks while it shows the end sees no run going).
    bool Going() const { return going_.load(); }
    // The chosen actions the run has not yet given up: Abort and quitting clear them, so that no
    // further action begins. The project's actions while a run is going; 0 once one was aborted.
    std::uint32_t ActionsLeft() const { return actionsLeft_.load(); }
    // The process id of the running step's abortable tool, or kNoPid while there is none.
    std::int32_t AbortableTool() const { return abortable_.load(); }
    // Whether the user aborted the run going on or the last one.
    bool Aborted() const { return aborted_.load(); }

private:
    friend class JobEngine;
    friend class RunStateTestSeam;  // lets front-end tests stand a run in without a worker

    std::atomic<bool> going_{false};
    std::atomic<std::uint32_t> actionsLeft_{0};
    std::atomic<std::uint32_t> running_{0};  // the actions running now (JobEvents::ActionsRunning)
    std::atomic<std::int32_t> abortable_{kNoPid};
    std::atomic<bool> aborted_{false};
};

static_assert(std::atomic<std::int32_t>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
