// Controls: text limits, list and combination box messages, radio groups, buttons.
#include <cstring>

#include "pm_fixture.h"

namespace {

// Runs each test against the dialog of the base fixture, already shown and with an empty recorder,
// so that what g_rec holds afterwards stems from the test's own actions. The helpers address a
// control by its id within that dialog.
class PmControls : public PmAllControlsTest {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp only leaves that function. The macro makes this
        // one return as well, so nothing below runs on a half-made fixture.
        ASSERT_NO_FATAL_FAILURE(PmAllControlsTest::SetUp());
        WinShowWindow(dlg, TRUE);
        // Cleared after showing, since messages of loading and showing could upset tests that
        // expect an exact count, such as the single WM_CONTROL in ButtonsReportToTheirOwner.
        g_rec.Clear();
    }
    HWND Item(USHORT id) { return WinWindowFromID(dlg, id); }
    LONG Send(USHORT id, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr)
    {
        // The low word is sign-extended, so 0xFFFF comes back as -1, as the BM_QUERYCHECKINDEX
        // checks expect. Results wider than 16 bits, such as item handles, must go through
        // WinSendMsg directly.
        return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(Item(id), msg, mp1, mp2)));
    }
    std::string Text(USHORT id)
    {
        char buffer[256];
        WinQueryWindowText(Item(id), sizeof buffer, buffer);
        return buffer;
    }
};

struct LimitCase {
    USHORT id;
    const char* className;
    ULONG limitMsg;
};

TEST_F(PmControls, TextLimitsRefuseExcessTyping)
{
    const LimitCase cases[] = {
        {demo::ID_ENTRY, WC_ENTRYFIELD, EM_SETTEXTLIMIT},
        {demo::ID_MLE, WC_MLE, MLM_SETTEXTLIMIT},
        {demo::ID_COMBO_ENTRY, WC_COMBOBOX, EM_SETTEXTLIMIT},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.className);
        char cls[64];
        // The limit message only fits its class, so the id is first checked to be a control of the
        // class the case names. A result of 0 would mean that no name was read.
        ASSERT_GT(WinQueryClassName(Item(c.id), sizeof cls, cls), 0);
        EXPECT_STREQ(cls, c.className);
        WinSendMsg(Item(c.id), c.limitMsg, MPFROMSHORT(5), nullptr);
        ASSERT_TRUE(PmTestType(Item(c.id), "abcdefgh"));
        EXPECT_EQ(Text(c.id), "abcde");
        EXPECT_EQ(WinQueryWindowTextLength(Item(c.id)), 5);
        // The limit counts bytes of UTF-8, as the buffers the text is read into: two letters
        // of two bytes fit into five, a third does not.
        WinSetWindowText(Item(c.id), "");
        ASSERT_TRUE(PmTestType(Item(c.id), "\xC3\xA9\xC3\xA9\xC3\xA9"));
        // The third letter would need bytes five and six. It is refused whole, which leaves 4
        // bytes; stopping at exactly five would keep half a letter and make the text invalid
        // UTF-8.
        EXPECT_EQ(Text(c.id), "\xC3\xA9\xC3\xA9");
        EXPECT_EQ(WinQueryWindowTextLength(Item(c.id)), 4);
    }
}

// No limit is set here, so typing 40 letters shows the default. The 50 letters set afterwards
// exceed it and still arrive whole, because the limit holds for typing and not for
// WinSetWindowText.
TEST_F(PmControls, EntryFieldDefaultLimitIs32AndProgramTextIsNeverCut)
{
    std::string typed(40, 'x');
    PmTestType(Item(demo::ID_ENTRY), typed.c_str());
    EXPECT_EQ(Text(demo::ID_ENTRY).size(), 32u);
    std::string longText(50, 'y');
    WinSetWindowText(Item(demo::ID_ENTRY), longText.c_str());
    EXPECT_EQ(Text(demo::ID_ENTRY), longText);
}

// One step of the list box script: message, parameters, expected (sign-extended SHORT) result.
struct ListStep {
    const char* what;
    ULONG msg;
    MPARAM mp1;
    // Null leaves mp2 null. The select steps pass a text only to make mp2 non-null, since
    // LM_SELECTITEM reads it as its flag for select or deselect.
    const char* text;  // mp2 as text, when set
    LONG expected;
};

// Plays the script on a window that answers list messages. The list must be empty at the start,
// because the expected indexes and counts build on one another; the script leaves it empty again.
void RunListScript(HWND list)
{
    // The four inserts give Beta; then alpha, Beta; then alpha, Beta, Gamma; then alpha, Between,
    // Beta, Gamma. The sorted insert returns 0 only if case is ignored, as a lower-case a follows
    // B by byte value. The prefix search for Be from item 1 finds Beta at 2, although item 1
    // matches too, and the search from the last item, 3, goes on at 0. Deleting alpha leaves
    // three.
    const ListStep steps[] = {
        {"insert at end", LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), "Beta", 0},
        {"insert sorted", LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_SORTASCENDING)), "alpha", 0},
        {"insert at end", LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), "Gamma", 2},
        {"insert at index", LM_INSERTITEM, MPFROMSHORT(1), "Between", 1},
        {"insert past the end", LM_INSERTITEM, MPFROMSHORT(9), "Nowhere", LIT_ERROR},
        {"count", LM_QUERYITEMCOUNT, nullptr, nullptr, 4},
        {"no selection yet", LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr, LIT_NONE},
        {"length", LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(2), nullptr, 4},
        {"length of a missing item", LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(7), nullptr, LIT_ERROR},
        {"exact search ignores case", LM_SEARCHSTRING, MPFROM2SHORT(0, static_cast<USHORT>(LIT_FIRST)), "gamma", 3},
        {"exact search wants the whole text", LM_SEARCHSTRING, MPFROM2SHORT(0, static_cast<USHORT>(LIT_FIRST)), "Gam",
         LIT_NONE},
        {"prefix search", LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, static_cast<USHORT>(LIT_FIRST)), "GAM", 3},
        {"prefix search starts after the start item", LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, 1), "Be", 2},
        {"search wraps around", LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, 3), "al", 0},
        {"search from a missing item", LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, 9), "al", LIT_ERROR},
        {"select", LM_SELECTITEM, MPFROMSHORT(3), "", TRUE},
        {"selection", LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr, 3},
        {"select a missing item", LM_SELECTITEM, MPFROMSHORT(8), "", FALSE},
        {"delete returns what is left", LM_DELETEITEM, MPFROMSHORT(0), nullptr, 3},
        {"delete a missing item", LM_DELETEITEM, MPFROMSHORT(5), nullptr, LIT_ERROR},
        {"delete all", LM_DELETEALL, nullptr, nullptr, TRUE},
        {"empty", LM_QUERYITEMCOUNT, nullptr, nullptr, 0},
    };
    for (const ListStep& s : steps) {
        SCOPED_TRACE(s.what);
        MRESULT r = WinSendMsg(list, s.msg, s.mp1, const_cast<char*>(s.text));
        EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(r)), s.expected);
    }
}

TEST_F(PmControls, ListMessagesGiveTheirExactResults)
{
    // The list box and the two combination boxes must answer alike, so one script serves all
    // three.
    for (USHORT id : {demo::ID_LIST, demo::ID_COMBO_LIST, demo::ID_COMBO_ENTRY}) {
        SCOPED_TRACE(id);
        RunListScript(Item(id));
    }
}

TEST_F(PmControls, ItemTextAndHandles)
{
    HWND list = Item(demo::ID_LIST);
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), const_cast<char*>("Recorder 0,1,0"));
    char buffer[8];
    // The filling makes sure that a terminator found afterwards was written by the query and was
    // not there by chance.
    std::memset(buffer, 'z', sizeof buffer);
    // The text is cut to the buffer and terminated; the result is what was copied.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof buffer), buffer)), 7);
    EXPECT_STREQ(buffer, "Recorde");
    // Item 3 does not exist. The result is 0 and the buffer is emptied, so a caller does not go on
    // with the previous text.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(3, sizeof buffer), buffer)), 0);
    EXPECT_STREQ(buffer, "");
    // A handle keeps a whole pointer.
    static const char entry[] = "0,1,0 device";
    EXPECT_TRUE(WinSendMsg(list, LM_SETITEMHANDLE, MPFROMSHORT(0), MPFROMP(entry)));
    EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(0), nullptr), static_cast<const void*>(entry));
    EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(1), nullptr), nullptr);
    EXPECT_FALSE(WinSendMsg(list, LM_SETITEMHANDLE, MPFROMSHORT(1), MPFROMP(entry)));
}

TEST_F(PmControls, ChoosingItemsWithTheMouseNotifiesTheOwner)
{
    for (const char* t : {"one", "two", "three"}) {
        WinSendMsg(Item(demo::ID_LIST), LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), const_cast<char*>(t));
        WinSendMsg(Item(demo::ID_COMBO_LIST), LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                   const_cast<char*>(t));
    }
    EXPECT_EQ(Send(demo::ID_COMBO_LIST, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST))), LIT_NONE);
    EXPECT_TRUE(g_rec.Of(WM_CONTROL).empty());  // filling a list selects nothing and reports nothing
    g_rec.Clear();
    ASSERT_TRUE(PmTestChooseItem(Item(demo::ID_LIST), 1));
    EXPECT_EQ(Send(demo::ID_LIST, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST))), 1);
    ASSERT_TRUE(PmTestChooseItem(Item(demo::ID_COMBO_LIST), 2));
    EXPECT_EQ(Send(demo::ID_COMBO_LIST, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST))), 2);
    EXPECT_EQ(Text(demo::ID_COMBO_LIST), "three");
    // The low word of mp1 is the control id and the high word the notification code. Other
    // notifications may come in between, so the loop notes whether the wanted one was seen and
    // does not count.
    bool listSelect = false, comboSelect = false;
    for (const Seen& s : g_rec.Of(WM_CONTROL)) {
        listSelect |= SHORT1FROMMP(s.mp1) == demo::ID_LIST && SHORT2FROMMP(s.mp1) == LN_SELECT;
        comboSelect |= SHORT1FROMMP(s.mp1) == demo::ID_COMBO_LIST && SHORT2FROMMP(s.mp1) == CBN_LBSELECT;
    }
    EXPECT_TRUE(listSelect);
    EXPECT_TRUE(comboSelect);
    // Setting the text of a drop-down list picks the item with that text.
    WinSetWindowText(Item(demo::ID_COMBO_LIST), "TWO");
    // The match ignores case: TWO finds the item two at index 1 and moves the selection there from
    // 2.
    EXPECT_EQ(Send(demo::ID_COMBO_LIST, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST))), 1);
}

TEST_F(PmControls, KeySentToAControlActsOnIt)
{
    HWND list = Item(demo::ID_LIST);
    for (int i = 0; i < 40; ++i)
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), const_cast<char*>("line"));
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
    // mp1 carries the key flags, the repeat count and the scan code; mp2 has the character in its
    // low word and the virtual key in the high one. From item 0, End must reach 39, the last of
    // 40.
    EXPECT_TRUE(WinSendMsg(list, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_END)));
    EXPECT_EQ(Send(demo::ID_LIST, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST))), 39);
    // One message with a repeat count of 3 stands for three key presses, so three letters arrive.
    WinSendMsg(Item(demo::ID_ENTRY), WM_CHAR, MPFROMSH2CH(KC_CHAR, 3, 0), MPFROM2SHORT('z', 0));
    EXPECT_EQ(Text(demo::ID_ENTRY), "zzz");
}

TEST_F(PmControls, RadioGroupsEndAtTheNextGroupControl)
{
    // The walk from the first button visits its group and stops at the next WS_GROUP control.
    std::vector<USHORT> walked;
    for (HWND h = Item(demo::ID_RADIO_A1); h; h = WinQueryWindow(h, QW_NEXT)) {
        // The first button is exempt: it may carry WS_GROUP itself, being the start of its group,
        // and the walk would then end before it took in anything.
        if (h != Item(demo::ID_RADIO_A1) && (WinQueryWindowULong(h, QWL_STYLE) & WS_GROUP))
            break;
        walked.push_back(WinQueryWindowUShort(h, QWS_ID));
    }
    EXPECT_EQ(walked, (std::vector<USHORT>{demo::ID_RADIO_A1, demo::ID_RADIO_A2, demo::ID_RADIO_A3}));

    // The index is counted from 0 within the group, and a button answers for its whole group. It
    // is -1 while none is checked and 1 once A2 is, whether asked through A1 or A3.
    EXPECT_EQ(Send(demo::ID_RADIO_A1, BM_QUERYCHECKINDEX), -1);
    ASSERT_TRUE(PmTestClick(Item(demo::ID_RADIO_A2)));
    EXPECT_EQ(Send(demo::ID_RADIO_A1, BM_QUERYCHECKINDEX), 1);
    EXPECT_EQ(Send(demo::ID_RADIO_A3, BM_QUERYCHECKINDEX), 1);
    // The second group is separate: choosing in it leaves the first group alone.
    ASSERT_TRUE(PmTestClick(Item(demo::ID_RADIO_B2)));
    EXPECT_EQ(Send(demo::ID_RADIO_B1, BM_QUERYCHECKINDEX), 1);
    EXPECT_EQ(Send(demo::ID_RADIO_A2, BM_QUERYCHECK), 1);
    // Checking by message keeps one button per group checked.
    EXPECT_EQ(Send(demo::ID_RADIO_A3, BM_SETCHECK, MPFROMSHORT(1)), 0);
    // BM_SETCHECK returns the state before the call, hence 0 above for A3, which was unchecked,
    // and 1 below, when it is unchecked again.
    EXPECT_EQ(Send(demo::ID_RADIO_A2, BM_QUERYCHECK), 0);
    EXPECT_EQ(Send(demo::ID_RADIO_A1, BM_QUERYCHECKINDEX), 2);
    EXPECT_EQ(Send(demo::ID_RADIO_A3, BM_SETCHECK, MPFROMSHORT(0)), 1);
    EXPECT_EQ(Send(demo::ID_RADIO_A1, BM_QUERYCHECKINDEX), -1);
    // User clicks notify the owner.
    bool clicked = false;
    for (const Seen& s : g_rec.Of(WM_CONTROL))
        clicked |= SHORT1FROMMP(s.mp1) == demo::ID_RADIO_A2 && SHORT2FROMMP(s.mp1) == BN_CLICKED;
    EXPECT_TRUE(clicked);
}

TEST_F(PmControls, ButtonsReportToTheirOwner)
{
    ASSERT_TRUE(PmTestClick(Item(demo::ID_CHECK)));
    EXPECT_EQ(Send(demo::ID_CHECK, BM_QUERYCHECK), 1);
    ASSERT_TRUE(PmTestClick(Item(demo::ID_HELP)));
    std::vector<Seen> help = g_rec.Of(WM_HELP);
    ASSERT_EQ(help.size(), 1u);  // a help button asks for help and does not dismiss
    EXPECT_EQ(SHORT1FROMMP(help[0].mp1), demo::ID_HELP);
    EXPECT_EQ(SHORT1FROMMP(help[0].mp2), CMDSRC_PUSHBUTTON);
    EXPECT_TRUE(g_rec.Of(WM_COMMAND).empty());
    EXPECT_TRUE(WinIsWindowVisible(dlg));
    std::vector<Seen> controls = g_rec.Of(WM_CONTROL);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(controls[0].mp1), demo::ID_CHECK);
    EXPECT_EQ(SHORT2FROMMP(controls[0].mp1), BN_CLICKED);
}

// A module of this test only: buttons whose state only their owner changes.
const DlgItem kManualItems[] = {
    DlgControl(WC_BUTTON, 1, "Manual check", 4, 30, 60, 10, WS_VISIBLE | BS_CHECKBOX),
    DlgControl(WC_BUTTON, 2, "Manual radio", 4, 16, 60, 10, WS_VISIBLE | WS_GROUP | BS_RADIOBUTTON),
};
const DlgTemplate kManual = DlgFrame(1, "Manual", 10, 10, 80, 50, 0, FCF_TITLEBAR, "9.WarpSans", kManualItems);
const ResourceEntry kManualModule[] = {{RT_DIALOG, 1, &kManual, sizeof kManual}};
constexpr HMODULE ManualModule = 80;  // 78 and 79 belong to the dialog tests

TEST_F(PmControls, ButtonsThatAreNotAutomaticOnlyReport)
{
    // The initialiser of the static runs once per process, so repeating the test does not register
    // the module a second time.
    static bool registered = PmRegisterResources(ManualModule, kManualModule, 1) != FALSE;
    ASSERT_TRUE(registered);
    HWND manual = WinLoadDlg(HWND_DESKTOP, 0, RecordingDlgProc, ManualModule, 1, nullptr);
    ASSERT_NE(manual, 0u);
    WinShowWindow(manual, TRUE);
    for (USHORT id : {USHORT{1}, USHORT{2}}) {
        SCOPED_TRACE(id);
        HWND button = WinWindowFromID(manual, id);
        // Each round expects exactly one notification, so what loading, showing and the previous
        // button caused is dropped first.
        g_rec.Clear();
        ASSERT_TRUE(PmTestClick(button));
        // After the click the state is still 0. An automatic button would have checked itself;
        // this one only sends BN_CLICKED and leaves the change to its owner, whose BM_SETCHECK the
        // test sends below.
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(button, BM_QUERYCHECK, nullptr, nullptr)), 0);
        std::vector<Seen> controls = g_rec.Of(WM_CONTROL);
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_EQ(SHORT2FROMMP(controls[0].mp1), BN_CLICKED);
        WinSendMsg(button, BM_SETCHECK, MPFROMSHORT(1), nullptr);
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(button, BM_QUERYCHECK, nullptr, nullptr)), 1);
    }
    WinDestroyWindow(manual);
}

TEST_F(PmControls, StylesAndTextOfStatics)
{
    HWND hidden = Item(demo::ID_TEXT_HIDDEN);
    // Three views must agree on the hidden text: the style bit, the window query and the widget.
    // The centred text is the counter-check that a visible control is not reported as hidden.
    EXPECT_FALSE(WinQueryWindowULong(hidden, QWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(WinIsWindowVisible(hidden));
    EXPECT_FALSE(PmTestWidgetVisible(hidden));
    EXPECT_TRUE(PmTestWidgetVisible(Item(demo::ID_TEXT_CENTER)));
    EXPECT_EQ(Text(demo::ID_TEXT_HIDDEN), "Hidden");
    EXPECT_TRUE(WinIsWindowVisible(Item(demo::ID_TEXT_CENTER)));
    EXPECT_EQ(Text(demo::ID_ENTRY_RO), "0/0");
    WinEnableWindow(Item(demo::ID_ENTRY), FALSE);
    EXPECT_FALSE(WinIsWindowEnabled(Item(demo::ID_ENTRY)));
    EXPECT_TRUE(WinQueryWindowULong(Item(demo::ID_ENTRY), QWL_STYLE) & WS_DISABLED);
    // The read-only field keeps what the user types out.
    PmTestType(Item(demo::ID_ENTRY_RO), "typed");
    EXPECT_EQ(Text(demo::ID_ENTRY_RO), "0/0");
}

}  // namespace

namespace {

// Records the text a message box shows.
ULONG RecordShownText(const PmMessageBoxInfo& info, void* user)
{
    *static_cast<std::string*>(user) = info.shown ? info.shown : "";
    return MBID_OK;
}

TEST_F(PmControls, TextsWithMarkupCharactersAreShownAsTheyAreWritten)
{
    // Tags around a name, an entity and a whole text in tags: if they were read as markup, the
    // tags would vanish or the entity would turn into a less-than sign.
    const char* texts[] = {"/media/u/<i>Summer</i>/VIDEO_TS", "Title a&lt;b.mpg: 3 files", "<b>bold</b>"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        HWND label = Item(demo::ID_TEXT_CENTER);
        WinSetWindowText(label, text);
        char shown[128] = {};
        ASSERT_TRUE(PmTestShownText(label, sizeof shown, shown));
        EXPECT_STREQ(shown, text);

        std::string boxShown;
        PmTestSetMessageBoxHook(RecordShownText, &boxShown);
        WinMessageBox(HWND_DESKTOP, dlg, text, "Caption", 0, MB_OK | MB_ERROR);
        // The hook holds the address of boxShown, which ends with this round, so it has to be
        // taken out before a later message box writes through it.
        PmTestSetMessageBoxHook(nullptr, nullptr);
        EXPECT_EQ(boxShown, text);
    }
}

TEST_F(PmControls, DeletingTheSelectedItemLeavesNoSelection)
{
    HWND list = Item(demo::ID_LIST);
    for (const char* item : {"first", "second", "third"})
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), const_cast<char*>(item));
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
    ASSERT_EQ(Send(demo::ID_LIST, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST))), 1);
    WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(1), nullptr);
    EXPECT_EQ(Send(demo::ID_LIST, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST))), LIT_NONE);
    // Deleting another item keeps the selection where it is.
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
    // Item 1 is now third. With item 0 gone it moves to index 0 and stays selected: the selection
    // belongs to the item and not to the index.
    WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(0), nullptr);
    EXPECT_EQ(Send(demo::ID_LIST, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST))), 0);
}

}  // namespace
