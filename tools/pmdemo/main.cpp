// pmdemo: shows the window system at work. A main frame with menu, accelerator and icon, a
// modeless dialog with every control kind, and a worker thread that updates that dialog through
// sent messages while a message box is open on the GUI thread.
//
//   pmdemo               run interactively (File > Start, Alt+X to quit)
//   pmdemo --selftest [DIR]   drive the same run by itself, check it, write PNG screenshots to DIR
//   pmdemo --hold MS ...      in the self-test, keep the message box open at least MS milliseconds
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "book.h"
#include "helpdemo.h"
#include "demo/demo_resources.h"
#include "pm/pm.h"
#include "pm/pmtest.h"
#include "winlib/application.h"

namespace {

using namespace demo;

HAB g_hab = 0;
HWND g_main = 0;
HWND g_controls = 0;
std::atomic<bool> g_run{false};
std::atomic<int> g_updates{0};
bool g_selftest = false;
std::string g_shotDir;
int g_failures = 0;
long g_holdMs = 0;
std::chrono::steady_clock::time_point g_boxShown;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "pmdemo: check failed: %s\n", what);
        ++g_failures;
    }
}

// The worker owns a queue, as every thread that addresses windows must, and changes the
// dialog only through the window system, which runs each change on the GUI thread.
void Worker()
{
    CMsgQueue queue;
    static const USHORT radios[] = {ID_RADIO_A1, ID_RADIO_A2, ID_RADIO_A3};
    char text[64];
    int n = 0;
    while (g_run) {
        ++n;
        std::snprintf(text, sizeof text, "%d", n);
        WinSetDlgItemText(g_main, ID_COUNTER, text);
        std::snprintf(text, sizeof text, "%d/%d", n, n * 2);
        WinSetDlgItemText(g_controls, ID_ENTRY_RO, text);
        std::snprintf(text, sizeof text, "Update %d", n);
        HWND list = WinWindowFromID(g_controls, ID_LIST);
        SHORT at = static_cast<SHORT>(SHORT1FROMMR(
            WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), text)));
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(at)), MPFROMLONG(TRUE));
        WinSendDlgItemMsg(g_controls, radios[n % 3], BM_SETCHECK, MPFROMSHORT(1), nullptr);
        std::snprintf(text, sizeof text, "Worker update %d", n);
        WinSetDlgItemText(g_main, ID_STATUS, text);
        demobook::WorkerStep(n);
        g_updates = n;
        std::this_thread::sleep_for(std::chrono::milliseconds(g_selftest ? 2 : 100));
    }
}

void Shot(HWND hwnd, const char* name)
{
    if (g_shotDir.empty())
        return;
    std::string path = g_shotDir + "/" + name;
    Check(PmTestRenderPng(hwnd, path.c_str()), "screenshot written");
}

// Self-test: the box stays open until the worker has made its updates, then OK is pressed.
ULONG AnswerWhenUpdated(const PmMessageBoxInfo& info, void*)
{
    Check(info.onGuiThread, "message box runs on the GUI thread");
    g_boxShown = std::chrono::steady_clock::now();
    bool updated = PmTestPumpUntil(
        [](void*) {
            auto held = std::chrono::steady_clock::now() - g_boxShown;
            return g_updates.load() >= 25 && held >= std::chrono::milliseconds(g_holdMs);
        },
        nullptr, static_cast<ULONG>(20000 + g_holdMs));
    Check(updated, "worker updated the dialog while the box was open");
    Shot(g_main, "pmdemo-main.png");
    Shot(g_controls, "pmdemo-controls.png");
    return MBID_OK;
}

void StartWorker()
{
    if (g_run)
        return;
    g_updates = 0;
    g_run = true;
    std::thread worker(Worker);
    WinMessageBox(HWND_DESKTOP, g_main, "The worker thread is updating the dialogs.\nPress OK to stop it.",
                  "PM demo", 0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
    g_run = false;
    // The worker may be waiting in a send: keep serving until it has finished.
    std::atomic<bool> finished{false};
    std::thread joiner([&] {
        worker.join();
        finished = true;
    });
    QMSG qmsg;
    while (!finished) {
        if (WinPeekMsg(g_hab, &qmsg, 0, 0, 0, PM_REMOVE)) {
            if (qmsg.msg == WM_QUIT) {
                WinPostMsg(qmsg.hwnd, WM_QUIT, nullptr, nullptr);
                break;
            }
            WinDispatchMsg(g_hab, &qmsg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    joiner.join();
    char text[64];
    std::snprintf(text, sizeof text, "Worker stopped after %d updates.", g_updates.load());
    WinSetDlgItemText(g_main, ID_STATUS, text);
}

MRESULT ControlsProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        static const char* const actions[] = {"Create file structure", "Burn folder to DVD", "Create and burn DVD",
                                              "Blank DVD-RW media", "Format DVD+RW media"};
        for (const char* a : actions)
            WinSendDlgItemMsg(hwnd, ID_COMBO_LIST, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                              const_cast<char*>(a));
        WinSendDlgItemMsg(hwnd, ID_COMBO_LIST, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
        for (const char* p : {"Holiday", "Wedding", "Archive"})
            WinSendDlgItemMsg(hwnd, ID_COMBO_ENTRY, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_SORTASCENDING)),
                              const_cast<char*>(p));
        WinSendDlgItemMsg(hwnd, ID_ENTRY, EM_SETTEXTLIMIT, MPFROMSHORT(31), nullptr);
        WinSendDlgItemMsg(hwnd, ID_MLE, MLM_SETTEXTLIMIT, MPFROMLONG(255), nullptr);
        WinSetDlgItemText(hwnd, ID_MLE, "Multi-line entry field,\nlimited to 255 characters.");
        WinSendDlgItemMsg(hwnd, ID_RADIO_B1, BM_SETCHECK, MPFROMSHORT(1), nullptr);
        return MRFROMLONG(FALSE);
    }
    case WM_COMMAND:
        // A modeless dialog stays; its buttons only report.
        WinSetDlgItemText(g_main, ID_STATUS, SHORT1FROMMP(mp1) == DID_OK ? "OK pressed." : "Cancel pressed.");
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT MainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITMENU:
        if (SHORT1FROMMP(mp1) == CMD_FILE)
            WinSendMsg(WinWindowFromID(hwnd, FID_MENU), MM_SETITEMATTR, MPFROM2SHORT(CMD_START, TRUE),
                       MPFROM2SHORT(MIA_DISABLED, g_run ? MIA_DISABLED : 0));
        return nullptr;
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case CMD_START:
            StartWorker();
            break;
        case ID_OPEN_DIALOG:
            WinShowWindow(g_controls, TRUE);
            break;
        case CMD_EXIT:
            WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            break;
        case CMD_OPEN_FILE:
            demohelp::ChooseFile(hwnd, demohelp::StartDir());
            break;
        case CMD_GENERAL_HELP:
            demohelp::ExtendedHelp();
            break;
        case CMD_ABOUT:
            WinMessageBox(HWND_DESKTOP, hwnd, "PM demo of BurnDeck's window system.", "About", 0, MB_OK);
            break;
        default:
            break;
        }
        return nullptr;
    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

bool BuildWindows()
{
    g_main = WinLoadDlg(HWND_DESKTOP, 0, MainProc, 0, DLG_MAIN, nullptr);
    if (!g_main)
        return false;
    SWCNTRL sw{};
    sw.hwnd = g_main;
    WinQueryWindowProcess(g_main, &sw.idProcess, nullptr);
    sw.uchVisibility = SWL_VISIBLE;
    sw.fbJump = SWL_JUMPABLE;
    WinQueryWindowText(g_main, MAXNAMEL, sw.szSwtitle);
    WinAddSwitchEntry(&sw);
    HWND menu = WinLoadMenu(g_main, 0, MENU_MAIN);
    const char bold[] = "9.WarpSans Bold";
    WinSetPresParam(menu, PP_FONTNAMESIZE, sizeof bold, bold);
    WinSetPresParam(WinWindowFromID(g_main, FID_TITLEBAR), PP_FONTNAMESIZE, sizeof bold, bold);
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(CMD_KEYS_HELP, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    WinSendMsg(g_main, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
    WinSendMsg(g_main, WM_SETICON, MPFROMULONG(WinLoadPointer(HWND_DESKTOP, 0, PTR_ICON)), nullptr);
    WinSetAccelTable(g_hab, WinLoadAccelTable(g_hab, 0, ACCEL_MAIN), g_main);
    SWP pos;
    if (WinQueryTaskSizePos(g_hab, 0, &pos) == NO_ERROR)
        WinSetWindowPos(g_main, 0, pos.x, pos.y, 0, 0, SWP_MOVE);
    WinSetWindowPos(g_main, 0, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);

    g_controls = WinLoadDlg(HWND_DESKTOP, g_main, ControlsProc, 0, DLG_ALLCONTROLS, nullptr);
    if (!g_controls)
        return false;
    SWP mainPos, ctlPos;
    WinQueryWindowPos(g_main, &mainPos);
    WinQueryWindowPos(g_controls, &ctlPos);
    WinSetWindowPos(g_controls, 0, mainPos.x + mainPos.cx + 8, mainPos.y + mainPos.cy - ctlPos.cy, 0, 0, SWP_MOVE);
    WinShowWindow(g_controls, TRUE);
    return demobook::Build(g_main);
}

void SelfTest()
{
    PmTestSetMessageBoxHook(AnswerWhenUpdated, nullptr);
    Check(PmTestChooseMenuItem(g_main, CMD_START), "File > Start chosen");
    Check(g_updates.load() >= 25, "worker made its updates");
    char text[64];
    WinQueryDlgItemText(g_main, ID_COUNTER, sizeof text, text);
    Check(std::atoi(text) == g_updates.load(), "counter shows the last update");
    LONG items = LONGFROMMR(WinSendDlgItemMsg(g_controls, ID_LIST, LM_QUERYITEMCOUNT, nullptr, nullptr));
    Check(items == g_updates.load(), "one list item per update");
    WinQueryDlgItemText(g_main, ID_STATUS, sizeof text, text);
    Check(std::strncmp(text, "Worker stopped", 14) == 0, "status tells the worker stopped");
    Shot(g_main, "pmdemo-after.png");
    g_failures += demobook::SelfTest(g_updates.load(), g_shotDir.c_str());
    g_failures += demohelp::SelfTest(g_main, g_controls, g_shotDir.c_str());
    PmTestSetMessageBoxHook(nullptr, nullptr);
    // Alt+X is the accelerator of Exit.
    PmTestCharKey(g_main, 'x', KC_ALT);
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--selftest")) {
            g_selftest = true;
            if (i + 1 < argc && argv[i + 1][0] != '-')
                g_shotDir = argv[++i];
        } else if (!std::strcmp(argv[i], "--hold") && i + 1 < argc) {
            g_holdMs = std::atol(argv[++i]);
        }
    }
    RegisterResources();
    CApplication app("PM demo");
    g_hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(g_hab, 0);
    if (!hmq) {
        std::fprintf(stderr, "pmdemo: no message queue\n");
        return 2;
    }
    if (!BuildWindows()) {
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Could not create main window !", "PM demo", 0, MB_OK | MB_ERROR);
        WinDestroyMsgQueue(hmq);
        WinTerminate(g_hab);
        return 2;
    }
    demohelp::Init(g_hab, g_main);
    if (g_selftest)
        SelfTest();
    QMSG qmsg;
    while (WinGetMsg(g_hab, &qmsg, 0, 0, 0))
        WinDispatchMsg(g_hab, &qmsg);
    demobook::Destroy();
    WinDestroyWindow(g_controls);
    WinDestroyWindow(g_main);
    WinDestroyMsgQueue(hmq);
    WinTerminate(g_hab);
    if (g_selftest)
        std::printf("pmdemo: self-test %s (%d updates)\n", g_failures ? "FAILED" : "passed", g_updates.load());
    return g_failures ? 1 : 0;
}
