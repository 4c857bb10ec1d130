// Notebook: page insertion and order, tabs and status lines, page windows, and page turns by
// the user and by BKM_TURNTOPAGE with the owner's veto.
#include <cstring>
#include <string>
#include <vector>

#include "pm/pmtestctl.h"
#include "pm_fixture.h"

namespace {

// Drives a notebook control with BKM messages and checks page order, texts, page windows,
// geometry, colours and page turns. The dialog templates are registered once as resources, and
// Load builds a host dialog from them. The notebook reports to HostProc, which records the
// notifications in g_turns and can refuse a turn through g_vetoLeaving. Tests insert pages, keep
// the ids they get back, turn pages and compare the record with the page on top. Both globals
// outlive a test, so Load resets them for each new host.
constexpr USHORT DLG_BOOKHOST = 7100;
constexpr USHORT DLG_BOOKPAGE = 7101;
constexpr USHORT ID_BOOK = 7110;
constexpr USHORT ID_PAGELABEL = 7111;

const DlgItem kHostItems[] = {
    DlgNotebook(ID_BOOK, 0, 0, 220, 130, BKS_MAJORTABTOP | BKS_TABBEDDIALOG | BKS_STATUSTEXTCENTER),
};
const DlgItem kPageItems[] = {
    DlgStatic(ID_PAGELABEL, "Page", 4, 4, 60, 8),
};
// kResources refers to these by index, so the order here must match the ids there.
const DlgTemplate kTemplates[] = {
    DlgFrame(DLG_BOOKHOST, "Book", 10, 10, 220, 130, FS_DLGBORDER, FCF_TITLEBAR | FCF_DLGBORDER, "9.WarpSans",
             kHostItems),
    DlgFrame(DLG_BOOKPAGE, "", 0, 0, 120, 60, WS_VISIBLE, 0, "9.WarpSans", kPageItems),
};
const ResourceEntry kResources[] = {
    {RT_DIALOG, DLG_BOOKHOST, &kTemplates[0], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_BOOKPAGE, &kTemplates[1], sizeof(DlgTemplate)},
};

// A copy of one notification, taken because the PAGESELECTNOTIFY belongs to the sender and
// HostProc may change it.
struct Turn {
    USHORT code;
    ULONG current;
    ULONG next;
};
std::vector<Turn> g_turns;
// 0 stands for no veto, as inserted pages have non-zero ids.
ULONG g_vetoLeaving = 0;  // the owner refuses to leave this page

MRESULT HostProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The low word of mp1 is the id of the control, the high word the notification code.
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == ID_BOOK) {
        auto* n = static_cast<PAGESELECTNOTIFY*>(mp2);
        // Recorded before the veto below clears ulPageIdNew, so a refused turn still shows which
        // page was wanted.
        g_turns.push_back({SHORT2FROMMP(mp1), n->ulPageIdCur, n->ulPageIdNew});
        // Clearing the new page id in the pending notification is how an owner refuses a turn; the
        // notebook reads the structure again when this returns.
        if (SHORT2FROMMP(mp1) == BKN_PAGESELECTEDPENDING && n->ulPageIdCur == g_vetoLeaving)
            n->ulPageIdNew = 0;
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class PmNotebook : public PmTest {
protected:
    void SetUp() override
    {
        PmTest::SetUp();
        // The static makes registration happen once per process although SetUp runs for each test.
        // A failure is remembered too and fails every later test here.
        static bool registered = PmRegisterResources(0, kResources, 2) != FALSE;
        ASSERT_TRUE(registered);
        Load();
    }
    // A fresh notebook in a fresh dialog.
    void Load()
    {
        if (host)
            WinDestroyWindow(host);
        // Cleared after the old dialog is destroyed, so nothing reported on its way out counts for
        // the next round.
        g_turns.clear();
        g_vetoLeaving = 0;
        host = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, HostProc, 0, DLG_BOOKHOST, nullptr);
        ASSERT_NE(host, 0u);
        book = WinWindowFromID(host, ID_BOOK);
        ASSERT_NE(book, 0u);
        WinShowWindow(host, TRUE);
    }
    void TearDown() override
    {
        WinDestroyWindow(host);
        PmTest::TearDown();
    }
    // Returns the new page's id, or 0 on failure. The reference page matters only for BKA_NEXT and
    // BKA_PREV; the other orders leave it at 0.
    ULONG Insert(USHORT attributes, USHORT order = BKA_LAST, ULONG ref = 0)
    {
        return ULONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, MPFROMULONG(ref), MPFROM2SHORT(attributes, order)));
    }
    // A page with a tab, a status line and its own dialog window.
    ULONG PageWithWindow(const char* tab, const char* status, HWND* window)
    {
        // BKA_AUTOPAGESIZE has the notebook fit the page window to the page area, which the
        // geometry test relies on.
        ULONG id = Insert(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE);
        WinSendMsg(book, BKM_SETTABTEXT, MPFROMULONG(id), MPFROMP(tab));
        WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMULONG(id), MPFROMP(status));
        *window = WinLoadDlg(host, book, WinDefDlgProc, 0, DLG_BOOKPAGE, nullptr);
        EXPECT_NE(*window, 0u);
        EXPECT_TRUE(WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMULONG(id), MPFROMHWND(*window)));
        return id;
    }
    ULONG Top() { return ULONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_TOP, 0))); }
    std::string Text(ULONG msg, ULONG id)
    {
        // The preset text tells a query that wrote nothing from one that returned an empty string.
        char buffer[64] = "unset";
        BOOKTEXT text{buffer, sizeof buffer};
        WinSendMsg(book, msg, MPFROMULONG(id), &text);
        return buffer;
    }
    // Walks from the first page by BKA_NEXT until the reply is 0; an empty notebook gives an empty
    // list.
    std::vector<ULONG> Order()
    {
        std::vector<ULONG> ids;
        for (ULONG id = ULONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_FIRST, 0))); id;
             id = ULONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, MPFROMULONG(id), MPFROM2SHORT(BKA_NEXT, 0))))
            ids.push_back(id);
        return ids;
    }
    HWND host = 0;
    HWND book = 0;
};

TEST_F(PmNotebook, PagesGoWhereTheOrderSaysAndAnUnknownReferenceFails)
{
    ULONG a = Insert(BKA_MAJOR);
    ULONG b = Insert(BKA_MAJOR);
    ULONG c = Insert(BKA_MAJOR, BKA_FIRST);
    ULONG d = Insert(BKA_MAJOR, BKA_NEXT, a);
    ULONG e = Insert(BKA_MAJOR, BKA_PREV, c);
    for (ULONG id : {a, b, c, d, e})
        EXPECT_NE(id, 0u);
    // Step by step: a; a b; c a b after BKA_FIRST; c a d b with d behind a; e c a d b with e
    // before c.
    EXPECT_EQ(Order(), (std::vector<ULONG>{e, c, a, d, b}));
    EXPECT_EQ(Insert(BKA_MAJOR, BKA_NEXT, 999), 0u);
    EXPECT_EQ(ULONGFROMMR(WinSendMsg(book, BKM_QUERYPAGECOUNT, nullptr, nullptr)), 5u);
    // The first page inserted is on top, and nothing was reported for it.
    EXPECT_EQ(Top(), a);
    EXPECT_TRUE(g_turns.empty());
}

TEST_F(PmNotebook, TabAndStatusTextsBelongToTheirPageAndUnknownPagesAreRefused)
{
    ULONG a = Insert(BKA_MAJOR | BKA_STATUSTEXTON);
    ULONG b = Insert(BKA_MAJOR);
    EXPECT_TRUE(WinSendMsg(book, BKM_SETTABTEXT, MPFROMULONG(a), MPFROMP("~Tasks")));
    EXPECT_TRUE(WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMULONG(a), MPFROMP("Ready")));
    // A page without a status line keeps its text all the same.
    EXPECT_TRUE(WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMULONG(b), MPFROMP("Hidden")));
    EXPECT_FALSE(WinSendMsg(book, BKM_SETTABTEXT, MPFROMULONG(999), MPFROMP("x")));
    // The mnemonic mark ~ comes back as part of the text.
    EXPECT_EQ(Text(BKM_QUERYTABTEXT, a), "~Tasks");
    EXPECT_EQ(Text(BKM_QUERYSTATUSLINETEXT, a), "Ready");
    EXPECT_EQ(Text(BKM_QUERYSTATUSLINETEXT, b), "Hidden");
    // A page that was never given a tab text must report an empty one, not leave the buffer at
    // "unset".
    EXPECT_EQ(Text(BKM_QUERYTABTEXT, b), "");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYTABTEXT, MPFROMULONG(999), nullptr)), 0);
}

TEST_F(PmNotebook, APageWindowBecomesAChildOfTheNotebookFillingThePageArea)
{
    HWND first = 0, second = 0;
    PageWithWindow("One", "First", &first);
    ULONG b = PageWithWindow("Two", "Second", &second);
    EXPECT_EQ(WinQueryWindow(first, QW_PARENT), book);
    EXPECT_EQ(HWNDFROMMP(WinSendMsg(book, BKM_QUERYPAGEWINDOWHWND, MPFROMULONG(b), nullptr)), second);
    // The first page is on top, so only its window shows; the second stays hidden until a turn.
    EXPECT_TRUE(PmTestWidgetVisible(first));
    EXPECT_FALSE(PmTestWidgetVisible(second));

    // The page window is the page area that BKM_CALCPAGERECT derives from the notebook's size.
    RECTL area{};
    WinQueryWindowRect(book, &area);
    // The rectangle is converted in place: TRUE goes from notebook to page area, FALSE from page
    // area to notebook.
    ASSERT_TRUE(WinSendMsg(book, BKM_CALCPAGERECT, &area, MPFROMLONG(TRUE)));
    SWP swp{};
    WinQueryWindowPos(first, &swp);
    EXPECT_EQ(swp.cx, area.xRight - area.xLeft);
    EXPECT_EQ(swp.cy, area.yTop - area.yBottom);
    EXPECT_EQ(swp.x, area.xLeft);
    EXPECT_EQ(swp.y, area.yBottom);
    // And back: the page area gives the notebook's rectangle.
    ASSERT_TRUE(WinSendMsg(book, BKM_CALCPAGERECT, &area, MPFROMLONG(FALSE)));
    RECTL whole{};
    WinQueryWindowRect(book, &whole);
    // A window's own rectangle starts at 0,0, so xRight and yTop are its width and height.
    EXPECT_EQ(area.xRight - area.xLeft, whole.xRight);
    EXPECT_EQ(area.yTop - area.yBottom, whole.yTop);
}

TEST_F(PmNotebook, TabHeightSetByDimensionsShapesThePageArea)
{
    Insert(BKA_MAJOR);
    // Gives the notebook height needed for a page area 100 high. Borders and other fixed parts
    // cancel out in the difference, so going from tab height 40 to 60 must add exactly 20.
    auto heightFor = [&](USHORT tabHeight) {
        EXPECT_TRUE(WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(60, tabHeight), MPFROMSHORT(BKA_MAJORTAB)));
        RECTL page{0, 0, 100, 100};
        WinSendMsg(book, BKM_CALCPAGERECT, &page, MPFROMLONG(FALSE));
        return page.yTop - page.yBottom;
    };
    EXPECT_EQ(heightFor(60) - heightFor(40), 20);
    EXPECT_FALSE(WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(60, 40), MPFROMSHORT(9)));
}

// A turn asks the owner first and then reports the new page, whoever turns.
enum class By { User, Message };
// The reply to the message is not checked, because the veto test uses this as well; callers look
// at the effects. It returns void, as ASSERT_TRUE requires.
void TurnPage(HWND book, ULONG id, By by)
{
    if (by == By::User)
        ASSERT_TRUE(PmTestClickTab(book, id));
    else
        WinSendMsg(book, BKM_TURNTOPAGE, MPFROMULONG(id), nullptr);
}

TEST_F(PmNotebook, ATurnIsAskedForThenReportedAndShowsTheNewPage)
{
    for (By by : {By::User, By::Message}) {
        SCOPED_TRACE(by == By::User ? "user" : "message");
        // Each way of turning gets a new notebook, so page a is on top again and g_turns is empty.
        Load();
        HWND first = 0, second = 0;
        ULONG a = PageWithWindow("One", "First", &first);
        ULONG b = PageWithWindow("Two", "Second", &second);
        TurnPage(book, b, by);
        // An ASSERT, since the lines below index both entries.
        ASSERT_EQ(g_turns.size(), 2u);
        EXPECT_EQ(g_turns[0].code, BKN_PAGESELECTEDPENDING);
        EXPECT_EQ(g_turns[1].code, BKN_PAGESELECTED);
        // Both notifications name the same pair: the first still has a as current page, and so
        // does the one sent after the turn.
        for (const Turn& t : g_turns) {
            EXPECT_EQ(t.current, a);
            EXPECT_EQ(t.next, b);
        }
        EXPECT_EQ(Top(), b);
        EXPECT_TRUE(PmTestWidgetVisible(second));
        EXPECT_FALSE(PmTestWidgetVisible(first));
    }
}

TEST_F(PmNotebook, AVetoKeepsThePageOnTop)
{
    for (By by : {By::User, By::Message}) {
        SCOPED_TRACE(by == By::User ? "user" : "message");
        Load();
        HWND first = 0, second = 0;
        ULONG a = PageWithWindow("One", "First", &first);
        ULONG b = PageWithWindow("Two", "Second", &second);
        // Has to follow Load, which resets the veto to 0, and needs the id that the insertion
        // returned.
        g_vetoLeaving = a;
        TurnPage(book, b, by);
        ASSERT_EQ(g_turns.size(), 1u);  // no selection follows the refused turn
        EXPECT_EQ(g_turns[0].code, BKN_PAGESELECTEDPENDING);
        EXPECT_EQ(Top(), a);
        EXPECT_TRUE(PmTestWidgetVisible(first));
        EXPECT_FALSE(PmTestWidgetVisible(second));
    }
}

TEST_F(PmNotebook, ATurnToThePageOnTopReportsNothing)
{
    for (By by : {By::User, By::Message}) {
        Load();
        HWND window = 0;
        ULONG a = PageWithWindow("One", "First", &window);
        // Clicking the tab already on top still has to succeed as a click, yet neither a pending
        // nor a selected notification may follow.
        TurnPage(book, a, by);
        EXPECT_TRUE(g_turns.empty()) << (by == By::User ? "user" : "message");
        EXPECT_EQ(Top(), a);
    }
}

TEST_F(PmNotebook, AnUnknownPageCannotBeTurnedTo)
{
    ULONG a = Insert(BKA_MAJOR);
    // The notebook holds a single page, so any id other than a is unknown.
    EXPECT_FALSE(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMULONG(a + 50), nullptr));
    EXPECT_TRUE(g_turns.empty());
    EXPECT_EQ(Top(), a);
}

TEST_F(PmNotebook, ThePageBackgroundTakesTheColourSetForIt)
{
    // The page gets no window, so a pixel in the page area shows the notebook's own background.
    Insert(BKA_MAJOR | BKA_STATUSTEXTON);
    RECTL area{};
    WinQueryWindowRect(book, &area);
    WinSendMsg(book, BKM_CALCPAGERECT, &area, MPFROMLONG(TRUE));
    // The middle of the page area keeps clear of tabs, borders and status line.
    const LONG x = (area.xLeft + area.xRight) / 2, y = (area.yBottom + area.yTop) / 2;
    ULONG before = 0, after = 0;
    ASSERT_TRUE(PmTestPixel(book, x, y, &before));
    // If the page were yellow from the start, the comparison after the change would prove nothing.
    ASSERT_NE(before, 0xFFFF00u);
    EXPECT_TRUE(
        WinSendMsg(book, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(CLR_YELLOW), MPFROMULONG(BKA_BACKGROUNDPAGECOLORINDEX)));
    ASSERT_TRUE(PmTestPixel(book, x, y, &after));
    EXPECT_EQ(after, 0xFFFF00u);
    // 99 is no colour index the notebook accepts, so the message must report failure.
    EXPECT_FALSE(WinSendMsg(book, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(CLR_YELLOW), MPFROMULONG(99)));
    EXPECT_TRUE(
        WinSendMsg(book, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(CLR_WHITE), MPFROMULONG(BKA_BACKGROUNDMAJORCOLORINDEX)));
}

}  // namespace
