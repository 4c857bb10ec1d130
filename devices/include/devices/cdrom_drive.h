// CD/DVD drives by letter: which letters are CD/DVD drives, and locking a drive's door while a
// recording tool writes to it. Letters D, E, F, ... stand for the nodes sr0, sr1, sr2, ... below
// the device root of a CdDriveAccess (normally /dev); A, B and C are never CD/DVD drives.
#pragma once

#include <cstddef>
#include <cstdint>

// How drive control reaches the drives: the folder that holds the srN nodes, and the CD-ROM
// requests on a node opened below it.
class CdDriveAccess {
public:
    virtual ~CdDriveAccess() = default;
    // The folder of the srN nodes.
    virtual const char* DeviceRoot() const = 0;
    // One CD-ROM request (an ioctl) on a descriptor of one of the nodes; < 0 when refused.
    virtual int Request(int fd, unsigned long request, long argument) const = 0;
};

// The drives below one folder, asked with the kernel's requests. Plain files there answer no
// CD-ROM request, which is the "not a CD drive" path.
class CdDriveFolder : public CdDriveAccess {
public:
    static constexpr std::size_t kMaxRootLength = 255;

    CdDriveFolder() = default;  // /dev
    // Returns false, and keeps the old root, when `root` is null or longer than kMaxRootLength.
    bool SetRoot(const char* root);

    const char* DeviceRoot() const override { return root_; }
    int Request(int fd, unsigned long request, long argument) const override;

private:
    char root_[kMaxRootLength + 1] = "/dev";
};

// The drives that the calls below use when they are given none: the real ones below /dev. A
// program may link a definition of its own in place of the library's.
const CdDriveAccess& DefaultCdDrives();

// What a drive says of its tray and disc (the CD-ROM driver's drive status).
enum class DriveStatus {
    kUnknown,   // the letter names no drive, it cannot be opened, or it cannot tell
    kNoDisc,    // the tray is closed and holds no disc
    kTrayOpen,  // the tray is out
    kNotReady,  // the drive is loading a disc or not ready for another reason
    kDiscIn,    // a disc is in and ready
};

// Asks the drive of `letter` how its tray and disc are, on a descriptor of its own that is
// opened without waiting for a disc and closed again. The door is neither locked nor unlocked.
DriveStatus QueryDriveStatus(char letter, const CdDriveAccess& drives = DefaultCdDrives());

// The drive's name as the user knows it, its letter and its node: "E: (/dev/sr1)". False, and
// nothing written, when the letter is not one a CD/DVD drive can have or the name does not fit.
bool CdDriveName(char letter, char* out, std::size_t size, const CdDriveAccess& drives = DefaultCdDrives());

// Drive numbers: 0 is A:, 1 is B:, ..., 25 is Z:. A drive mask has bit n set for drive n.
// The returned mask has a bit for every srN node that exists below the device root
// (0 when there is none).
std::uint32_t CdDriveMask(const CdDriveAccess& drives = DefaultCdDrives());

// Writes the letters of the CD/DVD drives in ascending order as a terminated string, at most
// size - 1 letters, and returns their number. A size of 1 or less writes nothing and returns 0.
int ListCdDriveLetters(std::size_t size, char* buffer, const CdDriveAccess& drives = DefaultCdDrives());

// Opens the drive of `letter` and locks its door. Returns the lock handle, or -1 when the
// letter names no drive, the drive cannot be opened, is not served by the CD-ROM driver, or
// refuses the lock (the drive is then closed again).
int LockDrive(char letter, const CdDriveAccess& drives = DefaultCdDrives());

// Releases the door and closes the handle, also when the release fails. Returns whether the
// release succeeded; -1 (no lock) is not touched and gives false. `drives` is the access the
// handle was locked through.
bool UnlockDrive(int lockHandle, const CdDriveAccess& drives = DefaultCdDrives());

// Asks the drive to find out whether its medium changed. The handle stays open and the drive
// stays locked. Returns whether the request succeeded; false for -1.
bool RedetermineMedia(int lockHandle, const CdDriveAccess& drives = DefaultCdDrives());
