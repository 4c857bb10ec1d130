// SCSI devices as sysfs shows them. One walk serves the device scan and the recorder
// bridges, so that an address names the same drive in both.
#pragma once

#include <cstddef>

// <sysfsRoot>/bus/scsi/devices/H:0:T:L followed by `leaf` (may be ""). False when it does not fit.
bool FormatScsiDevicePath(const char* sysfsRoot, unsigned host, unsigned target, unsigned lun, const char* leaf,
                          char* out, std::size_t size);

// The kernel name of the device's node in class `className` ("block", "scsi_generic"): the
// first plain entry of <deviceDir>/<className>/, or the older link <deviceDir>/<className>:NAME.
// Only plain names (letters, digits, '_', '-', '.') are taken, so the name is safe in a path.
bool FindClassNodeName(const char* deviceDir, const char* className, char* out, std::size_t size);

// A small decimal number from a sysfs file such as "type".
bool ReadSysfsNumber(const char* path, long* value);
