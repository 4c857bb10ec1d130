/*
 * Starts the burning tools and carries one track from standard input to a writer. WriteTrack makes
 * the pipes, starts the writer, registers its process id, lets a TrackPump move the data and then
 * collects the exit. The id is shared with the signal handler through g_writer, where 0 stands for
 * no writer. WriteTrack does not install the handlers itself, so InstallStopHandlers has to be
 * called before it for a signal to stop the writer.
 */
#include "tool_process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <cstdlib>
#include <initializer_list>

const char* ToolProgram(const char* variable, const char* defaultName)
{
    const char* value = std::getenv(variable);
    return value && *value ? value : defaultName;
}

pid_t StartTool(const ArgVector& args, SpawnOptions options)
{
    options.ownGroup = false;
    pid_t pid = -1;
    return Spawn(args, options, &pid) ? pid : -1;
}

namespace {

volatile sig_atomic_t g_writer = 0;

void StopWriterAndEnd(int signal)
{
    const pid_t writer = static_cast<pid_t>(g_writer);
    if (writer > 0)
        kill(writer, SIGKILL);
    struct sigaction fallback = {};
    // The signal is blocked while its handler runs, so the raised one takes effect on return. With
    // the default action back in place the bridge then dies of that signal, and its parent can see
    // which one.
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}  // namespace

void InstallStopHandlers()
{
    struct sigaction action = {};
    action.sa_handler = StopWriterAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void RegisterWriter(pid_t pid) { g_writer = static_cast<sig_atomic_t>(pid); }

void ReleaseWriter() { g_writer = 0; }

ChildEnd WaitWriter(pid_t pid)
{
    WaitUntilExited(pid);
    ReleaseWriter();
    return WaitChild(pid);
}

TrackWrite WriteTrack(const ArgVector& args, std::uint64_t trackBytes, TrackPump::Listener& listener)
{
    TrackWrite write;
    int data[2] = {-1, -1};
    int messages[2] = {-1, -1};
    if (!CreatePipe(&data[0], &data[1]) || !CreatePipe(&messages[0], &messages[1])) {
        std::snprintf(write.problem, sizeof write.problem, "Cannot make a pipe: %s", std::strerror(errno));
        for (int* fd : {&data[0], &data[1], &messages[0], &messages[1]})
            CloseHandle(*fd);
        return write;
    }
    SpawnOptions handles;
    handles.input = data[0];
    handles.output = messages[1];
    handles.error = messages[1];
    const pid_t pid = StartTool(args, handles);
    // Saved at once, because closing the handles below may change errno.
    const int spawnError = errno;
    // The bridge must give up its copies of the writer's ends. Holding the read end would hide
    // that the writer has gone, and holding the message end would keep Drain from ever seeing the
    // end.
    CloseHandle(data[0]);
    CloseHandle(messages[1]);
    if (pid < 0) {
        CloseHandle(data[1]);
        CloseHandle(messages[0]);
        std::snprintf(write.problem, sizeof write.problem, "Cannot start %s: %s", args.At(0),
                      std::strerror(spawnError));
        return write;
    }
    write.started = true;
    RegisterWriter(pid);
    TrackPump pump(STDIN_FILENO, data[1], messages[0], trackBytes, listener);
    write.result = pump.Forward();
    // Must come before the data pipe is closed, since the writer would take the close for the
    // regular end of the track.
    if (write.result != PumpResult::kComplete)
        kill(pid, SIGKILL);
    CloseHandle(data[1]);
    // Reads on before waiting: a writer blocked on a full message pipe would never exit. The pump
    // also closes messages[0].
    pump.Drain();
    write.exit = WaitWriter(pid);
    write.forwarded = pump.ForwardedBytes();
    write.inputError = pump.InputError();
    return write;
}
