/*
 * Keeps the records of the fake burning tools in one folder and turns environment variables into
 * the medium, the failures and the deaths they act out. Nothing is cached: a variable is read
 * again on each call, and log lines are appended by opening and closing the file, so tools that
 * run one after another share one log. Mistakes in the set-up end the process with a status of
 * their own: 97 for a file that cannot be opened, 98 for an unknown medium, 99 for a missing
 * folder. Only OpenData() leaves the failure to its caller, by returning null.
 */
#include "fake_support.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

const char* Dir()
{
    const char* dir = std::getenv("FAKE_BURNER_DIR");
    if (!dir || !*dir) {
        std::fprintf(stderr, "fake tool: FAKE_BURNER_DIR is not set\n");
        std::exit(99);
    }
    return dir;
}

}  // namespace

FakeMedia CurrentMedia()
{
    const char* media = std::getenv("FAKE_BURNER_MEDIA");
    if (!media || !*media)
        return FakeMedia::kBlankDvdPlusR;
    static const struct {
        const char* name;
        FakeMedia media;
    } kNames[] = {{"blank-dvdr", FakeMedia::kBlankDvdR},
                  {"blank-dvdplusr", FakeMedia::kBlankDvdPlusR},
                  {"blank-dvdplusr-dl", FakeMedia::kBlankDvdPlusRDl},
                  {"appendable-dvdplusr", FakeMedia::kAppendableDvdPlusR},
                  {"full-dvdr", FakeMedia::kFullDvdR},
                  {"dvdplusrw", FakeMedia::kDvdPlusRw},
                  {"cdr", FakeMedia::kCdR},
                  {"none", FakeMedia::kNone}};
    for (const auto& entry : kNames) {
        if (std::strcmp(entry.name, media) == 0)
            return entry.media;
    }
    std::fprintf(stderr, "fake tool: unknown FAKE_BURNER_MEDIA %s\n", media);
    std::exit(98);
}

void RecordCall(const char* tool, int argc, char** argv)
{
    char path[1024];
    std::snprintf(path, sizeof path, "%s/calls.log", Dir());
    FILE* log = std::fopen(path, "a");
    if (!log)
        std::exit(97);
    std::fputs(tool, log);
    for (int i = 1; i < argc; ++i)
        std::fprintf(log, "\t%s", argv[i]);
    std::fputc('\n', log);
    std::fclose(log);
}

// Finds the tool as a whole word between commas, blanks and the ends of the list. For "cdrskin"
// the entry "cdrskin2" does not count, and the search goes on one character further.
bool ToolListed(const char* variable, const char* tool)
{
    const char* list = std::getenv(variable);
    if (!list)
        return false;
    const std::size_t length = std::strlen(tool);
    for (const char* p = std::strstr(list, tool); p; p = std::strstr(p + 1, tool)) {
        // The test for the start of the list comes first, so p[-1] is not read in front of it.
        const bool starts = p == list || p[-1] == ',' || p[-1] == ' ';
        const bool ends = p[length] == '\0' || p[length] == ',' || p[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

FILE* OpenData(const char* tool)
{
    char path[1024];
    std::snprintf(path, sizeof path, "%s/%s.data", Dir(), tool);
    return std::fopen(path, "ab");
}

void Die()
{
    // A signal ends the process without the usual flush at exit, so lines still buffered would be
    // lost without this.
    std::fflush(nullptr);
    const char* number = std::getenv("FAKE_BURNER_SIGNAL");
    const int signal = number && *number ? std::atoi(number) : SIGKILL;
    struct sigaction standard = {};
    // An ignored signal stays ignored across exec; the default action is restored so that raising
    // it can end the process.
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    raise(signal);
    // Reached when the chosen signal is blocked or does not end a process by default. The abort()
    // behind it keeps the promise not to return.
    raise(SIGKILL);
    std::abort();
}

void RecordEvent(const char* text)
{
    char path[1024];
    std::snprintf(path, sizeof path, "%s/calls.log", Dir());
    FILE* log = std::fopen(path, "a");
    if (!log)
        std::exit(97);
    std::fprintf(log, "%s\n", text);
    std::fclose(log);
}

void WritePid(const char* tool)
{
    char path[1024];
    std::snprintf(path, sizeof path, "%s/%s.pid", Dir(), tool);
    FILE* file = std::fopen(path, "w");
    if (!file)
        std::exit(97);
    std::fprintf(file, "%d\n", static_cast<int>(getpid()));
    std::fclose(file);
}
