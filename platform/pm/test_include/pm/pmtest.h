// Test seams of the window system (library burndeck_pm_test): drive the real widgets as a
// user would, answer message boxes, wait while the GUI thread keeps processing, and render a
// window to a PNG file. Call them on the GUI thread unless stated otherwise.
#pragma once

#include "pm/pmdef.h"

// Message boxes: the hook runs on the GUI thread once a box is on screen and answers it.
struct PmMessageBoxInfo {
    const char* text;
    const char* caption;
    ULONG style;
    ULONG helpId;
    HWND owner;
    bool onGuiThread;   // the box runs on the GUI thread
    const char* shown;  // the text as the box displays it (any markup rendered)
    // The buttons' texts joined by "|" (no mnemonics): a WinMessageBoxButtons box's in their
    // order, a standard box's as the toolkit shows them.
    const char* buttons = "";
};
// Answers a hook may give: an MBID_* presses that button with the mouse; PMTEST_KEY_ENTER and
// PMTEST_KEY_ESCAPE press that key on the box; PMTEST_LEAVE_OPEN leaves it for a person;
// MBID_BUTTON1 + i presses button i of a WinMessageBoxButtons box.
constexpr ULONG PMTEST_LEAVE_OPEN = 0;
constexpr ULONG PMTEST_KEY_ENTER = 0x10001;
constexpr ULONG PMTEST_KEY_ESCAPE = 0x10002;
using PmMessageBoxHook = ULONG (*)(const PmMessageBoxInfo& info, void* user);
void PmTestSetMessageBoxHook(PmMessageBoxHook hook, void* user);

// Mouse click on a control: in its middle, or on the indicator of a check box or radio button.
BOOL PmTestClick(HWND hwnd);
// Gives the control the keyboard focus and types the text key by key.
BOOL PmTestType(HWND hwnd, const char* text);
// Presses a virtual key (VK_ENTER, VK_NEWLINE, VK_ESC, VK_END, ...) on the focus widget of the
// window's top-level window, or on the control itself when it has the focus.
BOOL PmTestKey(HWND hwnd, USHORT vkey, USHORT kcModifiers = 0);
// Presses a character key with modifiers (KC_ALT, KC_CTRL, KC_SHIFT), e.g. Alt+X.
BOOL PmTestCharKey(HWND hwnd, char ch, USHORT kcModifiers);
// Chooses item index of a list box or combination box with the mouse (opening the list first).
BOOL PmTestChooseItem(HWND hwnd, LONG index);
// Opens the pull-down of the frame's menu that holds item id and clicks the item. Returns TRUE
// when the click was made (a disabled item is clicked as well, and does nothing).
BOOL PmTestChooseMenuItem(HWND frame, USHORT id);
// Whether the overflow button of the frame's menu bar, whose icon is loaded when first drawn,
// draws the icon of the style the application's style is made over.
BOOL PmTestMenuOverflowIconIsTheStyles(HWND frame);
// Renders the window (and its children) into a PNG file.
BOOL PmTestRenderPng(HWND hwnd, const char* path);
// Renders the message box that is up into a PNG file (from a message box hook).
BOOL PmTestRenderBoxPng(const char* path);

// Colour (0xRRGGBB) of the pixel at (x, y) of the rendered window, origin bottom left.
BOOL PmTestPixel(HWND hwnd, LONG x, LONG y, ULONG* rgb);

// Finds a control by id anywhere below a dialog (pages and child dialogs included).
HWND PmTestFindControl(HWND hwndDlg, ULONG id);
// The text as the control displays it (any markup rendered), for static texts.
BOOL PmTestShownText(HWND hwnd, LONG size, char* text);
// Geometry of the real widget relative to its top-level window, in pixels, origin top left.
BOOL PmTestWidgetRect(HWND hwnd, LONG* x, LONG* y, LONG* cx, LONG* cy);
// How many pixels wider than the room its widget gives it the text of a static text, push
// button, check box or radio button is in the widget's font (0 when it fits; -1 for other
// windows). The room of a button is its width less its margins, of a check box or radio button
// its width less the indicator.
LONG PmTestTextOverflow(HWND hwnd);
// A shown top-level window's frame (its title bar and borders as far as the platform tells) and
// the screen's available area, in pixels, origin top left of the screen.
BOOL PmTestFrameOnScreen(HWND hwnd, RECTL* frame, RECTL* available);
// Whether a user can bring the control into view: a dialog too large for the screen scrolls to
// it (as the keyboard focus would); TRUE when it then lies whole in the part the window shows,
// or, when it is larger than that part, fills it.
BOOL PmTestControlReachable(HWND hwnd);
// TRUE when the real widget is shown on screen (it and all its parents are visible).
BOOL PmTestWidgetVisible(HWND hwnd);
// The dialog unit base: the character width and height four and eight units across and down make.
BOOL PmTestDialogCharSize(HWND hwndDlg, LONG* cxChar, LONG* cyChar);
// Family name of the installed font the window draws with.
LONG PmTestFontFamily(HWND hwnd, LONG size, char* buffer);

// Drops files on the window as a file manager's drag would end there: the drag goes to the
// window or the nearest parent that accepts drops, enters, moves and drops, and the DM_DROPFILES
// it causes has been handled on return. The paths are made file URLs; PmTestDropUriList drops
// the text/uri-list given as it stands. TRUE when a window took the drop.
BOOL PmTestDropFiles(HWND hwnd, const char* const* paths, ULONG count);
BOOL PmTestDropUriList(HWND hwnd, const char* uriList);

// Desktop notifications. While a hook is set, WinNotify hands its title and text to the hook
// instead of the session bus (null removes it).
using PmNotifyHook = void (*)(const char* title, const char* text, void* user);
void PmTestSetNotifyHook(PmNotifyHook hook, void* user);
// A notification service of the test's own on the session bus that DBUS_SESSION_BUS_ADDRESS
// names: it owns org.freedesktop.Notifications and tells the hook the summary and body of every
// Notify call it answers (on the GUI thread, while it processes events). FALSE when there is no
// such bus or the name is taken. It serves until the process ends.
BOOL PmTestServeNotifications(PmNotifyHook hook, void* user);

// Ends the desktop session as far as the program can tell (callable from any thread).
void PmTestSystemShutdown();

// Keeps the GUI thread processing (events, sent and posted messages) until done(user) returns
// true or timeoutMs passes. Returns the last value of done.
using PmTestCondition = bool (*)(void* user);
bool PmTestPumpUntil(PmTestCondition done, void* user, ULONG timeoutMs);
// Processes what is pending for about ms milliseconds.
void PmTestPump(ULONG ms);
