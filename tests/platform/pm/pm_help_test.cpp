// Help manager: libraries, the help table, panels shown in the help window, WM_HELP in default
// processing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "pm/pmtestsys.h"
#include "pm_fixture.h"
#include "testsupport/temp_dir.h"

namespace {

// Exercises the help manager from a library file on disk to the panel on screen. Create turns a
// library and a help table into an instance, a case then sends it HM_ messages or asks for help
// from inside a dialog, and Shown reads back the id, title and text displayed. An instance stored
// in the fixture and windows opened through Load are destroyed at teardown, the instance first.
// The translator and the modal dialog procedure take no user pointer, so they share globals with
// their cases, which have to set them beforehand.
class PmHelp : public PmTest {
protected:
    void TearDown() override
    {
        if (instance)
            WinDestroyHelpInstance(instance);
        // Runs from the newest window to the oldest, since Load inserts at the front.
        for (HWND w : windows)
            WinDestroyWindow(w);
        PmTest::TearDown();
    }
    // Returns 0 on failure, with the reason in code if the caller asks for it. The handle is not
    // stored, so a caller has to assign it to instance or destroy it itself.
    HWND Create(const char* library, ULONG* code = nullptr, USHORT table = demo::HELP_MAIN)
    {
        HELPINIT init{};
        init.cb = sizeof init;
        // A high word of 0xFFFF marks the low word as the resource id of the help table rather
        // than part of an address.
        init.phtHelpTable = MAKELONG(table, 0xFFFF);
        init.pszHelpWindowTitle = "Help for PMDEMO";
        init.pszHelpLibraryName = library;
        HWND h = WinCreateHelpInstance(hab, &init);
        if (code)
            *code = init.ulReturnCode;
        return h;
    }
    std::string Write(const char* name, const char* content)
    {
        const std::string path = scratch / name;
        EXPECT_TRUE(testsupport::WriteFile(path, content));
        return path;
    }
    HWND Load(HWND parent, HWND owner, USHORT id)
    {
        HWND w = WinLoadDlg(parent, owner, nullptr, 0, id, nullptr);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_NE(w, 0u);
        windows.insert(windows.begin(), w);  // children first when destroyed
        WinShowWindow(w, TRUE);
        return w;
    }
    // Returns the id of the panel on screen, or 0 if there is none; in that case title and text
    // keep whatever they held before.
    ULONG Shown(std::string* title = nullptr, std::string* text = nullptr)
    {
        ULONG id = 0;
        char t[128], b[1024];
        if (!PmTestHelpShown(instance, &id, sizeof t, t, sizeof b, b))
            return 0;
        if (title)
            *title = t;
        if (text)
            *text = b;
        return id;
    }
    // Has to stay declared before dir, which is initialised from it; members are initialised in
    // the order of declaration.
    const testsupport::TempDir scratch{"pm-help"};
    const std::string dir = scratch.Path();
    HWND instance = 0;
    std::vector<HWND> windows;
};

struct LibraryCase {
    const char* what;
    const char* content;  // nullptr: no file at all
    // 0 stands for a library that loads, and then an instance is expected as well.
    ULONG code;
};

TEST_F(PmHelp, LibrariesThatCannotBeUsedGiveNoInstanceAndSayWhy)
{
    // A panel id has to fit into 16 bits, so 70000 is refused for exceeding 65535. Lines starting
    // with # are no content: alone they do not make a library, and before the first panel they do
    // no harm.
    const LibraryCase cases[] = {
        {"missing", nullptr, HMERR_NO_LIBRARY},
        {"no panel", "# only a comment\n", HMERR_BAD_LIBRARY},
        {"text before the first panel", "stray text\n.panel 1 One\ntext\n", HMERR_BAD_LIBRARY},
        {"panel id not a number", ".panel one Title\ntext\n", HMERR_BAD_LIBRARY},
        {"panel id beyond 16 bits", ".panel 70000 Title\ntext\n", HMERR_BAD_LIBRARY},
        {"panel id twice", ".panel 5 A\na\n.panel 5 B\nb\n", HMERR_BAD_LIBRARY},
        {"sound", "# comment\n.panel 5 A\na\n", 0},
    };
    for (const LibraryCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir + "/case.hlp";
        // All rounds use the same path, so the previous round's file is removed before this one
        // writes its own or goes without.
        std::remove(path.c_str());
        if (c.content)
            Write("case.hlp", c.content);
        // Starts at a value other than 0, so a 0 afterwards was stored by Create and not left
        // over.
        ULONG code = 0xDEAD;
        HWND h = Create(path.c_str(), &code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(h != 0, c.code == 0);
        // The handle is local and teardown does not know of it, so it is destroyed here.
        if (h) {
            EXPECT_TRUE(WinDestroyHelpInstance(h));
        }
    }
    ULONG code = 0;
    // The library itself is sound, so the failure can only come from the table id.
    EXPECT_EQ(Create(Write("t.hlp", ".panel 1 A\n").c_str(), &code, 77), 0u);  // no help table 77
    EXPECT_EQ(code, HMERR_NO_HELP_TABLE);
}

TEST_F(PmHelp, LibraryIsFoundNextToTheProgramAlsoUnderItsLowerCaseName)
{
    // A bare name in upper case tests both parts of the search: the program's directory and, where
    // the file system tells case apart, the other spelling.
    instance = Create("PMDEMO.HLP");
    ASSERT_NE(instance, 0u);
    EXPECT_EQ(WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMSHORT(demo::HLP_LAYOUT), MPFROMSHORT(HM_RESOURCEID)),
              nullptr);
    std::string title, text;
    EXPECT_EQ(Shown(&title, &text), demo::HLP_LAYOUT);
    EXPECT_EQ(title, "Layout");
    EXPECT_EQ(text, "Controls at known places, for geometry checks.");
}

TEST_F(PmHelp, DisplayHelpShowsPanelsByIdAndRefusesUnknownOnes)
{
    // The content covers the layout rules: neighbouring lines are joined with a space, a line
    // starting with a tab keeps its own line, a blank line separates paragraphs, and blank lines
    // at either end of a panel are dropped.
    instance =
        Create(Write("lib.hlp",
                     ".panel 7 Seven\n\nfirst line\nflows on\n\tset apart\n\nnext paragraph\n\n.panel 8 Eight\neight\n")
                   .c_str());
    ASSERT_NE(instance, 0u);
    // The message returns an error code as its result; a null result means that the panel was
    // shown.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMSHORT(9), MPFROMSHORT(HM_RESOURCEID))),
              static_cast<LONG>(HMERR_NO_PANEL));
    EXPECT_EQ(Shown(), 0u);  // nothing on screen for an unknown panel
    WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMSHORT(7), MPFROMSHORT(HM_RESOURCEID));
    std::string title, text;
    EXPECT_EQ(Shown(&title, &text), 7u);
    EXPECT_EQ(title, "Seven");
    EXPECT_EQ(text, "first line flows on\n\tset apart\n\nnext paragraph");
    WinSendMsg(instance, HM_DISPLAY_HELP, nullptr, MPFROMSHORT(HM_RESOURCEID));  // help on help
    EXPECT_NE(Shown(&title), 7u);
    EXPECT_EQ(title, "Using help");
    WinSendMsg(instance, HM_HELP_CONTENTS, nullptr, nullptr);
    Shown(&title, &text);
    // The contents list the panel titles in library order, one per line.
    EXPECT_EQ(text, "Seven\nEight");
}

// A translator that knows some texts of panel 7 only: what it is asked, and in which context.
std::vector<std::string> g_asked;
// Logs each question as context|text before deciding, so refused ones are logged too. A null
// answer leaves the original text in place.
const char* TranslateSome(const char* context, const char* text)
{
    g_asked.push_back(std::string(context) + "|" + text);
    // Panel 8 contains the same paragraph as panel 7, so only this test keeps it untranslated.
    if (std::strcmp(context, "panel 7") != 0)
        return nullptr;
    if (std::strcmp(text, "Seven") == 0)
        return "Sieben";
    if (std::strcmp(text, "first line flows on\n\tset apart") == 0)
        return "erste Zeile fließt weiter\n\tabgesetzt";
    return nullptr;
}

TEST_F(PmHelp, TitlesAndParagraphsAreTranslatedOneByOneInTheirPanelsContext)
{
    g_asked.clear();
    PmSetHelpTranslator(&TranslateSome);
    instance = Create(Write("lib.hlp",
                            ".panel 7 Seven\nfirst line\nflows on\n\tset apart\n\n\nnext paragraph\n"
                            ".panel 8 Eight\nfirst line\nflows on\n\tset apart\n")
                          .c_str());
    // Translation happens while the library is loaded: the translator is gone before any panel is
    // displayed, yet panel 7 appears translated. Removing it ahead of the assertion keeps it from
    // other cases even if creation failed.
    PmSetHelpTranslator(nullptr);
    ASSERT_NE(instance, 0u);
    // Each title is asked for first, then its paragraphs. The line with the tab belongs to its
    // paragraph, and two blank lines in a row do not produce an empty question.
    const std::vector<std::string> asked = {"panel 7|Seven", "panel 7|first line flows on\n\tset apart",
                                            "panel 7|next paragraph", "panel 8|Eight",
                                            "panel 8|first line flows on\n\tset apart"};
    EXPECT_EQ(g_asked, asked);
    std::string title, text;
    WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMSHORT(7), MPFROMSHORT(HM_RESOURCEID));
    EXPECT_EQ(Shown(&title, &text), 7u);
    EXPECT_EQ(title, "Sieben");
    EXPECT_EQ(text, "erste Zeile fließt weiter\n\tabgesetzt\n\nnext paragraph");  // untranslated: English
    WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMSHORT(8), MPFROMSHORT(HM_RESOURCEID));
    EXPECT_EQ(Shown(&title, &text), 8u);
    EXPECT_EQ(title, "Eight");  // the same text in another panel's context is another message
    EXPECT_EQ(text, "first line flows on\n\tset apart");
}

// While a modal dialog runs: is the help window held back, and what if help is asked for
// from inside the dialog?
HWND g_helpInstance = 0;
// Both start as true, the failing value, so a dialog procedure that never reached its probe cannot
// pass the test.
bool g_blockedBeside = true, g_blockedAfterAsking = true;
MRESULT ProbeHelpWhileModal(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INITDLG) {
        WinPostMsg(hwnd, WM_USER, nullptr, nullptr);  // runs once the modal loop is on
        return MRFROMLONG(FALSE);
    }
    if (msg == WM_USER) {
        // Lets pending window events be handled, so that the state is read with the dialog fully
        // open.
        PmTestPump(50);
        g_blockedBeside = PmTestHelpBlocked(g_helpInstance) != FALSE;
        WinSendMsg(g_helpInstance, HM_DISPLAY_HELP, MPFROMSHORT(8), MPFROMSHORT(HM_RESOURCEID));
        PmTestPump(50);
        g_blockedAfterAsking = PmTestHelpBlocked(g_helpInstance) != FALSE;
        // Ends the modal loop; the case is waiting in WinDlgBox for this result.
        WinDismissDlg(hwnd, DID_OK);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(PmHelp, TheHelpWindowStaysUsableBesideAModalDialog)
{
    instance = Create(Write("lib.hlp", ".panel 7 Seven\nseven\n.panel 8 Eight\neight\n").c_str());
    ASSERT_NE(instance, 0u);
    // As on the first start: the help is on screen, then a modal dialog opens.
    WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMSHORT(7), MPFROMSHORT(HM_RESOURCEID));
    ASSERT_EQ(Shown(), 7u);
    // Must be set before the dialog opens, since the procedure reads it from inside the modal
    // loop.
    g_helpInstance = instance;
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, 0, ProbeHelpWhileModal, 0, demo::DLG_LAYOUT, nullptr), DID_OK);
    EXPECT_FALSE(g_blockedBeside) << "help shown before the dialog";
    EXPECT_FALSE(g_blockedAfterAsking) << "help asked for inside the dialog";
    EXPECT_EQ(Shown(), 8u);
}

TEST_F(PmHelp, HelpRequestsShowTheExtendedPanelTheTableNamesForTheirWindow)
{
    instance = Create(demo::HELP_LIBRARY);
    ASSERT_NE(instance, 0u);
    HWND main = Load(HWND_DESKTOP, 0, demo::DLG_MAIN);
    HWND child = Load(main, main, demo::DLG_CHILD);
    HWND owned = Load(HWND_DESKTOP, main, demo::DLG_ALLCONTROLS);
    HWND stranger = Load(HWND_DESKTOP, 0, demo::DLG_LAYOUT);
    // Only main is associated. The owned dialog finds the instance through its owner, while
    // stranger has neither parent nor owner leading to main and finds none.
    ASSERT_TRUE(WinAssociateHelpInstance(instance, main));
    EXPECT_EQ(WinQueryHelpInstance(owned), instance);
    EXPECT_EQ(WinQueryHelpInstance(stranger), 0u);

    WinSendMsg(instance, HM_EXT_HELP, nullptr, nullptr);
    EXPECT_EQ(Shown(), demo::HLP_MAIN);

    struct Case {
        const char* what;
        HWND dialog;
        HWND focus;
        bool helpButton;
        // 0 means that the request must leave the displayed panel as it was.
        ULONG panel;
    };
    const Case cases[] = {
        {"F1 in a child dialog without an entry: its parent's panel", child, WinWindowFromID(child, demo::ID_COUNTER),
         false, demo::HLP_MAIN},
        {"F1 in an owned dialog with an entry of its own", owned, WinWindowFromID(owned, demo::ID_ENTRY), false,
         demo::HLP_ALLCONTROLS},
        {"help button", owned, WinWindowFromID(owned, demo::ID_HELP), true, demo::HLP_ALLCONTROLS},
        {"F1 in a dialog without an associated instance", stranger, WinWindowFromID(stranger, 1), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts from the same known panel. No case names it as its own result, so a
        // panel brought up by the request shows as a change.
        WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMSHORT(demo::HLP_LAYOUT), MPFROMSHORT(HM_RESOURCEID));
        ASSERT_EQ(Shown(), demo::HLP_LAYOUT);
        ASSERT_NE(c.focus, 0u);
        WinSetFocus(HWND_DESKTOP, c.focus);
        if (c.helpButton)
            ASSERT_TRUE(PmTestClick(c.focus));
        else
            ASSERT_TRUE(PmTestKey(c.focus, VK_F1));
        PmTestPump(20);
        EXPECT_EQ(Shown(), c.panel ? c.panel : demo::HLP_LAYOUT);
    }

    EXPECT_TRUE(WinAssociateHelpInstance(0, main));  // dissociated: F1 finds no instance
    // The child never had an association of its own; it found the instance through main and loses
    // it together with main.
    EXPECT_EQ(WinQueryHelpInstance(child), 0u);
}

}  // namespace
