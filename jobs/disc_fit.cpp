/*
 * Adds up the sizes of a disc structure's files and compares them with the project's disc capacity
 * in bytes, turning to MiB only to word the error logged when they exceed it.
 */
#include "jobs/disc_fit.h"

#include "jobs/disc_plan.h"
#include "jobs/job_engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kMiB = 1048576;

// The regular files directly in `folder`, hidden ones too: the image builder takes them all.
std::uint64_t FolderBytes(const std::string& folder)
{
    // A folder that is missing, unreadable or itself a symbolic link counts as 0 bytes.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        // fdopendir takes over the descriptor only on success; after that closedir closes it.
        close(fd);
        return 0;
    }
    std::uint64_t bytes = 0;
    while (const dirent* entry = readdir(dir)) {
        struct stat info;
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            bytes += static_cast<std::uint64_t>(info.st_size);
    }
    closedir(dir);
    return bytes;
}

}  // namespace

std::uint64_t DiscBytes(const ProjectRecord& record)
{
    return static_cast<std::uint64_t>(record.DiscSize != 0 ? record.DiscSize : kSingleLayerMiB) * kMiB;
}

std::uint64_t DiscStructureBytes(const char* folder)
{
    const std::string base(folder);
    return FolderBytes(base + "/VIDEO_TS") + FolderBytes(base + "/AUDIO_TS");
}

// Dividing before rounding cannot overflow: 1048577 bytes give 1 + 1 = 2.
std::uint64_t MiBRoundedUp(std::uint64_t bytes) { return bytes / kMiB + (bytes % kMiB != 0 ? 1 : 0); }

bool DiscStructureFits(JobEngine& engine, const char* folder, bool burning)
{
    const ProjectRecord& record = engine.Record();
    const std::uint64_t bytes = DiscStructureBytes(folder);
    if (bytes <= DiscBytes(record))
        return true;
    // Rounding up keeps the message consistent: one byte over a 4000 MiB disc reads as 4001, not
    // 4000.
    engine.LogError("DECK: The disc structure needs %llu MiB, more than the %u MiB of the disc%s !",
                    static_cast<unsigned long long>(MiBRoundedUp(bytes)),
                    record.DiscSize != 0 ? record.DiscSize : kSingleLayerMiB, burning ? ": nothing is burnt" : "");
    return false;
}
