/*
 * Recognises and edits single 2048-byte packs in the caller's buffer without changing their size,
 * so a repaired pack fits back over the bytes it came from. Nothing is remembered between calls:
 * the saved header and the neighbouring packs come in as arguments. A navigation pack takes its
 * clock value from its neighbours through the decode, midpoint and encode steps, so both
 * neighbours must still be in memory when it is edited.
 */
#include "repair/pack_format.h"

#include <cstring>

namespace vobmend {
namespace {

constexpr std::uint8_t kBuiltInSystemHeader[kSystemHeaderSize] = {
    0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xBA, 0xC5, 0x06, 0xE1, 0x7F,
    0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02,
};

// PCI packet (PES_packet_length 980) at 38 and DSI packet (1018) at 1024, each followed by 0x81.
constexpr std::size_t kPciOffset = 38;
// Counting 6 bytes of start code and length field for each, the two packets fill the pack exactly:
// 38 + 6 + 980 = 1024 and 1024 + 6 + 1018 = 2048.
constexpr std::size_t kDsiOffset = 1024;
constexpr std::uint8_t kPciHeader[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x81};
constexpr std::uint8_t kDsiHeader[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x81};

constexpr std::uint8_t kPaddingHeader[] = {0x00, 0x00, 0x01, 0xBE, 0x07, 0xFA};

void WriteNavPacketHeaders(std::uint8_t* pack)
{
    std::memcpy(pack + kPciOffset, kPciHeader, sizeof kPciHeader);
    std::memcpy(pack + kDsiOffset, kDsiHeader, sizeof kDsiHeader);
}

bool BothArePacks(const std::uint8_t* previous, const std::uint8_t* next)
{
    return HasStartCode(previous, kPackStart) && HasStartCode(next, kPackStart);
}

}  // namespace

std::uint64_t DecodeScr(const std::uint8_t* pack)
{
    const std::uint8_t* b = pack + 4;
    // Marker bits split the 33-bit base into runs of 3, 2, 8, 5, 2, 8 and 5 bits, joined here from
    // the top down.
    std::uint64_t base = (std::uint64_t{(b[0] >> 3) & 0x07u} << 30) | (std::uint64_t{b[0] & 0x03u} << 28) |
        (std::uint64_t{b[1]} << 20) | (std::uint64_t{(b[2] >> 3) & 0x1Fu} << 15) | (std::uint64_t{b[2] & 0x03u} << 13) |
        (std::uint64_t{b[3]} << 5) | ((b[4] >> 3) & 0x1Fu);
    std::uint64_t extension = (std::uint64_t{b[4] & 0x03u} << 7) | (b[5] >> 1);
    return base * 300 + extension;
}

void EncodeScr(std::uint8_t* pack, std::uint64_t ticks)
{
    std::uint64_t base = ticks / 300;
    std::uint64_t extension = ticks % 300;
    std::uint8_t* b = pack + 4;
    // For example, 301 ticks give base 1 and extension 1, stored as 44 00 04 00 0C 03. Base bits
    // above the 33rd are dropped.
    b[0] = static_cast<std::uint8_t>(0x44 | ((base >> 27) & 0x38) | ((base >> 28) & 0x03));
    b[1] = static_cast<std::uint8_t>(base >> 20);
    b[2] = static_cast<std::uint8_t>(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 0x03));
    b[3] = static_cast<std::uint8_t>(base >> 5);
    b[4] = static_cast<std::uint8_t>(((base << 3) & 0xF8) | 0x04 | ((extension >> 7) & 0x03));
    b[5] = static_cast<std::uint8_t>(((extension << 1) & 0xFE) | 0x01);
}

std::uint64_t MidpointScr(const std::uint8_t* previous, const std::uint8_t* next)
{
    return (DecodeScr(previous) + DecodeScr(next)) / 2;
}

bool IsPlaceholderSector(const std::uint8_t* sector)
{
    return HasStartCode(sector, kPrivateStream1) && sector[4] == 0x07 && sector[5] == 0xFA && sector[16] == 0xA0;
}

bool IsRemovablePaddingPack(const std::uint8_t* pack)
{
    // 0x07EC is 2028, the pack less its 14-byte header and the 6 bytes before the padding. A
    // sector filled by MakePaddingPacket holds 0xFF at offset 14, so it does not match and stays
    // in the output.
    return HasStartCode(pack + kPackHeaderSize, kPaddingStream) && pack[18] == 0x07 && pack[19] == 0xEC;
}

void MakePaddingPacket(std::uint8_t* sector, std::FILE* messages)
{
    std::memcpy(sector, kPaddingHeader, sizeof kPaddingHeader);
    std::memset(sector + sizeof kPaddingHeader, 0xFF, kPackSize - sizeof kPaddingHeader);
    if (messages != nullptr)
        std::fputs("VOBMEND: Created padding packet !\n", messages);
}

bool FoldSystemHeader(std::uint8_t* pack, const std::uint8_t* savedHeader, std::size_t savedLength, bool firstFold)
{
    const std::size_t L = savedLength;  // the video packet starts right behind the system header
    if (L + 9 > kPackSize)
        return false;
    std::uint8_t* video = pack + L;
    if (video[0] != 0 || video[1] != 0 || video[2] != 1 || (video[3] & 0xF0) != 0xE0)
        return false;
    if ((video[6] & 0xC0) != 0x80)
        return false;
    const std::size_t H = video[8];
    // 13 is the 9 fixed header bytes plus the 4 start code bytes read here.
    if (L + 13 + H > kPackSize || !HasStartCode(video + 9 + H, kSequenceHeader))
        return false;

    const unsigned headerLength = ReadBigEndian16(savedHeader + 18);
    const unsigned S = headerLength + 6;  // the whole system header becomes stuffing
    const unsigned packetLength = ReadBigEndian16(video + 4) + S;
    // Both lengths must still fit their fields; a wrapped length would corrupt the packet.
    if (H + S > 0xFF || packetLength > 0xFFFF)
        return false;
    // The packet will begin S bytes earlier but end where it did, so both lengths grow by S. They
    // are set before the move so that the moved header carries them. The returns above leave the
    // pack untouched.
    video[8] = static_cast<std::uint8_t>(H + S);
    video[4] = static_cast<std::uint8_t>(packetLength >> 8);
    video[5] = static_cast<std::uint8_t>(packetLength);
    // The payload stays in place: header and stuffing end at 14 + 9 + H + S, which is L + 9 + H.
    // With a headerLength of 18, S is 24 and L is 38. Source and target overlap when 9 + H exceeds
    // S.
    std::memmove(pack + kPackHeaderSize, video, 9 + H);
    std::memset(pack + kPackHeaderSize + 9 + H, 0xFF, S);

    // The first GOP of a repaired title follows a cut: an open GOP must say so.
    if (firstFold && HasStartCode(pack + 210, kGroupStart) && (pack[217] & 0x40) == 0)
        pack[217] |= 0x20;
    return true;
}

void RebuildNavPack(const std::uint8_t* previous, std::uint8_t* current, const std::uint8_t* next)
{
    std::uint64_t midpoint = MidpointScr(previous, next);
    bool interpolate = BothArePacks(previous, next);
    // The pack's own header is kept, so its old SCR stands when a neighbour is not a pack.
    std::memcpy(current + kPackHeaderSize, kBuiltInSystemHeader, kSystemHeaderSize);
    std::memset(current + kPciOffset, 0, kPackSize - kPciOffset);
    WriteNavPacketHeaders(current);
    if (interpolate)
        EncodeScr(current, midpoint);
}

bool NavPackFromPlaceholder(const std::uint8_t* previous, std::uint8_t* current, const std::uint8_t* next,
                            const std::uint8_t* savedHeader, std::size_t savedLength, std::FILE* messages)
{
    // A placeholder has no pack header and so no SCR of its own to fall back on.
    if (!BothArePacks(previous, next)) {
        MakePaddingPacket(current, messages);
        return false;
    }
    std::uint64_t midpoint = MidpointScr(previous, next);
    std::memcpy(current, savedHeader, savedLength);
    std::memset(current + savedLength, 0, kPackSize - savedLength);
    WriteNavPacketHeaders(current);
    // Must follow the copy, which brings in the SCR of the pack the header was saved from.
    EncodeScr(current, midpoint);
    return true;
}

}  // namespace vobmend
