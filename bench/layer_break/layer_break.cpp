// How often a double-layer disc finds its layer break. Each trial makes a DVD-ready title set
// (its content, bitrate and length vary from trial to trial), creates the file structure for a
// double-layer disc through the job engine, builds the image with mkisofs and reads its cell
// starts as the burn does. It reports, per trial, how many cells after the image's middle come
// before the first one on an ECC block boundary (the break), and over all trials the share of
// cell starts on a boundary (1/16 if the cells fall at random) and how often the break lies
// within the first n cells after the middle: a disc whose first layer leaves room for n of
// the added cells past the middle gets a break that often.
#include "jobs/disc_plan.h"
#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/layer_break.h"
#include "jobs/project_record.h"
#include "jobs/title_check.h"
#include "jobs/title_size.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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

// Picture sources of different character: still, steady motion, chaotic detail, noise.
const char* const kSources[] = {
    "testsrc2=size=352x288:rate=25",
    "gradients=size=352x288:rate=25:speed=0.05,noise=alls=8:allf=t",
    "life=size=352x288:rate=25:mold=10:ratio=0.3:death_color=#402010",
    "color=c=gray:s=352x288:r=25,noise=alls=25:allf=t",
    "cellauto=size=352x288:rate=25:rule=110",
    "smptebars=size=352x288:rate=25",
};
const unsigned kRates[] = {400, 900, 1800, 3000};

struct Trial {
    std::string source;
    unsigned kbps = 0;
    std::size_t cells = 0, aligned = 0;
    long afterMiddle = -1;  // cells from the middle up to the break (1: the first), -1: none
    double distance = 0;    // the break's distance past the middle, in % of the image
};

bool RunTrial(const std::string& work, int n, int seconds, Trial& trial)
{
    trial.source = kSources[n % (sizeof kSources / sizeof *kSources)];
    trial.kbps = kRates[(n / 2) % (sizeof kRates / sizeof *kRates)];
    const int length = seconds + (n * 37) % (seconds / 2 + 1);
    const std::string clip = work + "/clip.mpg";
    const std::string target = work + "/disc/MyDvd";
    const std::string image = work + "/image.iso";
    Shell("rm -rf '" + work + "/disc'");
    if (!Shell("ffmpeg -loglevel fatal -f lavfi -i '" + trial.source +
               "' -f lavfi -i sine=frequency=440:sample_rate=48000 -t " + std::to_string(length) +
               " -target pal-dvd -s 352x288 -aspect 4:3 -b:v " + std::to_string(trial.kbps) + "k -y '" + clip + "'"))
        return false;

    SilentEvents events;
    JobEngine engine(events, work.c_str());
    ProjectRecord& record = engine.Record();  // the run's record, which the job reads
    CopyField(record.Prepare, VOBMEND_PATH);
    CopyField(record.Author, "dvdauthor");
    CopyField(record.Probe, "ffprobe");
    CopyField(record.TvStandard, "PAL");
    record.DiscSize = kDoubleLayerMiB;
    TitleMedia media;
    std::string error;
    bool probeFailed = false;
    if (!ExamineTitleSet(record.Probe, clip.c_str(), &media, &error, &probeFailed)) {
        std::fprintf(stderr, "probe: %s\n", error.c_str());
        return false;
    }
    CopyField(record.TitlePath[0], clip.c_str());
    record.TitleSizeMB[0] = TitleSetSizeMiB(clip.c_str());
    record.TitleInfo[0] = media;
    record.TitleCount = 1;
    Shell("mkdir -p '" + target + "'");
    if (CreateDVDFiles(engine, target.c_str()) != RunOutcome::kDone)
        return false;
    if (!Shell("mkisofs -quiet -dvd-video -V MYDVD -o '" + image + "' '" + target + "'"))
        return false;

    struct stat info {};
    const int fd = open(image.c_str(), O_RDONLY);
    if (fd < 0 || fstat(fd, &info) != 0)
        return false;
    ImagePrefix prefix(fd);
    std::vector<ImageFile> files;
    std::vector<std::uint64_t> cells;
    const bool read =
        ReadVideoTsFiles(prefix, &files, &error) && CellStartBlocks(target.c_str(), files, &cells, &error);
    close(fd);
    if (!read) {
        std::fprintf(stderr, "image: %s\n", error.c_str());
        return false;
    }
    const std::uint64_t blocks = static_cast<std::uint64_t>(info.st_size) / 2048;
    const std::uint64_t middle = (blocks + 1) / 2;
    trial.cells = cells.size();
    long after = 0;
    for (std::uint64_t cell : cells) {
        trial.aligned += cell % kEccBlocks == 0;
        if (cell < middle || trial.afterMiddle >= 0)
            continue;
        ++after;
        if (cell % kEccBlocks == 0) {
            trial.afterMiddle = after;
            trial.distance = 100.0 * static_cast<double>(cell - middle) / static_cast<double>(blocks);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int trials = argc > 1 ? std::atoi(argv[1]) : 24;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 300;
    const std::string work = argc > 3 ? argv[3] : "/tmp/layer_break_bench";
    if (trials <= 0 || seconds <= 0)
        return 2;
    Shell("mkdir -p '" + work + "'");
    std::vector<Trial> results;
    for (int n = 0; n < trials; ++n) {
        Trial trial;
        if (!RunTrial(work, n, seconds, trial)) {
            std::fprintf(stderr, "trial %d failed\n", n + 1);
            return 1;
        }
        std::printf("%2d  %-62s %5u kb/s  %3zu cells, %2zu on a boundary  break: %s", n + 1, trial.source.c_str(),
                    trial.kbps, trial.cells, trial.aligned,
                    trial.afterMiddle < 0 ? "none" : ("cell " + std::to_string(trial.afterMiddle)).c_str());
        if (trial.afterMiddle >= 0)
            std::printf(" after the middle, %.2f %% of the image past it", trial.distance);
        std::printf("\n");
        std::fflush(stdout);
        results.push_back(trial);
    }
    std::size_t cells = 0, aligned = 0;
    for (const Trial& t : results) {
        cells += t.cells;
        aligned += t.aligned;
    }
    std::printf("cell starts on an ECC block boundary: %zu of %zu (%.1f %%; at random 6.25 %%)\n", aligned, cells,
                100.0 * static_cast<double>(aligned) / static_cast<double>(cells));
    for (long room : {4L, 8L, 16L, 32L, 64L, 120L}) {
        const auto found = std::count_if(results.begin(), results.end(),
                                         [&](const Trial& t) { return t.afterMiddle > 0 && t.afterMiddle <= room; });
        std::printf("break within the first %3ld cells after the middle: %ld of %zu trials (at random %.1f %%)\n", room,
                    static_cast<long>(found), results.size(),
                    100.0 * (1.0 - std::pow(15.0 / 16.0, static_cast<double>(room))));
    }
    return 0;
}
