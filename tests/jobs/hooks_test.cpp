#include "engine_fixture.h"

#include <string>
#include <vector>

namespace {

using JobsHooks = EngineTest;

TEST_F(JobsHooks, ReachTheirPagesAsGiven)
{
    engine_.LogLine("DECK: Track size = %s blocks", "123456");
    engine_.LogLine(nullptr);
    engine_.LogLine("%s", "");
    engine_.SetCreateProgress(50, "Scanning VTS 2:");
    engine_.SetCreateProgress(61, nullptr);
    engine_.SetBurnProgress(100, "ETA  0:00:00");
    EXPECT_EQ(ui_.Events(), (std::vector<std::string>{
                                "log:DECK: Track size = 123456 blocks", "clear", "log:", "bar0:50",
                                "text0:Scanning VTS 2:", "bar0:61", "bar1:100", "text1:ETA  0:00:00"}));
}

TEST_F(JobsHooks, DoNothingBeforeTheirPageExists)
{
    ui_.logPage = false;
    ui_.progressPage = false;
    engine_.LogLine("text");
    engine_.LogLine(nullptr);
    engine_.SetCreateProgress(1, "a");
    engine_.SetBurnProgress(2, "b");
    EXPECT_TRUE(ui_.Events().empty());
}

TEST_F(JobsHooks, LongLogTextIsCutToTheLogWidth)
{
    std::string text(5000, 'L');
    engine_.LogLine("%s", text.c_str());
    ASSERT_EQ(ui_.Logs().size(), 1u);
    EXPECT_EQ(ui_.Logs()[0].size(), 3071u);
}

}  // namespace
