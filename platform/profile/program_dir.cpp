/*
 * Picks the folder for the program's settings and the default path for its work files.
 * DetermineProgramDir tries the executable's own folder first and turns to a private folder under
 * the user's data home when that one is unwritable, installed or too long a path. It reports the
 * choice through `perUser`, the same distinction DefaultWorkPath takes to decide between the
 * program folder and the user's videos folder. Results go into caller-supplied buffers, and a path
 * that does not fit makes the call return false instead of being shortened.
 */
#include "platform/profile/program_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The terminator counts towards `size`: "/opt" needs 5 bytes. When the text does not fit, `out` is
// left untouched.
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
    // Cuts the string in place at one slash after another, so "/home/u/x" makes "/home", "/home/u"
    // and then the whole path. The search starts past the first character because cutting at a
    // leading '/' would leave an empty name.
    for (char* slash = std::strchr(path + 1, '/');; slash = std::strchr(slash + 1, '/')) {
        if (slash != nullptr)
            *slash = '\0';
        bool made = mkdir(path, 0700) == 0 || errno == EEXIST;
        // Saved at once, since formatting the message may change errno. The message is also
        // written before the slash is put back, so it names the folder that failed and not the
        // full path.
        int error = errno;
        if (!made)
            SetProblem(problem, problemSize, path, error);
        if (slash != nullptr)
            *slash = '/';
        if (!made)
            return false;
        // A trailing slash ends the loop here, as the part before it has just been made.
        if (slash == nullptr || slash[1] == '\0')
            break;
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so the result still has to
    // be proved a folder.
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
    // A relative value counts as unset, which keeps the folder from depending on the current
    // directory.
    if (data != nullptr && data[0] == '/') {
        n = std::snprintf(out, size, "%s/burndeck", data);
    } else if (home != nullptr && home[0] == '/') {
        n = std::snprintf(out, size, "%s/.local/share/burndeck", home);
    } else {
        if (problem != nullptr && problemSize > 0)
            std::snprintf(problem, problemSize, "neither XDG_DATA_HOME nor HOME names a folder");
        return false;
    }
    // snprintf returns the length it wanted, so "/data/burndeck" (14 characters) is refused at
    // size 14 and accepted at 15. The message names the base folder because `out` holds a cut-off
    // path.
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        SetProblem(problem, problemSize, data != nullptr && data[0] == '/' ? data : home, ENAMETOOLONG);
        return false;
    }
    return MakeFolders(out, problem, problemSize);
}

const char* Home()
{
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? home : nullptr;
}

// The value of XDG_VIDEOS_DIR in a user-dirs.dirs file: `XDG_VIDEOS_DIR="$HOME/Videos"` or an
// absolute path in quotes. Empty when the file or the line is not there or reads otherwise.
std::string VideosDirFromFile(const std::string& file, const char* home)
{
    std::FILE* in = std::fopen(file.c_str(), "r");
    if (in == nullptr)
        return "";
    std::string found;
    char line[4096];
    constexpr char kKey[] = "XDG_VIDEOS_DIR=";
    while (std::fgets(line, sizeof line, in) != nullptr) {
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (std::strncmp(p, kKey, sizeof kKey - 1) != 0)
            continue;
        std::string value(p + sizeof kKey - 1);
        // Line ends and trailing spaces go first, or the closing quote would not be the last
        // character and the quotes would stay on.
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // The character after "$HOME" must be a slash or the end, so "$HOMES/x" is not expanded.
        // With home "/home/u", "$HOME/Videos" becomes "/home/u/Videos".
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            found = std::string(home) + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            found = value;
        else
            found.clear();  // a later line replaces an earlier one, as the shell would read it
    }
    std::fclose(in);
    // Lets callers append "/name" without doubling the slash; a lone "/" is kept.
    while (found.size() > 1 && found.back() == '/')
        found.pop_back();
    return found;
}

// A folder that cannot be examined counts as another user's, which steers DetermineProgramDir to
// the per-user folder.
bool OwnedByOtherUser(const char* folder)
{
    struct stat info;
    return stat(folder, &info) != 0 || info.st_uid != geteuid();
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool IsSystemFolder(const char* folder)
{
    for (const char* system : {"/usr", "/opt"}) {
        // Matches whole path components: "/usr/bin" is inside "/usr", but "/usrlocal" is not,
        // because its fifth character is neither a slash nor the end.
        std::size_t length = std::strlen(system);
        if (std::strncmp(folder, system, length) == 0 && (folder[length] == '\0' || folder[length] == '/'))
            return true;
    }
    return false;
}

bool InstalledProgramFolder(const char* folder)
{
    if (IsSystemFolder(folder) || OwnedByOtherUser(folder))
        return true;
    // <prefix>/bin/burndeck beside <prefix>/share/burndeck: what the install rules lay out,
    // wherever the tree was unpacked.
    const char* slash = std::strrchr(folder, '/');
    // The range [folder, slash) is the prefix: "/home/u/app/bin" leads to a look at
    // "/home/u/app/share/burndeck".
    return slash != nullptr && std::strcmp(slash, "/bin") == 0 &&
        IsFolder(std::string(folder, slash) + "/share/burndeck");
}

// Gives the path without creating the folder or checking that it exists. Fails when HOME is not
// absolute, or when the result does not fit.
bool UserVideosFolder(char* out, std::size_t size)
{
    const char* home = Home();
    if (home == nullptr)
        return false;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string file = config != nullptr && config[0] == '/' ? std::string(config) : std::string(home) + "/.config";
    std::string videos = VideosDirFromFile(file + "/user-dirs.dirs", home);
    if (videos.empty())
        videos = std::string(home) + "/Videos";
    return CopyText(videos.c_str(), out, size);
}

bool DefaultWorkPath(const char* programDir, bool perUser, char* out, std::size_t size)
{
    if (!perUser)
        return CopyText(programDir, out, size);
    char videos[4096];
    if (!UserVideosFolder(videos, sizeof videos))
        return false;
    // A videos folder of "/" is replaced by nothing, giving "/BurnDeck" and not "//BurnDeck".
    std::string path = std::string(videos == std::string("/") ? "" : videos) + "/BurnDeck";
    return CopyText(path.c_str(), out, size);
}

// Unlike MakeFolders it leaves new folders readable by others, takes relative paths and works on a
// copy. An empty path makes nothing and returns false.
bool MakeFolderPath(const char* path)
{
    std::string made(path);
    for (std::size_t slash = made.find('/', 1);; slash = made.find('/', slash + 1)) {
        std::string part = made.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        // Must come before the loop step, where npos + 1 would wrap to 0 and start the search
        // again.
        if (slash == std::string::npos)
            break;
    }
    return IsFolder(made);
}

bool DirectoryOfPath(const char* exePath, char* out, std::size_t size)
{
    const char* slash = std::strrchr(exePath, '/');
    if (slash == nullptr)
        return CopyText(".", out, size);
    std::size_t length = static_cast<std::size_t>(slash - exePath);
    // The sole slash is the leading one, as in "/app", so the directory is the root and not an
    // empty string.
    if (length == 0)
        return CopyText("/", out, size);
    if (length + 1 > size)
        return false;
    std::memcpy(out, exePath, length);
    out[length] = '\0';
    return true;
}

bool DetermineProgramDir(char* out, std::size_t size, char* problem, std::size_t problemSize, bool* perUser)
{
    if (perUser != nullptr)
        *perUser = true;
    if (problem != nullptr && problemSize > 0)
        problem[0] = '\0';
    char exe[4096];
    // readlink writes no terminator, so one byte is held back for it.
    ssize_t got = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (got > 0) {
        exe[got] = '\0';
        char folder[4096];
        // The folder must leave room in `size` for a file name of its own (BURNDECK.INI and
        // the like), or the settings could be neither read nor written there.
        bool roomForNames =
            DirectoryOfPath(exe, folder, sizeof folder) && std::strlen(folder) + 1 + kFileNameRoom < size;
        if (roomForNames && access(folder, W_OK) == 0 && !InstalledProgramFolder(folder)) {
            if (perUser != nullptr)
                *perUser = false;
            return CopyText(folder, out, size);
        }
    }
    if (DataHomeFolder(out, size, problem, problemSize))
        return true;
    // Clears any partial path the failed attempt left in the buffer.
    if (size > 0)
        out[0] = '\0';
    return false;
}
