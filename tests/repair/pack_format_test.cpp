/*
 * Checks byte-level edits on 2048-byte MPEG program stream packs: the clock in the pack header,
 * folding a system header into a video packet's stuffing, and building navigation packs. Packs
 * come from builder helpers, and a copy taken before each edit serves as the reference, both for
 * bytes that must move and for bytes that must stay. Refused folds are compared against the same
 * copy, since a refusal has to leave the pack untouched. Navigation packs take their clock from
 * the midpoint of their neighbours, which ties the last tests to the first ones.
 */
#include "repair/pack_format.h"

#include "stream_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

using namespace vobmend;
using repairtest::Pack;

// Opened once and left open for the whole run; it swallows messages whose text does not matter to
// a test.
std::FILE* NullMessages()
{
    static std::FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

TEST(Scr, EncodesBaseExtensionAndMarkers)
{
    struct ScrCase {
        // The clock in 27 MHz ticks: base * 300 + extension, with 33 bits for the base and an
        // extension from 0 to 299.
        std::uint64_t ticks;
        std::uint8_t bytes[6];
    };
    const ScrCase cases[] = {
        {0, {0x44, 0x00, 0x04, 0x00, 0x04, 0x01}},
        {600, {0x44, 0x00, 0x04, 0x00, 0x14, 0x01}},                                 // base 2, extension 0
        {899, {0x44, 0x00, 0x04, 0x00, 0x16, 0x57}},                                 // base 2, extension 299
        {(std::uint64_t{1} << 33) * 300 - 1, {0x7F, 0xFF, 0xFF, 0xFF, 0xFE, 0x57}},  // beyond 32 bits
    };
    for (const ScrCase& c : cases) {
        // Starts from another clock value, so old bits that EncodeScr failed to clear would show.
        Pack pack = repairtest::PackHeader(12345);
        EncodeScr(pack.data(), c.ticks);
        // The clock takes bytes 4 to 9, with marker bits in between. For 899 the low base bits
        // 00010, a marker and the top extension bits 10 give 0x16; the remaining seven bits
        // 0101011 and a marker give 0x57.
        EXPECT_EQ(0, std::memcmp(pack.data() + 4, c.bytes, 6)) << c.ticks;
        EXPECT_EQ(DecodeScr(pack.data()), c.ticks);
        EXPECT_EQ(pack[10], 0x01) << "program_mux_rate is left alone";
    }
}

TEST(Scr, MidpointRoundsDown)
{
    Pack a = repairtest::PackHeader(0), b = repairtest::PackHeader(1201), c = repairtest::PackHeader(1798);
    // (0 + 1201) / 2 = 600.5, which becomes 600.
    EXPECT_EQ(MidpointScr(a.data(), b.data()), 600u);
    EXPECT_EQ(MidpointScr(a.data(), c.data()), 899u);
    std::uint64_t big = (std::uint64_t{1} << 33) * 300 - 2;
    // The later clock comes first here, so the result must not depend on the order of the two
    // packs.
    Pack d = repairtest::PackHeader(big), e = repairtest::PackHeader(big - 1000);
    EXPECT_EQ(MidpointScr(d.data(), e.data()), big - 500) << "no 32-bit overflow";
}

TEST(FoldSystemHeader, TurnsTheSystemHeaderIntoStuffing)
{
    // The system header takes bytes 14 to 37 (6 + 18 bytes), so the video packet starts at 38, the
    // offset passed below.
    Pack pack = repairtest::VideoPack(900, {.systemHeader = true});
    const Pack before = pack;
    Pack saved = pack;
    ASSERT_TRUE(FoldSystemHeader(pack.data(), saved.data(), 38, false));

    EXPECT_TRUE(HasStartCode(pack.data() + 14, 0xE0));
    // The length field moves from 42 to 18 with its packet and grows by the 24 bytes of the former
    // system header, so the packet still ends at the same place.
    EXPECT_EQ(ReadBigEndian16(pack.data() + 18), ReadBigEndian16(before.data() + 42) + 24u);
    // 10 bytes of PTS and DTS plus 24 of stuffing.
    EXPECT_EQ(pack[22], 34) << "PES_header_data_length grows by the 24 bytes";
    EXPECT_EQ(0, std::memcmp(pack.data() + 23, before.data() + 47, 10)) << "PTS and DTS moved along";
    // The header data now starts at 23; after its 10 bytes, 33 to 56 are the 24 stuffing bytes
    // that reach up to the unmoved data at 57.
    for (std::size_t i = 33; i < 57; ++i)
        EXPECT_EQ(pack[i], 0xFF) << i;
    EXPECT_EQ(0, std::memcmp(pack.data() + 57, before.data() + 57, 2048 - 57)) << "the data keeps its place";
    EXPECT_EQ(0, std::memcmp(pack.data(), before.data(), 14));
}

TEST(FoldSystemHeader, LeavesOtherPacksAlone)
{
    struct RefusalCase {
        const char* what;
        repairtest::VideoOptions options;
        // Written into the system header's length field. 18 is the true length; 2020 puts the
        // video header at 2040, where its 9 bytes would pass 2048, and 2028 puts it at 2048
        // itself.
        unsigned headerLength;
    };
    const RefusalCase cases[] = {
        {"no sequence header", {.systemHeader = true, .sequenceHeader = false}, 18},
        {"not a video stream", {.systemHeader = true, .streamId = 0xC0}, 18},
        {"MPEG-1 packet header", {.systemHeader = true, .pesFlags = 0x41}, 18},
        {"video header would end outside the pack", {.systemHeader = true}, 2020},
        {"system header fills the pack", {.systemHeader = true}, 2028},
    };
    for (const RefusalCase& c : cases) {
        Pack pack = repairtest::VideoPack(900, c.options);
        pack[18] = static_cast<std::uint8_t>(c.headerLength >> 8);
        pack[19] = static_cast<std::uint8_t>(c.headerLength);
        const Pack before = pack;
        // The offset of the packet after the system header is 14 + 6 + its length, hence the 20.
        EXPECT_FALSE(FoldSystemHeader(pack.data(), before.data(), c.headerLength + 20, true)) << c.what;
        EXPECT_EQ(pack, before) << c.what;
    }
}

TEST(FoldSystemHeader, NeverLooksBeyondThePack)
{
    // A video packet header right at the end of the pack: its data would start past the pack.
    Pack pack = repairtest::SystemHeaderPack(900, 2010);
    // Placed at 2030, behind a system header of length 2010. The 9 header bytes still fit, but
    // with 10 bytes of PTS and DTS the data would start at 2049.
    const std::uint8_t video[] = {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0xC0, 10};
    std::memcpy(pack.data() + 2030, video, sizeof video);
    const Pack before = pack;
    EXPECT_FALSE(FoldSystemHeader(pack.data(), before.data(), 2030, true));
    EXPECT_EQ(pack, before);
}

TEST(FoldSystemHeader, RefusesAFoldWhoseLengthsWouldWrap)
{
    struct WrapCase {
        const char* what;
        unsigned headerLength;
        unsigned packetLength;
    };
    // Length 250 means 256 bytes to fold, and 10 + 256 does not fit in one byte. 0xFFF0 is 65520,
    // and adding 24 gives 65544, too much for 16 bits.
    const WrapCase cases[] = {
        {"PES header data length past 255", 250, 0x0700},
        {"PES packet length past 65535", 18, 0xFFF0},
    };
    for (const WrapCase& c : cases) {
        // A video packet with PTS and DTS and a sequence header right behind the system header.
        Pack pack = repairtest::SystemHeaderPack(900, c.headerLength);
        const std::size_t L = c.headerLength + 20;
        const std::uint8_t video[] = {0x00,
                                      0x00,
                                      0x01,
                                      0xE0,
                                      static_cast<std::uint8_t>(c.packetLength >> 8),
                                      static_cast<std::uint8_t>(c.packetLength),
                                      0x81,
                                      0xC0,
                                      10};
        std::memcpy(pack.data() + L, video, sizeof video);
        const std::uint8_t sequenceHeader[] = {0x00, 0x00, 0x01, 0xB3};
        // Sits behind 9 header bytes and 10 of PTS and DTS, where a foldable video packet has it,
        // so the missing sequence header cannot be the reason for the refusal.
        std::memcpy(pack.data() + L + 9 + 10, sequenceHeader, sizeof sequenceHeader);
        const Pack before = pack;
        EXPECT_FALSE(FoldSystemHeader(pack.data(), before.data(), L, true)) << c.what;
        EXPECT_EQ(pack, before) << c.what;
    }
}

TEST(FoldSystemHeader, FirstFoldMarksAnOpenGopBroken)
{
    struct GopCase {
        bool closed;
        bool first;
        // Byte 217 holds the GOP header's flags: 0x40 is closed_gop, 0x20 is broken_link. Only an
        // open GOP in the first fold gains broken_link; a closed one keeps its 0x40.
        std::uint8_t expected217;
    };
    const GopCase cases[] = {{false, true, 0x20}, {true, true, 0x40}, {false, false, 0x00}};
    for (const GopCase& c : cases) {
        Pack pack = repairtest::VideoPack(900, {.systemHeader = true, .gop = true, .closedGop = c.closed});
        Pack saved = pack;
        ASSERT_TRUE(FoldSystemHeader(pack.data(), saved.data(), 38, c.first));
        EXPECT_EQ(pack[217], c.expected217) << "closed " << c.closed << " first " << c.first;
    }
}

// Checks all bytes from 14 on, leaving the pack header to the caller, because clock and mux rate
// differ between the tests.
void ExpectNavPackBody(const Pack& pack, const std::uint8_t* systemHeader)
{
    EXPECT_EQ(0, std::memcmp(pack.data() + 14, systemHeader, 24));
    // The two packets fill the pack exactly: 38 + 6 + 0x03D4 = 1024, where the second starts, and
    // 1024 + 6 + 0x03FA = 2048.
    const std::uint8_t pci[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x81};
    const std::uint8_t dsi[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x81};
    EXPECT_EQ(0, std::memcmp(pack.data() + 38, pci, sizeof pci));
    EXPECT_EQ(0, std::memcmp(pack.data() + 1024, dsi, sizeof dsi));
    for (std::size_t i = 45; i < 2048; ++i) {
        if (i < 1024 || i > 1030) {
            ASSERT_EQ(pack[i], 0) << i;
        }
    }
}

TEST(RebuildNavPack, WritesTheNavigationLayoutWithInterpolatedScr)
{
    // The system header expected when the caller hands over no saved one.
    const std::uint8_t builtIn[] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xBA, 0xC5, 0x06, 0xE1, 0x7F,
                                    0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
    Pack previous = repairtest::AudioPack(1000), next = repairtest::VideoPack(3001);
    Pack current = repairtest::Ps2Pack(5);
    RebuildNavPack(previous.data(), current.data(), next.data());
    ExpectNavPackBody(current, builtIn);
    // Midpoint of the neighbours, (1000 + 3001) / 2 rounded down; the pack's own clock of 5 is
    // replaced.
    EXPECT_EQ(DecodeScr(current.data()), 2000u);
    EXPECT_EQ(current[13], 0xF8);

    // A neighbour that is not a pack: the pack keeps its own SCR.
    Pack kept = repairtest::Ps2Pack(5);
    // With only one usable neighbour there is no midpoint to take.
    Pack placeholder = repairtest::PlaceholderSector();
    RebuildNavPack(previous.data(), kept.data(), placeholder.data());
    EXPECT_EQ(DecodeScr(kept.data()), 5u);
    ExpectNavPackBody(kept, builtIn);
}

TEST(NavPackFromPlaceholder, BuildsFromTheSavedHeaderOrPads)
{
    Pack saved = repairtest::SystemHeaderPack(777);
    saved[21] ^= 0x10;  // an unusual system header byte shows where the copy came from
    Pack previous = repairtest::VideoPack(100), next = repairtest::VideoPack(300);

    Pack current = repairtest::PlaceholderSector();
    EXPECT_TRUE(NavPackFromPlaceholder(previous.data(), current.data(), next.data(), saved.data(), 38, NullMessages()));
    ExpectNavPackBody(current, saved.data() + 14);
    // (100 + 300) / 2. The 777 in the saved pack is not used, though the four bytes behind its
    // clock are copied.
    EXPECT_EQ(DecodeScr(current.data()), 200u);
    EXPECT_EQ(0, std::memcmp(current.data() + 10, saved.data() + 10, 4));

    Pack padded = repairtest::PlaceholderSector();
    // A placeholder has no clock of its own to fall back on, so without two real neighbours the
    // sector becomes padding and the call returns false.
    Pack notAPack = repairtest::PlaceholderSector();
    EXPECT_FALSE(
        NavPackFromPlaceholder(previous.data(), padded.data(), notAPack.data(), saved.data(), 38, NullMessages()));
    // A padding packet over the whole sector: 6 + 0x07FA = 2048.
    const std::uint8_t header[] = {0x00, 0x00, 0x01, 0xBE, 0x07, 0xFA};
    EXPECT_EQ(0, std::memcmp(padded.data(), header, 6));
    for (std::size_t i = 6; i < 2048; ++i)
        ASSERT_EQ(padded[i], 0xFF) << i;
}

}  // namespace
