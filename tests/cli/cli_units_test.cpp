// burndeck-cli's pieces without a run: the command line, the settings keys, the console's
// output and the device scan.
#include "cli/cli_args.h"
#include "cli/cli_main.h"
#include "cli/console.h"
#include "cli/console_reporter.h"
#include "cli/project_place.h"
#include "cli/run_control.h"
#include "cli/settings_keys.h"
#include "devices/aspi_scripted.h"
#include "jobs/action_table.h"
#include "jobs/job_engine.h"
#include "jobs/project_record.h"
#include "jobs/settings.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The list holds only what follows the program's name, so its size is the argument count and no
// argv[0] is put in front. An empty list goes through as a count of 0, which the "no action given"
// case relies on.
bool Parse(const std::vector<const char*>& args, CliOptions& options, std::string& error)
{
    return ParseCliArguments(static_cast<int>(args.size()), args.data(), options, error);
}

// A stream whose text the test reads back.
class MemoryStream {
public:
    // open_memstream keeps the addresses of data_ and size_ and writes the buffer's place and
    // length there, so the object has to stay where it was made while the stream is open.
    MemoryStream() : file_(open_memstream(&data_, &size_)) {}
    ~MemoryStream()
    {
        // Closing comes before freeing: fclose still flushes into the buffer and can move it. The
        // buffer belongs to the caller of open_memstream, so closing the stream does not release
        // it.
        std::fclose(file_);
        std::free(data_);
    }
    std::FILE* File() { return file_; }
    std::string Text()
    {
        // data_ and size_ are only current after a flush; without it the text could be old or
        // missing. Flushing does not empty the stream, so each call gives everything written since
        // it was opened, and tests can compare a growing text.
        std::fflush(file_);
        return std::string(data_, size_);
    }

private:
    // data_ and size_ stand before file_ because members are initialised in the order they are
    // declared: their null and zero must be in place before open_memstream gets their addresses,
    // not be written afterwards.
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// The sixteen settings fields and the title menu as texts, for comparing two records.
std::vector<std::string> SettingsOf(const ProjectRecord& r)
{
    // Numbers are turned into text so that one vector comparison covers the whole list and a
    // failure prints the differing values. TvStandard, DiscSize and EncodeQuality are not in it,
    // so a difference there goes unnoticed by a comparison made with this.
    return {r.WorkPath,
            r.FolderName,
            r.Prepare,
            r.Author,
            r.Image,
            r.Record,
            r.Record2,
            r.VCDCreate,
            r.DevAddr,
            r.DrvLetter,
            std::to_string(r.DummyMode),
            std::to_string(r.UseDVDDAO),
            std::to_string(r.EjectDisc),
            std::to_string(r.BurnSpeed),
            std::to_string(r.BufferSize),
            r.LastOpenPath,
            std::to_string(r.TitleMenu)};
}

// A fixed clock for Console::SetClock. Its one-digit values show the padding of the stamp: the
// hour is filled with a space, the minute and second with a zero, giving " 9.05.07".
LogTimeOfDay NineOhFive() { return {9, 5, 7}; }

}  // namespace

TEST(CliArguments, GoodCommandLines)
{
    // Each row gives the arguments and what the parser must make of them. The overrides are
    // expected in the order typed, with repeated keys kept, so FolderName=One and foldername=Two
    // both stay in the list and neither replaces the other here.
    struct Case {
        std::vector<const char*> args;
        const char* command;  // as CliCommandName gives it back
        std::string settings;
        std::vector<std::string> overrides;  // "KEY=VALUE"
        std::vector<std::string> titles;
        bool help;
    } cases[] = {
        {{"create", "a.mpg"}, "create", "", {}, {"a.mpg"}, false},
        {{"--settings", "s.ini", "create-burn", "a.mpg", "b/VTS_01_1.VOB"},
         "create-burn",
         "s.ini",
         {},
         {"a.mpg", "b/VTS_01_1.VOB"},
         false},
        {{"--settings=s.ini", "burn"}, "burn", "s.ini", {}, {}, false},
        // Options anywhere, a later --set of the same key after an earlier one, "=" inside a value.
        {{"--set", "FolderName=One", "create", "a.mpg", "--set=foldername=Two", "--set", "DevAddr=0,1,0"},
         "create",
         "",
         {"FolderName=One", "foldername=Two", "DevAddr=0,1,0"},
         {"a.mpg"},
         false},
        {{"--set", "WorkPath=/w/a=b", "blank"}, "blank", "", {"WorkPath=/w/a=b"}, {}, false},
        {{"--set", "DrvLetter=", "--set", "BurnSpeed=4294967295", "format"},
         "format",
         "",
         {"DrvLetter=", "BurnSpeed=4294967295"},
         {},
         false},
        {{"devices"}, "devices", "", {}, {}, false},
        {{"--set", "DevAddr=", "iso"}, "iso", "", {"DevAddr="}, {}, false},
        {{"create-iso", "a.mpg"}, "create-iso", "", {}, {"a.mpg"}, false},
        {{"preview-menu", "a.mpg", "b.mpg"}, "preview-menu", "", {}, {"a.mpg", "b.mpg"}, false},
        // After "--" everything is a title file, also what looks like an option.
        {{"create", "--", "-odd.mpg", "--help"}, "create", "", {}, {"-odd.mpg", "--help"}, false},
        {{"create", "-"}, "create", "", {}, {"-"}, false},
        {{"--help"}, "", "", {}, {}, true},
        // -o and -n are --set WorkPath and --set FolderName, in their place among the others.
        {{"-o", "/discs", "create", "a.mpg", "-n", "Trip", "--set", "FolderName=Last"},
         "create",
         "",
         {"WorkPath=/discs", "FolderName=Trip", "FolderName=Last"},
         {"a.mpg"},
         false},
    };
    // The options are new for each row, so nothing set by one command line can pass for the result
    // of the next.
    for (const Case& c : cases) {
        CliOptions options;
        std::string error;
        bool ok = Parse(c.args, options, error);
        std::string where = c.args.front() + std::string(" ...");
        // Parse returns false for --help although nothing is wrong with the line. A caller
        // therefore has to look at options.help before it treats false as an error.
        EXPECT_EQ(ok, !c.help) << where << ": " << error;
        EXPECT_EQ(options.help, c.help) << where;
        // With help asked for there is no command to compare, so the rest of the row does not
        // apply.
        if (c.help)
            continue;
        EXPECT_STREQ(CliCommandName(options), c.command) << where;
        EXPECT_EQ(options.settingsFile, c.settings) << where;
        std::vector<std::string> overrides;
        // The key is compared as it was typed, not in the spelling of the settings field:
        // "foldername" comes back in small letters, and matching it to FolderName is left to
        // SetSetting.
        for (const SettingOverride& o : options.overrides)
            overrides.push_back(o.key + "=" + o.value);
        EXPECT_EQ(overrides, c.overrides) << where;
        EXPECT_EQ(options.titleFiles, c.titles) << where;
    }
    // Labels by title number, "=" and UTF-8 inside the text, an empty one, a later one for the same title.
    CliOptions options;
    std::string error;
    // The first label comes before any title file, so whether title 2 exists can only be decided
    // once the whole line has been read.
    ASSERT_TRUE(Parse(
        {"--label", "2=Garden = party", "create", "a.mpg", "b.mpg", "--label=1=\xC3\xA9t\xC3\xA9", "--label", "2="},
        options, error))
        << error;
    std::vector<std::string> labels;
    for (const LabelOption& label : options.labels)
        labels.push_back(std::to_string(label.title) + ":" + label.text);
    // All three labels are kept in the order given. The empty text for title 2 stands after
    // "Garden = party", and only the first "=" of an argument separates the number from the text.
    EXPECT_EQ(labels, (std::vector<std::string>{"2:Garden = party", "1:\xC3\xA9t\xC3\xA9", "2:"}));
}

TEST(CliArguments, BadCommandLinesNameTheProblem)
{
    // The strings are all made before their c_str() pointers are taken, and the vector is not
    // changed after that, so the pointers in tooMany stay valid for the whole test.
    std::vector<std::string> hundred(100, "t.mpg");
    std::vector<const char*> tooMany = {"create"};
    for (const std::string& t : hundred)
        tooMany.push_back(t.c_str());
    // Both texts are 80 bytes, one more than the 79 that fit. They are named variables because the
    // rows below hold only pointers into them.
    const std::string longLabel = "1=" + std::string(80, 'L'), longHeading = "MenuTitle=" + std::string(80, 'H');
    // The error is a part of the expected message, not all of it, so a row can name just the words
    // that matter. Two rows for the same mistake can check a long and a short piece of it.
    struct Case {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{}, "no action given"},
        {{"--set", "DevAddr=0,1,0"}, "no action given"},
        {{"make", "a.mpg"}, "unknown action \"make\""},
        {{"Create", "a.mpg"}, "unknown action \"Create\""},
        {{"create"}, "create needs the first file of at least one title set"},
        {{"create-burn"}, "create-burn needs the first file"},
        {{"burn", "a.mpg"}, "burn takes no title files"},
        {{"devices", "x"}, "devices takes no title files"},
        {{"iso", "a.mpg"}, "iso takes no title files"},
        {{"create-iso"}, "create-iso needs the first file"},
        {{"preview-menu"}, "preview-menu needs the first file of at least one title set"},
        {{"--verbose", "create", "a.mpg"}, "unknown option --verbose"},
        {{"-s", "create", "a.mpg"}, "unknown option -s"},
        {{"create", "a.mpg", "--settings"}, "--settings needs a value"},
        {{"--settings=", "create", "a.mpg"}, "--settings needs a file name"},
        {{"--settings", "a", "--settings", "b", "blank"}, "--settings is given more than once"},
        {{"--set", "FolderName", "blank"}, "--set needs KEY=VALUE, not \"FolderName\""},
        {{"--set", "=x", "blank"}, "--set needs KEY=VALUE"},
        {{"--set", "Speed=4", "blank"}, "--set Speed: no settings key is named \"Speed\""},
        {{"--set", "BurnSpeed=fast", "blank"}, "BurnSpeed takes a decimal number from 0 to 4294967295"},
        {{"--set", "BurnSpeed=-1", "blank"}, "BurnSpeed takes a decimal number"},
        {{"--set", "BufferSize=0x10", "blank"}, "BufferSize takes a decimal number"},
        {{"--set", "BufferSize=4294967296", "blank"}, "BufferSize takes a decimal number"},
        {{"--set", "DummyMode=", "blank"}, "DummyMode takes a decimal number"},
        {{"--set", "TitleMenu=on", "create", "a.mpg"}, "TitleMenu takes a decimal number"},
        {{"--set", "FolderName=abcdefghijklmnopqrstuvwxyz0123456", "blank"}, "FolderName holds at most 31 characters"},
        {{"--set", "DrvLetter=E:", "blank"}, "DrvLetter holds at most 1 characters"},
        {{"--set", "TvStandard=SECAM", "create", "a.mpg"},
         "--set TvStandard: TvStandard takes PAL, NTSC or nothing, not \"SECAM\""},
        {{"--set", "tvstandard=PAL ", "create", "a.mpg"}, "TvStandard takes PAL, NTSC or nothing, not \"PAL \""},
        {{"--set", "DiscSize=0", "create", "a.mpg"},
         "--set DiscSize: DiscSize takes the disc's size in MiB, a decimal number from 1"},
        {{"--set", "DiscSize=4.7G", "create", "a.mpg"}, "DiscSize takes the disc's size in MiB"},
        {{"--set", "DiscSize=", "create", "a.mpg"}, "DiscSize takes the disc's size in MiB"},
        {{"--set", "DevAddr=banana", "create", "a.mpg"},
         "--set DevAddr: DevAddr takes BUS,TARGET,LUN (three numbers, as burndeck-cli devices shows them) or "
         "nothing, not \"banana\""},
        {{"--set", "DevAddr=1,0", "burn"}, "DevAddr takes BUS,TARGET,LUN"},
        {{"--set", "devaddr=1,0,x", "burn"}, "DevAddr takes BUS,TARGET,LUN"},
        {{"--set", "DevAddr= 1,0,0", "burn"}, "DevAddr takes BUS,TARGET,LUN"},
        {{"--set", "EncodeQuality=slow", "create", "a.mpg"},
         "--set EncodeQuality: EncodeQuality takes fast, standard or best, not \"slow\""},
        {{"--set", "EncodeQuality=", "create", "a.mpg"}, "EncodeQuality takes fast, standard or best, not \"\""},
        {tooMany, "A DVD holds at most 99 title sets."},
        {{"--label", "Garden", "create", "a.mpg"}, "--label needs N=TEXT, N the number of a title file from 1"},
        {{"--label", "0=Garden", "create", "a.mpg"}, "--label needs N=TEXT"},
        {{"--label", "x=Garden", "create", "a.mpg"}, "--label needs N=TEXT"},
        {{"--label", "=Garden", "create", "a.mpg"}, "--label needs N=TEXT"},
        {{"create", "a.mpg", "--label"}, "--label needs a value"},
        {{"--label", "3=Third", "create", "a.mpg", "b.mpg"}, "--label 3: there are 2 title files"},
        {{"--label", "2=Second", "create", "a.mpg"}, "--label 2: there is 1 title file"},
        {{"--label", longLabel.c_str(), "create", "a.mpg"}, "--label 1: a label holds at most 79 bytes"},
        {{"--set", longHeading.c_str(), "create", "a.mpg"}, "MenuTitle holds at most 79 characters"},
        {{"create", "a.mpg", "--subtitles"}, "--subtitles needs a value"},
        {{"create", "a.mpg", "--subtitles="}, "--subtitles needs a file name"},
        {{"create", "a.mpg", "--subtitle-lang", "fr"}, "--subtitle-lang names the language of the --subtitles file"},
        {{"create", "a.mpg", "--subtitles", "a.srt", "--subtitle-lang", "fr", "--subtitle-lang", "de"},
         "--subtitle-lang names the language of the --subtitles file before it"},
        {{"create", "a.mpg", "--subtitles", "a.srt", "--subtitle-lang", "french"},
         "--subtitle-lang: \"french\" is no language a DVD can name"},
        {{"burn", "--subtitles", "a.srt"}, "burn takes no subtitle files"},
    };
    // A refusal has to do both: return false and leave a message that contains the row's text. The
    // second check prints the message it got, since a wrong reason for refusing would otherwise
    // look like a pass.
    for (const Case& c : cases) {
        CliOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, options, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << "expected \"" << c.error << "\", got \"" << error << "\"";
    }
    // 99 title sets are what a disc holds.
    tooMany.pop_back();
    // tooMany started as the command and 100 files; with the last one gone, 99 remain and the line
    // must pass. The row in the table above has its own copy of the vector and is not touched by
    // this.
    CliOptions options;
    std::string error;
    EXPECT_TRUE(Parse(tooMany, options, error)) << error;
}

// A subtitle file goes with the title file named before it (the first when none is), in the
// language --subtitle-lang gives right after it.
TEST(CliArguments, SubtitleFilesGoWithTheTitleFileBeforeThem)
{
    CliOptions options;
    std::string error;
    // "early.srt" stands before any title file and goes to title 1. "a.fr.srt" follows a.mkv, also
    // title 1, and the last two follow b.mkv, title 2. Options may come before the command as
    // well.
    ASSERT_TRUE(Parse({"--subtitles", "early.srt", "create", "a.mkv", "--subtitles=a.fr.srt", "b.mkv", "--subtitles",
                       "b.srt", "--subtitle-lang", "ger", "--subtitles", "b.en.srt", "--subtitle-lang=pt-BR"},
                      options, error))
        << error;
    std::vector<std::string> subtitles;
    // A subtitle file without --subtitle-lang has an empty language, which shows as nothing after
    // the last colon; the "fr" in the name a.fr.srt is not used to fill it.
    for (const SubtitleOption& s : options.subtitles)
        subtitles.push_back(std::to_string(s.title) + ":" + s.file + ":" + s.language);
    // Languages come out as two-letter codes: "ger" becomes "de", and "pt-BR" loses its region and
    // becomes "pt".
    EXPECT_EQ(subtitles, (std::vector<std::string>{"1:early.srt:", "1:a.fr.srt:", "2:b.srt:de", "2:b.en.srt:pt"}));
    EXPECT_EQ(options.titleFiles, (std::vector<std::string>{"a.mkv", "b.mkv"}));
}

// Every action of the engine's table is a command: its name parses to its row, it takes title
// files exactly when it is made from them, and the help and the errors name it.
TEST(CliArguments, EveryActionOfTheTableIsACommandTheHelpAndTheErrorsName)
{
    const std::string usage = CliUsage();
    CliOptions options;
    std::string unknown;
    // "erase" is no action, so this produces the unknown action message once, before the loop.
    // Each row then looks for its own name in that text.
    EXPECT_FALSE(Parse({"erase"}, options, unknown));
    for (const ActionRow& row : ActionTable()) {
        std::string error;
        // One file is given exactly when the row needs title sets, which is the smallest line the
        // command accepts.
        const std::vector<const char*> args =
            row.needsTitleSets ? std::vector<const char*>{row.cliName, "a.mpg"} : std::vector<const char*>{row.cliName};
        ASSERT_TRUE(Parse(args, options, error)) << row.cliName << ": " << error;
        EXPECT_EQ(options.command, CliCommand::kRun) << row.cliName;
        // Compared by address, so the parser has to hand out the table's own row and not a copy of
        // it. Code that compares options.action with a row in this way depends on that.
        EXPECT_EQ(options.action, &row) << row.cliName;
        // The same line the wrong way round: no file where one is needed, or a file where none is
        // taken. Both must be refused.
        const std::vector<const char*> wrong =
            row.needsTitleSets ? std::vector<const char*>{row.cliName} : std::vector<const char*>{row.cliName, "a.mpg"};
        EXPECT_FALSE(Parse(wrong, options, error)) << row.cliName;
        // "  NAME" and its help in the column after it, on a line of its own.
        const std::size_t line = usage.find("\n  " + std::string(row.cliName) + " ");
        ASSERT_NE(line, std::string::npos) << row.cliName;
        // line is the position of the newline before the entry, so line + 1 is the entry's first
        // character and 15 the column where help starts: two spaces, then the name filled up to 13
        // characters. The search finds the first occurrence, so the help text must not appear
        // earlier in the usage.
        EXPECT_EQ(usage.find(row.cliHelp), line + 1 + 15) << row.cliName << " is not listed with its help";
        EXPECT_NE(unknown.find(row.cliName), std::string::npos) << row.cliName;
        const std::size_t deviceLine = usage.find("DevAddr is BUS,TARGET,LUN; only ");
        ASSERT_NE(deviceLine, std::string::npos);
        // Takes the rest of that one usage line. The space added at its end lets a name that
        // stands last be found with a space after it, like the others.
        const std::string devices = usage.substr(deviceLine, usage.find('\n', deviceLine) - deviceLine) + " ";
        // The space in front and the comma or space behind make it a whole-name match. Without
        // them "burn" would be found inside "create-burn", and "create" inside "create-iso".
        const bool listed = devices.find(" " + std::string(row.cliName) + ",") != std::string::npos ||
            devices.find(" " + std::string(row.cliName) + " ") != std::string::npos;
        // Checked both ways: an action that needs a device must be on the line, and one that does
        // not must be absent from it.
        EXPECT_EQ(listed, row.needsDevice) << row.cliName << " in \"" << devices << "\"";
    }
}

// A title file's name made a project name: one folder below the work path, that fits its field.
TEST(CliProjectName, TheFirstTitleFileNamesTheProject)
{
    // The name is the file name without its folder and last extension. "..mp4" leaves "." and
    // "...mp4" leaves "..", which mean the folder itself and the one above it, so both become
    // MyDvd. A dot at the very start, as in ".hidden", does not begin an extension.
    struct Case {
        std::string file;
        std::string name;
    } cases[] = {
        {"holiday.mp4", "holiday"},
        {"/v/trip/VTS_01_1.VOB", "VTS_01_1"},
        {"a.b.c.mpg", "a.b.c"},
        {"noext", "noext"},
        {".hidden", ".hidden"},
        {"..mp4", "MyDvd"},
        {"...mp4", "MyDvd"},
        {"tab\there.mpg", "tab_here"},
        {std::string(40, 'x'), std::string(31, 'x')},
        // 30 ASCII characters and a two-byte character: it does not fit whole, so it goes.
        {std::string(30, 'y') + "\xC3\xA9.mpg", std::string(30, 'y')},
    };
    // The limit is 31 bytes, not characters: 30 letters and a two-byte character make 32, and
    // cutting at 31 would leave half a character behind.
    for (const Case& c : cases)
        EXPECT_EQ(ProjectNameOfFile(c.file), c.name) << c.file;
}

TEST(CliSettings, SetStoresTheValueInItsFieldForThisRecordOnly)
{
    auto record = std::make_unique<ProjectRecord>();
    ResetProjectRecord(*record);
    std::string error;
    // The key is matched without regard to case, as "titlemenu" further down is too.
    ASSERT_TRUE(SetSetting(record.get(), "workpath", "/w", error)) << error;
    // 31 characters is the longest name the field takes; one more is refused.
    ASSERT_TRUE(SetSetting(record.get(), "FolderName", std::string(31, 'n'), error)) << error;
    ASSERT_TRUE(SetSetting(record.get(), "DrvLetter", "E", error)) << error;
    // Leading zeros do not make the number octal: "0016" has to be stored as 16, not 14.
    ASSERT_TRUE(SetSetting(record.get(), "BurnSpeed", "0016", error)) << error;
    ASSERT_TRUE(SetSetting(record.get(), "UseDVDDAO", "0", error)) << error;
    // The largest value a 32-bit field can hold, accepted here; 4294967296 is refused on the
    // command line.
    ASSERT_TRUE(SetSetting(record.get(), "BufferSize", "4294967295", error)) << error;
    // The standard is recognised in any case but stored as typed, so the field holds "ntsc". Code
    // that reads TvStandard or EncodeQuality has to compare without regard to case.
    ASSERT_TRUE(SetSetting(record.get(), "TvStandard", "ntsc", error)) << error;
    ASSERT_TRUE(SetSetting(record.get(), "DiscSize", "1", error)) << error;
    ASSERT_TRUE(SetSetting(record.get(), "titlemenu", "1", error)) << error;
    ASSERT_TRUE(SetSetting(record.get(), "EncodeQuality", "Best", error)) << error;
    EXPECT_STREQ(record->WorkPath, "/w");
    EXPECT_EQ(std::string(record->FolderName), std::string(31, 'n'));
    EXPECT_STREQ(record->DrvLetter, "E");
    EXPECT_EQ(record->BurnSpeed, 16u);
    EXPECT_EQ(record->UseDVDDAO, 0u);
    EXPECT_EQ(record->BufferSize, 4294967295u);
    EXPECT_STREQ(record->TvStandard, "ntsc");
    EXPECT_EQ(record->DiscSize, 1u);
    EXPECT_EQ(record->TitleMenu, 1u);
    EXPECT_STREQ(record->EncodeQuality, "Best");
    // A refused value leaves the field as it was.
    EXPECT_FALSE(SetSetting(record.get(), "BurnSpeed", "4x", error));
    EXPECT_EQ(record->BurnSpeed, 16u);
    // The value has the form of three numbers and is still refused, so the form alone is not
    // enough. DevAddr was never set in this test and is therefore still empty.
    EXPECT_FALSE(SetSetting(record.get(), "DevAddr", "10,10,10", error));
    EXPECT_STREQ(record->DevAddr, "");
    EXPECT_FALSE(SetSetting(record.get(), "TvStandard", "SECAM", error));
    EXPECT_STREQ(record->TvStandard, "ntsc");
    // Zero is a number but no size for a disc, so DiscSize starts at 1, unlike number settings
    // such as UseDVDDAO that take 0.
    EXPECT_FALSE(SetSetting(record.get(), "DiscSize", "0", error));
    EXPECT_EQ(record->DiscSize, 1u);
    EXPECT_FALSE(SetSetting(record.get(), "EncodeQuality", "fastest", error));
    EXPECT_STREQ(record->EncodeQuality, "Best");
    // Empty: the standard comes from the title sets again.
    ASSERT_TRUE(SetSetting(record.get(), "TvStandard", "", error)) << error;
    EXPECT_STREQ(record->TvStandard, "");
}

TEST(CliSettings, TheUsageNamesEveryKeyThatSetTakes)
{
    // The words of the usage, so that Record is not found inside Record2.
    std::set<std::string> words;
    std::string word;
    const std::string usage = CliUsage();
    // The loop has no end condition because the closing zero has to be handled as a separator
    // first: it stores the last word, and only then does the break end the loop.
    for (const char* c = usage.c_str();; ++c) {
        // isalnum is only defined for values of unsigned char and EOF, so a plain char that is
        // negative, as in UTF-8 text, must be converted first.
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            word += *c;
            continue;
        }
        words.insert(word);
        word.clear();
        if (*c == '\0')
            break;
    }
    // The separator added at the end gives the last name the same ending as the others, so the
    // loop below needs no extra step for it and stops when no separator is left.
    const std::string names = SettingKeyNames() + ", ";
    // The text between at and end is one key name, and end + 2 skips the comma and space. Only
    // whole words count, so a key that appears in the usage just as part of a longer word fails.
    for (std::size_t at = 0, end; (end = names.find(", ", at)) != std::string::npos; at = end + 2)
        EXPECT_EQ(words.count(names.substr(at, end - at)), 1u) << names.substr(at, end - at);
}

TEST(CliSettings, ASettingsFileOfAnyNameReadsAsBurndeckIniDoesAndIsNeverCreatedOrChanged)
{
    TempDir dir("cli-settings");
    // Keys set, keys missing, a name as long as its field holds, a number written by hand.
    const std::string content = "[General]\nWorkPath=/w\nFolderName=" + std::string(31, 'f') +
        "\nAuthor=/opt/dvdauthor\nDevAddr=1,2,0\nBurnSpeed=4\nBufferSize=hex:20000000\n";
    WriteFile(dir / "BURNDECK.INI", content);
    // The same text as BURNDECK.INI under another name and folder. WorkPath is set in it, so the
    // folder of the file has no say and both ways of loading can give equal records.
    WriteFile(dir / "other/my.conf", content);
    WriteFile(dir / "bare/my.conf", "[General]\n");

    auto expected = std::make_unique<ProjectRecord>();
    auto loaded = std::make_unique<ProjectRecord>();
    ResetProjectRecord(*expected);
    ResetProjectRecord(*loaded);
    // This is the reference: the loader that is given a folder and finds BURNDECK.INI there. The
    // other loader, which takes a file's path, is measured against it.
    LoadSettings(*expected, dir.Path().c_str());
    std::string error;
    ASSERT_TRUE(LoadSettingsFile(*loaded, dir / "other/my.conf", error)) << error;
    EXPECT_EQ(SettingsOf(*loaded), SettingsOf(*expected));
    EXPECT_EQ(std::string(loaded->FolderName), std::string(31, 'f'));
    // The hex form lists the bytes with the lowest first: 20 00 00 00 is 0x20, which is 32.
    EXPECT_EQ(loaded->BufferSize, 32u);
    EXPECT_EQ(loaded->BurnSpeed, 4u);
    // Several keys are missing from the file, and loading must not write their defaults into it.
    EXPECT_EQ(ReadFile(dir / "other/my.conf"), content);

    // Without WorkPath the work path is the folder that holds the file.
    ASSERT_TRUE(LoadSettingsFile(*loaded, dir / "bare/my.conf", error)) << error;
    EXPECT_EQ(std::string(loaded->WorkPath), dir / "bare");
    // loaded still held the 31-letter name from the load before, so getting MyDvd shows that a
    // missing key is put back to its default and does not keep the record's old value.
    EXPECT_STREQ(loaded->FolderName, "MyDvd");

    // A missing file is an error here and not a reason to start with defaults, because the user
    // named it. The check after it makes sure that the attempt did not create it.
    EXPECT_FALSE(LoadSettingsFile(*loaded, dir / "missing.ini", error));
    EXPECT_NE(error.find("cannot read the settings file " + (dir / "missing.ini")), std::string::npos) << error;
    EXPECT_FALSE(PathExists(dir / "missing.ini"));
    EXPECT_FALSE(LoadSettingsFile(*loaded, dir / "other", error));
    EXPECT_NE(error.find("is not a file"), std::string::npos) << error;

    // A name longer than its field is refused by both, in the same words.
    const std::string tooLong = "[General]\nFolderName=" + std::string(40, 'f') + "\n";
    WriteFile(dir / "BURNDECK.INI", tooLong);
    WriteFile(dir / "other/my.conf", tooLong);
    EXPECT_FALSE(LoadSettingsFile(*loaded, dir / "other/my.conf", error));
    // The whole message is compared, with the file, the field, its limit and the length found. A
    // name that is too long is refused and not cut to fit.
    EXPECT_EQ(error,
              "the settings file " + (dir / "other/my.conf") +
                  ": FolderName holds at most 31 characters, its value there has 40");
    // The folder loader gives its problems back as a list instead of through an error string. It
    // must hold exactly this one entry.
    EXPECT_EQ(LoadSettings(*expected, dir.Path().c_str()),
              SettingsProblems{"the settings file " + (dir / "BURNDECK.INI") +
                               ": FolderName holds at most 31 characters, its value there has 40"});
}

// A number that is neither decimal nor in the stored hex form refuses the file, each one named
// with the file, its line, key and value; a key outside [General] is only a note.
TEST(CliSettings, ASettingsFileIsReadAsWrittenOrRefusedWithTheLineThatIsNot)
{
    TempDir dir("cli-settings");
    const std::string path = dir / "my.conf";
    WriteFile(path, "[General]\nDummyMode=1\nDiscSize=8147\nTitleMenu=0\n[Video]\nBurnSpeed=4\n");
    auto loaded = std::make_unique<ProjectRecord>();
    ResetProjectRecord(*loaded);
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(LoadSettingsFile(*loaded, path, error, &notes)) << error;
    EXPECT_EQ(loaded->DummyMode, 1u);
    EXPECT_EQ(loaded->DiscSize, 8147u);
    EXPECT_EQ(loaded->TitleMenu, 0u);
    // The record was reset before loading, and the 4 under [Video] must not reach it, so the field
    // is still 0.
    EXPECT_EQ(loaded->BurnSpeed, 0u);
    EXPECT_EQ(notes,
              std::vector<std::string>{path +
                                       ": line 6: BurnSpeed is under [Video], not [General], and is "
                                       "not read"});

    WriteFile(path, "[General]\nDummyMode=on\nDiscSize=abc\nBufferSize=8\n");
    // The note from the first load is removed here so that the check at the end speaks only about
    // the second file.
    notes.clear();
    EXPECT_FALSE(LoadSettingsFile(*loaded, path, error, &notes));
    // Both bad lines are reported in one text, one per line, so reading goes on after the first
    // mistake. BufferSize=8 is good and is not mentioned.
    EXPECT_EQ(error,
              path + ": line 2: DummyMode=on is not a number from 0 to 4294967295\n" + path +
                  ": line 3: DiscSize=abc is not a number from 0 to 4294967295");
    EXPECT_TRUE(notes.empty());
}

TEST(CliConsole, PlainProgressIsALineForEachChangeOfPercentOrText)
{
    MemoryStream out;
    MemoryStream err;
    // With both flags false the progress is written as plain lines that never return to the start
    // of a line, which suits a file or a pipe.
    Console console(out.File(), err.File(), false, false, 80);
    // Positions run from 0 to 99 and are shown as a percentage of 99: 33 gives 33%, and 99 gives
    // 100%. Row 0 is "create" and row 1 is "burn".
    console.Progress(0, 0, "");  // the run's reset: nothing changed
    console.Progress(1, 0, "");
    console.Progress(0, 0, "Starting ...");
    // A null text means keep the current one, while an empty string is a text of its own. That is
    // why the line printed for this call repeats "Starting ...".
    console.Progress(0, 33, nullptr);         // the text stays
    console.Progress(0, 33, "Starting ...");  // nothing changed
    console.Progress(0, 100, "Failed.");      // above 99: the position stays
    console.Progress(1, 99, "Done.");
    console.Progress(2, 10, "no such row");
    // Eight calls make four lines. The two resets, the repeated position and text, and the row
    // that does not exist write nothing.
    EXPECT_EQ(err.Text(),
              "create: 0% Starting ...\ncreate: 33% Starting ...\ncreate: 33% Failed.\n"
              "burn: 100% Done.\n");
    EXPECT_EQ(out.Text(), "");
}

TEST(CliConsole, LogLinesAreStampedAsInTheLogFileAndLandInBoth)
{
    TempDir dir("cli-console");
    // An earlier entry is already in the log, to show that opening it appends and does not start
    // the file again.
    WriteFile(dir / "BURNDECK.LOG", "13.00.00  earlier\n");
    MemoryStream out;
    MemoryStream err;
    Console console(out.File(), err.File(), false, false, 80);
    // Set before the first log line, since the stamp is taken from this clock and the expected
    // text needs a known time.
    console.SetClock(&NineOhFive);
    ASSERT_TRUE(console.OpenLogFile(dir.Path().c_str()));
    console.LogLine("Starting");
    console.LogLine("");
    // A tab, a carriage return and a newline each become one space, so "b\r\nc" has two spaces
    // between the letters. One call therefore stays one line in the log.
    console.LogLine("a\tb\r\nc");
    const std::string lines = " 9.05.07  Starting\n 9.05.07  \n 9.05.07  a b  c\n";
    EXPECT_EQ(out.Text(), lines);
    // The file is read while the console still has it open, so each line has to be written out by
    // the time LogLine returns, not when the log is closed.
    EXPECT_EQ(ReadFile(dir / "BURNDECK.LOG"), "13.00.00  earlier\n" + lines);

    // Like the Log page, it never writes through a link.
    TempDir linked("cli-console-link");
    // The link's target does not exist. Opening the log through the link would create it, which
    // the check for elsewhere.log would show.
    ASSERT_TRUE(MakeLink(linked / "BURNDECK.LOG", linked / "elsewhere.log"));
    EXPECT_FALSE(console.OpenLogFile(linked.Path().c_str()));
    EXPECT_FALSE(PathExists(linked / "elsewhere.log"));
    // Without a folder there is no place for the log, so an empty path is refused as well.
    EXPECT_FALSE(console.OpenLogFile(""));
}

TEST(CliConsole, OnATerminalTheRowsAreOneLiveLineThatMakesWayForLogLines)
{
    MemoryStream out;
    MemoryStream err;
    // Both flags are true for the live line, and 60 is the width it must fit in.
    Console console(out.File(), err.File(), true, true, 60);
    console.SetClock(&NineOhFive);
    console.Progress(0, 0, "");  // an unused row is not shown
    EXPECT_EQ(err.Text(), "");
    console.Progress(0, 49, "Scanning VTS 1:");
    // The bar has 20 cells and counts only full ones: 49 of 99 is 9.9 cells, so 9 are filled,
    // while the number beside it is 49%.
    const std::string row0 = "Create [#########-----------]  49% Scanning VTS 1:";
    // The carriage return goes back to the start of the line, and the escape sequence after the
    // text erases to its end, so a shorter text leaves nothing of a longer one behind.
    const std::string live = "\r" + row0 + "\033[K";
    EXPECT_EQ(err.Text(), live);
    console.LogLine("x");
    // The live line is erased first, then the log line goes to the other stream, then the live
    // line is drawn again. On a shared screen the log text would otherwise land in the middle of
    // the bar.
    EXPECT_EQ(err.Text(), live + "\r\033[K" + live);
    EXPECT_EQ(out.Text(), " 9.05.07  x\n");
    // Both rows on the one line, cut to the width so it never wraps.
    console.Progress(1, 99, "Done.");
    std::string text = err.Text();
    // Everything drawn before is still in the stream, so the text after the last carriage return
    // is what the terminal shows now.
    std::string last = text.substr(text.rfind('\r') + 1);
    // The cut is at 59, one less than the width, because filling the last column can wrap the
    // line. Row 0 takes 50 characters and "  Burn [" another 8, so only one # of the second bar is
    // left.
    EXPECT_EQ(last, (row0 + "  Burn [####################] 100% Done.").substr(0, 59) + "\033[K");
    // Finish closes the live line with a newline, so what is printed next starts on a line of its
    // own.
    console.Finish();
    EXPECT_EQ(err.Text().back(), '\n');
}

TEST(CliConsole, AMessageIsOneLineNamingTheProgram)
{
    MemoryStream out;
    MemoryStream err;
    Console console(out.File(), err.File(), false, false, 80);
    // A line break after a colon becomes a space, and any other becomes a colon and a space, so
    // the path keeps one colon before it and the reason after it gets its own.
    console.Message("Failed to cleanup target path:\n/w/MyDvd\nCannot remove /w/MyDvd/x: Permission denied");
    EXPECT_EQ(err.Text(),
              "burndeck-cli: Failed to cleanup target path: /w/MyDvd: Cannot remove /w/MyDvd/x: Permission denied\n");
}

TEST(CliReporter, EventsReachTheConsoleAndTheRunControl)
{
    MemoryStream out;
    MemoryStream err;
    Console console(out.File(), err.File(), false, false, 80);
    RunControl control;
    ConsoleReporter reporter(console, control);
    reporter.Progress(Row::kCreate, 99, "Done.");
    // The position may go back: 0 after 99 is shown as a new line, as when a second step begins in
    // the same row.
    reporter.Progress(Row::kCreate, 0, "Starting ...");
    reporter.Progress(Row::kCreate, 50, nullptr);                       // the text stays
    reporter.Progress(Row::kCreate, kKeepPercent, "Creating TOC ...");  // the position stays
    reporter.Log(LogKind::kToolLine, "log");
    reporter.Progress(Row::kBurn, 10, nullptr);
    // Position 50 of 99 is 50.5%, rounded to 51%, and keeping the position repeats that number.
    // The burn row never had a text, so its line ends right after the percentage.
    EXPECT_EQ(err.Text(),
              "create: 100% Done.\ncreate: 0% Starting ...\ncreate: 51% Starting ...\n"
              "create: 51% Creating TOC ...\nburn: 10%\n");
    // This console has no fixed clock, so the stamp differs from run to run and only the end of
    // the line can be checked.
    EXPECT_NE(out.Text().find("log\n"), std::string::npos);
    // The answers are fixed and nobody is asked: a run may start, and a request to abort is
    // declined by the reporter itself.
    EXPECT_TRUE(reporter.Ask(Question::kStartRun));
    EXPECT_FALSE(reporter.Ask(Question::kAbortRun));
    reporter.RunEnded(RunOutcome::kDone, "Create file structure: done");
    EXPECT_EQ(control.ExitStatus(), kExitDone);
    // A problem reported after a good end still turns the exit status into a failure, so a later
    // success message cannot be the only thing a script goes by.
    reporter.Problem("No DVD file structure on target path:\n/w/p");
    EXPECT_EQ(control.ExitStatus(), kExitFailed);
}

// Without a person at the terminal nobody is asked and nothing is said; with one the wait is
// said once and lasts until the question has settled.
TEST(CliReporter, AWaitingQuestionWaitsOnlyForAPersonAtTheTerminal)
{
    for (const bool person : {false, true}) {
        SCOPED_TRACE(person ? "a person" : "nobody");
        MemoryStream out;
        MemoryStream err;
        Console console(out.File(), err.File(), false, false, 80);
        RunControl control;
        ConsoleReporter reporter(console, control, person);
        int polls = 0;
        // The callback reports success on its second call, which makes the wait go round once
        // before it ends.
        const WaitQuestion question{Question::kInsertDisc, "D: (/dev/sr0)", [&] { return ++polls == 2; }};
        EXPECT_EQ(reporter.AskWaiting(question), person ? WaitAnswer::kGoOn : WaitAnswer::kNobodyToAsk);
        // With nobody at the terminal the callback must not be called at all, since the answer
        // does not depend on it. With a person there, two polls still give only one message.
        EXPECT_EQ(polls, person ? 2 : 0);
        EXPECT_EQ(err.Text(),
                  person ? "burndeck-cli: Insert a writable DVD into D: (/dev/sr0); waiting for it "
                           "(Ctrl+C cancels)\n"
                         : "");
    }
}

// Ctrl+C while the run waits cancels the wait, without the note that the step cannot be aborted.
TEST(CliReporter, ASignalCancelsTheWait)
{
    MemoryStream out;
    MemoryStream err;
    Console console(out.File(), err.File(), false, false, 80);
    RunControl control;
    std::string error;
    // Begin has to come before the thread is started: it blocks the signal, and a new thread
    // inherits the mask. With a thread that does not block it, SIGINT would end the whole test
    // program.
    ASSERT_TRUE(control.Begin(error)) << error;
    ConsoleReporter reporter(console, control, true);
    JobEngine engine(reporter, "");
    // The control waits on a second thread because AskWaiting holds this one, which plays the
    // worker of the run.
    std::thread waiter([&] { control.Wait(engine, console); });
    std::atomic<bool> asked{false};
    const WaitQuestion question{Question::kInsertDisc, "D: (/dev/sr0)", [&] {
                                    // The flag lets only the first poll send the signal. The
                                    // callback always returns false, so the wait can end by
                                    // cancelling and in no other way.
                                    if (!asked.exchange(true))
                                        kill(getpid(), SIGINT);  // blocked here: the signalfd reads it
                                    return false;
                                }};
    // EXPECT and not ASSERT: returning here would destroy a thread that has not been joined, which
    // ends the program through std::terminate.
    EXPECT_EQ(reporter.AskWaiting(question), WaitAnswer::kCancel);
    // This tells the waiting thread that the run is over, so it has to come before join, which
    // waits for that thread to return.
    control.NoteWorkerEnded();
    waiter.join();
    EXPECT_EQ(err.Text().find("cannot be aborted"), std::string::npos) << err.Text();
    EXPECT_EQ(control.ExitStatus(), kExitAborted);
}

TEST(CliDevices, OneLinePerRecorderFromTheScan)
{
    CScriptedAspiDriver driver;
    ScriptedDevice disk;
    disk.target = 0;
    // Type 0 keeps the disk out of the list. The recorder keeps the type a ScriptedDevice starts
    // with, and the writer has type 4; both of these are listed.
    disk.type = 0;
    disk.vendor = "SEAGATE";
    disk.product = "ST39102LW";
    ScriptedDevice recorder;
    recorder.target = 3;
    recorder.vendor = "PIONEER";
    recorder.product = "DVD-RW  DVR-111D";
    // Copied from the recorder, so what is not set again below, such as the rest of its address,
    // is the same for both.
    ScriptedDevice writer = recorder;
    writer.target = 5;
    writer.type = 4;
    writer.vendor = "PLEXTOR";
    writer.product = "PX-716A";
    driver.AddDevice(disk);
    driver.AddDevice(recorder);
    driver.AddDevice(writer);
    MemoryStream out;
    MemoryStream err;
    EXPECT_EQ(PrintDevices(driver, out.File(), err.File()), 0);
    // Each line starts with the address in the form DevAddr takes. The vendor is filled to 8
    // characters and the product to 16, with two spaces between the columns, which is why the
    // second line ends in spaces.
    EXPECT_EQ(out.Text(), "0,3,0  PIONEER   DVD-RW  DVR-111D\n0,5,0  PLEXTOR   PX-716A         \n");
    EXPECT_EQ(err.Text(), "");

    // With a driver that cannot be opened the scan finds nothing: the status is 1 and the message
    // goes to the error stream, leaving the output empty for a script that reads it.
    CScriptedAspiDriver none(ScriptedSetup{.openFails = true});
    MemoryStream out2;
    MemoryStream err2;
    EXPECT_EQ(PrintDevices(none, out2.File(), err2.File()), 1);
    EXPECT_EQ(out2.Text(), "");
    EXPECT_EQ(err2.Text(), "burndeck-cli: No device found !\n");
}
