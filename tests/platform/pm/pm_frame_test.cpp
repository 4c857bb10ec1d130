// Frames: menu bar, accelerators, icon, message boxes, resources, fonts, rendering.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "pm_fixture.h"
#include "testsupport/temp_dir.h"

namespace {

// Drives a dialog frame and the window system around it: menus, accelerators, pointers, painting,
// message boxes, strings, raw resources and fonts. The frame cases share a fixture that loads a
// dialog with a recording window procedure and then attaches a menu; a case simulates input, pumps
// the message loop and reads the recorded messages back. That record is global, so setup clears it
// before the dialog loads and again once the frame is ready. Message boxes are answered by a hook,
// which takes its answer from a log object and writes into the same object what the box showed, so
// the answer has to be stored before the box opens.
MRESULT RecordingFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Recording comes before any decision, so WM_COMMAND is in the record although it goes no
    // further than this procedure.
    g_rec.Add(hwnd, msg, mp1, mp2);
    // Passed on to WinDefDlgProc, a WM_COMMAND would dismiss the dialog, and cases that choose
    // several commands in a row need the frame to outlive the first one.
    if (msg == WM_COMMAND)
        return nullptr;  // a main window handles its commands and stays
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Each case starts with a visible, focused dialog, its menu bar in place and an empty record. The
// menu is loaded onto the frame, so only the frame is destroyed at the end.
class PmFrame : public PmTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the frame lives entirely within
        // it.
        PmTest::SetUp();
        g_rec.Clear();
        frame = WinLoadDlg(HWND_DESKTOP, 0, RecordingFrameProc, 0, demo::DLG_MAIN, nullptr);
        ASSERT_NE(frame, 0u);
        SWP before;
        WinQueryWindowPos(frame, &before);
        // Has to be read before the menu is loaded; the menu bar case later compares the grown
        // frame with this height.
        heightWithoutMenu = before.cy;
        menu = WinLoadMenu(frame, 0, demo::MENU_MAIN);
        ASSERT_NE(menu, 0u);
        // Tells the frame that its menu control has changed, so that it lays itself out again with
        // the bar.
        WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
        WinShowWindow(frame, TRUE);
        WinSetFocus(HWND_DESKTOP, frame);
        // Loading, showing and focusing the frame send messages too. Dropping them lets a case
        // index the record from its own first message.
        g_rec.Clear();
    }
    void TearDown() override
    {
        WinDestroyWindow(frame);
        PmTest::TearDown();
    }
    // Lists the ids of the recorded commands in order of arrival, from the low word of mp1.
    // Nothing clears the record between the steps of a case, so the list grows: one choice gives
    // one id, a second choice gives both.
    std::vector<USHORT> Commands()
    {
        std::vector<USHORT> ids;
        for (const Seen& s : g_rec.Of(WM_COMMAND))
            ids.push_back(SHORT1FROMMP(s.mp1));
        return ids;
    }
    HWND frame = 0, menu = 0;
    LONG heightWithoutMenu = 0;
};

TEST_F(PmFrame, MenuBarSitsAboveTheControls)
{
    EXPECT_EQ(WinWindowFromID(frame, FID_MENU), menu);
    SWP after;
    WinQueryWindowPos(frame, &after);
    LONG mx, my, mcx, mcy;
    ASSERT_TRUE(PmTestWidgetRect(menu, &mx, &my, &mcx, &mcy));
    EXPECT_GT(mcy, 0);
    // The frame has to grow by the bar rather than give up room for it: a frame 300 high with a
    // bar 20 high must end up 320 high.
    EXPECT_EQ(after.cy, heightWithoutMenu + mcy);
    LONG x, y, cx, cy;
    ASSERT_TRUE(PmTestWidgetRect(WinWindowFromID(frame, demo::ID_STATUS), &x, &y, &cx, &cy));
    // Widget rectangles count y downwards, unlike window positions. With a bar at y 0 and 20 high,
    // the status control may start at 20 at the earliest.
    EXPECT_GE(y, my + mcy);
}

// The button that shows when the menu bar has no room takes its icon when first drawn, and
// then draws the style's own.
TEST_F(PmFrame, TheMenuBarsOverflowButtonDrawsTheStylesIcon) { EXPECT_TRUE(PmTestMenuOverflowIconIsTheStyles(frame)); }

TEST_F(PmFrame, DisabledMenuItemsCannotBeChosen)
{
    // The item sits in a pull-down: only a search that includes submenus finds it.
    EXPECT_FALSE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(demo::CMD_CONFIGURE, FALSE),
                            MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED)));
    // The second half of mp1 asks for submenus to be searched. In mp2 the first half is the mask
    // of bits to change and the second half their new values.
    EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(demo::CMD_CONFIGURE, TRUE),
                           MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED)));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(demo::CMD_CONFIGURE, TRUE),
                                    MPFROMSHORT(MIA_DISABLED))),
              MIA_DISABLED);
    // Choosing a disabled item still returns TRUE here, so the evidence is the empty command list
    // and not this result.
    ASSERT_TRUE(PmTestChooseMenuItem(frame, demo::CMD_CONFIGURE));
    // Gives a command time to arrive; without the pump an empty list could just mean that it was
    // still on its way.
    PmTestPump(20);
    EXPECT_TRUE(Commands().empty());
    // WM_INITMENU reached the owner before the pull-down opened.
    std::vector<Seen> init = g_rec.Of(WM_INITMENU);
    ASSERT_FALSE(init.empty());
    // The low word of mp1 is the id of the pull-down that opens, not of the item chosen in it.
    EXPECT_EQ(SHORT1FROMMP(init[0].mp1), demo::CMD_FILE);

    ASSERT_TRUE(PmTestChooseMenuItem(frame, demo::CMD_START));
    PmTestPump(20);
    EXPECT_EQ(Commands(), std::vector<USHORT>{demo::CMD_START});
    std::vector<Seen> commands = g_rec.Of(WM_COMMAND);
    // The low word of mp2 tells where a command came from; the accelerator case checks the same
    // field for the other source.
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp2), CMDSRC_MENU);

    // Same mask, value 0: this clears MIA_DISABLED and leaves the other attributes alone.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(demo::CMD_CONFIGURE, TRUE), MPFROM2SHORT(MIA_DISABLED, 0));
    ASSERT_TRUE(PmTestChooseMenuItem(frame, demo::CMD_CONFIGURE));
    PmTestPump(20);
    EXPECT_EQ(Commands(), (std::vector<USHORT>{demo::CMD_START, demo::CMD_CONFIGURE}));
}

// The owner may change item states in WM_INITMENU, before the user sees them.
MRESULT DisablingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The state is changed before the message is passed on. Ending in RecordingFrameProc keeps the
    // messages recorded and WM_COMMAND away from the default procedure.
    if (msg == WM_INITMENU)
        WinSendMsg(WinWindowFromID(hwnd, FID_MENU), MM_SETITEMATTR, MPFROM2SHORT(demo::CMD_START, TRUE),
                   MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    return RecordingFrameProc(hwnd, msg, mp1, mp2);
}

TEST_F(PmFrame, ItemsDisabledDuringInitMenuCannotBeChosen)
{
    WinSubclassWindow(frame, DisablingDlgProc);
    // CMD_START is still enabled at this point and is disabled only while its pull-down is
    // opening. An empty command list therefore shows that the item's state counts as it is after
    // WM_INITMENU.
    ASSERT_TRUE(PmTestChooseMenuItem(frame, demo::CMD_START));
    PmTestPump(20);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(PmFrame, AcceleratorGivesItsCommandUnlessTheItemIsDisabled)
{
    HACCEL accel = WinLoadAccelTable(hab, 0, demo::ACCEL_MAIN);
    ASSERT_NE(accel, 0u);
    ASSERT_TRUE(WinSetAccelTable(hab, accel, frame));
    EXPECT_EQ(WinQueryAccelTable(hab, frame), accel);
    // The focus is on a child control, yet the commands have to arrive at the frame, whose
    // procedure fills the record.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(frame, demo::CMD_START));
    PmTestCharKey(frame, 'x', KC_ALT);
    // VK_F1 + 1 is F2, so this is Ctrl+F2. Of the three keys the first gives CMD_EXIT and this one
    // CMD_START, which makes the list exactly two long.
    PmTestKey(frame, VK_F1 + 1, KC_CTRL);
    PmTestCharKey(frame, 'x', 0);  // no Alt: no command
    EXPECT_EQ(Commands(), (std::vector<USHORT>{demo::CMD_EXIT, demo::CMD_START}));
    std::vector<Seen> commands = g_rec.Of(WM_COMMAND);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp2), CMDSRC_ACCELERATOR);

    // The accelerator has no disabled state of its own here; it follows the menu item with the
    // same id. The count below therefore stays at 2 instead of reaching 3.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(demo::CMD_EXIT, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    PmTestCharKey(frame, 'x', KC_ALT);
    EXPECT_EQ(Commands().size(), 2u);
    EXPECT_EQ(WinLoadAccelTable(hab, 0, 77), 0u);
}

TEST_F(PmFrame, IconFromAPointerResource)
{
    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, demo::PTR_ICON);
    ASSERT_NE(icon, 0u);
    EXPECT_TRUE(WinSendMsg(frame, WM_SETICON, MPFROMULONG(icon), nullptr));
    EXPECT_EQ(ULONGFROMMR(WinSendMsg(frame, WM_QUERYICON, nullptr, nullptr)), icon);
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 999), 0u);
    // The busy pointer is set and taken back.
    HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    // If both handles were equal, the set and query pairs below would pass without the pointer
    // ever changing.
    ASSERT_NE(wait, arrow);
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, wait));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), wait);
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, arrow));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), arrow);
}

TEST_F(PmFrame, RendersToAPngFile)
{
    const testsupport::TempDir dir("pm-frame-render");
    const std::string path = dir / "frame.png";
    ASSERT_TRUE(PmTestRenderPng(frame, path.c_str()));
    // These eight bytes are the PNG signature. Comparing only them shows that a PNG was written
    // without depending on fonts or style, which alter the pixels.
    EXPECT_EQ(testsupport::ReadFile(path).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(PmFrame, SwitchEntryTaskPositionAndProcess)
{
    SWCNTRL sw{};
    sw.hwnd = frame;
    ASSERT_TRUE(WinQueryWindowProcess(frame, &sw.idProcess, nullptr));
    EXPECT_EQ(sw.idProcess, static_cast<PID>(getpid()));
    sw.uchVisibility = SWL_VISIBLE;
    sw.fbJump = SWL_JUMPABLE;
    WinQueryWindowText(frame, sizeof sw.szSwtitle, sw.szSwtitle);
    EXPECT_STREQ(sw.szSwtitle, "PM demo");
    EXPECT_NE(WinAddSwitchEntry(&sw), 0u);
    // A handle that names no window: the entry must be refused although its other fields are still
    // filled in correctly.
    sw.hwnd = 0x7FFFFFF0u;
    EXPECT_EQ(WinAddSwitchEntry(&sw), 0u);

    SWP pos;
    ASSERT_EQ(WinQueryTaskSizePos(hab, 0, &pos), NO_ERROR);
    EXPECT_GE(pos.x, 0);
    EXPECT_GE(pos.y, 0);
    // The proposed rectangle has to fit on the screen whole, so the far edges are checked as well
    // as the origin.
    EXPECT_LE(pos.x + pos.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    EXPECT_LE(pos.y + pos.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    // With SWP_MOVE alone the two zero sizes are ignored; only the position changes.
    ASSERT_TRUE(WinSetWindowPos(frame, 0, pos.x, pos.y, 0, 0, SWP_MOVE));
    SWP now;
    WinQueryWindowPos(frame, &now);
    EXPECT_EQ(now.x, pos.x);
    EXPECT_EQ(now.y, pos.y);
}

TEST_F(PmFrame, MinimizeAndRestoreShowInTheStyle)
{
    EXPECT_FALSE(WinQueryWindowULong(frame, QWL_STYLE) & WS_MINIMIZED);
    // The steps build on one another: minimized, restored, then maximized. The zeros are no
    // position or size, because neither SWP_MOVE nor SWP_SIZE is given.
    ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MINIMIZE));
    EXPECT_TRUE(WinQueryWindowULong(frame, QWL_STYLE) & WS_MINIMIZED);
    SWP swp;
    WinQueryWindowPos(frame, &swp);
    EXPECT_TRUE(swp.fl & SWP_MINIMIZE);
    ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_RESTORE | SWP_ACTIVATE));
    EXPECT_FALSE(WinQueryWindowULong(frame, QWL_STYLE) & (WS_MINIMIZED | WS_MAXIMIZED));
    ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MAXIMIZE));
    EXPECT_TRUE(WinQueryWindowULong(frame, QWL_STYLE) & WS_MAXIMIZED);
}

// Paints the bottom half dark blue and a white line two pixels below the top.
MRESULT PainterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_PAINT)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL update;
    // WinBeginPaint also validates the update region; without it the window would keep being asked
    // to paint.
    HPS hps = WinBeginPaint(hwnd, 0, &update);
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    // The order is left, bottom, right, top, and the top and right edges are not filled. In a
    // window of 60 by 40 this is {0, 0, 60, 20}, which covers rows 0 to 19.
    RECTL bottom{0, 0, all.xRight, all.yTop / 2};
    WinFillRect(hps, &bottom, CLR_DARKBLUE);
    GpiSetColor(hps, CLR_WHITE);
    // For a height of 40 the line is at y = 37, leaving rows 38 and 39 above it. The points are
    // taken in pairs, each pair being one separate line.
    const POINTL line[2] = {{0, all.yTop - 3}, {all.xRight - 1, all.yTop - 3}};
    GpiPolyLineDisjoint(hps, 2, line);
    WinEndPaint(hps);
    return nullptr;
}

TEST_F(PmFrame, PaintingDrawsWithTheOriginAtTheBottomLeft)
{
    ASSERT_TRUE(WinRegisterClass(hab, "PmTestPainter", PainterProc, 0, 0));
    HWND painter =
        WinCreateWindow(frame, "PmTestPainter", "", WS_VISIBLE, 4, 4, 60, 40, frame, HWND_TOP, 77, nullptr, nullptr);
    ASSERT_NE(painter, 0u);
    struct Probe {
        LONG x, y;
        ULONG rgb;
    };
    // Rows 2 and 37 mirror each other in a window 40 high, so a flipped y axis would swap blue and
    // white. Row 19 is the last one the fill reaches.
    const Probe probes[] = {{5, 2, 0x000080}, {30, 19, 0x000080}, {5, 37, 0xFFFFFF}, {50, 37, 0xFFFFFF}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.y);
        ULONG rgb = 0;
        ASSERT_TRUE(PmTestPixel(painter, p.x, p.y, &rgb));
        EXPECT_EQ(rgb, p.rgb);
    }
    // Row 30 lies between the fill and the line and must have neither colour, which shows that
    // both stop where they should.
    ULONG above = 0;
    ASSERT_TRUE(PmTestPixel(painter, 5, 30, &above));
    EXPECT_NE(above, 0x000080u);
    EXPECT_NE(above, 0xFFFFFFu);
    // A presentation space outside painting measures but does not draw.
    HPS hps = WinGetPS(painter);
    RECTL r{0, 0, 10, 10};
    EXPECT_TRUE(WinFillRect(hps, &r, CLR_RED));
    WinReleasePS(hps);
}

// ---- message boxes ----

struct BoxCase {
    const char* name;
    ULONG style;
    // What the hook returns: either a button's id, as if it had been clicked, or a PMTEST_KEY_
    // value, for which the box has to work out the button.
    ULONG answer;
    ULONG expected;
};

// Found by the test framework through the argument's type; a failing case then prints its name
// instead of the bytes of the structure.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

// Shared between a case and the hook: answer is set by the case, the rest is filled in by
// AnswerBox. The shown count also proves that no box opened when it stays 0.
struct BoxLog {
    int shown = 0;
    bool onGui = false;
    std::thread::id thread;
    std::string text, caption;
    ULONG style = 0, helpId = 0, answer = 0;
};

// Stands in for the user. It copies text and caption into strings, so a case can compare them
// after the box has gone, and returns the prepared answer.
ULONG AnswerBox(const PmMessageBoxInfo& info, void* user)
{
    auto* log = static_cast<BoxLog*>(user);
    ++log->shown;
    log->onGui = info.onGuiThread;
    log->thread = std::this_thread::get_id();
    log->text = info.text;
    log->caption = info.caption;
    log->style = info.style;
    log->helpId = info.helpId;
    return log->answer;
}

class PmMessageBox : public PmTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(PmMessageBox, AnswersGiveTheirResults)
{
    const BoxCase& c = GetParam();
    BoxLog log;
    log.answer = c.answer;
    PmTestSetMessageBoxHook(AnswerBox, &log);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "Start selected action now ?", "BurnDeck", 0, c.style), c.expected);
    EXPECT_EQ(log.shown, 1);
}

// Each case follows one answer to its result. MB_DEFBUTTON2 on Yes, No, Cancel makes No the
// default, so Enter gives MBID_NO, while Escape gives MBID_CANCEL whatever the default is. A box
// with only OK has no Cancel, so Escape gives MBID_OK there. The names become part of the test
// names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    PmStyles, PmMessageBox,
    ::testing::Values(
        BoxCase{"EnterTakesSecondDefault", MB_YESNOCANCEL | MB_QUERY | MB_MOVEABLE | MB_DEFBUTTON2, PMTEST_KEY_ENTER,
                MBID_NO},
        BoxCase{"EnterTakesThirdDefault", MB_YESNOCANCEL | MB_QUERY | MB_DEFBUTTON3, PMTEST_KEY_ENTER, MBID_CANCEL},
        BoxCase{"EnterTakesFirstByDefault", MB_YESNOCANCEL | MB_QUERY, PMTEST_KEY_ENTER, MBID_YES},
        BoxCase{"EscapeCancels", MB_YESNOCANCEL | MB_QUERY | MB_DEFBUTTON2, PMTEST_KEY_ESCAPE, MBID_CANCEL},
        BoxCase{"ClickYes", MB_YESNOCANCEL | MB_QUERY | MB_DEFBUTTON2, MBID_YES, MBID_YES},
        BoxCase{"ErrorBoxOk", MB_OK | MB_ERROR | MB_MOVEABLE, PMTEST_KEY_ENTER, MBID_OK},
        BoxCase{"ErrorBoxEscapeIsOk", MB_OK | MB_ERROR | MB_MOVEABLE, PMTEST_KEY_ESCAPE, MBID_OK}),
    [](const ::testing::TestParamInfo<BoxCase>& p) { return std::string(p.param.name); });

TEST_F(PmTest, MessageBoxAskedByAnotherThreadRunsOnTheGuiThread)
{
    BoxLog log;
    log.answer = MBID_YES;
    PmTestSetMessageBoxHook(AnswerBox, &log);
    std::atomic<ULONG> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        result = WinMessageBox(HWND_DESKTOP, 0, "Abort current action now ?", "BurnDeck", 10000,
                               MB_YESNOCANCEL | MB_QUERY | MB_MOVEABLE | MB_DEFBUTTON2);
        WinDestroyMsgQueue(q);
        WinTerminate(h);
        // Set last, so once the pumping thread sees it, the worker's queue is gone and the join
        // has almost nothing left to wait for.
        done = true;
    });
    // The box runs on this thread while the worker waits for its result. Joining without pumping
    // first would leave both threads waiting for each other.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(result.load(), MBID_YES);
    EXPECT_EQ(log.shown, 1);
    EXPECT_TRUE(log.onGui);
    EXPECT_EQ(log.thread, std::this_thread::get_id());
    EXPECT_EQ(log.text, "Abort current action now ?");
    EXPECT_EQ(log.caption, "BurnDeck");
    EXPECT_EQ(log.helpId, 10000u);
}

// A box with its own buttons and a check: a button pressed answers as usual; left open, the box
// closes with the settled answer once the check, run on the GUI thread, says so.
TEST_F(PmTest, MessageBoxEndsByItselfOnceItsCheckSaysSo)
{
    struct Check {
        int calls = 0;
        // Number of the first call that answers TRUE: with 3 the calls give FALSE, FALSE, TRUE.
        int trueFrom = 0;  // 0: never
        bool onGui = true;
        std::thread::id gui = std::this_thread::get_id();
        static BOOL Run(void* user)
        {
            auto* self = static_cast<Check*>(user);
            ++self->calls;
            // Stays false after a single call on another thread, even if later calls come on the
            // right one.
            self->onGui = self->onGui && std::this_thread::get_id() == self->gui;
            return self->trueFrom != 0 && self->calls >= self->trueFrom ? TRUE : FALSE;
        }
    };
    static const char* const kButtons[] = {"~Retry", "~Cancel"};
    // The two buttons answer MBID_BUTTON1 and MBID_BUTTON1 + 1. The settled answer is MBID_BUTTON1
    // + 7, which no button can give, so it must come from the check.
    const struct {
        const char* what;
        ULONG answer;  // the hook's
        int trueFrom;
        ULONG expected;
    } cases[] = {
        {"left open, settles", PMTEST_LEAVE_OPEN, 3, MBID_BUTTON1 + 7},
        {"Cancel pressed", MBID_BUTTON1 + 1, 0, MBID_BUTTON1 + 1},
        {"Retry pressed", MBID_BUTTON1, 0, MBID_BUTTON1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BoxLog log;
        log.answer = c.answer;
        PmTestSetMessageBoxHook(AnswerBox, &log);
        Check check;
        check.trueFrom = c.trueFrom;
        EXPECT_EQ(WinMessageBoxButtonsUntil(0, "Insert a disc", "BurnDeck", MB_WARNING, kButtons, 2, &Check::Run,
                                            &check, 20, MBID_BUTTON1 + 7),
                  c.expected);
        EXPECT_EQ(log.shown, 1);
        EXPECT_EQ(log.text, "Insert a disc");
        // Only the box that settles has a fixed number of calls: exactly 3, so none follows the
        // TRUE. A pressed button leaves the number open.
        if (c.trueFrom != 0) {
            EXPECT_EQ(check.calls, c.trueFrom);
        }
        EXPECT_TRUE(check.onGui);
    }
    BoxLog log;
    PmTestSetMessageBoxHook(AnswerBox, &log);
    Check check;
    // A missing check and an interval of 0 are both refused with MBID_ERROR before a box opens;
    // the count of 0 below covers both calls.
    EXPECT_EQ(WinMessageBoxButtonsUntil(0, "x", "y", 0, kButtons, 2, nullptr, nullptr, 20, MBID_OK), MBID_ERROR);
    EXPECT_EQ(WinMessageBoxButtonsUntil(0, "x", "y", 0, kButtons, 2, &Check::Run, &check, 0, MBID_OK), MBID_ERROR);
    EXPECT_EQ(log.shown, 0);
}

TEST_F(PmTest, MessageBoxFromAThreadWithoutQueueFails)
{
    BoxLog log;
    PmTestSetMessageBoxHook(AnswerBox, &log);
    ULONG result = 0;
    std::thread worker([&] { result = WinMessageBox(HWND_DESKTOP, 0, "x", "y", 0, MB_OK); });
    // No pumping is needed here, because the call fails without the GUI thread. The join also
    // makes it sound to read the plain result variable afterwards.
    worker.join();
    EXPECT_EQ(result, MBID_ERROR);
    EXPECT_EQ(log.shown, 0);
}

// ---- resources and fonts ----

TEST_F(PmTest, StringsAreLoadedAndMissingOnesFail)
{
    char buffer[64];
    // The result is the length without the terminating zero; the text has 24 characters, with %s
    // left as it stands.
    EXPECT_EQ(WinLoadString(hab, 0, demo::STR_HELP_MISSING, sizeof buffer, buffer), 24);
    EXPECT_STREQ(buffer, "Help file %s not found !");
    // A size of 6 leaves room for five characters and the terminating zero.
    EXPECT_EQ(WinLoadString(hab, 0, demo::STR_GREETING, 6, buffer), 5);
    EXPECT_STREQ(buffer, "Hello");
    EXPECT_EQ(WinLoadString(hab, 0, 42, sizeof buffer, buffer), 0);
    // The buffer held "Hello" before, so an empty string shows that a failed load clears it. The
    // result 0 alone does not tell a missing string from an empty one.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(WinLoadString(hab, 0, demo::STR_EMPTY, sizeof buffer, buffer), 0);
    EXPECT_EQ(WinLoadString(hab, 7, demo::STR_GREETING, sizeof buffer, buffer), 0);  // another module
}

TEST_F(PmTest, RawResourcesByTypeAndId)
{
    void* data = nullptr;
    ASSERT_EQ(DosGetResource(0, RT_HELPSUBTABLE, 2, &data), NO_ERROR);
    const auto* words = static_cast<const USHORT*>(data);
    EXPECT_EQ(words[0], 2);
    EXPECT_EQ(words[1], demo::DLG_CHILD);
    EXPECT_EQ(words[2], 20010);
    ULONG size = 0;
    EXPECT_EQ(DosQueryResourceSize(0, RT_HELPSUBTABLE, 2, &size), NO_ERROR);
    // The size is in bytes: 12 bytes are six USHORT values.
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(DosFreeResource(data), NO_ERROR);
    EXPECT_NE(DosGetResource(0, RT_HELPSUBTABLE, 77, &data), NO_ERROR);
    // The pointer still held the freed resource's address, so null here means that the failed call
    // reset it.
    EXPECT_EQ(data, nullptr);
}

TEST_F(PmTest, FontQueriesAnswerForTheMapping)
{
    HPS hps = WinGetPS(HWND_DESKTOP);
    ASSERT_NE(hps, 0u);
    LONG count = 0;
    // fonts-dejavu-core is a dependency, so the mapping of WarpSans has something to offer.
    EXPECT_GT(GpiQueryFonts(hps, QF_PUBLIC, "WarpSans", &count, 0, nullptr), 0);
    // A count of 0 asks for no metrics, and the result is then the number of fonts that match.
    count = 0;
    EXPECT_EQ(GpiQueryFonts(hps, QF_PUBLIC, "No Such Face 123", &count, 0, nullptr), 0);
    // With room for one font the call fills one structure and returns how many more there are,
    // which may be 0.
    LONG wanted = 1;
    FONTMETRICS metrics;
    LONG left = GpiQueryFonts(hps, QF_PUBLIC, "WarpSans", &wanted, sizeof metrics, &metrics);
    EXPECT_EQ(wanted, 1);
    EXPECT_GE(left, 0);
    EXPECT_GT(metrics.lMaxAscender, 0);

    POINTL one[TXTBOX_COUNT], two[TXTBOX_COUNT];
    ASSERT_TRUE(GpiQueryTextBox(hps, 1, "W", TXTBOX_COUNT, one));
    ASSERT_TRUE(GpiQueryTextBox(hps, 2, "WW", TXTBOX_COUNT, two));
    EXPECT_EQ(two[TXTBOX_TOPRIGHT].x, 2 * one[TXTBOX_TOPRIGHT].x);
    EXPECT_EQ(one[TXTBOX_BOTTOMLEFT].x, 0);
    EXPECT_GT(one[TXTBOX_TOPRIGHT].y, 0);
    // The box is measured from the baseline at y = 0 and takes in the font's descent, so it
    // reaches below 0 even for a letter without a descender.
    EXPECT_LT(one[TXTBOX_BOTTOMLEFT].y, 0);
    // The concatenation point is where a following string would start.
    EXPECT_EQ(one[TXTBOX_CONCAT].x, one[TXTBOX_TOPRIGHT].x);
    EXPECT_TRUE(WinReleasePS(hps));
    EXPECT_FALSE(GpiQueryTextBox(hps, 1, "W", TXTBOX_COUNT, one));
}

TEST_F(PmTest, FontPresentationParameterMapsToAnInstalledFont)
{
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, demo::DLG_MAIN, nullptr);
    ASSERT_NE(dlg, 0u);
    HWND title = WinWindowFromID(dlg, FID_TITLEBAR);
    ASSERT_NE(title, 0u);
    const char bold[] = "9.WarpSans Bold";
    // The length passed includes the terminating zero, as sizeof on the array gives it.
    EXPECT_TRUE(WinSetPresParam(title, PP_FONTNAMESIZE, sizeof bold, bold));
    char value[64] = {};
    ULONG found = 0;
    // QPF_NOINHERIT limits the query to the title bar's own value; the status control is queried
    // below with flags 0, which lets it inherit.
    EXPECT_GT(WinQueryPresParam(title, PP_FONTNAMESIZE, 0, &found, sizeof value, value, QPF_NOINHERIT), 0u);
    EXPECT_STREQ(value, bold);
    EXPECT_EQ(found, PP_FONTNAMESIZE);
    // Controls inherit the dialog's font; the family is a real, installed one.
    HWND status = WinWindowFromID(dlg, demo::ID_STATUS);
    EXPECT_GT(WinQueryPresParam(status, PP_FONTNAMESIZE, 0, &found, sizeof value, value, 0), 0u);
    // Not the bold font: what was set on the title bar applies to it alone and does not spread to
    // its sibling.
    EXPECT_STREQ(value, "9.WarpSans");
    char family[64];
    ASSERT_GT(PmTestFontFamily(status, sizeof family, family), 0);
    EXPECT_STRNE(family, "WarpSans");
    EXPECT_FALSE(WinSetPresParam(status, PP_FONTNAMESIZE, 6, "Helv"));  // no size: refused
    LONG grey = CLR_PALEGRAY;
    EXPECT_TRUE(WinSetPresParam(status, PP_BACKGROUNDCOLORINDEX, sizeof grey, &grey));
    LONG back = 0;
    EXPECT_EQ(WinQueryPresParam(status, PP_BACKGROUNDCOLORINDEX, 0, &found, sizeof back, &back, 0), sizeof back);
    EXPECT_EQ(back, CLR_PALEGRAY);
    WinDestroyWindow(dlg);
}

}  // namespace
