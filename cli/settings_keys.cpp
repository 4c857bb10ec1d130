#include "cli/settings_keys.h"

#include "cli/cli_args.h"

#include "devices/drive_node.h"
#include "jobs/cprofile.h"
#include "jobs/disc_plan.h"
#include "jobs/encode_quality.h"
#include "jobs/project_record.h"
#include "jobs/settings.h"
#include "jobs/settings_report.h"
#include "platform/profile/program_dir.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

namespace {

// One key: a text field (with its width, terminator included) or a 32-bit number.
struct SettingKey {
    const char* name;
    char* (*text)(ProjectRecord&);
    std::size_t width;
    std::uint32_t ProjectRecord::*number;
    const char* textDefault;
    std::uint32_t numberDefault;
};

const SettingsDefaults& D = kSettingsDefaults;

// In the settings file's order. WorkPath's default is the folder of the file, filled in by the loader.
const SettingKey kKeys[] = {
    {"WorkPath", [](ProjectRecord& r) { return r.WorkPath; }, sizeof ProjectRecord::WorkPath, nullptr, "", 0},
    {"FolderName", [](ProjectRecord& r) { return r.FolderName; }, sizeof ProjectRecord::FolderName, nullptr,
     D.FolderName, 0},
    {"Prepare", [](ProjectRecord& r) { return r.Prepare; }, sizeof ProjectRecord::Prepare, nullptr, D.Prepare, 0},
    {"Author", [](ProjectRecord& r) { return r.Author; }, sizeof ProjectRecord::Author, nullptr, D.Author, 0},
    {"Image", [](ProjectRecord& r) { return r.Image; }, sizeof ProjectRecord::Image, nullptr, D.Image, 0},
    {"Record", [](ProjectRecord& r) { return r.Record; }, sizeof ProjectRecord::Record, nullptr, D.Record, 0},
    {"Record2", [](ProjectRecord& r) { return r.Record2; }, sizeof ProjectRecord::Record2, nullptr, D.Record2, 0},
    {"VCDCreate", [](ProjectRecord& r) { return r.VCDCreate; }, sizeof ProjectRecord::VCDCreate, nullptr, D.VCDCreate,
     0},
    {"DevAddr", [](ProjectRecord& r) { return r.DevAddr; }, sizeof ProjectRecord::DevAddr, nullptr, D.DevAddr, 0},
    {"DrvLetter", [](ProjectRecord& r) { return r.DrvLetter; }, sizeof ProjectRecord::DrvLetter, nullptr, D.DrvLetter,
     0},
    {"DummyMode", nullptr, 0, &ProjectRecord::DummyMode, nullptr, D.DummyMode},
    {"UseDVDDAO", nullptr, 0, &ProjectRecord::UseDVDDAO, nullptr, D.UseDVDDAO},
    {"EjectDisc", nullptr, 0, &ProjectRecord::EjectDisc, nullptr, D.EjectDisc},
    {"BurnSpeed", nullptr, 0, &ProjectRecord::BurnSpeed, nullptr, D.BurnSpeed},
    {"BufferSize", nullptr, 0, &ProjectRecord::BufferSize, nullptr, D.BufferSize},
    {"LastOpenPath", [](ProjectRecord& r) { return r.LastOpenPath; }, sizeof ProjectRecord::LastOpenPath, nullptr,
     D.LastOpenPath, 0},
    {"TvStandard", [](ProjectRecord& r) { return r.TvStandard; }, sizeof ProjectRecord::TvStandard, nullptr,
     D.TvStandard, 0},
    {"DiscSize", nullptr, 0, &ProjectRecord::DiscSize, nullptr, D.DiscSize},
    {"Convert", [](ProjectRecord& r) { return r.Convert; }, sizeof ProjectRecord::Convert, nullptr, D.Convert, 0},
    {"Probe", [](ProjectRecord& r) { return r.Probe; }, sizeof ProjectRecord::Probe, nullptr, D.Probe, 0},
    {"VerifyDisc", nullptr, 0, &ProjectRecord::VerifyDisc, nullptr, D.VerifyDisc},
    {"TitleMenu", nullptr, 0, &ProjectRecord::TitleMenu, nullptr, D.TitleMenu},
    {"MaxVideoRate", nullptr, 0, &ProjectRecord::MaxVideoRate, nullptr, D.MaxVideoRate},
    {"MenuTitle", [](ProjectRecord& r) { return r.MenuTitle; }, sizeof ProjectRecord::MenuTitle, nullptr, D.MenuTitle,
     0},
    {"MenuBackground", [](ProjectRecord& r) { return r.MenuBackground; }, sizeof ProjectRecord::MenuBackground, nullptr,
     D.MenuBackground, 0},
    {"MenuMusic", [](ProjectRecord& r) { return r.MenuMusic; }, sizeof ProjectRecord::MenuMusic, nullptr, D.MenuMusic,
     0},
    {"EncodeQuality", [](ProjectRecord& r) { return r.EncodeQuality; }, sizeof ProjectRecord::EncodeQuality, nullptr,
     D.EncodeQuality, 0},
};

const SettingKey* FindKey(const std::string& name)
{
    for (const SettingKey& key : kKeys)
        if (strcasecmp(key.name, name.c_str()) == 0)
            return &key;
    return nullptr;
}

// Decimal digits only, at most 4294967295.
bool ParseNumber(const std::string& text, std::uint32_t* value)
{
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 0xFFFFFFFFu)
        return false;
    *value = static_cast<std::uint32_t>(n);
    return true;
}

}  // namespace

std::string SettingKeyNames()
{
    std::string names;
    for (const SettingKey& key : kKeys)
        names += (names.empty() ? "" : ", ") + std::string(key.name);
    return names;
}

bool SetSetting(ProjectRecord* record, const std::string& name, const std::string& value, std::string& error)
{
    const SettingKey* key = FindKey(name);
    if (key == nullptr) {
        error = "no settings key is named \"" + name + "\" (the keys are " + SettingKeyNames() + ")";
        return false;
    }
    if (key->number != nullptr) {
        std::uint32_t number = 0;
        const bool parsed = ParseNumber(value, &number);
        if (key->number == &ProjectRecord::DiscSize && (!parsed || number == 0)) {
            error =
                "DiscSize takes the disc's size in MiB, a decimal number from 1 to 4294967295, not \"" + value + "\"";
            return false;
        }
        if (key->number == &ProjectRecord::MaxVideoRate &&
            (!parsed || (number != 0 && (number < kMinVideoKbps || number > kPeakVideoKbps)))) {
            error = "MaxVideoRate takes the highest average video rate in kb/s, from " + std::to_string(kMinVideoKbps) +
                " to " + std::to_string(kPeakVideoKbps) + " (0 for " + std::to_string(kDefaultMaxVideoKbps) +
                "), not \"" + value + "\"";
            return false;
        }
        if (!parsed) {
            error = std::string(key->name) + " takes a decimal number from 0 to 4294967295, not \"" + value + "\"";
            return false;
        }
        if (record != nullptr)
            record->*key->number = number;
        return true;
    }
    // Empty: no recorder, which only the actions that use the drive need.
    if (std::strcmp(key->name, "DevAddr") == 0 && !value.empty()) {
        DeviceAddress address;
        if (!ParseDeviceAddress(value.c_str(), &address)) {
            error = "DevAddr takes BUS,TARGET,LUN (three numbers, as burndeck-cli devices shows them) or nothing, "
                    "not \"" +
                value + "\"";
            return false;
        }
    }
    // Empty takes the standard from the title sets; anything else must name one.
    if (std::strcmp(key->name, "TvStandard") == 0 && !value.empty() &&
        ParseTvStandard(value.c_str()) == TvStandard::kUnknown) {
        error = "TvStandard takes PAL, NTSC or nothing, not \"" + value + "\"";
        return false;
    }
    EncodeQuality quality;
    if (std::strcmp(key->name, "EncodeQuality") == 0 && !ParseEncodeQuality(value.c_str(), &quality)) {
        error = "EncodeQuality takes fast, standard or best, not \"" + value + "\"";
        return false;
    }
    if (value.size() >= key->width) {
        error = std::string(key->name) + " holds at most " + std::to_string(key->width - 1) + " characters, \"" +
            value + "\" has " + std::to_string(value.size());
        return false;
    }
    if (record != nullptr)
        CopyField(key->text(*record), key->width, value.c_str());
    return true;
}

bool LoadSettingsFile(ProjectRecord& record, const std::string& path, std::string& error,
                      std::vector<std::string>* notes)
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
    for (const SettingKey& key : kKeys) {
        if (key.number != nullptr) {
            record.*key.number = profile.QueryLong(kSettingsApp, key.name, key.numberDefault);
            continue;
        }
        const char* fallback = &key == &kKeys[0] ? folder : key.textDefault;
        if (!QuerySettingText(profile, path.c_str(), key.name, fallback, key.text(record), key.width, error))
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
