// BurnDeck: DVD-Video authoring and burning.
#include "platform/profile/program_dir.h"
#include "process/std_handles.h"
#include "ui/burndeck_app.h"

int main(int argc, char** argv)
{
    if (!KeepStandardHandlesOpen())
        return 1;
    char programDir[256];
    char problem[512];
    bool perUser = false;
    // Without a folder for the settings the program dir stays empty: the application says so
    // and runs with the defaults, writing nothing into the folder it was started from.
    DetermineProgramDir(programDir, sizeof programDir, problem, sizeof problem, &perUser);
    BurnDeckApp app(programDir, problem);
    // An installed program keeps its settings and log in the per-user data folder and makes
    // its projects in the user's videos folder.
    char workPath[256];
    if (programDir[0] != '\0' && perUser && DefaultWorkPath(programDir, true, workPath, sizeof workPath))
        app.UsePerUserPlaces(workPath);
    // Files named on the command line (as the desktop entry passes them) become title sets.
    for (int i = 1; i < argc; ++i)
        app.AddStartFile(argv[i]);
    app.Run(SWP_SHOW | SWP_ACTIVATE);
    return 0;
}
