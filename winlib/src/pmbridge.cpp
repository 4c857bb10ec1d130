#include "pmbridge.h"

namespace pmbridge {

HPS BeginPaint(HWND, RECTL* update)
{
    if (update)
        *update = RECTL{0, 0, 0, 0};
    return 0;
}

BOOL EndPaint(HPS) { return FALSE; }
BOOL FillRect(HPS, const RECTL&, LONG) { return FALSE; }
BOOL SetColor(HPS, LONG) { return FALSE; }
LONG PolyLineDisjoint(HPS, LONG, const POINTL*) { return GPI_ERROR; }

HWND CreateHelpInstance(HAB, const HelpSetup&) { return 0; }
BOOL AssociateHelpInstance(HWND, HWND) { return FALSE; }

BOOL Beep(ULONG, ULONG) { return FALSE; }

}  // namespace pmbridge
