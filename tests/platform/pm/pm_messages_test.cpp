// Messages and threads: cross-thread sends, posted order, WM_QUIT, sends inside modal loops.
#include "pm_fixture.h"

namespace {

std::thread::id g_guiThread;
std::atomic<int> g_wrongThread{0};
std::atomic<bool> g_ninthSeen{false};

constexpr ULONG WM_ECHO = WM_USER + 1;
constexpr ULONG WM_ORDER = WM_USER + 2;

MRESULT EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_ECHO) {
        if (std::this_thread::get_id() != g_guiThread)
            ++g_wrongThread;
        // The sender reads this right after WinSendMsg returns.
        *static_cast<LONG*>(mp2) = LONGFROMMP(mp1);
        return MRFROMLONG(LONGFROMMP(mp1) * 2 + 1);
    }
    if (msg == WM_ORDER || msg == WM_QUIT) {
        g_rec.Add(hwnd, msg, mp1, mp2);
        if (msg == WM_ORDER && LONGFROMMP(mp1) == 9)
            g_ninthSeen = true;
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class PmMessages : public PmTest {
protected:
    void SetUp() override
    {
        PmTest::SetUp();
        g_guiThread = std::this_thread::get_id();
        g_wrongThread = 0;
        g_rec.Clear();
        g_ninthSeen = false;
        ASSERT_TRUE(WinRegisterClass(hab, "PmTestEcho", EchoProc, 0, 4));
        echo = WinCreateWindow(HWND_DESKTOP, "PmTestEcho", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(echo, 0u);
    }
    HWND echo = 0;
};

// Sends `count` echo messages from a thread with its own queue; returns the number of wrong answers.
int SendEchoes(HWND target, int count)
{
    HAB h = WinInitialize(0);
    HMQ q = WinCreateMsgQueue(h, 0);
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
        LONG written = -1;
        MRESULT r = WinSendMsg(target, WM_ECHO, MPFROMLONG(i), &written);
        if (LONGFROMMR(r) != 2 * i + 1 || written != i)
            ++wrong;
    }
    WinDestroyMsgQueue(q);
    WinTerminate(h);
    return wrong;
}

TEST_F(PmMessages, CrossThreadSendWaitsAndReturnsTheResultOfTheGuiThread)
{
    // Two senders at once, each checking every answer it gets.
    std::atomic<int> wrong{0};
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int k = 0; k < 2; ++k)
        workers.emplace_back([&] {
            wrong += SendEchoes(echo, 500);
            ++done;
        });
    EXPECT_TRUE(PumpUntil([&] { return done.load() == 2; }));
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(g_wrongThread.load(), 0);
}

TEST_F(PmMessages, SenderIsReleasedWhenTheGuiGoesAway)
{
    std::atomic<bool> queued{false};
    MRESULT result = MRFROMLONG(-1);
    std::thread worker([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        queued = true;
        LONG written = -1;
        // The GUI thread never serves this send: it ends its queue instead.
        result = WinSendMsg(echo, WM_ECHO, MPFROMLONG(5), &written);
        WinDestroyMsgQueue(q);
        WinTerminate(h);
    });
    while (!queued)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Most likely the send is waiting by now; if it is not, it finds no GUI. Either way it fails.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(WinDestroyMsgQueue(hmq));
    worker.join();
    EXPECT_EQ(result, nullptr);
}

TEST_F(PmMessages, PostingWhileTheGuiQueueEndsIsSafe)
{
    // A worker keeps posting while the GUI thread ends its queue and makes a new one, again and
    // again; the address sanitizer run sees any post into a queue already freed.
    std::atomic<bool> stop{false}, ready{false};
    std::atomic<long> posted{0};
    std::thread worker([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        ready = true;
        while (!stop)
            posted += WinPostMsg(0, WM_USER, nullptr, nullptr) ? 1 : 0;
        WinDestroyMsgQueue(q);
        WinTerminate(h);
    });
    while (!ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(WinDestroyMsgQueue(hmq));
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
    }
    stop = true;
    worker.join();
    EXPECT_GT(posted.load(), 0);
}

TEST_F(PmMessages, CrossThreadSendIsServedWhileTheGuiThreadIsInAModalDialog)
{
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, demo::DLG_ALLCONTROLS, nullptr);
    ASSERT_NE(dlg, 0u);
    std::atomic<int> wrong{-1};
    std::thread worker([&] {
        wrong = SendEchoes(echo, 200);
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        // Closing from the worker dismisses the dialog as cancelled and ends the modal loop.
        WinSendMsg(dlg, WM_CLOSE, nullptr, nullptr);
        WinDestroyMsgQueue(q);
        WinTerminate(h);
    });
    ULONG result = WinProcessDlg(dlg);
    worker.join();
    EXPECT_EQ(result, DID_CANCEL);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(g_wrongThread.load(), 0);
    WinDestroyWindow(dlg);
}

// A worker's send opens a message box inside the modal dialog's loop; while the box is open a
// second worker dismisses the dialog. Once the box is answered the dialog's loop must end.
constexpr ULONG WM_ASK = WM_USER + 3;
HWND g_dialog = 0;

MRESULT AskingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_ASK)
        return MRFROMLONG(static_cast<LONG>(WinMessageBox(HWND_DESKTOP, hwnd, "Sure ?", "Test", 0, MB_YESNO)));
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void SendFromOwnQueue(HWND target, ULONG msg, MPARAM mp1, MRESULT* result)
{
    HAB h = WinInitialize(0);
    HMQ q = WinCreateMsgQueue(h, 0);
    MRESULT r = WinSendMsg(target, msg, mp1, nullptr);
    if (result)
        *result = r;
    WinDestroyMsgQueue(q);
    WinTerminate(h);
}

ULONG DismissThenAnswer(const PmMessageBoxInfo&, void*)
{
    std::atomic<bool> sent{false};
    std::thread dismisser([&] {
        SendFromOwnQueue(g_dialog, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(DID_OK)), nullptr);
        sent = true;
    });
    PmTestPumpUntil([](void* p) { return static_cast<std::atomic<bool>*>(p)->load(); }, &sent, 10000);
    dismisser.join();
    return MBID_YES;
}

TEST_F(PmMessages, DialogDismissedUnderANestedMessageBoxEndsItsLoop)
{
    g_dialog = WinLoadDlg(HWND_DESKTOP, 0, AskingDlgProc, 0, demo::DLG_ALLCONTROLS, nullptr);
    ASSERT_NE(g_dialog, 0u);
    PmTestSetMessageBoxHook(DismissThenAnswer, nullptr);
    MRESULT answer = nullptr;
    std::thread asker(SendFromOwnQueue, g_dialog, WM_ASK, nullptr, &answer);
    EXPECT_EQ(WinProcessDlg(g_dialog), DID_OK);
    asker.join();
    EXPECT_EQ(ULONGFROMMR(answer), MBID_YES);
    WinDestroyWindow(g_dialog);
}

TEST_F(PmMessages, ThreadWithoutQueueCannotSend)
{
    MRESULT r = MRFROMLONG(-7);
    std::thread worker([&] {
        LONG written = -1;
        r = WinSendMsg(echo, WM_ECHO, MPFROMLONG(3), &written);
    });
    worker.join();
    EXPECT_EQ(r, nullptr);
}

TEST_F(PmMessages, PostedMessagesArriveInOrderAndQuitEndsTheLoop)
{
    for (LONG i = 0; i < 10; ++i)
        ASSERT_TRUE(WinPostMsg(echo, WM_ORDER, MPFROMLONG(i), nullptr));
    // The second half comes from another thread while the loop below waits in WinGetMsg.
    std::thread worker([&] {
        while (!g_ninthSeen)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (LONG i = 10; i < 20; ++i)
            WinPostMsg(echo, WM_ORDER, MPFROMLONG(i), nullptr);
        WinPostMsg(echo, WM_QUIT, nullptr, nullptr);
        WinPostMsg(echo, WM_ORDER, MPFROMLONG(99), nullptr);
    });
    QMSG qmsg;
    int loops = 0;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0))
        WinDispatchMsg(hab, &qmsg), ++loops;
    worker.join();
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    std::vector<Seen> seen = g_rec.Of(WM_ORDER);
    ASSERT_EQ(seen.size(), 20u);
    for (LONG i = 0; i < 20; ++i)
        EXPECT_EQ(LONGFROMMP(seen[static_cast<size_t>(i)].mp1), i);
    EXPECT_TRUE(g_rec.Of(WM_QUIT).empty());  // WM_QUIT ends the loop, it is not dispatched
    EXPECT_EQ(loops, 20);
    // What was posted after WM_QUIT is still queued.
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(LONGFROMMP(qmsg.mp1), 99);
}

TEST_F(PmMessages, ATimerPostsWmTimerUntilItIsStopped)
{
    EXPECT_EQ(WinStartTimer(hab, echo, 7, 1), 7u);
    EXPECT_EQ(WinStartTimer(hab, 0x7FFFFFF0u, 8, 1), 0u);  // no such window
    std::vector<LONG> ids;
    QMSG qmsg;
    while (ids.size() < 3 && WinGetMsg(hab, &qmsg, 0, 0, 0))
        if (qmsg.msg == WM_TIMER && qmsg.hwnd == echo)
            ids.push_back(LONGFROMMP(qmsg.mp1));
    EXPECT_EQ(ids, (std::vector<LONG>{7, 7, 7}));
    EXPECT_TRUE(WinStopTimer(hab, echo, 7));
    EXPECT_FALSE(WinStopTimer(hab, echo, 7));
    // Once stopped, what had been posted is all that comes: a marker posted now is last.
    ASSERT_TRUE(WinPostMsg(echo, WM_ORDER, MPFROMLONG(1), nullptr));
    while (WinGetMsg(hab, &qmsg, 0, 0, 0) && qmsg.msg != WM_ORDER)
        EXPECT_EQ(qmsg.msg, WM_TIMER);
    PmTestPump(20);
    EXPECT_FALSE(WinPeekMsg(hab, &qmsg, echo, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(PmMessages, PostToAnUnknownWindowFails)
{
    EXPECT_FALSE(WinPostMsg(0x7FFFFFF0u, WM_ORDER, nullptr, nullptr));
    WinDestroyWindow(echo);
    EXPECT_FALSE(WinPostMsg(echo, WM_ORDER, nullptr, nullptr));
    LONG written = -1;
    EXPECT_EQ(WinSendMsg(echo, WM_ECHO, MPFROMLONG(1), &written), nullptr);
    EXPECT_EQ(written, -1);
}

TEST_F(PmMessages, ShutdownQuitsOnlyQueuesThatDidNotCancelIt)
{
    std::atomic<int> stage{0};
    std::atomic<bool> workerQuit{false};
    std::thread worker([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        WinCancelShutdown(q, TRUE);
        stage = 1;
        while (stage != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QMSG m;
        workerQuit = WinPeekMsg(h, &m, 0, 0, 0, PM_REMOVE) && m.msg == WM_QUIT;
        WinDestroyMsgQueue(q);
        WinTerminate(h);
    });
    while (stage != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PmTestSystemShutdown();
    stage = 2;
    worker.join();
    EXPECT_FALSE(workerQuit.load());
    QMSG qmsg;
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, 0, 0, 0));  // the GUI queue did not cancel: WM_QUIT
    EXPECT_EQ(qmsg.msg, WM_QUIT);
}

TEST_F(PmMessages, SecondQueueOnOneThreadIsRefused) { EXPECT_EQ(WinCreateMsgQueue(hab, 0), 0u); }

}  // namespace
