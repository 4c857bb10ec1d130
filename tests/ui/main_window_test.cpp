// The real main window: first start, the Configure dialog's OK, quitting idle and during a run.
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <strings.h>

#include "burndeck/burndeck_resources.h"
#include "jobs/disc_plan.h"
#include "jobs/job_engine.h"
#include "jobs/settings.h"
#include "pm/pmhelp.h"
#include "pm/pmtestsys.h"
#include "testsupport/fifo_partner.h"
#include "ui/log_page.h"
#include "ui/progress_page.h"
#include "ui/tasks_page.h"
#include "testsupport/run_state_seam.h"
#include "ui_fixture.h"

// Drives the real main window and its Tasks, Progress and Log pages through window messages and
// direct calls, then reads the outcome back from the controls, the project record, the collected
// message boxes and the files in the test's folder. Most tests begin with StartApp; those that
// need a particular folder or start files build a TestApp themselves and call Start, setting up
// everything the start reads beforehand. Dialogs that hold up the program are found by title and
// answered in a function handed to Drive. Posted messages take effect only when the test pumps, so
// a pump or a wait stands between the act and its check. Tests that begin a run through
// RunStateTestSeam end it again before they finish.
TEST_F(UiTest, OpensWithThreePagesAndTheirTabs)
{
    StartApp(true);
    ASSERT_NE(Main()->Tasks(), nullptr);
    ASSERT_NE(Main()->Progress(), nullptr);
    ASSERT_NE(Main()->Log(), nullptr);
    const char* expected[] = {"Tasks", "Progress", "Log"};
    // Pages are fetched by index, so the order of the expected names is the page order too: 0 is
    // Tasks, 1 Progress, 2 Log.
    for (LONG i = 0; i < 3; ++i) {
        char text[32] = {};
        Main()->GetPage(i)->GetTabText(text, sizeof text);
        EXPECT_STREQ(text, expected[i]);
    }
    char title[64] = {};
    WinQueryWindowText(Main()->Window, sizeof title, title);
    EXPECT_STREQ(title, "BurnDeck");
    EXPECT_TRUE(Main()->Log()->HasLogFile());
}

TEST_F(UiTest, FirstStartShowsHelpThenConfigure)
{
    StartApp(false);
    // Set inside the driven function and checked after Drive, so a dialog that never came fails
    // here while the rest of the test can still report the help panel.
    bool configureSeen = false;
    Drive([&] {
        HWND dlg = WaitForWindow("Configure program");
        configureSeen = dlg != 0;
        // Cancel closes the dialog without storing anything, which is why the device address is
        // still empty at the end.
        if (dlg)
            WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    EXPECT_TRUE(configureSeen);
    ULONG panel = 0;
    char heading[128] = {};
    char text[64] = {};
    // The panel's number decides which help is shown; the heading and the 64 bytes of text are
    // only fetched because the call takes buffers for them.
    ASSERT_TRUE(PmTestHelpShown(app->HelpInstance, &panel, sizeof heading, heading, sizeof text, text));
    EXPECT_EQ(panel, bdres::HLP_MAIN);
    EXPECT_EQ(Main()->Record().DevAddr[0], '\0');
}

// The device address is not among them: without a recorder, folders and images are still made.
TEST_F(UiTest, ConfigureRefusesOkWhileARequiredFieldIsEmptyButTakesNoDeviceAddress)
{
    StartApp(false);
    const ULONG required[] = {bdres::ID_WORK_PATH, bdres::ID_PREPARE, bdres::ID_AUTHOR,
                              bdres::ID_IMAGE,     bdres::ID_RECORD,  bdres::ID_RECORD2};
    std::vector<ULONG> accepted;
    bool closedAtLast = false;
    const std::string workPath = dir;
    Drive([&] {
        HWND dlg = WaitForWindow("Configure program");
        if (!dlg)
            return;
        // One round for each required field: all six are filled, then exactly one is emptied, so a
        // refusal can have no other cause.
        for (ULONG id : required) {
            for (ULONG other : required)
                WinSetDlgItemText(dlg, other, "tool");
            WinSetDlgItemText(dlg, bdres::ID_DEV_ADDR, "0,1,0");
            // Replaces the "tool" just put there by a folder that exists. This has to come before
            // the field under test is emptied, or the round for the work path would fill it again.
            WinSetDlgItemText(dlg, bdres::ID_WORK_PATH, workPath.c_str());
            WinSetDlgItemText(dlg, id, "");
            WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
            // A refused OK leaves the dialog on the screen. Once it has closed, the later rounds
            // find it invisible as well and add their fields too, so only the first entry of the
            // list means anything.
            if (!WinIsWindowVisible(dlg))
                accepted.push_back(id);
        }
        // The last round left only ID_RECORD2 empty. Filling it makes the required fields
        // complete, so the empty device address is the only thing left that could stop OK.
        WinSetDlgItemText(dlg, required[std::size(required) - 1], "tool");  // the last one emptied
        WinSetDlgItemText(dlg, bdres::ID_DEV_ADDR, "");
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
        closedAtLast = WaitUntil([&] { return !WinIsWindowVisible(dlg); }, 5000);
        // A dialog that still refuses is cancelled, so that the test ends with a failed check and
        // not with an open dialog.
        if (!closedAtLast)
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    EXPECT_TRUE(accepted.empty()) << "first field accepted empty: " << (accepted.empty() ? 0 : accepted[0]);
    EXPECT_TRUE(closedAtLast);
    EXPECT_STREQ(Main()->Record().DevAddr, "");
    EXPECT_STREQ(Main()->Record().Record2, "tool");
}

// A value that is no number takes its default and is named in one box at start, beside every
// key that no setting reads; a file read as it stands shows none.
TEST_F(UiTest, SettingsNotReadAsTheyStandAreNamedOnceInABox)
{
    WriteSettings("DummyMode=yes\nBurnSpeed=4\nVerifyDisc=0\n[Video]\nDiscSize=8147\n");
    StartApp(true);
    PmTestPump(200);
    const std::string file = dir + "/BURNDECK.INI";
    // Comparing the whole list checks the number of boxes as well as the words: both complaints
    // have to share a single box.
    EXPECT_EQ(boxes.texts,
              std::vector<std::string>{"Some settings in " + file +
                                       " are not read as they stand:\n"
                                       "line 5: DummyMode=yes is not a number from 0 to 4294967295; BurnDeck uses "
                                       "the default, 0.\n"
                                       "line 9: DiscSize is under [Video], not [General], and is not read.\n"
                                       "The defaults replace those values when BurnDeck saves its settings."});
    EXPECT_EQ(Main()->Record().DummyMode, 0u);
    EXPECT_EQ(Main()->Record().BurnSpeed, 4u);
    // This 0 was read from the file, while DummyMode's 0 is the default put in place of "yes". A
    // plain zero is a value like any other and is not reported.
    EXPECT_EQ(Main()->Record().VerifyDisc, 0u);
    // 8147 stood under the wrong section, so the default has to be in force here.
    EXPECT_EQ(Main()->Record().DiscSize, kSingleLayerMiB);
}

TEST_F(UiTest, QuittingWhileIdleSavesTheSettings)
{
    StartApp(true);
    // Changed in memory only; the file can hold 7 only if closing the window saves the record.
    Main()->Record().BurnSpeed = 7;
    WinPostMsg(Main()->Window, WM_CLOSE, nullptr, nullptr);
    PmTestPump(300);
    EXPECT_TRUE(boxes.texts.empty());
    ProjectRecord saved;
    // The settings are loaded into a separate record that has just been reset, so the values
    // compared come from the saved file and not from the running window.
    ResetProjectRecord(saved);
    LoadSettings(saved, dir.c_str());
    EXPECT_EQ(saved.BurnSpeed, 7u);
    EXPECT_STREQ(saved.DevAddr, "0,1,0");
}

// No folder for the settings could be written: the program says so once at start and runs
// with the defaults, writing neither settings nor log into the folder it was started from.
TEST_F(UiTest, WithoutASettingsFolderItSaysSoAndWritesNothing)
{
    // An empty folder made the current one: a file written under a bare name, without a settings
    // folder before it, would land here and be found by the last check.
    const std::string start = dir + "/start";
    ASSERT_TRUE(testsupport::MakeDirs(start));
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(start.c_str()), 0);
    app = std::make_unique<TestApp>("", "/home/u/.local/share/burndeck: Permission denied");
    // The result is kept and asserted only after the old current folder is restored. An assertion
    // at this point would leave the test function and keep the whole process in the test's folder.
    bool started = app->Start();
    // An explicit save, still inside the start folder, because it must write nothing there either.
    if (started)
        Main()->SaveSettings();
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(started);

    EXPECT_EQ(
        boxes.texts,
        std::vector<std::string>{"No folder for the settings can be written (/home/u/.local/share/burndeck: "
                                 "Permission denied).\nBurnDeck runs with the default settings and saves nothing."});
    EXPECT_EQ(Main()->Record().BufferSize, 16u);
    EXPECT_STREQ(Main()->Record().FolderName, "MyDvd");
    EXPECT_STREQ(Main()->Record().WorkPath, "");
    EXPECT_FALSE(Main()->Log()->HasLogFile());
    EXPECT_TRUE(std::filesystem::is_empty(start));
}

// An installed program's settings live in the per-user data folder: its log goes there too, and
// the work path it has not been given is the videos folder's BurnDeck, made at the start.
TEST_F(UiTest, AnInstalledProgramLogsBesideItsSettingsAndWorksInTheVideosFolder)
{
    const std::string videos = dir + "/home/Videos/BurnDeck";
    struct Case {
        const char* what;
        std::string settings;  // BURNDECK.INI's lines after [General]
        std::string workPath;
    } cases[] = {
        {"first start", "", videos},
        {"a work path of the user's", "WorkPath=" + dir + "/mine\n", dir + "/mine"},
    };
    // Both rounds share one folder, so the videos folder and the log of the round before are
    // removed first; otherwise they would satisfy the checks of the second round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir + "/home");
        ASSERT_TRUE(testsupport::WriteFile(dir + "/BURNDECK.INI", "[General]\nDevAddr=0,1,0\nProbe=\n" + c.settings));
        std::filesystem::remove(dir + "/BURNDECK.LOG");
        app = std::make_unique<TestApp>(dir.c_str());
        // Has to be called before Start, since the start chooses the work path and makes its
        // folder.
        app->UsePerUserPlaces(videos.c_str());
        ASSERT_TRUE(app->Start());
        EXPECT_EQ(std::string(Main()->Record().WorkPath), c.workPath);
        // The videos folder is made only when it is the work path. In the second round the user's
        // own path is in force and the folder removed above must not come back.
        EXPECT_EQ(std::filesystem::is_directory(videos), c.workPath == videos);
        Main()->Log()->AddLine("a line");
        Main()->FlushLog();
        EXPECT_NE(ReadFile(dir + "/BURNDECK.LOG").find("a line"), std::string::npos);
        // In both rounds the work path differs from the settings folder, so a log written to the
        // wrong one of the two is noticed.
        EXPECT_FALSE(std::filesystem::exists(c.workPath + "/BURNDECK.LOG"));
        app->Stop();
        app.reset();
    }
}

// A FIFO under the name of the settings file or of the log: BurnDeck starts without waiting on
// it, says so in an error box and leaves it as it is.
TEST_F(UiTest, AFifoAsTheSettingsFileOrTheLogIsRefusedWithAnErrorBox)
{
    const struct {
        const char* name;
        testsupport::FifoPartner::Side partner;  // the end BurnDeck would have waited for
        std::string box;
    } cases[] = {
        {"BURNDECK.INI", testsupport::FifoPartner::kWriter,
         "BurnDeck cannot use its settings as they are:\nthe settings file DIR/BURNDECK.INI is not a regular file: "
         "nothing is read from it or saved in it.\nWhat could not be read is left empty."},
        {"BURNDECK.LOG", testsupport::FifoPartner::kReader,
         "DIR/BURNDECK.LOG is not a regular file: the log is kept in the window only."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder of its own, so the FIFO of one round cannot disturb the next.
        const std::string folder = dir + "/" + c.name + ".d";
        ASSERT_TRUE(testsupport::MakeDirs(folder));
        // The work path is the same folder, so in the log's round BURNDECK.LOG is looked for where
        // the FIFO stands.
        ASSERT_TRUE(testsupport::WriteFile(folder + "/BURNDECK.INI",
                                           "[General]\nWorkPath=" + folder + "\nDevAddr=0,1,0\nProbe=\n"));
        // The settings file just written has to make way before a FIFO can be created under its
        // name. In the log's round it stays and is read normally.
        if (std::strcmp(c.name, "BURNDECK.INI") == 0) {
            ASSERT_EQ(unlink((folder + "/BURNDECK.INI").c_str()), 0);
        }
        testsupport::FifoPartner fifo(folder + "/" + c.name, c.partner);
        ASSERT_TRUE(fifo.Made());
        boxes.texts.clear();
        std::string box = c.box;
        // The expected text depends on the test's folder, so DIR is filled in here; it occurs once
        // in each text.
        box.replace(box.find("DIR"), 3, folder);
        app = std::make_unique<TestApp>(folder.c_str());
        ASSERT_TRUE(app->Start());
        // Unread settings have no device address: the first start's Configure follows the box.
        const bool firstStart = c.partner == testsupport::FifoPartner::kWriter;
        // In the settings round two windows come one after the other: the error box, then
        // Configure, which has to be cancelled. In the log's round only the box is awaited.
        Drive([&] {
            WaitUntil([&] { return boxes.Saw(box); });
            if (firstStart)
                if (HWND dlg = WaitForWindow("Configure program"))
                    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
        });
        // Saving must leave the FIFO alone and bring up no second box; the comparison of the whole
        // list below would show one.
        Main()->SaveSettings();
        EXPECT_EQ(boxes.texts, std::vector<std::string>{box});
        EXPECT_FALSE(Main()->Log()->HasLogFile());
        struct stat info;
        // Looks at the entry itself after start and save: a program that had replaced the FIFO by
        // a regular file would be caught here.
        ASSERT_EQ(lstat((folder + "/" + c.name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        app->Stop();
        app.reset();
    }
}

// `burndeck FILE...`: the files are in the title set list from the start, checked as Add checks
// a chosen file; one that is not there is named in a box and left out.
TEST_F(UiTest, FilesNamedAtTheStartAreInTheTitleSetList)
{
    WriteSettings("");
    ASSERT_TRUE(testsupport::MakeDirs(dir + "/in"));
    ASSERT_TRUE(testsupport::MakeSizedFile(dir + "/in/first.mpg", 3 << 20));
    ASSERT_TRUE(testsupport::MakeSizedFile(dir + "/in/second.mpg", 1 << 20));
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The names are given relative to this folder, but Start runs after the old one is restored.
    // AddStartFile therefore has to complete each name while it is called; the paths compared
    // below begin with the test's folder.
    ASSERT_EQ(chdir((dir + "/in").c_str()), 0);
    app = std::make_unique<TestApp>(dir.c_str());
    // Two usable files with a missing one and a folder among them. The refused ones leave no gap:
    // first.mpg becomes title set 1 and second.mpg title set 2.
    for (const char* file : {"first.mpg", "gone.mpg", "../in", "second.mpg"})
        app->AddStartFile(file);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(app->Start());

    TasksPage* tasks = Main()->Tasks();
    ASSERT_EQ(tasks->TitleSetCount(), 2u);
    struct Entry {
        std::string path;
        ULONG sizeMB;
    } entries[] = {{dir + "/in/first.mpg", 3}, {dir + "/in/second.mpg", 1}};
    // Entries are counted from 0 but title sets from 1, hence i + 1. Sizes are in MiB: 3 << 20
    // bytes give 3.
    for (ULONG i = 0; i < 2; ++i) {
        ULONG vts = 0;
        ULONG size = 0;
        char path[kPathSize] = {};
        ASSERT_TRUE(tasks->QueryTitleSet(i, &vts, path, sizeof path, &size));
        EXPECT_EQ(vts, i + 1);
        EXPECT_EQ(path, entries[i].path);
        EXPECT_EQ(size, entries[i].sizeMB);
    }
    // Committed: Start needs nothing more.
    EXPECT_EQ(Main()->Record().TitleCount, 2u);
    EXPECT_STREQ(Main()->Record().LastOpenPath, (dir + "/in").c_str());
    EXPECT_EQ(boxes.texts,
              (std::vector<std::string>{"Cannot add " + dir + "/in/gone.mpg:\nNo such file or directory",
                                        "Cannot add " + dir + "/in/../in:\nIt is not a file."}));
}

TEST_F(UiTest, QuittingDuringARunAsksAndNoKeepsTheProgram)
{
    StartApp(true);
    // Read before the run begins, as the measure for "nothing saved" further down.
    std::string before = ReadFile(dir + "/BURNDECK.INI");
    RunStateTestSeam::BeginRun(Main()->Engine(), kActionCreate);
    // The answer has to be in place before WM_CLOSE is handled, since the box is answered as soon
    // as it comes up.
    boxes.answer = MBID_NO;
    WinPostMsg(Main()->Window, WM_CLOSE, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty(); }));
    EXPECT_TRUE(boxes.Saw("There are action in progress.\nDo you really want to quit ?"));
    // Gives a close that went ahead despite the No time to take effect; without this the next
    // check could pass too early.
    PmTestPump(200);
    EXPECT_TRUE(WinIsWindow(app->Anchor(), Main()->Window));
    EXPECT_EQ(ReadFile(dir + "/BURNDECK.INI"), before);  // nothing saved on No
    RunStateTestSeam::EndRun(Main()->Engine());
}

TEST_F(UiTest, KeysHelpIsDisabledAndStartFollowsCanStart)
{
    StartApp(true);
    HWND menu = WinWindowFromID(Main()->Window, FID_MENU);
    ASSERT_NE(menu, 0u);
    // Sent by hand in place of a click on the menu: the window sets the items' state when it gets
    // this message, so the attributes are read only afterwards.
    WinSendMsg(Main()->Window, WM_INITMENU, MPFROMSHORT(bdres::CMD_FILE), MPFROMHWND(menu));
    auto disabled = [&](USHORT id) {
        // TRUE extends the search to submenus, where these items are. The reply holds the
        // attribute bits asked for, so anything but zero means disabled.
        return (SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_DISABLED))) &
                MIA_DISABLED) != 0;
    };
    EXPECT_TRUE(disabled(bdres::CMD_KEYS_HELP));
    EXPECT_TRUE(disabled(bdres::CMD_START));  // no title set yet
    EXPECT_FALSE(disabled(bdres::CMD_CONFIGURE));

    // A title set and a project name: opening the menu commits them, and Start can be chosen.
    ASSERT_TRUE(testsupport::WriteFile(dir + "/trip01.mpg", "x"));
    ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/trip01.mpg").c_str()));
    WinSetDlgItemText(Main()->Tasks()->Window, bdres::ID_PROJECT, "Trip");
    // The project name was only typed into the control. Start's state can change only after this
    // second message has made the page commit it.
    WinSendMsg(Main()->Window, WM_INITMENU, MPFROMSHORT(bdres::CMD_FILE), MPFROMHWND(menu));
    EXPECT_FALSE(disabled(bdres::CMD_START));
    EXPECT_TRUE(disabled(bdres::CMD_KEYS_HELP));
}

TEST_F(UiTest, OpeningAMenuCommitsTheTasksPage)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    WinSetDlgItemText(tasks->Window, bdres::ID_PROJECT, "Trip");
    // Index 3 of the Actions box is the blanking entry; the action text and the action bits
    // checked below both have to follow from it.
    WinSendDlgItemMsg(tasks->Window, bdres::ID_ACTION, LM_SELECTITEM, MPFROMLONG(3), MPFROMLONG(TRUE));
    HWND menu = WinWindowFromID(Main()->Window, FID_MENU);
    WinSendMsg(Main()->Window, WM_INITMENU, MPFROMSHORT(bdres::CMD_FILE), MPFROMHWND(menu));
    EXPECT_STREQ(Main()->Record().FolderName, "Trip");
    EXPECT_STREQ(Main()->Record().ActionText, "Blank DVD-RW media");
    EXPECT_EQ(Main()->Record().SelectedActions, static_cast<unsigned>(kActionBlank));
    // The search ignores case, so "trip" finds the "Trip" just committed. The reply is the entry's
    // index, or negative when there is none.
    EXPECT_GE(LONGFROMMR(WinSendDlgItemMsg(tasks->Window, bdres::ID_PROJECT, LM_SEARCHSTRING,
                                           MPFROM2SHORT(0, static_cast<USHORT>(LIT_FIRST)), MPFROMP("trip"))),
              0);
    // The same name in other letters is not listed twice.
    WinSetDlgItemText(tasks->Window, bdres::ID_PROJECT, "TRIP");
    // A second commit with the same name in capitals; the loop then counts every entry that equals
    // "trip" without regard to case and must find one.
    WinSendMsg(Main()->Window, WM_INITMENU, MPFROMSHORT(bdres::CMD_FILE), MPFROMHWND(menu));
    LONG listed = 0;
    LONG count = LONGFROMMR(WinSendDlgItemMsg(tasks->Window, bdres::ID_PROJECT, LM_QUERYITEMCOUNT, nullptr, nullptr));
    for (LONG i = 0; i < count; ++i) {
        char item[64] = {};
        WinSendDlgItemMsg(tasks->Window, bdres::ID_PROJECT, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), 64),
                          MPFROMP(item));
        listed += strcasecmp(item, "trip") == 0 ? 1 : 0;
    }
    EXPECT_EQ(listed, 1);
    // Blanking needs no project name, so the name field is disabled.
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(tasks->Window, bdres::ID_PROJECT)));
}

TEST(UiFonts, OnlySystemsNewerThan2030KeepTheTemplateFont)
{
    // The two numbers compare as a version: 20.30 is the last that does not keep the font and
    // 20.31 the first that does. 21.0 keeps it though its minor number is below 30, and 4.99 does
    // not though its minor number is above.
    struct Case {
        ULONG major, minor;
        bool keeps;
    } cases[] = {{20, 30, false}, {20, 31, true}, {20, 45, true}, {21, 0, true}, {4, 99, false}};
    for (const Case& c : cases)
        EXPECT_EQ(KeepsTemplateFont(c.major, c.minor), c.keeps) << c.major << "." << c.minor;
}

TEST_F(UiTest, TitleBarAndMenuTakeTheBoldFont)
{
    StartApp(true);
    auto font = [](HWND hwnd) {
        // Zeroed first, so a window without a font setting gives an empty string and fails the
        // comparison.
        char name[64] = {};
        ULONG found = 0;
        WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &found, sizeof name, name, 0);
        return std::string(name);
    };
    const std::string bold = DialogFonts().BoldFont;
    // Which of the two it is depends on the system the test runs on; the title bar and the menu
    // are then compared with the one actually chosen.
    EXPECT_TRUE(bold == "9.WarpSans Bold" || bold == "8.Helv") << bold;
    EXPECT_EQ(font(WinWindowFromID(Main()->Window, FID_TITLEBAR)), bold);
    EXPECT_EQ(font(WinWindowFromID(Main()->Window, FID_MENU)), bold);
}

TEST_F(UiTest, ProgressButtonsFollowCanStartAndTheRun)
{
    StartApp(true);
    ProgressPage* progress = Main()->Progress();
    ProjectRecord& record = Main()->Record();
    auto enabled = [&](ULONG id) { return WinIsWindowEnabled(WinWindowFromID(progress->Window, id)) != FALSE; };
    struct Case {
        const char* devAddr;
        std::uint32_t selected;
        std::uint32_t running;
        // The expected state of the two buttons. The first and last rows differ only in the
        // running action, which turns Start off and Abort on.
        bool start, abort;
    } cases[] = {
        {"0,1,0", kActionBlank, 0, true, false},
        {"", kActionBlank, 0, false, false},
        {"0,1,0", kActionBurn, 0, false, false},  // no VIDEO_TS.IFO in the project folder
        {"0,1,0", kActionBlank, kActionBlank, false, true},
    };
    // The rows share one record and one engine, so each round sets the address, the name, the
    // action and the run state anew and inherits nothing from the row before.
    for (const Case& c : cases) {
        CopyField(record.DevAddr, c.devAddr);
        CopyField(record.FolderName, "Holiday");
        record.SelectedActions = c.selected;
        if (c.running != 0)
            RunStateTestSeam::BeginRun(Main()->Engine(), c.running);
        else
            RunStateTestSeam::EndRun(Main()->Engine());
        // The record was changed behind the page's back; the buttons follow it only when the page
        // is refreshed.
        progress->Refresh();
        EXPECT_EQ(enabled(bdres::ID_START), c.start) << c.devAddr << " " << c.selected << " " << c.running;
        EXPECT_EQ(enabled(bdres::ID_ABORT), c.abort) << c.devAddr << " " << c.selected << " " << c.running;
    }
    RunStateTestSeam::EndRun(Main()->Engine());
}

TEST_F(UiTest, AbortWithoutARunningToolAsksNothing)
{
    StartApp(true);
    RunStateTestSeam::BeginRun(Main()->Engine(), kActionCreate);
    // Enables Abort for the run just begun. With the button still disabled, the absence of a box
    // would prove nothing.
    Main()->Progress()->Refresh();
    WinSendDlgItemMsg(Main()->Progress()->Window, bdres::ID_ABORT, BM_CLICK, nullptr, nullptr);
    PmTestPump(100);
    EXPECT_TRUE(boxes.texts.empty());
    RunStateTestSeam::EndRun(Main()->Engine());
}

TEST_F(UiTest, AboutShowsTheVersionBesideTheProductPicture)
{
    StartApp(true);
    // Posted and not sent, so the test reaches Drive before the box opens and can answer it there.
    WinPostMsg(Main()->Window, WM_COMMAND, MPFROMSHORT(bdres::CMD_ABOUT), nullptr);
    std::string title;
    ULONG pictureCorner = 0, pictureCentreLeft = 0;
    bool sawPicture = false;
    Drive([&] {
        HWND about = WaitForWindow("Product information");
        ASSERT_NE(about, 0u);
        // Walks the dialog's child windows from the top one on. The version line is recognised by
        // its first eight letters, the picture by its control style.
        for (HWND child = WinQueryWindow(about, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT)) {
            char text[64] = {};
            WinQueryWindowText(child, sizeof text, text);
            if (std::strncmp(text, "BURNDECK", 8) == 0)
                title = text;
            if ((WinQueryWindowULong(child, QWL_STYLE) & SS_BITMAP) == 0)
                continue;
            RECTL r;
            ASSERT_TRUE(WinQueryWindowRect(child, &r));
            // Window coordinates start at the bottom left, so yTop - 3 is just below the upper
            // edge and yTop / 2 halfway up. Both points lie 2 pixels in from the left.
            sawPicture = PmTestPixel(child, 2, r.yTop - 3, &pictureCorner) &&
                PmTestPixel(child, 2, r.yTop / 2, &pictureCentreLeft);
        }
        WinPostMsg(about, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
        WaitUntil([&] { return !WinIsWindow(0, about); });
    });
    EXPECT_EQ(title, "BURNDECK, v1.04");
    ASSERT_TRUE(sawPicture) << "no picture control in the About box";
    // The picture's edge is deep blue; an empty picture control shows the grey dialog instead.
    for (ULONG rgb : {pictureCorner, pictureCentreLeft}) {
        // Red is in bits 16 to 23 and blue in bits 0 to 7. A grey has equal parts and cannot pass:
        // 0xCCCCCC would need 204 > 264.
        unsigned red = (rgb >> 16) & 0xFF, blue = rgb & 0xFF;
        EXPECT_GT(blue, red + 60) << std::hex << rgb;
    }
}

TEST_F(UiTest, AnEnlargedMainWindowGivesItsRoomToTheTitleSetListAndTheLog)
{
    StartApp(true);
    // The outer window is the one to resize: the frame where there is one, otherwise the main
    // window itself.
    HWND frame = Main()->Frame ? Main()->Frame : Main()->Window;
    struct Rect {
        LONG x = 0, y = 0, cx = 0, cy = 0;
    };
    // These rectangles count y downwards from the top, unlike the window system's own coordinates.
    // A control that keeps its distance from the top edge therefore keeps its y while the window
    // grows.
    auto rectOf = [&](HWND page, ULONG id) {
        Rect r;
        EXPECT_TRUE(PmTestWidgetRect(WinWindowFromID(page, id), &r.x, &r.y, &r.cx, &r.cy)) << id;
        return r;
    };
    HWND tasks = Main()->Tasks()->Window;
    HWND log = Main()->Log()->Window;
    const Rect list = rectOf(tasks, bdres::ID_TITLE_LIST), add = rectOf(tasks, bdres::ID_ADD),
               action = rectOf(tasks, bdres::ID_ACTION), lines = rectOf(log, bdres::ID_LOG_LIST);
    SWP before{};
    ASSERT_TRUE(WinQueryWindowPos(frame, &before));
    // SWP_SIZE alone is given, so the zeros for position and order are ignored and only the size
    // changes.
    ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, before.cx + 150, before.cy + 100, SWP_SIZE));
    PmTestPump(20);

    const Rect bigList = rectOf(tasks, bdres::ID_TITLE_LIST), bigAdd = rectOf(tasks, bdres::ID_ADD),
               bigAction = rectOf(tasks, bdres::ID_ACTION), bigLines = rectOf(log, bdres::ID_LOG_LIST);
    // The list takes all of the added 150 by 100 pixels, so nothing is left over for the controls
    // around it.
    EXPECT_EQ(bigList.cx - list.cx, 150);
    EXPECT_EQ(bigList.cy - list.cy, 100);
    EXPECT_EQ(bigList.y, list.y);  // below the row of the action and the project name, as before
    // The log's list has to grow by the same amount although the test never turns to the Log page.
    EXPECT_EQ(bigLines.cx - lines.cx, 150);
    EXPECT_EQ(bigLines.cy - lines.cy, 100);
    // The buttons stay beside the list at its top, the action where it was.
    EXPECT_EQ(bigAdd.x - add.x, 150);
    EXPECT_EQ(bigAdd.y, add.y);
    EXPECT_EQ(bigAction.x, action.x);
    EXPECT_EQ(bigAction.y, action.y);

    // Back to the size it opened with: everything where it was.
    ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, before.cx, before.cy, SWP_SIZE));
    PmTestPump(20);
    const Rect again = rectOf(tasks, bdres::ID_TITLE_LIST);
    // Going back to the first size must give the first layout exactly; rounding that added up from
    // one resize to the next would show here.
    EXPECT_EQ(again.cx, list.cx);
    EXPECT_EQ(again.cy, list.cy);
}
