// Before a burn: a recording drive that holds no disc is waited for, instead of letting the
// recorder fail at once.
#pragma once

class JobEngine;

// How often a drive that is loading a disc is asked again, and for how long at most.
constexpr unsigned kDiscLoadPollMs = 500;
constexpr unsigned kDiscLoadWaitMs = 30000;

// When the settings name the recording drive's letter and the drive says it holds no disc (or
// its tray is out), asks "Insert a writable DVD into E: (/dev/sr1)" (Retry / Cancel) until
// it has one; the question ends by itself once the drive no longer says so (its tray closed,
// a disc loading). A drive that is still loading one is given up to kDiscLoadWaitMs. A drive that cannot tell, a disc that is
// in, and a front end with nobody to ask go on at once: the recorder's own check then decides.
// Returns false when the user cancelled: the run is aborted.
bool WaitForDisc(JobEngine& engine);
