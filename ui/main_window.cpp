#include "ui/main_window.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "burndeck/burndeck_resources.h"
#include "jobs/open_folder.h"
#include "ui/choosers.h"
#include "ui/configure_dialog.h"
#include "ui/menu_preview_dialog.h"
#include "ui/log_page.h"
#include "ui/progress_page.h"
#include "ui/tasks_page.h"
#include "winlib/controls.h"
#include "platform/i18n/i18n.h"

namespace {

// Posted at start when the settings file or the log file could not be used as they are, or the
// settings file holds values that are not read as they stand.
constexpr USHORT kCmdStartProblems = 0x7F02;
// Sent by another thread that reaches a page not built yet: the page's index is the second word.
constexpr USHORT kCmdBuildPage = 0x7F03;

std::unique_ptr<RunPresenter> MakeRunPresenter(MainWindow& window) { return std::make_unique<RunPresenter>(window); }

}  // namespace

MainWindow::MainWindow(const char* programDir) : MainWindow(programDir, &MakeRunPresenter) {}

MainWindow::MainWindow(const char* programDir, PresenterMaker makePresenter)
    : CNotebookDialog(bdres::DLG_MAIN, bdres::ID_NOTEBOOK, 3, nullptr, 0), Project(), Show(makePresenter(*this)),
      Jobs(*Show, programDir), WindowThread(std::this_thread::get_id())
{
    ResetProjectRecord(Project);
}

MainWindow::~MainWindow() = default;

TasksPage* MainWindow::Tasks() { return static_cast<TasksPage*>(GetPage(kTasksPage)); }
ProgressPage* MainWindow::Progress() { return static_cast<ProgressPage*>(BuiltPage(kProgressPage)); }
LogPage* MainWindow::Log() { return static_cast<LogPage*>(BuiltPage(kLogPage)); }
ProgressPage* MainWindow::ProgressObject() { return static_cast<ProgressPage*>(GetPage(kProgressPage)); }
LogPage* MainWindow::LogObject() { return static_cast<LogPage*>(GetPage(kLogPage)); }

CNotebookPage* MainWindow::BuiltPage(LONG index)
{
    if (!PageBuilt(index)) {
        if (std::this_thread::get_id() == WindowThread)
            BuildPage(index);
        else
            WinSendMsg(Window, WM_COMMAND, MPFROM2SHORT(kCmdBuildPage, static_cast<USHORT>(index)),
                       MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    }
    return GetPage(index);
}

bool MainWindow::DefersPage(ULONG index) { return index == kProgressPage || index == kLogPage; }

CNotebookPage* MainWindow::CreatePage(ULONG index)
{
    switch (index) {
    case kTasksPage:
        SettingsProblems = Jobs.LoadSettings(Project, &SettingsRead);
        return new TasksPage(bdres::DLG_TASKS, &Project, &Jobs);
    case kProgressPage: return new ProgressPage(bdres::DLG_PROGRESS, &Project, &Jobs);
    case kLogPage: {
        LogPage* log = new LogPage(bdres::DLG_LOG, &Project, Jobs.LogFolder());
        // Once the loop runs: what the settings file and the log file are refused for and what
        // the settings file holds that is not read as it stands, then (after a box's own loop
        // has run) the first start's help and Configure dialog.
        if (!SettingsProblems.empty() || !SettingsRead.Clean() || !log->LogFileRefusal().empty())
            PostMsg(WM_COMMAND, MPFROMSHORT(kCmdStartProblems), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        else
            PostFirstStart();
        return log;
    }
    default: return nullptr;
    }
}

BOOL MainWindow::CanClose()
{
    // What the log shows when the user decides is what has been logged.
    FlushLog();
    // During a run the quit question stands alone: the run's own question decides.
    if (!Jobs.Run().Going() && !SettleChanges())
        return FALSE;
    return Jobs.CanClose(Project) ? TRUE : FALSE;
}

ProjectFile MainWindow::CurrentProject()
{
    if (TasksPage* tasks = Tasks(); tasks && !Jobs.Run().Going())
        tasks->CanLeave();
    return ProjectFileOf(Project, Project, Saved.get());
}

bool MainWindow::ProjectChanged()
{
    if (!Saved)
        return Project.TitleCount > 0 || (Tasks() && Tasks()->TitleSetCount() > 0);
    return CurrentProject() != *Saved;
}

bool MainWindow::SettleChanges()
{
    CApplication* app = GetApp();
    if (!app || !ProjectChanged())
        return true;
    const std::string name = ProjectFileName.empty() ? std::string(Project.FolderName) : ProjectFileName;
    switch (app->QuestionBox(kDeckCaption, 1, 0, _("The project %s has changes that are not saved.\nSave them?"),
                             name.empty() ? _("without a name") : name.c_str())) {
    case 2: return SaveProject(false);
    case 1: return true;
    default: return false;
    }
}

bool MainWindow::OpenProject(const std::string& file)
{
    ProjectFile opened;
    std::string error;
    if (!ReadProjectFile(file, opened, error)) {
        if (CApplication* app = GetApp())
            app->ErrorBox(kDeckCaption, 0, "%s", error.c_str());
        return false;
    }
    TakeProjectSettings(opened, Project);
    std::vector<std::string> files;
    std::vector<std::string> labels;
    std::vector<std::vector<TitleSubtitle>> subtitles;
    for (const ProjectFileTitle& title : opened.titles) {
        files.push_back(title.path);
        labels.push_back(title.label);
        subtitles.emplace_back();
        for (const ProjectFileSubtitle& subtitle : title.subtitles)
            subtitles.back().push_back({subtitle.path, subtitle.language});
    }
    ProjectFileName = file;
    CopyField(Project.LastProject, file.c_str());
    if (TasksPage* tasks = Tasks()) {
        tasks->ReplaceTitleSets(files, labels, opened.action.c_str(), subtitles);
        tasks->CanLeave();
    }
    if (ProgressPage* progress = ProgressObject())
        progress->Refresh();
    // The project as opened is what the window now shows, but for the title files it refused:
    // their loss is a change, which closing asks about.
    auto baseline = std::make_unique<ProjectFile>(ProjectFileOf(Project, Project, &opened));
    baseline->titles = opened.titles;
    Saved = std::move(baseline);
    return true;
}

void MainWindow::OpenStartProject(const std::string& named)
{
    if (!named.empty()) {
        OpenProject(named);
        return;
    }
    const std::string last = Project.LastProject;
    if (last.empty())
        return;
    struct stat info {};
    if (stat(last.c_str(), &info) != 0) {
        Project.LastProject[0] = '\0';  // moved or deleted since: nothing to reopen
        return;
    }
    OpenProject(last);
}

bool MainWindow::SaveProject(bool askName)
{
    CApplication* app = GetApp();
    std::string file = ProjectFileName;
    if (askName || file.empty()) {
        const std::string folder = file.empty()
            ? std::string(Project.WorkPath)
            : file.substr(0, file.rfind('/') == std::string::npos ? 0 : file.rfind('/'));
        const std::string name = Project.FolderName[0] != '\0' ? Project.FolderName : "project";
        const std::string start = (folder.empty() ? std::string(".") : folder) + "/" + name + kProjectFileSuffix;
        SaveFileChooser chooser(bdres::DLG_SAVE_PROJECT, start.c_str());
        char chosen[kPathSize] = {};
        if (!chooser.Choose(Window, chosen, sizeof chosen))
            return false;
        file = chosen;
        if (!IsProjectFileName(file))
            file += kProjectFileSuffix;
    }
    const ProjectFile project = CurrentProject();
    std::string error;
    if (!WriteProjectFile(file, project, error)) {
        if (app)
            app->ErrorBox(kDeckCaption, 0, _("The project is not saved:\n%s"), error.c_str());
        return false;
    }
    ProjectFileName = file;
    CopyField(Project.LastProject, file.c_str());
    Saved = std::make_unique<ProjectFile>(project);
    return true;
}

void MainWindow::OnOpenProject()
{
    if (Jobs.Run().Going() || !SettleChanges())
        return;
    const std::string folder = ProjectFileName.empty()
        ? std::string(Project.WorkPath)
        : ProjectFileName.substr(0, ProjectFileName.rfind('/') == std::string::npos ? 0 : ProjectFileName.rfind('/'));
    const std::string start = (folder.empty() ? std::string(".") : folder) + "/*" + kProjectFileSuffix;
    FileChooser chooser(bdres::DLG_OPEN_PROJECT, start.c_str());
    char chosen[kPathSize] = {};
    if (chooser.Choose(Window, chosen, sizeof chosen))
        OpenProject(chosen);
}

void MainWindow::SaveSettings()
{
    FlushLog();
    Jobs.SaveSettings(Project);
}

void MainWindow::PostFirstStart()
{
    if (!SettingsRead.deviceAddressStored) {
        // First start (the settings have never held a device address, not even an empty one):
        // once the loop runs, the help shows, then the Configure dialog.
        PostMsg(WM_HELP, nullptr, nullptr);
        PostMsg(WM_COMMAND, MPFROMSHORT(bdres::CMD_CONFIGURE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    }
}

void MainWindow::ReportStartProblems()
{
    CApplication* app = GetApp();
    if (!app)
        return;
    if (!SettingsProblems.empty()) {
        std::string text;
        for (const std::string& problem : SettingsProblems)
            text += "\n" + problem + ".";
        app->ErrorBox(kDeckCaption, 0,
                      _("BurnDeck cannot use its settings as they are:%s\nWhat could not be read is left empty."),
                      text.c_str());
    }
    ShowSettingsReport();
    if (LogPage* log = LogObject(); log && !log->LogFileRefusal().empty())
        app->ErrorBox(kDeckCaption, 0, _("%s: the log is kept in the window only."), log->LogFileRefusal().c_str());
}

void MainWindow::FlushLog()
{
    if (LogPage* log = LogObject())
        log->Flush();
}

MRESULT MainWindow::OnClose(Message&)
{
    if (!CanClose())
        return nullptr;
    if (WorkerActive()) {
        // The user chose to quit during a run: the settings are saved and the log is written
        // line by line, so the program ends here, before the worker could reach windows that
        // are being destroyed. The tools of the running step end with it.
        Jobs.EndRunningTools();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    WinPostMsg(Window, WM_QUIT, nullptr, nullptr);
    return nullptr;
}

void MainWindow::OnStart()
{
    // The Tasks page gives the project to the start, which runs on a copy of it.
    if (TasksPage* tasks = Tasks(); tasks && !Jobs.Run().Going())
        tasks->GiveProject(Project);
    // The engine is free once its run has ended; the window waits until the worker has also
    // given up its message queue, and does not forget the Start meanwhile.
    if (WorkerActive()) {
        if (!Jobs.Run().Going())
            StartAfterRunEnd = true;
        return;
    }
    // A run reports on the Progress and Log pages from its first step.
    if (!Jobs.Run().Going()) {
        BuildPage(kProgressPage);
        BuildPage(kLogPage);
    }
    if (Jobs.StartRun(Project, Project) != -1)
        Show->RunAccepted();
}

MRESULT MainWindow::OnInitMenu(Message&)
{
    if (CNotebookPage* page = GetPage(-1))
        page->CanLeave();
    CMenu menu(WinWindowFromID(Frame ? Frame : Window, FID_MENU));
    const bool going = Jobs.Run().Going();
    menu.SetItemEnabled(bdres::CMD_START, CanStart(Project, going) ? TRUE : FALSE);
    menu.SetItemEnabled(bdres::CMD_CONFIGURE, going ? FALSE : TRUE);
    char made[kTargetSize];
    Jobs.MadeFolder(made, sizeof made);
    menu.SetItemEnabled(bdres::CMD_OPEN_FOLDER, made[0] != '\0' && !going ? TRUE : FALSE);
    menu.SetItemEnabled(bdres::CMD_PREVIEW_MENU, going ? FALSE : TRUE);
    menu.SetItemEnabled(bdres::CMD_OPEN_PROJECT, going ? FALSE : TRUE);
    return nullptr;
}

MRESULT MainWindow::OnCommand(Message& m)
{
    CApplication* app = GetApp();
    switch (SHORT1FROMMP(m.mp1)) {
    case kCmdStartProblems:
        ReportStartProblems();
        PostFirstStart();
        break;
    case kCmdRunEnded:
        // The Tasks page held back while the run went on: what it shows now is what the next
        // Start runs.
        if (!Jobs.Run().Going()) {
            if (TasksPage* tasks = Tasks()) {
                tasks->CanLeave();
                tasks->MeasureAgain();  // the run may have filled or freed the disk
            }
            if (ProgressPage* progress = ProgressObject())
                progress->Refresh();
            Show->OfferFailure();
            if (StartAfterRunEnd) {
                StartAfterRunEnd = false;
                OnStart();
            }
        }
        break;
    case kCmdBuildPage: BuildPage(SHORT2FROMMP(m.mp1)); break;
    case bdres::CMD_START: OnStart(); break;
    case bdres::CMD_ABORT: Jobs.Abort(); break;
    case bdres::CMD_CONFIGURE: OnConfigure(); break;
    case bdres::CMD_OPEN_FOLDER: OnOpenFolder(); break;
    case bdres::CMD_OPEN_PROJECT: OnOpenProject(); break;
    case bdres::CMD_SAVE_PROJECT: SaveProject(false); break;
    case bdres::CMD_SAVE_PROJECT_AS: SaveProject(true); break;
    case bdres::CMD_PREVIEW_MENU:
        if (!Jobs.Run().Going())
            ShowMenuPreview(Window, Project);
        break;
    case bdres::CMD_ABOUT:
        if (app)
            app->DoModal(HWND_DESKTOP, Window, new CDialog(bdres::DLG_ABOUT, nullptr, 0));
        break;
    case bdres::CMD_GENERAL_HELP:
        if (app)
            app->HelpCommand(-5);
        break;
    case bdres::CMD_KEYS_HELP:
        if (app)
            app->HelpCommand(-3);
        break;
    case bdres::CMD_USING_HELP:
        if (app)
            app->HelpCommand(-2);
        break;
    case bdres::CMD_EXIT: WinPostMsg(Window, WM_CLOSE, nullptr, nullptr); break;
    default: break;
    }
    return nullptr;
}

void MainWindow::OnConfigure()
{
    CApplication* app = GetApp();
    if (!app)
        return;
    if (app->DoModal(HWND_DESKTOP, Window,
                     new ConfigureDialog(bdres::DLG_CONFIGURE, &Project, Jobs.DefaultWorkPath())) != DID_OK)
        return;
    Jobs.EnsurePath(Project.WorkPath);
    if (TasksPage* tasks = Tasks())
        tasks->OnInitDialog(0);
    if (ProgressPage* progress = ProgressObject())
        progress->Refresh();  // its Start and status line follow the device address
}

void MainWindow::OnOpenFolder()
{
    char made[kTargetSize];
    Jobs.MadeFolder(made, sizeof made);
    std::string problem;
    CApplication* app = GetApp();
    if (made[0] != '\0' && !OpenFolderInFileManager(made, problem) && app)
        app->ErrorBox(kDeckCaption, 0, "%s", problem.c_str());
}

void MainWindow::AddTitleFiles(const std::vector<std::string>& files)
{
    if (TasksPage* tasks = Tasks()) {
        tasks->AddStartFiles(files);
        tasks->CanLeave();  // the record holds them, as after Add and a menu
    }
    if (ProgressPage* progress = ProgressObject())
        progress->Refresh();
}

// Once at start: every key that took its default, and every key no setting reads.
void MainWindow::ShowSettingsReport()
{
    CApplication* app = GetApp();
    if (!app || SettingsRead.Clean())
        return;
    std::string text = "Some settings in " + SettingsRead.file + " are not read as they stand:";
    for (const UnreadableNumber& number : SettingsRead.numbers)
        text +=
            "\n" + DescribeUnreadable(number) + "; BurnDeck uses the default, " + std::to_string(number.fallback) + ".";
    for (const KeyOutside& key : SettingsRead.outside)
        text += "\n" + DescribeOutside(key) + ".";
    if (!SettingsRead.numbers.empty())
        text += "\nThe defaults replace those values when BurnDeck saves its settings.";
    app->ErrorBox(kDeckCaption, 0, "%s", text.c_str());
}

void MainWindow::TurnToPage(LONG index)
{
    // The run's end turns to the Log page: every line logged until then is in the list first.
    FlushLog();
    CNotebookDialog::TurnToPage(index);
}
