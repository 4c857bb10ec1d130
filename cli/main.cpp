/*
 * Runs CliMain only when KeepStandardHandlesOpen succeeds, and otherwise exits with status 1.
 */
#include "cli/cli_main.h"
#include "cli/run_control.h"
#include "process/std_handles.h"

int main(int argc, char** argv)
{
    if (!KeepStandardHandlesOpen())
        return kExitFailed;
    return CliMain(argc, argv);
}
