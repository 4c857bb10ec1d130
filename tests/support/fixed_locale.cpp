// Before any test case runs: numbers and times take the C forms (LC_NUMERIC, LC_TIME), whatever
// the environment names, so texts that hold sizes and times compare the same on every machine;
// so does LC_MEASUREMENT, from which a project without a DVD-ready title set takes its TV
// standard (PAL in C), and LC_MESSAGES, so the C library's and the program's messages are
// English unless a case asks for a language (LANGUAGE, which a UTF-8 C locale still follows).
// The other categories keep the locale they had: an LC_ALL moves to LANG, under the fixed ones.
// Child programs the cases start inherit the same environment.
#include <cstdlib>

namespace {

struct FixedLocale {
    FixedLocale()
    {
        if (const char* all = std::getenv("LC_ALL"); all != nullptr && all[0] != '\0')
            setenv("LANG", all, 1);
        unsetenv("LC_ALL");
        setenv("LC_NUMERIC", "C.UTF-8", 1);
        setenv("LC_TIME", "C.UTF-8", 1);
        setenv("LC_MEASUREMENT", "C.UTF-8", 1);
        setenv("LC_MESSAGES", "C.UTF-8", 1);
    }
};

const FixedLocale fixedLocale;

}  // namespace
