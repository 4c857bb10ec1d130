/*
 * Proves that a burnt track can be read back as it was sent. A TrackRecord is fed the track's
 * bytes on their way to the disc and keeps a CRC-32 for each block and one SHA-256 for the whole.
 * After its Finish, VerifyTrack waits for the drive to have the disc ready, then ReadBack reads
 * the same number of bytes and compares them. The block sums tell where a difference lies, and the
 * SHA-256 confirms the track as a whole. Failures come back as a report, which VerifyTrack turns
 * into one line for `say`.
 */
#include "bridges/disc_verify.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Each read fills one of the hash's chunks: the next read and the block check sums run while
// the SHA-256 of the chunk before is computed.
constexpr std::size_t kReadBytes = Sha256Worker::kChunkBytes;
// Each read then starts on a block boundary, so no block's check sum has to be carried from one
// buffer to the next.
static_assert(kReadBytes % kVerifyBlockBytes == 0);

class FileCloser {
public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser()
    {
        if (fd_ >= 0)
            close(fd_);
    }

private:
    int fd_;
};

// Fills `buffer` from `offset` as far as the file gives; the count. `error` is the errno of a
// read that failed, 0 when the file simply ended.
std::size_t ReadFully(int fd, unsigned char* buffer, std::size_t size, std::uint64_t offset, int* error)
{
    std::size_t got = 0;
    *error = 0;
    while (got < size) {
        // pread takes its own offset, so a short or interrupted read resumes at `got` without
        // relying on the file position.
        const ssize_t n = pread(fd, buffer + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            // The bytes read before the error still count, so the caller can compare them.
            break;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size)
{
    // Passing an earlier result as `crc` continues that sum, and 0 starts a new one; Feed relies
    // on this for blocks that arrive in parts.
    return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

// Pieces may be of any size, because the sum of an unfinished block waits in crc_ and inBlock_.
// With 2048-byte blocks, a piece of 3000 bytes completes one block and leaves 952 bytes; a second
// such piece gives 1096 to complete the next and leaves 1904.
void TrackRecord::Feed(const void* data, std::size_t size)
{
    sha_.Update(data, size);
    bytes_ += size;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const std::size_t take = size < kVerifyBlockBytes - inBlock_ ? size : kVerifyBlockBytes - inBlock_;
        crc_ = Crc32(crc_, p, take);
        inBlock_ += take;
        p += take;
        size -= take;
        if (inBlock_ == kVerifyBlockBytes) {
            crcs_.push_back(crc_);
            crc_ = 0;
            inBlock_ = 0;
        }
    }
}

// A short last block gets a check sum over just its own bytes, as ReadBack computes it too. Must
// come before the record is compared, since the digest and that last sum are missing until then.
void TrackRecord::Finish()
{
    if (inBlock_ > 0) {
        crcs_.push_back(crc_);
        crc_ = 0;
        inBlock_ = 0;
    }
    digestOk_ = sha_.Finish(digest_);
}

// The returns for a failed open or a short read set only the error and the block, leaving `result`
// as VerifyReport initialises it.
VerifyReport ReadBack(const char* node, const TrackRecord& sent, ReadBackProgress& progress)
{
    VerifyReport report;
    const int fd = open(node, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        report.error = errno;
        return report;
    }
    FileCloser closer(fd);
    // Whatever the system still holds of the drive is not what the disc says.
    struct stat info = {};
    if (fstat(fd, &info) == 0 && S_ISBLK(info.st_mode))
        ioctl(fd, BLKFLSBUF, 0);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    Sha256Worker sha;
    const std::uint64_t total = sent.Bytes();
    std::uint64_t done = 0;
    while (done < total) {
        const std::size_t want = total - done < kReadBytes ? static_cast<std::size_t>(total - done) : kReadBytes;
        unsigned char* buffer = sha.Next();
        int error = 0;
        const std::size_t usable = ReadFully(fd, buffer, want, done, &error);
        // Whole blocks first: a block that was read is compared before a read error is told.
        for (std::size_t at = 0; at < usable; at += kVerifyBlockBytes) {
            const std::size_t length = usable - at < kVerifyBlockBytes ? usable - at : kVerifyBlockBytes;
            const std::uint64_t block = (done + at) / kVerifyBlockBytes;
            // A short block counts only at the end of the track. In a track of 5000 bytes the
            // third block has 904, and 4096 + 904 is the total, so it is compared. Had the read
            // stopped at 4500, its 404 bytes would be skipped and block 4500 / 2048 = 2 reported
            // below.
            const bool wholeBlock = length == kVerifyBlockBytes || done + at + length == total;
            if (!wholeBlock)
                break;
            if (Crc32(0, buffer + at, length) != sent.BlockCrc(block)) {
                report.result = VerifyResult::kMismatch;
                report.badBlock = block;
                return report;
            }
        }
        if (usable < want) {
            report.badBlock = (done + usable) / kVerifyBlockBytes;
            report.error = error;  // 0: the medium ends before the track does
            return report;
        }
        // Queued only after the comparison, as the worker hashes this buffer while the next one is
        // filled.
        sha.Queue(usable);
        done += usable;
        progress.Read(done, total);
    }
    const bool digested = sha.Finish(report.digest);
    if (!digested || !sent.DigestOk()) {
        report.result = VerifyResult::kDigestError;
        std::snprintf(report.problem, sizeof report.problem, "%s", digested ? sent.Problem() : sha.Problem());
        return report;
    }
    if (std::memcmp(report.digest, sent.Digest(), sizeof report.digest) != 0) {
        // Every block's check sum agreed, yet the whole differs: no block can be named.
        report.result = VerifyResult::kMismatch;
        // One past the last index, as blocks count from 0: a track of three blocks reports block 3
        // of 3.
        report.badBlock = sent.Blocks();
        return report;
    }
    report.result = VerifyResult::kMatch;
    return report;
}

// Returns 0 when reading may begin, else an errno value. Anything but a block device, such as an
// image file, needs no loading.
int LoadForReadBack(const char* node, unsigned waitSeconds)
{
    struct stat info = {};
    if (stat(node, &info) != 0)
        return errno;
    if (!S_ISBLK(info.st_mode))
        return 0;
    // O_NONBLOCK lets the open succeed with no disc or an open tray, so that the status can be
    // asked for.
    const int fd = open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    FileCloser closer(fd);
    int status = ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    if (status < 0)
        return 0;  // not a CD/DVD drive: nothing to load
    if (status == CDS_TRAY_OPEN)
        ioctl(fd, CDROMCLOSETRAY, 0);
    // A drive takes a few seconds to spin up and read the disc it was just given.
    constexpr long kPollNanoseconds = 250 * 1000 * 1000;
    // Four polls a second: 60 seconds make 240. An open tray or a drive not yet ready keeps the
    // loop waiting; only a missing disc ends it early.
    for (unsigned polls = 0; polls < waitSeconds * 4; ++polls) {
        status = ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
        if (status == CDS_DISC_OK)
            return 0;
        if (status == CDS_NO_DISC)
            return ENOMEDIUM;
        const timespec pause = {0, kPollNanoseconds};
        nanosleep(&pause, nullptr);
    }
    // With a wait of 0 seconds the loop never runs, and the first status decides.
    return status == CDS_DISC_OK ? 0 : ENOMEDIUM;
}

bool VerifyRequested()
{
    const char* value = std::getenv("BURNDECK_VERIFY");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

namespace {

class PercentLines : public ReadBackProgress {
public:
    explicit PercentLines(void (*say)(bool, const char*)) : say_(say) {}
    void Read(std::uint64_t bytes, std::uint64_t total) override
    {
        // Rounds down, so 100 appears only once all bytes are read.
        const int percent = total == 0 ? 100 : static_cast<int>(bytes * 100 / total);
        if (percent <= shown_)
            return;
        shown_ = percent;
        char text[64];
        std::snprintf(text, sizeof text, "Verify: %d%% read back", percent);
        say_(false, text);
    }

private:
    void (*say_)(bool, const char*);
    int shown_ = -1;
};

}  // namespace

// To be asked before the burn, while a hash that cannot work can still stop it without costing a
// disc.
bool ReadyToVerify(const TrackRecord& sent, void (*say)(bool error, const char* text))
{
    if (sent.Ready())
        return true;
    char text[512];
    std::snprintf(text, sizeof text, "Verify: the SHA-256 could not be computed: %s; nothing was burnt",
                  sent.Problem());
    say(true, text);
    return false;
}

bool VerifyTrack(const char* node, const TrackRecord& sent, void (*say)(bool error, const char* text))
{
    constexpr unsigned kLoadSeconds = 60;
    char text[1024];
    const std::uint64_t blocks = sent.Blocks();
    std::snprintf(text, sizeof text, "Verify: reading back %" PRIu64 " blocks from %s", blocks, node);
    say(false, text);
    VerifyReport report;
    const int loaded = LoadForReadBack(node, kLoadSeconds);
    if (loaded != 0) {
        // A drive that never became ready is reported through the same path as a failed read.
        report.error = loaded;
    } else {
        PercentLines progress(say);
        report = ReadBack(node, sent, progress);
    }
    switch (report.result) {
    case VerifyResult::kMatch: {
        char hex[65];
        Sha256::Hex(report.digest, hex);
        std::snprintf(text, sizeof text, "Verify: disc verified, %" PRIu64 " blocks match (SHA-256 %s)", blocks, hex);
        say(false, text);
        return true;
    }
    case VerifyResult::kMismatch:
        std::snprintf(text, sizeof text, "Verify: mismatch at block %" PRIu64 " of %" PRIu64, report.badBlock, blocks);
        break;
    case VerifyResult::kReadError:
        std::snprintf(text, sizeof text, "Verify: read error at block %" PRIu64 " of %" PRIu64 ": %s", report.badBlock,
                      blocks, report.error != 0 ? std::strerror(report.error) : "the medium ends there");
        break;
    case VerifyResult::kDigestError:
        std::snprintf(text, sizeof text, "Verify: the SHA-256 could not be computed: %s", report.problem);
        break;
    }
    say(true, text);
    return false;
}
