#include "ui_fixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

void UiTest::SetUp()
{
    char pattern[] = "/tmp/burndeck-ui-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    PmTestSetMessageBoxHook(&BoxAnswers::Hook, &boxes);
}

void UiTest::TearDown()
{
    if (app)
        app->Stop();
    app.reset();
    PmTestSetMessageBoxHook(nullptr, nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void UiTest::WriteSettings(const std::string& extraLines)
{
    std::ofstream ini(dir + "/BURNDECK.INI");
    ini << "[General]\nWorkPath=" << dir << "\nDevAddr=0,1,0\n" << extraLines;
}

void UiTest::StartApp(bool configured)
{
    if (configured) {
        std::ifstream existing(dir + "/BURNDECK.INI");
        if (!existing.good())
            WriteSettings("");
    }
    app = std::make_unique<TestApp>(dir.c_str());
    ASSERT_TRUE(app->Start());
    ASSERT_NE(Main(), nullptr);
}

std::string UiTest::ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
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
            if (active && std::string(text) == title) {
                found = active;
                return true;
            }
            return false;
        },
        timeoutMs);
    return found;
}
