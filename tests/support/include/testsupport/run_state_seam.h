// For front-end tests: stands a run in on an engine without a worker, so that what the window
// and the pages do while a run is going can be seen without starting tools. Header only; the
// test that includes it links the job engine.
#pragma once

#include "jobs/job_engine.h"

#include <cstdint>

class RunStateTestSeam {
public:
    // From now on the engine has a run going, with `actions` left to run.
    static void BeginRun(JobEngine& engine, std::uint32_t actions)
    {
        engine.state_.actionsLeft_.store(actions);
        engine.state_.going_.store(true);
    }
    // The stand-in run is over.
    static void EndRun(JobEngine& engine)
    {
        engine.state_.going_.store(false);
        engine.state_.actionsLeft_.store(0);
    }
};
