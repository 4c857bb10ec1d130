#include "platform/profile/program_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool CopyText(const char* text, char* out, std::size_t size)
{
    std::size_t length = std::strlen(text);
    if (length + 1 > size)
        return false;
    std::memcpy(out, text, length + 1);
    return true;
}

bool MakeFolder(const char* path)
{
    return mkdir(path, 0755) == 0 || errno == EEXIST;
}

bool DataHomeFolder(char* out, std::size_t size)
{
    char base[4096];
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    int n;
    if (data != nullptr && data[0] == '/') {
        n = std::snprintf(base, sizeof base, "%s", data);
    } else if (home != nullptr && home[0] == '/') {
        n = std::snprintf(base, sizeof base, "%s/.local/share", home);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof base) {
            char local[4096];
            std::snprintf(local, sizeof local, "%s/.local", home);
            MakeFolder(local);
        }
    } else {
        return false;
    }
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof base)
        return false;
    MakeFolder(base);
    int m = std::snprintf(out, size, "%s/burndeck", base);
    if (m < 0 || static_cast<std::size_t>(m) >= size)
        return false;
    return MakeFolder(out);
}

}  // namespace

bool DirectoryOfPath(const char* exePath, char* out, std::size_t size)
{
    const char* slash = std::strrchr(exePath, '/');
    if (slash == nullptr)
        return CopyText(".", out, size);
    std::size_t length = static_cast<std::size_t>(slash - exePath);
    if (length == 0)
        return CopyText("/", out, size);
    if (length + 1 > size)
        return false;
    std::memcpy(out, exePath, length);
    out[length] = '\0';
    return true;
}

bool DetermineProgramDir(char* out, std::size_t size)
{
    char exe[4096];
    ssize_t got = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (got > 0) {
        exe[got] = '\0';
        char folder[4096];
        // The folder must leave room in `size` for a file name of its own (BURNDECK.INI and
        // the like), or the settings could be neither read nor written there.
        bool roomForNames = DirectoryOfPath(exe, folder, sizeof folder) &&
                            std::strlen(folder) + 1 + kFileNameRoom < size;
        if (roomForNames && access(folder, W_OK) == 0)
            return CopyText(folder, out, size);
    }
    return DataHomeFolder(out, size);
}
