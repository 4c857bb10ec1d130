// Helpers shared by the job engine tests: the scratch folder and file helpers of every test
// folder, fake tool runs and a trace sink.
#pragma once

#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

// TempDir, WriteFile, ReadFile, MakeDirs, PathExists, ...
using namespace testsupport;

// The NUL-separated entries a fake tool recorded.
std::vector<std::string> SplitNul(const std::string& content);

// Where the fake tools record (sets FAKE_TOOL_DIR for every child started later).
class FakeTools {
public:
    explicit FakeTools(const std::string& dir);
    // Script for every run of `tool`, or for its run number `run` only.
    void Script(const std::string& tool, const std::string& script, int run = 0) const;
    std::vector<std::string> Args(const std::string& tool, int run) const;
    std::vector<std::string> Env(const std::string& tool, int run) const;
    std::string Stdin(const std::string& tool, int run) const;
    std::string File(const std::string& tool, int run, const std::string& kind) const;
    int Runs(const std::string& tool) const;
    // The process id that run `run` of `tool` recorded; -1 before it did.
    int Pid(const std::string& tool, int run) const;
    // The argument vector after argv[0], joined by blanks.
    std::string JoinedArgs(const std::string& tool, int run) const;

private:
    std::string dir_;
};

// Watches one process from while it is known to run, whoever its parent: Ended waits (at most
// `seconds`) until it has exited. A process already gone when the watch began counts as ended.
class ProcessWatch {
public:
    explicit ProcessWatch(int pid);
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;
    bool Ended(int seconds = 60) const;
    // Kills the watched process, and nothing else: for letting a test go that is failing.
    void Kill() const;

private:
    int fd_ = -1;
    bool gone_ = false;
};

// Full paths of the fake tools and the real programs the build made.
std::string FakeToolPath(const std::string& tool);
std::string VobmendPath();
std::string VobfixturePath();

// Whether `program` is found on PATH.
bool OnPath(const char* program);
// Runs `command` with sh; true when it exits 0.
bool Shell(const std::string& command);
// Children of this process that are still there (reaped ones are not).
int LiveChildren();

// A trace viewer's socket in a scratch folder; the trace channel points at it while it lives.
class TraceSink {
public:
    explicit TraceSink(const std::string& dir);
    ~TraceSink();
    // The texts of every line received so far (waits briefly for late ones).
    std::vector<std::string> Lines();

private:
    std::string path_;
    std::string gone_;
    int fd_ = -1;
};
