// A burn started from the main window on a played drive without a disc: the window asks for one
// with Retry / Cancel, and the box closes by itself once the drive has a disc.
#include <linux/cdrom.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>

#include "burndeck/burndeck_resources.h"
#include "devices/devtest.h"
#include "jobs/action_table.h"
#include "ui/log_page.h"
#include "ui/progress_page.h"
#include "ui/tasks_page.h"
#include "ui_fixture.h"

namespace {

// Answers the start question Yes, each box asking for a disc with the next of `discAnswers`
// (none left: it stays open for the drive to close it), and any other box with its last button.
struct DiscBoxes {
    std::mutex mu;
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
    std::deque<ULONG> discAnswers;
    static ULONG Hook(const PmMessageBoxInfo& info, void* user)
    {
        auto* self = static_cast<DiscBoxes*>(user);
        std::lock_guard<std::mutex> lock(self->mu);
        const std::string text = info.text ? info.text : "";
        self->texts.push_back(text);
        self->buttons.push_back(info.buttons);
        if (text == "Start selected action now ?")
            return MBID_YES;
        if (text.rfind("Insert a writable DVD", 0) != 0)
            return (info.style & 0x000F) == MB_OK ? static_cast<ULONG>(MBID_OK) : static_cast<ULONG>(MBID_CANCEL);
        if (self->discAnswers.empty())
            return PMTEST_LEAVE_OPEN;
        const ULONG answer = self->discAnswers.front();
        self->discAnswers.pop_front();
        return answer;
    }
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mu);
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    bool SawStartingWith(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(mu);
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    }
};

constexpr ULONG kRetry = MBID_BUTTON1;
constexpr ULONG kCancel = MBID_BUTTON1 + 1;

// Every path below `root` with the bytes of its files.
std::vector<std::string> TreeWithContents(const std::string& root)
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string line = entry.path().string();
        if (entry.is_regular_file())
            line += "=" + testsupport::ReadFile(entry.path().string());
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class UiDiscWait : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        PmTestSetMessageBoxHook(&DiscBoxes::Hook, &discBoxes);
        setenv("FAKE_TOOL_DIR", (dir + "/fakes").c_str(), 1);
        std::filesystem::create_directories(dir + "/fakes");
        ASSERT_TRUE(testsupport::WriteFile(dir + "/dev/sr0", ""));
        ASSERT_TRUE(SetCdDeviceRoot((dir + "/dev").c_str()));
        // The recorder's check finds a DVD; the image builder measures 10 blocks and sends them.
        std::ofstream(dir + "/fakes/fake_cdrecord.1.script") << "err identify_dvd: is_dvd: 1\\n\n";
        std::ofstream(dir + "/fakes/fake_cdrecord.2.script") << "drain-stdin\n";
        std::ofstream(dir + "/fakes/fake_image.1.script") << "out 10\\n\n";
        std::ofstream(dir + "/fakes/fake_image.2.script") << "out DATA\n";
        std::ofstream(dir + "/fakes/fake_author.script") << "drain-stdin\n";
        WriteSettings("Prepare=" FAKE_REPAIR_PATH "\nAuthor=" FAKE_AUTHOR_PATH "\nImage=" FAKE_IMAGE_PATH
                      "\nRecord=" FAKE_CDRECORD_PATH "\nFolderName=Holiday\nDrvLetter=D\n");
        app = std::make_unique<TestApp>(dir.c_str());
        ASSERT_TRUE(app->Start());
        Main()->Record().UseDVDDAO = 0;
    }
    void TearDown() override
    {
        UiTest::TearDown();
        SetCdromRequestFunction(nullptr);
        SetCdDeviceRoot("/dev");
    }
    void MakeDvdFolder()
    {
        ASSERT_TRUE(testsupport::WriteFile(dir + "/Holiday/VIDEO_TS/VIDEO_TS.IFO", "ifo"));
        ASSERT_TRUE(testsupport::WriteFile(dir + "/Holiday/VIDEO_TS/VTS_01_1.VOB", "video"));
    }
    // Picks the action on the Tasks page, chooses File - Start and waits for the run's end.
    bool Run(LONG action)
    {
        Main()->TurnToPage(kTasksPage);
        PmTestPump(20);
        WinSendDlgItemMsg(Main()->Tasks()->Window, bdres::ID_ACTION, LM_SELECTITEM, MPFROMLONG(action),
                          MPFROMLONG(TRUE));
        const unsigned before = Main()->RunsCompleted();
        if (!PmTestChooseMenuItem(Main()->Frame ? Main()->Frame : Main()->Window, bdres::CMD_START))
            return false;
        return PumpUntil([&] { return Main()->RunsCompleted() > before && !Main()->WorkerActive(); }, 60000);
    }
    std::string Question() const { return "Insert a writable DVD into D: (" + dir + "/dev/sr0)"; }
    std::string BurnText()
    {
        char text[64] = {};
        WinQueryDlgItemText(Main()->Progress()->Window, bdres::ID_BURN_TEXT, sizeof text, text);
        return text;
    }
    std::string LogStatus()
    {
        char status[128] = "";
        BOOKTEXT statusText{status, sizeof status};
        WinSendMsg(Main()->Notebook.Handle(), BKM_QUERYSTATUSLINETEXT, MPFROMULONG(Main()->Log()->PageId), &statusText);
        return status;
    }
    bool RecorderRan() { return std::filesystem::exists(dir + "/fakes/fake_cdrecord.1.args"); }

    DiscBoxes discBoxes;
};

TEST_F(UiDiscWait, WithADiscInTheBurnAsksNothing)
{
    MakeDvdFolder();
    PlayDriveTray(0, CDS_NO_DISC);
    ASSERT_TRUE(Run(1));
    EXPECT_FALSE(discBoxes.SawStartingWith("Insert a writable DVD"));
    EXPECT_EQ(BurnText(), "Done.");
    EXPECT_TRUE(std::filesystem::exists(dir + "/fakes/fake_cdrecord.2.args"));
}

// Cancel ends the run aborted before anything reaches the drive; Retry while the drive is still
// empty asks again.
TEST_F(UiDiscWait, WithoutADiscTheWindowAsksUntilCancel)
{
    const struct {
        const char* what;
        std::deque<ULONG> answers;
        int boxes;
    } cases[] = {
        {"Cancel", {kCancel}, 1},
        {"Retry with still no disc, then Cancel", {kRetry, kCancel}, 2},
    };
    MakeDvdFolder();
    const std::vector<std::string> before = TreeWithContents(dir + "/Holiday");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(discBoxes.mu);
            discBoxes.texts.clear();
            discBoxes.buttons.clear();
            discBoxes.discAnswers = c.answers;
        }
        PlayDriveTray(-1, CDS_NO_DISC);
        ASSERT_TRUE(Run(1));
        EXPECT_EQ(discBoxes.Count(Question()), c.boxes);
        {
            std::lock_guard<std::mutex> lock(discBoxes.mu);
            for (std::size_t i = 0; i < discBoxes.texts.size(); ++i)
                if (discBoxes.texts[i] == Question()) {
                    EXPECT_EQ(discBoxes.buttons[i], "Retry|Cancel");
                }
        }
        EXPECT_EQ(BurnText(), "Aborted.");
        EXPECT_EQ(LogStatus(), "Burn folder to DVD: aborted");
        EXPECT_TRUE(Main()->Engine().Run().Aborted());
        EXPECT_FALSE(RecorderRan());
        // An abort is no failure: no box names a first error.
        PmTestPump(100);
        EXPECT_FALSE(discBoxes.SawStartingWith("The run failed:"));
        EXPECT_EQ(TreeWithContents(dir + "/Holiday"), before);
    }
}

// The box stays up; the disc comes two polls later, the box closes by itself and the burn goes on.
TEST_F(UiDiscWait, ADiscPutInWhileTheBoxIsUpContinuesTheBurn)
{
    MakeDvdFolder();
    PlayDriveTray(2, CDS_TRAY_OPEN);
    ASSERT_TRUE(Run(1));
    EXPECT_EQ(discBoxes.Count(Question()), 1);
    EXPECT_GE(PlayedTrayPolls(), 3);
    EXPECT_EQ(BurnText(), "Done.");
    EXPECT_EQ(LogStatus(), "Burn folder to DVD: done");
    EXPECT_TRUE(std::filesystem::exists(dir + "/fakes/fake_cdrecord.2.args"));
}

// Create and burn asks at its burn step, once the folder is made; Cancel keeps that folder.
TEST_F(UiDiscWait, CreateAndBurnAsksAtItsBurnStepAndCancelKeepsTheFolder)
{
    ASSERT_TRUE(testsupport::WriteFile(dir + "/in/first01.mpg", std::string(4096, 'v')));
    ASSERT_TRUE(Main()->Tasks()->AddTitleSet((dir + "/in/first01.mpg").c_str()));
    PlayDriveTray(-1, CDS_NO_DISC);
    discBoxes.discAnswers = {kCancel};
    ASSERT_TRUE(Run(2));
    EXPECT_EQ(discBoxes.Count(Question()), 1);
    EXPECT_TRUE(std::filesystem::exists(dir + "/Holiday/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_EQ(LogStatus(), "Create and burn DVD: aborted");
    EXPECT_FALSE(RecorderRan());
}

}  // namespace
