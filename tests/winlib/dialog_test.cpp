// Dialog objects: binding at WM_INITDLG, routing, deletion with the window, item operations
// and the dialog font step.
#include <cstring>
#include <string>
#include <vector>

#include "winlib/application.h"
#include "winlib/dialog.h"
#include "winlib_fixture.h"

namespace {

constexpr ULONG WM_PROBE = WM_USER + 5;

// Messages in order of arrival. Kept outside the object because the tests read it after the Probe
// has been deleted with its window.
std::vector<ULONG> g_seen;
int g_deleted = 0;
// -7 is neither TRUE nor FALSE, so a test can tell when no WM_INITDLG answer was recorded.
MRESULT g_initResult = MRFROMLONG(-7);

// Records what reaches the object and whether it was bound when WM_INITDLG arrived.
class Probe : public CDialog {
public:
    Probe(ULONG id, HWND focusAnswer = DEFAULT_FOCUS) : CDialog(id, nullptr, 0), FocusAnswer(focusAnswer) {}
    ~Probe() override { ++g_deleted; }

    void GetClassInfo(WindowClassInfo& info) const override
    {
        CDialog::GetClassInfo(info);
        // Set after the base call, which fills in the record; just the procedure is exchanged.
        info.procedure = &SpyProc;  // sees the dialog procedure's answers
    }
    // Runs on the object, so a window with no object bound to it adds nothing to g_seen.
    MRESULT DefaultHandler(Message& m) override
    {
        g_seen.push_back(m.msg);
        return CDialog::DefaultHandler(m);
    }
    HWND OnInitDialog(HWND focus) override
    {
        g_seen.push_back(WM_INITDLG);
        // Checks both directions of the binding: the object knows its window, and the window's
        // QWL_USER word points back to the object.
        BoundAtInit = Window != 0 && Frame == Window && WinQueryWindowPtr(Window, QWL_USER) == this;
        // A message sent from here must already reach this object.
        SendMsg(WM_PROBE, nullptr, nullptr);
        FocusGiven = focus;
        // The control's handle does not exist when the Probe is constructed, so the marker 1 is
        // turned into the entry field here. Other answers, DEFAULT_FOCUS included, pass through
        // unchanged.
        return FocusAnswer == 1 ? WinWindowFromID(Window, wltest::ID_ENTRY) : FocusAnswer;
    }
    static MRESULT SpyProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        // The object may be deleted inside this call when the window is destroyed, so nothing
        // after it may touch the object. That is why the answer goes into a global.
        MRESULT r = CDialog::DialogProc(hwnd, msg, mp1, mp2);
        if (msg == WM_INITDLG)
            g_initResult = r;
        return r;
    }

    HWND FocusAnswer;
    HWND FocusGiven = 0;
    bool BoundAtInit = false;
};

class WinlibDialog : public WinlibTest {
protected:
    void SetUp() override
    {
        WinlibTest::SetUp();
        // The globals are shared by the tests of this file and would otherwise carry over from one
        // to the next.
        g_seen.clear();
        g_deleted = 0;
        g_initResult = MRFROMLONG(-7);
        // ApplyDialogFonts takes its fonts from this shared setting, and the font test below
        // changes it, so each test starts from the same values.
        SetDialogFonts(TRUE, "8.Helv", "8.Helv");
    }
    CApplication app{"WINLIBTEST"};
};

TEST_F(WinlibDialog, BindingHappensBeforeAnyOtherMessageAndTheObjectDiesOnceWithItsWindow)
{
    auto* probe = new Probe(wltest::DLG_CONTROLS);
    HWND dlg = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, probe);
    ASSERT_NE(dlg, 0u);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.front(), ULONG{WM_INITDLG});
    EXPECT_TRUE(probe->BoundAtInit);
    ASSERT_GE(g_seen.size(), 2u);
    // OnInitDialog sends WM_PROBE before it returns, so it comes second, ahead of whatever the
    // rest of the creation sends.
    EXPECT_EQ(g_seen[1], WM_PROBE);
    // Compared with what the window reports, because HWND_DESKTOP is a constant that stands for
    // the desktop and not its real handle.
    EXPECT_EQ(probe->Owner, WinQueryWindow(dlg, QW_OWNER));
    EXPECT_EQ(probe->Parent, WinQueryWindow(dlg, QW_PARENT));

    WinDestroyWindow(dlg);
    // Deletion happens within WinDestroyWindow, not through a posted message. `probe` is dangling
    // from here on, so only the globals are read.
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(g_seen.back(), ULONG{WM_DESTROY});
    // Lets messages still waiting in the queue run, so that a late second deletion would be
    // counted.
    PmTestPump(50);
    EXPECT_EQ(g_deleted, 1);
}

TEST_F(WinlibDialog, ChildDialogsAreDeletedWithTheirParentEachOnce)
{
    HWND parent = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, new Probe(wltest::DLG_CONTROLS));
    ASSERT_NE(parent, 0u);
    HWND first = app.CreateModeless(parent, parent, new Probe(wltest::DLG_PAGE));
    HWND second = app.CreateModeless(parent, parent, new Probe(wltest::DLG_PAGE));
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    WinDestroyWindow(parent);
    // The parent and its two pages make 3. A lower count would be a leaked object, a higher one a
    // double deletion.
    EXPECT_EQ(g_deleted, 3);
}

TEST_F(WinlibDialog, InitDialogAnswerDecidesWhoSetsTheFocus)
{
    struct Case {
        HWND answer;  // 1 stands for the entry field
        LONG procResult;
    };
    // DEFAULT_FOCUS leaves the focus to the system, so WM_INITDLG is answered FALSE. A window
    // handle as the answer means the dialog has chosen the focus, and the result is TRUE.
    const Case cases[] = {{DEFAULT_FOCUS, FALSE}, {1, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        auto* probe = new Probe(wltest::DLG_CONTROLS, c.answer);
        HWND dlg = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, probe);
        ASSERT_NE(dlg, 0u);
        EXPECT_EQ(LONGFROMMR(g_initResult), c.procResult);
        WinDestroyWindow(dlg);
    }
}

TEST_F(WinlibDialog, ForeignOrMissingCreationRecordBindsNothing)
{
    // Lives on the stack: if a window were bound to it, destroying that window would delete an
    // object that did not come from new.
    Probe object(wltest::DLG_CONTROLS);
    // The record starts with its own size. One byte too many marks it as foreign, even though the
    // pointer behind it is a valid object.
    CreateParams wrongSize{static_cast<USHORT>(sizeof(CreateParams) + 1), &object};
    void* records[] = {nullptr, &wrongSize};
    for (void* record : records) {
        // Loads the dialog directly, without CreateModeless, so that the test decides which record
        // arrives with WM_INITDLG.
        HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, &CDialog::DialogProc, 0, wltest::DLG_CONTROLS, record);
        ASSERT_NE(dlg, 0u);
        EXPECT_EQ(WinQueryWindowPtr(dlg, QWL_USER), nullptr);
        WinSendMsg(dlg, WM_PROBE, nullptr, nullptr);
        WinDestroyWindow(dlg);
    }
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(object.Window, 0u);
    // Read while `object` is still in scope; its own destructor raises the count after this line.
    EXPECT_EQ(g_deleted, 0);
}

TEST_F(WinlibDialog, ItemOperationsWorkOnTheDialogsControlsAndIdZeroIsTheTitle)
{
    auto* probe = new Probe(wltest::DLG_CONTROLS);
    HWND dlg = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, probe);
    ASSERT_NE(dlg, 0u);
    char text[64];
    // The size comes before the buffer here, and the result is the length without the terminator:
    // 8 for "Controls".
    EXPECT_EQ(probe->GetItemText(0, sizeof text, text), 8);
    EXPECT_STREQ(text, "Controls");
    EXPECT_TRUE(probe->SetItemText(wltest::ID_TEXT, "Changed"));
    EXPECT_EQ(probe->GetItemText(wltest::ID_TEXT, sizeof text, text), 7);
    EXPECT_STREQ(text, "Changed");
    probe->SetText("New title");
    probe->GetItemText(0, sizeof text, text);
    EXPECT_STREQ(text, "New title");
    probe->EnableItem(wltest::ID_ENTRY, FALSE);
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(dlg, wltest::ID_ENTRY)));
    probe->EnableItem(wltest::ID_ENTRY, TRUE);
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(dlg, wltest::ID_ENTRY)));
    WinDestroyWindow(dlg);
}

TEST_F(WinlibDialog, PositionAndVisibilityOperationsActOnTheDialogWindow)
{
    auto* probe = new Probe(wltest::DLG_CONTROLS);
    HWND dlg = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, probe);
    ASSERT_NE(dlg, 0u);
    EXPECT_TRUE(probe->IsTopLevel());
    probe->SetPos(30, 40, 320, 210, TRUE);
    POINTL position{};
    SIZEL size{};
    ASSERT_TRUE(probe->QueryPos(position, size));
    EXPECT_EQ(position.x, 30);
    EXPECT_EQ(position.y, 40);
    EXPECT_EQ(size.cx, 320);
    EXPECT_EQ(size.cy, 210);
    EXPECT_TRUE(WinIsWindowVisible(dlg));
    probe->Hide(TRUE);
    EXPECT_FALSE(WinIsWindowVisible(dlg));
    // The argument says whether to hide, so FALSE shows the dialog again.
    probe->Hide(FALSE);
    EXPECT_TRUE(WinIsWindowVisible(dlg));

    // A dialog inside another one is no top-level window.
    auto* child = new Probe(wltest::DLG_PAGE);
    ASSERT_NE(app.CreateModeless(dlg, dlg, child), 0u);
    EXPECT_FALSE(child->IsTopLevel());
    // Takes the child dialog and its object down as well.
    WinDestroyWindow(dlg);
}

TEST_F(WinlibDialog, MinimizeMaximizeAndRestoreFollowTheFrameState)
{
    auto* probe = new Probe(wltest::DLG_CONTROLS);
    HWND dlg = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, probe);
    ASSERT_NE(dlg, 0u);
    probe->SetPos(10, 10, 300, 200, TRUE);
    // FALSE minimizes the frame; it does not restore it to normal size.
    probe->Maximize(FALSE);
    EXPECT_TRUE(probe->IsMinimized());
    EXPECT_FALSE(probe->IsMaximized());
    probe->Activate(TRUE);  // restores a minimized frame
    EXPECT_FALSE(probe->IsMinimized());
    probe->Maximize(TRUE);
    EXPECT_TRUE(probe->IsMaximized());
    WinDestroyWindow(dlg);
}

// QPF_NOINHERIT limits the query to a font set on this very window. Without it, a title bar could
// report a font inherited from its owner. A window with no font of its own gives an empty string.
std::string FontOf(HWND hwnd)
{
    char font[64] = {};
    ULONG found = 0;
    WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &found, sizeof font, font, QPF_NOINHERIT);
    return font;
}

TEST_F(WinlibDialog, DialogFontsReplaceTheBodyFontOnlyWhenTheTemplateFontIsNotKept)
{
    struct Case {
        BOOL keep;
        const char* body;
    };
    const Case cases[] = {{TRUE, wltest::TEMPLATE_FONT}, {FALSE, "8.Helv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        // Title and body get different fonts, so mixing them up would show. The title font is
        // applied in both rows; `keep` decides about the body alone.
        SetDialogFonts(c.keep, "8.Helv", "9.WarpSans Bold");
        // Plain WinDefDlgProc, no CDialog object: the font step needs just a window handle, and it
        // runs when the test calls it.
        HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, wltest::DLG_CONTROLS, nullptr);
        HWND page = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, wltest::DLG_PAGE, nullptr);
        ASSERT_NE(dlg, 0u);
        ASSERT_NE(page, 0u);
        ApplyDialogFonts(dlg);
        ApplyDialogFonts(page);
        HWND titleBar = WinWindowFromID(dlg, FID_TITLEBAR);
        ASSERT_NE(titleBar, 0u);
        EXPECT_EQ(FontOf(titleBar), "9.WarpSans Bold");
        EXPECT_EQ(FontOf(dlg), c.body);
        EXPECT_EQ(FontOf(page), c.body);  // no title bar: only the body step applies
        WinDestroyWindow(dlg);
        WinDestroyWindow(page);
    }
}

}  // namespace
