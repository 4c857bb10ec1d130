/*
 * Runs dialog windows whose behaviour lives in C++ objects, and keeps the font settings they
 * share. The object travels in the create parameters; DialogProc binds it to the window at
 * WM_INITDLG, passes later messages to CWindow::Dispatch, and deletes it at WM_DESTROY. Messages
 * left unhandled end in WinDefDlgProc. SetDialogFonts changes one record for the whole program,
 * which ApplyDialogFonts reads when it is called.
 */
#include "winlib/dialog.h"

#include <cstdio>
#include <cstring>

namespace {

DialogFontSettings fontSettings{TRUE, "8.Helv", "8.Helv"};

void CopyFontName(char (&target)[64], const char* name)
{
    // A longer name is cut to 63 characters plus the terminator, and a null name becomes an empty
    // string.
    std::snprintf(target, sizeof target, "%s", name ? name : "");
}

}  // namespace

DialogFontSettings& DialogFonts() { return fontSettings; }

void SetDialogFonts(BOOL keepTemplateFont, const char* normalFont, const char* boldFont)
{
    fontSettings.KeepTemplateFont = keepTemplateFont;
    CopyFontName(fontSettings.NormalFont, normalFont);
    CopyFontName(fontSettings.BoldFont, boldFont);
}

void ApplyDialogFonts(HWND dialog)
{
    HWND titleBar = WinWindowFromID(dialog, FID_TITLEBAR);
    if (!fontSettings.KeepTemplateFont) {
        const char* normal = fontSettings.NormalFont;
        // The size includes the terminating zero: "8.Helv" is passed as 7 bytes.
        WinSetPresParam(dialog, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(normal) + 1), normal);
    }
    // The title bar gets the bold font even when the template font is kept.
    if (titleBar) {
        const char* bold = fontSettings.BoldFont;
        WinSetPresParam(titleBar, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(bold) + 1), bold);
    }
}

// CWindow copies dataSize bytes into its own block, but CallerData stays a plain pointer to the
// caller's memory.
CDialog::CDialog(ULONG dialogId, void* callerData, ULONG dataSize)
    : CWindow(dialogId, dataSize, callerData), CallerData(callerData)
{}

const char* CDialog::GetClassName() const { return "CDialog"; }

void CDialog::GetClassInfo(WindowClassInfo& info) const
{
    info.className = "CDialog";
    info.procedure = &CDialog::DialogProc;
    info.windowWords = 4;
}

MRESULT CDialog::DefaultHandler(Message& m) { return WinDefDlgProc(m.window, m.msg, m.mp1, m.mp2); }

void CDialog::SetText(const char* text) { WinSetWindowText(Window, text); }

void CDialog::Hide(BOOL hide) { WinSetWindowPos(Window, 0, 0, 0, 0, 0, hide ? SWP_HIDE : SWP_SHOW); }

// The dialog manager dismisses the dialog as cancelled.
MRESULT CDialog::OnClose(Message& m) { return DefaultHandler(m); }

// CWindow::OnPaint would fill the area with the window colour, so painting goes to the dialog
// procedure instead.
MRESULT CDialog::OnPaint(Message& m) { return DefaultHandler(m); }

HWND CDialog::OnInitDialog(HWND focus) { return focus; }

ULONG CDialog::GetResult() { return Result; }

void CDialog::SetResult(ULONG value) { Result = value; }

BOOL CDialog::EnableItem(ULONG id, BOOL enable) { return WinEnableWindow(WinWindowFromID(Window, id), enable); }

LONG CDialog::GetItemText(ULONG id, LONG size, char* buffer)
{
    // Id 0 stands for the dialog itself and reads its title.
    if (id == 0)
        return WinQueryWindowText(Window, size, buffer);
    return static_cast<LONG>(WinQueryDlgItemText(Window, id, size, buffer));
}

BOOL CDialog::SetItemText(ULONG id, const char* text) { return WinSetDlgItemText(Window, id, text); }

MRESULT CDialog::DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto* object = static_cast<CWindow*>(WinQueryWindowPtr(hwnd, QWL_USER));
    Message message{hwnd, msg, mp1, mp2};
    if (msg == WM_DESTROY) {
        // No WinDefDlgProc here: there is nothing left for it to do with a dying dialog.
        if (object) {
            CWindow::Dispatch(object, message);
            CWindow::Unbind(hwnd, object);
        }
        return nullptr;
    }
    if (msg == WM_INITDLG) {
        auto* dialog = static_cast<CDialog*>(ObjectFromCreateParams(mp2));
        if (!dialog)
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        // A dialog is its own frame, so inherited methods that act on Frame reach this same
        // window.
        dialog->Bind(hwnd, hwnd);
        HWND focus = dialog->OnInitDialog(HWNDFROMMP(mp1));
        // FALSE leaves the choice of focus to the dialog manager; otherwise the result of
        // WinSetFocus tells it whether the focus was set here.
        if (focus == DEFAULT_FOCUS)
            return MRFROMLONG(FALSE);
        return MRFROMLONG(static_cast<LONG>(WinSetFocus(HWND_DESKTOP, focus)));
    }
    if (!object)
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    return CWindow::Dispatch(object, message);
}
