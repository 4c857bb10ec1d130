#include "cli/settings_keys.h"

#include "cli/cli_args.h"

#include "jobs/cprofile.h"
#include "jobs/project_record.h"
#include "jobs/settings.h"
#include "jobs/settings_report.h"
#include "jobs/settings_table.h"
#include "platform/profile/program_dir.h"

std::string SettingKeyNames() { return OfferedSettingNames(); }

bool SetSetting(Settings* settings, const std::string& name, const std::string& value, std::string& error)
{
    return SetSettingValue(settings, name.c_str(), value, error);
}

bool LoadSettingsFile(Settings& settings, const std::string& path, std::string& error, std::vector<std::string>* notes)
{
    // Opening a profile creates a missing file; a settings file named on the command line must be there.
    if (!IsFileArgument(path, "settings file", error))
        return false;
    char folder[kPathSize];
    if (!DirectoryOfPath(path.c_str(), folder, sizeof folder)) {
        error = "the folder of the settings file " + path + " is too long for the work path";
        return false;
    }
    CProfile profile(0);
    if (profile.Open(path.c_str()) == 0) {
        error = "cannot read the settings file " + path;
        return false;
    }
    SettingsReport report;
    report.file = path;
    report.outside = profile.KeysOutside(kSettingsApp);
    profile.CollectUnreadable(&report.numbers);
    const SettingsProblems problems = ReadSettings(profile, path.c_str(), settings, folder);
    if (!problems.empty()) {
        error = problems.front();
        return false;
    }
    profile.Close();
    return CheckSettingsReport(report, error, notes);
}

bool CheckSettingsReport(const SettingsReport& report, std::string& error, std::vector<std::string>* notes)
{
    if (notes != nullptr)
        for (const KeyOutside& key : report.outside)
            notes->push_back(report.file + ": " + DescribeOutside(key));
    error.clear();
    for (const UnreadableNumber& number : report.numbers)
        error += (error.empty() ? "" : "\n") + report.file + ": " + DescribeUnreadable(number);
    return error.empty();
}
