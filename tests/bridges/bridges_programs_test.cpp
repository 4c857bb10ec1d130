// The two bridge programs over fake burning tools: which tool call each command line makes,
// the lines they print, the bytes that reach the writer, and how failures come out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge_fixture.h"

namespace {

using Args = std::vector<std::string>;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Compares whole lines, so a message with anything before or after the wanted text does not match.
// Contains is the looser test, for messages whose tail varies.
bool HasLine(const std::string& text, const std::string& line)
{
    for (const std::string& l : Lines(text)) {
        if (l == line)
            return true;
    }
    return false;
}

// The first line that holds `part`, or nothing.
std::string LineWith(const std::string& text, const std::string& part)
{
    // The empty string returned when nothing matches fails the checks its callers then make, since
    // it neither starts with "Error : " nor ends with "; nothing was burnt". A missing line is
    // therefore reported as a failure.
    for (const std::string& line : Lines(text)) {
        if (Contains(line, part))
            return line;
    }
    return "";
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The length test has to come first. The sizes are unsigned, so for the text "%" and the end
    // "%)" the start position 1 - 2 would wrap to a huge number and compare would throw
    // std::out_of_range.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// GoogleTest builds a new fixture for each test, and with it a new directory. Within one test the
// call log and the received data build up from run to run, so a loop that compares either of them
// as a whole removes the files before each run.
class BridgeProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseFakeBurners(dir_);
        // Puts a disk at 0,0,0 beside the burner that the tests address as 1,2,0. A bridge given
        // that address finds a device there and still has to refuse it.
        AddScsiDevice(dir_, "0:0:0:0", 0, "sda");
    }

    // The last argument of setenv makes it overwrite, so a loop can change the medium from case to
    // case. The value stays in the test's own environment, from which the programs it starts get
    // it.
    static void Media(const char* media) { setenv("FAKE_BURNER_MEDIA", media, 1); }
    std::string Node() const { return dir_ / "dev/sr0"; }

    // Every tool call, each as its name followed by its arguments.
    std::vector<Args> Calls() const
    {
        // The log holds one call per line with tabs between the fields, so "cdrskin", a tab and
        // "-minfo" become two strings. Empty arguments survive as empty strings, but an argument
        // that held a tab or a line break would be split.
        std::vector<Args> calls;
        for (const std::string& line : Lines(ReadFile(dir_ / "fake/calls.log"))) {
            Args call;
            std::string field;
            for (char c : line) {
                if (c == '\t') {
                    call.push_back(field);
                    field.clear();
                } else {
                    field += c;
                }
            }
            // No tab follows the last field, so it is added after the loop. This also gives every
            // call at least one field, which CallsOf relies on when it reads call[0].
            call.push_back(field);
            calls.push_back(call);
        }
        return calls;
    }
    // Picks out one tool where others run as well: a write by the dvddao bridge asks
    // dvd+rw-mediainfo about the medium before it starts growisofs. The whole first field is
    // compared, so a log line such as "growisofs finished" does not count as a call.
    std::vector<Args> CallsOf(const std::string& tool) const
    {
        std::vector<Args> calls;
        for (const Args& call : Calls()) {
            if (call[0] == tool)
                calls.push_back(call);
        }
        return calls;
    }
    std::string Received(const std::string& tool) const { return ReadFile(dir_ / ("fake/" + tool + ".data")); }
    // Tests for the file and not for its content, so even a data file of no bytes counts. That
    // makes it stricter than finding Received empty.
    bool ReceivedAnything(const std::string& tool) const { return PathExists(dir_ / ("fake/" + tool + ".data")); }

    // Puts the program's path in front as argv[0]. The input is the path of a file, such as
    // TrackFile returns, whose bytes the bridge reads on its standard input.
    ProgramRun Dvddao(const Args& args, const std::string& input = "")
    {
        Args argv = {DVDDAO_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, input);
    }
    ProgramRun Cdrecord(const Args& args, const std::string& input = "")
    {
        Args argv = {CDRECORD_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, input);
    }
    // Blocks are 2048 bytes, so 699 of them make 1431552 bytes. extraBytes makes a track that does
    // not end on a block boundary. Each call writes the same track.iso, so a path from an earlier
    // call then names the new content.
    std::string TrackFile(std::size_t blocks, std::size_t extraBytes = 0)
    {
        const std::string path = dir_ / "track.iso";
        WriteFile(path, TrackBytes(blocks) + std::string(extraBytes, 'x'));
        return path;
    }

    TempDir dir_;
};

// Every line of the second recorder's protocol is an Info or an Error line.
void ExpectProtocolLines(const std::string& out)
{
    for (const std::string& line : Lines(out)) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test. Output without any lines passes, so the callers check for the lines
        // they need separately.
        EXPECT_TRUE(line.rfind("Info : ", 0) == 0 || line.rfind("Error : ", 0) == 0) << line;
    }
}

// --- burndeck-dvddao -----------------------------------------------------------------------

TEST_F(BridgeProgramTest, DvddaoCheckReportsTheMediumInBlocks)
{
    // A medium the drive describes is an answer of the check, which then succeeds; an empty
    // drive makes the medium tool fail, and the check with it.
    struct Case {
        const char* media;
        // Separate from cantWrite because the two differ: a full or half-written disc is reported
        // as not writable with exit code 0, while an empty drive gives the same kind of line with
        // exit code 1.
        int exitCode;
        bool cantWrite;
        std::vector<std::string> lines;
    } cases[] = {
        {"blank-dvdplusr",
         0,
         false,
         {"Info : Disk capacity: 0", "Info : Media size 2295104", "Info : Free space 2295104"}},
        {"blank-dvdr", 0, false, {"Info : Disk capacity: 0", "Info : Free space 2295104"}},
        // Rewritable in place: not blank, but all of it can take the image.
        {"dvdplusrw", 0, false, {"Info : Disk capacity: 2295104", "Info : Free space 2295104"}},
        {"appendable-dvdplusr", 0, true, {"Info : Free space 0", "Error : Cant write to installed media : 3"}},
        {"full-dvdr", 0, true, {"Info : Free space 0", "Error : Cant write to installed media : 3"}},
        {"cdr", 0, true, {"Error : Cant write to installed media : 2"}},
        {"none", 1, true, {"Error : no media mounted, exiting...", "Error : Cant write to installed media : 1"}},
    };
    for (const Case& c : cases) {
        Media(c.media);
        // Without "-" and a size there is no track to write, which makes this command line a check
        // of the medium.
        const ProgramRun run = Dvddao({"-d", "1,2,0", "-n", "-s", "4"});
        EXPECT_TRUE(run.exited) << c.media;
        EXPECT_EQ(run.code, c.exitCode) << c.media << "\n" << run.out;
        // The listed lines only have to be present. Their order and any further lines are left
        // open, apart from the "Cant write" line, which the next check ties to the medium in both
        // directions.
        for (const std::string& line : c.lines)
            EXPECT_TRUE(HasLine(run.out, line)) << c.media << ": " << line << "\n" << run.out;
        EXPECT_EQ(Contains(run.out, "Cant write"), c.cantWrite) << c.media;
        ExpectProtocolLines(run.out);
    }
    // The log is not removed between the cases, so it holds the calls of all of them. Each must be
    // a question about the medium, and there must be exactly one per case: seven cases, seven
    // calls.
    for (const Args& call : Calls())
        EXPECT_EQ(call, (Args{"dvd+rw-mediainfo", Node()}));
    EXPECT_EQ(Calls().size(), std::size(cases));
}

TEST_F(BridgeProgramTest, DvddaoCheckFailsWhenTheMediumToolCannotRun)
{
    // SetUp has already run, so this value is the one the bridge sees. The name does not exist in
    // the temporary directory, which makes starting the tool fail. That is a different error from
    // a tool that starts and then exits with a failure code.
    setenv("BURNDECK_DVDRW_MEDIAINFO", (dir_ / "no-such-mediainfo").c_str(), 1);
    const ProgramRun run = Dvddao({"-d", "1,2,0", "-n"});
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_TRUE(Contains(run.out, "Error : Cannot start ")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "Error : Cant write to installed media : 1")) << run.out;
}

TEST_F(BridgeProgramTest, DvddaoWithoutADriveAtTheAddressFailsWithAnErrorLine)
{
    // Three ways to have no burner: nothing is at 5,5,5, a disk is at 0,0,0, and 1,2 lacks its
    // third number. The last one also ends with code 1 and the same message, not with the code 2
    // of a malformed command line.
    for (const char* address : {"5,5,5", "0,0,0", "1,2"}) {
        const ProgramRun run = Dvddao({"-d", address, "-n"});
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.code, 1) << address;
        EXPECT_TRUE(Contains(run.out, std::string("Error : No drive at address ") + address)) << run.out;
        EXPECT_TRUE(HasLine(run.out, "Error : Cant write to installed media : 1")) << run.out;
    }
    EXPECT_TRUE(Calls().empty());  // in particular nothing ever touches the disk at 0,0,0
}

TEST_F(BridgeProgramTest, DvddaoBlankAndFormatRunDvdRwFormat)
{
    struct Case {
        Args args;
        const char* option;
        const char* done;
    } cases[] = {
        {{"-d", "1,2,0", "-n", "-v", "1", "--blank", "fast"}, "-blank", "Info : Blanking done (100%)"},
        {{"-d", "1,2,0", "-n", "-s", "2", "-v", "1", "--blank", "full"}, "-blank=full", "Info : Blanking done (100%)"},
        {{"-d", "1,2,0", "-n", "-v", "1", "--format", "dvd+rw"}, "-force", "Info : Formatting done (100%)"},
    };
    for (const Case& c : cases) {
        // The comparison below is with the whole log, so the calls of the previous case have to
        // go. On the first turn there may be no file yet, and the failed removal does no harm.
        std::remove((dir_ / "fake/calls.log").c_str());
        const ProgramRun run = Dvddao(c.args);
        EXPECT_EQ(run.code, 0) << run.out;
        // Comparing all calls and not just those of dvd+rw-format shows that blanking and
        // formatting run this one tool once, without asking the medium tool first.
        EXPECT_EQ(Calls(), (std::vector<Args>{{"dvd+rw-format", c.option, Node()}}));
        EXPECT_TRUE(HasLine(run.out, c.done)) << run.out;
        // The tool's own lines are kept, and its redrawn figure becomes a few progress lines.
        EXPECT_TRUE(Contains(run.out, "Info : * 4.7GB")) << run.out;
        int progress = 0;
        // The closing "done (100%)" line also ends in "%)", so it is counted together with the
        // progress lines.
        for (const std::string& line : Lines(run.out))
            progress += EndsWith(line, "%)") ? 1 : 0;
        // The lower bound shows that progress gets through at all, the upper one that the redrawn
        // figure is thinned out and not passed on line for line.
        EXPECT_GE(progress, 5);
        EXPECT_LE(progress, 12);
        ExpectProtocolLines(run.out);
    }
}

TEST_F(BridgeProgramTest, DvddaoDummyModeNeverBlanksFormatsOrWrites)
{
    for (const Args& args : {Args{"-d", "1,2,0", "-n", "-D", "-v", "1", "--blank", "fast"},
                             Args{"-d", "1,2,0", "-n", "-D", "-v", "1", "--format", "dvd+rw"}}) {
        const ProgramRun run = Dvddao(args);
        EXPECT_EQ(run.code, 0) << run.out;
        EXPECT_TRUE(Contains(run.out, "Info : Dummy mode")) << run.out;
    }
    const ProgramRun run = Dvddao({"-d", "1,2,0", "-n", "-D", "-b", "64", "-S", "40s", "-"}, TrackFile(40));
    EXPECT_EQ(run.code, 0) << run.out;
    // 40 blocks are 81920 bytes, far below one MB, so the whole-MB figures are 0 of 0 although the
    // entire track was read.
    EXPECT_TRUE(HasLine(run.out, "Info : Track 01:    0 of    0 MB simulated (100%)")) << run.out;
    EXPECT_TRUE(Contains(run.out, "Info : Writing time")) << run.out;
    // Looks for the two tools that change a disc instead of requiring an empty log, so a question
    // about the medium would not fail the test.
    EXPECT_TRUE(CallsOf("dvd+rw-format").empty());
    EXPECT_TRUE(CallsOf("growisofs").empty());
    EXPECT_FALSE(ReceivedAnything("growisofs"));
}

TEST_F(BridgeProgramTest, DvddaoDummyModeStillInsistsOnTheAnnouncedSize)
{
    // 39 blocks are 79872 bytes against the 40 announced, 81920 bytes. A dummy run has to read and
    // count its input like a real one to notice the missing block.
    const ProgramRun run = Dvddao({"-d", "1,2,0", "-n", "-D", "-S", "40s", "-"}, TrackFile(39));
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Contains(run.out, "Error : Input ended after 79872 of 81920 bytes")) << run.out;
    EXPECT_FALSE(Contains(run.out, "Writing time"));
}

TEST_F(BridgeProgramTest, DvddaoWritesExactlyTheAnnouncedTrackThroughGrowisofs)
{
    struct Case {
        const char* media;
        // The -b values cover three outcomes: 64 gives a buffer of 16m, 6 gives 2m, and 0 adds no
        // bufsize option at all.
        Args options;
        Args expected;  // growisofs's arguments after the fixed ones
    } cases[] = {
        {"blank-dvdplusr", {"-s", "4", "-b", "64"}, {"-speed=4", "-use-the-force-luke=bufsize:16m"}},
        {"dvdplusrw", {"-b", "0"}, {}},
        // Write-once DVD-R takes the track in one go only when told its size up front.
        {"blank-dvdr", {"-b", "6"}, {"-use-the-force-luke=dao:700", "-use-the-force-luke=bufsize:2m"}},
    };
    const std::string track = TrackFile(700);
    for (const Case& c : cases) {
        Media(c.media);
        std::remove((dir_ / "fake/calls.log").c_str());
        // Without this, a run that sent nothing to the writer could pass on the bytes left by the
        // case before it.
        std::remove((dir_ / "fake/growisofs.data").c_str());
        Args args = {"-d", "1,2,0", "-n"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-S", "700s", "-"});
        const ProgramRun run = Dvddao(args, track);
        ASSERT_EQ(run.code, 0) << c.media << "\n" << run.out;
        // EXPECT_TRUE around the comparison keeps a failure from printing both 1433600-byte
        // strings, as EXPECT_EQ would.
        EXPECT_TRUE(Received("growisofs") == TrackBytes(700)) << c.media;
        Args expected = {"growisofs", "-dvd-compat", "-use-the-force-luke=tty", "-use-the-force-luke=notray",
                         "-use-the-force-luke=tracksize:700"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        // The target comes last, after the options that depend on the case. /dev/fd/0 makes
        // growisofs read the track from its own standard input, where the bridge feeds it.
        expected.insert(expected.end(), {"-Z", Node() + "=/dev/fd/0"});
        // Compares the complete list of growisofs calls, so a second start, an extra option or a
        // changed order fails as well.
        EXPECT_EQ(CallsOf("growisofs"), std::vector<Args>{expected}) << c.media;
        const std::vector<std::string> lines = Lines(run.out);
        std::string lastProgress;
        for (const std::string& line : lines) {
            if (EndsWith(line, "%)"))
                lastProgress = line;
        }
        // 1433600 bytes are about 1.4 MB, shown as 1 of 1. The last progress line has to be the
        // one at 100 percent, whatever came before it.
        EXPECT_EQ(lastProgress, "Info : Track 01:    1 of    1 MB written (100%)");
        // The last digit of the seconds is left open, so any time under ten seconds matches. A run
        // that took longer would fail here.
        EXPECT_TRUE(Contains(run.out, "Info : Writing time: 0:00:0")) << run.out;
        EXPECT_TRUE(HasLine(run.out, "Info : " + Node() + ": closing disc")) << run.out;
        EXPECT_FALSE(Contains(run.out, "Ejecting"));
        ExpectProtocolLines(run.out);
    }
}

// The layer break reaches growisofs only where the medium has two layers; growisofs refuses a
// break on any other medium's recording.
TEST_F(BridgeProgramTest, DvddaoHandsTheLayerBreakToGrowisofsForDoubleLayerMedia)
{
    struct Case {
        const char* media;
        bool passed;
    } cases[] = {{"blank-dvdplusr-dl", true}, {"blank-dvdplusr", false}, {"dvdplusrw", false}};
    const std::string track = TrackFile(700);
    for (const Case& c : cases) {
        Media(c.media);
        std::remove((dir_ / "fake/calls.log").c_str());
        std::remove((dir_ / "fake/growisofs.data").c_str());
        // 352 is a break this track can have: it is 22 ECC blocks of 16, and it lies in the second
        // half of 700 blocks, which starts at 350.
        const ProgramRun run = Dvddao({"-d", "1,2,0", "-n", "-S", "700s", "-L", "352", "-"}, track);
        ASSERT_EQ(run.code, 0) << c.media << "\n" << run.out;
        EXPECT_TRUE(Received("growisofs") == TrackBytes(700)) << c.media;
        const std::vector<Args> calls = CallsOf("growisofs");
        // Has to be an ASSERT, because the lines below read calls[0] and count back from its end.
        ASSERT_EQ(calls.size(), 1u) << c.media;
        const Args& call = calls[0];
        const bool hasBreak = std::find(call.begin(), call.end(), "-use-the-force-luke=break:352") != call.end();
        EXPECT_EQ(hasBreak, c.passed) << c.media;
        EXPECT_EQ(call[call.size() - 2], "-Z") << "the options precede the target";
        // The notice and the option exclude each other: a break is either handed to growisofs or
        // reported as not used, so it is not dropped silently on a single-layer medium.
        EXPECT_EQ(HasLine(run.out, "Info : The medium has one layer: the layer break at block 352 is not used"),
                  !c.passed)
            << run.out;
        ExpectProtocolLines(run.out);
    }
}

TEST_F(BridgeProgramTest, DvddaoRefusesALayerBreakThatNoDiscCanHave)
{
    // Most values break one rule each. 354 is 22.125 ECC blocks. 336 is 21 whole ones but lies
    // before the middle of the track at 350, and 704 is 44 whole ones but lies past the end at
    // 700. The last case has a good break and no track to apply it to.
    struct Case {
        Args args;
        const char* error;
    } cases[] = {
        {{"-S", "700s", "-L", "0", "-"}, "Error : Bad layer break after -L (a block number in whole ECC blocks of 16)"},
        {{"-S", "700s", "-L", "360s", "-"},
         "Error : Bad layer break after -L (a block number in whole ECC blocks of 16)"},
        {{"-S", "700s", "-L", "354", "-"},
         "Error : Bad layer break after -L (a block number in whole ECC blocks of 16)"},
        {{"-S", "700s", "-L"}, "Error : Bad layer break after -L (a block number in whole ECC blocks of 16)"},
        {{"-S", "700s", "-L", "336", "-"}, "Error : The layer break (-L) must lie in the second half of the track"},
        {{"-S", "700s", "-L", "704", "-"}, "Error : The layer break (-L) must lie in the second half of the track"},
        {{"-L", "352"}, "Error : A layer break (-L) needs a track on standard input (-)"},
    };
    // A double-layer medium is loaded so that the refusal can only come from the value, not from a
    // disc that has no use for a break.
    Media("blank-dvdplusr-dl");
    const std::string track = TrackFile(700);
    for (const Case& c : cases) {
        Args args = {"-d", "1,2,0", "-n"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = Dvddao(args, track);
        // Code 2 marks a command line that is refused, as opposed to 1 for a run that failed. It
        // is settled before any tool starts, which the empty log below confirms.
        EXPECT_EQ(run.code, 2) << c.error;
        EXPECT_TRUE(HasLine(run.out, c.error)) << run.out;
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(BridgeProgramTest, DvddaoReportsProgressAsItGoes)
{
    const ProgramRun run = Dvddao({"-d", "1,2,0", "-n", "-S", "2048s", "-"}, TrackFile(2048));
    ASSERT_EQ(run.code, 0) << run.out;
    std::vector<int> percents;
    for (const std::string& line : Lines(run.out)) {
        if (!EndsWith(line, "%)"))
            continue;
        // Starts after the last opening parenthesis, and atoi stops at the percent sign, so
        // "written (100%)" gives 100. Leading blanks in a padded figure are skipped.
        percents.push_back(std::atoi(line.c_str() + line.rfind('(') + 1));
    }
    ASSERT_GE(percents.size(), 10u);  // the fake reports every 32 KiB of a 4 MiB track
    // Strictly rising, so a percentage shown twice fails just like one that falls back.
    for (std::size_t i = 1; i < percents.size(); ++i)
        EXPECT_LT(percents[i - 1], percents[i]);
    EXPECT_EQ(percents.back(), 100);
}

TEST_F(BridgeProgramTest, DvddaoNeverClosesABrokenTrack)
{
    // The inputs are one block short, empty, and one byte too long. In the last case all 1433600
    // announced bytes arrive, so the bridge has to look beyond them before it may let the writer
    // finish.
    struct Case {
        std::size_t blocks;
        std::size_t extra;
        const char* error;
    } cases[] = {
        {699, 0, "Error : Input ended after 1431552 of 1433600 bytes, the track is incomplete"},
        {0, 0, "Error : Input ended after 0 of 1433600 bytes, the track is incomplete"},
        {700, 1, "Error : Input is longer than the announced 1433600 bytes"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Dvddao({"-d", "1,2,0", "-n", "-S", "700s", "-"}, TrackFile(c.blocks, c.extra));
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_TRUE(HasLine(run.out, c.error)) << run.out;
        // The writer was stopped before it saw the end of its input.
        EXPECT_FALSE(Contains(run.out, "closing")) << run.out;
        EXPECT_FALSE(Contains(run.out, "Writing time")) << run.out;
    }
}

TEST_F(BridgeProgramTest, DvddaoFailsLoudlyWhenAToolFails)
{
    // One of fail and die is set in each case: fail makes the named tool report an error, die ends
    // it by a signal. The same failure appears more than once to check different lines, the tool's
    // own complaint and the bridge's summary.
    struct Case {
        const char* fail;
        const char* die;
        Args args;
        const char* error;
    } cases[] = {
        {"growisofs", nullptr, {"-S", "700s", "-"}, "Error : " FAKE_GROWISOFS " failed with exit code 1"},
        {"growisofs", nullptr, {"-S", "700s", "-"}, ": media is not recognized as recordable DVD: 9"},
        {nullptr, "growisofs", {"-S", "700s", "-"}, "Error : " FAKE_GROWISOFS " ended by signal 9"},
        {"dvd+rw-mediainfo", nullptr, {"-S", "700s", "-"}, "Error : " FAKE_MEDIAINFO " failed with exit code 141"},
        {"dvd+rw-mediainfo", nullptr, {}, "Error : " FAKE_MEDIAINFO " failed with exit code 141"},
        {"dvd+rw-mediainfo", nullptr, {}, "/dev/sr0: unable to open: Permission denied"},
        {"dvd+rw-format", nullptr, {"-v", "1", "--blank", "fast"}, "Error : mounted media doesn't appear to be DVD"},
        // dvd+rw-format ends well even after it complained.
        {"dvd+rw-format", nullptr, {"-v", "1", "--format", "dvd+rw"}, "Error : Formatting failed"},
        {nullptr, "dvd+rw-format", {"-v", "1", "--format", "dvd+rw"}, "Error : " FAKE_FORMAT " ended by signal 9"},
    };
    const std::string track = TrackFile(700);
    for (const Case& c : cases) {
        MakeFakeMisbehave(c.fail, c.die);
        Args args = {"-d", "1,2,0", "-n"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = Dvddao(args, track);
        const std::string name = std::string(c.fail ? c.fail : c.die) + (c.fail ? " fails" : " dies");
        EXPECT_TRUE(run.exited) << name;
        EXPECT_NE(run.code, 0) << name << "\n" << run.out;
        // Takes the first line that holds the text, which may stand in the middle of it, and
        // requires the protocol's error prefix at its start. This is how a tool's own complaint is
        // shown to reach the reader as an error.
        EXPECT_TRUE(LineWith(run.out, c.error).rfind("Error : ", 0) == 0) << name << "\n" << run.out;
        // Matters most for dvd+rw-format, whose good exit code after a complaint must not turn
        // into a report of success.
        EXPECT_FALSE(Contains(run.out, "done (100%)")) << name;
        EXPECT_FALSE(Contains(run.out, "Writing time")) << name;
        ExpectProtocolLines(run.out);
    }
}

TEST_F(BridgeProgramTest, DvddaoDoesNotWriteWhatCannotFit)
{
    // The lambda loads the medium before the run, so the result can be const and each run stands
    // beside its own medium.
    const ProgramRun full = [&] {
        Media("full-dvdr");
        return Dvddao({"-d", "1,2,0", "-n", "-S", "700s", "-"}, TrackFile(700));
    }();
    EXPECT_EQ(full.code, 1);
    EXPECT_TRUE(HasLine(full.out, "Error : Cant write to installed media : 3")) << full.out;
    Media("blank-dvdplusr");
    // One block more than the 2295104 free ones. An input of a single block is enough, because the
    // announced size is what counts: the error expected is about space, not about an input that
    // ended early.
    const ProgramRun big = Dvddao({"-d", "1,2,0", "-n", "-S", "2295105s", "-"}, TrackFile(1));
    EXPECT_EQ(big.code, 1);
    EXPECT_TRUE(HasLine(big.out, "Error : The track of 2295105 blocks does not fit into 2295104 free blocks"))
        << big.out;
    EXPECT_TRUE(CallsOf("growisofs").empty());
}

TEST_F(BridgeProgramTest, DvddaoEjectsOnlyWhenAsked)
{
    const std::string track = TrackFile(16);
    const ProgramRun kept = Dvddao({"-d", "1,2,0", "-n", "-S", "16s", "-"}, track);
    // The only difference between the two runs is -e, and both must succeed.
    EXPECT_EQ(kept.code, 0);
    EXPECT_FALSE(Contains(kept.out, "eject"));
    const ProgramRun ejected = Dvddao({"-d", "1,2,0", "-n", "-S", "16s", "-e", "-"}, track);
    EXPECT_EQ(ejected.code, 0) << ejected.out;
    EXPECT_TRUE(HasLine(ejected.out, "Info : Ejecting the disc")) << ejected.out;
    // The fixture's node is a plain file, which takes no drive commands; the burn stays good.
    EXPECT_TRUE(Contains(ejected.out, "Info : The disc was not ejected: ")) << ejected.out;
}

TEST_F(BridgeProgramTest, DvddaoRefusesAMalformedCommandLine)
{
    const ProgramRun run = Dvddao({"-d", "1,2,0", "--erase"});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(HasLine(run.out, "Error : Unknown option --erase")) << run.out;
    EXPECT_TRUE(Calls().empty());
}

// Both bridges writing a track of 700 blocks from their input, and the burner each starts.
struct WritingBridge {
    Args argv;
    // The name of the burner is also the stem of the files its fake leaves behind, such as
    // growisofs.data and growisofs.pid, from which the tests below build their paths.
    const char* writer;
};
const WritingBridge kWritingBridges[] = {
    {{DVDDAO_PROGRAM, "-d", "1,2,0", "-n", "-S", "700s", "-"}, "growisofs"},
    {{CDRECORD_PROGRAM, "dev=1,2,0", "tsize=700s", "-dao", "-"}, "cdrskin"},
};

TEST_F(BridgeProgramTest, ABridgeThatIsStoppedStopsItsWriterFirst)
{
    // Half of the announced 700 blocks, 716800 bytes. The bridge is still waiting for the rest
    // when the signal arrives.
    const std::string half = TrackBytes(350);
    for (const WritingBridge& c : kWritingBridges) {
        const RunningProgram bridge = StartProgram(c.argv);
        ASSERT_GT(bridge.pid, 0);
        ASSERT_EQ(write(bridge.input, half.data(), half.size()), static_cast<ssize_t>(half.size()));
        // Once 32768 bytes have arrived the writer is certainly running. A signal sent earlier
        // might reach the bridge before it had a writer to stop.
        ASSERT_TRUE(WaitForSize(dir_ / ("fake/" + std::string(c.writer) + ".data"), 32768)) << c.writer;
        kill(bridge.pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(bridge.pid, &status, 0), bridge.pid);
        // The bridge must end by the signal itself. An ordinary exit, even with a failure code,
        // would hide from its caller that it was stopped.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << c.writer;
        // Closed only now that the bridge has ended, so the end of its input cannot be what made
        // it stop.
        close(bridge.input);
        // Left running, the writer would see the end of its input and close a half track.
        const int writer = std::atoi(ReadFile(dir_ / ("fake/" + std::string(c.writer) + ".pid")).c_str());
        // atoi gives 0 for an empty or unreadable file, and waiting for process 0 would prove
        // nothing.
        ASSERT_GT(writer, 0);
        // The writer is the bridge's child and not the test's, so waitpid cannot be used for it.
        EXPECT_TRUE(WaitUntilGone(writer)) << c.writer;
        EXPECT_FALSE(Contains(ReadFile(dir_ / "fake/calls.log"), std::string(c.writer) + " finished")) << c.writer;
    }
}

// Started with its output and errors closed, a bridge keeps both on the null device, so that
// neither the drive nor a pipe to its writer takes their place, and writes the track whole.
TEST_F(BridgeProgramTest, ABridgeStartedWithItsOutputClosedKeepsItOnTheNullDevice)
{
    const std::string track = TrackBytes(700);
    // The second half is held back so that the bridge and its writer are still alive while their
    // descriptors are looked at.
    const std::size_t half = track.size() / 2;
    for (const WritingBridge& c : kWritingBridges) {
        SCOPED_TRACE(c.writer);
        const RunningProgram bridge = StartProgram(c.argv, true);
        ASSERT_GT(bridge.pid, 0);
        ASSERT_EQ(write(bridge.input, track.data(), half), static_cast<ssize_t>(half));
        const std::string data = dir_ / ("fake/" + std::string(c.writer) + ".data");
        ASSERT_TRUE(WaitForSize(data, 32768));
        // Its writer runs: whatever the bridge opened is open now.
        for (int fd : {1, 2})
            EXPECT_EQ(DescriptorTarget(bridge.pid, fd), "/dev/null") << fd;
        ASSERT_EQ(write(bridge.input, track.data() + half, track.size() - half),
                  static_cast<ssize_t>(track.size() - half));
        // Gives the bridge the end of its input. It has to come before the wait, since a bridge
        // still expecting more bytes would not exit.
        close(bridge.input);
        int status = 0;
        ASSERT_EQ(waitpid(bridge.pid, &status, 0), bridge.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(ReadFile(data) == track);
    }
}

// A bridge asked to verify whose libcrypto has no SHA-256 (here: a configuration that loads only
// the null provider) says so and burns nothing, since the disc could not be read back.
TEST_F(BridgeProgramTest, ABridgeThatCannotVerifyBurnsNothing)
{
    const std::string config = dir_ / "openssl.cnf";
    WriteFile(config,
              "openssl_conf = init\n"
              "[init]\n"
              "providers = providers\n"
              "[providers]\n"
              "null = null\n"
              "[null]\n"
              "activate = 1\n");
    // Both variables are set in the test process, and the bridges started below inherit them.
    setenv("OPENSSL_CONF", config.c_str(), 1);
    setenv("BURNDECK_VERIFY", "1", 1);
    for (const WritingBridge& c : kWritingBridges) {
        SCOPED_TRACE(c.writer);
        const ProgramRun run = RunProgram(c.argv, TrackFile(700));
        // The dvddao bridge reports on its output and the cdrecord bridge on its errors while
        // writing. Joining the two lets the same check serve both.
        const std::string said = run.out + run.err;
        EXPECT_TRUE(run.exited && run.code == 1) << run.code << "\n" << said;
        const std::string line = LineWith(said, "Verify: the SHA-256 could not be computed: SHA-256 cannot start");
        // Only the beginning and the end of the line are fixed. What stands between them can vary.
        EXPECT_TRUE(EndsWith(line, "; nothing was burnt")) << said;
        EXPECT_TRUE(CallsOf(c.writer).empty());
        EXPECT_FALSE(ReceivedAnything(c.writer));
    }
    // Later tests in this process would inherit the settings. The loop above uses EXPECT
    // throughout, because a failed ASSERT would leave the function before these lines.
    unsetenv("BURNDECK_VERIFY");
    unsetenv("OPENSSL_CONF");
}

// --- burndeck-cdrecord ---------------------------------------------------------------------

TEST_F(BridgeProgramTest, CdrecordCheckAddsTheIsDvdLineOrSaysWhyNot)
{
    // Holds the device node, whose path lies in the temporary directory, so the text is put
    // together at run time. The words that follow it in the cases tell the media apart.
    const std::string noMedium = "burndeck-cdrecord: FATAL : No writable medium in " + Node() + ": ";
    struct Case {
        const char* media;
        const char* fail;  // the fake that fails or dies, as for MakeFakeMisbehave
        const char* die;
        int code;
        const char* line;  // null: no is-DVD line
        // Read only where line is null. It must match a whole line of the error stream.
        std::string reason;
    } cases[] = {
        {"blank-dvdplusr", nullptr, nullptr, 0, "identify_dvd: is_dvd: 1", ""},
        {"blank-dvdr", nullptr, nullptr, 0, "identify_dvd: is_dvd: 1", ""},
        {"dvdplusrw", nullptr, nullptr, 0, "identify_dvd: is_dvd: 1", ""},
        {"cdr", nullptr, nullptr, 0, "identify_dvd: is_dvd: 0", ""},
        // A medium that cannot be written is an answer of the check, in cdrskin's words.
        {"appendable-dvdplusr", nullptr, nullptr, 0, nullptr, noMedium + "There is an incomplete disc in the drive"},
        {"full-dvdr", nullptr, nullptr, 0, nullptr, noMedium + "There is a disc with data on it in the drive"},
        {"none", nullptr, nullptr, 0, nullptr, noMedium + "There is no disc at all in the drive"},
        // A check that could not be made says how cdrskin ended, after its own complaint.
        {"blank-dvdplusr", "cdrskin", nullptr, 1, nullptr,
         "cdrskin: FATAL : No drive found. Cannot perform desired operation."},
        {"blank-dvdplusr", "cdrskin", nullptr, 1, nullptr,
         "burndeck-cdrecord: FATAL : " FAKE_CDRSKIN " failed with exit code 1"},
        {"blank-dvdplusr", nullptr, "cdrskin", 1, nullptr,
         "burndeck-cdrecord: FATAL : " FAKE_CDRSKIN " was killed by signal 9 (Killed)"},
    };
    for (const Case& c : cases) {
        Media(c.media);
        MakeFakeMisbehave(c.fail, c.die);
        // The bridge changes three things on the way to cdrskin: the address becomes the device
        // node, -s and -n are left out, and -checkdrive becomes -minfo. The comparison of the
        // calls after the loop shows the result.
        const ProgramRun run = Cdrecord({"dev=1,2,0", "driveropts=burnfree", "-s", "-n", "speed=4", "-checkdrive"});
        const std::string name = std::string(c.media) + (c.fail ? " fail" : c.die ? " die" : "");
        EXPECT_TRUE(run.exited) << name;
        EXPECT_EQ(run.code, c.code) << name << "\n" << run.err;
        // Holds both ways: the line must be there for a writable medium and absent for any other,
        // so that a reader looking only for it is not misled.
        EXPECT_EQ(Contains(run.err, "identify_dvd:"), c.line != nullptr) << name << "\n" << run.err;
        if (c.line) {
            EXPECT_TRUE(HasLine(run.err, c.line)) << name << "\n" << run.err;
            EXPECT_FALSE(Contains(run.err, "FATAL")) << name << "\n" << run.err;
        } else {
            EXPECT_TRUE(HasLine(run.err, c.reason)) << name << "\n" << run.err;
        }
    }
    for (const Args& call : Calls()) {
        EXPECT_EQ(call, (Args{"cdrskin", "dev=" + Node(), "driveropts=burnfree", "speed=4", "-minfo"}));
    }
}

TEST_F(BridgeProgramTest, CdrecordPassesBlankingAndFormattingThrough)
{
    struct Case {
        Args args;
        Args expected;
    } cases[] = {
        {{"dev=1,2,0", "driveropts=burnfree", "-s", "-n", "blank=fast"},
         {"cdrskin", "", "driveropts=burnfree", "blank=fast"}},
        {{"dev=1,2,0", "driveropts=burnfree", "-s", "-n", "-format"},
         {"cdrskin", "", "driveropts=burnfree", "-format"}},
        {{"dev=1,2,0", "driveropts=burnfree", "-s", "-n", "-dummy", "blank=fast"},
         {"cdrskin", "", "driveropts=burnfree", "-dummy", "blank=fast"}},
    };
    for (Case& c : cases) {
        // The node depends on the temporary directory, so the device argument is filled in here,
        // and for that the loop variable is not const.
        c.expected[1] = "dev=" + Node();
        std::remove((dir_ / "fake/calls.log").c_str());
        const ProgramRun run = Cdrecord(c.args);
        EXPECT_EQ(run.code, 0) << run.err;
        // In the dummy case cdrskin is still called, with -dummy handed on. The dvddao bridge
        // differs there: it runs no tool for a dummy blanking.
        EXPECT_EQ(Calls(), std::vector<Args>{c.expected});
        EXPECT_TRUE(Contains(run.out, "cdrskin: blank mode : blank=")) << run.out;
    }
}

TEST_F(BridgeProgramTest, CdrecordShowsBlankingFailuresOnTheOutputThatIsRead)
{
    setenv("FAKE_BURNER_FAIL", "cdrskin", 1);
    const ProgramRun run = Cdrecord({"dev=1,2,0", "driveropts=burnfree", "-s", "-n", "blank=fast"});
    EXPECT_EQ(run.code, 1);
    // Blanking is read from the standard output, so cdrskin's complaint has to appear there. For a
    // check or a write the same complaint is expected on the error stream.
    EXPECT_TRUE(Contains(run.out, "cdrskin: FATAL : No drive found.")) << run.out;
}

TEST_F(BridgeProgramTest, CdrecordWritesExactlyTheAnnouncedTrackThroughCdrskin)
{
    const ProgramRun run = Cdrecord(
        {"dev=1,2,0", "driveropts=burnfree", "-s", "-n", "speed=4", "fs=16m", "tsize=700s", "-dao", "-eject", "-"},
        TrackFile(700));
    EXPECT_EQ(run.code, 0) << run.err;
    // The order of the two checks does not matter, but both are needed: the bytes show that the
    // track arrived whole, the arguments that cdrskin was told the same size.
    EXPECT_TRUE(Received("cdrskin") == TrackBytes(700));
    EXPECT_EQ(CallsOf("cdrskin"),
              (std::vector<Args>{{"cdrskin", "dev=" + Node(), "driveropts=burnfree", "speed=4", "fs=16m", "tsize=700s",
                                  "-dao", "-eject", "-"}}));
    // cdrskin's lines, from its output as from its errors, are on the stream that is read.
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, "Track 01:    1 of    1 MB written")) << run.err;
    EXPECT_TRUE(HasLine(run.err, "Track 01: Total bytes read/written: 1433600/1433600 (700 sectors).")) << run.err;
    EXPECT_TRUE(HasLine(run.err, "Fixating...")) << run.err;
    EXPECT_FALSE(Contains(run.err, "FATAL")) << run.err;
}

TEST_F(BridgeProgramTest, CdrecordPassesProgressOnOncePerTenthOfTheTrack)
{
    // The fake redraws its progress line for every 32 KiB: 256 times for this 8 MiB track.
    const ProgramRun run = Cdrecord({"dev=1,2,0", "tsize=4096s", "-dao", "-"}, TrackFile(4096));
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<unsigned> written;
    for (const std::string& line : Lines(run.err)) {
        unsigned done = 0, total = 0;
        // The padding before a number is skipped by %u, so "   1 of    8" is read as well. Lines
        // without both numbers give a result below 2 and are passed over.
        if (std::sscanf(line.c_str(), "Track 01: %u of %u MB written", &done, &total) == 2) {
            EXPECT_EQ(total, 8u) << line;
            written.push_back(done);
        }
    }
    // One MB of 8 is 12.5 percent, more than a tenth, so each whole MB from 0 to 8 falls into a
    // tenth of its own and is expected exactly once.
    EXPECT_EQ(written, (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.err;
}

TEST_F(BridgeProgramTest, CdrecordFailsLoudly)
{
    struct Case {
        const char* fail;
        const char* die;
        // 0 stands for no particular signal, and the call below then passes SIGKILL. It has an
        // effect only in the cases that name a tool in die.
        int signal;
        std::size_t blocks;
        std::vector<std::string> errors;
    } cases[] = {
        {nullptr, nullptr, 0, 699, {"burndeck-cdrecord: FATAL : Input ended after 1431552 of 1433600 bytes"}},
        {"cdrskin",
         nullptr,
         0,
         700,
         {"cdrskin: FATAL : No drive found.", "burndeck-cdrecord: FATAL : " FAKE_CDRSKIN " failed with exit code 1"}},
        {nullptr,
         "cdrskin",
         SIGKILL,
         700,
         {"burndeck-cdrecord: FATAL : " FAKE_CDRSKIN " was killed by signal 9 (Killed)",
          "burndeck-cdrecord: FATAL : " FAKE_CDRSKIN " stopped reading after "}},
        {nullptr,
         "cdrskin",
         SIGTERM,
         700,
         {"burndeck-cdrecord: FATAL : " FAKE_CDRSKIN " was killed by signal 15 (Terminated)"}},
    };
    for (const Case& c : cases) {
        MakeFakeMisbehave(c.fail, c.die, c.signal ? c.signal : SIGKILL);
        const ProgramRun run = Cdrecord({"dev=1,2,0", "fs=4m", "tsize=700s", "-dao", "-"}, TrackFile(c.blocks));
        EXPECT_TRUE(run.exited);
        EXPECT_NE(run.code, 0) << run.err;
        // All the listed texts must appear. A killed cdrskin gives two of them: how it ended, and
        // that it stopped reading before the track was through.
        for (const std::string& error : c.errors) {
            EXPECT_TRUE(Contains(run.err, error)) << error << "\n" << run.err;
        }
        // "Fixating" is what cdrskin prints in a good run when it closes the disc, so it must not
        // follow a failed or incomplete track.
        EXPECT_FALSE(Contains(run.err, "Fixating")) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(BridgeProgramTest, CdrecordWithoutADriveAtTheAddressFails)
{
    // Nothing is at 7,0,0, while 0,0,0 below is the disk from SetUp. The same refusal comes out on
    // the error stream for a check and on the output for blanking, following the stream that is
    // read for each.
    const ProgramRun check = Cdrecord({"dev=7,0,0", "driveropts=burnfree", "-checkdrive"});
    EXPECT_EQ(check.code, 1);
    EXPECT_TRUE(Contains(check.err, "burndeck-cdrecord: FATAL : No drive at dev=7,0,0")) << check.err;
    EXPECT_FALSE(Contains(check.err, "identify_dvd"));
    const ProgramRun blank = Cdrecord({"dev=0,0,0", "blank=fast"});
    EXPECT_EQ(blank.code, 1);
    EXPECT_TRUE(Contains(blank.out, "burndeck-cdrecord: FATAL : No drive at dev=0,0,0")) << blank.out;
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
