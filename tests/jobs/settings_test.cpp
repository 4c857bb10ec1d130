#include "jobs/job_engine.h"
#include "jobs/settings.h"
#include "platform/profile/profile.h"
#include "recording_ui.h"
#include "test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

class JobsSettings : public ::testing::Test {
protected:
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
    record_.DummyMode = 1;
    record_.UseDVDDAO = 0;
    record_.EjectDisc = 0;
    record_.BurnSpeed = 8;
    record_.BufferSize = 64;
    SaveSettings(record_, scratch_.Path().c_str());

    ProjectRecord loaded;
    ResetProjectRecord(loaded);
    LoadSettings(loaded, scratch_.Path().c_str());
    for (auto field : {&ProjectRecord::WorkPath, &ProjectRecord::Prepare, &ProjectRecord::Author,
                       &ProjectRecord::Image, &ProjectRecord::Record, &ProjectRecord::Record2,
                       &ProjectRecord::VCDCreate, &ProjectRecord::LastOpenPath})
        EXPECT_STREQ(loaded.*field, record_.*field);
    EXPECT_STREQ(loaded.FolderName, "Holiday");
    EXPECT_STREQ(loaded.DevAddr, "1,2,0");
    EXPECT_STREQ(loaded.DrvLetter, "E");
    EXPECT_EQ(loaded.DummyMode, 1u);
    EXPECT_EQ(loaded.UseDVDDAO, 0u);
    EXPECT_EQ(loaded.EjectDisc, 0u);
    EXPECT_EQ(loaded.BurnSpeed, 8u);
    EXPECT_EQ(loaded.BufferSize, 64u);
    EXPECT_NE(ReadFile(IniPath()).find("BurnSpeed=hex:08000000\n"), std::string::npos);
}

TEST_F(JobsSettings, StoredValuesAreCutOrRefusedAsTheirFieldsDemand)
{
    WriteFile(IniPath(), "[General]\nFolderName=" + std::string(40, 'N') +
                                 "\nBurnSpeed=4\nDrvLetter=E:\nBufferSize=hex:0800000000000000\nDummyMode=hex:01000000\n");
    LoadSettings(record_, scratch_.Path().c_str());
    EXPECT_EQ(std::string(record_.FolderName), std::string(31, 'N'));
    EXPECT_EQ(record_.BurnSpeed, 0u);    // text, not 4 bytes
    EXPECT_STREQ(record_.DrvLetter, "E");
    EXPECT_EQ(record_.BufferSize, 16u);  // 8 bytes, not 4
    EXPECT_EQ(record_.DummyMode, 1u);
    SaveSettings(record_, scratch_.Path().c_str());
    EXPECT_NE(ReadFile(IniPath()).find("FolderName=" + std::string(31, 'N') + "\n"), std::string::npos);
}

TEST_F(JobsSettings, UnopenableFileReadsAndWritesNothing)
{
    std::string missing = scratch_ / "no/such/dir";
    LoadSettings(record_, missing.c_str());
    EXPECT_STREQ(record_.FolderName, "");
    EXPECT_EQ(record_.BufferSize, 0u);
    EXPECT_EQ(record_.UseDVDDAO, 0u);
    SaveSettings(record_, missing.c_str());
    EXPECT_FALSE(PathExists(missing));
}

TEST_F(JobsSettings, CanCloseAsksWhileRunningAndSavesOnlyOnYes)
{
    RecordingUi ui;
    JobEngine engine(record_, ui, scratch_.Path().c_str());
    CopyField(record_.FolderName, "Saved");
    record_.RunningActions.store(kActionCreate);
    ui.answerYes = false;
    EXPECT_FALSE(engine.CanClose());
    EXPECT_TRUE(ui.Contains("question:BurnDeck:There are action in progress.\nDo you really want to quit ?"));
    EXPECT_FALSE(PathExists(IniPath()));

    ui.answerYes = true;
    EXPECT_TRUE(engine.CanClose());
    EXPECT_NE(ReadFile(IniPath()).find("FolderName=Saved\n"), std::string::npos);

    ui.Clear();
    record_.RunningActions.store(0);
    CopyField(record_.FolderName, "Idle");
    EXPECT_TRUE(engine.CanClose());
    EXPECT_TRUE(ui.Events().empty());
    EXPECT_NE(ReadFile(IniPath()).find("FolderName=Idle\n"), std::string::npos);
}

}  // namespace
