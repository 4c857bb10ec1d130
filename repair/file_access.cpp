/*
 * Wraps the POSIX file calls in routines that take their own open flags, a sharing mode and a seek
 * offset split into two 32-bit halves. FileOpen first looks up the large-file entry points of the
 * C library at run time; seeking and writing at an offset then use them, or the plain calls when
 * they were not found. The file routines report failure as -1, and the open, read and write calls
 * are repeated when a signal interrupts them.
 */
#include "repair/file_access.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace vobmend {
namespace {

using OpenLargeFn = int (*)(const char*, int, ...);
using SeekLargeFn = off64_t (*)(int, off64_t, int);
using SetSizeLargeFn = int (*)(int, off64_t);
using WriteAtLargeFn = ssize_t (*)(int, const void*, size_t, off64_t);

constexpr const char* kLibraryModule = "libc.so.6";

// What the lookup found; the file routines read it, LoadLargeFileApi* write it.
bool g_lookedUp = false;
// After a lookup these four are all set or all null, so a test of one speaks for the set.
OpenLargeFn g_openLarge = nullptr;
SeekLargeFn g_seekLarge = nullptr;
SetSizeLargeFn g_setSizeLarge = nullptr;
WriteAtLargeFn g_writeAtLarge = nullptr;

int PosixAccess(int access)
{
    switch (access) {
    case kOpenReadOnly: return O_RDONLY;
    case kOpenWriteOnly: return O_WRONLY;
    default: return O_RDWR;
    }
}

int PosixOpenFlags(int flags)
{
    int access = flags & kOpenAccessMask;
    int posix = PosixAccess(access) | O_CLOEXEC;
    // Creating and truncating need write access; with read-only access both flags are dropped.
    if (access != kOpenReadOnly) {
        if (flags & kOpenCreate)
            posix |= O_CREAT;
        if (flags & kOpenTruncate)
            posix |= O_TRUNC;
    }
    if (flags & kOpenRegularOnly)
        posix |= O_NONBLOCK;  // a FIFO would wait in open for a writer
    return posix;
}

int SeekWhence(int method)
{
    switch (method) {
    case kSeekStart: return SEEK_SET;
    case kSeekCurrent: return SEEK_CUR;
    case kSeekEnd: return SEEK_END;
    default: return -1;
    }
}

}  // namespace

void LoadLargeFileApi()
{
    if (!g_lookedUp)
        LoadLargeFileApiFrom(kLibraryModule);
}

// Looks the entry points up afresh even after an earlier lookup, and LoadLargeFileApi then keeps
// this result, failed or not. The module is left loaded because the pointers lead into it.
void LoadLargeFileApiFrom(const char* module)
{
    g_openLarge = nullptr;
    g_seekLarge = nullptr;
    g_setSizeLarge = nullptr;
    g_writeAtLarge = nullptr;
    void* handle = dlopen(module, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        handle = dlopen(module, RTLD_NOW);
    // A module that cannot be loaded has none of the entry points.
    g_lookedUp = true;
    if (handle == nullptr)
        return;
    g_openLarge = reinterpret_cast<OpenLargeFn>(dlsym(handle, "open64"));
    g_seekLarge = reinterpret_cast<SeekLargeFn>(dlsym(handle, "lseek64"));
    g_setSizeLarge = reinterpret_cast<SetSizeLargeFn>(dlsym(handle, "ftruncate64"));
    g_writeAtLarge = reinterpret_cast<WriteAtLargeFn>(dlsym(handle, "pwrite64"));
    // One missing name drops all four, so that a file is not moved by a 64-bit seek and then
    // written by a 32-bit call.
    if (g_openLarge == nullptr || g_seekLarge == nullptr || g_setSizeLarge == nullptr || g_writeAtLarge == nullptr) {
        g_openLarge = nullptr;
        g_seekLarge = nullptr;
        g_setSizeLarge = nullptr;
        g_writeAtLarge = nullptr;
    }
}

bool LargeFileApiPresent() { return g_seekLarge != nullptr; }

int FileOpen(const char* path, int flags, int share)
{
    LoadLargeFileApi();
    // PosixAccess would turn an access value of 3 into read-write, so it is refused before that.
    if ((flags & kOpenAccessMask) == 3)
        return -1;

    int posixFlags = PosixOpenFlags(flags);
    int handle = -1;
    do {
        handle =
            g_openLarge != nullptr ? g_openLarge(path, posixFlags | O_LARGEFILE, 0666) : open(path, posixFlags, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return -1;
    // The open descriptor is examined, not the path, so the file checked is the one used even if
    // the path is replaced meanwhile.
    if (flags & kOpenRegularOnly) {
        struct stat info;
        if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(handle);
            errno = EINVAL;
            return -1;
        }
        fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    }

    // Deny-write sharing: a second opener that asks for the same is refused.
    if (share == kShareDenyWrite && flock(handle, LOCK_EX | LOCK_NB) != 0) {
        int lockError = errno;  // the caller tells a locked file from a missing one by errno
        close(handle);
        errno = lockError;
        return -1;
    }
    return handle;
}

// Returns 0 at end of file, and may return fewer bytes than asked for; a caller that needs them
// all must call again.
long FileRead(int handle, void* buffer, unsigned long count)
{
    ssize_t got;
    do {
        got = read(handle, buffer, count);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<long>(got);
}

long FileWrite(int handle, const void* buffer, unsigned long count)
{
    ssize_t put;
    do {
        put = write(handle, buffer, count);
    } while (put < 0 && errno == EINTR);
    return put < 0 ? -1 : static_cast<long>(put);
}

long FileWriteGather(int handle, const iovec* pieces, int count)
{
    ssize_t put;
    do {
        put = writev(handle, pieces, count);
    } while (put < 0 && errno == EINTR);
    return put < 0 ? -1 : static_cast<long>(put);
}

// With `high`, the halves form one signed offset for the large-file call: high 1 and low 16 make
// 4294967312, and high -1 with low -16 makes -16. Without it `low` alone is the signed offset. The
// new position comes back the same way, its low half as the result.
std::int32_t FileSeek(int handle, std::int32_t low, int method, std::int32_t* high)
{
    int whence = SeekWhence(method);
    std::int64_t position = -1;
    if (whence >= 0 && g_seekLarge != nullptr) {
        std::int64_t offset = high != nullptr
            ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*high)) << 32) |
                                        static_cast<std::uint32_t>(low))
            : static_cast<std::int64_t>(low);
        position = g_seekLarge(handle, offset, whence);
    } else if (whence >= 0) {
        // The 32-bit call: the pointer moves by the low part alone, and the position it
        // reports has no high half.
        position = lseek(handle, static_cast<off_t>(low), whence);
        if (position >= 0)
            position &= 0xFFFFFFFF;
    }
    // A position of 4294967295 also returns -1, its low half; `high` then holds 0, where a failure
    // stores -1 there.
    if (position < 0) {
        if (high != nullptr)
            *high = -1;
        return -1;
    }
    if (high != nullptr)
        *high = static_cast<std::int32_t>(static_cast<std::uint64_t>(position) >> 32);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(position));
}

// Not repeated on interruption: Linux has released the descriptor by then, and a second close
// could hit a file opened since.
int FileClose(int handle) { return close(handle) == 0 ? 0 : -1; }

bool KeepStandardHandlesOpen()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one, as those below it are open.
        const int nul = open("/dev/null", O_RDWR);
        if (nul < 0)
            return false;
        if (nul != fd) {
            const bool moved = dup2(nul, fd) == fd;
            close(nul);
            if (!moved)
                return false;
        }
    }
    return true;
}

// Leaves the file position where it is, so a write here does not disturb a sequence of FileSeek
// and FileWrite.
long FileWriteAt(int handle, const void* buffer, unsigned long count, std::uint64_t offset)
{
    if (g_writeAtLarge == nullptr && offset > 0xFFFFFFFFu)
        return -1;  // the 32-bit call cannot reach it
    ssize_t put;
    do {
        put = g_writeAtLarge != nullptr ? g_writeAtLarge(handle, buffer, count, static_cast<off64_t>(offset))
                                        : pwrite(handle, buffer, count, static_cast<off_t>(offset));
    } while (put < 0 && errno == EINTR);
    return put < 0 ? -1 : static_cast<long>(put);
}

}  // namespace vobmend
