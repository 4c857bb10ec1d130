// Notebook dialog and pages, as far as they work without a notebook control: page slots,
// failed insertions, forwarding from pages and the notebook dialog's own messages.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"
#include "pm/pmtestsys.h"
#include "winlib/application.h"
#include "winlib/notebook.h"
#include "winlib_fixture.h"

namespace {

// Drives the notebook dialog and its pages by creating windows from dialog templates, sending them
// messages with WinSendMsg and checking the effects as soon as the call returns. The dialog
// classes derive from CNotebookDialog and record what reaches them in the counters and the log
// below, which the fixture clears before each test. Where a test needs a page in place, it creates
// the page's window itself and a helper writes the page into Pages and CurrentPage, the state that
// slot lookup, help and page notifications work from. Objects are handed to CreateModeless and the
// tests don't delete them; the counters show pages going away with their windows.
int g_pagesCreated = 0;
int g_pagesDeleted = 0;
std::vector<std::string> g_ownerSaw;

// Counts constructions and destructions, so that a leaked page or one deleted twice shows up as a
// wrong total.
class TestPage : public CNotebookPage {
public:
    TestPage() : CNotebookPage(wltest::DLG_PAGE, nullptr, 0) { ++g_pagesCreated; }
    ~TestPage() override { ++g_pagesDeleted; }
    USHORT GetTabStyle() override { return BKA_MAJOR | BKA_STATUSTEXTON; }
};

class Book : public CNotebookDialog {
public:
    explicit Book(ULONG pages) : CNotebookDialog(wltest::DLG_BOOK, wltest::ID_NOTEBOOK, pages, nullptr, 0) {}
    // Slot 1 yields no page, so a book with three slots makes pages for 0 and 2 only.
    CNotebookPage* CreatePage(ULONG index) override { return index == 1 ? nullptr : new TestPage; }
    // Logs the id from the low word of mp1 and stops there. The base handler isn't called, so the
    // log holds exactly what was forwarded.
    MRESULT OnCommand(Message& m) override
    {
        g_ownerSaw.push_back("command " + std::to_string(SHORT1FROMMP(m.mp1)));
        return nullptr;
    }
    MRESULT OnHelp(Message&) override
    {
        g_ownerSaw.push_back("help");
        return nullptr;
    }
    // Only WM_CONTROL is logged, because many other messages end up here while a dialog is created
    // and destroyed. The base call must stay, or the dialog would lose its normal processing.
    MRESULT DefaultHandler(Message& m) override
    {
        if (m.msg == WM_CONTROL)
            g_ownerSaw.push_back("default control");
        return CNotebookDialog::DefaultHandler(m);
    }
    LONG Current() const { return CurrentPage; }
};

class WinlibNotebook : public WinlibTest {
protected:
    void SetUp() override
    {
        WinlibTest::SetUp();
        // The counters are globals and outlive a test, so totals such as "2 created" hold only if
        // each test starts from zero.
        g_pagesCreated = 0;
        g_pagesDeleted = 0;
        g_ownerSaw.clear();
    }
    // As a fixture member it is constructed before SetUp runs and destroyed after TearDown.
    CApplication app{"WINLIBTEST"};
};

TEST_F(WinlibNotebook, GetPageOutsideTheSlotsOrBeforeTheFirstPageIsNull)
{
    // This book never gets a window, so its three slots exist but stay empty.
    Book book(3);
    EXPECT_EQ(book.GetPageCount(), 3u);
    // Of these, 0 and 2 are valid but empty slots, 3 and 100 lie past the end, and -1 asks for the
    // page on top, of which there is none.
    for (LONG index : {-1, -2, 0, 2, 3, 100})
        EXPECT_EQ(book.GetPage(index), nullptr) << index;
    book.TurnToPage(-1);  // no page: nothing to send
    book.SetPageStatus(0, "x");
    // With no slots at all, even index 0 is out of range.
    Book empty(0);
    EXPECT_EQ(empty.GetPageCount(), 0u);
    EXPECT_EQ(empty.GetPage(0), nullptr);
}

TEST_F(WinlibNotebook, PagesThatCannotBeInsertedAreDeletedAndTheirSlotsStayEmpty)
{
    auto* book = new Book(3);
    // The pages are made and given up within this call; the counts are checked before any window
    // is destroyed.
    HWND hwnd = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, book);
    ASSERT_NE(hwnd, 0u);
    // DLG_BOOK has no notebook control, so no insertion can succeed.
    EXPECT_EQ(g_pagesCreated, 2);
    // Both pages are already gone while the book's window still exists, so the failed insertion
    // deleted them, not the destruction of the window.
    EXPECT_EQ(g_pagesDeleted, 2);
    for (LONG index : {-1, 0, 1, 2})
        EXPECT_EQ(book->GetPage(index), nullptr) << index;
    // -1 means no page is on top. A failed insertion must not leave an index to an empty slot
    // here.
    EXPECT_EQ(book->Current(), -1);
    WinDestroyWindow(hwnd);
}

TEST_F(WinlibNotebook, PageForwardsCommandsAndHelpToItsNotebookDialog)
{
    // Zero slots keep the dialog from making pages of its own, so the deletion count at the end
    // covers only the page created below.
    auto* book = new Book(0);
    HWND bookWindow = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, book);
    ASSERT_NE(bookWindow, 0u);
    auto* page = new TestPage;
    // Normally a page gets its owner from the dialog it belongs to. This one never goes through a
    // slot, so the link that forwarding follows is set by hand.
    page->OwnerDialog = book;
    // The book's window is both parent and owner, which is why destroying it also destroys the
    // page's window.
    HWND pageWindow = app.CreateModeless(bookWindow, bookWindow, page);
    ASSERT_NE(pageWindow, 0u);

    WinSendMsg(pageWindow, WM_COMMAND, MPFROMSHORT(20), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    WinSendMsg(pageWindow, WM_HELP, nullptr, nullptr);
    // Comparing the whole vector checks the order too, and that each message arrived once.
    EXPECT_EQ(g_ownerSaw, (std::vector<std::string>{"command 20", "help"}));

    // Destroying the notebook dialog takes the page with it, each object once.
    WinDestroyWindow(bookWindow);
    EXPECT_EQ(g_pagesDeleted, 1);
}

TEST_F(WinlibNotebook, ControlMessagesFromOtherControlsGoToDefaultProcessing)
{
    auto* book = new Book(0);
    HWND hwnd = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, book);
    ASSERT_NE(hwnd, 0u);
    PAGESELECTNOTIFY notify{0, 1, 2};
    // The control id is in the low word of mp1 and the notification code in the high word. The
    // code is one a notebook sends, but the id is that of another control, so the id has to
    // decide.
    WinSendMsg(hwnd, WM_CONTROL, MPFROM2SHORT(wltest::ID_TEXT, BKN_PAGESELECTED), &notify);
    EXPECT_EQ(g_ownerSaw, (std::vector<std::string>{"default control"}));
    g_ownerSaw.clear();
    // The same dialog now gets a notification with the notebook's id. It handles this itself, so
    // the default handler must not see it.
    WinSendMsg(hwnd, WM_CONTROL, MPFROM2SHORT(wltest::ID_NOTEBOOK, BKN_PAGESELECTEDPENDING), &notify);
    EXPECT_TRUE(g_ownerSaw.empty());
    EXPECT_EQ(notify.ulPageIdNew, 2u);  // no page of that id: nothing vetoed
    WinDestroyWindow(hwnd);
}

TEST_F(WinlibNotebook, TrackingInfoGetsTheComputedMinimumSizeAfterTheDefault)
{
    auto* book = new Book(0);
    HWND hwnd = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, book);
    ASSERT_NE(hwnd, 0u);
    TRACKINFO track{};
    // -1 is no possible minimum size, so a field that nobody fills in fails the comparison below.
    track.ptlMinTrackSize = POINTL{-1, -1};
    WinSendMsg(hwnd, WM_QUERYTRACKINFO, MPFROMSHORT(0), &track);
    EXPECT_EQ(track.ptlMinTrackSize.x, book->GetMinWidth());
    EXPECT_EQ(track.ptlMinTrackSize.y, book->GetMinHeight());
    // The minimum width has to leave room for the sizing border on the left and on the right.
    EXPECT_GE(book->GetMinWidth(), 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER));
    WinDestroyWindow(hwnd);
}

// Puts a page on top without a notebook control, so that help requests have a current page.
class HelpBook : public CNotebookDialog {
public:
    // The id selects the template and with it the help case under test. PutOnTop needs at least
    // one slot, which is the default.
    explicit HelpBook(ULONG id, ULONG slots = 1) : CNotebookDialog(id, wltest::ID_NOTEBOOK, slots, nullptr, 0) {}
    // No slot gets a page during creation, so Pages stays empty until a test fills it.
    CNotebookPage* CreatePage(ULONG) override { return nullptr; }
    // Does by hand the part of an insertion that help lookup depends on: owner link, slot and
    // current index. Call it once the dialog exists, since it writes slot 0 without a check.
    void PutOnTop(CNotebookPage* page)
    {
        page->OwnerDialog = this;
        Pages[0] = page;
        CurrentPage = 0;
    }
    // Counts help requests that the dialog didn't answer itself, then lets default processing go
    // on as usual.
    MRESULT DefaultHandler(Message& m) override
    {
        if (m.msg == WM_HELP)
            ++DefaultHelps;
        return CNotebookDialog::DefaultHandler(m);
    }
    int DefaultHelps = 0;
};

TEST_F(WinlibNotebook, HelpOnAPageUsesTheEntryOfTheHelpSubtableOrDefaultProcessing)
{
    // A library with every panel the subtables name, so the panel asked for can be seen.
    const testsupport::TempDir dir("winlib-book-help");
    std::string library;
    // Writes six panels, 20010 to 20015, so a lookup that picks a neighbouring entry shows a
    // different number instead of failing to open.
    for (int panel = 20010; panel <= 20015; ++panel)
        library += ".panel " + std::to_string(panel) + " Panel " + std::to_string(panel) + "\nText.\n";
    ASSERT_TRUE(testsupport::WriteFile(dir / "BOOK.HLP", library));
    // The library must already be on disk when it is named here.
    app.InitHelp((dir / "BOOK.HLP").c_str(), wltest::HELP_TABLE);
    ASSERT_NE(app.HelpInstance, 0u);
    struct Case {
        USHORT book;
        int defaults;  // 0: the subtable named a panel for the page
        ULONG panel;   // the panel shown then
    };
    const Case cases[] = {
        {wltest::DLG_BOOK_HELP_MATCH, 0, 20011},
        {wltest::DLG_BOOK_HELP_WIDE, 0, 20015},  // entries of three words: the page's is the second
        {wltest::DLG_BOOK_HELP_OTHER, 1, 0},
        {wltest::DLG_BOOK_HELP_UNENDED, 1, 0},  // the walk ends with the resource
        {wltest::DLG_BOOK_HELP_NONE, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.book);
        auto* book = new HelpBook(c.book);
        HWND bookWindow = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, book);
        ASSERT_NE(bookWindow, 0u);
        auto* page = new TestPage;
        ASSERT_NE(app.CreateModeless(bookWindow, bookWindow, page), 0u);
        // From here on index -1 resolves to this page, which the help lookup relies on.
        book->PutOnTop(page);
        ASSERT_EQ(book->GetPage(-1), page);

        // F1 on the page goes to the notebook dialog, which looks up the page's panel.
        WinSendMsg(page->Window, WM_HELP, nullptr, nullptr);
        // Each case has a new book, so its count starts at 0 and a 1 means exactly one request
        // fell through.
        EXPECT_EQ(book->DefaultHelps, c.defaults);
        // Cases without a panel skip this check, since the help instance is shared by all the
        // cases and could still report the panel of an earlier one, such as 20015.
        if (c.panel != 0) {
            ULONG shown = 0;
            char title[64] = "", text[64] = "";
            ASSERT_TRUE(PmTestHelpShown(app.HelpInstance, &shown, sizeof title, title, sizeof text, text));
            EXPECT_EQ(shown, c.panel);
        }
        WinDestroyWindow(bookWindow);
    }
}

TEST_F(WinlibNotebook, HelpWithoutAPageOnTopGoesToDefaultProcessing)
{
    // This is the template whose subtable does name a panel for the page in the test above. Here
    // the missing page alone must lead to default processing.
    auto* book = new HelpBook(wltest::DLG_BOOK_HELP_MATCH);
    HWND bookWindow = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, book);
    ASSERT_NE(bookWindow, 0u);
    WinSendMsg(bookWindow, WM_HELP, nullptr, nullptr);
    EXPECT_EQ(book->DefaultHelps, 1);
    WinDestroyWindow(bookWindow);
}

TEST_F(WinlibNotebook, APageWhoseWindowIsGoneLeavesItsSlot)
{
    auto* book = new HelpBook(wltest::DLG_BOOK);
    HWND bookWindow = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, book);
    ASSERT_NE(bookWindow, 0u);
    auto* page = new TestPage;
    HWND pageWindow = app.CreateModeless(bookWindow, bookWindow, page);
    ASSERT_NE(pageWindow, 0u);
    book->PutOnTop(page);
    // Destroys the page's window while the book lives on. The page object goes with it, so a slot
    // still pointing to it would dangle.
    WinDestroyWindow(pageWindow);
    EXPECT_EQ(book->GetPage(0), nullptr);
    // The current index must not lead to the page either: slot 0 was the one on top.
    EXPECT_EQ(book->GetPage(-1), nullptr);
    book->TurnToPage(0);  // nothing left to turn to
    WinDestroyWindow(bookWindow);
}

// A page whose consent to being left can be switched during a test, and which counts its
// refreshes.
class TurnPage : public TestPage {
public:
    explicit TurnPage(BOOL mayLeave) : MayLeave(mayLeave) {}
    BOOL CanLeave() override { return MayLeave; }
    void Refresh() override { ++Refreshes; }
    BOOL MayLeave;
    int Refreshes = 0;
};

class TurnBook : public HelpBook {
public:
    TurnBook() : HelpBook(wltest::DLG_BOOK, 2) {}
    // Gives a page the id by which notifications name it and puts it into a slot. The first page
    // placed becomes the current one; later calls leave that alone, so placing slots 0 and then 1
    // keeps 0 on top.
    void Place(ULONG slot, CNotebookPage* page, ULONG pageId)
    {
        page->OwnerDialog = this;
        page->PageId = pageId;
        Pages[slot] = page;
        if (CurrentPage < 0)
            CurrentPage = static_cast<LONG>(slot);
    }
    LONG Current() const { return CurrentPage; }
};

// The notebook's notifications as it sends them when a page is turned, by the user or by
// BKM_TURNTOPAGE alike.
TEST_F(WinlibNotebook, PageNotificationsVetoALeaveAndRefreshOnlyANewPage)
{
    auto* book = new TurnBook;
    HWND bookWindow = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, book);
    ASSERT_NE(bookWindow, 0u);
    auto* first = new TurnPage(FALSE);
    auto* second = new TurnPage(TRUE);
    ASSERT_NE(app.CreateModeless(bookWindow, bookWindow, first), 0u);
    ASSERT_NE(app.CreateModeless(bookWindow, bookWindow, second), 0u);
    book->Place(0, first, 21);
    book->Place(1, second, 22);
    ASSERT_EQ(book->Current(), 0);

    // Sends one notification and returns the new page id as the dialog left it. A veto shows only
    // there, as 0, because the message result is null either way. The structure can live on the
    // stack since WinSendMsg returns only after it has been handled.
    auto notify = [&](USHORT code, ULONG current, ULONG next) {
        PAGESELECTNOTIFY n{0, current, next};
        MRESULT r = WinSendMsg(bookWindow, WM_CONTROL, MPFROM2SHORT(wltest::ID_NOTEBOOK, code), &n);
        EXPECT_EQ(r, nullptr);
        return n.ulPageIdNew;
    };
    EXPECT_EQ(notify(BKN_PAGESELECTEDPENDING, 21, 22), 0u);  // vetoed: the turn is cancelled
    // The page being left is asked, not the one being entered: second agrees, so 21 stays although
    // first would refuse.
    EXPECT_EQ(notify(BKN_PAGESELECTEDPENDING, 22, 21), 21u);
    EXPECT_EQ(notify(BKN_PAGESELECTEDPENDING, 99, 21), 21u);  // not one of ours
    first->MayLeave = TRUE;
    EXPECT_EQ(notify(BKN_PAGESELECTEDPENDING, 21, 22), 22u);

    // Selecting the page on top or an unknown page refreshes nothing.
    notify(BKN_PAGESELECTED, 22, 21);
    notify(BKN_PAGESELECTED, 21, 99);
    EXPECT_EQ(first->Refreshes, 0);
    EXPECT_EQ(book->Current(), 0);

    // Now the target differs from the page on top, so second is refreshed and becomes current.
    notify(BKN_PAGESELECTED, 21, 22);
    EXPECT_EQ(second->Refreshes, 1);
    EXPECT_EQ(book->Current(), 1);
    EXPECT_EQ(book->GetPage(-1), second);
    notify(BKN_PAGESELECTED, 21, 22);
    EXPECT_EQ(second->Refreshes, 1);  // already on top
    EXPECT_EQ(first->Refreshes, 0);
    WinDestroyWindow(bookWindow);
}

// The using declaration makes MeasureTabText callable from the test.
class MeasuringBook : public HelpBook {
public:
    MeasuringBook() : HelpBook(wltest::DLG_BOOK) {}
    using CNotebookDialog::MeasureTabText;
};

TEST_F(WinlibNotebook, TabSizeIsTheWidestTextPlus16ByTheTallestPlus8)
{
    auto* book = new MeasuringBook;
    HWND hwnd = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, book);
    ASSERT_NE(hwnd, 0u);
    const char* texts[] = {"Log", "Progress", "Tasks"};
    LONG widest = 0, tallest = 0;
    HPS hps = WinGetPS(hwnd);
    for (const char* text : texts) {
        POINTL box[TXTBOX_COUNT] = {};
        ASSERT_TRUE(GpiQueryTextBox(hps, static_cast<LONG>(std::strlen(text)), text, TXTBOX_COUNT, box));
        // Extents are differences between corners, since the box need not start at 0: letters with
        // descenders, as in "Progress", put its bottom below the baseline.
        widest = std::max(widest, box[TXTBOX_TOPRIGHT].x - box[TXTBOX_BOTTOMLEFT].x);
        tallest = std::max(tallest, box[TXTBOX_TOPRIGHT].y - box[TXTBOX_BOTTOMLEFT].y);
    }
    WinReleasePS(hps);
    // With zero extents the checks below would compare the padding alone.
    ASSERT_GT(widest, 0);
    ASSERT_GT(tallest, 0);

    // The size is carried from call to call and only grows. The padding must count once, not once
    // per text: widths of 20, 50 and 30 have to end at 66, not at 98.
    SIZEL tab{0, 0};
    for (const char* text : texts)
        book->MeasureTabText(text, tab);
    EXPECT_EQ(tab.cx, widest + 16);
    EXPECT_EQ(tab.cy, tallest + 8);

    // A narrower text later does not shrink it.
    book->MeasureTabText("i", tab);
    EXPECT_EQ(tab.cx, widest + 16);
    WinDestroyWindow(hwnd);
}

}  // namespace
