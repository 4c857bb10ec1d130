#include "engine_fixture.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using JobsFolders = EngineTest;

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

TEST_F(JobsFolders, EnsurePathFailsWhereALevelCannotBeAFolder)
{
    WriteFile(scratch_ / "file", "x");
    EXPECT_FALSE(engine_.EnsurePath((scratch_ / "file/sub").c_str()));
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
    std::sort(logs.begin(), logs.end());
    EXPECT_EQ(logs, (std::vector<std::string>{"DECK: Erasing " + top, "DECK: Erasing " + top + "/keep",
                                              "DECK: Erasing " + top + "/sub",
                                              "DECK: Erasing " + top + "/sub/deeper"}));
    unlink((top + "/keep/.hidden").c_str());
    ui_.Clear();
    EXPECT_TRUE(engine_.EraseTree(top.c_str()));
}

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
    EXPECT_TRUE(PathExists(outside + "/precious"));
}

TEST_F(JobsFolders, EraseTreeOfMissingFolderFails)
{
    EXPECT_FALSE(engine_.EraseTree((scratch_ / "none").c_str()));
    EXPECT_EQ(ui_.Logs(), std::vector<std::string>{"DECK: Erasing " + (scratch_ / "none")});
}

}  // namespace
