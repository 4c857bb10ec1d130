// Basic types, parameter packing helpers and constants of BurnDeck's window-system API.
// Everything here is plain C++: no toolkit type is visible to the code above this layer.
#pragma once

#include <cstddef>
#include <cstdint>

using ULONG = std::uint32_t;
using LONG = std::int32_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using UCHAR = std::uint8_t;
using CHAR = char;
using BYTE = std::uint8_t;
using BOOL = std::uint32_t;
using PSZ = char*;
using PCSZ = const char*;
using PVOID = void*;

using LHANDLE = ULONG;
using HWND = LHANDLE;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HPS = LHANDLE;
using HPOINTER = LHANDLE;
using HBITMAP = LHANDLE;
using HMODULE = LHANDLE;
using HACCEL = LHANDLE;
using HSWITCH = LHANDLE;
using PID = ULONG;
using TID = ULONG;
using APIRET = ULONG;

using MPARAM = void*;
using MRESULT = void*;
using PFNWP = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);

// BOOL is a 32-bit number, not C++ bool, so a variable of that type can hold 2 as well as 1. Test
// a result against FALSE, or for nonzero, because a comparison with TRUE misses other nonzero
// values.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
// Handles are plain 32-bit integers, so nullptr does not convert to one and this zero stands for
// "no handle". HWND, HPS, HMODULE and the rest are all the same type, so the compiler accepts one
// in place of another and functions cannot be overloaded on them.
constexpr LHANDLE NULLHANDLE = 0;

// ---- parameter packing -------------------------------------------------------------------

constexpr MPARAM MPVOID = nullptr;
// Goes through intptr_t, so a negative value is sign-extended to pointer width: -1 fills all the
// bits, and LONGFROMMP gets -1 back by dropping the upper half.
inline MPARAM MPFROMLONG(LONG v) { return reinterpret_cast<MPARAM>(static_cast<std::intptr_t>(v)); }
// Zero-extends, unlike MPFROMLONG. Where pointers have 64 bits, MPFROMULONG(0xFFFFFFFF) and
// MPFROMLONG(-1) are different MPARAMs although ULONGFROMMP reads both as 0xFFFFFFFF, so compare
// unpacked values and not the raw parameters.
inline MPARAM MPFROMULONG(ULONG v) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(v)); }
// Drops const because MPARAM is a plain void*. Only the address travels: the object has to outlive
// its use by the receiver, which must not write through the pointer if the object was defined
// const.
inline MPARAM MPFROMP(const void* p) { return const_cast<void*>(p); }
inline MPARAM MPFROMHWND(HWND h) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(h)); }
// Takes an unsigned short, so a negative SHORT arrives as its bit pattern with a zero high word:
// LIT_END (-1) becomes 0x0000FFFF. LONGFROMMP would read that as 65535; take SHORT1FROMMP and cast
// it to SHORT to get -1.
inline MPARAM MPFROMSHORT(USHORT v) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(v)); }
inline MPARAM MPFROM2SHORT(USHORT lo, USHORT hi)
{
    // Both halves are widened to ULONG before the shift. A bare USHORT would be promoted to signed
    // int, and a high half of 0x8000 or more would reach the sign bit and spread ones into the
    // upper half of a 64-bit pointer. Example: lo 0x0064 and hi 0x0001 give 0x00010064.
    return reinterpret_cast<MPARAM>(
        static_cast<std::uintptr_t>(static_cast<ULONG>(lo) | (static_cast<ULONG>(hi) << 16)));
}
inline MPARAM MPFROMSH2CH(USHORT s, UCHAR c1, UCHAR c2)
{
    // The short fills bits 0-15, c1 bits 16-23 and c2 bits 24-31, to be read back with
    // SHORT1FROMMP, CHAR3FROMMP and CHAR4FROMMP. Example: 0x0002, 0x01, 0x1E give 0x1E010002.
    return MPFROMULONG(static_cast<ULONG>(s) | (static_cast<ULONG>(c1) << 16) | (static_cast<ULONG>(c2) << 24));
}
// Converts by way of a pointer-sized integer, since a direct cast from a 64-bit pointer to 32 bits
// does not compile. The upper half is lost, so a parameter that carries an address must be read
// with PVOIDFROMMP.
inline ULONG ULONGFROMMP(MPARAM mp) { return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mp)); }
inline LONG LONGFROMMP(MPARAM mp) { return static_cast<LONG>(reinterpret_cast<std::intptr_t>(mp)); }
// The result is unsigned. A coordinate or index that may be negative needs a cast to SHORT first:
// 0xFFFE stays 65534 until it is cast and becomes -2.
inline USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(ULONGFROMMP(mp) & 0xFFFFu); }
inline USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>(ULONGFROMMP(mp) >> 16); }
inline UCHAR CHAR3FROMMP(MPARAM mp) { return static_cast<UCHAR>((ULONGFROMMP(mp) >> 16) & 0xFFu); }
inline UCHAR CHAR4FROMMP(MPARAM mp) { return static_cast<UCHAR>(ULONGFROMMP(mp) >> 24); }
// Works without loss because window handles are 32-bit numbers and not addresses.
inline HWND HWNDFROMMP(MPARAM mp) { return ULONGFROMMP(mp); }
inline void* PVOIDFROMMP(MPARAM mp) { return mp; }

inline MRESULT MRFROMLONG(LONG v) { return reinterpret_cast<MRESULT>(static_cast<std::intptr_t>(v)); }
inline MRESULT MRFROMULONG(ULONG v) { return reinterpret_cast<MRESULT>(static_cast<std::uintptr_t>(v)); }
// Takes a signed SHORT and sign-extends it, the opposite of MPFROMSHORT. A result of LIT_NONE
// reads as -1 through LONGFROMMR but as 0xFFFF through SHORT1FROMMR.
inline MRESULT MRFROMSHORT(SHORT v) { return MRFROMLONG(v); }
inline MRESULT MRFROMP(const void* p) { return const_cast<void*>(p); }
inline MRESULT MRFROM2SHORT(USHORT lo, USHORT hi) { return MPFROM2SHORT(lo, hi); }
inline LONG LONGFROMMR(MRESULT mr) { return static_cast<LONG>(reinterpret_cast<std::intptr_t>(mr)); }
inline ULONG ULONGFROMMR(MRESULT mr) { return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mr)); }
inline USHORT SHORT1FROMMR(MRESULT mr) { return static_cast<USHORT>(ULONGFROMMR(mr) & 0xFFFFu); }
inline USHORT SHORT2FROMMR(MRESULT mr) { return static_cast<USHORT>(ULONGFROMMR(mr) >> 16); }
inline void* PVOIDFROMMR(MRESULT mr) { return mr; }

// The constexpr counterpart of MPFROM2SHORT, which cannot be one because of its reinterpret_cast;
// use this in static tables and initialisers. Example: MAKELONG(100, 0xFFFF) is 0xFFFF0064, the
// form HELPINIT expects for its help table.
constexpr ULONG MAKELONG(USHORT lo, USHORT hi) { return static_cast<ULONG>(lo) | (static_cast<ULONG>(hi) << 16); }

// ---- records ------------------------------------------------------------------------------

struct POINTL {
    LONG x;
    LONG y;
};

// Bottom comes before top, as y grows upwards from the bottom left. In a positional initialiser
// {10, 20, 110, 70} is 100 wide and 50 high.
struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};

struct SIZEL {
    LONG cx;
    LONG cy;
};

// The sizes and positions stand in the order cy, cx, y, x, the reverse of the usual x, y, cx, cy
// of the calls. Set them by name, as a positional initialiser in the usual order compiles and
// swaps them silently.
struct SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    // Either a sibling window or one of the places HWND_TOP and HWND_BOTTOM; it counts when fl has
    // SWP_ZORDER.
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
};

struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
};

struct TRACKINFO {
    LONG cxBorder;
    LONG cyBorder;
    LONG cxGrid;
    LONG cyGrid;
    LONG cxKeyboard;
    LONG cyKeyboard;
    RECTL rclTrack;
    RECTL rclBoundary;
    // The two limits are sizes held in a point record: x is a width and y a height.
    POINTL ptlMinTrackSize;
    POINTL ptlMaxTrackSize;
    ULONG fs;
};

// Switch-list entry as handed to WinAddSwitchEntry.
constexpr ULONG MAXNAMEL = 60;
struct SWCNTRL {
    HWND hwnd;
    HWND hwndIcon;
    ULONG hprog;
    PID idProcess;
    ULONG idSession;
    ULONG uchVisibility;
    ULONG fbJump;
    // 64 bytes: up to MAXNAMEL (60) bytes of title, then room for the terminator, with the
    // following ULONG still on a 4-byte boundary. Whoever fills it has to cut a longer title and
    // terminate it.
    CHAR szSwtitle[MAXNAMEL + 4];
    ULONG bProgType;
};
constexpr ULONG SWL_INVISIBLE = 0x01;
constexpr ULONG SWL_GRAYED = 0x02;
constexpr ULONG SWL_VISIBLE = 0x04;
// Shares the value 0x01 with SWL_INVISIBLE, as SWL_JUMPABLE shares 0x02 with SWL_GRAYED. These two
// belong in fbJump and the three above in uchVisibility, and the compiler does not notice a
// mix-up.
constexpr ULONG SWL_NOTJUMPABLE = 0x01;
constexpr ULONG SWL_JUMPABLE = 0x02;

// ---- special windows ----------------------------------------------------------------------

constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;
// A place in the stacking order and not a window, as is HWND_BOTTOM. The special values 1 to 4
// share the number range of real handles, so no created window may be given one of them.
constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;

// ---- window messages ----------------------------------------------------------------------

constexpr ULONG WM_NULL = 0x0000;
constexpr ULONG WM_CREATE = 0x0001;
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_ENABLE = 0x0004;
constexpr ULONG WM_SHOW = 0x0005;
constexpr ULONG WM_MOVE = 0x0006;
constexpr ULONG WM_SIZE = 0x0007;
constexpr ULONG WM_SETWINDOWPARAMS = 0x000A;
constexpr ULONG WM_QUERYWINDOWPARAMS = 0x000B;
constexpr ULONG WM_ACTIVATE = 0x000D;
constexpr ULONG WM_SETFOCUS = 0x000F;
constexpr ULONG WM_COMMAND = 0x0020;
constexpr ULONG WM_SYSCOMMAND = 0x0021;
constexpr ULONG WM_HELP = 0x0022;
constexpr ULONG WM_PAINT = 0x0023;
constexpr ULONG WM_TIMER = 0x0024;
constexpr ULONG WM_CLOSE = 0x0029;
constexpr ULONG WM_QUIT = 0x002A;
// mp1 holds the control's id in the low word and the notification code in the high word: a click
// on check box 100 gives 0x00010064. Codes repeat between classes (BN_CLICKED, LN_SELECT,
// EN_SETFOCUS, CBN_EFCHANGE and SLN_CHANGE are all 1), so a handler must look at the id before it
// interprets the code.
constexpr ULONG WM_CONTROL = 0x0030;
constexpr ULONG WM_VSCROLL = 0x0031;
constexpr ULONG WM_HSCROLL = 0x0032;
constexpr ULONG WM_INITMENU = 0x0033;
constexpr ULONG WM_MENUSELECT = 0x0034;
constexpr ULONG WM_MENUEND = 0x0035;
constexpr ULONG WM_DRAWITEM = 0x0036;
constexpr ULONG WM_MEASUREITEM = 0x0037;
constexpr ULONG WM_INITDLG = 0x003B;
constexpr ULONG WM_SAVEAPPLICATION = 0x003E;
constexpr ULONG WM_UPDATEFRAME = 0x0042;
constexpr ULONG WM_SETICON = 0x0045;
constexpr ULONG WM_QUERYICON = 0x0046;
constexpr ULONG WM_QUERYTRACKINFO = 0x004C;
constexpr ULONG WM_REALIZEPALETTE = 0x005E;
constexpr ULONG WM_PRESPARAMCHANGED = 0x005F;
constexpr ULONG WM_MOUSEMOVE = 0x0070;
constexpr ULONG WM_BUTTON1DOWN = 0x0071;
constexpr ULONG WM_BUTTON1UP = 0x0072;
constexpr ULONG WM_CHAR = 0x007A;
// Start of the range for a program's own messages, above all the system and control message
// numbers in these headers.
constexpr ULONG WM_USER = 0x1000;

// Files dropped from the desktop (a file manager) on a window that accepts them
// (WinAcceptDrop). Sent to the window itself when it is a dialog or frame, and to its owner
// when it is a control; mp1 = MPFROMSHORT(id of the window dropped on), mp2 = the DROPFILES,
// valid during the call. Windows without drops accepted pass a drop on to their parent.
constexpr ULONG DM_DROPFILES = 0x0430;
// A handler that needs a path after it returns must copy the characters, not the pointer out of
// apszFiles.
struct DROPFILES {
    ULONG cFiles;
    // Loop up to cFiles; the record does not promise a null pointer after the last path. Both the
    // slots and the strings are read-only for the receiver.
    const char* const* apszFiles;  // full local paths in the order dropped (UTF-8)
};

// Sources of WM_COMMAND (low word of mp2).
constexpr USHORT CMDSRC_OTHER = 0;
constexpr USHORT CMDSRC_PUSHBUTTON = 1;
constexpr USHORT CMDSRC_MENU = 2;
constexpr USHORT CMDSRC_ACCELERATOR = 3;

// Dialog results.
constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;
// This is 65535, not a 32-bit -1, so a test of a ULONG result against -1 does not catch it.
constexpr ULONG DID_ERROR = 0xFFFF;

// ---- window styles ------------------------------------------------------------------------

constexpr ULONG WS_VISIBLE = 0x80000000u;
// General styles use the upper 16 bits and leave the lower 16 to the window class, which is why
// class styles may repeat values: BS_HELP, DT_CENTER and FS_BORDER are all 0x0100. A spin button
// row combines both halves: visible, tab stop, master and numeric give 0x80020012.
constexpr ULONG WS_DISABLED = 0x40000000u;
constexpr ULONG WS_CLIPCHILDREN = 0x20000000u;
constexpr ULONG WS_CLIPSIBLINGS = 0x10000000u;
constexpr ULONG WS_SAVEBITS = 0x04000000u;
constexpr ULONG WS_MINIMIZED = 0x01000000u;
constexpr ULONG WS_MAXIMIZED = 0x00800000u;
constexpr ULONG WS_MULTISELECT = 0x00040000u;
constexpr ULONG WS_TABSTOP = 0x00020000u;
constexpr ULONG WS_GROUP = 0x00010000u;

// Frame styles (low word of a frame's style).
constexpr ULONG FS_DLGBORDER = 0x0080;
constexpr ULONG FS_BORDER = 0x0100;
constexpr ULONG FS_SIZEBORDER = 0x0800;
constexpr ULONG FS_SCREENALIGN = 0x0200;
constexpr ULONG FS_NOBYTEALIGN = 0x0010;

// Frame control flags: which frame controls a frame template asks for.
constexpr ULONG FCF_TITLEBAR = 0x0001;
// Numbered apart from the FS_* styles: 0x0100 is FCF_DLGBORDER here but FS_BORDER there, so the
// two sets must not be mixed in one word.
constexpr ULONG FCF_SYSMENU = 0x0002;
constexpr ULONG FCF_MENU = 0x0004;
constexpr ULONG FCF_SIZEBORDER = 0x0008;
constexpr ULONG FCF_MINBUTTON = 0x0010;
constexpr ULONG FCF_MAXBUTTON = 0x0020;
// FCF_MINBUTTON and FCF_MAXBUTTON together (0x0010 | 0x0020). A nonzero result of a mask with it
// means at least one of the buttons; compare with FCF_MINMAX to require both.
constexpr ULONG FCF_MINMAX = 0x0030;
constexpr ULONG FCF_DLGBORDER = 0x0100;
constexpr ULONG FCF_BORDER = 0x0200;
constexpr ULONG FCF_ICON = 0x4000;
constexpr ULONG FCF_ACCELTABLE = 0x8000;

// Frame control ids.
constexpr USHORT FID_SYSMENU = 0x8002;
constexpr USHORT FID_TITLEBAR = 0x8003;
constexpr USHORT FID_MINMAX = 0x8004;
constexpr USHORT FID_MENU = 0x8005;
// The frame control ids have the top bit set, so a SHORT holding this one is -32760 and does not
// compare equal. Keep ids in USHORT.
constexpr USHORT FID_CLIENT = 0x8008;

// ---- WinQueryWindow and window words ------------------------------------------------------

constexpr LONG QW_NEXT = 0;
constexpr LONG QW_PREV = 1;
constexpr LONG QW_TOP = 2;
constexpr LONG QW_BOTTOM = 3;
// Owner and parent are separate relations: a control reports to its owner, while the parent is the
// window that contains it. Code that walks up one chain can miss windows found on the other.
constexpr LONG QW_OWNER = 4;
constexpr LONG QW_PARENT = 5;
constexpr LONG QW_FRAMEOWNER = 8;

constexpr LONG QWL_USER = 0;
constexpr LONG QWS_ID = -1;
constexpr LONG QWL_STYLE = -2;

// ---- WinSetWindowPos ----------------------------------------------------------------------

constexpr ULONG SWP_SIZE = 0x0001;
// The flags choose which arguments take effect: SWP_MOVE applies x and y, SWP_SIZE applies cx and
// cy. Moving, sizing and showing in one call is 0x000B.
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_NOREDRAW = 0x0020;
constexpr ULONG SWP_NOADJUST = 0x0040;
constexpr ULONG SWP_ACTIVATE = 0x0080;
constexpr ULONG SWP_DEACTIVATE = 0x0100;
constexpr ULONG SWP_MINIMIZE = 0x0400;
constexpr ULONG SWP_MAXIMIZE = 0x0800;
constexpr ULONG SWP_RESTORE = 0x1000;

// ---- keyboard (WM_CHAR) -------------------------------------------------------------------

constexpr USHORT KC_CHAR = 0x0001;
constexpr USHORT KC_VIRTUALKEY = 0x0002;
constexpr USHORT KC_SCANCODE = 0x0004;
constexpr USHORT KC_SHIFT = 0x0008;
constexpr USHORT KC_CTRL = 0x0010;
constexpr USHORT KC_ALT = 0x0020;
// Key releases come as WM_CHAR too. A handler that does not test this bit acts twice on one
// keystroke.
constexpr USHORT KC_KEYUP = 0x0040;

// Virtual keys are not character codes: VK_SPACE is 0x10, while the space character 0x20 equals
// VK_F1. Check KC_VIRTUALKEY before comparing with a VK_* value.
constexpr USHORT VK_BACKSPACE = 0x05;
constexpr USHORT VK_TAB = 0x06;
constexpr USHORT VK_BACKTAB = 0x07;
constexpr USHORT VK_NEWLINE = 0x08;
constexpr USHORT VK_ESC = 0x0F;
constexpr USHORT VK_SPACE = 0x10;
constexpr USHORT VK_PAGEUP = 0x11;
constexpr USHORT VK_PAGEDOWN = 0x12;
constexpr USHORT VK_END = 0x13;
constexpr USHORT VK_HOME = 0x14;
constexpr USHORT VK_LEFT = 0x15;
constexpr USHORT VK_UP = 0x16;
constexpr USHORT VK_RIGHT = 0x17;
constexpr USHORT VK_DOWN = 0x18;
constexpr USHORT VK_INSERT = 0x1A;
constexpr USHORT VK_DELETE = 0x1B;
// The Enter key of the numeric pad; the main one is VK_NEWLINE. Code that reacts to Enter has to
// accept both.
constexpr USHORT VK_ENTER = 0x1E;
constexpr USHORT VK_F1 = 0x20;

// ---- window classes -----------------------------------------------------------------------
// Public classes are named by a number sign and the class number.

#define WC_FRAME "#1"
// The class names are string literals, so compare them by content; equal literals need not share
// an address.
#define WC_COMBOBOX "#2"
#define WC_BUTTON "#3"
#define WC_MENU "#4"
#define WC_STATIC "#5"
#define WC_ENTRYFIELD "#6"
#define WC_LISTBOX "#7"
#define WC_TITLEBAR "#9"
#define WC_MLE "#10"

// Static control styles.
constexpr ULONG SS_TEXT = 0x0001;
constexpr ULONG SS_GROUPBOX = 0x0002;
// A bitmap static's text names the picture: "#id" a bitmap resource, "@path" a picture file.
constexpr ULONG SS_BITMAP = 0x0004;
constexpr ULONG SS_ICON = 0x0008;
// Left and top are the zero defaults and cannot be found with a bit test; they hold when the
// centre, right or bottom bits are absent. The DT_* bits are combined with an SS_* kind: centred
// text both ways is 0x0501.
constexpr ULONG DT_LEFT = 0x0000;
constexpr ULONG DT_CENTER = 0x0100;
constexpr ULONG DT_RIGHT = 0x0200;
constexpr ULONG DT_TOP = 0x0000;
constexpr ULONG DT_VCENTER = 0x0400;
constexpr ULONG DT_BOTTOM = 0x0800;
constexpr ULONG DT_MNEMONIC = 0x2000;
constexpr ULONG DT_WORDBREAK = 0x4000;

// Button styles, messages and notifications.
constexpr ULONG BS_PUSHBUTTON = 0x0000;
constexpr ULONG BS_CHECKBOX = 0x0001;
constexpr ULONG BS_AUTOCHECKBOX = 0x0002;
constexpr ULONG BS_RADIOBUTTON = 0x0003;
constexpr ULONG BS_AUTORADIOBUTTON = 0x0004;
// The kinds above are numbers and not bits: BS_RADIOBUTTON (3) contains the bits of both check box
// kinds. Mask first, then compare: a style of 0x0404 gives 4, an auto radio button, with
// BS_DEFAULT left outside the mask.
constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
constexpr ULONG BS_HELP = 0x0100;
constexpr ULONG BS_DEFAULT = 0x0400;

constexpr ULONG BM_CLICK = 0x0120;
constexpr ULONG BM_QUERYCHECKINDEX = 0x0121;
constexpr ULONG BM_QUERYHILITE = 0x0122;
constexpr ULONG BM_SETHILITE = 0x0123;
constexpr ULONG BM_QUERYCHECK = 0x0124;
constexpr ULONG BM_SETCHECK = 0x0125;
constexpr ULONG BM_SETDEFAULT = 0x0126;
constexpr USHORT BN_CLICKED = 1;
constexpr USHORT BN_DBLCLICKED = 2;

// Entry field styles, messages and notifications.
constexpr ULONG ES_LEFT = 0x0000;
constexpr ULONG ES_CENTER = 0x0001;
constexpr ULONG ES_RIGHT = 0x0002;
constexpr ULONG ES_AUTOSCROLL = 0x0004;
constexpr ULONG ES_MARGIN = 0x0008;
constexpr ULONG ES_READONLY = 0x0020;
constexpr ULONG ES_UNREADABLE = 0x0080;

constexpr ULONG EM_QUERYCHANGED = 0x0140;
constexpr ULONG EM_QUERYSEL = 0x0141;
constexpr ULONG EM_SETSEL = 0x0142;
constexpr ULONG EM_SETTEXTLIMIT = 0x0143;
constexpr ULONG EM_QUERYREADONLY = 0x014E;
constexpr ULONG EM_SETREADONLY = 0x014F;
constexpr USHORT EN_SETFOCUS = 0x0001;
constexpr USHORT EN_KILLFOCUS = 0x0002;
constexpr USHORT EN_CHANGE = 0x0004;

// Multi-line entry field.
constexpr ULONG MLS_WORDWRAP = 0x0001;
constexpr ULONG MLS_BORDER = 0x0002;
constexpr ULONG MLS_VSCROLL = 0x0004;
constexpr ULONG MLS_HSCROLL = 0x0008;
// Differs from ES_READONLY (0x0020), so entry field styles cannot be carried over to a multi-line
// field.
constexpr ULONG MLS_READONLY = 0x0010;
constexpr ULONG MLM_SETTEXTLIMIT = 0x01B0;
constexpr ULONG MLM_QUERYTEXTLIMIT = 0x01B1;
constexpr ULONG MLM_QUERYTEXTLENGTH = 0x01B5;
constexpr USHORT MLN_OVERFLOW = 0x0001;
constexpr USHORT MLN_CHANGE = 0x0007;
constexpr USHORT MLN_SETFOCUS = 0x0008;
constexpr USHORT MLN_KILLFOCUS = 0x0009;

// List box (and the list of a combination box).
constexpr ULONG LS_MULTIPLESEL = 0x0001;
constexpr ULONG LS_OWNERDRAW = 0x0002;
constexpr ULONG LS_NOADJUSTPOS = 0x0004;
constexpr ULONG LS_HORZSCROLL = 0x0008;

constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
constexpr ULONG LM_INSERTITEM = 0x0161;
constexpr ULONG LM_SETTOPINDEX = 0x0162;
constexpr ULONG LM_DELETEITEM = 0x0163;
constexpr ULONG LM_SELECTITEM = 0x0164;
constexpr ULONG LM_QUERYSELECTION = 0x0165;
constexpr ULONG LM_SETITEMTEXT = 0x0166;
constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
constexpr ULONG LM_QUERYITEMTEXT = 0x0168;
constexpr ULONG LM_SETITEMHANDLE = 0x0169;
constexpr ULONG LM_QUERYITEMHANDLE = 0x016A;
constexpr ULONG LM_SEARCHSTRING = 0x016B;
constexpr ULONG LM_DELETEALL = 0x016E;

constexpr SHORT LIT_CURSOR = -4;
constexpr SHORT LIT_ERROR = -3;
constexpr SHORT LIT_MEMERROR = -2;
// The LIT_* names reuse values, and the direction decides the meaning: passed in, -1 is LIT_FIRST
// or LIT_END and -2 is LIT_SORTASCENDING; returned, they are LIT_NONE and LIT_MEMERROR. Cast
// SHORT1FROMMR to SHORT before comparing, since 65535 never equals -1.
constexpr SHORT LIT_NONE = -1;
constexpr SHORT LIT_FIRST = -1;
constexpr SHORT LIT_END = -1;
constexpr SHORT LIT_SORTASCENDING = -2;
constexpr SHORT LIT_SORTDESCENDING = -3;

constexpr USHORT LSS_SUBSTRING = 0x0001;
constexpr USHORT LSS_PREFIX = 0x0002;
// Added to one of the match kinds: a case-sensitive prefix search is 0x0006.
constexpr USHORT LSS_CASESENSITIVE = 0x0004;

constexpr USHORT LN_SELECT = 1;
constexpr USHORT LN_SETFOCUS = 2;
constexpr USHORT LN_KILLFOCUS = 3;
constexpr USHORT LN_SCROLL = 4;
constexpr USHORT LN_ENTER = 5;

// Combination box.
constexpr ULONG CBS_SIMPLE = 0x0001;
constexpr ULONG CBS_DROPDOWN = 0x0002;
constexpr ULONG CBS_DROPDOWNLIST = 0x0004;
// A combination box has its own codes and does not send those of its list: 5 is CBN_LBSCROLL here
// but LN_ENTER for a list box.
constexpr USHORT CBN_EFCHANGE = 1;
constexpr USHORT CBN_EFSCROLL = 2;
constexpr USHORT CBN_MEMERROR = 3;
constexpr USHORT CBN_LBSELECT = 4;
constexpr USHORT CBN_LBSCROLL = 5;
constexpr USHORT CBN_SHOWLIST = 6;
constexpr USHORT CBN_ENTER = 7;

// Menus.
constexpr ULONG MM_INSERTITEM = 0x0180;
constexpr ULONG MM_SETITEMTEXT = 0x018E;
constexpr ULONG MM_QUERYITEMATTR = 0x0191;
constexpr ULONG MM_SETITEMATTR = 0x0192;
constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
constexpr ULONG MM_ITEMIDFROMPOSITION = 0x0190;
constexpr ULONG MM_QUERYITEMTEXT = 0x018B;
constexpr USHORT MIS_TEXT = 0x0001;
constexpr USHORT MIS_SUBMENU = 0x0010;
constexpr USHORT MIS_SEPARATOR = 0x0004;
// Attributes are bits and can stand together: a checked and disabled item has 0x6000.
constexpr USHORT MIA_CHECKED = 0x2000;
constexpr USHORT MIA_DISABLED = 0x4000;

// Accelerator flags.
constexpr USHORT AF_CHAR = 0x0001;
// The AF_* values equal the KC_* flags of the same meaning bit for bit, for character, virtual
// key, Shift, Ctrl and Alt. Keep the two sets in step when changing either.
constexpr USHORT AF_VIRTUALKEY = 0x0002;
constexpr USHORT AF_SHIFT = 0x0008;
constexpr USHORT AF_CONTROL = 0x0010;
constexpr USHORT AF_ALT = 0x0020;

// ---- presentation parameters and colours --------------------------------------------------

constexpr ULONG PP_FOREGROUNDCOLOR = 1;
// The INDEX variants take a CLR_* or SYSCLR_* number, the plain ones an RGB value.
constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2;
constexpr ULONG PP_BACKGROUNDCOLOR = 3;
constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
// The value is a string of point size, dot and face name, such as "10.Helv".
constexpr ULONG PP_FONTNAMESIZE = 15;
constexpr ULONG QPF_NOINHERIT = 0x0001;

// Colour indexes are signed. Pass them with MPFROMLONG and read them with LONGFROMMP, or white
// turns into 4294967294.
constexpr LONG CLR_WHITE = -2;
constexpr LONG CLR_BLACK = -1;
constexpr LONG CLR_BACKGROUND = 0;
constexpr LONG CLR_BLUE = 1;
constexpr LONG CLR_RED = 2;
constexpr LONG CLR_PINK = 3;
constexpr LONG CLR_GREEN = 4;
constexpr LONG CLR_CYAN = 5;
constexpr LONG CLR_YELLOW = 6;
constexpr LONG CLR_NEUTRAL = 7;
constexpr LONG CLR_DARKGRAY = 8;
constexpr LONG CLR_DARKBLUE = 9;
constexpr LONG CLR_DARKRED = 10;
constexpr LONG CLR_DARKPINK = 11;
constexpr LONG CLR_DARKGREEN = 12;
constexpr LONG CLR_DARKCYAN = 13;
constexpr LONG CLR_BROWN = 14;
constexpr LONG CLR_PALEGRAY = 15;
// System colours lie well below CLR_WHITE, so fixed and system colours fit in one LONG without a
// clash.
constexpr LONG SYSCLR_WINDOW = -25;
constexpr LONG SYSCLR_WINDOWTEXT = -29;
constexpr LONG SYSCLR_DIALOGBACKGROUND = -34;

// ---- message boxes ------------------------------------------------------------------------

constexpr ULONG MB_OK = 0x0000;
// A message box style has one hex digit per choice: buttons, icon, default button, then mode and
// extras. MB_YESNO | MB_QUERY | MB_DEFBUTTON2 is 0x0114. The button sets are numbers, so combine
// at most one of them.
constexpr ULONG MB_OKCANCEL = 0x0001;
constexpr ULONG MB_RETRYCANCEL = 0x0002;
constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
constexpr ULONG MB_YESNO = 0x0004;
constexpr ULONG MB_YESNOCANCEL = 0x0005;
constexpr ULONG MB_CANCEL = 0x0006;
constexpr ULONG MB_ENTER = 0x0007;
constexpr ULONG MB_ENTERCANCEL = 0x0008;
constexpr ULONG MB_NOICON = 0x0000;
constexpr ULONG MB_QUERY = 0x0010;
constexpr ULONG MB_WARNING = 0x0020;
// Has the bits of both MB_QUERY and MB_WARNING; isolate the digit with 0x00F0 and compare instead
// of testing single bits.
constexpr ULONG MB_INFORMATION = 0x0030;
constexpr ULONG MB_ERROR = 0x0040;
constexpr ULONG MB_ICONQUESTION = MB_QUERY;
constexpr ULONG MB_ICONEXCLAMATION = MB_WARNING;
constexpr ULONG MB_ICONASTERISK = MB_INFORMATION;
constexpr ULONG MB_ICONHAND = MB_ERROR;
constexpr ULONG MB_DEFBUTTON1 = 0x0000;
constexpr ULONG MB_DEFBUTTON2 = 0x0100;
constexpr ULONG MB_DEFBUTTON3 = 0x0200;
constexpr ULONG MB_APPLMODAL = 0x0000;
constexpr ULONG MB_SYSTEMMODAL = 0x1000;
constexpr ULONG MB_HELP = 0x2000;
constexpr ULONG MB_MOVEABLE = 0x4000;

// Answers are numbered apart from the button sets: 4 is MBID_RETRY as an answer but MB_YESNO as a
// style. Failure is MBID_ERROR and not 0.
constexpr ULONG MBID_OK = 1;
constexpr ULONG MBID_CANCEL = 2;
constexpr ULONG MBID_ABORT = 3;
constexpr ULONG MBID_RETRY = 4;
constexpr ULONG MBID_IGNORE = 5;
constexpr ULONG MBID_YES = 6;
constexpr ULONG MBID_NO = 7;
constexpr ULONG MBID_HELP = 8;
constexpr ULONG MBID_ENTER = 9;
constexpr ULONG MBID_BUTTON1 = 0x0100;  // WinMessageBoxButtons: the first of its own buttons
constexpr ULONG MBID_ERROR = 0xFFFF;

// ---- alarms, pointers, system values ------------------------------------------------------

constexpr ULONG WA_WARNING = 0;
constexpr ULONG WA_NOTE = 1;
constexpr ULONG WA_ERROR = 2;

constexpr LONG SPTR_ARROW = 1;
constexpr LONG SPTR_TEXT = 2;
constexpr LONG SPTR_WAIT = 3;

constexpr LONG SV_CXSCREEN = 20;
constexpr LONG SV_CYSCREEN = 21;
constexpr LONG SV_CXSIZEBORDER = 4;
constexpr LONG SV_CYSIZEBORDER = 5;
constexpr LONG SV_CXDLGFRAME = 9;
constexpr LONG SV_CYDLGFRAME = 10;
constexpr LONG SV_CYTITLEBAR = 30;
constexpr LONG SV_CYMENU = 31;

// ---- presentation space and fonts ---------------------------------------------------------

constexpr LONG TXTBOX_TOPLEFT = 0;
constexpr LONG TXTBOX_BOTTOMLEFT = 1;
constexpr LONG TXTBOX_TOPRIGHT = 2;
constexpr LONG TXTBOX_BOTTOMRIGHT = 3;
constexpr LONG TXTBOX_CONCAT = 4;
// Size for the POINTL array whose slots the other TXTBOX_* values index. The width of a text is
// the x of the top right slot minus the x of the top left slot.
constexpr LONG TXTBOX_COUNT = 5;

constexpr ULONG QF_PUBLIC = 0x0001;
constexpr ULONG QF_PRIVATE = 0x0002;
constexpr LONG GPI_ERROR = -1;

// Font metrics record as filled by GpiQueryFonts (the fields our code reads).
constexpr ULONG FACESIZE = 32;
struct FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    // Room for 31 bytes and the terminator; a longer face name does not fit.
    CHAR szFacename[FACESIZE];
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmHeight;
    USHORT usWeightClass;
    USHORT fsSelection;
    // In tenths of a point: 120 means a 12 point font.
    SHORT sNominalPointSize;
};

// ---- resources ----------------------------------------------------------------------------

constexpr ULONG RT_POINTER = 1;
constexpr ULONG RT_BITMAP = 2;
constexpr ULONG RT_MENU = 3;
constexpr ULONG RT_DIALOG = 4;
constexpr ULONG RT_STRING = 5;
constexpr ULONG RT_ACCELTABLE = 8;
constexpr ULONG RT_RCDATA = 9;
constexpr ULONG RT_HELPTABLE = 18;
constexpr ULONG RT_HELPSUBTABLE = 19;

// ---- return codes of the Dos* calls this layer offers -------------------------------------

constexpr APIRET NO_ERROR = 0;
// APIRET results run opposite to BOOL ones: zero is success and any other value an error, so a
// plain truth test on a return code catches failures.
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_INVALID_MODULE = 189;
constexpr APIRET ERROR_RESOURCE_NOT_FOUND = 5;  // our code for a missing resource
