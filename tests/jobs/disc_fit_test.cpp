// What a disc holds against DiscSize: the plan counts DVD-ready title sets in bytes, and what
// the real ffmpeg, vobmend and dvdauthor make of a plan on a small disc stays within it.
#include "engine_fixture.h"
#include "jobs/disc_fit.h"
#include "jobs/disc_plan.h"
#include "jobs/title_check.h"
#include "jobs/title_size.h"

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::uint64_t kMiB = 1u << 20;

TEST(JobsDiscPlan, DvdReadyTitleSetsCountInBytes)
{
    auto record = std::make_unique<ProjectRecord>();
    ResetProjectRecord(*record);
    // Twelve title sets of 9.43 MiB each, shown as 9 MiB: together 113.16 MiB, not 108.
    for (std::uint32_t i = 0; i < 12; ++i) {
        record->TitleSizeMB[i] = 9;
        record->TitleInfo[i].files = {true, 1, 9 * kMiB + 43 * kMiB / 100, 1};
    }
    record->TitleCount = 12;
    EXPECT_EQ(PlanDisc(*record).plannedMiB, 113u);
}

using JobsDiscFill = EngineTest;

TEST_F(JobsDiscFill, AMixedProjectOnASmallDiscStaysWithinIt)
{
    if (!UseRealTools({"ffmpeg", "ffprobe", "dvdauthor"}))
        return;
    CopyField(record_.TvStandard, "PAL");
    record_.DiscSize = 30;
    // DVD-ready title sets of 1.49 MiB (noise does not compress; cut at a pack's end), which
    // whole MiB would count as 1 each, and a clip to convert into the room they leave.
    const std::string ready = MakeClip("ready.mpg",
                                       "-f lavfi -i testsrc=size=720x576:rate=25,noise=alls=30:allf=t -f lavfi -i "
                                       "sine=sample_rate=48000 -t 3 -target pal-dvd -aspect 4:3 -b:v 5000k");
    struct stat info;
    ASSERT_EQ(stat(ready.c_str(), &info), 0);
    const off_t cut = static_cast<off_t>(149 * kMiB / 100 / 2048 * 2048);
    ASSERT_GT(info.st_size, cut);
    ASSERT_EQ(truncate(ready.c_str(), cut), 0);
    const std::string phone =
        MakeClip("phone.mp4",
                 "-f lavfi -i testsrc2=size=640x360:rate=30 -f lavfi -i sine=sample_rate=44100 -t 20 "
                 "-c:v libx264 -pix_fmt yuv420p -c:a aac");
    for (std::uint32_t menu : {0u, 1u}) {
        SCOPED_TRACE(menu ? "with the title menu" : "without a menu");
        record_.TitleMenu = menu;
        record_.TitleCount = 0;
        for (int i = 0; i < 14; ++i)
            ASSERT_NO_FATAL_FAILURE(AddAsTheFrontEndsDo(ready));
        ASSERT_NO_FATAL_FAILURE(AddAsTheFrontEndsDo(phone));
        ASSERT_TRUE(TitleVideoRate(record_, 14, PlanDisc(record_)).twoPass) << "the disc must set the rate";
        ui_.Clear();
        record_.SelectedActions = kActionCreate;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
        ASSERT_EQ(ui_.LastText(0), "Done.");
        EXPECT_LE(DiscStructureBytes(Target().c_str()), 30 * kMiB);
        for (const std::string& log : ui_.Logs())
            EXPECT_EQ(log.find("DECK: The disc structure needs"), std::string::npos) << log;
    }
}

}  // namespace
