/*
 * Scans for recorders, lets the user pick one and gives back its address and, when one recorder
 * and one drive were found, the drive letter. ProposeDevice holds the buffer with the entries;
 * DeviceDialog lists them and sets the caller's pointer to the picked entry inside that buffer.
 * DeviceAddressOf then cuts the address out of the entry.
 */
#include "ui/device_dialog.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "burndeck/burndeck_resources.h"
#include "devices/aspi_scan.h"
#include "devices/cdrom_drive.h"
#include "winlib/application.h"

DeviceDialog::DeviceDialog(ULONG dialogId, int count, const char* entries, const char** choice)
    : CDialog(dialogId, nullptr, 0), Count(count), Entries(entries), Choice(choice), List(this, bdres::ID_DEVICE_LIST)
{}

DeviceDialog::~DeviceDialog() = default;

HWND DeviceDialog::OnInitDialog(HWND focus)
{
    if (!focus)
        return DEFAULT_FOCUS;
    const char* entry = Entries;
    // The entries lie back to back, each with its terminator: after "abc" at offset 0 the next one
    // starts at 4, so their handles are 1 and 5.
    for (int i = 0; i < Count; ++i, entry += std::strlen(entry) + 1) {
        LONG index = List.Insert(entry, LIT_END);
        if (index >= 0)
            List.SetItemHandle(index, static_cast<ULONG>(entry - Entries) + 1);
    }
    List.Select(0);
    return DEFAULT_FOCUS;
}

MRESULT DeviceDialog::OnCommand(Message& m)
{
    switch (SHORT1FROMMP(m.mp1)) {
    case DID_OK: {
        // Item handles hold the entry's offset in the buffer plus one, so 0 stays "none".
        LONG selected = List.Selection();
        ULONG handle = selected >= 0 ? List.GetItemHandle(selected) : 0;
        *Choice = handle ? Entries + (handle - 1) : nullptr;
        WinDismissDlg(Window, DID_OK);
        return nullptr;
    }
    case DID_CANCEL: WinDismissDlg(Window, DID_CANCEL); return nullptr;
    default: return CDialog::OnCommand(m);
    }
}

void DeviceAddressOf(const char* entry, char* out, size_t size)
{
    // The address ends at the first space: "A B C" gives "A", and an entry without a space is
    // taken whole.
    const char* space = std::strchr(entry, ' ');
    int length = space ? static_cast<int>(space - entry) : static_cast<int>(std::strlen(entry));
    std::snprintf(out, size, "%.*s", length, entry);
}

ProposeResult ProposeDevice(HWND owner, char* address, size_t addressSize, char* letter, size_t letterSize)
{
    CApplication* app = GetApp();
    if (!app)
        return ProposeResult::kKept;
    // The dialog's entries and the choice point into this buffer, so it has to live until the
    // address has been copied.
    char devices[4096] = {};
    char drives[32] = {};
    app->SetBusyPointer(TRUE);
    int n = ScanRecorders(sizeof devices, devices);
    int m = ListCdDriveLetters(sizeof drives, drives);
    app->SetBusyPointer(FALSE);
    if (n <= 0)
        return ProposeResult::kNoDevice;
    const char* choice = devices;
    ULONG result = app->DoModal(HWND_DESKTOP, owner, new DeviceDialog(bdres::DLG_DEVICE, n, devices, &choice));
    if (result != DID_OK || !choice)
        return ProposeResult::kKept;
    DeviceAddressOf(choice, address, addressSize);
    // With several recorders or drives nothing here tells which letter belongs to the chosen
    // recorder, so the letter is left empty.
    if (n == 1 && m == 1)
        std::snprintf(letter, letterSize, "%.1s", drives);
    else
        std::snprintf(letter, letterSize, "%s", "");
    return ProposeResult::kChosen;
}
