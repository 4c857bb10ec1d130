// Application object: message boxes, strings, dialog creation, the start-up sequence and loop,
// and a secondary thread with its own queue.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "pm/pmtestsys.h"

#include "testsupport/temp_dir.h"
#include "winlib/application.h"
#include "winlib_fixture.h"

namespace {

// Dialog objects destroyed so far. The tests that read it set it to 0 first, in SetUp or at the
// start of a case.
int g_deleted = 0;

// Shows who frees a dialog object handed to the application: a count of 0 after the window is gone
// would mean a leak.
class Counted : public CDialog {
public:
    explicit Counted(ULONG id) : CDialog(id, nullptr, 0) {}
    ~Counted() override { ++g_deleted; }
};

class WinlibApp : public WinlibTest {
protected:
    void SetUp() override
    {
        WinlibTest::SetUp();
        g_deleted = 0;
        boxes.Install();
    }
    // GoogleTest makes a new fixture object for each test, so the application object is new each
    // time as well. Its name is the caption of the boxes it shows on its own account.
    CApplication app{"WINLIBTEST"};
    BoxLog boxes;
};

TEST_F(WinlibApp, QuestionBoxStyleAndAnswerMapping)
{
    struct Case {
        ULONG defaultButton;
        ULONG press;
        ULONG defaultFlag;
        LONG result;
    };
    // The button number counts from 1 for Yes, while the result runs the other way: Yes is 2, No
    // is 1 and Cancel or Escape is 0. For example 6 modulo 4 is 2, which preselects No, so Enter
    // returns 1. Both 0 and 1 leave the first button, Yes, preselected and add no flag.
    const Case cases[] = {
        {2, PMTEST_KEY_ENTER, MB_DEFBUTTON2, 1},  // Enter takes the preselected No
        {3, PMTEST_KEY_ENTER, MB_DEFBUTTON3, 0},
        {0, PMTEST_KEY_ENTER, 0, 2},
        {1, PMTEST_KEY_ENTER, 0, 2},
        {6, PMTEST_KEY_ENTER, MB_DEFBUTTON2, 1},  // taken modulo 4
        {2, MBID_YES, MB_DEFBUTTON2, 2},
        {2, MBID_CANCEL, MB_DEFBUTTON2, 0},
        {2, PMTEST_KEY_ESCAPE, MB_DEFBUTTON2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.defaultButton << "/" << c.press);
        boxes.answer = c.press;
        size_t before = boxes.Count();
        EXPECT_EQ(app.QuestionBox("BurnDeck", c.defaultButton, 0, "Start %s now ?", "this"), c.result);
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_EQ(boxes.styles.back(), MB_YESNOCANCEL | MB_QUERY | MB_MOVEABLE | c.defaultFlag);
        EXPECT_EQ(boxes.texts.back(), "Start this now ?");
        EXPECT_EQ(boxes.captions.back(), "BurnDeck");
    }
}

TEST_F(WinlibApp, ErrorBoxFromAStringResourceCarriesItsHelpId)
{
    boxes.answer = MBID_OK;
    // With a string id the format comes from the resource, here "Value %d of %s", and the id
    // doubles as the help id. With id 0, as further down, the format argument is used and the help
    // id is 0.
    EXPECT_EQ(app.ErrorBox("BurnDeck", wltest::STR_VALUE, nullptr, 7, "disc"), MBID_OK);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.texts[0], "Value 7 of disc");
    EXPECT_EQ(boxes.helpIds[0], wltest::STR_VALUE);
    EXPECT_EQ(boxes.styles[0], MB_OK | MB_ERROR | MB_MOVEABLE);

    app.ErrorBox("BurnDeck", 0, "Plain %d", 3);
    EXPECT_EQ(boxes.texts[1], "Plain 3");
    EXPECT_EQ(boxes.helpIds[1], 0u);
}

TEST_F(WinlibApp, MessageTextLongerThanItsBufferIsCut)
{
    // Has to stay longer than TextSize; otherwise nothing would be cut and the comparison below
    // would fail. One character of the buffer goes to the terminator.
    std::string huge(5000, 'y');
    app.ErrorBox("BurnDeck", 0, "%s", huge.c_str());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.texts[0], std::string(CApplication::TextSize - 1, 'y'));
}

TEST_F(WinlibApp, LoadStringFindsTheTextOrSaysWhichIdIsMissing)
{
    struct Case {
        ULONG id;
        LONG size;
        const char* expected;
    };
    // With size 8 the message for id 42 keeps seven characters, "String " with its blank, plus the
    // terminator. A new case needs a size below 80, because the byte just after it is read as a
    // guard.
    const Case cases[] = {
        {wltest::STR_VALUE, 64, "Value %d of %s"},
        {42, 64, "String 42 not found !"},
        {42, 8, "String "},  // cut to the buffer, terminated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char buffer[80];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(app.LoadString(c.id, buffer, c.size), buffer);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size], 'x');  // nothing written past the given size
    }
}

TEST_F(WinlibApp, DialogThatCannotBeCreatedIsReportedAndDeleted)
{
    // The call takes over the new object even when it fails: no window exists that could delete
    // it, so the application does, and the caller must not. DoModal below keeps the same rule and
    // also returns 0.
    EXPECT_EQ(app.CreateModeless(0, 0, new Counted(wltest::DLG_MISSING)), 0u);
    EXPECT_EQ(g_deleted, 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.texts[0], "Could not create dialog: 799");
    EXPECT_EQ(boxes.captions[0], "WINLIBTEST");
    // A null object is refused in the same way, with nothing to delete.
    EXPECT_EQ(app.CreateModeless(0, 0, nullptr), 0u);
    EXPECT_EQ(app.DoModal(0, 0, new Counted(wltest::DLG_MISSING)), 0u);
    EXPECT_EQ(g_deleted, 2);
}

TEST_F(WinlibApp, BusyPointerIsTheWaitPointerUntilSwitchedOff)
{
    app.SetBusyPointer(TRUE);
    // FALSE asks for the system's own pointer rather than a copy, so the handles can be compared.
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
    app.SetBusyPointer(FALSE);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
}

// Destroys its own window while it is being initialised.
class GivesUp : public Counted {
public:
    GivesUp() : Counted(wltest::DLG_CONTROLS) {}
    HWND OnInitDialog(HWND focus) override
    {
        // The object goes with its window, so after this line just the parameter is used and no
        // member.
        WinDestroyWindow(Window);
        return focus;
    }
};

TEST_F(WinlibApp, DialogDestroyedDuringItsCreationIsDeletedOnlyByItsWindow)
{
    // Here the window did exist for a moment and has already deleted the object. The application
    // has to notice this, report the failure and leave the object alone; a second delete would
    // touch freed memory.
    EXPECT_EQ(app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, new GivesUp), 0u);
    EXPECT_EQ(g_deleted, 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.texts[0], "Could not create dialog: 700");
}

// Posts its own dismissal as soon as the modal loop runs.
class DismissesItself : public Counted {
public:
    DismissesItself(ULONG msg, MPARAM mp1, MPARAM mp2) : Counted(wltest::DLG_CONTROLS), Msg(msg), Mp1(mp1), Mp2(mp2) {}
    HWND OnInitDialog(HWND focus) override
    {
        // Posted rather than sent, so the message waits in the queue until initialisation is over
        // and the modal loop fetches it.
        PostMsg(Msg, Mp1, Mp2);
        return focus;
    }
    ULONG Msg;
    MPARAM Mp1;
    MPARAM Mp2;
};

TEST_F(WinlibApp, DoModalReturnsTheDismissResultAndDeletesTheObjectOnce)
{
    struct Case {
        const char* what;
        ULONG msg;
        MPARAM mp1, mp2;
        ULONG result;
    };
    const Case cases[] = {
        {"OK button", WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE), DID_OK},
        {"close", WM_CLOSE, nullptr, nullptr, DID_CANCEL},  // a dialog's close dismisses it as cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so the count starts again for each case.
        g_deleted = 0;
        EXPECT_EQ(app.DoModal(HWND_DESKTOP, HWND_DESKTOP, new DismissesItself(c.msg, c.mp1, c.mp2)), c.result);
        EXPECT_EQ(g_deleted, 1);
    }
}

// Numbers from WM_USER up are left to programs, so this cannot be mistaken for a system message.
constexpr ULONG WM_FROM_WORKER = WM_USER + 7;

// Handles one message of its own and passes the others to CDialog. The reply is twice the number
// received, so the sender can tell that its parameter arrived and the result came back: 21 gives
// 42.
class Page : public CDialog {
public:
    Page() : CDialog(wltest::DLG_PAGE, nullptr, 0) {}
    MRESULT DefaultHandler(Message& m) override
    {
        if (m.msg != WM_FROM_WORKER)
            return CDialog::DefaultHandler(m);
        RanOnGui = std::this_thread::get_id() == GuiThread;
        SetItemText(wltest::ID_PAGE_TEXT, "Set by worker");
        return MRFROMLONG(LONGFROMMP(m.mp1) * 2);
    }
    // Taken when the object is constructed, so a Page has to be created on the GUI thread for
    // RanOnGui to mean anything.
    std::thread::id GuiThread = std::this_thread::get_id();
    std::atomic<bool> RanOnGui{false};
};

TEST_F(WinlibApp, SecondThreadWithItsOwnQueueSendsToAPageAndShowsABox)
{
    auto* page = new Page;
    HWND hwnd = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, page);
    ASSERT_NE(hwnd, 0u);

    std::atomic<bool> done{false};
    std::atomic<LONG> answer{0};
    std::atomic<HMQ> workerQueue{0};
    std::thread worker([&] {
        // A thread needs its own message queue before it may send to windows. This one lasts until
        // the thread function ends, after both calls below.
        CMsgQueue queue;
        workerQueue = queue.Queue();
        // Blocks until the GUI thread has run the handler, so the reply is complete when it is
        // stored.
        answer = LONGFROMMR(page->SendMsg(WM_FROM_WORKER, MPFROMLONG(21), nullptr));
        app.ErrorBox("BurnDeck", 0, "From the %s", "worker");
        done = true;
    });
    // Pumping must come before the join: the worker waits for the GUI thread twice, for the sent
    // message and for the box, and a bare join would never return.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();

    EXPECT_NE(workerQueue.load(), 0u);
    EXPECT_EQ(answer.load(), 42);
    EXPECT_TRUE(page->RanOnGui);
    char text[32];
    WinQueryDlgItemText(hwnd, wltest::ID_PAGE_TEXT, sizeof text, text);
    EXPECT_STREQ(text, "Set by worker");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.texts[0], "From the worker");
    // The worker asked for the box, but it was shown on the GUI thread.
    EXPECT_TRUE(boxes.onGui[0]);
    // Deletes the page with its window, so RanOnGui is read before this.
    WinDestroyWindow(hwnd);
}

TEST_F(WinlibApp, HelpWithoutAnInstanceIsReportedAndHelpCommandsSendNothing)
{
    // Set before InitHelp, which uses it as the help id of the box that reports the missing file.
    app.HelpMissingId = wltest::STR_HELP_MISSING;
    app.InitHelp("WINLIB.HLP", 1);
    EXPECT_FALSE(app.HelpAvailable);
    EXPECT_EQ(app.HelpInstance, 0u);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.texts[0], "Help file WINLIB.HLP not found !");
    EXPECT_EQ(boxes.helpIds[0], wltest::STR_HELP_MISSING);
    for (LONG code : {-5, -4, -3, -2, -1, 20000})
        app.HelpCommand(code);  // no instance: nothing to send to
    // Still the one box from InitHelp: the commands add no report of their own.
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(WinlibApp, HelpWithALibraryShowsWhatTheHelpCommandsAskFor)
{
    const testsupport::TempDir dir("winlib-help");
    const std::string path = dir / "WINLIB.HLP";
    ASSERT_TRUE(testsupport::WriteFile(
        path, ".panel 30000 Controls\nThe controls dialog.\n.panel 30001 Other\nAnother panel.\n"));
    app.InitHelp(path.c_str(), wltest::HELP_TABLE);
    // The file can go at once; the panels below are shown from what InitHelp has loaded.
    std::remove(path.c_str());
    ASSERT_TRUE(app.HelpAvailable);
    ASSERT_NE(app.HelpInstance, 0u);
    EXPECT_EQ(boxes.Count(), 0u);  // nothing to report

    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, nullptr, 0, wltest::DLG_CONTROLS, nullptr);
    ASSERT_NE(dlg, 0u);
    // Ties the dialog to the help instance before the commands ask for help.
    ASSERT_TRUE(WinAssociateHelpInstance(app.HelpInstance, dlg));
    struct Case {
        LONG code;
        const char* title;
    };
    // A positive code is itself the panel number, so 30001 gives "Other". Negative codes ask for a
    // kind of help: -5 shows the Controls panel, and -1 and -4 both lead to the contents.
    const Case cases[] = {
        {30001, "Other"}, {-5, "Controls"}, {-2, "Using help"}, {-3, "Keys help"}, {-4, "Contents"}, {-1, "Contents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        app.HelpCommand(c.code);
        ULONG panel = 0;
        char title[64] = "", text[256] = "";
        ASSERT_TRUE(PmTestHelpShown(app.HelpInstance, &panel, sizeof title, title, sizeof text, text));
        EXPECT_STREQ(title, c.title);
    }
    WinDestroyWindow(dlg);
}

// ---- the start-up sequence and the message loop -------------------------------------------

int g_exits = 0;
// Tells a close that the loop really dispatched from a window that merely vanished at the end of
// Run.
int g_closes = 0;

class MainDialog : public Counted {
public:
    explicit MainDialog(bool destroyOnClose) : Counted(wltest::DLG_CONTROLS), DestroyOnClose(destroyOnClose) {}
    // The program's main window ends the loop when it is closed.
    MRESULT OnClose(Message&) override
    {
        ++g_closes;
        HWND window = Window;
        // Posted while the window still exists; after the destruction below the handle would no
        // longer be valid.
        WinPostMsg(window, WM_QUIT, nullptr, nullptr);
        if (DestroyOnClose)
            WinDestroyWindow(window);  // deletes this object: nothing of it is touched after
        return nullptr;
    }
    // When false, the window outlives the loop and Run has to destroy it. When true, it is already
    // gone and Run must not destroy it again.
    bool DestroyOnClose;
};

// Plays one course of start-up per mode: it fails in InitInstance, fails to make the main window,
// or runs until the posted close ends the loop. The last two modes differ in who destroys the
// window.
class TestApp : public CApplication {
public:
    enum class Mode { FailInstance, FailMainWindow, Normal, GoneBeforeTheLoopEnds };
    explicit TestApp(Mode m) : CApplication("WINLIBTEST"), RunMode(m) {}

    BOOL InitInstance() override
    {
        // The tests that run this class have no fixture, so the dialogs and strings are registered
        // here, before the main window is loaded.
        wltest::RegisterResources();
        return RunMode != Mode::FailInstance;
    }
    BOOL ExitInstance() override
    {
        ++g_exits;
        return TRUE;
    }
    HWND CreateMainWindow() override
    {
        if (RunMode == Mode::FailMainWindow)
            return 0;
        auto* main = new MainDialog(RunMode == Mode::GoneBeforeTheLoopEnds);
        HWND hwnd = CreateModeless(HWND_DESKTOP, HWND_DESKTOP, main);
        if (!hwnd)
            return 0;
        // Tells the application which object is its main window. The handle below is this class's
        // own copy, kept so that the test can ask after Run whether the window is gone.
        MainWindowObject = main;
        MainWindow = hwnd;
        main->PostClose();  // closes as soon as the loop runs
        return hwnd;
    }
    Mode RunMode;
    HWND MainWindow = 0;
};

TEST(WinlibRun, StartUpFailuresAndANormalRun)
{
    struct Case {
        TestApp::Mode mode;
        BOOL result;
        const char* box;  // nullptr: no box
        int exits;
        int deleted;
        int closes;  // the loop dispatched the posted close
    };
    // ExitInstance pairs with a successful InitInstance: it is not called when that fails, but it
    // is called once when just the main window is missing. In the last two cases one close and one
    // deletion are expected, whoever destroys the window.
    const Case cases[] = {
        {TestApp::Mode::FailInstance, FALSE, "Could not initialize instance !", 0, 0, 0},
        {TestApp::Mode::FailMainWindow, FALSE, "Could not create main window !", 1, 0, 0},
        {TestApp::Mode::Normal, TRUE, nullptr, 1, 1, 1},
        {TestApp::Mode::GoneBeforeTheLoopEnds, TRUE, nullptr, 1, 1, 1},  // not destroyed twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        g_exits = 0;
        g_deleted = 0;
        g_closes = 0;
        BoxLog boxes;
        boxes.Install();
        TestApp app(c.mode);
        EXPECT_EQ(CApplication::GetApp(), &app);
        EXPECT_EQ(app.Run(SWP_SHOW | SWP_ACTIVATE), c.result);
        // The log lives for one case, so the hook comes off before the log goes out of scope.
        PmTestSetMessageBoxHook(nullptr, nullptr);
        EXPECT_EQ(g_exits, c.exits);
        EXPECT_EQ(g_deleted, c.deleted);  // the main window's object goes with its window
        EXPECT_EQ(g_closes, c.closes);
        if (c.box) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.texts[0], c.box);
            EXPECT_EQ(boxes.captions[0], "WINLIBTEST");
            EXPECT_EQ(boxes.styles[0], MB_OK | MB_ERROR | MB_MOVEABLE);
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
            EXPECT_FALSE(WinIsWindow(0, app.MainWindow));
        }
    }
    // The application objects of the cases have been destroyed by now, and the last one left no
    // stale pointer behind.
    EXPECT_EQ(CApplication::GetApp(), nullptr);
}

// Run associates the help instance with the main window: F1 there shows its panel.
class HelpApp : public TestApp {
public:
    explicit HelpApp(const char* library) : TestApp(Mode::Normal), Library(library) {}
    BOOL InitInstance() override
    {
        TestApp::InitInstance();
        // Has to happen before Run creates the main window, so that there is a help instance to
        // associate with it.
        InitHelp(Library, wltest::HELP_TABLE);
        return TRUE;
    }
    BOOL PreTranslateMessage(QMSG*) override
    {
        // The loop calls this before it dispatches a message, so F1 is pressed at the latest on
        // seeing the posted close, while the window still exists. The flag is set before the key,
        // so a nested call cannot press it again.
        if (!Pressed) {
            Pressed = true;
            PmTestKey(MainWindow, VK_F1);
            char title[64], text[128];
            PmTestHelpShown(HelpInstance, &Shown, sizeof title, title, sizeof text, text);
        }
        // Lets the message go on to its window; otherwise the close would be swallowed and the
        // loop would not end.
        return FALSE;
    }
    const char* Library;
    bool Pressed = false;
    ULONG Shown = 0;
};

TEST(WinlibRun, HelpInstanceServesTheMainWindow)
{
    const testsupport::TempDir dir("winlib-run-help");
    const std::string path = dir / "WINLIB.HLP";
    ASSERT_TRUE(testsupport::WriteFile(path, ".panel 30000 Controls\nThe main window.\n"));
    BoxLog boxes;
    boxes.Install();
    HelpApp app(path.c_str());
    EXPECT_TRUE(app.Run(SWP_SHOW | SWP_ACTIVATE));
    PmTestSetMessageBoxHook(nullptr, nullptr);
    EXPECT_TRUE(app.Pressed);
    // Shown starts at 0 and is filled from inside the loop. The panel number in the library text
    // above has to stay equal to HLP_CONTROLS.
    EXPECT_EQ(app.Shown, wltest::HLP_CONTROLS);
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
