// Lines per second from a talking tool through ReadPipeLine to the log hook: the engine's
// media preparation job runs the line tool as its recorder, and the log page's stand-in counts
// what arrives (goal: at least 100,000 lines per second).
#include "jobs/job_engine.h"
#include "jobs/project_record.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class CountingUi : public DeckUi {
public:
    bool HasLogPage() override { return true; }
    bool HasProgressPage() override { return true; }
    void AddLine(const char* text) override
    {
        ++lines;
        bytes += std::strlen(text);
    }
    void ClearLines() override {}
    void SetProgress(int, unsigned) override {}
    void SetProgressText(int, const char*) override {}
    void RefreshProgressPage() override {}
    void TurnToPage(int) override {}
    void SetPageStatus(int, const char*) override {}
    void ErrorBox(const char*, const char*) override {}
    bool QuestionBox(const char*, const char*) override { return true; }
    void Alarm(int) override {}
    void BeginWorkerThread() override {}
    void EndWorkerThread() override {}

    long lines = 0;
    std::size_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    ProjectRecord record;
    ResetProjectRecord(record);
    record.UseDVDDAO = 0;
    // The line count rides in the recorder options, which the job puts first.
    std::snprintf(record.RecordParams, sizeof record.RecordParams, "%ld", count);
    CopyField(record.Record, LINE_TOOL_PATH);
    CountingUi ui;
    JobEngine engine(record, ui, "/tmp");
    auto start = std::chrono::steady_clock::now();
    int result = engine.PrepareMedia(kPrepareBlank);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 1 || ui.lines != count) {
        std::fprintf(stderr, "expected %ld lines, logged %ld\n", count, ui.lines);
        return 1;
    }
    std::printf("%ld lines (%zu bytes) in %.3f s: %.0f lines per second (goal: at least 100000)\n", ui.lines,
                ui.bytes, seconds, static_cast<double>(ui.lines) / seconds);
    return 0;
}
