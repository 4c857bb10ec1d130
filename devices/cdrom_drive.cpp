/*
 * Maps drive letters to srN nodes and sends CD-ROM requests to them through a CdDriveAccess, so
 * the same code works on another root or with other answers. Each call that takes a letter builds
 * the node name first, and a letter outside D to Z ends there. LockDrive hands out an open
 * descriptor as the lock handle; RedetermineMedia uses it and UnlockDrive closes it. The status
 * query opens and closes a descriptor of its own.
 */
#include "devices/cdrom_drive.h"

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

// Either case gives 0 to 25. The -1 for other characters needs no check by callers that go on to
// NodeOfDrive, which refuses numbers below 3.
int DriveNumber(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    return -1;
}

// Room for a node name below the longest root.
constexpr std::size_t kNodeSize = CdDriveFolder::kMaxRootLength + 17;

bool NodeOfDrive(const CdDriveAccess& drives, int drive, char* out, std::size_t size)
{
    if (drive < kFirstCdDrive || drive > kLastDrive)
        return false;
    // 'E' is drive 4 and gives "/dev/sr1". snprintf returns the length the whole name needs, so a
    // name that was cut is refused instead of naming another node.
    const int length = std::snprintf(out, size, "%s/sr%d", drives.DeviceRoot(), drive - kFirstCdDrive);
    return length > 0 && static_cast<std::size_t>(length) < size;
}

bool NodeExists(const char* node)
{
    struct stat info;
    // stat follows links, so a link counts by its target and a dangling one not at all. Plain
    // files count too; only folders are ruled out.
    return stat(node, &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

bool CdDriveFolder::SetRoot(const char* root)
{
    if (!root || std::strlen(root) > kMaxRootLength)
        return false;
    // root_ has one byte more than kMaxRootLength, which leaves room for the terminator.
    std::strcpy(root_, root);
    return true;
}

int CdDriveFolder::Request(int fd, unsigned long request, long argument) const { return ioctl(fd, request, argument); }

std::uint32_t CdDriveMask(const CdDriveAccess& drives)
{
    std::uint32_t mask = 0;
    char node[kNodeSize];
    for (int drive = kFirstCdDrive; drive <= kLastDrive; ++drive) {
        // Nothing is opened, so a set bit says that the node exists, not that a drive answers
        // there.
        if (NodeOfDrive(drives, drive, node, sizeof node) && NodeExists(node))
            mask |= 1u << drive;
    }
    return mask;
}

int ListCdDriveLetters(std::size_t size, char* buffer, const CdDriveAccess& drives)
{
    if (size <= 1 || !buffer)
        return 0;
    const std::uint32_t mask = CdDriveMask(drives);
    std::size_t count = 0;
    buffer[0] = '\0';
    // One byte is kept for the terminator: with sr0, sr1 and sr2 present, a size of 3 gives "DE"
    // and returns 2.
    for (int drive = 0; drive <= kLastDrive && count < size - 1; ++drive) {
        if (!(mask & (1u << drive)))
            continue;
        buffer[count++] = static_cast<char>('A' + drive);
        buffer[count] = '\0';
    }
    return static_cast<int>(count);
}

int LockDrive(char letter, const CdDriveAccess& drives)
{
    char node[kNodeSize];
    if (!NodeOfDrive(drives, DriveNumber(letter), node, sizeof node))
        return -1;
    // Without O_NONBLOCK an empty or open tray would make the open fail.
    const int fd = open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Only a drive of the CD-ROM driver answers the capability request.
    if (drives.Request(fd, CDROM_GET_CAPABILITY, 0) < 0 || drives.Request(fd, CDROM_LOCKDOOR, 1) < 0) {
        close(fd);
        return -1;
    }
    // The caller now owns the descriptor and has to pass it to UnlockDrive, which both releases
    // the door and closes it.
    return fd;
}

bool UnlockDrive(int lockHandle, const CdDriveAccess& drives)
{
    if (lockHandle < 0)
        return false;
    // The release needs the open descriptor, so it comes before the close, and its result is kept
    // across it.
    const bool released = drives.Request(lockHandle, CDROM_LOCKDOOR, 0) >= 0;
    close(lockHandle);
    return released;
}

bool RedetermineMedia(int lockHandle, const CdDriveAccess& drives)
{
    if (lockHandle < 0)
        return false;
    // The request answers 1 for a changed medium and 0 for an unchanged one, so true means that
    // the drive could be asked, not that the disc is a new one.
    return drives.Request(lockHandle, CDROM_MEDIA_CHANGED, CDSL_CURRENT) >= 0;
}

DriveStatus QueryDriveStatus(char letter, const CdDriveAccess& drives)
{
    char node[kNodeSize];
    if (!NodeOfDrive(drives, DriveNumber(letter), node, sizeof node))
        return DriveStatus::kUnknown;
    // O_NONBLOCK: an open without it would wait for a disc, or close an open tray.
    const int fd = open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return DriveStatus::kUnknown;
    // The request answers with the status itself; only a drive of the CD-ROM driver knows it.
    const int status = drives.Request(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    // The answer is already held in `status`, so one close here serves every case below, a refused
    // request included.
    close(fd);
    switch (status) {
    case CDS_NO_DISC: return DriveStatus::kNoDisc;
    case CDS_TRAY_OPEN: return DriveStatus::kTrayOpen;
    case CDS_DRIVE_NOT_READY: return DriveStatus::kNotReady;
    case CDS_DISC_OK: return DriveStatus::kDiscIn;
    default: return DriveStatus::kUnknown;  // CDS_NO_INFO, or refused
    }
}

bool CdDriveName(char letter, char* out, std::size_t size, const CdDriveAccess& drives)
{
    const int drive = DriveNumber(letter);
    char node[kNodeSize];
    if (out == nullptr || !NodeOfDrive(drives, drive, node, sizeof node))
        return false;
    // The first call only measures, so `out` stays untouched when the name does not fit. "E:
    // (/dev/sr1)" has 13 characters and needs a size of at least 14. Whether the node exists is
    // not checked.
    const int length = std::snprintf(nullptr, 0, "%c: (%s)", 'A' + drive, node);
    if (length < 0 || static_cast<std::size_t>(length) >= size)
        return false;
    std::snprintf(out, size, "%c: (%s)", 'A' + drive, node);
    return true;
}
