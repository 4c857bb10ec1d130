/*
 * Covers the repair tool's command line at three depths. The table checks what ParseCommandLine
 * makes of whole argument lists, a second test steps the option scanner beneath it call by call,
 * and the rest run the tool's main function and compare its exact messages and exit status. Those
 * runs go through RunMain, which sends the messages to a temporary file and supplies no output
 * handle.
 */
#include "repair/command_line.h"

#include "stream_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using vobmend::CommandLine;
using vobmend::ParseCommandLine;

// One argument list and its expected result. In rows that expect usage the two flags are not
// compared, so their values there carry no meaning.
struct LineCase {
    std::vector<const char*> arguments;  // after the program name
    const char* input;                   // nullptr: usage
    // Turned off by o in either case, which asks for in-place fixing.
    bool filter;
    // Turned off by p in either case.
    bool removePadding;
};

// The last plain argument wins as the input name, and options may stand before or after it.
// Letters can share one dash, but a single unknown letter, as in "-ox", turns the whole line into
// usage, and so does a lone "-". After "--" a name may begin with a dash.
const LineCase kLineCases[] = {
    {{}, nullptr, true, true},
    {{"a.vob"}, "a.vob", true, true},
    {{"a.vob", "b.vob"}, "b.vob", true, true},
    {{"a.vob", "-x"}, nullptr, true, true},
    {{"-o", "a.vob"}, "a.vob", false, true},
    {{"a.vob", "-O"}, "a.vob", false, true},
    {{"-op", "a.vob"}, "a.vob", false, false},
    {{"-P", "a.vob"}, "a.vob", true, false},
    {{"-p", "-o", "a.vob"}, "a.vob", false, false},
    {{"-", "a.vob"}, nullptr, true, true},
    {{"-ox", "a.vob"}, nullptr, true, true},
    {{"--", "-odd.vob"}, "-odd.vob", true, true},
    {{"/o", "a.vob"}, "a.vob", true, true},  // "/" starts a path here, never an option
    {{"-o", "/home/me/VTS_01_1.VOB"}, "/home/me/VTS_01_1.VOB", false, true},
    {{"/home/me/VTS_01_1.VOB"}, "/home/me/VTS_01_1.VOB", true, true},
};

TEST(CommandLine, ScansOptionsAndTheInputName)
{
    for (const LineCase& c : kLineCases) {
        // The parser expects the program name in front, as main receives it.
        std::vector<const char*> argv{"vobmend"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Joins the arguments so that a failure names its row.
        std::string label;
        for (const char* a : c.arguments)
            label += std::string(a) + " ";
        CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        if (c.input == nullptr) {
            EXPECT_TRUE(line.usage) << label;
            continue;
        }
        EXPECT_FALSE(line.usage) << label;
        EXPECT_STREQ(line.inputName, c.input) << label;
        EXPECT_EQ(line.filter, c.filter) << label;
        EXPECT_EQ(line.removePadding, c.removePadding) << label;
    }
}

TEST(CommandLine, ScannerWalksGroupsLetterByLetter)
{
    // Scanning "-op" moves from index 1, position 0 to position 1 after 'o', then to index 2,
    // position 0 after 'p': the index goes on only when the group is used up.
    const char* argv[] = {"vobmend", "-op", "name", "-q"};
    vobmend::OptionScanner scanner;
    EXPECT_EQ(vobmend::ScanOption(4, argv, "oOpP", scanner), 'o');
    EXPECT_EQ(scanner.index, 1);
    EXPECT_EQ(scanner.position, 1);
    EXPECT_EQ(vobmend::ScanOption(4, argv, "oOpP", scanner), 'p');
    EXPECT_EQ(scanner.index, 2);
    EXPECT_EQ(scanner.position, 0);
    EXPECT_EQ(vobmend::ScanOption(4, argv, "oOpP", scanner), vobmend::kNotAnOption);
    EXPECT_EQ(scanner.index, 2) << "a plain argument keeps the index";
    // The scanner does not step over a plain argument, so its caller has to, or it would get
    // kNotAnOption for the same one again.
    scanner.index = 3;
    EXPECT_EQ(vobmend::ScanOption(4, argv, "oOpP", scanner), '?');
    EXPECT_EQ(scanner.index, 3);
}

// Runs the tool as main would and returns everything it wrote as messages; the exit status comes
// back through the reference.
std::string RunMain(std::vector<const char*> arguments, int& status)
{
    std::FILE* messages = std::tmpfile();
    std::vector<const char*> argv{"vobmend"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    vobmend::RepairChannels channels;
    channels.messages = messages;
    // No usable output handle, so this helper suits only runs that write no stream: usage, a file
    // that cannot be opened, or in-place fixing.
    channels.output = -1;
    status = vobmend::VobmendMain(static_cast<int>(argv.size()), argv.data(), channels);
    // The tool left the position at the end of its text; reading has to start from the front.
    std::rewind(messages);
    std::string text;
    // An int, not a char, so that EOF stays distinct from a byte of 0xFF.
    for (int c; (c = std::fgetc(messages)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(messages);
    return text;
}

const char kUsage[] = "Usage: VOBMEND [option] InFile [> OutFile]\n\nOption:     -o overwrite file (in-place fixing),\n"
                      "               otherwise output to stdout.\n";

TEST(CommandLine, UsageAndMissingFileMessages)
{
    // The status tells the failures apart: 255 for a wrong command line, 1 for an input file that
    // cannot be opened. The version line comes first in both.
    int status = 0;
    EXPECT_EQ(RunMain({}, status), std::string("VOBMEND v0.08\n\n") + kUsage);
    EXPECT_EQ(status, 255);
    EXPECT_EQ(RunMain({"a.vob", "-x"}, status), std::string("VOBMEND v0.08\n\n") + kUsage);
    EXPECT_EQ(status, 255);

    repairtest::TempDir dir;
    std::string missing = dir.Path("missing.vob");
    EXPECT_EQ(RunMain({missing.c_str()}, status), "VOBMEND v0.08\n\nVOBMEND: Unable to open " + missing + " !\n");
    EXPECT_EQ(status, 1);
}

TEST(CommandLine, InPlaceRunReportsCountsAndSucceeds)
{
    repairtest::TempDir dir;
    // Two packs, of which one is reported as patched; neither is padding, so the removed count
    // stays 0.
    std::string path = dir.Write("a.vob", repairtest::Join({repairtest::Ps2Pack(0), repairtest::AudioPack(600)}));
    // Starts at a value the run should not return, so the 0 below must come from the tool.
    int status = -1;
    EXPECT_EQ(RunMain({path.c_str(), "-o"}, status),
              "VOBMEND v0.08\n\nVOBMEND: Processing " + path +
                  "\nVOBMEND: 1 packs patched.\nVOBMEND: 0 padding packs removed.\n");
    EXPECT_EQ(status, 0);
}

}  // namespace
