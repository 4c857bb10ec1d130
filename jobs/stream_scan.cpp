/*
 * Tells whether a regular file holds a DVD navigation pack, or the placeholder for one, on a
 * 2048-byte boundary within its first 8 MiB; a file that cannot be opened or read counts as having
 * none.
 */
#include "jobs/stream_scan.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kPack = 2048;
// A navigation pack comes about every half second: eight megabytes hold many at any DVD rate.
constexpr std::size_t kScanBytes = 8u << 20;
constexpr std::size_t kReadBytes = 256 * kPack;

bool StartCode(const unsigned char* p, unsigned char code)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == code;
}

bool IsNavigationSector(const unsigned char* sector)
{
    // The placeholder the repair tool turns into a navigation pack.
    if (StartCode(sector, 0xBD) && sector[4] == 0x07 && sector[5] == 0xFA && sector[16] == 0xA0)
        return true;
    if (!StartCode(sector, 0xBA) || (sector[4] & 0xC0) != 0x40)
        return false;
    // The MPEG-2 pack header takes 14 bytes plus the stuffing counted in the low three bits of
    // byte 13. Without stuffing, a system header of length 18 puts the next start code at 14 + 6 +
    // 18 = 38.
    std::size_t body = 14 + (sector[13] & 0x07);
    if (StartCode(sector + body, 0xBB)) {
        body += 6 + ((static_cast<std::size_t>(sector[body + 4]) << 8) | sector[body + 5]);
        // The length comes from the file and may point past the sector.
        if (body + 4 > kPack)
            return false;
    }
    return StartCode(sector + body, 0xBF);
}

}  // namespace

bool StartsWithNavigation(const char* path)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the S_ISREG test then turns away.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info;
    bool found = false;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReadBytes]);
        for (off_t at = 0; !found && static_cast<std::size_t>(at) < kScanBytes; at += kReadBytes) {
            const ssize_t n = pread(fd, buffer.get(), kReadBytes, at);
            if (n < static_cast<ssize_t>(kPack))
                break;
            for (std::size_t p = 0; !found && p + kPack <= static_cast<std::size_t>(n); p += kPack)
                found = IsNavigationSector(buffer.get() + p);
        }
    }
    close(fd);
    return found;
}
