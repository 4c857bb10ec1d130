// The job engine: what every action works with (the run's record, the running step's tools, the
// reporting hooks, the folder operations) and the dispatcher that runs the chosen actions on a
// worker thread. The engine owns the run: its copy of the settings and the project, and its
// RunState. The actions themselves live in files of their own (action.h). The engine
// reports only through JobEvents and never includes window-system headers.
#pragma once

#include "jobs/job_events.h"
#include "jobs/run_progress.h"
#include "jobs/project_record.h"
#include "jobs/run_state.h"
#include "jobs/start_rule.h"
#include "jobs/step_tools.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

constexpr std::size_t kLogTextSize = 3072;
constexpr std::size_t kWorkerStackSize = 32768;  // raised by CThreadStarter to a safe size
// "<action text>: failed, see Log" and the like; a run that made something also names its
// folder: "<action text>: done, in <folder>".
constexpr std::size_t kRunStatusSize = 2 * kActionTextSize + 96 + kTargetSize;  // room for translations

// A project name that can only name a folder directly below the work path: not empty,
// not "." or "..", no '/'.
bool ValidProjectName(const char* name);

// The recorder in use as `program` with the arguments its settings give (device address,
// speed, dummy mode).
ArgVector RecorderArgs(const ProjectRecord& record, const char* program);
// Sets RecordParams to the text of those arguments, as traces show it.
void BuildRecordParams(ProjectRecord& record);

struct SettingsReport;

class JobEngine {
public:
    JobEngine(JobEvents& events, const char* programDir);
    virtual ~JobEngine() = default;
    JobEngine(const JobEngine&) = delete;
    JobEngine& operator=(const JobEngine&) = delete;

    // The record the actions work with: the settings and project StartRun took. Only the run
    // reads and writes it while one is going.
    ProjectRecord& Record() { return *run_; }
    // The state of the run: whether one is going, and what Abort would reach.
    const RunState& Run() const { return state_; }
    const char* ProgramDir() const { return programDir_; }
    // The settings live in the per-user data folder (an installed program): the log goes there
    // too, and a missing WorkPath is `defaultWorkPath`, made when the settings are loaded.
    void UsePerUserPlaces(const char* defaultWorkPath);
    // WorkPath when the settings name none.
    const char* DefaultWorkPath() const { return defaultWorkPath_[0] != '\0' ? defaultWorkPath_ : programDir_; }
    // Where the log file goes: the per-user data folder, or nullptr for the work path.
    const char* LogFolder() const { return perUser_ ? programDir_ : nullptr; }

    // Reporting hooks. LogLine logs the engine's own message, LogError its message about a
    // failure, LogTool a tool's line as it came; Log any kind.
    void Log(LogKind kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogTool(const char* line) { events_.Log(LogKind::kToolLine, line); }
    // The forms the step runner (jobs/step_runner.h) logs a step's failures in.
    // "DECK: Failed to spawn child process !", then which program could not be started (if known)
    // and why (`error`, an errno value; 0: no reason known).
    void ReportSpawnFailure(const char* program, int error);
    // The pipes of the step that would run `program` could not be made, and why.
    void ReportPipeFailure(const char* program, int error);
    void SetCreateProgress(unsigned position, const char* text);
    void SetBurnProgress(unsigned position, const char* text);
    // The running action's part of the run is split into steps; `step` (from 0) of `steps` begins.
    void SetRunStep(unsigned step, unsigned steps);
    // Ends a row's step with "Done." (which fills the row), "Aborted." or "Failed.", which both
    // leave the row where the step stopped and draw it as aborted or failed; tells which it was.
    RunOutcome EndRow(Row row, bool aborted, bool failed);
    // Asks a waiting question (JobEvents::AskWaiting). Cancel is the user's abort: no further
    // action begins, "DECK: Aborted by the user !" is logged and the run ends aborted.
    WaitAnswer AskWaiting(const WaitQuestion& question);
    // The problem box's text: `format` with `argument`, then the detail on a line of its own.
    void Problem(const char* format, const char* argument, const char* detail = "");

    // Both log what they cannot make or remove, and keep the first such failure for FolderError.
    bool EnsurePath(const char* path);
    bool EraseTree(const char* directory);
    // The first entry the last failed EnsurePath or EraseTree could not make or remove, with the
    // reason ("Cannot remove /w/p/VIDEO_TS/VIDEO_TS.IFO: Permission denied"); empty otherwise.
    const char* FolderError() const { return folderError_; }
    void NoteFolderFailure(const char* action, const char* path, int error);

    // The worker thread's body: the dispatcher. It runs the project's chosen actions of the
    // run's record in the fixed order (media preparation, creation, burning) and skips those
    // that follow a failed one.
    void RunJob();
    // When no run is going and the project may start: asks whether to start and copies
    // `settings` and `project` into the run's record, then starts RunJob on a worker thread.
    // Returns the thread id, or -1 when nothing was started.
    int StartRun(const Settings& settings, const Project& project);
    // While an abortable tool is registered: asks whether to abort; Yes clears the actions left
    // and, if the tool is still registered, ends every tool of its step. Returns whether it did.
    bool Abort();
    // Abort without the question.
    bool KillRegisteredChild();
    // As Abort does first: no action of the run that has not begun yet will begin.
    void DropActionsLeft() { state_.actionsLeft_.store(0); }
    // How the last run ended ("<action text>: done", ...); empty before the first run ends.
    // Any thread may ask; RunEnded tells the same.
    void LastRunStatus(char* buffer, std::size_t size) const;

    // An action that made something names the folder that holds it (the project folder, the
    // folder of the image); the last one named in a run that ended well is the run's folder,
    // which the status names. Empty before, and after a run that did not end well.
    void NoteMadeFolder(const char* folder);
    void MadeFolder(char* buffer, std::size_t size) const;

    // For quitting during a run: ends every tool of the running step, abortable or not, and
    // starts no tool from then on.
    void EndRunningTools();

    // Starts the tools of the running step (StartTool). A tool is listed for Abort and quitting
    // until EndStep; once the program is quitting nothing starts.
    EngineTools& Tools() { return tools_; }
    // Registers the step's abortable tool (RunState::AbortableTool).
    void RegisterChild(pid_t pid);
    // Ends the step's registration, before its tools are reaped: after this no kill reaches
    // them. False when Abort had ended the step.
    bool EndStep();
    // The close query: asks while a run is going, then saves `settings`.
    bool CanClose(const Settings& settings);

    // Loads the settings into `settings`; what the load found that the user must be told (see
    // settings.h). `report`, when given, gets what the file holds that was not read as it stands.
    std::vector<std::string> LoadSettings(Settings& settings, SettingsReport* report = nullptr);
    void SaveSettings(const Settings& settings);

private:
    void Logv(LogKind kind, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
    void EndRun(RunOutcome outcome);
    void MoveRun(unsigned position);

    friend class RunStateTestSeam;

    std::unique_ptr<ProjectRecord> run_;
    RunState state_;
    JobEvents& events_;
    char programDir_[4096];
    // The running step's tools, with the run state's abortable one.
    EngineTools tools_{state_.abortable_};
    mutable std::mutex statusMutex_;
    char lastRunStatus_[kRunStatusSize] = "";
    char madeFolder_[kTargetSize] = "";   // this run's, under statusMutex_
    char shownFolder_[kTargetSize] = "";  // the last run's that ended well, under statusMutex_
    char defaultWorkPath_[4096] = "";
    bool perUser_ = false;
    char folderError_[kLogTextSize] = "";
    RunProgress runProgress_;  // the worker's
};
