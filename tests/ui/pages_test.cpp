// The pages of the real main window: the title set list, the project name, the log list and file.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>

#include "burndeck/burndeck_resources.h"
#include "pm/pmctl.h"
#include "pm/pmtestsys.h"
#include "devices/disk_helpers.h"
#include "jobs/action_table.h"
#include "jobs/job_engine.h"
#include "ui/log_page.h"
#include "ui/progress_page.h"
#include "ui/tasks_page.h"
#include "jobs/start_rule.h"
#include "testsupport/watched_prober.h"
#include "testsupport/run_state_seam.h"
#include "ui_fixture.h"

namespace {

// Drives the pages of a running main window through their methods and window messages, then checks
// what this leaves in the controls, the project record and the files on disk. The tests put title
// files in the fixture's directory `dir`, act on a page and read the result back. What is edited
// on the Tasks page is compared with the record after CanLeave, which carries the list and the
// project name over. Message boxes are collected in `boxes` and compared by their text, so they
// have to be cleared where a test counts them. UiDrop adds a fixture for files dropped on the
// Tasks page.
void WriteBytes(const std::string& path, size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    // Zeros give the file a size but no video. That is enough where titles are only counted and
    // measured, and the probing test relies on ffprobe refusing such a file.
    std::string block(bytes, '\0');
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// One row of the title set list as QueryTitleSet reports it: its number from 1, the full path and
// the size in MiB.
struct Entry {
    ULONG vts;
    std::string path;
    ULONG sizeMB;
};

// Asks for rows from index 0 until QueryTitleSet returns false, so an empty list gives an empty
// vector. The loop has no other end: the query must fail for the index after the last row.
std::vector<Entry> ListOf(TasksPage* page)
{
    std::vector<Entry> list;
    for (ULONG i = 0;; ++i) {
        ULONG vts = 0, size = 0;
        // Room for 255 characters and the terminating null, the longest path the list accepts.
        char path[256] = {};
        if (!page->QueryTitleSet(i, &vts, path, sizeof path, &size))
            return list;
        list.push_back({vts, path, size});
    }
}

}  // namespace

// The sizes are summed in bytes and rounded once. Two files of a quarter MiB make half a MiB,
// which rounds up to 1, while rounding each file by itself would give 0 + 0.
TEST(UiTitleSetSize, RoundsToTheNearestMiBWithHalvesUp)
{
    constexpr std::uint64_t MiB = 1u << 20;
    struct Case {
        // Sizes need 64 bits: 3 << 31 bytes is 6 GiB or 6144 MiB, and two of them make 12288 MiB.
        // A 32-bit sum would wrap to 0.
        std::vector<std::uint64_t> sizes;
        std::uint32_t expected;
    } cases[] = {
        {{MiB, MiB / 2}, 2},                // exactly 1.5 MiB
        {{MiB, MiB / 2 - 1}, 1},            // just under
        {{MiB / 4, MiB / 4}, 1},            // halves from several files
        {{3ull << 31, 3ull << 31}, 12288},  // beyond 4 GiB
        {{}, 0},
    };
    // The last case passes a count of 0, where data() may be null, and expects 0.
    for (const Case& c : cases)
        EXPECT_EQ(SequenceSizeMiB(c.sizes.data(), static_cast<int>(c.sizes.size())), c.expected);
}

TEST_F(UiTest, DeleteUpAndDownRenumberTheTitleSets)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    for (const char* name : {"a01.mpg", "b01.mpg", "c01.mpg"}) {
        // Exactly 1 MiB each, so that the two title sets left at the end must add up to a total of
        // 2 in the record.
        WriteBytes(dir + "/" + name, 1u << 20);
        ASSERT_TRUE(tasks->AddTitleSet((dir + "/" + name).c_str()));
    }
    // Up on the first and Down on the last change nothing.
    ASSERT_TRUE(tasks->SelectTitleSet(0));
    // The argument is the direction: -1 moves the selected row up, 1 moves it down.
    tasks->MoveSelected(-1);
    ASSERT_TRUE(tasks->SelectTitleSet(2));
    tasks->MoveSelected(1);
    std::vector<Entry> list = ListOf(tasks);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].path, dir + "/a01.mpg");
    EXPECT_EQ(list[2].path, dir + "/c01.mpg");

    // Down on the first: the entries swap, the numbers stay with the places, the selection follows.
    ASSERT_TRUE(tasks->SelectTitleSet(0));
    tasks->MoveSelected(1);
    // The second move shows that the selection went along with a01: a b c becomes b a c and then b
    // c a. Had the selection stayed on the first row, this call would swap b and a back to a b c.
    tasks->MoveSelected(1);
    list = ListOf(tasks);
    EXPECT_EQ(list[0].path, dir + "/b01.mpg");
    EXPECT_EQ(list[1].path, dir + "/c01.mpg");
    EXPECT_EQ(list[2].path, dir + "/a01.mpg");

    ASSERT_TRUE(tasks->SelectTitleSet(0));
    // Removes b01, the first row. The rows behind it move up and are numbered from 1 again,
    // without a gap.
    tasks->DeleteSelected();
    list = ListOf(tasks);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].vts, 1u);
    EXPECT_EQ(list[1].vts, 2u);
    EXPECT_EQ(list[0].path, dir + "/c01.mpg");

    // Called for its effect, not its result: the record's title fields are compared only after it
    // has run.
    tasks->CanLeave();
    EXPECT_EQ(Main()->Record().TitleCount, 2u);
    EXPECT_EQ(Main()->Record().TotalSizeMB, 2u);
    // TitlePath counts from 0, so index 1 is title set 2.
    EXPECT_STREQ(Main()->Record().TitlePath[1], (dir + "/a01.mpg").c_str());
}

TEST_F(UiTest, TheListHoldsAtMostTheNinetyNineTitleSetsOfADisc)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    WriteBytes(dir + "/t01.mpg", 10);
    // The same file is added each time: the list accepts duplicates, and one small file is enough
    // to fill it.
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE(tasks->AddTitleSet((dir + "/t01.mpg").c_str()));
    // No box so far, so the message seen next can only come from the hundredth title set.
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(tasks->AddTitleSet((dir + "/t01.mpg").c_str()));
    EXPECT_TRUE(boxes.Saw("A DVD holds at most 99 title sets."));
    // Add says so before any file is chosen.
    boxes.texts.clear();
    WinSendMsg(tasks->Window, WM_COMMAND, MPFROMSHORT(bdres::ID_ADD), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    // Comparing the whole vector also shows that the button brings up this one box and no second
    // one.
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"A DVD holds at most 99 title sets."});
    // Neither refused attempt changed the count.
    EXPECT_EQ(tasks->TitleSetCount(), 99u);
    tasks->CanLeave();
    EXPECT_EQ(Main()->Record().TitleCount, 99u);
}

TEST_F(UiTest, ARefusedProjectNameIsNeverCommitted)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    WriteBytes(dir + "/t01.mpg", 10);
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/t01.mpg").c_str()));
    for (const char* name : {"", ".", "..", "a/b"}) {
        WinSetDlgItemText(tasks->Window, bdres::ID_PROJECT, name);
        tasks->CanLeave();
        EXPECT_STREQ(Main()->Record().FolderName, "") << name;
        EXPECT_FALSE(CanStart(Main()->Record(), false)) << name;
    }
    WinSetDlgItemText(tasks->Window, bdres::ID_PROJECT, "Holiday");
    tasks->CanLeave();
    EXPECT_STREQ(Main()->Record().FolderName, "Holiday");
    EXPECT_TRUE(CanStart(Main()->Record(), false));
}

TEST_F(UiTest, TheLogListKeeps512LinesAndTheFileKeepsThemAll)
{
    StartApp(true);
    LogPage* log = Main()->Log();
    // One line more than the list holds, so exactly the oldest one has to go.
    for (int i = 1; i <= 513; ++i)
        log->AddLine(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(log->LineCount(), 512u);
    HWND list = WinWindowFromID(log->Window, bdres::ID_LOG_LIST);
    char cell[64] = {};
    ASSERT_TRUE(PmTestContainerCell(list, 0, 1, sizeof cell, cell));
    EXPECT_STREQ(cell, "line 2");
    ASSERT_TRUE(PmTestContainerCell(list, 511, 1, sizeof cell, cell));
    EXPECT_STREQ(cell, "line 513");
    std::string text = ReadFile(dir + "/BURNDECK.LOG");
    EXPECT_NE(text.find("  line 1\n"), std::string::npos);
    EXPECT_NE(text.find("  line 513\n"), std::string::npos);
    log->ClearLines();
    EXPECT_EQ(log->LineCount(), 0u);
    // Control characters must not break up a line of the file. The tab, the carriage return and
    // the line feed each become one space, and the file then gets its own newline, hence the two
    // spaces before \n in the pattern below.
    log->AddLine("after\tclear\r\n");
    EXPECT_EQ(log->LineCount(), 1u);
    text = ReadFile(dir + "/BURNDECK.LOG");
    // The time is written as hours, minutes and seconds with dots, the hour padded with a space,
    // as in " 9.05.07". The newline at the start of the pattern asks for an earlier line in the
    // file, before the one added after ClearLines.
    EXPECT_TRUE(std::regex_search(text, std::regex("\n[ 12][0-9]\\.[0-5][0-9]\\.[0-5][0-9]  after clear  \n$")))
        << text.substr(text.size() - 40);
}

// The log file is appended to only as a file of its own; a link in its place is refused, so
// no line lands in the file it points at and no file appears where a dangling one points.
TEST_F(UiTest, TheLogFileIsNeverOpenedThroughALink)
{
    StartApp(true);
    struct Case {
        const char* name;
        bool targetExists;
    } cases[] = {{"to an existing file", true}, {"dangling", false}};
    for (const Case& c : cases) {
        // Each case has a directory of its own, so the link of the first case cannot affect the
        // second.
        const std::string work = dir + "/" + (c.targetExists ? "existing" : "dangling");
        const std::string target = work + "/elsewhere.txt";
        if (c.targetExists) {
            ASSERT_TRUE(testsupport::WriteFile(target, "keep\n"));
        }
        ASSERT_TRUE(testsupport::MakeLink(work + "/BURNDECK.LOG", target));
        ProjectRecord record;
        // The page is built on a record of its own, not the main window's. It is reset first, so
        // that the work path is the only thing the test sets in it.
        ResetProjectRecord(record);
        CopyField(record.WorkPath, work.c_str());
        {
            // The page lives only in this block. It is destroyed before the target is examined, so
            // whatever closing it might write would show up too.
            LogPage page(bdres::DLG_LOG, &record);
            EXPECT_FALSE(page.HasLogFile()) << c.name;
        }
        if (c.targetExists) {
            EXPECT_EQ(ReadFile(target), "keep\n") << c.name;
        } else {
            EXPECT_FALSE(testsupport::PathExists(target)) << c.name;
        }
    }
}

TEST_F(UiTest, ProgressRefusesPositionsPastTheEnd)
{
    StartApp(true);
    ProgressPage* progress = Main()->Progress();
    HWND bar = WinWindowFromID(progress->Window, bdres::ID_CREATE_BAR);
    auto position = [&] {
        return LONGFROMMR(
            WinSendMsg(bar, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), nullptr));
    };
    progress->SetProgress(Row::kCreate, 99);
    EXPECT_EQ(position(), 99);
    progress->SetProgress(Row::kCreate, 100);
    EXPECT_EQ(position(), 99);
    progress->SetStatusText(Row::kCreate, "Done.");
    char text[16] = {};
    WinQueryDlgItemText(progress->Window, bdres::ID_CREATE_TEXT, sizeof text, text);
    EXPECT_STREQ(text, "Done.");
}

TEST_F(UiTest, DiskSpaceTurnsYellowWhenTheTitleSetsNeedMoreThanIsAvailable)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    HWND field = WinWindowFromID(tasks->Window, bdres::ID_DISK_SPACE);
    auto colour = [&] {
        // Starts as neither of the two colours compared below, so a query that stores nothing
        // fails the check.
        LONG index = -100;
        ULONG found = 0;
        WinQueryPresParam(field, PP_BACKGROUNDCOLORINDEX, 0, &found, sizeof index, &index, 0);
        return index;
    };
    std::uint32_t freeMiB = 0;
    ASSERT_TRUE(QueryFreeSpace(dir.c_str(), &freeMiB));
    char text[32] = {};
    WinQueryWindowText(field, sizeof text, text);
    // The field reads needed/available in MiB, and rfind with position 0 tests for a prefix. Only
    // the needed part is compared, since the free space can change between two measurements.
    EXPECT_EQ(std::string(text).rfind("0/", 0), 0u) << text;
    EXPECT_EQ(colour(), CLR_PALEGRAY);

    // A sparse title file larger than the free space (with room for other writers meanwhile).
    const std::uint32_t needed = freeMiB + 1024;
    std::ofstream(dir + "/big01.mpg").close();
    // truncate sets the length without allocating blocks, so the file can be larger than the disk.
    // The cast comes before the shift because a size in bytes beyond 4 GiB does not fit 32 bits:
    // 5000 MiB free gives 6024 here, about 6.3 billion bytes.
    ASSERT_EQ(truncate((dir + "/big01.mpg").c_str(), static_cast<off_t>(needed) << 20), 0);
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/big01.mpg").c_str()));
    WinQueryWindowText(field, sizeof text, text);
    EXPECT_EQ(std::string(text).rfind(std::to_string(needed) + "/", 0), 0u) << text;
    EXPECT_EQ(colour(), CLR_YELLOW);
}

// A disc structure in the project folder larger than the disc is shown against the disc's size
// after a run (until the list changes) and whenever the action takes the folder as it is.
TEST_F(UiTest, DiskSpaceShowsAStructureThatDoesNotFitTheDisc)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    HWND field = WinWindowFromID(tasks->Window, bdres::ID_DISK_SPACE);
    auto shown = [&] {
        char text[32] = {};
        WinQueryWindowText(field, sizeof text, text);
        LONG index = -100;
        ULONG found = 0;
        WinQueryPresParam(field, PP_BACKGROUNDCOLORINDEX, 0, &found, sizeof index, &index, 0);
        return std::string(text) + (index == CLR_YELLOW ? " yellow" : index == CLR_PALEGRAY ? " grey" : " other");
    };
    Main()->Record().DiscSize = 2;
    ASSERT_TRUE(testsupport::MakeSizedFile(dir + "/Holiday/VIDEO_TS/VTS_01_1.VOB", (5ll << 20) / 2));
    WinSetDlgItemText(tasks->Window, bdres::ID_PROJECT, "Holiday");
    EXPECT_EQ(shown().rfind("0/", 0), 0u) << shown();  // what a new creation needs

    tasks->MeasureAgain();  // as at the end of a run
    EXPECT_EQ(shown(), "3/2 yellow");
    ASSERT_TRUE(testsupport::WriteFile(dir + "/trip01.mpg", "x"));
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/trip01.mpg").c_str()));
    EXPECT_EQ(shown().rfind("0/", 0), 0u) << shown();
    EXPECT_EQ(shown().substr(shown().size() - 5), " grey") << shown();
    // "Burn folder to DVD"
    WinSendDlgItemMsg(tasks->Window, bdres::ID_ACTION, LM_SELECTITEM, MPFROMLONG(1), MPFROMLONG(TRUE));
    EXPECT_EQ(shown(), "3/2 yellow");
}

TEST_F(UiTest, AnotherWorkPathMeasuresTheProjectFolderAgain)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    // Takes the number after the slash, the available MiB, or 0 if the field has no slash.
    auto available = [&] {
        char text[32] = {};
        WinQueryDlgItemText(tasks->Window, bdres::ID_DISK_SPACE, sizeof text, text);
        const char* slash = std::strchr(text, '/');
        return slash ? std::strtoull(slash + 1, nullptr, 10) : 0ull;
    };
    // The project folder in the first work path holds 2 GiB (sparse), which a new run would free.
    ASSERT_TRUE(testsupport::MakeSizedFile(dir + "/Holiday/VIDEO_TS/VTS_01_1.VOB", 2048ll << 20));
    // The name has to be in the field before the first reading, because it selects the folder
    // whose contents count as available.
    WinSetDlgItemText(tasks->Window, bdres::ID_PROJECT, "Holiday");
    const unsigned long long withFolder = available();
    // Configure moves the work path to an empty folder on the same disk: the project folder there is empty.
    ASSERT_TRUE(testsupport::MakeDirs(dir + "/elsewhere"));
    std::snprintf(Main()->Record().WorkPath, sizeof Main()->Record().WorkPath, "%s/elsewhere", dir.c_str());
    // Writing to the record does not tell the page anything. Setting up the page again makes it
    // read the new path and measure again.
    tasks->OnInitDialog(0);
    const unsigned long long withoutFolder = available();
    // The readings should differ by the folder's 2048 MiB, but only more than 1024 is required,
    // which leaves 1 GiB for other programs using the disk. With 12048 before and 10000 after,
    // 11024 is less than 12048 and the test passes.
    EXPECT_LT(withoutFolder + 1024, withFolder) << withoutFolder << " vs " << withFolder;
}

TEST_F(UiTest, EachActionEnablesTheControlsItNeeds)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    auto enabled = [&](ULONG id) { return WinIsWindowEnabled(WinWindowFromID(tasks->Window, id)) != FALSE; };
    struct Case {
        LONG action;
        bool listButtons, projectName;
    } cases[] = {
        {0, true, true},    // Create file structure
        {1, false, true},   // Burn folder to DVD
        {2, true, true},    // Create and burn DVD
        {3, false, false},  // Blank DVD-RW media
        {4, false, true},   // Format DVD+RW media
        {5, false, true},   // Create ISO image
        {6, true, true},    // Create file structure and ISO image
    };
    for (const Case& c : cases) {
        WinSendDlgItemMsg(tasks->Window, bdres::ID_ACTION, LM_SELECTITEM, MPFROMLONG(c.action), MPFROMLONG(TRUE));
        for (ULONG id : {bdres::ID_ADD, bdres::ID_DELETE, bdres::ID_UP, bdres::ID_DOWN})
            EXPECT_EQ(enabled(id), c.listButtons) << "action " << c.action << ", button " << id;
        EXPECT_EQ(enabled(bdres::ID_PROJECT), c.projectName) << "action " << c.action;
        EXPECT_TRUE(enabled(bdres::ID_ACTION));
    }
    // During a run only the list itself stays usable.
    RunStateTestSeam::BeginRun(Main()->Engine(), kActionCreate);
    tasks->Refresh();
    for (ULONG id :
         {bdres::ID_ADD, bdres::ID_DELETE, bdres::ID_UP, bdres::ID_DOWN, bdres::ID_PROJECT, bdres::ID_ACTION})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(bdres::ID_TITLE_LIST));
    RunStateTestSeam::EndRun(Main()->Engine());
}

// The list shows the engine's actions in table order, and leaving the page commits the row at
// the chosen index: its bits and its label.
TEST_F(UiTest, TheActionListIsTheTableAndLeavingCommitsTheChosenRow)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    const auto rows = ActionTable();
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(tasks->Window, bdres::ID_ACTION, LM_QUERYITEMCOUNT, nullptr, nullptr)),
              static_cast<LONG>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        char text[64] = {};
        WinSendDlgItemMsg(tasks->Window, bdres::ID_ACTION, LM_QUERYITEMTEXT,
                          MPFROM2SHORT(static_cast<USHORT>(i), sizeof text), MPFROMP(text));
        EXPECT_STREQ(text, rows[i].label);
        WinSendDlgItemMsg(tasks->Window, bdres::ID_ACTION, LM_SELECTITEM, MPFROMLONG(static_cast<LONG>(i)),
                          MPFROMLONG(TRUE));
        tasks->CanLeave();
        EXPECT_EQ(Main()->Record().SelectedActions, rows[i].bits) << rows[i].label;
        EXPECT_STREQ(Main()->Record().ActionText, rows[i].label);
    }
}

namespace {

// Starts the app in SetUp, after the base fixture's own, so its tests must not call StartApp again
// and can use `tasks` and `list` at once.
class UiDrop : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        StartApp(true);
        tasks = Main()->Tasks();
        list = WinWindowFromID(tasks->Window, bdres::ID_TITLE_LIST);
    }
    void ChooseAction(LONG index)
    {
        WinSendDlgItemMsg(tasks->Window, bdres::ID_ACTION, LM_SELECTITEM, MPFROMLONG(index), MPFROMLONG(TRUE));
    }
    // Returns whether the window took the drop, which says nothing about how many files were
    // added. The pointers in `names` refer to the strings in `paths` and are valid only during
    // this call.
    BOOL Drop(HWND on, const std::vector<std::string>& paths)
    {
        std::vector<const char*> names;
        for (const std::string& p : paths)
            names.push_back(p.c_str());
        return PmTestDropFiles(on, names.data(), static_cast<ULONG>(names.size()));
    }
    std::string ProjectText()
    {
        char text[64] = {};
        WinQueryDlgItemText(tasks->Window, bdres::ID_PROJECT, sizeof text, text);
        return text;
    }
    TasksPage* tasks = nullptr;
    HWND list = 0;
};

}  // namespace

TEST_F(UiDrop, FilesDroppedOnTheListAreAddedInTheOrderDroppedAsAddAddsThem)
{
    testsupport::MakeDirs(dir + "/in/folder");
    WriteBytes(dir + "/in/b01.mpg", 1u << 20);
    // Spaces and quotes in a name must come through unchanged.
    WriteBytes(dir + "/in/a \"x\" 01.mpg", 1u << 20);
    ChooseAction(0);
    ASSERT_TRUE(
        Drop(list, {dir + "/in/b01.mpg", dir + "/in/folder", dir + "/in/a \"x\" 01.mpg", dir + "/in/gone01.mpg"}));
    // The folder and the missing file are skipped without spoiling the rest. The two files get the
    // numbers 1 and 2 without a gap, b01 first because it was dropped first: nothing is sorted.
    std::vector<Entry> entries = ListOf(tasks);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].vts, 1u);
    EXPECT_EQ(entries[0].path, dir + "/in/b01.mpg");
    EXPECT_EQ(entries[0].sizeMB, 1u);
    EXPECT_EQ(entries[1].vts, 2u);
    EXPECT_EQ(entries[1].path, dir + "/in/a \"x\" 01.mpg");
    EXPECT_STREQ(Main()->Record().LastOpenPath, (dir + "/in").c_str());
    char space[32] = {};
    WinQueryDlgItemText(tasks->Window, bdres::ID_DISK_SPACE, sizeof space, space);
    EXPECT_EQ(std::string(space).substr(0, 2), "2/");

    // A name that does not fit the list's path field is refused with a message, not cut.
    std::string longName = dir + "/in/" + std::string(255 - dir.size() - 4, 'n') + "01.mpg";
    // The name is 6 characters too long: `dir`, "/in/" and the n's make 255, and "01.mpg" follows.
    WriteBytes(longName, 10);
    // The drop still counts as taken, although its only file is refused.
    ASSERT_TRUE(Drop(list, {longName}));
    EXPECT_TRUE(boxes.Saw("The name is too long (at most 255 characters):\n" + longName));
    EXPECT_EQ(ListOf(tasks).size(), 2u);
}

TEST_F(UiDrop, ADropOfManyFilesListsThemAtOnceAndTheProbesEndOnOtherThreads)
{
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    testsupport::MakeDirs(dir + "/in");
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -t 1 -target pal-dvd "
                           "-aspect 4:3 -y '" +
                           dir + "/clip.mpg'")
                              .c_str()),
              0);
    // Twenty-two files, the first two no video; every probe is held until the test lets it go.
    // (Both first ones are probed at once as soon as two probes run at a time.)
    std::vector<std::string> files;
    for (int i = 1; i <= 22; ++i) {
        const std::string name = i == 1 ? "notes-a.txt" : i == 2 ? "notes-b.txt" : "t" + std::to_string(i) + "01.mpg";
        files.push_back(dir + "/in/" + name);
        if (name.front() == 'n')
            WriteBytes(files.back(), 100);
        else
            ASSERT_EQ(std::system(("cp '" + dir + "/clip.mpg' '" + files.back() + "'").c_str()), 0);
    }
    testsupport::WatchedProber prober(dir + "/prober", false);
    CopyField(Main()->Record().Probe, prober.Path().c_str());
    ChooseAction(0);
    WinSetDlgItemText(tasks->Window, bdres::ID_PROJECT, "Trip");

    // The drop returns with every file listed while no probe has ended.
    ASSERT_TRUE(Drop(list, files));
    ASSERT_EQ(ListOf(tasks).size(), files.size());
    for (ULONG i = 0; i < files.size(); ++i) {
        std::string length, use;
        ASSERT_TRUE(tasks->QueryTitleCells(i, &length, &use));
        EXPECT_EQ(length, "probing...") << i;
    }
    EXPECT_TRUE(prober.Ended().empty());
    // Nothing can start before the probes have ended.
    tasks->CanLeave();
    EXPECT_EQ(FirstStartBlock(Main()->Record(), false), StartBlock::kProbing);
    char status[128] = {};
    tasks->GetStatusText(status, sizeof status);
    EXPECT_STREQ(status, "Wait until the title files are probed.");

    // A file the prober cannot read is told only once every probe has ended, in one box.
    prober.Open("notes-b.txt");
    ASSERT_TRUE(PumpUntil([&] { return !prober.Ended().empty(); }));
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(ListOf(tasks).size(), files.size());

    prober.Open();
    ASSERT_TRUE(PumpUntil([&] { return !tasks->ProbesPending(); }));
    ASSERT_EQ(boxes.texts.size(), 1u);
    const std::string& box = boxes.texts[0];
    EXPECT_EQ(box.rfind("2 files were not added:\n\n" + files[0] + " is not a video file that " + prober.Path() +
                            " can read:\n",
                        0),
              0u)
        << box;
    EXPECT_NE(box.find("\n\n" + files[1] + " is not a video file that " + prober.Path() + " can read:\n"),
              std::string::npos)
        << box;
    const std::vector<Entry> entries = ListOf(tasks);
    ASSERT_EQ(entries.size(), files.size() - 2);
    for (ULONG i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].path);
        EXPECT_EQ(entries[i].vts, i + 1);
        std::string length, use;
        ASSERT_TRUE(tasks->QueryTitleCells(i, &length, &use));
        EXPECT_EQ(length + " " + use, "0:00:01 as is");
    }
    EXPECT_EQ(entries[0].path, files[2]);
    // The record took the probes without the page being left, and the run may start.
    const ProjectRecord& record = Main()->Record();
    ASSERT_EQ(record.TitleCount, entries.size());
    for (std::uint32_t i = 0; i < record.TitleCount; ++i)
        EXPECT_TRUE(record.TitleInfo[i].probed && !record.TitleInfo[i].probing) << i;
    EXPECT_EQ(FirstStartBlock(record, false), StartBlock::kNone);
}

TEST_F(UiDrop, TheListTakesFilesOnlyWhileAddIsPossible)
{
    WriteBytes(dir + "/a01.mpg", 10);
    struct Case {
        const char* what;
        LONG action;
    };
    const Case cases[] = {{"burn folder", 1}, {"blank", 3}, {"format", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChooseAction(c.action);
        // The result is not compared, because with Burn folder the page has a use of its own for
        // drops. What matters is that the list stays empty.
        Drop(list, {dir + "/a01.mpg"});
        EXPECT_TRUE(ListOf(tasks).empty());
    }
}

TEST_F(UiDrop, AProjectFolderDroppedWhileBurnFolderIsChosenBecomesTheWorkPathAndProjectName)
{
    const std::string discs = dir + "/discs";
    testsupport::MakeDirs(discs + "/Holiday/VIDEO_TS");
    // Has no VIDEO_TS folder, and the project-name list at the end must offer it all the same.
    testsupport::MakeDirs(discs + "/Other");
    testsupport::MakeDirs(discs + "/Plain");
    struct Case {
        const char* what;
        LONG action;
        std::string dropped;
        // Whether the page accepts the drop, not whether anything changes: the folder without
        // VIDEO_TS is taken and has no effect.
        bool taken;
        // Expected afterwards: the parent of the project folder and the folder's own name. A
        // trailing slash or a final VIDEO_TS is dropped first, so discs/Holiday/VIDEO_TS gives
        // discs and "Holiday".
        std::string workPath, project;
    };
    const std::string before = Main()->Record().WorkPath;
    const Case cases[] = {
        {"a folder without VIDEO_TS changes nothing", 1, discs + "/Plain", true, before, ""},
        {"the action must be Burn folder", 0, discs + "/Holiday", false, before, ""},
        {"the project folder", 1, discs + "/Holiday/", true, discs, "Holiday"},
        {"its VIDEO_TS folder", 1, discs + "/Holiday/VIDEO_TS", true, discs, "Holiday"},
    };
    HWND actions = WinWindowFromID(tasks->Window, bdres::ID_ACTION);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Work path and project name are set back for each case, so that no case passes on what an
        // earlier one left.
        CopyField(Main()->Record().WorkPath, before.c_str());
        ChooseAction(c.action);
        WinSetDlgItemText(tasks->Window, bdres::ID_PROJECT, "");
        // Dropped anywhere on the page: here on the action list.
        EXPECT_EQ(Drop(actions, {c.dropped}) != FALSE, c.taken);
        EXPECT_EQ(std::string(Main()->Record().WorkPath), c.workPath);
        EXPECT_EQ(ProjectText(), c.project);
    }
    // The project-name list now lists the folders of the new work path.
    EXPECT_GE(LONGFROMMR(WinSendDlgItemMsg(tasks->Window, bdres::ID_PROJECT, LM_SEARCHSTRING,
                                           MPFROM2SHORT(0, LIT_FIRST), MPFROMP("Other"))),
              0);
}

TEST_F(UiTest, AddProbesEachFileAndTheListShowsItsLengthAndWhetherItIsConverted)
{
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    StartApp(true);
    CopyField(Main()->Record().Probe, "ffprobe");
    CopyField(Main()->Record().TvStandard, "");
    Main()->Record().DiscSize = 4482;
    TasksPage* tasks = Main()->Tasks();
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=30 -t 3 -c:v libx264 "
                           "-pix_fmt yuv420p -y '" +
                           dir +
                           "/phone.mp4' && ffmpeg -loglevel error -f lavfi -i testsrc=size=720x480:rate=30000/1001 "
                           "-t 1 -target ntsc-dvd -aspect 4:3 -y '" +
                           dir + "/ready01.mpg'")
                              .c_str()),
              0);
    WriteBytes(dir + "/notes.txt", 100);
    // Each is listed at once and probed on another thread; the one the prober cannot read then
    // leaves the list with a message.
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/phone.mp4").c_str()));
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/notes.txt").c_str()));
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/ready01.mpg").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return !tasks->ProbesPending(); }));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind(dir + "/notes.txt is not a video file that ffprobe can read:\n", 0), 0u)
        << boxes.texts[0];
    std::vector<Entry> entries = ListOf(tasks);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].vts, 2u);
    EXPECT_EQ(entries[1].path, dir + "/ready01.mpg");

    // The NTSC title set sets the standard: it is used as it is, the phone clip converted.
    std::string length, use;
    ASSERT_TRUE(tasks->QueryTitleCells(0, &length, &use));
    EXPECT_EQ(length + " " + use, "0:00:03 converted");
    ASSERT_TRUE(tasks->QueryTitleCells(1, &length, &use));
    EXPECT_EQ(length + " " + use, "0:00:01 as is");
    // The disc space is what the disc will hold against the disc size.
    char space[32] = {};
    WinQueryDlgItemText(tasks->Window, bdres::ID_DISK_SPACE, sizeof space, space);
    EXPECT_EQ(std::string(space).substr(std::string(space).find('/')), "/4482") << space;
    tasks->CanLeave();
    EXPECT_TRUE(Main()->Record().TitleInfo[0].probed);
    EXPECT_EQ(Main()->Record().TitleInfo[1].dvdStandard, TvStandard::kNtsc);

    // With PAL set, the NTSC title set is converted too.
    CopyField(Main()->Record().TvStandard, "PAL");
    tasks->Refresh();
    ASSERT_TRUE(tasks->QueryTitleCells(1, &length, &use));
    EXPECT_EQ(use, "converted");

    // The Tracks column names the languages of a file's tracks, and moves with its entry.
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine -f lavfi "
                           "-i sine -f lavfi -i sine -map 0:v -map 1:a -map 2:a -map 3:a -t 1 -c:v libx264 -pix_fmt "
                           "yuv420p -c:a aac -metadata:s:a:0 language=eng -metadata:s:a:1 language=ger -y '" +
                           dir + "/film.mkv'")
                              .c_str()),
              0);
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/film.mkv").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return !tasks->ProbesPending(); }));
    std::string audio;
    ASSERT_TRUE(tasks->QueryTitleAudio(2, &audio));
    EXPECT_EQ(audio, "en de ?");
    ASSERT_TRUE(tasks->QueryTitleAudio(0, &audio));
    EXPECT_EQ(audio, "");
    ASSERT_TRUE(tasks->SelectTitleSet(2));
    tasks->MoveSelected(-1);
    ASSERT_TRUE(tasks->QueryTitleAudio(1, &audio));
    EXPECT_EQ(audio, "en de ?");

    // After a slash the subtitles: the file's streams, then the subtitle files beside it.
    std::ofstream(dir + "/talk.en.srt") << "1\n00:00:00,000 --> 00:00:01,000\nHello\n";
    ASSERT_EQ(
        std::system(("ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine -i '" + dir +
                     "/talk.en.srt' -map 0:v -map 1:a -map 2:s -t 1 -c:v libx264 -pix_fmt yuv420p -c:a aac "
                     "-c:s srt -metadata:s:a:0 language=fre -metadata:s:s:0 language=ger -y '" +
                     dir + "/talk.mkv'")
                        .c_str()),
        0);
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/talk.mkv").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return !tasks->ProbesPending(); }));
    ASSERT_TRUE(tasks->QueryTitleAudio(3, &audio));
    EXPECT_EQ(audio, "fr / de en");

    // Then the subtitle files named for it; one that lies beside it anyway counts once.
    std::ofstream(dir + "/notes.srt") << "1\n00:00:00,000 --> 00:00:01,000\nCiao\n";
    ASSERT_TRUE(tasks->SetTitleSubtitles(3, {{dir + "/notes.srt", "it"}, {dir + "/talk.en.srt", "en"}}));
    ASSERT_TRUE(tasks->QueryTitleAudio(3, &audio));
    EXPECT_EQ(audio, "fr / de en it");
    ASSERT_TRUE(tasks->SetTitleSubtitles(3, {}));
    ASSERT_TRUE(tasks->QueryTitleAudio(3, &audio));
    EXPECT_EQ(audio, "fr / de en");
}
