// Loading and saving settings files far larger than BurnDeck writes itself: the load of a file
// of 80,000 sections (1 MB), and the load and the save of the sixteen settings in a large file
// of one section of 100-byte values (100 MB unless a size in megabytes is given). Prints the time of each step and the peak
// resident memory after it.
//
//   bench_settings_load [MEGABYTES]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "jobs/settings.h"
#include "platform/profile/profile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Report(const char* step, double ms)
{
    std::printf("%-44s %10.1f ms   peak RSS %8ld KiB\n", step, ms, PeakKiB());
    std::fflush(stdout);
}

// Lines until the file holds `bytes`, then the settings section: "[S<n>]" sections of one key
// each, or one section of many keys of `value`.
void WriteFiller(const std::string& path, std::size_t bytes, bool sections, const std::string& value)
{
    std::ofstream out(path, std::ios::binary);
    std::size_t written = 0;
    if (!sections)
        out << "[Filler]\n";
    for (long n = 0; written < bytes; ++n) {
        std::string line = sections ? "[S" + std::to_string(n) + "]\nKey=" + value + "\n"
                                    : "Key" + std::to_string(n) + "=" + value + "\n";
        out << line;
        written += line.size();
    }
    out << "[General]\nFolderName=Bench\nBurnSpeed=hex:04000000\n";
}

}  // namespace

int main(int argc, char** argv)
{
    long megabytes = argc > 1 ? std::atol(argv[1]) : 100;
    char pattern[] = "/tmp/burndeck-settings-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    const std::string ini = dir + "/BURNDECK.INI";

    WriteFiller(ini, 1000000, true, "v");
    auto start = Clock::now();
    HINI profile = PrfOpenProfile(0, ini.c_str());
    char buffer[32] = {};
    PrfQueryProfileString(profile, "General", "FolderName", "", buffer, sizeof buffer);
    Report("open, 80,000 sections in 1 MB", Since(start));
    PrfCloseProfile(profile);
    if (std::string(buffer) != "Bench")
        std::printf("wrong value read: %s\n", buffer);

    WriteFiller(ini, static_cast<std::size_t>(megabytes) * 1000000, false, std::string(100, 'x'));
    ProjectRecord record;
    ResetProjectRecord(record);
    start = Clock::now();
    LoadSettings(record, dir.c_str());
    std::string step = "load settings from " + std::to_string(megabytes) + " MB";
    Report(step.c_str(), Since(start));
    record.BurnSpeed = 8;
    start = Clock::now();
    SaveSettings(record, dir.c_str());
    step = "save settings into " + std::to_string(megabytes) + " MB";
    Report(step.c_str(), Since(start));

    std::filesystem::remove_all(dir);
    return 0;
}
