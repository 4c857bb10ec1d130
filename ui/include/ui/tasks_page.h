// Page 0 of the main window: the action, the project name, the disk space needed and available,
// and the ordered list of title sets. It gives the project to the start (GiveProject); leaving
// the page (or opening a menu while it is shown) puts it into the window's own record.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "jobs/disc_plan.h"
#include "jobs/start_rule.h"
#include "jobs/title_probes.h"
#include "jobs/title_size.h"
#include "ui/subtitles_dialog.h"
#include "winlib/notebook.h"

struct ActionRow;
struct ProjectRecord;
struct TitleSetRecord;
class JobEngine;

class TasksPage : public CNotebookPage {
public:
    // jobs tells whether a run is in progress; nullptr when the page stands alone.
    TasksPage(ULONG dialogId, ProjectRecord* record, const JobEngine* jobs);
    ~TasksPage() override;

    const MessageMapEntry* GetMessageMap() const override;
    MRESULT OnCommand(Message& message) override;
    MRESULT OnControl(Message& message) override;
    // Files dropped on the title set list are added as Add adds them, a folder as the video
    // files in it in name order, and those that are refused are named in one box; a project folder (one
    // that holds VIDEO_TS, or that VIDEO_TS itself) dropped on the page while "Burn folder to
    // DVD" is chosen becomes the work path and project name.
    MRESULT OnDropFiles(Message& message);
    // Probes that ended on the prober's threads: their title sets are filled in, and those the
    // prober could not read are taken out of the list with a message, in list order.
    MRESULT OnProbesEnded(Message& message);
    HWND OnInitDialog(HWND focus) override;
    void Refresh() override;
    BOOL CanLeave() override;
    // Puts the project as the page shows it (title sets, action, project name) into `into`.
    void GiveProject(ProjectRecord& into);
    USHORT GetTabStyle() override;
    void GetTabText(char* buffer, LONG size) override;
    // Why Start is not available, else how the last run ended.
    void GetStatusText(char* buffer, LONG size) override;

    // Appends the title set whose first file is path. With a prober it is shown at once as
    // "probing..." and probed on another thread; when the prober cannot read it, it leaves the
    // list again with an error box. False, after an error box, when the list already holds the
    // most title sets a disc can have or the title files cannot be read.
    bool AddTitleSet(const char* path);
    // Whether a title set in the list still waits for its probe (no creation starts meanwhile).
    bool ProbesPending();
    // Adds each file as Add adds a chosen one; one that is not there or no file is named in an
    // error box and left out. Stops once the list holds the most title sets a disc can have.
    void AddStartFiles(const std::vector<std::string>& files);
    // Adds the files as Add adds the chosen ones: those that cannot be taken, and those the
    // prober then cannot read, are named in one box once their probes have ended.
    void AddFiles(const std::vector<std::string>& files);
    // The list becomes `files`, with the labels and subtitle files by place (an empty label:
    // from the file name), the project name the record's FolderName and the chosen action the
    // one named (the command line's name; empty or unknown: as it was). Refused files are named
    // in one box.
    void ReplaceTitleSets(const std::vector<std::string>& files, const std::vector<std::string>& labels,
                          const char* action, const std::vector<std::vector<TitleSubtitle>>& subtitles = {});
    // Removes every selected title set (the Delete button and the Delete key on the list).
    void DeleteSelected();
    // direction -1 Up, +1 Down.
    void MoveSelected(int direction);
    // Records in list order: VTS number, path and size of entry index; false past the end.
    bool QueryTitleSet(ULONG index, ULONG* vts, char* path, LONG pathSize, ULONG* sizeMB);
    // The Length and Used cells of entry index; false past the end.
    bool QueryTitleCells(ULONG index, std::string* length, std::string* use);
    // The Audio cell of entry index (its streams' languages); false past the end.
    bool QueryTitleAudio(ULONG index, std::string* languages);
    ULONG TitleSetCount();
    // Selects entry index, alone or besides those selected already.
    bool SelectTitleSet(ULONG index, bool alone = true);
    // The menu label of entry index: `label` as one line, or its file name's when that is empty.
    // False past the end.
    bool SetTitleLabel(ULONG index, const char* label);
    // The Label cell of entry index; empty past the end.
    std::string TitleLabelShown(ULONG index);
    // Enter or a double click on a title set: the label dialog for it.
    void EditSelectedLabel();
    // The subtitle files named for entry index, in their order. Setting them replaces those it
    // had; false when not all fit (a title set takes 32, the project kMaxNamedSubtitles in all:
    // the first that fit are kept) or past the end.
    bool SetTitleSubtitles(ULONG index, const std::vector<TitleSubtitle>& files);
    std::vector<TitleSubtitle> TitleSubtitles(ULONG index);
    // The languages of entry index's named subtitle files as its tooltip lists them ("fr ?");
    // empty past the end.
    std::string TitleSubtitlesShown(ULONG index);
    // The Subtitles... button: the subtitle dialog for the one selected title set.
    void EditSelectedSubtitles();
    // Measures the project folder again (a run may have changed it) and refreshes the page. Until
    // the title set list changes, a disc structure in it that does not fit the disc is shown in
    // the disk space field ("needed/disc", on yellow).
    void MeasureAgain();

    static const MessageMapEntry MessageMap[];

private:
    void OnAdd();
    void AddDroppedFiles(const DROPFILES& drop);
    void UseDroppedFolder(const DROPFILES& drop);
    // True while a title set can be added; otherwise says why.
    bool RoomForTitleSet();
    void AddFilesCollected(const std::vector<std::string>& files);
    // Only `only` is selected afterwards (nullptr: none).
    void SelectOnly(TitleSetRecord* only);
    // An error box, or while files are being added, a line of the box that ends it.
    void Refuse(const std::string& text);
    // Whether a title set waits for a probe that has not ended.
    bool ProbesPendingBesidesFailed();
    void FillProjectNames();
    void ReadProjectName(char* name, LONG size);
    // The action chosen in the list, or null when none is.
    const ActionRow* ChosenAction();
    // Why Start would not be available with what the page shows now.
    StartBlock StartBlockShown();
    // The disc plan of the list as shown; marks each title set as used as it is or converted.
    DiscPlan PlanShown();
    // Removes a title set from the list; those after it move up one place.
    void RemoveTitle(TitleSetRecord* title);
    // Once no probe is still going: takes out the title sets whose probe failed and names them,
    // after the files refused at once, in one error box.
    void ReportFailedProbes();
    // Called on a prober's thread.
    void ProbeEnded(std::uint64_t ticket, TitleExam exam);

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

    // Title sets waiting for their probe carry a ticket; results come back by it, so a title set
    // moved or deleted meanwhile is found, or its result dropped.
    std::uint64_t NextTicket = 1;
    std::map<std::uint64_t, std::string> FailedProbes;  // the error box of each, until shown
    bool ReportingFailures = false;
    bool Collecting = false;            // files are being added: refusals wait in Refusals
    std::vector<std::string> Refusals;  // what the next box names besides failed probes
    std::mutex ProbedMutex;             // guards the three below, which the probers' threads write
    std::deque<std::pair<std::uint64_t, TitleExam>> Probed;
    bool ProbedWakePosted = false;
    bool Closing = false;
    std::unique_ptr<ProbeQueue> Probes;  // last: its threads end before the rest goes
};
