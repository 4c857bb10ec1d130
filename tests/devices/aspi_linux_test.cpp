/*
 * Checks how CLinuxAspiDriver turns sysfs entries into adapter counts, device types and inquiry
 * targets. A LinuxTree supplies made-up sysfs and device folders, and their paths go to the driver
 * at construction; the tests then question a CAspiRouter on that driver or let ScanRecorders list
 * what it finds. Regular files answer no SCSI request, so tests that need an answer use
 * AnsweringDriver, which replaces the pass-through and reset steps and records what arrives there.
 * Entries are added to the tree before the driver is built.
 */
#include <gtest/gtest.h>
#include <scsi/sg.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/aspi_linux.h"
#include "devices/aspi_scan.h"
#include "testsupport/temp_dir.h"

namespace {

using testsupport::MakeDirs;
using testsupport::MakeSizedFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// A fixture system: sysfs below <root>/sys, device nodes (regular files) below <root>/dev.
class LinuxTree : public TempDir {
public:
    std::string Sys() const { return Path() + "/sys"; }
    std::string Dev() const { return Path() + "/dev"; }
    // A failed ASSERT in this helper ends the helper alone; the test is marked as failed but runs
    // on.
    void AddHost(const std::string& name) const { ASSERT_TRUE(MakeDirs(Sys() + "/class/scsi_host/" + name)); }
    void AddDevice(const std::string& address, const std::string& type) const
    {
        ASSERT_TRUE(WriteFile(Sys() + "/bus/scsi/devices/" + address + "/type", type));
    }
    // `link` is "block/sr0", "scsi_generic/sg1" or the older "block:sr0"; the node is made too.
    void AddNode(const std::string& address, const std::string& link, const std::string& node) const
    {
        ASSERT_TRUE(MakeDirs(Sys() + "/bus/scsi/devices/" + address + "/" + link));
        ASSERT_TRUE(MakeSizedFile(Dev() + "/" + node, 0));
    }
};

// Answers SG_IO for fixture nodes as a DVD writer would, and records what it was asked.
class AnsweringDriver : public CLinuxAspiDriver {
public:
    AnsweringDriver(const LinuxTree& tree, unsigned char scsiStatus = 0)
        : CLinuxAspiDriver(tree.Sys().c_str(), tree.Dev().c_str()), scsiStatus_(scsiStatus)
    {}

    // Holds the latest request, like the three fields after it, whereas nodes and resets add up
    // over all requests.
    std::vector<unsigned char> cdb;
    unsigned dataLength = 0;
    int direction = 0;
    unsigned timeout = 0;
    std::vector<ino_t> nodes;
    int resets = 0;

protected:
    int PassThrough(int fd, sg_io_hdr* request) override
    {
        // A descriptor number does not tell which file it belongs to, so the inode is kept and
        // later compared with that of a path.
        struct stat info;
        if (fstat(fd, &info) == 0)
            nodes.push_back(info.st_ino);
        const auto* bytes = static_cast<const unsigned char*>(request->cmdp);
        cdb.assign(bytes, bytes + request->cmd_len);
        dataLength = request->dxfer_len;
        direction = request->dxfer_direction;
        timeout = request->timeout;
        // Byte 4 counts the bytes that follow it: 5 + 31 = 36, the size of the block.
        unsigned char data[36] = {5, 0x80, 5, 2, 31};
        // Vendor, product and revision fill fixed fields of 8, 16 and 4 characters with no
        // terminator; 8 + 28 = 36, so the copy ends with the block.
        std::memcpy(data + 8, "PLEXTOR DVDR   PX-716A  1.11", 28);
        std::memcpy(request->dxferp, data, sizeof data);
        // The call returns 0 even for a failing status, so the caller has to read this field to
        // notice the failure.
        request->status = scsiStatus_;
        return 0;
    }
    int ResetNode(int) override
    {
        ++resets;
        return 0;
    }

private:
    unsigned char scsiStatus_;
};

ino_t InodeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

int Scan(CAspiDriver& driver, std::vector<char>& buffer)
{
    buffer.assign(4096, 'x');
    return ScanRecorders(driver, buffer.size(), buffer.data());
}

TEST(DevicesAspiLinux, WithoutScsiSubsystemNothingIsFound)
{
    LinuxTree tree;
    CLinuxAspiDriver driver(tree.Sys().c_str(), tree.Dev().c_str());
    {
        // The inner block ends this router before Scan, which opens the driver again for itself.
        CAspiRouter router(driver);
        EXPECT_FALSE(router.IsOpen());
        EXPECT_EQ(router.HostAdapterCount(), 0);
    }
    std::vector<char> buffer;
    EXPECT_EQ(Scan(driver, buffer), 0);
}

// The count is the highest host number plus one, so gaps are included: host0 and host2 give 3.
// Names without a plain number after "host" are passed over, and host255, which would make 256, is
// dropped rather than cut to 255.
TEST(DevicesAspiLinux, HostAdapterCountReachesTheHighestHost)
{
    const struct {
        std::vector<std::string> hosts;
        int count;
    } cases[] = {{{}, 0},
                 {{"host0"}, 1},
                 {{"host0", "host2"}, 3},
                 {{"host7"}, 8},
                 {{"hostx", "host", "power", "host3a"}, 0},
                 {{"host254"}, 255},
                 {{"host255"}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        LinuxTree tree;
        // Made even for the case without hosts, which thus meets an empty folder and not a missing
        // one.
        ASSERT_TRUE(MakeDirs(tree / "sys/class/scsi_host"));
        for (const std::string& host : c.hosts)
            tree.AddHost(host);
        CLinuxAspiDriver driver(tree.Sys().c_str(), tree.Dev().c_str());
        CAspiRouter router(driver);
        EXPECT_EQ(router.HostAdapterCount(), c.count);
    }
}

// The newline after the number is optional. Text that is no number, an empty file and a missing
// entry give -1, and so does target 7, whose entry lies on channel 1.
TEST(DevicesAspiLinux, DeviceTypesComeFromTheDeviceEntries)
{
    LinuxTree tree;
    tree.AddHost("host1");
    tree.AddDevice("1:0:0:0", "0\n");
    tree.AddDevice("1:0:3:0", "5\n");
    tree.AddDevice("1:0:4:0", "4");
    tree.AddDevice("1:0:5:0", "cd\n");
    tree.AddDevice("1:0:6:0", "");
    tree.AddDevice("1:1:7:0", "5\n");  // another channel
    CLinuxAspiDriver driver(tree.Sys().c_str(), tree.Dev().c_str());
    CAspiRouter router(driver);
    const struct {
        unsigned target;
        int type;
    } cases[] = {{0, 0}, {3, 5}, {4, 4}, {5, -1}, {6, -1}, {7, -1}, {9, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(router.DeviceType(1, c.target, 0), c.type);
    }
}

// The type file says 5, so the device gets as far as the inquiry; SG_IO then fails on a regular
// file and the scan drops it.
TEST(DevicesAspiLinux, NodeThatAnswersNoScsiRequestIsLeftOut)
{
    LinuxTree tree;
    tree.AddHost("host0");
    tree.AddDevice("0:0:3:0", "5\n");
    tree.AddNode("0:0:3:0", "block/sr0", "sr0");
    CLinuxAspiDriver driver(tree.Sys().c_str(), tree.Dev().c_str());
    std::vector<char> buffer;
    EXPECT_EQ(Scan(driver, buffer), 0);
    CAspiRouter router(driver);
    char text[64];
    EXPECT_EQ(router.InquireDevice(0, 3, 0, text, sizeof text), -1);
    // No reset request on a plain file: the reset is a plain success there.
    EXPECT_EQ(router.ResetDevice(0, 3, 0), 0);
    EXPECT_EQ(router.ResetDevice(0, 4, 0), -1);
}

TEST(DevicesAspiLinux, InquiryGoesToTheNodeTheDeviceEntryNames)
{
    const struct {
        const char* link;
        const char* node;
    } cases[] = {{"block/sr1", "sr1"}, {"scsi_generic/sg2", "sg2"}, {"block:sr3", "sr3"}, {"scsi_generic:sg4", "sg4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        LinuxTree tree;
        tree.AddHost("host0");
        tree.AddDevice("0:0:3:0", "5\n");
        tree.AddNode("0:0:3:0", c.link, c.node);
        ASSERT_TRUE(MakeSizedFile(tree / "dev/sr0", 0));  // a decoy
        AnsweringDriver driver(tree);
        std::vector<char> buffer;

        ASSERT_EQ(Scan(driver, buffer), 1);

        EXPECT_STREQ(buffer.data(), "0,3,0  PLEXTOR   DVDR   PX-716A  ");
        // A six-byte INQUIRY; 0x24 asks for 36 bytes although the transfer buffer is far larger.
        const std::vector<unsigned char> inquiry = {0x12, 0, 0, 0, 0x24, 0};
        EXPECT_EQ(driver.cdb, inquiry);
        EXPECT_EQ(driver.dataLength, 65536u);
        EXPECT_EQ(driver.direction, SG_DXFER_FROM_DEV);
        EXPECT_EQ(driver.timeout, 5000u);
        ASSERT_EQ(driver.nodes.size(), 1u);
        EXPECT_EQ(driver.nodes[0], InodeOf(tree / (std::string("dev/") + c.node)));
        EXPECT_EQ(driver.resets, 0);
    }
}

// The pass-through itself succeeds and the SCSI status alone reports the failure. The scan tries
// twice and resets after each failure, hence two resets.
TEST(DevicesAspiLinux, CheckConditionCountsAsFailedInquiry)
{
    LinuxTree tree;
    tree.AddHost("host0");
    tree.AddDevice("0:0:3:0", "5\n");
    tree.AddNode("0:0:3:0", "block/sr0", "sr0");
    AnsweringDriver driver(tree, 0x02);
    std::vector<char> buffer;
    EXPECT_EQ(Scan(driver, buffer), 0);
    EXPECT_EQ(driver.resets, 2);
}

// The type qualifies the device, but with no name below block there is nothing to open, so
// PassThrough is not reached.
TEST(DevicesAspiLinux, DeviceWithoutNodeIsNotInquired)
{
    LinuxTree tree;
    tree.AddHost("host0");
    tree.AddDevice("0:0:3:0", "5\n");
    ASSERT_TRUE(MakeDirs(tree / "sys/bus/scsi/devices/0:0:3:0/block"));  // no node named
    AnsweringDriver driver(tree);
    std::vector<char> buffer;
    EXPECT_EQ(Scan(driver, buffer), 0);
    EXPECT_TRUE(driver.nodes.empty());
}

}  // namespace
