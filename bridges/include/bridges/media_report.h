// What the medium in a drive allows, read from the lines dvd+rw-mediainfo prints.
#pragma once

#include <cstdint>

struct MediaInfo {
    bool mounted = false;          // a "Mounted Media:" line was seen
    unsigned profile = 0;          // MMC profile number of the medium
    char typeName[48] = {};        // e.g. "DVD+RW"
    char discStatus[24] = {};      // "blank", "appendable", "complete" or "other"
    std::uint64_t freeBlocks = 0;  // 2048-byte blocks, of the last track reported
    std::uint64_t trackSize = 0;
    std::uint64_t readCapacity = 0;  // blocks the drive reports as recorded
};

// Feeds one output line; lines that are not understood change nothing.
void ReadMediaInfoLine(const char* line, MediaInfo* info);

// Why a medium cannot take a new disc image from its first block on; 0 means it can.
enum MediaProblem : int {
    kMediaWritable = 0,
    kMediaNone = 1,           // no medium, or the drive could not be read
    kMediaNotRecordable = 2,  // CD, DVD-ROM, or a kind that the writer does not know
    kMediaHoldsData = 3,      // a write-once or sequential medium that is not blank
};

struct MediaVerdict {
    int problem = kMediaNone;
    std::uint64_t capacity = 0;   // recorded blocks, as the drive reports them
    std::uint64_t mediaSize = 0;  // the whole medium, in blocks
    std::uint64_t freeSpace = 0;  // what an image written from block 0 may fill
};

MediaVerdict JudgeMedia(const MediaInfo& info);

// Media that are rewritten in place (DVD+RW, DVD-RW restricted overwrite, DVD-RAM, BD-RE).
bool IsOverwritable(unsigned profile);

// Single-layer DVD-R and sequential DVD-RW, which take a track of known size in one go
// (disc at once); a minimally blanked DVD-RW takes nothing else.
bool TakesDiscAtOnce(unsigned profile);

// Double-layer media that are written once (DVD-R DL, DVD+R DL), whose layer break the writer
// can be told.
bool IsDoubleLayer(unsigned profile);
