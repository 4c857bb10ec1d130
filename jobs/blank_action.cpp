// "Blank DVD-RW media": fast blanking with the recorder in use.
#include "jobs/job_entries.h"
#include "jobs/prepare_media.h"
#include "jobs/action_table.h"
#include "jobs/project_record.h"

std::unique_ptr<Action> NewBlankAction(const ProjectRecord&, std::uint32_t selected)
{
    // Formatting wins when both are chosen.
    return (selected & kActionFormat) == 0 ? std::make_unique<MediaAction>(kPrepareBlank) : nullptr;
}
