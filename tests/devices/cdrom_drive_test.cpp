/*
 * Tests how CD/DVD drive letters map to device nodes, and how a drive is locked, asked for its
 * media or status, and released, with no real drive involved. A scratch folder serves as the
 * device root and empty files such as sr0 serve as nodes. Plain files refuse CD-ROM requests,
 * which covers the failures; the successes come from an overridden Request, a request function set
 * in the test library, or its played tray. Tests that change the library's shared drives restore
 * them through a guard object, and several compare descriptor counts to show that nothing stays
 * open.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/cdrom_drive.h"
#include "devices/devtest.h"
#include "testsupport/temp_dir.h"

namespace {

// Puts the test library's drives back as a test found them: no request function, the root /dev.
struct RestoreTestDrives {
    // Runs on every way out of a test, including the early return of a failed ASSERT, so a changed
    // root or request function does not reach the next test in the process.
    ~RestoreTestDrives()
    {
        SetCdromRequestFunction(nullptr);
        SetCdDeviceRoot("/dev");
    }
};

using testsupport::MakeDirs;
using testsupport::MakeSizedFile;
using testsupport::TempDir;

// Drive nodes are plain files here, which answer no CD-ROM request.
class DevicesCdrom : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(drives_.SetRoot(tree_.Path().c_str())); }
    // A failed ASSERT returns only from this helper; the calling test is marked failed but goes
    // on.
    void AddNodes(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            ASSERT_TRUE(MakeSizedFile(tree_ / name, 0));
    }
    TempDir tree_;
    CdDriveFolder drives_;
};

// The count includes the descriptor opendir itself uses. That adds one to each count, so only the
// comparison of two counts means something, not the number alone. The result is -1 when the folder
// cannot be read.
int OpenDescriptors()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    // Leaves out "." and "..", which are not descriptors.
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count;
}

// F_GETFD fails on a closed descriptor and changes nothing on an open one. The number may be
// reused by a later open, so ask before anything else is opened.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST_F(DevicesCdrom, DriveLettersFollowTheNodes)
{
    const struct {
        std::vector<std::string> nodes;
        // Bit 0 is A, so sr0 is bit 3 and letter D, and sr22 is bit 25 and letter Z. There is no
        // letter left for sr23, and "sr" without a number is no drive.
        std::uint32_t mask;
        const char* letters;
    } cases[] = {
        {{}, 0, ""},
        {{"sr0"}, 1u << 3, "D"},
        {{"sr1", "sr2"}, (1u << 4) | (1u << 5), "EF"},
        {{"sr2", "sr0"}, (1u << 3) | (1u << 5), "DF"},
        {{"sr22", "sr23", "sr"}, 1u << 25, "Z"},
        {{"sg0", "sda", "cdrom"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        TempDir tree;
        CdDriveFolder drives;
        ASSERT_TRUE(drives.SetRoot(tree.Path().c_str()));
        // The nodes are made after SetRoot, so the mask must come from the folder as it is at the
        // call, not from a list taken when the root was set.
        for (const std::string& name : c.nodes)
            ASSERT_TRUE(MakeSizedFile(tree / name, 0));
        EXPECT_EQ(CdDriveMask(drives), c.mask);
        // Room for all 26 letters and the terminator.
        char letters[32];
        EXPECT_EQ(ListCdDriveLetters(sizeof letters, letters, drives), static_cast<int>(std::strlen(c.letters)));
        EXPECT_STREQ(letters, c.letters);
    }
}

// The name alone is not enough: sr0 is a folder here, so only bit 4, for sr1, may be set.
TEST_F(DevicesCdrom, FolderNamedLikeANodeIsNoDrive)
{
    ASSERT_TRUE(MakeDirs(tree_ / "sr0"));
    AddNodes({"sr1"});
    EXPECT_EQ(CdDriveMask(drives_), 1u << 4);
}

TEST_F(DevicesCdrom, LetterListIsCutToTheBuffer)
{
    AddNodes({"sr0", "sr1", "sr2"});
    const struct {
        // One byte always goes to the terminator: size 3 holds "DE" and returns 2, although three
        // drives exist. The count is thus of the letters written, not of the drives found. Sizes 0
        // and 1 have no room for a letter, and nothing is written, not even a terminator.
        std::size_t size;
        int count;
        const char* text;  // null: the buffer stays as it was
    } cases[] = {{0, 0, nullptr}, {1, 0, nullptr}, {2, 1, "D"}, {3, 2, "DE"}, {4, 3, "DEF"}, {10, 3, "DEF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // One byte more than the call is told about, holding a terminator of its own, so an
        // untouched buffer can still be read as a string and size 0 still has a valid pointer.
        std::vector<char> buffer(c.size + 1, '#');
        buffer.back() = '\0';
        EXPECT_EQ(ListCdDriveLetters(c.size, buffer.data(), drives_), c.count);
        if (c.text) {
            EXPECT_STREQ(buffer.data(), c.text);
        } else {
            EXPECT_EQ(std::string(buffer.data()), std::string(c.size, '#'));
        }
    }
}

// D has a node, but the plain file behind it refuses the requests; the other characters have no
// node here or are no drive letter at all. The equal descriptor counts show that a failed lock
// leaves nothing open.
TEST_F(DevicesCdrom, LockNeedsADriveOfTheCdRomDriver)
{
    AddNodes({"sr0"});
    const int before = OpenDescriptors();
    const char letters[] = {'D', 'd', 'E', 'C', 'A', '1', ':', '\0'};
    for (char letter : letters) {
        SCOPED_TRACE(letter);
        EXPECT_EQ(LockDrive(letter, drives_), -1);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// UnlockDrive takes over the descriptor: it is closed even when the result is false, so a caller
// must not close it again. A handle of -1, as a failed LockDrive returns, is answered with false.
TEST_F(DevicesCdrom, UnlockClosesTheHandleEvenWhenTheReleaseFails)
{
    EXPECT_FALSE(UnlockDrive(-1, drives_));
    ASSERT_TRUE(MakeSizedFile(tree_ / "sr0", 0));
    const int fd = open((tree_ / "sr0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(UnlockDrive(fd, drives_));
    EXPECT_FALSE(IsOpen(fd));
}

// Unlike UnlockDrive, this call only borrows the handle. After a failure the caller still owns it,
// which is why the test closes it itself.
TEST_F(DevicesCdrom, RedetermineKeepsTheHandleOpen)
{
    EXPECT_FALSE(RedetermineMedia(-1, drives_));
    ASSERT_TRUE(MakeSizedFile(tree_ / "sr0", 0));
    const int fd = open((tree_ / "sr0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(RedetermineMedia(fd, drives_));
    EXPECT_TRUE(IsOpen(fd));
    close(fd);
}

// A drive that answers the CD-ROM requests, with a record of what it was asked.
struct DriveRequest {
    // The inode tells which node the descriptor was opened on, since the descriptor number alone
    // does not; 0 when fstat fails.
    ino_t node;
    unsigned long request;
    long argument;
};
struct PlayedDrive {
    // By default the drive grants everything; a test turns off the one answer it wants refused.
    bool capable = true;
    bool locks = true;
    bool unlocks = true;
    bool tellsMedia = true;
    std::vector<DriveRequest> requests;
};

// The drives of a fixture folder, all answering as `drive` says.
class PlayedDrives : public CdDriveFolder {
public:
    // Keeps a reference, so a test can change the answers between two calls, and the PlayedDrive
    // must outlive this object.
    explicit PlayedDrives(PlayedDrive& drive) : drive_(drive) {}
    // Returns 0 for a granted request and -1 for a refused one; a request not handled here is
    // refused. CDROM_LOCKDOOR both locks and unlocks, so its argument chooses the flag: nonzero
    // reads `locks`, zero reads `unlocks`.
    int Request(int fd, unsigned long request, long argument) const override
    {
        struct stat info;
        // Recorded before the answer is worked out, so refused requests count too.
        drive_.requests.push_back({fstat(fd, &info) == 0 ? info.st_ino : 0, request, argument});
        bool answers = false;
        if (request == CDROM_GET_CAPABILITY)
            answers = drive_.capable;
        if (request == CDROM_LOCKDOOR)
            answers = argument ? drive_.locks : drive_.unlocks;
        if (request == CDROM_MEDIA_CHANGED)
            answers = drive_.tellsMedia;
        return answers ? 0 : -1;
    }

private:
    PlayedDrive& drive_;
};

class DevicesCdromPlayed : public DevicesCdrom {
protected:
    // played_ is a folder object separate from drives_, so it needs its own SetRoot on the same
    // tree.
    void SetUp() override
    {
        DevicesCdrom::SetUp();
        ASSERT_TRUE(played_.SetRoot(tree_.Path().c_str()));
        AddNodes({"sr0", "sr1"});
    }
    ino_t Node(const char* name)
    {
        struct stat info;
        return stat((tree_ / name).c_str(), &info) == 0 ? info.st_ino : 0;
    }
    // Declared before played_, which is bound to it, so it is constructed first and destroyed
    // last.
    PlayedDrive drive_;
    PlayedDrives played_{drive_};
};

TEST_F(DevicesCdromPlayed, LockRedetermineUnlockWorkOnTheLettersDrive)
{
    // A lower-case letter works as well: 'e' is E, hence sr1. Locking first asks for the
    // capability and then locks the door with argument 1.
    const int handle = LockDrive('e', played_);
    ASSERT_GE(handle, 0);
    // Fatal, because the lines below index into the vector.
    ASSERT_EQ(drive_.requests.size(), 2u);
    EXPECT_EQ(drive_.requests[0].node, Node("sr1"));
    EXPECT_EQ(drive_.requests[0].request, static_cast<unsigned long>(CDROM_GET_CAPABILITY));
    EXPECT_EQ(drive_.requests[1].request, static_cast<unsigned long>(CDROM_LOCKDOOR));
    EXPECT_EQ(drive_.requests[1].argument, 1);

    EXPECT_TRUE(RedetermineMedia(handle, played_));
    ASSERT_EQ(drive_.requests.size(), 3u);
    EXPECT_EQ(drive_.requests[2].request, static_cast<unsigned long>(CDROM_MEDIA_CHANGED));
    EXPECT_EQ(drive_.requests[2].argument, CDSL_CURRENT);
    EXPECT_TRUE(IsOpen(handle));

    EXPECT_TRUE(UnlockDrive(handle, played_));
    ASSERT_EQ(drive_.requests.size(), 4u);
    EXPECT_EQ(drive_.requests[3].request, static_cast<unsigned long>(CDROM_LOCKDOOR));
    EXPECT_EQ(drive_.requests[3].argument, 0);
    EXPECT_EQ(drive_.requests[3].node, Node("sr1"));
    EXPECT_FALSE(IsOpen(handle));
}

TEST_F(DevicesCdromPlayed, DriveThatRefusesIsClosedAgain)
{
    const struct {
        const char* name;
        bool capable;
        bool locks;
        // How far LockDrive gets: a refused capability ends it after one request, so the door is
        // never touched; a refused lock ends it after two.
        std::size_t requests;
    } cases[] = {{"not of the CD-ROM driver", false, true, 1}, {"lock refused", true, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's record as well as its flags; played_ sees the new values
        // through its reference.
        drive_ = PlayedDrive();
        drive_.capable = c.capable;
        drive_.locks = c.locks;
        const int before = OpenDescriptors();
        EXPECT_EQ(LockDrive('D', played_), -1);
        EXPECT_EQ(drive_.requests.size(), c.requests);
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

TEST_F(DevicesCdromPlayed, RefusedRequestsAfterTheLock)
{
    const int handle = LockDrive('D', played_);
    ASSERT_GE(handle, 0);
    // Changed only after the lock, which had to succeed to give a handle.
    drive_.tellsMedia = false;
    drive_.unlocks = false;
    EXPECT_FALSE(RedetermineMedia(handle, played_));
    EXPECT_TRUE(IsOpen(handle));
    EXPECT_FALSE(UnlockDrive(handle, played_));
    EXPECT_FALSE(IsOpen(handle));
}

TEST_F(DevicesCdrom, RootThatDoesNotFitIsRefused)
{
    EXPECT_STREQ(CdDriveFolder().DeviceRoot(), "/dev");
    // The limit itself is accepted and one character more is not. A refused root leaves the
    // earlier one in place, and an accepted one need not exist: the test makes no folder of this
    // name.
    const std::string longest(CdDriveFolder::kMaxRootLength, 'r');
    const std::string longRoot = longest + "r";
    EXPECT_FALSE(drives_.SetRoot(longRoot.c_str()));
    EXPECT_FALSE(drives_.SetRoot(nullptr));
    EXPECT_EQ(std::string(drives_.DeviceRoot()), tree_.Path());
    EXPECT_TRUE(drives_.SetRoot(longest.c_str()));
    EXPECT_EQ(std::string(drives_.DeviceRoot()), longest);
}

// Code that is given no drives (the job engine, the device selection) uses the test library's,
// which follow the root and the request function set there, and the same refusal of roots.
TEST_F(DevicesCdrom, CallsWithoutDrivesUseTheTestLibrarysDrives)
{
    AddNodes({"sr1"});
    ASSERT_STREQ(CdDeviceRoot(), "/dev");
    ASSERT_TRUE(SetCdDeviceRoot(tree_.Path().c_str()));
    RestoreTestDrives restore;
    EXPECT_STREQ(DefaultCdDrives().DeviceRoot(), tree_.Path().c_str());
    EXPECT_EQ(CdDriveMask(), 1u << 4);
    EXPECT_EQ(LockDrive('E'), -1) << "a plain file answers no CD-ROM request";

    // Static, so that the lambda can reach it without a capture.
    static int requests = 0;
    SetCdromRequestFunction([](int, unsigned long, long) {
        ++requests;
        return 0;
    });
    const int handle = LockDrive('E');
    ASSERT_GE(handle, 0);
    // The capability and the lock; the unlock then makes it three.
    EXPECT_EQ(requests, 2);
    EXPECT_TRUE(UnlockDrive(handle));
    EXPECT_EQ(requests, 3);
    EXPECT_FALSE(IsOpen(handle));

    const std::string longRoot(CdDriveFolder::kMaxRootLength + 1, 'r');
    EXPECT_FALSE(SetCdDeviceRoot(longRoot.c_str()));
    EXPECT_FALSE(SetCdDeviceRoot(nullptr));
    EXPECT_EQ(std::string(CdDeviceRoot()), tree_.Path());
}

// The drive status is the request's own answer; a node that is missing, a plain file or a
// refused request cannot tell. The status is asked on a descriptor that is closed again.
TEST_F(DevicesCdrom, DriveStatusFollowsTheDriversAnswer)
{
    AddNodes({"sr0"});
    ASSERT_TRUE(SetCdDeviceRoot(tree_.Path().c_str()));
    RestoreTestDrives restore;
    EXPECT_EQ(QueryDriveStatus('D'), DriveStatus::kUnknown) << "a plain file answers no CD-ROM request";
    static int answer = 0;
    static unsigned long asked = 0;
    static long argument = 0;
    SetCdromRequestFunction([](int, unsigned long request, long arg) {
        asked = request;
        argument = arg;
        return answer;
    });
    const struct {
        int answer;
        DriveStatus status;
    } cases[] = {
        {CDS_NO_INFO, DriveStatus::kUnknown},    {CDS_NO_DISC, DriveStatus::kNoDisc},
        {CDS_TRAY_OPEN, DriveStatus::kTrayOpen}, {CDS_DRIVE_NOT_READY, DriveStatus::kNotReady},
        {CDS_DISC_OK, DriveStatus::kDiscIn},     {-1, DriveStatus::kUnknown},
    };
    // Taken once for all cases, so a descriptor left open by any of the queries would show in the
    // comparison after the loop.
    const int open = OpenDescriptors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        answer = c.answer;
        EXPECT_EQ(QueryDriveStatus('d'), c.status);
        EXPECT_EQ(asked, static_cast<unsigned long>(CDROM_DRIVE_STATUS));
        EXPECT_EQ(argument, static_cast<long>(CDSL_CURRENT));
    }
    EXPECT_EQ(OpenDescriptors(), open);
    // With a driver that would report a disc, the unknown results below can only come from the
    // letter or its missing node.
    answer = CDS_DISC_OK;
    EXPECT_EQ(QueryDriveStatus('E'), DriveStatus::kUnknown) << "no sr1";
    EXPECT_EQ(QueryDriveStatus('C'), DriveStatus::kUnknown) << "never a CD/DVD drive";
    EXPECT_EQ(QueryDriveStatus('?'), DriveStatus::kUnknown);
}

// The played tray of the test library answers as the driver would, whichever thread asks.
TEST_F(DevicesCdrom, PlayedTrayBringsItsDiscAfterItsPolls)
{
    AddNodes({"sr0"});
    ASSERT_TRUE(SetCdDeviceRoot(tree_.Path().c_str()));
    RestoreTestDrives restore;
    // Two polls answer with the open tray, one with a drive not ready, and from the fourth on the
    // disc is in, which gives the five answers expected below.
    PlayDriveTray(2, CDS_TRAY_OPEN, 1);
    std::vector<DriveStatus> seen;
    for (int i = 0; i < 5; ++i)
        seen.push_back(QueryDriveStatus('D'));
    EXPECT_EQ(seen,
              (std::vector<DriveStatus>{DriveStatus::kTrayOpen, DriveStatus::kTrayOpen, DriveStatus::kNotReady,
                                        DriveStatus::kDiscIn, DriveStatus::kDiscIn}));
    // Polls go on counting once the disc is in.
    EXPECT_EQ(PlayedTrayPolls(), 5);
    const int handle = LockDrive('D');
    EXPECT_GE(handle, 0) << "the played drive is one of the CD-ROM driver";
    EXPECT_TRUE(UnlockDrive(handle));

    // With -1 the tray never brings its disc by itself; it stays empty until InsertPlayedDisc.
    PlayDriveTray(-1, CDS_NO_DISC);
    EXPECT_EQ(QueryDriveStatus('D'), DriveStatus::kNoDisc);
    EXPECT_EQ(QueryDriveStatus('D'), DriveStatus::kNoDisc);
    InsertPlayedDisc();
    EXPECT_EQ(QueryDriveStatus('D'), DriveStatus::kDiscIn);
}

TEST_F(DevicesCdrom, DriveNameIsTheLetterAndTheNode)
{
    char name[64] = "untouched";
    // The name is built from letter and root alone: no node exists in this test, and sr1 is still
    // named. The letter comes out in upper case.
    EXPECT_TRUE(CdDriveName('e', name, sizeof name, drives_));
    EXPECT_EQ(std::string(name), "E: (" + tree_.Path() + "/sr1)");
    // Too small for the whole name. The call then fails and leaves the buffer as it was, rather
    // than cutting the name short.
    char small[8] = "kept";
    EXPECT_FALSE(CdDriveName('E', small, sizeof small, drives_));
    EXPECT_STREQ(small, "kept");
    EXPECT_FALSE(CdDriveName('C', name, sizeof name, drives_));
    EXPECT_FALSE(CdDriveName('E', nullptr, 0, drives_));
}

}  // namespace
