/*
 * Guards a disc job against title files that change, vanish or come out too short. A title's file
 * sequence is stamped when it is examined; before the job uses it, the stamp is taken again and
 * compared, and a difference leads to a new probe that either updates the project record or fails
 * the check. During authoring, the tool's output lines feed a running range of video times, which
 * is then held against the probed length. Errors go to the job's log, and both checks report
 * failure by returning false.
 */
#include "jobs/title_check.h"
#include "jobs/error_text.h"

#include "jobs/disc_plan.h"
#include "jobs/job_engine.h"
#include "jobs/media_probe.h"
#include "jobs/title_probes.h"
#include "jobs/title_size.h"
#include "repair/sequence_name.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Mixes the value in byte by byte, lowest byte first, in the FNV-1a manner: xor, then multiply.
// The result depends on the order of calls, so the same sizes and times in another file order give
// another digest.
void Fold(std::uint64_t& digest, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        digest ^= (value >> (8 * i)) & 0xFF;
        digest *= kFnvPrime;
    }
}

// Leaves `known` out of the comparison; the caller has to test it first.
bool SameFiles(const TitleFiles& a, const TitleFiles& b)
{
    return a.count == b.count && a.bytes == b.bytes && a.digest == b.digest;
}

const char* FileNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// A reason on one log line: the prober may give several.
std::string OneLine(std::string text)
{
    // The search resumes at the inserted "; ", which holds no newline, so the loop ends: "a\nb"
    // becomes "a; b".
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "; ");
    return text;
}

// "10.540" or, from a tool that follows a locale, "10,540"; false when no number starts at `p`.
bool ReadSeconds(const char*& p, double* seconds)
{
    // strtoull would also accept leading blanks or a sign, so a digit is demanded first. On
    // failure `p` stays where it was; on success it stands just after the number.
    if (*p < '0' || *p > '9')
        return false;
    char* end = nullptr;
    double value = static_cast<double>(std::strtoull(p, &end, 10));
    p = end;
    if (*p == '.' || *p == ',') {
        ++p;
        double scale = 0.1;
        for (; *p >= '0' && *p <= '9'; ++p, scale /= 10)
            value += (*p - '0') * scale;
    }
    *seconds = value;
    return true;
}

}  // namespace

// `files` is reset first and filled only once the whole sequence has been read, so after a failure
// `known` is still false.
bool StampTitleFiles(const char* firstFile, TitleFiles* files, std::string* error)
{
    *files = TitleFiles{};
    char name[PATH_MAX];
    if (std::strlen(firstFile) >= sizeof name) {
        *error = std::string(firstFile) + ": " + ErrorText(ENAMETOOLONG);
        return false;
    }
    std::strcpy(name, firstFile);
    std::uint64_t digest = kFnvOffset;
    std::uint32_t count = 0;
    std::uint64_t bytes = 0;
    // As many members as the title set's size counts.
    while (count < kMaxTitleSets) {
        struct stat info;
        if (stat(name, &info) != 0) {
            // A missing first file is an error, and so is any failure other than ENOENT further
            // on, such as a denied directory.
            if (count > 0 && errno == ENOENT)
                break;  // the sequence ends at its first missing member
            *error = std::string(name) + ": " + ErrorText(errno);
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            *error = std::string(name) + ": it is no regular file";
            return false;
        }
        // stat succeeds even without read permission on the file; opening it shows that it can be
        // read.
        const int fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            *error = std::string(name) + ": " + ErrorText(errno);
            return false;
        }
        close(fd);
        Fold(digest, static_cast<std::uint64_t>(info.st_size));
        Fold(digest, static_cast<std::uint64_t>(info.st_mtim.tv_sec));
        Fold(digest, static_cast<std::uint64_t>(info.st_mtim.tv_nsec));
        bytes += static_cast<std::uint64_t>(info.st_size);
        ++count;
        // The next name overwrites the current one in the same buffer; 0 ends the sequence.
        if (NextSequenceName(name, name, sizeof name, 1) == 0)
            break;
    }
    files->known = true;
    files->count = count;
    files->bytes = bytes;
    files->digest = digest;
    return true;
}

// An empty `probe` skips probing and leaves just the stamp in `media`. `probeFailed` tells a
// failed probe from files that could not be stamped, as both return false.
bool ExamineTitleSet(const char* probe, const char* firstFile, TitleMedia* media, std::string* error, bool* probeFailed)
{
    *media = TitleMedia{};
    *probeFailed = false;
    // Stamped before the probe: a file that changes while it is probed differs from its stamp.
    TitleFiles files;
    if (!StampTitleFiles(firstFile, &files, error))
        return false;
    if (probe[0] != '\0' && !ProbeCache::Shared().Probe(probe, firstFile, media, error)) {
        *probeFailed = true;
        return false;
    }
    media->files = files;
    return true;
}

// Goes on after a bad title, so one run logs the problems of all of them.
bool CheckTitleFiles(JobEngine& engine)
{
    ProjectRecord& record = engine.Record();
    bool ok = true;
    const std::uint32_t count = std::min<std::uint32_t>(record.TitleCount, kMaxTitleSets);
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* path = record.TitlePath[i];
        TitleMedia& media = record.TitleInfo[i];
        TitleFiles now;
        std::string error;
        if (!StampTitleFiles(path, &now, &error)) {
            engine.LogError("DECK: Cannot read the title file %s !", error.c_str());
            ok = false;
            continue;
        }
        // A title without an earlier stamp only has to be readable.
        if (!media.files.known || SameFiles(media.files, now))
            continue;
        if (record.Probe[0] == '\0') {
            engine.LogError("DECK: The title file %s has changed since it was added: add it again !", path);
            ok = false;
            continue;
        }
        TitleMedia fresh;
        if (!ProbeCache::Shared().Probe(record.Probe, path, &fresh, &error)) {
            engine.LogError("DECK: The title file %s has changed since it was added, and %s cannot read it now: %s !",
                            path, FileNameOf(record.Probe), OneLine(error).c_str());
            ok = false;
            continue;
        }
        char was[24];
        char is[24];
        FormatLength(media.durationMs, was, sizeof was);
        FormatLength(fresh.durationMs, is, sizeof is);
        // A file shorter by exactly the tolerance still passes. The record keeps its old stamp on
        // failure, so the next check meets the same difference again.
        if (media.probed && fresh.durationMs + kLengthToleranceMs < media.durationMs) {
            engine.LogError("DECK: %s ended after %s of %s: the file is damaged or was cut !", path, is, was);
            ok = false;
            continue;
        }
        engine.LogLine("DECK: The title file %s has changed since it was added; probed again, it lasts %s", path, is);
        // `now` was taken before the probe, so a change during probing shows up at the next check.
        fresh.files = now;
        media = fresh;
        const std::uint32_t mb = TitleSetSizeMiB(path);
        // The old size is taken out of the total before its entry is overwritten below.
        record.TotalSizeMB = record.TotalSizeMB - record.TitleSizeMB[i] + mb;
        record.TitleSizeMB[i] = mb;
    }
    return ok;
}

void AuthoredLength::Line(const char* line)
{
    if (std::strncmp(line, "INFO: Video pts = ", 18) != 0)
        return;
    const char* p = line + 18;
    double start = 0;
    double end = 0;
    if (!ReadSeconds(p, &start) || std::strncmp(p, " .. ", 4) != 0)
        return;
    p += 4;
    if (!ReadSeconds(p, &end) || end < start)
        return;
    start_ = known_ ? std::min(start_, start) : start;
    end_ = known_ ? std::max(end_, end) : end;
    known_ = true;
}

std::uint64_t AuthoredLength::Ms() const
{
    // Rounded, since a decimal fraction held in binary can fall just below the whole millisecond
    // and would lose one if cut off.
    return known_ ? static_cast<std::uint64_t>(std::llround((end_ - start_) * 1000.0)) : 0;
}

bool CheckAuthoredLength(JobEngine& engine, const char* path, const TitleMedia& media, TvStandard standard,
                         const AuthoredLength& authored)
{
    // The authored range counts video times only, so the picture's own length, where known,
    // replaces the title's duration in a copy.
    TitleMedia picture = media;
    if (media.videoMs != 0)
        picture.durationMs = media.videoMs;
    const std::uint64_t probed = DiscDurationMs(picture, standard);
    // Without a probed length or an authored range there is nothing to compare, and the title
    // passes. Adding the tolerance to the authored side avoids an unsigned subtraction that would
    // wrap when the authored title is the longer one.
    if (!media.probed || !authored.Known() || authored.Ms() + kLengthToleranceMs >= probed)
        return true;
    char was[24];
    char is[24];
    FormatLength(probed, was, sizeof was);
    FormatLength(authored.Ms(), is, sizeof is);
    engine.LogError("DECK: %s ended after %s of %s: the file is damaged or was cut !", path, is, was);
    return false;
}
