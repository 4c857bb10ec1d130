// The file chooser of the demo, whose choice the main window shows, and the self-test of help
// (the application object's help instance) and of the chooser.
#pragma once

#include "pm/pm.h"

namespace demohelp {

// Lets the user pick a file, starting in startDir (the home directory when empty); the main
// window's status line shows the choice.
void ChooseFile(HWND mainWindow, const char* startDir);
// Where the chooser starts: the self-test's own directory while it runs, else empty.
const char* StartDir();
// Self-test: F1 in the main window and in the controls dialog, the file chooser; screenshots
// of the help window and the file dialog go to dir (when not empty). Returns the failures.
int SelfTest(HWND mainWindow, HWND controls, const char* dir);

}  // namespace demohelp
