/*
 * Picks a folder to start browsing in, and lists a folder's video files with the followers of a
 * numbered sequence left out. The listing filters names by extension and file type, sorts them,
 * then walks them in order, skipping names an earlier file has already claimed. Failures show only
 * as a fallback folder or an empty list.
 */
#include "jobs/title_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <strings.h>

#include "platform/profile/program_dir.h"
#include "repair/sequence_name.h"

namespace {

constexpr const char* kVideoExtensions[] = {".mpg",  ".mpeg", ".vob", ".mp4",  ".m4v", ".mov", ".mkv",
                                            ".webm", ".avi",  ".mts", ".m2ts", ".ts",  ".wmv", ".3gp"};

bool IsFolder(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as one.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string AddStartFolder(const char* lastOpenPath)
{
    const std::string last = lastOpenPath ? lastOpenPath : "";
    // "." is also the last resort below, so a remembered "." gives way to the videos or home
    // folder.
    if (last != "." && IsFolder(last))
        return last;
    char videos[4096];
    if (UserVideosFolder(videos, sizeof videos) && IsFolder(videos))
        return videos;
    if (const char* home = std::getenv("HOME"); home && IsFolder(home))
        return home;
    return ".";
}

bool IsVideoFileName(const std::string& name)
{
    for (const char* extension : kVideoExtensions) {
        const std::size_t length = std::char_traits<char>::length(extension);
        // Case is ignored, and a name must be longer than the extension: "clip.MPG" (8 characters)
        // is compared from offset 4.
        if (name.size() > length && strcasecmp(name.c_str() + name.size() - length, extension) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> VideoFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.front() == '.' || !IsVideoFileName(name))
            continue;
        struct stat info {};
        // Flag 0 follows links: a link to a regular file stays, a folder named "x.mp4" drops out.
        if (fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    const std::set<std::string> present(names.begin(), names.end());
    // The members that follow a first file listed here (VTS_01_2.VOB after VTS_01_1.VOB) are
    // read with it: they are no title sets of their own.
    std::set<std::string> members;
    const std::string base = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    std::vector<std::string> files;
    for (const std::string& name : names) {
        if (members.count(name) != 0)
            continue;
        files.push_back(base + "/" + name);
        char next[1024];
        // A name too long for the buffer is still listed; cut short, it would lead to the wrong
        // followers.
        if (name.size() >= sizeof next)
            continue;
        std::snprintf(next, sizeof next, "%s", name.c_str());
        // Each round steps on from the name just found, and the first absent one ends the chain.
        while (NextSequenceName(next, next, sizeof next, 1) == 1 && present.count(next) != 0)
            members.insert(next);
    }
    return files;
}
