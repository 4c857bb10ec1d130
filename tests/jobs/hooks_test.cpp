/*
 * Checks what the engine's log and progress calls deliver to the interface, and the arithmetic
 * behind the run's overall percent. The hook tests call the engine directly and compare the
 * recorded events in order, where bar0 and text0 belong to the create row and bar1 and text1 to
 * the burn row. The progress tests need no engine: they drive RunProgress through tables of moves
 * and format row texts into a plain buffer.
 */
#include "engine_fixture.h"

#include <string>
#include <vector>

namespace {

using JobsHooks = EngineTest;

// An empty line still reaches the log, a percent sign in a tool's line arrives unchanged, and a
// null text moves the bar without any text event, leaving the row's words alone.
TEST_F(JobsHooks, ReachTheirEventsAsGivenWithTheirKind)
{
    engine_.LogLine("DECK: Track size = %s blocks", "123456");
    engine_.LogError("DECK: %s !", "Failed");
    engine_.LogTool("Info : 100%");
    engine_.LogLine("%s", "");
    engine_.SetCreateProgress(50, "Scanning VTS 2:");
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

// The flags are aborted, then failed. A finished row gets position 99 and its text only; the other
// two outcomes send a state event ahead of the position and text.
TEST_F(JobsHooks, EndRowTellsTheOutcomeAndFailedOrAbortedRowsStayWhereTheyStopped)
{
    EXPECT_EQ(engine_.EndRow(Row::kCreate, false, false), RunOutcome::kDone);
    EXPECT_EQ(engine_.EndRow(Row::kBurn, true, true), RunOutcome::kAborted);  // an abort wins
    EXPECT_EQ(engine_.EndRow(Row::kBurn, false, true), RunOutcome::kFailed);
    EXPECT_EQ(ui_.Events(),
              (std::vector<std::string>{"bar0:99", "text0:Done.", "bar1:aborted", "bar1:100", "text1:Aborted.",
                                        "bar1:failed", "bar1:100", "text1:Failed."}));
}

// Overlong text still arrives as one line, cut to 3071 characters, not split or dropped.
TEST_F(JobsHooks, LongLogTextIsCutToTheLogWidth)
{
    std::string text(5000, 'L');
    engine_.LogLine("%s", text.c_str());
    ASSERT_EQ(ui_.Logs().size(), 1u);
    EXPECT_EQ(ui_.Logs()[0].size(), 3071u);
}

}  // namespace

namespace {

// The run's percent: each action an equal part, each step of an action an equal share of it, and
// never back, whatever the rows do.
TEST(JobsRunProgress, EachActionAndStepTakesItsShareAndThePercentNeverGoesBack)
{
    struct Move {
        int part;  // -1: a position of the running step; else BeginPart (steps = `steps`, step = `step`)
        unsigned step, steps, position, expected;
    };
    // With three steps, 99 in the first gives 99 / 3 = 33, and 49 in the second adds about 16 to
    // reach 49. With two actions, 99 in the first gives 49 and 99 in the second gives 99.
    struct Case {
        const char* what;
        unsigned parts;
        std::vector<Move> moves;
    } cases[] = {
        {"one action of one step", 1, {{0, 0, 1, 0, 0}, {-1, 0, 0, 50, 50}, {-1, 0, 0, 99, 99}}},
        {"the rows restart with each title set",
         1,
         {{0, 0, 3, 0, 0}, {-1, 0, 0, 99, 33}, {0, 1, 3, 0, 33}, {-1, 0, 0, 0, 33}, {-1, 0, 0, 49, 49}}},
        {"create then burn", 2, {{0, 0, 1, 0, 0}, {-1, 0, 0, 99, 49}, {0, 0, 1, 0, 49}, {-1, 0, 0, 99, 99}}},
        {"a row going back keeps the percent", 1, {{0, 0, 1, 0, 0}, {-1, 0, 0, 80, 80}, {-1, 0, 0, 10, 80}}},
        {"a kept position moves nothing", 1, {{0, 0, 1, 0, 0}, {-1, 0, 0, 30, 30}, {-1, 0, 0, kKeepPercent, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunProgress run;
        run.Start(c.parts);
        EXPECT_EQ(run.Moved(50), 0u);  // nothing runs before the first action
        for (const Move& m : c.moves) {
            if (m.part >= 0) {
                // An action begins once, at its step 0; beginning it again for a later step would
                // count that step as another action.
                if (m.step == 0)
                    run.BeginPart();
                // Changing the step does not move the percent by itself; only a later position
                // does.
                run.SetStep(m.step, m.steps);
                EXPECT_EQ(run.Percent(), m.expected);
            } else {
                EXPECT_EQ(run.Moved(m.position), m.expected) << m.position;
            }
        }
    }
}

// The index passed in counts from 0 and the text from 1, so 1 of 4 reads "2 of 4". The folder part
// of the path is dropped, and a bare file name stays whole.
TEST(JobsRunProgress, ATitleSetsRowTextNamesItsFileAndPlace)
{
    char text[kRowTextSize];
    TitleSetRowText(text, sizeof text, "Converting %s (%u of %u)", "/home/u/Videos/holiday.mp4", 1, 4);
    EXPECT_STREQ(text, "Converting holiday.mp4 (2 of 4)");
    TitleSetRowText(text, sizeof text, "Scanning %s (%u of %u)", "clip.mpg", 0, 1);
    EXPECT_STREQ(text, "Scanning clip.mpg (1 of 1)");
    // A translation may put the arguments in its own order.
    TitleSetRowText(text, sizeof text, "%3$u/%2$u: %1$s", "/a/b.mpg", 1, 3);
    // Index 1 becomes place 2 as the second argument and the count 3 is the third, hence "3/2".
    EXPECT_STREQ(text, "3/2: b.mpg");
}

}  // namespace
