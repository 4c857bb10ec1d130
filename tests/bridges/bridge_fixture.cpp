/*
 * Builds the scratch device tree, points the bridges at it through environment variables, and runs
 * programs against it. Both ways of starting a program go through one spawn helper that hands over
 * the current environment, so the variables must be set before the start. One way waits for the
 * end and returns the captured output; the other returns at once and leaves the process and its
 * input pipe to the caller. The wait functions poll, and the last two functions split captured
 * text and make track data.
 */
#include "bridge_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern char** environ;

void AddScsiDevice(const TempDir& dir, const std::string& hctl, int type, const std::string& node, bool linkForm,
                   bool makeNode)
{
    const std::string device = dir / ("sys/bus/scsi/devices/" + hctl);
    WriteFile(device + "/type", std::to_string(type) + "\n");
    // The block node is either a "block:sr0" link into sys/class/block or a plain "block/sr0"
    // directory inside the device.
    if (linkForm) {
        MakeDirs(dir / ("sys/class/block/" + node));
        testsupport::MakeLink(device + "/block:" + node, dir / ("sys/class/block/" + node));
    } else {
        MakeDirs(device + "/block/" + node);
    }
    MakeDirs(dir / "dev");
    if (makeNode)
        WriteFile(dir / ("dev/" + node), "");
}

namespace {

void SetOrUnset(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// Starts argv with its standard handles on `in`, `out` and `err`; -1 when it could not start.
// A handle of -1 is closed in the program.
pid_t SpawnWithHandles(const std::vector<std::string>& argv, int in, int out, int err)
{
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which must stay unchanged until the spawn
    // returns.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int handles[3] = {in, out, err};
    for (int fd = 0; fd < 3; ++fd) {
        if (handles[fd] >= 0)
            posix_spawn_file_actions_adddup2(&actions, handles[fd], fd);
        else
            posix_spawn_file_actions_addclose(&actions, fd);
    }
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    const bool started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}

}  // namespace

void UseFakeBurners(const TempDir& dir)
{
    AddScsiDevice(dir, "1:0:2:0", 5, "sr0");
    MakeDirs(dir / "fake");
    setenv("BURNDECK_SYSFS_ROOT", (dir / "sys").c_str(), 1);
    setenv("BURNDECK_DEV_ROOT", (dir / "dev").c_str(), 1);
    setenv("BURNDECK_GROWISOFS", FAKE_GROWISOFS, 1);
    setenv("BURNDECK_DVDRW_MEDIAINFO", FAKE_MEDIAINFO, 1);
    setenv("BURNDECK_DVDRW_FORMAT", FAKE_FORMAT, 1);
    setenv("BURNDECK_CDRSKIN", FAKE_CDRSKIN, 1);
    setenv("FAKE_BURNER_DIR", (dir / "fake").c_str(), 1);
    setenv("FAKE_BURNER_MEDIA", "blank-dvdplusr", 1);
    // The environment outlives a single test, so a failure requested by an earlier one is cleared
    // here.
    MakeFakeMisbehave(nullptr, nullptr);
}

void MakeFakeMisbehave(const char* fail, const char* die, int signal)
{
    SetOrUnset("FAKE_BURNER_FAIL", fail);
    SetOrUnset("FAKE_BURNER_DIE", die);
    setenv("FAKE_BURNER_SIGNAL", std::to_string(signal).c_str(), 1);
}

// Output goes to files instead of pipes, so a talkative program cannot block on a full pipe while
// this function waits. If a handle cannot be opened or the start fails, the result keeps exited
// false and code -1.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& inputPath)
{
    ProgramRun run;
    const TempDir capture("burndeck-bridge-run");
    const std::string outPath = capture / "out";
    const std::string errPath = capture / "err";
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = open(inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY);
    const pid_t pid = in >= 0 && out >= 0 && err >= 0 ? SpawnWithHandles(argv, in, out, err) : -1;
    if (pid > 0) {
        int status = 0;
        // A signal handler can interrupt the wait, which is then repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.exited = WIFEXITED(status);
        run.code = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    for (int fd : {in, out, err}) {
        if (fd >= 0)
            close(fd);
    }
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

RunningProgram StartProgram(const std::vector<std::string>& argv, bool closeOutput)
{
    RunningProgram running;
    int ends[2] = {-1, -1};
    // Close-on-exec keeps the write end out of the program; otherwise it would hold its own input
    // open and never see its end.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return running;
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int out = closeOutput ? -1 : null;
    const pid_t pid = SpawnWithHandles(argv, ends[0], out, out);
    if (pid > 0) {
        running.pid = pid;
        // The caller now owns the write end and must close it to end the program's input.
        running.input = ends[1];
    } else {
        close(ends[1]);
    }
    close(ends[0]);
    close(null);
    return running;
}

namespace {

// Gone, or a zombie that nobody reaps.
bool Gone(int pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty())
        return true;
    // The name in parentheses may itself contain ")" or spaces, so the search runs from the end.
    // In "42 (sh) Z 1" the last ")" is at index 6 and the state at 8.
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

}  // namespace

bool WaitUntilGone(int pid, int seconds)
{
    // One poll per 10 ms: 60 seconds make 6000 polls. With zero seconds nothing is checked and the
    // result is false.
    for (int i = 0; i < seconds * 100; ++i) {
        if (Gone(pid))
            return true;
        usleep(10000);
    }
    return false;
}

bool WaitForSize(const std::string& path, long long bytes, int seconds)
{
    for (int i = 0; i < seconds * 100; ++i) {
        struct stat info = {};
        // A file that does not exist yet counts as too small, so the wait may begin before it is
        // created.
        if (stat(path.c_str(), &info) == 0 && info.st_size >= bytes)
            return true;
        usleep(10000);
    }
    return false;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        // Carriage returns also end a line, so "a\r\nb" gives "a", "" and "b".
        if (c == '\n' || c == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string TrackBytes(std::size_t blocks)
{
    std::string bytes(blocks * 2048, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low byte of this generator repeats every 256 steps,
        // which would make all 2048-byte blocks alike.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}
