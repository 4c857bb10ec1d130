#include "jobs/partial_image.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kImageSuffix = ".iso-";
constexpr std::size_t kRandomLength = 6;  // as mkstemp fills in

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool IsPartialImageName(std::string_view name)
{
    // ".", at least one character of the image's own name, ".iso-", the random part.
    if (name.size() < 1 + 1 + kImageSuffix.size() + kRandomLength || name.front() != '.')
        return false;
    const std::size_t random = name.size() - kRandomLength;
    if (name.substr(random - kImageSuffix.size(), kImageSuffix.size()) != kImageSuffix)
        return false;
    for (char c : name.substr(random))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

int CreatePartialImage(const std::string& imagePath, std::string& partial)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t slash = imagePath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : imagePath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char bytes[kRandomLength];
        if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
            return -1;
        partial = folder + "." + name + "-";
        for (unsigned char byte : bytes)
            partial += kLetters[byte % (sizeof kLetters - 1)];
        // The mode any new file gets, 0666 less the umask (mkstemp's 0600 would make an image
        // only its maker may read).
        const int fd = open(partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        // A cleanup in another process may take the fresh name before the lock is on it: the
        // lock must sit on the file that carries the name, or another name is made.
        struct stat held, named;
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &held) == 0 && lstat(partial.c_str(), &named) == 0 &&
            SameFile(held, named))
            return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

void RemoveStalePartialImages(const std::string& folder, const std::function<void(const char* name)>& removed)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        if (!IsPartialImageName(entry->d_name))
            continue;
        // O_NONBLOCK: a FIFO given such a name must not hold the run up.
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held, named;
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(held, named) && unlinkat(dirFd, entry->d_name, 0) == 0 && removed)
            removed(entry->d_name);
        close(fd);
    }
    closedir(dir);
}
