// The main window: a notebook of the Tasks, Progress and Log pages on template 1, with the menu
// and the accelerator. It owns the ProjectRecord and the job engine, turns menu commands into
// runs, Configure, help and About, and shows the engine's events: its RunPresenter turns them
// into the window operations below.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ui/run_window.h"
#include "jobs/job_engine.h"
#include "jobs/project_record.h"
#include "jobs/settings_report.h"
#include "ui/run_announcer.h"
#include "ui/run_presenter.h"
#include "winlib/application.h"
#include "winlib/notebook.h"

class TasksPage;
class ProgressPage;
class LogPage;

class MainWindow : public CNotebookDialog, public RunWindow {
public:
    explicit MainWindow(const char* programDir);
    ~MainWindow() override;

    BOOL CanClose() override;
    MRESULT OnCommand(Message& message) override;
    MRESULT OnInitMenu(Message& message) override;
    MRESULT OnClose(Message& message) override;
    CNotebookPage* CreatePage(ULONG index) override;

    // What a run is shown with.
    bool HasLogPage() override;
    bool HasProgressPage() override;
    void AddLine(const char* text) override;
    void ClearLines() override;
    void SetProgress(int bar, unsigned position) override;
    void SetProgressText(int bar, const char* text) override;
    void SetProgressFailed(int bar, bool failed) override;
    void RefreshProgressPage() override;
    void TurnToPage(int page) override;
    void SetPageStatus(int page, const char* text) override;
    void ErrorBox(const char* caption, const char* text) override;
    bool QuestionBox(const char* caption, const char* text) override;
    void Alarm(int kind) override;
    // The Log page's status line tells how the run ended; the Tasks and Progress pages follow
    // once the worker is gone.
    void RunEnded(RunOutcome outcome, const char* status) override;
    void BeginWorkerThread() override;
    void EndWorkerThread() override;

    // From a confirmed Start until the worker has given up its message queue.
    bool WorkerActive() const { return RunsStarted.load() != RunsEnded.load(); }
    void SaveSettings();
    // Once the loop runs: an error box for the settings file and one for the log file when
    // they could not be used as they are, and one naming what the settings file holds that is
    // not read as it stands.
    void ReportStartProblems();
    // Every line queued for the Log page is in its list when this returns (from any thread).
    void FlushLog();
    unsigned RunsCompleted() const { return RunsEnded.load(); }

    // Adds the files to the title set list as Add would (the start's file arguments).
    void AddTitleFiles(const std::vector<std::string>& files);

    ProjectRecord& Record() { return Project; }
    JobEngine& Engine() { return Jobs; }
    TasksPage* Tasks();
    ProgressPage* Progress();
    LogPage* Log();

private:
    void OnConfigure();
    void OnOpenFolder();
    // On the first start (the settings hold no DevAddr key at all): posts the help and the Configure command.
    void PostFirstStart();
    void ShowSettingsReport();

    ProjectRecord Project;
    SettingsReport SettingsRead;  // what the settings file held that was not read as it stands
    RunAnnouncer Announcer;       // the presenter shows through it: title percent, notice at the end
    RunPresenter Presenter;       // the engine's events, as pages, boxes and sounds
    JobEngine Jobs;
    std::vector<std::string> SettingsProblems;  // what loading the settings found
    std::unique_ptr<CMsgQueue> WorkerQueue;
    std::atomic<unsigned> RunsStarted{0};
    std::atomic<unsigned> RunsEnded{0};
};
