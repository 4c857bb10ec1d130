// The burndeck-cli program itself, run as a user runs it: with the fake tools in place of the
// outside programs, and with the real vobmend and dvdauthor on a clip ffmpeg makes.
#include "test_support.h"
#include "testsupport/fifo_partner.h"
#include "testsupport/watched_prober.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn, so the program inherits the test's environment, including what a test has
// unset.
extern char** environ;

namespace {

// A final newline adds no empty line: "a\nb\n" gives two lines, and so does "a\nb".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// `path`, made by ffmpeg from `args` (its inputs and options); false when it could not be made.
bool MakeClip(const std::string& path, const std::string& args)
{
    return std::system(("ffmpeg -loglevel error " + args + " -y '" + path + "'").c_str()) == 0;
}

// ffmpeg's arguments for a PAL DVD stream of `seconds` with a tone, and for a second of a phone's
// H.264 video without sound.
std::string PalDvdClip(int seconds)
{
    return "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t " +
        std::to_string(seconds) + " -target pal-dvd";
}
const char* const kPhoneClip = "-f lavfi -i testsrc2=size=640x360:rate=30 -t 1 -c:v libx264 -pix_fmt yuv420p";

// Compares whole lines; a line that merely contains the text does not count.
bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

// The message of a log line: what follows "hh.mm.ss  ".
std::vector<std::string> Messages(const std::string& text)
{
    std::vector<std::string> messages;
    // The stamp takes eight characters and two spaces, so " 8.00.00  an earlier run" becomes "an
    // earlier run". A line shorter than ten characters is kept whole, as substr would throw on it.
    for (const std::string& line : Lines(text))
        messages.push_back(line.size() >= 10 ? line.substr(10) : line);
    return messages;
}

// burndeck-cli with its standard output on a pipe the test reads and its standard error in a
// file, or with no file on that pipe too.
class CliProcess {
public:
    // `program` is the copy of burndeck-cli to run, `folder` the folder it runs in (empty: the
    // test's own).
    CliProcess(const std::vector<std::string>& args, const std::string& errFile,
               const std::string& program = BURNDECK_CLI_PATH, const std::string& folder = "")
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        if (errFile.empty())
            posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        std::vector<char*> argv;
        std::string path = program;
        argv.push_back(path.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        out_ = ends[0];
    }
    ~CliProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
    }
    int Pid() const { return pid_; }
    // Reads standard output until `text` has come (true) or the output has ended (false).
    bool ReadUntil(const std::string& text)
    {
        while (output_.find(text) == std::string::npos)
            if (!ReadSome())
                return false;
        return true;
    }
    // Reads standard output to its end and reaps the program: its exit status, or 128 + signal.
    int Wait()
    {
        while (ReadSome()) {
        }
        int status = 0;
        pid_t pid = pid_;
        pid_ = -1;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid)
            return -1;
        exited_ = WIFEXITED(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // After Wait: the program ended by exiting, not killed by a signal.
    bool Exited() const { return exited_; }
    const std::string& Output() const { return output_; }

private:
    bool ReadSome()
    {
        char buffer[4096];
        for (;;) {
            ssize_t got = read(out_, buffer, sizeof buffer);
            // An interrupted read is tried again; other errors count as the end of the output.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            output_.append(buffer, static_cast<std::size_t>(got));
            return true;
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string output_;
};

// Gives each test a scratch folder with a title file and a settings file that names the fake
// tools. Tests that must act while the program runs use CliProcess directly instead of Run.
class CliRun : public ::testing::Test {
protected:
    CliRun()
    {
        MakeDirs(work_);
        WriteFile(title_, std::string(3 << 20, 'v'));  // three MiB
        WriteFile(settings_,
                  "[General]\nWorkPath=" + work_ + "\nPrepare=" + FakeToolPath("fake_repair") +
                      "\nAuthor=" + FakeToolPath("fake_author") + "\nDevAddr=0,1,0\nProbe=\n");
    }

    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    // Puts the fixture's settings file in front of the arguments and runs the program to its end.
    // The error file is truncated on each start, so err holds this run's text alone.
    Result Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--settings", settings_});
        CliProcess cli(args, errFile_);
        // Wait reads the pipe to its end, so it has to come before Output is taken.
        int status = cli.Wait();
        return {status, cli.Output(), ReadFile(errFile_)};
    }

    // Members are initialised in this order: the fakes and the paths below are built from
    // scratch_, so it must stay first. It is also destroyed last.
    TempDir scratch_{"cli-run"};
    FakeTools fakes_{scratch_.Path()};
    std::string work_ = scratch_ / "work";
    std::string title_ = scratch_ / "in/title.mpg";
    std::string settings_ = scratch_ / "settings/cli.ini";
    std::string errFile_ = scratch_ / "stderr.txt";
};

// A tool the run should have ended; killed here when it was not, so the failing test leaves none behind.
void ExpectEnded(const ProcessWatch& tool, const char* name)
{
    if (tool.Ended())
        return;
    ADD_FAILURE() << name << " is still running";
    tool.Kill();
}

// Whether another process holds a lock on `path` (this one takes none it keeps).
bool LockedByOther(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}

// Hidden temporary images (".NAME.iso-...") in `dir`, by name.
std::vector<std::string> TemporaryImages(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] == '.' && std::strstr(e->d_name, ".iso-") != nullptr)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(CliRun, CreateEndsDoneWithTheLogOnStandardOutputAndInTheLogFileAndProgressAsLines)
{
    fakes_.Script("fake_repair", "err VOBMEND: working\\n\n");
    fakes_.Script("fake_author",
                  "err STAT: Picking VTS 01\\n\nerr STAT: VOBU 1 at 1MB, 1 PGCs\\n\n"
                  "err STAT: VOBU 2 at 1MB, 1 PGCs\\n\nerr STAT: VOBU 3 at 2MB, 1 PGCs\\n\n"
                  "err INFO: authored\\n\n");
    WriteFile(work_ + "/BURNDECK.LOG", " 8.00.00  an earlier run\n");
    const std::string before = ReadFile(settings_);

    Result r = Run({"--set", "FolderName=Holiday", "create", title_});

    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> messages = Messages(r.out);
    for (const char* line : {"VOBMEND: working", "INFO: authored"})
        EXPECT_TRUE(Has(messages, line)) << line << "\n" << r.out;
    EXPECT_TRUE(Has(messages, "DECK: Creating " + work_ + "/Holiday")) << r.out;
    const std::regex stamped("[ 12][0-9]\\.[0-5][0-9]\\.[0-5][0-9]  .*");
    for (const std::string& line : Lines(r.out))
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;
    // The file has what standard output had, after the lines it held before.
    EXPECT_EQ(ReadFile(work_ + "/BURNDECK.LOG"), " 8.00.00  an earlier run\n" + r.out);
    // The repair tool read the title file; the creation bar went through its steps.
    EXPECT_EQ(fakes_.Args("fake_repair", 1).back(), title_);
    EXPECT_EQ(Lines(r.err),
              (std::vector<std::string>{
                  "create: 0% Starting ...", "create: 0% Scanning title.mpg (1 of 1)",
                  "create: 33% Scanning title.mpg (1 of 1)", "create: 67% Scanning title.mpg (1 of 1)",
                  "create: 100% Scanning title.mpg (1 of 1)", "create: 100% Creating TOC ...", "create: 100% Done."}));
    // Nothing was saved: the settings file is as it was.
    EXPECT_EQ(ReadFile(settings_), before);
}

// The progress lines and the end of a run are shown in the user's language; the log (standard
// output and BURNDECK.LOG) and the progress lines' row names stay as scripts read them.
TEST_F(CliRun, ProgressIsInTheUsersLanguageWhileTheLogStaysEnglish)
{
    fakes_.Script("fake_author", "err STAT: Picking VTS 01\\n\nerr STAT: VOBU 1 at 1MB, 1 PGCs\\n\n");
    setenv("LANGUAGE", "de", 1);
    Result r = Run({"--set", "FolderName=Holiday", "create", title_});
    unsetenv("LANGUAGE");

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(Messages(r.out), "DECK: Creating " + work_ + "/Holiday")) << r.out;
    EXPECT_EQ(ReadFile(work_ + "/BURNDECK.LOG"), r.out);
    const std::vector<std::string> err = Lines(r.err);
    for (const char* line : {"create: 0% Wird gestartet ...", "create: 0% Einlesen: title.mpg (1 von 1)",
                             "create: 100% Inhaltsverzeichnis wird erstellt ...", "create: 100% Fertig."})
        EXPECT_TRUE(Has(err, line)) << line << "\n" << r.err;
}

TEST_F(CliRun, FailuresAndRefusalsEndWithTheirStatusAndSayWhy)
{
    WriteFile(scratch_ / "not-a-folder", "x");
    struct Case {
        const char* what;
        std::string repairScript;
        std::vector<std::string> args;
        int status;
        std::string inOut;  // a log message, or empty
        std::string inErr;  // part of standard error, or empty
    } cases[] = {
        {"a failing tool",
         "err VOBMEND: cannot read !\\n\nexit 3\n",
         {"create", title_},
         1,
         "DECK: fake_repair failed with exit code 3 !",
         "create: 0% Failed."},
        {"an error box",
         "",
         {"--set", "WorkPath=" + (scratch_ / "not-a-folder"), "create", title_},
         1,
         "",
         "burndeck-cli: Failed to cleanup target path: " + (scratch_ / "not-a-folder") + "/MyDvd: Cannot create "},
        {"a missing title file",
         "",
         {"create", scratch_ / "none.mpg"},
         2,
         "",
         "burndeck-cli: cannot read the title file " + (scratch_ / "none.mpg") + ": No such file or directory"},
        {"no device address to burn",
         "",
         {"--set", "DevAddr=", "create-burn", title_},
         2,
         "",
         "burndeck-cli: no device address: set DevAddr"},
        {"a project name that leaves the work path",
         "",
         {"--set", "FolderName=..", "create", title_},
         2,
         "",
         "the project name (FolderName) \"..\" may not be"},
        {"nothing to burn",
         "",
         {"burn"},
         2,
         "",
         "burndeck-cli: no VIDEO_TS folder in the project folder " + work_ + "/MyDvd to burn"},
        {"a bad key", "", {"--set", "Colour=red", "blank"}, 2, "", "burndeck-cli: --set Colour: no settings key"},
        {"two settings files",
         "",
         {"--settings", scratch_ / "gone.ini", "blank"},
         2,
         "",
         "burndeck-cli: --settings is given more than once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes_.Script("fake_repair", c.repairScript);
        fakes_.Script("fake_author", "drain-stdin\n");
        Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (!c.inOut.empty()) {
            EXPECT_TRUE(Has(Messages(r.out), c.inOut)) << r.out;
        }
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    }
    // Without the fixture's settings file: a settings file that is not there is named, never made.
    CliProcess cli({"--settings", scratch_ / "gone.ini", "blank"}, errFile_);
    EXPECT_EQ(cli.Wait(), 2);
    EXPECT_NE(ReadFile(errFile_).find("cannot read the settings file " + (scratch_ / "gone.ini")), std::string::npos)
        << ReadFile(errFile_);
    EXPECT_FALSE(PathExists(scratch_ / "gone.ini"));
}

TEST_F(CliRun, ASettingsValueThatIsNoNumberRefusesTheRunAndAKeyOutsideGeneralIsNamed)
{
    fakes_.Script("fake_author", "drain-stdin\n");
    const std::string base = ReadFile(settings_);  // six lines
    WriteFile(settings_, base + "DummyMode=yes\n");
    Result r = Run({"create", title_});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "burndeck-cli: " + settings_ + ": line 7: DummyMode=yes is not a number from 0 to 4294967295\n");
    EXPECT_EQ(fakes_.Runs("fake_repair"), 0);

    WriteFile(settings_, base + "[Options]\nDummyMode=1\n");
    r = Run({"create", title_});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.err).front(),
              "burndeck-cli: " + settings_ + ": line 8: DummyMode is under [Options], not [General], and is not read");
}

TEST_F(CliRun, ASignalDuringAHangingToolAbortsTheRunWithNoToolLeftRunning)
{
    // SIGHUP is a closed terminal: the tools, in process groups of their own, never see it.
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 130}, {SIGHUP, 129}};
    for (const auto [signal, status] : cases) {
        SCOPED_TRACE(strsignal(signal));
        TempDir records("cli-abort");
        FakeTools fakes(records.Path());
        fakes.Script("fake_repair", "err VOBMEND: working\\n\nhang\n");
        fakes.Script("fake_author", "err INFO: authoring\\n\ndrain-stdin\nhang\n");
        // A second title set and the burn would follow: the abort keeps both from starting.
        CliProcess cli({"--settings", settings_, "create-burn", title_, title_}, errFile_);
        // Both tools have started (and recorded their ids) once both lines have come.
        ASSERT_TRUE(cli.ReadUntil("VOBMEND: working")) << cli.Output();
        ASSERT_TRUE(cli.ReadUntil("INFO: authoring")) << cli.Output();
        ProcessWatch repair(fakes.Pid("fake_repair", 1));
        ProcessWatch author(fakes.Pid("fake_author", 1));
        ASSERT_EQ(kill(cli.Pid(), signal), 0);
        // The tools first: one left running would hold the program's output open.
        ExpectEnded(repair, "fake_repair");
        ExpectEnded(author, "fake_author");
        EXPECT_EQ(cli.Wait(), status) << ReadFile(errFile_);
        EXPECT_TRUE(cli.Exited());
        EXPECT_EQ(fakes.Runs("fake_repair"), 1);
        EXPECT_EQ(fakes.Runs("fake_author"), 1);
        EXPECT_TRUE(Has(Messages(cli.Output()), "DECK: Aborted by the user !")) << cli.Output();
        // The row stays where the tool was stopped.
        EXPECT_NE(ReadFile(errFile_).find("create: 0% Aborted."), std::string::npos) << ReadFile(errFile_);
    }
}

TEST_F(CliRun, ASignalWhileNoToolCanBeAbortedStopsTheRunAfterThatStep)
{
    // The table-of-contents run cannot be aborted: it ends as it would, and the burn after it
    // never begins.
    fakes_.Script("fake_repair", "err VOBMEND: working\\n\n");
    // The last argument picks the run a script is for: the first authors the title set, the second
    // writes the table of contents and is held there until the file "go" appears.
    fakes_.Script("fake_author", "drain-stdin\n", 1);
    fakes_.Script("fake_author", "err INFO: writing the table of contents\\n\nwait-file " + (scratch_ / "go") + "\n",
                  2);
    fakes_.Script("fake_image", "exit 0\n");
    // The empty file name puts standard error on the pipe, where ReadUntil can wait for the notice
    // about the signal.
    CliProcess cli({"--settings", settings_, "--set", "Image=" + FakeToolPath("fake_image"), "--set",
                    "Record2=" + FakeToolPath("fake_dvddao"), "create-burn", title_},
                   "");
    // The signal must arrive while the second run is being held, so the test waits for that run's
    // line first.
    ASSERT_TRUE(cli.ReadUntil("INFO: writing the table of contents")) << cli.Output();
    ASSERT_EQ(kill(cli.Pid(), SIGINT), 0);
    // Waiting for the answer makes sure the signal was handled before "go" releases the step.
    // Without it the step might end first and the burn begin.
    ASSERT_TRUE(cli.ReadUntil("burndeck-cli: this step cannot be aborted")) << cli.Output();
    // A file structure the burn would find, had it begun.
    WriteFile(work_ + "/MyDvd/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    // Written after VIDEO_TS.IFO: the burn would then have had its input, and its absence can only
    // come from the signal.
    WriteFile(scratch_ / "go", "");
    // The status reports the abort although the creation itself ran through to "Done.".
    EXPECT_EQ(cli.Wait(), 130) << cli.Output();
    EXPECT_EQ(fakes_.Runs("fake_author"), 2);
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 0);
    EXPECT_EQ(fakes_.Runs("fake_image"), 0);
    EXPECT_NE(cli.Output().find("create: 100% Done."), std::string::npos) << cli.Output();
    // Not even the first progress line of a burn may show; standard error is part of this output.
    EXPECT_EQ(cli.Output().find("burn:"), std::string::npos) << cli.Output();
}

// The image run holds its hidden temporary image locked while it writes; a hang-up ends the
// image builder and removes that file before the program exits.
TEST_F(CliRun, AHangUpDuringTheImageRemovesTheTemporaryImageOnItsWayOut)
{
    WriteFile(work_ + "/MyDvd/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    fakes_.Script("fake_image", "out 3\\n\n", 1);
    fakes_.Script("fake_image", "fill-o 2048\nerr INFO: writing\\n\nhang\n", 2);
    CliProcess cli({"--settings", settings_, "--set", "Image=" + FakeToolPath("fake_image"), "iso"}, errFile_);
    ASSERT_TRUE(cli.ReadUntil("INFO: writing")) << cli.Output();
    ProcessWatch image(fakes_.Pid("fake_image", 2));
    std::vector<std::string> hidden = TemporaryImages(work_);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].rfind(".MyDvd.iso-", 0), 0u) << hidden[0];
    EXPECT_TRUE(LockedByOther(work_ + "/" + hidden[0]));

    ASSERT_EQ(kill(cli.Pid(), SIGHUP), 0);
    ExpectEnded(image, "fake_image");
    EXPECT_EQ(cli.Wait(), 129) << ReadFile(errFile_);
    EXPECT_TRUE(cli.Exited());
    EXPECT_EQ(TemporaryImages(work_), std::vector<std::string>{});
    EXPECT_FALSE(PathExists(work_ + "/MyDvd.iso"));
    EXPECT_TRUE(Has(Messages(cli.Output()), "DECK: Aborted by the user !")) << cli.Output();
}

// Temporary images that no live run holds were left by killed runs: the next image run removes
// them, whichever project they were of, and nothing else.
TEST_F(CliRun, AnImageRunRemovesTheTemporaryImagesKilledRunsLeft)
{
    WriteFile(work_ + "/MyDvd/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    const std::vector<std::string> stale = {".MyDvd.iso-Ab12Cd", ".Other project.iso-zZ9yY8"};
    for (const std::string& name : stale)
        WriteFile(work_ + "/" + name, std::string(4096, 'p'));
    // A live run's (this test holds its lock), and names that are not of that form or not files.
    const std::string held = work_ + "/.Trip.iso-Held01";
    WriteFile(held, "live");
    int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const std::vector<std::string> kept = {".MyDvd.iso-short", ".MyDvd.iso-Ab12Cd.txt", ".MyDvd.iso-Ab_2Cd",
                                           "MyDvd.iso-Ab12Cd", ".iso-Ab12Cd"};
    for (const std::string& name : kept)
        WriteFile(work_ + "/" + name, "user's");
    WriteFile(scratch_ / "elsewhere.iso", "target");
    ASSERT_TRUE(MakeLink(work_ + "/.Link.iso-Ab12Cd", scratch_ / "elsewhere.iso"));
    ASSERT_TRUE(MakeDirs(work_ + "/.Folder.iso-Ab12Cd"));
    WriteFile(work_ + "/.Folder.iso-Ab12Cd/inside", "x");
    fakes_.Script("fake_image", "out 3\\n\n", 1);
    fakes_.Script("fake_image", "fill-o 6144\n", 2);

    Result r = Run({"--set", "Image=" + FakeToolPath("fake_image"), "iso"});
    close(holder);

    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(work_ + "/MyDvd.iso"), std::string(6144, 'I'));
    for (const std::string& name : stale) {
        EXPECT_FALSE(PathExists(work_ + "/" + name)) << name;
        EXPECT_TRUE(Has(Messages(r.out),
                        "DECK: Removed " + work_ + "/" + name + ", an unfinished ISO image of a run that was stopped"))
            << r.out;
    }
    EXPECT_EQ(ReadFile(held), "live");
    for (const std::string& name : kept)
        EXPECT_EQ(ReadFile(work_ + "/" + name), "user's") << name;
    EXPECT_EQ(ReadFile(work_ + "/.Link.iso-Ab12Cd"), "target");
    EXPECT_EQ(ReadFile(work_ + "/.Folder.iso-Ab12Cd/inside"), "x");
}

namespace {

bool IsFifo(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

// A FIFO named BURNDECK.LOG or BURNDECK.INI is refused at once, with a message, and left as it is.
TEST_F(CliRun, AFifoAsTheLogOrTheSettingsFileIsRefusedWithoutWaiting)
{
    {
        SCOPED_TRACE("the log: the run goes on with its log on standard output only");
        FifoPartner log(work_ + "/BURNDECK.LOG", FifoPartner::kReader);
        ASSERT_TRUE(log.Made());
        fakes_.Script("fake_repair", "err VOBMEND: working\\n\n");
        fakes_.Script("fake_author", "drain-stdin\n");
        Result r = Run({"create", title_});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("burndeck-cli: " + work_ +
                             "/BURNDECK.LOG is not a regular file; the log goes to standard output only\n"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(Has(Messages(r.out), "VOBMEND: working")) << r.out;
        EXPECT_TRUE(IsFifo(work_ + "/BURNDECK.LOG"));
    }
    {
        SCOPED_TRACE("the settings beside the program: the run is refused before it begins");
        // A copy of the program, so that its folder (where it looks for BURNDECK.INI) is the test's.
        const std::string programDir = scratch_ / "program";
        ASSERT_TRUE(MakeDirs(programDir));
        const std::string program = programDir + "/burndeck-cli";
        ASSERT_TRUE(WriteFile(program, ReadFile(BURNDECK_CLI_PATH)));
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        FifoPartner ini(programDir + "/BURNDECK.INI", FifoPartner::kWriter);
        ASSERT_TRUE(ini.Made());
        const std::string work = scratch_ / "work2";
        ASSERT_TRUE(MakeDirs(work));
        CliProcess cli({"--set", "WorkPath=" + work, "--set", "DevAddr=0,1,0", "--set",
                        "Prepare=" + FakeToolPath("fake_repair"), "--set", "Author=" + FakeToolPath("fake_author"),
                        "--set", "Probe=", "create", title_},
                       errFile_, program);
        EXPECT_EQ(cli.Wait(), 2);
        EXPECT_EQ(ReadFile(errFile_),
                  "burndeck-cli: the settings file " + programDir +
                      "/BURNDECK.INI is not a regular file: nothing is read from it or saved in it\n");
        EXPECT_FALSE(PathExists(work + "/MyDvd"));
        EXPECT_FALSE(PathExists(programDir + "/MyDvd"));
        EXPECT_TRUE(IsFifo(programDir + "/BURNDECK.INI"));
    }
}

// A settings text too long for its field is refused as --set refuses it, never cut: a cut
// WorkPath names another folder, a cut FolderName can end inside a character.
TEST_F(CliRun, SettingsTooLongForTheirFieldsRefuseTheRun)
{
    const std::string longWork = work_ + "/" + std::string(300 - work_.size() - 1, 'w');
    const std::string name = std::string(30, 'N') + "\xc3\xa9";  // 32 bytes
    const struct {
        const char* key;
        std::string value;
        std::string message;
    } cases[] = {
        {"WorkPath", longWork, "WorkPath holds at most 255 characters, its value there has 300"},
        {"FolderName", name, "FolderName holds at most 31 characters, its value there has 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string file = scratch_ / "settings/long.ini";
        WriteFile(file,
                  std::string("[General]\n") + c.key + "=" + c.value + "\nWorkPath=" + work_ +
                      "\nPrepare=" + FakeToolPath("fake_repair") + "\nAuthor=" + FakeToolPath("fake_author") +
                      "\nDevAddr=0,1,0\nProbe=\n");
        fakes_.Script("fake_author", "drain-stdin\n");
        CliProcess cli({"--settings", file, "create", title_}, errFile_);
        EXPECT_EQ(cli.Wait(), 2);
        EXPECT_EQ(ReadFile(errFile_), "burndeck-cli: the settings file " + file + ": " + c.message + "\n");
        EXPECT_EQ(fakes_.Runs("fake_repair"), 0);
        // Nothing was made: no folder of a cut work path, no project of a cut name.
        EXPECT_TRUE(std::filesystem::is_empty(work_));
    }
}

// A title file named relatively reaches the tools as an absolute path: one whose name begins
// with "-" is never taken for an option.
TEST_F(CliRun, ARelativeTitleFileNameReachesTheToolsAsAnAbsolutePath)
{
    WriteFile(scratch_ / "in/-clip.mpg", std::string(1 << 20, 'v'));
    fakes_.Script("fake_repair", "err VOBMEND: working\\n\n");
    fakes_.Script("fake_author", "drain-stdin\n");
    CliProcess cli({"--settings", settings_, "create", "--", "-clip.mpg"}, errFile_, BURNDECK_CLI_PATH,
                   scratch_ / "in");
    EXPECT_EQ(cli.Wait(), 0) << ReadFile(errFile_);
    ASSERT_EQ(fakes_.Runs("fake_repair"), 1);
    EXPECT_EQ(fakes_.Args("fake_repair", 1).back(), scratch_ / "in/-clip.mpg");
}

TEST_F(CliRun, HelpGoesToStandardOutputAndUsageErrorsToStandardError)
{
    CliProcess help({"--help"}, errFile_);
    EXPECT_EQ(help.Wait(), 0);
    EXPECT_EQ(help.Output().rfind("Usage: burndeck-cli [--settings FILE] [--set KEY=VALUE]... [-o DIR] [-n NAME]\n", 0),
              0u);
    EXPECT_EQ(ReadFile(errFile_), "");
    CliProcess bad({"erase"}, errFile_);
    EXPECT_EQ(bad.Wait(), 2);
    EXPECT_EQ(bad.Output(), "");
    EXPECT_EQ(ReadFile(errFile_),
              "burndeck-cli: unknown action \"erase\" (create, burn, create-burn, blank, format, "
              "devices, iso, create-iso or preview-menu)\nTry 'burndeck-cli --help'.\n");
}

namespace {

// Gives -1 for a file that is not there, so a comparison with 0 fails for a missing file as well
// as for an empty one.
long long SizeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

}  // namespace

TEST_F(CliRun, CreateWithTheRealToolsMakesAVideoTsThatDvdauthorAccepted)
{
    for (const char* tool : {"ffmpeg", "dvdauthor"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    unsetenv("VIDEO_FORMAT");
    const std::string clip = scratch_ / "in/clip.mpg";
    ASSERT_TRUE(MakeClip(clip, PalDvdClip(2)));
    Result r = Run({"--set", "Prepare=" + VobmendPath(), "--set", "Author=dvdauthor", "create", clip});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string videoTs = work_ + "/MyDvd/VIDEO_TS";
    EXPECT_GT(SizeOf(videoTs + "/VIDEO_TS.IFO"), 0);
    EXPECT_GT(SizeOf(videoTs + "/VTS_01_1.VOB"), 0);
    EXPECT_TRUE(Has(Messages(r.out), "INFO: TV standard: pal")) << r.out;
    EXPECT_NE(r.err.find("create: 100% Done."), std::string::npos) << r.err;
}

TEST_F(CliRun, CreateConvertsAVideoFileAndRefusesOneThatIsNone)
{
    for (const char* tool : {"ffmpeg", "ffprobe", "dvdauthor"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    unsetenv("VIDEO_FORMAT");
    const std::string clip = scratch_ / "in/phone clip.mp4";
    ASSERT_TRUE(MakeClip(clip, kPhoneClip));
    const std::vector<std::string> video = {"--set", "Probe=ffprobe",    "--set", "Convert=ffmpeg",
                                            "--set", "Author=dvdauthor", "--set", "TvStandard=NTSC"};
    std::vector<std::string> args = video;
    args.insert(args.end(), {"create", clip});
    Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(Messages(r.out), "INFO: TV standard: ntsc")) << r.out;
    EXPECT_NE(r.err.find("create: 100% Done."), std::string::npos) << r.err;

    args = video;
    args.insert(args.end(), {"create", clip, title_});
    r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("burndeck-cli: the title file " + title_ + " is not a video file that ffprobe can read: "),
              std::string::npos)
        << r.err;
}

TEST_F(CliRun, TheTitleFilesAreProbedTogetherAndEachOneRefusedIsNamedInTheOrderGiven)
{
    for (const char* tool : {"ffmpeg", "ffprobe"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    const std::string clip = scratch_ / "in/clip01.mpg";
    ASSERT_TRUE(MakeClip(clip, PalDvdClip(1)));
    const std::string notesA = scratch_ / "in/notes-a.txt", notesB = scratch_ / "in/notes-b.txt";
    WriteFile(notesA, "not a video\n");
    WriteFile(notesB, "nor this\n");
    testsupport::WatchedProber prober(scratch_ / "prober");
    // The names are taken up to the first that is no file: the files after it are not probed.
    const std::string gone = scratch_ / "in/gone01.mpg", after = scratch_ / "in/after01.mpg";
    std::filesystem::copy_file(clip, after);
    Result r = Run({"--set", "Probe=" + prober.Path(), "create", notesB, clip, notesA, gone, after});
    EXPECT_EQ(r.status, 2);
    const std::string refused = " is not a video file that " + prober.Path() + " can read: ";
    const std::size_t b = r.err.find("burndeck-cli: the title file " + notesB + refused);
    const std::size_t a = r.err.find("burndeck-cli: the title file " + notesA + refused);
    const std::size_t missing = r.err.find("burndeck-cli: cannot read the title file " + gone + ": ");
    ASSERT_NE(b, std::string::npos) << r.err;
    ASSERT_NE(a, std::string::npos) << r.err;
    ASSERT_NE(missing, std::string::npos) << r.err;
    EXPECT_LT(b, a);
    EXPECT_LT(a, missing);
    EXPECT_EQ(r.err.find(clip + refused), std::string::npos) << r.err;
    std::vector<std::string> started = prober.Started();
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, (std::vector<std::string>{"clip01.mpg", "notes-a.txt", "notes-b.txt"}));
    EXPECT_FALSE(std::filesystem::exists(work_ + "/MyDvd"));
}

// burndeck-cli create film.mkv --subtitles film.fr.srt: a subtitle file from elsewhere, its
// language from its name or from --subtitle-lang, becomes a subpicture stream of the title set.
TEST_F(CliRun, NamedSubtitleFilesBecomeSubpictureStreamsInTheirLanguages)
{
    for (const char* tool : {"ffmpeg", "ffprobe", "dvdauthor", "spumux", "lsdvd"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    unsetenv("VIDEO_FORMAT");
    const std::string clip = scratch_ / "in/film.mkv";
    ASSERT_TRUE(MakeClip(clip, kPhoneClip));
    MakeDirs(scratch_ / "subs");
    WriteFile(scratch_ / "subs/film.fr.srt", "1\n00:00:00,200 --> 00:00:00,800\nBonjour\n");
    WriteFile(scratch_ / "subs/notes.srt", "1\n00:00:00,200 --> 00:00:00,800\nHallo\n");
    std::vector<std::string> args = {"--set",           "Probe=ffprobe",
                                     "--set",           "Convert=ffmpeg",
                                     "--set",           "Author=dvdauthor",
                                     "--set",           "TvStandard=PAL",
                                     "create",          clip,
                                     "--subtitles",     scratch_ / "subs/film.fr.srt",
                                     "--subtitles",     scratch_ / "subs/notes.srt",
                                     "--subtitle-lang", "deu"};
    Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string listing = scratch_ / "lsdvd.txt";
    ASSERT_EQ(std::system(("lsdvd -s '" + work_ + "/MyDvd' > '" + listing + "' 2>/dev/null").c_str()), 0);
    const std::string text = ReadFile(listing);
    const std::size_t fr = text.find("Subtitle: 01, Language: fr"), de = text.find("Subtitle: 02, Language: de");
    EXPECT_NE(fr, std::string::npos) << text;
    EXPECT_NE(de, std::string::npos) << text;

    // A subtitle file that is not there stops the run before anything is made.
    args.back() = "fr";
    args[args.size() - 3] = scratch_ / "subs/missing.srt";
    r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read the subtitle file " + scratch_ / "subs/missing.srt"), std::string::npos) << r.err;

    // A project file names them for its title sets as the command line does, relative to it.
    const std::string project = scratch_ / "Film.burndeck";
    WriteFile(project,
              "BurnDeck project 1\nName=Filmed\nTitle=in/film.mkv\nSubtitle=subs/film.fr.srt\n"
              "Subtitle=subs/notes.srt\nSubtitleLang=deu\n");
    args.resize(args.size() - 6);
    args.back() = project;
    r = Run(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(std::system(("lsdvd -s '" + work_ + "/Filmed' > '" + listing + "' 2>/dev/null").c_str()), 0);
    const std::string fromFile = ReadFile(listing);
    EXPECT_NE(fromFile.find("Subtitle: 01, Language: fr"), std::string::npos) << fromFile;
    EXPECT_NE(fromFile.find("Subtitle: 02, Language: de"), std::string::npos) << fromFile;
    WriteFile(project, "BurnDeck project 1\nName=Filmed\nTitle=in/film.mkv\nSubtitle=subs/gone.srt\n");
    r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read the subtitle file " + scratch_ / "subs/gone.srt"), std::string::npos) << r.err;
}

// Without --settings the command line works where it runs: the project is made in the current
// folder and named after the first title file unless -o, -n or --set say otherwise, and the
// last log line names the folder made. The program is a copy of its own (a portable one), so
// that its BURNDECK.INI is the test's.
TEST_F(CliRun, WithoutSettingsTheProjectIsMadeInTheCurrentFolderAfterTheFirstTitleFile)
{
    const std::string program = scratch_ / "portable/burndeck-cli";
    MakeDirs(scratch_ / "portable");
    std::filesystem::copy_file(BURNDECK_CLI_PATH, program);
    const std::string holiday = scratch_ / "in/holiday.mpg";
    WriteFile(holiday, std::string(1 << 20, 'v'));
    const std::vector<std::string> tools = {"--set", "Prepare=" + FakeToolPath("fake_repair"),
                                            "--set", "Author=" + FakeToolPath("fake_author"),
                                            "--set", "Probe=",
                                            "--set", "DevAddr=0,1,0"};
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string project;  // below the folder the command runs in
        bool relative;        // named as -o gave it
    } cases[] = {
        {"no choice", {}, "holiday", false},
        {"-n", {"-n", "Trip"}, "Trip", false},
        {"-o", {"-o", "discs"}, "discs/holiday", true},
        {"-o and -n", {"-o", "discs", "-n", "Trip"}, "discs/Trip", true},
        {"--set FolderName", {"--set", "FolderName=Set"}, "Set", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here("cli-here");
        fakes_.Script("fake_repair", "");
        fakes_.Script("fake_author", "drain-stdin\n");
        std::vector<std::string> args = tools;
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"create", holiday});
        CliProcess cli(args, errFile_, program, here.Path());
        EXPECT_EQ(cli.Wait(), 0) << ReadFile(errFile_);
        EXPECT_TRUE(std::filesystem::is_directory(here / c.project)) << cli.Output();
        std::vector<std::string> messages = Messages(cli.Output());
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "DECK: DVD folder ready: " + (c.relative ? c.project : here / c.project));
    }
    // What -o and -n need, and what --set refuses, they refuse alike.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"create", holiday, "-n"}, {"-n", std::string(40, 'n'), "create", holiday}}) {
        CliProcess cli(args, errFile_, program, scratch_.Path());
        EXPECT_EQ(cli.Wait(), 2);
        EXPECT_NE(ReadFile(errFile_).find("burndeck-cli: -n"), std::string::npos) << ReadFile(errFile_);
    }
}

// With the real tools, the folder made is a DVD folder: ./NAME/VIDEO_TS in the current folder.
TEST_F(CliRun, WithoutSettingsTheRealToolsMakeNameSlashVideoTsInTheCurrentFolder)
{
    for (const char* tool : {"ffmpeg", "dvdauthor"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    unsetenv("VIDEO_FORMAT");
    const std::string program = scratch_ / "portable/burndeck-cli";
    MakeDirs(scratch_ / "portable");
    std::filesystem::copy_file(BURNDECK_CLI_PATH, program);
    std::filesystem::copy_file(VobmendPath(), scratch_ / "portable/vobmend");
    const std::string clip = scratch_ / "in/holiday.mpg";
    ASSERT_TRUE(MakeClip(clip, PalDvdClip(2)));
    TempDir here("cli-empty");
    CliProcess cli({"--set", "DevAddr=0,1,0", "--set", "Probe=", "create-iso", clip}, errFile_, program, here.Path());
    EXPECT_EQ(cli.Wait(), 0) << cli.Output() << ReadFile(errFile_);
    EXPECT_GT(SizeOf(here / "holiday/VIDEO_TS/VIDEO_TS.IFO"), 0);
    EXPECT_GT(SizeOf(here / "holiday/VIDEO_TS/VTS_01_1.VOB"), 0);
    std::vector<std::string> messages = Messages(cli.Output());
    ASSERT_GE(messages.size(), 2u);
    EXPECT_TRUE(Has(messages, "DECK: DVD folder ready: " + (here / "holiday"))) << cli.Output();
    EXPECT_EQ(messages.back().rfind("DECK: ISO image written to " + (here / "holiday.iso") + " (", 0), 0u)
        << messages.back();
}

// A copy laid out as the package installs it (bin/ beside share/burndeck) is no portable one,
// even in a folder of the user's own: its settings and log go to the per-user data folder, the
// project to the current folder, and nothing beside the program.
TEST_F(CliRun, AnInstalledCopyWritesNothingBesideItself)
{
    const std::string bin = scratch_ / "root/usr/bin";
    MakeDirs(bin);
    MakeDirs(scratch_ / "root/usr/share/burndeck");
    std::filesystem::copy_file(BURNDECK_CLI_PATH, bin + "/burndeck-cli");
    const std::string home = scratch_ / "home";
    MakeDirs(home);
    const char* savedHome = std::getenv("HOME");
    const std::string keptHome = savedHome ? savedHome : "";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    TempDir here("cli-installed");
    fakes_.Script("fake_author", "drain-stdin\n");
    CliProcess cli({"--set", "Prepare=" + FakeToolPath("fake_repair"), "--set", "Author=" + FakeToolPath("fake_author"),
                    "--set", "Probe=", "--set", "DevAddr=0,1,0", "create", title_},
                   errFile_, bin + "/burndeck-cli", here.Path());
    int status = cli.Wait();
    if (savedHome)
        setenv("HOME", keptHome.c_str(), 1);
    EXPECT_EQ(status, 0) << ReadFile(errFile_);
    std::vector<std::string> besides;
    for (const auto& entry : std::filesystem::directory_iterator(bin))
        besides.push_back(entry.path().filename());
    EXPECT_EQ(besides, std::vector<std::string>{"burndeck-cli"});
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/.local/share/burndeck/BURNDECK.INI"));
    EXPECT_EQ(ReadFile(home + "/.local/share/burndeck/BURNDECK.LOG"), cli.Output());
    EXPECT_TRUE(std::filesystem::is_directory(here / "title"));
    EXPECT_FALSE(std::filesystem::exists(here / "BURNDECK.LOG"));
}

TEST_F(CliRun, PreviewMenuDrawsEachPageAsAPictureAndNamesIt)
{
    for (const char* tool : {"ffmpeg", "ffprobe"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    const std::string clip = scratch_ / "in/phone clip.mp4";
    ASSERT_TRUE(MakeClip(clip, kPhoneClip));
    // Seven title sets make two pages; a PAL 16:9 menu is drawn 1024 by 576 square pixels.
    std::vector<std::string> args = {"--set",   "Probe=ffprobe",  "--set",       "Convert=ffmpeg",
                                     "--set",   "TvStandard=PAL", "--set",       "FolderName=Summer",
                                     "--label", "2=Harbour",      "preview-menu"};
    for (int i = 0; i < 7; ++i)
        args.push_back(clip);
    Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> files = {work_ + "/Summer-menu1.png", work_ + "/Summer-menu2.png"};
    EXPECT_EQ(Lines(r.out), files);
    for (const std::string& file : files) {
        const std::string png = ReadFile(file);
        ASSERT_GE(png.size(), 24u) << file;
        EXPECT_EQ(png.substr(1, 3), "PNG") << file;
        const auto big = [&](std::size_t at) {
            return (static_cast<unsigned char>(png[at]) << 8) | static_cast<unsigned char>(png[at + 1]);
        };
        EXPECT_EQ(big(18), 1024) << file;  // the IHDR's width and height, big-endian
        EXPECT_EQ(big(22), 576) << file;
    }
    EXPECT_FALSE(PathExists(work_ + "/Summer/VIDEO_TS")) << "nothing is made but the pictures";

    // Without ffmpeg, or with ffmpeg failing, the preview fails and says why.
    r = Run({"--set", "Convert=", "--set", "FolderName=Summer", "preview-menu", clip});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("burndeck-cli: no ffmpeg is set to draw the menu (the Convert setting)"), std::string::npos)
        << r.err;
    r = Run({"--set", "Convert=false", "--set", "FolderName=Summer", "preview-menu", clip});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("burndeck-cli: false could not draw page 1"), std::string::npos) << r.err;
    r = Run({"--set", "FolderName=", "preview-menu", clip});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the project name (FolderName) \"\" may not be empty"), std::string::npos) << r.err;
}

TEST_F(CliRun, AMenuWithItsOwnPictureAndMusicLastsAsLongAsTheMusicInTheMenusAc3)
{
    for (const char* tool : {"ffmpeg", "ffprobe", "dvdauthor", "spumux"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    unsetenv("VIDEO_FORMAT");
    const std::string clip = scratch_ / "in/clip.mpg", music = scratch_ / "in/music.mp3",
                      picture = scratch_ / "in/garden.jpg";
    ASSERT_TRUE(MakeClip(clip, PalDvdClip(1)));
    ASSERT_TRUE(MakeClip(music, "-f lavfi -i sine=frequency=330:duration=3"));
    ASSERT_TRUE(MakeClip(picture, "-f lavfi -i testsrc2=size=1280x720 -frames:v 1"));
    const std::vector<std::string> menu = {"--set", "Prepare=" + VobmendPath(),
                                           "--set", "Author=dvdauthor",
                                           "--set", "Probe=ffprobe",
                                           "--set", "TitleMenu=1",
                                           "--set", "MenuBackground=" + picture,
                                           "--set", "MenuMusic=" + music};
    std::vector<std::string> args = menu;
    args.insert(args.end(), {"create", clip, clip});
    Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(Messages(r.out), "DECK: Each menu page plays 3.0 s of " + music)) << r.out;
    const std::string vob = work_ + "/MyDvd/VIDEO_TS/VIDEO_TS.VOB";
    ASSERT_EQ(std::system(("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels:"
                           "format=duration -of default=nw=1 '" +
                           vob + "' > '" + scratch_ / "probe.txt" + "'")
                              .c_str()),
              0);
    const std::vector<std::string> probe = Lines(ReadFile(scratch_ / "probe.txt"));
    EXPECT_TRUE(Has(probe, "codec_name=ac3")) << ReadFile(scratch_ / "probe.txt");
    EXPECT_TRUE(Has(probe, "sample_rate=48000"));
    EXPECT_TRUE(Has(probe, "channels=2"));
    double duration = 0;
    for (const std::string& line : probe)
        if (line.rfind("duration=", 0) == 0)
            duration = std::atof(line.c_str() + 9);
    EXPECT_NEAR(duration, 3.0, 0.25);

    // Music that is none fails the menu, and says so; the title sets stay made.
    args = menu;
    args.insert(args.end(), {"--set", "MenuMusic=" + picture, "create", clip, clip});
    r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("DECK: The menu music " + picture + " cannot be used: "), std::string::npos) << r.out;
}

// Folders and images are made without a device address.
TEST_F(CliRun, CreateIsoAndCreateIsoNeedNoDeviceAddress)
{
    for (const char* tool : {"ffmpeg", "dvdauthor", "mkisofs"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    unsetenv("VIDEO_FORMAT");
    const std::string clip = scratch_ / "in/clip.mpg";
    ASSERT_TRUE(MakeClip(clip, PalDvdClip(1)));
    const std::string project = work_ + "/MyDvd";
    struct Case {
        std::vector<std::string> action;
        bool folder;
        bool image;
    } cases[] = {{{"create", clip}, true, false}, {{"iso"}, true, true}, {{"create-iso", clip}, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action.front());
        std::filesystem::remove(work_ + "/MyDvd.iso");
        if (c.action.size() > 1)
            std::filesystem::remove_all(project);
        std::vector<std::string> args = {"--set", "DevAddr=",         "--set", "Prepare=" + VobmendPath(),
                                         "--set", "Author=dvdauthor", "--set", "Image=mkisofs"};
        args.insert(args.end(), c.action.begin(), c.action.end());
        Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(PathExists(project + "/VIDEO_TS/VIDEO_TS.IFO"), c.folder);
        EXPECT_EQ(SizeOf(work_ + "/MyDvd.iso") > 0, c.image);
    }
}

namespace {

// A DVD-ready clip made by ffmpeg; false when it could not be made.
bool MakeReadyClip(const std::string& path, int seconds, const char* filter)
{
    return MakeClip(path,
                    "-f lavfi -i testsrc=size=720x576:rate=25" + std::string(filter) +
                        " -f lavfi -i sine=sample_rate=48000 -t " + std::to_string(seconds) +
                        " -target pal-dvd -aspect 4:3");
}

}  // namespace

TEST_F(CliRun, ATitleFileCutAfterItWasAddedIsRefusedAndTheLastDiscStays)
{
    for (const char* tool : {"ffmpeg", "ffprobe", "dvdauthor"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    unsetenv("VIDEO_FORMAT");
    const std::string clip = scratch_ / "in/ten seconds.mpg";
    ASSERT_TRUE(MakeReadyClip(clip, 10, ""));
    // The prober of Add cuts the file in half once it has looked at it; its second look is plain.
    const std::string prober = scratch_ / "cutting-ffprobe";
    WriteFile(prober,
              "#!/bin/sh\nffprobe \"$@\"\nstatus=$?\nif [ ! -e '" + (scratch_ / "cut") + "' ]; then\n  : > '" +
                  (scratch_ / "cut") + "'\n  truncate -s $(( $(stat -c %s '" + clip + "') / 2 )) '" + clip +
                  "'\nfi\nexit $status\n");
    ASSERT_EQ(chmod(prober.c_str(), 0755), 0);
    WriteFile(work_ + "/MyDvd/VIDEO_TS/VIDEO_TS.IFO", "the last disc");

    Result r = Run(
        {"--set", "Probe=" + prober, "--set", "Prepare=" + VobmendPath(), "--set", "Author=dvdauthor", "create", clip});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(
        Has(Messages(r.out), "DECK: " + clip + " ended after 0:00:05 of 0:00:10: the file is damaged or was cut !"))
        << r.out;
    EXPECT_NE(r.err.find("create: 0% Failed."), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(work_ + "/MyDvd/VIDEO_TS/VIDEO_TS.IFO"), "the last disc");
}

TEST_F(CliRun, AStructureLargerThanTheDiscIsSaidAfterCreationAndNeverBurnt)
{
    for (const char* tool : {"ffmpeg", "dvdauthor"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    unsetenv("VIDEO_FORMAT");
    // About 4 MiB of DVD-ready video (noise does not compress), six times on a 20 MiB disc.
    const std::string clip = scratch_ / "in/noise.mpg";
    ASSERT_TRUE(MakeReadyClip(clip, 6, ",noise=alls=30:allf=t"));
    auto run = [&](const char* action) {
        std::vector<std::string> args = {"--set", "Prepare=" + VobmendPath(),
                                         "--set", "Author=dvdauthor",
                                         "--set", "DiscSize=20",
                                         "--set", "Image=" + FakeToolPath("fake_image"),
                                         "--set", "Record=" + FakeToolPath("fake_cdrecord"),
                                         "--set", "Record2=" + FakeToolPath("fake_dvddao"),
                                         action};
        args.insert(args.end(), 6, clip);
        return Run(args);
    };

    Result r = run("create");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    unsigned long long bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(work_ + "/MyDvd/VIDEO_TS"))
        bytes += entry.file_size();
    const unsigned long long needed = (bytes + (1 << 20) - 1) >> 20;
    ASSERT_GT(needed, 20u) << "the fixture must not fit the disc";
    const std::string need =
        "DECK: The disc structure needs " + std::to_string(needed) + " MiB, more than the 20 MiB of the disc";
    EXPECT_TRUE(Has(Messages(r.out), need + " !")) << r.out;
    EXPECT_NE(r.err.find("create: 100% Done."), std::string::npos) << r.err;

    r = run("create-burn");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(Has(Messages(r.out), need + ": nothing is burnt !")) << r.out;
    for (const char* tool : {"fake_image", "fake_cdrecord", "fake_dvddao"})
        EXPECT_EQ(fakes_.Runs(tool), 0) << tool;
}
