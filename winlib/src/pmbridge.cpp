/*
 * Answers both help manager calls with failure, ignoring their arguments.
 */
#include "pmbridge.h"

namespace pmbridge {

HWND CreateHelpInstance(HAB, const HelpSetup&) { return 0; }

BOOL AssociateHelpInstance(HWND, HWND) { return FALSE; }

}  // namespace pmbridge
