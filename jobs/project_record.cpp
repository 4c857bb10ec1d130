#include "jobs/project_record.h"

#include <cstring>

void ResetProjectRecord(ProjectRecord& record)
{
    std::memset(record.WorkPath, 0, sizeof record.WorkPath);
    std::memset(record.Prepare, 0, sizeof record.Prepare);
    std::memset(record.Author, 0, sizeof record.Author);
    std::memset(record.VCDCreate, 0, sizeof record.VCDCreate);
    std::memset(record.Image, 0, sizeof record.Image);
    std::memset(record.Record2, 0, sizeof record.Record2);
    std::memset(record.Record, 0, sizeof record.Record);
    std::memset(record.DevAddr, 0, sizeof record.DevAddr);
    std::memset(record.DrvLetter, 0, sizeof record.DrvLetter);
    std::memset(record.RecordParams, 0, sizeof record.RecordParams);
    record.DummyMode = 0;
    record.UseDVDDAO = 0;
    record.EjectDisc = 0;
    record.BurnSpeed = 0;
    record.BufferSize = 0;
    std::memset(record.LastOpenPath, 0, sizeof record.LastOpenPath);
    std::memset(record.ActionText, 0, sizeof record.ActionText);
    record.ChildPid.store(kNoPid);
    std::memset(record.FolderName, 0, sizeof record.FolderName);
    record.SelectedActions.store(0);
    record.RunningActions.store(0);
    record.TotalSizeMB = 0;
    record.TitleCount = 0;
    std::memset(record.TitleSizeMB, 0, sizeof record.TitleSizeMB);
    std::memset(record.TitlePath, 0, sizeof record.TitlePath);
    std::memset(record.TvStandard, 0, sizeof record.TvStandard);
    record.DiscSize = 0;
    std::memset(record.Convert, 0, sizeof record.Convert);
    std::memset(record.Probe, 0, sizeof record.Probe);
    for (TitleMedia& media : record.TitleInfo)
        media = TitleMedia{};
    record.VerifyDisc = 0;
    record.TitleMenu = 0;
    std::memset(record.TitleLabel, 0, sizeof record.TitleLabel);
    std::memset(record.MenuTitle, 0, sizeof record.MenuTitle);
    std::memset(record.MenuBackground, 0, sizeof record.MenuBackground);
    std::memset(record.MenuMusic, 0, sizeof record.MenuMusic);
}

void CopyField(char* field, std::size_t size, const char* text)
{
    if (size == 0)
        return;
    std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > size - 1)
        length = size - 1;
    if (length > 0)
        std::memmove(field, text, length);
    field[length] = '\0';
}
