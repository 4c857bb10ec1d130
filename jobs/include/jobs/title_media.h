// What the prober found out about a title set's first file, and what its files were when it was
// added. A title set that was not probed (`probed` false) goes through the repair tool as it is.
#pragma once

#include <cstdint>

enum class TvStandard : std::uint8_t { kUnknown = 0, kPal, kNtsc };

enum class FieldOrder : std::uint8_t { kProgressive = 0, kTopFirst, kBottomFirst };

// The first audio stream as the disc sees it: AC-3 at 48 kHz and at most 448 kb/s, DVD LPCM and
// MPEG audio at 48 kHz can be copied (MPEG audio on PAL discs only); anything else is converted.
enum class AudioKind : std::uint8_t { kNone = 0, kAc3, kLpcm, kMp2, kOther };

constexpr unsigned kMaxAudioStreams = 8;  // what a title set carries
constexpr unsigned kMaxChapters = 99;     // what a title has

// What an audio stream is for, as its source marks it.
enum class AudioRole : std::uint8_t { kNormal = 0, kCommentary, kDescriptive };

// One audio stream of the source, in the source's order.
struct AudioStream {
    AudioKind kind;
    AudioRole role;
    bool isDefault;      // the source marks it as the one to play
    char language[3];    // two-letter ISO 639-1 code; empty when not known
    std::uint32_t kbps;  // 0 when not known
};

// A subtitle stream's coding: text (SubRip, ASS/SSA, mov_text, WebVTT) is drawn for the disc,
// bitmaps (PGS, DVB, DVD subpictures) are encoded as they are.
enum class SubtitleCoding : std::uint8_t { kText = 0, kBitmap };

constexpr unsigned kMaxSubpictureStreams = 32;  // what a title set carries

// A subtitle stream of the title file as the prober lists it, in the file's order.
struct SubtitleStreamInfo {
    SubtitleCoding coding;
    std::uint8_t index;           // among the file's subtitle streams ("-map 0:s:N")
    bool isDefault;               // the source marks it as the one to show
    bool forced;                  // the source marks it as forced (shown whatever the player's choice)
    char language[3];             // two-letter code, empty when not known
    std::uint16_t width, height;  // a bitmap stream's canvas, 0 when not given
};

// The files of a title set (its title file sequence) as they were when it was added: a creation
// compares them with the files as they are, so a file changed since then is noticed.
struct TitleFiles {
    bool known;            // false: nothing was recorded
    std::uint32_t count;   // members of the sequence
    std::uint64_t bytes;   // of all members together
    std::uint64_t digest;  // of every member's size and modification time
};

struct TitleMedia {
    bool probed;
    // An MPEG-2 program stream whose video has a DVD size, rate and aspect of `dvdStandard` and
    // declares a bitrate and buffer within the DVD's limits: its video is authored as it is.
    TvStandard dvdStandard;
    FieldOrder fieldOrder;
    bool hasAudio;
    bool audioIsAc3;         // AC-3 that can be copied (audio == kAc3)
    AudioKind audio;         // kNone without audio
    bool navigationPacks;    // the program stream already has navigation packs (or their placeholders)
    std::uint16_t rotation;  // 0, 90, 180 or 270 degrees, clockwise, as players turn the picture
    std::uint32_t width;     // coded size
    std::uint32_t height;
    std::uint32_t rateNum;  // frame rate
    std::uint32_t rateDen;
    std::uint32_t darNum;  // display aspect of the coded picture (before turning)
    std::uint32_t darDen;
    std::uint32_t audioKbps;   // of the first audio stream, 0 when not known
    std::uint64_t durationMs;  // of the whole file
    std::uint64_t videoMs;     // of its video stream, 0 when the prober did not say
    TitleFiles files;
    // Added, but its probe has not ended yet: nothing about it is known, and no creation starts.
    bool probing;
    // Every audio stream (the first kMaxAudioStreams of them); audio, audioIsAc3 and audioKbps
    // above describe the first.
    std::uint32_t audioCount;
    AudioStream audioStreams[kMaxAudioStreams];
    // The source's own chapters, in milliseconds of the source from its start: the first at 0,
    // each at least a second after the one before; none when the file has no chapters.
    std::uint32_t chapterCount;
    std::uint32_t chapterMs[kMaxChapters];
    // The file's subtitle streams that the disc can take, the first kMaxSubpictureStreams.
    std::uint32_t subtitleCount;
    SubtitleStreamInfo subtitles[kMaxSubpictureStreams];
    // The peak rate a DVD-ready stream's video declares, in kb/s; 0 for any other.
    std::uint32_t videoPeakKbps;
};
