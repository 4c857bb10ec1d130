/*
 * Reads the command line, then runs the repair and maps its outcome to an exit code.
 * ParseCommandLine calls ScanOption in a loop; the shared OptionScanner holds the argument index
 * and the place inside a cluster of letters. Without an input name, or after an unknown letter,
 * only the usage text follows the banner.
 */
#include "repair/command_line.h"

#include <cstring>

namespace vobmend {
namespace {

constexpr int kExitUsage = 255;  // -1 as the shell sees it
constexpr int kExitFailure = 1;

const char kUsage[] = "Usage: VOBMEND [option] InFile [> OutFile]\n\nOption:     -o overwrite file (in-place fixing),\n"
                      "               otherwise output to stdout.\n";

}  // namespace

int ScanOption(int argc, const char* const* argv, const char* letters, OptionScanner& scanner)
{
    if (scanner.index >= argc)
        return kNotAnOption;
    const char* argument = argv[scanner.index];
    // Only '-' starts options: every absolute path here begins with '/'.
    if (scanner.position == 0 && argument[0] != '-')
        return kNotAnOption;

    char letter = argument[scanner.position + 1];
    if (letter == '-') {
        ++scanner.index;
        scanner.position = 0;
        return kNotAnOption;
    }
    // strchr also finds the terminator of letters, so a '\0' would count as a match.
    if (letter == '\0')
        letter = ' ';  // a lone '-' is never an option letter
    // The scanner does not move here, so a caller must stop at '?' or get it again without end.
    if (std::strchr(letters, letter) == nullptr)
        return '?';

    // For -op the first call returns o and sets position to 1; the second returns p, resets it and
    // moves to the next argument.
    if (argument[scanner.position + 2] != '\0') {
        ++scanner.position;
    } else {
        scanner.position = 0;
        ++scanner.index;
    }
    return letter;
}

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    OptionScanner scanner;
    for (;;) {
        int option = ScanOption(argc, argv, "oOpP", scanner);
        if (option == kNotAnOption) {
            // Options and names may be mixed, and a later name replaces an earlier one.
            if (scanner.index >= argc)
                break;
            line.inputName = argv[scanner.index++];
        } else if (option == '?') {
            line.usage = true;
            return line;
        } else if (option == 'o' || option == 'O') {
            line.filter = false;
        } else {
            line.removePadding = false;
        }
    }
    line.usage = line.inputName == nullptr;
    return line;
}

int VobmendMain(int argc, const char* const* argv, const RepairChannels& channels)
{
    std::fputs("VOBMEND v0.08\n\n", channels.messages);
    CommandLine line = ParseCommandLine(argc, argv);
    if (line.usage) {
        std::fputs(kUsage, channels.messages);
        return kExitUsage;
    }
    RepairOutcome outcome = RepairStream(line.inputName, line.filter, line.removePadding, channels);
    return outcome == RepairOutcome::Completed ? 0 : kExitFailure;
}

}  // namespace vobmend
