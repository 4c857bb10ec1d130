// vobmend_throughput: vobmend against dd on the same generated stream, in paired runs (the two
// commands of a pair run back to back, in alternating order), with the median and the spread
// of the speed ratios; and vobmend's peak memory for a small and a large input.
//
//   vobmend_throughput VOBMEND [SIZE_MIB (default 512)] [WORK_DIR (default /tmp)] [ROUNDS (default 7)]
//
// Pairs: filter mode into /dev/null against `dd bs=1M`; filter mode into a pipe read by `cat`
// against `dd bs=1M` and `dd bs=2048` into the same; in place against
// `dd conv=notrunc bs=2048` over the file itself, each run on a fresh copy of the stream.
#include "repair/pack_format.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t kPack = vobmend::kPackSize;

// Every 16th pack is a navigation placeholder in the form vobmend rebuilds, every 50th is
// padding, the rest are video packs.
void MakePack(std::uint8_t* pack, std::uint64_t index)
{
    // The fill byte follows the index, so neighbouring packs differ: index 0 gives 7, index 1
    // gives 20. memset keeps the low eight bits of the value, so the fill repeats after 256 packs.
    std::memset(pack, static_cast<int>(index * 13 + 7), kPack);
    const std::uint8_t header[] = {0x00, 0x00, 0x01, 0xBA};
    std::memcpy(pack, header, 4);
    vobmend::EncodeScr(pack, index * 1000);
    pack[10] = 0x01, pack[11] = 0x89, pack[12] = 0xC3, pack[13] = 0xF8;
    // The two tests cannot both hold: a multiple of 16 is even, an index with remainder 7 modulo
    // 50 is odd. Index 16 gets 0xBF, 57 gets 0xBE and 58 gets 0xE0.
    std::uint8_t id = index % 16 == 0 ? 0xBF : index % 50 == 7 ? 0xBE : 0xE0;
    // The last two bytes are a big-endian length of 0x07EC, 2028: with the 14 bytes before this
    // header and its own 6 they make 2048.
    const std::uint8_t packet[] = {0x00, 0x00, 0x01, id, 0x07, 0xEC};
    std::memcpy(pack + 14, packet, sizeof packet);
}

// Writes whole chunks of 512 packs. The pack count is a multiple of 512, so the inner loop cannot
// run past it: 16 MiB is 8192 packs in 16 writes.
bool Generate(const std::string& path, std::uint64_t mib)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::vector<std::uint8_t> chunk(512 * kPack);
    std::uint64_t packs = mib * 512, index = 0;
    bool ok = true;
    while (ok && index < packs) {
        for (std::size_t i = 0; i < 512; ++i)
            MakePack(chunk.data() + i * kPack, index++);
        ok = std::fwrite(chunk.data(), chunk.size(), 1, file) == 1;
    }
    // fclose stands first so that the file is closed after a failed write too, and so that
    // buffered data that cannot be flushed counts as a failure.
    return std::fclose(file) == 0 && ok;
}

bool Copy(const std::string& from, const std::string& to)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    std::vector<char> block(1 << 20);
    // A write that takes fewer bytes than were read fails the copy; it is not continued.
    for (ssize_t got; ok && (got = read(in, block.data(), block.size())) > 0;)
        ok = write(out, block.data(), static_cast<std::size_t>(got)) == got;
    if (in >= 0)
        close(in);
    if (out >= 0)
        ok = close(out) == 0 && ok;
    return ok;
}

struct Measurement {
    double seconds = 0;
    long maxRssKiB = 0;  // of the measured command, not of cat
    bool ok = false;
};

enum class Sink { DevNull, PipeToCat };

// A negative `input` leaves the child with this program's standard input. The child's error output
// is dropped, so a failing command shows only in its exit status. Returns -1 when the command
// could not be started.
pid_t Spawn(const std::vector<std::string>& command, int input, int output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    // The duplicate made by dup2 does not inherit close-on-exec, so the child keeps it while the
    // parent's own descriptors, opened with O_CLOEXEC, vanish at exec.
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // The pointers lead into the strings of `command`, which must stay unchanged until the spawn
    // call returns.
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs `command` with its standard output on `sink`; the time runs until every process of the
// pipeline has ended.
Measurement Run(const std::vector<std::string>& command, Sink sink)
{
    Measurement m;
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int pipeFds[2] = {-1, -1};
    if (sink == Sink::PipeToCat && pipe2(pipeFds, O_CLOEXEC) != 0)
        return m;
    auto start = std::chrono::steady_clock::now();
    pid_t reader = sink == Sink::PipeToCat ? Spawn({"cat"}, pipeFds[0], devNull) : -1;
    pid_t pid = Spawn(command, -1, sink == Sink::PipeToCat ? pipeFds[1] : devNull);
    if (sink == Sink::PipeToCat) {
        // The parent must give up both ends before it waits. cat sees the end of its input only
        // when the last write end is closed; a copy held here would keep it, and the waitpid
        // below, waiting forever.
        close(pipeFds[0]);
        close(pipeFds[1]);
    }
    close(devNull);
    int status = -1, readerStatus = 0;
    rusage usage{};
    // wait4 reports the resource usage of this one child, which keeps cat out of the memory
    // figure.
    if (pid > 0)
        wait4(pid, &status, 0, &usage);
    if (reader > 0)
        waitpid(reader, &readerStatus, 0);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.maxRssKiB = usage.ru_maxrss;
    // Without a pipe no reader is started and readerStatus stays 0, so only the command decides.
    // With a pipe, cat must have started and ended well too, or the time would not cover the full
    // transfer.
    m.ok = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && readerStatus == 0 &&
        (sink == Sink::DevNull || reader > 0);
    return m;
}

// Sorts its own copy, so the caller's order survives. `values` must not be empty; main makes sure
// of that by refusing fewer than one round. {3, 1, 2} gives 2, and {1, 2, 3, 4} gives 2.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One comparison: the two command lines that run against each other on the same sink.
struct Pair {
    const char* what;
    std::vector<std::string> vobmend, dd;
    Sink sink;
    double goal;  // vobmend's speed over dd's at least; 0: printed only
    bool inPlace;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: vobmend_throughput VOBMEND [SIZE_MIB] [WORK_DIR] [ROUNDS]\n", stderr);
        return 2;
    }
    std::string vobmend = argv[1];
    std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 512;
    std::string dir = argc > 3 ? argv[3] : "/tmp";
    int rounds = argc > 4 ? std::atoi(argv[4]) : 7;
    std::string large = dir + "/vobmend-bench-large.vob", small = dir + "/vobmend-bench-small.vob";
    std::string work = dir + "/vobmend-bench-work.vob";
    // strtoull and atoi give 0 for text that does not begin with a number, so such arguments end
    // here as well. The checks come before Generate, so nothing is written for them.
    if (mib == 0 || rounds < 1 || !Generate(large, mib) || !Generate(small, 16)) {
        std::fputs("vobmend_throughput: cannot write the test streams\n", stderr);
        return 1;
    }

    const Pair pairs[] = {
        {"filter mode into /dev/null against dd bs=1M",
         {vobmend, large},
         {"dd", "if=" + large, "bs=1M"},
         Sink::DevNull,
         0.8,
         false},
        {"filter mode into a pipe read by cat against dd bs=1M",
         {vobmend, large},
         {"dd", "if=" + large, "bs=1M"},
         Sink::PipeToCat,
         0.9,
         false},
        {"filter mode into a pipe read by cat against dd bs=2048",
         {vobmend, large},
         {"dd", "if=" + large, "bs=2048"},
         Sink::PipeToCat,
         0,
         false},
        {"in place against dd conv=notrunc bs=2048",
         {vobmend, "-o", work},
         {"dd", "if=" + work, "of=" + work, "conv=notrunc", "bs=2048"},
         Sink::DevNull,
         2.0,
         true},
    };

    std::printf("input: %llu MiB of generated packs (a navigation placeholder every 16th, padding every 50th), "
                "%d paired rounds, page cache warm\n",
                static_cast<unsigned long long>(mib), rounds);
    std::printf("%-58s %9s %9s %7s %15s %6s\n", "pair", "vobmend s", "dd s", "ratio", "spread", "goal");
    Run({"cat", large}, Sink::DevNull);  // warm the page cache
    bool allMet = true;
    long largestRss = 0;
    for (const Pair& pair : pairs) {
        std::vector<double> ratios, vobmendSeconds, ddSeconds;
        for (int round = 0; round < rounds; ++round) {
            Measurement vm, dd;
            for (int turn = 0; turn < 2; ++turn) {
                // Even rounds run vobmend first, odd rounds dd. In round 1, turn 0 compares true
                // with false and picks dd, turn 1 compares false with false and picks vobmend. An
                // advantage of going first or second is thus spread over both.
                bool vobmendNow = (turn == 0) == (round % 2 == 0);
                // Both commands change the same work file, so it is renewed before each turn, not
                // once per round. The copy happens outside Run and does not count in the time.
                if (pair.inPlace && !Copy(large, work)) {
                    std::fputs("vobmend_throughput: cannot copy the stream\n", stderr);
                    return 1;
                }
                (vobmendNow ? vm : dd) = Run(vobmendNow ? pair.vobmend : pair.dd, pair.sink);
            }
            if (!vm.ok || !dd.ok) {
                std::fprintf(stderr, "vobmend_throughput: a command failed in \"%s\"\n", pair.what);
                return 1;
            }
            largestRss = std::max(largestRss, vm.maxRssKiB);
            // Both commands handle the same bytes, so the inverse ratio of the times is the ratio
            // of the speeds: dd at 3 s and vobmend at 1.5 s give 2.0, vobmend being twice as fast.
            ratios.push_back(dd.seconds / vm.seconds);
            vobmendSeconds.push_back(vm.seconds);
            ddSeconds.push_back(dd.seconds);
        }
        // The median is taken over the ratios of the rounds, so a slowdown that hits both commands
        // of one round largely cancels out. The two median times printed beside it need not divide
        // to exactly this value.
        double ratio = Median(ratios);
        auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        char goal[16] = "-";
        if (pair.goal > 0)
            std::snprintf(goal, sizeof goal, ">= %.1f%s", pair.goal, ratio >= pair.goal ? "" : " MISSED");
        allMet = allMet && (pair.goal == 0 || ratio >= pair.goal);
        std::printf("%-58s %9.3f %9.3f %7.2f %7.2f-%-7.2f %s\n", pair.what, Median(vobmendSeconds), Median(ddSeconds),
                    ratio, *low, *high, goal);
    }
    Measurement smallRun = Run({vobmend, small}, Sink::DevNull);
    std::printf("peak memory of vobmend: %ld KiB for 16 MiB, %ld KiB for %llu MiB (goal < 8192 KiB)%s\n",
                smallRun.maxRssKiB, largestRss, static_cast<unsigned long long>(mib),
                std::max(smallRun.maxRssKiB, largestRss) < 8192 ? "" : " MISSED");
    std::remove(large.c_str());
    std::remove(small.c_str());
    std::remove(work.c_str());
    // 3 tells that a speed goal was missed; 1 above stands for a failed setup or command and 2 for
    // a wrong call.
    return allMet ? 0 : 3;
}
