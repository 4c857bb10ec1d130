// Projects kept in files (File - Open project, Save project, Save project as; the last one at
// start; closing with changes) and the quick ways of adding title sets, on the real window.
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "burndeck/burndeck_resources.h"
#include "jobs/project_file.h"
#include "jobs/settings.h"
#include "pm/pmcnr.h"
#include "pm/pmtestsys.h"
#include "testsupport/scoped_env.h"
#include "ui/tasks_page.h"

namespace {

// Answers every file dialog with `answer` (nullptr-like when `cancel`) and keeps where each started.
struct FileAnswers {
    std::mutex mu;
    std::vector<std::string> directories;
    // The dialog gets a pointer into this string, so a test sets it before the command that opens
    // the dialog and leaves it alone until that command has returned. It can also hold several
    // quoted names, as a dialog for more than one file answers.
    std::string answer;
    bool cancel = false;
    static const char* Hook(const PmFileDlgInfo& info, void* user)
    {
        auto* self = static_cast<FileAnswers*>(user);
        std::lock_guard<std::mutex> lock(self->mu);
        // The folder is kept before `cancel` is looked at, so a cancelled dialog still counts in
        // `directories`.
        self->directories.push_back(info.directory ? info.directory : "");
        return self->cancel ? nullptr : self->answer.c_str();
    }
};

// The title sets' paths in list order. Indexes count from 0 and the first one that `QueryTitleSet`
// refuses ends the list, so an empty list gives an empty vector.
std::vector<std::string> Paths(TasksPage* tasks)
{
    std::vector<std::string> paths;
    for (ULONG i = 0;; ++i) {
        ULONG vts = 0, size = 0;
        char path[kPathSize] = {};
        if (!tasks->QueryTitleSet(i, &vts, path, sizeof path, &size))
            return paths;
        paths.push_back(path);
    }
}

// The fixture puts the file dialog hook in place but does not start the program. Each test calls
// `StartApp` itself, after it has made the files, settings or environment that the start has to
// find.
class UiProject : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        PmTestSetFileDlgHook(&FileAnswers::Hook, &files);
    }
    void TearDown() override
    {
        // The hook holds the address of `files`, a member of this fixture, so it is taken out
        // before the fixture goes away.
        PmTestSetFileDlgHook(nullptr, nullptr);
        UiTest::TearDown();
    }
    void Command(USHORT id)
    {
        // `WinSendMsg` returns only when the window has handled the command, dialogs and boxes
        // included, so a test can check the outcome on its next line.
        WinSendMsg(Main()->Window, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    }
    std::string ProjectText()
    {
        char text[64] = {};
        WinQueryDlgItemText(Main()->Tasks()->Window, bdres::ID_PROJECT, sizeof text, text);
        return text;
    }
    // Makes a file under the test's folder and returns its full path. The default content is a
    // single byte, for tests where only the path matters. The check is an EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    std::string File(const std::string& relative, const std::string& content = "x")
    {
        const std::string path = dir + "/" + relative;
        EXPECT_TRUE(testsupport::WriteFile(path, content));
        return path;
    }
    FileAnswers files;
};

}  // namespace

TEST_F(UiProject, SavedAsAndOpenedAgainTheProjectComesBackWhole)
{
    const std::string a = File("in/a01.mpg");
    const std::string b = File("in/sub/b.mp4");
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    ASSERT_TRUE(tasks->AddTitleSet(a.c_str()));
    ASSERT_TRUE(tasks->AddTitleSet(b.c_str()));
    ASSERT_TRUE(tasks->SetTitleLabel(1, "Second"));
    WinSetDlgItemText(tasks->Window, bdres::ID_PROJECT, "Holiday");
    // Set straight in the record, not through a page. The disc size is changed again before the
    // project is opened, so finding 8150 afterwards shows that it came from the file.
    Main()->Record().DiscSize = 8150;
    CopyField(Main()->Record().TvStandard, "NTSC");
    EXPECT_TRUE(Main()->ProjectChanged());

    // Save as starts in the work path with the project's name; the suffix is added.
    files.answer = dir + "/Holiday";
    Command(bdres::CMD_SAVE_PROJECT_AS);
    const std::string file = dir + "/Holiday.burndeck";
    ASSERT_EQ(files.directories.size(), 1u);
    EXPECT_EQ(files.directories[0], dir);
    EXPECT_EQ(Main()->ProjectPath(), file);
    EXPECT_FALSE(Main()->ProjectChanged());
    const std::string saved = ReadFile(file);
    EXPECT_NE(saved.find("\nName=Holiday\n"), std::string::npos) << saved;
    // Paths are written relative to the project file's folder, and a label follows the title it
    // belongs to. The first title set was given no label, so it has no Label line.
    EXPECT_NE(saved.find("\nTitle=in/a01.mpg\nTitle=in/sub/b.mp4\nLabel=Second\n"), std::string::npos) << saved;

    // Changed, then opened again without saving the changes: the file's project is back.
    ASSERT_TRUE(tasks->SelectTitleSet(0));
    tasks->DeleteSelected();
    WinSetDlgItemText(tasks->Window, bdres::ID_PROJECT, "Other");
    Main()->Record().DiscSize = 4482;
    EXPECT_TRUE(Main()->ProjectChanged());
    // Opening first asks about the unsaved changes. No drops them, which is why the file must
    // still equal `saved` afterwards.
    boxes.answer = MBID_NO;
    files.answer = file;
    Command(bdres::CMD_OPEN_PROJECT);
    EXPECT_TRUE(boxes.Saw("The project " + file + " has changes that are not saved.\nSave them?"));
    EXPECT_EQ(ReadFile(file), saved);
    EXPECT_EQ(files.directories.back(), dir);
    EXPECT_EQ(Paths(tasks), (std::vector<std::string>{a, b}));
    // The file holds no label for this title set, so the one shown is made from its file name:
    // a01.mpg gives a01.
    EXPECT_EQ(tasks->TitleLabelShown(0), "a01");
    EXPECT_EQ(tasks->TitleLabelShown(1), "Second");
    EXPECT_EQ(ProjectText(), "Holiday");
    EXPECT_EQ(Main()->Record().DiscSize, 8150u);
    EXPECT_STREQ(Main()->Record().TvStandard, "NTSC");
    EXPECT_FALSE(Main()->ProjectChanged());

    // Save writes the project's own file without asking.
    ASSERT_TRUE(tasks->SetTitleLabel(0, "First"));
    EXPECT_TRUE(Main()->ProjectChanged());
    Command(bdres::CMD_SAVE_PROJECT);
    // Still two dialogs, one from Save as and one from Open: Save added none.
    EXPECT_EQ(files.directories.size(), 2u);
    EXPECT_NE(ReadFile(file).find("\nTitle=in/a01.mpg\nLabel=First\n"), std::string::npos) << ReadFile(file);
    EXPECT_FALSE(Main()->ProjectChanged());
}

TEST_F(UiProject, SubtitleFilesNamedForATitleSetAreSavedAndOpenedWithIt)
{
    const std::string a = File("in/a01.mpg");
    const std::string b = File("in/sub/b.mp4");
    const std::string french = File("in/sub/b.fr.srt");
    const std::string notes = File("notes.srt");
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    ASSERT_TRUE(tasks->AddTitleSet(a.c_str()));
    ASSERT_TRUE(tasks->AddTitleSet(b.c_str()));
    // The second file has no language. The list shows that as "?", and the saved project has no
    // SubtitleLang line after it.
    const std::vector<TitleSubtitle> named = {{french, "fr"}, {notes, ""}};
    ASSERT_TRUE(tasks->SetTitleSubtitles(1, named));
    EXPECT_EQ(tasks->TitleSubtitlesShown(1), "fr ?");
    WinSetDlgItemText(tasks->Window, bdres::ID_PROJECT, "Films");
    files.answer = dir + "/Films.burndeck";
    Command(bdres::CMD_SAVE_PROJECT_AS);
    const std::string file = dir + "/Films.burndeck";
    const std::string saved = ReadFile(file);
    EXPECT_NE(saved.find("\nTitle=in/a01.mpg\nTitle=in/sub/b.mp4\nSubtitle=in/sub/b.fr.srt\nSubtitleLang=fr\n"
                         "Subtitle=notes.srt\n"),
              std::string::npos)
        << saved;
    EXPECT_FALSE(Main()->ProjectChanged());

    // A subtitle file taken out is a change; opened again, the file's are back with their title set.
    ASSERT_TRUE(tasks->SetTitleSubtitles(1, {named[0]}));
    // Only the French file is left on the title set, while the project file still names both.
    EXPECT_TRUE(Main()->ProjectChanged());
    boxes.answer = MBID_NO;
    files.answer = file;
    Command(bdres::CMD_OPEN_PROJECT);
    EXPECT_EQ(Paths(tasks), (std::vector<std::string>{a, b}));
    EXPECT_TRUE(tasks->TitleSubtitles(0).empty());
    EXPECT_EQ(tasks->TitleSubtitles(1), named);
    EXPECT_FALSE(Main()->ProjectChanged());

    // More subtitle files than a project holds: the box names the title set that lost some.
    std::string many = "BurnDeck project 1\nName=Many\n";
    // Five title sets with 30 subtitle files each make 150. Each is under the 32 a title set
    // takes, so it is the project's limit of 128 that is met: the first four use 120, the fifth
    // gets the remaining 8 and loses 22. The subtitle files themselves are never made, and the one
    // box expected below speaks only of the limit.
    for (int t = 0; t < 5; ++t) {
        // `File` returns a full path; cutting off `dir` and its slash leaves the relative form
        // that a project file uses.
        many += "Title=" + File("in/t" + std::to_string(t) + ".mpg").substr(dir.size() + 1) + "\n";
        for (int n = 0; n < 30; ++n)
            many += "Subtitle=subs/t" + std::to_string(t) + "-" + std::to_string(n) + ".srt\n";
    }
    const std::string crowded = File("Many.burndeck", many);
    // The question asked by the earlier open is still in the list, and the check below compares
    // the whole list.
    boxes.texts.clear();
    ASSERT_TRUE(Main()->OpenProject(crowded));
    EXPECT_EQ(boxes.texts,
              std::vector<std::string>{"Not every subtitle file of " + dir +
                                       "/in/t4.mpg is kept: a title set takes 32 and a project "
                                       "128 of them."});
    EXPECT_EQ(tasks->TitleSubtitles(3).size(), 30u);
    EXPECT_EQ(tasks->TitleSubtitles(4).size(), 8u);
    // What is now held has 22 subtitle files fewer than the file on disk, so the project counts as
    // changed straight after it was opened.
    EXPECT_TRUE(Main()->ProjectChanged());
}

TEST_F(UiProject, ADamagedProjectFileIsNamedWithItsLineAndTheOpenProjectStays)
{
    const std::string a = File("in/a01.mpg");
    const std::string good = File("Good.burndeck", "BurnDeck project 1\nName=Good\nTitle=in/a01.mpg\n");
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"a line without a key", "BurnDeck project 1\nName=Bad\nin/a01.mpg\n",
         "line 3: \"in/a01.mpg\" is not a KEY=VALUE line"},
        {"a newer format", "BurnDeck project 7\n",
         "line 1: the file has format version 7, newer than this BurnDeck reads (1)"},
    };
    StartApp(true);
    ASSERT_TRUE(Main()->OpenProject(good));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = File("Bad.burndeck", c.text);
        boxes.texts.clear();
        files.answer = bad;
        // The good project has no changes, so no question about saving comes first and the error
        // is the only box.
        Command(bdres::CMD_OPEN_PROJECT);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{bad + ": " + c.error});
        EXPECT_EQ(Main()->ProjectPath(), good);
        EXPECT_EQ(Paths(Main()->Tasks()), std::vector<std::string>{a});
        // The first case has a valid Name=Bad line ahead of the damaged one. The name still reads
        // Good, so nothing from a file that fails partway is taken over.
        EXPECT_EQ(ProjectText(), "Good");
        EXPECT_FALSE(Main()->ProjectChanged());
    }
}

TEST_F(UiProject, ClosingWithChangesAsksAndCancelKeepsTheWindow)
{
    const std::string a = File("in/a01.mpg");
    const std::string b = File("in/b01.mpg");
    const std::string file = File("Trip.burndeck", "BurnDeck project 1\nName=Trip\nTitle=in/a01.mpg\n");
    StartApp(true);
    // Unchanged: closing asks nothing.
    ASSERT_TRUE(Main()->OpenProject(file));
    EXPECT_TRUE(Main()->CanClose());
    EXPECT_TRUE(boxes.texts.empty());

    ASSERT_TRUE(Main()->Tasks()->AddTitleSet(b.c_str()));
    struct Case {
        ULONG answer;
        bool closes;
        bool saved;
    };
    // The order matters: Cancel and No both leave the change unsaved, so the next case is asked
    // again. Yes writes the file and so has to come last.
    const Case cases[] = {{MBID_CANCEL, false, false}, {MBID_NO, true, false}, {MBID_YES, true, true}};
    const std::string before = ReadFile(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        boxes.texts.clear();
        boxes.answer = c.answer;
        // `CanClose` is called directly and the window stays up, which lets one window serve all
        // three answers.
        EXPECT_EQ(Main()->CanClose() != FALSE, c.closes);
        EXPECT_EQ(boxes.texts,
                  std::vector<std::string>{"The project " + file + " has changes that are not saved.\nSave them?"});
        EXPECT_EQ(ReadFile(file) != before, c.saved);
    }
    EXPECT_NE(ReadFile(file).find("\nTitle=in/a01.mpg\nTitle=in/b01.mpg\n"), std::string::npos) << ReadFile(file);
    // Closing stored which project was open.
    ProjectRecord stored;
    ResetProjectRecord(stored);
    LoadSettings(stored, dir.c_str());
    EXPECT_STREQ(stored.LastProject, file.c_str());
}

TEST_F(UiProject, TheLastProjectReopensAtStartAndAProjectFileNamedOpensInstead)
{
    const std::string a = File("in/a01.mpg");
    const std::string b = File("in/b01.mpg");
    const std::string last = File("Last.burndeck", "BurnDeck project 1\nName=Last\nTitle=in/a01.mpg\n");
    // This project has no Name line, so its name comes from the file: Named.burndeck gives Named.
    // Its title path is relative to the folder p, not to the test's folder.
    const std::string named = File("p/Named.burndeck", "BurnDeck project 1\nTitle=../in/b01.mpg\nLabel=B\n");
    WriteSettings("LastProject=" + last + "\n");
    StartApp(true);
    EXPECT_EQ(Main()->ProjectPath(), last);
    EXPECT_EQ(Paths(Main()->Tasks()), std::vector<std::string>{a});
    EXPECT_EQ(ProjectText(), "Last");
    app->Stop();
    app.reset();

    // The program is put together by hand here because the file to open has to be added before
    // `Start`.
    app = std::make_unique<TestApp>(dir.c_str());
    app->AddStartFile(named.c_str());
    ASSERT_TRUE(app->Start());
    EXPECT_EQ(Main()->ProjectPath(), named);
    // The project's folder and the relative path are simply joined; the ".." is not resolved.
    EXPECT_EQ(Paths(Main()->Tasks()), std::vector<std::string>{dir + "/p/../in/b01.mpg"});
    EXPECT_EQ(Main()->Tasks()->TitleLabelShown(0), "B");
    EXPECT_EQ(ProjectText(), "Named");
    app->Stop();
    app.reset();

    // A last project that has gone since is forgotten without a word.
    ASSERT_EQ(std::remove(last.c_str()), 0);
    StartApp(true);
    // Named.burndeck is still on disk, so the empty path also shows that it is not opened in place
    // of the missing one.
    EXPECT_EQ(Main()->ProjectPath(), "");
    EXPECT_TRUE(Paths(Main()->Tasks()).empty());
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(UiProject, AddTakesSeveralFilesFirstInTheVideosFolderThenInTheLastOneUsed)
{
    const std::string videos = dir + "/My Videos";
    File("config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"" + videos + "\"\n");
    // Set before the program starts, and kept for the rest of the test, so that the videos folder
    // is looked up in the file written above.
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir + "/config");
    File("My Videos/b.mp4");
    File("My Videos/a.mkv");
    const std::string other = File("other/c01.mpg");
    StartApp(true);
    HWND tasks = Main()->Tasks()->Window;
    // Several files come back as quoted names without a folder. They are taken from the folder the
    // dialog started in and added in the order given, b before a.
    files.answer = "\"b.mp4\" \"a.mkv\"";
    WinSendDlgItemMsg(tasks, bdres::ID_ADD, BM_CLICK, nullptr, nullptr);
    files.answer = other;
    WinSendDlgItemMsg(tasks, bdres::ID_ADD, BM_CLICK, nullptr, nullptr);
    files.cancel = true;
    WinSendDlgItemMsg(tasks, bdres::ID_ADD, BM_CLICK, nullptr, nullptr);
    // The third dialog was cancelled, yet its start folder is listed: it is the folder of the file
    // picked in the second.
    EXPECT_EQ(files.directories, (std::vector<std::string>{videos, videos, dir + "/other"}));
    EXPECT_EQ(Paths(Main()->Tasks()), (std::vector<std::string>{videos + "/b.mp4", videos + "/a.mkv", other}));
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(UiProject, ADroppedFolderAddsItsVideoFilesInNameOrderAndOneBoxNamesWhatWasRefused)
{
    File("drop/b.mp4");
    File("drop/a01.mpg");
    File("drop/a02.mpg");
    File("drop/VTS_01_1.VOB");
    File("drop/VTS_01_2.VOB");  // the second file of VTS_01_1.VOB's title
    File("drop/C.MKV");
    File("drop/notes.txt");
    File("drop/.hidden.mp4");
    testsupport::MakeDirs(dir + "/empty");
    const std::string single = File("single.vob");
    StartApp(true);
    HWND list = WinWindowFromID(Main()->Tasks()->Window, bdres::ID_TITLE_LIST);
    const std::vector<std::string> dropped = {dir + "/drop", dir + "/gone.mp4", dir + "/empty", single};
    // These pointers refer to the strings in `dropped`, which therefore has to stay unchanged
    // until the drop is done.
    std::vector<const char*> names;
    for (const std::string& path : dropped)
        names.push_back(path.c_str());
    ASSERT_TRUE(PmTestDropFiles(list, names.data(), static_cast<ULONG>(names.size())));
    // Names are sorted by character code, so capitals come before small letters: C.MKV,
    // VTS_01_1.VOB, then a01.mpg. Only the contents of a folder are sorted; the single file
    // dropped after it stays last.
    EXPECT_EQ(Paths(Main()->Tasks()),
              (std::vector<std::string>{dir + "/drop/C.MKV", dir + "/drop/VTS_01_1.VOB", dir + "/drop/a01.mpg",
                                        dir + "/drop/a02.mpg", dir + "/drop/b.mp4", single}));
    // The text file, the hidden file and the second VOB are left out without a word. Only the two
    // dropped items that gave nothing are counted, the empty folder among the "files".
    EXPECT_EQ(boxes.texts,
              std::vector<std::string>{"2 files were not added:\n\n" + dir +
                                       "/empty holds no video files.\n\nCannot add " + dir +
                                       "/gone.mp4:\nNo such file or directory"});
}

TEST_F(UiProject, TheListShowsFileNamesWholeWithTheirFolderAndDeleteRemovesTheSelected)
{
    // A folder far wider than the list: the file name still shows whole.
    const std::string folder = dir + "/" + std::string(120, 'f');
    const std::vector<std::string> paths = {File(folder.substr(dir.size() + 1) + "/lake trip01.mpg"),
                                            File("in/second.mp4"), File("in/third.mkv")};
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    for (const std::string& path : paths)
        ASSERT_TRUE(tasks->AddTitleSet(path.c_str()));
    HWND list = WinWindowFromID(tasks->Window, bdres::ID_TITLE_LIST);
    char cell[kPathSize] = {};
    ASSERT_TRUE(PmTestContainerCell(list, 0, 1, sizeof cell, cell));
    EXPECT_STREQ(cell, "lake trip01.mpg");
    // The columns take their widths once the list has been drawn.
    EXPECT_TRUE(PumpUntil([&] { return PmTestContainerCellShownWhole(list, 0, 1) != FALSE; }, 2000));
    ASSERT_TRUE(PmTestContainerCellTip(list, 0, 1, sizeof cell, cell));
    EXPECT_EQ(std::string(cell), folder);
    // Moved down, the name and its folder go with the title set.
    ASSERT_TRUE(tasks->SelectTitleSet(0));
    // Moves the selected title set one row down, so the order is now second.mp4, lake trip01.mpg,
    // third.mkv.
    tasks->MoveSelected(1);
    ASSERT_TRUE(PmTestContainerCell(list, 1, 1, sizeof cell, cell));
    EXPECT_STREQ(cell, "lake trip01.mpg");
    ASSERT_TRUE(PmTestContainerCellTip(list, 0, 1, sizeof cell, cell));
    EXPECT_EQ(std::string(cell), dir + "/in");

    // The first and the last selected: the Delete key on the list takes both out.
    ASSERT_TRUE(tasks->SelectTitleSet(0));
    // The false keeps the earlier selection, so rows 0 and 2 are both selected and the long-named
    // file between them is the one that stays.
    ASSERT_TRUE(tasks->SelectTitleSet(2, false));
    WinSetFocus(HWND_DESKTOP, list);
    ASSERT_TRUE(PmTestKey(list, VK_DELETE));
    PmTestPump(50);
    EXPECT_EQ(Paths(tasks), std::vector<std::string>{paths[0]});
    ULONG vts = 0, size = 0;
    ASSERT_TRUE(tasks->QueryTitleSet(0, &vts, cell, sizeof cell, &size));
    // Title set numbers start at 1 and close up after a delete: the remaining one was second in
    // the list and is now number 1.
    EXPECT_EQ(vts, 1u);
}
