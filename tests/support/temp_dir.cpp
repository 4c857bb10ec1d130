/*
 * Puts the scratch folder and file helpers on plain POSIX and stdio calls. WriteFile,
 * MakeSizedFile and MakeLink first pass the path through MakeParent, which hands the folder part
 * to MakeDirs. TempDir makes its folder in the constructor, and the destructor walks the tree to
 * delete it.
 */
#include "testsupport/temp_dir.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace testsupport {
namespace {

// Removes files, links and emptied folders alike; a result other than 0 stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

// Makes the folder that holds `path`, when the path has one.
bool MakeParent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "a.txt" lies in the current folder and "/a.txt" in the root, so neither needs a folder made.
    return slash == std::string::npos || slash == 0 || MakeDirs(path.substr(0, slash));
}

}  // namespace

TempDir::TempDir(const char* prefix)
{
    const char* base = std::getenv("TMPDIR");
    const std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable copy with its own end
    // mark.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        std::fprintf(stderr, "cannot make a scratch folder %s: %s\n", pattern.c_str(), std::strerror(errno));
        std::abort();
    }
    path_ = name.data();
}

// FTW_DEPTH visits the contents before their folder, which is then empty; FTW_PHYS reports links
// themselves.
TempDir::~TempDir() { nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

bool WriteFile(const std::string& path, const std::string& content)
{
    if (!MakeParent(path))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // failed flushes.
    return std::fclose(file) == 0 && written;
}

std::string ReadFile(const std::string& path)
{
    std::string content;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return content;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        content.append(buffer, got);
    std::fclose(file);
    return content;
}

bool MakeSizedFile(const std::string& path, long long size)
{
    if (!MakeParent(path))
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
    return close(fd) == 0 && sized;
}

bool MakeLink(const std::string& path, const std::string& target)
{
    return MakeParent(path) && symlink(target.c_str(), path.c_str()) == 0;
}

bool MakeDirs(const std::string& path)
{
    // Starting at 1 skips a leading slash: "/a/b/c" makes "/a" and "/a/b" here, "/a/b/c" below.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    struct stat info;
    return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::string DescriptorTarget(int pid, int fd)
{
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    char target[4096];
    // readlink adds no end mark, so the length must come from its result.
    const ssize_t got = readlink(link.c_str(), target, sizeof target);
    return got > 0 ? std::string(target, static_cast<std::size_t>(got)) : std::string();
}

}  // namespace testsupport
