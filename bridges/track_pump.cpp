/*
 * Copies a track through one buffer with a poll loop that serves the tool's messages at the same
 * time. Forward alternates between two states: with an empty buffer it waits for input and
 * ReadInput fills it, with pending bytes it waits for the tool and WriteTool empties it. The
 * message pipe is polled in both states until it ends, after which toolOutput_ is -1. Drain is for
 * the time after Forward, when the tool's input has been closed or the tool stopped, and reads
 * what messages are left.
 */
#include "track_pump.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

TrackPump::TrackPump(int input, int toolInput, int toolOutput, std::uint64_t trackBytes, Listener& listener)
    : input_(input), toolInput_(toolInput), toolOutput_(toolOutput), trackBytes_(trackBytes), listener_(listener)
{
    // A blocking write larger than the room in the pipe would hang while the tool itself waits for
    // its messages to be read. Non-blocking, it writes what fits and returns.
    const int flags = fcntl(toolInput_, F_GETFL);
    if (flags >= 0)
        fcntl(toolInput_, F_SETFL, flags | O_NONBLOCK);
}

bool TrackPump::ReadToolOutput()
{
    char data[4096];
    ssize_t got = -1;
    do {
        got = read(toolOutput_, data, sizeof data);
    } while (got < 0 && errno == EINTR);
    // The end of the messages and a read error are treated alike: the descriptor is closed here
    // and -1 takes it out of further polling.
    if (got <= 0) {
        close(toolOutput_);
        toolOutput_ = -1;
        return false;
    }
    listener_.ToolOutput(data, static_cast<std::size_t>(got));
    return true;
}

int TrackPump::ReadInput()
{
    // Past the announced size one more read only tells whether the input ends there.
    const std::uint64_t left = trackBytes_ - forwarded_;
    // With 100000 bytes left, 65536 are asked for first and at most 34464 once those are
    // forwarded, so track data never runs past the announced size.
    const std::size_t want = left == 0 ? 1 : (left < kBufferSize ? static_cast<std::size_t>(left) : kBufferSize);
    ssize_t got = -1;
    do {
        got = read(input_, buffer_, want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        inputError_ = errno;
        return -1;
    }
    if (got == 0)
        return 0;
    // The surplus byte is neither forwarded nor shown to the listener.
    if (left == 0) {
        excess_ = true;
        return 1;
    }
    pending_ = static_cast<std::size_t>(got);
    pendingAt_ = 0;
    // Called once for each filled buffer, before any of it is written, so the listener may have
    // seen bytes that the tool never took.
    listener_.Passed(buffer_, pending_);
    return 1;
}

bool TrackPump::WriteTool()
{
    ssize_t put = -1;
    do {
        put = write(toolInput_, buffer_ + pendingAt_, pending_);
    } while (put < 0 && errno == EINTR);
    // A full pipe is no failure: the pending bytes stay and the loop polls again. Other errors
    // mean that the tool has stopped reading.
    if (put < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    pending_ -= static_cast<std::size_t>(put);
    pendingAt_ += static_cast<std::size_t>(put);
    forwarded_ += static_cast<std::uint64_t>(put);
    listener_.Forwarded(forwarded_);
    return true;
}

PumpResult TrackPump::Forward()
{
    for (;;) {
        pollfd fds[2] = {};
        nfds_t count = 0;
        // Input is read only when nothing is pending, so forwarded_ then equals the bytes read so
        // far, which ReadInput needs to work out what is left.
        const bool writing = pending_ > 0;
        fds[count].fd = writing ? toolInput_ : input_;
        fds[count].events = writing ? POLLOUT : POLLIN;
        ++count;
        if (toolOutput_ >= 0) {
            fds[count].fd = toolOutput_;
            fds[count].events = POLLIN;
            ++count;
        }
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            inputError_ = errno;
            return PumpResult::kInputError;
        }
        if (count > 1 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            ReadToolOutput();
        // Zero here means that only the message pipe woke the poll.
        const short ready = fds[0].revents;
        if (!ready)
            continue;
        if (writing) {
            // POLLERR on the write end of a pipe means that its reader is gone.
            if ((ready & POLLERR) || !WriteTool())
                return PumpResult::kToolStopped;
            continue;
        }
        const int got = ReadInput();
        if (got < 0)
            return PumpResult::kInputError;
        if (excess_)
            return PumpResult::kExcessInput;
        // Input that ends after 2048 of 4096 announced bytes gives kShortInput.
        if (got == 0)
            return forwarded_ == trackBytes_ ? PumpResult::kComplete : PumpResult::kShortInput;
    }
}

void TrackPump::Drain()
{
    // Ends when ReadToolOutput sets the descriptor to -1, and does nothing when the messages had
    // already ended during Forward.
    while (toolOutput_ >= 0) {
        pollfd fd = {toolOutput_, POLLIN, 0};
        if (poll(&fd, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            close(toolOutput_);
            toolOutput_ = -1;
            return;
        }
        ReadToolOutput();
    }
}
