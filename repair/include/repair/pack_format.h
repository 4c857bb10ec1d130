// The MPEG-2 program stream pack as vobmend reads and rewrites it: 2048-byte packs, start
// codes at fixed offsets, the SCR field, and the pack-level edits the repair makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vobmend {

constexpr std::size_t kPackSize = 2048;
constexpr std::size_t kPackHeaderSize = 14;    // pack_stuffing_length is never honoured
constexpr std::size_t kSystemHeaderSize = 24;  // the built-in DVD system header
constexpr std::size_t kMaxSystemHeaderLength = 2028;

// The fourth byte of the start codes 00 00 01 xx that the repair recognises.
enum StartCode : std::uint8_t {
    kPackStart = 0xBA,
    kSystemHeaderStart = 0xBB,
    kPrivateStream1 = 0xBD,
    kPaddingStream = 0xBE,
    kPrivateStream2 = 0xBF,
    kSequenceHeader = 0xB3,
    kGroupStart = 0xB8,
};

inline bool HasStartCode(const std::uint8_t* at, std::uint8_t code)
{
    return at[0] == 0 && at[1] == 0 && at[2] == 1 && at[3] == code;
}

inline unsigned ReadBigEndian16(const std::uint8_t* at) { return (unsigned{at[0]} << 8) | at[1]; }

inline std::uint32_t ReadBigEndian32(const std::uint8_t* at)
{
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// SCR as 27 MHz ticks: SCR_base * 300 + SCR_extension; markers and the '01' bits are ignored.
std::uint64_t DecodeScr(const std::uint8_t* pack);
// Writes `ticks` as SCR_base = ticks / 300, SCR_extension = ticks % 300, with '01' and markers set.
void EncodeScr(std::uint8_t* pack, std::uint64_t ticks);
// Midpoint of the SCRs of two packs, rounded down.
std::uint64_t MidpointScr(const std::uint8_t* previous, const std::uint8_t* next);

// A whole sector that is one private_stream_1 packet without pack header.
bool IsPlaceholderSector(const std::uint8_t* sector);
// A pack whose body is one padding packet of PES_packet_length 2028.
bool IsRemovablePaddingPack(const std::uint8_t* pack);

// Overwrites `sector` with one padding packet filling it, and says so on `messages` (if any).
void MakePaddingPacket(std::uint8_t* sector, std::FILE* messages);

// Removes a system header that stands before a video packet starting with a sequence header,
// turning its bytes into PES header stuffing. `savedHeader` holds this pack's pack header and
// system header (`savedLength` bytes). On the first fold of a run an open GOP gets broken_link.
bool FoldSystemHeader(std::uint8_t* pack, const std::uint8_t* savedHeader, std::size_t savedLength, bool firstFold);

// Rebuilds `current` into a navigation pack with the built-in system header; its SCR becomes
// the midpoint of its neighbours when both are packs.
void RebuildNavPack(const std::uint8_t* previous, std::uint8_t* current, const std::uint8_t* next);

// Turns a placeholder sector into a navigation pack made from the saved header, or into a
// padding packet when a neighbour is not a pack. Returns true for a navigation pack.
bool NavPackFromPlaceholder(const std::uint8_t* previous, std::uint8_t* current, const std::uint8_t* next,
                            const std::uint8_t* savedHeader, std::size_t savedLength, std::FILE* messages);

}  // namespace vobmend
