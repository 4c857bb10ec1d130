// Choosing the recording device: the device scan lists the recorders, the user picks one, and
// its address (and, with one device and one drive, the drive letter) go to the Configure dialog.
#pragma once

#include <cstddef>

#include "winlib/controls.h"
#include "winlib/dialog.h"

class DeviceDialog : public CDialog {
public:
    // entries: count zero-terminated texts one after another; *choice receives the chosen one.
    DeviceDialog(ULONG dialogId, int count, const char* entries, const char** choice);
    ~DeviceDialog() override;

    MRESULT OnCommand(Message& message) override;
    HWND OnInitDialog(HWND focus) override;

private:
    int Count;
    const char* Entries;
    const char** Choice;
    CListBox List;
};

// The address part of a device entry: everything before its first space.
void DeviceAddressOf(const char* entry, char* out, size_t size);

// How a Propose ended.
enum class ProposeResult {
    kChosen,    // address and letter are filled in
    kKept,      // the user cancelled, or chose nothing
    kNoDevice,  // the scan found no device; the caller tells the user
};

// Scans, lets the user choose and fills address and letter (the letter only when the system has
// exactly one device and one CD/DVD drive, else empty).
ProposeResult ProposeDevice(HWND owner, char* address, size_t addressSize, char* letter, size_t letterSize);
