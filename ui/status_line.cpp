/*
 * Chooses the status line text for a page outside a run: the reason Start is blocked, otherwise
 * the last run's status.
 */
#include "ui/status_line.h"

#include <cstdio>

#include "jobs/job_engine.h"
#include "platform/i18n/i18n.h"

void IdleStatusText(StartBlock block, const JobEngine* jobs, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    // Stays empty when there is neither a reason nor an engine to ask.
    buffer[0] = '\0';
    if (const char* reason = StartBlockText(block))
        std::snprintf(buffer, size, "%s", _(reason));
    else if (jobs)
        jobs->LastRunStatus(buffer, size);
}

void ShowIdleStatus(CNotebookPage& page, LONG index, StartBlock block, const JobEngine* jobs)
{
    if (!page.OwnerDialog || block == StartBlock::kRunning || (jobs && jobs->Run().Going()))
        return;
    char text[kRunStatusSize + 128];  // the longest reason, or a run's end
    IdleStatusText(block, jobs, text, sizeof text);
    page.OwnerDialog->SetPageStatus(index, text);
}
