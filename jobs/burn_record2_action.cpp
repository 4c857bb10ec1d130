// "Burn folder to DVD" with the second recorder (dvddao): its check of the medium, then the
// image measured and written.
#include "jobs/burn_steps.h"
#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/layer_break.h"
#include "platform/i18n/i18n.h"

#include <cstdio>
#include <cstring>

namespace {

// Burns a folder's image with the second recorder, in three steps that each depend on the one
// before. A first run of the recorder without an image only reports on the medium, and the sink
// here picks numbers out of its lines and logs most of them. The image is measured only if that
// run gave no write error, and written only if its size is not zero and not above the reported
// one. Every path ends in EndBurn.
class Recorder2CheckSink : public StepSink {
public:
    explicit Recorder2CheckSink(JobEngine& engine) : engine_(engine) {}
    // Turns -1 into 0, so a check that prints no write error passes; without this call -1 stands
    // and nothing is burnt.
    void Started() override { writeError = 0; }
    void Line(const char* line) override
    {
        unsigned long long number = 0;
        int error = 0;
        if (std::sscanf(line, "Info : Disk capacity: %llu", &number) == 1)
            capacity = number;
        if (std::sscanf(line, "Info : Media size %llu", &number) == 1)
            mediumSize = number;
        // Shares its field with the media size above: whichever line comes last decides.
        if (std::sscanf(line, "Info : Free space %llu", &number) == 1)
            mediumSize = number;
        if (std::sscanf(line, "Error : Cant write to installed media : %d", &error) == 1)
            writeError = error;
        if (line[0] != '\0' && std::strncmp(line, "Error : Sense", 13) != 0)
            engine_.LogTool(line);
    }
    unsigned long long capacity = 0;
    unsigned long long mediumSize = 0;
    int writeError = -1;  // until the check runs

private:
    JobEngine& engine_;
};

class BurnRecord2Action : public BurnAction {
protected:
    RunOutcome Burn(JobEngine& engine, const char* target) override { return BurnDVDFilesRecord2(engine, target); }
};

}  // namespace

std::unique_ptr<Action> NewBurnRecord2Action(const ProjectRecord& record, std::uint32_t)
{
    // The first recorder's factory tests the opposite, so a record gets an action from just one of
    // the two.
    return record.UseDVDDAO != 0 ? std::make_unique<BurnRecord2Action>() : nullptr;
}

RunOutcome BurnDVDFilesRecord2(JobEngine& engine, const char* target)
{
    const ProjectRecord& record = engine.Record();
    engine.SetBurnProgress(0, _("Checking drive ..."));
    Recorder2CheckSink check(engine);
    RunStep(engine, {StepTool{RecorderArgs(record, record.Record2), ToolOutput::kMessages, ToolOutput::kNul}}, check);
    if (check.writeError != 0)
        engine.LogError("DECK: No writable DVD in drive (%d) !", check.writeError);
    engine.SetBurnProgress(0, "");

    unsigned long long trackSize = 0;
    if (check.writeError == 0)
        trackSize = MeasureTrack(engine, target);
    if (check.capacity > 1)
        engine.LogError("DECK: Media not blank !");
    // With no size reported mediumSize is 0 and any measured track is refused; after a failed
    // check both are 0 and this stays quiet.
    if (trackSize > check.mediumSize) {
        engine.LogError("DECK: Data size too large for this media !!!");
        trackSize = 0;
    }

    StepOutcome writing;
    if (check.writeError == 0 && trackSize != 0) {
        ArgVector recorder = RecorderArgs(record, record.Record2);
        recorder.Add("-b").Addf("%u", 4 * record.BufferSize).Add("-S").Addf("%llus", trackSize);
        // A double-layer disc changes layers where the image's cells allow it.
        const unsigned long long layerBreak = PlansDoubleLayer(record) ? PlanLayerBreak(engine, target, trackSize) : 0;
        if (layerBreak != 0)
            recorder.Add("-L").Addf("%llu", layerBreak);
        // The 1 says that this recorder's messages come on its standard output, and makes
        // RunWriting read them as the second recorder's.
        writing = RunWriting(engine, recorder, "-e", 1, target);
    }
    return EndBurn(engine, writing);
}
