// The standard file dialog: a file picker filtered by a pattern, or a directory picker, that
// starts in a given directory and returns a full path.
//
// szFullFile names the start: a directory and a pattern ("/video/*01.mpg"); backslashes count
// as '/', so "\video\*01.mpg" is the same. With FDS_CUSTOM the template usDlgId of hMod gives
// the dialog its title, and a template whose file list (DID_FILES_LB) is missing, hidden or
// outside the frame makes the dialog a directory picker.
//
// The dialog window's user word (QWL_USER) points to the FILEDLG. Every message of the dialog
// goes to pfnDlgProc when one is given, which passes what it does not consume on to
// WinDefFileDlgProc. WM_INITDLG comes first (mp2 = the FILEDLG); OK and Cancel arrive as
// WM_COMMAND DID_OK and DID_CANCEL, which WinDefFileDlgProc answers by storing the choice (the
// full name in szFullFile, lReturn = DID_OK) or lReturn = DID_CANCEL, and ending the dialog.
#pragma once

#include "pm/pmdef.h"

constexpr ULONG CCHMAXPATH = 260;

// Dialog styles (fl).
constexpr ULONG FDS_CENTER = 0x0001;
constexpr ULONG FDS_CUSTOM = 0x0002;
constexpr ULONG FDS_HELPBUTTON = 0x0008;
constexpr ULONG FDS_OPEN_DIALOG = 0x0100;
constexpr ULONG FDS_SAVEAS_DIALOG = 0x0200;
// An open dialog in which several files may be chosen at once: szFullFile holds the first,
// papszFQFilename all of them (ulFQFCount), in the order the dialog gives them; the caller frees
// the list with WinFreeFileDlgList.
constexpr ULONG FDS_MULTIPLESEL = 0x0400;

// Reasons of a failed WinFileDlg (lSRC).
constexpr LONG FDS_SUCCESSFUL = 0;
constexpr LONG FDS_ERR_BAD_PARAMETER = 1;
constexpr LONG FDS_ERR_NO_TEMPLATE = 2;

// Control ids of the file dialog templates.
constexpr USHORT DID_FILENAME_TXT = 257;
constexpr USHORT DID_FILENAME_ED = 258;
constexpr USHORT DID_DRIVE_TXT = 259;
constexpr USHORT DID_DRIVE_CB = 260;
constexpr USHORT DID_FILTER_TXT = 261;
constexpr USHORT DID_FILTER_CB = 262;
constexpr USHORT DID_DIRECTORY_TXT = 263;
constexpr USHORT DID_DIRECTORY_LB = 264;
constexpr USHORT DID_FILES_TXT = 265;
constexpr USHORT DID_FILES_LB = 266;
constexpr USHORT DID_HELP_PB = 267;
constexpr USHORT DID_APPLY_PB = 268;
constexpr USHORT DID_READ_ONLY = 269;

struct FILEDLG {
    ULONG cbSize;
    ULONG fl;               // FDS_*
    std::uintptr_t ulUser;  // the caller's word, wide enough for a pointer
    LONG lReturn;           // DID_OK, DID_CANCEL, or 0 when the dialog could not be shown
    LONG lSRC;              // FDS_SUCCESSFUL or FDS_ERR_*
    const char* pszTitle;   // used when no template gives one
    const char* pszOKButton;
    PFNWP pfnDlgProc;  // the hook, or nullptr
    HMODULE hMod;
    char szFullFile[CCHMAXPATH];
    USHORT usDlgId;          // template id with FDS_CUSTOM
    ULONG ulFQFCount;        // with FDS_MULTIPLESEL: how many files were chosen
    char** papszFQFilename;  // with FDS_MULTIPLESEL: their full names, or nullptr
};

// Runs the dialog modally. Returns the dialog's window handle (gone once the call returns), or 0
// when it could not be shown (lSRC tells why).
HWND WinFileDlg(HWND parent, HWND owner, FILEDLG* fileDlg);
MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Frees the list of an FDS_MULTIPLESEL choice (nullptr is fine).
void WinFreeFileDlgList(char** list);
