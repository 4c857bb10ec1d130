/*
 * Builds the dialog, menu, string and help resources of the tests as constant tables and registers
 * them in one go. Control lists feed the dialog templates, and one list of resource entries points
 * at the templates, the menu, the strings and the help arrays. RegisterResources hands that list
 * over and is the one name visible outside; the fixture passes it to its base class.
 */
#include "pm/pmres.h"
#include "winlib_fixture.h"

#include <iterator>

namespace wltest {
namespace {

const DlgItem kControls[] = {
    DlgStatic(ID_TEXT, "Label", 6, 110, 60, 8),
    DlgEntryField(ID_ENTRY, "", 6, 96, 80, 8),
    DlgMle(ID_MLE, "", 100, 80, 80, 24),
    DlgListBox(ID_LIST, 6, 40, 80, 40),
    DlgComboBox(ID_COMBO, "", 100, 30, 80, 44, CBS_DROPDOWN),
    DlgCheckBox(ID_CHECK, "~Check", 100, 18, 60, 10),
    DlgRadioButton(ID_RADIO_A1, "A~1", 6, 28, 40, 10, true),
    DlgRadioButton(ID_RADIO_A2, "A~2", 6, 18, 40, 10, false),
    DlgRadioButton(ID_RADIO_A3, "A~3", 6, 8, 40, 10, false),
    DlgRadioButton(ID_RADIO_B1, "B~1", 50, 28, 40, 10, true),
    DlgRadioButton(ID_RADIO_B2, "B~2", 50, 18, 40, 10, false),
    DlgDefPushButton(DID_OK, "O~K", 150, 3, 40, 12),
};

const DlgItem kPage[] = {
    DlgStatic(ID_PAGE_TEXT, "Page", 4, 20, 100, 8),
    DlgPushButton(DID_OK, "~Go", 80, 3, 40, 12),
};

const DlgItem kBook[] = {
    DlgStatic(ID_TEXT, "No notebook here", 4, 4, 100, 8),
};

// kResources picks these by index, so a template added in the middle shifts the ones after it. The
// five help variants share kBook and one layout and differ just in their id.
const DlgTemplate kDialogs[] = {
    DlgFrame(DLG_CONTROLS, "Controls", 20, 20, 200, 130, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
             TEMPLATE_FONT, kControls),
    DlgFrame(DLG_PAGE, "", 4, 4, 130, 40, WS_VISIBLE, 0, TEMPLATE_FONT, kPage),
    DlgFrame(DLG_BOOK, "Book", 30, 30, 160, 60, FS_DLGBORDER, FCF_TITLEBAR | FCF_DLGBORDER, TEMPLATE_FONT, kBook),
    DlgFrame(DLG_BOOK_HELP_MATCH, "Book", 30, 30, 160, 60, 0, FCF_TITLEBAR, TEMPLATE_FONT, kBook),
    DlgFrame(DLG_BOOK_HELP_OTHER, "Book", 30, 30, 160, 60, 0, FCF_TITLEBAR, TEMPLATE_FONT, kBook),
    DlgFrame(DLG_BOOK_HELP_UNENDED, "Book", 30, 30, 160, 60, 0, FCF_TITLEBAR, TEMPLATE_FONT, kBook),
    DlgFrame(DLG_BOOK_HELP_WIDE, "Book", 30, 30, 160, 60, 0, FCF_TITLEBAR, TEMPLATE_FONT, kBook),
    DlgFrame(DLG_BOOK_HELP_NONE, "Book", 30, 30, 160, 60, 0, FCF_TITLEBAR, TEMPLATE_FONT, kBook),
};

// Help subtables: the entry length in words, entries {window id, help panel id, ...}, then a
// window id 0.
const USHORT kHelpMatch[] = {2, 650, 20010, DLG_PAGE, 20011, 0};
const USHORT kHelpOther[] = {2, 650, 20012, 0};
// The last word is 20014, so the registered size, five words, is what bounds a search for an
// absent window id.
const USHORT kHelpUnended[] = {2, 650, 20013, 651, 20014};                // no end mark
// Stepping by three words gives {650, 701, 7} and {701, 20015, 8}, so DLG_PAGE leads to 20015.
// Stepping by two would take 650, 7 and 20015 as window ids and miss it.
const USHORT kHelpWide[] = {3, 650, DLG_PAGE, 7, DLG_PAGE, 20015, 8, 0};  // 3-word entries

// Help table: {window id, help subtable id, extended help panel id}, then a window id 0.
const USHORT kHelpTable[] = {DLG_CONTROLS, DLG_BOOK_HELP_MATCH, HLP_CONTROLS, 0};

const MenuItem kMenuItems[] = {
    MenuSubmenu(CMD_FILE, "~File"),
    MenuCommand(CMD_START, "~Start ..."),
    MenuSeparator(),
    MenuCommand(CMD_EXIT, "E~xit"),
    MenuEnd(),
};
const MenuTemplate kMenu = {MENU_TEST, kMenuItems, sizeof kMenuItems / sizeof kMenuItems[0]};

const StringEntry kStrings[] = {
    {STR_VALUE, "Value %d of %s"},
    {STR_HELP_MISSING, "Help file %s not found !"},
};

// DLG_BOOK_HELP_NONE has a dialog but no help subtable. The string entry's last field counts
// strings, here 2, where the other entries give bytes.
const ResourceEntry kResources[] = {
    {RT_DIALOG, DLG_CONTROLS, &kDialogs[0], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_PAGE, &kDialogs[1], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_BOOK, &kDialogs[2], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_BOOK_HELP_MATCH, &kDialogs[3], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_BOOK_HELP_OTHER, &kDialogs[4], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_BOOK_HELP_UNENDED, &kDialogs[5], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_BOOK_HELP_WIDE, &kDialogs[6], sizeof(DlgTemplate)},
    {RT_DIALOG, DLG_BOOK_HELP_NONE, &kDialogs[7], sizeof(DlgTemplate)},
    {RT_HELPSUBTABLE, DLG_BOOK_HELP_MATCH, kHelpMatch, sizeof kHelpMatch},
    {RT_HELPSUBTABLE, DLG_BOOK_HELP_OTHER, kHelpOther, sizeof kHelpOther},
    {RT_HELPSUBTABLE, DLG_BOOK_HELP_UNENDED, kHelpUnended, sizeof kHelpUnended},
    {RT_HELPSUBTABLE, DLG_BOOK_HELP_WIDE, kHelpWide, sizeof kHelpWide},
    {RT_HELPTABLE, HELP_TABLE, kHelpTable, sizeof kHelpTable},
    {RT_MENU, MENU_TEST, &kMenu, sizeof kMenu},
    {RT_STRING, 1, kStrings, sizeof kStrings / sizeof kStrings[0]},
};

}  // namespace

void RegisterResources()
{
    // A static local is initialised on the first call alone, even with several threads calling, so
    // later calls skip the registration.
    static const bool registered = PmRegisterResources(0, kResources, std::size(kResources)) != FALSE;  // once
    (void)registered;
}

}  // namespace wltest
