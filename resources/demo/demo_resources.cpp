/*
 * Supplies the demo program's dialogs, menu, shortcuts, strings, images and help tables, and
 * registers them with the PM layer as one table. Control arrays go into kDialogs, kResources lists
 * the finished pieces by type and id, and RegisterResources passes that list on. Besides the main
 * window there is a dialog with many control types, a child dialog, a layout with fixed geometry
 * and two file pickers.
 */
#include "demo/demo_resources.h"

#include <cstddef>
#include <iterator>

#include "pm/pmres.h"
#include "shared/file_dialog_templates.h"

// Defined at global scope elsewhere, hence declared before namespace demo opens. Type and
// constness must match the definitions.
extern const unsigned char res_disc_icon_png[];
extern const std::size_t res_disc_icon_png_size;
extern const unsigned char res_about_bitmap_png[];
extern const std::size_t res_about_bitmap_png_size;

namespace demo {
namespace {

constexpr const char* kFont = "9.WarpSans";

// WS_GROUP on the second group box ends the first set of radio buttons, and on the check box it
// ends the second, so a choice in one set leaves the other alone. Both combo boxes span y 2 to 46
// including their lists; when opened, they cover the button row at 3 to 15. The bitmap static
// reads its text as resource number 1000, so renumbering that bitmap means editing the string.
const DlgItem kAllControls[] = {
    DlgStatic(ID_TEXT_LEFT, "Left text:", 6, 150, 60, 8),
    DlgStatic(ID_TEXT_CENTER, "Centred text", 70, 150, 80, 8, DT_CENTER),
    DlgStatic(ID_TEXT_HIDDEN, "Hidden", 160, 150, 40, 8).hidden(),
    DlgGroupBox(0, " First group ", 6, 100, 90, 45),
    DlgRadioButton(ID_RADIO_A1, "~One", 12, 126, 70, 10, true),
    DlgRadioButton(ID_RADIO_A2, "T~wo", 12, 116, 70, 10, false),
    DlgRadioButton(ID_RADIO_A3, "Th~ree", 12, 106, 70, 10, false),
    DlgGroupBox(0, " Second group ", 100, 100, 90, 45).withStyle(WS_GROUP),
    DlgRadioButton(ID_RADIO_B1, "~Left", 106, 126, 70, 10, true),
    DlgRadioButton(ID_RADIO_B2, "~Right", 106, 116, 70, 10, false),
    DlgCheckBox(ID_CHECK, "~Check me", 106, 104, 70, 10).withStyle(WS_GROUP),
    DlgStatic(0, "Entry:", 6, 86, 30, 8),
    DlgEntryField(ID_ENTRY, "", 40, 87, 80, 7),
    DlgEntryField(ID_ENTRY_RO, "0/0", 130, 87, 50, 7, ES_READONLY | ES_CENTER).withBackground(CLR_PALEGRAY),
    DlgMle(ID_MLE, "", 6, 50, 110, 30, MLS_VSCROLL | MLS_WORDWRAP),
    DlgListBox(ID_LIST, 122, 50, 70, 30),
    DlgComboBox(ID_COMBO_LIST, "", 6, 2, 80, 44, CBS_DROPDOWNLIST),
    DlgComboBox(ID_COMBO_ENTRY, "", 92, 2, 80, 44, CBS_DROPDOWN),
    DlgStatic(ID_BITMAP, "#1000", 196, 110, 40, 35, SS_BITMAP),
    DlgDefPushButton(DID_OK, "O~K", 6, 3, 40, 12),
    DlgPushButton(DID_CANCEL, "~Cancel", 50, 3, 40, 12),
    DlgHelpButton(ID_HELP, "~Help", 94, 3, 40, 12),
};

// ID_STATUS and ID_COUNTER appear again in kMain. That works because a control is looked up within
// its own dialog window, so code must query the right one.
const DlgItem kChild[] = {
    DlgStatic(ID_STATUS, "Status", 4, 20, 120, 8),
    DlgEntryField(ID_COUNTER, "0", 4, 6, 60, 7, ES_READONLY),
    DlgDefPushButton(DID_OK, "~Go", 80, 3, 40, 12),
};

// Four controls whose places and sizes the geometry test checks.
const DlgItem kLayout[] = {
    DlgPushButton(1, "Bottom left", 0, 0, 40, 12),
    DlgStatic(2, "Top right", 120, 72, 40, 8),
    DlgGroupBox(3, " Middle ", 40, 20, 80, 40),
    DlgComboBox(4, "", 10, 20, 50, 40, CBS_DROPDOWN),
};

// The Start button uses CMD_START as its control id, so a click sends the same command as the menu
// item and Ctrl+F2.
const DlgItem kMain[] = {
    DlgStatic(ID_STATUS, "Ready.", 6, 60, 180, 8),
    DlgStatic(0, "Counter:", 6, 46, 40, 8),
    DlgEntryField(ID_COUNTER, "0", 50, 47, 40, 7, ES_READONLY | ES_CENTER),
    DlgPushButton(ID_OPEN_DIALOG, "~Controls ...", 100, 44, 60, 12),
    DlgDefPushButton(CMD_START, "~Start", 6, 3, 40, 12),
};

// The order matters, as kResources picks templates by index from 0 to 5. DLG_LAYOUT's 160 by 80
// fits its top right static exactly: 120 + 40 = 160 and 72 + 8 = 80. Resizing the frame alone
// would leave that control away from the corner.
const DlgTemplate kDialogs[] = {
    DlgFrame(DLG_ALLCONTROLS, "Every control", 40, 40, 240, 162, FS_DLGBORDER,
             FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, kFont, kAllControls),
    DlgFrame(DLG_CHILD, "", 6, 16, 130, 30, WS_VISIBLE, 0, kFont, kChild),
    DlgFrame(DLG_LAYOUT, "Layout", 20, 20, 160, 80, FS_DLGBORDER, FCF_TITLEBAR | FCF_DLGBORDER, kFont, kLayout),
    DlgFrame(DLG_MAIN, "PM demo", 30, 200, 200, 110, FS_DLGBORDER,
             FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_DLGBORDER, kFont, kMain),
    filedlgres::FilePicker(DLG_FILEPICKER, "Select a file"),
    filedlgres::DirectoryPicker(DLG_DIRPICKER, "Choose a directory"),
};

// Each MenuSubmenu needs its own MenuEnd; without the first one, the Help menu would land inside
// File.
const MenuItem kMenuItems[] = {
    MenuSubmenu(CMD_FILE, "~File"),
    MenuCommand(CMD_START, "~Start ..."),
    MenuCommand(CMD_CONFIGURE, "~Configure ..."),
    MenuCommand(CMD_OPEN_FILE, "~Open file ..."),
    MenuSeparator(),
    MenuCommand(CMD_EXIT, "E~xit"),
    MenuEnd(),
    MenuSubmenu(CMD_HELPMENU, "~Help"),
    MenuCommand(CMD_GENERAL_HELP, "~General help"),
    MenuCommand(CMD_KEYS_HELP, "~Keys help"),
    MenuSeparator(),
    MenuCommand(CMD_ABOUT, "~About ..."),
    MenuEnd(),
};
const MenuTemplate kMenu = {MENU_MAIN, kMenuItems, sizeof kMenuItems / sizeof kMenuItems[0]};

// Function key codes are consecutive, so VK_F1 + 1 is F2. AF_CHAR compares a character and
// AF_VIRTUALKEY a key code, so the flag must suit the value next to it.
const AccelEntry kAccelEntries[] = {
    {AF_CHAR | AF_ALT, 'x', CMD_EXIT}, {AF_VIRTUALKEY | AF_CONTROL, VK_F1 + 1, CMD_START},  // Ctrl+F2
};
const AccelTemplate kAccel = {ACCEL_MAIN, kAccelEntries, sizeof kAccelEntries / sizeof kAccelEntries[0]};

// STR_EMPTY is an id that exists but has no text, which is a different case from an id that is
// absent from the table.
const StringEntry kStrings[] = {
    {STR_GREETING, "Hello %s"},
    {STR_HELP_MISSING, "Help file %s not found !"},
    {STR_HELP_TITLE, "Help for %s"},
    {STR_EMPTY, ""},
};

// Help subtables: the entry length in words, entries {window id, panel id}, then a window id 0.
const USHORT kHelpSubtableEmpty[] = {2, 0};
// Read in steps of two words after the leading 2: DLG_CHILD with panel 20010, then DLG_ALLCONTROLS
// with 20011, then the 0 that ends the table. It is registered as subtable 2, the number that the
// DLG_ALLCONTROLS entry of kHelpTable refers to.
const USHORT kHelpSubtablePages[] = {2, DLG_CHILD, 20010, DLG_ALLCONTROLS, 20011, 0};

// Help table: entries {window id, help subtable id, extended help panel id}, then a window id 0.
// The child dialog has no entry of its own: its help is its parent's.
const USHORT kHelpTable[] = {DLG_MAIN, 1, HLP_MAIN, DLG_ALLCONTROLS, 2, HLP_ALLCONTROLS, DLG_LAYOUT, 1, HLP_LAYOUT, 0};

// The image sizes come from the embedded files; they are constants there, set before any table
// like this one is filled at start-up.
const ResourceEntry kResources[] = {
    {RT_DIALOG, DLG_ALLCONTROLS, &kDialogs[0], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_CHILD, &kDialogs[1], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_LAYOUT, &kDialogs[2], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_MAIN, &kDialogs[3], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_FILEPICKER, &kDialogs[4], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_DIRPICKER, &kDialogs[5], sizeof(DlgTemplate)},
    {RT_MENU, MENU_MAIN, &kMenu, sizeof kMenu},
    {RT_ACCELTABLE, ACCEL_MAIN, &kAccel, sizeof kAccel},
    {RT_STRING, 1, kStrings, sizeof kStrings / sizeof kStrings[0]},
    {RT_POINTER, PTR_ICON, res_disc_icon_png, static_cast<ULONG>(res_disc_icon_png_size)},
    {RT_BITMAP, BMP_ABOUT, res_about_bitmap_png, static_cast<ULONG>(res_about_bitmap_png_size)},
    {RT_HELPSUBTABLE, 1, kHelpSubtableEmpty, sizeof kHelpSubtableEmpty},
    {RT_HELPSUBTABLE, 2, kHelpSubtablePages, sizeof kHelpSubtablePages},
    {RT_HELPTABLE, HELP_MAIN, kHelpTable, sizeof kHelpTable},
};

}  // namespace

// Needs kResources to be filled, so call it from main or later and not from a static initialiser
// in another file.
void RegisterResources()
{
    // Later calls skip the initialiser, whether the first registration succeeded or failed.
    static const bool registered = PmRegisterResources(0, kResources, std::size(kResources)) != FALSE;  // once
    (void)registered;
}

}  // namespace demo
