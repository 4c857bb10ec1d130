/*
 * Turns a "host,target,lun" address into the path of the drive's device node and refuses devices
 * that are neither write-once nor CD/DVD. The text is parsed first, then the sysfs folder is
 * located and its type read, and only after that is the node name looked up and joined to the
 * device root. The first step that fails decides the result, which can then be turned into a
 * message.
 */
#include "devices/drive_node.h"

#include "scsi_sysfs.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kWriteOnceType = 4;
constexpr unsigned kCdDvdType = 5;
constexpr std::size_t kPathMax = 512;

bool ReadNumber(const char** cursor, unsigned* value)
{
    const char* p = *cursor;
    if (*p < '0' || *p > '9')
        return false;
    unsigned number = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        number = number * 10 + static_cast<unsigned>(*p - '0');
        // Checking after every digit keeps number at 2559 or less, so it cannot overflow. "007"
        // gives 7, but "0007" fails on its fourth digit and "256" on its value; the caller's
        // cursor then stays where it was.
        if (++digits > 3 || number > 255)
            return false;
        ++p;
    }
    *value = number;
    *cursor = p;
    return true;
}

bool IsDirectory(const char* path)
{
    struct stat info = {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const char* path)
{
    struct stat info = {};
    return stat(path, &info) == 0;
}

}  // namespace

bool ParseDeviceAddress(const char* text, DeviceAddress* address)
{
    if (!text)
        return false;
    const char* p = text;
    DeviceAddress parsed;
    // The numbers collect in a local copy, so a failure at any field leaves the caller's address
    // unchanged.
    if (!ReadNumber(&p, &parsed.host) || *p++ != ',')
        return false;
    if (!ReadNumber(&p, &parsed.target) || *p++ != ',')
        return false;
    if (!ReadNumber(&p, &parsed.lun) || *p != '\0')
        return false;
    *address = parsed;
    return true;
}

DriveNodeResult FindDriveNode(const char* address, const char* sysfsRoot, const char* devRoot, char* node,
                              std::size_t size)
{
    DeviceAddress parsed;
    if (!ParseDeviceAddress(address, &parsed))
        return DriveNodeResult::kBadAddress;
    char deviceDir[kPathMax];
    if (!FormatScsiDevicePath(sysfsRoot, parsed.host, parsed.target, parsed.lun, "", deviceDir, sizeof deviceDir))
        return DriveNodeResult::kNoDevice;
    if (!IsDirectory(deviceDir))
        return DriveNodeResult::kNoDevice;
    // "/type" adds five characters, so the eight spare bytes hold it behind the longest folder
    // path that fits above.
    char typePath[kPathMax + 8];
    long type = -1;
    std::snprintf(typePath, sizeof typePath, "%s/type", deviceDir);
    if (!ReadSysfsNumber(typePath, &type))
        return DriveNodeResult::kNoDevice;
    if (type != kWriteOnceType && type != kCdDvdType)
        return DriveNodeResult::kNotARecorder;

    char name[64];
    if (!FindClassNodeName(deviceDir, "block", name, sizeof name))
        return DriveNodeResult::kNoNode;
    const int nodeLength = std::snprintf(node, size, "%s/%s", devRoot, name);
    // snprintf returns the length it needed without the terminator: "/dev/sr0" gives 8 and
    // requires a size of 9. A path that was cut off is rejected here instead of being looked up.
    if (nodeLength < 0 || static_cast<std::size_t>(nodeLength) >= size)
        return DriveNodeResult::kNoNode;
    return Exists(node) ? DriveNodeResult::kFound : DriveNodeResult::kNoNode;
}

const char* DriveNodeProblem(DriveNodeResult result)
{
    switch (result) {
    case DriveNodeResult::kFound: return "found";
    case DriveNodeResult::kBadAddress: return "not a device address (host,target,lun)";
    case DriveNodeResult::kNoDevice: return "no device at this address";
    case DriveNodeResult::kNotARecorder: return "the device at this address is no CD/DVD drive";
    case DriveNodeResult::kNoNode: return "the drive at this address has no device node";
    }
    return "unknown";
}
