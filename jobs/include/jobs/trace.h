// printf-style debug lines for an outside trace viewer. Without a viewer every call is a
// cheap no-op.
#pragma once

#include <cstddef>

// Formats (at most 512 characters) and passes the text through the line discipline of the
// calling thread's trace line; every completed line goes to the viewer. Returns the number of
// characters formatted, 0 when no viewer listens, or a negative code: -1 no line memory,
// formatter result - 1000, -4 the send failed.
int TracePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where trace lines go; DefaultTraceSocketPath until changed. Returns false (keeping the old
// path) when the path does not fit. Not meant to change while other threads trace.
bool SetTraceSocketPath(const char* path);
