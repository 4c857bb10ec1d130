// What the calls that are given no drives or scan driver use. Both definitions are weak: a
// program that links its own (the test library does) replaces them, and the library itself
// keeps no state that could redirect them.
#include "devices/aspi_scan.h"
#include "devices/cdrom_drive.h"

__attribute__((weak)) const CdDriveAccess& DefaultCdDrives()
{
    static const CdDriveFolder system;
    return system;
}

__attribute__((weak)) CAspiDriver* DefaultScanDriver() { return nullptr; }
