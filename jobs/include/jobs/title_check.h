// Whether a title set's files are still the ones that were added, and whether what the
// authoring tool read of a title set is as long as the probe said.
#pragma once

#include "jobs/title_media.h"

#include <cstdint>
#include <string>

class JobEngine;

// How much a title set's authored length may fall short of its probed one.
constexpr std::uint64_t kLengthToleranceMs = 1000;

// Records the files of the title set whose first file is `firstFile`: the first file and the
// members of its title file sequence that follow it. False, with `error` naming the file and the
// reason, when the first file is missing, is no regular file or cannot be opened for reading, or
// when a later member that is there is no regular file or cannot be opened.
bool StampTitleFiles(const char* firstFile, TitleFiles* files, std::string* error);

// Adding a title set: its files stamped, then its first file probed with `probe` (nothing is
// probed when `probe` is empty; a probe the shared ProbeCache keeps for the file as it is now is
// used without running the prober). False when either fails; `probeFailed` then tells which.
bool ExamineTitleSet(const char* probe, const char* firstFile, TitleMedia* media, std::string* error,
                     bool* probeFailed);

// Before a creation touches anything: every title file must be there and readable, and one that
// changed since it was added (its stamp differs) is probed again. A changed title set whose new
// probe is usable goes on with that probe (and its new size); one the prober cannot read now,
// one that has become more than a second shorter (cut), and one that cannot be probed again (no
// prober) are refused. Each refusal is logged; false when there was any.
bool CheckTitleFiles(JobEngine& engine);

// The length of the picture the authoring tool read of one title set, from its lines
// "INFO: Video pts = 0.540 .. 10.540": from the earliest start to the latest end. (Its audio is
// no measure: a conversion pads the sound with silence up to the probed length.)
class AuthoredLength {
public:
    void Line(const char* line);
    bool Known() const { return known_; }
    std::uint64_t Ms() const;

private:
    bool known_ = false;
    double start_ = 0;
    double end_ = 0;
};

// False, after "DECK: <path> ended after <authored> of <probed>: the file is damaged or was cut !",
// when the title set was probed, its authored length is known and falls short of the probed
// length (of its video stream, or else of the whole file; as long as it lasts on a disc of
// `standard`, where film is sped up or slowed) by more than the tolerance.
bool CheckAuthoredLength(JobEngine& engine, const char* path, const TitleMedia& media, TvStandard standard,
                         const AuthoredLength& authored);
