// The command line of burndeck-cli:
//   burndeck-cli [--settings FILE] [--set KEY=VALUE]... [-o DIR] [-n NAME] [--label N=TEXT]... ACTION
//                [TITLE-FILE [--subtitles FILE [--subtitle-lang LANG]]...]...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ActionRow;

// What the command line asks for: one of the engine's actions (its row of the action table),
// or one of the two things burndeck-cli does itself.
enum class CliCommand { kNone, kRun, kDevices, kPreviewMenu };

struct SettingOverride {
    std::string key;
    std::string value;
};

// --label N=TEXT: the menu label of the Nth title file.
struct LabelOption {
    unsigned title = 0;  // 1-based
    std::string text;
};

// --subtitles FILE: a subtitle file for the title file named before it (the first one when none
// is), in the language --subtitle-lang gives right after it, else the one its name gives.
struct SubtitleOption {
    unsigned title = 0;  // 1-based
    std::string file;
    std::string language;  // empty: from the file's name
};

struct CliOptions {
    bool help = false;
    std::string settingsFile;                // empty: BURNDECK.INI in the program's directory
    std::vector<SettingOverride> overrides;  // in the order given; a later one wins
    CliCommand command = CliCommand::kNone;
    const ActionRow* action = nullptr;  // the row of kRun, else null
    std::vector<std::string> titleFiles;
    // A project file given in place of the title files (its name ends in ".burndeck").
    std::string projectFile;
    std::vector<LabelOption> labels;        // in the order given; a later one for the same title wins
    std::vector<SubtitleOption> subtitles;  // in the order given
};

// Parses the arguments after the program name. Options may stand anywhere before "--"; the
// first other argument is the action, the rest are title files, or a project file alone. Every --set is checked against
// the settings keys here. False with `error` naming the problem (options.help may still be set:
// --help wins over any error).
bool ParseCliArguments(int argc, const char* const* argv, CliOptions& options, std::string& error);

// What a file named on the command line is, for the messages about it.
enum class FileArgument { kTitle, kSubtitle, kSettings };

// Whether `path`, a file named on the command line as `what`, is there as a file; false with
// `error` saying why not.
bool IsFileArgument(const std::string& path, FileArgument what, std::string& error);

// `path` as the tools get it: a relative name joined to the current folder, so that no name
// (one that begins with "-", say) can reach a tool as an option. Empty when the current folder
// cannot be told.
std::string AbsolutePath(const std::string& path);

// The command's name as typed ("create", "devices", ...); empty for kNone.
const char* CliCommandName(const CliOptions& options);

// The text --help prints.
std::string CliUsage();
