#include "ui/burndeck_app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "burndeck/burndeck_resources.h"
#include "jobs/project_file.h"
#include "platform/i18n/i18n.h"
#include "pm/pmhelp.h"
#include "pm/pmres.h"
#include "ui/main_window.h"

void QuerySystemVersion(ULONG* major, ULONG* minor)
{
    // The window system reports itself as version 20.45.
    *major = 20;
    *minor = 45;
}

bool KeepsTemplateFont(ULONG major, ULONG minor) { return major * 65536 + minor > 20 * 65536 + 30; }

BurnDeckApp::BurnDeckApp(const char* programDir, const char* settingsProblem) : CApplication("BURNDECK")
{
    std::snprintf(ProgramDirectory, sizeof ProgramDirectory, "%s", programDir ? programDir : "");
    std::snprintf(SettingsProblem, sizeof SettingsProblem, "%s", settingsProblem ? settingsProblem : "");
    HelpTitleId = bdres::STR_HELP_TITLE;
    HelpMissingId = bdres::STR_HELP_MISSING;
}

BurnDeckApp::~BurnDeckApp() = default;

MainWindow* BurnDeckApp::Main() const { return static_cast<MainWindow*>(MainWindowObject); }

// Counting the installed fonts needs the window system running, so the choice is made once the
// application's queue exists rather than in the constructor.
void BurnDeckApp::ChooseFonts()
{
    ULONG major = 0;
    ULONG minor = 0;
    QuerySystemVersion(&major, &minor);
    LONG count = 0;
    if (HPS hps = WinGetPS(HWND_DESKTOP)) {
        LONG wanted = 0;
        count = GpiQueryFonts(hps, QF_PUBLIC, "WarpSans", &wanted, 0, nullptr);
        WinReleasePS(hps);
    }
    if (count > 0)
        SetDialogFonts(KeepsTemplateFont(major, minor), "9.WarpSans", "9.WarpSans Bold");
    else
        SetDialogFonts(KeepsTemplateFont(major, minor), "8.Helv", "8.Helv");
}

BOOL BurnDeckApp::InitApplication()
{
    // The resources keep their English texts; the window system shows them in the user's
    // language as it loads them.
    i18n::Init();
    PmSetTextTranslator(&i18n::Translate);
    PmSetHelpTranslator(&i18n::TranslateHelp);
    PmSetToolkitLanguage(i18n::CatalogLanguage().c_str());
    bdres::RegisterResources();
    ChooseFonts();
    return TRUE;
}

BOOL BurnDeckApp::InitInstance()
{
    InitHelp(bdres::HELP_LIBRARY, bdres::HELP_TABLE);
    if (ProgramDirectory[0] == '\0')
        ErrorBox("BurnDeck", 0,
                 // TRANSLATORS: %s is why the folder cannot be written, in English.
                 _("No folder for the settings can be written (%s).\n"
                   "BurnDeck runs with the default settings and saves nothing."),
                 SettingsProblem[0] ? SettingsProblem : _("unknown cause"));
    return TRUE;
}

HWND BurnDeckApp::CreateModeless(HWND parent, HWND owner, CDialog* dialog)
{
    HWND hwnd = CApplication::CreateModeless(parent, owner, dialog);
    if (hwnd)
        ApplyDialogFonts(hwnd);
    return hwnd;
}

MainWindow* BurnDeckApp::MakeMainWindow() { return new MainWindow(ProgramDirectory); }

void BurnDeckApp::UsePerUserPlaces(const char* defaultWorkPath) { PerUserWorkPath = defaultWorkPath; }

void BurnDeckApp::AddStartFile(const char* path)
{
    std::string file = path;
    if (!file.empty() && file[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here) != nullptr)
            file = std::string(here) + "/" + file;
    }
    StartFiles.push_back(file);
}

HWND BurnDeckApp::CreateMainWindow()
{
    MainWindow* main = MakeMainWindow();
    // Before the pages exist: the settings are loaded, and the log opened, as the places say.
    if (!PerUserWorkPath.empty())
        main->Engine().UsePerUserPlaces(PerUserWorkPath.c_str());
    HWND hwnd = CreateModeless(HWND_DESKTOP, HWND_DESKTOP, main);
    if (!hwnd)
        return 0;
    // A project file named alone opens as the project, title files named make a new one, and
    // without either the last project reopens.
    if (StartFiles.size() == 1 && IsProjectFileName(StartFiles.front()))
        main->OpenStartProject(StartFiles.front());
    else if (!StartFiles.empty())
        main->AddTitleFiles(StartFiles);
    else
        main->OpenStartProject("");
    HWND frame = main->Frame ? main->Frame : hwnd;

    SWCNTRL entry{};
    entry.hwnd = frame;
    WinQueryWindowProcess(frame, &entry.idProcess, nullptr);
    entry.uchVisibility = SWL_VISIBLE;
    entry.fbJump = SWL_JUMPABLE;
    char title[64] = {};
    WinQueryWindowText(frame, sizeof title, title);
    std::snprintf(entry.szSwtitle, sizeof entry.szSwtitle, "%.63s", title);
    WinAddSwitchEntry(&entry);

    if (HWND menu = WinLoadMenu(frame, ResourceModule, bdres::MENU_MAIN)) {
        const char* bold = DialogFonts().BoldFont;
        WinSetPresParam(menu, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(bold) + 1), bold);
        WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(bdres::CMD_KEYS_HELP, TRUE),
                   MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
        WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
    }
    if (HPOINTER icon = LoadPointer(bdres::PTR_ICON))
        WinSendMsg(frame, WM_SETICON, MPFROMLONG(static_cast<LONG>(icon)), nullptr);
    if (HACCEL accel = WinLoadAccelTable(Hab, ResourceModule, bdres::ACCEL_MAIN))
        WinSetAccelTable(Hab, accel, frame);
    SWP place{};
    if (WinQueryTaskSizePos(Hab, 0, &place) == 0)
        WinSetWindowPos(frame, 0, place.x, place.y, 0, 0, SWP_MOVE);

    MainWindowObject = main;
    return hwnd;
}

void BurnDeckApp::ShutDown()
{
    // The message loop ended while a run goes on (the desktop session ends): as when the user
    // quits during a run, the settings are saved, the tools of the running step are ended and
    // the program ends here, before its windows are destroyed under the worker that still
    // reports into them.
    if (MainWindow* main = Main(); main && main->WorkerActive()) {
        main->SaveSettings();
        main->Engine().EndRunningTools();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    CApplication::ShutDown();
}
