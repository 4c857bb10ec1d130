// The cost of the job engine around the tools: the same "Create file structure" of one
// generated title set, once through CreateDVDFiles and once as a hand-made shell pipeline
// (vobmend | dvdauthor, then the table of contents), alternating, several rounds. Prints the
// median of each and their ratio (engine / pipeline; goal: at most 1.05).
//
// The engine reads every message of both tools from a pipe, so the pipeline hands its messages
// to a reader through a pipe too (`2>&1 | cat`, as a terminal would show them) rather than to
// /dev/null: writing a line into a pipe with a waiting reader costs the writer a wake-up, which
// neither side can avoid.
//
// Two title sets of noise are measured, each on its own line. The first has a display aspect of
// 4:3, as every real title set has; the authoring tool then prints a few dozen lines. The second
// has square pixels (what the encoder writes when told no aspect), for which the authoring tool
// warns on every sequence header: about 25 lines a second of video, the chattiest run there is.
//
// The title sets are a few hundred MB of noise, which the encoder cannot compress, so the run
// measures the streaming through the engine rather than the start of the processes. They are
// kept in WORK_DIR/cache and reused by later runs of the same length.
#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/project_record.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The front end's stand-in: every event is taken and dropped, but for problems.
class SilentEvents : public JobEvents {
public:
    void RunStarted(const char*) override {}
    void ActionsRunning(std::uint32_t) override {}
    void Log(LogKind, const char*) override {}
    void Progress(Row, unsigned, const char*) override {}
    void RowFailed(Row, bool) override {}
    bool Ask(Question) override { return true; }
    void Problem(const char* text) override { std::fprintf(stderr, "error: %s\n", text); }
    void RunEnded(RunOutcome, const char*) override {}
};

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Chapters()
{
    std::string list;
    char mark[16];
    for (unsigned minutes = 0; minutes <= 390; minutes += 10) {
        std::snprintf(mark, sizeof mark, "%s%u:%02u:00", minutes == 0 ? "" : ",", minutes / 60, minutes % 60);
        list += mark;
    }
    return list;
}

// Makes (once) the title set of `seconds` of noise; `aspect` is the encoder's -aspect value or
// empty for none. Returns its path, or an empty string when it could not be made.
std::string TitleSet(const std::string& work, int seconds, const std::string& aspect)
{
    const std::string stem = work + "/cache/noise-" + std::to_string(seconds) +
        (aspect.empty() ? std::string("-square") : "-" + aspect.substr(0, 1) + "x" + aspect.substr(2));
    const std::string sample = stem + ".mpg";
    const std::string title = stem + ".vob";
    if (access(title.c_str(), R_OK) == 0)
        return title;
    std::printf("making a %d s title set of noise in %s (once)\n", seconds, title.c_str());
    std::fflush(stdout);
    if (!Shell("ffmpeg -loglevel fatal -f lavfi -i color=c=gray:s=720x576:r=25,noise=alls=40:allf=t -f lavfi -i "
               "anoisesrc=sample_rate=48000 -t " +
               std::to_string(seconds) + " -target pal-dvd" + (aspect.empty() ? std::string() : " -aspect " + aspect) +
               " -y '" + sample + "'") ||
        !Shell(std::string(VOBFIXTURE_PATH) + " '" + sample + "' '" + title + ".part' >/dev/null") ||
        std::rename((title + ".part").c_str(), title.c_str()) != 0)
        return std::string();
    std::remove(sample.c_str());
    return title;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

struct Figures {
    double engine = 0;
    double pipeline = 0;
};

// Runs both sides `rounds` times on the title set; false when either side fails.
bool Measure(const std::string& work, const std::string& title, int rounds, Figures& figures)
{
    struct stat info {};
    if (stat(title.c_str(), &info) != 0)
        return false;
    std::printf("title set %s: %lld MB\n", title.c_str(), static_cast<long long>(info.st_size) >> 20);

    SilentEvents events;
    JobEngine engine(events, work.c_str());
    ProjectRecord& record = engine.Record();  // the run's record, which the job reads
    CopyField(record.Prepare, VOBMEND_PATH);
    CopyField(record.Author, "dvdauthor");
    CopyField(record.TitlePath[0], title.c_str());
    record.TitleSizeMB[0] = static_cast<std::uint32_t>(info.st_size >> 20);
    record.TitleCount = 1;
    std::string engineTarget = work + "/engine/MyDvd";
    std::string shellTarget = work + "/shell/MyDvd";
    // The exit status of a pipeline is its reader's, so the result is checked by what it wrote.
    std::string pipeline = "{ " + std::string(VOBMEND_PATH) + " '" + title + "' | dvdauthor -o '" + shellTarget +
        "' -t -c " + Chapters() + " -f - && VIDEO_FORMAT=PAL dvdauthor -o '" + shellTarget +
        "' -T; } 2>&1 | cat >/dev/null";

    std::vector<double> engineTimes;
    std::vector<double> shellTimes;
    for (int round = 0; round < rounds; ++round) {
        Shell("rm -rf '" + engineTarget + "' '" + shellTarget + "'");
        Shell("mkdir -p '" + engineTarget + "' '" + shellTarget + "'");
        // Who goes first alternates, so neither side always finds the warmer cache.
        for (int turn = 0; turn < 2; ++turn) {
            auto start = std::chrono::steady_clock::now();
            if ((turn + round) % 2 == 0) {
                bool created = CreateDVDFiles(engine, engineTarget.c_str()) == RunOutcome::kDone;
                engineTimes.push_back(Seconds(start));
                if (!created || !Exists(engineTarget + "/VIDEO_TS/VIDEO_TS.IFO"))
                    return false;
            } else {
                Shell(pipeline);
                shellTimes.push_back(Seconds(start));
                if (!Exists(shellTarget + "/VIDEO_TS/VIDEO_TS.IFO"))
                    return false;
            }
        }
        std::printf("round %d: engine %.3f s, pipeline %.3f s\n", round + 1, engineTimes.back(), shellTimes.back());
    }
    figures.engine = Median(engineTimes);
    figures.pipeline = Median(shellTimes);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = argc > 1 ? std::atoi(argv[1]) : 400;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    std::string work = argc > 3 ? argv[3] : "/tmp/create_overhead";
    if (seconds <= 0 || rounds <= 0)
        return 2;
    Shell("rm -rf '" + work + "/engine' '" + work + "/shell'");
    Shell("mkdir -p '" + work + "/engine' '" + work + "/shell' '" + work + "/cache'");
    const struct {
        const char* name;
        const char* aspect;
    } kinds[] = {{"4:3 title set", "4:3"}, {"square-pixel title set (a warning per sequence header)", ""}};
    Figures figures[2];
    for (int k = 0; k < 2; ++k) {
        std::string title = TitleSet(work, seconds, kinds[k].aspect);
        if (title.empty() || !Measure(work, title, rounds, figures[k])) {
            std::fprintf(stderr, "the %s failed\n", kinds[k].name);
            return 1;
        }
    }
    for (int k = 0; k < 2; ++k)
        std::printf("%s:\n  engine   %.3f s (median of %d)\n  pipeline %.3f s (median of %d)\n"
                    "  ratio    %.3f%s\n",
                    kinds[k].name, figures[k].engine, rounds, figures[k].pipeline, rounds,
                    figures[k].engine / figures[k].pipeline, k == 0 ? " (goal: at most 1.05)" : "");
    return 0;
}
