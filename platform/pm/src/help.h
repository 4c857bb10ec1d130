// The help manager's side of default processing and of the test seams.
#pragma once

#include "core.h"

namespace pmq {

// WM_HELP in default processing: shows the extended help panel for the window. Returns false
// when no help instance or no table entry serves it.
bool HelpForWindow(HWND hwnd);

// What the help window of an instance shows; false when it is not on screen.
bool ShownHelp(HWND helpInstance, ULONG* panelId, std::string* title, std::string* text);
QWidget* HelpWindow(HWND helpInstance);

}  // namespace pmq
