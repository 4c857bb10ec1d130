/*
 * Wraps Presentation Manager controls in small C++ classes whose methods turn into window messages
 * or window calls. The control classes reach their window through CControl::Handle(), which looks
 * it up by id on first need and keeps it, so a wrapper can be built before its window exists. List
 * box indexes and results travel as 16-bit halves and are widened again here. A progress slider
 * needs its size before SetTicks, and SetTicks before SetProgress. Its Failed and Aborted flags
 * are written by the setters and read by DrawItem, which picks the ribbon colour from them.
 */
#include "winlib/controls.h"

#include <algorithm>
#include <cstring>

namespace {

// The sign must survive the widening: 0xFFFF comes back as -1, not 65535, so callers can test for
// "none" or an error with a plain < 0.
LONG ShortResult(MRESULT r) { return static_cast<SHORT>(SHORT1FROMMR(r)); }

// Keeps the low 16 bits, so the special index -1 goes out as 0xFFFF.
USHORT AsUShort(LONG v) { return static_cast<USHORT>(v); }

// Buffer sizes travel in 16 bits.
USHORT BufferSize16(LONG size) { return static_cast<USHORT>(std::clamp<LONG>(size, 0, 0xFFFF)); }

// A single-line limit is a signed 16-bit count; a larger buffer must not wrap it into a small one.
MPARAM EntryLimit(LONG size) { return MPFROMSHORT(static_cast<USHORT>(std::clamp<LONG>(size - 1, 0, 0x7FFF))); }

}  // namespace

// ---- CControl -----------------------------------------------------------------------------

CControl::CControl(CWindow* owner, ULONG id) : OwnerWindow(owner), ControlId(id), ControlHandle(0) {}

// Wraps a window that already exists; Id() asks that window for its id when somebody needs it.
CControl::CControl(HWND hwnd) : OwnerWindow(nullptr), ControlId(0), ControlHandle(hwnd) {}

// The window is not destroyed with the wrapper, which is what lets CheckIndex use a temporary one.
CControl::~CControl() = default;

HWND CControl::Handle()
{
    // A lookup that fails leaves the handle 0, so the next call tries again. A handle once found
    // is kept and not looked up again here. ControlId is tested directly, not through Id(), or the
    // two methods could call each other without end.
    if (ControlHandle == 0 && ControlId != 0) {
        if (OwnerWindow)
            ParentHandle = OwnerWindow->Window;
        // The owner's window is read at each attempt, since the owner may have had none when this
        // object was built.
        ControlHandle = WinWindowFromID(ParentHandle, ControlId);
    }
    return ControlHandle;
}

ULONG CControl::Id()
{
    if (ControlId == 0)
        ControlId = WinQueryWindowUShort(Handle(), QWS_ID);
    return ControlId;
}

MRESULT CControl::SendMsg(ULONG msg, MPARAM mp1, MPARAM mp2) { return WinSendMsg(Handle(), msg, mp1, mp2); }

BOOL CControl::Create(HWND, ULONG) { return FALSE; }

BOOL CControl::SetPos(LONG x, LONG y, LONG cx, LONG cy, BOOL show)
{
    // No SWP_ZORDER is set, so the 0 for the sibling window is ignored. With show FALSE the
    // control is hidden, not left as it was.
    return WinSetWindowPos(Handle(), 0, x, y, cx, cy, SWP_MOVE | SWP_SIZE | (show ? SWP_SHOW : SWP_HIDE));
}

BOOL CControl::GetRect(RECTL& rect)
{
    // Zeroed so that rect has defined values even when the query fails; the caller tells by the
    // return value.
    SWP swp{};
    BOOL ok = WinQueryWindowPos(Handle(), &swp);
    // PM counts y upwards from the parent's lower left corner, so yTop is the larger value. A
    // control at 10,20 of size 100 by 30 gives 10,20,110,50.
    rect = RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
    return ok;
}

BOOL CControl::Enable(BOOL enable) { return WinEnableWindow(Handle(), enable); }

BOOL CControl::IsEnabled() { return WinIsWindowEnabled(Handle()); }

BOOL CControl::SetFocus() { return WinSetFocus(HWND_DESKTOP, Handle()); }

// Without SWP_MOVE and SWP_SIZE the four zeros have no effect; the position and size stay.
BOOL CControl::Show(BOOL show) { return WinSetWindowPos(Handle(), 0, 0, 0, 0, 0, show ? SWP_SHOW : SWP_HIDE); }

BOOL CControl::SetText(const char* text) { return WinSetWindowText(Handle(), text); }

LONG CControl::GetText(char* buffer, LONG size) { return WinQueryWindowText(Handle(), size, buffer); }

LONG CControl::GetTextLength() { return WinQueryWindowTextLength(Handle()); }

BOOL CControl::DrawItem(OWNERITEM*) { return FALSE; }

// ---- CListBox -----------------------------------------------------------------------------

BOOL CListBox::Create(HWND parent, ULONG style)
{
    // The window starts with no size, so SetPos has to follow before anything shows. The parent is
    // also the owner and so receives the notifications.
    HWND hwnd = WinCreateWindow(parent, WC_LISTBOX, "", WS_VISIBLE | LS_NOADJUSTPOS | LS_HORZSCROLL | style, 0, 0, 0, 0,
                                parent, HWND_TOP, Id(), nullptr, nullptr);
    SetHandle(hwnd);
    return hwnd ? TRUE : FALSE;
}

LONG CListBox::DeleteAll() { return ShortResult(SendMsg(LM_DELETEALL, nullptr, nullptr)); }

LONG CListBox::Insert(const char* text, LONG position)
{
    return ShortResult(SendMsg(LM_INSERTITEM, MPFROMSHORT(AsUShort(position)), MPFROMP(text)));
}

LONG CListBox::Select(LONG index)
{
    return ShortResult(SendMsg(LM_SELECTITEM, MPFROMSHORT(AsUShort(index)), MPFROMLONG(TRUE)));
}

// The list box answers the first selection after the given start; LIT_FIRST asks from the
// top, so that item 0 is found as well.
LONG CListBox::Selection()
{
    return ShortResult(SendMsg(LM_QUERYSELECTION, MPFROMSHORT(AsUShort(LIT_FIRST)), nullptr));
}

LONG CListBox::QueryItemText(LONG index, char* buffer, LONG size)
{
    // An unusable buffer gives 0. Otherwise the buffer is cleared first, so it holds an empty
    // string on the early return below.
    if (!buffer || size <= 0)
        return 0;
    std::memset(buffer, 0, static_cast<size_t>(size));
    LONG length = ShortResult(SendMsg(LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(AsUShort(index)), nullptr));
    if (length <= 0)
        return length;
    // The index and the buffer size share one parameter. A size of 70000 is sent as 65535; a bare
    // cast would make it 4464.
    return ShortResult(SendMsg(LM_QUERYITEMTEXT, MPFROM2SHORT(AsUShort(index), BufferSize16(size)), MPFROMP(buffer)));
}

LONG CListBox::GetSelectedText(char* buffer, LONG size)
{
    // Cleared here as well, because without a selection QueryItemText is not reached.
    if (buffer && size > 0)
        std::memset(buffer, 0, static_cast<size_t>(size));
    LONG selected = Selection();
    if (selected < 0)
        return -1;
    return QueryItemText(selected, buffer, size);
}

LONG CListBox::SetItemHandle(LONG index, ULONG value)
{
    return ShortResult(SendMsg(LM_SETITEMHANDLE, MPFROMSHORT(AsUShort(index)), MPFROMULONG(value)));
}

// An item handle is a full 32-bit value; cutting it to 16 bits would lose it.
ULONG CListBox::GetItemHandle(LONG index)
{
    return ULONGFROMMR(SendMsg(LM_QUERYITEMHANDLE, MPFROMSHORT(AsUShort(index)), nullptr));
}

LONG CListBox::Search(const char* text, LONG start, BOOL exact)
{
    // Without exact, an item that merely begins with the text matches too.
    USHORT flags = exact ? 0 : LSS_PREFIX;
    return ShortResult(SendMsg(LM_SEARCHSTRING, MPFROM2SHORT(flags, AsUShort(start)), MPFROMP(text)));
}

// ---- entry fields -------------------------------------------------------------------------

void CComboBox::SetTextLimit(const char* text, LONG size)
{
    // The limit goes first, because a text set under a smaller limit could be cut. size counts the
    // terminating zero: 256 allows 255 characters.
    if (size > 0)
        SendMsg(EM_SETTEXTLIMIT, EntryLimit(size), nullptr);
    if (text)
        SetText(text);
}

void CEntryField::SetTextLimit(const char* text, LONG size)
{
    if (size > 0) {
        char className[64] = {};
        // A multi-line field takes its limit through a message of its own, as a full 32-bit count,
        // so the class decides. If no class name comes back, no limit is sent, but the text is
        // still set.
        WinQueryClassName(Handle(), sizeof className, className);
        if (std::strlen(className) > 1) {
            if (std::strcmp(className, WC_MLE) == 0)
                SendMsg(MLM_SETTEXTLIMIT, MPFROMLONG(size - 1), nullptr);
            else
                SendMsg(EM_SETTEXTLIMIT, EntryLimit(size), nullptr);
        }
    }
    if (text)
        SetText(text);
}

// ---- buttons ------------------------------------------------------------------------------

ULONG CCheckBox::SetCheck(USHORT state) { return ULONGFROMMR(SendMsg(BM_SETCHECK, MPFROMSHORT(state), nullptr)); }

USHORT CCheckBox::QueryCheck() { return SHORT1FROMMR(SendMsg(BM_QUERYCHECK, nullptr, nullptr)); }

// The cast to SHORT keeps -1 for a group with no button checked.
SHORT CRadioButton::QueryCheckIndex()
{
    return static_cast<SHORT>(SHORT1FROMMR(SendMsg(BM_QUERYCHECKINDEX, nullptr, nullptr)));
}

HWND CRadioButton::CheckIndex(LONG n)
{
    // Handle() must be the first button of the group, as counting starts there: n = 2 takes two
    // steps through the siblings. The walk ends without a check at the last sibling, at the next
    // WS_GROUP or after MaxButtons, and then 0 is returned.
    HWND button = Handle();
    for (LONG i = 0; button && i < MaxButtons; ++i) {
        if (i == n) {
            CCheckBox check(button);
            check.SetCheck(1);
            return button;
        }
        HWND next = WinQueryWindow(button, QW_NEXT);
        if (next && (WinQueryWindowULong(next, QWL_STYLE) & WS_GROUP))
            break;  // the next group begins
        button = next;
    }
    return 0;
}

// ---- spin button --------------------------------------------------------------------------

BOOL CSpinButton::SetLimits(LONG upper, LONG lower)
{
    // The upper limit goes in the first parameter, the lower in the second.
    return ULONGFROMMR(SendMsg(SPBM_SETLIMITS, MPFROMLONG(upper), MPFROMLONG(lower))) ? TRUE : FALSE;
}

BOOL CSpinButton::SetValue(LONG value)
{
    return ULONGFROMMR(SendMsg(SPBM_SETCURRENTVALUE, MPFROMLONG(value), nullptr)) ? TRUE : FALSE;
}

LONG CSpinButton::QueryValue()
{
    LONG value = 0;
    // A text length of 0 asks for the number itself, written through the pointer to value.
    // WinSendMsg returns only after the control has answered, so a local variable will do. Without
    // an answer the result is 0.
    SendMsg(SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
    return value;
}

// ---- progress slider ----------------------------------------------------------------------

bool ComputeProgressScale(LONG width, LONG n, ProgressScale* scale)
{
    if (n <= 0 || !scale)
        return false;
    // Whole pixels per step, with the remainder shared between both ends: width 205 and n = 10
    // give spacing 20 and margin (205 - 200) / 2 = 2. With more steps than pixels the spacing is
    // 0.
    scale->spacing = width / n;
    scale->margin = (width - n * scale->spacing) / 2;
    return true;
}

BOOL CProgressSlider::SetTicks(LONG n)
{
    // The scale comes from the window's present size, so SetTicks has to be called again after a
    // resize.
    RECTL r{};
    if (!WinQueryWindowRect(Handle(), &r))
        return FALSE;
    LONG width = r.xRight - r.xLeft;
    LONG height = r.yTop - r.yBottom;
    ProgressScale scale{};
    if (!ComputeProgressScale(width, n, &scale))
        return FALSE;

    // Both scales get the same count and spacing. data and params live on the stack, which is
    // enough for a sent message.
    SLDCDATA data{sizeof(SLDCDATA), AsUShort(n), AsUShort(scale.spacing), AsUShort(n), AsUShort(scale.spacing)};
    WNDPARAMS params{};
    params.fsStatus = WPM_CTLDATA;
    params.cbCtlData = sizeof data;
    params.pCtlData = &data;
    SendMsg(WM_SETWINDOWPARAMS, MPFROMP(&params), nullptr);

    // The shaft starts margin pixels from the left and 1 pixel from the bottom.
    SendMsg(SLM_SETSLIDERINFO, MPFROMSHORT(SMA_SHAFTPOSITION), MPFROM2SHORT(AsUShort(scale.margin), 1));
    // Two pixels less than the height leaves one free above the shaft and one below.
    SendMsg(SLM_SETSLIDERINFO, MPFROMSHORT(SMA_SHAFTDIMENSIONS), MPFROMLONG(height - 2));
    return TRUE;
}

BOOL CProgressSlider::SetProgress(LONG step)
{
    // The arm is placed by increments of the scale, not by pixels.
    MRESULT r = SendMsg(SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(step));
    return ULONGFROMMR(r) ? TRUE : FALSE;
}

void CProgressSlider::SetFailed(BOOL failed)
{
    // exchange stores the new state and returns the old one in one step, so setting the same state
    // twice causes no second repaint.
    if (Failed.exchange(failed != FALSE) != (failed != FALSE))
        WinInvalidateRect(Handle(), nullptr, FALSE);
}

void CProgressSlider::SetAborted(BOOL aborted)
{
    if (Aborted.exchange(aborted != FALSE) != (aborted != FALSE))
        WinInvalidateRect(Handle(), nullptr, FALSE);
}

BOOL CProgressSlider::DrawItem(OWNERITEM* item)
{
    // TRUE tells the slider that the part has been painted, FALSE leaves it to the slider.
    if (!item)
        return FALSE;
    const RECTL& rect = item->rclItem;
    switch (item->idItem) {
    case SDA_RIBBONSTRIP: {
        // White edges along the top and the bottom, dark blue between them (red when failed,
        // dark grey when aborted).
        POINTL edges[4] = {{rect.xLeft, rect.yTop - 1},
                           {rect.xRight, rect.yTop - 1},
                           {rect.xLeft, rect.yBottom},
                           {rect.xRight, rect.yBottom}};
        GpiSetColor(item->hps, CLR_WHITE);
        GpiPolyLineDisjoint(item->hps, 4, edges);
        // The band leaves out the two edge rows. For yBottom 10 and yTop 20 the lines lie on rows
        // 19 and 10 and the fill covers 11 to 18, as the top of a rectangle is exclusive.
        RECTL band = rect;
        band.yBottom += 1;
        band.yTop -= 1;
        // Failed is tested first, so red wins when both flags are set.
        WinFillRect(item->hps, &band, Failed.load() ? CLR_RED : Aborted.load() ? CLR_DARKGRAY : CLR_DARKBLUE);
        return TRUE;
    }
    case SDA_SLIDERSHAFT: WinFillRect(item->hps, &rect, CLR_WHITE); return TRUE;
    default: return FALSE;  // background and arm: the slider draws them
    }
}

// ---- menu ---------------------------------------------------------------------------------

BOOL CMenu::SetItemEnabled(USHORT id, BOOL enable)
{
    // TRUE beside the id extends the search to submenus. The second parameter is a mask and the
    // new value under it, so only the disabled bit changes.
    MRESULT r = WinSendMsg(MenuHandle, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                           MPFROM2SHORT(MIA_DISABLED, enable ? 0 : MIA_DISABLED));
    return ULONGFROMMR(r) ? TRUE : FALSE;
}
