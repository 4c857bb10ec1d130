#include "ui/tasks_page.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>

#include "burndeck/burndeck_resources.h"
#include "devices/disk_helpers.h"
#include "ui/deck_window.h"
#include "jobs/action_table.h"
#include "jobs/disc_fit.h"
#include "jobs/disc_plan.h"
#include "jobs/job_engine.h"
#include "jobs/locale_format.h"
#include "jobs/media_probe.h"
#include "jobs/menu_text.h"
#include "jobs/title_menu.h"
#include "jobs/project_record.h"
#include "jobs/subtitles.h"
#include "jobs/title_check.h"
#include "jobs/title_streams.h"
#include "jobs/title_folder.h"
#include "pm/pmcnr.h"
#include "ui/choosers.h"
#include "ui/details_view.h"
#include "ui/label_dialog.h"
#include "ui/menu_preview_dialog.h"
#include "ui/subtitles_dialog.h"
#include "ui/status_line.h"
#include "winlib/application.h"
#include "platform/i18n/i18n.h"

// A record of the title set list.
struct TitleSetRecord {
    MINIRECORDCORE core;
    ULONG vts;
    const char* name;    // the file's name, within path
    const char* folder;  // points at tipText: the Name cell's tooltip, its folder and subtitle files
    ULONG sizeMB;
    const char* size;       // points at sizeText: sizeMB with the locale's digit grouping
    const char* length;     // points at lengthText
    const char* use;        // TitleUseText: "as is", "remuxed", "audio converted" or "converted"
    const char* languages;  // points at languagesText
    const char* label;      // points at labelText
    char path[kPathSize];
    char tipText[kPathSize + 40 * kMaxSubpictureStreams];
    char labelText[kMenuTextSize];
    bool ownLabel;  // the user gave the label; otherwise it is the file name's
    char sizeText[32];
    char lengthText[24];
    // StreamLanguagesText: "en de / en", each stream's language and each subtitle file's.
    char languagesText[3 * (kMaxAudioStreams + kMaxSubpictureStreams) + 8];
    TitleMedia media;
    // The subtitle files named for it (the title field unused) and their languages ("fr ?").
    std::uint32_t subtitleCount;
    NamedSubtitle subtitles[kMaxSubpictureStreams];
    char subtitleText[3 * kMaxSubpictureStreams];
    std::uint64_t ticket;  // while its probe has not been taken in: what its result comes back by
};

namespace {

// Posted by a prober's thread when it has left results and none were waiting.
constexpr ULONG WM_PROBESENDED = WM_USER + 0x41;
constexpr char kProbingText[] = N_("probing...");

constexpr DetailColumn kTitleColumns[] = {
    {N_("VTS"), CFA_ULONG, CFA_CENTER, CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(TitleSetRecord, vts)},
    {N_("Name"), CFA_STRING, CFA_LEFT, CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(TitleSetRecord, name),
     offsetof(TitleSetRecord, folder)},
    {N_("Label"), CFA_STRING, CFA_LEFT, CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(TitleSetRecord, label)},
    {N_("Size (MB)"), CFA_STRING, CFA_LEFT, CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(TitleSetRecord, size)},
    {N_("Length"), CFA_STRING, CFA_LEFT, CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(TitleSetRecord, length)},
    {N_("Tracks"), CFA_STRING, CFA_LEFT, CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(TitleSetRecord, languages)},
    {N_("Used"), CFA_STRING, CFA_LEFT, CFA_HORZSEPARATOR, offsetof(TitleSetRecord, use)},
};
constexpr ULONG kTitleColumnCount = sizeof kTitleColumns / sizeof kTitleColumns[0];
// The chooser's filters: video files (title file sequences by their first file), or any file.
constexpr char kVideoPattern[] =
    "*01.mpg *.mpg *.mpeg *.vob *.mp4 *.m4v *.mov *.mkv *.webm *.avi *.mts *.m2ts *.ts *.wmv *.3gp;;*";

// from is null for CMA_FIRST and the current row for CMA_NEXT and CMA_PREV. A null result ends the
// walk.
TitleSetRecord* QueryTitle(CControl& list, TitleSetRecord* from, USHORT which)
{
    return static_cast<TitleSetRecord*>(
        list.SendMsg(CM_QUERYRECORD, MPFROMP(from), MPFROM2SHORT(which, CMA_ITEMORDER)));
}

// The record at `index` in list order; null past the end.
TitleSetRecord* TitleAt(CControl& list, ULONG index)
{
    TitleSetRecord* r = QueryTitle(list, nullptr, CMA_FIRST);
    for (ULONG i = 0; r && i < index; ++i)
        r = QueryTitle(list, r, CMA_NEXT);
    return r;
}

// The size in MiB and its cell's text.
void SetSize(TitleSetRecord* record, ULONG mb)
{
    record->sizeMB = mb;
    CopyField(record->sizeText, UserLocaleFormat()->Number(mb).c_str());
    record->size = record->sizeText;
}

TitleSetRecord* SelectedTitle(CControl& list)
{
    return static_cast<TitleSetRecord*>(
        list.SendMsg(CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_SELECTED)));
}

TitleSetRecord* NextSelectedTitle(CControl& list, TitleSetRecord* after)
{
    return static_cast<TitleSetRecord*>(
        list.SendMsg(CM_QUERYRECORDEMPHASIS, MPFROMP(after), MPFROMSHORT(CRA_SELECTED)));
}

// The Name cell shows the file's name whole; its folder is the cell's tooltip, followed by the
// subtitle files named for it ("Subtitle files: notes.srt (de), a.srt (?)").
void ShowNames(TitleSetRecord* r)
{
    const char* slash = std::strrchr(r->path, '/');
    r->name = slash ? slash + 1 : r->path;
    std::string tip =
        slash ? std::string(r->path, slash == r->path ? 1 : static_cast<std::size_t>(slash - r->path)) : "";
    std::string languages;
    for (std::uint32_t i = 0; i < r->subtitleCount; ++i) {
        const char* file = std::strrchr(r->subtitles[i].path, '/');
        const char* language = r->subtitles[i].language[0] != '\0' ? r->subtitles[i].language : "?";
        // TRANSLATORS: the subtitle files named for a title set, below its folder in the tooltip of
        // its name: "Subtitle files: notes.srt (de), a.srt (?)".
        tip += i == 0 ? std::string("\n") + _("Subtitle files:") + " " : std::string(", ");
        tip += i18n::Format(_("%s (%s)"), file ? file + 1 : r->subtitles[i].path, language);
        languages += (i == 0 ? "" : " ") + std::string(language);
    }
    CopyField(r->tipText, tip.c_str());
    CopyField(r->subtitleText, languages.c_str());
    r->folder = r->tipText;
}

// The Tracks cell: the audio streams' and subtitles' languages of the file, of the subtitle
// files beside it and of those named for it, as the disc gets them (a file both beside it and
// named counts once).
void ShowLanguages(TitleSetRecord* r)
{
    std::vector<SubtitleFile> files = FindSidecarSubtitles(r->path);
    const std::size_t beside = files.size();
    for (std::uint32_t i = 0; i < r->subtitleCount; ++i) {
        const NamedSubtitle& named = r->subtitles[i];
        bool known = false;
        for (std::size_t f = 0; f < beside; ++f)
            known = known || files[f].path == named.path;
        if (known)
            continue;
        SubtitleFile file;
        file.path = named.path;
        if (named.language[0] != '\0')
            CopyField(file.language, named.language);
        else
            SubtitleNameLanguage(r->path, file.path, file.language);
        files.push_back(file);
    }
    CopyField(r->languagesText, StreamLanguagesText(r->media, files).c_str());
}

// What refused files one box names: one alone as it is, several under a heading.
std::string RefusalText(const std::vector<std::string>& refusals)
{
    if (refusals.size() == 1)
        return refusals.front();
    std::string text = i18n::Format(_("%zu files were not added:"), refusals.size());
    for (const std::string& refusal : refusals)
        text += "\n\n" + refusal;
    return text;
}

}  // namespace

const MessageMapEntry TasksPage::MessageMap[] = {
    MapEntry<TasksPage, &TasksPage::OnDropFiles>(DM_DROPFILES),
    MapEntry<TasksPage, &TasksPage::OnProbesEnded>(WM_PROBESENDED),
    MapEnd(CNotebookPage::MessageMap),
};

TasksPage::TasksPage(ULONG dialogId, ProjectRecord* record, const JobEngine* jobs)
    : CNotebookPage(dialogId, record, 0), Record(record), Jobs(jobs), Actions(this, bdres::ID_ACTION),
      Projects(this, bdres::ID_PROJECT), DiskSpace(this, bdres::ID_DISK_SPACE), TitleList(this, bdres::ID_TITLE_LIST)
{}

TasksPage::~TasksPage()
{
    {
        std::lock_guard<std::mutex> lock(ProbedMutex);
        Closing = true;  // a probe that ends now posts nothing
    }
    Probes.reset();
}

const MessageMapEntry* TasksPage::GetMessageMap() const { return MessageMap; }

HWND TasksPage::OnInitDialog(HWND focus)
{
    Filling = true;
    if (focus) {
        SetupDetailsView(TitleList.Handle(), kTitleColumns, kTitleColumnCount);
        for (const ActionRow& action : ActionTable())
            Actions.Insert(_(action.label), LIT_END);
        Actions.Select(0);
    }
    FillProjectNames();
    Projects.SetText(Record->FolderName);
    Filling = false;
    FolderSizeMB = -1;  // the work path may have changed: measure the project folder again
    Refresh();
    return DEFAULT_FOCUS;
}

// The folders below the work path, in the order the directory lists them.
void TasksPage::FillProjectNames()
{
    Projects.DeleteAll();
    DIR* dir = opendir(Record->WorkPath);
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;  // ".", ".." and hidden entries
        char path[kPathSize * 2];
        std::snprintf(path, sizeof path, "%s/%s", Record->WorkPath, entry->d_name);
        struct stat info {};
        // lstat does not follow links, so a symbolic link to a folder is not listed.
        if (lstat(path, &info) == 0 && S_ISDIR(info.st_mode))
            Projects.Insert(entry->d_name, LIT_END);
    }
    closedir(dir);
}

// The typed project name, or nothing when the engine could not use it as a folder name.
void TasksPage::ReadProjectName(char* name, LONG size)
{
    std::memset(name, 0, static_cast<size_t>(size));
    Projects.GetText(name, size);
    if (!ValidProjectName(name))
        name[0] = '\0';
}

void TasksPage::Refresh()
{
    const ActionRow* chosen = ChosenAction();
    BOOL idle = Jobs && Jobs->Run().Going() ? FALSE : TRUE;
    // The folder as it stands is what burning it or making its image reads.
    const bool takesFolder = chosen != nullptr && chosen->needsFolder;

    BOOL listButtons = idle && chosen != nullptr && chosen->needsTitleSets;
    for (ULONG id : {bdres::ID_ADD, bdres::ID_DELETE, bdres::ID_UP, bdres::ID_DOWN, bdres::ID_SUBTITLES})
        EnableItem(id, listButtons);
    Projects.Enable(idle && (chosen == nullptr || chosen->namesProject));
    EnableItem(bdres::ID_PREVIEW_MENU, idle);
    Actions.Enable(idle);
    WinAcceptDrop(TitleList.Handle(), listButtons);
    WinAcceptDrop(Window, idle && takesFolder);

    char name[kFolderNameSize];
    ReadProjectName(name, sizeof name);
    if (FolderSizeMB == -1 || std::strcmp(name, Record->FolderName) != 0) {
        CApplication* app = GetApp();
        if (app)
            app->SetBusyPointer(TRUE);
        FolderSizeMB = 0;
        FolderDiscBytes = 0;
        if (name[0]) {
            char folder[kPathSize + kFolderNameSize];
            std::snprintf(folder, sizeof folder, "%s/%s", Record->WorkPath, name);
            FolderSizeMB = static_cast<std::int32_t>(DirectoryTreeSize(folder));
            FolderDiscBytes = DiscStructureBytes(folder);
        }
        if (std::strcmp(name, Record->FolderName) != 0)
            AfterRun = false;  // another folder than the run's
        if (app)
            app->SetBusyPointer(FALSE);
        CopyField(Record->FolderName, name);
    }

    std::uint32_t freeMiB = 0;
    if (!QueryFreeSpace(Record->WorkPath, &freeMiB))
        freeMiB = 0;
    std::uint32_t available = freeMiB + static_cast<std::uint32_t>(FolderSizeMB);
    // With title sets to convert, what the disc will hold against its size; the work path
    // must have that room too.
    const DiscPlan plan = PlanShown();
    bool room = ListSizeMB < available;
    const std::uint32_t disc = Record->DiscSize != 0 ? Record->DiscSize : kSingleLayerMiB;
    // "needed/room" in MiB, each with the locale's digit grouping.
    const auto format = UserLocaleFormat();
    auto shown = [&](std::uint64_t needed, std::uint64_t of) {
        return format->Number(needed) + "/" + format->Number(of);
    };
    std::string space;
    // The folder's disc structure counts for the actions that take the folder as it is, and
    // after a run until the list changes: one that does not fit the disc is shown against it.
    const bool folderCounts = takesFolder || AfterRun;
    if (folderCounts && FolderDiscBytes > DiscBytes(*Record)) {
        space = shown(MiBRoundedUp(FolderDiscBytes), disc);
        room = false;
    } else if (plan.converted > 0) {
        space = shown(plan.plannedMiB, disc);
        room = plan.fits && plan.plannedMiB <= disc && plan.plannedMiB < available;
    } else {
        space = shown(ListSizeMB, available);
    }
    DiskSpace.SetText(space.c_str());
    LONG colour = room ? CLR_PALEGRAY : CLR_YELLOW;
    WinSetPresParam(DiskSpace.Handle(), PP_BACKGROUNDCOLORINDEX, sizeof colour, &colour);
    ShowIdleStatus(*this, kTasksPage, StartBlockShown(), Jobs);
}

// The list holds the table's rows in order, so the selected index is the row.
const ActionRow* TasksPage::ChosenAction() { return ActionAt(Actions.Selection()); }

StartBlock TasksPage::StartBlockShown()
{
    const ActionRow* chosen = ChosenAction();
    // The name as typed: a refused name is named as such, not as a missing one.
    char name[kFolderNameSize] = {};
    Projects.GetText(name, sizeof name);
    StartConditions conditions{Jobs && Jobs->Run().Going(),
                               Record->DevAddr,
                               chosen != nullptr ? chosen->bits : 0,
                               static_cast<std::uint32_t>(TitleSetCount()),
                               Record->WorkPath,
                               name};
    for (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST); r; r = QueryTitle(TitleList, r, CMA_NEXT))
        conditions.probing += r->ticket != 0 ? 1 : 0;
    return FirstStartBlock(conditions);
}

void TasksPage::GetStatusText(char* buffer, LONG size)
{
    IdleStatusText(StartBlockShown(), Jobs, buffer, size > 0 ? static_cast<std::size_t>(size) : 0);
}

void TasksPage::GiveProject(ProjectRecord& into)
{
    into.TitleCount = 0;
    into.TotalSizeMB = 0;
    for (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST); r && into.TitleCount < kMaxDvdTitleSets;
         r = QueryTitle(TitleList, r, CMA_NEXT)) {
        CopyField(into.TitlePath[into.TitleCount], r->path);
        into.TitleSizeMB[into.TitleCount] = r->sizeMB;
        into.TitleInfo[into.TitleCount] = r->media;
        CopyField(into.TitleLabel[into.TitleCount], r->ownLabel ? r->labelText : "");
        into.TotalSizeMB += r->sizeMB;
        into.TitleCount += 1;
    }
    // The subtitle files named for each title set, by its place in the list.
    into.NamedSubtitleCount = 0;
    std::uint32_t index = 0;
    for (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST); r && index < into.TitleCount;
         r = QueryTitle(TitleList, r, CMA_NEXT), ++index)
        for (std::uint32_t i = 0; i < r->subtitleCount && into.NamedSubtitleCount < kMaxNamedSubtitles; ++i) {
            NamedSubtitle& named = into.NamedSubtitles[into.NamedSubtitleCount++];
            named = r->subtitles[i];
            named.title = index;
        }

    char name[kFolderNameSize];
    ReadProjectName(name, sizeof name);
    CopyField(into.FolderName, name);
    if (name[0] && Projects.Search(name, LIT_FIRST, TRUE) < 0)
        Projects.Insert(name, LIT_END);

    const ActionRow* chosen = ChosenAction();
    std::memset(into.ActionText, 0, sizeof into.ActionText);
    CopyField(into.ActionText, chosen != nullptr ? chosen->label : "");
    into.SelectedActions = chosen != nullptr ? chosen->bits : 0;
}

BOOL TasksPage::CanLeave()
{
    // The window's own record, for its menus, the other pages and the settings it saves; a run
    // works on the copy it took at its start, which nothing here reaches.
    GiveProject(*Record);
    return TRUE;
}

USHORT TasksPage::GetTabStyle() { return BKA_MAJOR | BKA_STATUSTEXTON; }

void TasksPage::GetTabText(char* buffer, LONG size) { GetItemText(bdres::ID_TAB_TEXT, size, buffer); }

MRESULT TasksPage::OnCommand(Message& m)
{
    switch (SHORT1FROMMP(m.mp1)) {
    case bdres::ID_ADD: OnAdd(); return nullptr;
    case bdres::ID_DELETE: DeleteSelected(); return nullptr;
    case bdres::ID_UP: MoveSelected(-1); return nullptr;
    case bdres::ID_DOWN: MoveSelected(1); return nullptr;
    case bdres::ID_SUBTITLES: EditSelectedSubtitles(); return nullptr;
    case bdres::ID_PREVIEW_MENU:
        CanLeave();
        ShowMenuPreview(Window, *Record);
        return nullptr;
    default: return CNotebookPage::OnCommand(m);
    }
}

MRESULT TasksPage::OnControl(Message& m)
{
    USHORT id = SHORT1FROMMP(m.mp1);
    if (id == bdres::ID_ACTION || id == bdres::ID_PROJECT) {
        if (!Filling)
            Refresh();
        return nullptr;
    }
    if (id == bdres::ID_TITLE_LIST && SHORT2FROMMP(m.mp1) == CN_ENTER) {
        EditSelectedLabel();
        return nullptr;
    }
    if (id == bdres::ID_TITLE_LIST && SHORT2FROMMP(m.mp1) == CN_KEY) {
        if (!Jobs || !Jobs->Run().Going())
            DeleteSelected();
        return nullptr;
    }
    if (id == bdres::ID_TITLE_LIST && SHORT2FROMMP(m.mp1) == CN_HELP) {
        PostMsg(WM_HELP, nullptr, nullptr);
        return nullptr;
    }
    return CNotebookPage::OnControl(m);
}

MRESULT TasksPage::OnDropFiles(Message& m)
{
    const auto* drop = static_cast<const DROPFILES*>(m.mp2);
    if (!drop)
        return nullptr;
    if (SHORT1FROMMP(m.mp1) == bdres::ID_TITLE_LIST)
        AddDroppedFiles(*drop);
    else
        UseDroppedFolder(*drop);
    return nullptr;
}

namespace {

// stat follows links, so a link to a folder counts as one here, unlike in FillProjectNames.
bool IsDirectory(const char* path)
{
    struct stat info {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string TooLongText(const char* name, std::size_t size)
{
    return i18n::Format(_("The name is too long (at most %ld characters):\n%s"), static_cast<long>(size - 1), name);
}

// A name cut to fit its field would name another file or folder: refused with a message.
bool Fits(const char* name, std::size_t size)
{
    if (std::strlen(name) < size)
        return true;
    if (CApplication* app = GetApp())
        app->ErrorBox(kDeckCaption, 0, "%s", TooLongText(name, size).c_str());
    return false;
}

}  // namespace

void TasksPage::AddDroppedFiles(const DROPFILES& drop)
{
    // A folder stands for the video files in it, in name order.
    std::vector<std::string> files;
    std::vector<std::string> empty;
    for (ULONG i = 0; i < drop.cFiles; ++i) {
        const std::string path = drop.apszFiles[i];
        if (!IsDirectory(path.c_str())) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> inside = VideoFilesIn(path);
        if (inside.empty())
            empty.push_back(i18n::Format(_("%s holds no video files."), path.c_str()));
        files.insert(files.end(), inside.begin(), inside.end());
    }
    Refusals.insert(Refusals.end(), empty.begin(), empty.end());
    AddFiles(files);
}

void TasksPage::AddFiles(const std::vector<std::string>& files)
{
    AddFilesCollected(files);
    ReportFailedProbes();
}

void TasksPage::AddFilesCollected(const std::vector<std::string>& files)
{
    // Every file that cannot be taken is named in one box at the end (after the last probe).
    Collecting = true;
    for (const std::string& file : files) {
        const char* path = file.c_str();
        struct stat info {};
        const char* why = stat(path, &info) != 0 ? std::strerror(errno)
            : !S_ISREG(info.st_mode)             ? _("It is not a file.")
                                                 : nullptr;
        if (why != nullptr) {
            Refuse(i18n::Format(_("Cannot add %s:\n%s"), path, why));
            continue;
        }
        if (std::strlen(path) >= kPathSize) {
            Refuse(TooLongText(path, kPathSize));
            continue;
        }
        // Add opens next where these files came from.
        if (const char* slash = std::strrchr(path, '/'); slash && slash != path)
            std::snprintf(Record->LastOpenPath, kPathSize, "%.*s", static_cast<int>(slash - path), path);
        if (!AddTitleSet(path) && TitleSetCount() >= kMaxDvdTitleSets)
            break;
    }
    Collecting = false;
}

void TasksPage::Refuse(const std::string& text)
{
    if (Collecting) {
        Refusals.push_back(text);
        return;
    }
    if (CApplication* app = GetApp())
        app->ErrorBox(kDeckCaption, 0, "%s", text.c_str());
}

void TasksPage::AddStartFiles(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        const char* path = file.c_str();
        struct stat info {};
        const char* why = stat(path, &info) != 0 ? std::strerror(errno)
            : !S_ISREG(info.st_mode)             ? _("It is not a file.")
                                                 : nullptr;
        if (why != nullptr) {
            if (CApplication* app = GetApp())
                app->ErrorBox(kDeckCaption, 0, _("Cannot add %s:\n%s"), path, why);
            continue;
        }
        if (!Fits(path, kPathSize))
            continue;
        if (const char* slash = std::strrchr(path, '/'); slash && slash != path)
            std::snprintf(Record->LastOpenPath, kPathSize, "%.*s", static_cast<int>(slash - path), path);
        if (!AddTitleSet(path) && TitleSetCount() >= kMaxDvdTitleSets)
            return;
    }
}

void TasksPage::UseDroppedFolder(const DROPFILES& drop)
{
    if (Jobs && Jobs->Run().Going())
        return;
    for (ULONG i = 0; i < drop.cFiles; ++i) {
        std::string folder = drop.apszFiles[i];
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (!IsDirectory(folder.c_str()))
            continue;
        std::size_t slash = folder.rfind('/');
        if (slash != std::string::npos && strcasecmp(folder.c_str() + slash + 1, "VIDEO_TS") == 0)
            folder.erase(slash);  // the VIDEO_TS folder itself: its project is the one above
        else if (!IsDirectory((folder + "/VIDEO_TS").c_str()))
            continue;
        slash = folder.rfind('/');
        if (slash == std::string::npos)
            continue;
        std::string workPath = slash == 0 ? "/" : folder.substr(0, slash);
        std::string name = folder.substr(slash + 1);
        if (!ValidProjectName(name.c_str()) || !Fits(workPath.c_str(), kPathSize) ||
            !Fits(name.c_str(), kFolderNameSize))
            return;
        CopyField(Record->WorkPath, workPath.c_str());
        CopyField(Record->FolderName, name.c_str());
        OnInitDialog(0);  // the project names of the new work path, the new name chosen
        return;
    }
}

void TasksPage::ReplaceTitleSets(const std::vector<std::string>& files, const std::vector<std::string>& labels,
                                 const char* action, const std::vector<std::vector<TitleSubtitle>>& subtitles)
{
    while (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST))
        RemoveTitle(r);
    FailedProbes.clear();
    Refusals.clear();
    if (action != nullptr && action[0] != '\0') {
        LONG index = 0;
        for (const ActionRow& row : ActionTable()) {
            if (std::strcmp(row.cliName, action) == 0)
                Actions.Select(index);
            ++index;
        }
    }
    Filling = true;
    Projects.SetText(Record->FolderName);
    Filling = false;
    // The labels go with the files by place; a file that is refused takes its label along.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ULONG count = TitleSetCount();
        AddFilesCollected({files[i]});
        if (TitleSetCount() > count && i < labels.size() && !labels[i].empty())
            SetTitleLabel(count, labels[i].c_str());
        if (TitleSetCount() > count && i < subtitles.size() && !subtitles[i].empty() &&
            !SetTitleSubtitles(count, subtitles[i]))
            Refuse(i18n::Format(_("Not every subtitle file of %s is kept: a title set takes %u and a project "
                                  "%zu of them."),
                                files[i].c_str(), kMaxSubpictureStreams, kMaxNamedSubtitles));
    }
    ReportFailedProbes();
    Refresh();
}

bool TasksPage::RoomForTitleSet()
{
    if (TitleSetCount() < kMaxDvdTitleSets)
        return true;
    Refuse(i18n::Format(_("A DVD holds at most %u title sets."), static_cast<unsigned>(kMaxDvdTitleSets)));
    return false;
}

void TasksPage::OnAdd()
{
    if (!RoomForTitleSet())
        return;
    // The first time in the videos folder, later where the last title file came from.
    const std::string pattern = AddStartFolder(Record->LastOpenPath) + "/" + kVideoPattern;
    FileChooser chooser(bdres::DLG_FILE, pattern.c_str());
    std::vector<std::string> chosen;
    if (!chooser.ChooseFiles(Window, chosen, kPathSize))
        return;
    AddFiles(chosen);
}

bool TasksPage::AddTitleSet(const char* path)
{
    if (!RoomForTitleSet())
        return false;
    // Without a prober every title set is taken as DVD-ready, as it is. Its files are stamped,
    // so that the creation notices a change. With one, the files are looked at here and probed
    // (stamped again) on a prober's thread.
    const bool probe = Record->Probe[0] != '\0';
    TitleMedia media{};
    std::string reason;
    bool probeFailed = false;
    TitleFiles files;
    if (probe ? !StampTitleFiles(path, &files, &reason) : !ExamineTitleSet("", path, &media, &reason, &probeFailed)) {
        Refuse(i18n::Format(_("Cannot read the title file %s"), reason.c_str()));
        return false;
    }
    ULONG count = TitleSetCount();
    std::uint32_t mb = TitleSetSizeMiB(path);

    ULONG own = static_cast<ULONG>(sizeof(TitleSetRecord) - sizeof(MINIRECORDCORE));
    auto* record = static_cast<TitleSetRecord*>(
        TitleList.SendMsg(CM_ALLOCRECORD, MPFROMLONG(static_cast<LONG>(own)), MPFROMSHORT(1)));
    if (!record)
        return false;
    record->vts = count + 1;
    CopyField(record->path, path);
    record->subtitleCount = 0;
    ShowNames(record);
    SetSize(record, mb);
    media.probing = probe;
    record->media = media;
    record->ticket = probe ? NextTicket++ : 0;
    CopyField(record->lengthText, probe ? _(kProbingText) : "");
    record->length = record->lengthText;
    ShowLanguages(record);
    record->languages = record->languagesText;
    record->use = probe ? "" : _(TitleUseText(TitleUse::kAsIs));
    record->ownLabel = false;
    CopyField(record->labelText, MenuLabel(path, ~0u, count + 1).c_str());
    record->label = record->labelText;
    RECORDINSERT insert{};
    insert.cb = sizeof insert;
    insert.pRecordOrder = CMA_END;
    insert.cRecordsInsert = 1;
    insert.fInvalidateRecord = TRUE;
    TitleList.SendMsg(CM_INSERTRECORD, MPFROMP(record), MPFROMP(&insert));
    ListSizeMB += mb;
    AfterRun = false;
    if (probe) {
        if (!Probes)
            Probes = std::make_unique<ProbeQueue>(
                [this](std::uint64_t ticket, TitleExam exam) { ProbeEnded(ticket, std::move(exam)); });
        Probes->Submit(record->ticket, Record->Probe, path);
    }
    Refresh();
    return true;
}

bool TasksPage::ProbesPending()
{
    for (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST); r; r = QueryTitle(TitleList, r, CMA_NEXT))
        if (r->ticket != 0)
            return true;
    return false;
}

void TasksPage::ProbeEnded(std::uint64_t ticket, TitleExam exam)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(ProbedMutex);
        Probed.emplace_back(ticket, std::move(exam));
        wake = !ProbedWakePosted && !Closing;
        ProbedWakePosted = ProbedWakePosted || wake;
    }
    if (wake && !WinPostMsg(Window, WM_PROBESENDED, nullptr, nullptr)) {
        std::lock_guard<std::mutex> lock(ProbedMutex);
        ProbedWakePosted = false;  // the next result tries again
    }
}

MRESULT TasksPage::OnProbesEnded(Message&)
{
    std::deque<std::pair<std::uint64_t, TitleExam>> ended;
    {
        std::lock_guard<std::mutex> lock(ProbedMutex);
        ended.swap(Probed);
        ProbedWakePosted = false;
    }
    if (ended.empty())
        return nullptr;
    std::map<std::uint64_t, TitleSetRecord*> waiting;
    for (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST); r; r = QueryTitle(TitleList, r, CMA_NEXT))
        if (r->ticket != 0)
            waiting[r->ticket] = r;
    for (auto& [ticket, exam] : ended) {
        auto found = waiting.find(ticket);
        if (found == waiting.end())
            continue;  // deleted while it was probed
        TitleSetRecord* r = found->second;
        if (!exam.ok) {
            char text[kPathSize * 2 + 512];
            if (exam.probeFailed)
                std::snprintf(text, sizeof text, _("%s is not a video file that %s can read:\n%s"), r->path,
                              Record->Probe, exam.error.c_str());
            else
                std::snprintf(text, sizeof text, _("Cannot read the title file %s"), exam.error.c_str());
            FailedProbes[ticket] = text;
            continue;
        }
        r->ticket = 0;
        r->media = exam.media;
        r->lengthText[0] = '\0';
        if (r->media.probed)
            FormatLength(r->media.durationMs, r->lengthText, sizeof r->lengthText);
        ShowLanguages(r);
        // The files may have grown or shrunk since they were added.
        const std::uint32_t mb = TitleSetSizeMiB(r->path);
        ListSizeMB = ListSizeMB - r->sizeMB + mb;
        SetSize(r, mb);
    }
    TitleList.SendMsg(CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_TEXTCHANGED));
    ReportFailedProbes();
    if (!ProbesPending()) {
        // The record may hold the list as it was while it was probed: it now takes the results,
        // and Start follows.
        CanLeave();
        if (OwnerDialog)
            if (CNotebookPage* progress = OwnerDialog->GetPage(kProgressPage))
                progress->Refresh();
    }
    Refresh();
    return nullptr;
}

void TasksPage::ReportFailedProbes()
{
    // One box names every file that was not taken, once no title set is probing any more (and
    // no batch of files is still being added). The box runs a loop of its own, in which more
    // probes may end: only the outermost call shows it, and it looks again afterwards.
    if (ReportingFailures || Collecting)
        return;
    ReportingFailures = true;
    for (;;) {
        if (ProbesPendingBesidesFailed())
            break;
        std::vector<std::string> texts = std::move(Refusals);
        Refusals.clear();
        for (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST); r;) {
            TitleSetRecord* next = QueryTitle(TitleList, r, CMA_NEXT);
            if (r->ticket != 0) {
                if (auto failed = FailedProbes.find(r->ticket); failed != FailedProbes.end()) {
                    texts.push_back(failed->second);
                    RemoveTitle(r);
                }
            }
            r = next;
        }
        if (texts.empty())
            break;
        if (CApplication* app = GetApp())
            app->ErrorBox(kDeckCaption, 0, "%s", RefusalText(texts).c_str());
    }
    ReportingFailures = false;
}

bool TasksPage::ProbesPendingBesidesFailed()
{
    for (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST); r; r = QueryTitle(TitleList, r, CMA_NEXT))
        if (r->ticket != 0 && FailedProbes.count(r->ticket) == 0)
            return true;
    return false;
}

void TasksPage::RemoveTitle(TitleSetRecord* victim)
{
    for (TitleSetRecord* r = QueryTitle(TitleList, victim, CMA_NEXT); r; r = QueryTitle(TitleList, r, CMA_NEXT))
        r->vts -= 1;
    ListSizeMB -= victim->sizeMB;
    if (victim->ticket != 0)
        FailedProbes.erase(victim->ticket);
    AfterRun = false;
    MINIRECORDCORE* list[1] = {&victim->core};
    TitleList.SendMsg(CM_REMOVERECORD, MPFROMP(list), MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE));
    TitleList.SendMsg(CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_TEXTCHANGED));
}

void TasksPage::DeleteSelected()
{
    std::vector<TitleSetRecord*> victims;
    for (TitleSetRecord* r = SelectedTitle(TitleList); r; r = NextSelectedTitle(TitleList, r))
        victims.push_back(r);
    if (victims.empty())
        return;
    for (TitleSetRecord* victim : victims)
        RemoveTitle(victim);
    Refresh();
}

void TasksPage::MoveSelected(int direction)
{
    TitleSetRecord* selected = SelectedTitle(TitleList);
    if (!selected)
        return;
    TitleSetRecord* neighbour = QueryTitle(TitleList, selected, direction < 0 ? CMA_PREV : CMA_NEXT);
    if (!neighbour)
        return;
    char path[kPathSize];
    std::memcpy(path, selected->path, sizeof path);
    std::memcpy(selected->path, neighbour->path, sizeof path);
    std::memcpy(neighbour->path, path, sizeof path);
    ShowNames(selected);
    ShowNames(neighbour);
    const ULONG size = selected->sizeMB;
    SetSize(selected, neighbour->sizeMB);
    SetSize(neighbour, size);
    std::swap(selected->media, neighbour->media);
    std::swap(selected->lengthText, neighbour->lengthText);
    std::swap(selected->languagesText, neighbour->languagesText);
    std::swap(selected->labelText, neighbour->labelText);
    std::swap(selected->ownLabel, neighbour->ownLabel);
    std::swap(selected->subtitleCount, neighbour->subtitleCount);
    std::swap(selected->subtitles, neighbour->subtitles);
    ShowNames(selected);
    ShowNames(neighbour);
    std::swap(selected->ticket, neighbour->ticket);
    AfterRun = false;
    Refresh();  // the first DVD-ready title set may have changed, and with it the TV standard
    MINIRECORDCORE* both[2] = {&selected->core, &neighbour->core};
    TitleList.SendMsg(CM_INVALIDATERECORD, MPFROMP(both), MPFROM2SHORT(2, CMA_TEXTCHANGED));
    SelectOnly(neighbour);
}

ULONG TasksPage::TitleSetCount()
{
    ULONG n = 0;
    for (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST); r; r = QueryTitle(TitleList, r, CMA_NEXT))
        ++n;
    return n;
}

bool TasksPage::QueryTitleSet(ULONG index, ULONG* vts, char* path, LONG pathSize, ULONG* sizeMB)
{
    TitleSetRecord* r = TitleAt(TitleList, index);
    if (!r)
        return false;
    *vts = r->vts;
    *sizeMB = r->sizeMB;
    std::snprintf(path, static_cast<size_t>(pathSize), "%s", r->path);
    return true;
}

bool TasksPage::SelectTitleSet(ULONG index, bool alone)
{
    TitleSetRecord* r = TitleAt(TitleList, index);
    if (!r)
        return false;
    if (alone)
        SelectOnly(nullptr);
    return TitleList.SendMsg(CM_SETRECORDEMPHASIS, MPFROMP(r), MPFROM2SHORT(TRUE, CRA_SELECTED)) != nullptr;
}

void TasksPage::SelectOnly(TitleSetRecord* only)
{
    std::vector<TitleSetRecord*> selected;
    for (TitleSetRecord* r = SelectedTitle(TitleList); r; r = NextSelectedTitle(TitleList, r))
        selected.push_back(r);
    for (TitleSetRecord* r : selected)
        TitleList.SendMsg(CM_SETRECORDEMPHASIS, MPFROMP(r), MPFROM2SHORT(FALSE, CRA_SELECTED));
    if (only)
        TitleList.SendMsg(CM_SETRECORDEMPHASIS, MPFROMP(only), MPFROM2SHORT(TRUE, CRA_SELECTED));
}

void TasksPage::MeasureAgain()
{
    FolderSizeMB = -1;
    AfterRun = true;
    Refresh();
}

DiscPlan TasksPage::PlanShown()
{
    if (!Shown)
        Shown = std::make_unique<ProjectRecord>();
    CopyField(Shown->TvStandard, Record->TvStandard);
    Shown->DiscSize = Record->DiscSize;
    Shown->TitleCount = 0;
    for (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST); r && Shown->TitleCount < kMaxDvdTitleSets;
         r = QueryTitle(TitleList, r, CMA_NEXT)) {
        Shown->TitleSizeMB[Shown->TitleCount] = r->sizeMB;
        Shown->TitleInfo[Shown->TitleCount] = r->media;
        Shown->TitleCount += 1;
    }
    const DiscPlan plan = PlanDisc(*Shown);
    // Whether each title set is converted follows from the standard, which the first DVD-ready
    // title set may set.
    std::uint32_t i = 0;
    bool changed = false;
    for (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST); r && i < Shown->TitleCount;
         r = QueryTitle(TitleList, r, CMA_NEXT), ++i) {
        const char* use = r->ticket != 0 ? "" : _(TitleUseText(TitleSetUse(*Shown, i, plan.standard)));
        changed = changed || use != r->use;
        r->use = use;
    }
    if (changed)
        TitleList.SendMsg(CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_TEXTCHANGED));
    return plan;
}

bool TasksPage::QueryTitleAudio(ULONG index, std::string* languages)
{
    TitleSetRecord* r = TitleAt(TitleList, index);
    if (!r)
        return false;
    *languages = r->languages;
    return true;
}

bool TasksPage::QueryTitleCells(ULONG index, std::string* length, std::string* use)
{
    TitleSetRecord* r = TitleAt(TitleList, index);
    if (!r)
        return false;
    *length = r->length;
    *use = r->use;
    return true;
}

bool TasksPage::SetTitleLabel(ULONG index, const char* label)
{
    TitleSetRecord* r = TitleAt(TitleList, index);
    if (!r)
        return false;
    const std::string own = MenuLine(label);
    r->ownLabel = !own.empty();
    CopyField(r->labelText, r->ownLabel ? own.c_str() : MenuLabel(r->path, ~0u, r->vts).c_str());
    MINIRECORDCORE* changed[1] = {&r->core};
    TitleList.SendMsg(CM_INVALIDATERECORD, MPFROMP(changed), MPFROM2SHORT(1, CMA_TEXTCHANGED));
    return true;
}

std::string TasksPage::TitleLabelShown(ULONG index)
{
    TitleSetRecord* r = TitleAt(TitleList, index);
    return r ? r->labelText : "";
}

void TasksPage::EditSelectedLabel()
{
    TitleSetRecord* selected = SelectedTitle(TitleList);
    CApplication* app = GetApp();
    if (!selected || !app || (Jobs && Jobs->Run().Going()))
        return;
    char label[kMenuTextSize] = {};
    CopyField(label, selected->ownLabel ? selected->labelText : "");
    if (app->DoModal(HWND_DESKTOP, Window, new LabelDialog(bdres::DLG_LABEL, selected->vts, label)) != DID_OK)
        return;
    ULONG index = 0;
    for (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST); r && r != selected;
         r = QueryTitle(TitleList, r, CMA_NEXT))
        ++index;
    SetTitleLabel(index, label);
}

bool TasksPage::SetTitleSubtitles(ULONG index, const std::vector<TitleSubtitle>& files)
{
    TitleSetRecord* r = TitleAt(TitleList, index);
    if (!r)
        return false;
    // The project holds a number of them in all, each title set its own share of it.
    std::size_t others = 0;
    for (TitleSetRecord* t = QueryTitle(TitleList, nullptr, CMA_FIRST); t; t = QueryTitle(TitleList, t, CMA_NEXT))
        others += t == r ? 0 : t->subtitleCount;
    bool fits = true;
    std::uint32_t count = 0;
    for (const TitleSubtitle& file : files) {
        if (count >= kMaxSubpictureStreams || others + count >= kMaxNamedSubtitles || file.path.size() >= kPathSize) {
            fits = false;
            continue;
        }
        NamedSubtitle& named = r->subtitles[count++];
        named = NamedSubtitle{};
        CopyField(named.path, file.path.c_str());
        CopyField(named.language, file.language.c_str());
    }
    r->subtitleCount = count;
    ShowNames(r);
    ShowLanguages(r);
    MINIRECORDCORE* changed[1] = {&r->core};
    TitleList.SendMsg(CM_INVALIDATERECORD, MPFROMP(changed), MPFROM2SHORT(1, CMA_TEXTCHANGED));
    return fits;
}

std::vector<TitleSubtitle> TasksPage::TitleSubtitles(ULONG index)
{
    std::vector<TitleSubtitle> files;
    if (TitleSetRecord* r = TitleAt(TitleList, index))
        for (std::uint32_t i = 0; i < r->subtitleCount; ++i)
            files.push_back({r->subtitles[i].path, r->subtitles[i].language});
    return files;
}

std::string TasksPage::TitleSubtitlesShown(ULONG index)
{
    TitleSetRecord* r = TitleAt(TitleList, index);
    return r ? r->subtitleText : "";
}

void TasksPage::EditSelectedSubtitles()
{
    CApplication* app = GetApp();
    if (!app || (Jobs && Jobs->Run().Going()))
        return;
    TitleSetRecord* selected = SelectedTitle(TitleList);
    if (!selected || NextSelectedTitle(TitleList, selected)) {
        app->ErrorBox(kDeckCaption, 0, "%s", _("Select the one title set the subtitle files are for."));
        return;
    }
    const ULONG index = selected->vts - 1;  // the list's place
    std::size_t others = 0;
    for (TitleSetRecord* r = QueryTitle(TitleList, nullptr, CMA_FIRST); r; r = QueryTitle(TitleList, r, CMA_NEXT))
        others += r == selected ? 0 : r->subtitleCount;
    std::vector<TitleSubtitle> files = TitleSubtitles(index);
    const std::size_t room = std::min<std::size_t>(kMaxSubpictureStreams, kMaxNamedSubtitles - others);
    if (app->DoModal(HWND_DESKTOP, Window,
                     new SubtitlesDialog(bdres::DLG_SUBTITLES, selected->vts, selected->path, &files, room)) != DID_OK)
        return;
    SetTitleSubtitles(index, files);
}
