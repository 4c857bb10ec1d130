/*
 * Turns a cdrecord command line into a CdrecordRequest: the device address, the track size, a
 * mode, and the options to be passed on. ParseCdrecordArgs collects everything in one pass and
 * checks the combination afterwards, so the order of the options does not matter. ReadCdrecordSize
 * serves it for the value of tsize=.
 */
#include "bridges/cdrecord_args.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint64_t kMaxTrackBytes = 1ull << 40;

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

bool ReadCdrecordSize(const char* text, std::uint64_t* bytes)
{
    if (*text < '0' || *text > '9')
        return false;
    std::uint64_t number = 0;
    const char* p = text;
    while (*p >= '0' && *p <= '9') {
        number = number * 10 + static_cast<std::uint64_t>(*p - '0');
        // Checked after each digit, so the number is at most 2^40 before the next multiplication
        // by ten, which then cannot overflow 64 bits.
        if (number > kMaxTrackBytes)
            return false;
        ++p;
    }
    std::uint64_t unit = 1;
    switch (*p) {
    case '\0': break;
    case 's':
    case 'S':
        unit = 2048;
        ++p;
        break;
    case 'k':
    case 'K':
        unit = 1024;
        ++p;
        break;
    case 'm':
    case 'M':
        unit = 1024 * 1024;
        ++p;
        break;
    case 'g':
    case 'G':
        unit = 1024 * 1024 * 1024;
        ++p;
        break;
    default: return false;
    }
    // Dividing the limit avoids an overflow in the product. "1024g" is exactly 2^40 and passes,
    // "1025g" is refused, and so is anything after the unit letter.
    if (*p != '\0' || number > kMaxTrackBytes / unit)
        return false;
    *bytes = number * unit;
    return true;
}

bool ParseCdrecordArgs(int argc, const char* const* argv, CdrecordRequest* request, char* error, std::size_t errorSize)
{
    *request = CdrecordRequest();
    CdrecordRequest& r = *request;
    bool readsInput = false;
    bool check = false;
    bool prepare = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (StartsWith(arg, "dev=")) {
            // An address that does not fit is refused, because a truncated one could name another
            // drive.
            if (std::strlen(arg + 4) >= sizeof r.address) {
                std::snprintf(error, errorSize, "Bad device address '%s'", arg + 4);
                return false;
            }
            std::snprintf(r.address, sizeof r.address, "%s", arg + 4);
            continue;
        }
        if (std::strcmp(arg, "-s") == 0 || std::strcmp(arg, "-n") == 0)
            continue;
        if (std::strcmp(arg, "-checkdrive") == 0) {
            check = true;
            continue;
        }
        if (std::strcmp(arg, "-format") == 0 || StartsWith(arg, "blank="))
            prepare = true;
        if (std::strcmp(arg, "-") == 0)
            readsInput = true;
        if (std::strcmp(arg, "-eject") == 0)
            r.eject = true;
        if (std::strcmp(arg, "-dummy") == 0)
            r.dummy = true;
        if (StartsWith(arg, "tsize=") && !ReadCdrecordSize(arg + 6, &r.trackBytes)) {
            std::snprintf(error, errorSize, "Bad track size '%s'", arg);
            return false;
        }
        if (r.passedCount >= CdrecordRequest::kMaxPassed) {
            std::snprintf(error, errorSize, "%s", "Too many options");
            return false;
        }
        // Options noted above, such as -eject, -dummy and tsize=, are still passed on. Only dev=,
        // -s, -n and -checkdrive are left out, by their `continue`.
        r.passed[r.passedCount++] = arg;
    }
    if (!r.address[0]) {
        std::snprintf(error, errorSize, "%s", "No device given (dev=host,target,lun)");
        return false;
    }
    // Each flag counts as 0 or 1, so "blank=fast -" adds up to 2 and is refused. At most one flag
    // is set when the mode is chosen below.
    if (check + prepare + readsInput > 1) {
        std::snprintf(error, errorSize, "%s", "-checkdrive, blanking or formatting and writing exclude each other");
        return false;
    }
    if (readsInput && r.trackBytes == 0) {
        std::snprintf(error, errorSize, "%s", "Writing from standard input needs the track size (tsize=)");
        return false;
    }
    r.mode = check   ? CdrecordMode::kCheck
        : prepare    ? CdrecordMode::kPrepare
        : readsInput ? CdrecordMode::kWrite
                     : CdrecordMode::kOther;
    return true;
}
