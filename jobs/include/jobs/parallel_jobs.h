// How many title sets the create job converts at once. An ffmpeg conversion keeps five to seven
// cores busy and takes about 210 MiB, so the machine's share is its cores over kCoresPerJob,
// at most one per kMiBPerJob of available memory, at least one.
#pragma once

#include <cstdint>

constexpr unsigned kCoresPerJob = 6;
constexpr std::uint64_t kMiBPerJob = 400;

// The share of a machine with `cores` usable cores and `availableMiB` of memory available.
unsigned MachineParallelJobs(unsigned cores, std::uint64_t availableMiB);
// The ParallelJobs setting: 0 is this machine's share; any value is kept within 1 and the
// number of steps the engine runs at once.
unsigned ParallelJobsFor(std::uint32_t setting);
