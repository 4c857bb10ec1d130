// Renders the real main window's three pages and the Configure dialog to PNG files, after a
// "Create file structure" run of the given title sets with the tools the settings file names.
// With --first-start it goes through a first start instead, in a program folder without
// settings: Configure opens by itself, Propose scans for devices, the dialog is rendered as it
// then stands (configure-first-start.png), OK closes it and a "Create file structure" of the
// title sets runs with the default tools. scripts/screenshots.sh runs it under Xvfb.
//
//   burndeck_screenshots [--first-start] PROGRAM_DIR OUT_DIR TITLE_SET...
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "burndeck/burndeck_resources.h"
#include "platform/i18n/i18n.h"
#include "ui/deck_window.h"
#include "pm/pm.h"
#include "pm/pmtest.h"
#include "ui/burndeck_app.h"
#include "ui/configure_dialog.h"
#include "ui/log_page.h"
#include "ui/main_window.h"
#include "ui/progress_page.h"
#include "ui/tasks_page.h"

namespace {

constexpr ULONG kRunTimeoutMs = 180000;

// The start-up steps of Run, without its message loop: the tool drives the windows itself.
class ShotApp : public BurnDeckApp {
public:
    using BurnDeckApp::BurnDeckApp;
    bool Start() { return StartUp(SWP_SHOW | SWP_ACTIVATE) != FALSE; }
    void Stop() { ShutDown(); }
    HAB Anchor() const { return Hab; }
};

// Where the box a failed run ends with is rendered, while it is wanted.
std::string gFailedBoxShot;

// Yes to the start question, OK to anything else; every text goes to stderr.
ULONG AnswerBox(const PmMessageBoxInfo& info, void*)
{
    std::fprintf(stderr, "message box: %s\n", info.text ? info.text : "");
    const char* failed = _("The run failed:\n");  // the box's first line, in the window's language
    if (!gFailedBoxShot.empty() && info.text && std::strncmp(info.text, failed, std::strlen(failed)) == 0) {
        PmTestPump(300);
        if (!PmTestRenderBoxPng(gFailedBoxShot.c_str()))
            std::fprintf(stderr, "could not render %s\n", gFailedBoxShot.c_str());
        gFailedBoxShot.clear();
    }
    ULONG buttons = info.style & 0xFu;
    return (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? MBID_YES : MBID_OK;
}

template <class Pred>
bool PumpUntil(Pred pred, ULONG timeoutMs)
{
    return PmTestPumpUntil([](void* p) { return (*static_cast<Pred*>(p))(); }, &pred, timeoutMs);
}

HWND FrameOf(MainWindow* main) { return main->Frame ? main->Frame : main->Window; }

bool RunCreateFileStructure(MainWindow* main)
{
    main->TurnToPage(kTasksPage);
    // The title sets join the list once their probes are in.
    if (!PumpUntil([&] { return !main->Tasks()->ProbesPending(); }, kRunTimeoutMs))
        return false;
    WinSendDlgItemMsg(main->Tasks()->Window, bdres::ID_ACTION, LM_SELECTITEM, MPFROMLONG(0), MPFROMLONG(TRUE));
    if (!PmTestChooseMenuItem(FrameOf(main), bdres::CMD_START)) {
        std::fprintf(stderr, "File - Start could not be chosen\n");
        return false;
    }
    if (!PumpUntil([&] { return main->RunsCompleted() > 0 && !main->WorkerActive(); }, kRunTimeoutMs)) {
        std::fprintf(stderr, "the run did not end\n");
        return false;
    }
    // Pictures of a failed run would show the failure: the log tells why it failed.
    char status[64] = {};
    WinQueryDlgItemText(main->Progress()->Window, bdres::ID_CREATE_TEXT, sizeof status, status);
    // The row's text in the language the window speaks.
    if (std::strcmp(status, _("Done.")) != 0) {
        std::fprintf(stderr, "the run ended \"%s\"\n", status);
        return false;
    }
    return true;
}

bool RenderPage(MainWindow* main, int page, const std::string& path)
{
    main->TurnToPage(page);
    PmTestPump(300);
    return PmTestRenderPng(FrameOf(main), path.c_str()) != FALSE;
}

// The real Configure dialog on its template, made modeless so that it can be rendered while
// it is up; destroying it afterwards leaves the settings as they were, as Cancel does.
bool RenderConfigure(ShotApp& app, MainWindow* main, const std::string& path)
{
    auto* dialog = new ConfigureDialog(bdres::DLG_CONFIGURE, &main->Record(), main->Engine().ProgramDir());
    HWND dlg = app.CreateModeless(HWND_DESKTOP, main->Window, dialog);
    if (!dlg)
        return false;
    WinShowWindow(dlg, TRUE);
    PmTestPump(300);
    bool rendered = PmTestRenderPng(dlg, path.c_str()) != FALSE;
    WinDestroyWindow(dlg);
    return rendered;
}

// The Configure dialog of the first start runs modally; the thread that drives it asks the GUI
// thread to render it through this message, handled in front of the dialog's own procedure.
constexpr ULONG kRenderMessage = WM_USER + 0x321;
PFNWP gConfigureProc = nullptr;
std::string gConfigureShot;
std::atomic<bool> gConfigureRendered{false};

MRESULT RenderingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == kRenderMessage) {
        PmTestPump(300);
        gConfigureRendered = PmTestRenderPng(hwnd, gConfigureShot.c_str()) != FALSE;
        return nullptr;
    }
    return gConfigureProc(hwnd, msg, mp1, mp2);
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

std::string DialogText(HWND dlg, ULONG id)
{
    char text[256] = {};
    WinQueryDlgItemText(dlg, id, sizeof text, text);
    return text;
}

// From a thread of its own: Propose on the Configure dialog the first start opened, the
// picture, then OK. False when a step did not come.
bool DriveFirstConfigure()
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HWND dlg = 0;
    bool ok = WaitFor(
        [&] {
            char title[64] = {};
            HWND active = WinQueryActiveWindow(HWND_DESKTOP);
            if (active)
                WinQueryWindowText(active, sizeof title, title);
            dlg = std::strcmp(title, "Configure program") == 0 ? active : 0;
            return dlg != 0;
        },
        30000);
    if (!ok) {
        std::fprintf(stderr, "the first start opened no Configure dialog\n");
    } else {
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(bdres::ID_PROPOSE), nullptr);
        // Either the note (no device) or the device selection dialog comes.
        WaitFor(
            [&] {
                return !DialogText(dlg, bdres::ID_DEVICE_NOTE).empty() || WinQueryActiveWindow(HWND_DESKTOP) != dlg;
            },
            30000);
        std::fprintf(stderr, "Propose: \"%s\"\n", DialogText(dlg, bdres::ID_DEVICE_NOTE).c_str());
        gConfigureProc = WinSubclassWindow(dlg, RenderingProc);
        WinSendMsg(dlg, kRenderMessage, nullptr, nullptr);
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
        ok = gConfigureRendered && WaitFor([&] { return !WinIsWindowVisible(dlg); }, 30000);
        std::fprintf(stderr, ok ? "Configure closed with OK\n" : "Configure did not close with OK\n");
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return ok;
}

int FirstStart(int argc, char** argv)
{
    const std::string out = argv[2];
    gConfigureShot = out + "/configure-first-start.png";
    ShotApp app(argv[1]);
    if (!app.Start() || !app.Main()) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    MainWindow* main = app.Main();
    std::atomic<bool> driven{false};
    bool configured = false;
    std::thread driver([&] {
        configured = DriveFirstConfigure();
        driven = true;
    });
    PumpUntil([&] { return driven.load(); }, 120000);
    driver.join();
    bool ok = configured;
    for (int i = 3; ok && i < argc; ++i)
        ok = main->Tasks()->AddTitleSet(argv[i]);
    if (ok && !RunCreateFileStructure(main)) {
        std::fprintf(stderr, "no finished \"Create file structure\" run\n");
        ok = false;
    }
    if (ok)
        std::fprintf(stderr, "Create file structure: done, without a device address (\"%s\")\n",
                     main->Record().DevAddr);
    app.Stop();
    return ok ? 0 : 1;
}

// A run whose authoring tool is missing: the box that names its first error (failed-run.png),
// whose first button leads to the Log page, shown with "Errors only" (log-errors.png).
bool RenderFailedRun(MainWindow* main, const std::string& out)
{
    char author[sizeof main->Record().Author];
    std::snprintf(author, sizeof author, "%s", main->Record().Author);
    std::snprintf(main->Record().Author, sizeof main->Record().Author, "%s", "/usr/local/bin/dvdauthor-missing");
    gFailedBoxShot = out + "/failed-run.png";
    main->TurnToPage(kTasksPage);
    PmTestPump(50);
    bool ran = PmTestChooseMenuItem(FrameOf(main), bdres::CMD_START) &&
        PumpUntil([&] { return main->RunsCompleted() > 1 && !main->WorkerActive() && gFailedBoxShot.empty(); },
                  kRunTimeoutMs);
    std::snprintf(main->Record().Author, sizeof main->Record().Author, "%s", author);
    if (!ran) {
        std::fprintf(stderr, "no failed run's box\n");
        return false;
    }
    PmTestPump(300);
    HWND errorsOnly = WinWindowFromID(main->Log()->Window, bdres::ID_LOG_ERRORS_ONLY);
    if (!PmTestClick(errorsOnly) || !RenderPage(main, kLogPage, out + "/log-errors.png")) {
        std::fprintf(stderr, "could not render log-errors.png\n");
        return false;
    }
    PmTestClick(errorsOnly);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool firstStart = argc > 1 && std::strcmp(argv[1], "--first-start") == 0;
    if (firstStart) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s [--first-start] PROGRAM_DIR OUT_DIR TITLE_SET...\n", argv[0]);
        return 2;
    }
    if (firstStart) {
        PmTestSetMessageBoxHook(AnswerBox, nullptr);
        int status = FirstStart(argc, argv);
        PmTestSetMessageBoxHook(nullptr, nullptr);
        return status;
    }
    const std::string out = argv[2];
    PmTestSetMessageBoxHook(AnswerBox, nullptr);
    ShotApp app(argv[1]);
    if (!app.Start() || !app.Main()) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    MainWindow* main = app.Main();
    bool ok = true;
    for (int i = 3; i < argc; ++i)
        if (!main->Tasks()->AddTitleSet(argv[i])) {
            std::fprintf(stderr, "title set refused: %s\n", argv[i]);
            ok = false;
        }
    if (ok && !RunCreateFileStructure(main)) {
        std::fprintf(stderr, "no finished \"Create file structure\" run\n");
        ok = false;
    }
    struct Shot {
        int page;
        const char* name;
    } const shots[] = {{kTasksPage, "tasks.png"}, {kProgressPage, "progress.png"}, {kLogPage, "log.png"}};
    for (const Shot& s : shots)
        if (ok && !RenderPage(main, s.page, out + "/" + s.name)) {
            std::fprintf(stderr, "could not render %s\n", s.name);
            ok = false;
        }
    if (ok) {
        main->TurnToPage(kTasksPage);
        if (!RenderConfigure(app, main, out + "/configure.png")) {
            std::fprintf(stderr, "could not render configure.png\n");
            ok = false;
        }
    }
    if (ok && !RenderFailedRun(main, out))
        ok = false;
    app.Stop();
    PmTestSetMessageBoxHook(nullptr, nullptr);
    return ok ? 0 : 1;
}
