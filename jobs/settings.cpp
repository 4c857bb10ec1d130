#include "jobs/settings.h"

#include "jobs/cprofile.h"
#include "jobs/disc_plan.h"
#include "jobs/settings_report.h"

#include <cstring>
#include <sys/stat.h>

const SettingsDefaults kSettingsDefaults = {
    "MyDvd",
    "vobmend",
    "dvdauthor",
    "mkisofs",
    "burndeck-cdrecord",
    "burndeck-dvddao",
    "vcdgear",
    "",
    "",
    0,
    1,
    1,
    0,
    16,
    ".",
    "",
    kSingleLayerMiB,
    "ffmpeg",
    "ffprobe",
    1,
    1,
    kDefaultMaxVideoKbps,
    "",
    "",
    "",
    "standard",
};

bool QuerySettingText(CProfile& profile, const char* file, const char* key, const char* fallback, char* field,
                      std::size_t width, std::string& problem)
{
    std::uint32_t stored = 0;
    std::vector<char> text(width + 1);
    if (profile.QuerySize(kSettingsApp, key, &stored) && stored > width)
        text.resize(stored + 1);
    profile.QueryString(kSettingsApp, key, fallback, static_cast<std::uint32_t>(text.size()), text.data());
    const std::size_t length = std::strlen(text.data());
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

SettingsProblems LoadSettings(ProjectRecord& r, const char* programDir, std::uintptr_t anchor,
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
    if (haveFolder && profile.OpenIn(programDir, kSettingsFileName) == 0) {
        struct stat info;
        if (stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            problems.push_back("the settings file " + file +
                               " is not a regular file: nothing is read from it or saved in it");
        return problems;
    }
    if (!haveFolder)
        programDir = "";
    const SettingsDefaults& d = kSettingsDefaults;
    const char* app = kSettingsApp;
    if (report != nullptr) {
        report->file = file;
        report->deviceAddressStored = profile.HasKey(app, "DevAddr");
        report->outside = profile.KeysOutside(app);
        profile.CollectUnreadable(&report->numbers);
    }
    const char* workPath = defaultWorkPath != nullptr && haveFolder ? defaultWorkPath : programDir;
    auto text = [&](const char* key, const char* fallback, char* field, std::size_t width) {
        std::string problem;
        if (!QuerySettingText(profile, file.c_str(), key, fallback, field, width, problem))
            problems.push_back(problem);
    };
    text("WorkPath", workPath, r.WorkPath, sizeof r.WorkPath);
    text("FolderName", d.FolderName, r.FolderName, sizeof r.FolderName);
    text("Prepare", d.Prepare, r.Prepare, sizeof r.Prepare);
    text("Author", d.Author, r.Author, sizeof r.Author);
    text("Image", d.Image, r.Image, sizeof r.Image);
    text("Record", d.Record, r.Record, sizeof r.Record);
    text("Record2", d.Record2, r.Record2, sizeof r.Record2);
    text("VCDCreate", d.VCDCreate, r.VCDCreate, sizeof r.VCDCreate);
    text("DevAddr", d.DevAddr, r.DevAddr, sizeof r.DevAddr);
    text("DrvLetter", d.DrvLetter, r.DrvLetter, sizeof r.DrvLetter);
    r.DummyMode = profile.QueryLong(app, "DummyMode", d.DummyMode);
    r.UseDVDDAO = profile.QueryLong(app, "UseDVDDAO", d.UseDVDDAO);
    r.EjectDisc = profile.QueryLong(app, "EjectDisc", d.EjectDisc);
    r.BurnSpeed = profile.QueryLong(app, "BurnSpeed", d.BurnSpeed);
    r.BufferSize = profile.QueryLong(app, "BufferSize", d.BufferSize);
    text("LastOpenPath", d.LastOpenPath, r.LastOpenPath, sizeof r.LastOpenPath);
    text("TvStandard", d.TvStandard, r.TvStandard, sizeof r.TvStandard);
    r.DiscSize = profile.QueryLong(app, "DiscSize", d.DiscSize);
    text("Convert", d.Convert, r.Convert, sizeof r.Convert);
    text("Probe", d.Probe, r.Probe, sizeof r.Probe);
    r.VerifyDisc = profile.QueryLong(app, "VerifyDisc", d.VerifyDisc);
    r.TitleMenu = profile.QueryLong(app, "TitleMenu", d.TitleMenu);
    r.MaxVideoRate = profile.QueryLong(app, "MaxVideoRate", d.MaxVideoRate);
    profile.QueryString(app, "MenuTitle", d.MenuTitle, sizeof r.MenuTitle, r.MenuTitle);
    profile.QueryString(app, "MenuBackground", d.MenuBackground, sizeof r.MenuBackground, r.MenuBackground);
    profile.QueryString(app, "MenuMusic", d.MenuMusic, sizeof r.MenuMusic, r.MenuMusic);
    profile.QueryString(app, "EncodeQuality", d.EncodeQuality, sizeof r.EncodeQuality, r.EncodeQuality);
    profile.Close();
    return problems;
}

void SaveSettings(const ProjectRecord& r, const char* programDir, std::uintptr_t anchor)
{
    CProfile profile(anchor);
    if (programDir == nullptr || programDir[0] == '\0' || profile.OpenIn(programDir, kSettingsFileName) == 0)
        return;
    const char* app = kSettingsApp;
    profile.BeginUpdate();
    profile.WriteString(app, "WorkPath", r.WorkPath);
    profile.WriteString(app, "FolderName", r.FolderName);
    profile.WriteString(app, "Prepare", r.Prepare);
    profile.WriteString(app, "Author", r.Author);
    profile.WriteString(app, "Image", r.Image);
    profile.WriteString(app, "Record", r.Record);
    profile.WriteString(app, "Record2", r.Record2);
    profile.WriteString(app, "VCDCreate", r.VCDCreate);
    profile.WriteString(app, "DevAddr", r.DevAddr);
    profile.WriteString(app, "DrvLetter", r.DrvLetter);
    profile.WriteLong(app, "DummyMode", r.DummyMode);
    profile.WriteLong(app, "UseDVDDAO", r.UseDVDDAO);
    profile.WriteLong(app, "EjectDisc", r.EjectDisc);
    profile.WriteLong(app, "BurnSpeed", r.BurnSpeed);
    profile.WriteLong(app, "BufferSize", r.BufferSize);
    profile.WriteString(app, "LastOpenPath", r.LastOpenPath);
    profile.WriteString(app, "TvStandard", r.TvStandard);
    profile.WriteLong(app, "DiscSize", r.DiscSize);
    profile.WriteString(app, "Convert", r.Convert);
    profile.WriteString(app, "Probe", r.Probe);
    profile.WriteLong(app, "VerifyDisc", r.VerifyDisc);
    profile.WriteLong(app, "TitleMenu", r.TitleMenu);
    profile.WriteLong(app, "MaxVideoRate", r.MaxVideoRate);
    profile.WriteString(app, "MenuTitle", r.MenuTitle);
    profile.WriteString(app, "MenuBackground", r.MenuBackground);
    profile.WriteString(app, "MenuMusic", r.MenuMusic);
    profile.WriteString(app, "EncodeQuality", r.EncodeQuality);
    profile.CommitUpdate();  // all keys in one replace of the file
    profile.Close();
}
