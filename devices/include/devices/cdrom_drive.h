// CD/DVD drives by letter: which letters are CD/DVD drives, and locking a drive's door while a
// recording tool writes to it. Letters D, E, F, ... stand for the nodes sr0, sr1, sr2, ... below
// the device root (normally /dev); A, B and C are never CD/DVD drives.
#pragma once

#include <cstddef>
#include <cstdint>

// Drive numbers: 0 is A:, 1 is B:, ..., 25 is Z:. A drive mask has bit n set for drive n.
// The returned mask has a bit for every srN node that exists below the device root
// (0 when there is none).
std::uint32_t CdDriveMask();

// Writes the letters of the CD/DVD drives in ascending order as a terminated string, at most
// size - 1 letters, and returns their number. A size of 1 or less writes nothing and returns 0.
int ListCdDriveLetters(std::size_t size, char* buffer);

// Opens the drive of `letter` and locks its door. Returns the lock handle, or -1 when the
// letter names no drive, the drive cannot be opened, is not served by the CD-ROM driver, or
// refuses the lock (the drive is then closed again).
int LockDrive(char letter);

// Releases the door and closes the handle, also when the release fails. Returns whether the
// release succeeded; -1 (no lock) is not touched and gives false.
bool UnlockDrive(int lockHandle);

// Asks the drive to find out whether its medium changed. The handle stays open and the drive
// stays locked. Returns whether the request succeeded; false for -1.
bool RedetermineMedia(int lockHandle);

// Where the srN nodes live; "/dev" unless changed (tests point it at a fixture folder).
// Returns false, and keeps the old root, when the path does not fit. Set it before any call
// above; it is not meant to change while drives are in use.
bool SetCdDeviceRoot(const char* root);
const char* CdDeviceRoot();
