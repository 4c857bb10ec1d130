// The burndeck program itself, started as a desktop might start it: with its standard handles
// closed.
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace testsupport;

// Whether one of the process's descriptors is open on `path`.
bool HasOpen(int pid, const std::string& path)
{
    for (int fd = 0; fd < 256; ++fd)
        if (DescriptorTarget(pid, fd) == path)
            return true;
    return false;
}

}  // namespace

TEST(ProgramStart, AClosedStandardHandleStaysOnTheNullDeviceAndNeverBecomesTheLogFile)
{
    // A copy in a scratch folder, with its help library beside it, which becomes its program
    // folder: the settings file and the log file go there, never into the build tree.
    TempDir dir("ui-program-start");
    const std::string program = dir / "burndeck";
    const std::string built = BURNDECK_PATH;
    ASSERT_TRUE(WriteFile(program, ReadFile(built)));
    ASSERT_TRUE(WriteFile(dir / "BURNDECK.HLP", ReadFile(built.substr(0, built.rfind('/')) + "/BURNDECK.HLP")));
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    const std::string log = dir / "BURNDECK.LOG";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addclose(&actions, fd);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The log file is opened while the main window is made; then it runs, idle.
    bool opened = false;
    for (int i = 0; i < 6000 && !opened; ++i) {
        opened = HasOpen(pid, log);
        if (!opened)
            usleep(10000);
    }
    EXPECT_TRUE(opened) << "burndeck never opened " << log;
    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(DescriptorTarget(pid, fd), "/dev/null") << fd;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
