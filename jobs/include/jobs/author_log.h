// Which of the authoring tools' messages reach the log. dvdauthor prints its banner at every
// start (once per title set and again for the table of contents; spumux once per menu page) and may repeat one warning
// for every unit of video it reads: the banner is logged once a run, each distinct warning once
// a title set, and at the title set's end a warning that came more than once gets one line
// with its count instead of its copies.
#pragma once

#include "jobs/step_tools.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class JobEngine;

class AuthorLogFilter {
public:
    AuthorLogFilter() = default;
    // A title set's filter beside others' that author at the same time: its warnings are its
    // own, the banner is the run's (`run`'s), logged once.
    explicit AuthorLogFilter(AuthorLogFilter* run) : run_(run) {}

    // True when the line is to be logged as it comes.
    bool Admit(const char* line);
    // Logs "WARN: ... (N times)" for each warning of the ending title set that came N > 1
    // times, in the order they first came, and starts the next title set afresh.
    void EndTitleSet(JobEngine& engine);

    // Distinct warnings counted per title set; later new ones are logged as they come.
    static constexpr std::size_t kMaxWarnings = 1024;

private:
    struct Warning {
        std::string text;
        unsigned count;
    };
    AuthorLogFilter* run_ = nullptr;
    bool bannerSeen_[4] = {false, false, false, false};
    std::vector<Warning> warnings_;
    std::unordered_map<std::string, std::size_t> byText_;
};

// The message lines of an authoring tool's step (the table of contents, the menu's tools): its
// "STAT:" progress traced, the rest that `filter` admits logged.
class AuthorLines : public StepSink {
public:
    AuthorLines(JobEngine& engine, AuthorLogFilter& filter) : engine_(engine), filter_(filter) {}
    void Line(const char* line) override;

private:
    JobEngine& engine_;
    AuthorLogFilter& filter_;
};
