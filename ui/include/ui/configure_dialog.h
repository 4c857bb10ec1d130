// The Configure dialog: the TV standard, the disc size, the encoder's effort, the highest
// average video rate and the video tools, work path, tool
// paths, recorder, device address and drive letter, speed, buffer size, dummy mode, ejecting,
// verifying and the title menu with its heading, picture, music and the language of its buttons. It edits a copy and writes the real record only on an OK with
// every required field filled; the device address is not required.
#pragma once

#include <cstdint>

#include "jobs/project_record.h"
#include "winlib/controls.h"
#include "winlib/dialog.h"

// Shown in the dialog when Propose finds no device.
constexpr const char kNoDeviceNote[] =
    "No device found. DVD folders and ISO images can be made without one; burning needs a drive.";

class ConfigureDialog : public CDialog {
public:
    ConfigureDialog(ULONG dialogId, ProjectRecord* record, const char* programDir);
    ~ConfigureDialog() override;

    MRESULT OnCommand(Message& message) override;
    // No focus window: Default, which first puts the default values into the copy.
    HWND OnInitDialog(HWND focus) override;

    static constexpr LONG MinBurnSpeed = 0, MaxBurnSpeed = 16;
    static constexpr LONG MinBufferSize = 4, MaxBufferSize = 64;
    // A custom disc size in MiB.
    static constexpr LONG MinDiscSize = 1, MaxDiscSize = 999999;

private:
    bool ValidateAndStore();
    void ChooseTool(ULONG fieldId);
    // A file for field `fieldId` of the kinds `filters` names (the file chooser's filter list).
    void ChooseFile(ULONG fieldId, const char* filters);
    void ChooseWorkPath();
    void Propose();
    void LoadDefaults();
    void ShowVideo();
    void StoreVideo();

    ProjectRecord* Target;
    Settings Copy{};  // what the dialog shows, copied from the record when it is made
    char ProgramDir[kPathSize];
    CEntryField WorkPath, Prepare, Author, Image, Record, Record2, DevAddr, DrvLetter;
    CRadioButton Recorder;
    CSpinButton BurnSpeed, BufferSize;
    CCheckBox DummyMode, Eject, Verify, TitleMenu;
    CComboBox TvStandard;
    CRadioButton DiscKind;
    CSpinButton DiscSize;
    CEntryField Convert, Probe;
    CEntryField MenuTitle, MenuBackground, MenuMusic;
    CComboBox MenuLanguage;
    CComboBox EncodeQuality;
    CSpinButton MaxVideoRate;
};
