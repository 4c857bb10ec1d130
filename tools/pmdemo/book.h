// The demo's notebook window: three pages (title list with buttons, two owner-drawn progress
// bars with a spin button, a growing log), moved by the demo's worker thread.
#pragma once

#include "pm/pm.h"

namespace demobook {

// Creates the notebook window next to owner; false when it cannot be made.
bool Build(HWND owner);
HWND Window();
void Destroy();
// The worker's first act (any thread with a queue): brings the progress page to the top.
void WorkerStarted();
// One step of the worker (any thread with a queue): moves both bars, logs a line, sets the
// progress page's status line.
void WorkerStep(int n);
// Self-test after a worker run of n steps: checks pages, bars, status line, spin limits and the
// log (the worker's turn to the progress page, then a line per step), turns
// through the pages and writes a screenshot of each into dir (when not empty).
int SelfTest(int steps, const char* dir);

}  // namespace demobook
