// The file chooser of the demo and the self-test of help.
#include "helpdemo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "demo/demo_resources.h"
#include "pm/pmtest.h"
#include "pm/pmtestsys.h"
#include "winlib/application.h"

namespace demohelp {
namespace {

// Set while SelfTest runs its chooser part and empty otherwise; ChooseFile treats an empty start
// directory like none.
std::string g_startDir;  // the self-test's directory for the chooser

// Returns 1 for a failure and 0 otherwise, so that callers can add up the results.
int Check(bool ok, const char* what)
{
    if (!ok)
        std::fprintf(stderr, "pmdemo: FAILED: %s\n", what);
    return ok ? 0 : 1;
}

std::string ShotPath(const char* dir, const char* name) { return std::string(dir) + "/" + name; }

struct ChooserRun {
    std::string answer;
    std::string shot;
    bool shown = false;
};

// Stands in for the user while the dialog is open, which is why the screenshot is taken before
// answering. The returned text belongs to the ChooserRun, which must outlive the call.
const char* AnswerChooser(const PmFileDlgInfo& info, void* user)
{
    auto* run = static_cast<ChooserRun*>(user);
    run->shown = true;
    if (!run->shot.empty())
        PmTestRenderPng(info.hwnd, run->shot.c_str());
    return run->answer.c_str();
}

}  // namespace

void ChooseFile(HWND mainWindow, const char* startDir)
{
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = FDS_CENTER | FDS_CUSTOM | FDS_OPEN_DIALOG;
    fd.usDlgId = demo::DLG_FILEPICKER;
    const char* home = std::getenv("HOME");
    // A given start directory wins, then HOME, then the current directory.
    std::string dir = startDir && *startDir ? startDir : (home ? home : ".");
    std::snprintf(fd.szFullFile, sizeof fd.szFullFile, "%s/*", dir.c_str());
    // The 16 extra characters leave room for "Chosen: " before a path of full length.
    char status[CCHMAXPATH + 16];
    // The dialog can also run properly and be cancelled, so lReturn has to confirm OK.
    if (WinFileDlg(HWND_DESKTOP, mainWindow, &fd) && fd.lReturn == static_cast<LONG>(DID_OK))
        std::snprintf(status, sizeof status, "Chosen: %s", fd.szFullFile);
    else
        std::snprintf(status, sizeof status, "No file chosen.");
    WinSetDlgItemText(mainWindow, demo::ID_STATUS, status);
}

// The pointer is valid until g_startDir next changes.
const char* StartDir() { return g_startDir.c_str(); }

int SelfTest(HWND mainWindow, HWND controls, const char* dir)
{
    CApplication* app = GetApp();
    HWND help = app ? app->HelpInstance : 0;
    int failures = Check(help != 0, "help instance created");
    ULONG panel = 0;
    char title[64], text[512];
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(mainWindow, demo::ID_OPEN_DIALOG));
    PmTestKey(mainWindow, VK_F1);
    failures += Check(PmTestHelpShown(help, &panel, sizeof title, title, sizeof text, text) && panel == demo::HLP_MAIN,
                      "F1 in the main window shows its panel");
    if (dir && *dir)
        failures += Check(PmTestRenderHelpPng(help, ShotPath(dir, "pmdemo-help.png").c_str()), "help screenshot");
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(controls, demo::ID_ENTRY));
    PmTestKey(controls, VK_F1);
    failures +=
        Check(PmTestHelpShown(help, &panel, sizeof title, title, sizeof text, text) && panel == demo::HLP_ALLCONTROLS,
              "F1 in the controls dialog shows its panel");

    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char pattern[] = "/tmp/pmdemoXXXXXX";
    if (!mkdtemp(pattern))
        return failures + Check(false, "temporary directory");
    g_startDir = pattern;
    std::ofstream(g_startDir + "/title01.mpg") << "demo";
    ChooserRun run{"title01.mpg", dir && *dir ? ShotPath(dir, "pmdemo-filedlg.png") : std::string(), false};
    PmTestSetFileDlgHook(AnswerChooser, &run);
    failures += Check(PmTestChooseMenuItem(mainWindow, demo::CMD_OPEN_FILE), "File > Open file chosen");
    // Removed before run goes out of scope, since the hook holds its address.
    PmTestSetFileDlgHook(nullptr, nullptr);
    WinQueryDlgItemText(mainWindow, demo::ID_STATUS, sizeof text, text);
    failures += Check(run.shown, "file dialog shown");
    // The hook answers with a bare name, so a full path here shows that the start directory was
    // used.
    failures += Check(std::string(text) == "Chosen: " + g_startDir + "/title01.mpg", "status shows the chosen file");
    // The file goes first, as rmdir removes just empty directories.
    std::remove((g_startDir + "/title01.mpg").c_str());
    rmdir(g_startDir.c_str());
    g_startDir.clear();
    return failures;
}

}  // namespace demohelp
