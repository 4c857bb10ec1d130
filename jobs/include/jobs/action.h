// One action of a run (create the file structure, burn, blank, format, ...). Each action lives
// in a file of its own with a factory; the action table (jobs/action_table.h) holds the
// factories in the order a run takes them, and the dispatcher (RunJob) runs every one the
// chosen actions select.
#pragma once

#include "jobs/job_events.h"

#include <cstdint>
#include <memory>

class JobEngine;
struct ProjectRecord;

class Action {
public:
    virtual ~Action() = default;
    // Runs the action on the project folder `target`, with the engine's tools and reports.
    virtual RunOutcome Run(JobEngine& engine, const char* target) = 0;
    // What the log says when this action failed and the actions after it are skipped; null
    // when nothing needs saying.
    virtual const char* SkipNote() const { return nullptr; }
};

// The action for the chosen action bits `selected` with these settings, or null when this
// factory's action is not chosen.
using ActionFactory = std::unique_ptr<Action> (*)(const ProjectRecord& record, std::uint32_t selected);
