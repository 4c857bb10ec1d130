// What the user can choose to run: one row per choice, in the order the Tasks page lists them and
// the command line names them. The rows decide the run order, the start rule, the Tasks page's
// enable states and the command line's action names and help; nothing else lists the actions.
#pragma once

#include "jobs/action.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Action bits; SelectedActions holds the bits of one row.
enum ActionBits : std::uint32_t {
    kActionCreate = 1,
    kActionBurn = 2,
    kActionCreateAndBurn = 3,
    kActionBlank = 4,
    kActionFormat = 8,
    kActionIso = 16,
    kActionCreateAndIso = 17,
};

struct ActionRow {
    // What choosing the row stores in SelectedActions. A row with a factory has one bit; a row
    // without one chains the rows whose bits it holds, in table order.
    std::uint32_t bits;
    const char* cliName;  // as typed after burndeck-cli: "create", "create-burn", ...
    const char* label;    // the Tasks page's list entry, the run's status and the log's heading
    const char* cliHelp;  // its line in burndeck-cli --help
    bool needsDevice;     // writes to or prepares a disc: the recorder's address must be set
    bool needsTitleSets;  // made from the title sets: at least one, and a project name; it
                          // makes the project folder, and the Tasks page offers the list's buttons
    bool needsFolder;     // reads the project folder as it stands: a name and VIDEO_TS/VIDEO_TS.IFO
    bool namesProject;    // the Tasks page lets the project name be typed
    // The action this row runs, or null for a row that chains others. It is called with the
    // selected bits of `bits | shares` and may decline.
    ActionFactory make;
    // Bits of other rows this row's factory also sees: blanking and formatting read each
    // other's, so that formatting alone runs when both are chosen.
    std::uint32_t shares = 0;
};

// Every row, in list order.
std::span<const ActionRow> ActionTable();

// The row whose bits are exactly `bits`, or null.
const ActionRow* ActionWithBits(std::uint32_t bits);
// The row of the Tasks page's list index `index`, or null for none (-1) or one past the list.
const ActionRow* ActionAt(long index);
// The row the command line calls `name` (exact, as typed), or null.
const ActionRow* ActionNamed(const char* name);

// Whether a run of `row` holds the project folder (it makes or reads it).
inline bool UsesProjectFolder(const ActionRow& row) { return row.needsTitleSets || row.needsFolder; }

// Every bit some row uses.
std::uint32_t AllActionBits();
// Whether any row with a factory among `bits` needs the recorder's address.
bool ActionBitsNeedDevice(std::uint32_t bits);
