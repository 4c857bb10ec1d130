/*
 * Builds the sysfs path of a SCSI device, finds the name of its node in a class and reads numbers
 * from its files. The name lookup tries the class folder first and the prefixed entry second, with
 * one directory search serving both. Failure is reported by returning false, and a device path or
 * node name that would be cut off is never returned as a success.
 */
#include "scsi_sysfs.h"

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kPathMax = 512;

bool IsPlainName(const char* name)
{
    if (!*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '-' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

// The first plain entry of `directory` whose name begins with `prefix`, without the prefix.
bool FindEntry(const char* directory, const char* prefix, char* out, std::size_t size)
{
    DIR* dir = opendir(directory);
    if (!dir)
        return false;
    const std::size_t prefixLength = std::strlen(prefix);
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        // An empty prefix compares zero characters and so matches every entry, which is how the
        // class folder is searched.
        if (std::strncmp(entry->d_name, prefix, prefixLength) != 0)
            continue;
        const char* name = entry->d_name + prefixLength;
        // With the prefix "block:" the entry "block:sr0" leaves "sr0". Names that start with a dot
        // after the prefix are passed over.
        if (name[0] == '.' || !IsPlainName(name))
            continue;
        const int length = std::snprintf(out, size, "%s", name);
        // A name too long for out leaves found false, so the search goes on with the next entry.
        found = length > 0 && static_cast<std::size_t>(length) < size;
    }
    closedir(dir);
    return found;
}

}  // namespace

bool FormatScsiDevicePath(const char* sysfsRoot, unsigned host, unsigned target, unsigned lun, const char* leaf,
                          char* out, std::size_t size)
{
    // The second number is fixed at 0: host 2, target 3, lun 0 below "/sys" gives
    // "/sys/bus/scsi/devices/2:0:3:0".
    const int length = std::snprintf(out, size, "%s/bus/scsi/devices/%u:0:%u:%u%s", sysfsRoot, host, target, lun, leaf);
    return length > 0 && static_cast<std::size_t>(length) < size;
}

bool FindClassNodeName(const char* deviceDir, const char* className, char* out, std::size_t size)
{
    char classDir[kPathMax];
    const int length = std::snprintf(classDir, sizeof classDir, "%s/%s", deviceDir, className);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof classDir && FindEntry(classDir, "", out, size))
        return true;
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%s:", className);
    return FindEntry(deviceDir, prefix, out, size);
}

bool ReadSysfsNumber(const char* path, long* value)
{
    FILE* file = std::fopen(path, "re");
    if (!file)
        return false;
    char text[32] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    if (!read)
        return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtol(text, &end, 10);
    // Only a line end may follow the digits: "5" with a newline gives 5, "5x" fails. value is
    // already overwritten by then, so it counts only when true is returned.
    return errno == 0 && end != text && (*end == '\0' || *end == '\n');
}
