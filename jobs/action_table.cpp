/*
 * Holds the fixed table of actions and answers lookups on it by bits, by position and by
 * command-line name. Each row pairs the texts and needs of one action with the factory that makes
 * it; a row whose factory is null only chains actions that other rows make. Lookups hand out
 * pointers into this constant table, so they stay valid for the whole run and callers must not
 * free them. A failed lookup gives null.
 */
#include "jobs/action_table.h"

#include "jobs/project_record.h"
#include "jobs/text_mark.h"

#include <cstring>
#include <memory>

// Each action's factory lives in the action's own file.
std::unique_ptr<Action> NewCreateAction(const ProjectRecord& record, std::uint32_t selected);
std::unique_ptr<Action> NewBurnRecordAction(const ProjectRecord& record, std::uint32_t selected);
std::unique_ptr<Action> NewBurnRecord2Action(const ProjectRecord& record, std::uint32_t selected);
// Gives null when `selected` also holds kActionFormat, so choosing both leaves only the
// formatting.
std::unique_ptr<Action> NewBlankAction(const ProjectRecord& record, std::uint32_t selected);
std::unique_ptr<Action> NewFormatAction(const ProjectRecord& record, std::uint32_t selected);
std::unique_ptr<Action> NewIsoImageAction(const ProjectRecord& record, std::uint32_t selected);

namespace {

// The recorder in use (UseDVDDAO) decides which of the two burns runs.
std::unique_ptr<Action> NewBurnAction(const ProjectRecord& record, std::uint32_t selected)
{
    // Null here means that the other recorder's factory is to be asked, not that the burn has
    // failed.
    std::unique_ptr<Action> action = NewBurnRecord2Action(record, selected);
    // The move is required: a unique_ptr cannot be copied, and the two branches must give one
    // type.
    return action != nullptr ? std::move(action) : NewBurnRecordAction(record, selected);
}

// A run takes the rows with a factory in this order, so a chaining row's creation comes first.
constexpr ActionRow kRows[] = {
    {.bits = kActionCreate,
     .cliName = "create",
     .label = N_("Create file structure"),
     .cliHelp = N_("create the DVD file structure (VIDEO_TS) from the title files"),
     .needsDevice = false,
     .needsTitleSets = true,
     .needsFolder = false,
     .namesProject = true,
     .make = &NewCreateAction},
    {.bits = kActionBurn,
     .cliName = "burn",
     .label = N_("Burn folder to DVD"),
     .cliHelp = N_("burn the project folder to a DVD"),
     .needsDevice = true,
     .needsTitleSets = false,
     .needsFolder = true,
     .namesProject = true,
     .make = &NewBurnAction},
    {.bits = kActionCreateAndBurn,
     .cliName = "create-burn",
     .label = N_("Create and burn DVD"),
     .cliHelp = N_("create the file structure, then burn it"),
     .needsDevice = true,
     .needsTitleSets = true,
     .needsFolder = false,
     .namesProject = true,
     .make = nullptr},
    {.bits = kActionBlank,
     .cliName = "blank",
     .label = N_("Blank DVD-RW media"),
     .cliHelp = N_("blank DVD-RW media (fast)"),
     .needsDevice = true,
     .needsTitleSets = false,
     .needsFolder = false,
     .namesProject = false,
     .make = &NewBlankAction,
     .shares = kActionFormat},
    {.bits = kActionFormat,
     .cliName = "format",
     .label = N_("Format DVD+RW media"),
     .cliHelp = N_("format DVD+RW media"),
     .needsDevice = true,
     .needsTitleSets = false,
     .needsFolder = false,
     .namesProject = true,
     .make = &NewFormatAction,
     .shares = kActionBlank},
    {.bits = kActionIso,
     .cliName = "iso",
     .label = N_("Create ISO image"),
     .cliHelp = N_("write the project folder as an ISO image, WorkPath/FolderName.iso"),
     .needsDevice = false,
     .needsTitleSets = false,
     .needsFolder = true,
     .namesProject = true,
     .make = &NewIsoImageAction},
    {.bits = kActionCreateAndIso,
     .cliName = "create-iso",
     .label = N_("Create file structure and ISO image"),
     .cliHelp = N_("create the file structure, then the ISO image"),
     .needsDevice = false,
     .needsTitleSets = true,
     .needsFolder = false,
     .namesProject = true,
     .make = nullptr},
};

}  // namespace

std::span<const ActionRow> ActionTable() { return kRows; }

// Compares the whole value, not single bits: a mask that combines actions finds a row only if that
// row carries exactly this combination.
const ActionRow* ActionWithBits(std::uint32_t bits)
{
    for (const ActionRow& row : kRows)
        if (row.bits == bits)
            return &row;
    return nullptr;
}

const ActionRow* ActionAt(long index)
{
    // With seven rows, 0 to 6 are valid; -1 and 7 both give null.
    return index >= 0 && static_cast<std::size_t>(index) < std::size(kRows) ? &kRows[index] : nullptr;
}

const ActionRow* ActionNamed(const char* name)
{
    // strcmp must not be given a null pointer.
    if (name == nullptr)
        return nullptr;
    // The match is exact and case-sensitive, so "create" never finds "create-burn".
    for (const ActionRow& row : kRows)
        if (std::strcmp(row.cliName, name) == 0)
            return &row;
    return nullptr;
}

std::uint32_t AllActionBits()
{
    std::uint32_t bits = 0;
    // OR rather than addition, since a chaining row may repeat bits of other rows.
    for (const ActionRow& row : kRows)
        bits |= row.bits;
    return bits;
}

bool ActionBitsNeedDevice(std::uint32_t bits)
{
    // Rows without a factory are skipped because this test accepts any shared bit: "create-burn"
    // needs a drive, and counting it could make plain "create" seem to need one too.
    for (const ActionRow& row : kRows)
        if (row.make != nullptr && row.needsDevice && (bits & row.bits) != 0)
            return true;
    return false;
}
