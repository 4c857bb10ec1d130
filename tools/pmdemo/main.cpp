// pmdemo: shows the window system and its class library at work. An application object starts
// a main frame with menu, accelerator and icon, a modeless dialog with every control kind and a
// notebook window, and a worker thread that updates them through sent messages while a message
// box is open on the GUI thread.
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
#include "winlib/controls.h"
#include "winlib/dialog.h"

namespace {

using namespace demo;

HWND g_main = 0;
HWND g_controls = 0;
std::atomic<bool> g_run{false};
std::atomic<int> g_updates{0};
bool g_selftest = false;
bool g_selfTestRan = false;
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
// dialogs only through the window system, which runs each change on the GUI thread.
void Worker()
{
    CMsgQueue queue;
    static const USHORT radios[] = {ID_RADIO_A1, ID_RADIO_A2, ID_RADIO_A3};
    CListBox list(WinWindowFromID(g_controls, ID_LIST));
    demobook::WorkerStarted();
    char text[64];
    int n = 0;
    while (g_run) {
        ++n;
        std::snprintf(text, sizeof text, "%d", n);
        WinSetDlgItemText(g_main, ID_COUNTER, text);
        std::snprintf(text, sizeof text, "%d/%d", n, n * 2);
        WinSetDlgItemText(g_controls, ID_ENTRY_RO, text);
        std::snprintf(text, sizeof text, "Update %d", n);
        list.Select(list.Insert(text, LIT_END));
        CCheckBox(WinWindowFromID(g_controls, radios[n % 3])).SetCheck(1);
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
    WinMessageBox(HWND_DESKTOP, g_main, "The worker thread is updating the dialogs.\nPress OK to stop it.", "PM demo",
                  0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
    g_run = false;
    // The worker may be waiting in a send: keep serving until it has finished.
    std::atomic<bool> finished{false};
    std::thread joiner([&] {
        worker.join();
        finished = true;
    });
    HAB hab = GetApp()->GetHab();
    QMSG qmsg;
    while (!finished) {
        if (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) {
            if (qmsg.msg == WM_QUIT) {
                WinPostMsg(qmsg.hwnd, WM_QUIT, nullptr, nullptr);
                break;
            }
            WinDispatchMsg(hab, &qmsg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    joiner.join();
    char text[64];
    std::snprintf(text, sizeof text, "Worker stopped after %d updates.", g_updates.load());
    WinSetDlgItemText(g_main, ID_STATUS, text);
}

// The modeless dialog with every control kind.
class ControlsDialog : public CDialog {
public:
    ControlsDialog()
        : CDialog(DLG_ALLCONTROLS, nullptr, 0), Actions(this, ID_COMBO_LIST), Projects(this, ID_COMBO_ENTRY),
          Entry(this, ID_ENTRY), Mle(this, ID_MLE), GroupB(this, ID_RADIO_B1)
    {}
    ~ControlsDialog() override
    {
        if (g_controls == Window)
            g_controls = 0;
    }

    HWND OnInitDialog(HWND) override
    {
        static const char* const actions[] = {"Create file structure", "Burn folder to DVD", "Create and burn DVD",
                                              "Blank DVD-RW media", "Format DVD+RW media"};
        for (const char* a : actions)
            Actions.Insert(a, LIT_END);
        Actions.Select(0);
        for (const char* p : {"Holiday", "Wedding", "Archive"})
            Projects.Insert(p, LIT_SORTASCENDING);
        Entry.SetTextLimit(nullptr, 32);
        Mle.SetTextLimit("Multi-line entry field,\nlimited to 255 characters.", 256);
        GroupB.SetCheck(1);
        return DEFAULT_FOCUS;
    }
    // A modeless dialog stays; its buttons only report.
    MRESULT OnCommand(Message& m) override
    {
        WinSetDlgItemText(g_main, ID_STATUS, SHORT1FROMMP(m.mp1) == DID_OK ? "OK pressed." : "Cancel pressed.");
        return nullptr;
    }

    CComboBox Actions;
    CComboBox Projects;
    CEntryField Entry;
    CEntryField Mle;
    CCheckBox GroupB;
};

void SelfTest();

// Posted to the main window once the message loop runs.
constexpr ULONG WM_RUNSELFTEST = WM_USER + 1;

// The main frame: menu, accelerator, icon, switch list entry.
class MainDialog : public CDialog {
public:
    MainDialog() : CDialog(DLG_MAIN, nullptr, 0) {}
    ~MainDialog() override
    {
        if (g_main == Window)
            g_main = 0;
    }

    const MessageMapEntry* GetMessageMap() const override { return MessageMap; }
    virtual MRESULT OnRunSelfTest(Message&)
    {
        SelfTest();
        return nullptr;
    }
    MRESULT OnInitMenu(Message& m) override
    {
        if (SHORT1FROMMP(m.mp1) == CMD_FILE)
            CMenu(WinWindowFromID(Window, FID_MENU)).SetItemEnabled(CMD_START, !g_run);
        return nullptr;
    }
    MRESULT OnCommand(Message& m) override;
    MRESULT OnClose(Message&) override
    {
        WinPostMsg(Window, WM_QUIT, nullptr, nullptr);
        return nullptr;
    }
    // The windows it owns go first.
    MRESULT OnDestroy(Message&) override
    {
        demobook::Destroy();
        if (g_controls)
            WinDestroyWindow(g_controls);
        return nullptr;
    }

    static const MessageMapEntry MessageMap[];
};

const MessageMapEntry MainDialog::MessageMap[] = {
    MapEntry<MainDialog, &MainDialog::OnRunSelfTest>(WM_RUNSELFTEST),
    MapEnd(CDialog::MessageMap),
};

MRESULT MainDialog::OnCommand(Message& m)
{
    switch (SHORT1FROMMP(m.mp1)) {
    case CMD_START: StartWorker(); break;
    case ID_OPEN_DIALOG: WinShowWindow(g_controls, TRUE); break;
    case CMD_EXIT: PostClose(); break;
    case CMD_OPEN_FILE: demohelp::ChooseFile(Window, demohelp::StartDir()); break;
    case CMD_GENERAL_HELP: GetApp()->HelpCommand(-5); break;
    case CMD_ABOUT:
        WinMessageBox(HWND_DESKTOP, Window, "PM demo of BurnDeck's window system.", "About", 0, MB_OK);
        break;
    default: break;
    }
    return nullptr;
}

class DemoApplication : public CApplication {
public:
    DemoApplication() : CApplication("PM demo") { HelpMissingId = STR_HELP_MISSING; }

    HWND CreateMainWindow() override;

private:
    void DecorateMainWindow(HWND main);
    bool CreateControlsDialog(HWND main);
};

void DemoApplication::DecorateMainWindow(HWND main)
{
    SWCNTRL sw{};
    sw.hwnd = main;
    WinQueryWindowProcess(main, &sw.idProcess, nullptr);
    sw.uchVisibility = SWL_VISIBLE;
    sw.fbJump = SWL_JUMPABLE;
    WinQueryWindowText(main, MAXNAMEL, sw.szSwtitle);
    WinAddSwitchEntry(&sw);
    HWND menu = WinLoadMenu(main, ResourceModule, MENU_MAIN);
    const char bold[] = "9.WarpSans Bold";
    WinSetPresParam(menu, PP_FONTNAMESIZE, sizeof bold, bold);
    WinSetPresParam(WinWindowFromID(main, FID_TITLEBAR), PP_FONTNAMESIZE, sizeof bold, bold);
    CMenu(menu).SetItemEnabled(CMD_KEYS_HELP, FALSE);
    WinSendMsg(main, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
    WinSendMsg(main, WM_SETICON, MPFROMULONG(LoadPointer(PTR_ICON)), nullptr);
    WinSetAccelTable(Hab, WinLoadAccelTable(Hab, ResourceModule, ACCEL_MAIN), main);
    SWP pos;
    if (WinQueryTaskSizePos(Hab, 0, &pos) == NO_ERROR)
        WinSetWindowPos(main, 0, pos.x, pos.y, 0, 0, SWP_MOVE);
    WinSetWindowPos(main, 0, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
}

bool DemoApplication::CreateControlsDialog(HWND main)
{
    g_controls = CreateModeless(HWND_DESKTOP, main, new ControlsDialog);
    if (!g_controls)
        return false;
    SWP mainPos, ctlPos;
    WinQueryWindowPos(main, &mainPos);
    WinQueryWindowPos(g_controls, &ctlPos);
    WinSetWindowPos(g_controls, 0, mainPos.x + mainPos.cx + 8, mainPos.y + mainPos.cy - ctlPos.cy, 0, 0, SWP_MOVE);
    WinShowWindow(g_controls, TRUE);
    return true;
}

// The main window, the controls dialog and the notebook window, then help; the self-test, when
// asked for, starts once the message loop runs.
HWND DemoApplication::CreateMainWindow()
{
    auto* main = new MainDialog;
    g_main = CreateModeless(HWND_DESKTOP, HWND_DESKTOP, main);
    if (!g_main)
        return 0;
    DecorateMainWindow(g_main);
    if (!CreateControlsDialog(g_main) || !demobook::Build(g_main)) {
        WinDestroyWindow(g_main);
        return 0;
    }
    MainWindowObject = main;
    InitHelp(HELP_LIBRARY, HELP_MAIN);
    if (g_selftest)
        WinPostMsg(g_main, WM_RUNSELFTEST, nullptr, nullptr);
    return g_main;
}

void SelfTest()
{
    g_selfTestRan = true;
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
    DemoApplication app;
    if (!app.Run(SWP_SHOW | SWP_ACTIVATE))
        return 2;
    if (g_selftest) {
        Check(g_selfTestRan, "self-test ran in the message loop");
        std::printf("pmdemo: self-test %s (%d updates)\n", g_failures ? "FAILED" : "passed", g_updates.load());
    }
    return g_failures ? 1 : 0;
}
