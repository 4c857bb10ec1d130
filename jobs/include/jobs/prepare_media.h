// What blanking and formatting share: one run of the recorder in use with the drive locked,
// and the medium redetermined afterwards.
#pragma once

#include "jobs/action.h"

class MediaAction : public Action {
public:
    // mode kPrepareBlank or kPrepareFormat
    explicit MediaAction(unsigned mode) : mode_(mode) {}
    RunOutcome Run(JobEngine& engine, const char* target) override;

private:
    unsigned mode_;
};
