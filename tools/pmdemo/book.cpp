// The demo's notebook window. Its pages are modeless dialogs that the notebook holds; the
// progress page draws its two bars itself (dark blue strip edged in white on a white shaft).
#include "book.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "pm/pmcnr.h"
#include "pm/pmtest.h"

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
constexpr LONG Steps = 100;

const SLDCDATA kScale{sizeof(SLDCDATA), 100, 3, 100, 3};
constexpr ULONG BarStyle = SLS_READONLY | SLS_RIBBONSTRIP | SLS_OWNERDRAW | SLS_SNAPTOINCREMENT;

const DlgItem kBookItems[] = {
    DlgNotebook(ID_BOOK, 0, 0, 255, 119, BKS_BACKPAGESTR | BKS_MAJORTABTOP | BKS_SPIRALBIND | BKS_TABBEDDIALOG |
                                             BKS_STATUSTEXTCENTER | BKS_TABTEXTCENTER),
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

struct PageInfo {
    USHORT dialog;
    const char* tab;
    const char* status;
    PFNWP proc;
};

HWND g_book = 0;
HWND g_pages[3] = {};
ULONG g_pageIds[3] = {};

HWND Notebook() { return WinWindowFromID(g_book, ID_BOOK); }

// A row of the title list: the container's header, then the demo's own fields.
struct TitleRecord {
    MINIRECORDCORE core;
    ULONG vts;
    const char* name;
    ULONG sizeMB;
    char nameText[32];
};
int g_titlesAdded = 0;

void SetUpTitleList(HWND page)
{
    HWND cnr = WinWindowFromID(page, ID_TITLES);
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
    auto* first = static_cast<FIELDINFO*>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(3), nullptr));
    FIELDINFO* f = first;
    for (const Column& c : columns) {
        if (!f)
            return;
        f->flData = c.data | CFA_HORZSEPARATOR | CFA_FIREADONLY;
        f->flTitle = CFA_CENTER | CFA_FITITLEREADONLY;
        f->pTitleData = c.title;
        f->offStruct = c.offset;
        f = f->pNextFieldInfo;
    }
    FIELDINFOINSERT insert{sizeof(FIELDINFOINSERT), nullptr, TRUE, 3};
    WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, first, &insert);
    CNRINFO info{};
    info.cb = sizeof info;
    info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
    WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
}

void AddTitle(HWND page)
{
    HWND cnr = WinWindowFromID(page, ID_TITLES);
    auto* rec = static_cast<TitleRecord*>(WinSendMsg(
        cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(TitleRecord) - sizeof(MINIRECORDCORE)), MPFROMLONG(1)));
    if (!rec)
        return;
    ++g_titlesAdded;
    CNRINFO info{};
    info.cb = sizeof info;
    WinSendMsg(cnr, CM_QUERYCNRINFO, &info, MPFROMLONG(sizeof info));
    rec->vts = info.cRecords + 1;
    std::snprintf(rec->nameText, sizeof rec->nameText, "/video/title%02d.mpg", g_titlesAdded);
    rec->name = rec->nameText;
    rec->sizeMB = static_cast<ULONG>(700 + 37 * g_titlesAdded);
    RECORDINSERT insert{sizeof(RECORDINSERT), CMA_END, nullptr, TRUE, 0, 1};
    WinSendMsg(cnr, CM_INSERTRECORD, rec, &insert);
}

void DeleteSelectedTitle(HWND page)
{
    HWND cnr = WinWindowFromID(page, ID_TITLES);
    MRESULT found = WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_SELECTED));
    auto* rec = static_cast<MINIRECORDCORE*>(PVOIDFROMMR(found));
    if (!rec || found == MRFROMLONG(-1))
        return;
    WinSendMsg(cnr, CM_REMOVERECORD, &rec, MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE));
}

void Log(const char* text)
{
    char line[128];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(line, sizeof line, "%02d:%02d:%02d %s", local.tm_hour, local.tm_min, local.tm_sec, text);
    WinSendDlgItemMsg(g_pages[2], ID_LOGLIST, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), line);
}

// n steps over the bar's width, the shaft centred and one pixel above the bottom.
void LayOutBar(HWND bar)
{
    RECTL r{};
    WinQueryWindowRect(bar, &r);
    const LONG width = r.xRight - r.xLeft;
    const LONG spacing = width / Steps;
    SLDCDATA data{sizeof(SLDCDATA), static_cast<USHORT>(Steps), static_cast<USHORT>(spacing),
                  static_cast<USHORT>(Steps), static_cast<USHORT>(spacing)};
    WNDPARAMS params{};
    params.fsStatus = WPM_CTLDATA;
    params.cbCtlData = sizeof data;
    params.pCtlData = &data;
    WinSendMsg(bar, WM_SETWINDOWPARAMS, &params, nullptr);
    const LONG margin = (width - Steps * spacing) / 2;
    WinSendMsg(bar, SLM_SETSLIDERINFO, MPFROMSHORT(SMA_SHAFTPOSITION), MPFROM2SHORT(static_cast<USHORT>(margin), 1));
    WinSendMsg(bar, SLM_SETSLIDERINFO, MPFROMSHORT(SMA_SHAFTDIMENSIONS), MPFROMLONG(r.yTop - r.yBottom - 2));
}

MRESULT DrawBar(const OWNERITEM* item)
{
    const RECTL& r = item->rclItem;
    if (item->idItem == SDA_RIBBONSTRIP) {
        POINTL edges[4] = {{r.xLeft, r.yTop - 1}, {r.xRight, r.yTop - 1}, {r.xLeft, r.yBottom}, {r.xRight, r.yBottom}};
        GpiSetColor(item->hps, CLR_WHITE);
        GpiPolyLineDisjoint(item->hps, 4, edges);
        RECTL band{r.xLeft, r.yBottom + 1, r.xRight, r.yTop - 1};
        WinFillRect(item->hps, &band, CLR_DARKBLUE);
        return MRFROMLONG(TRUE);
    }
    if (item->idItem == SDA_SLIDERSHAFT) {
        WinFillRect(item->hps, &r, CLR_WHITE);
        return MRFROMLONG(TRUE);
    }
    return MRFROMLONG(FALSE);
}

MRESULT TitlesProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        SetUpTitleList(hwnd);
        for (int i = 0; i < 3; ++i)
            AddTitle(hwnd);
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == ID_ADD)
            AddTitle(hwnd);
        else if (SHORT1FROMMP(mp1) == ID_DELETE)
            DeleteSelectedTitle(hwnd);
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT ProgressProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        LayOutBar(WinWindowFromID(hwnd, ID_CREATE_BAR));
        LayOutBar(WinWindowFromID(hwnd, ID_BURN_BAR));
        WinSendDlgItemMsg(hwnd, ID_SPEED, SPBM_SETLIMITS, MPFROMLONG(16), MPFROMLONG(0));
        WinSendDlgItemMsg(hwnd, ID_SPEED, SPBM_SETCURRENTVALUE, MPFROMLONG(4), nullptr);
        return MRFROMLONG(FALSE);
    case WM_DRAWITEM:
        if (SHORT1FROMMP(mp1) == ID_CREATE_BAR || SHORT1FROMMP(mp1) == ID_BURN_BAR)
            return DrawBar(static_cast<const OWNERITEM*>(mp2));
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        return nullptr;   // a page stays when Enter or Escape is pressed on it
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT LogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND)
        return nullptr;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

const PageInfo kPages[] = {
    {DLG_TITLES, "Titles", "Title sets of the project", TitlesProc},
    {DLG_PROGRESS, "Progress", "", ProgressProc},
    {DLG_LOG, "Log", "Messages of the run", LogProc},
};

void InsertPages(HWND dialog)
{
    HWND book = WinWindowFromID(dialog, ID_BOOK);
    LONG tabWidth = 0, tabHeight = 0;
    HPS hps = WinGetPS(dialog);
    for (int i = 0; i < 3; ++i) {
        const PageInfo& p = kPages[i];
        ULONG id = ULONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, nullptr,
                                          MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST)));
        g_pageIds[i] = id;
        WinSendMsg(book, BKM_SETTABTEXT, MPFROMULONG(id), MPFROMP(p.tab));
        WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMULONG(id), MPFROMP(p.status));
        g_pages[i] = WinLoadDlg(dialog, book, p.proc, 0, p.dialog, nullptr);
        WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMULONG(id), MPFROMHWND(g_pages[i]));
        POINTL box[TXTBOX_COUNT] = {};
        if (GpiQueryTextBox(hps, static_cast<LONG>(std::strlen(p.tab)), p.tab, TXTBOX_COUNT, box)) {
            tabWidth = std::max(tabWidth, box[TXTBOX_TOPRIGHT].x - box[TXTBOX_BOTTOMLEFT].x + 16);
            tabHeight = std::max(tabHeight, box[TXTBOX_TOPRIGHT].y - box[TXTBOX_BOTTOMLEFT].y + 8);
        }
    }
    WinReleasePS(hps);
    WinSendMsg(book, BKM_SETDIMENSIONS,
               MPFROM2SHORT(static_cast<USHORT>(tabWidth), static_cast<USHORT>(tabHeight)),
               MPFROMSHORT(BKA_MAJORTAB));
    WinSendMsg(book, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(CLR_WHITE), MPFROMULONG(BKA_BACKGROUNDMAJORCOLORINDEX));
    WinSendMsg(book, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(SYSCLR_DIALOGBACKGROUND),
               MPFROMULONG(BKA_BACKGROUNDPAGECOLORINDEX));
}

MRESULT BookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        InsertPages(hwnd);
        return MRFROMLONG(FALSE);
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == ID_BOOK && SHORT2FROMMP(mp1) == BKN_PAGESELECTED) {
            const auto* n = static_cast<const PAGESELECTNOTIFY*>(mp2);
            for (int i = 0; i < 3; ++i)
                if (g_pageIds[i] == n->ulPageIdNew) {
                    std::string line = std::string("Turned to ") + kPages[i].tab + ".";
                    Log(line.c_str());
                }
        }
        return nullptr;
    case WM_COMMAND:
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

int g_failures = 0;
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "pmdemo: check failed: %s\n", what);
        ++g_failures;
    }
}

ULONG TitleCount()
{
    CNRINFO info{};
    info.cb = sizeof info;
    WinSendDlgItemMsg(g_pages[0], ID_TITLES, CM_QUERYCNRINFO, &info, MPFROMLONG(sizeof info));
    return info.cRecords;
}

LONG ArmOf(USHORT bar)
{
    return LONGFROMMR(WinSendDlgItemMsg(g_pages[1], bar, SLM_QUERYSLIDERINFO,
                                        MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), nullptr));
}

}  // namespace

bool Build(HWND owner)
{
    static bool registered = PmRegisterResources(0, kResources, 4) != FALSE;
    if (!registered)
        return false;
    g_book = WinLoadDlg(HWND_DESKTOP, owner, BookProc, 0, DLG_BOOKWIN, nullptr);
    if (!g_book)
        return false;
    SWP ownerPos{}, bookPos{};
    WinQueryWindowPos(owner, &ownerPos);
    WinQueryWindowPos(g_book, &bookPos);
    WinSetWindowPos(g_book, 0, ownerPos.x, std::max<LONG>(0, ownerPos.y - bookPos.cy - 8), 0, 0, SWP_MOVE);
    WinShowWindow(g_book, TRUE);
    return true;
}

HWND Window() { return g_book; }

void Destroy()
{
    if (g_book)
        WinDestroyWindow(g_book);
    g_book = 0;
}

void WorkerStep(int n)
{
    if (!g_book)
        return;
    const LONG create = n % Steps, burn = (n * 3) % Steps;
    WinSendDlgItemMsg(g_pages[1], ID_CREATE_BAR, SLM_SETSLIDERINFO,
                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(create));
    WinSendDlgItemMsg(g_pages[1], ID_BURN_BAR, SLM_SETSLIDERINFO,
                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(burn));
    char text[64];
    std::snprintf(text, sizeof text, "%ld%%", static_cast<long>(create));
    WinSetDlgItemText(g_pages[1], ID_CREATE_TEXT, text);
    std::snprintf(text, sizeof text, "%ld%%", static_cast<long>(burn));
    WinSetDlgItemText(g_pages[1], ID_BURN_TEXT, text);
    std::snprintf(text, sizeof text, "Step %d", n);
    WinSendMsg(Notebook(), BKM_SETSTATUSLINETEXT, MPFROMULONG(g_pageIds[1]), text);
    Log(text);
}

int SelfTest(int steps, const char* dir)
{
    g_failures = 0;
    HWND book = Notebook();
    Check(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGECOUNT, nullptr, nullptr)) == 3, "notebook has three pages");
    Check(ArmOf(ID_CREATE_BAR) == steps % Steps, "creation bar shows the last step");
    Check(ArmOf(ID_BURN_BAR) == (steps * 3) % Steps, "burning bar shows the last step");
    LONG lines = LONGFROMMR(WinSendDlgItemMsg(g_pages[2], ID_LOGLIST, LM_QUERYITEMCOUNT, nullptr, nullptr));
    Check(lines == steps, "one log line per step");

    HWND speed = WinWindowFromID(g_pages[1], ID_SPEED);
    WinSetWindowText(speed, "");
    PmTestType(speed, "40");
    LONG value = 0;
    WinSendMsg(speed, SPBM_QUERYVALUE, &value, MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
    Check(value == 16, "typed speed held to the upper limit");

    // The title list: Add appends a record, Delete removes the selected one.
    Check(TitleCount() == 3, "three titles listed");
    HWND add = WinWindowFromID(g_pages[0], ID_ADD);
    WinSendMsg(Notebook(), BKM_TURNTOPAGE, MPFROMULONG(g_pageIds[0]), nullptr);
    PmTestClick(add);
    Check(TitleCount() == 4, "Add appends a title");
    HWND cnr = WinWindowFromID(g_pages[0], ID_TITLES);
    MRESULT first = WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER));
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, first, MPFROM2SHORT(TRUE, CRA_SELECTED));
    PmTestClick(WinWindowFromID(g_pages[0], ID_DELETE));
    Check(TitleCount() == 3, "Delete removes the selected title");

    static const char* const shots[] = {"pmdemo-book-titles.png", "pmdemo-book-progress.png", "pmdemo-book-log.png"};
    for (int i : {1, 2, 0}) {
        WinSendMsg(book, BKM_TURNTOPAGE, MPFROMULONG(g_pageIds[i]), nullptr);
        ULONG top = ULONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_TOP, 0)));
        Check(top == g_pageIds[i], "page turned");
        PmTestPump(50);   // views lay out their rows after they are shown
        if (dir && *dir) {
            std::string path = std::string(dir) + "/" + shots[i];
            Check(PmTestRenderPng(g_book, path.c_str()), "notebook screenshot written");
        }
    }
    LONG after = LONGFROMMR(WinSendDlgItemMsg(g_pages[2], ID_LOGLIST, LM_QUERYITEMCOUNT, nullptr, nullptr));
    Check(after == lines + 3, "each turn logged");
    return g_failures;
}

}  // namespace demobook
