// Dialogs from templates: geometry, WM_INITDLG, dismissal, child dialogs, destruction.
#include <cmath>
#include <cstring>
#include <vector>

#include "pm_fixture.h"

namespace {

// Converts dialog units to pixels: the width of a character counts 4 units and its height 8. The
// result is rounded to the nearest pixel: 10 units at a height of 15 give 18.75 and so 19, where
// integer division would give 18.
LONG Px(LONG du, LONG base, LONG div) { return static_cast<LONG>(std::lround(static_cast<double>(du) * base / div)); }

// The tests load and destroy their own dialogs. The recorder is a global that the recording dialog
// procedures share, so it is emptied before each test.
class PmDialog : public PmTest {
protected:
    void SetUp() override
    {
        PmTest::SetUp();
        g_rec.Clear();
    }
};

TEST_F(PmDialog, TemplateControlsGetTheirPlacesAndSizes)
{
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, demo::DLG_LAYOUT, nullptr);
    ASSERT_NE(dlg, 0u);
    LONG cxChar = 0, cyChar = 0;
    ASSERT_TRUE(PmTestDialogCharSize(dlg, &cxChar, &cyChar));
    ASSERT_GT(cxChar, 0);
    ASSERT_GT(cyChar, 0);
    LONG dx, dy, dcx, dcy;
    ASSERT_TRUE(PmTestWidgetRect(dlg, &dx, &dy, &dcx, &dcy));
    EXPECT_EQ(dcx, Px(160, cxChar, 4));
    EXPECT_EQ(dcy, Px(80, cyChar, 8));

    // Dialog units with the origin at the bottom left; the widget rectangle has its origin top left.
    struct Case {
        USHORT id;
        LONG x, y, cx, cy;
    };
    // In a dialog of 160 by 80 units, control 2 ends at 120 + 40 = 160 and 72 + 8 = 80, so it
    // fills the top right corner as control 1 does the bottom left.
    const Case cases[] = {{1, 0, 0, 40, 12}, {2, 120, 72, 40, 8}, {3, 40, 20, 80, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HWND ctl = WinWindowFromID(dlg, c.id);
        ASSERT_NE(ctl, 0u);
        LONG x, y, cx, cy;
        ASSERT_TRUE(PmTestWidgetRect(ctl, &x, &y, &cx, &cy));
        EXPECT_EQ(x, Px(c.x, cxChar, 4));
        EXPECT_EQ(cx, Px(c.cx, cxChar, 4));
        EXPECT_EQ(cy, Px(c.cy, cyChar, 8));
        // The y axis is turned over: dialog height less the control's bottom offset less its
        // height. With characters 16 high, control 3 gives 160 - 40 - 80 = 40. The terms are
        // rounded one by one, as rounding their sum could differ by a pixel.
        EXPECT_EQ(y, dcy - Px(c.y, cyChar, 8) - Px(c.cy, cyChar, 8));
        SWP swp;
        ASSERT_TRUE(WinQueryWindowPos(ctl, &swp));
        // The window query keeps the bottom-left origin, so here y is compared without turning it
        // over.
        EXPECT_EQ(swp.x, Px(c.x, cxChar, 4));
        EXPECT_EQ(swp.y, Px(c.y, cyChar, 8));
    }
    // The bottom-left button touches the bottom edge, the top-right text the top edge.
    LONG x, y, cx, cy;
    PmTestWidgetRect(WinWindowFromID(dlg, 1), &x, &y, &cx, &cy);
    EXPECT_EQ(y + cy, dcy);
    PmTestWidgetRect(WinWindowFromID(dlg, 2), &x, &y, &cx, &cy);
    EXPECT_EQ(y, 0);
    // A combination box's rectangle holds its list: the entry part sits at the top of it.
    PmTestWidgetRect(WinWindowFromID(dlg, 4), &x, &y, &cx, &cy);
    EXPECT_EQ(y, dcy - Px(20, cyChar, 8) - Px(40, cyChar, 8));
    // The widget is lower than the template rectangle, because it covers only the entry part and
    // not the list; its top edge is that of the full rectangle.
    EXPECT_LT(cy, Px(40, cyChar, 8));
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, ChildrenAreWalkedFromTheTopInTemplateOrder)
{
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, demo::DLG_LAYOUT, nullptr);
    ASSERT_NE(dlg, 0u);
    std::vector<USHORT> ids;  // the template's controls; frame controls have ids from 0x8000 on
    for (HWND child = WinQueryWindow(dlg, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT)) {
        USHORT id = WinQueryWindowUShort(child, QWS_ID);
        if (id < 0x8000)
            ids.push_back(id);
    }
    // The slice of four below needs at least four ids; on a shorter vector the iterator would run
    // past the end.
    ASSERT_GE(ids.size(), 4u);
    EXPECT_EQ(std::vector<USHORT>(ids.begin(), ids.begin() + 4), (std::vector<USHORT>{1, 2, 3, 4}));
    HWND bottom = WinQueryWindow(dlg, QW_BOTTOM);
    EXPECT_EQ(WinQueryWindowUShort(bottom, QWS_ID), ids.back());
    EXPECT_EQ(WinQueryWindow(bottom, QW_NEXT), 0u);
    EXPECT_EQ(WinQueryWindow(WinWindowFromID(dlg, 2), QW_PREV), WinWindowFromID(dlg, 1));
    EXPECT_EQ(WinQueryWindow(WinWindowFromID(dlg, 1), QW_TOP), 0u) << "a button has no children";
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, TopLevelDialogIsPlacedFromItsOwnersOrigin)
{
    HWND owner = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, demo::DLG_MAIN, nullptr);
    // The owner is moved to a known place. Without SWP_SIZE the two zeros for the size have no
    // effect.
    ASSERT_TRUE(WinSetWindowPos(owner, 0, 100, 150, 0, 0, SWP_MOVE | SWP_SHOW));
    HWND dlg = WinLoadDlg(HWND_DESKTOP, owner, WinDefDlgProc, 0, demo::DLG_LAYOUT, nullptr);
    ASSERT_NE(dlg, 0u);
    LONG cxChar = 0, cyChar = 0;
    PmTestDialogCharSize(dlg, &cxChar, &cyChar);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(dlg, &swp));
    // The template puts the dialog at 20, 20 units, counted from the owner's bottom left corner.
    // With characters 8 wide and 16 high that is 100 + 40 = 140 and 150 + 40 = 190.
    EXPECT_EQ(swp.x, 100 + Px(20, cxChar, 4));
    EXPECT_EQ(swp.y, 150 + Px(20, cyChar, 8));
    WinDestroyWindow(dlg);
    WinDestroyWindow(owner);
}

TEST_F(PmDialog, InitDialogIsTheFirstMessageAndCarriesFocusAndParameters)
{
    // Only the address matters: it must arrive in mp2 of WM_INITDLG unchanged.
    int params = 42;
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, RecordingDlgProc, 0, demo::DLG_ALLCONTROLS, &params);
    ASSERT_NE(dlg, 0u);
    ASSERT_FALSE(g_rec.seen.empty());
    EXPECT_EQ(g_rec.seen.front().msg, WM_INITDLG);
    EXPECT_EQ(g_rec.seen.front().mp2, &params);
    // The first control with a tab stop is offered the focus.
    EXPECT_EQ(HWNDFROMMP(g_rec.seen.front().mp1), WinWindowFromID(dlg, demo::ID_RADIO_A1));
    EXPECT_EQ(g_rec.Of(WM_INITDLG).size(), 1u);
    // After initialisation, changes do notify the owner.
    g_rec.Clear();
    WinSetDlgItemText(dlg, demo::ID_ENTRY, "changed");
    std::vector<Seen> controls = g_rec.Of(WM_CONTROL);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(controls[0].mp1), demo::ID_ENTRY);
    EXPECT_EQ(SHORT2FROMMP(controls[0].mp1), EN_CHANGE);
    char text[32];
    EXPECT_EQ(WinQueryDlgItemText(dlg, demo::ID_ENTRY, sizeof text, text), 7u);
    EXPECT_STREQ(text, "changed");
    WinDestroyWindow(dlg);
}

// What the user does while the dialog runs modally, and the result it must give.
enum class Action { EnterInEntry, EnterOnCancel, Escape, ClickOk, ClickCancel, CloseWindow };
struct DismissCase {
    const char* name;
    Action action;
    ULONG result;
    // 0xFFFF marks a case in which no WM_COMMAND may arrive at all.
    USHORT source;  // CMDSRC_* of the WM_COMMAND the procedure saw
};

// GoogleTest finds this function by its argument type and prints the case name in its messages
// instead of the bytes of the struct.
void PrintTo(const DismissCase& c, std::ostream* os) { *os << c.name; }

constexpr ULONG WM_ACT = WM_USER + 10;
// Read by ActingDlgProc when WM_ACT arrives, so a test has to set it before that message is
// handled.
Action g_action;

// Records each message and passes it to WinDefDlgProc, except WM_ACT, on which it plays the user's
// part. As the action starts from inside the dialog's own message handling, a test can drive a
// dialog while WinProcessDlg holds the caller.
MRESULT ActingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    g_rec.Add(hwnd, msg, mp1, mp2);
    if (msg != WM_ACT)
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    switch (g_action) {
    // The focus decides what Enter does: in the entry field it presses the default button, OK,
    // while on the Cancel button it presses that one.
    case Action::EnterInEntry:
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, demo::ID_ENTRY));
        PmTestKey(hwnd, VK_NEWLINE);
        break;
    case Action::EnterOnCancel:
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, DID_CANCEL));
        PmTestKey(hwnd, VK_NEWLINE);
        break;
    case Action::Escape:
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, demo::ID_ENTRY));
        PmTestKey(hwnd, VK_ESC);
        break;
    case Action::ClickOk: PmTestClick(WinWindowFromID(hwnd, DID_OK)); break;
    case Action::ClickCancel: PmTestClick(WinWindowFromID(hwnd, DID_CANCEL)); break;
    // Posted and not sent, so the dialog closes from its message loop after this procedure has
    // returned.
    case Action::CloseWindow: WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr); break;
    }
    return nullptr;
}

class PmDismiss : public PmDialog, public ::testing::WithParamInterface<DismissCase> {};

TEST_P(PmDismiss, ModalDialogEndsWithTheRightResult)
{
    const DismissCase& c = GetParam();
    g_action = c.action;
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, ActingDlgProc, 0, demo::DLG_ALLCONTROLS, nullptr);
    ASSERT_NE(dlg, 0u);
    // WM_ACT waits in the queue until WinProcessDlg fetches it. Sent instead, it would act before
    // the modal loop runs.
    WinPostMsg(dlg, WM_ACT, nullptr, nullptr);
    EXPECT_EQ(WinProcessDlg(dlg), c.result);
    // Ending the modal loop hides the dialog but leaves the window alive, which is why the test
    // destroys it below.
    EXPECT_FALSE(WinIsWindowVisible(dlg));
    if (c.source != 0xFFFF) {
        std::vector<Seen> commands = g_rec.Of(WM_COMMAND);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), c.result);
        EXPECT_EQ(SHORT1FROMMP(commands[0].mp2), c.source);
    } else {
        EXPECT_TRUE(g_rec.Of(WM_COMMAND).empty());
    }
    WinDestroyWindow(dlg);
}

// Escape gives a command without a button, hence CMDSRC_OTHER, and closing gives DID_CANCEL
// without any command. The last argument turns each case name into the test's name, so the names
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    PmKeys, PmDismiss,
    ::testing::Values(DismissCase{"EnterPressesTheDefaultButton", Action::EnterInEntry, DID_OK, CMDSRC_PUSHBUTTON},
                      DismissCase{"EnterPressesTheFocusedButton", Action::EnterOnCancel, DID_CANCEL, CMDSRC_PUSHBUTTON},
                      DismissCase{"EscapeIsCommandTwo", Action::Escape, DID_CANCEL, CMDSRC_OTHER},
                      DismissCase{"ClickOk", Action::ClickOk, DID_OK, CMDSRC_PUSHBUTTON},
                      DismissCase{"ClickCancel", Action::ClickCancel, DID_CANCEL, CMDSRC_PUSHBUTTON},
                      DismissCase{"CloseIsCancel", Action::CloseWindow, DID_CANCEL, 0xFFFF}),
    [](const ::testing::TestParamInfo<DismissCase>& p) { return std::string(p.param.name); });

TEST_F(PmDialog, MouseButtonReachesTheDialogInItsCoordinatesAndCaptureIsKept)
{
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, RecordingDlgProc, 0, demo::DLG_LAYOUT, nullptr);
    ASSERT_NE(dlg, 0u);
    WinShowWindow(dlg, TRUE);
    LONG x, y, cx, cy;
    ASSERT_TRUE(PmTestWidgetRect(dlg, &x, &y, &cx, &cy));
    g_rec.Clear();
    ASSERT_TRUE(PmTestClick(dlg));  // the middle lies inside the group box, which lets clicks through
    std::vector<Seen> down = g_rec.Of(WM_BUTTON1DOWN), up = g_rec.Of(WM_BUTTON1UP);
    ASSERT_EQ(down.size(), 1u);
    ASSERT_EQ(up.size(), 1u);
    // The pixels run from 0 to cx - 1, so (cx - 1) / 2 is the middle. The row is counted from the
    // top and y from the bottom: in a height of 160, row 79 becomes 159 - 79 = 80.
    EXPECT_EQ(SHORT1FROMMP(down[0].mp1), (cx - 1) / 2);  // the seam clicks the middle pixel
    EXPECT_EQ(SHORT2FROMMP(down[0].mp1), cy - 1 - (cy - 1) / 2);
    // The press and release leave no capture behind. From here on capture is set by hand: null
    // gives it up, and a handle that names no window is refused.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    EXPECT_TRUE(WinSetCapture(HWND_DESKTOP, dlg));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), dlg);
    EXPECT_TRUE(WinSetCapture(HWND_DESKTOP, NULLHANDLE));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    EXPECT_FALSE(WinSetCapture(HWND_DESKTOP, 0x7FFFFFF0u));
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, QuitEndsAModalDialogAndReachesTheOuterLoop)
{
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, RecordingDlgProc, 0, demo::DLG_ALLCONTROLS, nullptr);
    ASSERT_NE(dlg, 0u);
    WinPostMsg(dlg, WM_QUIT, nullptr, nullptr);
    // WM_QUIT ends the modal loop as if cancelled, but must stay available for the program's own
    // loop. WinGetMsg returns FALSE for it, which the check below expects.
    EXPECT_EQ(WinProcessDlg(dlg), DID_CANCEL);
    EXPECT_FALSE(WinIsWindowVisible(dlg));
    QMSG qmsg;
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, DisabledDefaultButtonIgnoresEnter)
{
    g_action = Action::EnterInEntry;
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, ActingDlgProc, 0, demo::DLG_ALLCONTROLS, nullptr);
    ASSERT_NE(dlg, 0u);
    WinEnableWindow(WinWindowFromID(dlg, DID_OK), FALSE);
    WinShowWindow(dlg, TRUE);
    // No modal loop runs here, so WM_ACT is sent directly. The pump then gives posted messages
    // their turn, since a check made at once could miss a late WM_COMMAND.
    WinSendMsg(dlg, WM_ACT, nullptr, nullptr);
    PmTestPump(50);
    EXPECT_TRUE(g_rec.Of(WM_COMMAND).empty());
    EXPECT_TRUE(WinIsWindowVisible(dlg));
    WinDestroyWindow(dlg);
}

TEST_F(PmDialog, ModelessChildDialogLivesInsideItsParent)
{
    HWND main = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, demo::DLG_MAIN, nullptr);
    ASSERT_NE(main, 0u);
    HWND child = WinLoadDlg(main, main, RecordingDlgProc, 0, demo::DLG_CHILD, nullptr);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(WinQueryWindow(child, QW_PARENT), main);
    EXPECT_EQ(WinQueryWindow(child, QW_OWNER), main);
    EXPECT_EQ(WinQueryWindow(main, QW_PARENT), WinQueryDesktopWindow(WinQueryAnchorBlock(main), 0));
    EXPECT_EQ(WinQueryAnchorBlock(child), hab);
    EXPECT_EQ(WinWindowFromID(main, FID_TITLEBAR) != 0, true);
    EXPECT_EQ(WinWindowFromID(child, FID_TITLEBAR), 0u);  // no frame controls of its own
    WinShowWindow(main, TRUE);
    EXPECT_TRUE(WinIsWindowVisible(child));
    // The child has a control with the same id, but the search must find the one of the main
    // dialog itself.
    EXPECT_EQ(PmTestFindControl(main, demo::ID_COUNTER), WinWindowFromID(main, demo::ID_COUNTER));
    // Enter in the child presses the child's default button: its command goes to the child.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(child, demo::ID_COUNTER));
    PmTestKey(child, VK_NEWLINE);
    std::vector<Seen> commands = g_rec.Of(WM_COMMAND);
    // The main dialog uses WinDefDlgProc and records nothing, so a command that went there would
    // be missing and the count would be 0.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].hwnd, child);
    WinDestroyWindow(main);
    EXPECT_FALSE(WinIsWindow(hab, child));
}

TEST_F(PmDialog, F1AsksTheDialogWithTheFocusForHelp)
{
    // Both dialogs use the recording procedure, so the window handle in each record tells which of
    // them was asked.
    HWND main = WinLoadDlg(HWND_DESKTOP, 0, RecordingDlgProc, 0, demo::DLG_MAIN, nullptr);
    HWND child = WinLoadDlg(main, main, RecordingDlgProc, 0, demo::DLG_CHILD, nullptr);
    ASSERT_NE(child, 0u);
    WinShowWindow(main, TRUE);
    g_rec.Clear();
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(child, demo::ID_COUNTER));
    PmTestKey(child, VK_F1);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(main, demo::CMD_START));
    PmTestKey(main, VK_F1);
    std::vector<Seen> help = g_rec.Of(WM_HELP);
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].hwnd, child);
    EXPECT_EQ(help[1].hwnd, main);
    EXPECT_TRUE(g_rec.Of(WM_COMMAND).empty());
    WinDestroyWindow(main);
}

std::vector<HWND> g_destroyed;
// One saved procedure serves both subclassed buttons. This relies on them having the same original
// procedure, as windows of one class do.
PFNWP g_controlProc = nullptr;

MRESULT DestroyRecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_DESTROY)
        g_destroyed.push_back(hwnd);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
MRESULT DestroyRecordingControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_DESTROY)
        g_destroyed.push_back(hwnd);
    return g_controlProc(hwnd, msg, mp1, mp2);
}

TEST_F(PmDialog, DestroyReachesChildrenFirstAndEveryWindowOnce)
{
    g_destroyed.clear();
    HWND main = WinLoadDlg(HWND_DESKTOP, 0, DestroyRecordingDlgProc, 0, demo::DLG_MAIN, nullptr);
    HWND child = WinLoadDlg(main, main, DestroyRecordingDlgProc, 0, demo::DLG_CHILD, nullptr);
    ASSERT_NE(child, 0u);
    HWND childButton = WinWindowFromID(child, DID_OK);
    HWND mainButton = WinWindowFromID(main, demo::CMD_START);
    g_controlProc = WinSubclassWindow(childButton, DestroyRecordingControlProc);
    ASSERT_NE(g_controlProc, nullptr);
    WinSubclassWindow(mainButton, DestroyRecordingControlProc);
    ASSERT_TRUE(WinDestroyWindow(main));
    auto pos = [](HWND h) { return std::find(g_destroyed.begin(), g_destroyed.end(), h) - g_destroyed.begin(); };
    // Two dialogs and two subclassed buttons make four; the other controls are not watched. A
    // window told twice would raise the count. The order between the main button and the child
    // dialog is left open.
    ASSERT_EQ(g_destroyed.size(), 4u);
    EXPECT_LT(pos(childButton), pos(child));
    EXPECT_LT(pos(child), pos(main));
    EXPECT_LT(pos(mainButton), pos(main));
    EXPECT_EQ(g_destroyed.back(), main);
    for (HWND h : {main, child, childButton, mainButton}) {
        EXPECT_FALSE(WinIsWindow(hab, h));
        EXPECT_EQ(WinSendMsg(h, BM_QUERYCHECK, nullptr, nullptr), nullptr);
    }
    EXPECT_FALSE(WinDestroyWindow(main));
}

// A module of this test only: a dialog with a control of a class nobody registered.
const DlgItem kBrokenItems[] = {
    DlgStatic(1, "Fine", 4, 20, 40, 8),
    DlgControl("NoSuchClass", 2, "", 4, 4, 40, 12, WS_VISIBLE),
};
const DlgTemplate kBroken = DlgFrame(1, "Broken", 10, 10, 60, 40, 0, FCF_TITLEBAR, "9.WarpSans", kBrokenItems);
const ResourceEntry kBrokenModule[] = {{RT_DIALOG, 1, &kBroken, sizeof kBroken}};
constexpr HMODULE BrokenModule = 77;

TEST_F(PmDialog, DialogOfAMissingTemplateOrClassFails)
{
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, 4242, nullptr), 0u);
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, 0, WinDefDlgProc, 0, 4242, nullptr), DID_ERROR);
    static bool registered = PmRegisterResources(BrokenModule, kBrokenModule, 1) != FALSE;
    ASSERT_TRUE(registered);
    g_rec.Clear();
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, RecordingDlgProc, BrokenModule, 1, nullptr), 0u);
    // One control of an unknown class makes the whole dialog fail, and it does so before
    // WM_INITDLG, so the procedure is not asked to set up a dialog with a part missing.
    EXPECT_TRUE(g_rec.Of(WM_INITDLG).empty());
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, RecordingDlgProc, 0, 1, nullptr), 0u);  // not in the program
}

// Labels laid out as the program's templates lay them out, about 2.6 dialog units a character:
// in whatever face stands in for the template font, each text must fit its rectangle.
const DlgItem kLabelItems[] = {
    DlgStatic(1, "Stream preparation:", 4, 60, 62, 8), DlgStatic(2, "File structure creation:", 4, 50, 62, 8),
    DlgStatic(3, "Device address:", 4, 40, 45, 8),     DlgStatic(4, "Burning speed (0=default):", 4, 30, 80, 8),
    DlgStatic(5, "Working directory", 4, 20, 50, 8),
};
const DlgTemplate kLabelsWarp = DlgFrame(1, "Labels", 10, 10, 100, 80, 0, FCF_TITLEBAR, "9.WarpSans", kLabelItems);
const DlgTemplate kLabelsHelv = DlgFrame(2, "Labels", 10, 10, 100, 80, 0, FCF_TITLEBAR, "8.Helv", kLabelItems);
// Both templates share the same items and differ in font, so each text is tried in two faces. The
// ids 1 and 2 are those the loop below loads.
const ResourceEntry kLabelsModule[] = {{RT_DIALOG, 1, &kLabelsWarp, sizeof kLabelsWarp},
                                       {RT_DIALOG, 2, &kLabelsHelv, sizeof kLabelsHelv}};
constexpr HMODULE LabelsModule = 78;

TEST_F(PmDialog, TemplateTextsFitTheirRectanglesInTheStandInFace)
{
    static bool registered = PmRegisterResources(LabelsModule, kLabelsModule, 2) != FALSE;
    ASSERT_TRUE(registered);
    for (ULONG dialogId : {1u, 2u}) {
        SCOPED_TRACE(dialogId);
        HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, LabelsModule, dialogId, nullptr);
        ASSERT_NE(dlg, 0u);
        for (const DlgItem& item : kLabelItems) {
            SCOPED_TRACE(item.text);
            HWND label = WinWindowFromID(dlg, item.id);
            LONG x, y, cx, cy;
            ASSERT_TRUE(PmTestWidgetRect(label, &x, &y, &cx, &cy));
            HPS hps = WinGetPS(label);
            POINTL box[TXTBOX_COUNT];
            ASSERT_TRUE(GpiQueryTextBox(hps, static_cast<LONG>(std::strlen(item.text)), item.text, TXTBOX_COUNT, box));
            WinReleasePS(hps);
            // TXTBOX_CONCAT is the point where following text would start, so its x is the full
            // advance width. The height is top less bottom, as y grows upwards.
            EXPECT_LE(box[TXTBOX_CONCAT].x, cx);
            EXPECT_GE(cy, box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y);
        }
        WinDestroyWindow(dlg);
    }
}

// A group box's frame line runs through the middle of its title, at the top edge of its
// rectangle: a control placed one line below the top stays clear of it.
const DlgItem kGroupItems[] = {
    DlgGroupBox(1, " Options ", 10, 10, 80, 40),
};
const DlgTemplate kGroup = DlgFrame(1, "Group", 10, 10, 100, 60, 0, FCF_TITLEBAR, "9.WarpSans", kGroupItems);
const ResourceEntry kGroupModule[] = {{RT_DIALOG, 1, &kGroup, sizeof kGroup}};
constexpr HMODULE GroupModule = 79;

TEST_F(PmDialog, GroupBoxFrameRunsThroughTheMiddleOfItsTitle)
{
    static bool registered = PmRegisterResources(GroupModule, kGroupModule, 1) != FALSE;
    ASSERT_TRUE(registered);
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, GroupModule, 1, nullptr);
    ASSERT_NE(dlg, 0u);
    LONG cxChar = 0, cyChar = 0, dx, dy, dcx, dcy, x, y, cx, cy;
    ASSERT_TRUE(PmTestDialogCharSize(dlg, &cxChar, &cyChar));
    ASSERT_TRUE(PmTestWidgetRect(dlg, &dx, &dy, &dcx, &dcy));
    ASSERT_TRUE(PmTestWidgetRect(WinWindowFromID(dlg, 1), &x, &y, &cx, &cy));
    // Rows counted down from the box's top edge, in a column right of the title; the pixel
    // call counts up from the bottom.
    auto pixel = [&](LONG column, LONG row) {
        ULONG rgb = 0;
        // Turns a row counted from the top into one from the bottom. With characters 16 high the
        // dialog is 120 pixels high and the box starts at row 20, so row 8 of the box is 120 - 1 -
        // 28 = 91.
        EXPECT_TRUE(PmTestPixel(dlg, x + column, dcy - 1 - (y + row), &rgb));
        return rgb;
    };
    ULONG background = 0;
    // Taken two pixels left of the box, outside its frame, as the colour to compare with.
    ASSERT_TRUE(PmTestPixel(dlg, x - 2, dcy - 1 - (y + cyChar), &background));
    // Three quarters across lies to the right of the short title, so the probe meets the line and
    // not a letter.
    const LONG lineRow = cyChar / 2, column = cx * 3 / 4;
    // The line has to cover lineRow but not reach 3 rows above or 4 below, which leaves some room
    // for its thickness.
    EXPECT_EQ(pixel(column, lineRow - 3), background);  // above the line: nothing drawn
    EXPECT_NE(pixel(column, lineRow), background);      // the top line, level with the title's middle
    EXPECT_EQ(pixel(column, lineRow + 4), background);  // inside the box
    EXPECT_NE(pixel(0, cy / 2), background);            // the left side
    WinDestroyWindow(dlg);
}

}  // namespace
