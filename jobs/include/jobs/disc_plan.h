// What a project's title sets become on the disc: the TV standard, which title sets are
// converted, the video bitrate that fills the disc and whether the conversion takes two passes.
#pragma once

#include "jobs/project_record.h"

#include <cstdint>

// Disc sizes in whole MiB: a single-layer DVD (4,700,372,992 bytes) and a double-layer one
// (8,543,666,176 bytes).
constexpr std::uint32_t kSingleLayerMiB = 4482;
constexpr std::uint32_t kDoubleLayerMiB = 8147;

// Rates in kb/s. A DVD's video may peak at 9.8 Mb/s and its whole multiplex at 10.08 Mb/s, but
// weaker players stutter near those limits on burnt discs: converted video peaks at 9 Mb/s, its
// multiplex is written at 10 Mb/s (the muxer's clock runs a little fast, so it stays below
// 10.08), and its average is at most the MaxVideoRate setting. Below the minimum a converted
// picture is not worth watching.
constexpr std::uint32_t kMaxVideoKbps = 9800;
constexpr std::uint32_t kMaxMuxKbps = 10080;
constexpr std::uint32_t kPeakVideoKbps = 9000;
constexpr std::uint32_t kMuxKbps = 10000;
constexpr std::uint32_t kDefaultMaxVideoKbps = 8000;
constexpr std::uint32_t kMinVideoKbps = 1000;
constexpr std::uint32_t kAudioKbps = 192;

// The average video rate the MaxVideoRate setting allows: its value within the minimum and
// the encoder's peak, kDefaultMaxVideoKbps when it is 0.
std::uint32_t MaxVideoKbps(const ProjectRecord& record);

// The standard the TvStandard setting names ("PAL" or "NTSC", in any case); unknown for anything else.
TvStandard ParseTvStandard(const char* text);
const char* TvStandardName(TvStandard standard);  // "PAL", "NTSC"
// From the country of the locale (LC_ALL, then LANG): NTSC for the countries that broadcast it,
// else PAL.
TvStandard LocaleTvStandard();
// The project's standard: the setting, else that of the first DVD-ready title set, else the
// locale's.
TvStandard ProjectTvStandard(const ProjectRecord& record);

// How converted film (24 or 23.976 progressive frames a second) meets the disc's rate: PAL
// plays it faster at 25 frames, as film transfers do; NTSC repeats fields in the 3:2 cadence
// (24 frames are slowed to 23.976 first).
enum class FilmTransfer : std::uint8_t { kNone, kSpeedUp, kPulldown };
FilmTransfer FilmTransferFor(const TitleMedia& media, TvStandard standard);
// The title's length on the disc: film sped up or slowed for its transfer lasts less or more.
std::uint64_t DiscDurationMs(const TitleMedia& media, TvStandard standard);

// How a title set reaches the authoring tool on a disc of `standard`.
enum class TitleUse : std::uint8_t {
    kAsIs,            // through the repair tool: not probed, or DVD-ready with navigation packs
    kRemuxed,         // DVD-ready streams without navigation packs, copied into a DVD multiplex
    kAudioConverted,  // DVD-ready video, copied, beside audio converted to AC-3
    kConverted,       // the video converted (and the audio too, unless it is AC-3 to copy)
};
// A DVD-ready title set whose kept video and audio (copied, or converted to AC-3 as the remux
// does) would take more than a DVD's multiplex carries is converted.
TitleUse TitleSetUse(const ProjectRecord& record, std::uint32_t index, TvStandard standard);
// What a DVD-ready title set's streams take together when its video is kept: the video's
// declared peak and every audio stream as the remux writes it, in kb/s.
std::uint32_t KeptStreamsKbps(const TitleMedia& media, TvStandard standard);
// "as is", "remuxed", "audio converted", "converted".
const char* TitleUseText(TitleUse use);
// Whether title set `index`'s video is converted: probed and not DVD-ready for `standard`.
bool ConvertsTitleSet(const ProjectRecord& record, std::uint32_t index, TvStandard standard);
// Whether `audio` goes onto a disc of `standard` as it is: AC-3, LPCM, MPEG audio on PAL only.
bool CopiesAudio(AudioKind audio, TvStandard standard);

// The video bitrate of a converted title set and the peak it may reach.
struct VideoRate {
    std::uint32_t kbps = 0;
    std::uint32_t peakKbps = 0;  // the encoder's peak, beside the audio in the multiplex
    bool twoPass = false;        // the disc, not the rate cap, sets the rate
};

struct DiscPlan {
    TvStandard standard = TvStandard::kUnknown;
    std::uint32_t converted = 0;         // title sets to convert
    bool fits = true;                    // every converted title set gets at least the minimum rate
    std::uint32_t videoKbps = 0;         // the rate the disc leaves for the converted title sets
    std::uint32_t plannedMiB = 0;        // what the disc will hold
    std::uint32_t convertedMinutes = 0;  // length of the converted title sets, rounded up
    std::uint32_t minutesFit = 0;        // what fits at the minimum rate, when they do not
};

// Plans the disc of the project's title sets with DiscSize (0: a single-layer disc).
DiscPlan PlanDisc(const ProjectRecord& record);
// The rate of title set `index` under `plan`.
VideoRate TitleVideoRate(const ProjectRecord& record, std::uint32_t index, const DiscPlan& plan);
// The bytes title set `index` takes under `plan`: measured when it is not converted, from its
// rate and length when it is.
double TitleSetBytes(const ProjectRecord& record, std::uint32_t index, const DiscPlan& plan);
