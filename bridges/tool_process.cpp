#include "tool_process.h"

#include <signal.h>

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
