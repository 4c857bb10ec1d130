/*
 * Checks the disk helpers against real folders and the real file system, with no fakes in between.
 * The space tests take statvfs as the reference and turn its block counts into MiB with
 * UnitsToMiB, so they rest on the conversion that the first test covers. The file tests build a
 * fresh TempDir and then ask FileExists, SequenceSizes or DirectoryTreeSize about it. Outputs that
 * must stay unwritten hold a marker beforehand, so a stray store shows up.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devices/disk_helpers.h"
#include "devices/disk_units.h"
#include "testsupport/temp_dir.h"

namespace {

using testsupport::MakeDirs;
using testsupport::MakeLink;
using testsupport::MakeSizedFile;
using testsupport::TempDir;

constexpr long long kMiB = 1048576;

TEST(DevicesDiskSpace, UnitsBecomeWholeMiB)
{
    // Bytes are divided by 1,048,576 and the rest is dropped: 4096 x 255 is 1,044,480 bytes and
    // gives 0. Results too large for 32 bits stick at 0xFFFFFFFF. The row with 2^40 - 256 units is
    // exactly 2^32 - 1 MiB, the largest value that fits unclamped. In the last row the byte count
    // itself exceeds 64 bits, so a plain 64-bit product would wrap.
    const struct {
        std::uint64_t unitSize;
        std::uint64_t units;
        std::uint32_t mib;
    } cases[] = {
        {2048, 1000, 1},  // 2,048,000 bytes
        {4096, 256, 1},
        {4096, 255, 0},
        {512, 2048 * 1024, 1024},
        {1u << 20, 7, 7},
        {3u << 20, 5, 15},  // units larger than a MiB and no power of two
        {1536, 4096, 6},
        {4096, 1ull << 40, 0xFFFFFFFFu},  // 4 PiB does not fit 32 bits of MiB
        {4096, (1ull << 40) - 256, 0xFFFFFFFFu},
        {4096, 0, 0},
        {0xFFFFFFFFFFFull, 0xFFFFFFFFFFFull, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unitSize << " x " << c.units);
        std::uint32_t mib = 12345;
        ASSERT_TRUE(UnitsToMiB(c.unitSize, c.units, &mib));
        EXPECT_EQ(mib, c.mib);
    }
    std::uint32_t untouched = 12345;
    EXPECT_FALSE(UnitsToMiB(0, 1000, &untouched));
    EXPECT_EQ(untouched, 12345u);
}

TEST(DevicesDiskSpace, PathsThatDoNotExistYetBelongToTheirParent)
{
    TempDir tree;
    struct statvfs info;
    ASSERT_EQ(statvfs(tree.Path().c_str(), &info), 0);
    std::uint32_t expectedTotal = 0;
    // f_blocks counts units of f_frsize, not of f_bsize, so f_frsize is the factor.
    ASSERT_TRUE(UnitsToMiB(info.f_frsize, info.f_blocks, &expectedTotal));
    ASSERT_TRUE(MakeSizedFile(tree / "file", 10));
    // In order: the folder itself, a path missing several levels, a missing folder with a trailing
    // slash, a plain file, and a path below a plain file.
    const std::string paths[] = {tree.Path(), tree / "new/deeper/still", tree / "new/", tree / "file",
                                 tree / "file/below"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::uint32_t freeMiB = 0xDEAD;
        std::uint32_t totalMiB = 0xDEAD;
        ASSERT_EQ(QueryFreeSpace(path.c_str(), &freeMiB, &totalMiB), 1);
        // The total is compared exactly, but free space may change between two calls while other
        // programs write, so it is only bounded by the total.
        EXPECT_EQ(totalMiB, expectedTotal);
        EXPECT_LE(freeMiB, totalMiB);
    }
    std::uint32_t freeMiB = 0;
    EXPECT_EQ(QueryFreeSpace(tree.Path().c_str(), &freeMiB), 1);  // total is optional
}

TEST(DevicesDiskSpace, EmptyAndRelativePathsUseTheCurrentDirectory)
{
    struct statvfs info;
    ASSERT_EQ(statvfs(".", &info), 0);
    std::uint32_t expectedTotal = 0;
    ASSERT_TRUE(UnitsToMiB(info.f_frsize, info.f_blocks, &expectedTotal));
    // No part of the missing relative path exists, so it ends at the current directory just as
    // null and the empty string do.
    const char* paths[] = {nullptr, "", "no-such-folder/inside", "."};
    for (const char* path : paths) {
        SCOPED_TRACE(path ? path : "(null)");
        std::uint32_t freeMiB = 0;
        std::uint32_t totalMiB = 0;
        ASSERT_EQ(QueryFreeSpace(path, &freeMiB, &totalMiB), 1);
        EXPECT_EQ(totalMiB, expectedTotal);
    }
}

TEST(DevicesDiskSpace, FailureLeavesThePlacesUntouched)
{
    // A single name of 5000 characters exceeds the length limit, so the lookup fails for another
    // reason than a missing entry and does not fall back to the parent folder.
    const std::string tooLong = "/" + std::string(5000, 'a');
    std::uint32_t freeMiB = 0xDEAD;
    std::uint32_t totalMiB = 0xBEEF;
    EXPECT_EQ(QueryFreeSpace(tooLong.c_str(), &freeMiB, &totalMiB), 0);
    EXPECT_EQ(freeMiB, 0xDEADu);
    EXPECT_EQ(totalMiB, 0xBEEFu);
}

TEST(DevicesDiskFiles, FileExistsMatchesNormalFilesOnly)
{
    TempDir tree;
    ASSERT_TRUE(MakeSizedFile(tree / "VIDEO_TS/VIDEO_TS.IFO", 100));
    ASSERT_TRUE(MakeSizedFile(tree / "VIDEO_TS/.hidden.BUP", 1));
    ASSERT_TRUE(MakeDirs(tree / "VIDEO_TS/FOLDER.VOB"));
    ASSERT_TRUE(MakeSizedFile(tree / "Movie [HD]_1.VOB", 1));
    ASSERT_TRUE(MakeSizedFile(tree / "only/.dotfile", 1));
    ASSERT_TRUE(MakeLink(tree / "link.IFO", tree / "VIDEO_TS/VIDEO_TS.IFO"));
    ASSERT_TRUE(MakeLink(tree / "dangling.IFO", tree / "nothing"));
    // The wildcards * and ? work in the last part of the path, while square brackets are literal:
    // read as a character class, [HD] would stand for one letter and miss the file. V*_*S.IFO
    // matches with IDEO and T in place of the stars. *.VOB finds nothing because FOLDER.VOB is a
    // folder, and a dot file is not found even by its exact name. A link counts by what it points
    // to.
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {tree / "VIDEO_TS/VIDEO_TS.IFO", true},
        {tree / "VIDEO_TS/VIDEO_TS.BUP", false},
        {tree / "VIDEO_TS", false},
        {tree / "VIDEO_TS/", false},
        {tree / "VIDEO_TS/FOLDER.VOB", false},
        {tree / "VIDEO_TS/.hidden.BUP", false},
        {tree / "VIDEO_TS/*.IFO", true},
        {tree / "VIDEO_TS/VIDEO_TS.?FO", true},
        {tree / "VIDEO_TS/VIDEO_TS.??FO", false},
        {tree / "VIDEO_TS/*", true},
        {tree / "VIDEO_TS/*.VOB", false},
        {tree / "VIDEO_TS/*.BUP", false},
        {tree / "VIDEO_TS/V*_*S.IFO", true},
        {tree / "VIDEO_TS/V*X*", false},
        {tree / "Movie [HD]_1.VOB", true},
        {tree / "Movie [HD]_?.VOB", true},
        {tree / "Movie [H]_?.VOB", false},
        {tree / "only/*", false},
        {tree / "link.IFO", true},
        {tree / "dangling.IFO", false},
        {tree / "missing/*", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileExists(c.path.c_str()), c.exists);
    }
    EXPECT_FALSE(FileExists(nullptr));
}

TEST(DevicesDiskFiles, SequenceSizesFollowTheNumberedMembers)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, long long>> files;
        std::string first;
        int maxCount;
        std::vector<std::uint64_t> sizes;
    };
    const long long kBig = 5 * 1024 * kMiB;  // beyond 32 bits
    // The number keeps its width: Movie_9.mpg has one digit, so Movie_10.mpg is not its successor.
    // A name without a number is a sequence of one. Creating VTS_01_2.VOB/x turns the second
    // member into a folder, which ends that sequence.
    const Case cases[] = {
        {"gap ends the sequence",
         {{"VTS_01_1.VOB", 1000}, {"VTS_01_2.VOB", 2000}, {"VTS_01_4.VOB", 4000}},
         "VTS_01_1.VOB",
         100,
         {1000, 2000}},
        {"maximum count", {{"VTS_01_1.VOB", 1}, {"VTS_01_2.VOB", 2}, {"VTS_01_3.VOB", 3}}, "VTS_01_1.VOB", 2, {1, 2}},
        {"starts in the middle",
         {{"VTS_01_1.VOB", 1}, {"VTS_01_2.VOB", 2}, {"VTS_01_3.VOB", 3}},
         "VTS_01_2.VOB",
         100,
         {2, 3}},
        {"sizes beyond 32 bits",
         {{"TRACK01.MPG", kBig}, {"TRACK02.MPG", kBig + 1}},
         "TRACK01.MPG",
         100,
         {static_cast<std::uint64_t>(kBig), static_cast<std::uint64_t>(kBig + 1)}},
        {"ends at the field width", {{"Movie_9.mpg", 9}, {"Movie_10.mpg", 10}}, "Movie_9.mpg", 100, {9}},
        {"no sequence", {{"MOVIE.VOB", 77}}, "MOVIE.VOB", 100, {77}},
        {"missing first file", {{"VTS_01_2.VOB", 2}}, "VTS_01_1.VOB", 100, {}},
        {"folder is no member", {{"VTS_01_1.VOB", 1}, {"VTS_01_2.VOB/x", 1}}, "VTS_01_1.VOB", 100, {1}},
        {"maximum zero", {{"VTS_01_1.VOB", 1}}, "VTS_01_1.VOB", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tree;
        for (const auto& [name, size] : c.files)
            ASSERT_TRUE(MakeSizedFile(tree / name, size));
        std::vector<std::uint64_t> sizes(c.maxCount + 1, 0xAAAA);
        const int count = SequenceSizes((tree / c.first).c_str(), c.maxCount, sizes.data());
        // A mismatch must stop the test here, because count is the offset that bounds the range
        // built next.
        ASSERT_EQ(count, static_cast<int>(c.sizes.size()));
        EXPECT_EQ(std::vector<std::uint64_t>(sizes.begin(), sizes.begin() + count), c.sizes);
        EXPECT_EQ(sizes[c.maxCount], 0xAAAAu);  // nothing stored beyond the maximum
    }
}

TEST(DevicesDiskFiles, TreeSizeRoundsEachLevelOnItsOwn)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, long long>> files;
        std::vector<std::pair<std::string, std::string>> links;
        std::uint32_t mib;
    };
    const long long kTenth = kMiB / 10;
    // Each folder sums its own files in bytes, rounds to the nearest MiB with halves going up,
    // then adds the rounded results of its subfolders. 1.4 MiB beside a subfolder of 0.4 gives 1 +
    // 0 = 1, where a single sum of 1.8 would give 2. In the nested row 3.5 becomes 4 and 0.5
    // becomes 1, so the result is 5 and not 4.
    const Case cases[] = {
        {"subfolder rounds to 0 first", {{"a.vob", 14 * kTenth}, {"sub/b.vob", 4 * kTenth}}, {}, 1},
        {"remainders add up on one level", {{"a", 7 * kTenth}, {"b", 7 * kTenth}, {"c", 7 * kTenth}}, {}, 2},
        {"half a MiB rounds up", {{"a", kMiB / 2}}, {}, 1},
        {"just under half rounds down", {{"a", kMiB / 2 - 1}}, {}, 0},
        {"nested levels", {{"x/y/z/a", 3 * kMiB + kMiB / 2}, {"x/b", kMiB / 2}}, {}, 5},
        {"empty folder", {{"sub/.keep", 3 * kMiB}}, {}, 0},
        {"hidden entries are not counted", {{".big", 9 * kMiB}, {".dir/a", 9 * kMiB}, {"a", kMiB}}, {}, 1},
        {"beyond 32 bits of bytes", {{"a", 5 * 1024 * kMiB}, {"b/c", 3 * 1024 * kMiB}}, {}, 8192},
        {"links are neither followed nor counted",
         {{"real/a", 2 * kMiB}, {"outside/huge", 50 * kMiB}},
         {{"real/file-link", "../outside/huge"}, {"real/dir-link", "../outside"}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tree;
        ASSERT_TRUE(MakeDirs(tree / "top"));
        for (const auto& [name, size] : c.files)
            ASSERT_TRUE(MakeSizedFile(tree / ("top/" + name), size));
        for (const auto& [name, target] : c.links)
            ASSERT_TRUE(MakeLink(tree / ("top/" + name), target));
        // Rows with links measure top/real, which leaves top/outside beyond the measured tree, so
        // its 50 MiB could enter only through a link.
        const bool measuresReal = !c.links.empty();
        EXPECT_EQ(DirectoryTreeSize((tree / (measuresReal ? "top/real" : "top")).c_str()), c.mib);
    }
}

TEST(DevicesDiskFiles, TreeSizeOfWhatIsNoFolderIsZero)
{
    TempDir tree;
    ASSERT_TRUE(MakeSizedFile(tree / "dir/a", 3 * kMiB));
    ASSERT_TRUE(MakeSizedFile(tree / "file", 3 * kMiB));
    ASSERT_TRUE(MakeLink(tree / "link", tree / "dir"));
    // The folder itself gives 3, so the 0 for the link shows that a link is not followed even as
    // the starting point.
    EXPECT_EQ(DirectoryTreeSize((tree / "dir").c_str()), 3u);
    EXPECT_EQ(DirectoryTreeSize((tree / "link").c_str()), 0u);
    EXPECT_EQ(DirectoryTreeSize((tree / "file").c_str()), 0u);
    EXPECT_EQ(DirectoryTreeSize((tree / "missing").c_str()), 0u);
    EXPECT_EQ(DirectoryTreeSize(""), 0u);
    EXPECT_EQ(DirectoryTreeSize(nullptr), 0u);
}

}  // namespace
