/*
 * Works out how many jobs may run side by side. A setting of 0 asks for a number drawn from the
 * cores this process may use and the memory now available; another setting is taken as given. Both
 * ways the result is held to StepRegistry::kMaxLanes.
 */
#include "jobs/parallel_jobs.h"

#include "process/pipeline.h"

#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <unistd.h>

unsigned UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask is asked first because it can hold fewer cores than are online; the online
    // count stands in when the call fails.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::uint64_t AvailableMiB()
{
    if (std::FILE* info = std::fopen("/proc/meminfo", "re")) {
        char line[128];
        unsigned long long kib = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, info) != nullptr)
            found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
        std::fclose(info);
        if (found)
            return kib / 1024;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) >> 20 : 0;
}

unsigned MachineParallelJobs(unsigned cores, std::uint64_t availableMiB)
{
    const std::uint64_t byCores = cores / kCoresPerJob;
    const std::uint64_t byMemory = availableMiB / kMiBPerJob;
    const std::uint64_t jobs = std::min({byCores, byMemory, static_cast<std::uint64_t>(StepRegistry::kMaxLanes)});
    // Either quotient can be 0, as when AvailableMiB() finds no figure, and one job must still
    // remain.
    return std::max<unsigned>(1, static_cast<unsigned>(jobs));
}

unsigned ParallelJobsFor(std::uint32_t setting)
{
    if (setting == 0)
        return MachineParallelJobs(UsableCores(), AvailableMiB());
    return std::min<std::uint32_t>(setting, StepRegistry::kMaxLanes);
}
