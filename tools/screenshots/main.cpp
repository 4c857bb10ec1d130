// Renders the real main window's three pages and the Configure dialog to PNG files, after a
// "Create file structure" run of the given title sets with the tools the settings file names.
// scripts/screenshots.sh runs it under Xvfb.
//
//   burndeck_screenshots PROGRAM_DIR OUT_DIR TITLE_SET...
#include <cstdio>
#include <cstring>
#include <string>

#include "burndeck/burndeck_resources.h"
#include "ui/run_window.h"
#include "pm/pm.h"
#include "pm/pmtest.h"
#include "ui/burndeck_app.h"
#include "ui/configure_dialog.h"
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

// Yes to the start question, OK to anything else; every text goes to stderr.
ULONG AnswerBox(const PmMessageBoxInfo& info, void*)
{
    std::fprintf(stderr, "message box: %s\n", info.text ? info.text : "");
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
    PmTestPump(50);
    WinSendDlgItemMsg(main->Tasks()->Window, bdres::ID_ACTION, LM_SELECTITEM, MPFROMLONG(0), MPFROMLONG(TRUE));
    if (!PmTestChooseMenuItem(FrameOf(main), bdres::CMD_START))
        return false;
    if (!PumpUntil([&] { return main->RunsCompleted() > 0 && !main->WorkerActive(); }, kRunTimeoutMs))
        return false;
    // Pictures of a failed run would show the failure: the log tells why it failed.
    char status[64] = {};
    WinQueryDlgItemText(main->Progress()->Window, bdres::ID_CREATE_TEXT, sizeof status, status);
    if (std::strcmp(status, "Done.") != 0) {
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PROGRAM_DIR OUT_DIR TITLE_SET...\n", argv[0]);
        return 2;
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
    app.Stop();
    PmTestSetMessageBoxHook(nullptr, nullptr);
    return ok ? 0 : 1;
}
