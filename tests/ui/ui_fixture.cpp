/*
 * Gives a UI test a scratch directory, hooks that record message boxes and notices, and an
 * application started on that directory. StartApp keeps a settings file written before it. Drive
 * runs steps on a second thread while the caller pumps messages; WaitUntil and WaitForWindow only
 * poll and sleep, which suits those steps.
 */
#include "ui_fixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

void UiTest::SetUp()
{
    scratch = std::make_unique<testsupport::TempDir>("burndeck-ui");
    dir = scratch->Path();
    PmTestSetMessageBoxHook(&BoxAnswers::Hook, &boxes);
    PmTestSetNotifyHook(&testsupport::NoticeRecorder::Hook, &notices);
}

void UiTest::TearDown()
{
    // The application stops first, while the hooks, which point into this fixture, and its
    // directory still exist.
    if (app)
        app->Stop();
    app.reset();
    PmTestSetMessageBoxHook(nullptr, nullptr);
    PmTestSetNotifyHook(nullptr, nullptr);
    scratch.reset();
}

void UiTest::WriteSettings(const std::string& extraLines)
{
    ASSERT_TRUE(testsupport::WriteFile(
        dir + "/BURNDECK.INI", "[General]\nWorkPath=" + dir + "\nDevAddr=" + devAddr + "\nProbe=\n" + extraLines));
}

void UiTest::StartApp(bool configured)
{
    if (configured) {
        if (!testsupport::PathExists(dir + "/BURNDECK.INI"))
            WriteSettings("");
    }
    app = std::make_unique<TestApp>(dir.c_str());
    ASSERT_TRUE(app->Start());
    ASSERT_NE(Main(), nullptr);
}

bool UiTest::Drive(const std::function<void()>& fn, ULONG timeoutMs)
{
    std::atomic<bool> done{false};
    std::thread driver([&] {
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        fn();
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        done = true;
    });
    bool finished = PumpUntil([&] { return done.load(); }, timeoutMs);
    // join() pumps nothing, so a late fn gets up to 60 more seconds of pumping to finish; the
    // result stays false even then.
    if (!finished)
        PumpUntil([&] { return done.load(); }, 60000);
    driver.join();
    return finished;
}

bool UiTest::WaitUntil(const std::function<bool()>& pred, ULONG timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A last check after the deadline, so a zero timeout still tests the condition once.
    return pred();
}

HWND UiTest::WaitForWindow(const char* title, ULONG timeoutMs)
{
    HWND found = 0;
    WaitUntil(
        [&] {
            HWND active = WinQueryActiveWindow(HWND_DESKTOP);
            char text[128] = {};
            if (active)
                WinQueryWindowText(active, sizeof text, text);
            // The whole title must match, not just part of it.
            if (active && std::string(text) == title) {
                found = active;
                return true;
            }
            return false;
        },
        timeoutMs);
    return found;
}
