/*
 * Turns the bridge's argument list into a DvddaoRequest. ParseDvddaoArgs resets the request, then
 * hands the arguments to Parser::One from left to right; an option that takes a value moves the
 * shared index on, so the loop does not see that value as an option. Parser::Finish runs after the
 * last argument, because options may come in any order and their combinations can be judged only
 * then. The first failure ends the parse with a reason in the error buffer, and the request may
 * then be partly filled.
 */
#include "bridges/dvddao_args.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint64_t kMaxBlocks = 0xFFFFFFFFull;  // the job counts blocks in 32 bits
constexpr unsigned kMaxSmall = 100000;
constexpr std::uint64_t kEccBlocks = 16;  // a layer changes only between ECC blocks

// Decimal digits with an optional one-letter `suffix`; nothing else.
bool ReadNumber(const char* text, char suffix, std::uint64_t limit, std::uint64_t* value)
{
    // Needing a digit first refuses null, an empty text, signs, blanks and a lone suffix.
    if (!text || *text < '0' || *text > '9')
        return false;
    std::uint64_t number = 0;
    const char* p = text;
    while (*p >= '0' && *p <= '9') {
        number = number * 10 + static_cast<std::uint64_t>(*p - '0');
        // Tested after each digit, so the number never exceeds ten times the limit plus 9 and
        // cannot wrap in 64 bits with the limits used here.
        if (number > limit)
            return false;
        ++p;
    }
    // The suffix is optional and may stand once: with 's', both "4096" and "4096s" give 4096,
    // while "4096ss" fails at the end test. A suffix of 0 allows none.
    if (suffix && *p == suffix)
        ++p;
    if (*p != '\0')
        return false;
    *value = number;
    return true;
}

bool ReadSmall(const char* text, unsigned* value)
{
    std::uint64_t number = 0;
    if (!ReadNumber(text, 0, kMaxSmall, &number))
        return false;
    *value = static_cast<unsigned>(number);
    return true;
}

bool CopyWord(const char* text, char* out, std::size_t size)
{
    // The size counts the terminating zero, so a 16-byte field takes 15 characters. A leading dash
    // is refused so that a forgotten value does not swallow the next option, as in "--blank -e".
    if (!text || !*text || std::strlen(text) >= size || text[0] == '-')
        return false;
    std::snprintf(out, size, "%s", text);
    return true;
}

struct Parser {
    int argc;
    const char* const* argv;
    DvddaoRequest* request;
    char* error;
    std::size_t errorSize;
    int index = 1;
    bool readsInput = false;
    bool sizeGiven = false;

    bool Fail(const char* format, const char* what)
    {
        // The format must hold exactly one %s; Finish passes "%s" itself and gives its whole
        // message as the argument.
        std::snprintf(error, errorSize, format, what);
        return false;
    }
    // Null when the option is the last argument; the index then stays put and the caller refuses
    // the null.
    const char* Value() { return index + 1 < argc ? argv[++index] : nullptr; }
    bool One(const char* option);
    bool Finish();
};

bool Parser::One(const char* option)
{
    DvddaoRequest& r = *request;
    if (std::strcmp(option, "-d") == 0) {
        const char* value = Value();
        if (!value || std::strlen(value) >= sizeof r.address)
            return Fail("Bad device address after %s", option);
        std::snprintf(r.address, sizeof r.address, "%s", value);
    } else if (std::strcmp(option, "-n") == 0) {
        // Kept for the command line's sake; the check is always made without writing.
    } else if (std::strcmp(option, "-D") == 0) {
        r.dummy = true;
    } else if (std::strcmp(option, "-e") == 0) {
        r.eject = true;
    } else if (std::strcmp(option, "-s") == 0) {
        if (!ReadSmall(Value(), &r.speed))
            return Fail("Bad speed after %s", option);
    } else if (std::strcmp(option, "-v") == 0) {
        if (!ReadSmall(Value(), &r.verbosity))
            return Fail("Bad verbosity after %s", option);
    } else if (std::strcmp(option, "-b") == 0) {
        if (!ReadSmall(Value(), &r.bufferQuarters))
            return Fail("Bad buffer size after %s", option);
    } else if (std::strcmp(option, "-S") == 0) {
        // Zero is refused, which also keeps the progress arithmetic from dividing by a track of
        // zero bytes.
        if (!ReadNumber(Value(), 's', kMaxBlocks, &r.trackBlocks) || r.trackBlocks == 0)
            return Fail("Bad track size after %s", option);
        sizeGiven = true;
    } else if (std::strcmp(option, "-L") == 0) {
        // Zero is refused because the request uses it for "no break given". 1913760 passes, being
        // 16 times 119610; 1913761 does not.
        if (!ReadNumber(Value(), 0, kMaxBlocks, &r.layerBreak) || r.layerBreak == 0 || r.layerBreak % kEccBlocks != 0)
            return Fail("Bad layer break after %s (a block number in whole ECC blocks of 16)", option);
    } else if (std::strcmp(option, "--blank") == 0) {
        if (!CopyWord(Value(), r.blankType, sizeof r.blankType))
            return Fail("Bad blanking type after %s", option);
    } else if (std::strcmp(option, "--format") == 0) {
        if (!CopyWord(Value(), r.formatType, sizeof r.formatType))
            return Fail("Bad format type after %s", option);
    } else if (std::strcmp(option, "-") == 0) {
        readsInput = true;
    } else {
        return Fail("Unknown option %s", option);
    }
    return true;
}

bool Parser::Finish()
{
    DvddaoRequest& r = *request;
    if (!r.address[0])
        return Fail("%s", "No device address given (-d host,target,lun)");
    // A count of 0 is valid and means the check of drive and medium.
    const int modes = (r.blankType[0] ? 1 : 0) + (r.formatType[0] ? 1 : 0) + (readsInput ? 1 : 0);
    if (modes > 1)
        return Fail("%s", "Blanking, formatting and writing exclude each other");
    if (readsInput && !sizeGiven)
        return Fail("%s", "Writing from standard input needs the track size (-S)");
    if (sizeGiven && !readsInput)
        return Fail("%s", "A track size (-S) needs the track on standard input (-)");
    if (r.layerBreak && !readsInput)
        return Fail("%s", "A layer break (-L) needs a track on standard input (-)");
    // Layer 1 runs back over the radii of layer 0, so it can never hold more.
    if (r.layerBreak && (r.layerBreak >= r.trackBlocks || r.layerBreak < r.trackBlocks - r.layerBreak))
        return Fail("%s", "The layer break (-L) must lie in the second half of the track");
    // At most one of these three tests holds after the count above; with none, the mode stays
    // kCheck from the reset request.
    if (r.blankType[0])
        r.mode = DvddaoMode::kBlank;
    if (r.formatType[0])
        r.mode = DvddaoMode::kFormat;
    if (readsInput)
        r.mode = DvddaoMode::kWrite;
    return true;
}

}  // namespace

bool ParseDvddaoArgs(int argc, const char* const* argv, DvddaoRequest* request, char* error, std::size_t errorSize)
{
    *request = DvddaoRequest();
    Parser parser{argc, argv, request, error, errorSize};
    // With "-s 4 -e", Value moves the index from 1 to 2 and the loop then goes on to 3.
    for (; parser.index < argc; ++parser.index) {
        if (!parser.One(argv[parser.index]))
            return false;
    }
    return parser.Finish();
}
