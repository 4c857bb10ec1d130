// Notebook dialog on a real notebook control: the pages it builds, turning by the program and
// by the user, a page that refuses to be left, and page status lines.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "pm/pmtestctl.h"
#include "winlib/application.h"
#include "winlib/notebook.h"
#include "winlib_fixture.h"

namespace {

// Runs a three-page notebook dialog against a real notebook control and compares what the control
// reports with what the dialog object holds. The fixture opens one dialog whose pages are built at
// once; two tests open a second one beside it whose later pages get their windows late. Pages
// count their refreshes and can refuse to be left, so a test turns pages by call, by tab click or
// from a worker thread, then checks the top page, the current index and those counts. Control
// queries go by page id, dialog calls by index.
constexpr USHORT DLG_LIVEBOOK = 7300;
constexpr USHORT DLG_LIVEPAGE = 7301;
constexpr USHORT DLG_LIVEPAGE_WIDE = 7302;
constexpr USHORT ID_LIVEBOOK = 7310;

const DlgItem kBookItems[] = {
    DlgNotebook(ID_LIVEBOOK, 0, 0, 255, 119,
                BKS_BACKPAGESTR | BKS_MAJORTABTOP | BKS_SPIRALBIND | BKS_TABBEDDIALOG | BKS_STATUSTEXTCENTER |
                    BKS_TABTEXTCENTER),
};
const DlgItem kPageItems[] = {
    DlgStatic(wltest::ID_PAGE_TEXT, "Page", 4, 20, 100, 8),
};
// The wide page is larger both ways, 240 x 90 against 200 x 70, so a smallest frame worked out
// from the first page alone would fail the size checks. kResources points into this array by
// position, so keep the order of both in step.
const DlgTemplate kTemplates[] = {
    DlgFrame(DLG_LIVEBOOK, "Book", 20, 20, 255, 119, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
             wltest::TEMPLATE_FONT, kBookItems),
    DlgFrame(DLG_LIVEPAGE, "", 0, 0, 200, 70, WS_VISIBLE, 0, wltest::TEMPLATE_FONT, kPageItems),
    DlgFrame(DLG_LIVEPAGE_WIDE, "", 0, 0, 240, 90, WS_VISIBLE, 0, wltest::TEMPLATE_FONT, kPageItems),
};
const ResourceEntry kResources[] = {
    {RT_DIALOG, DLG_LIVEBOOK, &kTemplates[0], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_LIVEPAGE, &kTemplates[1], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_LIVEPAGE_WIDE, &kTemplates[2], sizeof(DlgTemplate)},
};

// Counts page deletions over the whole process, the pages of the fixture's own dialog included.
// Tests must compare the difference between two readings, not the value.
int g_pagesDeleted = 0;

class LivePage : public CNotebookPage {
public:
    ~LivePage() override { ++g_pagesDeleted; }
    // Tab and status are kept as bare pointers, so the strings must outlive the page; CreatePage
    // passes literals held in static arrays.
    LivePage(USHORT dialogId, const char* tab, const char* status)
        : CNotebookPage(dialogId, nullptr, 0), Tab(tab), Status(status)
    {}
    // BKA_STATUSTEXTON gives the page a status line; the status text checks depend on it.
    USHORT GetTabStyle() override { return BKA_MAJOR | BKA_STATUSTEXTON; }
    void GetTabText(char* buffer, LONG size) override { std::snprintf(buffer, static_cast<size_t>(size), "%s", Tab); }
    void GetStatusText(char* buffer, LONG size) override
    {
        std::snprintf(buffer, static_cast<size_t>(size), "%s", Status);
    }
    BOOL CanLeave() override { return MayLeave; }
    void Refresh() override { ++Refreshes; }
    const char* Tab;
    const char* Status;
    BOOL MayLeave = TRUE;
    int Refreshes = 0;
};

class LiveBook : public CNotebookDialog {
public:
    // deferred: pages 1 and 2 get their windows only when first needed.
    explicit LiveBook(bool deferred = false)
        : CNotebookDialog(DLG_LIVEBOOK, ID_LIVEBOOK, 3, nullptr, 0), Deferred(deferred)
    {}
    // Page 0 is on top from the start and is not deferred even in a deferred book.
    bool DefersPage(ULONG index) override { return Deferred && index > 0; }
    const bool Deferred;
    // The index picks from three-entry arrays without a range check, so it must stay below the
    // page count of 3 given to the base class.
    CNotebookPage* CreatePage(ULONG index) override
    {
        static const char* const tabs[] = {"Tasks", "Progress", "Log"};
        static const char* const status[] = {"Ready", "", "Lines"};
        return new LivePage(index == 1 ? DLG_LIVEPAGE_WIDE : DLG_LIVEPAGE, tabs[index], status[index]);
    }
    // The downcast holds because CreatePage makes nothing but LivePage objects.
    LivePage* Page(LONG index) { return static_cast<LivePage*>(GetPage(index)); }
    LONG Current() const { return CurrentPage; }
};

class WinlibNotebookControl : public WinlibTest {
protected:
    void SetUp() override
    {
        WinlibTest::SetUp();
        // A function-local static, so the registration runs once per process although SetUp runs
        // for each test; later tests see the stored result.
        static bool registered = PmRegisterResources(0, kResources, 3) != FALSE;
        ASSERT_TRUE(registered);
        // The fixture keeps a plain pointer and does not delete the dialog itself; don't use it
        // after TearDown has destroyed the window.
        book = new LiveBook;
        window = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, book);
        ASSERT_NE(window, 0u);
        WinShowWindow(window, TRUE);
        notebook = book->Notebook.Handle();
        ASSERT_NE(notebook, 0u);
    }
    void TearDown() override
    {
        // The window goes first, while the base fixture's GUI set-up and the application object
        // still exist.
        WinDestroyWindow(window);
        WinlibTest::TearDown();
    }
    ULONG Top() { return ULONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_TOP, 0))); }
    std::string Text(ULONG msg, ULONG pageId)
    {
        // The preset text tells a query that wrote nothing from one that returned an empty string,
        // which is the expected status of page 1.
        char buffer[64] = "unset";
        BOOKTEXT text{buffer, sizeof buffer};
        WinSendMsg(notebook, msg, MPFROMULONG(pageId), &text);
        return buffer;
    }
    CApplication app{"WINLIBTEST"};
    LiveBook* book = nullptr;
    HWND window = 0;
    HWND notebook = 0;
};

TEST_F(WinlibNotebookControl, TheDialogBuildsOnePageWindowPerSlotWithItsTabAndStatusTexts)
{
    EXPECT_EQ(LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGECOUNT, nullptr, nullptr)), 3);
    const char* tabs[] = {"Tasks", "Progress", "Log"};
    const char* status[] = {"Ready", "", "Lines"};
    LONG widest = 0, tallest = 0;
    for (LONG i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        LivePage* page = book->Page(i);
        ASSERT_NE(page, nullptr);
        EXPECT_NE(page->PageId, 0u);
        EXPECT_EQ(page->OwnerDialog, book);
        EXPECT_EQ(WinQueryWindow(page->Window, QW_PARENT), notebook);
        EXPECT_EQ(HWNDFROMMP(WinSendMsg(notebook, BKM_QUERYPAGEWINDOWHWND, MPFROMULONG(page->PageId), nullptr)),
                  page->Window);
        EXPECT_EQ(Text(BKM_QUERYTABTEXT, page->PageId), tabs[i]);
        EXPECT_EQ(Text(BKM_QUERYSTATUSLINETEXT, page->PageId), status[i]);
        EXPECT_EQ(PmTestWidgetVisible(page->Window) != FALSE, i == 0);
        // The template sizes are in dialog units; the mapping below turns them into pixels, the
        // unit of the minimum frame size.
        POINTL dlgSize{i == 1 ? 240 : 200, i == 1 ? 90 : 70};
        WinMapDlgPoints(page->Window, &dlgSize, 1, TRUE);
        widest = std::max(widest, dlgSize.x);
        tallest = std::max(tallest, dlgSize.y);
    }
    EXPECT_EQ(Top(), book->Page(0)->PageId);
    EXPECT_EQ(book->Current(), 0);
    // The smallest frame holds the largest page together with the tabs and the status line.
    EXPECT_GT(book->GetMinWidth(), widest);
    EXPECT_GT(book->GetMinHeight(), tallest);
}

TEST_F(WinlibNotebookControl, TurnToPageRefreshesTheNewPageOnceAndSetPageStatusShowsOnIt)
{
    book->TurnToPage(2);
    EXPECT_EQ(Top(), book->Page(2)->PageId);
    EXPECT_EQ(book->Current(), 2);
    EXPECT_EQ(book->Page(2)->Refreshes, 1);
    EXPECT_TRUE(PmTestWidgetVisible(book->Page(2)->Window));
    EXPECT_FALSE(PmTestWidgetVisible(book->Page(0)->Window));

    book->TurnToPage(2);  // already on top: no selection, no refresh
    EXPECT_EQ(book->Page(2)->Refreshes, 1);

    // Index -1 means the current page, here 2, so page 0 must keep its "Ready".
    book->SetPageStatus(-1, "Done.");
    EXPECT_EQ(Text(BKM_QUERYSTATUSLINETEXT, book->Page(2)->PageId), "Done.");
    EXPECT_EQ(Text(BKM_QUERYSTATUSLINETEXT, book->Page(0)->PageId), "Ready");
}

TEST_F(WinlibNotebookControl, APageThatRefusesToBeLeftStaysOnTopWhoeverTurns)
{
    book->Page(0)->MayLeave = FALSE;
    // The click is expected to return TRUE although the turn is refused: the result tells that the
    // tab was clicked, not that the page changed.
    ASSERT_TRUE(PmTestClickTab(notebook, book->Page(1)->PageId));
    book->TurnToPage(2);
    EXPECT_EQ(Top(), book->Page(0)->PageId);
    EXPECT_EQ(book->Current(), 0);
    EXPECT_EQ(book->Page(1)->Refreshes, 0);
    EXPECT_EQ(book->Page(2)->Refreshes, 0);
    EXPECT_TRUE(PmTestWidgetVisible(book->Page(0)->Window));

    book->Page(0)->MayLeave = TRUE;
    ASSERT_TRUE(PmTestClickTab(notebook, book->Page(1)->PageId));
    EXPECT_EQ(Top(), book->Page(1)->PageId);
    EXPECT_EQ(book->Current(), 1);
    // Exactly 1 also shows that the refused click did not leave a refresh pending.
    EXPECT_EQ(book->Page(1)->Refreshes, 1);
}

// Turns from another thread reach the notebook on the GUI thread, the refresh with them.
TEST_F(WinlibNotebookControl, AWorkerThreadTurnsThePageThroughTheNotebook)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The worker needs its own message queue before it can send to windows of the GUI thread.
        CMsgQueue queue;
        book->TurnToPage(1);
        book->SetPageStatus(1, "50%");
        done = true;
    });
    // The GUI thread has to pump here: the worker's turns are carried out on it, so joining
    // straight away would leave both threads waiting for each other.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(book->Current(), 1);
    EXPECT_EQ(book->Page(1)->Refreshes, 1);
    EXPECT_EQ(Text(BKM_QUERYSTATUSLINETEXT, book->Page(1)->PageId), "50%");
}

struct WidgetRect {
    LONG x = 0, y = 0, cx = 0, cy = 0;
    bool operator==(const WidgetRect&) const = default;
};

WidgetRect RectOf(HWND window)
{
    WidgetRect r;
    // EXPECT rather than ASSERT, as a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(PmTestWidgetRect(window, &r.x, &r.y, &r.cx, &r.cy));
    return r;
}

// Deferred pages have their tabs, status lines and room from the start, and get their windows
// when turned to (by a tab or by the program) or built, placed where every page goes.
TEST_F(WinlibNotebookControl, DeferredPagesGetTheirWindowsWhenFirstNeededInThePagesPlace)
{
    // The fixture's own book, built in full, stays open beside this one and supplies the minimum
    // sizes to compare with.
    auto* lazy = new LiveBook(true);
    HWND lazyWindow = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, lazy);
    ASSERT_NE(lazyWindow, 0u);
    WinShowWindow(lazyWindow, TRUE);
    const HWND lazyBook = lazy->Notebook.Handle();
    const char* tabs[] = {"Tasks", "Progress", "Log"};
    const char* status[] = {"Ready", "", "Lines"};
    for (LONG i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        LivePage* page = lazy->Page(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->OwnerDialog, lazy);
        EXPECT_EQ(lazy->PageBuilt(i), i == 0);
        EXPECT_EQ(page->Window != 0, i == 0);
        char buffer[64] = "unset";
        BOOKTEXT text{buffer, sizeof buffer};
        WinSendMsg(lazyBook, BKM_QUERYTABTEXT, MPFROMULONG(page->PageId), &text);
        EXPECT_STREQ(buffer, tabs[i]);
        WinSendMsg(lazyBook, BKM_QUERYSTATUSLINETEXT, MPFROMULONG(page->PageId), &text);
        EXPECT_STREQ(buffer, status[i]);
        // The template's text, as the window shows it once built.
        page->GetItemOrTemplateText(wltest::ID_PAGE_TEXT, sizeof buffer, buffer);
        EXPECT_STREQ(buffer, "Page");
    }
    // The wide page counts for the smallest frame before it is built, as when it is.
    EXPECT_EQ(lazy->GetMinWidth(), book->GetMinWidth());
    EXPECT_EQ(lazy->GetMinHeight(), book->GetMinHeight());

    // Measured on page 0, whose template is 200 x 70. The wide page must later get the same
    // rectangle, so the place comes from the notebook and not from a page's template.
    const WidgetRect place = RectOf(lazy->Page(0)->Window);
    ASSERT_TRUE(PmTestClickTab(lazyBook, lazy->Page(2)->PageId));
    ASSERT_TRUE(lazy->PageBuilt(2));
    EXPECT_EQ(lazy->Current(), 2);
    EXPECT_EQ(lazy->Page(2)->Refreshes, 1);
    EXPECT_TRUE(PmTestWidgetVisible(lazy->Page(2)->Window));
    EXPECT_EQ(RectOf(lazy->Page(2)->Window), place);
    char shown[64] = {};
    lazy->Page(2)->GetItemOrTemplateText(wltest::ID_PAGE_TEXT, sizeof shown, shown);
    EXPECT_STREQ(shown, "Page");

    // Built without a turn: placed, not shown, and nothing turns.
    ASSERT_EQ(lazy->BuildPage(1), lazy->Page(1));
    // The control must already know the new window, although the page has not been turned to.
    EXPECT_EQ(HWNDFROMMP(WinSendMsg(lazyBook, BKM_QUERYPAGEWINDOWHWND, MPFROMULONG(lazy->Page(1)->PageId), nullptr)),
              lazy->Page(1)->Window);
    EXPECT_FALSE(PmTestWidgetVisible(lazy->Page(1)->Window));
    EXPECT_EQ(RectOf(lazy->Page(1)->Window), place);
    EXPECT_EQ(lazy->Current(), 2);
    lazy->TurnToPage(1);
    EXPECT_TRUE(PmTestWidgetVisible(lazy->Page(1)->Window));
    WinDestroyWindow(lazyWindow);
}

// A page that was never needed is deleted with its notebook dialog, the others with their windows.
TEST_F(WinlibNotebookControl, ADeferredPageNeverBuiltGoesWithItsDialog)
{
    auto* lazy = new LiveBook(true);
    HWND lazyWindow = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, lazy);
    ASSERT_NE(lazyWindow, 0u);
    // Now page 0 has a window from the start, page 1 from this turn, and page 2 has none.
    lazy->TurnToPage(1);
    ASSERT_TRUE(lazy->PageBuilt(1));
    ASSERT_FALSE(lazy->PageBuilt(2));
    const int before = g_pagesDeleted;
    WinDestroyWindow(lazyWindow);
    // Pages 0 and 1 go with their windows and page 2 with the dialog: 3 in all. A leaked page 2
    // would give 2, and the fixture's own pages, still alive, add nothing.
    EXPECT_EQ(g_pagesDeleted - before, 3);
}

}  // namespace
