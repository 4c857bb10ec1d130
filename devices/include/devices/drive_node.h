// Recorder device addresses "host,target,lun" and the drive node behind them.
#pragma once

#include <cstddef>

struct DeviceAddress {
    unsigned host = 0;
    unsigned target = 0;
    unsigned lun = 0;
};

// Reads "H,T,L": three decimal numbers up to 255 separated by commas, nothing else.
bool ParseDeviceAddress(const char* text, DeviceAddress* address);

enum class DriveNodeResult {
    kFound,
    kBadAddress,    // the text is not "host,target,lun"
    kNoDevice,      // nothing answers at that address
    kNotARecorder,  // a device answers, but it is no CD/DVD or write-once device
    kNoNode,        // the device has no block node, or the node is missing
};

// Walks <sysfsRoot>/bus/scsi/devices/H:0:T:L (its "block/<name>" folder, or the older
// "block:<name>" link) to the drive node <devRoot>/<name>. Only CD/DVD (type 5) and
// write-once (type 4) devices count, so that a mistyped address never reaches a disk.
DriveNodeResult FindDriveNode(const char* address, const char* sysfsRoot, const char* devRoot, char* node,
                              std::size_t size);

// A short English reason for a result other than kFound.
const char* DriveNodeProblem(DriveNodeResult result);
