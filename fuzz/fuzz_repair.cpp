// libFuzzer target: the whole repair, in both modes, over a stream held in memory.
// The first byte picks the mode; the rest is the stream, as a memory file opened by name.
#include "stream_repair.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Sinks {
    int output = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::FILE* messages = std::fopen("/dev/null", "w");
};

bool WriteAll(int handle, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        ssize_t put = write(handle, data, size);
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Sinks sinks;
    if (size == 0)
        return 0;
    int memory = memfd_create("fuzz-stream", MFD_CLOEXEC);
    if (memory < 0 || !WriteAll(memory, data + 1, size - 1))
        std::abort();
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", memory);
    bool filter = (data[0] & 1) == 0;
    bool removePadding = (data[0] & 2) == 0;
    vobmend::RepairStream(name, filter, removePadding, {sinks.output, sinks.messages});
    close(memory);
    return 0;
}
