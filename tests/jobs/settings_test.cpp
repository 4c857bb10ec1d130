/*
 * Checks how BURNDECK.INI is read into a ProjectRecord and written back, using a scratch folder
 * for each test. The fixture blanks the record, a test writes a file by hand or sets fields, and
 * LoadSettings or SaveSettings is then judged by the record, the returned problems, the
 * SettingsReport and the bytes of the file. Texts that are too long come back as problems, while
 * unreadable numbers and keys outside [General] go into the report. Later tests cover how the file
 * is replaced, a save that fails midway, a folder that does not exist, and the save made when the
 * program closes.
 */
#include "jobs/job_engine.h"
#include "jobs/disc_plan.h"
#include "jobs/settings.h"
#include "jobs/settings_report.h"
#include "platform/profile/profile.h"
#include "recording_events.h"
#include "test_support.h"
#include "testsupport/fifo_partner.h"
#include "testsupport/run_state_seam.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class JobsSettings : public ::testing::Test {
protected:
    // The record starts blank, so a default seen in a test was put there by LoadSettings and not
    // by the fixture.
    JobsSettings() { ResetProjectRecord(record_); }
    std::string IniPath() const { return scratch_ / "BURNDECK.INI"; }

    TempDir scratch_;
    ProjectRecord record_;
};

TEST_F(JobsSettings, MissingFileGivesTheDefaults)
{
    LoadSettings(record_, scratch_.Path().c_str());
    EXPECT_STREQ(record_.WorkPath, scratch_.Path().c_str());
    EXPECT_STREQ(record_.FolderName, "MyDvd");
    EXPECT_STREQ(record_.Prepare, "vobmend");
    EXPECT_STREQ(record_.Author, "dvdauthor");
    EXPECT_STREQ(record_.Image, "mkisofs");
    EXPECT_STREQ(record_.Record, "burndeck-cdrecord");
    EXPECT_STREQ(record_.Record2, "burndeck-dvddao");
    EXPECT_STREQ(record_.VCDCreate, "vcdgear");
    EXPECT_STREQ(record_.DevAddr, "");
    EXPECT_STREQ(record_.DrvLetter, "");
    EXPECT_EQ(record_.DummyMode, 0u);
    EXPECT_EQ(record_.UseDVDDAO, 1u);
    EXPECT_EQ(record_.EjectDisc, 1u);
    EXPECT_EQ(record_.BurnSpeed, 0u);
    EXPECT_EQ(record_.BufferSize, 16u);
    EXPECT_STREQ(record_.LastOpenPath, ".");
    EXPECT_EQ(record_.VerifyDisc, 1u);
    EXPECT_EQ(record_.TitleMenu, 1u);
    EXPECT_STREQ(record_.MenuTitle, "");
    EXPECT_STREQ(record_.MenuBackground, "");
    EXPECT_STREQ(record_.MenuMusic, "");
    EXPECT_STREQ(record_.EncodeQuality, "standard");
    // Loading has a side effect: where the folder exists but the file does not, the file is there
    // afterwards.
    EXPECT_TRUE(PathExists(IniPath()));
}

TEST_F(JobsSettings, SaveAndLoadRoundTrip)
{
    CopyField(record_.WorkPath, "/srv/dvd work");
    CopyField(record_.FolderName, "Holiday");
    CopyField(record_.Prepare, "/opt/bin/vobmend");
    CopyField(record_.Author, "a");
    CopyField(record_.Image, "i");
    CopyField(record_.Record, "r");
    CopyField(record_.Record2, "r2");
    CopyField(record_.VCDCreate, "v");
    CopyField(record_.DevAddr, "1,2,0");
    CopyField(record_.DrvLetter, "E");
    CopyField(record_.LastOpenPath, "/home/u/videos");
    // Each number differs from its default, as the texts do, so a key that was not saved would
    // come back with the default and fail below.
    record_.DummyMode = 1;
    record_.UseDVDDAO = 0;
    record_.EjectDisc = 0;
    record_.BurnSpeed = 8;
    record_.BufferSize = 64;
    record_.VerifyDisc = 0;  // both default to on, so 0 only comes back if it was saved
    record_.TitleMenu = 0;
    // The bytes C3 A9 are one accented letter in UTF-8; the title has to pass through the file
    // with its bytes unchanged.
    CopyField(record_.MenuTitle, "Summer \xC3\xA9t\xC3\xA9 2026");
    CopyField(record_.MenuBackground, "/home/u/Pictures/garden.jpg");
    CopyField(record_.MenuMusic, "/home/u/Music/summer.ogg");
    CopyField(record_.EncodeQuality, "best");
    SaveSettings(record_, scratch_.Path().c_str());

    ProjectRecord loaded;
    // Blanked first, so that what is compared below can only have come from the file.
    ResetProjectRecord(loaded);
    LoadSettings(loaded, scratch_.Path().c_str());
    // A list of member pointers needs one common type, so only fields of equal size can share this
    // loop; FolderName, DevAddr and DrvLetter are compared one by one below.
    for (auto field :
         {&ProjectRecord::WorkPath, &ProjectRecord::Prepare, &ProjectRecord::Author, &ProjectRecord::Image,
          &ProjectRecord::Record, &ProjectRecord::Record2, &ProjectRecord::VCDCreate, &ProjectRecord::LastOpenPath})
        EXPECT_STREQ(loaded.*field, record_.*field);
    EXPECT_STREQ(loaded.FolderName, "Holiday");
    EXPECT_STREQ(loaded.DevAddr, "1,2,0");
    EXPECT_STREQ(loaded.DrvLetter, "E");
    EXPECT_EQ(loaded.DummyMode, 1u);
    EXPECT_EQ(loaded.UseDVDDAO, 0u);
    EXPECT_EQ(loaded.EjectDisc, 0u);
    EXPECT_EQ(loaded.BurnSpeed, 8u);
    EXPECT_EQ(loaded.BufferSize, 64u);
    EXPECT_EQ(loaded.VerifyDisc, 0u);
    EXPECT_EQ(loaded.TitleMenu, 0u);
    EXPECT_STREQ(loaded.MenuTitle, "Summer \xC3\xA9t\xC3\xA9 2026");
    EXPECT_STREQ(loaded.MenuBackground, "/home/u/Pictures/garden.jpg");
    EXPECT_STREQ(loaded.MenuMusic, "/home/u/Music/summer.ogg");
    EXPECT_STREQ(loaded.EncodeQuality, "best");
    // Numbers are stored as their four bytes in hex, lowest byte first: 8 is 08 00 00 00.
    EXPECT_NE(ReadFile(IniPath()).find("BurnSpeed=hex:08000000\n"), std::string::npos);
    EXPECT_NE(ReadFile(IniPath()).find("TitleMenu=hex:00000000\n"), std::string::npos);
}

TEST_F(JobsSettings, StoredValuesAreReadOrRefusedAsTheirFieldsDemand)
{
    WriteFile(IniPath(),
              "[General]\nFolderName=" + std::string(31, 'N') +
                  "\nBurnSpeed=4\nDrvLetter=E:\nBufferSize=hex:0800000000000000\nDummyMode=hex:01000000\n");
    // The eight-byte BufferSize is not among the returned problems: a number that cannot be read
    // takes its default, here 16, and is named only in a SettingsReport, which this call does not
    // ask for.
    EXPECT_EQ(LoadSettings(record_, scratch_.Path().c_str()), SettingsProblems{});
    EXPECT_EQ(std::string(record_.FolderName), std::string(31, 'N'));  // as long as the field holds
    EXPECT_EQ(record_.BurnSpeed, 4u);                                  // a decimal number written by hand
    EXPECT_STREQ(record_.DrvLetter, "E");                              // a drive letter written with its colon
    EXPECT_EQ(record_.BufferSize, 16u);                                // 8 bytes, not 4
    EXPECT_EQ(record_.DummyMode, 1u);
    EXPECT_EQ(record_.TitleMenu, 1u);  // a file written before the key existed
}

// A cut value would name another folder, or end inside a character: a text too long for its
// field is left empty and named, and the other keys are read as usual.
TEST_F(JobsSettings, TooLongTextsAreRefusedNotCut)
{
    // 5 + 260 = 265 bytes, ten more than the field holds.
    const std::string longWork = "/srv/" + std::string(260, 'w');
    // 30 letters and a two-byte character: 32 bytes, one more than the field holds.
    const std::string name = std::string(30, 'N') + "\xc3\xa9";
    // The drive letter here is a single accented character of two bytes, so the limit counts bytes
    // although the message says characters. BufferSize follows the refused texts to show that
    // reading goes on: hex 20 is 32.
    WriteFile(IniPath(),
              "[General]\nWorkPath=" + longWork + "\nFolderName=" + name +
                  "\nPrepare=/opt/vobmend\nDrvLetter=\xc3\x89\nBufferSize=hex:20000000\n");
    const std::string file = IniPath();
    EXPECT_EQ(LoadSettings(record_, scratch_.Path().c_str()),
              (SettingsProblems{
                  "the settings file " + file + ": WorkPath holds at most 255 characters, its value there has 265",
                  "the settings file " + file + ": FolderName holds at most 31 characters, its value there has 32",
                  "the settings file " + file + ": DrvLetter holds at most 1 characters, its value there has 2"}));
    // A refused text is left empty and does not fall back to the default, which for FolderName
    // would be "MyDvd".
    EXPECT_STREQ(record_.WorkPath, "");
    EXPECT_STREQ(record_.FolderName, "");
    EXPECT_STREQ(record_.DrvLetter, "");
    EXPECT_STREQ(record_.Prepare, "/opt/vobmend");
    EXPECT_EQ(record_.BufferSize, 32u);
}

// A FIFO (or a folder) named BURNDECK.INI is refused at once and named; the record keeps what
// it held, and a save leaves the FIFO as it is.
TEST_F(JobsSettings, ASettingsFileThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    FifoPartner fifo(IniPath(), FifoPartner::kWriter);
    ASSERT_TRUE(fifo.Made());
    // Neither the blank record nor the defaults hold this text, so finding it again shows that the
    // load did not touch the field.
    CopyField(record_.FolderName, "Before");
    EXPECT_EQ(LoadSettings(record_, scratch_.Path().c_str()),
              SettingsProblems{"the settings file " + IniPath() +
                               " is not a regular file: nothing is read from it or saved in it"});
    EXPECT_STREQ(record_.FolderName, "Before");
    SaveSettings(record_, scratch_.Path().c_str());
    // lstat looks at the name itself: a save that renamed a new file over it would leave a regular
    // file here.
    struct stat info;
    ASSERT_EQ(lstat(IniPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Hand-written lines are read as they stand: a plain decimal number is that number for every
// numeric key, the stored hex form its four bytes; anything else takes the key's default and is
// reported with its line, as is a key no setting reads because it is outside [General].
TEST_F(JobsSettings, HandWrittenLinesAreReadAsTheyStand)
{
    using Field = std::uint32_t ProjectRecord::*;
    // Some cases worth knowing: hex:d31f0000 is the bytes D3 1F, so 0x1FD3 = 7936 + 211 = 8147.
    // The leading zeros of 0032 do not make it octal. Blanks, a tab and a carriage return around a
    // number are dropped. A key before the first section has the empty section name, and [general]
    // is not [General], because section names are matched with regard to case.
    struct Case {
        const char* file;
        Field field;
        std::uint32_t value;
        std::string unreadable;  // "KEY=VALUE@LINE" of the one number not read, or empty
        std::string outside;     // "[SECTION]KEY@LINE" of the one key outside [General], or empty
    } cases[] = {
        {"[General]\nDummyMode=1\n", &ProjectRecord::DummyMode, 1, "", ""},
        {"[General]\nVerifyDisc=0\n", &ProjectRecord::VerifyDisc, 0, "", ""},
        {"[General]\nTitleMenu=0\n", &ProjectRecord::TitleMenu, 0, "", ""},
        {"[General]\nDiscSize=8147\n", &ProjectRecord::DiscSize, 8147, "", ""},
        {"[General]\r\nBurnSpeed= 8\t\r\n", &ProjectRecord::BurnSpeed, 8, "", ""},
        {"[General]\nBufferSize=0032\n", &ProjectRecord::BufferSize, 32, "", ""},
        {"[General]\nBufferSize=4294967295\n", &ProjectRecord::BufferSize, 4294967295u, "", ""},
        {"[General]\nDiscSize=hex:d31f0000\n", &ProjectRecord::DiscSize, 8147, "", ""},
        {"[General]\nUseDVDDAO=hex:00000000\n", &ProjectRecord::UseDVDDAO, 0, "", ""},
        {"[General]\nWorkPath=/w\nDiscSize=abc\n", &ProjectRecord::DiscSize, kSingleLayerMiB, "DiscSize=abc@3", ""},
        {"[General]\nDummyMode=yes\n", &ProjectRecord::DummyMode, 0, "DummyMode=yes@2", ""},
        {"[General]\nDiscSize=8.5\n", &ProjectRecord::DiscSize, kSingleLayerMiB, "DiscSize=8.5@2", ""},
        {"[General]\nBurnSpeed=-1\n", &ProjectRecord::BurnSpeed, 0, "BurnSpeed=-1@2", ""},
        {"[General]\nBufferSize=4294967296\n", &ProjectRecord::BufferSize, 16, "BufferSize=4294967296@2", ""},
        {"[General]\nEjectDisc=\n", &ProjectRecord::EjectDisc, 1, "EjectDisc=@2", ""},
        {"[General]\nBufferSize=hex:0800000000000000\n", &ProjectRecord::BufferSize, 16,
         "BufferSize=hex:0800000000000000@2", ""},
        {"[General]\nTitleMenu=hex:zz000000\n", &ProjectRecord::TitleMenu, 1, "TitleMenu=hex:zz000000@2", ""},
        {"[General]\nWorkPath=/w\n[Video]\nDiscSize=8147\n", &ProjectRecord::DiscSize, kSingleLayerMiB, "",
         "[Video]DiscSize@4"},
        {"DummyMode=1\n[General]\nWorkPath=/w\n", &ProjectRecord::DummyMode, 0, "", "[]DummyMode@1"},
        {"[general]\nVerifyDisc=0\n", &ProjectRecord::VerifyDisc, 1, "", "[general]VerifyDisc@2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(IniPath(), c.file);
        // The record is shared by all cases, so without this a field could still hold the value an
        // earlier case gave it.
        ResetProjectRecord(record_);
        SettingsReport report;
        LoadSettings(record_, scratch_.Path().c_str(), 0, nullptr, &report);
        EXPECT_EQ(record_.*c.field, c.value);
        // Both lists are turned into the notation of the table and compared whole, so an
        // additional entry fails as much as a missing one.
        std::vector<std::string> unreadable, outside;
        for (const UnreadableNumber& n : report.numbers)
            unreadable.push_back(n.key + "=" + n.written + "@" + std::to_string(n.line));
        for (const KeyOutside& k : report.outside)
            outside.push_back("[" + k.section + "]" + k.key + "@" + std::to_string(k.line));
        EXPECT_EQ(unreadable, c.unreadable.empty() ? std::vector<std::string>{} : std::vector{c.unreadable});
        EXPECT_EQ(outside, c.outside.empty() ? std::vector<std::string>{} : std::vector{c.outside});
        EXPECT_EQ(report.file, IniPath());
    }
}

TEST_F(JobsSettings, TheReportSaysWhetherTheFileHasADeviceAddressAtAll)
{
    // The key counts as stored once it stands in [General], even with an empty value; the same key
    // in another section does not count.
    struct Case {
        const char* file;
        bool stored;
    } cases[] = {{"", false},
                 {"[General]\nDevAddr=\n", true},
                 {"[General]\nDevAddr=1,0,0\n", true},
                 {"[Other]\nDevAddr=1,0,0\n", false}};
    for (const Case& c : cases) {
        WriteFile(IniPath(), c.file);
        SettingsReport report;
        // Starts as the opposite of what is expected, so LoadSettings has to write the flag in
        // both directions and cannot pass by leaving it alone.
        report.deviceAddressStored = !c.stored;
        LoadSettings(record_, scratch_.Path().c_str(), 0, nullptr, &report);
        EXPECT_EQ(report.deviceAddressStored, c.stored) << c.file;
    }
}

// What is saved is read back the same: numbers go in the hex form even when their four bytes
// would pass for text, and the lines no setting reads are kept.
TEST_F(JobsSettings, SavedNumbersComeBackAndUnreadLinesStay)
{
    WriteFile(IniPath(), "DummyMode=1\n[General]\nWorkPath=/w\n[Video]\nDiscSize=8147\n");
    LoadSettings(record_, scratch_.Path().c_str());
    record_.DiscSize = 0x00414141;  // the bytes "AAA" and a zero
    // Lowest byte first these are 33 32 31 00, the text "321" and a zero: saved as text, the
    // number would come back as 321.
    record_.BufferSize = 0x00313233;
    SaveSettings(record_, scratch_.Path().c_str());
    const std::string saved = ReadFile(IniPath());
    EXPECT_NE(saved.find("DiscSize=hex:41414100\n"), std::string::npos) << saved;
    // The stray line must still be the very first one, ahead of [General].
    EXPECT_EQ(saved.rfind("DummyMode=1\n[General]\n", 0), 0u) << saved;
    // DiscSize now stands in the file twice: the one in [General] took the new number, and the one
    // in [Video] must not have been changed along with it.
    EXPECT_NE(saved.find("[Video]\nDiscSize=8147\n"), std::string::npos) << saved;

    ProjectRecord loaded;
    ResetProjectRecord(loaded);
    SettingsReport report;
    LoadSettings(loaded, scratch_.Path().c_str(), 0, nullptr, &report);
    EXPECT_EQ(loaded.DiscSize, 0x00414141u);
    EXPECT_EQ(loaded.BufferSize, 0x00313233u);
    EXPECT_TRUE(report.numbers.empty());
    // The two kept lines, DummyMode before any section and DiscSize in [Video], are reported again
    // on the second load.
    EXPECT_EQ(report.outside.size(), 2u);
}

// Files in the folder of the settings.
std::vector<std::string> FolderNames(const std::string& dir)
{
    std::vector<std::string> names;
    // The order of the entries is not specified, so a comparison with more than one expected name
    // would have to sort them first.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(JobsSettings, SavingReplacesTheFileOnce)
{
    // Without blocking, read fails once the queue is empty, which ends the loop below; a blocking
    // read would wait there for good.
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The creations of the temporary files keep equal renames from being merged into one event.
    ASSERT_GE(inotify_add_watch(watch, scratch_.Path().c_str(), IN_MOVED_TO | IN_CREATE), 0);
    LoadSettings(record_, scratch_.Path().c_str());
    SaveSettings(record_, scratch_.Path().c_str());
    int replaced = 0;
    // The events are read in place through a cast pointer, so the buffer needs the alignment of
    // inotify_event.
    alignas(inotify_event) char events[16384];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + got;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            // Creations are in the queue too, but only a rename onto the settings file itself is
            // counted.
            replaced += (event->mask & IN_MOVED_TO) != 0 && std::strcmp(event->name, "BURNDECK.INI") == 0;
            // Events vary in size: len is the length of the name that follows the header, with its
            // padding, and one read can return several events.
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    // The load and the save together may bring one rename; a save that replaced the file once for
    // each key would bring many.
    EXPECT_EQ(replaced, 1);
    EXPECT_NE(ReadFile(IniPath()).find("LastOpenPath=.\n"), std::string::npos);
}

// A save that cannot be written whole (here the file size limit stops it) changes nothing:
// the old file keeps every old value and no temporary file is left.
TEST_F(JobsSettings, AFailedSaveLeavesTheOldFileWhole)
{
    const std::string before = "[General]\nFolderName=Old\n";
    WriteFile(IniPath(), before);
    LoadSettings(record_, scratch_.Path().c_str());
    CopyField(record_.FolderName, "New");
    {
        struct sigaction ignore {
        }, previous{};
        ignore.sa_handler = SIG_IGN;
        // By default SIGXFSZ ends the process when a write goes past the limit; ignored, it lets
        // the write fail with an error that SaveSettings can meet.
        ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
        rlimit limit{}, old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Only the soft limit is lowered. The hard one stays as it was, so the process may raise
        // the soft limit again afterwards.
        limit = old;
        limit.rlim_cur = 100;  // room for the old file and a few keys, not for all sixteen
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        SaveSettings(record_, scratch_.Path().c_str());
        // The limit goes back before the signal's old handling does, so that no write can meet the
        // low limit while the signal would end the process.
        setrlimit(RLIMIT_FSIZE, &old);
        sigaction(SIGXFSZ, &previous, nullptr);
    }
    EXPECT_EQ(ReadFile(IniPath()), before);
    EXPECT_EQ(FolderNames(scratch_.Path()), std::vector<std::string>{"BURNDECK.INI"});
}

TEST_F(JobsSettings, UnopenableFileReadsAndWritesNothing)
{
    std::string missing = scratch_ / "no/such/dir";
    LoadSettings(record_, missing.c_str());
    // A folder that does not exist differs from a missing file: no defaults are filled in. The
    // record stays blank, where a missing file would have given "MyDvd", 16 and 1.
    EXPECT_STREQ(record_.FolderName, "");
    EXPECT_EQ(record_.BufferSize, 0u);
    EXPECT_EQ(record_.UseDVDDAO, 0u);
    SaveSettings(record_, missing.c_str());
    // Saving does not create the missing folders either.
    EXPECT_FALSE(PathExists(missing));
}

TEST_F(JobsSettings, CanCloseAsksWhileRunningAndSavesOnlyOnYes)
{
    RecordingEvents ui;
    JobEngine engine(ui, scratch_.Path().c_str());
    CopyField(record_.FolderName, "Saved");
    // The seam puts the engine into the running state without a real job, which is what makes
    // CanClose ask.
    RunStateTestSeam::BeginRun(engine, kActionCreate);
    ui.answerYes = false;
    EXPECT_FALSE(engine.CanClose(record_));
    EXPECT_TRUE(ui.Contains("ask:There are action in progress.\nDo you really want to quit ?"));
    // A "no" leaves the settings unsaved. It also shows that building the engine does not create
    // the file.
    EXPECT_FALSE(PathExists(IniPath()));

    ui.answerYes = true;
    EXPECT_TRUE(engine.CanClose(record_));
    EXPECT_NE(ReadFile(IniPath()).find("FolderName=Saved\n"), std::string::npos);

    // Drops the questions recorded so far, so that the empty list below speaks for the idle close
    // alone.
    ui.Clear();
    RunStateTestSeam::EndRun(engine);
    CopyField(record_.FolderName, "Idle");
    EXPECT_TRUE(engine.CanClose(record_));
    // With nothing running the user is not asked, yet the settings are saved just as after a
    // "yes".
    EXPECT_TRUE(ui.Events().empty());
    EXPECT_NE(ReadFile(IniPath()).find("FolderName=Idle\n"), std::string::npos);
}

}  // namespace
