// "Burn folder to DVD" with the first recorder (the cdrecord family): check the drive, measure
// the image, then write it in one track at once.
#include "jobs/burn_steps.h"
#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/layer_break.h"
#include "platform/i18n/i18n.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reads the drive check for the line that says a DVD is in the drive, and keeps the check's
// lines: when that line does not come, they tell the user why.
class DriveCheckSink : public StepSink {
public:
    void Line(const char* line) override
    {
        unsigned value = 0;
        if (std::sscanf(line, "identify_dvd: is_dvd: %u", &value) == 1)
            isDvd = static_cast<int>(value);
        if (line[0] != '\0' && lines.size() < kKeptLines)
            lines.emplace_back(line);
    }
    // A drive check says a few lines; a recorder that says more repeats itself.
    static constexpr std::size_t kKeptLines = 64;
    int isDvd = -1;
    std::vector<std::string> lines;
};

class BurnRecordAction : public BurnAction {
protected:
    RunOutcome Burn(JobEngine& engine, const char* target) override { return BurnDVDFilesRecord(engine, target); }
};

}  // namespace

std::unique_ptr<Action> NewBurnRecordAction(const ProjectRecord& record, std::uint32_t)
{
    return record.UseDVDDAO == 0 ? std::make_unique<BurnRecordAction>() : nullptr;
}

RunOutcome BurnDVDFilesRecord(JobEngine& engine, const char* target)
{
    const ProjectRecord& record = engine.Record();
    engine.SetBurnProgress(0, _("Checking drive ..."));
    ArgVector args = RecorderArgs(record, record.Record);
    args.Add("-checkdrive");
    DriveCheckSink check;
    RunStep(engine, {StepTool{std::move(args), ToolOutput::kNul, ToolOutput::kMessages}}, check);
    engine.SetBurnProgress(0, "");
    unsigned long long trackSize = 0;
    if (check.isDvd == -1) {
        for (const std::string& line : check.lines)
            engine.LogTool(line.c_str());
        engine.LogError("DECK: No writable DVD in drive !");
    } else {
        trackSize = MeasureTrack(engine, target);
    }

    StepOutcome writing;
    if (trackSize != 0) {
        ArgVector recorder = RecorderArgs(record, record.Record);
        recorder.Addf("fs=%um", record.BufferSize).Addf("tsize=%llus", trackSize).Add("-dao");
        if (PlansDoubleLayer(record))
            engine.LogLine("DECK: This recorder takes no layer break: it places the break itself");
        writing = RunWriting(engine, recorder, "-eject", 2, target);
    }
    return EndBurn(engine, writing);
}
