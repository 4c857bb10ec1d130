// Fake dvd+rw-mediainfo: the report of the real tool for the medium that FAKE_BURNER_MEDIA
// names.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "fake_support.h"

namespace {

// The values that differ between media; the rest of the report is fixed text in main. The three
// counts are blocks of 2048 bytes, and the strings point to literals, so a Report can be copied
// freely.
struct Report {
    const char* mounted;  // "1Bh, DVD+R"
    const char* discStatus;
    const char* sessionState;
    const char* trackState;
    std::uint64_t freeBlocks;
    std::uint64_t trackSize;
    std::uint64_t readCapacity;
};

// There is no default case, so a compiler can warn about a medium added to FakeMedia without a row
// here. The value for no medium falls through to an empty Report whose strings are null; main must
// return before it prints one.
Report ReportFor(FakeMedia media)
{
    const std::uint64_t all = kFakeDvdBlocks;
    switch (media) {
    case FakeMedia::kBlankDvdR: return {"11h, DVD-R Sequential", "blank", "empty", "invisible", all, all, 0};
    case FakeMedia::kBlankDvdPlusR: return {"1Bh, DVD+R", "blank", "empty", "blank", all, all, 0};
    case FakeMedia::kBlankDvdPlusRDl:
        // The double-layer medium has a size of its own instead of the single-layer count in all.
        return {"2Bh, DVD+R Double Layer", "blank", "empty", "blank", kFakeDoubleLayerBlocks,
                kFakeDoubleLayerBlocks,    0};
    case FakeMedia::kAppendableDvdPlusR:
        // 120000 blocks count as written: 2295104 - 120000 = 2175104 are free, and the read
        // capacity is the written part. Keep the three numbers in step.
        return {"1Bh, DVD+R", "appendable", "empty", "blank", all - 120000, all - 120000, 120000};
    case FakeMedia::kFullDvdR:
        return {"11h, DVD-R Sequential", "complete", "complete", "complete", 0, 2000000, 2000000};
    // A rewritable disc is complete with no free blocks here, although the fake cdrskin calls the
    // same medium blank; a caller has to go by the media type.
    case FakeMedia::kDvdPlusRw: return {"1Ah, DVD+RW", "complete", "complete", "complete", 0, all, all};
    case FakeMedia::kCdR: return {"09h, CD-R", "blank", "empty", "blank", 359847, 359847, 0};
    case FakeMedia::kNone: break;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    // Recorded before the argument check, so a call with wrong arguments can still be found in the
    // log.
    RecordCall("dvd+rw-mediainfo", argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s /dev/dvd\n", argv[0]);
        return 150;
    }
    // This failure prints nothing on standard output, unlike a missing medium, which still gets
    // the inquiry line.
    if (ShouldFail("dvd+rw-mediainfo")) {
        std::fprintf(stderr, "%s: unable to open: Permission denied\n", argv[1]);
        return 141;
    }
    std::printf("INQUIRY:                [FAKEVEND][DVD-RW FAKE1234 ][1.00]\n");
    const FakeMedia media = CurrentMedia();
    // The drive answers even when it is empty, so the inquiry line is already out. It is flushed
    // first to stay ahead of the complaint when both streams share a file.
    if (media == FakeMedia::kNone) {
        std::fflush(stdout);
        std::fprintf(stderr, ":-( no media mounted, exiting...\n");
        return 251;
    }
    const Report r = ReportFor(media);
    std::printf("GET [CURRENT] CONFIGURATION:\n");
    std::printf(" Mounted Media:         %s\n", r.mounted);
    std::printf(" Media ID:              FAKE/001\n");
    std::printf(" Current Write Speed:   8.0x1385=11080KB/s\n");
    std::printf(" Write Speed #0:        8.0x1385=11080KB/s\n");
    std::printf("READ DVD STRUCTURE[#0h]:\n");
    std::printf(" Media Book Type:       00h, DVD-ROM book [revision 0]\n");
    std::printf(" Legacy lead-out at:    %" PRIu64 "*2KB=%" PRIu64 "\n", kFakeDvdBlocks, kFakeDvdBlocks * 2048);
    std::printf("READ DISC INFORMATION:\n");
    std::printf(" Disc status:           %s\n", r.discStatus);
    std::printf(" Number of Sessions:    1\n");
    std::printf(" State of Last Session: %s\n", r.sessionState);
    std::printf(" \"Next\" Track:          1\n");
    std::printf(" Number of Tracks:      1\n");
    std::printf("READ TRACK INFORMATION[#1]:\n");
    std::printf(" Track State:           %s\n", r.trackState);
    std::printf(" Track Start Address:   0*2KB\n");
    std::printf(" Next Writable Address: 0*2KB\n");
    std::printf(" Free Blocks:           %" PRIu64 "*2KB\n", r.freeBlocks);
    std::printf(" Track Size:            %" PRIu64 "*2KB\n", r.trackSize);
    // Blocks and bytes must agree, as the same number is printed both ways: 2295104 blocks are
    // 4700372992 bytes.
    std::printf("READ CAPACITY:          %" PRIu64 "*2048=%" PRIu64 "\n", r.readCapacity, r.readCapacity * 2048);
    return 0;
}
