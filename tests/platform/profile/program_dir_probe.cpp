// Prints the program directory the running copy of this probe finds; the tests run it from
// folders of their choosing.
#include <cstdio>

#include "platform/profile/program_dir.h"

int main()
{
    char dir[256];
    if (!DetermineProgramDir(dir, sizeof dir))
        return 1;
    std::printf("%s", dir);
    return 0;
}
