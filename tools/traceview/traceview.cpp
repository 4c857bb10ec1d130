// traceview [-s SOCKET] [-n COUNT]: receives trace lines and prints each as
// "HH:MM:SS text" ("HH:MM:SS ! text" for a line that asked for attention). With -n it ends
// after COUNT lines; otherwise on SIGINT or SIGTERM. The socket is removed at the end.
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

void OnSignal(int)
{
    gStop = 1;
}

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

int OpenSocket(const char* path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) + 1 > sizeof address.sun_path)
        return -1;
    std::strcpy(address.sun_path, path);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A socket of ours left by a viewer that did not end cleanly goes; any other file stays,
    // and then the bind fails.
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == getuid())
        unlink(path);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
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
    int fd = OpenSocket(path);
    if (fd < 0) {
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
    unlink(path);
    return 0;
}
