// The status line of the Tasks and Progress pages while no run is in progress: why Start is
// not available, or nothing. During a run the line keeps the action text the run put there.
#pragma once

#include "jobs/start_rule.h"
#include "winlib/notebook.h"

class JobEngine;

// The text for a page's status line outside a run.
const char* IdleStatusText(StartBlock block);
// Shows it unless a run is in progress. index is the page's slot in its notebook; jobs may be
// nullptr for a page that stands alone.
void ShowIdleStatus(CNotebookPage& page, LONG index, StartBlock block, const JobEngine* jobs);
// As GetStatusText answers it, at most size - 1 characters.
void CopyIdleStatus(char* buffer, LONG size, StartBlock block);
