// Fake dvd+rw-format: the real tool's banner, its medium line and its progress figure that
// redraws itself with backspaces.
#include <cstdio>
#include <cstring>

#include "fake_support.h"

// Plays dvd+rw-format on standard error: records the call, picks blanking or formatting from the
// options, then counts from 0.0% to 100.0% in steps of 2.5. The last argument must be a path that
// starts with a slash.
int main(int argc, char** argv)
{
    RecordCall("dvd+rw-format", argc, argv);
    std::fprintf(stderr, "* BD/DVD\xc2\xb1RW/-RAM format utility by <appro@fy.chalmers.se>, version 7.1.\n");
    if (argc < 2 || argv[argc - 1][0] != '/') {
        std::fprintf(stderr, "- usage: dvd+rw-format [-force[=full]] [-lead-out|-blank[=full]]\n");
        return 0;
    }
    bool blank = false;
    for (int i = 1; i < argc - 1; ++i)
        blank = blank || std::strncmp(argv[i], "-blank", 6) == 0;
    if (ShouldFail("dvd+rw-format")) {
        std::fprintf(stderr, ":-( mounted media doesn't appear to be DVD\xc2\xb1RW, DVD-RAM or Blu-ray\n");
        return 0;  // as the real tool does after this complaint
    }
    std::fprintf(stderr,
                 blank ? "* 4.7GB DVD-RW media in Sequential mode detected.\n" : "* 4.7GB DVD+RW media detected.\n");
    const char* activity = blank ? "blanking" : "formatting";
    char previous[16] = {};
    for (int tenths = 0; tenths <= 1000; tenths += 25) {
        char figure[16];
        std::snprintf(figure, sizeof figure, "%.1f%%", tenths / 10.0);
        if (!previous[0]) {
            std::fprintf(stderr, "* %s %s", activity, figure);
        } else {
            // Takes back exactly as many characters as the last figure had, 4 for 7.5% and 5 for
            // 12.5%. No figure erased is longer than that, so the 8 backspaces suffice.
            std::fprintf(stderr, "%.*s%s", static_cast<int>(std::strlen(previous)), "\b\b\b\b\b\b\b\b", figure);
        }
        std::snprintf(previous, sizeof previous, "%s", figure);
        // Checked after printing, so 50.0% is the last figure seen.
        if (tenths >= 500 && ShouldDie("dvd+rw-format"))
            Die();
    }
    std::fprintf(stderr, "\n");
    return 0;
}
