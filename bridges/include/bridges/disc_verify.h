// Reading a burnt track back and comparing it with what was sent. While the track passes
// through a bridge it is recorded: its SHA-256 and a CRC-32 of every 2048-byte block (4 bytes
// a block, about 9 MiB for a full dual-layer disc), so that the read-back names the first
// block that differs without a copy of the track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bridges/sha256_worker.h"

constexpr std::size_t kVerifyBlockBytes = 2048;

// The CRC-32 of zlib and PNG (reflected, polynomial 0xEDB88320), continued from `crc`; zlib
// computes it.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

class TrackRecord {
public:
    // False when no SHA-256 can be had, so the track could not be verified: `Problem` says why.
    // A bridge asks before it burns anything.
    bool Ready() const { return sha_.Ok(); }
    const char* Problem() const { return sha_.Problem(); }

    void Feed(const void* data, std::size_t size);
    // Ends the track: the last block may be short.
    void Finish();
    std::uint64_t Bytes() const { return bytes_; }
    std::uint64_t Blocks() const { return crcs_.size(); }
    std::uint32_t BlockCrc(std::uint64_t block) const { return crcs_[block]; }
    const unsigned char* Digest() const { return digest_; }
    bool DigestOk() const { return digestOk_; }  // false: the library failed, `Problem` says why

private:
    Sha256Worker sha_;
    std::vector<std::uint32_t> crcs_;
    std::uint32_t crc_ = 0;
    std::size_t inBlock_ = 0;
    std::uint64_t bytes_ = 0;
    unsigned char digest_[32] = {};
    bool digestOk_ = false;
};

enum class VerifyResult {
    kMatch,        // every block and the digest agree
    kMismatch,     // `badBlock` differs
    kReadError,    // `badBlock` could not be read (`error`: its errno; 0 when the medium ended)
    kDigestError,  // every block agrees, but a SHA-256 could not be computed (`problem` says why)
};

struct VerifyReport {
    VerifyResult result = VerifyResult::kReadError;
    std::uint64_t badBlock = 0;
    int error = 0;
    unsigned char digest[32] = {};  // of what was read back, when it was read to the end
    char problem[256] = {};
};

class ReadBackProgress {
public:
    virtual ~ReadBackProgress() = default;
    virtual void Read(std::uint64_t bytes, std::uint64_t total) = 0;
};

// Reads the track's bytes back from the start of `node` (a drive or, for tests, a plain file),
// past the system's caches where it can, and compares them block by block.
VerifyReport ReadBack(const char* node, const TrackRecord& sent, ReadBackProgress& progress);

// A drive whose tray a burner opened is loaded again, and the read-back waits until the drive
// reports a disc (at most `waitSeconds`). Anything that is not a drive needs nothing. Returns 0
// or an errno.
int LoadForReadBack(const char* node, unsigned waitSeconds);

// The job asks for a read-back with BURNDECK_VERIFY=1 in the recorder's environment.
bool VerifyRequested();

// Before a burn that is to be read back: false, with the line
//   Verify: the SHA-256 could not be computed: REASON; nothing was burnt
// said as an error, when `sent` cannot record the track, so that no disc is burnt that could
// not be verified.
bool ReadyToVerify(const TrackRecord& sent, void (*say)(bool error, const char* text));

// The read-back both bridges run after a burn, in their own words: `say` prints one line of
// the bridge's kind (`error` for a failure) with the text given. The lines are
//   Verify: reading back N blocks from NODE
//   Verify: P% read back
//   Verify: disc verified, N blocks match (SHA-256 HEX)
//   Verify: mismatch at block B of N
//   Verify: read error at block B of N: REASON
//   Verify: the SHA-256 could not be computed: REASON
// Returns true when the disc holds the track.
bool VerifyTrack(const char* node, const TrackRecord& sent, void (*say)(bool error, const char* text));
