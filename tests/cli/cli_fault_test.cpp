// burndeck-cli run where the system lets it down: every step whose pipes cannot be made or whose
// tool cannot start, with the fault library preloaded to fail one chosen call, and the program
// started with a standard handle closed.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct CliResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs burndeck-cli to its end with `args`, its input on the null device, its output and errors
// in files of `dir`, `env` ("NAME=value") added to the environment, and the descriptors of
// `closed` closed.
CliResult RunCli(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::vector<int>& closed = {})
{
    const std::string outFile = dir + "/cli.out";
    const std::string errFile = dir + "/cli.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int fd : closed)
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> words{BURNDECK_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = env;
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        bool replaced = false;
        for (const std::string& entry : env)
            replaced = replaced || std::strncmp(*e, entry.c_str(), entry.find('=') + 1) == 0;
        if (!replaced)
            envp.push_back(*e);
    }
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    CliResult result;
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid)
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
}

// The environment that loads the fault library into burndeck-cli (and only there: the library
// takes itself out of its children's environment). A sanitizer's runtime is then no longer the
// first library, which it is told to accept.
std::vector<std::string> FaultEnv(const std::string& faultAt, const std::string& trace)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "");
    if (asan != nullptr && asan[0] != '\0')
        asanOptions += ":";
    asanOptions += "verify_asan_link_order=0";
    std::vector<std::string> env{"LD_PRELOAD=" FAULT_SHIM_PATH, asanOptions};
    if (!faultAt.empty())
        env.push_back("FAULT_AT=" + faultAt);
    if (!trace.empty())
        env.push_back("FAULT_TRACE=" + trace);
    return env;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// In the fault library's trace of a run ("pipe2 N" and "spawn N PROGRAM" lines): the number of
// the `occurrence`th spawn of `program`, or of the last pipe2 before it (`pipe`); 0 when there
// is none.
long FaultNumber(const std::string& trace, bool pipe, const std::string& program, int occurrence)
{
    long lastPipe = 0;
    int seen = 0;
    for (const std::string& line : Lines(trace)) {
        std::istringstream words(line);
        std::string kind, name;
        long number = 0;
        words >> kind >> number >> name;
        if (kind == "pipe2")
            lastPipe = number;
        else if (kind == "spawn" && BaseName(name) == program && ++seen == occurrence)
            return pipe ? lastPipe : number;
    }
    return 0;
}

class CliFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* tool : {"ffmpeg", "ffprobe", "dvdauthor", "spumux", "mkisofs"})
            if (!OnPath(tool))
                missing_ = tool;
        if (!missing_.empty())
            return;
        clips_ = new TempDir("cli-fault-clips");
        // A DVD-ready title: vobmend and dvdauthor take it as it is.
        if (!Shell("ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                   "sine=frequency=440:sample_rate=48000 -t 1 -target pal-dvd -y '" +
                   Clip() + "'"))
            missing_ = "a clip from ffmpeg";
    }
    static void TearDownTestSuite()
    {
        delete clips_;
        clips_ = nullptr;
    }
    void SetUp() override
    {
        if (!missing_.empty())
            GTEST_SKIP() << missing_ << " is not there";
        unsetenv("VIDEO_FORMAT");
    }
    static std::string Clip() { return *clips_ / "clip.mpg"; }

    // A settings file for a run in `dir`: the real tools, the fake first recorder. Nothing is
    // probed, so that every title set goes through vobmend as it is.
    static std::string Settings(const std::string& dir)
    {
        const std::string path = dir + "/cli.ini";
        WriteFile(path,
                  "[General]\nWorkPath=" + dir + "/work\nPrepare=" + VobmendPath() +
                      "\nAuthor=dvdauthor\nImage=mkisofs\nConvert=ffmpeg\nProbe=\nDevAddr=0,1,0\n");
        MakeDirs(dir + "/work");
        return path;
    }

    static inline TempDir* clips_ = nullptr;
    static inline std::string missing_;
};

}  // namespace

TEST_F(CliFaults, AStepWhosePipesCannotBeMadeOrWhoseToolCannotStartFailsWithItsReason)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;  // after the settings
        const char* program;            // the step's tool, as the trace names it
        int occurrence;                 // which start of it is the step's
        bool pipe;                      // its pipes fail; else its start
        int status;
        const char* row;  // the row that must end failed, never done; none for a refusal
    };
    const std::string clip = Clip();
    const std::vector<std::string> twoTitleSets = {"--set", "TitleMenu=0", "create", clip, clip};
    const std::vector<std::string> menu = {"--set", "TitleMenu=1", "create", clip, clip};
    const std::vector<std::string> oneTitleSet = {"--set", "TitleMenu=0", "create", clip};
    const std::vector<std::string> iso = {"--set", "TitleMenu=0", "create-iso", clip};
    const std::vector<std::string> burn = {"--set", "TitleMenu=0", "create-burn", clip};
    const std::vector<std::string> probed = {"--set", "Probe=ffprobe", "--set", "TitleMenu=0", "create", clip};
    const Case cases[] = {
        {"the second title set's pipes", twoTitleSets, "dvdauthor", 2, true, 1, "create"},
        {"the second title set's vobmend", twoTitleSets, "vobmend", 2, false, 1, "create"},
        {"the table of contents' pipes", oneTitleSet, "dvdauthor", 2, true, 1, "create"},
        {"the table of contents' dvdauthor", oneTitleSet, "dvdauthor", 2, false, 1, "create"},
        {"the menu's first pipes", menu, "ffmpeg", 1, true, 1, "create"},
        {"the menu page's ffmpeg, after its spumux", menu, "ffmpeg", 2, false, 1, "create"},
        {"the image's pipes", iso, "mkisofs", 2, true, 1, "burn"},
        {"the image's mkisofs", iso, "mkisofs", 2, false, 1, "burn"},
        {"the burn's pipes", burn, "fake_cdrecord", 2, true, 1, "burn"},
        {"the burn's mkisofs, after its recorder", burn, "mkisofs", 2, false, 1, "burn"},
        {"the probe's pipes", probed, "ffprobe", 1, true, 2, nullptr},
        {"the probe's ffprobe", probed, "ffprobe", 1, false, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("cli-fault");
        FakeTools fakes(dir.Path());
        // The drive check and the write alike, in both runs.
        fakes.Script("fake_cdrecord", "err identify_dvd: is_dvd: 1\\n\ndrain-stdin\n");
        std::vector<std::string> args = {"--settings", Settings(dir.Path()),
                                         "--set",      "UseDVDDAO=0",
                                         "--set",      "Record=" + FakeToolPath("fake_cdrecord"),
                                         "--set",      "DrvLetter="};
        args.insert(args.end(), c.args.begin(), c.args.end());

        // A run without a fault tells which call is the step's.
        const CliResult clean = RunCli(dir.Path(), args, FaultEnv("", dir / "trace"));
        ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
        const long number = FaultNumber(ReadFile(dir / "trace"), c.pipe, c.program, c.occurrence);
        ASSERT_NE(number, 0) << ReadFile(dir / "trace");

        const std::string at = std::string(c.pipe ? "pipe2:" : "spawn:") + std::to_string(number);
        const CliResult r = RunCli(dir.Path(), args, FaultEnv(at, ""));
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const std::string reason = c.pipe ? "Too many open files" : "Resource temporarily unavailable";
        if (c.row == nullptr) {
            // Refused before the run, saying why.
            EXPECT_TRUE(Contains(r.err, reason)) << r.err;
            EXPECT_TRUE(Contains(r.err, "ffprobe")) << r.err;
            continue;
        }
        bool logged = false;
        for (const std::string& line : Lines(r.out))
            logged = logged || (Contains(line, "DECK: Cannot ") && Contains(line, reason));
        EXPECT_TRUE(logged) << "the log says why\n" << r.out;
        const std::string row = std::string(c.row) + ": ";
        EXPECT_FALSE(Contains(r.err, row + "100% Done.")) << r.err;
        if (std::string(c.row) == "create") {
            EXPECT_TRUE(Contains(r.err, "% Failed.")) << r.err;
        }
        // The log file ends with the same lines, each once.
        const std::string log = ReadFile(dir / "work/BURNDECK.LOG");
        EXPECT_TRUE(log.size() >= r.out.size() && log.compare(log.size() - r.out.size(), r.out.size(), r.out) == 0)
            << log;
    }
}

// Started with a standard handle closed, the program keeps it on the null device: the log file
// opened later is not its output (where each line would come twice) nor its error channel
// (where the progress lines would land).
TEST(CliStandardHandles, AClosedStandardHandleNeverBecomesTheLogFile)
{
    const std::vector<std::vector<int>> closedSets = {{1}, {2}, {0, 1, 2}};
    for (const std::vector<int>& closed : closedSets) {
        SCOPED_TRACE(testing::PrintToString(closed));
        TempDir dir("cli-handles");
        FakeTools fakes(dir.Path());
        fakes.Script("fake_repair", "err VOBMEND: working\\n\n");
        fakes.Script("fake_author", "drain-stdin\nout INFO: authored\\n\n");
        WriteFile(dir / "in/title.mpg", std::string(1 << 20, 'v'));
        WriteFile(dir / "cli.ini",
                  "[General]\nWorkPath=" + (dir / "work") + "\nPrepare=" + FakeToolPath("fake_repair") +
                      "\nAuthor=" + FakeToolPath("fake_author") + "\nDevAddr=0,1,0\nProbe=\n");
        MakeDirs(dir / "work");
        const CliResult r =
            RunCli(dir.Path(), {"--settings", dir / "cli.ini", "create", dir / "in/title.mpg"}, {}, closed);
        EXPECT_EQ(r.status, 0);
        const std::vector<std::string> lines = Lines(ReadFile(dir / "work/BURNDECK.LOG"));
        std::vector<std::string> messages;
        for (const std::string& line : lines) {
            ASSERT_GE(line.size(), 10u) << line;
            EXPECT_EQ(line.substr(2, 8).find_first_not_of("0123456789. "), std::string::npos) << line;
            messages.push_back(line.substr(10));
        }
        for (const std::string& message : messages)
            EXPECT_EQ(std::count(messages.begin(), messages.end(), message), 1) << message;
        for (const std::string& expected : {std::string("VOBMEND: working"), "DECK: Creating " + (dir / "work/MyDvd")})
            EXPECT_EQ(std::count(messages.begin(), messages.end(), expected), 1) << expected;
    }
}
