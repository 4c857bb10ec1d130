// A burn whose drive holds no disc waits for one, through the engine's waiting question, on a
// played drive whose disc comes after a number of status requests.
#include "devices/devtest.h"
#include "engine_fixture.h"
#include "jobs/action_table.h"

#include <linux/cdrom.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every path below `root` with the bytes of its files: what a run must leave as it found.
std::vector<std::string> TreeWithContents(const std::string& root)
{
    // Directories are listed by path alone and regular files as path=content, so a file that is
    // added, removed, renamed or rewritten changes the result.
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string line = entry.path().string();
        if (entry.is_regular_file())
            line += "=" + ReadFile(entry.path().string());
        out.push_back(line);
    }
    // The directory iterator gives no fixed order, so two listings of the same tree compare equal
    // only once sorted.
    std::sort(out.begin(), out.end());
    return out;
}

// Gives each test a record set to burn, a finished DVD folder and a device folder of its own, so
// that the state of the drive is the only thing that decides how the run goes on.
class JobsDiscWait : public EngineTest {
protected:
    void SetUp() override
    {
        // An ordinary empty file serves as the device node. Question() expects letter D to resolve
        // to it.
        WriteFile(devices_ + "/sr0", "");
        ASSERT_TRUE(SetCdDeviceRoot(devices_.c_str()));
        CopyField(record_.DrvLetter, "D");
        record_.SelectedActions = kActionBurn;
        CopyField(record_.ActionText, "Burn folder to DVD");
        MakeDvdFolder();
        WriteFile(Target() + "/VIDEO_TS/VTS_01_1.VOB", "video");
    }
    void TearDown() override
    {
        // The request function and the device root are set outside the engine, so without this a
        // later test in the same process would still see the played drive.
        SetCdromRequestFunction(nullptr);
        SetCdDeviceRoot("/dev");
    }
    void RunWorker()
    {
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
    }
    // Carries the "wait:" prefix of the recorded event. With("wait:") returns texts without it,
    // which is why the count further down compares against substr(5).
    std::string Question() const { return "wait:Insert a writable DVD into D: (" + devices_ + "/sr0)"; }

    std::string devices_ = scratch_ / "dev";
};

TEST_F(JobsDiscWait, ABurnWaitsForADiscAndGoesOnOnceOneIsIn)
{
    // Passed as emptyPolls, it plays a drive in which a disc never turns up.
    constexpr int kNever = -1;
    struct Case {
        const char* what;
        int emptyPolls;  // status requests that find no disc
        int emptyStatus;
        int loadingPolls;
        int waitPolls;  // how often the front end polls while the question is up
        std::vector<WaitAnswer> answers;
        int questions;
        bool settled;
        const char* ended;
    } cases[] = {
        {"a disc is in: no question", 0, CDS_NO_DISC, 0, 0, {}, 0, false, "done"},
        {"a disc that is loading is waited for", 0, CDS_NO_DISC, 2, 0, {}, 0, false, "done"},
        {"a disc comes while the question is up", 3, CDS_NO_DISC, 0, 5, {}, 1, true, "done"},
        {"the tray closes on a disc while the question is up", 2, CDS_TRAY_OPEN, 1, 5, {}, 1, true, "done"},
        {"Retry with the disc put in", 2, CDS_NO_DISC, 0, 0, {WaitAnswer::kGoOn, WaitAnswer::kGoOn}, 2, false, "done"},
        {"Retry with still no disc asks again, then Cancel",
         kNever,
         CDS_NO_DISC,
         0,
         2,
         {WaitAnswer::kGoOn, WaitAnswer::kCancel},
         2,
         false,
         "aborted"},
        {"Cancel", kNever, CDS_TRAY_OPEN, 0, 0, {WaitAnswer::kCancel}, 1, false, "aborted"},
    };
    // The numbers decide who notices the disc. With 2 empty polls and no polling during the
    // question, the first check and the check after the first Retry find nothing, and the one
    // after the second Retry finds the disc: two questions. With 3 empty polls and 5 allowed
    // during the question, polling reaches the disc first and the question settles itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        fakes.Script("fake_dvddao", "out Info : Free space 100\\n\n", 1);
        fakes.Script("fake_image", "out 10\n", 1);
        ui_.Clear();
        ui_.waitPolls = c.waitPolls;
        ui_.waitAnswers = c.answers;
        PlayDriveTray(c.emptyPolls, c.emptyStatus, c.loadingPolls);
        // Taken before the worker starts, so the comparison after a cancelled burn covers
        // everything the run did to the folder.
        const std::vector<std::string> before = TreeWithContents(Target());

        RunWorker();

        const std::vector<std::string> asked = ui_.With("wait:");
        // Counts by exact text and not by number of events, because "wait:settled" has the same
        // prefix and would be counted as a question.
        EXPECT_EQ(std::count(asked.begin(), asked.end(), Question().substr(5)), c.questions);
        EXPECT_EQ(ui_.Contains("wait:settled"), c.settled);
        EXPECT_TRUE(ui_.Contains(std::string("ended:") + c.ended));
        EXPECT_EQ(ui_.Contains("log:DECK: Waiting for a writable DVD in D: (" + devices_ + "/sr0) ..."),
                  c.questions > 0);
        if (std::string(c.ended) == "done") {
            EXPECT_EQ(fakes.Runs("fake_dvddao"), 2) << "the check and the writing, once a disc is in";
        } else {
            // Cancelling ends the run before the check, so even the tool that only works out the
            // image size has not been started.
            EXPECT_EQ(fakes.Runs("fake_dvddao"), 0) << "nothing reaches the recorder";
            EXPECT_EQ(fakes.Runs("fake_image"), 0);
            EXPECT_TRUE(ui_.Contains("log:DECK: Aborted by the user !"));
            EXPECT_TRUE(ui_.Contains("bar1:aborted"));
            EXPECT_EQ(ui_.KindOf("DECK: Aborted by the user !"), LogKind::kError);
            EXPECT_TRUE(engine_.Run().Aborted());
            EXPECT_EQ(TreeWithContents(Target()), before);
        }
    }
}

// Without a drive letter, with a drive that cannot tell, or with nobody to ask, the burn goes
// on at once, and the recorder's check names a missing disc as it always did.
TEST_F(JobsDiscWait, WithoutAnAnswerTheRecordersCheckDecides)
{
    // A case with played set to false clears the request function, leaving only the ordinary file
    // behind letter D. Letter E has no node because SetUp creates sr0 alone.
    struct Case {
        const char* what;
        const char* letter;
        bool played;
        std::vector<WaitAnswer> answers;
        int questions;
    } cases[] = {
        {"nobody to ask", "D", true, {WaitAnswer::kNobodyToAsk}, 1},
        {"no drive letter", "", true, {}, 0},
        {"a drive that answers no CD-ROM request", "D", false, {}, 0},
        {"a letter without a node", "E", true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        // The 3 at the end of this message is the number the log line below repeats in brackets.
        fakes.Script("fake_dvddao", "out Error : Cant write to installed media : 3\\n\n", 1);
        ui_.Clear();
        ui_.waitAnswers = c.answers;
        CopyField(record_.DrvLetter, c.letter);
        if (c.played)
            PlayDriveTray(-1, CDS_NO_DISC);
        else
            SetCdromRequestFunction(nullptr);

        RunWorker();

        EXPECT_EQ(static_cast<int>(ui_.With("wait:").size()), c.questions);
        // One run is the check alone: its failure keeps the writing run from starting.
        EXPECT_EQ(fakes.Runs("fake_dvddao"), 1);
        EXPECT_TRUE(ui_.Contains("log:DECK: No writable DVD in drive (3) !"));
        EXPECT_TRUE(ui_.Contains("ended:failed"));
    }
}

}  // namespace
