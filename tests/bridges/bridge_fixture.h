// A scratch folder with a fixture sysfs tree and drive nodes, and a way to run a bridge with
// fake burning tools and a given standard input.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

// TempDir, WriteFile, ReadFile, MakeDirs, PathExists, ...
using namespace testsupport;

struct ProgramRun {
    bool exited = false;
    int code = -1;  // exit code, or the signal number
    std::string out;
    std::string err;
};

// sys/bus/scsi/devices/H:0:T:L with its type and block node, and dev/<node>.
void AddScsiDevice(const TempDir& dir, const std::string& hctl, int type, const std::string& node,
                   bool linkForm = false, bool makeNode = true);

// Points the bridges at the fixture tree in `dir`, which gets the recorder 1,2,0 as sr0, and at
// the fake burning tools, which log into dir/fake. The medium is a blank DVD+R; no tool fails.
void UseFakeBurners(const TempDir& dir);
// The named fake tool exits with an error (`fail`) or kills itself with `signal` (`die`);
// null: it behaves.
void MakeFakeMisbehave(const char* fail, const char* die, int signal = SIGKILL);

// Runs `argv` with standard input from `inputPath` (the null device when empty).
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& inputPath = "");

// A program left running with its standard input on a pipe the test writes to; its output
// and errors go to the null device, or are closed when `closeOutput`.
struct RunningProgram {
    int pid = -1;
    int input = -1;
};
RunningProgram StartProgram(const std::vector<std::string>& argv, bool closeOutput = false);
// Waits (generously) for the end of a process that is not the caller's child.
bool WaitUntilGone(int pid, int seconds = 60);
// Waits (generously) until the file holds at least `bytes` bytes.
bool WaitForSize(const std::string& path, long long bytes, int seconds = 60);

std::vector<std::string> Lines(const std::string& text);
// Deterministic bytes that differ from block to block, so a lost or doubled block shows.
std::string TrackBytes(std::size_t blocks);
