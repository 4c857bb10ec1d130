/*
 * Calls the engine's reporting methods directly and compares the events the recording interface
 * received, in order. The create row reports as bar0 and text0, the burn row as bar1 and text1,
 * with the bar ahead of its text.
 */
#include "engine_fixture.h"

#include <string>
#include <vector>

namespace {

using JobsHooks = EngineTest;

TEST_F(JobsHooks, ReachTheirEventsAsGivenWithTheirKind)
{
    engine_.LogLine("DECK: Track size = %s blocks", "123456");
    engine_.LogError("DECK: %s !", "Failed");
    engine_.LogTool("Info : 100%");
    engine_.LogLine("%s", "");
    engine_.SetCreateProgress(50, "Scanning VTS 2:");
    // A null text moves the bar only and sends no text event, so the row keeps its earlier text.
    engine_.SetCreateProgress(61, nullptr);
    engine_.SetBurnProgress(100, "ETA  0:00:00");
    EXPECT_EQ(ui_.Events(),
              (std::vector<std::string>{"log:DECK: Track size = 123456 blocks", "log:DECK: Failed !", "log:Info : 100%",
                                        "log:", "bar0:50", "text0:Scanning VTS 2:", "bar0:61", "bar1:100",
                                        "text1:ETA  0:00:00"}));
    EXPECT_EQ(ui_.KindOf("DECK: Track size = 123456 blocks"), LogKind::kOwnMessage);
    EXPECT_EQ(ui_.KindOf("DECK: Failed !"), LogKind::kError);
    EXPECT_EQ(ui_.KindOf("Info : 100%"), LogKind::kToolLine);
}

TEST_F(JobsHooks, EndRowTellsTheOutcomeAndFailedRowsStayWhereTheyStopped)
{
    EXPECT_EQ(engine_.EndRow(Row::kCreate, false, false), RunOutcome::kDone);
    // The second argument is the abort flag and the third the failure flag. A failed row gets two
    // bar events, "failed" and then 100, while done and aborted rows end at 99.
    EXPECT_EQ(engine_.EndRow(Row::kBurn, true, true), RunOutcome::kAborted);  // an abort wins
    EXPECT_EQ(engine_.EndRow(Row::kBurn, false, true), RunOutcome::kFailed);
    EXPECT_EQ(ui_.Events(),
              (std::vector<std::string>{"bar0:99", "text0:Done.", "bar1:99", "text1:Aborted.", "bar1:failed",
                                        "bar1:100", "text1:Failed."}));
}

TEST_F(JobsHooks, LongLogTextIsCutToTheLogWidth)
{
    std::string text(5000, 'L');
    engine_.LogLine("%s", text.c_str());
    ASSERT_EQ(ui_.Logs().size(), 1u);
    // Of the 5000 characters given, the first 3071 arrive as one event and the rest is dropped,
    // not carried over into a second line.
    EXPECT_EQ(ui_.Logs()[0].size(), 3071u);
}

}  // namespace
