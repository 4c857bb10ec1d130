// Runs started from the real main window's menu with the real repair tool, authoring tool and
// image builder; only the recorder is a fake, since there is no burner here.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "burndeck/burndeck_resources.h"
#include "devices/aspi_scripted.h"
#include "devices/devtest.h"
#include "ui/configure_dialog.h"
#include "pm/pmctl.h"
#include "ui/log_page.h"
#include "ui/progress_page.h"
#include "ui/tasks_page.h"
#include "ui_fixture.h"

namespace {

bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// The presenter of the main window, keeping every row position and status text the jobs set
// for the test.
class WatchedPresenter : public RunPresenter {
public:
    using RunPresenter::RunPresenter;
    void Progress(Row row, unsigned percent, const char* text) override
    {
        const int bar = row == Row::kCreate ? 0 : 1;
        {
            std::unique_lock<std::mutex> lock(mu);
            if (percent < 100 && percent > highest[bar])
                highest[bar] = percent;
            if (text != nullptr) {
                texts[bar].push_back(text);
                // Holds the worker inside its aborted job while the test acts on the pages.
                if (holdAtAborted && std::string(text) == "Aborted.") {
                    heldAtAborted = true;
                    released.wait(lock, [&] { return !holdAtAborted; });
                }
            }
        }
        RunPresenter::Progress(row, percent, text);
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mu);
            holdAtAborted = false;
        }
        released.notify_all();
    }
    bool Held()
    {
        std::lock_guard<std::mutex> lock(mu);
        return heldAtAborted;
    }
    bool SawText(Row row, const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(mu);
        for (const std::string& t : texts[row == Row::kCreate ? 0 : 1])
            if (t.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    unsigned Highest(Row row)
    {
        std::lock_guard<std::mutex> lock(mu);
        return highest[row == Row::kCreate ? 0 : 1];
    }
    std::mutex mu;
    std::condition_variable released;
    bool holdAtAborted = false;
    bool heldAtAborted = false;
    unsigned highest[2] = {0, 0};
    std::vector<std::string> texts[2];
};

class WatchedMainWindow : public MainWindow {
public:
    explicit WatchedMainWindow(const char* programDir)
        : MainWindow(programDir, [](MainWindow& window) -> std::unique_ptr<RunPresenter> {
              return std::make_unique<WatchedPresenter>(window);
          })
    {}
};

class WatchedApp : public TestApp {
public:
    using TestApp::TestApp;
    MainWindow* MakeMainWindow() override { return new WatchedMainWindow(ProgramDir()); }
};

class UiRun : public UiTest {
protected:
    // How many boxes saying that a run failed have been answered.
    std::size_t RunFailedBoxes()
    {
        std::lock_guard<std::mutex> lock(boxes.mu);
        return static_cast<std::size_t>(std::count_if(boxes.texts.begin(), boxes.texts.end(), [](const std::string& t) {
            return t.rfind("The run failed:\n", 0) == 0;
        }));
    }
    void SetUp() override
    {
        UiTest::SetUp();
        for (const char* tool : {"ffmpeg", "dvdauthor", "mkisofs"})
            if (!OnPath(tool))
                GTEST_SKIP() << tool << " is not installed";
        unsetenv("VIDEO_FORMAT");
        setenv("FAKE_TOOL_DIR", (dir + "/fakes").c_str(), 1);
        std::filesystem::create_directories(dir + "/fakes");
        std::filesystem::create_directories(dir + "/in");
        sample = dir + "/sample.mpg";
        ASSERT_TRUE(Shell("ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                          "sine=frequency=440:sample_rate=48000 -t 2 -target pal-dvd -y " +
                          sample));
        // One title set as the encoder wrote it, one with its navigation packs left as placeholders.
        std::filesystem::copy_file(sample, dir + "/in/first01.mpg");
        ASSERT_TRUE(Shell(std::string(VOBFIXTURE_PATH) + " " + sample + " " + dir + "/in/second01.mpg >/dev/null"));
    }

    void Start(const std::string& prepare, const std::string& project, const std::string& author = "dvdauthor",
               const std::string& moreSettings = "")
    {
        WriteSettings("Prepare=" + prepare + "\nAuthor=" + author +
                      "\nImage=mkisofs\nRecord=" FAKE_CDRECORD_PATH "\nFolderName=" + project + "\n" + moreSettings);
        app = std::make_unique<WatchedApp>(dir.c_str());
        ASSERT_TRUE(app->Start());
        Main()->Record().UseDVDDAO = 0;
    }
    WatchedPresenter* Watched() { return static_cast<WatchedPresenter*>(&Main()->Presenter()); }

    // As a user would: back on the Tasks page, pick the action there.
    void ChooseAction(LONG index)
    {
        Main()->TurnToPage(kTasksPage);
        PmTestPump(20);
        WinSendDlgItemMsg(Main()->Tasks()->Window, bdres::ID_ACTION, LM_SELECTITEM, MPFROMLONG(index),
                          MPFROMLONG(TRUE));
    }
    // Chooses File - Start, answers Yes, and waits until the run has begun and ended.
    bool RunFromMenu()
    {
        boxes.answer = MBID_YES;
        unsigned before = Main()->RunsCompleted();
        HWND frame = Main()->Frame ? Main()->Frame : Main()->Window;
        if (!PmTestChooseMenuItem(frame, bdres::CMD_START))
            return false;
        if (!PumpUntil([&] { return boxes.Saw("Start selected action now ?"); }))
            return false;
        return PumpUntil(
            [&] {
                return Main()->RunsCompleted() > before && !Main()->WorkerActive() &&
                    Main()->GetPage(-1) == Main()->Log() && Main()->Log()->LineCount() > 0;
            },
            180000);
    }
    void QuitDuringARun(const std::function<void()>& quit);
    std::string BarText(ULONG id)
    {
        char text[64] = {};
        WinQueryDlgItemText(Main()->Progress()->Window, id, sizeof text, text);
        return text;
    }
    // Another window takes the activation from the main window, as when the user turns to
    // another program during a long run.
    HWND ActivateOtherWindow()
    {
        HWND other = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, bdres::DLG_ABOUT, nullptr);
        WinSetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
        EXPECT_TRUE(PumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == other; }, 10000));
        return other;
    }
    std::string Title()
    {
        char text[128] = {};
        WinQueryWindowText(Main()->Frame ? Main()->Frame : Main()->Window, sizeof text, text);
        return text;
    }
    void CreateTwoTitleSets(bool menu)
    {
        Start(VOBMEND_PATH, "Holiday", "dvdauthor", menu ? "" : "TitleMenu=hex:00000000\n");
        ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/in/first01.mpg").c_str()));
        ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/in/second01.mpg").c_str()));
        ChooseAction(0);
        ASSERT_TRUE(RunFromMenu());
        EXPECT_EQ(BarText(bdres::ID_CREATE_TEXT), "Done.");
        EXPECT_GT(Watched()->Highest(Row::kCreate), 0u);
        EXPECT_TRUE(std::filesystem::exists(dir + "/Holiday/VIDEO_TS/VIDEO_TS.IFO"));
        for (const char* vob : {"/Holiday/VIDEO_TS/VTS_01_1.VOB", "/Holiday/VIDEO_TS/VTS_02_1.VOB"}) {
            std::error_code error;
            EXPECT_GT(std::filesystem::file_size(dir + vob, error), 0u) << vob << ": " << error.message();
        }
        // The menu's pictures are the disc's own VOB.
        EXPECT_EQ(std::filesystem::exists(dir + "/Holiday/VIDEO_TS/VIDEO_TS.VOB"), menu);
        std::string log = ReadFile(dir + "/BURNDECK.LOG");
        EXPECT_NE(log.find("VOBMEND: "), std::string::npos);
        EXPECT_EQ(log.find("DECK: Making the title menu: 2 title sets on 1 page, PAL 4:3") != std::string::npos, menu);
    }
    std::string sample;
};

}  // namespace

TEST_F(UiRun, TheTitleShowsTheWholeRunsPercentUntilTheRunEnds)
{
    // The repair tool reports 37 % and holds the step until the test lets it go: the title set
    // is the first half of the run (the table of contents the second), so the run is at 18 %.
    std::ofstream(dir + "/fakes/fake_repair.script")
        << "err STAT: fixing VOBU at 1MB (3/8, 37%)\\n\nwait-file " << dir << "/go\n";
    std::ofstream(dir + "/fakes/fake_author.script") << "drain-stdin\n";
    Start(FAKE_REPAIR_PATH, "Holiday", FAKE_AUTHOR_PATH);
    ASSERT_EQ(Title(), "BurnDeck");
    ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/in/first01.mpg").c_str()));
    ChooseAction(0);
    boxes.answer = MBID_YES;
    HWND frame = Main()->Frame ? Main()->Frame : Main()->Window;
    ASSERT_TRUE(PmTestChooseMenuItem(frame, bdres::CMD_START));
    // Back to the main window once the question is answered, as the window manager does.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return Title() == "18% \u2014 BurnDeck"; })) << Title();
    EXPECT_EQ(Watched()->Highest(Row::kCreate), 37u);
    ASSERT_TRUE(testsupport::WriteFile(dir + "/go", ""));
    ASSERT_TRUE(PumpUntil([&] { return Main()->RunsCompleted() == 1 && !Main()->WorkerActive(); }, 120000));
    EXPECT_EQ(BarText(bdres::ID_CREATE_TEXT), "Done.");
    EXPECT_EQ(Title(), "BurnDeck");
    // The main window was the active window all along: nothing to announce.
    EXPECT_TRUE(notices.Taken().empty());
}

TEST_F(UiRun, ARunThatEndsWhileTheMainWindowIsNotActiveIsAnnouncedWithHowItEnded)
{
    struct Case {
        const char* what;
        const char* repair;  // script of the repair tool
        const char* author;  // script of the authoring tool
        std::string notice;
    };
    const Case cases[] = {
        {"done", "", "drain-stdin\n", "BurnDeck|Create file structure: done, in " + dir + "/Holiday"},
        {"a tool fails", "", "drain-stdin\nexit 2\n", "BurnDeck|Create file structure: failed, see Log"},
        {"the authoring tool cannot be started", "", nullptr, "BurnDeck|Create file structure: failed, see Log"},
    };
    Start(FAKE_REPAIR_PATH, "Holiday", FAKE_AUTHOR_PATH);
    ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/in/first01.mpg").c_str()));
    ChooseAction(0);
    HWND other = ActivateOtherWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir + "/fakes/fake_repair.script") << c.repair;
        std::ofstream(dir + "/fakes/fake_author.script") << (c.author ? c.author : "");
        std::snprintf(Main()->Record().Author, sizeof Main()->Record().Author, "%s",
                      c.author ? FAKE_AUTHOR_PATH : "/nonexistent/author");
        unsigned before = Main()->RunsCompleted();
        const std::size_t failedBoxes = RunFailedBoxes();
        boxes.answer = MBID_YES;
        ASSERT_TRUE(PmTestChooseMenuItem(Main()->Frame ? Main()->Frame : Main()->Window, bdres::CMD_START));
        ASSERT_TRUE(PumpUntil([&] { return Main()->RunsCompleted() > before && !Main()->WorkerActive(); }, 120000));
        EXPECT_EQ(notices.Taken(), std::vector<std::string>{c.notice}) << ReadFile(dir + "/BURNDECK.LOG");
        // A failed run names its error in a box once the window has taken the run's end.
        if (c.notice.find("failed") != std::string::npos) {
            ASSERT_TRUE(PumpUntil([&] { return RunFailedBoxes() > failedBoxes; }, 10000));
        }
        WinSetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE);
        ASSERT_TRUE(PumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == other; }, 10000));
    }
    WinDestroyWindow(other);
}

// "Create file structure" of two title sets from the menu: the title menu is on unless the
// settings turn it off.
TEST_F(UiRun, CreateFileStructureFromTheMenuWithTwoTitleSets)
{
    if (!OnPath("spumux"))
        GTEST_SKIP() << "spumux is not installed";
    CreateTwoTitleSets(true);
}

TEST_F(UiRun, CreateFileStructureWithTheTitleMenuOffMakesNoMenu) { CreateTwoTitleSets(false); }

// A project folder with a file of the user's, and one another run holds: the error box says
// why, and the folder stays as it was.
TEST_F(UiRun, AFolderWithForeignFilesOrInUseIsRefusedInTheErrorBox)
{
    std::ofstream(dir + "/fakes/fake_author.script") << "drain-stdin\n";
    std::filesystem::create_directories(dir + "/Holiday/VIDEO_TS");
    std::ofstream(dir + "/Holiday/VIDEO_TS/VIDEO_TS.IFO") << "old";
    std::ofstream(dir + "/Holiday/cat.jpg") << "meow";
    Start(FAKE_REPAIR_PATH, "Holiday", FAKE_AUTHOR_PATH);
    ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/in/first01.mpg").c_str()));
    ChooseAction(0);
    ASSERT_TRUE(RunFromMenu());
    EXPECT_TRUE(boxes.Saw("DECK: " + dir + "/Holiday holds cat.jpg, which BurnDeck did not make: nothing is erased !"));
    EXPECT_EQ(BarText(bdres::ID_CREATE_TEXT), "Failed.");
    EXPECT_EQ(ReadFile(dir + "/Holiday/cat.jpg"), "meow");

    std::filesystem::remove(dir + "/Holiday/cat.jpg");
    const int held = open((dir + "/.Holiday.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_TRUE(RunFromMenu());
    close(held);
    EXPECT_TRUE(boxes.Saw("DECK: " + dir + "/Holiday is in use by another run !"));
    EXPECT_EQ(BarText(bdres::ID_CREATE_TEXT), "Failed.");
    EXPECT_EQ(ReadFile(dir + "/Holiday/VIDEO_TS/VIDEO_TS.IFO"), "old");
    EXPECT_FALSE(std::filesystem::exists(dir + "/fakes/fake_repair.1.args"));
}

TEST_F(UiRun, BurnFolderShowsTheImageProgressAndEndsDone)
{
    Start(VOBMEND_PATH, "Holiday");
    ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/in/first01.mpg").c_str()));
    ChooseAction(0);
    ASSERT_TRUE(RunFromMenu());
    ASSERT_EQ(BarText(bdres::ID_CREATE_TEXT), "Done.");
    // Enough data for the image builder to report its progress.
    std::ofstream(dir + "/Holiday/padding.bin").close();
    ASSERT_EQ(truncate((dir + "/Holiday/padding.bin").c_str(), 24 << 20), 0);
    std::ofstream(dir + "/fakes/fake_cdrecord.1.script") << "err identify_dvd: is_dvd: 1\\n\n";
    std::ofstream(dir + "/fakes/fake_cdrecord.2.script") << "drain-stdin\nerr Fixating...\\n\n";
    ChooseAction(1);
    boxes.texts.clear();
    ASSERT_TRUE(RunFromMenu());
    EXPECT_TRUE(Watched()->SawText(Row::kBurn, "ETA  ")) << ReadFile(dir + "/BURNDECK.LOG");
    EXPECT_EQ(BarText(bdres::ID_BURN_TEXT), "Done.");
}

// Without a recorder (an empty device address, as Configure stores it) the actions that make a
// folder or an image start from the menu and end done.
TEST_F(UiRun, FoldersAndImagesAreMadeWithoutADeviceAddress)
{
    devAddr = "";
    Start(VOBMEND_PATH, "Holiday");
    ASSERT_STREQ(Main()->Record().DevAddr, "");
    ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/in/first01.mpg").c_str()));
    const std::string project = dir + "/Holiday";
    struct Case {
        const char* action;
        LONG index;  // in the Tasks page's action list
        bool fresh;  // starts without the project folder
        bool image;
    } cases[] = {{"Create file structure", 0, true, false},
                 {"Create ISO image", 5, false, true},
                 {"Create file structure and ISO image", 6, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        std::filesystem::remove(dir + "/Holiday.iso");
        if (c.fresh)
            std::filesystem::remove_all(project);
        ChooseAction(c.index);
        ASSERT_TRUE(RunFromMenu());
        EXPECT_TRUE(std::filesystem::exists(project + "/VIDEO_TS/VIDEO_TS.IFO"));
        EXPECT_EQ(std::filesystem::exists(dir + "/Holiday.iso"), c.image);
        EXPECT_EQ(BarText(c.image ? bdres::ID_BURN_TEXT : bdres::ID_CREATE_TEXT), "Done.")
            << ReadFile(dir + "/BURNDECK.LOG");
    }
}

// The first start on a computer without a drive: help and Configure open, Propose finds no
// device and says what works without one, OK closes with the address empty, and a "Create
// file structure" runs with the default tools. The next start opens Configure no more.
TEST_F(UiRun, AFirstStartWithoutADriveGetsPastConfigureToACreate)
{
    CScriptedAspiDriver noDevices;
    SetScanDriver(&noDevices);
    app = std::make_unique<WatchedApp>(dir.c_str());
    ASSERT_TRUE(app->Start());
    std::string note;
    bool closed = false;
    Drive([&] {
        HWND dlg = WaitForWindow("Configure program");
        if (!dlg)
            return;
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(bdres::ID_PROPOSE), nullptr);
        WaitUntil([&] {
            char text[200] = {};
            WinQueryDlgItemText(dlg, bdres::ID_DEVICE_NOTE, sizeof text, text);
            note = text;
            return !note.empty();
        });
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
        closed = WaitUntil([&] { return !WinIsWindowVisible(dlg); }, 5000);
        if (!closed)
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    SetScanDriver(nullptr);
    EXPECT_EQ(note, kNoDeviceNote);
    ASSERT_TRUE(closed);
    EXPECT_STREQ(Main()->Record().DevAddr, "");
    EXPECT_STREQ(Main()->Record().WorkPath, dir.c_str());

    // The defaults probe each title set: the run can start once that has ended.
    ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/in/first01.mpg").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return !Main()->Tasks()->ProbesPending(); }));
    ChooseAction(0);
    ASSERT_TRUE(RunFromMenu());
    EXPECT_EQ(BarText(bdres::ID_CREATE_TEXT), "Done.") << ReadFile(dir + "/BURNDECK.LOG");
    EXPECT_TRUE(std::filesystem::exists(dir + "/MyDvd/VIDEO_TS/VIDEO_TS.IFO"));

    Main()->SaveSettings();
    app->Stop();
    app = std::make_unique<WatchedApp>(dir.c_str());
    ASSERT_TRUE(app->Start());
    bool reopened = true;
    Drive([&] {
        HWND dlg = WaitForWindow("Configure program", 1500);
        reopened = dlg != 0;
        if (dlg)
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    EXPECT_FALSE(reopened);
}

TEST_F(UiRun, AbortDuringCreationEndsAbortedAndSkipsTheBurn)
{
    // The repair tool hangs until Abort ends the step; the worker is then held as it shows
    // "Aborted." until the test lets it go, so the pages can be turned while the run is still on.
    std::ofstream(dir + "/fakes/fake_repair.script") << "hang\n";
    std::ofstream(dir + "/fakes/fake_author.script") << "drain-stdin\n";
    Start(FAKE_REPAIR_PATH, "Holiday", FAKE_AUTHOR_PATH);
    Watched()->holdAtAborted = true;
    ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/in/first01.mpg").c_str()));
    ChooseAction(2);
    boxes.answer = MBID_YES;
    HWND frame = Main()->Frame ? Main()->Frame : Main()->Window;
    ASSERT_TRUE(PmTestChooseMenuItem(frame, bdres::CMD_START));
    ASSERT_TRUE(PumpUntil([&] { return Main()->Engine().Run().AbortableTool() != kNoPid; }));
    WinSendDlgItemMsg(Main()->Progress()->Window, bdres::ID_ABORT, BM_CLICK, nullptr, nullptr);
    EXPECT_TRUE(boxes.Saw("Abort current action now ?"));
    HWND other = ActivateOtherWindow();
    EXPECT_EQ(Main()->Engine().Run().ActionsLeft(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return Watched()->Held(); }));
    // Turning to the Tasks page and back, or opening a menu, must not bring the actions back.
    Main()->TurnToPage(kTasksPage);
    PmTestPump(50);
    WinSendMsg(Main()->Window, WM_INITMENU, MPFROMSHORT(bdres::CMD_FILE),
               MPFROMHWND(WinWindowFromID(Main()->Window, FID_MENU)));
    Main()->TurnToPage(kProgressPage);
    PmTestPump(50);
    EXPECT_TRUE(Main()->WorkerActive()) << "the run ended before the pages were turned";
    EXPECT_EQ(Main()->Engine().Run().ActionsLeft(), 0u);

    Watched()->Release();
    ASSERT_TRUE(PumpUntil([&] { return Main()->RunsCompleted() == 1 && !Main()->WorkerActive(); }, 120000));
    EXPECT_EQ(BarText(bdres::ID_CREATE_TEXT), "Aborted.");
    char status[64] = "";
    BOOKTEXT statusText{status, sizeof status};
    WinSendMsg(Main()->Notebook.Handle(), BKM_QUERYSTATUSLINETEXT, MPFROMULONG(Main()->Log()->PageId), &statusText);
    EXPECT_STREQ(status, "Create and burn DVD: aborted");
    EXPECT_EQ(notices.Taken(), std::vector<std::string>{"BurnDeck|Create and burn DVD: aborted"});
    WinDestroyWindow(other);
    EXPECT_FALSE(boxes.Saw("No DVD file structure on target path:\n" + dir + "/Holiday"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/fakes/fake_cdrecord.1.args"));
    // Once the run is over, Start runs again what the Tasks page shows.
    HWND start = WinWindowFromID(Main()->Progress()->Window, bdres::ID_START);
    EXPECT_TRUE(PumpUntil([&] { return WinIsWindowEnabled(start) != FALSE; }, 10000));
    EXPECT_EQ(Main()->Record().SelectedActions, static_cast<std::uint32_t>(kActionCreateAndBurn));
}

// Quits while the repair tool hangs in a run: `quit` runs in a forked copy of the program, where
// it must end the program at once and the tools of the running step with it. The copy shares the
// tools with this process, whose run then ends by itself: nothing else would end the repair tool.
void UiRun::QuitDuringARun(const std::function<void()>& quit)
{
    std::ofstream(dir + "/fakes/fake_repair.script") << "hang\n";
    std::ofstream(dir + "/fakes/fake_author.script") << "drain-stdin\n";
    Start(FAKE_REPAIR_PATH, "Holiday", FAKE_AUTHOR_PATH);
    ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/in/first01.mpg").c_str()));
    ChooseAction(0);
    boxes.answer = MBID_YES;
    HWND frame = Main()->Frame ? Main()->Frame : Main()->Window;
    ASSERT_TRUE(PmTestChooseMenuItem(frame, bdres::CMD_START));
    ASSERT_TRUE(PumpUntil([&] { return Main()->Engine().Run().AbortableTool() != kNoPid; }));
    Main()->Record().BufferSize = 48;  // changed during the run; must reach the file
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(quit(), testing::ExitedWithCode(0), "");
    EXPECT_NE(ReadFile(dir + "/BURNDECK.INI").find("BufferSize=hex:30000000"), std::string::npos)
        << ReadFile(dir + "/BURNDECK.INI");
    bool ended = PumpUntil([&] { return Main()->RunsCompleted() == 1 && !Main()->WorkerActive(); }, 60000);
    EXPECT_TRUE(ended) << "the tools outlived the program";
    if (!ended) {
        // Abort the run before the fixture ends.
        WinSendDlgItemMsg(Main()->Progress()->Window, bdres::ID_ABORT, BM_CLICK, nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return Main()->RunsCompleted() == 1 && !Main()->WorkerActive(); }, 120000));
    }
    EXPECT_NE(ReadFile(dir + "/BURNDECK.LOG").find("DECK: fake_repair ended by signal 9 !"), std::string::npos)
        << ReadFile(dir + "/BURNDECK.LOG");
}

TEST_F(UiRun, TheMessageLoopEndingDuringARunSavesTheSettingsAndEndsTheTools)
{
    // As when the desktop session ends: WM_QUIT ends the loop while the worker still reports.
    QuitDuringARun([&] { app->Stop(); });
}

TEST_F(UiRun, QuittingDuringARunSavesTheSettingsAndEndsTheTools)
{
    // The question is answered Yes in the copy that quits.
    QuitDuringARun([&] { WinSendMsg(Main()->Window, WM_CLOSE, nullptr, nullptr); });
}
