// Wrappers that dialogs embed for the controls they work with. A wrapper knows its owner and
// the control id from the template and finds the control window the first time it needs it,
// because it is constructed before the dialog window exists.
#pragma once

#include <atomic>

#include "winlib/window.h"

struct OWNERITEM;

class CControl {
public:
    CControl(CWindow* owner, ULONG id);
    // Attaches to a control whose window is already known.
    explicit CControl(HWND hwnd);
    virtual ~CControl();

    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    // The control window; a lookup that fails leaves 0 and is tried again on the next call.
    HWND Handle();
    ULONG Id();
    MRESULT SendMsg(ULONG msg, MPARAM mp1, MPARAM mp2);

    virtual BOOL Create(HWND parent, ULONG style);
    virtual BOOL SetPos(LONG x, LONG y, LONG cx, LONG cy, BOOL show);
    virtual BOOL GetRect(RECTL& rect);
    virtual BOOL Enable(BOOL enable);
    virtual BOOL IsEnabled();
    virtual BOOL SetFocus();
    virtual BOOL Show(BOOL show);
    virtual BOOL SetText(const char* text);
    virtual LONG GetText(char* buffer, LONG size);
    virtual LONG GetTextLength();
    // FALSE: nothing drawn, the control draws the item itself.
    virtual BOOL DrawItem(OWNERITEM* item);

protected:
    void SetHandle(HWND hwnd) { ControlHandle = hwnd; }

private:
    CWindow* OwnerWindow;
    ULONG ControlId;
    HWND ControlHandle;
    HWND ParentHandle = 0;  // the owner's window at the time of the lookup
};

// List box, and the list part of a combination box. Results are the control's SHORT results,
// sign-extended, so LIT_NONE and the error codes stay negative.
class CListBox : public CControl {
public:
    CListBox(CWindow* owner, ULONG id) : CControl(owner, id) {}
    explicit CListBox(HWND hwnd) : CControl(hwnd) {}

    BOOL Create(HWND parent, ULONG style) override;

    LONG DeleteAll();
    // position: LIT_END, LIT_SORTASCENDING, LIT_SORTDESCENDING or an index.
    LONG Insert(const char* text, LONG position);
    LONG Select(LONG index);
    LONG Selection();
    // Clears the buffer, then copies the item's text; returns the copied length, or the
    // item's length when that is 0 or negative.
    LONG QueryItemText(LONG index, char* buffer, LONG size);
    // -1 when nothing is selected (the buffer then holds only zeros).
    LONG GetSelectedText(char* buffer, LONG size);
    LONG SetItemHandle(LONG index, ULONG value);
    ULONG GetItemHandle(LONG index);
    // start = LIT_FIRST searches from the top; exact FALSE matches a prefix. -1 when not found.
    LONG Search(const char* text, LONG start, BOOL exact);
};

class CComboBox : public CListBox {
public:
    CComboBox(CWindow* owner, ULONG id) : CListBox(owner, id) {}

    // size includes the terminating zero of the caller's buffer; 0 sets no limit.
    virtual void SetTextLimit(const char* text, LONG size);
};

class CEntryField : public CControl {
public:
    CEntryField(CWindow* owner, ULONG id) : CControl(owner, id) {}
    explicit CEntryField(HWND hwnd) : CControl(hwnd) {}

    // size includes the terminating zero of the caller's buffer, so the user can never type more
    // than the buffer holds; multi-line fields get their own limit message. 0 sets no limit.
    virtual void SetTextLimit(const char* text, LONG size);
};

class CCheckBox : public CControl {
public:
    CCheckBox(CWindow* owner, ULONG id) : CControl(owner, id) {}
    explicit CCheckBox(HWND hwnd) : CControl(hwnd) {}

    ULONG SetCheck(USHORT state);
    USHORT QueryCheck();
};

// Radio-button group, addressed through its first button. A group ends before the next
// control that has WS_GROUP.
class CRadioButton : public CCheckBox {
public:
    CRadioButton(CWindow* owner, ULONG firstButtonId) : CCheckBox(owner, firstButtonId) {}

    static constexpr LONG MaxButtons = 33;

    SHORT QueryCheckIndex();
    // Checks button n (from 0) and returns it; 0 when the group has fewer buttons.
    HWND CheckIndex(LONG n);
};

class CSpinButton : public CControl {
public:
    CSpinButton(CWindow* owner, ULONG id) : CControl(owner, id) {}

    BOOL SetLimits(LONG upper, LONG lower);
    BOOL SetValue(LONG value);
    LONG QueryValue();
};

// Pixel layout of a progress scale of n steps on a slider width pixels wide: the scale spans
// n * spacing pixels, centred.
struct ProgressScale {
    LONG spacing;
    LONG margin;
};
// false for n <= 0: no scale can be laid out.
bool ComputeProgressScale(LONG width, LONG n, ProgressScale* scale);

// Read-only, owner-drawn slider with a ribbon strip, used as a progress bar: a white shaft that
// fills from the left with a dark blue band edged in white.
class CProgressSlider : public CControl {
public:
    CProgressSlider(CWindow* owner, ULONG id) : CControl(owner, id) {}

    BOOL DrawItem(OWNERITEM* item) override;

    // n steps over the control's width; FALSE when n <= 0 or the control has no size.
    BOOL SetTicks(LONG n);
    BOOL SetProgress(LONG step);
    // A failed bar draws its band in red instead of dark blue; it is redrawn at once. Any
    // thread may call it.
    void SetFailed(BOOL failed);
    BOOL IsFailed() const { return Failed.load() ? TRUE : FALSE; }
    // An aborted bar draws its band in dark grey where it stopped (a failed one stays red).
    void SetAborted(BOOL aborted);
    BOOL IsAborted() const { return Aborted.load() ? TRUE : FALSE; }

private:
    std::atomic<bool> Failed{false};
    std::atomic<bool> Aborted{false};
};

class CMenu {
public:
    explicit CMenu(HWND menu) : MenuHandle(menu) {}

    // Searches submenus as well.
    BOOL SetItemEnabled(USHORT id, BOOL enable);

private:
    HWND MenuHandle;
};
