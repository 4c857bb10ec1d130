/*
 * Runs the scanrecorders program as a child process and checks its printed text and exit status.
 * Options point the program at a built tree in place of the system's sysfs and device folders, so
 * the result does not depend on the machine's drives.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "testsupport/temp_dir.h"

namespace {

using testsupport::MakeDirs;
using testsupport::MakeSizedFile;
using testsupport::TempDir;
using testsupport::WriteFile;

struct ToolRun {
    std::string output;
    int status = -1;
};

// The arguments go through the shell, so callers quote paths themselves. Output is read to its end
// before pclose collects the exit status; a status of -1 means that no pipe was opened or the
// command did not exit normally.
ToolRun RunTool(const std::string& arguments)
{
    ToolRun run;
    const std::string command = std::string(SCANRECORDERS_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe))
        run.output += chunk;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(DevicesScanTool, ReportsWhatTheFixtureSystemHolds)
{
    TempDir tree;
    ASSERT_TRUE(MakeDirs(tree / "sys/class/scsi_host/host0"));
    ASSERT_TRUE(WriteFile(tree / "sys/bus/scsi/devices/0:0:1:0/type", "5\n"));
    ASSERT_TRUE(MakeDirs(tree / "sys/bus/scsi/devices/0:0:1:0/block/sr0"));
    ASSERT_TRUE(MakeSizedFile(tree / "dev/sr0", 0));
    ASSERT_TRUE(MakeSizedFile(tree / "dev/sr1", 0));
    const std::string roots = "-sysfs '" + (tree / "sys") + "' -dev '" + (tree / "dev") + "'";

    // A plain file answers no INQUIRY, so the device is left out; its letters remain.
    const ToolRun run = RunTool(roots);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "No device found !\nCD/DVD drives: DE\n");
}

TEST(DevicesScanTool, RefusesUnknownOptions)
{
    // The option is a known one that lacks its folder. That is a usage error with status 2,
    // distinct from the 1 for finding no device.
    const ToolRun run = RunTool("-sysfs");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("usage: scanrecorders"), std::string::npos);
}

}  // namespace
