// Resources of the window-system demo program and its tests: a dialog with every control kind,
// a child dialog, a layout dialog, a menu, an accelerator table, strings, an icon, a bitmap and
// help subtables.
#pragma once

#include "pm/pmdef.h"

namespace demo {

// Dialogs.
constexpr USHORT DLG_ALLCONTROLS = 100;  // top-level, every control kind
constexpr USHORT DLG_CHILD = 101;        // modeless child dialog without frame controls
constexpr USHORT DLG_LAYOUT = 102;       // controls at known places, for geometry checks
constexpr USHORT DLG_MAIN = 103;         // main frame of the demo: title bar, system menu, minimize
constexpr USHORT DLG_FILEPICKER = 110;   // standard file dialog template: pick a file
constexpr USHORT DLG_DIRPICKER = 111;    // standard file dialog template: pick a directory

// Menu and accelerator table of the main frame.
constexpr USHORT MENU_MAIN = 1;
constexpr USHORT ACCEL_MAIN = 1;
constexpr USHORT PTR_ICON = 1;
constexpr USHORT BMP_ABOUT = 1000;

// Control ids of DLG_ALLCONTROLS.
constexpr USHORT ID_TEXT_LEFT = 1001;
constexpr USHORT ID_TEXT_CENTER = 1002;
constexpr USHORT ID_TEXT_HIDDEN = 1020;
constexpr USHORT ID_CHECK = 1003;
constexpr USHORT ID_RADIO_A1 = 1010;
constexpr USHORT ID_RADIO_A2 = 1011;
constexpr USHORT ID_RADIO_A3 = 1012;
constexpr USHORT ID_RADIO_B1 = 1013;
constexpr USHORT ID_RADIO_B2 = 1014;
constexpr USHORT ID_ENTRY = 1030;
constexpr USHORT ID_ENTRY_RO = 1031;
constexpr USHORT ID_MLE = 1032;
constexpr USHORT ID_LIST = 1050;
constexpr USHORT ID_COMBO_LIST = 1060;
constexpr USHORT ID_COMBO_ENTRY = 1061;
constexpr USHORT ID_BITMAP = 1070;
constexpr USHORT ID_HELP = 998;

// Control ids of DLG_MAIN and DLG_CHILD.
constexpr USHORT ID_STATUS = 1100;
constexpr USHORT ID_COUNTER = 1101;
constexpr USHORT ID_CHILD_AREA = 1102;
constexpr USHORT ID_OPEN_DIALOG = 1103;

// Menu commands.
constexpr USHORT CMD_FILE = 10;
constexpr USHORT CMD_START = 20;
constexpr USHORT CMD_CONFIGURE = 22;
constexpr USHORT CMD_EXIT = 13;
constexpr USHORT CMD_OPEN_FILE = 14;
constexpr USHORT CMD_HELPMENU = 50;
constexpr USHORT CMD_GENERAL_HELP = 52;
constexpr USHORT CMD_KEYS_HELP = 54;
constexpr USHORT CMD_ABOUT = 51;

// Strings.
constexpr USHORT STR_GREETING = 100;
constexpr USHORT STR_HELP_MISSING = 10000;
constexpr USHORT STR_HELP_TITLE = 10001;
constexpr USHORT STR_EMPTY = 10002;

// Help: the table, its panels in the help library pmdemo.hlp (copied next to the programs).
constexpr USHORT HELP_MAIN = 1;
constexpr USHORT HLP_MAIN = 10000;
constexpr USHORT HLP_ALLCONTROLS = 20000;
constexpr USHORT HLP_LAYOUT = 20001;
constexpr const char* HELP_LIBRARY = "pmdemo.hlp";

// Registers the resources for the program module (0). Safe to call more than once.
void RegisterResources();

}  // namespace demo
