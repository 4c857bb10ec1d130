#include "jobs/author_log.h"

#include "jobs/job_engine.h"
#include "jobs/trace.h"

#include <cstring>

namespace {

// The lines the authoring tool begins every run with (the blank line after them is never logged).
constexpr const char* kBannerStarts[] = {"DVDAuthor::dvdauthor, version ", "Build options: ", "Send bug reports to ",
                                         "DVDAuthor::spumux, version "};
// What dvdauthor says at every start without VIDEO_FORMAT in its environment.
constexpr char kNoDefaultFormat[] = "INFO: no default video format";

}  // namespace

bool AuthorLogFilter::Admit(const char* line)
{
    for (std::size_t i = 0; i < sizeof kBannerStarts / sizeof kBannerStarts[0]; ++i) {
        if (std::strncmp(line, kBannerStarts[i], std::strlen(kBannerStarts[i])) == 0) {
            bool* seen = run_ != nullptr ? run_->bannerSeen_ : bannerSeen_;
            bool first = !seen[i];
            seen[i] = true;
            return first;
        }
    }
    // dvdauthor says this at every start without VIDEO_FORMAT: each run gives the standard
    // itself (the title sets' own streams, the table of contents' environment), so it is no problem.
    if (std::strncmp(line, kNoDefaultFormat, sizeof kNoDefaultFormat - 1) == 0)
        return false;
    if (std::strncmp(line, "WARN:", 5) != 0)
        return true;
    auto known = byText_.find(line);
    if (known != byText_.end()) {
        warnings_[known->second].count += 1;
        return false;
    }
    if (warnings_.size() < kMaxWarnings) {
        byText_.emplace(line, warnings_.size());
        warnings_.push_back({line, 1});
    }
    return true;
}

void AuthorLogFilter::EndTitleSet(JobEngine& engine)
{
    for (const Warning& warning : warnings_)
        if (warning.count > 1)
            engine.Log(LogKind::kToolLine, "%s (%u times)", warning.text.c_str(), warning.count);
    // byText_ holds indexes into warnings_, so the two must be emptied together.
    warnings_.clear();
    byText_.clear();
}

void AuthorLines::Line(const char* line)
{
    if (std::strncmp(line, "STAT:", 5) == 0)
        TracePrintf("%s\n", line);
    else if (line[0] != '\0' && filter_.Admit(line))
        engine_.LogTool(line);
}
