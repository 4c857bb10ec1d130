/*
 * Lets one thread sleep until the run ends while signals can still stop it. Begin must come first,
 * since it opens the signalfd and the pipe that Wait polls. The worker sets atomic flags and then
 * writes a byte to the pipe, and Wait empties both descriptors before it looks at the flags.
 * stopSignal_ is no atomic: Wait writes it, so it belongs to the waiting thread.
 */
#include "cli/run_control.h"

#include "cli/console.h"
#include "jobs/job_engine.h"
#include "platform/i18n/i18n.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

int ExitStatusOf(RunOutcome outcome, int stopSignal, bool errorReported)
{
    if (stopSignal == SIGHUP)
        return kExitHungUp;
    if (outcome == RunOutcome::kAborted || stopSignal != 0)
        return kExitAborted;
    if (outcome == RunOutcome::kFailed || errorReported)
        return kExitFailed;
    return kExitDone;
}

RunControl::~RunControl()
{
    // Descriptors that a failed Begin did not open are still -1 and are skipped.
    for (int fd : {signalFd_, wakeRead_, wakeWrite_})
        if (fd >= 0)
            close(fd);
    // The mask belongs to the calling thread, so the object has to be destroyed in the thread that
    // called Begin. A stop signal still pending takes its usual effect here.
    if (blocked_)
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

bool RunControl::Begin(std::string& error)
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // A closed terminal: the tools run in process groups of their own and would not hear of it.
    sigaddset(&stops, SIGHUP);
    // A blocked signal stays pending until the signalfd is read; unblocked, its default action
    // would end the program. Threads inherit the mask, so Begin has to run before the worker is
    // started.
    if (pthread_sigmask(SIG_BLOCK, &stops, &oldMask_) != 0) {
        error = _("cannot block SIGINT, SIGTERM and SIGHUP");
        return false;
    }
    blocked_ = true;
    signalFd_ = signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
    int pipeEnds[2];
    if (signalFd_ < 0 || pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = i18n::Format(_("cannot watch for signals: %s"), std::strerror(errno));
        return false;
    }
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    return true;
}

void RunControl::Wake()
{
    char byte = 1;
    // A full pipe already holds a wake-up.
    while (write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
    }
}

void RunControl::NoteActivity()
{
    if (abortPending_.load())
        Wake();
}

void RunControl::NoteWorkerEnded()
{
    // The flag is set before the wake-up. The other way round, Wait could drain the byte, find the
    // flag still false and sleep for good.
    ended_.store(true);
    Wake();  // the last thing the worker does here
}

void RunControl::Wait(JobEngine& engine, Console& console)
{
    bool toldPending = false;
    while (!ended_.load()) {
        pollfd watched[2] = {{signalFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            console.Message(_("cannot wait for the run; it goes on without this program watching"));
            return;
        }
        signalfd_siginfo info;
        // The descriptor does not block, so this takes all waiting signals and then stops. Only
        // the first is kept: SIGINT followed by SIGHUP still exits with 130.
        while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (stopSignal_ == 0)
                stopSignal_ = static_cast<int>(info.ssi_signo);
            abortPending_.store(true);
        }
        char drain[64];
        // Draining comes before the flags are read, so a byte written later wakes the next poll.
        while (read(wakeRead_, drain, sizeof drain) > 0) {
        }
        if (!abortPending_.load() || ended_.load())
            continue;
        // As Abort: no action that has not begun runs, and the step's tools end.
        engine.DropActionsLeft();
        if (engine.Run().AbortableTool() != kNoPid)
            console.LogLine("DECK: Aborted by the user !");
        if (engine.KillRegisteredChild()) {
            // Only the pending abort is settled; stopSignal_ stays set, so the exit status still
            // tells of the signal.
            abortPending_.store(false);
            toldPending = false;
        } else if (!toldPending && !userWait_.load()) {
            toldPending = true;
            console.Message(_("this step cannot be aborted; the run stops at the next one that can"));
        }
    }
}
