// Desktop notifications: nothing fails without a session bus, a hook records them, and on a
// private session bus the call reaches a notification service as the freedesktop Notify call.
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pm_fixture.h"
#include "testsupport/notice_recorder.h"
#include "testsupport/temp_dir.h"

namespace {

// Each test gets its own recorder and, if it asks for one, its own bus daemon. TearDown lets go of
// both, whichever way the test ended.
class PmNotify : public PmTest {
protected:
    void TearDown() override
    {
        // The hook holds a pointer to notices, which dies with the fixture, so it is cleared
        // first.
        PmTestSetNotifyHook(nullptr, nullptr);
        // The pid stays -1 unless a daemon was started; kill with 0 or -1 would signal whole
        // groups of processes.
        if (daemonPid > 0)
            kill(daemonPid, SIGTERM);
        PmTest::TearDown();
    }
    // A session bus of the test's own; false when dbus-daemon cannot be started.
    bool StartPrivateBus()
    {
        // With --fork the started command ends while the daemon lives on, so pclose returns and
        // the printed pid is what TearDown stops the daemon by. The address line is read first,
        // then the pid line.
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out)
            return false;
        char address[512] = {};
        char pid[32] = {};
        bool read = std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out);
        pclose(out);
        if (!read)
            return false;
        std::string a = address;
        while (!a.empty() && (a.back() == '\n' || a.back() == '\r'))
            a.pop_back();
        // atol gives 0 for text that is no number, which the check below refuses.
        daemonPid = static_cast<pid_t>(std::atol(pid));
        return !a.empty() && daemonPid > 0 && setenv("DBUS_SESSION_BUS_ADDRESS", a.c_str(), 1) == 0;
    }
    testsupport::NoticeRecorder notices;
    pid_t daemonPid = -1;
};

TEST_F(PmNotify, WithoutASessionBusNothingIsSentAndNothingFails)
{
    const testsupport::TempDir runtime("pm-notify");
    // An empty runtime folder keeps a bus of the logged-in user from being found there.
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    struct Case {
        const char* what;
        const char* address;  // nullptr: unset
    };
    const std::string gone = "unix:path=" + runtime.Path() + "/no-bus-here";
    const Case cases[] = {
        {"no bus named and none in the runtime folder", nullptr},
        {"a bus named that is not there", gone.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.address)
            setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        EXPECT_FALSE(WinNotify("BurnDeck", "Create file structure: done"));
    }
}

TEST_F(PmNotify, AHookRecordsTheNoticeInsteadOfTheBusFromAnyThread)
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    PmTestSetNotifyHook(&testsupport::NoticeRecorder::Hook, &notices);
    EXPECT_TRUE(WinNotify("BurnDeck", "on the GUI thread"));
    std::atomic<bool> sent{false};
    std::thread worker([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        sent = WinNotify("BurnDeck", "from a worker") != FALSE;
        WinDestroyMsgQueue(q);
        WinTerminate(h);
    });
    // The worker has its own anchor block and queue. This thread pumps messages until both notices
    // are in and joins the worker only then.
    ASSERT_TRUE(PumpUntil([&] { return notices.Count() == 2; }));
    worker.join();
    EXPECT_TRUE(sent.load());
    // The first notice was sent before the worker started, so the order is fixed.
    EXPECT_EQ(notices.Taken(), (std::vector<std::string>{"BurnDeck|on the GUI thread", "BurnDeck|from a worker"}));
    EXPECT_FALSE(WinNotify(nullptr, "no title"));
}

TEST_F(PmNotify, ANoticeReachesTheNotificationServiceOnTheSessionBus)
{
    if (std::system("command -v dbus-daemon >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dbus-daemon is not installed (package dbus)";
    ASSERT_TRUE(StartPrivateBus());
    // The service has to find the bus through the variable that StartPrivateBus has just set, so
    // the bus comes first.
    ASSERT_TRUE(PmTestServeNotifications(&testsupport::NoticeRecorder::Hook, &notices));
    EXPECT_TRUE(WinNotify("BurnDeck", "Create file structure: failed, see Log"));
    ASSERT_TRUE(PumpUntil([&] { return notices.Count() > 0; }));
    EXPECT_EQ(notices.Taken(), std::vector<std::string>{"BurnDeck|Create file structure: failed, see Log"});
}

}  // namespace
