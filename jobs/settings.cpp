#include "jobs/settings.h"

#include "jobs/cprofile.h"
#include "jobs/disc_plan.h"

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
};

void LoadSettings(ProjectRecord& r, const char* programDir, std::uintptr_t anchor, const char* defaultWorkPath)
{
    // Without a settings folder no file is opened: every query of the closed profile gives its
    // default, so the record gets the defaults, with an empty work path.
    bool haveFolder = programDir != nullptr && programDir[0] != '\0';
    CProfile profile(anchor);
    if (haveFolder && profile.OpenIn(programDir, kSettingsFileName) == 0)
        return;
    if (!haveFolder)
        programDir = "";
    const SettingsDefaults& d = kSettingsDefaults;
    const char* app = kSettingsApp;
    const char* workPath = defaultWorkPath != nullptr && haveFolder ? defaultWorkPath : programDir;
    profile.QueryString(app, "WorkPath", workPath, sizeof r.WorkPath, r.WorkPath);
    profile.QueryString(app, "FolderName", d.FolderName, sizeof r.FolderName, r.FolderName);
    profile.QueryString(app, "Prepare", d.Prepare, sizeof r.Prepare, r.Prepare);
    profile.QueryString(app, "Author", d.Author, sizeof r.Author, r.Author);
    profile.QueryString(app, "Image", d.Image, sizeof r.Image, r.Image);
    profile.QueryString(app, "Record", d.Record, sizeof r.Record, r.Record);
    profile.QueryString(app, "Record2", d.Record2, sizeof r.Record2, r.Record2);
    profile.QueryString(app, "VCDCreate", d.VCDCreate, sizeof r.VCDCreate, r.VCDCreate);
    profile.QueryString(app, "DevAddr", d.DevAddr, sizeof r.DevAddr, r.DevAddr);
    profile.QueryString(app, "DrvLetter", d.DrvLetter, sizeof r.DrvLetter, r.DrvLetter);
    r.DummyMode = profile.QueryLong(app, "DummyMode", d.DummyMode);
    r.UseDVDDAO = profile.QueryLong(app, "UseDVDDAO", d.UseDVDDAO);
    r.EjectDisc = profile.QueryLong(app, "EjectDisc", d.EjectDisc);
    r.BurnSpeed = profile.QueryLong(app, "BurnSpeed", d.BurnSpeed);
    r.BufferSize = profile.QueryLong(app, "BufferSize", d.BufferSize);
    profile.QueryString(app, "LastOpenPath", d.LastOpenPath, sizeof r.LastOpenPath, r.LastOpenPath);
    profile.QueryString(app, "TvStandard", d.TvStandard, sizeof r.TvStandard, r.TvStandard);
    r.DiscSize = profile.QueryLong(app, "DiscSize", d.DiscSize);
    profile.QueryString(app, "Convert", d.Convert, sizeof r.Convert, r.Convert);
    profile.QueryString(app, "Probe", d.Probe, sizeof r.Probe, r.Probe);
    r.VerifyDisc = profile.QueryLong(app, "VerifyDisc", d.VerifyDisc);
    r.TitleMenu = profile.QueryLong(app, "TitleMenu", d.TitleMenu);
    r.MaxVideoRate = profile.QueryLong(app, "MaxVideoRate", d.MaxVideoRate);
    profile.QueryString(app, "MenuTitle", d.MenuTitle, sizeof r.MenuTitle, r.MenuTitle);
    profile.QueryString(app, "MenuBackground", d.MenuBackground, sizeof r.MenuBackground, r.MenuBackground);
    profile.QueryString(app, "MenuMusic", d.MenuMusic, sizeof r.MenuMusic, r.MenuMusic);
    profile.Close();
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
    profile.CommitUpdate();  // all keys in one replace of the file
    profile.Close();
}
