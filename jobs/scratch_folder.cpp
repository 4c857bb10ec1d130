/*
 * Makes a temporary folder, writes text files into it and removes both when the object goes. The
 * constructor sets path_ only after the folder exists, and an empty path_ makes Write fail and the
 * destructor do nothing.
 */
#include "jobs/scratch_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

ScratchFolder::ScratchFolder(const char* prefix)
{
    if (prefix == nullptr)
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
    pattern += "/";
    pattern += prefix;
    pattern += "-XXXXXX";
    // mkdtemp puts the real name over the X's in place, so pattern is copied only afterwards.
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    if (path_.empty())
        return;
    // Only files are made here; the folder is ours (mkdtemp), so nothing in it is followed.
    if (DIR* dir = opendir(path_.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlink(File(entry->d_name).c_str());
        closedir(dir);
    }
    // rmdir takes only an empty folder, so the unlinks come first.
    rmdir(path_.c_str());
}

bool ScratchFolder::Write(const char* name, const std::string& text) const
{
    if (path_.empty())
        return false;
    int fd = open(File(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // write may take fewer bytes than asked; the loop sends the rest.
        ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return close(fd) == 0;
}
