// Builds small synthetic program streams, pack by pack, for the repair tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace repairtest {

using Pack = std::array<std::uint8_t, 2048>;
using Bytes = std::vector<std::uint8_t>;

// A pack header (14 bytes) with the given SCR in 27 MHz ticks, and a body of 0xC5 bytes.
Pack PackHeader(std::uint64_t scr);

// The DVD system header (header_length 18) at offset 14 behind a pack header, then padding.
Pack SystemHeaderPack(std::uint64_t scr, unsigned headerLength = 18);

// A navigation pack as the authoring tool wants it: pack header, system header, PCI, DSI.
Pack CompleteNavPack(std::uint64_t scr);

// Pack header + one private_stream_2 packet of the given PES_packet_length (2028 for the
// form that vobmend rebuilds).
Pack Ps2Pack(std::uint64_t scr, unsigned packetLength = 2028);

// A whole sector that is one private_stream_1 packet with substream byte 0xA0.
Pack PlaceholderSector();

// Pack header + padding packet of PES_packet_length 2028.
Pack PaddingPack(std::uint64_t scr);

struct VideoOptions {
    bool systemHeader = false;   // a 24-byte system header stands before the video packet
    bool sequenceHeader = true;  // the packet's data begins with a sequence header
    bool gop = false;            // a GOP header at offset 210 of the pack
    bool closedGop = false;
    std::uint8_t streamId = 0xE0;
    std::uint8_t pesFlags = 0x81;  // first flags byte: '10' marks an MPEG-2 PES header
};

// Pack header [+ system header] + video PES packet with PTS/DTS (PES_header_data_length 10)
// filling the pack.
Pack VideoPack(std::uint64_t scr, const VideoOptions& options = {});

// Pack header + MPEG audio packet filling the pack: a pack that the repair leaves alone.
Pack AudioPack(std::uint64_t scr);

Bytes Join(const std::vector<Pack>& packs);
void Append(Bytes& bytes, const Pack& pack);
Bytes PackBytes(const Pack& pack);

// Files for a test in a directory of its own, removed at the end of the test.
// A scratch folder that takes packs as files.
class TempDir {
public:
    std::string Path(const std::string& name) const { return dir_ / name; }
    std::string Write(const std::string& name, const Bytes& bytes) const;

private:
    testsupport::TempDir dir_{"vobmend-test"};
};

Bytes ReadFile(const std::string& path);

}  // namespace repairtest
