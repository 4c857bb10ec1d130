// A tool that only talks: line_tool COUNT writes COUNT recorder-like message lines to its
// standard output, with LF, CR LF and bare CR endings in turn. LINE_TOOL_COUNT in the
// environment gives the count when the caller cannot choose the arguments (a recorder's).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    long count = 1000000;
    if (const char* env = std::getenv("LINE_TOOL_COUNT"))
        count = std::atol(env);
    else if (argc > 1)
        count = std::atol(argv[1]);
    static const char* endings[] = {"\n", "\r\n", "\r"};
    static char block[1 << 16];
    std::size_t used = 0;
    for (long i = 0; i < count; ++i) {
        char line[128];
        int n =
            std::snprintf(line, sizeof line, "Info : Track 01: %6ld of 2295104 MB written (fifo 100%%) [buf 99%%]%s", i,
                          endings[i % 3]);
        if (used + static_cast<std::size_t>(n) > sizeof block) {
            if (write(1, block, used) != static_cast<ssize_t>(used))
                return 1;
            used = 0;
        }
        std::memcpy(block + used, line, static_cast<std::size_t>(n));
        used += static_cast<std::size_t>(n);
    }
    if (used > 0 && write(1, block, used) != static_cast<ssize_t>(used))
        return 1;
    return 0;
}
