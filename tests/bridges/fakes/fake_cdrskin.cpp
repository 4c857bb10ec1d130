// Fake cdrskin: -minfo reports the medium that FAKE_BURNER_MEDIA names, blank= and -format
// print the real tool's lines, and a track from "-" is read up to tsize= with cdrecord-style
// progress and result lines on standard output. Each of them can die half-way through.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake_support.h"

namespace {

// Compares whole arguments, so "-" is not found inside "-minfo" or "-format"; main relies on that
// to recognise a track from standard input. The program name in argv[0] is left out.
bool Has(int argc, char** argv, const char* option)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            return true;
    }
    return false;
}

// Returns a pointer into argv just behind the prefix of the first argument that begins with it:
// "tsize=100s" gives "100s". A bare "blank=" gives an empty string and not null, so callers can
// tell an option without a value from a missing one.
const char* Value(int argc, char** argv, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, length) == 0)
            return argv[i] + length;
    }
    return nullptr;
}

void MediaInfo(FakeMedia media)
{
    struct Entry {
        int status;
        const char* statusText;
        const char* media;
        const char* diskStatus;
    };
    Entry e = {0, "", "", ""};
    switch (media) {
    case FakeMedia::kBlankDvdR:
        e = {1, "burn_disc_blank \"The drive holds a blank disc\"", "DVD-R sequential recording", "empty"};
        break;
    case FakeMedia::kBlankDvdPlusR:
        e = {1, "burn_disc_blank \"The drive holds a blank disc\"", "DVD+R", "empty"};
        break;
    case FakeMedia::kBlankDvdPlusRDl:
        e = {1, "burn_disc_blank \"The drive holds a blank disc\"", "DVD+R/DL", "empty"};
        break;
    case FakeMedia::kDvdPlusRw: e = {1, "burn_disc_blank \"The drive holds a blank disc\"", "DVD+RW", "empty"}; break;
    case FakeMedia::kCdR: e = {1, "burn_disc_blank \"The drive holds a blank disc\"", "CD-R", "empty"}; break;
    case FakeMedia::kAppendableDvdPlusR:
        e = {3, "BURN_DISC_APPENDABLE \"There is an incomplete disc in the drive\"", "DVD+R", "incomplete/appendable"};
        break;
    case FakeMedia::kFullDvdR:
        e = {4, "burn_disc_full \"There is a disc with data on it in the drive\"", "DVD-R sequential recording",
             "complete"};
        break;
    // Without a medium the report ends here, before the inquiry lines. Flushing standard output
    // first keeps the status line ahead of the complaint when both streams go to one file.
    case FakeMedia::kNone:
        std::printf("cdrskin: status 2 BURN_DISC_EMPTY \"There is no disc at all in the drive\"\n");
        std::fflush(stdout);
        std::fprintf(stderr, "cdrskin: SORRY : No media found in drive\n");
        return;
    }
    std::printf("cdrskin: status %d %s\n", e.status, e.statusText);
    std::printf("Device type    : Removable CD-ROM\n");
    std::printf("Vendor_info    : 'FAKEVEND'\n");
    std::printf("Identifikation : 'DVD-RW FAKE1234'\n");
    std::printf("Revision       : '1.00'\n");
    std::printf("Driver flags   : BURNFREE\n");
    std::printf("Supported modes: TAO SAO\n");
    // The class follows from the first letter of the medium: "CD-R" gives CD, "DVD+R/DL" gives
    // DVD. A new medium whose name begins with C would be reported as a CD.
    std::printf("\nMounted media class:      %s\n", e.media[0] == 'C' ? "CD" : "DVD");
    // Dying here leaves a report with the media class but neither media type nor disk status.
    // Die() flushes, so the reader does get the first half.
    if (ShouldDie("cdrskin"))
        Die();
    std::printf("Mounted media type:       %s\n", e.media);
    std::printf("disk status:              %s\n", e.diskStatus);
}

int Write(int argc, char** argv)
{
    const char* tsize = Value(argc, argv, "tsize=");
    // The option counts sectors of 2048 bytes, and strtoull stops at the first character that is
    // no digit: "tsize=1000s" gives 2048000 bytes. Without the option the total is 0.
    const unsigned long long total = tsize ? std::strtoull(tsize, nullptr, 10) * 2048 : 0;
    FILE* data = OpenData("cdrskin");
    if (!data)
        return 97;
    static char buffer[32768];
    unsigned long long done = 0;
    std::printf("Starting to write CD/DVD at speed 4.0 in real SAO mode for single session.\n");
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        // A read interrupted by a signal has lost nothing and is tried again; end of input and
        // other errors end the loop below.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        std::fwrite(buffer, 1, static_cast<std::size_t>(got), data);
        // Flushed after every read, so the data file already holds what was received if a signal
        // from outside ends the process.
        std::fflush(data);
        done += static_cast<unsigned long long>(got);
        // The carriage return without a newline redraws one line, so a reader that waits for
        // newlines sees no progress. Shifting by 20 turns bytes into whole MiB: 3145728 gives 3.
        std::printf("\rTrack 01: %4llu of %4llu MB written (fifo 100%%) [buf  99%%]   4.0x.", done >> 20, total >> 20);
        std::fflush(stdout);
        // Checked after the bytes are stored and the progress is printed. For a total of 2048000
        // and full reads of 32768 bytes, death comes after the 32nd read, at 1048576 bytes. With a
        // total of 0 it comes after the first read.
        if (ShouldDie("cdrskin") && done * 2 >= total)
            Die();
    }
    std::fclose(data);
    // Logged once the data file is closed, so a run that died half-way leaves its call in the log
    // but not this line.
    RecordEvent("cdrskin finished");
    std::printf("\nTrack 01: Total bytes read/written: %llu/%llu (%llu sectors).\n", done, done, done / 2048);
    std::printf("Fixating...\n");
    std::printf("cdrskin: fifo had %llu puts and %llu gets.\n", done / 32768, done / 32768);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Recorded before the options are looked at, so runs that fail or die on request are in the
    // log too.
    RecordCall("cdrskin", argc, argv);
    WritePid("cdrskin");
    std::printf("cdrskin 1.5.4 : limited cdrecord compatibility wrapper for libburn\n");
    std::fflush(stdout);
    if (ShouldFail("cdrskin")) {
        std::fprintf(stderr, "cdrskin: FATAL : No drive found. Cannot perform desired operation.\n");
        return 1;
    }
    // The query is tested first and wins over blanking and writing when several of these options
    // are given.
    if (Has(argc, argv, "-minfo")) {
        MediaInfo(CurrentMedia());
        return 0;
    }
    // Both forms share one path: blank= prints its own value and "Blanking", while -format alone
    // prints a fixed mode and "Formatting".
    if (Has(argc, argv, "-format") || Value(argc, argv, "blank=")) {
        const char* blank = Value(argc, argv, "blank=");
        std::printf("cdrskin: blank mode : blank=%s\n", blank ? blank : "format_overwrite_full");
        std::printf("%s\n", blank ? "Blanking" : "Formatting");
        if (ShouldDie("cdrskin"))
            Die();
        return 0;
    }
    if (Has(argc, argv, "-"))
        return Write(argc, argv);
    return 0;
}
