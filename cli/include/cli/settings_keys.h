// The keys of the settings file as the command line names them: reading a settings
// file of any name, and changing one key for a single run (--set KEY=VALUE). Nothing here ever
// writes a settings file.
#pragma once

#include <string>
#include <vector>

struct Settings;
struct SettingsReport;

// Checks KEY and VALUE and, when `settings` is given, stores VALUE in the key's field
// (SetSettingValue of jobs/settings_table.h). False with `error` naming the key and what is wrong.
bool SetSetting(Settings* settings, const std::string& key, const std::string& value, std::string& error);

// Reads the keys from the settings file at `path` as the window program reads
// BURNDECK.INI, a missing key giving its default; the work path defaults to the folder that
// holds the file. The file must exist: it is never created. False with `error` saying why; a
// number that is neither decimal nor in the stored hex form is such an error, one line for
// each, with the file, the line, the key and the value. `notes` gets a line for each key
// outside [General], which is not read.
bool LoadSettingsFile(Settings& settings, const std::string& path, std::string& error,
                      std::vector<std::string>* notes = nullptr);

// What the command line makes of a report of the settings read: false with `error` (a line
// for each number that could not be read, as above), and a note for each key outside
// [General].
bool CheckSettingsReport(const SettingsReport& report, std::string& error, std::vector<std::string>* notes);

// "WorkPath, FolderName, ...": every key --set takes, in the settings file's order.
std::string SettingKeyNames();
