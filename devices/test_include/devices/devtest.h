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

// The driver of the scans that are given none (not owned); null restores the Linux driver.
void SetScanDriver(CAspiDriver* driver);
