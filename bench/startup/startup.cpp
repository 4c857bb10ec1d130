// Start-up as the user sees it: the real burndeck is started as a process and timed until its
// main window is on screen, in the same run as a minimal Qt Widgets program that shows one window
// with a line of text, the yardstick (a window with text loads the fonts, as any real window
// does), and the same program showing its window empty; prints the median of each, burndeck's
// ratio to both (goal: at most 1.3 times the yardstick) and the peak resident memory of each
// (goal for burndeck: under 40 MiB). All report their first window on screen through
// BURNDECK_MAPPED_FD. burndeck runs from a copy in a temporary folder, with settings
// that have a device address, so no first-start help or Configure dialog appears.
//
//   bench_startup [ROUNDS]          offscreen (QT_QPA_PLATFORM=offscreen) unless a display is set
//   xvfb-run -a bench_startup       under Xvfb
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Start {
    double ms = -1;
    double peakMiB = 0;
};

// Starts the program, waits for its line on the pipe, then ends it and collects its peak memory.
Start TimeStart(const std::string& program, const char* argument)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    auto begin = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int fd = dup(fds[1]);  // without close-on-exec
        setenv("BURNDECK_MAPPED_FD", std::to_string(fd).c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);  // the platform plugin's chatter
        execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    Start result;
    char line[16];
    ssize_t n = pid > 0 ? read(fds[0], line, sizeof line) : -1;
    if (n > 0)
        result.ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    close(fds[0]);
    if (pid > 0) {
        kill(pid, SIGKILL);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    return result;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
    if (rounds <= 0)
        return 2;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char pattern[] = "/tmp/burndeck-startup-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    namespace fs = std::filesystem;
    const std::string dir = pattern;
    const fs::path built(BURNDECK_PATH);
    std::error_code error;
    fs::copy_file(built, dir + "/burndeck", error);
    if (fs::exists(built.parent_path() / "BURNDECK.HLP"))
        fs::copy_file(built.parent_path() / "BURNDECK.HLP", dir + "/BURNDECK.HLP", error);
    std::ofstream(dir + "/BURNDECK.INI") << "[General]\nWorkPath=" << dir << "\nDevAddr=0,1,0\n";

    struct Program {
        const char* name;
        std::string path;
        const char* argument;  // or null
        std::vector<double> ms;
        std::vector<double> mib;
    } programs[] = {{"burndeck", dir + "/burndeck", nullptr, {}, {}},
                    {"minimal Qt, text", MINIMAL_PATH, nullptr, {}, {}},
                    {"minimal Qt, empty", MINIMAL_PATH, "--empty", {}, {}}};
    constexpr int kPrograms = sizeof programs / sizeof programs[0];
    for (int round = 0; round < rounds; ++round) {
        // Who goes first turns round, so none always finds the warmer cache.
        for (int turn = 0; turn < kPrograms; ++turn) {
            Program& p = programs[(round + turn) % kPrograms];
            Start s = TimeStart(p.path, p.argument);
            if (s.ms < 0) {
                std::fprintf(stderr, "%s did not show its window\n", p.name);
                fs::remove_all(dir, error);
                return 1;
            }
            p.ms.push_back(s.ms);
            p.mib.push_back(s.peakMiB);
        }
    }
    fs::remove_all(dir, error);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("platform: %s, %d rounds, medians\n", platform ? platform : "default (display)", rounds);
    for (const Program& p : programs)
        std::printf("%-18s %6.1f ms to its window on screen, peak RSS %5.1f MiB\n", p.name, Median(p.ms),
                    Median(p.mib));
    const double deck = Median(programs[0].ms);
    std::printf("ratio              %6.2f to the minimal program with text (goal: at most 1.3; peak RSS goal: "
                "under 40 MiB)\n",
                deck / Median(programs[1].ms));
    std::printf("                   %6.2f to the empty minimal window\n", deck / Median(programs[2].ms));
    return 0;
}
