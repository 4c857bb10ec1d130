// Starts BurnDeck as the program does (settings already configured, so no first-start dialogs),
// measures the time from entry until the main window is shown and its first events have been
// processed, then quits; prints that time and the peak resident memory of the process.
//
//   QT_QPA_PLATFORM=offscreen bench_startup      offscreen
//   xvfb-run -a bench_startup                    under Xvfb
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pm/pmtest.h"
#include "ui/burndeck_app.h"
#include "ui/main_window.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point g_entry;
double g_shownMs = -1;

class TimedApp : public BurnDeckApp {
public:
    using BurnDeckApp::BurnDeckApp;
    HWND CreateMainWindow() override
    {
        HWND hwnd = BurnDeckApp::CreateMainWindow();
        if (!hwnd || !MainWindowObject)
            return hwnd;
        HWND frame = MainWindowObject->Frame ? MainWindowObject->Frame : hwnd;
        WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
        PmTestPump(0);   // the show and the first paint events
        g_shownMs = std::chrono::duration<double, std::milli>(Clock::now() - g_entry).count();
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return hwnd;
    }
};

}  // namespace

int main()
{
    g_entry = Clock::now();
    char pattern[] = "/tmp/burndeck-startup-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    std::ofstream(dir + "/BURNDECK.INI") << "[General]\nWorkPath=" << dir << "\nDevAddr=0,1,0\n";
    {
        TimedApp app(dir.c_str());
        app.Run(SWP_SHOW | SWP_ACTIVATE);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("startup to main window shown: %.1f ms\n", g_shownMs);
    std::printf("peak resident memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return g_shownMs >= 0 ? 0 : 1;
}
