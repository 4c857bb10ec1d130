// vobmend_throughput: vobmend in filter mode against `dd bs=2048`, both writing the same
// generated stream into a pipe whose reader discards it, in the same run; and vobmend's peak
// memory for a small and a large input.
//
//   vobmend_throughput VOBMEND [SIZE_MIB (default 1024)] [WORK_DIR (default /tmp)]
#include "pack_format.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Every 16th pack is a navigation pack in the form vobmend rebuilds, every 50th is padding,
// the rest are video packs.
void MakePack(std::uint8_t* pack, std::uint64_t index)
{
    std::memset(pack, static_cast<int>(index * 13 + 7), kPack);
    const std::uint8_t header[] = {0x00, 0x00, 0x01, 0xBA};
    std::memcpy(pack, header, 4);
    vobmend::EncodeScr(pack, index * 1000);
    pack[10] = 0x01, pack[11] = 0x89, pack[12] = 0xC3, pack[13] = 0xF8;
    std::uint8_t id = index % 16 == 0 ? 0xBF : index % 50 == 7 ? 0xBE : 0xE0;
    const std::uint8_t packet[] = {0x00, 0x00, 0x01, id, 0x07, 0xEC};
    std::memcpy(pack + 14, packet, sizeof packet);
}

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
    return std::fclose(file) == 0 && ok;
}

struct Measurement {
    double seconds = 0;
    std::uint64_t bytes = 0;
    long maxRssKiB = 0;
    int status = -1;
};

Measurement RunIntoPipe(const std::vector<std::string>& command)
{
    Measurement m;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return m;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);

    auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return m;
    }
    std::vector<char> sink(1 << 16);
    for (ssize_t got; (got = read(pipeFds[0], sink.data(), sink.size())) > 0;)
        m.bytes += static_cast<std::uint64_t>(got);
    close(pipeFds[0]);
    rusage usage{};
    wait4(pid, &m.status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.maxRssKiB = usage.ru_maxrss;
    return m;
}

double MiBPerSecond(const Measurement& m) { return static_cast<double>(m.bytes) / 1048576.0 / m.seconds; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: vobmend_throughput VOBMEND [SIZE_MIB] [WORK_DIR]\n", stderr);
        return 2;
    }
    std::string vobmend = argv[1];
    std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    std::string dir = argc > 3 ? argv[3] : "/tmp";
    std::string large = dir + "/vobmend-bench-large.vob", small = dir + "/vobmend-bench-small.vob";
    if (!Generate(large, mib) || !Generate(small, 16)) {
        std::fputs("vobmend_throughput: cannot write the test streams\n", stderr);
        return 1;
    }

    // Alternate the two commands and keep the best of three: the page cache holds the file
    // after the first pass, so both read from memory.
    Measurement bestDd, bestVobmend;
    for (int round = 0; round < 3; ++round) {
        Measurement dd = RunIntoPipe({"dd", "if=" + large, "bs=2048"});
        Measurement vm = RunIntoPipe({vobmend, large});
        if (dd.status != 0 || vm.status != 0) {
            std::fprintf(stderr, "vobmend_throughput: a command failed (dd %d, vobmend %d)\n", dd.status, vm.status);
            return 1;
        }
        if (round == 0 || dd.seconds < bestDd.seconds)
            bestDd = dd;
        if (round == 0 || vm.seconds < bestVobmend.seconds)
            bestVobmend = vm;
    }
    Measurement smallRun = RunIntoPipe({vobmend, small});

    std::printf("input: %llu MiB\n", static_cast<unsigned long long>(mib));
    std::printf("dd bs=2048:    %8.1f MiB/s (%.2f s)\n", MiBPerSecond(bestDd), bestDd.seconds);
    std::printf("vobmend:       %8.1f MiB/s (%.2f s, %llu bytes out)\n", MiBPerSecond(bestVobmend),
                bestVobmend.seconds, static_cast<unsigned long long>(bestVobmend.bytes));
    std::printf("ratio vobmend/dd: %.3f (goal >= 0.9)\n", MiBPerSecond(bestVobmend) / MiBPerSecond(bestDd));
    std::printf("peak memory: %ld KiB for 16 MiB, %ld KiB for %llu MiB\n", smallRun.maxRssKiB,
                bestVobmend.maxRssKiB, static_cast<unsigned long long>(mib));
    std::remove(large.c_str());
    std::remove(small.c_str());
    return 0;
}
