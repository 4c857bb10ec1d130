// What the prober found out about a title set's first file. A record of all zeros is a title set
// that was not probed: it goes through the repair tool as it is.
#pragma once

#include <cstdint>

enum class TvStandard : std::uint8_t { kUnknown = 0, kPal, kNtsc };

enum class FieldOrder : std::uint8_t { kProgressive = 0, kTopFirst, kBottomFirst };

struct TitleMedia {
    bool probed;
    // An MPEG-2 program stream whose video has a DVD size and rate of `dvdStandard` and whose
    // audio (if any) is DVD audio: it can be authored without converting.
    TvStandard dvdStandard;
    FieldOrder fieldOrder;
    bool hasAudio;
    bool audioIsAc3;         // AC-3 at 48 kHz, copied as it is
    std::uint16_t rotation;  // 0, 90, 180 or 270 degrees, clockwise, as players turn the picture
    std::uint32_t width;     // coded size
    std::uint32_t height;
    std::uint32_t rateNum;  // frame rate
    std::uint32_t rateDen;
    std::uint32_t darNum;  // display aspect of the coded picture (before turning)
    std::uint32_t darDen;
    std::uint32_t audioKbps;   // of the first audio stream, 0 when not known
    std::uint64_t durationMs;  // of the whole file
};
