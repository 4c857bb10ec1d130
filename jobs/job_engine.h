// The job engine: the reporting hooks, the folder operations, the five actions' jobs and the
// dispatcher that runs them on a worker thread. It reaches the user interface only through
// DeckUi and never includes window-system headers.
#pragma once

#include "jobs/deck_ui.h"
#include "jobs/project_record.h"
#include "jobs/start_rule.h"
#include "jobs/step_tools.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <sys/types.h>

constexpr std::size_t kLogTextSize = 3072;
constexpr std::size_t kWorkerStackSize = 32768;  // raised by CThreadStarter to a safe size
constexpr unsigned kPrepareBlank = 1;
constexpr unsigned kPrepareFormat = 2;
// A bar position past the end: the bar stays where it is (only its text changes).
constexpr unsigned kKeepPosition = 100;
// "<action text>: failed, see Log" and the like.
constexpr std::size_t kRunStatusSize = kActionTextSize + 32;

// "done", "failed, see Log" or "aborted".
const char* RunOutcomeText(RunOutcome outcome);

// A project name that can only name a folder directly below the work path: not empty,
// not "." or "..", no '/'.
bool ValidProjectName(const char* name);

// The recorder in use as `program` with the arguments its settings give (device address,
// speed, dummy mode).
ArgVector RecorderArgs(const ProjectRecord& record, const char* program);
// Sets RecordParams to the text of those arguments, as traces show it.
void BuildRecordParams(ProjectRecord& record);

class JobEngine {
public:
    JobEngine(ProjectRecord& record, DeckUi& ui, const char* programDir);
    virtual ~JobEngine() = default;
    JobEngine(const JobEngine&) = delete;
    JobEngine& operator=(const JobEngine&) = delete;

    ProjectRecord& Record() { return record_; }
    const char* ProgramDir() const { return programDir_; }

    // Reporting hooks. A null format clears the Log page's list.
    void LogLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "DECK: Failed to spawn child process !", then which program could not be started (if known).
    void ReportSpawnFailure(const char* program);
    void SetCreateProgress(unsigned position, const char* text);
    void SetBurnProgress(unsigned position, const char* text);

    // Both log what they cannot make or remove, and keep the first such failure for FolderError.
    bool EnsurePath(const char* path);
    bool EraseTree(const char* directory);
    // The first entry the last failed EnsurePath or EraseTree could not make or remove, with the
    // reason ("Cannot remove /w/p/VIDEO_TS/VIDEO_TS.IFO: Permission denied"); empty otherwise.
    const char* FolderError() const { return folderError_; }
    void NoteFolderFailure(const char* action, const char* path, int error);

    int CreateDVDFiles(const char* target);
    // The variant for the recorder in use (UseDVDDAO).
    int BurnDVDFiles(const char* target);
    int BurnDVDFilesRecord(const char* target);
    int BurnDVDFilesRecord2(const char* target);
    // mode kPrepareBlank or kPrepareFormat, with the recorder in use.
    int PrepareMedia(unsigned mode);

    // The worker thread's body.
    void RunJob();
    // Asks "Start selected action now ?" and starts RunJob on a worker thread. Returns the
    // thread id, or -1 when nothing was started.
    int StartRun();
    // True from a successful StartRun until the worker has finished the run.
    bool RunInProgress() const { return workerActive_.load(); }
    // While a child is registered: asks "Abort current action now ?"; Yes clears SelectedActions
    // and, if the child is still registered, ends every tool of its step. Returns whether it did.
    bool Abort();
    // Abort without the question.
    bool KillRegisteredChild();
    // How the last run ended ("<action text>: done", ...); empty before the first run ends.
    // Any thread may ask.
    void LastRunStatus(char* buffer, std::size_t size) const;

    // For quitting during a run: ends every tool of the running step, abortable or not, and
    // starts no tool from then on.
    void EndRunningTools();

    // Starts the tools of the running step (StartTool). A tool is listed for Abort and quitting
    // until EndStep; once the program is quitting nothing starts.
    EngineTools& Tools() { return tools_; }
    // Registers the step's abortable tool as ChildPid.
    void RegisterChild(pid_t pid);
    // Ends the step's registration, before its tools are reaped: after this no kill reaches
    // them. False when Abort had ended the step.
    bool EndStep();
    // The close query: asks while an action runs, then saves the settings.
    bool CanClose();

    void LoadSettings();
    void SaveSettings();

private:
    void ShowError(const char* format, const char* argument, const char* detail = "");
    // Ends a bar's step with "Done.", "Aborted." (both fill the bar) or "Failed.", which leaves
    // the bar where the step stopped, draws it in the failure colour and fails the run.
    void EndBar(int bar, bool aborted, bool failed);
    void SetBarProgress(int bar, unsigned position, const char* text);
    void EndRun();
    void RunMediaPreparation();
    void RunCreate(const char* target);
    void RunBurn(const char* target);
    int RunWriting(ArgVector recorder, const char* ejectOption, int recorderMessages, const char* target);
    int EndBurn(int result);

    ProjectRecord& record_;
    DeckUi& ui_;
    char programDir_[4096];
    // The running step's tools, with ChildPid as their abortable one.
    EngineTools tools_{record_.ChildPid};
    std::atomic<bool> workerActive_{false};
    bool createFailed_ = false;   // the file structure of this run was not made in full
    bool runFailed_ = false;      // some step of this run failed or could not be done
    std::atomic<bool> runAborted_{false};   // the user aborted this run
    mutable std::mutex statusMutex_;
    char lastRunStatus_[kRunStatusSize] = "";
    char folderError_[kLogTextSize] = "";
};

// Where a tool's standard output or error goes in a one-tool step.
enum class Redirect { kUnchanged, kNul, kPipe };

// Results of a one-tool step.
enum StepResult { kStepNoPipe, kStepNoSpawn, kStepFailed, kStepOk };

// Runs one tool with its input on the null device and the chosen handles on a message pipe,
// handing every line to the sink until the tool has ended, then reaps it (a failure is logged).
StepResult RunToolStep(JobEngine& engine, const ArgVector& args, Redirect output, Redirect error,
                       StepSink& sink, const char* extraEnv = nullptr);

// Logs "DECK: <name> failed with exit code N !" or "... ended by signal N !" for a child that
// did not end well, and tells whether it did; a child that Abort killed ended well.
bool ReportChildExit(JobEngine& engine, const char* program, const ChildEnd& end);
