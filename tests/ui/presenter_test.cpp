// How the main window shows the job engine's events: RunPresenter over a window that records
// every operation it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/run_presenter.h"

namespace {

// Checks which window operations RunPresenter makes out of the job engine's events, and in what
// order. RecordingWindow takes the place of the main window: operations append a short string such
// as "bar1:40" to one shared vector, while the page queries and the question box answer from flags
// the test sets beforehand. The tests call the presenter directly, without an engine or a worker
// thread, and compare the whole vector, so a missing, extra or misplaced operation fails.
class RecordingWindow : public RunWindow {
public:
    // The two page queries leave no entry in `events`, so asking whether a page exists does not
    // disturb the comparisons.
    bool HasLogPage() override { return logPage; }
    bool HasProgressPage() override { return progressPage; }
    void AddLine(const char* text) override { events.push_back(std::string("log:") + text); }
    void ClearLines() override { events.push_back("clear"); }
    void SetProgress(int bar, unsigned position) override
    {
        events.push_back("bar" + std::to_string(bar) + ":" + std::to_string(position));
    }
    void SetProgressText(int bar, const char* text) override
    {
        events.push_back("text" + std::to_string(bar) + ":" + text);
    }
    void SetProgressFailed(int bar, bool failed) override
    {
        events.push_back("bar" + std::to_string(bar) + (failed ? ":failed" : ":ok"));
    }
    void RefreshProgressPage() override { events.push_back("refresh"); }
    void TurnToPage(int page) override { events.push_back("page:" + std::to_string(page)); }
    void SetPageStatus(int page, const char* text) override
    {
        events.push_back("status" + std::to_string(page) + ":" + text);
    }
    void ErrorBox(const char* caption, const char* text) override
    {
        events.push_back(std::string("error:") + caption + ":" + text);
    }
    bool QuestionBox(const char* caption, const char* text) override
    {
        events.push_back(std::string("question:") + caption + ":" + text);
        return answerYes;
    }
    void Alarm(int kind) override { events.push_back("alarm:" + std::to_string(kind)); }
    // The outcome is not recorded; only the status text takes part in the comparison.
    void RunEnded(RunOutcome, const char* status) override { events.push_back(std::string("ended:") + status); }
    void BeginWorkerThread() override { events.push_back("queue:begin"); }
    void EndWorkerThread() override { events.push_back("queue:end"); }

    bool logPage = true;
    bool progressPage = true;
    bool answerYes = true;
    // One vector for all operations, since the order between pages, boxes and the queue matters as
    // much as the order within a page.
    std::vector<std::string> events;
};

TEST(UiRunPresenter, ARunStartsOnTheProgressPageAndEndsOnTheLogPageWithTheNote)
{
    RecordingWindow window;
    RunPresenter presenter(window);
    presenter.RunStarted("Format DVD+RW media");
    presenter.ActionsRunning(12);
    presenter.Log(LogKind::kToolLine, "Formatting");
    // A null text moves the bar and leaves its text alone: "bar1:40" is expected with no "text1:"
    // entry after it.
    presenter.Progress(Row::kBurn, 40, nullptr);
    // A problem goes to an error box and is not added to the log as well.
    presenter.Problem("No DVD file structure on target path:\n/w/p");
    presenter.RunEnded(RunOutcome::kDone, "Format DVD+RW media: done");
    // The queue entries enclose everything else, because a Presentation Manager thread needs a
    // message queue for its window calls. Both bars, their texts and their failure marks are reset
    // before the Progress page comes up, so nothing of an earlier run is seen there. At the end
    // the status lines are emptied before the window is told of the end and turned to the Log
    // page.
    EXPECT_EQ(window.events,
              (std::vector<std::string>{"queue:begin",
                                        "log:",
                                        "clear",
                                        "bar0:0",
                                        "text0:",
                                        "bar1:0",
                                        "text1:",
                                        "bar0:ok",
                                        "bar1:ok",
                                        "page:1",
                                        "status0:Format DVD+RW media",
                                        "status1:Format DVD+RW media",
                                        "status2:Format DVD+RW media",
                                        "refresh",
                                        "log:Formatting",
                                        "bar1:40",
                                        "error:BurnDeck:No DVD file structure on target path:\n/w/p",
                                        "status0:",
                                        "status1:",
                                        "status2:",
                                        "ended:Format DVD+RW media: done",
                                        "refresh",
                                        "page:2",
                                        "alarm:1",
                                        "queue:end"}));
}

TEST(UiRunPresenter, QuestionsAreBoxesTitledBurnDeckAndOnlyYesCounts)
{
    RecordingWindow window;
    RunPresenter presenter(window);
    EXPECT_TRUE(presenter.Ask("Start selected action now ?"));
    // The flag is read at each question, so the same presenter gets the other answer.
    window.answerYes = false;
    EXPECT_FALSE(presenter.Ask("Abort current action now ?"));
    EXPECT_EQ(window.events,
              (std::vector<std::string>{"question:BurnDeck:Start selected action now ?",
                                        "question:BurnDeck:Abort current action now ?"}));
}

TEST(UiRunPresenter, NothingReachesAPageThatDoesNotExistYet)
{
    RecordingWindow window;
    // Both flags are cleared before the presenter exists, so it finds no page from the start.
    window.logPage = false;
    window.progressPage = false;
    RunPresenter presenter(window);
    presenter.Log(LogKind::kOwnMessage, "text");
    // Unlike the null text above, a real one is passed here, so both the bar and its text have to
    // be held back.
    presenter.Progress(Row::kCreate, 1, "a");
    presenter.Progress(Row::kBurn, 2, "b");
    presenter.RowFailed(Row::kBurn, true);
    // The events are dropped without calling the window, which spares the window from checking for
    // a missing page itself.
    EXPECT_TRUE(window.events.empty());
}

}  // namespace
