#include "process/std_handles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool KeepStandardHandlesOpen()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one, as those below it are open; not close-on-exec,
        // since the children get it as theirs.
        const int nul = open("/dev/null", O_RDWR);
        if (nul < 0)
            return false;
        if (nul != fd) {
            const bool moved = dup2(nul, fd) == fd;
            close(nul);
            if (!moved)
                return false;
        }
    }
    return true;
}
