// What one trace datagram carries: the send time, the signed length and the text of one line.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kTraceLineChars = 129;  // characters a trace line holds

struct TraceRecord {
    std::int64_t sendTime;  // seconds since 1970 of the local calendar time
    std::int32_t length;    // text characters + 1; negated when the line asked for attention
    char text[kTraceLineChars + 1];
};

constexpr std::size_t kTraceHeaderSize = offsetof(TraceRecord, text);

// The socket the viewer creates: $XDG_RUNTIME_DIR/PRINTF32, or /tmp/PRINTF32-<uid> when that
// variable is not set. Returns false when the path does not fit.
bool DefaultTraceSocketPath(char* out, std::size_t size);
