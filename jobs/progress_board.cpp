/*
 * Merges the progress of several slots into one percentage and one text for the engine. The
 * percentage is the mean over the slots present, and the text comes from the slot with the most
 * time left.
 */
#include "jobs/progress_board.h"

#include "jobs/job_engine.h"

void ProgressBoard::Show(unsigned slot, unsigned percent, const char* text, long secondsLeft)
{
    Slot& shown = slots_[slot];
    if (percent < kKeepPercent)
        shown.percent = percent;
    if (text != nullptr) {
        shown.text = text;
        shown.left = secondsLeft;
    }
    Draw();
}

void ProgressBoard::Leave(unsigned slot)
{
    if (slots_.erase(slot) != 0 && !slots_.empty())
        Draw();
}

void ProgressBoard::Draw()
{
    if (slots_.empty())
        return;
    unsigned sum = 0;
    const Slot* lead = &slots_.begin()->second;
    for (const auto& [slot, shown] : slots_) {
        sum += shown.percent;
        if (shown.left > lead->left)
            lead = &shown;
    }
    // Whole-number mean: slots at 50 and 25 show 37. An unchanged percentage and text are not sent
    // again.
    const unsigned percent = sum / static_cast<unsigned>(slots_.size());
    if (percent == shownPercent_ && lead->text == shownText_)
        return;
    shownPercent_ = percent;
    shownText_ = lead->text;
    engine_.SetCreateProgress(percent, shownText_.c_str());
}
