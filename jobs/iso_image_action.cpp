// "Create ISO image": the project folder's VIDEO_TS written as a DVD-Video image to
// <WorkPath>/<FolderName>.iso by the image builder, with the arguments of a burn. The image is
// written under a temporary name beside it and renamed only when it is complete, so a failed
// or aborted run never leaves a partial image behind.
#include "devices/disk_helpers.h"
#include "jobs/action.h"
#include "jobs/burn_steps.h"
#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/partial_image.h"
#include "jobs/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned long long kBlockBytes = 2048;
constexpr unsigned long long kMiB = 1024 * 1024;

class IsoImageAction : public Action {
public:
    RunOutcome Run(JobEngine& engine, const char* target) override { return CreateIsoImage(engine, target); }
};

// The folder that holds `path` ("." for a bare name) and the name in it.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the work path's file system has room for `bytes`; logged when it has not.
bool RoomForImage(JobEngine& engine, const char* workPath, unsigned long long bytes)
{
    std::uint32_t freeMiB = 0;
    if (QueryFreeSpace(workPath, &freeMiB) == 0) {
        engine.LogError("DECK: Cannot tell the free space in %s: %s !", workPath, std::strerror(errno));
        return false;
    }
    if (static_cast<unsigned long long>(freeMiB) * kMiB >= bytes)
        return true;
    engine.LogError("DECK: Not enough free space in %s for the ISO image: %llu MiB needed, %u MiB free !", workPath,
                    (bytes + kMiB - 1) / kMiB, freeMiB);
    return false;
}

// Runs the image builder into `partial`; true when it ended well and wrote exactly `bytes`.
RunOutcome WriteImage(JobEngine& engine, const char* target, const std::string& partial, int fd,
                      unsigned long long bytes, JobTrace& ran)
{
    using End = Pipeline::End;
    engine.SetBurnProgress(0, "Writing image ...");
    Pipeline step(engine.Tools(), kMessagePipeSize);
    ArgVector image = ImageBuilderArgs(engine.Record());
    if (!step.Open()) {
        engine.ReportPipeFailure(image.At(0), step.Error());
        return RunOutcome::kFailed;
    }
    image.Add("-o").AddQuoted(partial).AddQuoted(target);
    if (!step.Start(image, {End::kNul, End::kNul, End::kMessages})) {
        engine.ReportSpawnFailure(image.At(0), step.Error());
        step.EndStep();
        return RunOutcome::kFailed;
    }
    engine.RegisterChild(step.Tool(0));
    auto handle = [&](const char* line) { ImageBuilderLine(engine, line); };
    LineHandlerSink<decltype(handle)> sink(handle);
    LineSplitter splitter(sink, kToolLines);
    step.ReadMessages(splitter);
    const bool aborted = !step.EndStep();
    bool failed = !ReportChildExit(engine, image.At(0), step.Reap(0, aborted));
    ran = JobTrace::kToolsRan;
    if (!aborted && !failed) {
        struct stat info;
        if (fstat(fd, &info) != 0 || static_cast<unsigned long long>(info.st_size) != bytes) {
            engine.LogError("DECK: The ISO image has %lld bytes, %llu were announced !",
                            static_cast<long long>(info.st_size), bytes);
            failed = true;
        } else if (fsync(fd) != 0) {
            engine.LogError("DECK: Cannot write the ISO image %s: %s !", partial.c_str(), std::strerror(errno));
            failed = true;
        }
    }
    return aborted ? RunOutcome::kAborted : failed ? RunOutcome::kFailed : RunOutcome::kDone;
}

}  // namespace

std::unique_ptr<Action> NewIsoImageAction(const ProjectRecord&, std::uint32_t)
{
    return std::make_unique<IsoImageAction>();
}

RunOutcome CreateIsoImage(JobEngine& engine, const char* target)
{
    const ProjectRecord& record = engine.Record();
    const std::string ifo = std::string(target) + "/VIDEO_TS/VIDEO_TS.IFO";
    if (!FileExists(ifo.c_str())) {
        engine.Problem("No DVD file structure on target path:\n%s", target);
        return RunOutcome::kFailed;
    }
    JobTrace ran = JobTrace::kToolsDidNotRun;
    RunOutcome outcome = RunOutcome::kFailed;
    const unsigned long long blocks = MeasureTrack(engine, target);
    const std::string imagePath = std::string(target) + ".iso";
    if (blocks != 0 && RoomForImage(engine, record.WorkPath[0] != '\0' ? record.WorkPath : ".", blocks * kBlockBytes)) {
        std::string folder;
        std::string name;
        SplitPath(imagePath, folder, name);
        RemoveStalePartialImages(folder, [&](const char* left) {
            engine.LogLine("DECK: Removed %s/%s, an unfinished ISO image of a run that was stopped", folder.c_str(),
                           left);
        });
        // Hidden beside the image, so that the rename stays on one file system; locked while
        // this run lives.
        std::string partial;
        const int fd = CreatePartialImage(imagePath, partial);
        if (fd < 0) {
            engine.LogError("DECK: Cannot create a file in %s for the ISO image: %s !", folder.c_str(),
                            std::strerror(errno));
        } else {
            outcome = WriteImage(engine, target, partial, fd, blocks * kBlockBytes, ran);
            close(fd);
            if (outcome == RunOutcome::kDone && rename(partial.c_str(), imagePath.c_str()) != 0) {
                engine.LogError("DECK: Cannot rename %s to %s: %s !", partial.c_str(), imagePath.c_str(),
                                std::strerror(errno));
                outcome = RunOutcome::kFailed;
            }
            if (outcome != RunOutcome::kDone)
                unlink(partial.c_str());
            else {
                engine.LogLine("DECK: ISO image written to %s (%llu blocks)", imagePath.c_str(), blocks);
                engine.NoteMadeFolder(folder.c_str());
            }
        }
    }
    if (ran == JobTrace::kToolsRan)
        engine.EndRow(Row::kBurn, outcome == RunOutcome::kAborted, outcome == RunOutcome::kFailed);
    else
        engine.SetBurnProgress(0, "");
    TracePrintf("CreateIsoImage: %d\n", static_cast<int>(ran));
    return outcome;
}
