// The project folder through the dispatcher, as the window program runs it: why a run is
// refused reaches the error box, and the names a DVD folder may hold.
#include "engine_fixture.h"
#include "jobs/project_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

class JobsProjectFolder : public EngineTest {
protected:
    // Runs the selected actions on a thread of their own and joins it, so every event has been
    // recorded when the checks begin.
    void RunWorker()
    {
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
    }
};

TEST_F(JobsProjectFolder, DvdFileNamesAreTheOnlyOnesAFileStructureMayHold)
{
    // The table walks along the edges of the pattern: title sets start at 01 and have two digits,
    // part 0 may be IFO, BUP or VOB, and parts 1 to 9 only VOB. Lower case, a second part digit or
    // anything after the extension rules a name out.
    struct Case {
        const char* name;
        bool video;
        bool audio;
    } cases[] = {
        {"VIDEO_TS.IFO", true, false},   {"VIDEO_TS.BUP", true, false},
        {"VIDEO_TS.VOB", true, false},   {"VTS_01_0.IFO", true, false},
        {"VTS_99_0.BUP", true, false},   {"VTS_12_0.VOB", true, false},
        {"VTS_01_9.VOB", true, false},   {"VTS_01_1.IFO", false, false},
        {"VTS_00_1.VOB", false, false},  {"VTS_1_1.VOB", false, false},
        {"VTS_01_10.VOB", false, false}, {"vts_01_1.vob", false, false},
        {"VIDEO_TS.TXT", false, false},  {"VTS_01_1.VOB~", false, false},
        {"AUDIO_TS.IFO", false, true},   {"AUDIO_PP.IFO", false, true},
        {"ATS_01_0.IFO", false, true},   {"ATS_01_1.AOB", false, true},
        {"ATS_01_1.IFO", false, false},  {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDvdVideoFileName(c.name), c.video) << c.name;
        EXPECT_EQ(IsDvdAudioFileName(c.name), c.audio) << c.name;
    }
}

TEST_F(JobsProjectFolder, AForeignEntryAndABusyProjectAreShownInTheErrorBox)
{
    AddTitleSet("/v/a.mpg", 1);
    MakeDvdFolder();
    WriteFile(Target() + "/holiday.jpg", "jpg");
    record_.SelectedActions = kActionCreate;
    RunWorker();
    const std::string foreign =
        "DECK: " + Target() + " holds holiday.jpg, which BurnDeck did not make: nothing is erased !";
    EXPECT_TRUE(ui_.Contains("problem:" + foreign));
    EXPECT_TRUE(ui_.Contains("log:" + foreign));
    EXPECT_EQ(ui_.LastText(0), "Failed.");
    EXPECT_TRUE(ui_.Contains("ended:failed"));
    EXPECT_TRUE(PathExists(Target() + "/holiday.jpg"));
    // With the foreign file gone, the refusals below can come only from the lock.
    unlink((Target() + "/holiday.jpg").c_str());

    // Another run holds the project: each action that uses it is refused on its own row.
    const int held = open(ProjectLockPath(Target().c_str()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // flock locks belong to the open file, not to the process, so this one also blocks a run
    // inside the same program. It holds until `held` is closed, and O_CLOEXEC keeps started tools
    // from inheriting it.
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const std::string busy = "DECK: " + Target() + " is in use by another run !";
    for (std::uint32_t actions : {kActionCreate, kActionIso, kActionBurn, kActionCreateAndBurn}) {
        SCOPED_TRACE(actions);
        // Without this, the messages of the previous round would satisfy the checks of this one.
        ui_.Clear();
        record_.SelectedActions = actions;
        RunWorker();
        EXPECT_TRUE(ui_.Contains("problem:" + busy));
        // Row 0 is creation and row 1 is burning; a run whose bits include kActionCreate fails on
        // row 0.
        EXPECT_EQ(ui_.LastText((actions & kActionCreate) != 0 ? 0 : 1), "Failed.");
        EXPECT_TRUE(ui_.Contains("ended:failed"));
    }
    EXPECT_EQ(fakes_.Runs("fake_repair"), 0);
    EXPECT_EQ(fakes_.Runs("fake_image"), 0);
    EXPECT_EQ(ReadFile(Target() + "/VIDEO_TS/VIDEO_TS.IFO"), "ifo");
    // Blanking does not use the project.
    ui_.Clear();
    record_.SelectedActions = kActionBlank;
    // The lock is still held during this run, so the missing message means that blanking never
    // asked for it.
    RunWorker();
    EXPECT_FALSE(ui_.Contains("problem:" + busy));
    close(held);
}

}  // namespace
