/*
 * Runs RepairStream on small synthetic titles and compares its outcome, its exact message text and
 * the packs it leaves behind. Most tests write packs into a temporary folder, call Repair, and
 * look at the output file in filter mode or at the rewritten input in place. SCR values are chosen
 * so that an interpolated time can be told from a copied one. Failures are provoked with folders,
 * locks, permissions, a full device and a file size limit, the last two kinds of process-wide
 * change in a child process. The closing test reruns many titles with different block sizes
 * against reading one pack at a time.
 */
#include "repair/stream_repair.h"

#include "repair/pack_format.h"
#include "stream_builder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace repairtest;
using vobmend::DecodeScr;
using vobmend::RepairOutcome;

// What one run left behind. `output` stays empty when the caller chose the output path, and also
// after an in-place run, which writes into the input files instead.
struct RepairRun {
    RepairOutcome outcome = RepairOutcome::Completed;
    std::string messages;
    Bytes output;
};

// The rewind is needed twice over: the position is at the end after the repair's writes, and a
// stream must be repositioned between writing and reading.
std::string ReadAll(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    // The character is kept in an int so that a 0xFF byte is not mistaken for EOF.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// Runs the repair with its output going to `outputPath` (a file of `dir` when empty).
RepairRun Repair(const TempDir& dir, const std::string& input, bool filter = true, bool removePadding = true,
                 std::size_t blockPacks = vobmend::kDefaultBlockPacks, std::string outputPath = {})
{
    // A path given by the caller is not read back below: reading /dev/full, for instance, delivers
    // zero bytes without end.
    bool ownOutput = outputPath.empty();
    if (ownOutput)
        outputPath = dir.Path("output.bin");
    // Several runs in one folder share output.bin, and O_TRUNC keeps the bytes of an earlier,
    // longer run out of the next result.
    int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::FILE* messages = std::tmpfile();
    RepairRun run;
    run.outcome = vobmend::RepairStream(input.c_str(), filter, removePadding, {output, messages}, blockPacks);
    close(output);
    run.messages = ReadAll(messages);
    std::fclose(messages);
    if (ownOutput)
        run.output = ReadFile(outputPath);
    return run;
}

// Keeps zero bytes, because it is built from a range and not from a C string.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The line expected for each file of a title as the repair moves on to it, so a title of two files
// has two of them.
std::string Processing(const std::string& path) { return "VOBMEND: Processing " + path + "\n"; }

// The closing lines of a run. They are expected after failures as well, with the counts reached by
// then, and also when both are 0.
std::string Counts(unsigned patched, unsigned removed)
{
    return "VOBMEND: " + std::to_string(patched) + " packs patched.\nVOBMEND: " + std::to_string(removed) +
        " padding packs removed.\n";
}

// Pack `index` needs (index + 1) * 2048 bytes, so index 2 needs 6144. If the output is shorter,
// the expectation fails and a zeroed pack is returned, which lets the test go on without reading
// past the end.
Pack PackAt(const Bytes& bytes, std::size_t index)
{
    Pack pack{};
    EXPECT_GE(bytes.size(), (index + 1) * 2048) << "pack " << index;
    if (bytes.size() >= (index + 1) * 2048)
        std::memcpy(pack.data(), bytes.data() + index * 2048, 2048);
    return pack;
}

// Checks the layout by its offsets: the pack header takes 14 bytes, and the system header 6 + 18,
// which leads to 38. The first 0xBF packet has length 0x03D4 = 980, so it ends at 38 + 6 + 980 =
// 1024, where the second one starts. Bytes 44 and 1030 are the first data bytes of the two
// packets.
bool IsBuiltNavPack(const Pack& pack)
{
    return vobmend::HasStartCode(pack.data(), 0xBA) && vobmend::HasStartCode(pack.data() + 14, 0xBB) &&
        vobmend::HasStartCode(pack.data() + 38, 0xBF) && pack[42] == 0x03 && pack[43] == 0xD4 && pack[44] == 0x81 &&
        vobmend::HasStartCode(pack.data() + 1024, 0xBF) && pack[1030] == 0x81;
}

// A small title: a pack before the navigation pack, padding inside, an audio pack at the end.
std::vector<Pack> SmallTitle()
{
    // The navigation pack carries 1500 itself, while the midpoint of its neighbours is 1000, so a
    // rebuilt SCR can be told from one that was merely kept.
    return {AudioPack(0), Ps2Pack(1500), VideoPack(2000), PaddingPack(3000), AudioPack(4000), VideoPack(5000)};
}

TEST(RepairStream, FilterModeStartsAtNavigationAndDropsPadding)
{
    TempDir dir;
    std::vector<Pack> title = SmallTitle();
    std::string path = dir.Write("title.vob", Join(title));

    RepairRun run = Repair(dir, path);
    EXPECT_EQ(run.outcome, RepairOutcome::Completed);
    // One pack patched and one padding pack removed. The audio pack dropped before the navigation
    // pack appears in neither count.
    EXPECT_EQ(run.messages, Processing(path) + Counts(1, 1));
    ASSERT_EQ(run.output.size(), 4u * 2048);
    Pack nav = PackAt(run.output, 0);
    EXPECT_TRUE(IsBuiltNavPack(nav));
    EXPECT_EQ(DecodeScr(nav.data()), 1000u) << "midpoint of 0 and 2000";
    EXPECT_EQ(PackAt(run.output, 1), title[2]);
    EXPECT_EQ(PackAt(run.output, 2), title[4]);
    EXPECT_EQ(PackAt(run.output, 3), title[5]) << "the last pack leaves unchanged";

    RepairRun kept = Repair(dir, path, true, false);
    EXPECT_EQ(kept.messages, Processing(path) + Counts(1, 0));
    // With padding kept, only the leading audio pack is missing: 6 - 1 = 5, and the padding pack
    // follows the first video pack.
    ASSERT_EQ(kept.output.size(), 5u * 2048);
    EXPECT_EQ(PackAt(kept.output, 2), title[3]);
}

TEST(RepairStream, OnlyAPlaceholderOfAWholePackIsRebuiltAsANavigationPack)
{
    // A private stream 2 packet that fills the pack (2028 bytes) is a placeholder; any other
    // length is a packet of its own, which starts the navigation but is kept as it is.
    struct Case {
        unsigned packetLength;
        bool rebuilt;
    };
    // 2028 is 2048 - 14 - 6, the room left after the pack header and the packet's start code and
    // length. It is 0x07EC, so 0x06EC and 0x17EC differ from it in the high byte alone and show
    // that both length bytes are compared.
    const Case cases[] = {{2028, true}, {980, false}, {2027, false}, {2029, false}, {0x06EC, false}, {0x17EC, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packetLength);
        TempDir dir;
        std::vector<Pack> title{Ps2Pack(500, c.packetLength), VideoPack(1000), AudioPack(2000)};
        std::string path = dir.Write("t.vob", Join(title));
        RepairRun run = Repair(dir, path);
        EXPECT_EQ(run.messages, Processing(path) + Counts(c.rebuilt ? 1 : 0, 0));
        // All three packs come out in every case, because the first pack starts the navigation
        // whether it is rebuilt or not.
        ASSERT_EQ(run.output.size(), 3u * 2048);
        Pack first = PackAt(run.output, 0);
        EXPECT_EQ(IsBuiltNavPack(first), c.rebuilt);
        if (!c.rebuilt) {
            EXPECT_EQ(first, title[0]);
        }
        EXPECT_EQ(PackAt(run.output, 1), title[1]);
    }
}

TEST(RepairStream, InPlaceKeepsLengthAndAgreesWithFilterMode)
{
    TempDir dir;
    std::vector<Pack> title = SmallTitle();
    title.erase(title.begin());  // nothing before the navigation pack, so filter mode drops nothing
    Bytes original = Join(title);
    std::string path = dir.Write("title.vob", original);

    // The filter run has to come first, since it leaves the input as it is. After the in-place run
    // it would read packs that are already repaired.
    RepairRun filtered = Repair(dir, path, true, false);
    // removePadding is true here but has no effect: taking out a pack would change the length of
    // the file.
    RepairRun inPlace = Repair(dir, path, false, true);
    EXPECT_EQ(inPlace.messages, Processing(path) + Counts(1, 0)) << "in place nothing is removed";
    EXPECT_TRUE(inPlace.output.empty());
    Bytes repaired = ReadFile(path);
    EXPECT_EQ(repaired.size(), original.size());
    EXPECT_EQ(repaired, filtered.output);
    EXPECT_TRUE(IsBuiltNavPack(PackAt(repaired, 0)));
}

// `messagesAfterProcessing` is the whole text that follows the Processing line, counts included,
// so an unexpected extra message fails the case.
struct QuietCase {
    const char* what;
    std::vector<Pack> packs;
    std::string messagesAfterProcessing;
};

TEST(RepairStream, StreamsThatStartNoNavigationGiveNoOutput)
{
    // In the second case there is no saved system header to build a navigation pack from, so the
    // placeholder becomes padding. Navigation has not started either, so the pack is neither
    // written nor counted, and both counts stay 0.
    const QuietCase cases[] = {
        {"no navigation at all", {VideoPack(0), AudioPack(1000), VideoPack(2000)}, Counts(0, 0)},
        {"placeholder before any system header",
         {VideoPack(0), PlaceholderSector(), VideoPack(2000), AudioPack(3000)},
         "VOBMEND: Created padding packet !\n" + Counts(0, 0)},
    };
    for (const QuietCase& c : cases) {
        TempDir dir;
        std::string path = dir.Write("t.vob", Join(c.packs));
        RepairRun run = Repair(dir, path);
        EXPECT_EQ(run.messages, Processing(path) + c.messagesAfterProcessing) << c.what;
        EXPECT_TRUE(run.output.empty()) << c.what;
    }
}

TEST(RepairStream, CompleteNavigationPacksPassUnchanged)
{
    // What an encoder's DVD target writes: every VOBU already starts with a full navigation pack.
    TempDir dir;
    // The complete navigation packs start the navigation just as a placeholder would, but nothing
    // in them is patched, hence the zero counts.
    std::vector<Pack> title{VideoPack(0), CompleteNavPack(1000), VideoPack(2000), CompleteNavPack(3000),
                            AudioPack(4000)};
    std::string path = dir.Write("t.vob", Join(title));
    RepairRun run = Repair(dir, path);
    EXPECT_EQ(run.messages, Processing(path) + Counts(0, 0));
    std::vector<Pack> fromFirstNav(title.begin() + 1, title.end());
    EXPECT_EQ(run.output, Join(fromFirstNav)) << "only the pack before the first navigation pack is dropped";
}

TEST(RepairStream, PlaceholderBecomesNavPackFromSavedHeader)
{
    TempDir dir;
    Pack header = SystemHeaderPack(0);
    // The placeholder sector has no pack header of its own. Its mux rate and system header must
    // come from the pack in front, and its SCR from both neighbours.
    std::vector<Pack> title{header, PlaceholderSector(), VideoPack(2000), AudioPack(3000)};
    std::string path = dir.Write("t.vob", Join(title));
    RepairRun run = Repair(dir, path);
    EXPECT_EQ(run.messages, Processing(path) + Counts(1, 0));
    ASSERT_EQ(run.output.size(), 3u * 2048) << "the header pack before navigation is dropped";
    Pack nav = PackAt(run.output, 0);
    EXPECT_TRUE(IsBuiltNavPack(nav));
    // The 28 bytes are bytes 10 to 13, the end of the pack header, and bytes 14 to 37, the 24-byte
    // system header. The SCR lies before them and is new.
    EXPECT_EQ(0, std::memcmp(nav.data() + 10, header.data() + 10, 28)) << "mux rate and system header kept";
    // Midpoint of the header pack at 0 and the video pack at 2000.
    EXPECT_EQ(DecodeScr(nav.data()), 1000u);
    EXPECT_EQ(PackAt(run.output, 1), title[2]);
}

TEST(RepairStream, PlaceholderWithoutPackNeighbourCountsAsPatchedPadding)
{
    TempDir dir;
    // A system header has been saved, but each placeholder has the other as a neighbour, and a
    // placeholder has no SCR. Without one on both sides no time can be interpolated, so both
    // become padding.
    std::vector<Pack> title{SystemHeaderPack(0), PlaceholderSector(), PlaceholderSector(), VideoPack(3000),
                            AudioPack(4000)};
    std::string path = dir.Write("t.vob", Join(title));
    RepairRun run = Repair(dir, path);
    EXPECT_EQ(run.messages,
              Processing(path) +
                  "VOBMEND: Created padding packet !\n"
                  "VOBMEND: Created padding packet !\n" +
                  Counts(2, 0));
    ASSERT_EQ(run.output.size(), 4u * 2048) << "navigation started with the first placeholder";
    for (std::size_t i = 0; i < 2; ++i) {
        Pack padding = PackAt(run.output, i);
        EXPECT_TRUE(vobmend::HasStartCode(padding.data(), 0xBE)) << i;
        // The length 0x07FA is 2042 = 2048 - 6: the padding packet fills the whole sector, with no
        // pack header before it.
        EXPECT_EQ(padding[4], 0x07);
        EXPECT_EQ(padding[5], 0xFA);
        EXPECT_EQ(padding[2047], 0xFF);
    }
}

TEST(RepairStream, ShortLastPackIsZeroFilled)
{
    TempDir dir;
    Bytes bytes = Join({Ps2Pack(0), VideoPack(1000)});
    Pack tail = AudioPack(2000);
    // 904 of the 2048 bytes make the file 2 * 2048 + 904 = 5000 bytes long, so the last 1144 bytes
    // of the pack have to be filled in.
    bytes.insert(bytes.end(), tail.begin(), tail.begin() + 904);
    ASSERT_EQ(bytes.size(), 5000u);
    std::string path = dir.Write("t.vob", bytes);
    RepairRun run = Repair(dir, path);
    EXPECT_EQ(run.messages, Processing(path) + "VOBMEND: File size not multiple of 2048 bytes !\n" + Counts(1, 0));
    ASSERT_EQ(run.output.size(), 3u * 2048);
    Pack last = PackAt(run.output, 2);
    EXPECT_EQ(0, std::memcmp(last.data(), tail.data(), 904));
    EXPECT_EQ(Bytes(last.begin() + 904, last.end()), Bytes(2048 - 904, 0));
}

TEST(RepairStream, ResynchronisesOverGarbageBetweenPacks)
{
    TempDir dir;
    std::vector<Pack> title{Ps2Pack(0), VideoPack(1000), AudioPack(2000), VideoPack(3000)};
    Bytes bytes = Join({title[0], title[1]});
    // 100 bytes are fewer than one pack, so every pack after them sits off the 2048-byte grid. One
    // attempt finds the next header, hence the single message.
    bytes.insert(bytes.end(), 100, 0x77);
    Append(bytes, title[2]);
    Append(bytes, title[3]);
    std::string path = dir.Write("t.vob", bytes);

    RepairRun run = Repair(dir, path);
    EXPECT_EQ(run.messages,
              Processing(path) + "VOBMEND: Invalid input file structure, trying to re-sync !\n" + Counts(1, 0));
    ASSERT_EQ(run.output.size(), 4u * 2048);
    EXPECT_EQ(PackAt(run.output, 1), title[1]);
    EXPECT_EQ(PackAt(run.output, 2), title[2]);
    EXPECT_EQ(PackAt(run.output, 3), title[3]);

    // In place the garbage stays where it is and the file keeps its length.
    RepairRun inPlace = Repair(dir, path, false);
    // Only the first pack is patched, so from byte 2048 on the file must be identical, garbage
    // included. This would show a pack written back at an offset that ignores the 100 bytes.
    Bytes after = ReadFile(path);
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_EQ(Bytes(after.begin() + 2048, after.end()), Bytes(bytes.begin() + 2048, bytes.end()));
}

TEST(RepairStream, GarbageBeyondFourWindowsStopsTheRun)
{
    TempDir dir;
    std::vector<Pack> title{Ps2Pack(0), VideoPack(1000), AudioPack(2000), VideoPack(3000)};
    Bytes bytes = Join({title[0], title[1]});
    // That is 10224 bytes. Four attempts give four re-sync messages, and then the final one, which
    // prints four of the garbage bytes in hex.
    bytes.insert(bytes.end(), 2048 + 4 * 2044, 0x77);  // exactly what four failed attempts consume
    Append(bytes, title[2]);
    Append(bytes, title[3]);
    std::string path = dir.Write("t.vob", bytes);

    RepairRun run = Repair(dir, path);
    std::string resync = "VOBMEND: Invalid input file structure, trying to re-sync !\n";
    EXPECT_EQ(run.messages,
              Processing(path) + resync + resync + resync + resync +
                  "VOBMEND: Invalid input file structure 77777777 !\n" + Counts(1, 0));
    // The three packs are the navigation pack, title[1] and title[2], the pack behind the damage.
    // title[3] is not written, because the run has stopped.
    ASSERT_EQ(run.output.size(), 3u * 2048) << "the damaged window is not written; the next pack is";
    EXPECT_EQ(PackAt(run.output, 1), title[1]);
    EXPECT_EQ(PackAt(run.output, 2), title[2]);
}

TEST(RepairStream, SystemHeaderLengthLimit)
{
    struct LimitCase {
        unsigned headerLength;
        std::string message;
        std::size_t packsOut;
    };
    // A length of 2028 ends exactly at the pack's edge, 14 + 6 + 2028 = 2048, and 2029 goes one
    // byte past it. The bad pack is left out, the pack after it is still written and then the run
    // ends, so two packs remain of four.
    const LimitCase cases[] = {{2028, "", 4}, {2029, "VOBMEND: Invalid system header !\n", 2}};
    for (const LimitCase& c : cases) {
        TempDir dir;
        std::vector<Pack> title{Ps2Pack(0), SystemHeaderPack(1000, c.headerLength), VideoPack(2000), AudioPack(3000)};
        std::string path = dir.Write("t.vob", Join(title));
        RepairRun run = Repair(dir, path);
        EXPECT_EQ(run.messages, Processing(path) + c.message + Counts(1, 0)) << c.headerLength;
        ASSERT_EQ(run.output.size(), c.packsOut * 2048) << c.headerLength;
        // With four packs out, the header pack follows the navigation pack; with two, it is
        // missing and the video pack takes its place.
        EXPECT_EQ(PackAt(run.output, 1), c.packsOut == 4 ? title[1] : title[2]) << c.headerLength;
    }
}

TEST(RepairStream, FoldsTheSystemHeaderOfTheFirstVideoPack)
{
    TempDir dir;
    Pack video = VideoPack(2000, {.systemHeader = true, .gop = true});
    Pack later = VideoPack(3000, {.systemHeader = true, .gop = true});
    // The plain Ps2Pack in front starts the navigation and is the one pack counted as patched.
    std::string path = dir.Write("t.vob", Join({Ps2Pack(0), video, later, AudioPack(4000)}));
    RepairRun run = Repair(dir, path);
    EXPECT_EQ(run.messages, Processing(path) + Counts(1, 0)) << "folds are not counted as patches";
    Pack first = PackAt(run.output, 1), second = PackAt(run.output, 2);
    // The video packet moves from offset 38 to 14, over the 24 bytes of the system header.
    EXPECT_TRUE(vobmend::HasStartCode(first.data() + 14, 0xE0));
    // The data itself does not move. Before the fold it began at 38 + 9 + 10 = 57, so the packet,
    // which now starts 24 bytes earlier, has a header that is 24 bytes longer: 14 + 9 + 34 = 57.
    EXPECT_TRUE(vobmend::HasStartCode(first.data() + 57, 0xB3));
    // The GOP start code fills bytes 210 to 213 and a 25-bit time code follows, ending in the top
    // bit of byte 217. The next bit is closed_gop (0x40) and the one after it broken_link (0x20).
    EXPECT_EQ(first[217], 0x20) << "broken_link on the first fold";
    EXPECT_TRUE(vobmend::HasStartCode(second.data() + 14, 0xE0));
    EXPECT_EQ(second[217], 0x00) << "only the first fold marks the GOP";
}

TEST(RepairStream, FirstPackOfTheRunUsesItsOwnScr)
{
    TempDir dir;
    std::string path = dir.Write("t.vob", Join({Ps2Pack(1000), VideoPack(3000), AudioPack(4000)}));
    RepairRun run = Repair(dir, path);
    // No pack comes before it, so its own 1000 is the lower value, and the midpoint with 3000 is
    // 2000.
    EXPECT_EQ(DecodeScr(PackAt(run.output, 0).data()), 2000u);
}

TEST(RepairStream, LeadingBytesAndMissingPackHeader)
{
    TempDir dir;
    // Leading bytes without a pack header are skipped with a message of their own, not with the
    // re-sync message used between packs.
    Bytes bytes(100, 0x77);
    Bytes title = Join({Ps2Pack(0), VideoPack(1000), AudioPack(2000)});
    bytes.insert(bytes.end(), title.begin(), title.end());
    std::string path = dir.Write("lead.vob", bytes);
    RepairRun run = Repair(dir, path);
    EXPECT_EQ(run.messages, Processing(path) + "VOBMEND: File does not start with a pack header !\n" + Counts(1, 0));
    EXPECT_EQ(run.output.size(), 3u * 2048);

    // With no header anywhere the run still completes its messages, but nothing is counted or
    // written.
    std::string none = dir.Write("none.vob", Bytes(3000, 0x77));
    RepairRun missing = Repair(dir, none);
    EXPECT_EQ(missing.messages, Processing(none) + "VOBMEND: Pack header not found !\n" + Counts(0, 0));
    EXPECT_TRUE(missing.output.empty());
}

TEST(RepairStream, SearchForTheFirstPackEndsAfterSixteenMebibytes)
{
    // Blocks of 6144 bytes: the first block at or beyond 16 MiB starts at 16779264, and a start
    // code that ends in its first byte is still found.
    const std::size_t lastBlock = 16779264;
    struct SearchCase {
        std::size_t offset;
        bool found;
    };
    // The start code has four bytes. At lastBlock - 3 its last byte is the first byte of that
    // block and it is found; at lastBlock - 2 it ends one byte later and the search has already
    // given up.
    for (SearchCase c : {SearchCase{lastBlock - 3, true}, SearchCase{lastBlock - 2, false}}) {
        TempDir dir;
        Bytes bytes(c.offset, 0x77);
        Bytes title = Join({Ps2Pack(0), VideoPack(1000)});
        bytes.insert(bytes.end(), title.begin(), title.end());
        std::string path = dir.Write("far.vob", bytes);
        RepairRun run = Repair(dir, path);
        // `found` is judged by the absence of the message, so the comparison is true when the
        // header was reached.
        EXPECT_EQ(run.messages.find("Pack header not found") == std::string::npos, c.found) << c.offset;
        EXPECT_EQ(run.output.size(), c.found ? 2u * 2048 : 0u) << c.offset;
    }
}

// A title split over VTS_01_1.VOB and VTS_01_2.VOB, with the navigation pack as the last pack
// of the first file: its SCR comes from both files, and in place it goes back into the first.
struct SplitTitle {
    // The last pack has 3500 of its own, but its neighbours are 2000 here and 4000 in the second
    // file, so 3000 appears only if the repair looks across the file boundary.
    std::vector<Pack> first{Ps2Pack(0), VideoPack(1000), AudioPack(2000), Ps2Pack(3500)};
    std::vector<Pack> second{VideoPack(4000), AudioPack(5000)};
};

TEST(RepairStream, FollowsTheTitleFileSequence)
{
    TempDir dir;
    SplitTitle title;
    std::string first = dir.Write("VTS_01_1.VOB", Join(title.first));
    std::string second = dir.Write("VTS_01_2.VOB", Join(title.second));
    std::vector<Pack> whole = title.first;
    whole.insert(whole.end(), title.second.begin(), title.second.end());
    // This name is outside the VTS_01 numbering, so the same packs are read as one file, and the
    // output can serve as the model for the split title.
    std::string single = dir.Write("WHOLE.BIN", Join(whole));

    RepairRun split = Repair(dir, first);
    EXPECT_EQ(split.messages, Processing(first) + Processing(second) + Counts(2, 0));
    RepairRun unsplit = Repair(dir, single);
    EXPECT_EQ(split.output, unsplit.output);
    ASSERT_EQ(split.output.size(), 6u * 2048);
    EXPECT_EQ(DecodeScr(PackAt(split.output, 3).data()), 3000u) << "interpolated across the two files";

    // Comes after both filter runs because it rewrites the two files they read.
    RepairRun inPlace = Repair(dir, first, false);
    EXPECT_EQ(inPlace.messages, split.messages);
    Bytes firstAfter = ReadFile(first), secondAfter = ReadFile(second);
    ASSERT_EQ(firstAfter.size(), 4u * 2048);
    EXPECT_EQ(Bytes(firstAfter.begin() + 3 * 2048, firstAfter.end()),
              Bytes(split.output.begin() + 3 * 2048, split.output.begin() + 4 * 2048))
        << "written back into the first file after the second was opened";
    // The second file holds no navigation pack to rebuild, so it must stay as it was.
    EXPECT_EQ(secondAfter, Join(title.second));
}

TEST(RepairStream, ALaterMemberThatCannotBeOpenedIsReported)
{
    // In place the second file is opened for writing too: a folder in its place cannot be,
    // nor can a file whose write access another program denies.
    enum class Obstacle { Folder, Lock };
    for (Obstacle obstacle : {Obstacle::Folder, Obstacle::Lock}) {
        TempDir dir;
        SplitTitle title;
        Bytes firstBytes = Join(title.first);
        std::string first = dir.Write("VTS_01_1.VOB", firstBytes);
        std::string second = dir.Path("VTS_01_2.VOB");
        int lock = -1;
        if (obstacle == Obstacle::Folder) {
            ASSERT_TRUE(testsupport::MakeDirs(second));
        } else {
            dir.Write("VTS_01_2.VOB", Join(title.second));
            lock = open(second.c_str(), O_RDONLY | O_CLOEXEC);
            // A flock lock belongs to the open file and not to the process, so the lock held here
            // also stands against the repair running in this same process. LOCK_NB makes the test
            // fail at once instead of waiting.
            ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        RepairRun run = Repair(dir, first, false);
        if (lock >= 0)
            close(lock);
        EXPECT_EQ(run.outcome, RepairOutcome::OpenFailed);
        // One pack patched, not two: the navigation pack at the end of the first file has no
        // following pack to take an SCR from, so it is left as it was.
        EXPECT_EQ(run.messages, Processing(first) + "VOBMEND: Unable to open " + second + " !\n" + Counts(1, 0));
        EXPECT_NE(ReadFile(first), firstBytes) << "the first file is still repaired";
    }
}

// Runs a filter-mode repair of `first` as a user who may read it but not `second`, and exits 3
// when the repair reports the file it could not open.
[[noreturn]] void RepairWithoutReadAccess(const std::string& first, const std::string& second)
{
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. Exit codes 4 and 5 keep a failed preparation apart from the 3 of a passing run.
    if (geteuid() == 0) {
        // Permission bits do not stop root: run as nobody.
        gid_t none[1] = {65534};
        if (setgroups(0, none) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            std::_Exit(4);
    }
    int probe = open(second.c_str(), O_RDONLY);
    if (probe >= 0 || errno != EACCES || access(first.c_str(), R_OK) != 0)
        std::_Exit(5);  // the case under test would not arise
    // Filter mode needs somewhere to write, but the packs are of no interest here. The messages go
    // to stderr, because that is the text a death test matches.
    int sink = open("/dev/null", O_WRONLY);
    RepairOutcome outcome = vobmend::RepairStream(first.c_str(), true, true, {sink, stderr});
    // _Exit leaves without running destructors or exit handlers that belong to the parent test
    // process.
    std::_Exit(outcome == RepairOutcome::OpenFailed ? 3 : 0);
}

TEST(RepairStreamDeathTest, ALaterMemberWithoutReadAccessIsReported)
{
    TempDir dir;
    SplitTitle title;
    std::string first = dir.Write("VTS_01_1.VOB", Join(title.first));
    std::string second = dir.Write("VTS_01_2.VOB", Join(title.second));
    std::string folder = first.substr(0, first.rfind('/'));
    // The other user must be able to search the folder, or the first file would be out of reach as
    // well and the run would fail too early.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(second.c_str(), 0), 0);
    EXPECT_EXIT(RepairWithoutReadAccess(first, second), testing::ExitedWithCode(3),
                "Processing .*VTS_01_1\\.VOB\nVOBMEND: Unable to open .*VTS_01_2\\.VOB !\nVOBMEND: 1 packs patched");
}

TEST(RepairStream, FollowsTheTitleFileSequenceUnderALongPath)
{
    TempDir dir;
    // Three parts of 120 letters make a long path while each name stays below the usual limit of
    // 255 bytes for a single name.
    std::string folder = dir.Path(std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(120, 'c'));
    ASSERT_TRUE(testsupport::MakeDirs(folder));
    SplitTitle title;
    std::string first = folder + "/VTS_01_1.VOB", second = folder + "/VTS_01_2.VOB";
    ASSERT_TRUE(testsupport::WriteFile(first, Text(Join(title.first))));
    ASSERT_TRUE(testsupport::WriteFile(second, Text(Join(title.second))));
    // Guards the purpose of the test: if the folder names were shortened, it would stop here
    // instead of passing on a short path.
    ASSERT_GT(second.size(), 360u);
    RepairRun run = Repair(dir, first);
    EXPECT_EQ(run.outcome, RepairOutcome::Completed);
    EXPECT_EQ(run.messages, Processing(first) + Processing(second) + Counts(2, 0));
    EXPECT_EQ(run.output.size(), 6u * 2048);
}

TEST(RepairStream, InPlaceShortPackKeepsTheFileLength)
{
    TempDir dir;
    Bytes first = Join({Ps2Pack(0), VideoPack(1000)});
    Pack shortNav = Ps2Pack(1500);
    // The first file ends 1000 bytes into a navigation pack, at 2 * 2048 + 1000 = 5096. The pack
    // is completed in memory to be rebuilt, but only those 1000 bytes may go back into the file.
    first.insert(first.end(), shortNav.begin(), shortNav.begin() + 1000);
    std::string firstPath = dir.Write("VTS_02_1.VOB", first);
    dir.Write("VTS_02_2.VOB", Join({VideoPack(2000), AudioPack(3000)}));

    RepairRun run = Repair(dir, firstPath, false);
    EXPECT_NE(run.messages.find("File size not multiple of 2048 bytes"), std::string::npos);
    Bytes after = ReadFile(firstPath);
    ASSERT_EQ(after.size(), first.size());
    Pack rebuilt{};
    // Just 1000 bytes can be compared, so IsBuiltNavPack does not fit: it also looks at offset
    // 1024.
    std::memcpy(rebuilt.data(), after.data() + 2 * 2048, 1000);
    EXPECT_TRUE(vobmend::HasStartCode(rebuilt.data() + 14, 0xBB));
    // Midpoint of 1000 in this file and 2000 in the next.
    EXPECT_EQ(DecodeScr(rebuilt.data()), 1500u);
    EXPECT_EQ(rebuilt[44], 0x81);
}

TEST(RepairStream, AReadFailureEndsTheTitleAndIsReported)
{
    // A folder opens for reading here, but every read of it fails.
    TempDir dir;
    std::string folder = dir.Path("folder.vob");
    ASSERT_TRUE(testsupport::MakeDirs(folder));
    RepairRun alone = Repair(dir, folder);
    // The open succeeded, so this is ReadFailed and not OpenFailed, although no pack was read.
    EXPECT_EQ(alone.outcome, RepairOutcome::ReadFailed);
    EXPECT_EQ(alone.messages, Processing(folder) + "VOBMEND: Unable to read " + folder + " !\n" + Counts(0, 0));
    EXPECT_TRUE(alone.output.empty());

    // The second file of a title cannot be read: the title ends there, the third file is not
    // read, and what came before is still written. (A later member must be a regular file;
    // this process's memory file is one, and reading it from offset 0 fails.)
    SplitTitle title;
    std::string first = dir.Write("VTS_01_1.VOB", Join(title.first));
    std::string second = dir.Path("VTS_01_2.VOB");
    // The link gives the memory file the name that the title sequence expects for its second
    // member.
    ASSERT_TRUE(testsupport::MakeLink(second, "/proc/self/mem"));
    dir.Write("VTS_01_3.VOB", Join(title.second));
    RepairRun split = Repair(dir, first);
    EXPECT_EQ(split.outcome, RepairOutcome::ReadFailed);
    EXPECT_EQ(split.messages,
              Processing(first) + Processing(second) + "VOBMEND: Unable to read " + second + " !\n" + Counts(1, 0));
    // The same bytes under a name without a successor must give the same output, including the
    // last navigation pack, which stays unrebuilt for want of a following pack.
    EXPECT_EQ(split.output, Repair(dir, dir.Write("FIRST.BIN", Join(title.first))).output)
        << "the first file's packs, as if it were the whole title";
}

TEST(RepairStream, FailedOutputIsReported)
{
    TempDir dir;
    std::string path = dir.Write("t.vob", Join({Ps2Pack(0), VideoPack(1000), AudioPack(2000)}));
    // Every write to this device fails as if the disk were full, while opening it works, so the
    // failure comes in the middle of the run.
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    std::FILE* messages = std::tmpfile();
    RepairOutcome outcome = vobmend::RepairStream(path.c_str(), true, true, {full, messages});
    close(full);
    EXPECT_EQ(outcome, RepairOutcome::WriteFailed);
    // The pack counts as patched although it could not be written: the count follows the repair,
    // not the output.
    EXPECT_EQ(ReadAll(messages), Processing(path) + "VOBMEND: Unable to write output !\n" + Counts(1, 0));
    std::fclose(messages);
}

// Runs an in-place repair under a file size limit of one pack and exits 3 when the repair
// reports the failed write-back.
[[noreturn]] void RepairUnderFileSizeLimit(const std::string& path)
{
    // A write beyond the limit raises SIGXFSZ, which would end the process. Ignored, it lets the
    // write fail with an error that the repair can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // The lowered hard limit cannot be raised again without privileges, which is why this runs in
    // the child of a death test.
    limit.rlim_cur = limit.rlim_max = 2048;
    setrlimit(RLIMIT_FSIZE, &limit);
    // No output descriptor is needed: in place, the packs go back into the input file.
    RepairOutcome outcome = vobmend::RepairStream(path.c_str(), false, true, {-1, stderr});
    std::_Exit(outcome == RepairOutcome::WriteFailed ? 3 : 0);
}

TEST(RepairStreamDeathTest, FailedWriteBackIsReported)
{
    TempDir dir;
    // The navigation pack is the second pack: its write-back lies beyond the file size limit.
    std::string path = dir.Write("t.vob", Join({AudioPack(0), Ps2Pack(1000), VideoPack(2000), AudioPack(3000)}));
    EXPECT_EXIT(RepairUnderFileSizeLimit(path), testing::ExitedWithCode(3),
                "VOBMEND: Unable to write back into .*t\\.vob !");
}

// Reading in blocks is invisible: against the run that reads pack by pack, every block size
// gives the same output, messages, outcome and repaired files.
struct BlockCase {
    // Names the case in the failure label, because the modes and block sizes are tried in nested
    // loops.
    std::string what;
    std::vector<Bytes> members;  // VTS_01_1.VOB, VTS_01_2.VOB, ...
};

// 0x77 occurs in no start code prefix (00 00 01), so garbage of whatever length cannot be taken
// for a pack.
Bytes Garbage(std::size_t count) { return Bytes(count, 0x77); }

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A long title with every kind of pack the repair treats.
Bytes VarietyTitle(std::size_t packs)
{
    std::vector<Pack> title;
    // The cycle of 11 has no common factor with the block sizes 2, 3 and 7, so each kind of pack
    // meets different positions in a block. It is odd, too, so the default places alternate
    // between audio and video from one cycle to the next: 1 is audio, 12 is video.
    for (std::size_t i = 0; i < packs; ++i) {
        std::uint64_t scr = i * 1000;
        switch (i % 11) {
        case 0: title.push_back(Ps2Pack(scr)); break;
        case 3: title.push_back(PaddingPack(scr)); break;
        case 5: title.push_back(SystemHeaderPack(scr)); break;
        case 6: title.push_back(PlaceholderSector()); break;
        case 8: title.push_back(VideoPack(scr, {.systemHeader = true, .gop = true})); break;
        default: title.push_back(i % 2 ? AudioPack(scr) : VideoPack(scr)); break;
        }
    }
    return Join(title);
}

std::vector<BlockCase> BlockCases()
{
    Bytes title = VarietyTitle(120);
    // The cut at 40 * 2048 = 81920 is on a pack edge, so damage put between the halves is the only
    // disturbance.
    Bytes head(title.begin(), title.begin() + 40 * 2048), tail(title.begin() + 40 * 2048, title.end());
    std::vector<Pack> plain;  // long stretches without a message, as most streams are
    // Navigation packs stand at 0, 16, 32 and so on, padding at 7, 57, 107 and so on; the latter
    // are odd, so the two never meet.
    for (unsigned i = 0; i < 300; ++i)
        plain.push_back(i % 16 == 0 ? Ps2Pack(i * 1000) : i % 50 == 7 ? PaddingPack(i * 1000) : VideoPack(i * 1000));
    Bytes plainTitle = Join(plain);
    // The sizes are picked for their edges. With 6142 bytes of garbage, the first start code
    // covers bytes 6142 to 6145 and so crosses the 6144-byte edge of a search block. The cuts at
    // 3001 and 70001 are not multiples of 2048, so a pack is shared by two files.
    std::vector<BlockCase> cases = {
        {"whole title", {title}},
        {"plain title", {plainTitle}},
        {"plain title with damage late", {Concat({plainTitle, Garbage(300), title})}},
        {"placeholder before any header", {Join({VideoPack(0), PlaceholderSector(), Ps2Pack(900), AudioPack(1000)})}},
        {"short last pack", {Bytes(title.begin(), title.end() - 1000)}},
        {"leading garbage beyond the default block", {Concat({Garbage(600000), title})}},
        {"first pack header across search blocks", {Concat({Garbage(6142), title})}},
        {"no pack header", {Garbage(20000)}},
        {"garbage between packs", {Concat({head, Garbage(100), tail})}},
        {"damage of three windows, then a pack", {Concat({head, Garbage(3 * 2044 + 2048), tail})}},
        {"damage beyond four windows", {Concat({head, Garbage(30000), tail})}},
        {"damage running into the end", {Concat({head, Garbage(5000)})}},
        {"split at a pack edge", {head, tail}},
        {"split inside packs",
         {Bytes(title.begin(), title.begin() + 3001), Bytes(title.begin() + 3001, title.begin() + 70001),
          Bytes(title.begin() + 70001, title.end())}},
        {"split inside damage", {Concat({head, Garbage(50)}), Concat({Garbage(50), tail})}},
        {"an empty member", {head, {}, tail}},
    };
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR "/fuzz_repair")) {
        Bytes seed = ReadFile(entry.path());
        // The first byte of a seed is left off, as it is not used as part of the stream. An empty
        // seed has no such byte, and begin() + 1 would lie past its end.
        if (!seed.empty())
            cases.push_back({entry.path().filename(), {Bytes(seed.begin() + 1, seed.end())}});
    }
    return cases;
}

// The files are kept as they are after the run, so that an in-place repair is compared by its
// effect on each member.
struct BlockRun {
    RepairRun run;
    std::vector<Bytes> members;
};

// The number of the mode appears in the failure label, counted from 0 in this order.
enum class BlockMode { Filter, FilterKeepPadding, FilterIntoFullDisk, FilterWithMessagesInterleaved, InPlace };

// Output and messages into one file, each as it is written: shows which output came before
// which message.
RepairRun RepairInterleaved(const TempDir& dir, const std::string& input, std::size_t blockPacks)
{
    std::string path = dir.Path("interleaved.bin");
    // O_APPEND puts each write at the current end of the file, whichever of the two writers it
    // comes from.
    int output = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    // The stream gets a duplicate of its own, so fclose and close each release one descriptor and
    // neither closes the other's.
    std::FILE* messages = fdopen(dup(output), "a");
    // Without this the messages would sit in the stream's buffer and land behind output that was
    // written after them.
    std::setvbuf(messages, nullptr, _IONBF, 0);
    RepairRun run;
    run.outcome = vobmend::RepairStream(input.c_str(), true, true, {output, messages}, blockPacks);
    close(output);
    std::fclose(messages);
    run.output = ReadFile(path);
    return run;
}

BlockRun RunBlockCase(const BlockCase& c, BlockMode mode, std::size_t blockPacks)
{
    TempDir dir;
    std::vector<std::string> paths;
    // Numbered from 1, so the repair finds the later members by itself; only the first path is
    // passed to it.
    for (std::size_t i = 0; i < c.members.size(); ++i)
        paths.push_back(dir.Write("VTS_01_" + std::to_string(i + 1) + ".VOB", c.members[i]));
    BlockRun result;
    if (mode == BlockMode::FilterWithMessagesInterleaved) {
        result.run = RepairInterleaved(dir, paths[0], blockPacks);
        // The mixed file holds paths in its messages, which differ between folders. Moved into
        // `messages`, it goes through the removal below and can then be compared whole.
        result.run.messages = Text(result.run.output);  // compared with the folder's name taken out
        result.run.output.clear();
    } else {
        result.run = Repair(dir, paths[0], mode != BlockMode::InPlace, mode != BlockMode::FilterKeepPadding, blockPacks,
                            mode == BlockMode::FilterIntoFullDisk ? "/dev/full" : "");
    }
    // Read in every mode, not only in place, so a change made to an input by a filter run would be
    // compared too.
    for (const std::string& path : paths)
        result.members.push_back(ReadFile(path));
    // The folder's name differs from run to run.
    for (std::size_t at; (at = result.run.messages.find(dir.Path(""))) != std::string::npos;)
        result.run.messages.erase(at, dir.Path("").size());
    // By now the messages name the members without their folder, so runs made in different folders
    // compare equal.
    return result;
}

TEST(RepairStream, ReadingInBlocksChangesNothingObservable)
{
    const BlockMode modes[] = {BlockMode::Filter, BlockMode::FilterKeepPadding, BlockMode::FilterIntoFullDisk,
                               BlockMode::FilterWithMessagesInterleaved, BlockMode::InPlace};
    for (const BlockCase& c : BlockCases()) {
        for (BlockMode mode : modes) {
            // The reference run. RunBlockCase writes the members into a new folder each time, so
            // an in-place run does not hand its repaired files to the next one.
            BlockRun packByPack = RunBlockCase(c, mode, 1);
            for (std::size_t blockPacks :
                 {std::size_t{2}, std::size_t{3}, std::size_t{7}, vobmend::kDefaultBlockPacks}) {
                BlockRun blocks = RunBlockCase(c, mode, blockPacks);
                std::string label = c.what + ", mode " + std::to_string(static_cast<int>(mode)) + ", " +
                    std::to_string(blockPacks) + " packs a block";
                EXPECT_EQ(blocks.run.outcome, packByPack.run.outcome) << label;
                EXPECT_EQ(blocks.run.messages, packByPack.run.messages) << label;
                // Compared with == inside EXPECT_TRUE, so a mismatch prints the label and not two
                // long lists of bytes.
                EXPECT_TRUE(blocks.run.output == packByPack.run.output) << label;
                EXPECT_TRUE(blocks.members == packByPack.members) << label;
            }
        }
    }
}

}  // namespace
