// Test seams for the notebook, slider and spin button (library burndeck_pm_test). Call them on
// the GUI thread.
#pragma once

#include "pm/pmdef.h"

// Clicks the tab of a notebook page with the mouse, as a user turns to it. FALSE when the
// notebook has no such page or the tab is not shown.
BOOL PmTestClickTab(HWND notebook, ULONG pageId);
// Clicks the up (TRUE) or down arrow of a spin button.
BOOL PmTestClickSpinArrow(HWND spinButton, BOOL up);
// Colour (0xRRGGBB) of the pixel at (x, y) of a PNG file, origin bottom left, as
// PmTestRenderPng wrote it. FALSE when the file cannot be read or the point lies outside.
BOOL PmTestPngPixel(const char* path, LONG x, LONG y, ULONG* rgb);
