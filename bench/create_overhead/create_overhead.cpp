// The cost of the job engine around the tools: the same "Create file structure" of one
// generated title set, once through CreateDVDFiles and once as a hand-made shell pipeline
// (vobmend | dvdauthor, then the table of contents), alternating, several rounds. Prints the
// median of each and their ratio (engine / pipeline; goal: at most 1.05).
//
// The title set is a few hundred MB of noise, which the encoder cannot compress, so the run
// measures the streaming through the engine rather than the start of the processes. Making it
// takes minutes; it is kept in WORK_DIR/cache and reused by later runs of the same length.
#include "jobs/job_engine.h"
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

// The window's stand-in: every call is taken and dropped.
class SilentUi : public DeckUi {
public:
    bool HasLogPage() override { return true; }
    bool HasProgressPage() override { return true; }
    void AddLine(const char*) override {}
    void ClearLines() override {}
    void SetProgress(int, unsigned) override {}
    void SetProgressText(int, const char*) override {}
    void RefreshProgressPage() override {}
    void TurnToPage(int) override {}
    void SetPageStatus(int, const char*) override {}
    void ErrorBox(const char*, const char* text) override { std::fprintf(stderr, "error: %s\n", text); }
    bool QuestionBox(const char*, const char*) override { return true; }
    void Alarm(int) override {}
    void BeginWorkerThread() override {}
    void EndWorkerThread() override {}
};

bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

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
    const std::string stem = work + "/cache/noise-" + std::to_string(seconds);
    const std::string sample = stem + ".mpg";
    const std::string title = stem + ".vob";
    if (access(title.c_str(), R_OK) != 0) {
        std::printf("making a %d s title set of noise in %s (once)\n", seconds, title.c_str());
        if (!Shell("ffmpeg -loglevel fatal -f lavfi -i color=c=gray:s=720x576:r=25,noise=alls=40:allf=t -f lavfi -i "
                   "anoisesrc=sample_rate=48000 -t " + std::to_string(seconds) +
                   " -target pal-dvd -y '" + sample + "'") ||
            !Shell(std::string(VOBFIXTURE_PATH) + " '" + sample + "' '" + title + ".part' >/dev/null") ||
            std::rename((title + ".part").c_str(), title.c_str()) != 0)
            return 1;
        std::remove(sample.c_str());
    }
    struct stat info {};
    if (stat(title.c_str(), &info) != 0)
        return 1;
    std::printf("title set %s: %lld MB\n", title.c_str(), static_cast<long long>(info.st_size) >> 20);

    ProjectRecord record;
    ResetProjectRecord(record);
    CopyField(record.Prepare, VOBMEND_PATH);
    CopyField(record.Author, "dvdauthor");
    CopyField(record.TitlePath[0], title.c_str());
    record.TitleSizeMB[0] = static_cast<std::uint32_t>(info.st_size >> 20);
    record.TitleCount = 1;
    SilentUi ui;
    JobEngine engine(record, ui, work.c_str());
    std::string engineTarget = work + "/engine/MyDvd";
    std::string shellTarget = work + "/shell/MyDvd";
    std::string pipeline = std::string(VOBMEND_PATH) + " '" + title + "' 2>/dev/null | dvdauthor -o '" + shellTarget +
                           "' -t -c " + Chapters() + " -f - 2>/dev/null && VIDEO_FORMAT=PAL dvdauthor -o '" +
                           shellTarget + "' -T 2>/dev/null";

    std::vector<double> engineTimes;
    std::vector<double> shellTimes;
    for (int round = 0; round < rounds; ++round) {
        Shell("rm -rf '" + engineTarget + "' '" + shellTarget + "'");
        Shell("mkdir -p '" + engineTarget + "' '" + shellTarget + "'");
        // Who goes first alternates, so neither side always finds the warmer cache.
        for (int turn = 0; turn < 2; ++turn) {
            auto start = std::chrono::steady_clock::now();
            if ((turn + round) % 2 == 0) {
                if (engine.CreateDVDFiles(engineTarget.c_str()) != 1)
                    return 1;
                engineTimes.push_back(Seconds(start));
            } else {
                if (!Shell(pipeline))
                    return 1;
                shellTimes.push_back(Seconds(start));
            }
        }
        std::printf("round %d: engine %.3f s, pipeline %.3f s\n", round + 1, engineTimes.back(), shellTimes.back());
    }
    double engineMedian = Median(engineTimes);
    double shellMedian = Median(shellTimes);
    std::printf("engine   %.3f s (median of %d)\npipeline %.3f s (median of %d)\nratio    %.3f (goal: at most 1.05)\n",
                engineMedian, rounds, shellMedian, rounds, engineMedian / shellMedian);
    return 0;
}
