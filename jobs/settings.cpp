/*
 * Moves the settings between the record and the settings file, row by row of the key table, which
 * gives each key its type, field and default. LoadSettings opens the profile and ReadSettings
 * fetches the values, passing texts through QuerySettingText. A text too long for its field is not
 * cut but left empty and reported as a problem. SaveSettings writes the same rows back in one
 * update.
 */
#include "jobs/settings.h"

#include "jobs/cprofile.h"
#include "jobs/settings_report.h"
#include "jobs/settings_table.h"

#include <cstring>
#include <sys/stat.h>

bool QuerySettingText(CProfile& profile, const char* file, const char* key, const char* fallback, char* field,
                      std::size_t width, std::string& problem)
{
    std::uint32_t stored = 0;
    std::vector<char> text(width + 1);
    // The buffer grows for a long stored value, so that the length in the message is that of the
    // whole value and not of a cut one.
    if (profile.QuerySize(kSettingsApp, key, &stored) && stored > width)
        text.resize(stored + 1);
    profile.QueryString(kSettingsApp, key, fallback, static_cast<std::uint32_t>(text.size()), text.data());
    const std::size_t length = std::strlen(text.data());
    // A two-byte DrvLetter field takes a longer value by its first character: "E:" is stored as
    // "E". A first byte from 0x80 up is excluded, as it may be only part of a character.
    const bool letter = std::strcmp(key, "DrvLetter") == 0 && static_cast<unsigned char>(text[0]) < 0x80;
    if (length < width || (letter && width == 2)) {
        CopyField(field, width, text.data());
        return true;
    }
    field[0] = '\0';
    problem = std::string("the settings file ") + file + ": " + key + " holds at most " + std::to_string(width - 1) +
        " characters, its value there has " + std::to_string(length);
    return false;
}

SettingsProblems ReadSettings(CProfile& profile, const char* file, Settings& settings, const char* workPath)
{
    SettingsProblems problems;
    for (const SettingKey& key : SettingKeys()) {
        if (key.type == SettingType::kNumber) {
            settings.*key.number = profile.QueryLong(kSettingsApp, key.name, key.numberDefault);
            continue;
        }
        std::string problem;
        // A row without a default text, such as WorkPath, falls back to the caller's work path.
        const char* fallback = key.textDefault != nullptr ? key.textDefault : workPath;
        if (!QuerySettingText(profile, file, key.name, fallback, key.text(settings), key.width, problem))
            problems.push_back(problem);
    }
    return problems;
}

SettingsProblems LoadSettings(Settings& settings, const char* programDir, std::uintptr_t anchor,
                              const char* defaultWorkPath, SettingsReport* report)
{
    SettingsProblems problems;
    // Without a settings folder no file is opened: every query of the closed profile gives its
    // default, so the record gets the defaults, with an empty work path.
    bool haveFolder = programDir != nullptr && programDir[0] != '\0';
    const std::string file = haveFolder ? std::string(programDir) + "/" + kSettingsFileName : std::string();
    if (report != nullptr)
        *report = SettingsReport{};
    CProfile profile(anchor);
    // When the open fails, settings keeps what the caller had in it. A problem is added only if
    // the path exists and is not a regular file.
    if (haveFolder && profile.OpenIn(programDir, kSettingsFileName) == 0) {
        struct stat info;
        if (stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            problems.push_back("the settings file " + file +
                               " is not a regular file: nothing is read from it or saved in it");
        return problems;
    }
    // A null folder becomes an empty string here, because it serves as the work path below.
    if (!haveFolder)
        programDir = "";
    if (report != nullptr) {
        report->file = file;
        report->deviceAddressStored = profile.HasKey(kSettingsApp, "DevAddr");
        report->outside = profile.KeysOutside(kSettingsApp);
        profile.CollectUnreadable(&report->numbers);
    }
    const char* workPath = defaultWorkPath != nullptr && haveFolder ? defaultWorkPath : programDir;
    problems = ReadSettings(profile, file.c_str(), settings, workPath);
    profile.Close();
    return problems;
}

void SaveSettings(const Settings& settings, const char* programDir, std::uintptr_t anchor)
{
    CProfile profile(anchor);
    if (programDir == nullptr || programDir[0] == '\0' || profile.OpenIn(programDir, kSettingsFileName) == 0)
        return;
    profile.BeginUpdate();
    for (const SettingKey& key : SettingKeys()) {
        if (key.type == SettingType::kNumber)
            profile.WriteLong(kSettingsApp, key.name, settings.*key.number);
        else
            profile.WriteString(kSettingsApp, key.name, key.read(settings));
    }
    profile.CommitUpdate();  // all keys in one replace of the file
    profile.Close();
}
