// The command lines of burndeck-cdrecord:
//   dev=ADDR driveropts=burnfree -s -n [speed=N] [-dummy] -checkdrive
//   dev=ADDR ... -format      or      dev=ADDR ... blank=fast
//   dev=ADDR ... fs=Nm tsize=Ns -dao [-eject] -
// Everything but the address, the drive check and the two options that cdrskin does not
// implement (-s, -n) goes to cdrskin as it stands.
#pragma once

#include <cstddef>
#include <cstdint>

enum class CdrecordMode { kCheck, kPrepare, kWrite, kOther };

struct CdrecordRequest {
    static constexpr int kMaxPassed = 32;
    CdrecordMode mode = CdrecordMode::kOther;
    char address[16] = {};
    std::uint64_t trackBytes = 0;  // from tsize=, when writing
    bool eject = false;            // -eject
    bool dummy = false;            // -dummy
    const char* passed[kMaxPassed] = {};
    int passedCount = 0;
};

bool ParseCdrecordArgs(int argc, const char* const* argv, CdrecordRequest* request, char* error, std::size_t errorSize);

// cdrecord sizes: a number with an optional unit s (2048 bytes), k, m or g; bytes without.
bool ReadCdrecordSize(const char* text, std::uint64_t* bytes);
