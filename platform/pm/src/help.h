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
// Called when a modal window is on screen: the help windows shown stay usable beside it.
void KeepHelpUsableBeside(QWidget* modal);
// Whether a modal window holds the help window's input back.
bool HelpBlocked(HWND helpInstance);

}  // namespace pmq
