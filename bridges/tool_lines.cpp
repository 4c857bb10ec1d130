/*
 * Recognises single lines of growisofs, dvd+rw-format, dvd+rw-mediainfo and cdrskin and takes the
 * numbers or states out of them. The functions keep no state of their own; what cdrskin says over
 * several lines gathers in the caller's CdrskinMedia, which CdrskinStatus then sums up. The two
 * percentage readers share ReadTenths and write their result only when the whole expected form was
 * found. Lines must come without their line end, because some states are compared as whole
 * strings.
 */
#include "bridges/tool_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// A decimal with at most one fractional digit, in tenths.
bool ReadTenths(const char** cursor, int* tenths)
{
    const char* p = *cursor;
    if (*p < '0' || *p > '9')
        return false;
    long whole = 0;
    while (*p >= '0' && *p <= '9') {
        whole = whole * 10 + (*p - '0');
        // Tested after each digit, so a long run of digits is given up before `whole` can
        // overflow. 1000 still passes and 1001 fails; the callers bring values above 100 percent
        // down to 100.
        if (whole > 1000)
            return false;
        ++p;
    }
    long fraction = 0;
    if (*p == '.') {
        ++p;
        if (*p < '0' || *p > '9')
            return false;
        // Only the first digit after the point counts and the rest are skipped, so "12.37" gives
        // 123: cut off, not rounded.
        fraction = *p - '0';
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    *tenths = static_cast<int>(whole * 10 + fraction);
    *cursor = p;
    return true;
}

}  // namespace

// The byte counts around the slash are checked for their form but not converted; the result comes
// from the brackets alone. "15302656/4700372992 ( 0.3%)" gives 3 tenths.
bool ReadGrowisofsProgress(const char* line, int* tenths)
{
    const char* p = SkipBlanks(line);
    if (*p < '0' || *p > '9')
        return false;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (*p++ != '/')
        return false;
    if (*p < '0' || *p > '9')
        return false;
    while (*p >= '0' && *p <= '9')
        ++p;
    p = SkipBlanks(p);
    if (*p++ != '(')
        return false;
    p = SkipBlanks(p);
    int value = 0;
    if (!ReadTenths(&p, &value) || p[0] != '%' || p[1] != ')')
        return false;
    if (value > 1000)
        value = 1000;
    *tenths = value;
    return true;
}

bool IsGrowisofsDataDone(const char* line)
{
    return std::strncmp(line, "builtin_dd:", 11) == 0 && std::strstr(line, " out @") != nullptr;
}

bool ReadFormatProgress(const char* line, int* percent)
{
    const char* p = line;
    if (std::strncmp(p, "* blanking ", 11) == 0) {
        p += 11;
    } else if (std::strncmp(p, "* formatting ", 13) == 0) {
        p += 13;
    } else {
        return false;
    }
    // Read in tenths and then cut to whole percent: "* blanking 12.9%" gives 129 and then 12.
    int tenths = 0;
    if (!ReadTenths(&p, &tenths) || *p != '%')
        return false;
    *percent = tenths > 1000 ? 100 : tenths / 10;
    return true;
}

bool IsToolComplaint(const char* line)
{
    return std::strncmp(line, ":-(", 3) == 0 || std::strncmp(line, ":-[", 3) == 0;
}

bool IsOpenFailure(const char* line) { return std::strstr(line, ": unable to open: ") != nullptr; }

void ReadCdrskinLine(const char* line, CdrskinMedia* media)
{
    static const char kStatus[] = "cdrskin: status ";
    static const char kType[] = "Mounted media type:";
    static const char kDisk[] = "disk status:";
    if (std::strncmp(line, kStatus, sizeof kStatus - 1) == 0) {
        const char* p = line + sizeof kStatus - 1;
        char* end = nullptr;
        const long status = std::strtol(p, &end, 10);
        // The number must end at a blank or at the end of the line; otherwise `media` is left
        // unchanged.
        if (end == p || (*end != ' ' && *end != '\0'))
            return;
        media->statusLine = static_cast<int>(status);
        const char* text = SkipBlanks(end);
        std::size_t length = std::strlen(text);
        // The text runs from the first quote to the last, so quotes inside it are kept. Without a
        // pair of quotes everything after the number is taken.
        const char* open = std::strchr(text, '"');
        const char* close = open ? std::strrchr(open + 1, '"') : nullptr;
        if (close) {
            text = open + 1;
            length = static_cast<std::size_t>(close - text);
        }
        if (length >= sizeof media->statusText)
            length = sizeof media->statusText - 1;
        std::memcpy(media->statusText, text, length);
        media->statusText[length] = '\0';
        return;
    }
    if (std::strncmp(line, kType, sizeof kType - 1) == 0) {
        media->isDvd = std::strncmp(SkipBlanks(line + sizeof kType - 1), "DVD", 3) == 0;
        return;
    }
    if (std::strncmp(line, kDisk, sizeof kDisk - 1) == 0) {
        const char* state = SkipBlanks(line + sizeof kDisk - 1);
        // These are exact comparisons; any other state leaves `diskStatus` as it was.
        if (std::strcmp(state, "empty") == 0)
            media->diskStatus = kCdrskinBlank;
        if (std::strcmp(state, "incomplete/appendable") == 0)
            media->diskStatus = kCdrskinAppendable;
        if (std::strcmp(state, "complete") == 0)
            media->diskStatus = kCdrskinFull;
    }
}

int CdrskinStatus(const CdrskinMedia& media)
{
    // The status line wins even when the disk status says something else.
    return media.statusLine != kCdrskinUnknown ? media.statusLine : media.diskStatus;
}

bool ReadCdrskinProgress(const char* line, unsigned* doneMb, unsigned* totalMb)
{
    int end = 0;
    // sscanf does not count %*u and %n, so 2 means both sizes were read, even if the text after
    // them differs. Only a full match reaches %n and makes `end` positive. The outputs may
    // therefore already be written when the result is false.
    if (std::sscanf(line, "Track %*u: %u of %u MB written%n", doneMb, totalMb, &end) != 2)
        return false;
    return end > 0;
}
