// Test seams for the help window, the standard file dialog and the container (library
// burndeck_pm_test). Call them on the GUI thread.
#pragma once

#include "pm/pmdef.h"

// What the help window of the instance shows: the panel id, its heading and its text as the
// window displays them. FALSE when the help window is not on screen.
BOOL PmTestHelpShown(HWND helpInstance, ULONG* panelId, LONG titleSize, char* title, LONG textSize, char* text);
// Renders the help window of the instance into a PNG file; FALSE when it is not on screen.
BOOL PmTestRenderHelpPng(HWND helpInstance, const char* path);
// TRUE while a modal window holds the help window's input back.
BOOL PmTestHelpBlocked(HWND helpInstance);

// Containers: the text of a cell as the container shows it (row -1: the column's title); a
// mouse click on a record's row; whether a row lies in the visible part of the container.
BOOL PmTestContainerCell(HWND container, LONG row, LONG column, LONG size, char* text);
BOOL PmTestClickRecord(HWND container, LONG row);
// The tooltip a cell shows when the pointer rests on it (empty: none); FALSE when there is no such cell.
BOOL PmTestContainerCellTip(HWND container, LONG row, LONG column, LONG size, char* text);
BOOL PmTestContainerRowShown(HWND container, LONG row);
// The colour (0xRRGGBB) a cell's text is drawn in.
BOOL PmTestContainerCellColour(HWND container, LONG row, LONG column, ULONG* rgb);
// The width in pixels a column of a container in details view takes; -1 when there is none.
LONG PmTestContainerColumnWidth(HWND container, LONG column);
// Whether a cell's column is wide enough to show its whole text.
BOOL PmTestContainerCellShownWhole(HWND container, LONG row, LONG column);

// The standard file dialog: once a dialog is on screen the hook is told what it shows and
// answers it. A non-empty answer is chosen in the real dialog (a name or a full path, as typed
// into its name field) and the dialog's OK is pressed; nullptr presses Cancel.
struct PmFileDlgInfo {
    const char* title;
    const char* directory;  // where the dialog started
    const char* pattern;    // the name filter; empty for a directory picker
    bool directoryPicker;
    HWND hwnd;  // the dialog window (PmTestRenderPng draws it)
};
using PmFileDlgHook = const char* (*)(const PmFileDlgInfo& info, void* user);
void PmTestSetFileDlgHook(PmFileDlgHook hook, void* user);
