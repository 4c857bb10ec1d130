// BurnDeck: DVD-Video authoring and burning.
#include <cstdio>

#include "platform/profile/program_dir.h"
#include "ui/burndeck_app.h"

int main(int, char**)
{
    char programDir[256];
    if (!DetermineProgramDir(programDir, sizeof programDir))
        std::snprintf(programDir, sizeof programDir, ".");
    BurnDeckApp app(programDir);
    app.Run(SWP_SHOW | SWP_ACTIVATE);
    return 0;
}
