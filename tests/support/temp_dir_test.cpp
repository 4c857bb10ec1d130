// The scratch folder and file helpers every test folder relies on: a fault here would leave
// files behind, delete files outside the folder, or let a test read what it never wrote.
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

using testsupport::TempDir;

TEST(SupportTempDir, RemovesEverythingInsideButNothingALinkPointsTo)
{
    TempDir outside("support-outside");
    ASSERT_TRUE(testsupport::WriteFile(outside / "precious", "keep"));
    std::string removed;
    {
        TempDir dir("support-test");
        removed = dir.Path();
        EXPECT_NE(removed.find("/support-test-"), std::string::npos);
        ASSERT_TRUE(testsupport::WriteFile(dir / "a/b/file", "x"));
        ASSERT_TRUE(testsupport::MakeLink(dir / "a/to-outside", outside.Path()));
        ASSERT_TRUE(testsupport::MakeLink(dir / "a/to-file", outside / "precious"));
    }
    EXPECT_FALSE(testsupport::PathExists(removed));
    EXPECT_EQ(testsupport::ReadFile(outside / "precious"), "keep");
}

TEST(SupportTempDir, FollowsTmpdirAndFallsBackToTmp)
{
    const char* saved = std::getenv("TMPDIR");
    const std::string before = saved ? saved : "";
    TempDir base("support-base");
    struct Case {
        const char* tmpdir;
        std::string parent;
    };
    const Case cases[] = {{base.Path().c_str(), base.Path()}, {"", "/tmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpdir);
        setenv("TMPDIR", c.tmpdir, 1);
        TempDir dir("support-test");
        EXPECT_EQ(dir.Path().rfind(c.parent + "/support-test-", 0), 0u) << dir.Path();
    }
    if (saved)
        setenv("TMPDIR", before.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(SupportFiles, WriteAndReadKeepEveryByte)
{
    TempDir dir("support-test");
    const std::string path = dir / "new/folder/data.bin";
    const std::string bytes("line\r\n\0\xff end", 12);
    ASSERT_TRUE(testsupport::WriteFile(path, bytes));
    EXPECT_EQ(testsupport::ReadFile(path), bytes);
    ASSERT_TRUE(testsupport::WriteFile(path, "short"));  // truncates the longer content
    EXPECT_EQ(testsupport::ReadFile(path), "short");
    EXPECT_EQ(testsupport::ReadFile(dir / "missing"), "");
    ASSERT_TRUE(testsupport::WriteFile(dir / "plain", "x"));
    EXPECT_FALSE(testsupport::WriteFile(dir / "plain/below", "x"));  // a file is no folder
}

TEST(SupportFiles, SizedFilesFoldersAndLinks)
{
    TempDir dir("support-test");
    const std::string big = dir / "deep/big.vob";
    ASSERT_TRUE(testsupport::MakeSizedFile(big, 5LL << 30));
    struct stat info;
    ASSERT_EQ(stat(big.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 5LL << 30);

    EXPECT_TRUE(testsupport::MakeDirs(dir / "x/y/z"));
    EXPECT_TRUE(testsupport::MakeDirs(dir / "x/y/z"));  // already there
    EXPECT_FALSE(testsupport::MakeDirs(big));           // a file in the way
    EXPECT_FALSE(testsupport::MakeDirs(big + "/below"));

    ASSERT_TRUE(testsupport::MakeLink(dir / "links/dangling", dir / "gone"));
    EXPECT_TRUE(testsupport::PathExists(dir / "links/dangling"));  // the link itself is there
    EXPECT_FALSE(testsupport::PathExists(dir / "gone"));
    EXPECT_FALSE(testsupport::MakeLink(dir / "links/dangling", big));  // the name is taken
}

}  // namespace
