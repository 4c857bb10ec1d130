/*
 * Gives the bridges their root directories and tool names through ToolProgram, and runs a tool
 * while its output goes to a LineSink line by line. RunToolLines depends on its order: start the
 * tool, drop the parent's write end, read until the pipe ends, flush the splitter, and only then
 * wait for the child.
 */
#include "bridge_env.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

const char* SysfsRoot() { return ToolProgram("BURNDECK_SYSFS_ROOT", "/sys"); }
const char* DeviceRoot() { return ToolProgram("BURNDECK_DEV_ROOT", "/dev"); }

const char* GrowisofsProgram() { return ToolProgram("BURNDECK_GROWISOFS", "growisofs"); }
const char* MediainfoProgram() { return ToolProgram("BURNDECK_DVDRW_MEDIAINFO", "dvd+rw-mediainfo"); }
const char* FormatProgram() { return ToolProgram("BURNDECK_DVDRW_FORMAT", "dvd+rw-format"); }
const char* CdrskinProgram() { return ToolProgram("BURNDECK_CDRSKIN", "cdrskin"); }

bool RunToolLines(const ArgVector& args, bool withErrors, LineSink& sink, ChildEnd* exit)
{
    int ends[2] = {-1, -1};
    if (!CreatePipe(&ends[0], &ends[1]))
        return false;
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    SpawnOptions handles;
    handles.input = null;
    handles.output = ends[1];
    handles.error = withErrors ? ends[1] : -1;
    const pid_t pid = StartTool(args, handles);
    // Closing the handles may change errno, and the caller reports it.
    const int spawnError = errno;
    // While this write end stayed open, the read loop would never see the end of the output.
    CloseHandle(ends[1]);
    CloseHandle(null);
    if (pid < 0) {
        CloseHandle(ends[0]);
        errno = spawnError;
        return false;
    }
    LineSplitter splitter(sink, kBridgeLines);
    char data[4096];
    for (;;) {
        const ssize_t got = read(ends[0], data, sizeof data);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        splitter.Feed(data, static_cast<std::size_t>(got));
    }
    // Hands over a last line that came without a newline.
    splitter.Finish();
    CloseHandle(ends[0]);
    *exit = WaitChild(pid);
    return true;
}

double MonotonicSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
