// Prints the recorders that the device selection lists, one per line, and the CD/DVD drive
// letters, so that a user can check what BurnDeck finds on this machine.
//
//   scanrecorders [-sysfs DIR] [-dev DIR]
//
// Exit status: 0 when a device was found, 1 when none was, 2 for a wrong command line.
#include <cstdio>
#include <cstring>

#include "devices/aspi_linux.h"
#include "devices/aspi_scan.h"
#include "devices/cdrom_drive.h"

namespace {

constexpr std::size_t kDeviceListSize = 4096;  // as the device selection uses
constexpr std::size_t kDriveListSize = 32;

int Usage()
{
    std::fprintf(stderr, "usage: scanrecorders [-sysfs DIR] [-dev DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* sysfsRoot = "/sys";
    const char* deviceRoot = "/dev";
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "-sysfs") == 0) {
            sysfsRoot = argv[++i];
        } else if (i + 1 < argc && std::strcmp(argv[i], "-dev") == 0) {
            deviceRoot = argv[++i];
        } else {
            return Usage();
        }
    }
    CdDriveFolder drives;
    if (!drives.SetRoot(deviceRoot))
        return Usage();

    static char devices[kDeviceListSize];
    CLinuxAspiDriver driver(sysfsRoot, deviceRoot);
    const int count = ScanRecorders(driver, sizeof devices, devices);
    char letters[kDriveListSize] = {};
    const int driveCount = ListCdDriveLetters(sizeof letters, letters, drives);

    if (count <= 0) {
        std::printf("No device found !\n");
    } else {
        const char* entry = devices;
        for (int i = 0; i < count; ++i) {
            std::printf("%s\n", entry);
            entry += std::strlen(entry) + 1;
        }
    }
    std::printf("CD/DVD drives: %s\n", driveCount > 0 ? letters : "none");
    return count > 0 ? 0 : 1;
}
