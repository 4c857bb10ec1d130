/*
 * Runs a dialog that holds a notebook control, with each page a dialog of its own. OnInitDialog
 * inserts the pages in order, sizes the tabs for the longest texts and derives the smallest window
 * size from the largest page. Pages is the shared state: a slot is filled by InsertPage and
 * emptied when its page object dies. Notifications from the control reach OnNotebookNotify, which
 * can refuse a turn, builds deferred page windows and refreshes the page that comes up. Pages hand
 * commands and help requests back through OwnerDialog, which is cleared before the dialog deletes
 * a page itself.
 */
#include "winlib/notebook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "pm/pmres.h"
#include "winlib/application.h"

// ---- CNotebookDialog ----------------------------------------------------------------------

const MessageMapEntry CNotebookDialog::MessageMap[] = {
    MapEntry<CNotebookDialog, &CNotebookDialog::OnQueryTrackInfo>(WM_QUERYTRACKINFO),
    MapEntry<CNotebookDialog, &CNotebookDialog::OnHelp>(WM_HELP),
    MapEnd(CWindow::MessageMap),
};

CNotebookDialog::CNotebookDialog(ULONG dialogId, ULONG notebookId, ULONG pageCount, void* callerData, ULONG dataSize)
    : CDialog(dialogId, callerData, dataSize), Notebook(this, notebookId)
{
    // PageCount is set only after the array has been allocated, since the loops trust it as the
    // bound of Pages. The slots start as null.
    if (pageCount == 0)
        return;
    Pages.reset(new (std::nothrow) CNotebookPage*[pageCount]());
    if (Pages)
        PageCount = pageCount;
}

// The page objects belong to their windows; a deferred page that never got one goes here.
CNotebookDialog::~CNotebookDialog()
{
    for (ULONG i = 0; i < PageCount; ++i)
        if (CNotebookPage* page = Pages[i]) {
            // Cleared first, so the page's destructor does not call ForgetPage on a dialog that is
            // being destroyed.
            page->OwnerDialog = nullptr;
            if (!page->Window)
                delete page;
        }
}

const MessageMapEntry* CNotebookDialog::GetMessageMap() const { return MessageMap; }

HWND CNotebookDialog::OnInitDialog(HWND focus)
{
    // These three collect the maximum over all pages; InsertPage only ever enlarges them.
    RECTL pageRect{0, 0, 0, 0};
    SIZEL majorTab{0, 0};
    SIZEL minorTab{0, 0};
    for (ULONG i = 0; i < PageCount; ++i)
        InsertPage(i, pageRect, majorTab, minorTab);

    // The tab sizes must be set before BKM_CALCPAGERECT below, because the tabs take up part of
    // the notebook rectangle.
    SetTabSize(majorTab, BKA_MAJORTAB);
    SetTabSize(minorTab, BKA_MINORTAB);

    SetNotebookColor(CLR_WHITE, BKA_BACKGROUNDMAJORCOLORINDEX);
    SetNotebookColor(CLR_WHITE, BKA_BACKGROUNDMINORCOLORINDEX);
    SetNotebookColor(SYSCLR_DIALOGBACKGROUND, BKA_BACKGROUNDPAGECOLORINDEX);

    // The notebook turns the largest page into the notebook rectangle that holds it.
    Notebook.SendMsg(BKM_CALCPAGERECT, MPFROMP(&pageRect), MPFROMLONG(FALSE));
    // The sizing border counts on both sides: a rectangle 400 wide with a border of 4 gives 408.
    // OnQueryTrackInfo hands out these minimums while the user resizes.
    MinWidth = (pageRect.xRight - pageRect.xLeft) + 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
    MinHeight = (pageRect.yTop - pageRect.yBottom) + 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);

    // Slot 0 is null when the first page could not be made; CurrentPage is then left alone.
    if (PageCount > 0 && Pages[0])
        CurrentPage = 0;
    return focus;
}

bool CNotebookDialog::InsertPage(ULONG index, RECTL& pageRect, SIZEL& majorTab, SIZEL& minorTab)
{
    // If CreatePage gives null, the control still gets a page, without a window or text, and the
    // slot stays null. BKA_LAST appends, so the tabs follow the order of the calls.
    CNotebookPage* page = CreatePage(index);
    USHORT style = page ? page->GetTabStyle() : 0;
    ULONG pageId = ULONGFROMMR(Notebook.SendMsg(BKM_INSERTPAGE, nullptr,
                                                MPFROM2SHORT(static_cast<USHORT>(style | BKA_AUTOPAGESIZE), BKA_LAST)));
    if (!page)
        return false;
    if (pageId == 0) {
        delete page;  // never bound to a window, so nobody else would delete it
        return false;
    }
    // The slot and the owner must be set before MakePageWindow, which reads the page from its
    // slot. They are also what lets a page deleted on failure remove itself.
    page->OwnerDialog = this;
    page->PageId = pageId;
    Pages[index] = page;

    SIZEL size{};
    HWND pageWindow = 0;
    if (DefersPage(index)) {
        // Its size as the template gives it, in this dialog's dialog units (the pages share its font).
        CApplication* app = GetApp();
        // If the template is missing, size stays zero and the page has no say in the largest size.
        const ResourceEntry* entry = PmFindResource(app ? app->GetResourceModule() : 0, RT_DIALOG, page->ResourceId);
        if (entry && entry->data) {
            const auto* dialog = static_cast<const DlgTemplate*>(entry->data);
            POINTL extent{dialog->cx, dialog->cy};
            if (WinMapDlgPoints(Window, &extent, 1, TRUE))
                size = SIZEL{extent.x, extent.y};
        }
    } else {
        pageWindow = MakePageWindow(index);
        if (!pageWindow)
            return false;  // the application has reported it and deleted the page
        POINTL position{};
        page->QueryPos(position, size);
    }
    // The rectangle starts at 0,0, so its right and top edges are the width and height.
    pageRect.xRight = std::max(pageRect.xRight, size.cx);
    pageRect.yTop = std::max(pageRect.yTop, size.cy);

    char text[TabTextSize];
    // The text is fetched from the page even when its window is deferred, so GetTabText must work
    // without one.
    if (style & (BKA_MAJOR | BKA_MINOR)) {
        std::memset(text, 0, sizeof text);
        page->GetTabText(text, sizeof text);
        MeasureTabText(text, (style & BKA_MAJOR) ? majorTab : minorTab);
        Notebook.SendMsg(BKM_SETTABTEXT, MPFROMULONG(pageId), MPFROMP(text));
    }
    if (style & BKA_STATUSTEXTON) {
        std::memset(text, 0, sizeof text);
        page->GetStatusText(text, sizeof text);
        Notebook.SendMsg(BKM_SETSTATUSLINETEXT, MPFROMULONG(pageId), MPFROMP(text));
    }
    // For a deferred page, BuildPage sends this message later.
    if (pageWindow)
        Notebook.SendMsg(BKM_SETPAGEWINDOWHWND, MPFROMULONG(pageId), MPFROMHWND(pageWindow));
    return true;
}

// By default each page gets its window during OnInitDialog. An override that returns true puts
// this off until the page is first selected.
bool CNotebookDialog::DefersPage(ULONG) { return false; }

bool CNotebookDialog::PageBuilt(LONG index) const
{
    return index >= 0 && static_cast<ULONG>(index) < PageCount && Pages[index] && Pages[index]->Window != 0;
}

CNotebookPage* CNotebookDialog::BuildPage(LONG index)
{
    // Null means there is no such page or its window could not be made. A page that already has a
    // window is returned as it is, so repeated calls build nothing new.
    if (index < 0 || static_cast<ULONG>(index) >= PageCount || !Pages[index])
        return nullptr;
    CNotebookPage* page = Pages[index];
    if (page->Window)
        return page;
    HWND pageWindow = MakePageWindow(static_cast<ULONG>(index));
    if (!pageWindow)
        return nullptr;
    // The control has known the page by its id since InsertPage; only the window is attached now.
    Notebook.SendMsg(BKM_SETPAGEWINDOWHWND, MPFROMULONG(page->PageId), MPFROMHWND(pageWindow));
    return page;
}

HWND CNotebookDialog::MakePageWindow(ULONG index)
{
    CNotebookPage* page = Pages[index];
    CApplication* app = GetApp();
    // On failure the page object is gone, whichever branch deleted it, so callers must not use
    // their pointer to it again.
    HWND pageWindow = app ? app->CreateModeless(Window, Notebook.Handle(), page) : 0;
    if (!pageWindow && !app) {
        // Without an application object nobody has taken the page over. The slot and the back
        // pointer are cleared by hand before the delete, so the destructor has nothing left to
        // undo.
        Pages[index] = nullptr;
        page->OwnerDialog = nullptr;
        delete page;
    }
    // Otherwise a failure has been reported and the page deleted, which left its slot.
    return pageWindow;
}

void CNotebookDialog::SetTabSize(const SIZEL& tab, USHORT kind)
{
    if (tab.cx == 0 && tab.cy == 0)
        return;  // no page has a tab of that kind
    Notebook.SendMsg(BKM_SETDIMENSIONS, MPFROM2SHORT(static_cast<USHORT>(tab.cx), static_cast<USHORT>(tab.cy)),
                     MPFROMSHORT(kind));
}

void CNotebookDialog::SetNotebookColor(LONG colorIndex, ULONG slot)
{
    Notebook.SendMsg(BKM_SETNOTEBOOKCOLORS, MPFROMLONG(colorIndex), MPFROMULONG(slot));
}

// A tab is the text's box plus 16 by 8 pixels; the largest over the pages of one kind wins.
void CNotebookDialog::MeasureTabText(const char* text, SIZEL& tab)
{
    // Measured in a presentation space of this dialog's window. If none is to be had, the tab size
    // keeps its value from earlier pages.
    HPS hps = WinGetPS(Window);
    if (!hps)
        return;
    POINTL box[TXTBOX_COUNT] = {};
    if (GpiQueryTextBox(hps, static_cast<LONG>(std::strlen(text)), text, TXTBOX_COUNT, box)) {
        // The bottom of the box lies below the baseline and is often negative: x from 0 to 50 and
        // y from -3 to 12 give 66 by 23.
        LONG width = box[TXTBOX_TOPRIGHT].x + 16 - box[TXTBOX_BOTTOMLEFT].x;
        LONG height = box[TXTBOX_TOPRIGHT].y + 8 - box[TXTBOX_BOTTOMLEFT].y;
        tab.cx = std::max(tab.cx, width);
        tab.cy = std::max(tab.cy, height);
    }
    WinReleasePS(hps);
}

MRESULT CNotebookDialog::OnControl(Message& m)
{
    // Notifications from other controls in the dialog take the default way.
    if (SHORT1FROMMP(m.mp1) != Notebook.Id())
        return DefaultHandler(m);
    return OnNotebookNotify(SHORT2FROMMP(m.mp1), m.mp2);
}

MRESULT CNotebookDialog::OnNotebookNotify(USHORT code, MPARAM mp2)
{
    // Not all notebook notifications carry this structure, so the pointer is read only inside the
    // two branches below.
    auto* notify = static_cast<PAGESELECTNOTIFY*>(mp2);
    if (!notify)
        return nullptr;
    if (code == BKN_PAGESELECTEDPENDING) {
        // With no known current page, as at the first selection, there is nobody to ask and the
        // turn goes on.
        LONG i = IndexOfPage(notify->ulPageIdCur);
        if (i >= 0 && !Pages[i]->CanLeave()) {
            notify->ulPageIdNew = 0;  // cancels the turn
            return nullptr;
        }
        // A deferred page gets its window before it comes to the top.
        if (LONG next = IndexOfPage(notify->ulPageIdNew); next >= 0 && !BuildPage(next))
            notify->ulPageIdNew = 0;
    } else if (code == BKN_PAGESELECTED) {
        // The turn is complete here. A page that is already current is not refreshed again.
        LONG i = IndexOfPage(notify->ulPageIdNew);
        if (i >= 0 && i != CurrentPage) {
            Pages[i]->Refresh();
            CurrentPage = i;
        }
    }
    return nullptr;
}

LONG CNotebookDialog::IndexOfPage(ULONG pageId) const
{
    // Empty slots are skipped, so a notebook page without a page object gives -1, like an unknown
    // id.
    for (ULONG i = 0; i < PageCount; ++i)
        if (Pages[i] && Pages[i]->PageId == pageId)
            return static_cast<LONG>(i);
    return -1;
}

MRESULT CNotebookDialog::OnHelp(Message& m)
{
    // -1 asks for the page on top; the panel is chosen by page, not by the control with the focus.
    CNotebookPage* page = GetPage(-1);
    if (!page)
        return DefaultHandler(m);
    CApplication* app = GetApp();
    HMODULE module = app ? app->GetResourceModule() : 0;
    void* data = nullptr;
    ULONG bytes = 0;
    // The subtable carries this dialog's resource id; the page's own resource id is looked up
    // inside it.
    if (DosGetResource(module, RT_HELPSUBTABLE, ResourceId, &data) != NO_ERROR || !data)
        return DefaultHandler(m);
    if (DosQueryResourceSize(module, RT_HELPSUBTABLE, ResourceId, &bytes) != NO_ERROR)
        bytes = 0;

    // Words: the entry length n, then entries of n words {window id, help panel id, ...}, ended
    // by a window id 0. The walk never leaves the resource, whatever it holds.
    const auto* words = static_cast<const USHORT*>(data);
    // With the words {2, 101, 900, 102, 901, 0}, count is 6. For page 102 the walk goes from pos 1
    // to pos 3 and takes panel 901. If the size is unknown, count is 0 and nothing is read.
    const ULONG count = bytes / ULONG{sizeof(USHORT)};
    LONG panel = -1;
    // An entry needs at least an id and a panel. This also rules out an n of 0, which would keep
    // pos in place for ever.
    if (count > 0 && words[0] >= 2) {
        const ULONG n = words[0];
        for (ULONG pos = 1; pos + 1 < count && words[pos] != 0; pos += n) {
            if (words[pos] == page->ResourceId) {
                panel = words[pos + 1];
                break;
            }
        }
    }
    // panel is a copy, so the resource can be released before it is used.
    DosFreeResource(data);
    if (panel < 0 || !app)
        return DefaultHandler(m);
    app->HelpCommand(panel);
    return nullptr;
}

MRESULT CNotebookDialog::OnQueryTrackInfo(Message& m)
{
    // The default handling runs first because it fills in the structure; the minimum size then
    // replaces its value.
    MRESULT result = DefaultHandler(m);
    if (auto* track = static_cast<TRACKINFO*>(m.mp2))
        track->ptlMinTrackSize = POINTL{MinWidth, MinHeight};
    return result;
}

CNotebookPage* CNotebookDialog::GetPage(LONG index)
{
    // -1 stands for the current page. The result can be null even for a valid index, when the slot
    // is empty.
    if (index == -1)
        index = CurrentPage;
    if (index < 0 || static_cast<ULONG>(index) >= PageCount)
        return nullptr;
    return Pages[index];
}

ULONG CNotebookDialog::GetPageCount() { return PageCount; }

void CNotebookDialog::TurnToPage(LONG index)
{
    if (CNotebookPage* page = GetPage(index))
        Notebook.SendMsg(BKM_TURNTOPAGE, MPFROMULONG(page->PageId), nullptr);
}

void CNotebookDialog::SetPageStatus(LONG index, const char* text)
{
    if (CNotebookPage* page = GetPage(index))
        Notebook.SendMsg(BKM_SETSTATUSLINETEXT, MPFROMULONG(page->PageId), MPFROMP(text));
}

void CNotebookDialog::ForgetPage(CNotebookPage* page)
{
    // Only compares pointers, as the page is already in its destructor.
    for (ULONG i = 0; i < PageCount; ++i)
        if (Pages[i] == page)
            Pages[i] = nullptr;
}

// ---- CNotebookPage ------------------------------------------------------------------------

const MessageMapEntry CNotebookPage::MessageMap[] = {
    MapEntry<CNotebookPage, &CNotebookPage::OnHelp>(WM_HELP),
    MapEnd(CWindow::MessageMap),
};

CNotebookPage::CNotebookPage(ULONG dialogId, void* callerData, ULONG dataSize) : CDialog(dialogId, callerData, dataSize)
{}

// Page windows die before their notebook dialog's; the dialog must not keep a dangling slot.
CNotebookPage::~CNotebookPage()
{
    if (OwnerDialog)
        OwnerDialog->ForgetPage(this);
}

const MessageMapEntry* CNotebookPage::GetMessageMap() const { return MessageMap; }

MRESULT CNotebookPage::OnCommand(Message& m)
{
    // A button on a page thus acts on the whole notebook. The message is not passed to the default
    // handling, which would dismiss the page's own dialog.
    if (OwnerDialog)
        OwnerDialog->SendMsg(m.msg, m.mp1, m.mp2);
    return nullptr;
}

MRESULT CNotebookPage::OnHelp(Message& m)
{
    // The dialog picks the help panel from its current page.
    if (OwnerDialog)
        OwnerDialog->SendMsg(m.msg, m.mp1, m.mp2);
    return nullptr;
}

// Called when another page has come to the top; override it to update what the page shows.
void CNotebookPage::Refresh() {}

// Asked before the notebook turns away from this page; FALSE keeps it on top.
BOOL CNotebookPage::CanLeave() { return TRUE; }

void CNotebookPage::GetTabText(char* buffer, LONG size)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
}

void CNotebookPage::GetItemOrTemplateText(ULONG id, LONG size, char* buffer)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = '\0';
    // Once the window exists, its item holds the live text, which may differ from the template's.
    if (Window) {
        GetItemText(id, size, buffer);
        return;
    }
    CApplication* app = GetApp();
    const ResourceEntry* entry = PmFindResource(app ? app->GetResourceModule() : 0, RT_DIALOG, ResourceId);
    if (!entry || !entry->data)
        return;
    const auto* dialog = static_cast<const DlgTemplate*>(entry->data);
    // The first item with this id and a text wins. If there is none, the buffer stays an empty
    // string; a text that is too long is cut and still terminated.
    for (ULONG i = 0; i < dialog->itemCount; ++i)
        if (dialog->items[i].id == id && dialog->items[i].text) {
            std::snprintf(buffer, static_cast<size_t>(size), "%s", PmTranslateText(dialog->items[i].text));
            return;
        }
}

void CNotebookPage::GetStatusText(char* buffer, LONG size)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
}
