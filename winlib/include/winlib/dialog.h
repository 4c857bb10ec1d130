// Window object for a dialog loaded from a dialog template: the dialog procedure binds the
// object when the dialog is initialised, routes every later message through Dispatch and
// deletes the object when the dialog window is destroyed.
#pragma once

#include "winlib/window.h"

// OnInitDialog's answer when the dialog manager is to choose the focus itself.
constexpr HWND DEFAULT_FOCUS = static_cast<HWND>(-1);

// Font policy for every dialog the program creates; the program fills it once at start.
struct DialogFontSettings {
    BOOL KeepTemplateFont;  // newer systems keep the template's font in the dialog body
    char NormalFont[64];    // "9.WarpSans" or "8.Helv"
    char BoldFont[64];      // "9.WarpSans Bold" or "8.Helv"
};
DialogFontSettings& DialogFonts();
void SetDialogFonts(BOOL keepTemplateFont, const char* normalFont, const char* boldFont);
// Body font (unless the template's is kept) and bold title bar font.
void ApplyDialogFonts(HWND dialog);

class CDialog : public CWindow {
public:
    CDialog(ULONG dialogId, void* callerData, ULONG dataSize);

    const char* GetClassName() const override;
    void GetClassInfo(WindowClassInfo& info) const override;
    MRESULT DefaultHandler(Message& message) override;
    void SetText(const char* text) override;
    void Hide(BOOL hide) override;
    MRESULT OnClose(Message& message) override;
    MRESULT OnPaint(Message& message) override;

    // focus = mp1 of WM_INITDLG; returns the window to give the focus, or DEFAULT_FOCUS.
    virtual HWND OnInitDialog(HWND focus);
    virtual ULONG GetResult();
    virtual void SetResult(ULONG value);

    BOOL EnableItem(ULONG id, BOOL enable);
    // id 0 reads the dialog's own title.
    LONG GetItemText(ULONG id, LONG size, char* buffer);
    BOOL SetItemText(ULONG id, const char* text);

    static MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

    void* CallerData;  // the caller's data; DataBlock holds a private copy of it

protected:
    ULONG Result = 0;
};
