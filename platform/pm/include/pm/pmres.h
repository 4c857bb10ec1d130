// Resource format: dialog templates, menus, accelerator tables, string tables, images and raw
// data, kept as constant C++ tables and registered per resource module at start-up.
//
// Dialog templates are in dialog units with the origin at the bottom left of the parent, exactly
// as the dialog tables list them, so a row such as
//     | 1041 | push button | "Add" | 201, 43 28x11 |
// becomes
//     DlgPushButton(1041, "Add", 201, 43, 28, 11),
#pragma once

#include "pm/pmdef.h"

// One presentation parameter of a template: a number (colour index) or a text (font).
struct DlgPresParam {
    ULONG id;
    LONG number;
    const char* text;
};

// One control of a dialog template, in template (and sibling) order.
// How a control follows its dialog when the dialog is resized (DlgItem::anchored). Without
// anchors it keeps its size and its distance to the dialog's bottom left corner.
constexpr USHORT DA_RIGHT = 0x0001;   // keeps its distance to the right edge
constexpr USHORT DA_TOP = 0x0002;     // keeps its distance to the top edge
constexpr USHORT DA_WIDTH = 0x0004;   // grows and shrinks with the dialog's width
constexpr USHORT DA_HEIGHT = 0x0008;  // grows and shrinks with the dialog's height (its top follows the top edge)
constexpr USHORT DA_FILL = DA_WIDTH | DA_HEIGHT;

struct DlgItem {
    const char* className;  // WC_STATIC, WC_BUTTON, ... or the name of a registered class
    USHORT id;
    const char* text;
    SHORT x, y, cx, cy;   // dialog units, origin bottom left
    ULONG style;          // WS_* bits and the class's own style bits
    const char* font;     // PP_FONTNAMESIZE of the control, or nullptr
    LONG bgColorIndex;    // PP_BACKGROUNDCOLORINDEX, or NoColor
    const void* ctlData;  // control data handed to the class at creation, or nullptr
    USHORT ctlDataSize;
    USHORT anchors = 0;  // DA_* bits

    static constexpr LONG NoColor = 0x7FFFFFFF;

    constexpr DlgItem withStyle(ULONG extra) const
    {
        DlgItem copy = *this;
        copy.style |= extra;
        return copy;
    }
    constexpr DlgItem hidden() const
    {
        DlgItem copy = *this;
        copy.style &= ~WS_VISIBLE;
        return copy;
    }
    constexpr DlgItem withFont(const char* f) const
    {
        DlgItem copy = *this;
        copy.font = f;
        return copy;
    }
    constexpr DlgItem withBackground(LONG colorIndex) const
    {
        DlgItem copy = *this;
        copy.bgColorIndex = colorIndex;
        return copy;
    }
    constexpr DlgItem anchored(USHORT bits) const
    {
        DlgItem copy = *this;
        copy.anchors = bits;
        return copy;
    }
    constexpr DlgItem withData(const void* data, USHORT size) const
    {
        DlgItem copy = *this;
        copy.ctlData = data;
        copy.ctlDataSize = size;
        return copy;
    }
};

constexpr DlgItem DlgControl(const char* cls, USHORT id, const char* text, SHORT x, SHORT y, SHORT cx, SHORT cy,
                             ULONG style)
{
    return DlgItem{cls, id, text, x, y, cx, cy, style, nullptr, DlgItem::NoColor, nullptr, 0};
}

// Static text: left aligned unless DT_CENTER / DT_RIGHT is given.
constexpr DlgItem DlgStatic(USHORT id, const char* text, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG extra = 0)
{
    return DlgControl(WC_STATIC, id, text, x, y, cx, cy, WS_VISIBLE | WS_GROUP | SS_TEXT | DT_MNEMONIC | extra);
}
constexpr DlgItem DlgGroupBox(USHORT id, const char* text, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG extra = 0)
{
    return DlgControl(WC_STATIC, id, text, x, y, cx, cy, WS_VISIBLE | SS_GROUPBOX | extra);
}
constexpr DlgItem DlgPushButton(USHORT id, const char* text, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG extra = 0)
{
    return DlgControl(WC_BUTTON, id, text, x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | extra);
}
constexpr DlgItem DlgDefPushButton(USHORT id, const char* text, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG extra = 0)
{
    return DlgPushButton(id, text, x, y, cx, cy, BS_DEFAULT | extra);
}
constexpr DlgItem DlgHelpButton(USHORT id, const char* text, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG extra = 0)
{
    return DlgPushButton(id, text, x, y, cx, cy, BS_HELP | extra);
}
constexpr DlgItem DlgCheckBox(USHORT id, const char* text, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG extra = 0)
{
    return DlgControl(WC_BUTTON, id, text, x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | extra);
}
// The first button of a radio group carries WS_GROUP: pass firstOfGroup = true.
constexpr DlgItem DlgRadioButton(USHORT id, const char* text, SHORT x, SHORT y, SHORT cx, SHORT cy, bool firstOfGroup,
                                 ULONG extra = 0)
{
    return DlgControl(WC_BUTTON, id, text, x, y, cx, cy,
                      WS_VISIBLE | BS_AUTORADIOBUTTON | (firstOfGroup ? (WS_GROUP | WS_TABSTOP) : 0u) | extra);
}
constexpr DlgItem DlgEntryField(USHORT id, const char* text, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG extra = 0)
{
    return DlgControl(WC_ENTRYFIELD, id, text, x, y, cx, cy,
                      WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL | extra);
}
constexpr DlgItem DlgMle(USHORT id, const char* text, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG extra = 0)
{
    return DlgControl(WC_MLE, id, text, x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | MLS_BORDER | extra);
}
constexpr DlgItem DlgListBox(USHORT id, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG extra = 0)
{
    return DlgControl(WC_LISTBOX, id, "", x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | extra);
}
// Combination box; the rectangle includes the drop-down list, the entry part sits at its top.
constexpr DlgItem DlgComboBox(USHORT id, const char* text, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG kind,
                              ULONG extra = 0)
{
    return DlgControl(WC_COMBOBOX, id, text, x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | WS_GROUP | kind | extra);
}

// A dialog template: a frame (top-level or child dialog) and its controls.
struct DlgTemplate {
    USHORT id;
    const char* title;
    SHORT x, y, cx, cy;  // dialog units; position relative to the parent, origin bottom left
    ULONG style;         // WS_* and FS_* bits of the dialog window
    ULONG frameFlags;    // FCF_* frame controls
    const char* font;    // PP_FONTNAMESIZE of the dialog, e.g. "9.WarpSans"
    const DlgItem* items;
    ULONG itemCount;
};

template <ULONG N>
constexpr DlgTemplate DlgFrame(USHORT id, const char* title, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG style,
                               ULONG frameFlags, const char* font, const DlgItem (&items)[N])
{
    return DlgTemplate{id, title, x, y, cx, cy, style, frameFlags, font, items, N};
}

// Menus: a flat list in which a submenu's items follow their parent and end with MenuEnd().
struct MenuItem {
    USHORT id;
    USHORT style;      // MIS_TEXT, MIS_SUBMENU, MIS_SEPARATOR
    USHORT attribute;  // MIA_DISABLED, MIA_CHECKED
    const char* text;  // "~" marks the mnemonic
};
constexpr MenuItem MenuSubmenu(USHORT id, const char* text, USHORT attr = 0) { return {id, MIS_SUBMENU, attr, text}; }
constexpr MenuItem MenuCommand(USHORT id, const char* text, USHORT attr = 0) { return {id, MIS_TEXT, attr, text}; }
constexpr MenuItem MenuSeparator() { return {0, MIS_SEPARATOR, MIA_DISABLED, nullptr}; }
constexpr MenuItem MenuEnd() { return {0, 0, 0, nullptr}; }

struct MenuTemplate {
    USHORT id;
    const MenuItem* items;
    ULONG itemCount;
};

// Accelerator tables.
struct AccelEntry {
    USHORT fs;   // AF_CHAR or AF_VIRTUALKEY, plus AF_ALT / AF_CONTROL / AF_SHIFT
    USHORT key;  // character code (AF_CHAR) or VK_* (AF_VIRTUALKEY)
    USHORT cmd;  // WM_COMMAND id
};
struct AccelTemplate {
    USHORT id;
    const AccelEntry* entries;
    ULONG count;
};

// String tables: id and text; an id absent from every table is a missing string.
struct StringEntry {
    USHORT id;
    const char* text;
};

// One resource of a module. data points to DlgTemplate, MenuTemplate, AccelTemplate, an array
// of StringEntry (size = number of entries) or raw bytes (PNG data of pointers and bitmaps,
// help tables, RT_RCDATA).
struct ResourceEntry {
    ULONG type;
    ULONG id;
    const void* data;
    ULONG size;
};

// Registers a table of resources for a module (0 = the program). Tables are searched in the
// order they were registered; the table must outlive the program.
BOOL PmRegisterResources(HMODULE module, const ResourceEntry* entries, ULONG count);
const ResourceEntry* PmFindResource(HMODULE module, ULONG type, ULONG id);

// Every text of a dialog template (its title and its controls), of a menu and of a string table
// passes through this function when it is loaded, so the tables keep their one language and the
// program shows the user's. Without one (the default) the texts show as they stand.
using PmTextTranslator = const char* (*)(const char* text);
void PmSetTextTranslator(PmTextTranslator translate);
// The text as the translator gives it; nullptr stays nullptr.
const char* PmTranslateText(const char* text);
// The language of the toolkit's own texts (the standard buttons of message boxes, the file
// dialog's labels), as a catalog names it: "de", "pt_BR"; "" or nullptr keeps them English.
// Takes effect at once on the GUI thread, or when the window system starts.
void PmSetToolkitLanguage(const char* language);
