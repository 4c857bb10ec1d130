/*
 * Adds up the file sizes of a title set in MiB, rounded to the nearest whole one.
 */
#include "jobs/title_size.h"

#include "devices/disk_helpers.h"
#include "jobs/project_record.h"

namespace {

constexpr std::uint64_t kMiB = 1u << 20;

}  // namespace

std::uint32_t SequenceSizeMiB(const std::uint64_t* sizes, int count)
{
    std::uint64_t mb = 0;
    // Starting at half a MiB rounds the sum once, not each file: 1.5 MiB gives 2.
    std::uint64_t frac = kMiB / 2;
    for (int i = 0; i < count; ++i) {
        mb += sizes[i] >> 20;
        frac += sizes[i] & (kMiB - 1);
        if (frac >= kMiB) {
            frac -= kMiB;
            mb += 1;
        }
    }
    // A larger total is capped instead of wrapping.
    return mb > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(mb);
}

std::uint32_t TitleSetSizeMiB(const char* firstFile)
{
    std::uint64_t sizes[kMaxTitleSets] = {};
    int files = SequenceSizes(firstFile, static_cast<int>(kMaxTitleSets), sizes);
    return SequenceSizeMiB(sizes, files);
}
