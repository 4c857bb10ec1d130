#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "cdrom_drive.h"
#include "cdrom_requests.h"
#include "testsupport/temp_dir.h"

namespace {

using testsupport::MakeDirs;
using testsupport::MakeSizedFile;
using testsupport::TempDir;

// Drive nodes are plain files here, which answer no CD-ROM request.
class DevicesCdrom : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetCdDeviceRoot(tree_.Path().c_str())); }
    void TearDown() override { SetCdDeviceRoot("/dev"); }
    void AddNodes(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            ASSERT_TRUE(MakeSizedFile(tree_ / name, 0));
    }
    TempDir tree_;
};

int OpenDescriptors()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count;
}

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST_F(DevicesCdrom, DriveLettersFollowTheNodes)
{
    const struct {
        std::vector<std::string> nodes;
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
        ASSERT_TRUE(SetCdDeviceRoot(tree.Path().c_str()));
        for (const std::string& name : c.nodes)
            ASSERT_TRUE(MakeSizedFile(tree / name, 0));
        EXPECT_EQ(CdDriveMask(), c.mask);
        char letters[32];
        EXPECT_EQ(ListCdDriveLetters(sizeof letters, letters), static_cast<int>(std::strlen(c.letters)));
        EXPECT_STREQ(letters, c.letters);
    }
}

TEST_F(DevicesCdrom, FolderNamedLikeANodeIsNoDrive)
{
    ASSERT_TRUE(MakeDirs(tree_ / "sr0"));
    AddNodes({"sr1"});
    EXPECT_EQ(CdDriveMask(), 1u << 4);
}

TEST_F(DevicesCdrom, LetterListIsCutToTheBuffer)
{
    AddNodes({"sr0", "sr1", "sr2"});
    const struct {
        std::size_t size;
        int count;
        const char* text;  // null: the buffer stays as it was
    } cases[] = {{0, 0, nullptr}, {1, 0, nullptr}, {2, 1, "D"}, {3, 2, "DE"}, {4, 3, "DEF"}, {10, 3, "DEF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<char> buffer(c.size + 1, '#');
        buffer.back() = '\0';
        EXPECT_EQ(ListCdDriveLetters(c.size, buffer.data()), c.count);
        if (c.text) {
            EXPECT_STREQ(buffer.data(), c.text);
        } else {
            EXPECT_EQ(std::string(buffer.data()), std::string(c.size, '#'));
        }
    }
}

TEST_F(DevicesCdrom, LockNeedsADriveOfTheCdRomDriver)
{
    AddNodes({"sr0"});
    const int before = OpenDescriptors();
    const char letters[] = {'D', 'd', 'E', 'C', 'A', '1', ':', '\0'};
    for (char letter : letters) {
        SCOPED_TRACE(letter);
        EXPECT_EQ(LockDrive(letter), -1);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(DevicesCdrom, UnlockClosesTheHandleEvenWhenTheReleaseFails)
{
    EXPECT_FALSE(UnlockDrive(-1));
    ASSERT_TRUE(MakeSizedFile(tree_ / "sr0", 0));
    const int fd = open((tree_ / "sr0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(UnlockDrive(fd));
    EXPECT_FALSE(IsOpen(fd));
}

TEST_F(DevicesCdrom, RedetermineKeepsTheHandleOpen)
{
    EXPECT_FALSE(RedetermineMedia(-1));
    ASSERT_TRUE(MakeSizedFile(tree_ / "sr0", 0));
    const int fd = open((tree_ / "sr0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(RedetermineMedia(fd));
    EXPECT_TRUE(IsOpen(fd));
    close(fd);
}

// A drive that answers the CD-ROM requests, with a record of what it was asked.
struct DriveRequest {
    ino_t node;
    unsigned long request;
    long argument;
};
struct PlayedDrive {
    bool capable = true;
    bool locks = true;
    bool unlocks = true;
    bool tellsMedia = true;
    std::vector<DriveRequest> requests;
};
PlayedDrive g_drive;

int PlayDrive(int fd, unsigned long request, long argument)
{
    struct stat info;
    g_drive.requests.push_back({fstat(fd, &info) == 0 ? info.st_ino : 0, request, argument});
    bool answers = false;
    if (request == CDROM_GET_CAPABILITY)
        answers = g_drive.capable;
    if (request == CDROM_LOCKDOOR)
        answers = argument ? g_drive.locks : g_drive.unlocks;
    if (request == CDROM_MEDIA_CHANGED)
        answers = g_drive.tellsMedia;
    return answers ? 0 : -1;
}

class DevicesCdromPlayed : public DevicesCdrom {
protected:
    void SetUp() override
    {
        DevicesCdrom::SetUp();
        g_drive = PlayedDrive();
        SetCdromRequestFunction(PlayDrive);
        AddNodes({"sr0", "sr1"});
    }
    void TearDown() override
    {
        SetCdromRequestFunction(nullptr);
        DevicesCdrom::TearDown();
    }
    ino_t Node(const char* name)
    {
        struct stat info;
        return stat((tree_ / name).c_str(), &info) == 0 ? info.st_ino : 0;
    }
};

TEST_F(DevicesCdromPlayed, LockRedetermineUnlockWorkOnTheLettersDrive)
{
    const int handle = LockDrive('e');
    ASSERT_GE(handle, 0);
    ASSERT_EQ(g_drive.requests.size(), 2u);
    EXPECT_EQ(g_drive.requests[0].node, Node("sr1"));
    EXPECT_EQ(g_drive.requests[0].request, static_cast<unsigned long>(CDROM_GET_CAPABILITY));
    EXPECT_EQ(g_drive.requests[1].request, static_cast<unsigned long>(CDROM_LOCKDOOR));
    EXPECT_EQ(g_drive.requests[1].argument, 1);

    EXPECT_TRUE(RedetermineMedia(handle));
    ASSERT_EQ(g_drive.requests.size(), 3u);
    EXPECT_EQ(g_drive.requests[2].request, static_cast<unsigned long>(CDROM_MEDIA_CHANGED));
    EXPECT_EQ(g_drive.requests[2].argument, CDSL_CURRENT);
    EXPECT_TRUE(IsOpen(handle));

    EXPECT_TRUE(UnlockDrive(handle));
    ASSERT_EQ(g_drive.requests.size(), 4u);
    EXPECT_EQ(g_drive.requests[3].request, static_cast<unsigned long>(CDROM_LOCKDOOR));
    EXPECT_EQ(g_drive.requests[3].argument, 0);
    EXPECT_EQ(g_drive.requests[3].node, Node("sr1"));
    EXPECT_FALSE(IsOpen(handle));
}

TEST_F(DevicesCdromPlayed, DriveThatRefusesIsClosedAgain)
{
    const struct {
        const char* name;
        bool capable;
        bool locks;
        std::size_t requests;
    } cases[] = {{"not of the CD-ROM driver", false, true, 1}, {"lock refused", true, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_drive = PlayedDrive();
        g_drive.capable = c.capable;
        g_drive.locks = c.locks;
        const int before = OpenDescriptors();
        EXPECT_EQ(LockDrive('D'), -1);
        EXPECT_EQ(g_drive.requests.size(), c.requests);
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

TEST_F(DevicesCdromPlayed, RefusedRequestsAfterTheLock)
{
    const int handle = LockDrive('D');
    ASSERT_GE(handle, 0);
    g_drive.tellsMedia = false;
    g_drive.unlocks = false;
    EXPECT_FALSE(RedetermineMedia(handle));
    EXPECT_TRUE(IsOpen(handle));
    EXPECT_FALSE(UnlockDrive(handle));
    EXPECT_FALSE(IsOpen(handle));
}

TEST_F(DevicesCdrom, RootThatDoesNotFitIsRefused)
{
    const std::string longRoot(300, 'r');
    EXPECT_FALSE(SetCdDeviceRoot(longRoot.c_str()));
    EXPECT_FALSE(SetCdDeviceRoot(nullptr));
    EXPECT_EQ(std::string(CdDeviceRoot()), tree_.Path());
}

}  // namespace
