/*
 * Runs the system's standard file dialog on one record, Data, which the constructor fills, the
 * dialog updates and the choosing methods read afterwards. The dialog calls HookProc, which finds
 * the object through the record and offers the message to the virtual HookMessage before the
 * default procedure gets it. ShowDialog sets the last flags and runs the dialog; Choose and
 * ChooseFiles build on it and refuse names that do not fit the caller's size. The derived choosers
 * set the dialog fonts and, for directories, the starting pattern.
 */
#include "ui/choosers.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "ui/deck_window.h"
#include "winlib/application.h"
#include "winlib/dialog.h"
#include "platform/i18n/i18n.h"

namespace {

// Copies at most size - 1 characters; the separator is '/', so backslashes become slashes.
void CopyName(char* out, size_t size, const char* name)
{
    // Clearing the whole buffer first leaves a terminator after a copy of any length: "abc" into 3
    // bytes gives "ab", and a null name gives an empty string.
    std::memset(out, 0, size);
    for (size_t i = 0; name && name[i] && i + 1 < size; ++i)
        out[i] = name[i];
    for (char* c = out; *c; ++c)
        if (*c == '\\')
            *c = '/';
}

}  // namespace

CFileDialog::CFileDialog(ULONG templateId, const char* initialName) : Data(std::make_unique<FILEDLG>())
{
    *Data = FILEDLG{};
    Data->cbSize = sizeof(FILEDLG);
    Data->fl = FDS_CENTER | (templateId ? FDS_CUSTOM : 0);
    // HookProc is static and gets no object, so the record carries this address for it to cast
    // back.
    Data->ulUser = reinterpret_cast<std::uintptr_t>(this);
    Data->pfnDlgProc = &CFileDialog::HookProc;
    Data->hMod = 0;
    Data->usDlgId = static_cast<USHORT>(templateId);
    CopyName(Data->szFullFile, sizeof Data->szFullFile, initialName);
}

// The name list of a multiple selection is kept until here; ChooseFiles copies the names out, so
// the caller's strings do not depend on it.
CFileDialog::~CFileDialog() { WinFreeFileDlgList(Data->papszFQFilename); }

MRESULT CFileDialog::HookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto* dlg = static_cast<FILEDLG*>(WinQueryWindowPtr(hwnd, QWL_USER));
    auto* object = dlg ? reinterpret_cast<CFileDialog*>(dlg->ulUser) : nullptr;
    if (object && object->HookMessage(hwnd, msg, mp1, mp2))
        return nullptr;
    return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

bool CFileDialog::HookMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_HELP)
        return OnHelpRequest(hwnd);
    if (msg == WM_CONTROL && !(Data->fl & FDS_MULTIPLESEL))
        OnFileTypeChanged(hwnd, mp1, mp2);
    return false;
}

void CFileDialog::OnFileTypeChanged(HWND, MPARAM, MPARAM) {}

bool CFileDialog::OnHelpRequest(HWND) { return false; }

bool CFileDialog::ShowDialog(HWND owner, const char* name)
{
    Data->fl |= IsOpenDialog() ? FDS_OPEN_DIALOG : FDS_SAVEAS_DIALOG;
    if (name) {
        char* slash = std::strrchr(Data->szFullFile, '/');
        size_t at = slash ? static_cast<size_t>(slash - Data->szFullFile) + 1 : 0;
        std::snprintf(Data->szFullFile + at, sizeof Data->szFullFile - at, "%s", name);
    }
    HWND shown = WinFileDlg(HWND_DESKTOP, owner, Data.get());
    return shown != 0 && Data->lReturn == static_cast<LONG>(DID_OK);
}

LONG CFileDialog::Choose(HWND owner, char* buffer, LONG size)
{
    // The size counts the terminator, so a buffer of 260 takes 259 characters. Whenever the result
    // is 0, the buffer is left as it was.
    if (!buffer || size <= 0 || !ShowDialog(owner, nullptr))
        return 0;
    size_t length = std::strlen(Data->szFullFile);
    if (length >= static_cast<size_t>(size)) {
        // A cut name would be another file or folder than the chosen one: refuse it, as the
        // picker refuses names longer than its own record.
        if (CApplication* app = GetApp())
            app->ErrorBox(kDeckCaption, 0, _("The name is too long (at most %ld characters):\n%s"),
                          static_cast<long>(size - 1), Data->szFullFile);
        return 0;
    }
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::memcpy(buffer, Data->szFullFile, length);
    return static_cast<LONG>(length);
}

bool CFileDialog::ChooseFiles(HWND owner, std::vector<std::string>& files, std::size_t size)
{
    files.clear();
    Data->fl |= FDS_MULTIPLESEL;
    if (!ShowDialog(owner, nullptr))
        return false;
    for (ULONG i = 0; Data->papszFQFilename && i < Data->ulFQFCount; ++i) {
        std::string name = Data->papszFQFilename[i];
        for (char& c : name)
            c = c == '\\' ? '/' : c;
        if (name.size() >= size) {
            // A cut name would be another file than the chosen one.
            if (CApplication* app = GetApp())
                app->ErrorBox(kDeckCaption, 0, _("The name is too long (at most %ld characters):\n%s"),
                              static_cast<long>(size - 1), name.c_str());
            // One name that does not fit also drops those gathered before it, so a false result
            // leaves the list empty.
            files.clear();
            return false;
        }
        files.push_back(std::move(name));
    }
    return !files.empty();
}

FileChooser::~FileChooser() = default;

bool FileChooser::HookMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INITDLG)
        ApplyDialogFonts(hwnd);
    // The base returns false for WM_INITDLG, so the default procedure still sets up the dialog
    // after the fonts.
    return CFileDialog::HookMessage(hwnd, msg, mp1, mp2);
}

DirectoryChooser::DirectoryChooser(ULONG templateId, const char* directory) : CFileDialog(templateId, nullptr)
{
    char start[CCHMAXPATH + 4];
    std::snprintf(start, sizeof start, "%s/%s", directory && directory[0] ? directory : ".", "*");
    CopyName(Data->szFullFile, sizeof Data->szFullFile, start);
}

DirectoryChooser::~DirectoryChooser() = default;

// The directory picker itself returns the directory the user chose, so only the fonts are ours.
bool DirectoryChooser::HookMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INITDLG)
        ApplyDialogFonts(hwnd);
    return CFileDialog::HookMessage(hwnd, msg, mp1, mp2);
}
