// How far a whole run has come, as one percent that never goes back: the window's title and
// the taskbar show it, while each row restarts with every step. Every chosen action takes an
// equal part of the run; an action may split its part into steps (the create job: one a title
// set and one for the table of contents or the menu), and a row's position moves through the
// step that is running.
#pragma once

class RunProgress {
public:
    // A run of `parts` actions begins (at least one).
    void Start(unsigned parts);
    // The next action begins: its part is one step until it says otherwise.
    void BeginPart();
    // Within the running action, step `step` (from 0) of `steps` begins.
    void SetStep(unsigned step, unsigned steps);
    // A row of the running action moved to `position` (0..99; above 99 keeps it). Returns the
    // run's percent, 0..99, which is never lower than it was.
    unsigned Moved(unsigned position);
    unsigned Percent() const { return percent_; }

private:
    unsigned parts_ = 1;
    unsigned part_ = 0;  // the running action, from 1; 0 before the first
    unsigned step_ = 0;
    unsigned steps_ = 1;
    unsigned percent_ = 0;
};

// Room for a row's text: a verb, a file name of up to 255 bytes, the counts and the time left.
constexpr unsigned kRowTextSize = 320;

// The text a title set's step shows beside its row, from a translated format of three arguments
// ("Converting %s (%u of %u)" makes "Converting holiday.mp4 (2 of 4)"): the file name of `path`
// and its place among `count` title sets (`index` from 0).
void TitleSetRowText(char* buffer, unsigned size, const char* format, const char* path, unsigned index, unsigned count);

// The last part of `path` (all of it without a "/"); "" for null.
const char* RowFileName(const char* path);
