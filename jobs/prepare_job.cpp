// "Blank DVD-RW media" and "Format DVD+RW media": one run of the recorder in use.
#include "jobs/job_engine.h"
#include "jobs/trace.h"

#include <cstdio>
#include <cstring>

namespace {

// Shows the start on the burn bar and copies the recorder's messages to the log, leaving out empty
// lines and, for the second recorder, its "Error : Sense" lines.
class PrepareSink : public StepSink {
public:
    PrepareSink(JobEngine& engine, bool secondRecorder) : engine_(engine), secondRecorder_(secondRecorder) {}
    void Started() override { engine_.SetBurnProgress(0, "Blanking..."); }
    void Line(const char* line) override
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
    // Only the format bit is tested: kPrepareBlank, 1, leaves it clear and blanks, while a mode of
    // 3 would format.
    const bool format = (mode & kPrepareFormat) != 0;
    ArgVector command = RecorderArgs(record_, second ? record_.Record2 : record_.Record);
    if (second)
        command.Add("-v").Add("1").Add(format ? "--format" : "--blank").Add(format ? "dvd+rw" : "fast");
    else
        command.Add(format ? "-format" : "blank=fast");
    PrepareSink sink(*this, second);
    StepResult step = RunToolStep(*this, command, Redirect::kPipe,
                                  Redirect::kNul, sink);
    // 1 means that the recorder ran, even if it failed; EndBar is what marks the run as failed. 0
    // means that the pipe or the start failed, and then the bar is not ended here.
    int result = 0;
    if (step == kStepOk || step == kStepFailed) {
        EndBar(kBurnBar, false, step != kStepOk);
        result = 1;
    }
    TracePrintf("PrepareMedia: %d\n", result);
    return result;
}
