// vobmend's command line: the option scanner and the program's entry.
#pragma once

#include "repair/stream_repair.h"

namespace vobmend {

// Position of the scanner in the argument vector.
struct OptionScanner {
    int index = 1;     // argument under examination
    int position = 0;  // letter within a group of option letters
};

constexpr int kNotAnOption = -1;

// Returns the next option letter of `letters`, '?' for a letter not in it, or kNotAnOption when
// the argument under examination is no option (the index stays on it) or ends the options ("--").
int ScanOption(int argc, const char* const* argv, const char* letters, OptionScanner& scanner);

// What the command line asks for. `usage` is set when it asks for nothing runnable.
struct CommandLine {
    const char* inputName = nullptr;  // the last argument that is not an option
    bool filter = true;               // false: repair in place (-o)
    bool removePadding = true;        // false: keep padding packs (-p)
    bool usage = false;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The whole program: banner, options, repair. Returns the process exit status.
int VobmendMain(int argc, const char* const* argv, const RepairChannels& channels = {});

}  // namespace vobmend
