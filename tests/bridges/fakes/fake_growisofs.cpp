// Fake growisofs for "-Z /dev/srN=/dev/fd/0": reads the track, keeps its bytes and prints
// the real tool's lines, progress lines included, on standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fake_support.h"

namespace {

// Equals the obs=32k named in the "Executing" line, that is 16 blocks of 2048 bytes.
constexpr std::size_t kChunk = 32768;

// The value counts blocks of 2048 bytes: tracksize:1000 gives 2048000 bytes. Without the option
// the result is 0, which Progress() shows as 0 percent. The "- 1" leaves the terminating null of
// kOption out of the comparison.
std::uint64_t TrackSizeOption(int argc, char** argv)
{
    static const char kOption[] = "-use-the-force-luke=tracksize:";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOption, sizeof kOption - 1) == 0)
            return std::strtoull(argv[i] + sizeof kOption - 1, nullptr, 10) * 2048;
    }
    return 0;
}

// Only the byte counts and the percentage vary, e.g. 25.0% for 512000 of 2048000; speed, remaining
// time and buffer levels are constants. A total of 0 is caught before the division.
void Progress(std::uint64_t done, std::uint64_t total)
{
    const double percent = total ? 100.0 * static_cast<double>(done) / static_cast<double>(total) : 0;
    std::fprintf(stderr, "%11" PRIu64 "/%" PRIu64 " (%4.1f%%) @%.1fx, remaining %d:%02d RBU %5.1f%% UBU %5.1f%%\n",
                 done, total, percent, 4.0, 0, 10, 100.0, 55.0);
}

}  // namespace

int main(int argc, char** argv)
{
    RecordCall("growisofs", argc, argv);
    WritePid("growisofs");
    const char* target = nullptr;
    // Stopping one short of argc keeps argv[i + 1] a real argument even if -Z comes last. When -Z
    // is given twice, the later target wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-Z") == 0)
            target = argv[i + 1];
    }
    // The target splits at its first '=': "/dev/sr0=/dev/fd/0" names the device before it and the
    // input after it. No -Z and no '=' both end in the usage text.
    const char* equals = target ? std::strchr(target, '=') : nullptr;
    if (!equals) {
        std::fprintf(stderr, "- usage: growisofs [-dvd-compat] [-overburn] [-speed=1] \\\n");
        return 1;
    }
    // As the real tool, a layer break only in whole ECC blocks.
    static const char kBreak[] = "-use-the-force-luke=break:";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kBreak, sizeof kBreak - 1) == 0) {
            const long long block = std::strtoll(argv[i] + sizeof kBreak - 1, nullptr, 10);
            // A block is 2048 bytes and 16 of them are accepted as a unit: 2086912 passes, while
            // 1000 leaves a remainder of 8 and is refused. Text without a number reads as 0 and is
            // refused as well.
            if (block <= 0 || block % 16 != 0) {
                std::fprintf(stderr, ":-( insane break:%lld option\n", block);
                return 1;
            }
        }
    }
    // A view into argv that stops before the '='. No null follows the device name there, so the
    // messages print it with %.*s and an explicit length.
    const std::string_view device(target, static_cast<std::size_t>(equals - target));
    if (ShouldFail("growisofs")) {
        std::fprintf(stderr, ":-( %.*s: media is not recognized as recordable DVD: 9\n",
                     static_cast<int>(device.size()), device.data());
        return 1;
    }
    // With /dev/fd/0 this opens the process's own standard input, so the track arrives through the
    // pipe or file the caller put there.
    const int input = open(equals + 1, O_RDONLY);
    if (input < 0) {
        std::fprintf(stderr, ":-( unable to open64(\"%s\",O_RDONLY): %s\n", equals + 1, std::strerror(errno));
        return 1;
    }
    std::fprintf(stderr, "Executing 'builtin_dd if=%s of=%.*s obs=32k seek=0'\n", equals + 1,
                 static_cast<int>(device.size()), device.data());
    std::fprintf(stderr, "%.*s: \"Current Write Speed\" is 4.1x1352KBps.\n", static_cast<int>(device.size()),
                 device.data());
    const std::uint64_t total = TrackSizeOption(argc, argv);
    FILE* data = OpenData("growisofs");
    // The same status that the shared helpers exit with when they cannot open their files.
    if (!data)
        return 97;
    static char buffer[kChunk];
    std::uint64_t done = 0;
    for (;;) {
        const ssize_t got = read(input, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        std::fwrite(buffer, 1, static_cast<std::size_t>(got), data);
        std::fflush(data);
        done += static_cast<std::uint64_t>(got);
        Progress(done, total);
        // Death comes after the chunk is stored and its progress line printed, at the first read
        // that reaches half of the total. Without a track size that is the first read.
        if (ShouldDie("growisofs") && done * 2 >= total)
            Die();
    }
    // Closed before the event is logged, so whoever sees "growisofs finished" finds the data file
    // complete.
    std::fclose(data);
    RecordEvent("growisofs finished");
    std::fprintf(stderr, "builtin_dd: %" PRIu64 "*2KB out @ average 3.9x1352KBps\n", done / 2048);
    std::fprintf(stderr, "%.*s: flushing cache\n", static_cast<int>(device.size()), device.data());
    std::fprintf(stderr, "%.*s: closing track\n", static_cast<int>(device.size()), device.data());
    std::fprintf(stderr, "%.*s: closing disc\n", static_cast<int>(device.size()), device.data());
    return 0;
}
