// Help and the file chooser of the demo: a help instance for its windows (F1, "General help")
// and a file picker whose choice the main window shows.
#pragma once

#include "pm/pm.h"

namespace demohelp {

// Creates the help instance and associates it with the main window; a missing help library
// is reported in a message box and the demo goes on without help.
void Init(HAB hab, HWND mainWindow);
// The extended help of the active window ("General help").
void ExtendedHelp();
// Lets the user pick a file, starting in startDir (the home directory when empty); the main
// window's status line shows the choice.
void ChooseFile(HWND mainWindow, const char* startDir);
// Where the chooser starts: the self-test's own directory while it runs, else empty.
const char* StartDir();
// Self-test: F1 in the main window and in the controls dialog, the file chooser; screenshots
// of the help window and the file dialog go to dir (when not empty). Returns the failures.
int SelfTest(HWND mainWindow, HWND controls, const char* dir);

}  // namespace demohelp
