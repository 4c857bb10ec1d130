/*
 * Runs a profile store and the helpers that pick a program's folders against real files, links and
 * folders in temporary directories, and compares both return values and exact file bytes. The
 * fixture tests open a handle on a path, write through it, and then look at the file or open it
 * again, so that what memory holds and what was saved are both checked. A second fixture adds
 * grouped updates, where writes stay in memory until a commit. The folder tests partly call the
 * helpers directly and partly run a copied probe program, because the result depends on where the
 * executable lies and who owns that folder. Environment variables and the scratch folder are the
 * state shared between cases, so loops that reuse names clear them first.
 */
#include "platform/profile/profile.h"
#include "platform/profile/program_dir.h"
#include "testsupport/fifo_partner.h"
#include "testsupport/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives a test its own scratch folder and the path of a profile in it that does not exist yet; a
// test that needs content writes the file before it opens the profile.
class ProfileFileTest : public ::testing::Test {
protected:
    std::string FileText() { return testsupport::ReadFile(path_); }
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
    // whatever file there is.
    void WriteFileText(const std::string& text) { ASSERT_TRUE(testsupport::WriteFile(path_, text)); }

    // The three members build on each other and are initialised in the order they are declared, so
    // scratch_ must stay before dir_ and dir_ before path_.
    const testsupport::TempDir scratch_{"profile-test"};
    const std::string dir_ = scratch_.Path();
    const std::string path_ = dir_ + "/TEST.INI";
};

TEST_F(ProfileFileTest, MissingFileIsCreatedEmptyAndReadsDefaults)
{
    HINI ini = PrfOpenProfile(0, path_.c_str());
    ASSERT_NE(ini, 0u);
    EXPECT_TRUE(std::filesystem::exists(path_));
    char buffer[16];
    // The returned count includes the terminator: four characters of "dflt" plus one make 5.
    EXPECT_EQ(PrfQueryProfileString(ini, "General", "Key", "dflt", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "dflt");
    std::uint32_t size = 0;
    // A default is only handed to the caller, not stored, so the key still has no size after the
    // query above.
    EXPECT_FALSE(PrfQueryProfileSize(ini, "General", "Key", &size));
    EXPECT_TRUE(PrfCloseProfile(ini));
}

TEST_F(ProfileFileTest, FileThatCannotBeCreatedFailsToOpen)
{
    // Two folder levels are missing here. Opening creates a missing file but not the folders above
    // it.
    std::string path = dir_ + "/missing/folder/TEST.INI";
    EXPECT_EQ(PrfOpenProfile(0, path.c_str()), 0u);
}

// A FIFO or a folder under the profile's name is refused at once, also through a link, and
// stays as it is.
TEST_F(ProfileFileTest, AnythingButARegularFileIsRefusedWithoutWaiting)
{
    testsupport::FifoPartner fifo(dir_ + "/FIFO.INI", testsupport::FifoPartner::kWriter);
    ASSERT_TRUE(fifo.Made());
    ASSERT_TRUE(testsupport::MakeDirs(dir_ + "/FOLDER.INI"));
    ASSERT_TRUE(testsupport::MakeLink(dir_ + "/LINK.INI", dir_ + "/FIFO.INI"));
    for (const char* name : {"FIFO.INI", "FOLDER.INI", "LINK.INI"}) {
        SCOPED_TRACE(name);
        HINI ini = PrfOpenProfile(0, (dir_ + "/" + name).c_str());
        EXPECT_EQ(ini, 0u);
        // Reached only when the refusal fails; closing the handle keeps the remaining names
        // independent of this one.
        if (ini != 0)
            PrfCloseProfile(ini);
    }
    // lstat looks at the name itself, so this shows that the FIFO was not replaced by a regular
    // file.
    struct stat info;
    ASSERT_EQ(lstat((dir_ + "/FIFO.INI").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Every byte string comes back exactly, whichever form the file uses for it.
TEST_F(ProfileFileTest, ValuesRoundTripByteExact)
{
    // The explicit lengths keep zero bytes that a plain C string would lose: "plain text" has 10
    // characters and is stored as 11 bytes with its terminator, while "no terminator" is stored
    // without one.
    const std::string values[] = {
        std::string("plain text\0", 11),
        std::string("\x04\x00\x00\x00", 4),  // a number
        std::string("4\0", 2),               // a number written as text
        std::string("hex:41\0", 7),          // text that looks like the hex form
        std::string("two\nlines\0", 10),
        std::string("inner\0zero\0", 11),
        std::string("no terminator"),
        std::string("\0", 1),  // empty text
        std::string(" spaced = value \0", 17),
    };
    HINI ini = PrfOpenProfile(0, path_.c_str());
    ASSERT_NE(ini, 0u);
    int i = 0;
    for (const std::string& value : values) {
        std::string key = "K" + std::to_string(i++);
        ASSERT_TRUE(
            PrfWriteProfileData(ini, "General", key.c_str(), value.data(), static_cast<std::uint32_t>(value.size())));
    }
    PrfCloseProfile(ini);

    // Opening again makes the values come from the saved file instead of the memory of the handle
    // that wrote them.
    ini = PrfOpenProfile(0, path_.c_str());
    i = 0;
    for (const std::string& value : values) {
        std::string key = "K" + std::to_string(i++);
        char buffer[64];
        // The size goes in as the room in the buffer and comes back as the stored length, so it
        // must be set anew for each query.
        std::uint32_t size = sizeof buffer;
        ASSERT_TRUE(PrfQueryProfileData(ini, "General", key.c_str(), buffer, &size)) << key;
        EXPECT_EQ(std::string(buffer, size), value) << key;
    }
    PrfCloseProfile(ini);
}

TEST_F(ProfileFileTest, FileIsTextWithSectionsAndHexForNonText)
{
    HINI ini = PrfOpenProfile(0, path_.c_str());
    std::uint32_t number = 16;
    PrfWriteProfileString(ini, "General", "FolderName", "MyDvd");
    PrfWriteProfileData(ini, "General", "BufferSize", &number, sizeof number);
    PrfWriteProfileString(ini, "Other", "A", "b");
    PrfCloseProfile(ini);
    // Sections and keys stand in the order of their first write. The number 16 is saved as its
    // four bytes in memory order, 10 00 00 00 on a little-endian machine.
    EXPECT_EQ(FileText(), "[General]\nFolderName=MyDvd\nBufferSize=hex:10000000\n[Other]\nA=b\n");
}

TEST_F(ProfileFileTest, HandWrittenFileIsRead)
{
    // Mixes both line endings, a line without an equals sign and a section without keys; none of
    // them may disturb the keys around it.
    WriteFileText("[General]\r\nWorkPath=/srv/dvd\r\nNumber=hex:2a000000\nbroken line\n[Empty]\n");
    HINI ini = PrfOpenProfile(0, path_.c_str());
    char buffer[64];
    PrfQueryProfileString(ini, "General", "WorkPath", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/srv/dvd");
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    ASSERT_TRUE(PrfQueryProfileData(ini, "General", "Number", &value, &size));
    // The bytes 2a 00 00 00 read as a little-endian number are 0x2a, which is 42.
    EXPECT_EQ(value, 42u);
    PrfCloseProfile(ini);
}

// The form a value has in the file tells a hand-written text from the stored bytes of data,
// whatever those bytes look like, and where a hand-written key stands.
TEST_F(ProfileFileTest, TheFormOfAValueAndItsLineAreKnown)
{
    WriteFileText("[General]\nText=1\nHex=hex:01000000\nBadHex=hex:zz\n");
    HINI ini = PrfOpenProfile(0, path_.c_str());
    ASSERT_NE(ini, 0u);
    // These are the same four bytes that the string write of "AAA" below stores, so only the call
    // used can make the two forms differ.
    const std::string looksLikeText("AAA\0", 4);
    ASSERT_TRUE(PrfWriteProfileData(ini, "General", "Data", looksLikeText.data(), 4));
    ASSERT_TRUE(PrfWriteProfileString(ini, "General", "String", "AAA"));
    ASSERT_TRUE(PrfWriteProfileString(ini, "General", "Lines", "two\nlines"));
    struct Case {
        const char* key;
        PrfValueForm form;
        std::uint32_t line;
    } cases[] = {{"Text", PRF_TEXT, 2},   {"Hex", PRF_HEX, 3},   {"BadHex", PRF_TEXT, 4},    {"Data", PRF_HEX, 0},
                 {"String", PRF_TEXT, 0}, {"Lines", PRF_HEX, 0}, {"Missing", PRF_MISSING, 0}};
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a query that leaves the line untouched for a
        // missing key is noticed.
        std::uint32_t line = 99;
        EXPECT_EQ(PrfQueryProfileForm(ini, "General", c.key, &line), c.form) << c.key;
        EXPECT_EQ(line, c.line) << c.key;
    }
    PrfCloseProfile(ini);
    // BadHex was read as the text "hex:zz" and is saved as the bytes of that text and its
    // terminator, 68 65 78 3a 7a 7a 00, so it cannot be taken for the hex form later. Lines needs
    // hex because a raw newline (0a) would split it over two lines.
    EXPECT_EQ(FileText(),
              "[General]\nText=1\nHex=hex:01000000\nBadHex=hex:6865783a7a7a00\nData=hex:41414100\nString=AAA\n"
              "Lines=hex:74776f0a6c696e657300\n");
}

// Keys that no query of a section reads are listed with their lines, and those before the
// first section survive a save as they were written.
TEST_F(ProfileFileTest, KeysOutsideASectionAreListedAndKeptOnSave)
{
    WriteFileText("Loose=1\r\n; a comment\n[General]\nA=1\n[Video]\nB=2\n[General]\nC=3\n");
    HINI ini = PrfOpenProfile(0, path_.c_str());
    ASSERT_NE(ini, 0u);
    ASSERT_TRUE(PrfWriteProfileString(ini, "Other", "New", "x"));  // written, not read: not listed
    std::vector<std::string> outside;
    for (const PrfKeyLine& k : PrfQueryKeysOutside(ini, "General"))
        outside.push_back("[" + k.section + "]" + k.key + "@" + std::to_string(k.line));
    EXPECT_EQ(outside, (std::vector<std::string>{"[]Loose@1", "[Video]B@6"}));
    PrfCloseProfile(ini);
    // The save joins both parts of General at the place of the first, drops the comment and the
    // carriage return, and puts Loose ahead of every header, since below one it would become a key
    // of that section.
    EXPECT_EQ(FileText(), "Loose=1\n[General]\nA=1\nC=3\n[Video]\nB=2\n[Other]\nNew=x\n");
}

TEST_F(ProfileFileTest, ASectionNamedTwiceIsOneSectionForReadsAndWrites)
{
    WriteFileText("[General]\nFolderName=Old\n[Other]\nKey=1\n[General]\nWorkPath=/w\n");
    HINI ini = PrfOpenProfile(0, path_.c_str());
    // Changes a key of the first part while the second part exists, so the save has to merge them
    // without losing WorkPath.
    ASSERT_TRUE(PrfWriteProfileString(ini, "General", "FolderName", "New"));
    PrfCloseProfile(ini);
    // Reads back through a new handle, so a file in which the old FolderName still won would show
    // up here.
    ini = PrfOpenProfile(0, path_.c_str());
    char folder[32], work[32], other[32];
    PrfQueryProfileString(ini, "General", "FolderName", "", folder, sizeof folder);
    PrfQueryProfileString(ini, "General", "WorkPath", "", work, sizeof work);
    PrfQueryProfileString(ini, "Other", "Key", "", other, sizeof other);
    PrfCloseProfile(ini);
    EXPECT_STREQ(folder, "New") << FileText();
    EXPECT_STREQ(work, "/w") << "keys of the second part are kept";
    EXPECT_STREQ(other, "1");
}

// A profile that is a link is read through it, but nothing is ever created or written where
// the link points: saving puts a file of its own in the link's place.
TEST_F(ProfileFileTest, ALinkIsReadButNeverWrittenThrough)
{
    struct Case {
        const char* name;
        bool targetExists;
    } cases[] = {{"to an existing file", true}, {"dangling", false}};
    // Both cases use the same two names. The removals act on the link itself and not on its
    // target, and they do nothing when the name is missing, as in the first round.
    for (const Case& c : cases) {
        const std::string target = dir_ + "/target.ini";
        std::filesystem::remove(path_);
        std::filesystem::remove(target);
        const std::string original = "[General]\nA=linked\n";
        if (c.targetExists) {
            ASSERT_TRUE(testsupport::WriteFile(target, original));
        }
        ASSERT_TRUE(testsupport::MakeLink(path_, target));

        HINI ini = PrfOpenProfile(0, path_.c_str());
        ASSERT_NE(ini, 0u) << c.name;
        // exists follows links, so the check is made on the target's own path: a dangling link
        // must still dangle after the open.
        EXPECT_EQ(std::filesystem::exists(target), c.targetExists) << c.name << ": opening made the target";
        char buffer[16];
        PrfQueryProfileString(ini, "General", "A", "none", buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.targetExists ? "linked" : "none") << c.name;
        ASSERT_TRUE(PrfWriteProfileString(ini, "General", "B", "new")) << c.name;
        PrfCloseProfile(ini);

        // The write above has to replace the link by a regular file; the target is compared below
        // to show that nothing went through it.
        EXPECT_FALSE(std::filesystem::is_symlink(path_)) << c.name;
        // Searches for the new key only, because the first case also carries over the linked A and
        // the second does not.
        EXPECT_NE(FileText().find("B=new\n"), std::string::npos) << c.name;
        if (c.targetExists) {
            EXPECT_EQ(testsupport::ReadFile(target), original) << c.name;
        } else {
            EXPECT_FALSE(std::filesystem::exists(target)) << c.name;
        }
    }
}

TEST_F(ProfileFileTest, QueriesCutStringsAndRefuseDataThatDoesNotFit)
{
    HINI ini = PrfOpenProfile(0, path_.c_str());
    PrfWriteProfileString(ini, "General", "Name", "abcdefghij");
    // Room for four characters and a terminator: "abcdefghij" is cut to "abcd" and the count is 5.
    char small[5];
    EXPECT_EQ(PrfQueryProfileString(ini, "General", "Name", "", small, sizeof small), 5u);
    EXPECT_STREQ(small, "abcd");
    // A character that does not fit whole is left out, never cut in two.
    PrfWriteProfileString(ini, "General", "Name", "abc\xc3\xa9");
    // The last character takes two bytes. "abc" plus its first byte would fill the four places,
    // but half a character is worth nothing, so three characters and the terminator make 4.
    EXPECT_EQ(PrfQueryProfileString(ini, "General", "Name", "", small, sizeof small), 4u);
    EXPECT_STREQ(small, "abc");
    PrfWriteProfileString(ini, "General", "Name", "ab\xe2\x82\xac");
    // Here the last character takes three bytes and only two places are left after "ab", so the
    // count is 3.
    EXPECT_EQ(PrfQueryProfileString(ini, "General", "Name", "", small, sizeof small), 3u);
    EXPECT_STREQ(small, "ab");
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    // Name now holds five bytes and a terminator, six in all, against room for four. Data is
    // refused as a whole, since part of a number or structure would be a wrong value.
    EXPECT_FALSE(PrfQueryProfileData(ini, "General", "Name", &value, &size));
    // A value without a terminator is not text: the string query gives the default.
    std::uint32_t number = 0x31313131;
    PrfWriteProfileData(ini, "General", "Num", &number, sizeof number);
    char buffer[8];
    // The buffer has room for all four bytes, so the default can only come from the missing
    // terminator.
    PrfQueryProfileString(ini, "General", "Num", "none", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "none");
    PrfCloseProfile(ini);
}

TEST_F(ProfileFileTest, NullValueRemovesKeyAndBadNamesAreRefused)
{
    HINI ini = PrfOpenProfile(0, path_.c_str());
    PrfWriteProfileString(ini, "General", "A", "1");
    // Removing a key is a successful write; the size query below shows that it is gone and not
    // merely empty.
    EXPECT_TRUE(PrfWriteProfileString(ini, "General", "A", nullptr));
    std::uint32_t size = 0;
    EXPECT_FALSE(PrfQueryProfileSize(ini, "General", "A", &size));
    // An equals sign would end the key early when the line is read again, and a closing bracket
    // would end the section header. Such names are refused because they could not be read back.
    EXPECT_FALSE(PrfWriteProfileString(ini, "General", "a=b", "x"));
    EXPECT_FALSE(PrfWriteProfileString(ini, "Gen]eral", "a", "x"));
    EXPECT_FALSE(PrfWriteProfileString(ini, "General", "", "x"));
    PrfCloseProfile(ini);
}

TEST_F(ProfileFileTest, WritesReplaceTheFileAndLeaveNoTemporaryFiles)
{
    HINI ini = PrfOpenProfile(0, path_.c_str());
    struct stat before;
    // The open has already created the file, so there is an inode to compare with the one after
    // the write.
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    PrfWriteProfileString(ini, "General", "A", "1");
    struct stat after;
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file took the name
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        (void)entry;
        ++entries;
    }
    // Only the profile itself may be left in the folder.
    EXPECT_EQ(entries, 1);
    PrfCloseProfile(ini);
}

TEST_F(ProfileFileTest, FailedWriteKeepsFileAndMemoryAlike)
{
    HINI ini = PrfOpenProfile(0, path_.c_str());
    PrfWriteProfileString(ini, "General", "A", "old");
    // A non-empty folder in the file's place: the replacing rename must fail.
    std::filesystem::remove(path_);
    // The handle stays open while its file is swapped for a folder, so the next write starts with
    // good memory and fails only at the file.
    std::filesystem::create_directory(path_);
    ASSERT_TRUE(testsupport::WriteFile(path_ + "/inside", "x"));
    EXPECT_FALSE(PrfWriteProfileString(ini, "General", "A", "new"));
    char buffer[8];
    PrfQueryProfileString(ini, "General", "A", "", buffer, sizeof buffer);
    // The caller was told that the write failed, so the handle must not go on answering with
    // "new".
    EXPECT_STREQ(buffer, "old");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);  // the temporary file is gone again
    PrfCloseProfile(ini);
}

TEST_F(ProfileFileTest, ManySectionsLoadAndRepeatedOnesStayOne)
{
    std::string text;
    for (int n = 0; n < 20000; ++n)
        text += "[S" + std::to_string(n) + "]\nKey=" + std::to_string(n) + "\n";
    // S7 comes back after 19999 other sections, so its late key must find its way to the first S7
    // and not open another section at the end.
    text += "[S7]\nLate=seven\n[General]\nA=hex:2a000000\n";
    WriteFileText(text);
    HINI ini = PrfOpenProfile(0, path_.c_str());
    ASSERT_NE(ini, 0u);
    char buffer[16];
    // Picks the first section, the repeated one, one from the middle and the last numbered one.
    for (int n : {0, 7, 12345, 19999}) {
        std::string section = "S" + std::to_string(n);
        PrfQueryProfileString(ini, section.c_str(), "Key", "", buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), std::to_string(n));
    }
    PrfQueryProfileString(ini, "S7", "Late", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "seven");
    // One small write saves the whole file, which puts all sections through the writer and lets
    // the order be compared below.
    ASSERT_TRUE(PrfWriteProfileString(ini, "General", "B", "x"));
    PrfCloseProfile(ini);
    std::string expected;
    // Only section 7 differs from the text that was loaded: its late key now follows Key directly.
    for (int n = 0; n < 20000; ++n)
        expected += "[S" + std::to_string(n) + "]\nKey=" + std::to_string(n) + (n == 7 ? "\nLate=seven" : "") + "\n";
    expected += "[General]\nA=hex:2a000000\nB=x\n";
    EXPECT_EQ(FileText(), expected);
}

// A save writes each value as its bytes encode, however the hand-written line spelt it.
TEST_F(ProfileFileTest, SavedLinesAreTheEncodingOfTheValuesRead)
{
    // Kept as an array because the value of Zero contains a zero byte. sizeof counts past it, and
    // the subtraction drops only the terminator that the compiler adds.
    constexpr char handWritten[] =
        "[General]\nUpper=hex:2A000000\nBad=hex:zz\nText=hex:6100\nCr=a\rb\nZero=a\0b\nPlain=p\n";
    WriteFileText(std::string(handWritten, sizeof handWritten - 1));
    HINI ini = PrfOpenProfile(0, path_.c_str());
    ASSERT_TRUE(PrfWriteProfileString(ini, "General", "New", "n"));
    PrfCloseProfile(ini);
    // Hex digits come out in lower case, and Text, whose bytes 61 00 are a terminated "a", becomes
    // plain text. Cr and Zero hold bytes that plain text does not carry here, so they turn to hex
    // with a terminator added: a, 0d, b gives 610d6200.
    EXPECT_EQ(FileText(),
              "[General]\nUpper=hex:2a000000\nBad=hex:6865783a7a7a00\nText=a\n"
              "Cr=hex:610d6200\nZero=hex:61006200\nPlain=p\nNew=n\n");
}

// Starts a test with a saved profile of known content and an open handle on it, so that a commit
// can be compared with the old file and a failed one with the old values.
class ProfileUpdateTest : public ProfileFileTest {
protected:
    // A failed ASSERT here makes the framework skip the test body but still run TearDown, with
    // ini_ at 0 if the open failed.
    void SetUp() override
    {
        WriteFileText("[General]\nA=1\nGone=x\n[Other]\nK=v\n");
        ini_ = PrfOpenProfile(0, path_.c_str());
        ASSERT_NE(ini_, 0u);
    }
    void TearDown() override { PrfCloseProfile(ini_); }

    // Changes of every kind: a replaced key, a new one, a removed one, a new section.
    void ChangeEverything()
    {
        // The update is left running on return; the calling test decides how its commit ends.
        ASSERT_TRUE(PrfBeginUpdate(ini_));
        // The refused second begin must leave the first update as it is, since the writes below
        // still belong to it.
        EXPECT_FALSE(PrfBeginUpdate(ini_)) << "an update runs already";
        std::uint32_t number = 5;
        ASSERT_TRUE(PrfWriteProfileString(ini_, "General", "A", "2"));
        ASSERT_TRUE(PrfWriteProfileData(ini_, "General", "N", &number, sizeof number));
        ASSERT_TRUE(PrfWriteProfileString(ini_, "General", "Gone", nullptr));
        ASSERT_TRUE(PrfWriteProfileString(ini_, "Fresh", "F", "f"));
        // Writes A a second time within the same update. A commit must save "3", and taking the
        // changes back must lead to "1" and not to the "2" in between.
        ASSERT_TRUE(PrfWriteProfileString(ini_, "General", "A", "3"));
    }
    // Answers "-" for a missing key, so tests must not store that text as a value. The buffer
    // holds at most 15 characters and a terminator.
    std::string Query(const char* app, const char* key)
    {
        char buffer[16];
        PrfQueryProfileString(ini_, app, key, "-", buffer, sizeof buffer);
        return buffer;
    }
    int FolderEntries()
    {
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            (void)entry;
            ++entries;
        }
        return entries;
    }

    HINI ini_ = 0;
};

TEST_F(ProfileUpdateTest, WritesReachTheFileOnlyWithTheCommitAndAllAtOnce)
{
    const std::string before = FileText();
    ChangeEverything();
    // None of the writes may have touched the file yet, not even the removal or the new section.
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(Query("General", "A"), "3") << "queries see the changes at once";
    EXPECT_EQ(Query("General", "Gone"), "-");
    ASSERT_TRUE(PrfCommitUpdate(ini_));
    // A keeps its place, N joins the end of General, Gone has left, and the new section follows
    // those that were there before.
    EXPECT_EQ(FileText(), "[General]\nA=3\nN=hex:05000000\n[Other]\nK=v\n[Fresh]\nF=f\n");
    EXPECT_EQ(FolderEntries(), 1);
    EXPECT_FALSE(PrfCommitUpdate(ini_)) << "no update runs";
    EXPECT_FALSE(PrfBeginUpdate(0));
}

TEST_F(ProfileUpdateTest, AFailedCommitTakesEveryChangeBack)
{
    ChangeEverything();
    // A non-empty folder in the file's place: the replacing rename must fail.
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    ASSERT_TRUE(testsupport::WriteFile(path_ + "/inside", "x"));
    EXPECT_FALSE(PrfCommitUpdate(ini_));
    EXPECT_EQ(FolderEntries(), 1) << "the temporary file is gone again";
    // The obstacle has to go before the write further down, whose save needs the name again.
    std::filesystem::remove_all(path_);

    EXPECT_EQ(Query("General", "A"), "1");
    EXPECT_EQ(Query("General", "Gone"), "x");
    EXPECT_EQ(Query("General", "N"), "-");
    EXPECT_EQ(Query("Fresh", "F"), "-");
    // Memory is as the file: the next save writes the old content and one new key.
    ASSERT_TRUE(PrfWriteProfileString(ini_, "Other", "K2", "w"));
    // This write reached the file without a commit, so the failed commit also ended the update.
    // Gone stands in its old place, so the order of keys was restored along with the values.
    EXPECT_EQ(FileText(), "[General]\nA=1\nGone=x\n[Other]\nK=v\nK2=w\n");
}

// Temporary files that a save which never ended left behind go at the next save; a live
// save's file and everything that only resembles the name stay.
TEST_F(ProfileFileTest, ASaveRemovesOnlyStaleTemporaryFilesOfItsOwn)
{
    const std::string target = dir_ + "/kept-target";
    ASSERT_TRUE(testsupport::WriteFile(target, "t"));
    // A name matches when the profile's name and ".save-" are followed by exactly six letters or
    // digits. The cases ending in 12345, 1234567 and ab.def miss that by length or by the dot;
    // locked, linkto and folder do match and are spared only for the lock or for not being regular
    // files.
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {"TEST.INI.save-a1B2c3", true},  {"TEST.INI.save-locked", false},  // a save in progress holds it
        {"TEST.INI.save-linkto", false},                                   // a link, not a file of ours
        {"TEST.INI.save-folder", false}, {"TEST.INI.save-12345", false},   {"TEST.INI.save-1234567", false},
        {"TEST.INI.save-ab.def", false}, {"OTHER.INI.save-abcdef", false}, {"TEST.INI.abcdef", false},
        {"TEST.INI.bak", false},
    };
    int locked = -1;
    for (const Case& c : cases) {
        const std::string path = dir_ + "/" + c.name;
        if (c.name.ends_with("linkto")) {
            ASSERT_TRUE(testsupport::MakeLink(path, target));
        } else if (c.name.ends_with("folder")) {
            ASSERT_TRUE(testsupport::MakeDirs(path));
        } else {
            ASSERT_TRUE(testsupport::WriteFile(path, "[General]\nHalf="));
        }
        if (c.name.ends_with("locked")) {
            // The descriptor stays open across the save, because the lock ends when it is closed.
            // flock conflicts between separate opens even inside one process, so this process can
            // play the other saver.
            locked = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(flock(locked, LOCK_EX), 0);
        }
    }
    HINI ini = PrfOpenProfile(0, path_.c_str());
    ASSERT_TRUE(PrfWriteProfileString(ini, "General", "A", "1"));
    PrfCloseProfile(ini);
    // May only happen after the save above, or the file would count as stale.
    close(locked);
    for (const Case& c : cases)
        EXPECT_EQ(testsupport::PathExists(dir_ + "/" + c.name), !c.removed) << c.name;
    // A clean-up that followed the link would have harmed this file.
    EXPECT_EQ(testsupport::ReadFile(target), "t");
}

TEST_F(ProfileFileTest, UserProfileLivesBelowConfigHome)
{
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    // The user profile has a fixed handle that is used without an open; the write creates the
    // folder below the config home by itself.
    EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "General", "A", "1"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/burndeck/user.ini"));
    EXPECT_FALSE(PrfCloseProfile(HINI_USERPROFILE));
}

TEST(ProfileProgramDir, DirectoryOfPathCutsAtLastSlash)
{
    // Covers the two results that a plain cut at the slash would get wrong: a file directly in the
    // root gives "/" and not an empty string, and a bare name gives the current folder.
    struct Case {
        const char* path;
        const char* dir;
    } cases[] = {
        {"/opt/burndeck/bin/burndeck", "/opt/burndeck/bin"},
        {"/burndeck", "/"},
        {"burndeck", "."},
        {"a/b", "a"},
    };
    for (const Case& c : cases) {
        char out[64];
        ASSERT_TRUE(DirectoryOfPath(c.path, out, sizeof out)) << c.path;
        EXPECT_STREQ(out, c.dir) << c.path;
    }
    char tiny[4];
    // "/long/path" needs 11 bytes with its terminator. A cut path would name another folder, so
    // the call fails instead.
    EXPECT_FALSE(DirectoryOfPath("/long/path/x", tiny, sizeof tiny));
}

TEST(ProfileProgramDir, WritableExecutableFolderIsTheProgramDir)
{
    char dir[4096];
    ASSERT_TRUE(DetermineProgramDir(dir, sizeof dir));
    char exe[4096];
    // readlink writes no terminator, so one byte is kept back for the zero set below.
    ssize_t got = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(got, 0);
    exe[got] = '\0';
    *std::strrchr(exe, '/') = '\0';
    // The expected answer depends on where the test binary itself lies: its own folder if that is
    // writable, otherwise a fallback whose path contains "/burndeck".
    if (access(exe, W_OK) == 0)
        EXPECT_STREQ(dir, exe);
    else
        EXPECT_NE(std::strstr(dir, "/burndeck"), nullptr);
}

// A writable folder of `length` characters below `base` (in names of at most 100 characters)
// that holds a copy of the probe; returns the probe's path.
std::string CopyProbeInto(const std::string& base, std::size_t length)
{
    // The length is part of the folder's name, so several lengths can share one base without
    // meeting.
    std::string folder = base + "/" + std::to_string(length);
    while (folder.size() < length) {
        // A remainder of 1 gets a bare letter, since a slash alone would add no name. With 276
        // characters left the rounds add 101, 101 and 74, each a slash and its letters, and end
        // exactly at the length.
        std::size_t left = length - folder.size();
        folder += left == 1 ? std::string("p") : "/" + std::string(std::min<std::size_t>(100, left - 1), 'p');
    }
    // Also catches a base that is already longer than the wanted length; the loop then never runs
    // and the caller gets an empty path.
    if (folder.size() != length || !testsupport::MakeDirs(folder))
        return "";
    std::string probe = folder + "/probe";
    std::filesystem::copy_file(PROGRAM_DIR_PROBE, probe);
    return probe;
}

// Runs the probe with XDG_DATA_HOME set; its output, with the exit status in `status`.
std::string RunProbe(const std::string& probe, const std::string& dataHome, const std::string& out, int& status)
{
    // The quotes let paths contain spaces, but no path given here may contain a single quote
    // itself.
    std::string command = "XDG_DATA_HOME='" + dataHome + "' '" + probe + "' > '" + out + "'";
    int result = std::system(command.c_str());
    // The shell passes on the probe's exit status; -1 stands for a command that did not end by a
    // normal exit.
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return testsupport::ReadFile(out);
}

TEST(ProfileProgramDir, AFolderWithoutRoomForTheSettingsFileFallsBackToTheDataHome)
{
    testsupport::TempDir scratch("profile-dir");
    // The limit lies between 242 and 243 characters. Whoever changes the length of the settings
    // file's name or path buffer should expect these two to move.
    struct Case {
        std::size_t folderLength;
        bool isProgramDir;
    } cases[] = {{200, true}, {242, true}, {243, false}, {300, false}};
    for (const Case& c : cases) {
        std::string probe = CopyProbeInto(scratch.Path(), c.folderLength);
        ASSERT_FALSE(probe.empty()) << c.folderLength;
        int status = -1;
        std::string dir = RunProbe(probe, scratch / "data", scratch / "dir.txt", status);
        ASSERT_EQ(status, 0) << c.folderLength;
        // The output is compared as a whole, so the probe must print the bare path without a
        // newline.
        EXPECT_EQ(dir, c.isProgramDir ? probe.substr(0, probe.rfind('/')) : scratch / "data/burndeck")
            << c.folderLength;
    }
}

// The program folder has no room for the settings, so they go below the data home: its missing
// parents are made, private to the user; a data home that cannot be made is reported, never
// replaced by the current folder.
TEST(ProfileProgramDir, TheDataHomeIsMadeWithItsParentsOrItsProblemIsNamed)
{
    testsupport::TempDir scratch("profile-home");
    // At 300 characters the probe's own folder is ruled out, as the test above shows, which leaves
    // only the data home to decide.
    const std::string probe = CopyProbeInto(scratch.Path(), 300);
    ASSERT_FALSE(probe.empty());
    ASSERT_TRUE(testsupport::WriteFile(scratch / "file", "not a folder"));
    // A regular file in the way makes the folder creation fail. The message names the path that
    // could not be made: the data home itself when it lies below the file, or burndeck when the
    // data home is the file.
    struct Case {
        std::string dataHome;
        int status;
        std::string output;
    } cases[] = {
        {scratch / "missing/parents/data", 0, scratch / "missing/parents/data/burndeck"},
        {scratch / "file/data", 1, scratch / "file/data: Not a directory"},
        {scratch / "file", 1, scratch / "file/burndeck: Not a directory"},
    };
    for (const Case& c : cases) {
        int status = -1;
        EXPECT_EQ(RunProbe(probe, c.dataHome, scratch / "dir.txt", status), c.output) << c.dataHome;
        EXPECT_EQ(status, c.status) << c.dataHome;
    }
    for (const char* made : {"missing", "missing/parents", "missing/parents/data", "missing/parents/data/burndeck"}) {
        struct stat info;
        ASSERT_EQ(stat((scratch / made).c_str(), &info), 0) << made;
        // The mask removes the file type and keeps the permission bits. Checking each level shows
        // that the parents are as private as the last folder.
        EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
    }
}

TEST(ProfileProgramDir, SystemFoldersAreUsrAndOptAndWhatLiesBelowThem)
{
    // The match counts only at the start of the path and only for whole names, so /usrx and
    // /tmp/usr are not system folders although both contain the text.
    struct Case {
        const char* folder;
        bool system;
    } cases[] = {
        {"/usr/bin", true},
        {"/usr/local/bin", true},
        {"/opt/burndeck/bin", true},
        {"/usr", true},
        {"/opt", true},
        {"/usrx/bin", false},
        {"/optical/bin", false},
        {"/home/u/opt/bin", false},
        {"/tmp/usr/bin", false},
        {"/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSystemFolder(c.folder), c.system) << c.folder;
}

// Where a copy of the probe keeps its settings, by the folder it lies in: only a folder of the
// user's own that is no installed tree's bin is a portable copy's (or a build tree's).
TEST(ProfileProgramDir, AnInstalledCopyKeepsItsSettingsInTheDataHome)
{
    testsupport::TempDir scratch("profile-installed");
    struct Case {
        const char* what;
        std::string folder;
        std::string beside;  // a folder made beside `folder`, or empty
        bool otherOwner;     // the folder belongs to another user (root only can arrange that)
        bool portable;
    } cases[] = {
        {"a portable copy", scratch / "portable", "", false, true},
        {"a build tree's bin", scratch / "build/bin", "", false, true},
        {"an unpacked package", scratch / "root/usr/bin", scratch / "root/usr/share/burndeck", false, false},
        {"another user's folder", scratch / "theirs", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without root the case is left out and not reported as a failure; the other cases still
        // run.
        if (c.otherOwner && geteuid() != 0)
            continue;  // only root can hand a folder to another user
        ASSERT_TRUE(testsupport::MakeDirs(c.folder));
        // The share/burndeck folder beside bin is what tells the unpacked package from the build
        // tree, whose folder is called bin as well. The path lies below the scratch folder, so its
        // usr part does not make it a system folder.
        if (!c.beside.empty()) {
            ASSERT_TRUE(testsupport::MakeDirs(c.beside));
        }
        const std::string probe = c.folder + "/probe";
        std::filesystem::copy_file(PROGRAM_DIR_PROBE, probe);
        if (c.otherOwner) {
            // Root may write to the folder whoever owns it, so this case passes only if the owner
            // is checked and not just write access.
            ASSERT_EQ(chown(c.folder.c_str(), 65534, 65534), 0);
        }
        int status = -1;
        std::string dir = RunProbe(probe, scratch / "data", scratch / "dir.txt", status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(dir, c.portable ? c.folder : scratch / "data/burndeck");
    }
}

// The default work path: the program directory for a portable copy; for an installed one the
// videos folder that user-dirs.dirs names, else ~/Videos, with BurnDeck below it.
TEST(ProfileProgramDir, AnInstalledCopyWorksInTheUsersVideosFolder)
{
    testsupport::TempDir scratch("profile-videos");
    const std::string home = scratch / "home";
    const char* savedHome = std::getenv("HOME");
    // Copies the text because setenv may invalidate the pointer from getenv; afterwards the
    // pointer only tells whether the variable was set.
    const std::string keptHome = savedHome ? savedHome : "";
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string keptConfig = savedConfig ? savedConfig : "";
    setenv("HOME", home.c_str(), 1);
    // A leading $HOME is replaced by the home and a trailing slash is dropped before BurnDeck is
    // added. A relative value such as "Videos" is ignored in favour of the default, and so is a
    // file without a videos line.
    struct Case {
        const char* what;
        const char* configHome;  // XDG_CONFIG_HOME below the scratch folder, or nullptr
        const char* file;        // user-dirs.dirs there, or nullptr for none
        std::string workPath;
    } cases[] = {
        {"no user-dirs.dirs", nullptr, nullptr, home + "/Videos/BurnDeck"},
        {"below the home", nullptr, "# made by hand\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n",
         home + "/Filme/BurnDeck"},
        {"an absolute folder", "config", "XDG_VIDEOS_DIR=\"/srv/videos/\"\n", "/srv/videos/BurnDeck"},
        {"no videos line", "config", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", home + "/Videos/BurnDeck"},
        {"a value that is no folder", nullptr, "XDG_VIDEOS_DIR=\"Videos\"\n", home + "/Videos/BurnDeck"},
        {"the home itself", nullptr, "XDG_VIDEOS_DIR=\"$HOME\"\n", home + "/BurnDeck"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears both places a user-dirs.dirs can lie in, so no case reads the file of an earlier
        // one.
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(scratch / "config");
        // Without XDG_CONFIG_HOME the file is looked for in .config below the home.
        const std::string config = c.configHome ? scratch / c.configHome : home + "/.config";
        if (c.configHome)
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        if (c.file) {
            ASSERT_TRUE(testsupport::MakeDirs(config));
            ASSERT_TRUE(testsupport::WriteFile(config + "/user-dirs.dirs", c.file));
        }
        char out[256];
        // In cases without a file the home does not even exist, so the path must be worked out
        // without needing its folders.
        ASSERT_TRUE(DefaultWorkPath("/p/portable", true, out, sizeof out));
        EXPECT_EQ(std::string(out), c.workPath);
    }
    char out[256];
    // With the flag off the program directory comes back unchanged and the videos setting plays no
    // part.
    ASSERT_TRUE(DefaultWorkPath("/p/portable", false, out, sizeof out));
    EXPECT_STREQ(out, "/p/portable");
    // Eight bytes cannot hold the path, and the call reports that instead of cutting it.
    EXPECT_FALSE(DefaultWorkPath("/p/portable", true, out, 8));
    if (savedHome)
        setenv("HOME", keptHome.c_str(), 1);
    // An unset variable is unset again and not left empty, so later tests find the environment as
    // it was.
    if (savedConfig)
        setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
