// The read-back's hashes alone, in memory: libcrypto's SHA-256, zlib's CRC-32 per 2048-byte block,
// and a track recorded as the pump passes it (`TrackRecord::Feed` in the pump's 64 KiB pieces,
// the SHA-256 on its worker thread). Prints the median of ROUNDS runs over MIB MiB each.
//   verify_hashes [MIB] [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bridges/disc_verify.h"
#include "bridges/sha256.h"

namespace {

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const long mib = argc > 1 ? std::atol(argv[1]) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (mib <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: verify_hashes [MIB] [ROUNDS]\n");
        return 2;
    }
    constexpr std::size_t kPiece = 64 * 1024;
    std::vector<unsigned char> piece(kPiece);
    for (std::size_t i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<unsigned char>(i * 7 + i / 2048);
    const std::size_t pieces = static_cast<std::size_t>(mib) * 16;
    const double bytes = static_cast<double>(pieces * kPiece);

    std::vector<double> sha, crc, feed;
    std::uint32_t sum = 0;  // keeps the CRCs from being optimised away
    for (int r = 0; r < rounds; ++r) {
        double start = Seconds();
        Sha256 hash;
        for (std::size_t i = 0; i < pieces; ++i)
            hash.Update(piece.data(), piece.size());
        unsigned char digest[32];
        if (!hash.Finish(digest)) {
            std::fprintf(stderr, "SHA-256: %s\n", hash.Problem());
            return 1;
        }
        sha.push_back(Seconds() - start);

        start = Seconds();
        for (std::size_t i = 0; i < pieces; ++i) {
            for (std::size_t at = 0; at < kPiece; at += kVerifyBlockBytes)
                sum ^= Crc32(0, piece.data() + at, kVerifyBlockBytes);
        }
        crc.push_back(Seconds() - start);

        start = Seconds();
        TrackRecord record;
        for (std::size_t i = 0; i < pieces; ++i)
            record.Feed(piece.data(), piece.size());
        record.Finish();
        feed.push_back(Seconds() - start);
        sum ^= record.BlockCrc(0);
    }
    std::printf("%ld MiB, %d rounds, medians (%08x)\n", mib, rounds, sum);
    std::printf("SHA-256 (libcrypto): %.0f MB/s\n", bytes / Median(sha) / 1e6);
    std::printf("CRC-32 per block (zlib): %.0f MB/s\n", bytes / Median(crc) / 1e6);
    std::printf("TrackRecord::Feed: %.0f MB/s (%.2f s)\n", bytes / Median(feed) / 1e6, Median(feed));
    return 0;
}
