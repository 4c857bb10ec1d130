/*
 * Checks the recorder scan and the router below it against a scripted driver that plays the
 * devices. A test describes devices with Recorder, adds them to a CScriptedAspiDriver and runs
 * ScanRecorders, which opens the driver, asks for adapters and types, inquires the suitable
 * devices and writes one zero-terminated entry for each into the buffer. Buffers are filled with
 * 'x' beforehand, so that Entries, UsedBytes and ExpectUntouchedFrom can tell written bytes from
 * untouched ones. The driver's record of requests, resets, cancels, opens and closes shows how a
 * result came about. Router tests skip the scan and call the router directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "devices/aspi_scan.h"
#include "devices/aspi_scripted.h"
#include "devices/devtest.h"

namespace {

// Describes a device the scan accepts, so that a test changes just the property it is about. The
// product fills its 16-character field completely, while the 7-character vendor leaves one
// character of padding.
ScriptedDevice Recorder(unsigned hostAdapter, unsigned target, unsigned lun = 0)
{
    ScriptedDevice device;
    device.hostAdapter = hostAdapter;
    device.target = target;
    device.lun = lun;
    device.type = 5;
    device.vendor = "PIONEER";
    device.product = "DVD-RW  DVR-111D";
    device.revision = "1.29";
    return device;
}

// The address and two spaces take 7 characters, the padded vendor 8, two more spaces 2 and the
// product 16: 33 characters, or 34 bytes with the terminator.
const std::string kPioneerAt03 = "0,3,0  PIONEER   DVD-RW  DVR-111D";

// The entries a scan wrote, read back from the buffer.
std::vector<std::string> Entries(const std::vector<char>& buffer, int count)
{
    // Each entry starts right behind the terminator of the one before. The count must be the one
    // the scan returned, since a larger one would read filler as text; with 0 the buffer is not
    // read at all, so an empty buffer is fine.
    std::vector<std::string> entries;
    std::size_t position = 0;
    for (int i = 0; i < count; ++i) {
        entries.emplace_back(buffer.data() + position);
        position += entries.back().size() + 1;
    }
    return entries;
}

// Bytes of the buffer behind the entries that no entry may have touched.
std::size_t UsedBytes(const std::vector<std::string>& entries)
{
    std::size_t used = 0;
    for (const std::string& entry : entries)
        used += entry.size() + 1;
    return used;
}

// Relies on the buffer having been filled with 'x' before the scan. The first changed byte ends
// the loop, which keeps a long overrun from flooding the output.
void ExpectUntouchedFrom(const std::vector<char>& buffer, std::size_t from)
{
    for (std::size_t i = from; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 'x') << "byte " << i << " was written";
}

// Compares every byte of the request block, so a value at an unlisted offset fails as well. For
// the inquiry, bytes 64 to 69 are the SCSI command: 0x12 is INQUIRY, 0x40 is LUN 2 in the top
// three bits (2 << 5) and 0x24 asks for 36 bytes.
TEST(DevicesAspiRequests, BlocksAreBuiltByteForByte)
{
    struct Case {
        const char* name;
        void (*call)(CAspiRouter&);
        std::vector<std::pair<std::size_t, unsigned char>> bytes;
    };
    const Case cases[] = {
        {"host adapter inquiry", [](CAspiRouter& r) { r.HostAdapterCount(); }, {}},
        {"device type", [](CAspiRouter& r) { r.DeviceType(2, 7, 1); }, {{0, 1}, {2, 2}, {3, 0x01}, {8, 7}, {9, 1}}},
        {"reset", [](CAspiRouter& r) { r.ResetDevice(1, 3, 0); }, {{0, 4}, {2, 1}, {3, 0x01}, {8, 3}}},
        {"inquiry",
         [](CAspiRouter& r) {
             char text[64];
             r.InquireDevice(0, 5, 2, text, sizeof text);
         },
         {{0, 2}, {3, 0x01}, {8, 5}, {9, 2}, {12, 0x01}, {14, 58}, {23, 6}, {64, 0x12}, {65, 0x40}, {68, 0x24}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSetup setup;
        // Puts adapters 0 to 2, which the cases address, within the reported range.
        setup.hostAdapters = 4;
        CScriptedAspiDriver driver(setup);
        {
            CAspiRouter router(driver);
            ASSERT_TRUE(router.IsOpen());
            c.call(router);
        }
        const std::vector<SrbCopy> requests = driver.Requests();
        ASSERT_FALSE(requests.empty());
        // Starts at zero, so a case lists nothing but its non-zero bytes.
        SrbCopy expected{};
        for (const auto& [offset, value] : c.bytes)
            expected[offset] = value;
        // The first request is the one the call made: opening the router adds none to the record.
        // No device is attached, so the calls find nothing, but their blocks are still recorded.
        for (std::size_t i = 0; i < kSrbSize; ++i)
            EXPECT_EQ(requests[0][i], expected[i]) << "offset " << i;
    }
}

TEST(DevicesAspiScan, CdRomAtTarget3NextToDiskAtTarget0GivesOneEntry)
{
    CScriptedAspiDriver driver;
    ScriptedDevice disk = Recorder(0, 0);
    disk.type = 0;
    disk.vendor = "SEAGATE";
    disk.product = "ST39102LW";
    driver.AddDevice(disk);
    driver.AddDevice(Recorder(0, 3));
    std::vector<char> buffer(4096, 'x');

    const int count = ScanRecorders(driver, buffer.size(), buffer.data());

    ASSERT_EQ(count, 1);
    const std::vector<std::string> entries = Entries(buffer, count);
    EXPECT_EQ(entries[0], kPioneerAt03);
    ExpectUntouchedFrom(buffer, UsedBytes(entries));
    // The disk's type is enough to rule it out, so no SCSI command may go to target 0.
    for (const SrbCopy& request : driver.Requests()) {
        if (request[srb::kCommand] == srb::kExecuteScsi) {
            EXPECT_EQ(request[srb::kTargetOrCount], 3);
        }
    }
    EXPECT_EQ(driver.Opens(), 1);
    EXPECT_EQ(driver.Closes(), 1);
}

// Of the types tried, 4 (write-once) and 5 (CD/DVD) are accepted; the neighbours 7 and 8 and the
// highest five-bit value 0x1f are not.
TEST(DevicesAspiScan, OnlyWriteOnceAndCdDvdDevicesAreListed)
{
    const struct {
        unsigned char type;
        bool listed;
    } cases[] = {{0, false}, {1, false}, {4, true}, {5, true}, {7, false}, {8, false}, {0x1f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        CScriptedAspiDriver driver;
        ScriptedDevice device = Recorder(0, 3);
        device.type = c.type;
        driver.AddDevice(device);
        std::vector<char> buffer(256, 'x');
        EXPECT_EQ(ScanRecorders(driver, buffer.size(), buffer.data()), c.listed ? 1 : 0);
    }
}

// The devices are added out of order, yet the entries come sorted by adapter and then target. LUN
// 1, target 16 and adapter 2 each lie just outside the range scanned.
TEST(DevicesAspiScan, ListsLunZeroOfTargetsUpTo15OnEveryAdapterInOrder)
{
    ScriptedSetup setup;
    setup.hostAdapters = 2;
    CScriptedAspiDriver driver(setup);
    driver.AddDevice(Recorder(1, 0));
    driver.AddDevice(Recorder(0, 15));
    driver.AddDevice(Recorder(0, 3, 1));
    driver.AddDevice(Recorder(0, 16));
    driver.AddDevice(Recorder(2, 1));  // beyond the adapters reported
    std::vector<char> buffer(4096, 'x');

    const int count = ScanRecorders(driver, buffer.size(), buffer.data());

    ASSERT_EQ(count, 2);
    const std::vector<std::string> entries = Entries(buffer, count);
    EXPECT_EQ(entries[0], "0,15,0  PIONEER   DVD-RW  DVR-111D");
    EXPECT_EQ(entries[1], "1,0,0  PIONEER   DVD-RW  DVR-111D");
    for (const SrbCopy& request : driver.Requests()) {
        // This request addresses no device, so the limits on target and LUN do not apply to it.
        if (request[srb::kCommand] == srb::kHostAdapterInquiry)
            continue;
        // The count alone would not show whether excluded addresses were asked and then discarded;
        // these checks show that they were not asked.
        EXPECT_LE(request[srb::kTargetOrCount], 15);
        EXPECT_EQ(request[srb::kLun], 0);
        EXPECT_LE(request[srb::kHostAdapter], 1);
    }
}

// An entry needs more than 28 + 10 = 38 free bytes. So 38 holds none and 39 holds one; after the
// first entry 72 leaves 72 - 34 = 38, too few, and 73 leaves 39, enough for the second.
TEST(DevicesAspiScan, EntriesThatDoNotFitAreLeftOutAndNothingIsWrittenForThem)
{
    // Each entry takes 34 bytes; the rule keeps 10 more than the 28-character text free.
    const struct {
        std::size_t size;
        int count;
    } cases[] = {{0, 0}, {1, 0}, {34, 0}, {38, 0}, {39, 1}, {72, 1}, {73, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        CScriptedAspiDriver driver;
        driver.AddDevice(Recorder(0, 3));
        driver.AddDevice(Recorder(0, 4));
        std::vector<char> buffer(c.size, 'x');
        const int count = ScanRecorders(driver, buffer.size(), buffer.data());
        ASSERT_EQ(count, c.count);
        const std::vector<std::string> entries = Entries(buffer, count);
        if (count > 0) {
            EXPECT_EQ(entries[0], kPioneerAt03);
        }
        ExpectUntouchedFrom(buffer, UsedBytes(entries));
    }
}

// By the text rule alone 2 + 10 = 12, so 13 bytes would do. The entry has 7 + 2 + 2 + 7 = 18
// characters and needs 19 bytes with its terminator, so 18 must still be refused.
TEST(DevicesAspiScan, ZeroPaddedNamesNeverOverrunTheBuffer)
{
    // Text "AB" is two characters long, but the entry still carries the product name.
    const struct {
        std::size_t size;
        int count;
    } cases[] = {{13, 0}, {18, 0}, {19, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        CScriptedAspiDriver driver;
        ScriptedDevice device = Recorder(0, 1);
        device.vendor = "AB";
        device.product = "DVD-ROM";
        device.zeroPadded = true;
        driver.AddDevice(device);
        std::vector<char> buffer(c.size, 'x');
        const int count = ScanRecorders(driver, buffer.size(), buffer.data());
        ASSERT_EQ(count, c.count);
        const std::vector<std::string> entries = Entries(buffer, count);
        if (count > 0) {
            EXPECT_EQ(entries[0], "0,1,0  AB  DVD-ROM");
        }
        ExpectUntouchedFrom(buffer, UsedBytes(entries));
    }
}

// Vendor and product start at byte 8 of the inquiry data, so 8 bytes carry neither. The device is
// still listed, with both names empty and just the two separators left; data remaining from target
// 1 would show up here as PIONEER.
TEST(DevicesAspiScan, ShortInquiryDataDoNotRepeatThePreviousDevice)
{
    CScriptedAspiDriver driver;
    driver.AddDevice(Recorder(0, 1));
    ScriptedDevice terse = Recorder(0, 2);
    terse.inquiryLength = 8;  // no identification at all
    driver.AddDevice(terse);
    std::vector<char> buffer(4096, 'x');

    const int count = ScanRecorders(driver, buffer.size(), buffer.data());

    ASSERT_EQ(count, 2);
    EXPECT_EQ(Entries(buffer, count)[1], "0,2,0    ");
}

// There are two attempts, and each failed one is followed by a reset, the last included. One
// failure is therefore recovered by the second attempt, and 5 failures cost no more resets than 2.
TEST(DevicesAspiScan, DeviceFailingInquiryTwiceIsLeftOutAfterTwoResets)
{
    const struct {
        int failures;
        int count;
        int resets;
    } cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 0, 2}, {5, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        CScriptedAspiDriver driver;
        ScriptedDevice device = Recorder(0, 3);
        device.failedInquiries = c.failures;
        driver.AddDevice(device);
        std::vector<char> buffer(4096, 'x');
        const int count = ScanRecorders(driver, buffer.size(), buffer.data());
        EXPECT_EQ(count, c.count);
        if (count == 1) {
            EXPECT_EQ(Entries(buffer, count)[0], kPioneerAt03);
        }
        EXPECT_EQ(driver.ResetsOf(0, 3, 0), c.resets);
    }
}

// The size includes the terminator: 9 bytes hold 8 characters, and 29 hold the whole text of 8 +
// 16 + 4 = 28. A cut text still counts as success, but size 0 leaves no room for a terminator and
// is refused without a write.
TEST(DevicesAspiRouter, InquiryTextIsCutToTheBuffer)
{
    const struct {
        std::size_t size;
        int result;
        const char* text;
    } cases[] = {{1, 0, ""},
                 {9, 0, "PIONEER "},
                 {29, 0, "PIONEER DVD-RW  DVR-111D1.29"},
                 {256, 0, "PIONEER DVD-RW  DVR-111D1.29"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        CScriptedAspiDriver driver;
        driver.AddDevice(Recorder(0, 3));
        CAspiRouter router(driver);
        std::vector<char> text(c.size, 'x');
        ASSERT_EQ(router.InquireDevice(0, 3, 0, text.data(), text.size()), c.result);
        EXPECT_STREQ(text.data(), c.text);
    }
    CScriptedAspiDriver driver;
    driver.AddDevice(Recorder(0, 3));
    CAspiRouter router(driver);
    char none = 'x';
    EXPECT_EQ(router.InquireDevice(0, 3, 0, &none, 0), -1);
    EXPECT_EQ(none, 'x');
}

TEST(DevicesAspiRouter, WithoutARouterEveryRequestFails)
{
    const struct {
        const char* name;
        ScriptedSetup setup;
    } cases[] = {
        {"open fails", {.openFails = true}},     {"version call fails", {.versionCallFails = true}},
        {"version word 0", {.versionWord = 0}},  {"event refused", {.eventAnswer = 1}},
        {"buffer refused", {.bufferAnswer = 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedAspiDriver driver(c.setup);
        // A device that would otherwise be listed, so the failures below come from the router and
        // not from an empty bus.
        driver.AddDevice(Recorder(0, 3));
        {
            CAspiRouter router(driver);
            EXPECT_FALSE(router.IsOpen());
            EXPECT_EQ(router.HostAdapterCount(), 0);
            EXPECT_EQ(router.DeviceType(0, 3, 0), -1);
            EXPECT_EQ(router.ResetDevice(0, 3, 0), -1);
            char text[64];
            EXPECT_EQ(router.InquireDevice(0, 3, 0, text, sizeof text), -1);
        }
        std::vector<char> buffer(4096, 'x');
        EXPECT_EQ(ScanRecorders(driver, buffer.size(), buffer.data()), 0);
        ExpectUntouchedFrom(buffer, 0);
        EXPECT_TRUE(driver.Requests().empty());
        // Both the router above and the one used by the scan must close whatever they opened, even
        // when a later step of opening failed.
        EXPECT_EQ(driver.Opens(), driver.Closes());
    }
}

// Both the type request and the inquiry finish late, so waiting is tested for each kind; a cancel
// would mean that one was given up too early.
TEST(DevicesAspiRouter, LateAnswersAreWaitedFor)
{
    CScriptedAspiDriver driver;
    ScriptedDevice device = Recorder(0, 3);
    device.typeTiming = ScriptedTiming::kLate;
    device.inquiryTiming = ScriptedTiming::kLate;
    driver.AddDevice(device);
    std::vector<char> buffer(4096, 'x');

    ASSERT_EQ(ScanRecorders(driver, buffer.size(), buffer.data()), 1);
    EXPECT_EQ(Entries(buffer, 1)[0], kPioneerAt03);
    EXPECT_EQ(driver.Cancels(), 0);
}

// The silent device costs one withdrawn request and is skipped without another try, and the scan
// goes on to target 3.
TEST(DevicesAspiRouter, RequestThatNeverCompletesTimesOutAndIsWithdrawn)
{
    CScriptedAspiDriver driver;
    ScriptedDevice silent = Recorder(0, 2);
    silent.typeTiming = ScriptedTiming::kNever;
    driver.AddDevice(silent);
    driver.AddDevice(Recorder(0, 3));
    std::vector<char> buffer(4096, 'x');

    const int count = ScanRecorders(driver, buffer.size(), buffer.data());

    ASSERT_EQ(count, 1);
    EXPECT_EQ(Entries(buffer, count)[0], kPioneerAt03);
    EXPECT_EQ(driver.Cancels(), 1);
}

TEST(DevicesAspiScan, PlainScanUsesTheInstalledDriver)
{
    CScriptedAspiDriver driver;
    driver.AddDevice(Recorder(0, 3));
    SetScanDriver(&driver);
    std::vector<char> buffer(4096, 'x');
    const int count = ScanRecorders(buffer.size(), buffer.data());
    // Comes before the ASSERT, which could leave the test early and keep a pointer to the local
    // driver installed.
    SetScanDriver(nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(Entries(buffer, count)[0], kPioneerAt03);
}

}  // namespace
