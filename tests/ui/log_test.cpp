// The real Log page fed from another thread, as the job engine's worker feeds it: lines reach the
// list in batches and the log file at once, in order, each with the time it was logged at.
#include <future>
#include <sstream>

#include "burndeck/burndeck_resources.h"
#include "pm/pmtestsys.h"
#include "ui/log_page.h"
#include "ui_fixture.h"

namespace {

// A thread with a message queue of its own, as the worker has.
std::thread Logger(std::function<void()> fn)
{
    return std::thread([fn = std::move(fn)] {
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        fn();
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    });
}

std::vector<std::string> FileMessages(const std::string& text)
{
    // "hh.mm.ss  message": the message begins after the time and two spaces.
    std::vector<std::string> messages;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        messages.push_back(line.size() >= 10 ? line.substr(10) : line);
    return messages;
}

std::atomic<unsigned> g_tick{0};
// 13:07:00, 13:07:01, ... one second further at every line.
void TickingClock(CTIME* time)
{
    unsigned second = g_tick.fetch_add(1);
    *time = CTIME{13, 7, static_cast<UCHAR>(second % 60), 0};
}
void LateClock(CTIME* time) { *time = CTIME{14, 0, 0, 0}; }

class UiLog : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        StartApp(true);
        log = Main()->Log();
        list = WinWindowFromID(log->Window, bdres::ID_LOG_LIST);
    }
    void TearDown() override
    {
        SetLogClock(nullptr);
        UiTest::TearDown();
    }
    std::string Cell(LONG row, LONG column)
    {
        char text[128] = "?";
        EXPECT_TRUE(PmTestContainerCell(list, row, column, sizeof text, text)) << row;
        return text;
    }
    std::vector<std::string> ListMessages()
    {
        std::vector<std::string> messages;
        for (ULONG row = 0; row < log->LineCount(); ++row)
            messages.push_back(Cell(static_cast<LONG>(row), 1));
        return messages;
    }
    // Joins the thread without letting the GUI thread run: a logger that waited for the
    // window would never end. After a minute the GUI thread is let run and the test fails.
    void JoinWithoutPumping(std::thread& thread, std::future<void>& done)
    {
        bool ended = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!ended)
            PumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        thread.join();
        EXPECT_TRUE(ended) << "the logging thread waited for the GUI thread";
    }
    // Lets the GUI thread run until the thread has ended.
    void PumpUntilEnded(std::thread& thread, std::future<void>& done)
    {
        EXPECT_TRUE(PumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        thread.join();
    }
    std::string LogFile() { return ReadFile(dir + "/BURNDECK.LOG"); }

    LogPage* log = nullptr;
    HWND list = 0;
};

}  // namespace

TEST_F(UiLog, LinesFromAnotherThreadArriveCompleteAndInOrderAcrossBatches)
{
    // Batches of every size: one line, many, more than the list holds, a clear in the middle,
    // and what is still queued when the logger ends.
    const int rounds[] = {1, 40, 700, 3, 300};
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread logger = Logger([&] {
        int n = 0;
        for (size_t r = 0; r < std::size(rounds); ++r) {
            for (int i = 0; i < rounds[r]; ++i)
                Main()->Log()->AddLine(("line " + std::to_string(++n)).c_str());
            if (r == 2)
                Main()->Log()->ClearLines();
            if (r + 1 < std::size(rounds))
                Main()->FlushLog();
        }
        finished.set_value();
    });
    PumpUntilEnded(logger, done);
    std::vector<std::string> logged;
    std::vector<std::string> sinceClear;
    for (int i = 1; i <= 1044; ++i) {
        logged.push_back("line " + std::to_string(i));
        if (i > 741)
            sinceClear.push_back(logged.back());
    }
    ASSERT_TRUE(PumpUntil([&] { return log->LineCount() == sinceClear.size(); }));
    EXPECT_EQ(ListMessages(), sinceClear);
    EXPECT_EQ(FileMessages(LogFile()), logged);
}

TEST_F(UiLog, TheListKeepsTheLast512LinesOfBatchesLargerAndSmallerThanItself)
{
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread logger = Logger([&] {
        for (int i = 1; i <= 1500; ++i) {
            Main()->Log()->AddLine(("line " + std::to_string(i)).c_str());
            if (i == 1000 || i == 1200)
                Main()->FlushLog();
        }
        Main()->FlushLog();
        finished.set_value();
    });
    PumpUntilEnded(logger, done);
    EXPECT_EQ(log->LineCount(), LogPage::MaxLogLines);
    EXPECT_EQ(Cell(511, 1), "line 1500");
    EXPECT_EQ(Cell(0, 1), "line 989");
    EXPECT_EQ(FileMessages(LogFile()).size(), 1500u);
}

TEST_F(UiLog, ALoggerIsNeverHeldUpAndTheFileHasEveryLineBeforeTheListShowsOne)
{
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread logger = Logger([&] {
        for (int i = 1; i <= 5000; ++i)
            Main()->Log()->AddLine(("line " + std::to_string(i)).c_str());
        finished.set_value();
    });
    JoinWithoutPumping(logger, done);
    EXPECT_EQ(log->LineCount(), 0u);  // the GUI thread has not run since
    std::vector<std::string> messages = FileMessages(LogFile());
    ASSERT_EQ(messages.size(), 5000u);
    EXPECT_EQ(messages.front(), "line 1");
    EXPECT_EQ(messages.back(), "line 5000");
}

TEST_F(UiLog, EachLineKeepsTheTimeItWasLoggedAtNotTheTimeItWasShown)
{
    g_tick = 1;
    SetLogClock(&TickingClock);
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread logger = Logger([&] {
        for (const char* text : {"a", "b", "c"})
            Main()->Log()->AddLine(text);
        finished.set_value();
    });
    JoinWithoutPumping(logger, done);
    SetLogClock(&LateClock);  // the list shows them an hour later
    Main()->FlushLog();
    ASSERT_EQ(log->LineCount(), 3u);
    for (LONG row = 0; row < 3; ++row) {
        const std::string expected = ":07:0" + std::to_string(row + 1);
        EXPECT_NE(Cell(row, 0).find(expected), std::string::npos) << Cell(row, 0);
    }
    EXPECT_EQ(LogFile(), "13.07.01  a\n13.07.02  b\n13.07.03  c\n");
}

TEST_F(UiLog, TheListHoldsEveryQueuedLineAtTheRunsEndAtQuitAndBeforeAGuiThreadLine)
{
    // The run's end turns to the Log page from the worker; Flush is what it relies on; quitting
    // asks CanClose on the GUI thread; Abort logs its own line on the GUI thread.
    struct Case {
        const char* what;
        bool fromLogger;
        std::function<void(MainWindow*)> act;
        std::vector<std::string> expected;
    } cases[] = {
        {"turn to the Log page", true, [](MainWindow* m) { m->TurnToPage(kLogPage); }, {"first", "a", "b"}},
        {"turn to the Progress page", true, [](MainWindow* m) { m->TurnToPage(kProgressPage); }, {"first", "a", "b"}},
        {"flush", true, [](MainWindow* m) { m->FlushLog(); }, {"first", "a", "b"}},
        {"close", false, [](MainWindow* m) { EXPECT_TRUE(m->CanClose()); }, {"first", "a", "b"}},
        {"a line of the GUI thread",
         false,
         [](MainWindow* m) { m->Log()->AddLine("DECK: Aborted by the user !"); },
         {"first", "a", "b", "DECK: Aborted by the user !"}},
    };
    for (const Case& c : cases) {
        Main()->Log()->ClearLines();
        Main()->Log()->AddLine("first");  // shown just now: the lines below wait for the frame's end
        ULONG seen = 0;
        std::promise<void> finished;
        std::future<void> done = finished.get_future();
        std::thread logger = Logger([&] {
            Main()->Log()->AddLine("a");
            Main()->Log()->AddLine("b");
            if (c.fromLogger) {
                c.act(Main());
                seen = log->LineCount();  // the send has returned: the GUI thread is done with it
            }
            finished.set_value();
        });
        if (c.fromLogger) {
            PumpUntilEnded(logger, done);
        } else {
            JoinWithoutPumping(logger, done);
            c.act(Main());
            seen = log->LineCount();
        }
        EXPECT_EQ(seen, c.expected.size()) << c.what;
        EXPECT_EQ(ListMessages(), c.expected) << c.what;
    }
}

// The Progress and Log pages get their windows when first needed: lines logged before, on the
// window's thread and from another one, wait in the page and all reach its list, in order, when
// it is first turned to; the log file has them at once.
TEST_F(UiTest, LinesLoggedBeforeTheLogPageIsBuiltReachItsListWhenItIsTurnedTo)
{
    StartApp(true);
    ASSERT_TRUE(Main()->PageBuilt(kTasksPage));
    EXPECT_FALSE(Main()->PageBuilt(kProgressPage));
    ASSERT_FALSE(Main()->PageBuilt(kLogPage));
    auto* early = static_cast<LogPage*>(Main()->GetPage(kLogPage));
    ASSERT_NE(early, nullptr);
    early->AddLine("first, on the window's thread");
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread other = Logger([&] {
        early->AddLine("second, from another thread");
        early->AddLine("DECK: third, an error", true);
        finished.set_value();
    });
    EXPECT_TRUE(PumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    other.join();
    Main()->FlushLog();
    EXPECT_FALSE(Main()->PageBuilt(kLogPage));
    const std::vector<std::string> expected = {"first, on the window's thread", "second, from another thread",
                                               "DECK: third, an error"};
    EXPECT_EQ(FileMessages(ReadFile(dir + "/BURNDECK.LOG")), expected);

    Main()->TurnToPage(kLogPage);
    ASSERT_TRUE(Main()->PageBuilt(kLogPage));
    EXPECT_EQ(Main()->GetPage(-1), early);
    EXPECT_EQ(early->LineCount(), 3u);
    EXPECT_EQ(early->ShownText().substr(10, expected[0].size()), expected[0]);
    early->ShowErrorsOnly(true);
    EXPECT_NE(early->ShownText().find(expected[2]), std::string::npos);
    EXPECT_EQ(early->ShownText().find(expected[1]), std::string::npos);
    EXPECT_FALSE(Main()->PageBuilt(kProgressPage));
}
