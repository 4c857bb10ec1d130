/*
 * Finds the first reason that keeps a run from starting, or kNone. The checks go from a run under
 * way through the recorder and the choice of action to what that action needs: title sets or a
 * finished folder. The overloads for settings and records gather their values into StartConditions
 * and end in the same function, so CanStart agrees with the reason shown to the user.
 */
#include "jobs/start_rule.h"

#include "devices/disk_helpers.h"
#include "jobs/action_table.h"
#include "jobs/job_engine.h"
#include "jobs/project_record.h"
#include "jobs/text_mark.h"

#include <cstdio>

namespace {

StartBlock ProjectNameBlock(const char* name)
{
    // An empty name is told apart from a bad one, because each has its own text in StartBlockText.
    if (name == nullptr || name[0] == '\0')
        return StartBlock::kNoProjectName;
    return ValidProjectName(name) ? StartBlock::kNone : StartBlock::kBadProjectName;
}

}  // namespace

StartBlock FirstStartBlock(const StartConditions& c)
{
    if (c.running)
        return StartBlock::kRunning;
    // Bits that belong to no action are dropped first, so they cannot spoil the match with a row.
    const std::uint32_t actions = c.actions & AllActionBits();
    const ActionRow* row = ActionWithBits(actions);
    // Only what writes to or prepares a disc needs the recorder; a folder or an image on disk
    // is made without one. Bits that make no row still say whether they would.
    const bool needsDevice = row != nullptr ? row->needsDevice : ActionBitsNeedDevice(actions);
    if (needsDevice && (c.devAddr == nullptr || c.devAddr[0] == '\0'))
        return StartBlock::kNoDevice;
    if (row == nullptr)
        return StartBlock::kNoAction;
    // A row that needs title sets is settled in this block, so its folder is not searched for an
    // existing VIDEO_TS.
    if (row->needsTitleSets) {
        if (c.titleCount == 0)
            return StartBlock::kNoTitleSet;
        if (c.probing != 0)
            return StartBlock::kProbing;
        return ProjectNameBlock(c.folderName);
    }
    if (row->needsFolder) {
        StartBlock name = ProjectNameBlock(c.folderName);
        if (name != StartBlock::kNone)
            return name;
        // The fixed parts of the path take 23 characters and the terminating zero one more, which
        // the extra 32 bytes cover.
        char path[kPathSize * 2 + 32];
        int n = std::snprintf(path, sizeof path, "%s/%s/VIDEO_TS/VIDEO_TS.IFO", c.workPath, c.folderName);
        // snprintf returns the length the whole path needs. A path that was cut would name another
        // file, so it counts as not found.
        bool exists = n > 0 && static_cast<std::size_t>(n) < sizeof path && FileExists(path);
        return exists ? StartBlock::kNone : StartBlock::kNoFileStructure;
    }
    return StartBlock::kNone;
}

StartBlock FirstStartBlock(const Settings& settings, const Project& project, bool runGoing)
{
    StartConditions c{runGoing,           settings.DevAddr,  project.SelectedActions,
                      project.TitleCount, settings.WorkPath, settings.FolderName};
    // The second bound keeps the index below kMaxTitleSets even if TitleCount is larger.
    for (std::uint32_t i = 0; i < project.TitleCount && i < kMaxTitleSets; ++i)
        c.probing += project.TitleInfo[i].probing ? 1 : 0;
    return FirstStartBlock(c);
}

StartBlock FirstStartBlock(const ProjectRecord& record, bool runGoing)
{
    // The record derives from both Settings and Project, so it is passed once as each.
    return FirstStartBlock(record, record, runGoing);
}

bool CanStart(const Settings& settings, const Project& project, bool runGoing)
{
    return FirstStartBlock(settings, project, runGoing) == StartBlock::kNone;
}

bool CanStart(const ProjectRecord& record, bool runGoing) { return CanStart(record, record, runGoing); }

const char* StartBlockText(StartBlock block)
{
    switch (block) {
    case StartBlock::kNoDevice: return N_("Set the device address in Configure to burn.");
    case StartBlock::kNoAction: return N_("Choose an action to start.");
    case StartBlock::kNoTitleSet: return N_("Add a title set to start.");
    case StartBlock::kProbing: return N_("Wait until the title files are probed.");
    case StartBlock::kNoProjectName: return N_("Name the project to start.");
    case StartBlock::kBadProjectName: return N_("The project name may not be \".\", \"..\" or contain \"/\".");
    case StartBlock::kNoFileStructure: return N_("No VIDEO_TS folder in the project folder to burn.");
    // These two have no text, so a caller must be ready for null even when the start is blocked by
    // a run under way.
    case StartBlock::kNone:
    case StartBlock::kRunning: break;
    }
    return nullptr;
}
