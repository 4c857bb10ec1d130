// How many title sets the create job converts at once. An ffmpeg conversion starts threads for
// five to seven cores but keeps fewer of them busy (on 15 cores one 1080p conversion took 3.7 s,
// four at once 7.7 s), and takes about 210 MiB: the machine's share is its cores over
// kCoresPerJob, at most one per kMiBPerJob of available memory, at least one.
#pragma once

#include <cstdint>

constexpr unsigned kCoresPerJob = 3;
constexpr std::uint64_t kMiBPerJob = 400;

// The cores this process may run on (its affinity), at least one.
unsigned UsableCores();
// MemAvailable of /proc/meminfo (what can be had without swapping), else the free pages; 0 when
// neither can be read.
std::uint64_t AvailableMiB();

// The share of a machine with `cores` usable cores and `availableMiB` of memory available.
unsigned MachineParallelJobs(unsigned cores, std::uint64_t availableMiB);
// The ParallelJobs setting: 0 is this machine's share; any value is kept within 1 and the
// number of steps the engine runs at once.
unsigned ParallelJobsFor(std::uint32_t setting);
