/*
 * Opens a folder in the desktop's file manager without making the caller wait.
 * OpenFolderInFileManager checks the folder and looks for a usable opener, then starts a detached
 * thread that asks the desktop portal through gdbus and falls back to xdg-open. True means that
 * the attempt began; what fails in the thread is not reported.
 */
#include "jobs/open_folder.h"

#include "process/arg_vector.h"
#include "process/child.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    std::string folders = path;
    // An empty entry in PATH means the current folder. The <= lets a colon at the end count as
    // such an entry too.
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs `args` with its standard handles on the null device and waits for it.
bool RunQuietly(const ArgVector& args)
{
    int nul = OpenNulDevice();
    SpawnOptions options;
    options.input = nul;
    options.output = nul;
    options.error = nul;
    pid_t pid = -1;
    bool started = Spawn(args, options, &pid);
    CloseHandle(nul);
    return started && WaitChild(pid).Ok();
}

}  // namespace

std::string FileUri(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

bool OpenFolderInFileManager(const std::string& folder, std::string& problem)
{
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        problem = folder + " is not there any more.";
        return false;
    }
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const bool portal = bus != nullptr && bus[0] != '\0' && OnPath("gdbus");
    const bool xdgOpen = OnPath("xdg-open");
    if (!portal && !xdgOpen) {
        problem = "There is no xdg-open to open " + folder + " with.";
        return false;
    }
    char absolute[4096];
    // The URI needs an absolute path. If realpath fails, the folder is used as it was given.
    std::string path = realpath(folder.c_str(), absolute) != nullptr ? std::string(absolute) : folder;
    // The file manager may stay in the foreground of its opener: the opener is waited for apart.
    std::thread([path, portal, xdgOpen] {
        // The thread can outlive the call, so it holds copies. A portal call that fails to start
        // or ends badly leads on to xdg-open, if there is one.
        if (portal) {
            ArgVector ask("gdbus");
            ask.Add("call").Add("--session").Add("--dest").Add("org.freedesktop.portal.Desktop");
            ask.Add("--object-path").Add("/org/freedesktop/portal/desktop");
            ask.Add("--method").Add("org.freedesktop.portal.OpenURI.OpenURI").Add("--timeout").Add("5");
            // No parent window, the folder's URI, no options.
            ask.Add("").Add(FileUri(path)).Add("{}");
            if (RunQuietly(ask))
                return;
        }
        if (xdgOpen)
            RunQuietly(ArgVector("xdg-open").AddQuoted(path));
    }).detach();
    return true;
}
