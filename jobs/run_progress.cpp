/*
 * Turns the position in a running step into a percentage of the whole run, which never falls until
 * the next Start. Start comes first, then BeginPart for each part and SetStep for its steps;
 * before the first BeginPart, Moved returns the old value.
 */
#include "jobs/run_progress.h"

#include <cstdio>
#include <cstring>

#include "jobs/progress_row.h"

void RunProgress::Start(unsigned parts)
{
    parts_ = parts == 0 ? 1 : parts;
    part_ = 0;
    step_ = 0;
    steps_ = 1;
    percent_ = 0;
}

void RunProgress::BeginPart()
{
    if (part_ < parts_)
        ++part_;
    step_ = 0;
    steps_ = 1;
}

void RunProgress::SetStep(unsigned step, unsigned steps)
{
    steps_ = steps == 0 ? 1 : steps;
    step_ = step < steps_ ? step : steps_ - 1;
}

unsigned RunProgress::Moved(unsigned position)
{
    if (position >= kKeepPercent || part_ == 0)
        return percent_;
    // Whole parts and steps done, then the share of the running step, in 99ths of the run.
    const double done = (part_ - 1) + (step_ + position / 99.0) / steps_;
    // With 2 parts, the second at step 0 of 2 and position 0, done is 1 and the result 49. The
    // 1e-9 offsets rounding just below a whole number.
    const unsigned percent = static_cast<unsigned>(done * 99.0 / parts_ + 1e-9);
    if (percent > percent_)
        percent_ = percent > 99 ? 99 : percent;
    return percent_;
}

const char* RowFileName(const char* path)
{
    const char* slash = path != nullptr ? std::strrchr(path, '/') : nullptr;
    return slash != nullptr ? slash + 1 : (path != nullptr ? path : "");
}

void TitleSetRowText(char* buffer, unsigned size, const char* format, const char* path, unsigned index, unsigned count)
{
    if (buffer == nullptr || size == 0)
        return;
    std::snprintf(buffer, size, format, RowFileName(path), index + 1, count);
}
