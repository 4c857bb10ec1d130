// Resources of BurnDeck: dialog templates of the main window, its pages and dialogs, the menu,
// the accelerator table, the strings, the help table, the icon and the About bitmap.
#pragma once

#include "pm/pmdef.h"
#include "pm/pmstddlg.h"

namespace bdres {

// Dialog templates.
constexpr USHORT DLG_MAIN = 1;
constexpr USHORT DLG_CONFIGURE = 2;
constexpr USHORT DLG_DEVICE = 3;
constexpr USHORT DLG_ABOUT = 4;
constexpr USHORT DLG_TASKS = 5;
constexpr USHORT DLG_PROGRESS = 6;
constexpr USHORT DLG_LOG = 7;
constexpr USHORT DLG_FILE = 10;
constexpr USHORT DLG_DIRECTORY = 11;
constexpr USHORT DLG_LABEL = 12;
constexpr USHORT DLG_PREVIEW = 13;
constexpr USHORT DLG_OPEN_PROJECT = 14;
constexpr USHORT DLG_SAVE_PROJECT = 15;
constexpr USHORT DLG_SUBTITLES = 16;

constexpr USHORT MENU_MAIN = 1;
constexpr USHORT ACCEL_MAIN = 1;
constexpr USHORT PTR_ICON = 1;
constexpr USHORT BMP_ABOUT = 1000;
constexpr USHORT HELP_TABLE = 1;

// Main window.
constexpr USHORT ID_NOTEBOOK = 1110;

// Menu commands.
constexpr USHORT CMD_FILE = 10;
constexpr USHORT CMD_OPEN_PROJECT = 14;
constexpr USHORT CMD_SAVE_PROJECT = 15;
constexpr USHORT CMD_SAVE_PROJECT_AS = 16;
constexpr USHORT CMD_EXIT = 13;
constexpr USHORT CMD_START = 20;
constexpr USHORT CMD_ABORT = 21;  // no menu item: the Progress page's Abort button
constexpr USHORT CMD_CONFIGURE = 22;
constexpr USHORT CMD_OPEN_FOLDER = 23;  // the folder the last run made, in the file manager
constexpr USHORT CMD_PREVIEW_MENU = 24;
constexpr USHORT CMD_HELPMENU = 50;
constexpr USHORT CMD_ABOUT = 51;
constexpr USHORT CMD_GENERAL_HELP = 52;
constexpr USHORT CMD_USING_HELP = 53;
constexpr USHORT CMD_KEYS_HELP = 54;

// Hidden static of every page that holds its tab text.
constexpr USHORT ID_TAB_TEXT = 1020;

// Tasks page.
constexpr USHORT ID_ACTION = 1060;
constexpr USHORT ID_PROJECT = 1061;
constexpr USHORT ID_DISK_SPACE = 1031;
constexpr USHORT ID_TITLE_LIST = 1111;
constexpr USHORT ID_ADD = 1041;
constexpr USHORT ID_DELETE = 1042;
constexpr USHORT ID_UP = 1043;
constexpr USHORT ID_DOWN = 1044;
constexpr USHORT ID_PREVIEW_MENU = 1048;
constexpr USHORT ID_SUBTITLES = 1049;  // the selected title set's subtitle files

// Progress page.
constexpr USHORT ID_CREATE_TEXT = 1021;
constexpr USHORT ID_BURN_TEXT = 1022;
constexpr USHORT ID_CREATE_BAR = 1100;
constexpr USHORT ID_BURN_BAR = 1101;
constexpr USHORT ID_START = 1;
constexpr USHORT ID_ABORT = 2;

// Log page.
constexpr USHORT ID_LOG_LIST = 1111;
constexpr USHORT ID_LOG_ERRORS_ONLY = 1112;  // the list shows the error lines only
constexpr USHORT ID_LOG_COPY_ALL = 1113;
constexpr USHORT ID_SHOW_MADE = 1114;  // "Open folder" / "Show ISO" after a run that ended well

// Configure dialog.
constexpr USHORT ID_WORK_PATH = 1034;
constexpr USHORT ID_SELECT_WORK_PATH = 1044;
constexpr USHORT ID_PREPARE = 1030;
constexpr USHORT ID_AUTHOR = 1031;
constexpr USHORT ID_IMAGE = 1032;
constexpr USHORT ID_RECORD = 1033;
constexpr USHORT ID_RECORD2 = 1036;
constexpr USHORT ID_SELECT_PREPARE = 1040;
constexpr USHORT ID_SELECT_AUTHOR = 1041;
constexpr USHORT ID_SELECT_IMAGE = 1042;
constexpr USHORT ID_SELECT_RECORD = 1043;
constexpr USHORT ID_SELECT_RECORD2 = 1046;
constexpr USHORT ID_USE_CDRECORD = 1010;
constexpr USHORT ID_USE_DVDDAO = 1011;
constexpr USHORT ID_DEV_ADDR = 1035;
constexpr USHORT ID_PROPOSE = 1045;
constexpr USHORT ID_DRV_LETTER = 1037;
constexpr USHORT ID_BURN_SPEED = 1089;
constexpr USHORT ID_BUFFER_SIZE = 1081;
constexpr USHORT ID_DUMMY_MODE = 1001;
constexpr USHORT ID_EJECT = 1002;
constexpr USHORT ID_VERIFY = 1003;
constexpr USHORT ID_TITLE_MENU = 1004;
constexpr USHORT ID_DEFAULT = 1047;
constexpr USHORT ID_TV_STANDARD = 1090;
constexpr USHORT ID_DISC_SINGLE = 1091;  // first of the disc size buttons
constexpr USHORT ID_DISC_DOUBLE = 1092;
constexpr USHORT ID_DISC_CUSTOM = 1093;
constexpr USHORT ID_DISC_SIZE = 1094;
constexpr USHORT ID_CONVERT = 1095;
constexpr USHORT ID_SELECT_CONVERT = 1096;
constexpr USHORT ID_PROBE = 1097;
constexpr USHORT ID_SELECT_PROBE = 1098;
constexpr USHORT ID_MENU_TITLE = 1121;
constexpr USHORT ID_MENU_BACKGROUND = 1122;
constexpr USHORT ID_SELECT_MENU_BACKGROUND = 1123;
constexpr USHORT ID_MENU_MUSIC = 1124;
constexpr USHORT ID_SELECT_MENU_MUSIC = 1125;
constexpr USHORT ID_MENU_LANGUAGE = 1126;
constexpr USHORT ID_DEVICE_NOTE = 1099;  // what works without a device, after Propose found none
constexpr USHORT ID_ENCODE_QUALITY = 1130;
constexpr USHORT ID_MAX_VIDEO_RATE = 1131;
constexpr USHORT ID_HELP = 998;

// Title set label dialog.
constexpr USHORT ID_LABEL_TEXT = 1120;

// Subtitle files of a title set.
constexpr USHORT ID_SUBTITLE_LIST = 1140;
constexpr USHORT ID_SUBTITLE_ADD = 1141;
constexpr USHORT ID_SUBTITLE_REMOVE = 1142;
constexpr USHORT ID_SUBTITLE_LANG = 1143;
constexpr USHORT ID_SUBTITLE_NOTE = 1144;  // asks for the language a file's name does not give

// Menu preview.
constexpr USHORT ID_PREVIEW_PICTURE = 1130;
constexpr USHORT ID_PREVIEW_PAGE = 1131;
constexpr USHORT ID_PREVIEW_BACK = 1132;
constexpr USHORT ID_PREVIEW_NEXT = 1133;

// Device selection dialog.
constexpr USHORT ID_DEVICE_LIST = 1050;

// Templates 10 and 11 use the standard file dialog's control ids (pm/pmstddlg.h).

// Strings.
constexpr USHORT STR_HELP_MISSING = 10000;
constexpr USHORT STR_HELP_TITLE = 10001;

// Help panels.
constexpr USHORT HLP_MAIN = 10000;
constexpr USHORT HLP_CONFIGURE = 20000;
constexpr USHORT HLP_DEVICE = 20001;
constexpr USHORT HLP_ABOUT = 20002;
constexpr const char* HELP_LIBRARY = "BURNDECK.HLP";

constexpr const char* ABOUT_TITLE_TEXT = "BURNDECK, v1.04";

// Registers the resources for the program module (0). Safe to call more than once.
void RegisterResources();

}  // namespace bdres
