// Page 0 of the main window: the action, the project name, the disk space needed and available,
// and the ordered list of title sets. It gives the project to the start (GiveProject); leaving
// the page (or opening a menu while it is shown) puts it into the window's own record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jobs/disc_plan.h"
#include "jobs/start_rule.h"
#include "jobs/title_size.h"
#include "winlib/notebook.h"

struct ActionRow;
struct ProjectRecord;
class JobEngine;

class TasksPage : public CNotebookPage {
public:
    // jobs tells whether a run is in progress; nullptr when the page stands alone.
    TasksPage(ULONG dialogId, ProjectRecord* record, const JobEngine* jobs);
    ~TasksPage() override;

    const MessageMapEntry* GetMessageMap() const override;
    MRESULT OnCommand(Message& message) override;
    MRESULT OnControl(Message& message) override;
    // Files dropped on the title set list are added as Add adds them; a project folder (one
    // that holds VIDEO_TS, or that VIDEO_TS itself) dropped on the page while "Burn folder to
    // DVD" is chosen becomes the work path and project name.
    MRESULT OnDropFiles(Message& message);
    HWND OnInitDialog(HWND focus) override;
    void Refresh() override;
    BOOL CanLeave() override;
    // Puts the project as the page shows it (title sets, action, project name) into `into`.
    void GiveProject(ProjectRecord& into);
    USHORT GetTabStyle() override;
    void GetTabText(char* buffer, LONG size) override;
    // Why Start is not available, else how the last run ended.
    void GetStatusText(char* buffer, LONG size) override;

    // Appends the title set whose first file is path, probed as video; false, after an error
    // box, when the list already holds the most title sets a disc can have or the file is no
    // video the prober can read.
    bool AddTitleSet(const char* path);
    // Adds each file as Add adds a chosen one; one that is not there or no file is named in an
    // error box and left out. Stops once the list holds the most title sets a disc can have.
    void AddStartFiles(const std::vector<std::string>& files);
    void DeleteSelected();
    // direction -1 Up, +1 Down.
    void MoveSelected(int direction);
    // Records in list order: VTS number, path and size of entry index; false past the end.
    bool QueryTitleSet(ULONG index, ULONG* vts, char* path, LONG pathSize, ULONG* sizeMB);
    // The Length and Used cells of entry index; false past the end.
    bool QueryTitleCells(ULONG index, std::string* length, std::string* use);
    ULONG TitleSetCount();
    bool SelectTitleSet(ULONG index);
    // The menu label of entry index: `label` as one line, or its file name's when that is empty.
    // False past the end.
    bool SetTitleLabel(ULONG index, const char* label);
    // The Label cell of entry index; empty past the end.
    std::string TitleLabelShown(ULONG index);
    // Enter or a double click on a title set: the label dialog for it.
    void EditSelectedLabel();
    // Measures the project folder again (a run may have changed it) and refreshes the page. Until
    // the title set list changes, a disc structure in it that does not fit the disc is shown in
    // the disk space field ("needed/disc", on yellow).
    void MeasureAgain();

    static const MessageMapEntry MessageMap[];

private:
    void OnAdd();
    void AddDroppedFiles(const DROPFILES& drop);
    void UseDroppedFolder(const DROPFILES& drop);
    // True while a title set can be added; otherwise says why in an error box.
    bool RoomForTitleSet();
    void FillProjectNames();
    void ReadProjectName(char* name, LONG size);
    // The action chosen in the list, or null when none is.
    const ActionRow* ChosenAction();
    // Why Start would not be available with what the page shows now.
    StartBlock StartBlockShown();
    // The disc plan of the list as shown; marks each title set as used as it is or converted.
    DiscPlan PlanShown();

    ProjectRecord* Record;
    const JobEngine* Jobs;
    CComboBox Actions;
    CComboBox Projects;
    CEntryField DiskSpace;
    CControl TitleList;
    std::uint32_t ListSizeMB = 0;
    std::int32_t FolderSizeMB = -1;
    std::uint64_t FolderDiscBytes = 0;  // of the project folder's VIDEO_TS and AUDIO_TS
    bool AfterRun = false;              // set by MeasureAgain, cleared when the list changes
    bool Filling = false;
    std::unique_ptr<ProjectRecord> Shown;  // the list as a project, for planning the disc
};
