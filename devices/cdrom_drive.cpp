#include "cdrom_drive.h"
#include "cdrom_requests.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kFirstCdDrive = 3;  // D: is sr0
constexpr int kLastDrive = 25;    // Z:

char g_deviceRoot[256] = "/dev";

int KernelRequest(int fd, unsigned long request, long argument) { return ioctl(fd, request, argument); }

CdromRequestFunction g_request = KernelRequest;

int DriveNumber(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    return -1;
}

bool NodeOfDrive(int drive, char* out, std::size_t size)
{
    if (drive < kFirstCdDrive || drive > kLastDrive)
        return false;
    const int length = std::snprintf(out, size, "%s/sr%d", g_deviceRoot, drive - kFirstCdDrive);
    return length > 0 && static_cast<std::size_t>(length) < size;
}

bool NodeExists(const char* node)
{
    struct stat info;
    return stat(node, &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

void SetCdromRequestFunction(CdromRequestFunction function) { g_request = function ? function : KernelRequest; }

bool SetCdDeviceRoot(const char* root)
{
    if (!root || std::strlen(root) >= sizeof g_deviceRoot)
        return false;
    std::strcpy(g_deviceRoot, root);
    return true;
}

const char* CdDeviceRoot() { return g_deviceRoot; }

std::uint32_t CdDriveMask()
{
    std::uint32_t mask = 0;
    char node[sizeof g_deviceRoot + 16];
    for (int drive = kFirstCdDrive; drive <= kLastDrive; ++drive) {
        if (NodeOfDrive(drive, node, sizeof node) && NodeExists(node))
            mask |= 1u << drive;
    }
    return mask;
}

int ListCdDriveLetters(std::size_t size, char* buffer)
{
    if (size <= 1 || !buffer)
        return 0;
    const std::uint32_t mask = CdDriveMask();
    std::size_t count = 0;
    buffer[0] = '\0';
    for (int drive = 0; drive <= kLastDrive && count < size - 1; ++drive) {
        if (!(mask & (1u << drive)))
            continue;
        buffer[count++] = static_cast<char>('A' + drive);
        buffer[count] = '\0';
    }
    return static_cast<int>(count);
}

int LockDrive(char letter)
{
    char node[sizeof g_deviceRoot + 16];
    if (!NodeOfDrive(DriveNumber(letter), node, sizeof node))
        return -1;
    // Without O_NONBLOCK an empty or open tray would make the open fail.
    const int fd = open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Only a drive of the CD-ROM driver answers the capability request.
    if (g_request(fd, CDROM_GET_CAPABILITY, 0) < 0 || g_request(fd, CDROM_LOCKDOOR, 1) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool UnlockDrive(int lockHandle)
{
    if (lockHandle < 0)
        return false;
    const bool released = g_request(lockHandle, CDROM_LOCKDOOR, 0) >= 0;
    close(lockHandle);
    return released;
}

bool RedetermineMedia(int lockHandle)
{
    if (lockHandle < 0)
        return false;
    return g_request(lockHandle, CDROM_MEDIA_CHANGED, CDSL_CURRENT) >= 0;
}
