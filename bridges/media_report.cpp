/*
 * Gathers what a tool's text tells of the loaded disc, one line at a time, and judges from it
 * whether an image can be written. ReadMediaInfoLine fills one MediaInfo over many calls; a known
 * label sets its own fields and other lines change nothing, so lines with different labels may
 * come in any order. JudgeMedia works from that record alone and belongs after the last line. The
 * profile number picks the rule: overwritable media count with their whole size, sequential ones
 * only when blank.
 */
#include "bridges/media_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The text after `label` when the line begins with it (leading blanks skipped), else null.
const char* AfterLabel(const char* line, const char* label)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    const std::size_t length = std::strlen(label);
    if (std::strncmp(line, label, length) != 0)
        return nullptr;
    line += length;
    while (*line == ' ' || *line == '\t')
        ++line;
    return line;
}

// The count must have a '*' right behind its digits: "2295104*2KB" gives 2295104. Without digits
// or the star, `blocks` keeps its old value.
bool ReadBlocks(const char* text, std::uint64_t* blocks)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '*')
        return false;
    *blocks = value;
    return true;
}

// Takes the rest of the line, inner blanks included, not just one word. `size` must be at least 1:
// longer text is cut to size - 1 bytes to leave room for the terminator.
void CopyWord(const char* text, char* out, std::size_t size)
{
    std::size_t length = 0;
    while (text[length] && text[length] != '\n' && length + 1 < size)
        ++length;
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        --length;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

void ReadMounted(const char* text, MediaInfo* info)
{
    char* end = nullptr;
    // "1Bh, DVD+R" gives profile 0x1B, as base 16 parsing stops at the h, and then the name DVD+R.
    // Without that h nothing in `info` changes.
    const unsigned long profile = std::strtoul(text, &end, 16);
    if (end == text || *end != 'h')
        return;
    info->mounted = true;
    info->profile = static_cast<unsigned>(profile);
    const char* name = end + 1;
    if (*name == ',')
        ++name;
    while (*name == ' ')
        ++name;
    CopyWord(name, info->typeName, sizeof info->typeName);
}

bool IsSequential(unsigned profile)
{
    switch (profile) {
    case 0x11:  // DVD-R
    case 0x14:  // DVD-RW sequential
    case 0x15:  // DVD-R DL sequential
    case 0x16:  // DVD-R DL layer jump
    case 0x1B:  // DVD+R
    case 0x2B:  // DVD+R DL
    case 0x41:  // BD-R SRM
    case 0x42:  // BD-R RRM
        return true;
    default: return false;
    }
}

std::uint64_t Largest(std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    std::uint64_t largest = a > b ? a : b;
    return largest > c ? largest : c;
}

}  // namespace

bool IsOverwritable(unsigned profile)
{
    switch (profile) {
    case 0x12:  // DVD-RAM
    case 0x13:  // DVD-RW restricted overwrite
    case 0x1A:  // DVD+RW
    case 0x2A:  // DVD+RW DL
    case 0x43:  // BD-RE
        return true;
    default: return false;
    }
}

bool IsDoubleLayer(unsigned profile) { return profile == 0x15 || profile == 0x16 || profile == 0x2B; }

bool TakesDiscAtOnce(unsigned profile) { return profile == 0x11 || profile == 0x14; }

void ReadMediaInfoLine(const char* line, MediaInfo* info)
{
    const char* value = nullptr;
    if ((value = AfterLabel(line, "Mounted Media:"))) {
        ReadMounted(value, info);
    } else if ((value = AfterLabel(line, "Disc status:"))) {
        CopyWord(value, info->discStatus, sizeof info->discStatus);
    } else if ((value = AfterLabel(line, "Free Blocks:"))) {
        ReadBlocks(value, &info->freeBlocks);
    } else if ((value = AfterLabel(line, "Track Size:"))) {
        ReadBlocks(value, &info->trackSize);
    } else if ((value = AfterLabel(line, "READ CAPACITY:"))) {
        ReadBlocks(value, &info->readCapacity);
    }
}

MediaVerdict JudgeMedia(const MediaInfo& info)
{
    MediaVerdict verdict;
    if (!info.mounted)
        return verdict;
    verdict.capacity = info.readCapacity;
    verdict.mediaSize = Largest(info.trackSize, info.freeBlocks, info.readCapacity);
    if (IsOverwritable(info.profile)) {
        // The image replaces whatever the medium holds.
        verdict.problem = kMediaWritable;
        verdict.freeSpace = verdict.mediaSize;
        return verdict;
    }
    if (!IsSequential(info.profile)) {
        verdict.problem = kMediaNotRecordable;
        return verdict;
    }
    // An exact match works because CopyWord took off trailing blanks. For a disc that holds data,
    // mediaSize is already set while freeSpace keeps its default.
    if (std::strcmp(info.discStatus, "blank") != 0) {
        verdict.problem = kMediaHoldsData;
        return verdict;
    }
    verdict.problem = kMediaWritable;
    verdict.freeSpace = info.freeBlocks;
    return verdict;
}
