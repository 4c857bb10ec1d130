/*
 * Runs the steps of several menu pages side by side while each page's own steps stay in order.
 * PageRunner fills the group with pages while it has room; a step that ends well starts the next
 * one of its page, and the first failure or an abort stops the rest and becomes the outcome.
 * HeldLines keeps the messages of one step together, and MenuPagesAtOnce works out how many pages
 * may run together.
 */
#include "jobs/menu_pages.h"

#include "jobs/job_engine.h"
#include "jobs/parallel_jobs.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The number BURNDECK_MENU_PAGES asks for, or 0.
unsigned AskedPages()
{
    const char* asked = std::getenv("BURNDECK_MENU_PAGES");
    if (asked == nullptr || *asked == '\0')
        return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(asked, &end, 10);
    // The whole text must be a number from 1 to 1000: "8x", "0" and "1001" all give 0, which
    // leaves the choice to the caller.
    return *end == '\0' && value > 0 && value <= 1000 ? static_cast<unsigned>(value) : 0;
}

// Holds a step's message lines and hands them on together once its tools are over.
class HeldLines : public StepSink {
public:
    explicit HeldLines(StepSink& to) : to_(to) {}
    void Started() override { to_.Started(); }
    void Line(const char* line) override { held_.emplace_back(line); }
    void Ended() override
    {
        // Handed on only now, since lines passed on as they came would mix with those of other
        // pages.
        for (const std::string& line : held_)
            to_.Line(line.c_str());
        held_.clear();
        to_.Ended();
    }

private:
    StepSink& to_;
    std::vector<std::string> held_;
};

class PageRunner {
public:
    PageRunner(JobEngine& engine, const std::vector<MenuPageSteps>& pages, unsigned atOnce,
               const std::function<StepSink&(std::size_t)>& lines, const std::function<void(std::size_t)>& pageDone)
        : engine_(engine), pages_(pages), lines_(lines), pageDone_(pageDone), group_(engine, atOnce),
          next_(pages.size(), 0)
    {
        // Starts as done, so a run that Stop never touches returns success.
        outcome_.result = StepOutcome::Result::kDone;
        outcome_.ran = true;
    }

    StepOutcome Run()
    {
        for (;;) {
            // stopping_ is read on each turn because StartStep itself can set it on an abort.
            while (!stopping_ && started_ < pages_.size() && group_.HasRoom())
                StartStep(started_++);
            if (!group_.WaitOne())
                break;
        }
        return outcome_;
    }

private:
    void StartStep(std::size_t page)
    {
        const MenuPageSteps& steps = pages_[page];
        if (next_[page] >= steps.steps.size()) {
            // Passes the number of pages finished, not the page's index, as pages may end out of
            // order: if the third ends first, the callback gets 1.
            pageDone_(++done_);
            return;
        }
        // Abort may have come while no tool of any page was registered: no step begins after it.
        if (engine_.Run().Aborted()) {
            Stop(StepOutcome{StepOutcome::Result::kAborted, false, ""});
            return;
        }
        // Held by pointer so that the reference given to the group stays valid when held_ grows.
        held_.push_back(std::make_unique<HeldLines>(lines_(page)));
        HeldLines& held = *held_.back();
        group_.Start(steps.steps[next_[page]], held, [this, page](const StepOutcome& ended) { Ended(page, ended); });
    }

    void Ended(std::size_t page, const StepOutcome& ended)
    {
        if (stopping_)
            return;  // a page ended by the stop, or one more failure after the first
        if (!ended.Done()) {
            Stop(ended);
            return;
        }
        next_[page] += 1;
        StartStep(page);  // its next step, in the lane this one left
    }

    void Stop(const StepOutcome& why)
    {
        // Set before EndAll, so that steps ended by it find stopping_ true in Ended and cannot
        // replace the first outcome.
        stopping_ = true;
        outcome_ = why;
        group_.EndAll();
    }

    JobEngine& engine_;
    const std::vector<MenuPageSteps>& pages_;
    const std::function<StepSink&(std::size_t)>& lines_;
    const std::function<void(std::size_t)>& pageDone_;
    StepGroup group_;
    std::vector<std::size_t> next_;  // each page's next step
    std::vector<std::unique_ptr<HeldLines>> held_;
    std::size_t started_ = 0;
    std::size_t done_ = 0;
    bool stopping_ = false;
    StepOutcome outcome_;
};

}  // namespace

// A wanted count overrides cores and memory but not the number of pages or lanes: 6 wanted for 2
// pages gives at most 2. An availableMiB of 0 sets no memory limit, and the result is at least 1
// even when memory is short of one page's share.
unsigned MenuPagesAtOnce(std::size_t pages, unsigned wanted, unsigned cores, std::uint64_t availableMiB)
{
    std::uint64_t count = wanted;
    if (count == 0) {
        count = cores;
        if (availableMiB != 0)
            count = std::min<std::uint64_t>(count, availableMiB / kMiBPerMenuPage);
    }
    count = std::min<std::uint64_t>({count, pages, static_cast<std::uint64_t>(StepRegistry::kMaxLanes)});
    return std::max<unsigned>(1, static_cast<unsigned>(count));
}

unsigned MenuPagesAtOnce(std::size_t pages, std::uint32_t parallelJobs)
{
    // The environment variable goes before the project's setting; cores and memory are measured
    // only when both are 0.
    const unsigned asked = AskedPages() != 0 ? AskedPages() : parallelJobs;
    return MenuPagesAtOnce(pages, asked, asked != 0 ? 0 : UsableCores(), asked != 0 ? 0 : AvailableMiB());
}

StepOutcome RunMenuPages(JobEngine& engine, const std::vector<MenuPageSteps>& pages, unsigned atOnce,
                         const std::function<StepSink&(std::size_t page)>& lines,
                         const std::function<void(std::size_t done)>& pageDone)
{
    PageRunner runner(engine, pages, atOnce, lines, pageDone);
    return runner.Run();
}
