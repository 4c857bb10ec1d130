// Test seams for code that reaches the drives and the device scan without being given them, as
// the job engine and the device selection do (library burndeck_devices_test, linked by tests
// and tools only). Linking the library makes DefaultCdDrives() and DefaultScanDriver() the
// ones set here; until something is set they are the real drives and the real scan.
#pragma once

#include "devices/aspi_driver.h"

// Where the default drives' srN nodes live; "/dev" unless changed. Returns false, and keeps
// the old root, when the path is null or does not fit. Not meant to change while drives are
// in use.
bool SetCdDeviceRoot(const char* root);
const char* CdDeviceRoot();

// Answers the default drives' CD-ROM requests in place of the kernel, so that a test can play
// a drive that answers; null restores the real requests.
using CdromRequestFunction = int (*)(int fd, unsigned long request, long argument);
void SetCdromRequestFunction(CdromRequestFunction function);

// Plays a drive of the CD-ROM driver through SetCdromRequestFunction: every request succeeds,
// and the drive status (CDROM_DRIVE_STATUS) follows a tray into which a disc is put: it answers
// `emptyStatus` (CDS_NO_DISC or CDS_TRAY_OPEN) to the first `emptyPolls` status requests,
// CDS_DRIVE_NOT_READY to the next `loadingPolls`, then CDS_DISC_OK. A negative `emptyPolls`
// never brings a disc. Any thread may ask the played drive; SetCdromRequestFunction(nullptr)
// ends the play.
void PlayDriveTray(int emptyPolls, int emptyStatus, int loadingPolls = 0);
// The status requests the played drive has answered since PlayDriveTray.
int PlayedTrayPolls();
// Puts the disc in now: the next status request finds it loaded.
void InsertPlayedDisc();

// The driver of the scans that are given none (not owned); null restores the Linux driver.
void SetScanDriver(CAspiDriver* driver);
