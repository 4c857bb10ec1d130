// The help manager: help instances, the help window and the help library format.
//
// A help library is a text file of our own format. Lines beginning with '#' are comments; a
// line ".panel <id> <title>" starts a panel, and the lines that follow, up to the next panel
// line, are its text. The lines of a paragraph flow together, a blank line ends a paragraph,
// and a line that begins with a blank or a tab stands on a line of its own:
//
//     # help for the demo
//     .panel 10000 General help
//     The demo shows every control of the window system.
//
// The library named in HELPINIT is searched as given when the name holds a '/', else in the
// program's directory and then in the installed data directory (<program dir>/../share/burndeck),
// each time under the name as given and in lower case. A library that is missing, unreadable, has
// a malformed panel line or no panel at all gives no help instance.
//
// The help table is a resource (RT_HELPTABLE) of 16-bit words: entries {window id, help subtable
// id, extended help panel id}, ended by a window id 0. WM_HELP that reaches default processing
// shows the extended help panel of the nearest window, walking from the window through its
// parents and owners, whose id the help table lists; the help instance is the one associated
// with a window of that same walk.
#pragma once

#include "pm/pmdef.h"

// Messages to a help instance (WinSendMsg). Each answers 0 on success, else an HMERR_* code.
constexpr ULONG HM_DISPLAY_HELP = 0x0222;   // mp1 = panel id, mp2 = HM_RESOURCEID; mp1 = 0: help on help
constexpr ULONG HM_EXT_HELP = 0x0223;       // extended help panel of the active window
constexpr ULONG HM_HELP_CONTENTS = 0x022B;  // the list of all panels
constexpr ULONG HM_KEYS_HELP = 0x022C;      // the help manager's panel on keys
constexpr USHORT HM_RESOURCEID = 0;

constexpr ULONG HMERR_NO_LIBRARY = 0x1001;     // library missing or unreadable
constexpr ULONG HMERR_BAD_LIBRARY = 0x1002;    // malformed panel line or no panel
constexpr ULONG HMERR_NO_HELP_TABLE = 0x1003;  // the help table resource is missing
constexpr ULONG HMERR_NO_PANEL = 0x1004;       // no such panel in the library
constexpr ULONG HMERR_NO_WINDOW = 0x1005;      // no table entry for the window asked about
constexpr ULONG HMERR_BAD_PARAMETER = 0x1006;

constexpr ULONG CMIC_HIDE_PANEL_ID = 0;
constexpr ULONG CMIC_SHOW_PANEL_ID = 1;  // the panel id is shown in the help window's heading

struct HELPINIT {
    ULONG cb;
    ULONG ulReturnCode;  // set by WinCreateHelpInstance: 0 or an HMERR_* code
    const char* pszTutorialName;
    ULONG phtHelpTable;  // MAKELONG(help table resource id, 0xFFFF)
    HMODULE hmodHelpTableModule;
    HMODULE hmodAccelActionBarModule;
    ULONG idAccelTable;
    ULONG idActionBar;
    const char* pszHelpWindowTitle;
    ULONG fShowPanelId;  // CMIC_HIDE_PANEL_ID or CMIC_SHOW_PANEL_ID
    const char* pszHelpLibraryName;
};

// Every panel title and every paragraph of a library passes through this function as the library
// loads, with "panel <id>" as its context, so the library keeps its one language and the help
// window shows the user's. A paragraph is the text between blank lines as the help window shows
// it: its lines joined by a blank, a line that begins with a blank or a tab after a newline.
// Without one (the default), or where it gives nullptr, the texts show as they stand. Set it
// before the help instance is made.
using PmHelpTranslator = const char* (*)(const char* context, const char* text);
void PmSetHelpTranslator(PmHelpTranslator translate);

// Returns the help instance, 0 when the library or the help table cannot be used (the reason
// is left in ulReturnCode).
HWND WinCreateHelpInstance(HAB hab, HELPINIT* init);
BOOL WinDestroyHelpInstance(HWND helpInstance);
// Associates the instance with a window (a frame or dialog); instance 0 removes the association.
BOOL WinAssociateHelpInstance(HWND helpInstance, HWND hwnd);
// The instance associated with the window or the nearest of its parents and owners, else 0.
HWND WinQueryHelpInstance(HWND hwnd);
