// Moving the settings between BURNDECK.INI in the program's directory and a Settings record,
// key by key as jobs/settings_table.h lists them.
#pragma once

#include "jobs/project_record.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr char kSettingsFileName[] = "BURNDECK.INI";
constexpr char kSettingsApp[] = "General";

class CProfile;
struct SettingsReport;

// What a load found that the user must be told, one sentence each (no final stop); empty when
// all was well.
using SettingsProblems = std::vector<std::string>;

// Reads the keys into their fields, with the defaults for missing keys. A number is read in the
// hex form it is saved in or as a plain decimal number; any other value gives the default and is
// noted in `report`, as are keys outside [General]. When the file cannot be opened nothing is read and the record keeps what it holds; a settings file that is not a
// regular file (a FIFO, a folder) is refused at once and named among the problems. A stored
// text too long for its field leaves the field empty and is named too. An empty `programDir`
// (no folder for the settings) gives the defaults, with an empty work path. A missing WorkPath
// is `defaultWorkPath` when given, else `programDir`.
SettingsProblems LoadSettings(Settings& settings, const char* programDir, std::uintptr_t anchor = 0,
                              const char* defaultWorkPath = nullptr, SettingsReport* report = nullptr);

// Reads the text key `key` of the settings file `file` into its field of `width` bytes
// (terminator included): the stored text, or `fallback` when there is none. A stored text that
// does not fit is never cut, since it would name another file or folder or end inside a
// character: the field is left empty and false is returned with `problem` saying why. Only
// DrvLetter takes the first character of a longer value (a drive written "E:"), when that
// character is a single byte.
bool QuerySettingText(CProfile& profile, const char* file, const char* key, const char* fallback, char* field,
                      std::size_t width, std::string& problem);
// Reads every key of the settings table from the open `profile` (the file `file`) into
// `settings`, a missing key giving its default and a missing WorkPath `workPath`. Each stored
// text too long for its field is one of the problems returned.
SettingsProblems ReadSettings(CProfile& profile, const char* file, Settings& settings, const char* workPath);
// Writes the keys back in one replace of the file, all or none of them; nothing is written
// when the file cannot be opened or `programDir` is empty.
void SaveSettings(const Settings& settings, const char* programDir, std::uintptr_t anchor = 0);
