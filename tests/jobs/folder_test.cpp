/*
 * Checks how the engine creates and empties folders on a real scratch tree, and how a folder is
 * turned into a file URI for the file manager. Each engine test lays out files, calls EnsurePath
 * or EraseTree, then compares three things: the return value, the text FolderError holds, and the
 * log lines the recording interface collected. Those lines pile up within a test, so a test that
 * makes a second call clears them first if it compares the log again.
 */
#include "engine_fixture.h"
#include "jobs/open_folder.h"
#include "testsupport/temp_dir.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using JobsFolders = EngineTest;

// EraseTree of `path` as an ordinary user (a forked child that gives up root first, since
// permission bits do not stop root): what FolderError says, or what went wrong in the child.
std::string EraseAsOrdinaryUser(JobEngine& engine, const std::string& path)
{
    // The child works on its own copy of the engine, so its FolderError text would be lost to the
    // parent; the pipe carries it back.
    int ends[2];
    if (pipe(ends) != 0)
        return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        // The group goes first: once the user id is given up, the process may no longer change its
        // group. When the tests already run as an ordinary user, nothing is changed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        const char* error = engine.EraseTree(path.c_str()) ? "erased" : engine.FolderError();
        ssize_t put = write(ends[1], error, std::strlen(error));
        // _exit skips the exit handlers and stream buffers inherited from the test program, which
        // must run and flush in the parent alone.
        _exit(put < 0 ? 3 : 0);
    }
    // The read loop ends only when no write end is open, so the parent must close its own or it
    // would wait forever.
    close(ends[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "child failed";
}

// Two levels, new and MYDVD, are missing, yet one "Creating" line with the full path is expected.
// The second call finds the folder, logs "Checking" instead, and takes trailing slashes as given.
TEST_F(JobsFolders, EnsurePathCreatesMissingLevelsFromTheTop)
{
    std::string path = scratch_ / "dvd/new/MYDVD";
    MakeDirs(scratch_ / "dvd");
    ASSERT_TRUE(engine_.EnsurePath(path.c_str()));
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(ui_.Logs(), std::vector<std::string>{"DECK: Creating " + path});
    ui_.Clear();
    ASSERT_TRUE(engine_.EnsurePath((path + "//").c_str()));
    EXPECT_EQ(ui_.Logs(), std::vector<std::string>{"DECK: Checking " + path + "//"});
}

// The log line wraps the FolderError text in "DECK: " and " !". An empty path is refused, while
// "/" succeeds.
TEST_F(JobsFolders, EnsurePathFailsWhereALevelCannotBeAFolder)
{
    WriteFile(scratch_ / "file", "x");
    EXPECT_FALSE(engine_.EnsurePath((scratch_ / "file/sub").c_str()));
    EXPECT_STREQ(engine_.FolderError(), ("Cannot create " + (scratch_ / "file/sub") + ": Not a directory").c_str());
    EXPECT_TRUE(ui_.Contains("log:DECK: Cannot create " + (scratch_ / "file/sub") + ": Not a directory !"));
    EXPECT_FALSE(engine_.EnsurePath(""));
    EXPECT_TRUE(engine_.EnsurePath("/"));
}

TEST_F(JobsFolders, EraseTreeKeepsHiddenEntriesAndTheFolder)
{
    std::string top = scratch_ / "top";
    MakeDirs(top + "/sub/deeper");
    MakeDirs(top + "/keep");
    WriteFile(top + "/a.vob", "a");
    WriteFile(top + "/sub/b", "b");
    WriteFile(top + "/sub/deeper/c", "c");
    WriteFile(top + "/keep/.hidden", "h");
    WriteFile(top + "/.top-hidden", "h");
    EXPECT_FALSE(engine_.EraseTree(top.c_str()));  // keep/ is not empty afterwards
    EXPECT_TRUE(PathExists(top));
    EXPECT_TRUE(PathExists(top + "/keep/.hidden"));
    EXPECT_TRUE(PathExists(top + "/.top-hidden"));
    EXPECT_FALSE(PathExists(top + "/a.vob"));
    EXPECT_FALSE(PathExists(top + "/sub"));
    std::vector<std::string> logs = ui_.Logs();
    // Directory entries come in no fixed order, so the lines are sorted before they are compared.
    std::sort(logs.begin(), logs.end());
    EXPECT_EQ(logs,
              (std::vector<std::string>{"DECK: Cannot remove " + top + "/keep: Directory not empty !",
                                        "DECK: Erasing " + top, "DECK: Erasing " + top + "/keep",
                                        "DECK: Erasing " + top + "/sub", "DECK: Erasing " + top + "/sub/deeper"}));
    EXPECT_STREQ(engine_.FolderError(), ("Cannot remove " + top + "/keep: Directory not empty").c_str());
    // With the hidden file gone, keep/ can be removed. The erase now succeeds although .top-hidden
    // is still there, because the top folder itself is not removed, and success leaves FolderError
    // empty.
    unlink((top + "/keep/.hidden").c_str());
    ui_.Clear();
    EXPECT_TRUE(engine_.EraseTree(top.c_str()));
    EXPECT_STREQ(engine_.FolderError(), "");
}

TEST_F(JobsFolders, AFailedEraseNamesTheFirstEntryItCouldNotRemove)
{
    // A structure copied from a disc: read-only folders that an ordinary user cannot empty.
    std::string top = scratch_ / "copied";
    MakeDirs(top + "/VIDEO_TS");
    WriteFile(top + "/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    // A child that gave up root no longer owns these files, so it needs the read and search bits
    // for others to get as far as the file.
    ASSERT_EQ(chmod(scratch_.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((top + "/VIDEO_TS").c_str(), 0555), 0);
    ASSERT_EQ(chmod(top.c_str(), 0555), 0);
    // The folder VIDEO_TS cannot be removed either, but the reported entry must be the file inside
    // it, where the erase first failed.
    EXPECT_EQ(EraseAsOrdinaryUser(engine_, top), "Cannot remove " + top + "/VIDEO_TS/VIDEO_TS.IFO: Permission denied");
    EXPECT_TRUE(PathExists(top + "/VIDEO_TS/VIDEO_TS.IFO"));
    // Write permission comes back so that the tree can be deleted by an ordinary user afterwards.
    chmod(top.c_str(), 0755);
    chmod((top + "/VIDEO_TS").c_str(), 0755);
}

// Two cases differ: a link inside the tree is removed as an entry of its own, while a link given
// as the top folder is refused. The target's file survives both.
TEST_F(JobsFolders, EraseTreeNeverFollowsLinks)
{
    std::string outside = scratch_ / "outside";
    std::string top = scratch_ / "top";
    MakeDirs(outside);
    MakeDirs(top);
    WriteFile(outside + "/precious", "p");
    ASSERT_EQ(symlink(outside.c_str(), (top + "/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (scratch_ / "toplink").c_str()), 0);
    EXPECT_TRUE(engine_.EraseTree(top.c_str()));
    EXPECT_FALSE(PathExists(top + "/link"));  // the link itself goes
    EXPECT_TRUE(PathExists(outside + "/precious"));
    EXPECT_FALSE(engine_.EraseTree((scratch_ / "toplink").c_str()));
    EXPECT_STREQ(
        engine_.FolderError(),
        ("Cannot erase " + (scratch_ / "toplink") + ": it is a symbolic link, which is never followed").c_str());
    EXPECT_TRUE(PathExists(outside + "/precious"));
}

// The "Erasing" line is logged before the folder is found missing, so both lines are expected.
TEST_F(JobsFolders, EraseTreeOfMissingFolderFails)
{
    EXPECT_FALSE(engine_.EraseTree((scratch_ / "none").c_str()));
    EXPECT_EQ(
        ui_.Logs(),
        (std::vector<std::string>{"DECK: Erasing " + (scratch_ / "none"),
                                  "DECK: Cannot erase " + (scratch_ / "none") + ": No such file or directory !"}));
}

}  // namespace

// The folder a run made goes to the file manager as a file URI, every byte that is not plain
// percent-encoded; a folder that has gone is refused with its name.
TEST(JobsOpenFolder, TheFolderIsHandedOverAsAFileUriAndAGoneOneIsRefused)
{
    // Slashes stay as they are; a space becomes %20, each of the two UTF-8 bytes of the accented
    // letter gets its own escape, and a percent sign becomes %25.
    struct Case {
        const char* path;
        const char* uri;
    } cases[] = {
        {"/home/u/Videos/BurnDeck/holiday", "file:///home/u/Videos/BurnDeck/holiday"},
        {"/v/Summer 2026/a&b", "file:///v/Summer%202026/a%26b"},
        {"/v/caf\xC3\xA9/%", "file:///v/caf%C3%A9/%25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUri(c.path), c.uri) << c.path;
    testsupport::TempDir scratch("open-folder");
    std::string problem;
    EXPECT_FALSE(OpenFolderInFileManager(scratch / "gone", problem));
    EXPECT_EQ(problem, scratch / "gone" + " is not there any more.");
}
