// The standard file dialog's two templates, for every program's resource table: a file picker,
// and a directory picker whose file list lies outside its frame and stays hidden (which makes
// the dialog pick a directory). Each program registers them under its own ids and titles; the
// controls are the ones the standard dialog expects, at the same places in every program.
#pragma once

#include "pm/pmres.h"
#include "pm/pmstddlg.h"

namespace filedlgres {

inline constexpr const char* kFont = "9.WarpSans";
inline constexpr ULONG kFrameControls = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;

inline constexpr DlgItem kFilePickerItems[] = {
    DlgStatic(DID_FILENAME_TXT, "~Open filename:", 7, 116, 132, 8),
    DlgEntryField(DID_FILENAME_ED, "", 8, 108, 132, 7),
    DlgStatic(DID_FILES_TXT, "~File:", 7, 97, 132, 8),
    DlgListBox(DID_FILES_LB, 6, 19, 135, 78),
    DlgStatic(DID_DRIVE_TXT, "Dri~ve:", 149, 116, 80, 8),
    DlgComboBox(DID_DRIVE_CB, "", 148, 61, 80, 55, CBS_DROPDOWNLIST),
    DlgStatic(DID_DIRECTORY_TXT, "~Directory:", 149, 97, 80, 8),
    DlgListBox(DID_DIRECTORY_LB, 148, 19, 80, 78, LS_OWNERDRAW),
    DlgStatic(DID_FILTER_TXT, "~Type of file:", 247, 124, 40, 8).hidden(),
    DlgComboBox(DID_FILTER_CB, "", 246, 68, 93, 56, CBS_DROPDOWNLIST).hidden(),
    DlgDefPushButton(DID_OK, "O~K", 6, 3, 40, 12),
    DlgPushButton(DID_CANCEL, "~Cancel", 49, 3, 40, 12),
    DlgHelpButton(DID_HELP_PB, "~Help", 91, 3, 40, 12),
    DlgCheckBox(DID_READ_ONLY, "~read only", 140, 4, 45, 10).hidden(),
    DlgPushButton(DID_APPLY_PB, "~Apply", 189, 3, 40, 12),
};

inline constexpr DlgItem kDirectoryPickerItems[] = {
    DlgStatic(DID_DRIVE_TXT, "Dri~ve:", 7, 67, 30, 8),
    DlgComboBox(DID_DRIVE_CB, "", 38, 21, 60, 55, CBS_DROPDOWNLIST),
    DlgStatic(DID_DIRECTORY_TXT, "~Directory:", 7, 57, 66, 8),
    DlgListBox(DID_DIRECTORY_LB, 6, 4, 92, 53, LS_OWNERDRAW),
    DlgDefPushButton(DID_OK, "O~K", 104, 65, 40, 12),
    DlgPushButton(DID_CANCEL, "~Cancel", 104, 50, 40, 12),
    DlgHelpButton(DID_HELP_PB, "~Help", 104, 35, 40, 12),
    DlgPushButton(DID_APPLY_PB, "~Apply", 104, 3, 40, 12),
    // Controls the standard dialog expects; they lie outside the frame and stay hidden.
    DlgStatic(DID_FILENAME_TXT, "~Open Filename:", 161, 126, 132, 8).hidden(),
    DlgEntryField(DID_FILENAME_ED, "", 162, 117, 132, 7).hidden(),
    DlgStatic(DID_FILTER_TXT, "~Type of file:", 290, 126, 40, 8).hidden(),
    DlgComboBox(DID_FILTER_CB, "", 289, 69, 93, 56, CBS_DROPDOWNLIST).hidden(),
    DlgStatic(DID_FILES_TXT, "~File:", 168, 33, 132, 8).hidden(),
    DlgListBox(DID_FILES_LB, 168, -42, 135, 78).hidden(),
    DlgCheckBox(DID_READ_ONLY, "~read only", 104, 19, 45, 10).hidden(),
};

// The dialog takes its title from the template.
constexpr DlgTemplate FilePicker(USHORT id, const char* title)
{
    return DlgFrame(id, title, 20, 20, 235, 128, FS_DLGBORDER, kFrameControls, kFont, kFilePickerItems);
}

constexpr DlgTemplate DirectoryPicker(USHORT id, const char* title)
{
    return DlgFrame(id, title, 20, 20, 150, 81, FS_DLGBORDER, kFrameControls, kFont, kDirectoryPickerItems);
}

}  // namespace filedlgres
