/*
 * Turns the command line into a CliOptions and builds the help text. CommandNames merges the
 * action table with the commands defined here, and the parser, its error messages and the help all
 * draw on that one list. Parsing has two stages: a pass over the arguments stores options and
 * collects positional words, then the first word is looked up as the action and the rest are
 * checked as its title files. The first error found is the one reported. Whether files exist is a
 * separate question, answered by IsFileArgument.
 */
#include "cli/cli_args.h"

#include "cli/settings_keys.h"
#include "jobs/action_table.h"
#include "jobs/language_code.h"
#include "jobs/project_file.h"
#include "jobs/project_record.h"
#include "jobs/settings_table.h"
#include "platform/i18n/i18n.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What burndeck-cli does without the engine, each listed after the action named `after` (null:
// last), in the order the help and the errors name them.
struct OwnCommand {
    const char* name;
    CliCommand command;
    const char* help;
    bool takesTitleFiles;
    const char* after;
};

// N_ only marks the help texts for translation; CliUsage passes them through _ when it prints
// them.
constexpr OwnCommand kOwnCommands[] = {
    {"devices", CliCommand::kDevices, N_("list the recorders found, one line each"), false, "format"},
    {"preview-menu", CliCommand::kPreviewMenu,
     N_("draw the title menu's pages of the title files as PNG files,\n"
        "WorkPath/FolderName-menuN.png, and name them; nothing is converted"),
     true, nullptr},
};

// One name the command line takes: an action of the table or one of burndeck-cli's own.
struct CommandName {
    const char* name;
    CliCommand command;
    // Null for one of burndeck-cli's own commands.
    const ActionRow* action;
    const char* help;
    bool takesTitleFiles;
};

// Builds the list anew on each call: the table's actions in their order, then each own command put
// in at its place. "devices" lands right behind "format", while "preview-menu", which names no
// predecessor, goes last.
std::vector<CommandName> CommandNames()
{
    std::vector<CommandName> names;
    for (const ActionRow& row : ActionTable())
        names.push_back({row.cliName, CliCommand::kRun, &row, row.cliHelp, row.needsTitleSets});
    for (const OwnCommand& own : kOwnCommands) {
        // Searched again for each command, because an insert invalidates iterators into the
        // vector. Own commands already inserted are searched too, so one may name another as its
        // predecessor.
        auto at = std::find_if(names.begin(), names.end(), [&own](const CommandName& entry) {
            return own.after != nullptr && std::strcmp(entry.name, own.after) == 0;
        });
        // end() must not be advanced, so a command without a predecessor, or with one that is not
        // in the list, is appended.
        names.insert(at == names.end() ? at : at + 1, {own.name, own.command, nullptr, own.help, own.takesTitleFiles});
    }
    return names;
}

// "a, b or c"
std::string NameList(const std::vector<const char*>& names, const char* last)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator goes before every name but the first, and the blanks around `last` are
        // added here. One name gives "a", two give "a or b", three give "a, b or c".
        if (i > 0)
            text += i + 1 == names.size() ? std::string(" ") + last + " " : std::string(", ");
        text += names[i];
    }
    return text;
}

std::string AllCommandNames()
{
    // These pointers are used after the vector from CommandNames is gone, so the names must be
    // strings that outlive it.
    std::vector<const char*> names;
    for (const CommandName& entry : CommandNames())
        names.push_back(entry.name);
    // TRANSLATORS: joins the last two action names of a list: "create, burn or create-burn".
    return NameList(names, C_("last of a list", "or"));
}

// "--name VALUE" or "--name=VALUE": the value, or nullptr when `arg` is not that option.
// `missing` is set when the option stands last without its value.
const char* OptionValue(const char* name, int argc, const char* const* argv, int& i, bool& missing)
{
    const char* arg = argv[i];
    std::size_t length = std::strlen(name);
    // This compares only a prefix, and the character after it decides. For the name "--set", the
    // argument "--settings" passes here but goes on with 't', neither '=' nor the end, and is
    // turned down below. The parser can therefore try its options in any order.
    if (std::strncmp(arg, name, length) != 0)
        return nullptr;
    // "--name=" counts as given with an empty value; callers that need text check for it
    // themselves.
    if (arg[length] == '=')
        return arg + length + 1;
    if (arg[length] != '\0')
        return nullptr;
    // Null comes back here as it does for another option, so the caller tries its remaining
    // options and reaches its final error, where `missing` picks the message.
    if (i + 1 >= argc) {
        missing = true;
        return nullptr;
    }
    // Advances the caller's loop index, so the value is not read again as an argument. It is taken
    // as it stands, even when it begins with '-'.
    return argv[++i];
}

// "N=TEXT", N a title file's number from 1.
bool ParseLabelOption(const char* value, LabelOption& item, std::string& error)
{
    const char* equals = std::strchr(value, '=');
    unsigned title = 0;
    // One to three characters may stand before the '=', which keeps the number at 999 or less and
    // the sum below from overflowing.
    bool number = equals != nullptr && equals != value && equals - value <= 3;
    // "12=Holiday" makes title 1, then 12, and leaves "Holiday" as the text. The first character
    // that is no digit ends the loop with `number` false.
    for (const char* c = value; number && c != equals; ++c) {
        number = *c >= '0' && *c <= '9';
        title = title * 10 + static_cast<unsigned>(*c - '0');
    }
    if (!number || title == 0) {
        error = i18n::Format(_("--label needs N=TEXT, N the number of a title file from 1, not \"%s\""), value);
        return false;
    }
    item.title = title;
    item.text = equals + 1;
    // kMenuTextSize includes room for a terminator, so the longest label is one byte shorter.
    // Bytes are counted, not characters: an accented letter in UTF-8 takes two or more.
    if (item.text.size() >= kMenuTextSize) {
        // TRANSLATORS: the title file's number, the most bytes a label holds, the label, its bytes.
        error = i18n::Format(_("--label %u: a label holds at most %u bytes, \"%s\" has %zu"), title,
                             static_cast<unsigned>(kMenuTextSize - 1), item.text.c_str(), item.text.size());
        return false;
    }
    return true;
}

}  // namespace

// Gives an empty string, not null, when a run has no action or the command is not in the list of
// own commands.
const char* CliCommandName(const CliOptions& options)
{
    if (options.command == CliCommand::kRun)
        return options.action != nullptr ? options.action->cliName : "";
    for (const OwnCommand& own : kOwnCommands)
        if (own.command == options.command)
            return own.name;
    return "";
}

// `argv` must start behind the program's name, as argv[0] is already read as an argument. On
// false, `error` holds the first problem and `options` may be partly filled. A lone --help also
// returns false, for want of an action, but with options.help set.
bool ParseCliArguments(int argc, const char* const* argv, CliOptions& options, std::string& error)
{
    options = CliOptions{};
    error.clear();
    std::vector<const char*> positional;
    bool optionsEnd = false;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        // A single "-" and an empty argument count as positional words. After "--" everything
        // does, so a file name may begin with '-'.
        if (optionsEnd || arg[0] != '-' || arg[1] == '\0') {
            positional.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsEnd = true;
            continue;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            options.help = true;
            continue;
        }
        // Shared by the OptionValue calls of this round and read only by the error at the end of
        // the loop.
        bool missing = false;
        // An error does not stop the loop. Each report first checks that `error` is empty, so a
        // later problem cannot replace the first one.
        if (const char* file = OptionValue("--settings", argc, argv, i, missing)) {
            if (file[0] == '\0' && error.empty())
                error = _("--settings needs a file name");
            else if (!options.settingsFile.empty() && error.empty())
                error = _("--settings is given more than once");
            options.settingsFile = file;
            continue;
        }
        if (const char* setting = OptionValue("--set", argc, argv, i, missing)) {
            const char* equals = std::strchr(setting, '=');
            std::string check;
            // The first '=' splits the pair, so "A=b=c" has the key A and the value "b=c". An
            // empty key is refused here; an empty value is left to SetSetting to judge.
            if (equals == nullptr || equals == setting) {
                if (error.empty())
                    error = i18n::Format(_("--set needs KEY=VALUE, not \"%s\""), setting);
                continue;
            }
            SettingOverride item{std::string(setting, equals), equals + 1};
            // Called without settings to write to, so only its verdict and its reason are used
            // here. The pair itself is kept in `overrides`, in command-line order.
            if (!SetSetting(nullptr, item.key, item.value, check) && error.empty())
                // TRANSLATORS: the settings key, then why its value is refused.
                error = i18n::Format(_("--set %s: %s"), item.key.c_str(), check.c_str());
            options.overrides.push_back(std::move(item));
            continue;
        }
        // -o DIR and -n NAME: short for --set WorkPath=DIR and --set FolderName=NAME.
        const char* shortKey = std::strcmp(arg, "-o") == 0 ? "WorkPath"
            : std::strcmp(arg, "-n") == 0                  ? "FolderName"
                                                           : nullptr;
        // Unlike the long options, these take their value only as the next argument: "-oDIR"
        // matches neither name and ends as an unknown option. Both feed the same list as --set, so
        // the order among them is kept.
        if (shortKey != nullptr) {
            if (i + 1 >= argc) {
                if (error.empty())
                    error = i18n::Format(_("%s needs a value"), arg);
                continue;
            }
            SettingOverride item{shortKey, argv[++i]};
            std::string check;
            if (!SetSetting(nullptr, item.key, item.value, check) && error.empty())
                // TRANSLATORS: the option, then why its value is refused.
                error = i18n::Format(_("%s: %s"), arg, check.c_str());
            options.overrides.push_back(std::move(item));
            continue;
        }
        if (const char* label = OptionValue("--label", argc, argv, i, missing)) {
            LabelOption item;
            std::string check;
            // Checks only the form of the label. Title files may still follow on the command line,
            // so the number is compared with their count after the loop.
            if (!ParseLabelOption(label, item, check) && error.empty())
                error = check;
            options.labels.push_back(std::move(item));
            continue;
        }
        if (const char* file = OptionValue("--subtitles", argc, argv, i, missing)) {
            // In "create a.mp4 --subtitles a.srt b.mp4 --subtitles b.srt" two positional words
            // stand before the first option, giving title 1, and three before the second, giving
            // title 2. An option placed before any title file goes to title 1.
            SubtitleOption item;
            // The title files given so far follow the action.
            item.title = positional.size() > 1 ? static_cast<unsigned>(positional.size() - 1) : 1;
            item.file = file;
            if (item.file.empty() && error.empty())
                error = _("--subtitles needs a file name");
            options.subtitles.push_back(std::move(item));
            continue;
        }
        if (const char* language = OptionValue("--subtitle-lang", argc, argv, i, missing)) {
            // Room for two letters and the terminator.
            char code[3];
            // The language belongs to the latest --subtitles, so one must come first, and a
            // language already set there is not replaced.
            if (options.subtitles.empty() || !options.subtitles.back().language.empty()) {
                if (error.empty())
                    error = _("--subtitle-lang names the language of the --subtitles file before it");
            } else if (!TwoLetterLanguage(language, code)) {
                if (error.empty())
                    error = i18n::Format(
                        _("--subtitle-lang: \"%s\" is no language a DVD can name (a code such as en, de or fra)"),
                        language);
            } else {
                options.subtitles.back().language = code;
            }
            continue;
        }
        // Reached when no option matched or when one stood last without its value: a final "--set"
        // needs a value, while "--sets" is unknown.
        if (error.empty())
            error = i18n::Format(missing ? _("%s needs a value") : _("unknown option %s"), arg);
    }

    if (error.empty() && positional.empty())
        // TRANSLATORS: the list of the actions' names.
        error = i18n::Format(_("no action given (%s)"), AllCommandNames().c_str());
    if (!error.empty())
        return false;
    // `info` points into this vector, so it must stay alive to the end of the function.
    const std::vector<CommandName> names = CommandNames();
    const CommandName* info = nullptr;
    for (const CommandName& entry : names)
        if (std::strcmp(entry.name, positional.front()) == 0)
            info = &entry;
    if (info == nullptr) {
        // TRANSLATORS: the name given, then the list of the actions' names.
        error = i18n::Format(_("unknown action \"%s\" (%s)"), positional.front(), AllCommandNames().c_str());
        return false;
    }
    options.command = info->command;
    options.action = info->action;
    // Word 0 is the action; title files start at 1.
    for (std::size_t i = 1; i < positional.size(); ++i)
        options.titleFiles.emplace_back(positional[i]);
    if (!info->takesTitleFiles && !options.titleFiles.empty()) {
        error = i18n::Format(_("%s takes no title files"), info->name);
        return false;
    }
    if (info->takesTitleFiles && options.titleFiles.empty()) {
        error = i18n::Format(_("%s needs the first file of at least one title set"), info->name);
        return false;
    }
    // Only a lone name is taken as a project file; beside other files it stays a title file. On
    // this path the function succeeds with titleFiles empty, so callers must look at projectFile
    // as well.
    if (options.titleFiles.size() == 1 && IsProjectFileName(options.titleFiles.front())) {
        // Its title sets, and so what --label may name, are known once it is read.
        options.projectFile = options.titleFiles.front();
        options.titleFiles.clear();
        return true;
    }
    if (options.titleFiles.size() > kMaxDvdTitleSets) {
        error = i18n::Format(_("A DVD holds at most %u title sets."), static_cast<unsigned>(kMaxDvdTitleSets));
        return false;
    }
    // An action without title files has none to attach subtitles to. Such an action gets this far
    // only when no title file was given either.
    if (!options.subtitles.empty() && !info->takesTitleFiles) {
        error = i18n::Format(_("%s takes no subtitle files"), info->name);
        return false;
    }
    for (const LabelOption& label : options.labels) {
        // Titles count from 1, so with two files label 3 is refused. For an action that takes no
        // title files the count is 0 and any label fails here.
        if (label.title > options.titleFiles.size()) {
            // The count chooses the singular or plural message and also fills its %lu, hence the
            // unsigned long.
            const auto files = static_cast<unsigned long>(options.titleFiles.size());
            // TRANSLATORS: the number --label names, then how many title files were given.
            error =
                i18n::Format(P_("--label %u: there is %lu title file", "--label %u: there are %lu title files", files),
                             label.title, files);
            return false;
        }
    }
    return true;
}

bool IsFileArgument(const std::string& path, FileArgument what, std::string& error)
{
    struct stat info;
    // stat follows symbolic links, so a link to a regular file passes, while directories, pipes
    // and devices are refused below. It needs no read permission on the file itself, so opening it
    // later can still fail.
    if (stat(path.c_str(), &info) != 0) {
        // TRANSLATORS: the file's name, then why it cannot be read (in English).
        const char* format = what == FileArgument::kTitle ? _("cannot read the title file %s: %s")
            : what == FileArgument::kSubtitle             ? _("cannot read the subtitle file %s: %s")
                                                          : _("cannot read the settings file %s: %s");
        error = i18n::Format(format, path.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        const char* format = what == FileArgument::kTitle ? _("the title file %s is not a file")
            : what == FileArgument::kSubtitle             ? _("the subtitle file %s is not a file")
                                                          : _("the settings file %s is not a file");
        error = i18n::Format(format, path.c_str());
        return false;
    }
    return true;
}

// Puts the current folder in front of a relative path without resolving "..", links or doubled
// slashes; the path need not exist. An empty result means that the current folder could not be
// found.
std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    // With a null buffer and size 0, getcwd allocates the string itself, so it must be freed here.
    char* here = getcwd(nullptr, 0);
    if (here == nullptr)
        return "";
    // In the root folder `here` is "/" alone, so no second slash is added: "a" becomes "/a", not
    // "//a".
    std::string joined = std::string(here) + (here[1] != '\0' ? "/" : "") + path;
    std::free(here);
    return joined;
}

namespace {

// The usage is kept in three parts because CliUsage puts the list of actions behind this one, and
// the settings keys and the device note between the middle and the tail.
const char kUsageHead[] = N_("Usage: burndeck-cli [--settings FILE] [--set KEY=VALUE]... [-o DIR] [-n NAME]\n"
                             "                    [--label N=TEXT]... ACTION\n"
                             "                    [TITLE-FILE [--subtitles FILE [--subtitle-lang LANG]]...]...\n"
                             "\n"
                             "Runs one BurnDeck action without a window.\n"
                             "\n"
                             "Actions:\n");

// TRANSLATORS: keep the option names and the settings keys as they are.
const char kUsageMiddle[] =
    N_("\n"
       "Each TITLE-FILE is the first file of one title set (at most 99); the files that follow it\n"
       "in its sequence (VTS_01_2.VOB, ...) belong to it. A project file (NAME.burndeck, as the\n"
       "window saves it) in their place gives the title sets, their labels and subtitle files, the\n"
       "project name and the project's settings; --set, -n and --label still choose otherwise.\n"
       "A converted title set keeps every audio track (up to 8) in its language, the file's\n"
       "subtitles (up to 32; off at start unless marked default or forced) and its chapters\n"
       "(else one every ChapterMinutes minutes).\n"
       "\n"
       "Options:\n"
       "  --settings FILE   read the settings from FILE instead of BURNDECK.INI\n"
       "  --set KEY=VALUE   use VALUE for one settings key in this run only; numbers are decimal\n"
       "  -o DIR            make the project below DIR (--set WorkPath=DIR)\n"
       "  -n NAME           name the project NAME (--set FolderName=NAME)\n"
       "  --label N=TEXT    label the Nth title file TEXT on the title menu (default: its file name)\n"
       "  --subtitles FILE  a subtitle file (SubRip, ASS, WebVTT) for the title file before it, beside\n"
       "                    the subtitles of the file itself and those found next to it (name.srt,\n"
       "                    name.en.srt, name.de.forced.srt)\n"
       "  --subtitle-lang LANG\n"
       "                    the language of the --subtitles file before it (en, de, fra, ...);\n"
       "                    default: from its name (film.fr.srt)\n"
       "  -h, --help        show this text\n"
       "\n");

const char kUsageTail[] = N_("Settings are never saved.\n"
                             "\n"
                             "Without --settings the project is made in the current folder and named after the first\n"
                             "TITLE-FILE: burndeck-cli create holiday.mp4 makes ./holiday/VIDEO_TS.\n"
                             "\n"
                             "Log lines go to standard output and to BURNDECK.LOG (in the work path, or beside the\n"
                             "settings of an installed copy); progress goes to standard error. The last lines name\n"
                             "what was made. Ctrl-C, SIGTERM and SIGHUP (a closed terminal) abort the run.\n"
                             "\n"
                             "Exit status: 0 done, 1 failed, 2 usage or settings error, 129 aborted by SIGHUP,\n"
                             "130 aborted.\n");

}  // namespace

// Puts the text together on each call, so it is in the language in force at that time, and its
// lists follow the tables.
std::string CliUsage()
{
    std::string usage = _(kUsageHead);
    for (const CommandName& entry : CommandNames()) {
        // "  NAME" in a column of 15, the help's further lines under its first.
        std::string line = "  " + std::string(entry.name);
        // "  preview-menu" has 14 characters and is padded to 15. A longer name still gets one
        // blank, and the first line of its help then starts further right.
        line.resize(std::max<std::size_t>(line.size() + 1, 15), ' ');
        // A line break in the help is followed by 15 blanks, so the help texts and their
        // translations need no indentation of their own.
        for (const char* help = _(entry.help); *help != '\0'; ++help)
            line += *help == '\n' ? std::string("\n") + std::string(15, ' ') : std::string(1, *help);
        usage += line + "\n";
    }
    usage += _(kUsageMiddle);
    // The keys come from the settings table, so the usage names each key --set takes.
    usage += SettingKeysHelp(91);
    // Taken from the table's needsDevice, so an action that begins to need a recorder appears in
    // the note without a change here.
    std::vector<const char*> deviceActions;
    for (const ActionRow& row : ActionTable())
        if (row.needsDevice)
            deviceActions.push_back(row.cliName);
    const std::string devices = NameList(deviceActions, _("and"));
    // TRANSLATORS: %s names the actions, as "burn and create-burn".
    const char* deviceNote = _("DevAddr is BUS,TARGET,LUN; only %s need it.\n");
    // Translations of the note must keep its single %s, which takes the joined names.
    usage += i18n::Format(deviceNote, devices.c_str());
    return usage + _(kUsageTail);
}
