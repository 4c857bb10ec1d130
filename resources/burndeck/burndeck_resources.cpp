/*
 * Lays out the whole user interface of BurnDeck as constant tables and hands them to the window
 * system in one call. Arrays of controls feed the dialog templates in kDialogs; these, the menu,
 * accelerator, string and help tables and two embedded images are then listed in kResources by
 * type and id. RegisterResources passes that list on, after which the program can ask for each
 * item by its id. Places and sizes are in dialog units with the origin at the bottom left, so a
 * larger y is higher up. The tables refer to one another by array index, by id and in one case by
 * a number inside a text, so a change in one often needs a matching change in another.
 */
#include "burndeck/burndeck_resources.h"

#include <cstddef>
#include <iterator>

#include "pm/pmcnr.h"
#include "pm/pmctl.h"
#include "pm/pmres.h"
#include "shared/file_dialog_templates.h"

// Declared at global scope, outside bdres, so that the names match the definitions of the embedded
// images. The arrays have no bound here, so sizeof cannot be used on them and each needs its
// separate size variable.
extern const unsigned char res_burndeck_icon_png[];
extern const std::size_t res_burndeck_icon_png_size;
extern const unsigned char res_burndeck_about_png[];
extern const std::size_t res_burndeck_about_png_size;

// Marks a string table's text for the message catalogs; the window system translates it when the
// string is loaded.
#define N_(text) text

namespace bdres {
namespace {

// Point size and face name in the form the window system expects. The file dialog templates carry
// their own constant with the same text, so a new font has to be set in both places to keep the
// dialogs alike.
constexpr const char* kFont = "9.WarpSans";
// Shared by the framed dialogs. DLG_MAIN and DLG_DEVICE add a minimize button to it, while the
// notebook pages pass 0 instead.
constexpr ULONG kFrameControls = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
constexpr ULONG kPageStyle = WS_VISIBLE;  // a child dialog without frame controls
// CCS_MINIRECORDCORE decides the record layout: code that fills these containers must allocate and
// read MINIRECORDCORE records, not RECORDCORE. The title set list starts from this style too, but
// takes CCS_SINGLESEL out.
constexpr ULONG kContainerStyle = WS_VISIBLE | WS_TABSTOP | CCS_SINGLESEL | CCS_MINIRECORDCORE | CCS_AUTOPOSITION;

// Gives a container the common style and no title text. The title set list on the Tasks page needs
// another selection style, so it calls DlgControl directly.
constexpr DlgItem DlgContainer(USHORT id, SHORT x, SHORT y, SHORT cx, SHORT cy)
{
    return DlgControl(WC_CONTAINER, id, "", x, y, cx, cy, kContainerStyle);
}

// The notebook has the same 263 by 119 units as the DLG_MAIN frame in kDialogs, so it covers the
// whole dialog, and DA_FILL keeps it that way when the window is resized. Change both sizes
// together.
const DlgItem kMain[] = {
    DlgNotebook(ID_NOTEBOOK, 0, 0, 263, 119,
                BKS_BACKPAGESTR | BKS_MAJORTABTOP | BKS_SPIRALBIND | BKS_TABBEDDIALOG | BKS_STATUSTEXTCENTER |
                    BKS_TABTEXTCENTER)
        .anchored(DA_FILL),
};

// The groups are stacked from the bottom up with 2 units between them: Options covers y 19 to 60,
// the recording groups 62 to 97, Tools 99 to 169, Work path 171 to 193, Video 195 to 291 and Title
// menu 293 to 351. The device note ends at 372, just inside the 375 units of DLG_CONFIGURE. A new
// row therefore means raising everything above it and the dialog's height by the same amount.
// WS_GROUP on ID_DISC_SIZE and on the recording device box ends the radio button group before it,
// so the arrow keys stay within one choice.
const DlgItem kConfigure[] = {
    // Empty until Propose finds no device, then what works without one.
    DlgStatic(ID_DEVICE_NOTE, "", 6, 355, 225, 17, DT_WORDBREAK),
    DlgGroupBox(0, " Title menu ", 6, 293, 225, 58),
    DlgStatic(0, "Heading:", 15, 333, 62, 8),
    DlgEntryField(ID_MENU_TITLE, "", 82, 335, 100, 7),
    DlgStatic(0, "Background picture:", 15, 321, 62, 8),
    DlgEntryField(ID_MENU_BACKGROUND, "", 82, 323, 100, 7),
    DlgPushButton(ID_SELECT_MENU_BACKGROUND, "Select", 191, 321, 33, 11),
    DlgStatic(0, "Music:", 15, 309, 62, 8),
    DlgEntryField(ID_MENU_MUSIC, "", 82, 311, 100, 7),
    DlgPushButton(ID_SELECT_MENU_MUSIC, "Select", 191, 309, 33, 11),
    DlgStatic(0, "Buttons' language:", 15, 297, 62, 8),
    DlgComboBox(ID_MENU_LANGUAGE, "", 82, 261, 100, 46, CBS_DROPDOWNLIST),
    // Above the other groups, in the room the dialog gained for it.
    DlgGroupBox(0, " Video ", 6, 195, 225, 96),
    DlgStatic(0, "Encoding:", 15, 271, 62, 8),
    DlgComboBox(ID_ENCODE_QUALITY, "", 82, 235, 50, 46, CBS_DROPDOWNLIST),
    DlgStatic(0, "Video kb/s:", 138, 271, 44, 8),
    DlgSpinButton(ID_MAX_VIDEO_RATE, 184, 270, 40, 12, SPBS_JUSTCENTER),
    DlgStatic(0, "TV standard:", 15, 259, 62, 8),
    DlgComboBox(ID_TV_STANDARD, "", 82, 223, 100, 46, CBS_DROPDOWNLIST),
    DlgStatic(0, "Disc size:", 15, 247, 62, 8),
    DlgRadioButton(ID_DISC_SINGLE, "Single layer (4482 MiB)", 82, 246, 100, 10, true),
    DlgRadioButton(ID_DISC_DOUBLE, "Double layer (8147 MiB)", 82, 236, 100, 10, false),
    DlgRadioButton(ID_DISC_CUSTOM, "Custom (MiB):", 82, 226, 55, 10, false),
    DlgSpinButton(ID_DISC_SIZE, 140, 225, 42, 12, SPBS_JUSTCENTER).withStyle(WS_GROUP),
    DlgStatic(0, "Conversion:", 15, 213, 62, 8),
    DlgEntryField(ID_CONVERT, "", 82, 214, 100, 7),
    DlgPushButton(ID_SELECT_CONVERT, "Select", 191, 212, 33, 11),
    DlgStatic(0, "Probing:", 15, 201, 62, 8),
    DlgEntryField(ID_PROBE, "", 82, 202, 100, 7),
    DlgPushButton(ID_SELECT_PROBE, "Select", 191, 200, 33, 11),
    DlgGroupBox(0, " Work path ", 6, 171, 225, 22),
    DlgEntryField(ID_WORK_PATH, "", 17, 177, 165, 7),
    DlgPushButton(ID_SELECT_WORK_PATH, "Select", 191, 175, 33, 11),
    DlgGroupBox(0, " Tools ", 6, 99, 225, 70),
    DlgStatic(0, "Stream preparation:", 15, 151, 62, 8),
    DlgEntryField(ID_PREPARE, "", 82, 153, 100, 7),
    DlgPushButton(ID_SELECT_PREPARE, "Select", 191, 151, 33, 11),
    DlgStatic(0, "File structure creation:", 15, 139, 62, 8),
    DlgEntryField(ID_AUTHOR, "", 82, 141, 100, 7),
    DlgPushButton(ID_SELECT_AUTHOR, "Select", 191, 139, 33, 11),
    DlgStatic(0, "ISO image creation:", 15, 127, 62, 8),
    DlgEntryField(ID_IMAGE, "", 82, 129, 100, 7),
    DlgPushButton(ID_SELECT_IMAGE, "Select", 191, 127, 33, 11),
    DlgStatic(0, "DVD recording:", 15, 116, 62, 8),
    DlgEntryField(ID_RECORD2, "", 82, 117, 100, 7),
    DlgPushButton(ID_SELECT_RECORD2, "Select", 191, 115, 33, 11),
    DlgStatic(0, "CD/DVD recording:", 15, 104, 62, 8),
    DlgEntryField(ID_RECORD, "", 82, 105, 100, 7),
    DlgPushButton(ID_SELECT_RECORD, "Select", 191, 103, 33, 11),
    DlgGroupBox(0, " DVD recording tool ", 6, 62, 85, 35),
    DlgRadioButton(ID_USE_CDRECORD, "CDRecord2 (2.01a25)", 13, 78, 72, 10, true),
    DlgRadioButton(ID_USE_DVDDAO, "DVDDAO (0.0.5 +)", 13, 68, 72, 10, false),
    DlgGroupBox(0, " Recording device ", 99, 62, 132, 35).withStyle(WS_GROUP),
    DlgStatic(0, "Device address:", 106, 79, 45, 8),
    DlgEntryField(ID_DEV_ADDR, "", 155, 80, 30, 7, ES_CENTER),
    DlgPushButton(ID_PROPOSE, "Propose", 191, 78, 33, 11),
    DlgStatic(0, "Drive letter:", 106, 67, 45, 8),
    DlgEntryField(ID_DRV_LETTER, "", 155, 68, 30, 7, ES_CENTER),
    DlgGroupBox(0, " Options ", 6, 19, 225, 41),
    DlgStatic(0, "Burning speed (0=default):", 10, 37, 80, 8, DT_RIGHT),
    DlgSpinButton(ID_BURN_SPEED, 95, 38, 30, 12, SPBS_JUSTCENTER),
    DlgStatic(0, "Buffer size (MBytes):", 10, 26, 80, 8, DT_RIGHT),
    DlgSpinButton(ID_BUFFER_SIZE, 95, 27, 30, 12, SPBS_JUSTCENTER),
    DlgCheckBox(ID_DUMMY_MODE, "Dummy mode", 144, 47, 80, 9),
    DlgCheckBox(ID_EJECT, "Eject media when done", 144, 38, 80, 9),
    DlgCheckBox(ID_VERIFY, "Verify after burning", 144, 29, 80, 9),
    DlgCheckBox(ID_TITLE_MENU, "Title menu", 144, 20, 80, 9),
    DlgDefPushButton(DID_OK, "O~K", 6, 3, 40, 12),
    DlgPushButton(DID_CANCEL, "~Cancel", 50, 3, 40, 12),
    DlgHelpButton(ID_HELP, "~Help", 93, 3, 40, 12),
    DlgPushButton(ID_DEFAULT, "~Default", 191, 3, 40, 12),
};

// The template carries no list entries; the dialog's code has to fill the list before the user can
// choose a device.
const DlgItem kDevice[] = {
    DlgListBox(ID_DEVICE_LIST, 6, 19, 126, 38),
    DlgDefPushButton(DID_OK, "O~K", 6, 3, 40, 12),
    DlgPushButton(DID_CANCEL, "~Cancel", 50, 3, 40, 12),
    DlgHelpButton(ID_HELP, "~Help", 93, 3, 40, 12),
};

// Has no help button, in step with kHelpTable, which has no row for DLG_LABEL. Adding help here
// needs a row there as well.
const DlgItem kLabel[] = {
    DlgStatic(0, "Label on the title menu (empty: the file name):", 6, 32, 170, 8),
    DlgEntryField(ID_LABEL_TEXT, "", 8, 21, 166, 7),
    DlgDefPushButton(DID_OK, "O~K", 6, 3, 40, 12),
    DlgPushButton(DID_CANCEL, "~Cancel", 50, 3, 40, 12),
};

// A drop-down combo box's height includes its opened list, and the closed field sits at the top of
// that area. ID_SUBTITLE_LANG spans y 2 to 48, so its field lines up with the "Language:" label at
// 38 to 46, and the rest lies over the Cancel button only while the list is open. The overlap is
// intended; cutting the height to the visible field would leave no room for the list.
const DlgItem kSubtitles[] = {
    DlgStatic(0, "Subtitle files besides those found next to the title file:", 6, 100, 200, 8),
    DlgListBox(ID_SUBTITLE_LIST, 6, 52, 150, 46),
    DlgPushButton(ID_SUBTITLE_ADD, "~Add...", 162, 86, 44, 12),
    DlgPushButton(ID_SUBTITLE_REMOVE, "~Remove", 162, 72, 44, 12),
    DlgStatic(0, "Language:", 6, 38, 40, 8),
    DlgComboBox(ID_SUBTITLE_LANG, "", 48, 2, 50, 46, CBS_DROPDOWNLIST),
    DlgStatic(ID_SUBTITLE_NOTE, "", 104, 30, 102, 16, DT_WORDBREAK),
    DlgDefPushButton(DID_OK, "O~K", 6, 3, 40, 12),
    DlgPushButton(DID_CANCEL, "~Cancel", 50, 3, 40, 12),
};

// The picture's text is empty because no bitmap resource belongs to it; the image has to be set at
// run time. Next is the default button, so Enter turns the page, and Close uses DID_CANCEL, so Esc
// closes the dialog. The picture and page ids have the same values as two Configure controls,
// which works because ids need to differ only within one dialog.
const DlgItem kPreview[] = {
    DlgStatic(ID_PREVIEW_PICTURE, "", 6, 20, 288, 206, SS_BITMAP | DT_CENTER | DT_VCENTER),
    DlgStatic(ID_PREVIEW_PAGE, "", 110, 5, 80, 8, DT_CENTER),
    DlgPushButton(ID_PREVIEW_BACK, "~Back", 6, 3, 40, 12),
    DlgDefPushButton(ID_PREVIEW_NEXT, "~Next", 50, 3, 40, 12),
    DlgPushButton(DID_CANCEL, "~Close", 254, 3, 40, 12),
};

// The number in "#1000" must equal BMP_ABOUT, under which kResources registers the image. The
// compiler does not check the link, so a new id has to be changed in both places.
const DlgItem kAbout[] = {
    // The bitmap resource's number, not a text.
    DlgControl(WC_STATIC, 0, "#1000", 8, 24, 40, 40, WS_VISIBLE | WS_GROUP | SS_TEXT | DT_MNEMONIC | SS_BITMAP),
    DlgStatic(0, ABOUT_TITLE_TEXT, 56, 52, 120, 8),
    DlgStatic(0, "DVD-Video authoring and burning for Linux", 56, 28, 124, 20, DT_WORDBREAK),
    DlgDefPushButton(DID_OK, "O~K", 6, 3, 40, 12),
    DlgHelpButton(ID_HELP, "~Help", 50, 3, 40, 12),
};

// Controls without an anchor stay at the bottom left, the top rows follow the upper edge, and the
// list takes up the height between them. The two combo boxes reach from y 2 to 77, over the title
// set list, because their height includes the opened list. Several ids here recur elsewhere with
// another meaning: ID_TITLE_LIST equals ID_LOG_LIST, and ID_ADD equals ID_SELECT_AUTHOR. Messages
// must therefore be handled by the dialog they belong to, not by id alone.
const DlgItem kTasks[] = {
    DlgStatic(ID_TAB_TEXT, "Tasks", 4, 89, 129, 6).hidden(),
    DlgGroupBox(0, " Actions ", 6, 64, 100, 21).anchored(DA_TOP),
    DlgComboBox(ID_ACTION, "", 13, 2, 87, 75, CBS_DROPDOWNLIST).anchored(DA_TOP),
    DlgGroupBox(0, " Project name ", 112, 64, 68, 21).anchored(DA_TOP),
    DlgComboBox(ID_PROJECT, "", 118, 2, 56, 75, CBS_DROPDOWN).anchored(DA_TOP),
    DlgGroupBox(0, " Disk space ", 186, 64, 56, 21).anchored(DA_TOP),
    DlgEntryField(ID_DISK_SPACE, "", 194, 70, 40, 6, ES_READONLY | ES_CENTER)
        .withBackground(CLR_PALEGRAY)
        .anchored(DA_TOP),
    // An enlarged window gives its room to the title set list.
    DlgGroupBox(0, " Title set list ", 6, 3, 228, 59).anchored(DA_FILL),
    // Several title sets may be selected, for Delete.
    DlgControl(WC_CONTAINER, ID_TITLE_LIST, "", 11, 20, 178, 34, (kContainerStyle & ~CCS_SINGLESEL) | WS_MULTISELECT)
        .anchored(DA_FILL),
    DlgPushButton(ID_PREVIEW_MENU, "Preview menu", 11, 6, 56, 11),
    DlgPushButton(ID_SUBTITLES, "Subtitles...", 71, 6, 50, 11),
    DlgPushButton(ID_ADD, "Add", 193, 43, 36, 11).anchored(DA_RIGHT | DA_TOP),
    DlgPushButton(ID_DELETE, "Delete", 193, 31, 36, 11).anchored(DA_RIGHT | DA_TOP),
    DlgPushButton(ID_UP, "Up", 193, 19, 36, 11).anchored(DA_RIGHT | DA_TOP),
    DlgPushButton(ID_DOWN, "Down", 193, 7, 36, 11).anchored(DA_RIGHT | DA_TOP),
};

// 100 increments, 3 pixels apart, on both scales; the page lays the scale out again.
const SLDCDATA kProgressScale = {sizeof(SLDCDATA), 100, 3, 100, 3};
// SLS_READONLY turns the slider into a progress bar the user cannot move, and SLS_RIBBONSTRIP
// fills the track up to the current position. With SLS_OWNERDRAW the page is asked to paint the
// parts, so its procedure must answer WM_DRAWITEM. Increments count from 0, so the 100 of
// kProgressScale end at 99.
constexpr ULONG kProgressSliderStyle = SLS_READONLY | SLS_OWNERDRAW | SLS_RIBBONSTRIP | SLS_SNAPTOINCREMENT;

// ID_START and ID_ABORT are 1 and 2, the values of DID_OK and DID_CANCEL, so Enter and Esc lead to
// them. The default dialog procedure dismisses a dialog on such commands, so the page's own
// procedure has to handle them first.
const DlgItem kProgress[] = {
    DlgStatic(ID_TAB_TEXT, "Progress", 6, 90, 45, 8).hidden(),
    // Each row's text stands above its bar, across the group; both widen with the window.
    DlgGroupBox(0, " File structure creation ", 6, 54, 228, 31).anchored(DA_TOP | DA_WIDTH),
    DlgStatic(ID_CREATE_TEXT, "", 13, 70, 214, 8).anchored(DA_TOP | DA_WIDTH),
    DlgSlider(ID_CREATE_BAR, 13, 58, 214, 11, kProgressSliderStyle)
        .withData(&kProgressScale, sizeof kProgressScale)
        .anchored(DA_TOP | DA_WIDTH),
    DlgGroupBox(0, " Burning process ", 6, 19, 228, 31).anchored(DA_TOP | DA_WIDTH),
    DlgStatic(ID_BURN_TEXT, "", 13, 35, 214, 8).anchored(DA_TOP | DA_WIDTH),
    DlgSlider(ID_BURN_BAR, 13, 23, 214, 11, kProgressSliderStyle)
        .withData(&kProgressScale, sizeof kProgressScale)
        .anchored(DA_TOP | DA_WIDTH),
    DlgDefPushButton(ID_START, "~Start", 6, 3, 40, 12),
    DlgPushButton(ID_ABORT, "~Abort", 49, 3, 40, 12),
};

// The list lies inside the untitled group box, with a margin of 5 units at the sides, and both use
// DA_FILL so that they grow together. ID_SHOW_MADE follows the right edge while the other two
// controls keep their place at the left.
const DlgItem kLog[] = {
    DlgContainer(ID_LOG_LIST, 11, 21, 218, 58).anchored(DA_FILL),
    DlgGroupBox(0, "", 6, 17, 228, 68).anchored(DA_FILL),
    DlgStatic(ID_TAB_TEXT, "Log", 4, 88, 45, 8).hidden(),
    DlgCheckBox(ID_LOG_ERRORS_ONLY, "Errors only", 8, 4, 60, 10),
    DlgPushButton(ID_LOG_COPY_ALL, "Copy all", 70, 3, 45, 12),
    // Shown after a run that made a folder or an image: the file manager opens there.
    DlgPushButton(ID_SHOW_MADE, "Open folder", 176, 3, 58, 12).hidden().anchored(DA_RIGHT),
};

// kResources picks these templates by position, so the order here is part of the contract. The
// position does not follow from the id: ids jump from 7 to 10, so DLG_FILE (10) is element 7 and
// DLG_LABEL (12) is element 9. A template inserted in the middle would shift the later ones and
// register them under the wrong ids; add new ones at the end, with a matching row in kResources.
// The three file pickers share one set of controls and differ only in id and title.
const DlgTemplate kDialogs[] = {
    DlgFrame(DLG_MAIN, "BurnDeck", 0, 0, 263, 119, FS_SIZEBORDER, kFrameControls | FCF_MINBUTTON, kFont, kMain),
    DlgFrame(DLG_CONFIGURE, "Configure program", 20, 10, 237, 375, FS_DLGBORDER, kFrameControls, kFont, kConfigure),
    DlgFrame(DLG_DEVICE, "Select recording device", 40, 40, 138, 62, FS_DLGBORDER, kFrameControls | FCF_MINBUTTON,
             kFont, kDevice),
    DlgFrame(DLG_ABOUT, "Product information", 30, 30, 186, 70, FS_DLGBORDER, kFrameControls, kFont, kAbout),
    DlgFrame(DLG_TASKS, "", 0, 0, 240, 96, kPageStyle, 0, kFont, kTasks),
    DlgFrame(DLG_PROGRESS, "", 0, 0, 240, 96, kPageStyle, 0, kFont, kProgress),
    DlgFrame(DLG_LOG, "", 0, 0, 240, 96, kPageStyle, 0, kFont, kLog),
    filedlgres::FilePicker(DLG_FILE, "Select a file"),
    filedlgres::DirectoryPicker(DLG_DIRECTORY, "Choose recording path"),
    DlgFrame(DLG_LABEL, "Title set label", 40, 40, 182, 46, FS_DLGBORDER, kFrameControls, kFont, kLabel),
    DlgFrame(DLG_PREVIEW, "Title menu preview", 20, 10, 300, 232, FS_DLGBORDER, kFrameControls, kFont, kPreview),
    filedlgres::FilePicker(DLG_OPEN_PROJECT, "Open project"),
    filedlgres::FilePicker(DLG_SAVE_PROJECT, "Save project as"),
    DlgFrame(DLG_SUBTITLES, "Subtitles", 40, 30, 212, 112, FS_DLGBORDER, kFrameControls, kFont, kSubtitles),
};

// A flat list that describes a tree: MenuSubmenu opens a level and MenuEnd closes it, so the two
// must stay paired or later items land in the wrong menu. The tilde marks the letter that selects
// an item.
const MenuItem kMenuItems[] = {
    MenuSubmenu(CMD_FILE, "~File"),
    MenuCommand(CMD_OPEN_PROJECT, "Open ~project..."),
    MenuCommand(CMD_SAVE_PROJECT, "~Save project"),
    MenuCommand(CMD_SAVE_PROJECT_AS, "Save project ~as..."),
    MenuSeparator(),
    MenuCommand(CMD_START, "~Start ..."),
    MenuCommand(CMD_CONFIGURE, "~Configure ..."),
    MenuCommand(CMD_OPEN_FOLDER, "~Open folder"),
    MenuCommand(CMD_PREVIEW_MENU, "~Preview menu ..."),
    MenuSeparator(),
    MenuCommand(CMD_EXIT, "E~xit"),
    MenuEnd(),
    MenuSubmenu(CMD_HELPMENU, "~Help"),
    MenuCommand(CMD_GENERAL_HELP, "~General help"),
    MenuCommand(CMD_KEYS_HELP, "~Keys help"),
    MenuCommand(CMD_USING_HELP, "~Using help"),
    MenuSeparator(),
    MenuCommand(CMD_ABOUT, "~About ..."),
    MenuEnd(),
};
// The count comes from the array itself, so items can be added without touching this line.
const MenuTemplate kMenu = {MENU_MAIN, kMenuItems, sizeof kMenuItems / sizeof kMenuItems[0]};

// AF_CHAR matches the character rather than a key code. The entry sends the same CMD_EXIT as the
// Exit menu item, so one command handler serves both.
const AccelEntry kAccelEntries[] = {
    {AF_CHAR | AF_ALT, 'x', CMD_EXIT},
};
const AccelTemplate kAccel = {ACCEL_MAIN, kAccelEntries, sizeof kAccelEntries / sizeof kAccelEntries[0]};

// kResources registers this table with its number of entries, 16 here, whereas its other rows give
// a size in bytes. Each %s is filled in by the code that loads the string, so a changed text must
// keep exactly one.
const StringEntry kStrings[] = {
    // TRANSLATORS: %s is the help library's file name.
    {STR_HELP_MISSING, N_("Help file %s not found !")},
    // TRANSLATORS: %s is the program's name, the help window's title.
    {STR_HELP_TITLE, N_("Help for %s")},
    {10002, ""},
    {10003, ""},
    {10004, ""},
    {10005, ""},
    {10006, ""},
    {10007, ""},
    {10008, ""},
    {10009, ""},
    {10010, ""},
    {10011, ""},
    {10012, ""},
    {10013, ""},
    {10014, ""},
    {10015, ""},
};

// Help subtables 1 to 4: two-word entries {window id, panel id}, none of them, then a window id 0.
const USHORT kHelpSubtable[] = {2, 0};

// Help table: {window id, help subtable id, extended help panel id}, then a window id 0.
const USHORT kHelpTable[] = {
    DLG_MAIN, 1, HLP_MAIN, DLG_CONFIGURE, 2, HLP_CONFIGURE, DLG_DEVICE, 3, HLP_DEVICE, DLG_ABOUT, 4, HLP_ABOUT, 0,
};

// The image sizes come from the embedded files; they are constants there, set before any table
// like this one is filled at start-up.
const ResourceEntry kResources[] = {
    {RT_DIALOG, DLG_MAIN, &kDialogs[0], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_CONFIGURE, &kDialogs[1], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_DEVICE, &kDialogs[2], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_ABOUT, &kDialogs[3], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_TASKS, &kDialogs[4], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_PROGRESS, &kDialogs[5], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_LOG, &kDialogs[6], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_FILE, &kDialogs[7], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_DIRECTORY, &kDialogs[8], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_LABEL, &kDialogs[9], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_PREVIEW, &kDialogs[10], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_OPEN_PROJECT, &kDialogs[11], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_SAVE_PROJECT, &kDialogs[12], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_SUBTITLES, &kDialogs[13], sizeof(DlgTemplate)},
    {RT_MENU, MENU_MAIN, &kMenu, sizeof kMenu},
    {RT_ACCELTABLE, ACCEL_MAIN, &kAccel, sizeof kAccel},
    {RT_STRING, 1, kStrings, sizeof kStrings / sizeof kStrings[0]},
    {RT_POINTER, PTR_ICON, res_burndeck_icon_png, static_cast<ULONG>(res_burndeck_icon_png_size)},
    {RT_BITMAP, BMP_ABOUT, res_burndeck_about_png, static_cast<ULONG>(res_burndeck_about_png_size)},
    {RT_HELPSUBTABLE, 1, kHelpSubtable, sizeof kHelpSubtable},
    {RT_HELPSUBTABLE, 2, kHelpSubtable, sizeof kHelpSubtable},
    {RT_HELPSUBTABLE, 3, kHelpSubtable, sizeof kHelpSubtable},
    {RT_HELPSUBTABLE, 4, kHelpSubtable, sizeof kHelpSubtable},
    {RT_HELPTABLE, HELP_TABLE, kHelpTable, sizeof kHelpTable},
};

}  // namespace

// Has to run before the program loads any dialog, menu, string or image by id. Call it from
// running code rather than from another file's static initializer: kResources reads the image
// sizes at start-up, and the order of such initializers between files is not fixed.
void RegisterResources()
{
    // The initializer of a local static runs on the first call alone, and a second thread arriving
    // meanwhile waits for it. The result goes no further: after a FALSE the caller is not told,
    // and later calls do not try again.
    static const bool registered = PmRegisterResources(0, kResources, std::size(kResources)) != FALSE;  // once
    (void)registered;
}

}  // namespace bdres
