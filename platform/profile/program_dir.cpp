/*
 * Picks a writable folder for the program's files. The folder of the running executable, read from
 * /proc/self/exe, is tried first; if it can't be used, a folder below the user's data home is put
 * together and created level by level. Results go into buffers the caller supplies, and a result
 * path that does not fit is refused rather than cut. The fallback steps describe their failure in
 * the optional problem text.
 */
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

void SetProblem(char* problem, std::size_t size, const char* folder, int error)
{
    if (problem != nullptr && size > 0)
        std::snprintf(problem, size, "%s: %s", folder, std::strerror(error));
}

// Makes `path` and every missing parent (each new one private to the user, mode 0700) and
// checks that the last one may be written to.
bool MakeFolders(char* path, char* problem, std::size_t problemSize)
{
    // Each round ends the string at one slash for a moment, so mkdir sees one more level: /a/b
    // gives /a, then /a/b. The search starts at path + 1 because cutting at the leading slash
    // would leave an empty name.
    for (char* slash = std::strchr(path + 1, '/');; slash = std::strchr(slash + 1, '/')) {
        if (slash != nullptr)
            *slash = '\0';
        // A name that exists passes here even when it is a plain file; the stat after the loop
        // catches that for the last level.
        bool made = mkdir(path, 0700) == 0 || errno == EEXIST;
        int error = errno;
        if (!made)
            SetProblem(problem, problemSize, path, error);
        if (slash != nullptr)
            *slash = '/';
        if (!made)
            return false;
        if (slash == nullptr || slash[1] == '\0')
            break;
    }
    struct stat info;
    int error = 0;
    if (stat(path, &info) != 0)
        error = errno;
    else if (!S_ISDIR(info.st_mode))
        error = ENOTDIR;
    else if (access(path, W_OK) != 0)
        error = errno;
    if (error != 0)
        SetProblem(problem, problemSize, path, error);
    return error == 0;
}

bool DataHomeFolder(char* out, std::size_t size, char* problem, std::size_t problemSize)
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    int n;
    if (data != nullptr && data[0] == '/') {
        n = std::snprintf(out, size, "%s/burndeck", data);
    } else if (home != nullptr && home[0] == '/') {
        n = std::snprintf(out, size, "%s/.local/share/burndeck", home);
    } else {
        if (problem != nullptr && problemSize > 0)
            std::snprintf(problem, problemSize, "neither XDG_DATA_HOME nor HOME names a folder");
        return false;
    }
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        // The path in out is cut at this point, so the message names the base folder instead.
        SetProblem(problem, problemSize, data != nullptr && data[0] == '/' ? data : home, ENAMETOOLONG);
        return false;
    }
    return MakeFolders(out, problem, problemSize);
}

}  // namespace

bool DirectoryOfPath(const char* exePath, char* out, std::size_t size)
{
    const char* slash = std::strrchr(exePath, '/');
    if (slash == nullptr)
        return CopyText(".", out, size);
    // In /usr/bin/deck the last slash is at 8, which gives /usr/bin; in /deck it is at 0, and the
    // root keeps its slash.
    std::size_t length = static_cast<std::size_t>(slash - exePath);
    if (length == 0)
        return CopyText("/", out, size);
    if (length + 1 > size)
        return false;
    std::memcpy(out, exePath, length);
    out[length] = '\0';
    return true;
}

bool DetermineProgramDir(char* out, std::size_t size, char* problem, std::size_t problemSize)
{
    if (problem != nullptr && problemSize > 0)
        problem[0] = '\0';
    char exe[4096];
    // readlink adds no terminator, so one byte is held back for it.
    ssize_t got = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (got > 0) {
        exe[got] = '\0';
        char folder[4096];
        // The folder must leave room in `size` for a file name of its own (BURNDECK.INI and
        // the like), or the settings could be neither read nor written there.
        bool roomForNames =
            DirectoryOfPath(exe, folder, sizeof folder) && std::strlen(folder) + 1 + kFileNameRoom < size;
        // With size 260 the longest folder that passes has 246 characters (246 + 1 + 12 = 259),
        // leaving 14 bytes for the slash, a 12-character name and the terminator.
        if (roomForNames && access(folder, W_OK) == 0)
            return CopyText(folder, out, size);
    }
    if (DataHomeFolder(out, size, problem, problemSize))
        return true;
    // A failed attempt may have left a path here.
    if (size > 0)
        out[0] = '\0';
    return false;
}
