/*
 * Tests a small file layer whose seek takes a 64-bit offset as two 32-bit halves. SeekTo and
 * Position hide that split for the first test, which works past 4 GiB in a sparse file. The second
 * test takes the large-file calls away and watches seeks fall back to the small one, and the third
 * covers open flags and sharing. The choice of calls is state shared by the whole process, so a
 * test that changes it has to restore it.
 */
#include "repair/file_access.h"

#include "stream_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

namespace {

using namespace vobmend;

// 2^32 is the first offset that needs the high half: low is 0 and high is 1.
constexpr std::int64_t kFourGiB = std::int64_t{1} << 32;

// Seeks to a 64-bit offset through the low/high interface; returns the position reached.
std::int64_t SeekTo(int handle, std::int64_t offset)
{
    // For 4 GiB + 2048 this gives high 1 and low 2048. FileSeek also writes the high half of the
    // new position back through the pointer.
    std::int32_t high = static_cast<std::int32_t>(offset >> 32);
    std::int32_t low =
        FileSeek(handle, static_cast<std::int32_t>(static_cast<std::uint32_t>(offset)), kSeekStart, &high);
    // The low half goes through an unsigned type, since a value from 2^31 up is negative as an
    // int32 and its sign bits would overwrite the high half. A failure that sets both halves to -1
    // comes out as -1.
    return (std::int64_t{high} << 32) | static_cast<std::uint32_t>(low);
}

// Moving by 0 from the current place reports the position without changing it.
std::int64_t Position(int handle)
{
    std::int32_t high = 0;
    std::int32_t low = FileSeek(handle, 0, kSeekCurrent, &high);
    return (std::int64_t{high} << 32) | static_cast<std::uint32_t>(low);
}

TEST(FileAccess, SeeksReadsAndWritesBeyondFourGiBInASparseFile)
{
    repairtest::TempDir dir;
    std::string path = dir.Path("sparse.vob");
    int handle = FileOpen(path.c_str(), kOpenReadWrite | kOpenCreate | kOpenTruncate, kShareDenyWrite);
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(LargeFileApiPresent());

    const std::int64_t target = kFourGiB + 2048;
    // Nothing has been written yet; seeking past the end and writing there leaves a hole, so the
    // file needs little disk space despite its size.
    ASSERT_EQ(SeekTo(handle, target), target);
    repairtest::Pack pack = repairtest::Ps2Pack(77);
    ASSERT_EQ(FileWrite(handle, pack.data(), pack.size()), 2048);
    EXPECT_EQ(Position(handle), target + 2048);

    // A relative seek without the high place is sign-extended: -4096 moves back, also here.
    std::int32_t low = FileSeek(handle, -4096, kSeekCurrent, nullptr);
    // The position was 4 GiB + 4096, so going back 4096 lands exactly on 4 GiB, whose low half is
    // 0. The 0 is therefore a valid position, not the start of the file.
    EXPECT_EQ(low, 0) << "low half of 4 GiB";
    EXPECT_EQ(Position(handle), kFourGiB);

    ASSERT_EQ(SeekTo(handle, target), target);
    repairtest::Pack back{};
    EXPECT_EQ(FileRead(handle, back.data(), back.size()), 2048);
    EXPECT_EQ(back, pack);
    // The read before it ended at the last byte, so end of file shows as 0 and not as the error
    // value -1.
    EXPECT_EQ(FileRead(handle, back.data(), back.size()), 0) << "end of the file";
    EXPECT_EQ(FileClose(handle), 0);

    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The size counts the hole: the target offset plus the one pack written.
    EXPECT_EQ(info.st_size, target + 2048);
}

TEST(FileAccess, WithoutLargeFileEntryPointsSeeksUseTheSmallCall)
{
    repairtest::TempDir dir;
    std::string path = dir.Write("small.vob", repairtest::Join({repairtest::Ps2Pack(0), repairtest::AudioPack(1)}));
    // Whatever fails below, the tests after this one get the large-file calls back.
    struct RestoreLargeFileApi {
        ~RestoreLargeFileApi() { LoadLargeFileApiFrom("libc.so.6"); }
    } restore;
    // A module that cannot be loaded leaves the large-file calls absent.
    LoadLargeFileApiFrom("libburndeck-no-such-module.so");
    int handle = FileOpen(path.c_str(), kOpenReadOnly, kShareDenyNone);
    ASSERT_GE(handle, 0);
    EXPECT_FALSE(LargeFileApiPresent());

    // A leftover value that the small call must not use as part of the offset; it is overwritten
    // with 0 on success.
    std::int32_t high = 5;
    EXPECT_EQ(FileSeek(handle, 2048, kSeekStart, &high), 2048);
    EXPECT_EQ(high, 0);
    high = 1;  // ignored: the small call moves by the low part alone
    // 2048 + 100 = 2148; a high half of 1 taken into account would have added 4 GiB.
    EXPECT_EQ(FileSeek(handle, 100, kSeekCurrent, &high), 2148);
    EXPECT_EQ(high, 0);
    // A position before the start fails, and both halves become -1, so a caller can tell it from a
    // low half that merely looks like -1.
    EXPECT_EQ(FileSeek(handle, -10, kSeekStart, &high), -1);
    EXPECT_EQ(high, -1);
    FileClose(handle);

    LoadLargeFileApiFrom("libc.so.6");
    handle = FileOpen(path.c_str(), kOpenReadOnly, kShareDenyNone);
    EXPECT_TRUE(LargeFileApiPresent());
    FileClose(handle);
}

TEST(FileAccess, OpenModesAndSharing)
{
    repairtest::TempDir dir;
    std::string path = dir.Path("f.vob");
    EXPECT_EQ(FileOpen(path.c_str(), kOpenReadOnly | kOpenCreate, kShareDenyNone), -1)
        << "read-only access never creates";
    EXPECT_EQ(FileOpen(path.c_str(), kOpenWriteOnly, kShareDenyNone), -1) << "no create flag";
    // 3 is none of the three access modes, so the call fails even with the create flag, and the
    // stat below proves that no file appeared.
    EXPECT_EQ(FileOpen(path.c_str(), 3 | kOpenCreate, kShareDenyNone), -1);
    struct stat info {};
    EXPECT_NE(stat(path.c_str(), &info), 0) << "invalid access opened nothing";

    int writer = FileOpen(path.c_str(), kOpenWriteOnly | kOpenCreate | kOpenBinary, kShareDenyNone);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(FileWrite(writer, "abcdef", 6), 6);
    FileClose(writer);

    int owner = FileOpen(path.c_str(), kOpenReadWrite, kShareDenyWrite);
    ASSERT_GE(owner, 0);
    // The refusal applies even between two handles of the same process.
    EXPECT_EQ(FileOpen(path.c_str(), kOpenReadWrite, kShareDenyWrite), -1) << "denied while the owner holds it";
    int reader = FileOpen(path.c_str(), kOpenReadOnly, kShareDenyNone);
    EXPECT_GE(reader, 0) << "deny-none openers are not affected";
    FileClose(reader);
    FileClose(owner);

    // Truncation works without the create flag on an existing file; the six bytes written earlier
    // are dropped.
    int truncating = FileOpen(path.c_str(), kOpenWriteOnly | kOpenTruncate, kShareDenyNone);
    ASSERT_GE(truncating, 0);
    FileClose(truncating);
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(FileClose(-1), -1);
}

}  // namespace
