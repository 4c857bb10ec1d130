// Prints the program directory the running copy of this probe finds, or why there is none
// (and exits with 1); the tests run it from folders of their choosing.
#include <cstdio>

#include "platform/profile/program_dir.h"

int main()
{
    char dir[256];
    char problem[512];
    if (!DetermineProgramDir(dir, sizeof dir, problem, sizeof problem)) {
        std::printf("%s", problem);
        return 1;
    }
    std::printf("%s", dir);
    return 0;
}
