// Window-system services the library calls that the window system does not offer yet:
// painting, line drawing, the help manager and the speaker. Every call here answers as the
// window system answers a call that fails, so the library's callers take their failure paths.
// When the window system gains a service, its function here forwards to it and nothing else in
// the library changes.
#pragma once

#include "pm/pm.h"

namespace pmbridge {

HPS BeginPaint(HWND hwnd, RECTL* update);
BOOL EndPaint(HPS hps);
BOOL FillRect(HPS hps, const RECTL& rect, LONG colour);
BOOL SetColor(HPS hps, LONG colour);
LONG PolyLineDisjoint(HPS hps, LONG count, const POINTL* points);

struct HelpSetup {
    ULONG helpTableId;       // resource id of the help table (handed on as MAKELONG(id, 0xFFFF))
    HMODULE tableModule;     // module that holds it
    const char* windowTitle;
    ULONG showPanelId;       // CMIC_HIDE_PANEL_ID
    const char* libraryName;
};
HWND CreateHelpInstance(HAB hab, const HelpSetup& setup);
BOOL AssociateHelpInstance(HWND helpInstance, HWND frame);

BOOL Beep(ULONG hertz, ULONG milliseconds);

}  // namespace pmbridge
