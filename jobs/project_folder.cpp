/*
 * Guards and changes project folders on disk: it locks a project, checks that a folder holds
 * nothing but what belongs there, and removes what a stopped run left. New file structures are
 * made in a staging folder inside the project and then renamed into place, so the old one stays
 * until the new one is ready, unless space is too short for both. OpenProject comes first in a
 * run, then the staging work, then InstallFileStructure. Entries are reached through open folder
 * descriptors and links are not followed, so a check and what follows it stay in the same folder.
 */
#include "jobs/project_folder.h"
#include "jobs/error_text.h"

#include "devices/disk_helpers.h"
#include "jobs/job_engine.h"
#include "jobs/trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `dot` points at the dot, which is part of each extension; the comparison is exact, so lower case
// does not match.
bool HasExtension(const char* dot, std::initializer_list<const char*> extensions)
{
    for (const char* e : extensions)
        if (std::strcmp(dot, e) == 0)
            return true;
    return false;
}

// "PRE_nn_m.EXT": a title set number 01-99 and a part 0-9; `menuPart` are the extensions of
// part 0, `dataPart` those of the parts 1-9.
bool IsSetFileName(const char* name, const char* prefix, std::initializer_list<const char*> menuPart,
                   std::initializer_list<const char*> dataPart)
{
    const std::size_t p = std::strlen(prefix);
    // "nn_m.EXT" is 8 characters, so "VTS_01_1.VOB" has 4 + 8 = 12. With the length settled, the
    // fixed positions below lie within the name.
    if (std::strlen(name) != p + 8 || std::strncmp(name, prefix, p) != 0)
        return false;
    const char* n = name + p;
    if (!IsDigit(n[0]) || !IsDigit(n[1]) || (n[0] == '0' && n[1] == '0') || n[2] != '_' || !IsDigit(n[3]) ||
        n[4] != '.')
        return false;
    // n + 4 is the dot. With the prefix "VTS_", "VTS_01_0.IFO" passes as part 0, while
    // "VTS_01_1.IFO" fails because the other parts may only be ".VOB".
    return HasExtension(n + 4, n[3] == '0' ? menuPart : dataPart);
}

// What a folder of a given kind may hold.
enum class Kind { kProject, kStaging, kTitleSet, kVideo, kAudio };

// A staging folder's "VTS_07": one title set authored on its own while others convert.
bool IsTitleSetFolderName(const char* n)
{
    // The tests run from left to right and stop at the closing zero, so a short name is not read
    // past its end.
    return std::strncmp(n, "VTS_", 4) == 0 && IsDigit(n[4]) && IsDigit(n[5]) && n[6] == '\0';
}

// Whether `name` may stand in a folder of `kind`; `folder` tells whether it must be a folder
// (of kind `child`) or a regular file.
bool Allowed(Kind kind, const char* name, bool* folder, Kind* child)
{
    *folder = false;
    // The kinds nest in one direction, project, staging, title set and then video or audio, whose
    // folders hold files alone. That bounds the depth of CheckFolder's recursion.
    switch (kind) {
    case Kind::kProject:
    case Kind::kStaging:
    case Kind::kTitleSet:
        *folder = true;
        // The ".old" names are those SwapIn gives to a structure it moves out, so they belong in a
        // staging folder and nowhere else.
        if (std::strcmp(name, "VIDEO_TS") == 0 || (kind == Kind::kStaging && std::strcmp(name, "VIDEO_TS.old") == 0)) {
            *child = Kind::kVideo;
            return true;
        }
        if (std::strcmp(name, "AUDIO_TS") == 0 || (kind == Kind::kStaging && std::strcmp(name, "AUDIO_TS.old") == 0)) {
            *child = Kind::kAudio;
            return true;
        }
        if (kind == Kind::kProject && std::strncmp(name, kStagingPrefix, sizeof kStagingPrefix - 1) == 0) {
            *child = Kind::kStaging;
            return true;
        }
        if (kind == Kind::kStaging && IsTitleSetFolderName(name)) {
            *child = Kind::kTitleSet;
            return true;
        }
        *folder = false;
        // The log is the one plain file a project folder itself may hold.
        return kind == Kind::kProject && std::strcmp(name, "BURNDECK.LOG") == 0;
    case Kind::kVideo: return IsDvdVideoFileName(name);
    case Kind::kAudio: return IsDvdAudioFileName(name);
    }
    return false;
}

// The entries of the folder open as `dirFd` (which it closes), sorted, without "." and "..".
bool ReadNames(int dirFd, std::vector<std::string>& names, int* error)
{
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        *error = errno;
        // fdopendir takes over the descriptor only when it succeeds, so here it must still be
        // closed.
        close(dirFd);
        return false;
    }
    // readdir returns null both at the end and on an error; errno, cleared first, tells them
    // apart. It is saved before closedir, which may change it.
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    *error = errno;
    closedir(dir);
    // Makes the entry reported first the same from run to run, whatever order the file system
    // lists them in.
    std::sort(names.begin(), names.end());
    return *error == 0;
}

// Checks the folder `name` below `parentFd` as one of `kind`; `relative` names it in the result.
bool CheckFolder(int parentFd, const char* name, const std::string& relative, Kind kind, dev_t device,
                 FolderCheck& check)
{
    // Fills in the result and returns false, so that it can serve as the return value.
    auto unreadable = [&](const std::string& entry, int error) {
        check.result = FolderCheck::Result::kUnreadable;
        check.entry = entry;
        check.error = error;
        return false;
    };
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return unreadable(relative, errno);
    // The two descriptors share one read position, which does no harm: `fd` is used just as the
    // base for the *at calls.
    const int listFd = dup(fd);  // fdopendir takes one; the other stays for the entries
    std::vector<std::string> names;
    int error = 0;
    if (listFd < 0 || !ReadNames(listFd, names, &error)) {
        close(fd);
        return unreadable(relative, listFd < 0 ? errno : error);
    }
    bool ok = true;
    for (const std::string& entry : names) {
        const std::string path = relative.empty() ? entry : relative + "/" + entry;
        struct stat info;
        if (fstatat(fd, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = unreadable(path, errno);
            break;
        }
        bool folder = false;
        Kind child = kind;
        // Three things must hold: the name fits, the entry lies on the project's own file system,
        // and its type is the one the name calls for. A link named "VIDEO_TS" or a disk mounted
        // there is foreign.
        if (!Allowed(kind, entry.c_str(), &folder, &child) || info.st_dev != device ||
            !(folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode))) {
            check.result = FolderCheck::Result::kForeign;
            check.entry = path;
            ok = false;
            break;
        }
        // The check ends at the first fault, and the inner call has already filled in `check`.
        if (folder && !CheckFolder(fd, entry.c_str(), path, child, device, check)) {
            ok = false;
            break;
        }
    }
    close(fd);
    return ok;
}

// Makes the missing levels of `path`, quietly.
void MakeLevels(const std::string& path)
{
    // Starts at 1 to pass over a leading slash. For "/a/b" it makes "/a" at 2 and "/a/b" at 4; a
    // level that exists is passed over.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const std::string prefix = path.substr(0, at);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return;
    }
}

// "film" gives ".", "/film" gives "/" and "/work/film" gives "/work".
std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link to a folder does not count as one.
bool IsFolderAt(int dirFd, const char* name)
{
    struct stat info;
    return fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// How one of VIDEO_TS and AUDIO_TS was put in place, so that it can be taken back.
enum class Swap { kNone, kExchanged, kMovedIn, kMovedOut, kReplaced };

// Puts the staging folder's `name` in the project folder's place of it; the old one, if any,
// goes into the staging folder ("name" after an exchange, else "name.old"). 0 or an errno.
int SwapIn(int projectFd, int stagingFd, const char* name, Swap* done)
{
    *done = Swap::kNone;
    const std::string old = std::string(name) + ".old";
    const bool fresh = IsFolderAt(stagingFd, name);
    const bool existing = IsFolderAt(projectFd, name);
    if (fresh && existing) {
        // The exchange is a single step, so the project is not without `name` at any moment.
        if (renameat2(projectFd, name, stagingFd, name, RENAME_EXCHANGE) == 0) {
            *done = Swap::kExchanged;
            return 0;
        }
        // These errors mean that the kernel or the file system cannot exchange; others are real
        // failures and end the attempt.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        // A file system without exchange: the old one out, then the new one in.
        if (renameat(projectFd, name, stagingFd, old.c_str()) != 0)
            return errno;
        if (renameat(stagingFd, name, projectFd, name) != 0) {
            // Saved first, because the renameat that puts the old folder back may change errno.
            const int error = errno;
            renameat(stagingFd, old.c_str(), projectFd, name);
            return error;
        }
        *done = Swap::kReplaced;
        return 0;
    }
    if (fresh) {
        if (renameat(stagingFd, name, projectFd, name) != 0)
            return errno;
        *done = Swap::kMovedIn;
    } else if (existing) {
        // The new structure lacks this folder, so the old one must leave too, or the project would
        // mix parts of two structures.
        if (renameat(projectFd, name, stagingFd, old.c_str()) != 0)
            return errno;
        *done = Swap::kMovedOut;
    }
    return 0;
}

// Undoes what SwapIn noted in `done`. Failures are not reported, since the caller already has the
// error that led here.
void SwapBack(int projectFd, int stagingFd, const char* name, Swap done)
{
    const std::string old = std::string(name) + ".old";
    switch (done) {
    case Swap::kNone: break;
    case Swap::kExchanged: renameat2(projectFd, name, stagingFd, name, RENAME_EXCHANGE); break;
    case Swap::kReplaced:
        // The new folder has to leave first: a rename onto a folder that is not empty fails.
        renameat(projectFd, name, stagingFd, name);
        renameat(stagingFd, old.c_str(), projectFd, name);
        break;
    case Swap::kMovedIn: renameat(projectFd, name, stagingFd, name); break;
    case Swap::kMovedOut: renameat(stagingFd, old.c_str(), projectFd, name); break;
    }
}

}  // namespace

bool IsDvdVideoFileName(const char* name)
{
    // The nine characters compared include the dot, so name + 8 points at it.
    if (std::strncmp(name, "VIDEO_TS.", 9) == 0)
        return HasExtension(name + 8, {".IFO", ".BUP", ".VOB"});
    return IsSetFileName(name, "VTS_", {".IFO", ".BUP", ".VOB"}, {".VOB"});
}

bool IsDvdAudioFileName(const char* name)
{
    for (const char* fixed :
         {"AUDIO_TS.IFO", "AUDIO_TS.BUP", "AUDIO_PP.IFO", "AUDIO_SV.IFO", "AUDIO_SV.BUP", "AUDIO_SV.VOB"})
        if (std::strcmp(name, fixed) == 0)
            return true;
    return IsSetFileName(name, "ATS_", {".IFO", ".BUP"}, {".AOB"});
}

// Looks at the folder without changing it. If it does not exist, the FolderCheck is returned as
// constructed; otherwise the first unreadable or foreign entry is reported.
FolderCheck CheckProjectFolder(const char* folder)
{
    FolderCheck check;
    struct stat info;
    if (lstat(folder, &info) != 0) {
        if (errno != ENOENT) {
            check.result = FolderCheck::Result::kUnreadable;
            check.error = errno;
        }
        return check;
    }
    if (S_ISLNK(info.st_mode)) {
        check.result = FolderCheck::Result::kUnreadable;  // never followed
        check.error = ELOOP;
        return check;
    }
    const std::string parent = ParentOf(folder);
    const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        check.result = FolderCheck::Result::kUnreadable;
        check.error = errno;
        return check;
    }
    // The folder's own device is the measure for everything below it. The parent is opened so that
    // the folder itself is checked by name like its entries.
    CheckFolder(parentFd, NameOf(folder).c_str(), "", Kind::kProject, info.st_dev, check);
    close(parentFd);
    return check;
}

// Removes a tree from the bottom up and returns 0 or an errno; a name that is already gone counts
// as removed. It does not check what the entries are, so RemoveStaleStaging runs CheckFolder
// first. An error stops it midway, with what was removed until then gone.
int RemoveOwnTree(int parentFd, const char* name, std::uint64_t device)
{
    struct stat info;
    if (fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    // Tested at each level before anything is removed, so a file system mounted inside the tree is
    // left alone.
    if (static_cast<std::uint64_t>(info.st_dev) != device)
        return EXDEV;
    // A link ends up here too: the link goes, its target stays.
    if (!S_ISDIR(info.st_mode))
        return unlinkat(parentFd, name, 0) == 0 ? 0 : errno;
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int listFd = dup(fd);
    std::vector<std::string> names;
    int error = 0;
    if (listFd < 0 || !ReadNames(listFd, names, &error)) {
        error = listFd < 0 ? errno : error;
        close(fd);
        return error;
    }
    for (const std::string& entry : names) {
        error = RemoveOwnTree(fd, entry.c_str(), device);
        if (error != 0)
            break;
    }
    close(fd);
    if (error != 0)
        return error;
    // This works only on an empty folder, so an entry added since the listing makes it fail
    // instead of being lost.
    return unlinkat(parentFd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// The lock lies beside the project, not in it: "/work/film" gives "/work/.film.lock". It can so be
// taken before the folder exists, and CheckFolder does not meet it as a foreign entry.
std::string ProjectLockPath(const char* target)
{
    const std::string path = target;
    const std::string parent = ParentOf(path);
    return (parent == "/" ? "" : parent) + "/." + NameOf(path) + ".lock";
}

ProjectLock::~ProjectLock()
{
    if (fd_ >= 0)
        close(fd_);  // the kernel drops the lock with it
}

// Takes the lock without waiting. On kHeld the descriptor is kept until the destructor closes it;
// on the other states nothing stays open and `error` says why.
ProjectLock::State ProjectLock::Take(const char* target, bool makeWorkPath, int* error)
{
    *error = 0;
    path_ = ProjectLockPath(target);
    if (makeWorkPath)
        MakeLevels(ParentOf(path_));
    // Never through a link, and never waiting on a FIFO someone put there.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = open(path_.c_str(), O_RDONLY | kFlags);  // flock needs no write access
    if (fd < 0) {
        *error = errno;
        // These errors mean that the lock file cannot be made or opened there, which OpenProject
        // does not treat as a refusal.
        const bool noPlace = *error == ENOENT || *error == ENOTDIR || *error == EACCES || *error == EROFS;
        return noPlace ? State::kNoPlace : State::kError;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = EINVAL;  // a FIFO, a device or a folder of that name is no lock of ours
        close(fd);
        return State::kError;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = errno;
        close(fd);
        // EWOULDBLOCK is how flock with LOCK_NB says that someone else holds the lock.
        return *error == EWOULDBLOCK ? State::kBusy : State::kError;
    }
    fd_ = fd;
    return State::kHeld;
}

namespace {

// Removes the staging folders in `target` that a stopped run left: only this run holds the
// project, so none of them is in use. False (logged) when one holds what we did not make or
// cannot be removed.
bool RemoveStaleStaging(JobEngine& engine, const char* target, std::string* refusal)
{
    const int fd = open(target, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;  // no folder yet, or one the actions refuse on their own
    struct stat info;
    std::vector<std::string> names;
    int error = 0;
    const int listFd = dup(fd);
    if (fstat(fd, &info) != 0 || listFd < 0 || !ReadNames(listFd, names, &error)) {
        close(fd);
        return true;  // the actions say why they cannot read the folder
    }
    bool ok = true;
    for (const std::string& name : names) {
        if (name.compare(0, sizeof kStagingPrefix - 1, kStagingPrefix) != 0 || !IsFolderAt(fd, name.c_str()))
            continue;
        FolderCheck check;
        // The whole staging folder is checked before its removal begins, so one foreign entry
        // keeps all of it.
        if (!CheckFolder(fd, name.c_str(), name, Kind::kStaging, info.st_dev, check)) {
            if (check.result == FolderCheck::Result::kForeign) {
                *refusal = std::string("DECK: ") + target + " holds " + check.entry +
                    ", which BurnDeck did not make: nothing is erased !";
            } else {
                *refusal = std::string("DECK: Cannot read ") + target + "/" + check.entry + ": " +
                    ErrorText(check.error) + " !";
            }
            ok = false;
            break;
        }
        error = RemoveOwnTree(fd, name.c_str(), info.st_dev);
        if (error != 0) {
            *refusal = std::string("DECK: Cannot remove ") + target + "/" + name + ": " + ErrorText(error) + " !";
            ok = false;
            break;
        }
        engine.LogLine("DECK: Removed %s/%s, left by a run that was stopped", target, name.c_str());
    }
    close(fd);
    return ok;
}

}  // namespace

// Locks the project and clears old staging folders before an action begins. On false the refusal
// has been logged, the row ended and the problem shown. `lock` belongs to the caller, who must
// keep it for as long as the project is in use.
bool OpenProject(JobEngine& engine, const char* target, bool creates, ProjectLock& lock)
{
    const Row row = creates ? Row::kCreate : Row::kBurn;
    auto refuse = [&](const std::string& text) {
        engine.LogError("%s", text.c_str());
        engine.EndRow(row, false, true);
        engine.Problem("%s", text.c_str());
        return false;
    };
    int error = 0;
    switch (lock.Take(target, creates, &error)) {
    case ProjectLock::State::kHeld: break;
    case ProjectLock::State::kBusy: return refuse(std::string("DECK: ") + target + " is in use by another run !");
    case ProjectLock::State::kError:
        return refuse("DECK: Cannot lock " + lock.Path() + ": " +
                      (error == EINVAL ? "it is not a regular file" : ErrorText(error)) + " !");
    case ProjectLock::State::kNoPlace:
        // Nothing can be written where the project would be; the actions say so themselves.
        TracePrintf("ProjectLock: %s: %s\n", lock.Path().c_str(), ErrorText(error));
        break;
    }
    std::string refusal;
    // This must follow the lock, or it could remove the staging folder of a run still at work.
    if (!RemoveStaleStaging(engine, target, &refusal))
        return refuse(refusal);
    return true;
}

bool StagingFolder::Make(const char* target)
{
    // Made inside the project, so that the renames in SwapIn stay within one file system. mkdtemp
    // replaces the X's in the string itself.
    std::string path = std::string(target) + "/" + kStagingPrefix + "XXXXXX";
    if (mkdtemp(path.data()) == nullptr)
        return false;
    path_ = path;
    return true;
}

// With no folder made, or after a removal that worked, it does nothing and returns true. After a
// failure path_ stays, so the call can be repeated.
bool StagingFolder::Remove()
{
    if (path_.empty())
        return true;
    const std::string parent = ParentOf(path_);
    const int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info;
    int error = fd < 0 ? errno : fstat(fd, &info) != 0 ? errno : 0;
    if (error == 0)
        error = RemoveOwnTree(fd, NameOf(path_).c_str(), info.st_dev);
    if (fd >= 0)
        close(fd);
    if (error != 0) {
        // Set again after the close, which may have changed it, for the caller to read.
        errno = error;
        return false;
    }
    path_.clear();
    return true;
}

// Puts the finished structure from `staging` into the project, both folders or neither as far as
// the renames can be undone. What was replaced lies in the staging folder afterwards and goes when
// that is removed.
bool InstallFileStructure(JobEngine& engine, const char* target, const std::string& staging)
{
    struct stat info;
    // A structure without its main file must not push out the old one, so this is tested before
    // anything moves.
    const std::string ifo = staging + "/VIDEO_TS/VIDEO_TS.IFO";
    if (lstat(ifo.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        engine.LogError("DECK: The authoring tool wrote no VIDEO_TS/VIDEO_TS.IFO: the file structure is not "
                        "complete !");
        return false;
    }
    const int projectFd = open(target, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int stagingFd = open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = projectFd < 0 || stagingFd < 0 ? errno : 0;
    const char* failed = "VIDEO_TS";
    if (error == 0) {
        Swap audio = Swap::kNone;
        Swap video = Swap::kNone;
        // VIDEO_TS goes last: if it fails, AUDIO_TS is the one step to take back, as SwapIn sees
        // to its own half-done moves.
        error = SwapIn(projectFd, stagingFd, "AUDIO_TS", &audio);
        if (error != 0) {
            failed = "AUDIO_TS";
        } else if ((error = SwapIn(projectFd, stagingFd, "VIDEO_TS", &video)) != 0) {
            SwapBack(projectFd, stagingFd, "AUDIO_TS", audio);
        }
    }
    if (projectFd >= 0)
        close(projectFd);
    if (stagingFd >= 0)
        close(stagingFd);
    if (error != 0) {
        engine.LogError("DECK: Cannot put the new %s in place in %s: %s !", failed, target, ErrorText(error));
        return false;
    }
    engine.LogLine("DECK: The new file structure is in place in %s", target);
    return true;
}

// Erases the old structure before authoring when that is what makes the new one fit. True means
// the run may go on, not that there is room enough.
bool MakeRoomForFileStructure(JobEngine& engine, const char* target, std::uint32_t neededMiB)
{
    const std::string video = std::string(target) + "/VIDEO_TS";
    const std::string audio = std::string(target) + "/AUDIO_TS";
    struct stat info;
    if (lstat(video.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return true;  // nothing old to keep
    std::uint32_t freeMiB = 0;
    // Without a figure for the free space nothing is erased.
    if (QueryFreeSpace(target, &freeMiB) == 0)
        return true;
    // Added in 64 bits, so that two large sizes cannot overflow.
    const std::uint64_t oldMiB =
        static_cast<std::uint64_t>(DirectoryTreeSize(video.c_str())) + DirectoryTreeSize(audio.c_str());
    // With 4500 needed and 1000 free, an old structure of 4000 is erased because 5000 is enough;
    // one of 3000 stays, since 4000 would not do.
    if (freeMiB >= neededMiB || freeMiB + oldMiB < neededMiB)
        return true;  // room enough, or none even without the old one: it stays
    engine.LogLine("DECK: %u MiB are free in %s, the new file structure needs %u MiB beside the old one: the old "
                   "one is erased first",
                   freeMiB, target, neededMiB);
    for (const std::string& folder : {video, audio}) {
        if (lstat(folder.c_str(), &info) != 0)
            continue;
        if (!engine.EraseTree(folder.c_str()))
            return false;
        // EraseTree is followed by rmdir because the emptied folder itself must go as well.
        if (rmdir(folder.c_str()) != 0) {
            engine.NoteFolderFailure("Cannot remove", folder.c_str(), errno);
            return false;
        }
    }
    return true;
}

// Adds one percent and 2 MiB to the plan: 4400 gives 4400 + 44 + 2 = 4446. Below 100 the
// percentage rounds down to 0 and the 2 MiB remain.
std::uint32_t FileStructureMiB(std::uint32_t plannedMiB) { return plannedMiB + plannedMiB / 100 + 2; }
