// vobmend's file routines: open, read, write, seek, close and positioned write over POSIX
// descriptors.
// The 64-bit entry points are looked up at run time; without them the 32-bit calls are used.
// Every routine reports failure as -1 and prints nothing.
#pragma once

#include <sys/uio.h>

#include <cstdint>

namespace vobmend {

// Open flags, in the style of the POSIX open call.
constexpr int kOpenReadOnly = 0;
constexpr int kOpenWriteOnly = 1;
constexpr int kOpenReadWrite = 2;
constexpr int kOpenAccessMask = 3;
constexpr int kOpenCreate = 0x100;    // write access only
constexpr int kOpenTruncate = 0x200;  // write access only
constexpr int kOpenBinary = 0x8000;   // accepted and ignored
// Opens a regular file only, without ever waiting: a FIFO, a device or a folder is refused
// with EINVAL.
constexpr int kOpenRegularOnly = 0x4000;

// Share argument: deny write access to others (an advisory lock); anything else denies nothing.
constexpr int kShareDenyWrite = 0x20;
constexpr int kShareDenyNone = 0x40;

// Seek methods.
constexpr int kSeekStart = 0;
constexpr int kSeekCurrent = 1;
constexpr int kSeekEnd = 2;

// Looks the large-file entry points up in the C library, once; later calls keep what was found.
void LoadLargeFileApi();
// Looks them up in `module` (a shared object name) instead, replacing what was looked up
// before; a module that lacks one of them selects the 32-bit calls.
void LoadLargeFileApiFrom(const char* module);
bool LargeFileApiPresent();

// On failure errno tells why (ENOENT: no such file; EWOULDBLOCK: another opener denies write;
// EINVAL: not a regular file, with kOpenRegularOnly).
int FileOpen(const char* path, int flags, int share);
long FileRead(int handle, void* buffer, unsigned long count);
long FileWrite(int handle, const void* buffer, unsigned long count);
// Writes the `count` pieces in order with one call; returns the bytes written or -1.
long FileWriteGather(int handle, const iovec* pieces, int count);
// Moves by the 64-bit offset made of `low` and *high (or `low` sign-extended when high is null).
// Returns the low 32 bits of the new position and stores its high 32 bits in *high; -1 in both
// on failure.
std::int32_t FileSeek(int handle, std::int32_t low, int method, std::int32_t* high);
int FileClose(int handle);

// Opens the null device on each of descriptors 0, 1 and 2 that is closed, so that no file
// opened later becomes the stream's output or the messages' channel (a title file opened for
// in-place repair as descriptor 2 would get the messages written into it). False when the null
// device cannot be opened.
bool KeepStandardHandlesOpen();
// Writes `count` bytes at the 64-bit file offset `offset` without moving the file pointer.
// Returns the count written or -1. Without the large-file calls an offset beyond 32 bits fails.
long FileWriteAt(int handle, const void* buffer, unsigned long count, std::uint64_t offset);

}  // namespace vobmend
