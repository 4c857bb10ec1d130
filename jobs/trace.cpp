#include "jobs/trace.h"

#include "jobs/trace_record.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kFormatBufferSize = 512;

struct TraceLine {
    int column = 0;
    int last = -1;
    int attention = 0;
    char text[kTraceLineChars + 1] = {};
};

thread_local TraceLine tLine;

struct SocketTarget {
    bool ready = false;
    sockaddr_un address = {};
};

SocketTarget& Target()
{
    static SocketTarget target = [] {
        SocketTarget t;
        t.address.sun_family = AF_UNIX;
        t.ready = DefaultTraceSocketPath(t.address.sun_path, sizeof t.address.sun_path);
        return t;
    }();
    return target;
}

std::atomic<int> gSocket{-1};

int SenderSocket()
{
    int fd = gSocket.load();
    if (fd >= 0)
        return fd;
    int fresh = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fresh < 0)
        return -1;
    if (!gSocket.compare_exchange_strong(fd, fresh)) {
        close(fresh);  // another thread was first
        return fd;
    }
    return fresh;
}

// Only a socket of our own user counts: another user's socket at the fixed name could read
// our lines or hold the sender up.
bool ViewerListens()
{
    SocketTarget& target = Target();
    struct stat info;
    return target.ready && stat(target.address.sun_path, &info) == 0 && S_ISSOCK(info.st_mode) &&
        info.st_uid == getuid();
}

std::int64_t LocalCalendarSeconds()
{
    std::time_t now = std::time(nullptr);
    std::tm local;
    if (localtime_r(&now, &local) == nullptr)
        return now;
    return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

void ResetLine(TraceLine& line)
{
    line.column = 0;
    line.last = -1;
    line.attention = 0;
}

int SendLine(TraceLine& line)
{
    TraceRecord record;
    int count = line.last + 1;
    std::memcpy(record.text, line.text, static_cast<std::size_t>(count));
    record.text[count] = '\0';
    record.length = line.attention != 0 ? -(count + 1) : count + 1;
    record.sendTime = LocalCalendarSeconds();
    int fd = SenderSocket();
    if (fd < 0)
        return -4;
    SocketTarget& target = Target();
    std::size_t bytes = kTraceHeaderSize + static_cast<std::size_t>(count) + 1;
    ssize_t sent;
    do {
        // Never wait for a viewer that does not read: a full queue is a failed send.
        sent = sendto(fd, &record, bytes, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&target.address),
                      sizeof target.address);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(bytes))
        return -4;
    ResetLine(line);
    return 0;
}

// Places a character at the column; positions skipped by a backspace or a carriage return
// beyond the written part become blanks, so no stale text of an earlier line shows.
void StoreChar(TraceLine& line, char c)
{
    if (line.column >= kTraceLineChars)
        return;  // a full line that could not be sent takes nothing more
    for (int gap = line.last + 1; gap < line.column; ++gap)
        line.text[gap] = ' ';
    line.text[line.column] = c;
    if (line.column > line.last)
        line.last = line.column;
    line.column += 1;
}

void Tab(TraceLine& line)
{
    int target = line.column + 5 - (line.column % 5);
    if (target > kTraceLineChars)
        target = kTraceLineChars;
    while (line.column < target) {
        if (line.column > line.last)
            StoreChar(line, ' ');
        else
            line.column += 1;
    }
}

// One character through the line discipline; returns a send failure code or 0.
int PutChar(TraceLine& line, char c)
{
    switch (c) {
    case 7: line.attention = 1; break;
    case 8: line.column = line.column - 1 < 1 ? 1 : line.column - 1; break;
    case 9: Tab(line); break;
    case 10:
    case 12: {
        int code = SendLine(line);
        if (code != 0)
            return code;
        break;
    }
    case 11: break;
    case 13: line.column = 0; break;
    default: StoreChar(line, c); break;
    }
    if (line.column >= kTraceLineChars)
        return SendLine(line);
    return 0;
}

}  // namespace

bool DefaultTraceSocketPath(char* out, std::size_t size)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    int n;
    if (runtime != nullptr && runtime[0] != '\0')
        n = std::snprintf(out, size, "%s/PRINTF32", runtime);
    else
        n = std::snprintf(out, size, "/tmp/PRINTF32-%u", static_cast<unsigned>(getuid()));
    return n > 0 && static_cast<std::size_t>(n) < size;
}

bool SetTraceSocketPath(const char* path)
{
    SocketTarget& target = Target();
    std::size_t length = std::strlen(path);
    if (length + 1 > sizeof target.address.sun_path)
        return false;
    std::memcpy(target.address.sun_path, path, length + 1);
    target.ready = true;
    return true;
}

int TracePrintf(const char* format, ...)
{
    if (!ViewerListens())
        return 0;
    char buffer[kFormatBufferSize + 1];
    va_list args;
    va_start(args, format);
    int produced = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (produced < 0)
        return produced - 1000;
    int count = produced > kFormatBufferSize ? kFormatBufferSize : produced;
    TraceLine& line = tLine;
    for (int i = 0; i < count; ++i) {
        int code = PutChar(line, buffer[i]);
        if (code != 0)
            return code;
    }
    return count;
}
