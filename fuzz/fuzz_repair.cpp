// libFuzzer target: the whole repair, in both modes, over a stream held in memory.
// The first byte picks the mode; the rest is the stream, as a memory file opened by name.
// The run is made twice, reading in blocks and pack by pack, and both must agree in every
// byte written and every message.
#include "repair/stream_repair.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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

std::vector<std::uint8_t> Contents(int handle)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    for (ssize_t got; (got = pread(handle, block, sizeof block, static_cast<off_t>(bytes.size()))) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    return bytes;
}

struct Result {
    vobmend::RepairOutcome outcome;
    std::string messages;
    std::vector<std::uint8_t> output;
    std::vector<std::uint8_t> input;  // the stream after the run (changed in place)

    bool operator==(const Result&) const = default;
};

Result Repair(const std::uint8_t* stream, std::size_t size, bool filter, bool removePadding, std::size_t blockPacks)
{
    int memory = memfd_create("fuzz-stream", MFD_CLOEXEC);
    int output = memfd_create("fuzz-output", MFD_CLOEXEC);
    if (memory < 0 || output < 0 || !WriteAll(memory, stream, size))
        std::abort();
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", memory);
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* messages = open_memstream(&text, &length);
    Result result;
    result.outcome = vobmend::RepairStream(name, filter, removePadding, {output, messages}, blockPacks);
    std::fclose(messages);
    result.messages.assign(text, length);
    std::free(text);
    result.output = Contents(output);
    result.input = Contents(memory);
    close(output);
    close(memory);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    bool filter = (data[0] & 1) == 0;
    bool removePadding = (data[0] & 2) == 0;
    Result blocks = Repair(data + 1, size - 1, filter, removePadding, vobmend::kDefaultBlockPacks);
    Result packByPack = Repair(data + 1, size - 1, filter, removePadding, 1);
    if (!(blocks == packByPack)) {
        std::fputs("fuzz_repair: reading in blocks and pack by pack disagree\n", stderr);
        std::abort();
    }
    return 0;
}
