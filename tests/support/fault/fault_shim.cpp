// A fault-injection library for tests, loaded into a program with LD_PRELOAD. It stands in
// front of the calls the process library makes to start a step's tools: pipe2, and
// posix_spawn with posix_spawnp (counted together as "spawn"). The environment chooses which
// call fails:
//
//   FAULT_AT=pipe2:N    the Nth pipe2 call fails with EMFILE
//   FAULT_AT=spawn:N    the Nth spawn fails with EAGAIN, starting nothing
//   FAULT_TRACE=FILE    every call is appended to FILE as "pipe2 N" or "spawn N PROGRAM"
//
// Counting starts at 1 in the process the library was loaded into. The library takes its
// variables and itself out of the environment as it loads, so the children of that process
// run without it.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace {

enum class Kind { kNone, kPipe, kSpawn };

Kind gFailKind = Kind::kNone;
long gFailAt = 0;
char gTrace[4096] = "";
std::atomic<long> gPipes{0};
std::atomic<long> gSpawns{0};

void Trace(const char* kind, long number, const char* program)
{
    if (gTrace[0] == '\0')
        return;
    char line[4200];
    int n = std::snprintf(line, sizeof line, "%s %ld%s%s\n", kind, number, program != nullptr ? " " : "",
                          program != nullptr ? program : "");
    if (n <= 0)
        return;
    const int saved = errno;
    int fd = open(gTrace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ssize_t put = write(fd, line, static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : 0);
        (void)put;
        close(fd);
    }
    errno = saved;
}

__attribute__((constructor)) void LoadFaultChoice()
{
    if (const char* at = std::getenv("FAULT_AT")) {
        if (std::strncmp(at, "pipe2:", 6) == 0) {
            gFailKind = Kind::kPipe;
            gFailAt = std::strtol(at + 6, nullptr, 10);
        } else if (std::strncmp(at, "spawn:", 6) == 0) {
            gFailKind = Kind::kSpawn;
            gFailAt = std::strtol(at + 6, nullptr, 10);
        }
    }
    if (const char* trace = std::getenv("FAULT_TRACE"))
        std::snprintf(gTrace, sizeof gTrace, "%s", trace);
    unsetenv("FAULT_AT");
    unsetenv("FAULT_TRACE");
    unsetenv("LD_PRELOAD");
}

template <class F>
F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using PipeFn = int (*)(int*, int);
using SpawnFn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const*,
                        char* const*);

// True when this spawn is the one to fail.
bool CountSpawn(const char* program)
{
    const long number = ++gSpawns;
    Trace("spawn", number, program);
    return gFailKind == Kind::kSpawn && number == gFailAt;
}

}  // namespace

extern "C" int pipe2(int ends[2], int flags)
{
    static const PipeFn real = Next<PipeFn>("pipe2");
    const long number = ++gPipes;
    Trace("pipe2", number, nullptr);
    if (gFailKind == Kind::kPipe && number == gFailAt) {
        errno = EMFILE;
        return -1;
    }
    return real(ends, flags);
}

extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    static const SpawnFn real = Next<SpawnFn>("posix_spawn");
    if (CountSpawn(path))
        return EAGAIN;
    return real(pid, path, actions, attributes, argv, envp);
}

extern "C" int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                            const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    static const SpawnFn real = Next<SpawnFn>("posix_spawnp");
    if (CountSpawn(file))
        return EAGAIN;
    return real(pid, file, actions, attributes, argv, envp);
}
