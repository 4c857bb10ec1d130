// The notebook's status lines outside a run: why Start is not available.
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <string>

#include "burndeck/burndeck_resources.h"
#include "jobs/job_engine.h"
#include "pm/pmctl.h"

#include "pm/pmtestsys.h"
#include "ui/log_page.h"
#include "ui/progress_page.h"
#include "ui/tasks_page.h"
#include "testsupport/run_state_seam.h"
#include "ui_fixture.h"

namespace {

const std::string kNoTitleSet = "Add a title set to start.";
const std::string kNoName = "Name the project to start.";
const std::string kBadName = "The project name may not be \".\", \"..\" or contain \"/\".";
const std::string kNoVideoTs = "No VIDEO_TS folder in the project folder to burn.";
const std::string kNoDevice = "Set the device address in Configure to burn.";

class UiStatus : public UiTest {
protected:
    std::string Status(int page)
    {
        char buffer[128] = "unset";
        BOOKTEXT text{buffer, sizeof buffer};
        WinSendMsg(Main()->Notebook.Handle(), BKM_QUERYSTATUSLINETEXT, MPFROMULONG(Main()->GetPage(page)->PageId),
                   &text);
        return buffer;
    }
    void MakeVideoTs(const std::string& project)
    {
        ASSERT_TRUE(testsupport::MakeDirs(dir + "/" + project + "/VIDEO_TS"));
        ASSERT_TRUE(testsupport::WriteFile(dir + "/" + project + "/VIDEO_TS/VIDEO_TS.IFO", "ifo"));
    }
};

}  // namespace

// The Tasks page tells, as the user changes it, what Start would be missing.
TEST_F(UiStatus, TheTasksPageSaysWhyStartIsNotAvailableUntilNothingIsMissing)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    HWND page = tasks->Window;
    HWND project = WinWindowFromID(page, bdres::ID_PROJECT);
    EXPECT_EQ(Status(kTasksPage), kNoTitleSet);  // from the start
    ASSERT_TRUE(testsupport::WriteFile(dir + "/trip01.mpg", "x"));
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/trip01.mpg").c_str()));
    EXPECT_EQ(Status(kTasksPage), "");  // the project name of the settings

    struct Step {
        const char* name;
        LONG action;
        std::string status;
    } steps[] = {
        {".", 0, kBadName},      {"..", 2, kBadName}, {"a/b", 0, kBadName}, {"Trip", 0, ""},
        {"Trip", 1, kNoVideoTs}, {"", 1, kNoName},    {"", 3, ""},          {"", 4, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + " / action " + std::to_string(s.action));
        ASSERT_TRUE(PmTestChooseItem(WinWindowFromID(page, bdres::ID_ACTION), s.action));
        WinSetWindowText(project, "");
        ASSERT_TRUE(PmTestType(project, s.name));
        EXPECT_EQ(Status(kTasksPage), s.status);
    }

    // A burn finds the folder once it holds a file structure; without a device nothing starts.
    ASSERT_TRUE(PmTestChooseItem(WinWindowFromID(page, bdres::ID_ACTION), 1));
    ASSERT_TRUE(PmTestType(project, "Trip"));
    ASSERT_NO_FATAL_FAILURE(MakeVideoTs("Trip"));
    tasks->Refresh();
    EXPECT_EQ(Status(kTasksPage), "");
    Main()->Record().DevAddr[0] = '\0';
    tasks->Refresh();
    EXPECT_EQ(Status(kTasksPage), kNoDevice);
}

// The Progress page tells it from what the Tasks page committed, by the rule Start follows;
// during a run the action text the run shows stays.
TEST_F(UiStatus, TheProgressPageSaysWhyStartIsGreyedAndARunKeepsItsActionText)
{
    StartApp(true);
    ProgressPage* progress = Main()->Progress();
    ProjectRecord& record = Main()->Record();
    ASSERT_NO_FATAL_FAILURE(MakeVideoTs("Done"));
    HWND start = WinWindowFromID(progress->Window, bdres::ID_START);
    struct Case {
        const char* devAddr;
        std::uint32_t selected;
        std::uint32_t titles;
        const char* folder;
        std::string status;
    } cases[] = {
        {"0,1,0", kActionCreate, 0, "Trip", kNoTitleSet},
        {"0,1,0", kActionCreateAndBurn, 1, "", kNoName},
        {"0,1,0", kActionBurn, 0, "Trip", kNoVideoTs},
        {"0,1,0", kActionBurn, 0, "Done", ""},
        {"0,1,0", 0, 1, "Trip", "Choose an action to start."},
        {"", kActionBlank, 0, "", kNoDevice},
        {"", kActionCreateAndBurn, 1, "Trip", kNoDevice},
        {"", kActionCreate, 1, "Trip", ""},
        {"", kActionCreateAndIso, 1, "Trip", ""},
        {"0,1,0", kActionCreate, 1, "Trip", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CopyField(record.DevAddr, c.devAddr);
        CopyField(record.FolderName, c.folder);
        record.SelectedActions = c.selected;
        record.TitleCount = c.titles;
        progress->Refresh();
        EXPECT_EQ(Status(kProgressPage), c.status);
        EXPECT_EQ(WinIsWindowEnabled(start) != FALSE, c.status.empty());
    }

    record.TitleCount = 0;
    Main()->SetPageStatus(kProgressPage, "Create file structure");
    RunStateTestSeam::BeginRun(Main()->Engine(), kActionCreate);
    progress->Refresh();
    EXPECT_EQ(Status(kProgressPage), "Create file structure");
    RunStateTestSeam::EndRun(Main()->Engine());
}

namespace {

constexpr ULONG kRed = 0xFF0000;
constexpr ULONG kDarkBlue = 0x000080;
constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG kDarkGray = 0x808080;

// Runs with the fake repair and authoring tools, started from the menu as a user does.
class UiRunEnd : public UiStatus {
protected:
    void SetUp() override
    {
        UiStatus::SetUp();
        setenv("FAKE_TOOL_DIR", (dir + "/fakes").c_str(), 1);
        ASSERT_TRUE(testsupport::MakeDirs(dir + "/fakes"));
        // 2 MiB: a progress line at 1MB puts the bar at 50.
        ASSERT_TRUE(testsupport::MakeSizedFile(dir + "/trip01.mpg", 2 << 20));
        WriteSettings("Prepare=" FAKE_REPAIR_PATH "\nAuthor=" FAKE_AUTHOR_PATH "\nFolderName=Holiday\n");
        StartApp(true);
        ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/trip01.mpg").c_str()));
    }
    void Author(const std::string& script)
    {
        ASSERT_TRUE(testsupport::WriteFile(dir + "/fakes/fake_author.script", script));
    }
    // File - Start, Yes, and the pages updated after the run (the Tasks page's line is empty
    // from the end of the run until then).
    bool RunFromMenu()
    {
        boxes.answer = MBID_YES;
        unsigned before = Main()->RunsCompleted();
        if (!PmTestChooseMenuItem(Main()->Frame ? Main()->Frame : Main()->Window, bdres::CMD_START))
            return false;
        return PumpUntil(
            [&] { return Main()->RunsCompleted() > before && !Main()->WorkerActive() && !Status(kTasksPage).empty(); });
    }
    LONG BarPosition()
    {
        HWND bar = WinWindowFromID(Main()->Progress()->Window, bdres::ID_CREATE_BAR);
        return LONGFROMMR(
            WinSendMsg(bar, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), nullptr));
    }
    // The colour of the creation bar at a fraction of its width, halfway up.
    ULONG BarColour(double across)
    {
        HWND bar = WinWindowFromID(Main()->Progress()->Window, bdres::ID_CREATE_BAR);
        RECTL r{};
        WinQueryWindowRect(bar, &r);
        ULONG rgb = 0xDEAD;
        PmTestPixel(bar, static_cast<LONG>((r.xRight - r.xLeft) * across), (r.yTop - r.yBottom) / 2, &rgb);
        return rgb;
    }
    std::string BarText()
    {
        char text[32] = {};
        WinQueryDlgItemText(Main()->Progress()->Window, bdres::ID_CREATE_TEXT, sizeof text, text);
        return text;
    }
};

}  // namespace

// A failed run: every status line says so, and the bar stays where the tool stopped, in red.
// The next run that succeeds shows a full bar as usual and says done.
TEST_F(UiRunEnd, AFailedRunSaysSoAndItsBarStaysWhereItStoppedInRed)
{
    ASSERT_NO_FATAL_FAILURE(Author("drain-stdin\nerr STAT: VOBU 9 at 1MB, 1 PGCS\\n\nexit 3\n"));
    ASSERT_TRUE(RunFromMenu());
    const std::string failed = "Create file structure: failed, see Log";
    for (int page : {kTasksPage, kProgressPage, kLogPage})
        EXPECT_EQ(Status(page), failed) << page;
    EXPECT_EQ(BarText(), "Failed.");
    EXPECT_EQ(BarPosition(), 50);
    EXPECT_EQ(BarColour(0.25), kRed);
    EXPECT_EQ(BarColour(0.75), kWhite);
    ASSERT_NE(Main()->Log(), nullptr);

    ASSERT_NO_FATAL_FAILURE(Author("drain-stdin\n"));
    ASSERT_TRUE(RunFromMenu());
    for (int page : {kTasksPage, kProgressPage, kLogPage})
        EXPECT_EQ(Status(page), "Create file structure: done, in " + dir + "/Holiday") << page;
    EXPECT_EQ(BarText(), "Done.");
    EXPECT_EQ(BarPosition(), 99);
    EXPECT_EQ(BarColour(0.75), kDarkBlue);

    // A reason to refuse Start replaces the run's end until it goes away.
    WinSetDlgItemText(Main()->Tasks()->Window, bdres::ID_PROJECT, "");
    EXPECT_EQ(Status(kTasksPage), kNoName);
    WinSetDlgItemText(Main()->Tasks()->Window, bdres::ID_PROJECT, "Holiday");
    EXPECT_EQ(Status(kTasksPage), "Create file structure: done, in " + dir + "/Holiday");
}

// An aborted run leaves its bar where the tool was stopped, drawn grey rather than full and blue.
TEST_F(UiRunEnd, AnAbortedRunsBarStaysWhereItStoppedInGrey)
{
    ASSERT_NO_FATAL_FAILURE(Author("drain-stdin\nerr STAT: VOBU 9 at 1MB, 1 PGCS\\n\nhang\n"));
    boxes.answer = MBID_YES;
    unsigned before = Main()->RunsCompleted();
    ASSERT_TRUE(PmTestChooseMenuItem(Main()->Frame ? Main()->Frame : Main()->Window, bdres::CMD_START));
    ASSERT_TRUE(PumpUntil([&] { return BarPosition() == 50; }));
    WinSendMsg(Main()->Window, WM_COMMAND, MPFROMSHORT(bdres::CMD_ABORT), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    ASSERT_TRUE(PumpUntil([&] { return Main()->RunsCompleted() > before && !Main()->WorkerActive(); }));
    EXPECT_EQ(BarText(), "Aborted.");
    EXPECT_EQ(BarPosition(), 50);
    EXPECT_EQ(BarColour(0.25), kDarkGray);
    EXPECT_EQ(BarColour(0.75), kWhite);
}

// A failed run names its first error line in a box whose "Show in Log" selects that line; the Log
// page draws the error lines red, shows them alone on request and copies what it shows.
TEST_F(UiRunEnd, AFailedRunNamesItsFirstErrorAndTheLogPageShowsAndCopiesTheErrorLines)
{
    const std::string longLine = "INFO: " + std::string(40, 'x') + " " + std::string(90, 'y') + " end";
    ASSERT_NO_FATAL_FAILURE(Author("drain-stdin\nerr INFO: reading\\n\nerr " + longLine +
                                   "\\n\nerr ERR:  holiday.mpg: No such file or directory\\n\nexit 3\n"));
    ASSERT_TRUE(RunFromMenu());
    ASSERT_TRUE(PumpUntil(
        [&] {
            return boxes.Saw("The run failed:\nfake_author failed: ERR:  holiday.mpg: No such "
                             "file or directory");
        },
        10000));
    // The box's first button was pressed: the Log page shows, the tool's error line selected.
    EXPECT_EQ(Main()->GetPage(-1), Main()->Log());
    HWND list = WinWindowFromID(Main()->Log()->Window, bdres::ID_LOG_LIST);
    auto cell = [&](LONG row) {
        char text[512] = {};
        PmTestContainerCell(list, row, 1, sizeof text, text);
        return std::string(text);
    };
    auto rowOf = [&](const std::string& text) {
        for (LONG row = 0; row < static_cast<LONG>(Main()->Log()->LineCount()); ++row)
            if (cell(row) == text)
                return row;
        return static_cast<LONG>(-1);
    };
    auto* selected = static_cast<MINIRECORDCORE*>(
        WinSendMsg(list, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_SELECTED)));
    ASSERT_NE(selected, nullptr);
    LONG selectedRow = 0;
    for (auto* r = static_cast<MINIRECORDCORE*>(WinSendMsg(list, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, 0)));
         r && r != selected;
         r = static_cast<MINIRECORDCORE*>(WinSendMsg(list, CM_QUERYRECORD, r, MPFROM2SHORT(CMA_NEXT, 0))))
        ++selectedRow;
    EXPECT_EQ(cell(selectedRow), "ERR:  holiday.mpg: No such file or directory");

    // Error lines are red, the others in the list's own colour; a long line shows whole in its tooltip.
    const LONG info = rowOf("INFO: reading");
    const LONG toolError = rowOf("ERR:  holiday.mpg: No such file or directory");
    const LONG deckError = rowOf("DECK: fake_author failed with exit code 3 !");
    ASSERT_GE(info, 0);
    ASSERT_GE(toolError, 0);
    ASSERT_GE(deckError, 0);
    ULONG colour = 0;
    ASSERT_TRUE(PmTestContainerCellColour(list, toolError, 1, &colour));
    EXPECT_EQ(colour, 0xB00000u);
    ASSERT_TRUE(PmTestContainerCellColour(list, deckError, 1, &colour));
    EXPECT_EQ(colour, 0xB00000u);
    ASSERT_TRUE(PmTestContainerCellColour(list, info, 1, &colour));
    EXPECT_NE(colour, 0xB00000u);
    char tip[512] = {};
    ASSERT_TRUE(PmTestContainerCellTip(list, rowOf(longLine), 1, sizeof tip, tip));
    EXPECT_EQ(std::string(tip), "INFO: " + std::string(40, 'x') + "\n" + std::string(90, 'y') + " end");
    ASSERT_TRUE(PmTestContainerCellTip(list, info, 1, sizeof tip, tip));
    EXPECT_EQ(std::string(tip), "");

    // Ctrl+C copies the selected line as the log file has it.
    ASSERT_TRUE(PmTestCharKey(list, 'c', KC_CTRL));
    char copied[4096] = {};
    ASSERT_GT(WinQueryClipboardText(sizeof copied, copied), 0);
    EXPECT_NE(std::string(copied).find("  ERR:  holiday.mpg: No such file or directory\n"), std::string::npos)
        << copied;
    EXPECT_EQ(std::string(copied).find("INFO"), std::string::npos) << copied;

    // "Errors only" hides the other lines; "Copy all" copies what is shown.
    HWND errorsOnly = WinWindowFromID(Main()->Log()->Window, bdres::ID_LOG_ERRORS_ONLY);
    ASSERT_TRUE(PmTestClick(errorsOnly));
    PmTestPump(50);
    EXPECT_FALSE(PmTestContainerRowShown(list, info));
    EXPECT_TRUE(PmTestContainerRowShown(list, toolError) || PmTestContainerRowShown(list, deckError));
    ASSERT_TRUE(PmTestClick(WinWindowFromID(Main()->Log()->Window, bdres::ID_LOG_COPY_ALL)));
    ASSERT_GT(WinQueryClipboardText(sizeof copied, copied), 0);
    const std::string all = copied;
    EXPECT_NE(all.find("  ERR:  holiday.mpg: No such file or directory\n"), std::string::npos) << all;
    EXPECT_NE(all.find("  DECK: fake_author failed with exit code 3 !\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("INFO: reading"), std::string::npos) << all;
    // And back: every line shows again, and "Copy all" takes them all.
    ASSERT_TRUE(PmTestClick(errorsOnly));
    PmTestPump(50);
    ASSERT_TRUE(PmTestClick(WinWindowFromID(Main()->Log()->Window, bdres::ID_LOG_COPY_ALL)));
    ASSERT_GT(WinQueryClipboardText(sizeof copied, copied), 0);
    EXPECT_NE(std::string(copied).find("  INFO: reading\n"), std::string::npos) << copied;
}

// The run replaces the project folder's structure: the disk space shown is measured again.
TEST_F(UiRunEnd, TheDiskSpaceIsMeasuredAgainAfterARun)
{
    auto available = [&] {
        char text[32] = {};
        WinQueryDlgItemText(Main()->Tasks()->Window, bdres::ID_DISK_SPACE, sizeof text, text);
        const char* slash = std::strchr(text, '/');
        return slash ? std::strtoull(slash + 1, nullptr, 10) : 0ull;
    };
    // 2 GiB (sparse) in the project folder count as available, since a run replaces the folder.
    ASSERT_TRUE(testsupport::MakeSizedFile(dir + "/Holiday/VIDEO_TS/VTS_01_1.VOB", 2048ll << 20));
    Main()->Tasks()->MeasureAgain();
    const unsigned long long before = available();
    ASSERT_NO_FATAL_FAILURE(Author("drain-stdin\n"));
    ASSERT_TRUE(RunFromMenu());
    ASSERT_FALSE(testsupport::PathExists(dir + "/Holiday/VIDEO_TS/VTS_01_1.VOB"));
    EXPECT_LT(available() + 1024, before) << available() << " vs " << before;
}

// After a create the status names the project folder and File - Open folder shows it in the file
// manager (xdg-open here, as there is no session bus); before a run, and after one that
// failed, there is nothing to open.
TEST_F(UiRunEnd, OpenFolderShowsWhatTheLastRunMade)
{
    ASSERT_TRUE(testsupport::MakeDirs(dir + "/bin"));
    ASSERT_TRUE(testsupport::WriteFile(dir + "/bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"));
    ASSERT_EQ(chmod((dir + "/bin/xdg-open").c_str(), 0755), 0);
    const char* savedPath = std::getenv("PATH");
    const std::string keptPath = savedPath ? savedPath : "/usr/bin:/bin";
    const char* savedBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string keptBus = savedBus ? savedBus : "";
    setenv("PATH", (dir + "/bin:" + keptPath).c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");

    HWND frame = Main()->Frame ? Main()->Frame : Main()->Window;
    HWND menu = WinWindowFromID(frame, FID_MENU);
    auto canOpen = [&] {
        WinSendMsg(Main()->Window, WM_INITMENU, MPFROMSHORT(bdres::CMD_FILE), MPFROMHWND(menu));
        return (SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(bdres::CMD_OPEN_FOLDER, TRUE),
                                        MPFROMSHORT(MIA_DISABLED))) &
                MIA_DISABLED) == 0;
    };
    EXPECT_FALSE(canOpen());

    ASSERT_NO_FATAL_FAILURE(Author("drain-stdin\n"));
    ASSERT_TRUE(RunFromMenu());
    EXPECT_EQ(Status(kLogPage), "Create file structure: done, in " + dir + "/Holiday");
    ASSERT_TRUE(canOpen());
    ASSERT_TRUE(PmTestChooseMenuItem(frame, bdres::CMD_OPEN_FOLDER));
    EXPECT_TRUE(PumpUntil([&] { return ReadFile(dir + "/bin/xdg-open.args") == dir + "/Holiday\n"; }, 10000))
        << ReadFile(dir + "/bin/xdg-open.args");
    // The Log page, where the run ends, offers the same with a button of its own.
    HWND showMade = WinWindowFromID(Main()->Log()->Window, bdres::ID_SHOW_MADE);
    ASSERT_TRUE(PmTestWidgetVisible(showMade));
    char label[32] = {};
    WinQueryWindowText(showMade, sizeof label, label);
    EXPECT_STREQ(label, "Open folder");
    ASSERT_TRUE(testsupport::WriteFile(dir + "/bin/xdg-open.args", ""));
    ASSERT_TRUE(PmTestClick(showMade));
    EXPECT_TRUE(PumpUntil([&] { return ReadFile(dir + "/bin/xdg-open.args") == dir + "/Holiday\n"; }, 10000))
        << ReadFile(dir + "/bin/xdg-open.args");

    ASSERT_NO_FATAL_FAILURE(Author("drain-stdin\nexit 3\n"));
    ASSERT_TRUE(RunFromMenu());
    EXPECT_FALSE(canOpen());
    EXPECT_FALSE(PmTestWidgetVisible(showMade));

    setenv("PATH", keptPath.c_str(), 1);
    if (savedBus)
        setenv("DBUS_SESSION_BUS_ADDRESS", keptBus.c_str(), 1);
}

namespace {

// Clicks the Progress page's Start while the window announces the run's end, as a user's click
// that the window takes between the worker's last page changes: the engine is free by then and
// Start shows enabled, but the window has not yet taken the run's end.
struct StartDuringTheEnd {
    HWND start = 0;
    bool enabled = false;
    bool clicked = false;
    static void Hook(const char*, const char*, void* user)
    {
        auto* self = static_cast<StartDuringTheEnd*>(user);
        if (self->clicked)
            return;
        self->clicked = true;
        self->enabled = WinIsWindowEnabled(self->start) != FALSE;
        WinSendMsg(self->start, BM_CLICK, nullptr, nullptr);
    }
};

}  // namespace

// A Start right after an aborted run, taken while the window still shows that run's end, is not
// lost: the next run begins once the end is shown. The aborted run leaves nothing set that keeps
// the next one from starting.
TEST_F(UiRunEnd, AStartRightAfterAnAbortBeginsTheNextRun)
{
    ASSERT_NO_FATAL_FAILURE(Author("drain-stdin\nerr STAT: VOBU 9 at 1MB, 1 PGCS\\n\nhang\n"));
    boxes.answer = MBID_YES;
    ASSERT_TRUE(PmTestChooseMenuItem(Main()->Frame ? Main()->Frame : Main()->Window, bdres::CMD_START));
    ASSERT_TRUE(PumpUntil([&] { return BarPosition() == 50; }));
    // The run's end is announced while another window is active.
    HWND other = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, bdres::DLG_ABOUT, nullptr);
    WinSetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == other; }, 10000));
    StartDuringTheEnd click;
    click.start = WinWindowFromID(Main()->Progress()->Window, bdres::ID_START);
    PmTestSetNotifyHook(&StartDuringTheEnd::Hook, &click);
    ASSERT_NO_FATAL_FAILURE(Author("drain-stdin\n"));
    WinSendMsg(Main()->Window, WM_COMMAND, MPFROMSHORT(bdres::CMD_ABORT), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    const bool secondEnded = PumpUntil([&] { return Main()->RunsCompleted() == 2 && !Main()->WorkerActive(); }, 20000);
    PmTestSetNotifyHook(nullptr, nullptr);
    WinDestroyWindow(other);
    ASSERT_TRUE(click.clicked);
    EXPECT_TRUE(click.enabled) << "Start showed enabled while the end was announced";
    ASSERT_TRUE(secondEnded) << "the second run never began";
    EXPECT_TRUE(testsupport::PathExists(dir + "/fakes/fake_author.2.args"));
    EXPECT_EQ(BarText(), "Done.");
    EXPECT_EQ(Status(kLogPage), "Create file structure: done, in " + dir + "/Holiday");
}
