// Measures, on real widgets (offscreen unless a display is chosen):
//  - WinSendMsg round trips per second from a worker thread to a window on the GUI thread,
//    the GUI thread sitting in its message loop, and while it sits in a modal message box;
//  - the time to build and show the largest dialog template (events processed once after the show).
//
//   bench_pm_send [sends]      (default 200000)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "demo/demo_resources.h"
#include "pm/pm.h"
#include "pm/pmtest.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr ULONG WM_PING = WM_USER + 1;
long g_sends = 200000;
std::atomic<double> g_seconds{0};

MRESULT PingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PING)
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Sends from a thread with its own queue; posts WM_QUIT to the target when done.
void Sender(HWND target, bool quitAfter)
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    long wrong = 0;
    auto start = Clock::now();
    for (long i = 0; i < g_sends; ++i)
        if (LONGFROMMR(WinSendMsg(target, WM_PING, MPFROMLONG(static_cast<LONG>(i)), nullptr)) !=
            static_cast<LONG>(i + 1))
            ++wrong;
    g_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (wrong)
        std::fprintf(stderr, "bench_pm_send: %ld wrong results\n", wrong);
    if (quitAfter)
        WinPostMsg(target, WM_QUIT, nullptr, nullptr);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

double SendsInMessageLoop(HAB hab, HWND target)
{
    std::thread sender(Sender, target, true);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    sender.join();
    return static_cast<double>(g_sends) / g_seconds;
}

HWND g_target = 0;
ULONG KeepBoxOpenWhileSending(const PmMessageBoxInfo&, void*)
{
    std::thread sender(Sender, g_target, false);
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        sender.join();
        done = true;
    });
    PmTestPumpUntil([](void* d) { return static_cast<std::atomic<bool>*>(d)->load(); }, &done, 600000);
    waiter.join();
    return MBID_OK;
}

double SendsInModalBox(HWND target)
{
    g_target = target;
    PmTestSetMessageBoxHook(KeepBoxOpenWhileSending, nullptr);
    WinMessageBox(HWND_DESKTOP, 0, "Measuring", "bench", 0, MB_OK);
    PmTestSetMessageBoxHook(nullptr, nullptr);
    return static_cast<double>(g_sends) / g_seconds;
}

double TemplateBuildMs()
{
    std::vector<double> build;
    for (int round = 0; round < 20; ++round) {
        auto t0 = Clock::now();
        HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, demo::DLG_ALLCONTROLS, nullptr);
        WinShowWindow(dlg, TRUE);
        PmTestPump(0);
        auto t1 = Clock::now();
        WinDestroyWindow(dlg);
        PmTestPump(5);
        build.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(build.begin(), build.end());
    return build[build.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_sends = std::max(1L, std::atol(argv[1]));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    demo::RegisterResources();
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "BenchPing", PingProc, 0, 0);
    HWND target = WinCreateWindow(HWND_DESKTOP, "BenchPing", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr);

    double loopRate = SendsInMessageLoop(hab, target);
    double modalRate = SendsInModalBox(target);
    double buildMs = TemplateBuildMs();

    std::printf("cross-thread WinSendMsg, GUI thread in WinGetMsg:   %10.0f round trips/s (%ld sends)\n", loopRate,
                g_sends);
    std::printf("cross-thread WinSendMsg, GUI thread in message box: %10.0f round trips/s (%ld sends)\n", modalRate,
                g_sends);
    std::printf("largest template (%u), build and show:              %10.2f ms (median of 20)\n",
                static_cast<unsigned>(demo::DLG_ALLCONTROLS), buildMs);
    WinDestroyWindow(target);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
