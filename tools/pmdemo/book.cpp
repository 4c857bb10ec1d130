// The demo's notebook window, built on the window class library: a notebook dialog whose
// pages are page objects; the progress page's two bars draw themselves (dark blue strip edged
// in white on a white shaft).
#include "book.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "pm/pmcnr.h"
#include "pm/pmtest.h"
#include "winlib/application.h"
#include "winlib/controls.h"
#include "winlib/notebook.h"

namespace demobook {
namespace {

constexpr USHORT DLG_BOOKWIN = 7500;
constexpr USHORT DLG_TITLES = 7501;
constexpr USHORT DLG_PROGRESS = 7502;
constexpr USHORT DLG_LOG = 7503;
constexpr USHORT ID_BOOK = 7510;
constexpr USHORT ID_TITLES = 7520;
constexpr USHORT ID_ADD = 7521;
constexpr USHORT ID_DELETE = 7522;
constexpr USHORT ID_CREATE_TEXT = 7530;
constexpr USHORT ID_CREATE_BAR = 7531;
constexpr USHORT ID_BURN_TEXT = 7532;
constexpr USHORT ID_BURN_BAR = 7533;
constexpr USHORT ID_SPEED = 7534;
constexpr USHORT ID_LOGLIST = 7540;
// Tick count of both bars and the modulus in WorkerStep, so the positions shown run from 0 to 99.
// The increments in kScale have to match it.
constexpr LONG Steps = 100;

const SLDCDATA kScale{sizeof(SLDCDATA), 100, 3, 100, 3};
// SLS_OWNERDRAW makes the slider ask its owner to paint it, which arrives in
// ProgressPage::OnDrawItem; SLS_READONLY keeps the user from moving the arm.
constexpr ULONG BarStyle = SLS_READONLY | SLS_RIBBONSTRIP | SLS_OWNERDRAW | SLS_SNAPTOINCREMENT;

const DlgItem kBookItems[] = {
    DlgNotebook(ID_BOOK, 0, 0, 255, 119,
                BKS_BACKPAGESTR | BKS_MAJORTABTOP | BKS_SPIRALBIND | BKS_TABBEDDIALOG | BKS_STATUSTEXTCENTER |
                    BKS_TABTEXTCENTER),
};
const DlgItem kTitlesItems[] = {
    DlgGroupBox(0, " Title set list ", 6, 3, 228, 59),
    DlgControl(WC_CONTAINER, ID_TITLES, "", 11, 7, 186, 47,
               WS_VISIBLE | WS_TABSTOP | CCS_SINGLESEL | CCS_MINIRECORDCORE | CCS_AUTOPOSITION | CCS_READONLY),
    DlgPushButton(ID_ADD, "Add", 201, 43, 28, 11),
    DlgPushButton(ID_DELETE, "Delete", 201, 31, 28, 11),
};
const DlgItem kProgressItems[] = {
    DlgGroupBox(0, " File structure creation ", 6, 54, 228, 31),
    DlgStatic(ID_CREATE_TEXT, "", 15, 63, 50, 8),
    DlgSlider(ID_CREATE_BAR, 66, 62, 165, 11, BarStyle).withData(&kScale, sizeof kScale),
    DlgGroupBox(0, " Burning process ", 6, 19, 228, 31),
    DlgStatic(ID_BURN_TEXT, "", 15, 28, 50, 8),
    DlgSlider(ID_BURN_BAR, 66, 27, 165, 11, BarStyle).withData(&kScale, sizeof kScale),
    DlgStatic(0, "Speed", 6, 4, 30, 8),
    DlgSpinButton(ID_SPEED, 40, 3, 30, 10, SPBS_JUSTCENTER),
};
const DlgItem kLogItems[] = {
    DlgListBox(ID_LOGLIST, 4, 4, 232, 82, LS_HORZSCROLL),
};
// kResources refers to these by index. The page templates carry WS_VISIBLE, but the notebook frame
// does not: Build shows it once it is in place.
const DlgTemplate kTemplates[] = {
    DlgFrame(DLG_BOOKWIN, "Notebook", 20, 20, 255, 119, FS_DLGBORDER, FCF_TITLEBAR | FCF_DLGBORDER, "9.WarpSans",
             kBookItems),
    DlgFrame(DLG_TITLES, "", 0, 0, 240, 90, WS_VISIBLE, 0, "9.WarpSans", kTitlesItems),
    DlgFrame(DLG_PROGRESS, "", 0, 0, 240, 90, WS_VISIBLE, 0, "9.WarpSans", kProgressItems),
    DlgFrame(DLG_LOG, "", 0, 0, 240, 90, WS_VISIBLE, 0, "9.WarpSans", kLogItems),
};
const ResourceEntry kResources[] = {
    {RT_DIALOG, DLG_BOOKWIN, &kTemplates[0], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_TITLES, &kTemplates[1], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_PROGRESS, &kTemplates[2], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_LOG, &kTemplates[3], sizeof(DlgTemplate)},
};

constexpr USHORT PageTabStyle = BKA_MAJOR | BKA_STATUSTEXTON;
// The page indexes also select the entry in kTabs, the case in CreatePage and the screenshot name
// in SelfTest, so a new or moved page changes all of them, and the page count given to
// CNotebookDialog.
constexpr LONG TitlesPageIndex = 0;
constexpr LONG ProgressPageIndex = 1;
constexpr LONG LogPageIndex = 2;
const char* const kTabs[] = {"Titles", "Progress", "Log"};

// Leaves the buffer alone when it is null or has no room; otherwise cuts the text to fit and ends
// it with a null. A size of 5 turns "Progress" into "Prog".
void CopyInto(char* buffer, LONG size, const char* text)
{
    if (buffer && size > 0)
        std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
}

// A row of the title list: the container's header, then the demo's own fields.
struct TitleRecord {
    // Has to stay the first member: the container hands out and takes back pointers to this
    // header, and AddTitle casts them to the whole record.
    MINIRECORDCORE core;
    ULONG vts;
    // A CFA_STRING column reads a pointer from the record, not characters, so this points at
    // nameText in the same record and lives exactly as long as it.
    const char* name;
    ULONG sizeMB;
    char nameText[32];
};

class TitlesPage : public CNotebookPage {
public:
    TitlesPage() : CNotebookPage(DLG_TITLES, nullptr, 0), Titles(this, ID_TITLES) {}

    USHORT GetTabStyle() override { return PageTabStyle; }
    void GetTabText(char* buffer, LONG size) override { CopyInto(buffer, size, kTabs[TitlesPageIndex]); }
    void GetStatusText(char* buffer, LONG size) override { CopyInto(buffer, size, "Title sets of the project"); }

    HWND OnInitDialog(HWND) override
    {
        // The columns are set up before the rows go in. The three starting titles are what
        // SelfTest expects to count.
        SetUpColumns();
        for (int i = 0; i < 3; ++i)
            AddTitle();
        return DEFAULT_FOCUS;
    }
    MRESULT OnCommand(Message& m) override
    {
        if (SHORT1FROMMP(m.mp1) == ID_ADD)
            AddTitle();
        else if (SHORT1FROMMP(m.mp1) == ID_DELETE)
            DeleteSelectedTitle();
        else
            return CNotebookPage::OnCommand(m);
        return nullptr;
    }

    ULONG Count()
    {
        // The structure is zeroed first, so a query that fills in nothing yields a count of 0.
        CNRINFO info{};
        info.cb = sizeof info;
        Titles.SendMsg(CM_QUERYCNRINFO, &info, MPFROMLONG(sizeof info));
        return info.cRecords;
    }

    CControl Titles;

private:
    void SetUpColumns();
    void AddTitle();
    void DeleteSelectedTitle();

    int Added = 0;  // numbers the generated names, so a deleted one is never reused
};

// Allocates a linked chain of column descriptions, fills it by walking pNextFieldInfo, inserts the
// chain in one message and then switches the container to the details view with titles.
void TitlesPage::SetUpColumns()
{
    struct Column {
        const char* title;
        ULONG data;
        ULONG offset;
    };
    const Column columns[] = {
        {"VTS", CFA_ULONG | CFA_RIGHT | CFA_SEPARATOR, offsetof(TitleRecord, vts)},
        {"Title set", CFA_STRING | CFA_LEFT | CFA_SEPARATOR, offsetof(TitleRecord, name)},
        {"Size (MB)", CFA_ULONG | CFA_RIGHT, offsetof(TitleRecord, sizeMB)},
    };
    // The 3 here and in the insert structure below is the length of the columns array; a new
    // column changes all three places.
    auto* first = static_cast<FIELDINFO*>(Titles.SendMsg(CM_ALLOCDETAILFIELDINFO, MPFROMLONG(3), nullptr));
    FIELDINFO* f = first;
    for (const Column& c : columns) {
        // A failed allocation gives null on the first pass, and nothing is inserted.
        if (!f)
            return;
        f->flData = c.data | CFA_HORZSEPARATOR | CFA_FIREADONLY;
        f->flTitle = CFA_CENTER | CFA_FITITLEREADONLY;
        f->pTitleData = c.title;
        // The container finds the value at this offset from the start of the record, so the data
        // type in the column table must match the member's type.
        f->offStruct = c.offset;
        f = f->pNextFieldInfo;
    }
    FIELDINFOINSERT insert{sizeof(FIELDINFOINSERT), nullptr, TRUE, 3};
    Titles.SendMsg(CM_INSERTDETAILFIELDINFO, first, &insert);
    CNRINFO info{};
    info.cb = sizeof info;
    // The mask in the message limits the change to the window attributes; the other, zeroed
    // members are not applied.
    info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
    Titles.SendMsg(CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
}

void TitlesPage::AddTitle()
{
    // The message takes the bytes wanted beyond MINIRECORDCORE, not the full record size. The
    // container allocates the record, so it must also be freed through the container.
    auto* rec = static_cast<TitleRecord*>(
        Titles.SendMsg(CM_ALLOCRECORD, MPFROMLONG(sizeof(TitleRecord) - sizeof(MINIRECORDCORE)), MPFROMLONG(1)));
    if (!rec)
        return;
    // Counted after the null check, so a failed allocation uses up no number.
    ++Added;
    // Taken from the rows present before the insert, while the name comes from Added. After three
    // additions and one deletion the next record gets vts 3 and the name title04.
    rec->vts = Count() + 1;
    std::snprintf(rec->nameText, sizeof rec->nameText, "/video/title%02d.mpg", Added);
    rec->name = rec->nameText;
    // Made-up sizes that differ from row to row: 737 for the first title, 774 for the second, 811
    // for the third.
    rec->sizeMB = static_cast<ULONG>(700 + 37 * Added);
    RECORDINSERT insert{sizeof(RECORDINSERT), CMA_END, nullptr, TRUE, 0, 1};
    Titles.SendMsg(CM_INSERTRECORD, rec, &insert);
}

void TitlesPage::DeleteSelectedTitle()
{
    MRESULT found = Titles.SendMsg(CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_SELECTED));
    auto* rec = static_cast<MINIRECORDCORE*>(PVOIDFROMMR(found));
    // Null means that no record is selected, and -1 is the container's error value; neither may be
    // passed on as a record.
    if (!rec || found == MRFROMLONG(-1))
        return;
    // The message expects an array of record pointers, hence the address of rec with a count of 1.
    // CMA_FREE releases the record too, including the name stored in it, so rec must not be used
    // afterwards.
    Titles.SendMsg(CM_REMOVERECORD, &rec, MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE));
}

class ProgressPage : public CNotebookPage {
public:
    ProgressPage()
        : CNotebookPage(DLG_PROGRESS, nullptr, 0), CreateText(this, ID_CREATE_TEXT), CreateBar(this, ID_CREATE_BAR),
          BurnText(this, ID_BURN_TEXT), BurnBar(this, ID_BURN_BAR), Speed(this, ID_SPEED)
    {}

    USHORT GetTabStyle() override { return PageTabStyle; }
    void GetTabText(char* buffer, LONG size) override { CopyInto(buffer, size, kTabs[ProgressPageIndex]); }

    HWND OnInitDialog(HWND) override
    {
        CreateBar.SetTicks(Steps);
        BurnBar.SetTicks(Steps);
        // Upper limit first, then the lower one. SelfTest types 40 and relies on getting 16 back.
        Speed.SetLimits(16, 0);
        Speed.SetValue(4);
        return DEFAULT_FOCUS;
    }
    MRESULT OnDrawItem(Message& m) override
    {
        auto* item = static_cast<OWNERITEM*>(m.mp2);
        // The control id in mp1 picks the bar that paints the item. FALSE tells a control that its
        // owner drew nothing, so it does its own drawing.
        switch (SHORT1FROMMP(m.mp1)) {
        case ID_CREATE_BAR: return MRFROMLONG(CreateBar.DrawItem(item));
        case ID_BURN_BAR: return MRFROMLONG(BurnBar.DrawItem(item));
        default: return MRFROMLONG(FALSE);
        }
    }

    // Any thread with a queue: the controls are changed through sent messages.
    void Show(LONG create, LONG burn)
    {
        CreateBar.SetProgress(create);
        BurnBar.SetProgress(burn);
        char text[16];
        std::snprintf(text, sizeof text, "%ld%%", static_cast<long>(create));
        CreateText.SetText(text);
        std::snprintf(text, sizeof text, "%ld%%", static_cast<long>(burn));
        BurnText.SetText(text);
    }

    // Asks for the arm position in increments rather than pixels, so that the result compares
    // directly with the value given to SetProgress.
    LONG ArmOf(CProgressSlider& bar)
    {
        return LONGFROMMR(
            bar.SendMsg(SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), nullptr));
    }

    CControl CreateText;
    CProgressSlider CreateBar;
    CControl BurnText;
    CProgressSlider BurnBar;
    CSpinButton Speed;
};

class LogPage : public CNotebookPage {
public:
    LogPage() : CNotebookPage(DLG_LOG, nullptr, 0), Lines(this, ID_LOGLIST) {}

    USHORT GetTabStyle() override { return PageTabStyle; }
    void GetTabText(char* buffer, LONG size) override { CopyInto(buffer, size, kTabs[LogPageIndex]); }
    void GetStatusText(char* buffer, LONG size) override { CopyInto(buffer, size, "Messages of the run"); }

    // Prefixed with the time of day.
    void Add(const char* text)
    {
        // The time prefix takes 9 characters, which leaves 118 for the text before the end mark;
        // longer text is cut.
        char line[128];
        std::time_t now = std::time(nullptr);
        std::tm local{};
        // The reentrant form fills a local structure instead of a shared one, as lines come from
        // the worker's steps as well as from page turns.
        localtime_r(&now, &local);
        std::snprintf(line, sizeof line, "%02d:%02d:%02d %s", local.tm_hour, local.tm_min, local.tm_sec, text);
        // Appending keeps the list in order of time; SelfTest reads item 0 as the oldest line.
        Lines.Insert(line, LIT_END);
    }
    LONG Count() { return LONGFROMMR(Lines.SendMsg(LM_QUERYITEMCOUNT, nullptr, nullptr)); }

    CListBox Lines;
};

class BookDialog : public CNotebookDialog {
public:
    BookDialog() : CNotebookDialog(DLG_BOOKWIN, ID_BOOK, 3, nullptr, 0) {}
    ~BookDialog() override;

    CNotebookPage* CreatePage(ULONG index) override
    {
        switch (index) {
        case TitlesPageIndex: return new TitlesPage;
        case ProgressPageIndex: return new ProgressPage;
        case LogPageIndex: return new LogPage;
        default: return nullptr;
        }
    }
    MRESULT OnControl(Message& m) override
    {
        // The base class handles the notification first and its result is returned unchanged, so
        // the logging below merely adds to it.
        MRESULT result = CNotebookDialog::OnControl(m);
        if (SHORT1FROMMP(m.mp1) == Notebook.Id() && SHORT2FROMMP(m.mp1) == BKN_PAGESELECTED && m.mp2) {
            // The notification carries a page id, which is not an index; a negative result means
            // that the id belongs to no known page, and nothing is logged.
            LONG index = IndexOfPage(static_cast<const PAGESELECTNOTIFY*>(m.mp2)->ulPageIdNew);
            if (index >= 0) {
                std::string line = std::string("Turned to ") + kTabs[index] + ".";
                Log(line.c_str());
            }
        }
        return result;
    }
    // Buttons of the pages only act on their own page; the notebook stays.
    MRESULT OnCommand(Message&) override { return nullptr; }

    // These casts are unchecked: they hold because CreatePage makes exactly these types for these
    // indexes.
    TitlesPage* Titles() { return static_cast<TitlesPage*>(GetPage(TitlesPageIndex)); }
    ProgressPage* Progress() { return static_cast<ProgressPage*>(GetPage(ProgressPageIndex)); }
    LogPage* LogLines() { return static_cast<LogPage*>(GetPage(LogPageIndex)); }

    void Log(const char* text)
    {
        // Without a log page the line is dropped, so callers need no check of their own.
        if (LogPage* page = LogLines())
            page->Add(text);
    }
    // Asks the notebook control itself for its top page, which lets SelfTest compare it with the
    // page that the dialog believes is on top.
    ULONG TopPageId() { return ULONGFROMMR(Notebook.SendMsg(BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_TOP, 0))); }
};

// The one notebook window, set by Build and reset by the destructor. Null means there is none, and
// the functions below test for that.
BookDialog* g_book = nullptr;

BookDialog::~BookDialog()
{
    // Compared first, so that destroying one book does not clear the pointer to another.
    if (g_book == this)
        g_book = nullptr;
}

int g_failures = 0;
// Reports and counts a failure but does not stop, so SelfTest carries on with its later checks.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "pmdemo: check failed: %s\n", what);
        ++g_failures;
    }
}

}  // namespace

bool Build(HWND owner)
{
    // Registered on the first call alone and the outcome kept: if it fails, later calls return
    // false as well. The 4 is the number of entries in kResources.
    static bool registered = PmRegisterResources(0, kResources, 4) != FALSE;
    CApplication* app = GetApp();
    if (!registered || !app)
        return false;
    auto* book = new BookDialog;
    g_book = book;
    HWND window = app->CreateModeless(HWND_DESKTOP, owner, book);
    if (!window) {
        g_book = nullptr;  // the application has reported it and deleted the object
        return false;
    }
    // A book lacking a page is of no use to the worker functions. Destroying its window deletes
    // the object, whose destructor resets g_book, so it is not reset here.
    if (!book->Titles() || !book->Progress() || !book->LogLines()) {
        WinDestroyWindow(window);
        return false;
    }
    SWP ownerPos{}, bookPos{};
    WinQueryWindowPos(owner, &ownerPos);
    WinQueryWindowPos(window, &bookPos);
    // Screen y grows upwards in PM, so this puts the book 8 pixels below the owner: an owner at
    // 300 and a book 250 high give 42. With the owner at 100 the result would be -158 and is held
    // at 0. SWP_MOVE leaves the size alone.
    WinSetWindowPos(window, 0, ownerPos.x, std::max<LONG>(0, ownerPos.y - bookPos.cy - 8), 0, 0, SWP_MOVE);
    WinShowWindow(window, TRUE);
    return true;
}

HWND Window() { return g_book ? g_book->Window : 0; }

void Destroy()
{
    // The destructor resets g_book, so a second call does nothing.
    if (g_book)
        WinDestroyWindow(g_book->Window);  // deletes the object and its pages
}

void WorkerStarted()
{
    // The turn comes back as a page selection in BookDialog::OnControl, which logs "Turned to
    // Progress."; SelfTest expects that as the first line.
    if (g_book)
        g_book->TurnToPage(ProgressPageIndex);
}

void WorkerStep(int n)
{
    if (!g_book)
        return;
    ProgressPage* progress = g_book->Progress();
    if (!progress)
        return;
    // The second bar runs three times as fast and both wrap: step 40 shows 40 and 20, step 100
    // shows 0 and 0.
    progress->Show(n % Steps, (n * 3) % Steps);
    char text[64];
    std::snprintf(text, sizeof text, "Step %d", n);
    g_book->SetPageStatus(ProgressPageIndex, text);
    g_book->Log(text);
}

// Expects a finished run of WorkerStarted and then WorkerStep up to steps, with nothing else
// logged. The checks on the run come first, because the later ones turn pages and add log lines.
int SelfTest(int steps, const char* dir)
{
    g_failures = 0;
    BookDialog* book = g_book;
    Check(book != nullptr, "notebook window exists");
    if (!book)
        return g_failures;
    TitlesPage* titles = book->Titles();
    ProgressPage* progress = book->Progress();
    LogPage* log = book->LogLines();
    Check(LONGFROMMR(book->Notebook.SendMsg(BKM_QUERYPAGECOUNT, nullptr, nullptr)) == 3, "notebook has three pages");
    // Repeats the formulas of WorkerStep, so a change there has to be made here too.
    Check(progress->ArmOf(progress->CreateBar) == steps % Steps, "creation bar shows the last step");
    Check(progress->ArmOf(progress->BurnBar) == (steps * 3) % Steps, "burning bar shows the last step");
    Check(book->GetPage(-1) == progress, "the worker turned to the progress page");
    char line[128] = {};
    log->Lines.QueryItemText(0, line, sizeof line);
    Check(std::strstr(line, " Turned to Progress.") != nullptr, "the worker's turn logged first");
    Check(log->Count() == steps + 1, "one log line per step after the turn");
    char status[64];
    std::snprintf(status, sizeof status, "Step %d", steps);
    char shown[64] = {};
    BOOKTEXT query{shown, sizeof shown};
    book->Notebook.SendMsg(BKM_QUERYSTATUSLINETEXT, MPFROMULONG(progress->PageId), MPFROMP(&query));
    Check(std::strcmp(shown, status) == 0, "progress page's status line shows the last step");

    HWND speed = progress->Speed.Handle();
    // Cleared first, so that the typed 40 does not join the 4 set by OnInitDialog.
    WinSetWindowText(speed, "");
    PmTestType(speed, "40");
    LONG value = 0;
    // A buffer length of 0 asks for the value as a number instead of text, and SPBQ_ALWAYSUPDATE
    // makes the control take over what was typed, held to its limits.
    WinSendMsg(speed, SPBM_QUERYVALUE, &value, MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
    Check(value == 16, "typed speed held to the upper limit");

    // The title list: Add appends a record, Delete removes the selected one.
    Check(titles->Count() == 3, "three titles listed");
    book->TurnToPage(TitlesPageIndex);
    PmTestClick(WinWindowFromID(titles->Window, ID_ADD));
    Check(titles->Count() == 4, "Add appends a title");
    MRESULT first = titles->Titles.SendMsg(CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER));
    titles->Titles.SendMsg(CM_SETRECORDEMPHASIS, first, MPFROM2SHORT(TRUE, CRA_SELECTED));
    PmTestClick(WinWindowFromID(titles->Window, ID_DELETE));
    Check(titles->Count() == 3, "Delete removes the selected title");

    // Counted here because the turn to the titles page above has logged a line of its own.
    LONG lines = log->Count();
    static const char* const shots[] = {"pmdemo-book-titles.png", "pmdemo-book-progress.png", "pmdemo-book-log.png"};
    // The titles page is on top at this point, so beginning with another page makes all three
    // passes real turns, as the final count needs. The screenshot name goes by page index, not by
    // loop order.
    for (LONG i : {ProgressPageIndex, LogPageIndex, TitlesPageIndex}) {
        book->TurnToPage(i);
        Check(book->TopPageId() == book->GetPage(i)->PageId, "page turned");
        Check(book->GetPage(-1) == book->GetPage(i), "page on top known to the notebook dialog");
        PmTestPump(50);  // views lay out their rows after they are shown
        if (dir && *dir) {
            std::string path = std::string(dir) + "/" + shots[i];
            Check(PmTestRenderPng(book->Window, path.c_str()), "notebook screenshot written");
        }
    }
    Check(log->Count() == lines + 3, "each turn logged");
    return g_failures;
}

}  // namespace demobook
