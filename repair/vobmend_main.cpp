#include "repair/command_line.h"
#include "repair/file_access.h"

#include <csignal>

int main(int argc, char** argv)
{
    if (!vobmend::KeepStandardHandlesOpen())
        return 1;
    // A reader that goes away ends vobmend as it ends any filter, even when the parent
    // left SIGPIPE ignored.
    std::signal(SIGPIPE, SIG_DFL);
    return vobmend::VobmendMain(argc, argv);
}
