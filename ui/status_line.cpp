#include "ui/status_line.h"

#include <cstdio>

#include "jobs/job_engine.h"

const char* IdleStatusText(StartBlock block)
{
    const char* reason = StartBlockText(block);
    return reason ? reason : "";
}

void ShowIdleStatus(CNotebookPage& page, LONG index, StartBlock block, const JobEngine* jobs)
{
    if (!page.OwnerDialog || block == StartBlock::kRunning || (jobs && jobs->RunInProgress()))
        return;
    page.OwnerDialog->SetPageStatus(index, IdleStatusText(block));
}

void CopyIdleStatus(char* buffer, LONG size, StartBlock block)
{
    if (buffer && size > 0)
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s", IdleStatusText(block));
}
