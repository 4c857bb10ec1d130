// Blanking and formatting: one run of the recorder in use, whose messages are logged.
#include "jobs/prepare_media.h"

#include "devices/cdrom_drive.h"
#include "jobs/burn_steps.h"
#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/step_runner.h"
#include "jobs/trace.h"
#include "platform/i18n/i18n.h"

#include <cstring>

namespace {

// Logs the recorder's messages while RunStep drives the tool; empty lines are dropped.
class PrepareSink : public StepSink {
public:
    PrepareSink(JobEngine& engine, bool secondRecorder) : engine_(engine), secondRecorder_(secondRecorder) {}
    void Started() override { engine_.SetBurnProgress(0, _("Blanking...")); }
    void Line(const char* line) override
    {
        if (line[0] == '\0')
            return;
        // Keeps these lines out of the log when the second recorder is used; PrepareMedia takes
        // its result from the StepOutcome, not from here.
        if (secondRecorder_ && std::strncmp(line, "Error : Sense", 13) == 0)
            return;
        engine_.LogTool(line);
    }

private:
    JobEngine& engine_;
    bool secondRecorder_;
};

}  // namespace

// The drive stays locked through the run and the new look at the media, which takes the same
// handle, so the unlocking comes last.
RunOutcome MediaAction::Run(JobEngine& engine, const char*)
{
    int handle = LockRecorderDrive(engine.Record());
    const RunOutcome outcome = PrepareMedia(engine, mode_);
    RedetermineMedia(handle);
    UnlockDrive(handle);
    return outcome;
}

RunOutcome PrepareMedia(JobEngine& engine, unsigned mode)
{
    const ProjectRecord& record = engine.Record();
    const bool second = record.UseDVDDAO != 0;
    const bool format = (mode & kPrepareFormat) != 0;
    ArgVector command = RecorderArgs(record, second ? record.Record2 : record.Record);
    // The two recorders take different options: the second wants "--blank" and "fast" as separate
    // words, the first a single "blank=fast".
    if (second)
        command.Add("-v").Add("1").Add(format ? "--format" : "--blank").Add(format ? "dvd+rw" : "fast");
    else
        command.Add(format ? "-format" : "blank=fast");
    PrepareSink sink(engine, second);
    const StepOutcome step = RunStep(engine, {StepTool{command, ToolOutput::kMessages, ToolOutput::kNul}}, sink);
    // A step that did not run gives kFailed without ending the burn row here.
    const RunOutcome outcome = step.ran ? engine.EndRow(Row::kBurn, false, !step.Done()) : RunOutcome::kFailed;
    TracePrintf("PrepareMedia: %d\n", step.ran ? 1 : 0);
    return outcome;
}
