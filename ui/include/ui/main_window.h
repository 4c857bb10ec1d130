// The main window: a notebook of the Tasks, Progress and Log pages on template 1, with the menu
// and the accelerator. It owns the ProjectRecord and the job engine, turns menu commands into
// runs, Configure, help and About; its RunPresenter shows the engine's events on the pages.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "jobs/job_engine.h"
#include "jobs/project_file.h"
#include "jobs/project_record.h"
#include "jobs/settings_report.h"
#include "ui/deck_window.h"
#include "ui/run_presenter.h"
#include "winlib/application.h"
#include "winlib/notebook.h"

class TasksPage;
class ProgressPage;
class LogPage;

class MainWindow : public CNotebookDialog {
public:
    // Posted by the worker when its run has ended; not a menu command.
    static constexpr USHORT kCmdRunEnded = 0x7F01;

    explicit MainWindow(const char* programDir);
    ~MainWindow() override;

    BOOL CanClose() override;
    MRESULT OnCommand(Message& message) override;
    MRESULT OnInitMenu(Message& message) override;
    MRESULT OnClose(Message& message) override;
    CNotebookPage* CreatePage(ULONG index) override;
    // The Progress and Log pages get their windows when first turned to or first reached
    // through Progress() and Log(), whichever comes first; the Tasks page is on top at start.
    bool DefersPage(ULONG index) override;

    // Every line queued for the Log page is in its list before the page turns.
    void TurnToPage(LONG index) override;

    // Whether the worker thread still holds its message queue: from a confirmed Start until it
    // has given it up, after the run's end (JobEngine::Run().Going() tells whether a run goes).
    bool WorkerActive() const { return Show->WorkerActive(); }
    void SaveSettings();
    // Once the loop runs: an error box for the settings file and one for the log file when
    // they could not be used as they are, and one naming what the settings file holds that is
    // not read as it stands.
    void ReportStartProblems();
    // Every line queued for the Log page is in its list when this returns (from any thread).
    void FlushLog();
    unsigned RunsCompleted() const { return Show->RunsCompleted(); }

    // Adds the files to the title set list as Add would (the start's file arguments).
    void AddTitleFiles(const std::vector<std::string>& files);

    // Opens the project file: its title sets replace the list, its name and settings the
    // record's. A file that cannot be read is named in an error box (with its line) and
    // changes nothing. False then.
    bool OpenProject(const std::string& file);
    // At start: the project file named on the command line, else the one open last (quietly
    // forgotten when it is gone).
    void OpenStartProject(const std::string& named);
    // Saves the project into its file; with `askName`, or when it has none yet, the Save as
    // dialog chooses one first. False when it was not saved (cancelled, or an error box).
    bool SaveProject(bool askName);
    // Whether the project differs from its file as opened or last saved (without a file: whether
    // the list holds title sets).
    bool ProjectChanged();
    // The project file open, or empty.
    const std::string& ProjectPath() const { return ProjectFileName; }

    ProjectRecord& Record() { return Project; }
    JobEngine& Engine() { return Jobs; }
    TasksPage* Tasks();
    // The page with its window, built first when it has none yet (from any thread: another
    // thread has the window's thread build it).
    ProgressPage* Progress();
    LogPage* Log();
    RunPresenter& Presenter() { return *Show; }

protected:
    // A main window whose engine reports to a presenter `makePresenter` builds for it.
    using PresenterMaker = std::unique_ptr<RunPresenter> (*)(MainWindow& window);
    MainWindow(const char* programDir, PresenterMaker makePresenter);

private:
    // The page's window, built on the window's thread when it has none yet; the page.
    CNotebookPage* BuiltPage(LONG index);
    // The page object, with or without its window: a Refresh keeps its status line true, and
    // log lines wait in it until the page is built.
    ProgressPage* ProgressObject();
    LogPage* LogObject();
    void OnConfigure();
    void OnOpenFolder();
    // File - Start: the project the Tasks page shows starts, once the last run's end has been
    // shown. A Start while the engine is free but that end is still being shown (the worker has
    // not given up its message queue) is kept and carried out at kCmdRunEnded.
    void OnStart();
    // On the first start (the settings hold no DevAddr key at all): posts the help and the Configure command.
    void PostFirstStart();
    void ShowSettingsReport();
    // When the project has changed: asks whether to save it first. False when the user
    // cancelled (or the save did not happen), so whatever was asked for does not go on.
    bool SettleChanges();
    void OnOpenProject();
    ProjectFile CurrentProject();

    ProjectRecord Project;
    SettingsReport SettingsRead;         // what the settings file held that was not read as it stands
    std::unique_ptr<RunPresenter> Show;  // the engine's events, as pages, boxes and sounds
    JobEngine Jobs;
    std::vector<std::string> SettingsProblems;  // what loading the settings found
    std::string ProjectFileName;                // the project file open, or empty
    std::unique_ptr<ProjectFile> Saved;         // the project as opened or last saved, with its kept keys
    bool StartAfterRunEnd = false;              // a Start came while the last run's end was shown
    const std::thread::id WindowThread;         // the thread that made the window
};
