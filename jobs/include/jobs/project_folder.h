// The project folder (<WorkPath>/<FolderName>) as the actions share it: what may be in it, the
// lock a run holds on it, and the hidden staging folder a creation authors into before the new
// VIDEO_TS takes the old one's place.
#pragma once

#include <cstdint>
#include <string>

class JobEngine;

// Names of our hidden staging folders inside a project folder: ".burndeck-new-XXXXXX".
constexpr char kStagingPrefix[] = ".burndeck-new-";

// Whether everything in a project folder is BurnDeck's own: VIDEO_TS and AUDIO_TS holding DVD
// file names only, our staging folders (holding the same) and the log file, every entry a real
// file or folder (never a link) on the folder's own file system. A missing folder is ours.
struct FolderCheck {
    enum class Result { kOurs, kForeign, kUnreadable };
    Result result = Result::kOurs;
    std::string entry;  // the first foreign or unreadable entry, relative to the folder
    int error = 0;      // kUnreadable: why
};
FolderCheck CheckProjectFolder(const char* folder);

// Whether `name` is a file name of a DVD-Video folder (VIDEO_TS.IFO, VTS_01_0.BUP,
// VTS_07_3.VOB, ...) or of a DVD-Audio one (AUDIO_TS.IFO, ATS_01_1.AOB, ...).
bool IsDvdVideoFileName(const char* name);
bool IsDvdAudioFileName(const char* name);

// An exclusive flock on a project, held while the object lives. The lock file is an empty
// hidden file beside the project folder, "<WorkPath>/.<FolderName>.lock", kept between runs;
// the kernel drops the lock with the last descriptor, also when the process is killed.
class ProjectLock {
public:
    enum class State {
        kHeld,     // this run holds the project
        kBusy,     // another run holds it
        kNoPlace,  // the work path is missing or cannot be written: no run can change the project
        kError,    // the lock file is no regular file, or flock failed
    };
    ProjectLock() = default;
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    // Locks the project folder `target` without waiting. `makeWorkPath` creates the missing
    // levels of the work path first (a creation makes them anyway). `error` gets errno for
    // kError and kNoPlace.
    State Take(const char* target, bool makeWorkPath, int* error);
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// The lock file of the project folder `target`.
std::string ProjectLockPath(const char* target);

// Before a run that reads or writes a project uses it: takes `lock` and removes the staging
// folders a stopped run left. False, with the reason logged, the row `creates` decides drawn
// failed and the error box shown, when the run must not go on.
bool OpenProject(JobEngine& engine, const char* target, bool creates, ProjectLock& lock);

// Removes the tree `name` below the folder open as `parentFd`, never following a link and never
// leaving the file system `device`. 0, or the errno of the first entry that could not go.
int RemoveOwnTree(int parentFd, const char* name, std::uint64_t device);

// The hidden folder a creation authors into, inside the project folder (so that the swap is a
// rename on one file system). Removed with everything in it when the object goes, unless it was
// never made.
class StagingFolder {
public:
    StagingFolder() = default;
    ~StagingFolder() { Remove(); }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Makes "<target>/.burndeck-new-XXXXXX"; false with errno set when it cannot.
    bool Make(const char* target);
    const std::string& Path() const { return path_; }
    // Removes it now; false when something in it could not be removed (errno set).
    bool Remove();

private:
    std::string path_;
};

// Puts the staging folder's VIDEO_TS (and AUDIO_TS) in the place of the project folder's, the
// old ones going into the staging folder to be removed with it. False, with the reason logged,
// when the staging folder holds no complete file structure or a rename failed; the project
// folder then holds its old structure.
bool InstallFileStructure(JobEngine& engine, const char* target, const std::string& staging);

// When the project folder's file system cannot hold the new structure of `neededMiB` beside the
// old one but can once the old one is gone, erases the old one (and says so). False when that
// erase failed.
bool MakeRoomForFileStructure(JobEngine& engine, const char* target, std::uint32_t neededMiB);

// The room a new file structure takes beside the old one: the planned size of the disc and an
// allowance for the tables and the menu.
std::uint32_t FileStructureMiB(std::uint32_t plannedMiB);
