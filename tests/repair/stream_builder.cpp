/*
 * Lays out 2048-byte packs byte by byte, with known start codes and lengths, so that the repair
 * tests can say exactly what has to come out. Most builders start from PackHeader and write their
 * packet from offset 14 on; PlaceholderSector has no pack header. Append and Join string packs
 * into a stream, which TempDir::Write puts on disk and ReadFile fetches back.
 */
#include "stream_builder.h"

#include "repair/pack_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace repairtest {
namespace {

// The length field 0x0012 is 18, so the whole header takes 6 + 18 = 24 bytes and, placed at 14,
// ends at 38.
const std::uint8_t kSystemHeader[] = {
    0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xBA, 0xC5, 0x06, 0xE1, 0x7F,
    0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02,
};

void Put(Pack& pack, std::size_t at, std::initializer_list<std::uint8_t> bytes)
{
    for (std::uint8_t b : bytes)
        pack[at++] = b;
}

// High byte first, as MPEG lengths are stored: 2028 becomes 07 EC.
void Put16(Pack& pack, std::size_t at, unsigned value)
{
    pack[at] = static_cast<std::uint8_t>(value >> 8);
    pack[at + 1] = static_cast<std::uint8_t>(value);
}

// A padding packet from `at` to the end of the pack.
void PadFrom(Pack& pack, std::size_t at)
{
    Put(pack, at, {0x00, 0x00, 0x01, 0xBE});
    // The length counts what follows the first 6 bytes of the packet: from 14 that is 2048 - 14 -
    // 6 = 2028.
    Put16(pack, at + 4, static_cast<unsigned>(pack.size() - at - 6));
    std::memset(pack.data() + at + 6, 0xFF, pack.size() - at - 6);
}

}  // namespace

Pack PackHeader(std::uint64_t scr)
{
    Pack pack;
    pack.fill(0xC5);
    Put(pack, 0, {0x00, 0x00, 0x01, 0xBA});
    vobmend::EncodeScr(pack.data(), scr);
    // The low three bits of 0xF8 give a stuffing length of 0, so the next packet starts at 14.
    Put(pack, 10, {0x01, 0x89, 0xC3, 0xF8});
    return pack;
}

Pack SystemHeaderPack(std::uint64_t scr, unsigned headerLength)
{
    Pack pack = PackHeader(scr);
    std::memcpy(pack.data() + 14, kSystemHeader, sizeof kSystemHeader);
    Put16(pack, 18, headerLength);
    std::size_t end = 20 + headerLength;
    // A padding packet needs 6 bytes for itself. With length 2028 the header ends at 2048 and none
    // is added.
    if (end + 6 <= pack.size())
        PadFrom(pack, end);
    return pack;
}

Pack CompleteNavPack(std::uint64_t scr)
{
    Pack pack = PackHeader(scr);
    std::memcpy(pack.data() + 14, kSystemHeader, sizeof kSystemHeader);
    std::memset(pack.data() + 38, 0, pack.size() - 38);
    // 38 + 6 + 0x3D4 (980) = 1024, where the second packet starts; 1024 + 6 + 0x3FA (1018) = 2048.
    Put(pack, 38, {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00});
    Put(pack, 1024, {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01});
    return pack;
}

Pack Ps2Pack(std::uint64_t scr, unsigned packetLength)
{
    Pack pack = PackHeader(scr);
    std::memset(pack.data() + 14, 0x5A, pack.size() - 14);
    Put(pack, 14, {0x00, 0x00, 0x01, 0xBF});
    Put16(pack, 18, packetLength);
    return pack;
}

Pack PlaceholderSector()
{
    Pack pack;
    pack.fill(0x33);
    // 0x07FA is 2042, which with the 6 bytes before it fills the sector.
    Put(pack, 0, {0x00, 0x00, 0x01, 0xBD, 0x07, 0xFA});
    pack[16] = 0xA0;
    return pack;
}

Pack PaddingPack(std::uint64_t scr)
{
    Pack pack = PackHeader(scr);
    PadFrom(pack, 14);
    return pack;
}

Pack VideoPack(std::uint64_t scr, const VideoOptions& options)
{
    Pack pack = PackHeader(scr);
    std::size_t at = 14;
    if (options.systemHeader) {
        std::memcpy(pack.data() + at, kSystemHeader, sizeof kSystemHeader);
        at += sizeof kSystemHeader;
    }
    Put(pack, at, {0x00, 0x00, 0x01, options.streamId});
    Put16(pack, at + 4, static_cast<unsigned>(pack.size() - at - 6));
    Put(pack, at + 6, {options.pesFlags, 0xC0, 10, 0x31, 0x00, 0x03, 0x5F, 0x91, 0x11, 0x00, 0x03, 0x44, 0x41});
    std::size_t data = at + 19;
    // Neighbouring bytes differ by 7, so the filler never holds two zero bytes in a row and cannot
    // form a start code.
    for (std::size_t i = data; i < pack.size(); ++i)
        pack[i] = static_cast<std::uint8_t>(i * 7 + 3);
    if (options.sequenceHeader)
        Put(pack, data, {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, 0x33});
    if (options.gop) {
        Put(pack, 210, {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00});
        // closed_gop is bit 0x40 of this byte; broken_link, bit 0x20, stays clear in both cases.
        pack[217] = options.closedGop ? 0x40 : 0x00;
    }
    return pack;
}

Pack AudioPack(std::uint64_t scr)
{
    Pack pack = PackHeader(scr);
    Put(pack, 14, {0x00, 0x00, 0x01, 0xC0});
    Put16(pack, 18, static_cast<unsigned>(pack.size() - 20));
    Put(pack, 20, {0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01});
    return pack;
}

void Append(Bytes& bytes, const Pack& pack) { bytes.insert(bytes.end(), pack.begin(), pack.end()); }

Bytes PackBytes(const Pack& pack) { return Bytes(pack.begin(), pack.end()); }

Bytes Join(const std::vector<Pack>& packs)
{
    Bytes bytes;
    for (const Pack& pack : packs)
        Append(bytes, pack);
    return bytes;
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const
{
    std::string path = Path(name);
    EXPECT_TRUE(testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()))) << path;
    return path;
}

Bytes ReadFile(const std::string& path)
{
    std::string content = testsupport::ReadFile(path);
    return Bytes(content.begin(), content.end());
}

}  // namespace repairtest
