// The help manager calls of the library, in one place. The window system does not offer a help
// manager yet: these calls answer as failed calls, so the library takes its "no help" path
// (the user is told, the program goes on without help). When it arrives, the two functions
// here forward to it and nothing else in the library changes.
#pragma once

#include "pm/pm.h"

namespace pmbridge {

struct HelpSetup {
    ULONG helpTableId;       // resource id of the help table (handed on as MAKELONG(id, 0xFFFF))
    HMODULE tableModule;     // module that holds it
    const char* windowTitle;
    ULONG showPanelId;       // CMIC_HIDE_PANEL_ID
    const char* libraryName;
};
HWND CreateHelpInstance(HAB hab, const HelpSetup& setup);
BOOL AssociateHelpInstance(HWND helpInstance, HWND frame);

}  // namespace pmbridge
