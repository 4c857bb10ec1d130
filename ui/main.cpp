// BurnDeck: DVD-Video authoring and burning.
#include "platform/profile/program_dir.h"
#include "ui/burndeck_app.h"

int main(int, char**)
{
    char programDir[256];
    char problem[512];
    // Without a folder for the settings the program dir stays empty: the application says so
    // and runs with the defaults, writing nothing into the folder it was started from.
    DetermineProgramDir(programDir, sizeof programDir, problem, sizeof problem);
    BurnDeckApp app(programDir, problem);
    app.Run(SWP_SHOW | SWP_ACTIVATE);
    return 0;
}
