// Fixture of the program's window tests: a BurnDeck started step by step on the test's thread
// (the GUI thread) with its program directory in a fresh temporary folder, and a driver thread
// that acts on modal dialogs while the GUI thread keeps pumping.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pm/pm.h"
#include "pm/pmtest.h"
#include "testsupport/notice_recorder.h"
#include "testsupport/temp_dir.h"
#include "ui/burndeck_app.h"
#include "ui/main_window.h"

// The application object started and ended as Run does, without its message loop: the tests drive the windows.
class TestApp : public BurnDeckApp {
public:
    using BurnDeckApp::BurnDeckApp;
    bool Start() { return StartUp(SWP_SHOW | SWP_ACTIVATE) != FALSE; }
    void Stop() { ShutDown(); }
    HAB Anchor() const { return Hab; }
};

// Answers every question box with `answer`, and a box with only OK with OK, and keeps their
// texts: an unexpected error box ends at once instead of leaving the test waiting.
struct BoxAnswers {
    std::mutex mu;
    std::vector<std::string> texts;
    std::atomic<ULONG> answer{MBID_OK};
    static ULONG Hook(const PmMessageBoxInfo& info, void* user)
    {
        auto* self = static_cast<BoxAnswers*>(user);
        std::lock_guard<std::mutex> lock(self->mu);
        self->texts.push_back(info.text ? info.text : "");
        return (info.style & 0x000F) == MB_OK ? static_cast<ULONG>(MBID_OK) : self->answer.load();
    }
    bool Saw(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mu);
        for (const std::string& t : texts)
            if (t == text)
                return true;
        return false;
    }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts BurnDeck; with a device address the settings file is written first, so no
    // first-start help and Configure appear.
    void StartApp(bool configured);
    void WriteSettings(const std::string& extraLines);
    static std::string ReadFile(const std::string& path) { return testsupport::ReadFile(path); }

    // Runs fn on a driver thread that owns a message queue, pumping the GUI thread until it ends.
    bool Drive(const std::function<void()>& fn, ULONG timeoutMs = 60000);
    template <class Pred>
    bool PumpUntil(Pred pred, ULONG timeoutMs = 60000)
    {
        return PmTestPumpUntil([](void* p) { return (*static_cast<Pred*>(p))(); }, &pred, timeoutMs);
    }

    // From the driver thread: the active window once its title is `title`, 0 after the timeout.
    static HWND WaitForWindow(const char* title, ULONG timeoutMs = 30000);
    static bool WaitUntil(const std::function<bool()>& pred, ULONG timeoutMs = 30000);

    MainWindow* Main() { return app ? app->Main() : nullptr; }

    std::unique_ptr<testsupport::TempDir> scratch;
    std::string dir;                // the scratch folder: BurnDeck's program directory and work path
    std::string devAddr = "0,1,0";  // the device address WriteSettings writes
    std::unique_ptr<TestApp> app;
    BoxAnswers boxes;
    testsupport::NoticeRecorder notices;
};
