// traceview [-s SOCKET] [-n COUNT]: receives trace lines and prints each as
// "HH:MM:SS text" ("HH:MM:SS ! text" for a line that asked for attention). With -n it ends
// after COUNT lines; otherwise on SIGINT or SIGTERM. The socket is removed at the end. While
// one viewer listens, a second one refuses to start.
#include "jobs/trace_record.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) { gStop = 1; }

int Usage()
{
    std::fprintf(stderr, "Usage: traceview [-s socket] [-n count]\n");
    return 2;
}

// The send time is local calendar seconds, so the time of day is read as if it were UTC.
void PrintRecord(const TraceRecord& record, std::size_t bytes)
{
    std::size_t textBytes = bytes - kTraceHeaderSize;
    char text[kTraceLineChars + 1];
    std::size_t length = strnlen(record.text, textBytes);
    if (length > kTraceLineChars)
        length = kTraceLineChars;
    std::memcpy(text, record.text, length);
    text[length] = '\0';
    std::int64_t secondsOfDay = ((record.sendTime % 86400) + 86400) % 86400;
    std::printf("%02d:%02d:%02d %s%s\n", static_cast<int>(secondsOfDay / 3600),
                static_cast<int>(secondsOfDay / 60 % 60), static_cast<int>(secondsOfDay % 60),
                record.length < 0 ? "! " : "", text);
    std::fflush(stdout);
}

enum class OpenResult { kOpened, kTaken, kFailed };

// Binds the viewer's socket at `path`. A socket there that answers belongs to a viewer that
// is running, and stays; a socket of ours that no longer answers was left by a viewer that
// did not end cleanly, and goes; any other file stays, and then the bind fails.
OpenResult OpenSocket(const char* path, int* fd, struct stat* bound)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) + 1 > sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return OpenResult::kFailed;
    }
    std::strcpy(address.sun_path, path);
    const sockaddr* name = reinterpret_cast<sockaddr*>(&address);
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISSOCK(info.st_mode)) {
        int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return OpenResult::kFailed;
        const bool answers = connect(probe, name, sizeof address) == 0;
        const int probeError = errno;
        close(probe);
        if (answers)
            return OpenResult::kTaken;
        if (probeError == ECONNREFUSED && info.st_uid == getuid())
            unlink(path);
    }
    *fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (*fd < 0)
        return OpenResult::kFailed;
    if (bind(*fd, name, sizeof address) != 0 || lstat(path, bound) != 0) {
        const int bindError = errno;
        close(*fd);
        errno = bindError;
        return OpenResult::kFailed;
    }
    return OpenResult::kOpened;
}

// Removes the socket only while it is still the one this viewer made.
void RemoveSocket(const char* path, const struct stat& bound)
{
    struct stat info;
    if (lstat(path, &info) == 0 && info.st_dev == bound.st_dev && info.st_ino == bound.st_ino)
        unlink(path);
}

}  // namespace

int main(int argc, char** argv)
{
    char path[sizeof(sockaddr_un::sun_path)];
    if (!DefaultTraceSocketPath(path, sizeof path))
        path[0] = '\0';
    long limit = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc)
            std::snprintf(path, sizeof path, "%s", argv[++i]);
        else if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc)
            limit = std::strtol(argv[++i], nullptr, 10);
        else
            return Usage();
    }
    int fd = -1;
    struct stat bound = {};
    switch (OpenSocket(path, &fd, &bound)) {
    case OpenResult::kOpened: break;
    case OpenResult::kTaken:
        std::fprintf(stderr, "traceview: another viewer is already listening on %s\n", path);
        return 1;
    case OpenResult::kFailed:
        std::fprintf(stderr, "traceview: cannot create %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::fprintf(stderr, "traceview: listening on %s\n", path);

    long received = 0;
    while (gStop == 0 && (limit < 0 || received < limit)) {
        TraceRecord record;
        ssize_t got = recv(fd, &record, sizeof record, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        if (static_cast<std::size_t>(got) <= kTraceHeaderSize)
            continue;
        PrintRecord(record, static_cast<std::size_t>(got));
        ++received;
    }
    close(fd);
    RemoveSocket(path, bound);
    return 0;
}
