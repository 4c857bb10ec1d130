// The program's application object: its name, the dialog fonts, the help library and the main
// window with its menu, icon, accelerator and place.
#pragma once

#include "winlib/application.h"

#include <string>
#include <vector>

class MainWindow;

// Version of the window system as major and minor number.
void QuerySystemVersion(ULONG* major, ULONG* minor);
// Newer systems than 20.30 keep the template font in dialog bodies.
bool KeepsTemplateFont(ULONG major, ULONG minor);

class BurnDeckApp : public CApplication {
public:
    // An empty `programDir` means no folder for the settings could be written; `settingsProblem`
    // says why, in the message shown at start.
    explicit BurnDeckApp(const char* programDir, const char* settingsProblem = nullptr);
    ~BurnDeckApp() override;

    HWND CreateModeless(HWND parent, HWND owner, CDialog* dialog) override;
    BOOL InitApplication() override;
    BOOL InitInstance() override;
    HWND CreateMainWindow() override;
    void ShutDown() override;

    // The main window object CreateMainWindow builds on.
    virtual MainWindow* MakeMainWindow();

    const char* ProgramDir() const { return ProgramDirectory; }
    // The settings live in the per-user data folder: the log goes there too and the work path
    // defaults to `defaultWorkPath`. Before Run.
    void UsePerUserPlaces(const char* defaultWorkPath);
    // A file to add to the title set list once the main window is there, checked as Add checks
    // a chosen file. Before Run; relative names are taken from the current folder.
    void AddStartFile(const char* path);
    MainWindow* Main() const;

private:
    void ChooseFonts();

    char ProgramDirectory[256];
    std::string PerUserWorkPath;  // empty: the settings live beside the program
    std::vector<std::string> StartFiles;
    char SettingsProblem[512] = {};
};
