// BurnDeck's window-system API: anchor blocks and queues, windows, messages, dialogs, controls,
// menus, accelerators, message boxes, presentation parameters and a small drawing subset.
//
// Every window lives on the GUI thread, the first thread that created a message queue. Calls
// that touch a window from another thread are carried out on the GUI thread while the caller
// waits; WinSendMsg from another thread runs the window procedure there and returns its result.
#pragma once

#include "pm/pmdef.h"
#include "pm/pmres.h"

// ---- anchor blocks and message queues -----------------------------------------------------

HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG queueSize);
BOOL WinDestroyMsgQueue(HMQ hmq);
BOOL WinCancelShutdown(HMQ hmq, BOOL cancelAlways);
// The anchor block of the thread that owns the window (the GUI thread).
HAB WinQueryAnchorBlock(HWND hwnd);

constexpr ULONG PM_REMOVE = 1;
constexpr ULONG PM_NOREMOVE = 0;
BOOL WinGetMsg(HAB hab, QMSG* qmsg, HWND filter, ULONG first, ULONG last);
BOOL WinPeekMsg(HAB hab, QMSG* qmsg, HWND filter, ULONG first, ULONG last, ULONG remove);
MRESULT WinDispatchMsg(HAB hab, const QMSG* qmsg);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Timers: every timeoutMs a WM_TIMER (mp1 = id) is posted to the window, until it is stopped or
// the window is destroyed; starting a running timer again restarts its interval. Returns id,
// 0 when the window does not exist.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG timeoutMs);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id);

// ---- windows ------------------------------------------------------------------------------

BOOL WinRegisterClass(HAB hab, const char* className, PFNWP proc, ULONG classStyle, ULONG windowWords);
HWND WinCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, ULONG id, void* ctlData, void* presParams);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc);
HWND WinQueryDesktopWindow(HAB hab, ULONG hdc);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
HWND WinWindowFromID(HWND parent, ULONG id);
BOOL WinSetParent(HWND hwnd, HWND newParent, BOOL redraw);
BOOL WinSetOwner(HWND hwnd, HWND newOwner);
LONG WinQueryClassName(HWND hwnd, LONG size, char* buffer);
BOOL WinQueryWindowProcess(HWND hwnd, PID* pid, TID* tid);

void* WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* p);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG data, ULONG mask);

BOOL WinSetWindowText(HWND hwnd, const char* text);
LONG WinQueryWindowText(HWND hwnd, LONG size, char* buffer);
LONG WinQueryWindowTextLength(HWND hwnd);

BOOL WinEnableWindow(HWND hwnd, BOOL enable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinShowWindow(HWND hwnd, BOOL show);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
BOOL WinQueryWindowPos(HWND hwnd, SWP* swp);
BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect);
BOOL WinLockWindowUpdate(HWND desktop, HWND lock);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren);

BOOL WinSetFocus(HWND desktop, HWND hwnd);
HWND WinQueryFocus(HWND desktop);
HWND WinQueryActiveWindow(HWND desktop);
BOOL WinSetCapture(HWND desktop, HWND hwnd);
HWND WinQueryCapture(HWND desktop);

// ---- dialogs ------------------------------------------------------------------------------

HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dlgProc, HMODULE module, ULONG dlgId, void* createParams);
ULONG WinProcessDlg(HWND hwndDlg);
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dlgProc, HMODULE module, ULONG dlgId, void* createParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG result);
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG id, const char* text);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG id, LONG size, char* buffer);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2);
// Converts points between dialog units and window coordinates of a dialog.
BOOL WinMapDlgPoints(HWND hwndDlg, POINTL* points, ULONG count, BOOL toWindow);

// ---- frames, menus, accelerators, switch list ---------------------------------------------

HWND WinLoadMenu(HWND frame, HMODULE module, ULONG menuId);
HACCEL WinLoadAccelTable(HAB hab, HMODULE module, ULONG accelId);
BOOL WinSetAccelTable(HAB hab, HACCEL accel, HWND frame);
HACCEL WinQueryAccelTable(HAB hab, HWND frame);
BOOL WinDestroyAccelTable(HACCEL accel);
ULONG WinQueryTaskSizePos(HAB hab, ULONG screenGroup, SWP* swp);
HSWITCH WinAddSwitchEntry(const SWCNTRL* entry);
ULONG WinRemoveSwitchEntry(HSWITCH sw);

// ---- message boxes, alarms, pointers ------------------------------------------------------

ULONG WinMessageBox(HWND parent, HWND owner, const char* text, const char* caption, ULONG helpId, ULONG style);
// A message box with buttons of its own: `buttons` holds their texts ("~" before a mnemonic), at
// most four; the first is the default and the last also answers Escape. The style gives the icon
// and MB_MOVEABLE. Returns MBID_BUTTON1 plus the pressed button's index, MBID_ERROR without a box.
ULONG WinMessageBoxButtons(HWND owner, const char* text, const char* caption, ULONG style, const char* const* buttons,
                           ULONG count);
// The same box, ending also by itself: while it is up, `check(user)` runs on the GUI thread
// every `intervalMs`, and once it returns TRUE the box closes and `settledAnswer` is returned.
using PFNBOXCHECK = BOOL (*)(void* user);
ULONG WinMessageBoxButtonsUntil(HWND owner, const char* text, const char* caption, ULONG style,
                                const char* const* buttons, ULONG count, PFNBOXCHECK check, void* user,
                                ULONG intervalMs, ULONG settledAnswer);
BOOL WinAlarm(HWND desktop, ULONG kind);
APIRET DosBeep(ULONG frequency, ULONG durationMs);
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy);
BOOL WinSetPointer(HWND desktop, HPOINTER pointer);
HPOINTER WinQueryPointer(HWND desktop);
HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);
BOOL WinDestroyPointer(HPOINTER pointer);
LONG WinQuerySysValue(HWND desktop, LONG index);

// ---- dropped files -------------------------------------------------------------------------

// Whether files dragged from the desktop may be dropped on the window (and on its children
// that accept none themselves); a drop sends DM_DROPFILES. Only local files count: a drag that
// carries none is refused.
BOOL WinAcceptDrop(HWND hwnd, BOOL accept);

// ---- desktop notifications ---------------------------------------------------------------

// Shows a short notice (a title and a line of text) through the desktop's notification service
// on the session bus, for when the program's windows are not in view. Returns at once: TRUE when
// the notice was handed to the session bus, FALSE when the session has no bus. Whether a service
// shows it is not waited for; without one nothing happens.
BOOL WinNotify(const char* title, const char* text);

// ---- clipboard -------------------------------------------------------------------------

// Puts the text on the desktop's clipboard; TRUE when it is there.
BOOL WinSetClipboardText(const char* text);
// The clipboard's text, cut to fit `size` bytes with its terminator; returns its full length in
// bytes, -1 when the clipboard holds no text.
LONG WinQueryClipboardText(LONG size, char* buffer);

// ---- resources ----------------------------------------------------------------------------

LONG WinLoadString(HAB hab, HMODULE module, ULONG id, LONG size, char* buffer);
APIRET DosGetResource(HMODULE module, ULONG type, ULONG id, void** data);
APIRET DosFreeResource(void* data);
APIRET DosQueryResourceSize(HMODULE module, ULONG type, ULONG id, ULONG* size);

// ---- presentation parameters, presentation spaces, fonts ----------------------------------

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG size, const void* value);
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* foundId, ULONG size, void* value, ULONG options);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
// Painting: WinBeginPaint during WM_PAINT gives a space that draws on the window (origin bottom
// left); a space from WinGetPS measures text but draws nothing.
HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* updateRect);
BOOL WinEndPaint(HPS hps);
BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color);
BOOL GpiSetColor(HPS hps, LONG color);
LONG GpiQueryColor(HPS hps);
BOOL GpiMove(HPS hps, const POINTL* point);
LONG GpiLine(HPS hps, const POINTL* point);
LONG GpiPolyLineDisjoint(HPS hps, LONG count, const POINTL* points);
constexpr LONG GPI_OK = 1;

BOOL GpiQueryTextBox(HPS hps, LONG count, const char* text, LONG points, POINTL* result);
LONG GpiQueryFonts(HPS hps, ULONG options, const char* faceName, LONG* count, LONG metricsSize, FONTMETRICS* metrics);
