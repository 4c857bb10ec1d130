// The first row while several title sets are authored at once: each running title set keeps
// its percent and text here, and the row shows their mean percent with the text of the one
// that has the most time left (the first of them when none tells its time left), so its ETA
// is the time until the last of them is done.
#pragma once

#include <map>
#include <string>

class JobEngine;

class ProgressBoard {
public:
    explicit ProgressBoard(JobEngine& engine) : engine_(engine) {}

    // Title set `slot` is at `percent` (kKeepPercent: where it was) with `text` (nullptr: its
    // last), `secondsLeft` (negative: not known).
    void Show(unsigned slot, unsigned percent, const char* text, long secondsLeft = -1);
    // Title set `slot` is over: the row goes on with the others.
    void Leave(unsigned slot);

private:
    struct Slot {
        unsigned percent = 0;
        std::string text;
        long left = -1;
    };
    void Draw();

    JobEngine& engine_;
    std::map<unsigned, Slot> slots_;
    unsigned shownPercent_ = ~0u;
    std::string shownText_;
};
