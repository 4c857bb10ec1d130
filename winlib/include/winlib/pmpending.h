// Help manager values the library needs before the window system declares them itself. They
// move into platform/pm with the help manager; this header then goes away. Nothing outside
// winlib/ includes it.
#pragma once

#include "pm/pm.h"

// Help manager.
constexpr ULONG HM_DISPLAY_HELP = 0x0222;
constexpr ULONG HM_EXT_HELP = 0x0223;
constexpr ULONG HM_HELP_CONTENTS = 0x022B;
constexpr ULONG HM_KEYS_HELP = 0x022C;
constexpr USHORT HM_RESOURCEID = 0;
constexpr ULONG CMIC_HIDE_PANEL_ID = 0;
