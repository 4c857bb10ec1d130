/*
 * Turns a "host,target,lun" text into the path of the drive's device node. FindDriveNode parses
 * the address, builds the sysfs directory from it, reads the SCSI type there to refuse other kinds
 * of device, looks up the block name and joins it to the device root. A stage that fails ends the
 * search with a result that DriveNodeProblem puts into words. No state is kept between calls, and
 * both roots come from the caller.
 */
#include "drive_node.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kWriteOnceType = 4;
constexpr unsigned kCdDvdType = 5;
constexpr std::size_t kPathMax = 512;

// Moves the cursor past the number only on success, so the caller finds the separator right there.
// Both outputs stay untouched on failure.
bool ReadNumber(const char** cursor, unsigned* value) {
  const char* p = *cursor;
  if (*p < '0' || *p > '9') return false;
  unsigned number = 0;
  int digits = 0;
  while (*p >= '0' && *p <= '9') {
    number = number * 10 + static_cast<unsigned>(*p - '0');
    // Tested after each digit, so the number cannot overflow: "255" passes, "256" fails on its
    // value and "0255" on its fourth digit.
    if (++digits > 3 || number > 255) return false;
    ++p;
  }
  *value = number;
  *cursor = p;
  return true;
}

// Kernel device names are plain words; anything else never becomes part of a node path.
bool IsPlainName(const char* name) {
  if (!*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; ++p) {
    const char c = *p;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
    if (!plain) return false;
  }
  return true;
}

// The first plain entry of `directory` whose name begins with `prefix`, without the prefix.
bool FindEntry(const char* directory, const char* prefix, char* out, std::size_t size) {
  DIR* dir = opendir(directory);
  if (!dir) return false;
  const std::size_t prefixLength = std::strlen(prefix);
  bool found = false;
  while (!found) {
    const dirent* entry = readdir(dir);
    if (!entry) break;
    if (std::strncmp(entry->d_name, prefix, prefixLength) != 0) continue;
    const char* name = entry->d_name + prefixLength;
    // The test is made on what follows the prefix. With an empty prefix it also drops "." and ".."
    // and hidden entries.
    if (name[0] == '.' || !IsPlainName(name)) continue;
    const int length = std::snprintf(out, size, "%s", name);
    // A name that does not fit is passed over and the search goes on, so a truncated name is never
    // reported as found.
    found = length > 0 && static_cast<std::size_t>(length) < size;
  }
  closedir(dir);
  return found;
}

bool ReadDeviceType(const char* deviceDir, long* type) {
  char path[kPathMax];
  if (std::snprintf(path, sizeof path, "%s/type", deviceDir) >= static_cast<int>(sizeof path))
    return false;
  FILE* file = std::fopen(path, "re");
  if (!file) return false;
  char text[32] = {};
  const bool read = std::fgets(text, sizeof text, file) != nullptr;
  std::fclose(file);
  if (!read) return false;
  char* end = nullptr;
  errno = 0;
  *type = std::strtol(text, &end, 10);
  // The number may be followed by the end of the text or a newline, as in "5\n"; "5x" and an empty
  // line are refused.
  return errno == 0 && end != text && (*end == '\0' || *end == '\n');
}

bool IsDirectory(const char* path) {
  struct stat info = {};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const char* path) {
  struct stat info = {};
  return stat(path, &info) == 0;
}

}  // namespace

bool ParseDeviceAddress(const char* text, DeviceAddress* address) {
  if (!text) return false;
  const char* p = text;
  // Filled as a local copy first, so a text such as "1,2" that fails halfway leaves the caller's
  // address unchanged.
  DeviceAddress parsed;
  if (!ReadNumber(&p, &parsed.host) || *p++ != ',') return false;
  if (!ReadNumber(&p, &parsed.target) || *p++ != ',') return false;
  if (!ReadNumber(&p, &parsed.lun) || *p != '\0') return false;
  *address = parsed;
  return true;
}

DriveNodeResult FindDriveNode(const char* address, const char* sysfsRoot, const char* devRoot,
                              char* node, std::size_t size) {
  DeviceAddress parsed;
  if (!ParseDeviceAddress(address, &parsed)) return DriveNodeResult::kBadAddress;
  char deviceDir[kPathMax];
  // The channel is fixed at 0 and sits second in the sysfs name: "2,1,0" becomes "2:0:1:0".
  const int length = std::snprintf(deviceDir, sizeof deviceDir, "%s/bus/scsi/devices/%u:0:%u:%u",
                                   sysfsRoot, parsed.host, parsed.target, parsed.lun);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof deviceDir)
    return DriveNodeResult::kNoDevice;
  if (!IsDirectory(deviceDir)) return DriveNodeResult::kNoDevice;
  long type = -1;
  if (!ReadDeviceType(deviceDir, &type)) return DriveNodeResult::kNoDevice;
  if (type != kWriteOnceType && type != kCdDvdType) return DriveNodeResult::kNotARecorder;

  // The eight extra bytes leave room for "/block", so this path cannot be cut even when deviceDir
  // is full.
  char blockDir[kPathMax + 8];
  std::snprintf(blockDir, sizeof blockDir, "%s/block", deviceDir);
  char name[64];
  // Two sysfs layouts are tried: an entry such as "sr0" inside the block directory, then an entry
  // such as "block:sr0" in the device directory itself.
  const bool found = FindEntry(blockDir, "", name, sizeof name) ||
                     FindEntry(deviceDir, "block:", name, sizeof name);
  if (!found) return DriveNodeResult::kNoNode;
  const int nodeLength = std::snprintf(node, size, "%s/%s", devRoot, name);
  if (nodeLength < 0 || static_cast<std::size_t>(nodeLength) >= size)
    return DriveNodeResult::kNoNode;
  return Exists(node) ? DriveNodeResult::kFound : DriveNodeResult::kNoNode;
}

const char* DriveNodeProblem(DriveNodeResult result) {
  switch (result) {
    case DriveNodeResult::kFound: return "found";
    case DriveNodeResult::kBadAddress: return "not a device address (host,target,lun)";
    case DriveNodeResult::kNoDevice: return "no device at this address";
    case DriveNodeResult::kNotARecorder: return "the device at this address is no CD/DVD drive";
    case DriveNodeResult::kNoNode: return "the drive at this address has no device node";
  }
  return "unknown";
}
