// How burndeck-cli waits for a run: SIGINT, SIGTERM and SIGHUP (the terminal went away) arrive
// through a signalfd (no handler runs) and abort the run as the window program's Abort does; the worker wakes the waiting
// thread through a pipe when the run has ended, or when an abort that found nothing to stop
// may now find a tool. Also the exit status the run gives.
#pragma once

#include "jobs/job_events.h"

#include <atomic>
#include <csignal>
#include <string>

class Console;
class JobEngine;

enum CliExit {
    kExitDone = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitHungUp = 129,  // 128 + SIGHUP, as a shell reports a program its terminal ended
    kExitAborted = 130,
};

// Aborted (by the engine's word, or because a signal stopped the run) comes first: 129 when the
// first signal was SIGHUP, else 130. Then failed (by the engine's word, or because an error was
// reported), else done. `stopSignal` is the first signal that stopped the run, 0 for none.
int ExitStatusOf(RunOutcome outcome, int stopSignal, bool errorReported);

class RunControl {
public:
    RunControl() = default;
    ~RunControl();
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    // Blocks SIGINT, SIGTERM and SIGHUP in this thread and in the threads it starts from now on (the
    // tools start with nothing blocked) and opens the signalfd and the wake pipe. False with
    // `error` saying why.
    bool Begin(std::string& error);

    // From the worker thread.
    void NoteOutcome(RunOutcome outcome) { outcome_.store(outcome); }
    void NoteError() { errorReported_.store(true); }
    // Something happened in the run: a pending abort tries again.
    void NoteActivity();
    // The run is over; the worker touches nothing of the engine any more.
    void NoteWorkerEnded();

    // Waits until the run has ended. Each signal clears the selected actions, so that no
    // further action begins, and ends every tool of the running step while one is abortable;
    // while none is, the abort stays pending and is tried again whenever the run goes on.
    void Wait(JobEngine& engine, Console& console);

    // From the worker thread: whether a signal asked to stop the run and no tool has taken it
    // yet. While the run waits for the user (UserWait), such a signal is its answer, and the
    // waiting thread is not told that the step cannot be aborted.
    bool AbortPending() const { return abortPending_.load(); }
    void UserWait(bool waiting) { userWait_.store(waiting); }

    bool Signalled() const { return stopSignal_ != 0; }
    int ExitStatus() const { return ExitStatusOf(outcome_.load(), stopSignal_, errorReported_.load()); }

private:
    void Wake();

    int signalFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    bool blocked_ = false;
    sigset_t oldMask_{};
    std::atomic<bool> ended_{false};
    std::atomic<bool> abortPending_{false};
    std::atomic<bool> userWait_{false};
    std::atomic<bool> errorReported_{false};
    std::atomic<RunOutcome> outcome_{RunOutcome::kDone};
    int stopSignal_ = 0;  // the first signal that stopped the run
};
