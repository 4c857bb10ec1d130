/*
 * Connects the command line to the settings table and the settings file reader. LoadSettingsFile
 * checks the path, opens the profile, and gathers a report of stray keys and unreadable numbers
 * around the reading of the settings. CheckSettingsReport then turns that report into the error
 * text and the notes.
 */
#include "cli/settings_keys.h"

#include "cli/cli_args.h"

#include "jobs/cprofile.h"
#include "jobs/project_record.h"
#include "jobs/settings.h"
#include "jobs/settings_report.h"
#include "jobs/settings_table.h"
#include "platform/profile/program_dir.h"
#include "platform/i18n/i18n.h"

std::string SettingKeyNames() { return OfferedSettingNames(); }

bool SetSetting(Settings* settings, const std::string& name, const std::string& value, std::string& error)
{
    return SetSettingValue(settings, name.c_str(), value, error);
}

bool LoadSettingsFile(Settings& settings, const std::string& path, std::string& error, std::vector<std::string>* notes)
{
    // Opening a profile creates a missing file; a settings file named on the command line must be there.
    if (!IsFileArgument(path, FileArgument::kSettings, error))
        return false;
    char folder[kPathSize];
    // The file's own folder is passed to ReadSettings below as the default work path.
    if (!DirectoryOfPath(path.c_str(), folder, sizeof folder)) {
        error = i18n::Format(_("the folder of the settings file %s is too long for the work path"), path.c_str());
        return false;
    }
    CProfile profile(0);
    if (profile.Open(path.c_str()) == 0) {
        error = i18n::Format(_("cannot read the settings file %s"), path.c_str());
        return false;
    }
    SettingsReport report;
    report.file = path;
    report.outside = profile.KeysOutside(kSettingsApp);
    profile.CollectUnreadable(&report.numbers);
    // From here on `settings` may already be changed when false is returned, so a caller should
    // use it only after true.
    const SettingsProblems problems = ReadSettings(profile, path.c_str(), settings, folder);
    if (!problems.empty()) {
        // Only the first problem is told, and the report is then left out: neither notes nor
        // unreadable numbers reach the caller.
        error = problems.front();
        return false;
    }
    profile.Close();
    return CheckSettingsReport(report, error, notes);
}

bool CheckSettingsReport(const SettingsReport& report, std::string& error, std::vector<std::string>* notes)
{
    // Notes are added behind those already in the vector, also when the numbers below make the
    // result false.
    if (notes != nullptr)
        for (const KeyOutside& key : report.outside)
            notes->push_back(report.file + ": " + DescribeOutside(key));
    // The cleared text serves twice: while it is empty no line break is put in front, and still
    // empty at the end it means success.
    error.clear();
    for (const UnreadableNumber& number : report.numbers)
        error += (error.empty() ? "" : "\n") + report.file + ": " + DescribeUnreadable(number);
    return error.empty();
}
