// Control wrappers on the controls of a real template dialog.
#include <cstring>
#include <string>

#include "winlib/application.h"
#include "winlib/controls.h"
#include "winlib_fixture.h"

namespace {

// A dialog that embeds its wrappers, as every dialog of the program does.
class ControlsDialog : public CDialog {
public:
    // The wrappers are built from the dialog object and a control id while no window exists, so
    // the control window has to be looked up later. The CDialog base is complete by then, because
    // bases are built before members.
    ControlsDialog()
        : CDialog(wltest::DLG_CONTROLS, nullptr, 0), Entry(this, wltest::ID_ENTRY), Mle(this, wltest::ID_MLE),
          List(this, wltest::ID_LIST), Combo(this, wltest::ID_COMBO), Check(this, wltest::ID_CHECK),
          GroupA(this, wltest::ID_RADIO_A1), GroupB(this, wltest::ID_RADIO_B1)
    {}
    CEntryField Entry;
    CEntryField Mle;
    CListBox List;
    CComboBox Combo;
    CCheckBox Check;
    CRadioButton GroupA;
    CRadioButton GroupB;
};

class WinlibControls : public WinlibTest {
protected:
    void SetUp() override
    {
        WinlibTest::SetUp();
        dialog = new ControlsDialog;
        dlg = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, dialog);
        // A fatal failure here skips the test body, but TearDown still runs, then with dlg equal
        // to 0.
        ASSERT_NE(dlg, 0u);
        // Without SWP_MOVE and SWP_SIZE the four zeros are ignored: the dialog keeps its place and
        // size and is just shown and activated.
        WinSetWindowPos(dlg, 0, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
    }
    void TearDown() override
    {
        // Destroying the window also deletes the dialog object and the wrappers inside it, so
        // there is no delete here and `dialog` must not be used afterwards.
        WinDestroyWindow(dlg);
        WinlibTest::TearDown();
    }
    std::string TextOf(CControl& control)
    {
        // Starting from zeros makes a GetText that writes nothing come back as an empty string.
        char text[512] = {};
        control.GetText(text, sizeof text);
        return text;
    }

    // Built with the fixture, so it exists before SetUp runs and outlives TearDown.
    CApplication app{"WINLIBTEST"};
    ControlsDialog* dialog = nullptr;
    HWND dlg = 0;
};

// Uses plain TEST because it has to look at a wrapper between building the dialog object and
// creating the window, and the fixture has done both before a test body starts. It therefore sets
// up queue and resources itself.
TEST(WinlibWrappers, WrapperBuiltBeforeItsWindowFindsItOnceTheDialogExists)
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, 0u);
    wltest::RegisterResources();
    CApplication app("WINLIBTEST");
    auto* dialog = new ControlsDialog;
    EXPECT_EQ(dialog->Entry.Handle(), 0u);  // no window yet, and no harm in asking
    HWND dlg = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, dialog);
    ASSERT_NE(dlg, 0u);
    // The same wrapper answered 0 a moment ago, so this fails if that first answer were kept
    // instead of looked up again.
    EXPECT_EQ(dialog->Entry.Handle(), WinWindowFromID(dlg, wltest::ID_ENTRY));
    EXPECT_NE(dialog->Entry.Handle(), 0u);
    EXPECT_EQ(dialog->Entry.Id(), wltest::ID_ENTRY);

    // An attached wrapper learns its id from the control.
    CCheckBox attached(WinWindowFromID(dlg, wltest::ID_CHECK));
    EXPECT_EQ(attached.Id(), wltest::ID_CHECK);
    // Goes down in reverse order of creation: the window needs the queue, and the queue needs the
    // anchor block.
    WinDestroyWindow(dlg);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

TEST_F(WinlibControls, ListBoxResultsAndTexts)
{
    CListBox& list = dialog->List;
    EXPECT_EQ(list.Insert("beta", LIT_END), 0);
    EXPECT_EQ(list.Insert("delta", LIT_END), 1);
    // Sorting puts "alpha" before "beta" and moves the others up by one. The rest of the test
    // relies on the order alpha 0, beta 1, delta 2.
    EXPECT_EQ(list.Insert("alpha", LIT_SORTASCENDING), 0);

    // Nothing selected: -1 and a buffer of zeros only.
    char buffer[16];
    // Filled with a non-zero letter, so that each zero found below must have been written by
    // GetSelectedText.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(list.Selection(), LIT_NONE);
    EXPECT_EQ(list.GetSelectedText(buffer, sizeof buffer), -1);
    for (char c : buffer)
        ASSERT_EQ(c, '\0');

    list.Select(2);
    EXPECT_EQ(list.Selection(), 2);
    EXPECT_EQ(list.GetSelectedText(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "delta");

    // Every position counts as selected, the first and the last included.
    const struct {
        LONG index;
        const char* text;
    } picks[] = {{0, "alpha"}, {1, "beta"}, {2, "delta"}};
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.text);
        list.Select(pick.index);
        EXPECT_EQ(list.Selection(), pick.index);
        EXPECT_EQ(list.GetSelectedText(buffer, sizeof buffer), static_cast<LONG>(std::strlen(pick.text)));
        EXPECT_STREQ(buffer, pick.text);
    }

    // A short buffer gets what fits, terminated.
    char small[4];
    // Four bytes hold three characters and the terminator. The result counts what was copied, 3,
    // and not the full length of "delta", 5.
    EXPECT_EQ(list.QueryItemText(2, small, sizeof small), 3);
    EXPECT_STREQ(small, "del");
    // The last item is 2. Index 7 may be answered with 0 or a negative number; both count as no
    // text.
    EXPECT_LT(list.QueryItemText(7, buffer, sizeof buffer), 1);

    struct Search {
        const char* text;
        BOOL exact;
        LONG found;
    };
    // "del" begins "delta", so the loose search finds item 2, while the exact one wants the whole
    // text and gives -1.
    const Search searches[] = {{"del", FALSE, 2}, {"del", TRUE, -1}, {"beta", TRUE, 1}, {"zeta", FALSE, -1}};
    for (const Search& s : searches) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(list.Search(s.text, LIT_FIRST, s.exact), s.found);
    }

    // Item handles keep all 32 bits.
    list.SetItemHandle(1, 0x89ABCDEFu);
    EXPECT_EQ(list.GetItemHandle(1), 0x89ABCDEFu);

    list.DeleteAll();
    EXPECT_EQ(list.Search("beta", LIT_FIRST, TRUE), -1);
}

TEST_F(WinlibControls, TextLimitKeepsTypingInsideTheCallersBuffer)
{
    // Size includes the terminator: a 6-byte buffer takes 5 characters.
    dialog->Entry.SetTextLimit("ab", 6);
    EXPECT_EQ(TextOf(dialog->Entry), "ab");
    // An empty selection at offset 2 puts the cursor behind "ab", so the typed letters are
    // appended. Of the six, c, d and e still fit into the limit of 5.
    WinSendMsg(dialog->Entry.Handle(), EM_SETSEL, MPFROM2SHORT(2, 2), nullptr);
    PmTestType(dialog->Entry.Handle(), "cdefgh");
    EXPECT_EQ(TextOf(dialog->Entry), "abcde");

    dialog->Combo.SetTextLimit("", 4);
    PmTestType(dialog->Combo.Handle(), "wxyz!");
    EXPECT_EQ(TextOf(dialog->Combo), "wxy");

    // A multi-line field gets its own limit message.
    dialog->Mle.SetTextLimit(nullptr, 256);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(dialog->Mle.Handle(), MLM_QUERYTEXTLIMIT, nullptr, nullptr)), 255);

    // A buffer beyond what a single-line limit can count gets the largest limit, not a wrapped one.
    dialog->Entry.SetTextLimit("", 65537);
    PmTestType(dialog->Entry.Handle(), "abc");
    EXPECT_EQ(TextOf(dialog->Entry), "abc");
    dialog->Combo.SetTextLimit("", 65537);
    PmTestType(dialog->Combo.Handle(), "abc");
    EXPECT_EQ(TextOf(dialog->Combo), "abc");

    // Size 0 only sets the text.
    dialog->Entry.SetTextLimit("unlimited text", 0);
    EXPECT_EQ(TextOf(dialog->Entry), "unlimited text");
}

TEST_F(WinlibControls, CheckIndexWalksOneGroupAndStopsAtTheNext)
{
    // Group B starts with its first button checked, so a walk that strays out of group A would
    // show as a change here.
    dialog->GroupB.CheckIndex(0);
    struct Case {
        LONG index;
        USHORT checkedId;  // 0: nothing checked by the call
        SHORT groupIndexAfter;
    };
    // The rows build on each other. Row {0} puts the check back on A1, and the three failing rows
    // after it expect that state untouched, hence group index 0 in each.
    const Case cases[] = {
        {1, wltest::ID_RADIO_A2, 1},
        {2, wltest::ID_RADIO_A3, 2},
        {0, wltest::ID_RADIO_A1, 0},
        {3, 0, 0},  // past the last button of group A; B1 follows but starts a new group
        {40, 0, 0},
        {-1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        HWND checked = dialog->GroupA.CheckIndex(c.index);
        if (c.checkedId)
            EXPECT_EQ(checked, WinWindowFromID(dlg, c.checkedId));
        else
            EXPECT_EQ(checked, 0u);
        EXPECT_EQ(dialog->GroupA.QueryCheckIndex(), c.groupIndexAfter);
        EXPECT_EQ(dialog->GroupB.QueryCheckIndex(), 0);
        CCheckBox b2(WinWindowFromID(dlg, wltest::ID_RADIO_B2));
        EXPECT_EQ(b2.QueryCheck(), 0);
    }
}

TEST_F(WinlibControls, CheckBoxStateRoundTrip)
{
    // Going to 1 and back to 0 catches a SetCheck that ignores its argument, whatever the state at
    // the start.
    dialog->Check.SetCheck(1);
    EXPECT_EQ(dialog->Check.QueryCheck(), 1);
    dialog->Check.SetCheck(0);
    EXPECT_EQ(dialog->Check.QueryCheck(), 0);
}

TEST_F(WinlibControls, ControlOperationsActOnTheControlWindow)
{
    CControl& entry = dialog->Entry;
    EXPECT_TRUE(entry.SetPos(10, 12, 50, 20, TRUE));
    RECTL rect{};
    EXPECT_TRUE(entry.GetRect(rect));
    // The arguments are x, y, width and height, but the rectangle holds edges in the dialog's
    // coordinates: right is 10 + 50 = 60 and top is 12 + 20 = 32, with y counted from the bottom.
    EXPECT_EQ(rect.xLeft, 10);
    EXPECT_EQ(rect.yBottom, 12);
    EXPECT_EQ(rect.xRight, 60);
    EXPECT_EQ(rect.yTop, 32);
    entry.Enable(FALSE);
    EXPECT_FALSE(entry.IsEnabled());
    entry.Enable(TRUE);
    EXPECT_TRUE(entry.IsEnabled());
    entry.SetText("hello");
    EXPECT_EQ(entry.GetTextLength(), 5);
    entry.Show(FALSE);
    EXPECT_FALSE(WinIsWindowVisible(entry.Handle()));
    entry.Show(TRUE);
    // This also needs the dialog itself to be visible, which SetUp took care of, since
    // WinIsWindowVisible looks at the parents too.
    EXPECT_TRUE(WinIsWindowVisible(entry.Handle()));
}

TEST_F(WinlibControls, WrapperOfAMissingControlFailsQuietly)
{
    // Here the dialog window does exist, but it has no control with this id, so the lookup itself
    // fails.
    CEntryField missing(dialog, 4321);
    EXPECT_EQ(missing.Handle(), 0u);
    EXPECT_FALSE(missing.SetText("x"));
    char text[8];
    std::memset(text, 'x', sizeof text);
    CListBox missingList(dialog, 4322);
    EXPECT_LE(missingList.GetSelectedText(text, sizeof text), 0);
    for (char c : text)
        ASSERT_EQ(c, '\0');
    CProgressSlider missingSlider(dialog, 4323);
    EXPECT_FALSE(missingSlider.SetTicks(100));
}

TEST_F(WinlibControls, MenuItemsAreDisabledAndEnabledInsideSubmenus)
{
    // The dialog owns the loaded menu, so the menu goes down with it in TearDown.
    HWND menu = WinLoadMenu(dlg, 0, wltest::MENU_TEST);
    ASSERT_NE(menu, 0u);
    CMenu wrapper(menu);
    // TRUE beside the id makes the menu search its submenus as well; without it an item further
    // down would not be found.
    auto disabled = [&](USHORT id) {
        return (SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_DISABLED))) &
                MIA_DISABLED) != 0;
    };
    wrapper.SetItemEnabled(wltest::CMD_START, FALSE);
    EXPECT_TRUE(disabled(wltest::CMD_START));
    EXPECT_FALSE(disabled(wltest::CMD_EXIT));
    wrapper.SetItemEnabled(wltest::CMD_START, TRUE);
    EXPECT_FALSE(disabled(wltest::CMD_START));
}

TEST(WinlibProgressScale, SpacingIsWholePixelsAndTheScaleIsCentred)
{
    struct Case {
        LONG width, n;
        LONG spacing, margin;
    };
    // Spacing is width / n rounded down, and the margin is half of what remains. 350 over 100
    // steps gives 3 and leaves 50, so 25 on each side; 99 over 100 gives 0 and leaves 99, so 49.
    const Case cases[] = {
        {350, 100, 3, 25}, {300, 100, 3, 0}, {301, 100, 3, 0},  // the odd pixel stays on the right
        {99, 100, 0, 49},                                       // narrower than the steps: the arm cannot move
        {10, 1, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // No row expects -1, so a field that is not written shows up.
        ProgressScale scale{-1, -1};
        ASSERT_TRUE(ComputeProgressScale(c.width, c.n, &scale));
        EXPECT_EQ(scale.spacing, c.spacing);
        EXPECT_EQ(scale.margin, c.margin);
    }
    ProgressScale scale{};
    // A step count of zero or less has no spacing and must be refused before the division.
    EXPECT_FALSE(ComputeProgressScale(350, 0, &scale));
    EXPECT_FALSE(ComputeProgressScale(350, -5, &scale));
}

TEST(WinlibProgressScale, SliderLeavesEveryPartButStripAndShaftToTheControl)
{
    // Built without dialog or window, which is enough because DrawItem gets what it needs through
    // the item.
    CProgressSlider slider(nullptr, 0);
    OWNERITEM item{};
    item.rclItem = RECTL{0, 0, 100, 10};
    // Parts 1 and 2 are left out, being the ones the slider draws itself. FALSE tells the control
    // to paint the part on its own.
    for (LONG part : {0, 3, 4, 5}) {
        SCOPED_TRACE(part);
        item.idItem = part;
        EXPECT_FALSE(slider.DrawItem(&item));
    }
    EXPECT_FALSE(slider.DrawItem(nullptr));
}

}  // namespace
