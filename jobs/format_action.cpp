// "Format DVD+RW media": formatting with the recorder in use.
#include "jobs/job_entries.h"
#include "jobs/prepare_media.h"
#include "jobs/action_table.h"
#include "jobs/project_record.h"

std::unique_ptr<Action> NewFormatAction(const ProjectRecord&, std::uint32_t selected)
{
    return (selected & kActionFormat) != 0 ? std::make_unique<MediaAction>(kPrepareFormat) : nullptr;
}
