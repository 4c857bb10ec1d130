// Moving the settings between BURNDECK.INI in the program's directory and the record.
#pragma once

#include "jobs/project_record.h"

#include <cstdint>

constexpr char kSettingsFileName[] = "BURNDECK.INI";
constexpr char kSettingsApp[] = "General";

// Reads the keys into their fields, with the defaults for missing keys. When the file cannot
// be opened nothing is read and the record keeps what it holds. An empty `programDir` (no
// folder for the settings) gives the defaults, with an empty work path. A missing WorkPath is
// `defaultWorkPath` when given, else `programDir`.
void LoadSettings(ProjectRecord& record, const char* programDir, std::uintptr_t anchor = 0,
                  const char* defaultWorkPath = nullptr);
// Writes the keys back in one replace of the file, all or none of them; nothing is written
// when the file cannot be opened or `programDir` is empty.
void SaveSettings(const ProjectRecord& record, const char* programDir, std::uintptr_t anchor = 0);

// The default value of each key, as the Configure dialog's Default button needs them.
struct SettingsDefaults {
    const char* FolderName;
    const char* Prepare;
    const char* Author;
    const char* Image;
    const char* Record;
    const char* Record2;
    const char* VCDCreate;
    const char* DevAddr;
    const char* DrvLetter;
    std::uint32_t DummyMode;
    std::uint32_t UseDVDDAO;
    std::uint32_t EjectDisc;
    std::uint32_t BurnSpeed;
    std::uint32_t BufferSize;
    const char* LastOpenPath;
    const char* TvStandard;
    std::uint32_t DiscSize;
    const char* Convert;
    const char* Probe;
    std::uint32_t VerifyDisc;
    std::uint32_t TitleMenu;
    std::uint32_t MaxVideoRate;
    const char* MenuTitle;
    const char* MenuBackground;
    const char* MenuMusic;
};
extern const SettingsDefaults kSettingsDefaults;  // WorkPath defaults to the program directory
