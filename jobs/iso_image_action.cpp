// "Create ISO image": the project folder's VIDEO_TS written as a DVD-Video image to
// <WorkPath>/<FolderName>.iso by the image builder, with the arguments of a burn. The image is
// written under a temporary name beside it and renamed only when it is complete, so a failed
// or aborted run never leaves a partial image behind.
#include "devices/disk_helpers.h"
#include "jobs/action.h"
#include "jobs/error_text.h"
#include "jobs/burn_steps.h"
#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/partial_image.h"
#include "jobs/step_runner.h"
#include "jobs/trace.h"
#include "platform/i18n/i18n.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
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
        engine.LogError("DECK: Cannot tell the free space in %s: %s !", workPath, ErrorText(errno));
        return false;
    }
    if (static_cast<unsigned long long>(freeMiB) * kMiB >= bytes)
        return true;
    engine.LogError("DECK: Not enough free space in %s for the ISO image: %llu MiB needed, %u MiB free !", workPath,
                    (bytes + kMiB - 1) / kMiB, freeMiB);
    return false;
}

// Runs the image builder into `partial`; done when it ended well and wrote exactly `bytes`.
StepOutcome WriteImage(JobEngine& engine, const char* target, const std::string& partial, int fd,
                       unsigned long long bytes)
{
    engine.SetBurnProgress(0, _("Writing image ..."));
    ArgVector image = ImageBuilderArgs(engine.Record());
    image.Add("-o").AddQuoted(partial).AddQuoted(target);
    Step step{StepTool{std::move(image), ToolOutput::kNul, ToolOutput::kMessages}};
    step.abortable = true;
    auto handle = [&](const char* line) { ImageBuilderLine(engine, line); };
    LineHandlerSink<decltype(handle)> lines(handle);
    StepOutcome outcome = RunStep(engine, step, lines);
    if (!outcome.Done())
        return outcome;
    struct stat info;
    if (fstat(fd, &info) != 0 || static_cast<unsigned long long>(info.st_size) != bytes) {
        engine.LogError("DECK: The ISO image has %lld bytes, %llu were announced !",
                        static_cast<long long>(info.st_size), bytes);
        outcome.Fail("the image is not of the announced size");
    } else if (fsync(fd) != 0) {
        engine.LogError("DECK: Cannot write the ISO image %s: %s !", partial.c_str(), ErrorText(errno));
        outcome.Fail(std::string("cannot write the image: ") + ErrorText(errno));
    }
    return outcome;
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
    StepOutcome written;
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
                            ErrorText(errno));
        } else {
            written = WriteImage(engine, target, partial, fd, blocks * kBlockBytes);
            close(fd);
            if (written.Done() && rename(partial.c_str(), imagePath.c_str()) != 0) {
                const int error = errno;
                engine.LogError("DECK: Cannot rename %s to %s: %s !", partial.c_str(), imagePath.c_str(),
                                ErrorText(error));
                written.Fail(std::string("cannot rename the image: ") + ErrorText(error));
            }
            if (!written.Done())
                unlink(partial.c_str());
            else {
                engine.LogLine("DECK: ISO image written to %s (%llu blocks)", imagePath.c_str(), blocks);
                engine.NoteMadeFolder(folder.c_str());
            }
        }
    }
    if (written.ran)
        engine.EndRow(Row::kBurn, written.Aborted(), written.Failed());
    else
        engine.SetBurnProgress(0, "");
    TracePrintf("CreateIsoImage: %d\n", written.ran ? 1 : 0);
    return written.Outcome();
}
