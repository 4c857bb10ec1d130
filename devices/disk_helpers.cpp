/*
 * Answers questions about disks and files: free space, existence with wildcards, the sizes of a
 * numbered file sequence and the size of a directory tree. Names beginning with a dot are treated
 * as absent in the file checks and the tree sum. Sizes of disks and trees are given in whole MiB
 * and held at the 32-bit maximum, while sequence sizes are in bytes. Failures show as 0 or false.
 */
#include "devices/disk_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "devices/disk_units.h"
#include "repair/sequence_name.h"

namespace {

// Units times unit size can pass 64 bits on paper; the product is formed in 128.
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kMiB = 1048576;
constexpr std::uint64_t kHalfMiB = kMiB / 2;

std::uint32_t ClampMiB(std::uint64_t mib) { return mib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(mib); }

bool CopyPath(const char* path, char* out, std::size_t size)
{
    const std::size_t length = std::strlen(path);
    if (length >= size)
        return false;
    std::memcpy(out, path, length + 1);
    return true;
}

// Cuts the last component off `path` in place; false when nothing is left to cut.
bool CutLastComponent(char* path)
{
    std::size_t length = std::strlen(path);
    while (length > 1 && path[length - 1] == '/')
        --length;
    while (length > 0 && path[length - 1] != '/')
        --length;
    if (length == 0) {
        if (std::strcmp(path, ".") == 0)
            return false;
        std::strcpy(path, ".");
        return true;
    }
    if (std::strcmp(path, "/") == 0)
        return false;
    while (length > 1 && path[length - 1] == '/')
        --length;
    path[length] = '\0';
    return true;
}

// The file system of a path that does not exist yet is that of its nearest existing parent.
bool StatFileSystem(const char* path, struct statvfs* info)
{
    char current[PATH_MAX];
    if (!CopyPath(path, current, sizeof current))
        return false;
    for (;;) {
        if (statvfs(current, info) == 0)
            return true;
        // Just a missing path or a file in place of a directory is worth climbing for; another
        // error would not be cured by a shorter path. The loop ends because the cuts lead to "/"
        // or ".".
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        if (!CutLastComponent(current))
            return false;
    }
}

bool IsHiddenName(const char* name) { return name[0] == '.'; }

const char* LastComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool HasWildcards(const char* name) { return std::strpbrk(name, "*?") != nullptr; }

// '*' matches any run of characters, '?' any one; every other character only itself.
bool MatchesPattern(const char* name, const char* pattern)
{
    // Remembers the latest star and the place in the name where its run ends. For "aab" against
    // "*ab", the first 'a' matches and the second fails against 'b'; the star then swallows one
    // character and "ab" matches. Going back to an earlier star is not needed, as the latest can
    // take up whatever that one would.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// A regular file that is not hidden; its size goes to `size` when that is given.
bool IsNormalFile(const char* path, std::uint64_t* size)
{
    if (IsHiddenName(LastComponent(path)))
        return false;
    struct stat info;
    // Follows symbolic links, so a link to a regular file counts as one.
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (size)
        *size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool AnyNormalFileMatches(const char* directory, const char* pattern)
{
    DIR* dir = opendir(directory);
    if (!dir)
        return false;
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        if (IsHiddenName(entry->d_name) || !MatchesPattern(entry->d_name, pattern))
            continue;
        struct stat info;
        // Taken relative to the open directory, so the full path need not be built. The loop ends
        // at the first match.
        found = fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
    }
    closedir(dir);
    return found;
}

// Takes ownership of `directoryFd`. Returns whole MiB, this level's remainder rounded.
std::uint64_t TreeMiB(int directoryFd)
{
    DIR* dir = fdopendir(directoryFd);
    // On success the stream owns the descriptor and closedir closes it; on failure it must be
    // closed here.
    if (!dir) {
        close(directoryFd);
        return 0;
    }
    std::uint64_t total = 0;
    std::uint64_t bytes = 0;
    while (const dirent* entry = readdir(dir)) {
        if (IsHiddenName(entry->d_name))
            continue;  // also "." and ".."
        struct stat info;
        // Links are not followed, neither here nor in the openat below, so a link back to a parent
        // cannot cause endless recursion.
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            const int sub = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                total += TreeMiB(sub);
        } else if (S_ISREG(info.st_mode)) {
            bytes += static_cast<std::uint64_t>(info.st_size);
            // Whole MiB move to the total after each file, so bytes stays below one MiB and cannot
            // overflow over many files.
            total += bytes / kMiB;
            bytes %= kMiB;
        }
    }
    closedir(dir);
    // A remainder of 524288 bytes counts as 1 MiB, 524287 as none. Each directory rounds for
    // itself: two subdirectories with 600000 bytes each add 2.
    return total + (bytes + kHalfMiB) / kMiB;
}

}  // namespace

// Rounds down: 300 units of 4096 bytes are 1228800 bytes, which gives 1. A unit size of 0 fails
// and leaves the result untouched.
bool UnitsToMiB(std::uint64_t unitSize, std::uint64_t units, std::uint32_t* mib)
{
    if (unitSize == 0)
        return false;
    const Wide bytes = static_cast<Wide>(units) * unitSize;
    const Wide whole = bytes / kMiB;
    *mib = whole > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(whole);
    return true;
}

// Returns 1 on success, else 0. Both values are worked out before either is stored, so a failure
// changes neither; each pointer may be null.
int QueryFreeSpace(const char* path, std::uint32_t* freeMiB, std::uint32_t* totalMiB)
{
    struct statvfs info;
    if (!StatFileSystem(path && *path ? path : ".", &info))
        return 0;
    // The block counts are in units of f_frsize; f_bsize stands in where a file system reports
    // none.
    const std::uint64_t unitSize = info.f_frsize ? info.f_frsize : info.f_bsize;
    std::uint32_t freeValue = 0;
    std::uint32_t totalValue = 0;
    if (!UnitsToMiB(unitSize, info.f_bavail, &freeValue) || !UnitsToMiB(unitSize, info.f_blocks, &totalValue))
        return 0;
    if (freeMiB)
        *freeMiB = freeValue;
    if (totalMiB)
        *totalMiB = totalValue;
    return 1;
}

// Wildcards work in the last component alone. A path ending in a slash has no name there and gives
// false.
bool FileExists(const char* path)
{
    if (!path || !*path)
        return false;
    const char* name = LastComponent(path);
    if (*name == '\0' || IsHiddenName(name))
        return false;
    if (!HasWildcards(name))
        return IsNormalFile(path, nullptr);
    char directory[PATH_MAX];
    const std::size_t directoryLength = static_cast<std::size_t>(name - path);
    if (directoryLength >= sizeof directory)
        return false;
    if (directoryLength == 0) {
        std::strcpy(directory, ".");
    } else {
        std::memcpy(directory, path, directoryLength);
        directory[directoryLength] = '\0';
    }
    return AnyNormalFileMatches(directory, name);
}

// Stops at the first gap, so the result is the length of the unbroken run from firstName. The
// caller provides room for maxCount sizes.
int SequenceSizes(const char* firstName, int maxCount, std::uint64_t* sizes)
{
    if (!firstName || !sizes)
        return 0;
    char name[PATH_MAX];
    if (!CopyPath(firstName, name, sizeof name))
        return 0;
    int count = 0;
    while (count < maxCount) {
        if (!IsNormalFile(name, &sizes[count]))
            break;
        ++count;
        // The name is replaced in place, ready for the next round.
        if (!NextSequenceName(name, name, sizeof name, 1))
            break;
    }
    return count;
}

// 0 can mean an unreadable directory or a tree that rounds to nothing. O_NOFOLLOW makes a link
// given as the directory itself fail as well.
std::uint32_t DirectoryTreeSize(const char* directory)
{
    if (!directory || !*directory)
        return 0;
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    return ClampMiB(TreeMiB(fd));
}
