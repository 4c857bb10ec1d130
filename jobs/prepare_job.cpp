// "Blank DVD-RW media" and "Format DVD+RW media": one run of the recorder in use.
#include "jobs/child_process.h"
#include "jobs/job_engine.h"
#include "jobs/trace.h"

#include <cstdio>
#include <cstring>

namespace {

class PrepareSink : public LineSink {
public:
    PrepareSink(JobEngine& engine, bool secondRecorder) : engine_(engine), secondRecorder_(secondRecorder) {}
    void Started() override { engine_.SetBurnProgress(0, "Blanking..."); }
    void Line(char* line) override
    {
        if (line[0] == '\0')
            return;
        if (secondRecorder_ && std::strncmp(line, "Error : Sense", 13) == 0)
            return;
        engine_.LogLine("%s", line);
    }

private:
    JobEngine& engine_;
    bool secondRecorder_;
};

}  // namespace

int JobEngine::PrepareMedia(unsigned mode)
{
    const bool second = record_.UseDVDDAO != 0;
    char command[kPathSize + 64];
    if (second)
        std::snprintf(command, sizeof command, (mode & kPrepareFormat) != 0 ? "%s -v 1 --format dvd+rw" : "%s -v 1 --blank %s",
                      record_.RecordParams, "fast");
    else
        std::snprintf(command, sizeof command, (mode & kPrepareFormat) != 0 ? "%s -format" : "%s blank=%s",
                      record_.RecordParams, "fast");
    PrepareSink sink(*this, second);
    StepResult step = RunToolStep(*this, second ? record_.Record2 : record_.Record, command, Redirect::kPipe,
                                  Redirect::kNul, sink);
    int result = 0;
    if (step == kStepOk || step == kStepFailed) {
        EndBar(kBurnBar, false, step != kStepOk);
        result = 1;
    }
    TracePrintf("PrepareMedia: %d\n", result);
    return result;
}
