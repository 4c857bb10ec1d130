// The pieces of the bridges: addresses and drive nodes, the tools' lines, the
// judgement of a medium and the two command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "bridge_fixture.h"
#include "bridges/cdrecord_args.h"
#include "bridges/disc_verify.h"
#include "bridges/sha256_worker.h"
#include "devices/drive_node.h"
#include "bridges/dvddao_args.h"
#include "bridges/media_report.h"
#include "bridges/tool_lines.h"

namespace {

// An address counts as three decimal numbers from 0 to 255 with commas between them and nothing
// around them. The number of digits matters as well as the value: "0001" is refused although it
// means 1. "0,1,0/../x" shows that a good start does not excuse what follows it.
TEST(BridgesAddress, ParsesOnlyThreeSmallNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        unsigned host, target, lun;
    } cases[] = {
        {"0,1,0", true, 0, 1, 0},       {"12,3,7", true, 12, 3, 7}, {"255,255,255", true, 255, 255, 255},
        {"256,0,0", false, 0, 0, 0},    {"0,1", false, 0, 0, 0},    {"0,1,0,", false, 0, 0, 0},
        {" 0,1,0", false, 0, 0, 0},     {"0,,0", false, 0, 0, 0},   {"a,b,c", false, 0, 0, 0},
        {"0,1,0x", false, 0, 0, 0},     {"", false, 0, 0, 0},       {"0001,0,0", false, 0, 0, 0},
        {"0,1,0/../x", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DeviceAddress address;
        EXPECT_EQ(ParseDeviceAddress(c.text, &address), c.ok) << c.text;
        // A refused text promises nothing about what is left in the address, so the numbers are
        // compared just for accepted rows.
        if (!c.ok)
            continue;
        EXPECT_EQ(address.host, c.host) << c.text;
        EXPECT_EQ(address.target, c.target) << c.text;
        EXPECT_EQ(address.lun, c.lun) << c.text;
    }
}

// Builds a small sysfs and dev tree in a temporary directory and looks addresses up in it. The
// three numbers of an address become a directory name with a 0 in second place: "1,2,0" leads to
// 1:0:2:0 and so to sr0. Types 5 and 4 pass as recorders, type 0 does not.
TEST(BridgesDriveNode, WalksSysfsToTheDriveNode)
{
    TempDir dir;
    AddScsiDevice(dir, "1:0:2:0", 5, "sr0");
    AddScsiDevice(dir, "2:0:0:0", 5, "sr1", /*linkForm=*/true);
    AddScsiDevice(dir, "0:0:0:0", 0, "sda");
    AddScsiDevice(dir, "3:0:1:0", 4, "sr2");
    // The device is there with a recorder's type but has no node under dev. That must come out as
    // kNoNode, apart from kNoDevice, which stands for an address with no usable device behind it.
    AddScsiDevice(dir, "4:0:0:0", 5, "sr3", false, /*makeNode=*/false);
    MakeDirs(dir / "sys/bus/scsi/devices/5:0:0:0");  // no type file
    const std::string sys = dir / "sys";
    const std::string dev = dir / "dev";
    // The last row gives the address in the form of the sysfs name, with colons. It is refused as
    // kBadAddress even though a directory of exactly that name exists.
    struct Case {
        const char* address;
        DriveNodeResult result;
        const char* node;
    } cases[] = {
        {"1,2,0", DriveNodeResult::kFound, "sr0"},          {"2,0,0", DriveNodeResult::kFound, "sr1"},
        {"3,1,0", DriveNodeResult::kFound, "sr2"},          {"0,0,0", DriveNodeResult::kNotARecorder, nullptr},
        {"4,0,0", DriveNodeResult::kNoNode, nullptr},       {"5,0,0", DriveNodeResult::kNoDevice, nullptr},
        {"1,2,1", DriveNodeResult::kNoDevice, nullptr},     {"9,9,9", DriveNodeResult::kNoDevice, nullptr},
        {"1:0:2:0", DriveNodeResult::kBadAddress, nullptr},
    };
    for (const Case& c : cases) {
        char node[512] = {};
        // Both roots are parameters, which is what lets the test search its own tree and not the
        // devices of the machine it runs on.
        EXPECT_EQ(FindDriveNode(c.address, sys.c_str(), dev.c_str(), node, sizeof node), c.result) << c.address;
        // Rows without a node name check the result code alone; what a failed search leaves in the
        // buffer is not part of the contract here.
        if (c.node) {
            EXPECT_EQ(std::string(node), dev + "/" + c.node) << c.address;
        }
    }
}

TEST(BridgesDriveNode, ANodeThatDoesNotFitTheBufferIsNotFound)
{
    TempDir dir;
    AddScsiDevice(dir, "1:0:2:0", 5, "sr0");
    // Eight bytes cannot hold the result: "/dev/sr0" alone takes eight characters plus the
    // terminating zero, and the temporary directory comes before it. The search must then report
    // failure and not hand back a path cut short.
    char node[8] = {};
    EXPECT_EQ(FindDriveNode("1,2,0", (dir / "sys").c_str(), (dir / "dev").c_str(), node, sizeof node),
              DriveNodeResult::kNoNode);
}

// Progress is the percentage in parentheses, in tenths so that no floating point is needed: "(
// 0.3%)" gives 3 and "(100.0%)" gives 1000. The RBU and UBU percentages later in the line must not
// be picked up, and "12/34 (x%)" has the right shape but no number.
TEST(BridgesToolLines, ReadsGrowisofsProgress)
{
    struct Case {
        const char* line;
        bool ok;
        int tenths;
    } cases[] = {
        {"   15302656/4700372992 ( 0.3%) @3.3x, remaining 25:34 RBU 100.0% UBU   2.4%", true, 3},
        {" 4700372992/4700372992 (100.0%) @4.0x, remaining 0:00 RBU  12.0% UBU  99.0%", true, 1000},
        {"  104857600/4700372992 ( 2.2%) @0x, remaining ??:?? RBU 100.0% UBU   2.4%", true, 22},
        {"builtin_dd: 2295104*2KB out @ average 3.9x1352KBps", false, 0},
        {"/dev/sr0: \"Current Write Speed\" is 4.1x1352KBps.", false, 0},
        {"12/34 (x%)", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects -1, so a reader that returns true without storing a value fails the
        // comparison below.
        int tenths = -1;
        EXPECT_EQ(ReadGrowisofsProgress(c.line, &tenths), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(tenths, c.tenths) << c.line;
        }
    }
    // The same line is refused as progress in the table above: it marks the end of the data, not a
    // step towards it. The second line also contains builtin_dd, so finding that word somewhere in
    // a line is not enough.
    EXPECT_TRUE(IsGrowisofsDataDone("builtin_dd: 2295104*2KB out @ average 3.9x1352KBps"));
    EXPECT_FALSE(IsGrowisofsDataDone("Executing 'builtin_dd if=/dev/fd/0 of=/dev/sr0 obs=32k seek=0'"));
}

// Blanking and formatting share one reader, which gives whole percents and drops the fraction:
// 42.7 becomes 42, not 43.
TEST(BridgesToolLines, ReadsFormatProgressAndComplaints)
{
    int percent = -1;
    EXPECT_TRUE(ReadFormatProgress("* blanking 42.7%", &percent));
    EXPECT_EQ(percent, 42);
    EXPECT_TRUE(ReadFormatProgress("* formatting 100.0%", &percent));
    EXPECT_EQ(percent, 100);
    // This line starts with the same "* " and holds a number, but it is no percentage, so it must
    // not move the progress.
    EXPECT_FALSE(ReadFormatProgress("* 4.7GB DVD+RW media detected.", &percent));
    // Complaints are told by the face at the start of the line, and both forms count, ":-(" and
    // ":-[".
    EXPECT_TRUE(IsToolComplaint(":-( no media mounted, exiting..."));
    EXPECT_TRUE(IsToolComplaint(":-[ WRITE@LBA=0h failed with SK=3h/ASC=0Ch/ACQ=00h]: Input/output error"));
    EXPECT_FALSE(IsToolComplaint("* blanking 1.0%"));
}

TEST(BridgesToolLines, ReadsWhatCdrskinSaysOfTheMedium)
{
    // Each row is a run of output lines and what they add up to. The last row holds near misses:
    // "media class" is not "media type", so it does not make the medium a DVD, and a status that
    // is not a number leaves both the status and its text unset.
    struct Case {
        std::vector<const char*> lines;
        int status;
        bool dvd;
        const char* text;  // what the status line says
    } cases[] = {
        {{"cdrskin: status 1 burn_disc_blank \"The drive holds a blank disc\"", "Mounted media type:       DVD+RW"},
         kCdrskinBlank,
         true,
         "The drive holds a blank disc"},
        {{"cdrskin: status 4 burn_disc_full \"There is a disc with data on it in the drive\"",
          "Mounted media type:       DVD-R sequential recording", "disk status:              complete"},
         kCdrskinFull,
         true,
         "There is a disc with data on it in the drive"},
        {{"cdrskin: status 1 burn_disc_blank \"The drive holds a blank disc\"", "Mounted media type:       CD-R"},
         kCdrskinBlank,
         false,
         "The drive holds a blank disc"},
        {{"cdrskin: status 2 BURN_DISC_EMPTY \"There is no disc at all in the drive\""},
         kCdrskinNoDisc,
         false,
         "There is no disc at all in the drive"},
        // Without quotes the words after the number are what it says.
        {{"cdrskin: status 3 burn_disc_appendable"}, kCdrskinAppendable, false, "burn_disc_appendable"},
        // Without the status line the disk status tells.
        {{"Mounted media type:       DVD+R", "disk status:              empty"}, kCdrskinBlank, true, ""},
        {{"disk status:              incomplete/appendable"}, kCdrskinAppendable, false, ""},
        {{"Mounted media class:      DVD", "cdrskin: status x"}, kCdrskinUnknown, false, ""},
    };
    for (const Case& c : cases) {
        // The lines add to one record, so each row needs a fresh one. Otherwise the DVD flag or
        // the status text of an earlier row would show up in rows that expect false or "".
        CdrskinMedia media;
        for (const char* line : c.lines)
            ReadCdrskinLine(line, &media);
        // The status is worked out after the last line, because it may come from either of two
        // lines: the numbered status line or the disk status.
        EXPECT_EQ(CdrskinStatus(media), c.status) << c.lines[0];
        EXPECT_EQ(media.isDvd, c.dvd) << c.lines[0];
        EXPECT_STREQ(media.statusText, c.text) << c.lines[0];
    }
}

TEST(BridgesToolLines, ReadsCdrskinProgress)
{
    // A line with "0 of 0 MB" is accepted, so whoever computes a share from these numbers must
    // expect a total of zero. The word "written" is part of the pattern: the same counts followed
    // by "read" are refused.
    struct Case {
        const char* line;
        bool ok;
        unsigned done;
        unsigned total;
    } cases[] = {
        {"Track 01:   12 of  700 MB written (fifo 100%) [buf  99%]   4.0x.", true, 12, 700},
        {"Track 01:    0 of    0 MB written", true, 0, 0},
        {"Track 01: Total bytes read/written: 1433600/1433600 (700 sectors).", false, 0, 0},
        {"Track 01:   12 of  700 MB read", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at 99, a value no row expects, so the row with two zeros proves that zeros
        // are really stored.
        unsigned done = 99, total = 99;
        EXPECT_EQ(ReadCdrskinProgress(c.line, &done, &total), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(done, c.done) << c.line;
            EXPECT_EQ(total, c.total) << c.line;
        }
    }
}

// The parts of a dvd+rw-mediainfo report that decide; the real report has more lines.
std::string Report(const char* mounted, const char* status, unsigned long long freeBlocks, unsigned long long trackSize,
                   unsigned long long capacity)
{
    // The drive's own name contains "DVD-RW" on purpose: the type must come from the Mounted Media
    // line, not from the INQUIRY line. Sizes are given in blocks of 2048 bytes, and the capacity
    // line adds the product, for example 2295104*2048=4700372992.
    return std::string("INQUIRY:                [FAKEVEND][DVD-RW FAKE1234 ][1.00]\n") +
        "GET [CURRENT] CONFIGURATION:\n Mounted Media:         " + mounted + "\n" +
        "READ DISC INFORMATION:\n Disc status:           " + status + "\n" +
        "READ TRACK INFORMATION[#1]:\n Free Blocks:           " + std::to_string(freeBlocks) +
        "*2KB\n Track Size:            " + std::to_string(trackSize) + "*2KB\n" +
        "READ CAPACITY:          " + std::to_string(capacity) + "*2048=" + std::to_string(capacity * 2048) + "\n";
}

// An image has to start at the first block, so free space on a medium that already holds data does
// not help: the appendable DVD+R reports 2000000 free blocks, yet the verdict gives 0. DVD+RW and
// DVD-RW in restricted overwrite report 0 free blocks, and there the verdict gives the full size.
TEST(BridgesMedia, JudgesWhetherAnImageCanBeWrittenFromTheFirstBlock)
{
    struct Case {
        std::string report;
        int problem;
        unsigned long long capacity, size, free;
    } cases[] = {
        {Report("1Bh, DVD+R", "blank", 2295104, 2295104, 0), kMediaWritable, 0, 2295104, 2295104},
        {Report("11h, DVD-R Sequential", "blank", 2298496, 2298496, 0), kMediaWritable, 0, 2298496, 2298496},
        {Report("1Bh, DVD+R", "appendable", 2000000, 2000000, 295104), kMediaHoldsData, 295104, 2000000, 0},
        {Report("11h, DVD-R Sequential", "complete", 0, 2000000, 2000000), kMediaHoldsData, 2000000, 2000000, 0},
        {Report("14h, DVD-RW Sequential", "complete", 0, 100, 100), kMediaHoldsData, 100, 100, 0},
        // Rewritten in place: all of it is free, whatever it holds.
        {Report("1Ah, DVD+RW", "complete", 0, 2295104, 2295104), kMediaWritable, 2295104, 2295104, 2295104},
        {Report("13h, DVD-RW Restricted Overwrite", "complete", 0, 2297888, 2297888), kMediaWritable, 2297888, 2297888,
         2297888},
        {Report("09h, CD-R", "blank", 359847, 359847, 0), kMediaNotRecordable, 0, 359847, 0},
        {Report("10h, DVD-ROM", "complete", 0, 2000000, 2000000), kMediaNotRecordable, 2000000, 2000000, 0},
        {"INQUIRY:                [FAKEVEND][DVD-RW FAKE1234 ][1.00]\n", kMediaNone, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A report without a Mounted Media line leaves this record as it was built, which has to
        // be judged as kMediaNone with all sizes zero.
        MediaInfo info;
        for (const std::string& line : Lines(c.report))
            ReadMediaInfoLine(line.c_str(), &info);
        // Judging waits until the whole report is read, since the verdict combines the medium's
        // type, the disc status and the sizes, which stand in different lines.
        const MediaVerdict verdict = JudgeMedia(info);
        EXPECT_EQ(verdict.problem, c.problem) << c.report;
        // Capacity, size and free space are all counts of blocks, not bytes. They are checked for
        // refused media too: the CD-R still reports its 359847 blocks, but none of them as free.
        EXPECT_EQ(verdict.capacity, c.capacity) << c.report;
        EXPECT_EQ(verdict.mediaSize, c.size) << c.report;
        EXPECT_EQ(verdict.freeSpace, c.free) << c.report;
    }
}

TEST(BridgesMedia, ReadsTheMountedMediaLine)
{
    MediaInfo info;
    ReadMediaInfoLine(" Mounted Media:         2Bh, DVD+R Double Layer", &info);
    EXPECT_TRUE(info.mounted);
    // The number before the "h" is hexadecimal: "2Bh" must give 0x2B, which is 43. The type name
    // is the rest of the line after the comma and the space, including its inner spaces.
    EXPECT_EQ(info.profile, 0x2Bu);
    EXPECT_STREQ(info.typeName, "DVD+R Double Layer");
}

// Runs the parser as a program would, with a program name in front of the arguments. The vector
// argv ends with this call, but the strings it points to belong to the tests' tables, so
// request.address can still be compared afterwards.
bool ParseDvddao(const std::vector<const char*>& args, DvddaoRequest* request, std::string* error)
{
    std::vector<const char*> argv = {"burndeck-dvddao"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Starting from an empty text means that a refusal without a message reaches the caller as an
    // empty error, which the refusal test treats as a failure.
    char text[256] = {};
    const bool ok = ParseDvddaoArgs(static_cast<int>(argv.size()), argv.data(), request, text, sizeof text);
    *error = text;
    return ok;
}

// The mode follows from what is present: "--blank" and "--format" select theirs, a final "-" means
// a track to write, and with none of them the command is a check. Options left out read as 0 or
// false. The track size is a count of blocks, so "200000s" gives 200000, not a number of bytes.
TEST(BridgesDvddaoArgs, AcceptsEveryCommandLineOfTheJobs)
{
    struct Case {
        std::vector<const char*> args;
        DvddaoMode mode;
        unsigned speed;
        bool dummy, eject;
        unsigned buffer;
        std::uint64_t blocks;
    } cases[] = {
        {{"-d", "0,1,0", "-n"}, DvddaoMode::kCheck, 0, false, false, 0, 0},
        {{"-d", "0,1,0", "-n", "-s", "4", "-D"}, DvddaoMode::kCheck, 4, true, false, 0, 0},
        {{"-d", "0,1,0", "-n", "-D", "-v", "1", "--blank", "fast"}, DvddaoMode::kBlank, 0, true, false, 0, 0},
        {{"-d", "0,1,0", "-n", "-v", "1", "--format", "dvd+rw"}, DvddaoMode::kFormat, 0, false, false, 0, 0},
        {{"-d", "0,1,0", "-n", "-s", "4", "-b", "64", "-S", "200000s", "-e", "-"},
         DvddaoMode::kWrite,
         4,
         false,
         true,
         64,
         200000},
        {{"-d", "0,1,0", "-n", "-b", "0", "-S", "123456s", "-"}, DvddaoMode::kWrite, 0, false, false, 0, 123456},
    };
    for (const Case& c : cases) {
        DvddaoRequest request;
        std::string error;
        // A refused command line ends the test here, because the fields of the request compared
        // below would mean nothing.
        ASSERT_TRUE(ParseDvddao(c.args, &request, &error)) << error;
        EXPECT_STREQ(request.address, "0,1,0");
        EXPECT_EQ(request.mode, c.mode);
        EXPECT_EQ(request.speed, c.speed);
        EXPECT_EQ(request.dummy, c.dummy);
        EXPECT_EQ(request.eject, c.eject);
        EXPECT_EQ(request.bufferQuarters, c.buffer);
        EXPECT_EQ(request.trackBlocks, c.blocks);
    }
}

TEST(BridgesDvddaoArgs, RefusesWhatItCannotDoExactly)
{
    // A track and its size belong together: "-" without "-S" is refused, and so is "-S" without
    // "-". A size of zero is no track, and 99999999999 is above 4294967295, the largest 32-bit
    // number. Blanking and writing in one command are refused as well.
    const std::vector<std::vector<const char*>> cases = {
        {"-n"},                 // no address
        {"-d"},                 // address missing
        {"-d", "0,1,0", "-x"},  // unknown option
        {"-d", "0,1,0", "-s", "fast"},
        {"-d", "0,1,0", "-"},           // no size for the track
        {"-d", "0,1,0", "-S", "100s"},  // size without a track
        {"-d", "0,1,0", "-S", "0s", "-"},
        {"-d", "0,1,0", "-S", "100x", "-"},
        {"-d", "0,1,0", "-S", "99999999999s", "-"},  // beyond 32 bits of blocks
        {"-d", "0,1,0", "--blank", "fast", "-S", "10s", "-"},
        {"-d", "0,1,0", "--blank"},
        {"-d", "0,1,0", "--format", "-e"},
    };
    for (const auto& args : cases) {
        DvddaoRequest request;
        std::string error;
        EXPECT_FALSE(ParseDvddao(args, &request, &error)) << args.back();
        // Refusing is not enough; the caller must also be given a text that says why.
        EXPECT_FALSE(error.empty());
    }
}

// The arguments split in two. "dev=", "-s", "-n" and "-checkdrive" are taken out, and the rest
// goes on unchanged and in its order. Some are both understood and passed on: "-dummy" and
// "-eject" set their flags, and "tsize=" sets the byte count, 200000s giving 200000 * 2048 =
// 409600000.
TEST(BridgesCdrecordArgs, SortsTheCommandLinesAndKeepsTheRest)
{
    struct Case {
        std::vector<const char*> args;
        bool ok;
        // The refused rows carry kOther merely as a filler: the loop goes on to the next row
        // before it compares the mode.
        CdrecordMode mode;
        std::vector<std::string> passed;
        std::uint64_t bytes;
        // A simulation must be known as one: nothing is written, so nothing may be read back.
        bool dummy = false, eject = false;
    } cases[] = {
        {{"dev=0,1,0", "driveropts=burnfree", "-s", "-n", "speed=4", "-dummy", "-checkdrive"},
         true,
         CdrecordMode::kCheck,
         {"driveropts=burnfree", "speed=4", "-dummy"},
         0,
         true},
        {{"dev=0,1,0", "driveropts=burnfree", "-s", "-n", "-format"},
         true,
         CdrecordMode::kPrepare,
         {"driveropts=burnfree", "-format"},
         0},
        {{"dev=0,1,0", "driveropts=burnfree", "-s", "-n", "blank=fast"},
         true,
         CdrecordMode::kPrepare,
         {"driveropts=burnfree", "blank=fast"},
         0},
        {{"dev=0,1,0", "driveropts=burnfree", "-s", "-n", "fs=16m", "tsize=200000s", "-dao", "-eject", "-"},
         true,
         CdrecordMode::kWrite,
         {"driveropts=burnfree", "fs=16m", "tsize=200000s", "-dao", "-eject", "-"},
         200000ull * 2048,
         false,
         true},
        {{"dev=0,1,0", "driveropts=burnfree", "-s", "-n", "speed=2", "-dummy", "fs=16m", "tsize=16s", "-dao", "-"},
         true,
         CdrecordMode::kWrite,
         {"driveropts=burnfree", "speed=2", "-dummy", "fs=16m", "tsize=16s", "-dao", "-"},
         16ull * 2048,
         true},
        {{"driveropts=burnfree", "-checkdrive"}, false, CdrecordMode::kOther, {}, 0},
        {{"dev=0,1,0", "-dao", "-"}, false, CdrecordMode::kOther, {}, 0},
        {{"dev=0,1,0", "tsize=12q", "-"}, false, CdrecordMode::kOther, {}, 0},
        {{"dev=0,1,0", "-checkdrive", "blank=fast"}, false, CdrecordMode::kOther, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"burndeck-cdrecord"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CdrecordRequest request;
        char error[256] = {};
        const bool ok = ParseCdrecordArgs(static_cast<int>(argv.size()), argv.data(), &request, error, sizeof error);
        // Each row is named in failure messages by its last argument, so rows that both end in "-"
        // have to be told apart by the values printed.
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(ok, c.ok);
        if (!ok) {
            EXPECT_NE(error[0], '\0');
            continue;
        }
        EXPECT_STREQ(request.address, "0,1,0");
        EXPECT_EQ(request.mode, c.mode);
        // The passed arguments are a pointer and a count. Copying them into strings compares their
        // text; comparing the pointers would say nothing about the content.
        EXPECT_EQ(std::vector<std::string>(request.passed, request.passed + request.passedCount), c.passed);
        EXPECT_EQ(request.trackBytes, c.bytes);
        EXPECT_EQ(request.dummy, c.dummy);
        EXPECT_EQ(request.eject, c.eject);
    }
}

TEST(BridgesCdrecordArgs, ReadsSizesWithTheirUnits)
{
    // A plain number is bytes, "s" is blocks of 2048, and k, m and g are powers of 1024: "2k" is
    // 2048 and "16m" is 16777216. There must be digits, and at most one unit after them. The last
    // row times 2^30 is far beyond 64 bits and must be refused, not wrapped to a small size.
    struct Case {
        const char* text;
        bool ok;
        std::uint64_t bytes;
    } cases[] = {{"123456s", true, 123456ull * 2048},
                 {"4096", true, 4096},
                 {"16m", true, 16ull << 20},
                 {"2k", true, 2048},
                 {"1g", true, 1ull << 30},
                 {"s", false, 0},
                 {"10x", false, 0},
                 {"10ss", false, 0},
                 {"99999999999999g", false, 0}};
    for (const Case& c : cases) {
        std::uint64_t bytes = 0;
        EXPECT_EQ(ReadCdrecordSize(c.text, &bytes), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

// Works for Sha256 and Sha256Worker alike, as both offer Update, Finish and Problem. The piece
// must not be zero, or the loop would never advance. An empty message makes no call to Update at
// all, so Finish alone must then give the digest of nothing.
template <typename Hash>
std::string Sha256Hex(Hash& sha, const std::string& message, std::size_t piece)
{
    // The last piece is cut to what is left: a message of 10 bytes in pieces of 7 is fed as 7 and
    // then 3.
    for (std::size_t at = 0; at < message.size(); at += piece)
        sha.Update(message.data() + at, std::min(piece, message.size() - at));
    unsigned char digest[32];
    // An ASSERT cannot be used here, since it returns without a value and this function returns a
    // string.
    EXPECT_TRUE(sha.Finish(digest)) << sha.Problem();
    // 32 bytes make 64 hexadecimal digits, plus one byte for the terminating zero.
    char hex[65];
    Sha256::Hex(digest, hex);
    return hex;
}

// The standard's test messages, fed whole and in pieces that cross the 64-byte blocks, each
// case through one object, which starts afresh after every digest.
TEST(DiscVerify, Sha256GivesTheStandardDigests)
{
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        Sha256 sha;
        ASSERT_TRUE(sha.Ok()) << sha.Problem();
        Sha256Worker worker;
        ASSERT_TRUE(worker.Ok()) << worker.Problem();
        // The first size, 1048576, is larger than the longest message and so feeds each one whole.
        // Pieces of 7 do not divide 64, so the tenth piece runs from byte 63 into the next block.
        // Pieces of 64 end exactly on the block boundaries.
        for (std::size_t piece : {std::size_t{1} << 20, std::size_t{7}, std::size_t{64}}) {
            EXPECT_EQ(Sha256Hex(sha, c.message, piece), c.digest)
                << c.message.size() << " bytes in pieces of " << piece;
            EXPECT_EQ(Sha256Hex(worker, c.message, piece), c.digest)
                << c.message.size() << " bytes in pieces of " << piece << " through the worker";
        }
    }
}

// The worker's digest of a stream longer than all its chunks together, handed over in pieces or
// read straight into its chunks, is the digest of the whole.
TEST(DiscVerify, Sha256WorkerInPiecesGivesTheDigestOfTheWhole)
{
    // Twice the room of all chunks forces the worker to use its chunks again while the stream
    // runs. The odd remainder makes the total odd, so it does not end on a 2048-byte boundary.
    const std::size_t size = Sha256Worker::kChunks * Sha256Worker::kChunkBytes * 2 + 12345;
    // The division rounds down, so one more block is asked for and the surplus cut off; the
    // message then has exactly the wanted size.
    const std::string message = TrackBytes(size / 2048 + 1).substr(0, size);
    Sha256 whole;
    const std::string expected = Sha256Hex(whole, message, message.size());
    Sha256Worker worker;
    // Three ways to meet the chunk boundary: pieces with a size of their own, pieces that are
    // exactly one chunk, and pieces one byte too long, which have to be split over two chunks.
    for (std::size_t piece : {std::size_t{5000}, Sha256Worker::kChunkBytes, Sha256Worker::kChunkBytes + 1}) {
        EXPECT_EQ(Sha256Hex(worker, message, piece), expected) << "pieces of " << piece;
    }
    // Chunks filled in place, some of them only in part.
    for (std::size_t piece : {Sha256Worker::kChunkBytes, std::size_t{2048 * 3}}) {
        for (std::size_t at = 0; at < message.size(); at += piece) {
            const std::size_t length = std::min(piece, message.size() - at);
            // The order is fixed: Next gives the place to fill, the bytes go in, and Queue then
            // hands them over with their length.
            std::memcpy(worker.Next(), message.data() + at, length);
            worker.Queue(length);
        }
        unsigned char digest[32];
        // The same worker already served the loop above, so a right digest also shows that Finish
        // left nothing of the earlier streams behind.
        ASSERT_TRUE(worker.Finish(digest)) << worker.Problem();
        char hex[65];
        Sha256::Hex(digest, hex);
        EXPECT_EQ(hex, expected) << "chunks filled with " << piece;
    }
}

// The standard check value, and a CRC continued over pieces equals the CRC of the whole.
TEST(DiscVerify, Crc32GivesTheCheckValueWholeOrInPieces)
{
    EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(0, "", 0), 0u);
    const std::string data = TrackBytes(3) + "tail";
    const std::uint32_t whole = Crc32(0, data.data(), data.size());
    // The data is 3 * 2048 + 4 = 6148 bytes, if a track block is 2048. A split at 0 makes the head
    // the CRC of nothing, so the second call does all the work; the last split leaves a single
    // byte for it. The sizes 2047 and 2048 lie around a block's end.
    for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{2047}, std::size_t{2048}, data.size() - 1}) {
        const std::uint32_t head = Crc32(0, data.data(), split);
        // The CRC of the head goes in as the starting value, which is how a sum is continued;
        // starting again from 0 would give the CRC of the tail alone.
        EXPECT_EQ(Crc32(head, data.data() + split, data.size() - split), whole) << "split at " << split;
    }
}

// A track recorded as it passed, read back from a plain file that stands for the disc.
TEST(DiscVerify, TheReadBackNamesTheFirstBlockThatDiffersOrCannotBeRead)
{
    // Keeps the latest report of progress, so that the test can see how far the read-back claimed
    // to have come when it ended.
    class Count : public ReadBackProgress {
    public:
        void Read(std::uint64_t bytes, std::uint64_t total) override
        {
            last = bytes;
            whole = total;
        }
        std::uint64_t last = 0;
        std::uint64_t whole = 0;
    };
    std::string track;
    // The track has 80 full blocks and a last one of 100 bytes. Adding i / 2048 makes the blocks
    // differ: 2048 * 7 is a multiple of 256, so without it every block would hold the same bytes,
    // and a block read from the wrong place would go unnoticed.
    for (std::size_t i = 0; i < 80 * 2048 + 100; ++i)
        track += static_cast<char>(i * 7 + i / 2048);
    // Blocks are counted from 0, so the short last block is number 80. Bytes after the track do
    // not count against a match. A disc that ends early names the first block it cannot give in
    // full: with 40 blocks and 3 bytes, that is block 40.
    const struct {
        const char* name;
        std::size_t trackBytes;
        std::string disc;
        VerifyResult result;
        std::uint64_t badBlock;
    } cases[] = {
        {"the same", track.size(), track, VerifyResult::kMatch, 0},
        {"with padding after the track", track.size(), track + std::string(30000, '\0'), VerifyResult::kMatch, 0},
        {"a byte changed in block 70", track.size(), track.substr(0, 70 * 2048 + 5) + "!" + track.substr(70 * 2048 + 6),
         VerifyResult::kMismatch, 70},
        {"a byte changed in the short last block", track.size(), track.substr(0, track.size() - 1) + "!",
         VerifyResult::kMismatch, 80},
        {"a disc that ends inside block 40", track.size(), track.substr(0, 40 * 2048 + 3), VerifyResult::kReadError,
         40},
        {"an empty disc", track.size(), "", VerifyResult::kReadError, 0},
        {"whole blocks only", 2048 * 3, track.substr(0, 2048 * 3), VerifyResult::kMatch, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackRecord sent;
        // 5000 is two blocks and 904 bytes, so the record has to put blocks together from the ends
        // and beginnings of separate calls.
        for (std::size_t at = 0; at < c.trackBytes; at += 5000)
            sent.Feed(track.data() + at, std::min<std::size_t>(5000, c.trackBytes - at));
        // The track must be closed before it is used: the last block may be short, and the record
        // cannot know that it is complete until told.
        sent.Finish();
        // The division rounds up so that a short last block counts: (163940 + 2047) / 2048 is 81,
        // while exactly 6144 bytes give 3.
        EXPECT_EQ(sent.Blocks(), (c.trackBytes + 2047) / 2048);
        const std::string disc = dir / "disc";
        WriteFile(disc, c.disc);
        Count progress;
        const VerifyReport report = ReadBack(disc.c_str(), sent, progress);
        EXPECT_EQ(report.result, c.result);
        if (c.result == VerifyResult::kMatch) {
            EXPECT_EQ(std::memcmp(report.digest, sent.Digest(), 32), 0);
            // Progress counts the bytes of the track, so the row with padding ends at 163940 and
            // not 30000 further on.
            EXPECT_EQ(progress.last, c.trackBytes);
        } else {
            EXPECT_EQ(report.badBlock, c.badBlock);
            // Progress may stay behind the bad block but must not claim to have passed it: for
            // block 70 it is at most 143360 bytes.
            EXPECT_LE(progress.last, c.badBlock * 2048);
        }
        if (c.result == VerifyResult::kReadError) {
            EXPECT_EQ(report.error, 0) << "the medium ended, nothing failed";
        }
    }
    TrackRecord sent;
    sent.Feed(track.data(), 2048);
    sent.Finish();
    Count progress;
    // Here the node itself does not exist. The result is the same kReadError as for a disc that
    // ends early; the error field tells them apart, holding ENOENT here and 0 there.
    const VerifyReport missing = ReadBack((dir / "no-drive").c_str(), sent, progress);
    EXPECT_EQ(missing.result, VerifyResult::kReadError);
    EXPECT_EQ(missing.error, ENOENT);
}

// A loop device over a file stands for the drive. What the system cached of the device when the
// track was written is not what the medium holds now: the read-back must go past that cache.
TEST(DiscVerify, TheReadBackReadsTheMediumNotWhatTheSystemCachedOfIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "attaching a loop device needs root";
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0)
        GTEST_SKIP() << "no /dev/loop-control: " << std::strerror(errno);
    // This names a free device but does not reserve it. Should another process take it first,
    // attaching fails further down and the test is skipped.
    const int number = ioctl(control, LOOP_CTL_GET_FREE);
    close(control);
    if (number < 0)
        GTEST_SKIP() << "no free loop device: " << std::strerror(errno);
    const std::string node = "/dev/loop" + std::to_string(number);

    std::string track;
    // The length is a whole number of blocks because a loop device is counted in sectors of 512
    // bytes and would not show an odd tail. As 2048 * 13 is a multiple of 256, the block number is
    // again what makes the blocks differ.
    for (std::size_t i = 0; i < 64 * 2048; ++i)
        track += static_cast<char>(i * 13 + i / 2048);
    TempDir dir;
    const std::string backing = dir / "medium";
    ASSERT_TRUE(WriteFile(backing, track));
    const int file = open(backing.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(file, 0);
    const int device = open(node.c_str(), O_RDONLY | O_CLOEXEC);
    if (device < 0 || ioctl(device, LOOP_SET_FD, file) != 0) {
        // The error is saved at once, since the close calls below may change errno before the
        // message is made.
        const int error = errno;
        if (device >= 0)
            close(device);
        close(file);
        GTEST_SKIP() << "cannot attach " << node << ": " << std::strerror(error);
    }
    // An ordinary read, which the system may answer from its cache. A failed or short read gives a
    // shorter string, which then does not equal the track.
    auto readDevice = [&] {
        std::string bytes(track.size(), '\0');
        const ssize_t n = pread(device, bytes.data(), bytes.size(), 0);
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return bytes;
    };
    // The first read fills the device's cache; then the medium changes under it in block 10.
    const std::string cached = readDevice();
    const char changed = '!';
    // The byte is changed through the backing file and not through the device, so the device's
    // cache does not learn of it. It lies at 10 * 2048 + 7 = 20487, inside block 10, and fsync
    // brings it to the file's storage before the read-back.
    const bool written = pwrite(file, &changed, 1, 10 * 2048 + 7) == 1 && fsync(file) == 0;
    // Still seeing the old bytes proves that the cache is stale, which is the condition this test
    // depends on. The device stays open from the first read on, because Linux drops a block
    // device's cache at its last close.
    const bool stale = readDevice() == track;

    TrackRecord sent;
    // The record is made from the original bytes, so a read-back served from the stale cache would
    // match it and report success.
    sent.Feed(track.data(), track.size());
    sent.Finish();
    class Quiet : public ReadBackProgress {
    public:
        void Read(std::uint64_t, std::uint64_t) override {}
    } progress;
    const VerifyReport report = ReadBack(node.c_str(), sent, progress);
    // Detaching comes before the first assertion, because a failed ASSERT leaves the test at once
    // and the loop device would stay attached.
    ioctl(device, LOOP_CLR_FD, 0);
    close(device);
    close(file);

    ASSERT_EQ(cached, track);
    ASSERT_TRUE(written);
    // Without a stale cache a mismatch would prove nothing about going past it, so the test is
    // skipped and not counted as passed.
    if (!stale)
        GTEST_SKIP() << "this system does not cache " << node << ", so there is nothing to go past";
    EXPECT_EQ(report.result, VerifyResult::kMismatch);
    EXPECT_EQ(report.badBlock, 10u);
}

}  // namespace
