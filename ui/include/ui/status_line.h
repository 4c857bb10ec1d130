// The status line of the Tasks and Progress pages while no run is in progress: why Start is
// not available, else how the last run ended, else nothing. During a run the line keeps the
// action text the run put there.
#pragma once

#include <cstddef>

#include "jobs/start_rule.h"
#include "winlib/notebook.h"

class JobEngine;

// jobs may be nullptr for a page that stands alone: it has no last run.
void IdleStatusText(StartBlock block, const JobEngine* jobs, char* buffer, std::size_t size);
// Shows it unless a run is in progress; index is the page's slot in its notebook.
void ShowIdleStatus(CNotebookPage& page, LONG index, StartBlock block, const JobEngine* jobs);
