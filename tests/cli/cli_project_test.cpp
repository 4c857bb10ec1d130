// The project folder as burndeck-cli leaves it: what a creation may change, what a failed or
// aborted one leaves, and one run at a time per project. The program runs as a user runs it,
// with the fake tools, and with the real ones where a case needs a real disc or file system.
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to the started programs, so a variable that a test unsets is missing for them too.
extern char** environ;

namespace {

// Everything below `dir`: each path with its content, "<dir>" for a folder, "-> target" for a link.
std::map<std::string, std::string> Tree(const std::string& dir)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    std::error_code error;
    // With the error code a missing folder gives an empty map instead of an exception. The cut at
    // dir.size() + 1 needs `dir` without a trailing slash.
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string relative = it->path().string().substr(dir.size() + 1);
        // Links are tested first because is_directory() follows them: a link to a folder would
        // otherwise be recorded as a folder and its target lost.
        if (it->is_symlink())
            tree[relative] = "-> " + fs::read_symlink(it->path(), error).string();
        else if (it->is_directory())
            tree[relative] = "<dir>";
        else
            tree[relative] = ReadFile(it->path().string());
    }
    return tree;
}

// Names in `dir` that begin with `prefix`.
std::vector<std::string> Named(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> names;
    std::error_code error;
    // Looks at the top level only; a folder that cannot be read gives no names.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    return names;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A program started with its standard output and error in files.
class Program {
public:
    Program(const std::vector<std::string>& args, const std::string& out, const std::string& err) : out_(out)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // argv needs writable strings, so the copies must live until the spawn has returned.
        std::vector<std::string> copies = args;
        std::vector<char*> argv;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Searches PATH, which lets a wrapper such as unshare be given by name. After a failed
        // start pid_ stays -1, and Wait() reports -1.
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // Ends a program that a failed assertion left running, and reaps it. Only the program itself
    // is killed, not the tools it started.
    ~Program()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Two copies would own one process id, and the second destructor could signal a process that
    // is already reaped.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits (two minutes at most) until standard output holds `text`.
    bool OutputHas(const std::string& text) const
    {
        // 12000 tries with a pause of 10 ms make the two minutes. The file is read anew each time,
        // so the text may already be there before the call.
        for (int i = 0; i < 12000; ++i) {
            if (Contains(ReadFile(out_), text))
                return true;
            usleep(10000);
        }
        return false;
    }
    // Its exit status, or 128 + the signal that ended it.
    int Wait()
    {
        int status = 0;
        const pid_t pid = pid_;
        // Forgotten before the wait, so the destructor does not kill an id the system may have
        // given to another process. A second Wait() therefore returns -1.
        pid_ = -1;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid)
            return -1;
        // A program killed by SIGKILL, signal 9, gives 137. An exit status above 128 looks the
        // same as a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    std::string out_;
};

// Gives each test a work folder, a title file of 1 MiB and settings that name the fake tools. A
// test calls Run() for a whole run, or builds a Program from Command() when it must act while the
// run is still going.
class CliProject : public ::testing::Test {
protected:
    CliProject()
    {
        MakeDirs(work_);
        WriteFile(title_, std::string(1 << 20, 'v'));
        WriteFile(settings_,
                  "[General]\nWorkPath=" + work_ + "\nFolderName=MyDvd\nPrepare=" + FakeToolPath("fake_repair") +
                      "\nAuthor=" + FakeToolPath("fake_author") + "\nImage=" + FakeToolPath("fake_image") +
                      "\nRecord2=" + FakeToolPath("fake_dvddao") + "\nUseDVDDAO=1\nDevAddr=0,1,0\nProbe=\n");
    }

    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    // burndeck-cli with the fixture's settings, behind `wrapper` (a command that runs the rest).
    std::vector<std::string> Command(const std::vector<std::string>& args,
                                     const std::vector<std::string>& wrapper = {}) const
    {
        // The wrapper goes in front and the test's arguments behind the fixture's, so a test can
        // add further --set options before its action.
        std::vector<std::string> command = wrapper;
        command.insert(command.end(), {BURNDECK_CLI_PATH, "--settings", settings_, "--set", "TitleMenu=0"});
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }
    Result Run(const std::vector<std::string>& args, const std::vector<std::string>& wrapper = {})
    {
        // The output files are truncated at each start, so the result holds this run's lines only.
        // A second run started beside another Program needs separate files for that one.
        Program cli(Command(args, wrapper), out_, err_);
        const int status = cli.Wait();
        return {status, ReadFile(out_), ReadFile(err_)};
    }
    // A structure an earlier run made.
    void MakeOldStructure()
    {
        // The contents differ from the "ifo" that the fake authoring tool writes, so a test can
        // tell an old file from a new one.
        WriteFile(project_ + "/VIDEO_TS/VIDEO_TS.IFO", "old ifo");
        WriteFile(project_ + "/VIDEO_TS/VIDEO_TS.BUP", "old bup");
        WriteFile(project_ + "/VIDEO_TS/VTS_01_0.IFO", "old vts ifo");
        WriteFile(project_ + "/VIDEO_TS/VTS_01_1.VOB", "old vob");
        MakeDirs(project_ + "/AUDIO_TS");
    }

    // The members are initialised in this order and build on each other: the paths need scratch_,
    // project_ needs work_. The scratch folder is also destroyed last, after the fakes that use
    // it.
    TempDir scratch_{"cli-project"};
    FakeTools fakes_{scratch_.Path()};
    std::string work_ = scratch_ / "work";
    std::string project_ = work_ + "/MyDvd";
    std::string title_ = scratch_ / "in/title.mpg";
    std::string settings_ = scratch_ / "settings/cli.ini";
    std::string out_ = scratch_ / "stdout.txt";
    std::string err_ = scratch_ / "stderr.txt";
};

// A private mount namespace in which `mountPoint` is a fresh tmpfs of `size` (as mount's size=),
// prepared by the shell commands `prepare` (with the mount point as $w), around the rest of the
// command. Empty when this system gives no such namespace.
std::vector<std::string> InTmpfs(const std::string& mountPoint, const std::string& size, const std::string& prepare)
{
    // Tries the namespace with a harmless command first; containers and some kernels refuse it,
    // and callers skip their test when the result is empty.
    if (!Shell("unshare -rm true 2>/dev/null"))
        return {};
    // In the sh -c call the second "sh" becomes $0 and the mount point $1; after the shift, "$@"
    // is the command that Command() appends. If `prepare` runs "$@" itself to look at the result,
    // it must end with exit, or the command would run a second time. The mount point must exist
    // beforehand, and a failed mount ends with 97.
    return {"unshare",
            "-rm",
            "sh",
            "-c",
            "w=$1; shift; mount -t tmpfs -o size=" + size + " burndeck-test \"$w\" || exit 97; " + prepare + " \"$@\"",
            "sh",
            mountPoint};
}

}  // namespace

TEST_F(CliProject, ACreationChangesNothingInAFolderThatHoldsWhatBurnDeckDidNotMake)
{
    // VTS_01_1.IFO is refused although VTS_01_0.IFO and VTS_01_1.VOB are accepted elsewhere in
    // these tests: a familiar extension alone does not make a file BurnDeck's own. In the first
    // case the message names the folder 2025, not a file inside it.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // relative path, content ("/" a folder)
        std::string foreign;
    } cases[] = {
        {"photos and a folder of them",
         {{"cat.jpg", "meow"}, {"2025/dog.jpg", "woof"}, {"2025/sub/bird.jpg", "tweet"}},
         "2025"},
        {"a file of its own beside the DVD files",
         {{"VIDEO_TS/VIDEO_TS.IFO", "ifo"}, {"VIDEO_TS/notes.txt", "mine"}},
         "VIDEO_TS/notes.txt"},
        {"a folder in VIDEO_TS", {{"VIDEO_TS/VTS_01_1.VOB", "vob"}, {"VIDEO_TS/extra/a", "a"}}, "VIDEO_TS/extra"},
        {"a name no DVD uses", {{"VIDEO_TS/VTS_01_1.IFO", "x"}}, "VIDEO_TS/VTS_01_1.IFO"},
        {"a hidden file", {{"VIDEO_TS/VIDEO_TS.IFO", "ifo"}, {".directory", "[Desktop Entry]"}}, ".directory"},
        {"a staging folder with a photo in it",
         {{".burndeck-new-Ab12Cd/VIDEO_TS/VTS_01_1.VOB", "v"}, {".burndeck-new-Ab12Cd/photo.jpg", "p"}},
         ".burndeck-new-Ab12Cd/photo.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(project_);
        for (const auto& [path, content] : c.files)
            WriteFile(project_ + "/" + path, content);
        const auto before = Tree(project_);
        // The fixture's count goes on from case to case, so it is compared with its value before
        // the run and not with 0.
        const int repairRuns = fakes_.Runs("fake_repair");

        Result r = Run({"create", title_});

        const std::string message =
            "DECK: " + project_ + " holds " + c.foreign + ", which BurnDeck did not make: nothing is erased !";
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.out, message)) << r.out;
        EXPECT_TRUE(Contains(r.err, "burndeck-cli: " + message)) << r.err;
        EXPECT_TRUE(Contains(r.err, "create: 0% Failed.")) << r.err;
        // No repair tool was started, so the refusal comes before the work on the first title and
        // not after it.
        EXPECT_EQ(fakes_.Runs("fake_repair"), repairRuns);
        EXPECT_EQ(Tree(project_), before);
    }
    // A link in place of a DVD file is not followed, not removed and refuses the creation.
    std::filesystem::remove_all(project_);
    // The target lies outside the project folder. Both the link and the file behind it are
    // checked, since removing the one and writing through the other are separate ways to do harm.
    WriteFile(scratch_ / "precious.vob", "precious");
    ASSERT_TRUE(MakeLink(project_ + "/VIDEO_TS/VTS_01_1.VOB", scratch_ / "precious.vob"));
    Result r = Run({"create", title_});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.out, "holds VIDEO_TS/VTS_01_1.VOB, which BurnDeck did not make")) << r.out;
    EXPECT_TRUE(PathExists(project_ + "/VIDEO_TS/VTS_01_1.VOB"));
    EXPECT_EQ(ReadFile(scratch_ / "precious.vob"), "precious");
}

TEST_F(CliProject, AFolderOfBurnDecksOwnFilesIsRebuilt)
{
    MakeOldStructure();
    // One title makes one title set, so the new structure has no file to overwrite this one. It
    // disappears only if the old files are really removed.
    WriteFile(project_ + "/VIDEO_TS/VTS_02_1.VOB", "a title set the new disc does not have");
    // A log in the project folder is accepted as BurnDeck's own, and the final tree shows that it
    // survives the rebuild unchanged.
    WriteFile(project_ + "/BURNDECK.LOG", " 8.00.00  a log kept here once\n");
    Result r = Run({"create", title_});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The authoring tool wrote into a hidden folder inside the project folder, which is gone now.
    const std::vector<std::string> author = fakes_.Args("fake_author", 1);
    // Asserted before author[2] is read: with fewer arguments the index would run past the end.
    ASSERT_GE(author.size(), 3u);
    EXPECT_EQ(author[2].rfind(project_ + "/.burndeck-new-", 0), 0u) << author[2];
    EXPECT_TRUE(Named(project_, ".burndeck-new-").empty());
    EXPECT_TRUE(Contains(r.out, "DECK: DVD folder ready: " + project_ + "\n")) << r.out;
    // The whole tree is compared, so an old title set, an old AUDIO_TS or a staging folder left
    // behind would each fail the test.
    EXPECT_EQ(Tree(project_),
              (std::map<std::string, std::string>{{"BURNDECK.LOG", " 8.00.00  a log kept here once\n"},
                                                  {"VIDEO_TS", "<dir>"},
                                                  {"VIDEO_TS/VIDEO_TS.BUP", "ifo"},
                                                  {"VIDEO_TS/VIDEO_TS.IFO", "ifo"}}));
}

TEST_F(CliProject, AMountPointInTheProjectFolderRefusesTheCreation)
{
    // VIDEO_TS holds a file system of its own, with DVD file names in it.
    MakeDirs(project_ + "/VIDEO_TS");
    // The mount is visible only inside the namespace and ends with it, so the shell copies the
    // file out before it exits: three levels up from MyDvd/VIDEO_TS is the scratch folder. The
    // run's status is kept in s because cat would replace it.
    const std::vector<std::string> wrapper = InTmpfs(project_ + "/VIDEO_TS", "1m",
                                                     "printf ifo > \"$w/VIDEO_TS.IFO\"; \"$@\"; s=$?; "
                                                     "cat \"$w/VIDEO_TS.IFO\" > \"$w/../../../mounted.txt\"; exit $s;");
    if (wrapper.empty())
        GTEST_SKIP() << "no private mount namespace here";
    Result r = Run({"create", title_}, wrapper);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // The names inside the mounted folder are proper DVD names, so the refusal must come from the
    // mount point itself; the message names VIDEO_TS and no file in it.
    EXPECT_TRUE(Contains(r.out, "DECK: " + project_ + " holds VIDEO_TS, which BurnDeck did not make")) << r.out;
    EXPECT_EQ(ReadFile(scratch_ / "mounted.txt"), "ifo") << "the mounted file system was changed";
    EXPECT_EQ(fakes_.Runs("fake_repair"), 0);
}

TEST_F(CliProject, AFailedOrAbortedCreationLeavesTheOldStructureAsItWas)
{
    // Two titles are created, so the second repair run belongs to the second title set. The
    // authoring tool runs once per title set and a third time for the table of contents, hence the
    // 3.
    struct Case {
        const char* what;
        int run;  // of the tool below, 0 for every run
        const char* tool;
        std::string script;
        bool abort;  // SIGTERM once the second title set has begun
        int status;
        std::string logged;
    } cases[] = {
        {"the second title set fails", 2, "fake_repair", "err VOBMEND: cannot read !\\n\nexit 3\n", false, 1,
         "DECK: fake_repair failed with exit code 3 !"},
        {"the table of contents fails", 3, "fake_author", "err ERR: cannot write\\n\nexit 1\n", false, 1,
         "DECK: fake_author failed with exit code 1 !"},
        {"the table of contents writes nothing", 3, "fake_author", "bare-exit 0\n", false, 1,
         "DECK: The authoring tool wrote no VIDEO_TS/VIDEO_TS.IFO: the file structure is not complete !"},
        {"the run is aborted", 2, "fake_repair", "err VOBMEND: second title set\\n\nhang\n", true, 130,
         "DECK: Aborted by the user !"},
    };
    for (const Case& c : cases) {
        for (bool old : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (old ? ", over an old structure" : ", in an empty folder"));
            // Fresh records for each round start the run numbers at 1 again; otherwise run 2 or 3
            // of a script would belong to an earlier round.
            TempDir records("cli-project-run");
            FakeTools fakes(records.Path());
            fakes.Script("fake_repair", "err VOBMEND: working\\n\n");
            fakes.Script("fake_author", "drain-stdin\n");
            // Set after the scripts for every run, it replaces only the one numbered run, so the
            // title set before it still succeeds.
            fakes.Script(c.tool, c.script, c.run);
            std::filesystem::remove_all(project_);
            MakeDirs(project_);
            if (old)
                MakeOldStructure();
            const auto before = Tree(project_);

            Program cli(Command({"create", title_, title_}), out_, err_);
            if (c.abort) {
                // Waiting for the second title set's line makes sure that the first one is already
                // done when the signal arrives, so there is something to clean up.
                ASSERT_TRUE(cli.OutputHas("VOBMEND: second title set")) << ReadFile(out_);
                kill(cli.Pid(), SIGTERM);
            }
            EXPECT_EQ(cli.Wait(), c.status) << ReadFile(err_);
            EXPECT_TRUE(Contains(ReadFile(out_), c.logged)) << ReadFile(out_);
            EXPECT_EQ(Tree(project_), before);  // byte for byte, and no staging folder left
        }
    }
}

TEST_F(CliProject, AStagingFolderLeftByAKilledRunIsRemovedAndNeverGoesIntoTheImage)
{
    for (const char* tool : {"ffmpeg", "dvdauthor", "mkisofs", "isoinfo"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    // dvdauthor takes its default video format from this variable, so a value in the user's
    // environment could change the result.
    unsetenv("VIDEO_FORMAT");
    const std::string clip = scratch_ / "in/clip.mpg";
    ASSERT_TRUE(Shell("ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                      "sine=frequency=440:sample_rate=48000 -t 1 -target pal-dvd -y '" +
                      clip + "'"));
    // These options come behind the fixture's settings file and put the real tools in place of the
    // fakes it names.
    const std::vector<std::string> real = {
        "--set", "Prepare=" + VobmendPath(), "--set", "Author=dvdauthor", "--set", "Image=mkisofs"};
    std::vector<std::string> args = real;
    args.insert(args.end(), {"create", clip});
    Result r = Run(args);
    // An assertion, because the image made below needs a complete structure from this run.
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // What a run killed in the middle of its second title set leaves behind.
    const std::string stale = project_ + "/.burndeck-new-Xy34Zw";
    // Only DVD names go into the leftover. A foreign file there, such as the photo in the first
    // test, would make the program refuse instead of removing it.
    WriteFile(stale + "/VIDEO_TS/VTS_01_1.VOB", std::string(4096, 's'));
    WriteFile(stale + "/VIDEO_TS/VTS_02_1.VOB", std::string(4096, 's'));
    MakeDirs(stale + "/AUDIO_TS");
    args = real;
    // This action authors nothing, so it shows that the leftover is also removed when only an
    // image of the existing structure is made.
    args.push_back("iso");
    r = Run(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "DECK: Removed " + stale + ", left by a run that was stopped")) << r.out;
    EXPECT_FALSE(PathExists(stale));
    const std::string listing = scratch_ / "listing.txt";
    ASSERT_TRUE(Shell("isoinfo -f -i '" + project_ + ".iso' > '" + listing + "'"));
    EXPECT_TRUE(Contains(ReadFile(listing), "/VIDEO_TS/VIDEO_TS.IFO")) << ReadFile(listing);
    // Plain ISO 9660 names are upper case and cut short, and the leading dot is replaced, so the
    // staging folder would be listed as something like _BURNDEC. The seven letters match that
    // form.
    EXPECT_FALSE(Contains(ReadFile(listing), "BURNDEC")) << ReadFile(listing);
}

TEST_F(CliProject, WithRoomForOneStructureOnlyTheOldOneIsErasedFirstAndTheLogSaysSo)
{
    for (const char* tool : {"ffmpeg", "dvdauthor"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    unsetenv("VIDEO_FORMAT");
    // A noisy picture keeps the stream near its bitrate: about 3.2 MiB.
    const std::string clip = scratch_ / "in/clip.mpg";
    ASSERT_TRUE(Shell("ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                      "sine=frequency=440:sample_rate=48000 -t 4 -vf noise=alls=80:allf=t+u -target pal-dvd -y '" +
                      clip + "'"));
    // 8 MiB of which the old structure takes 6.
    const std::vector<std::string> wrapper =
        InTmpfs(work_, "8m",
                "mkdir -p \"$w/MyDvd/VIDEO_TS\"; head -c 6291456 /dev/zero > \"$w/MyDvd/VIDEO_TS/VTS_01_1.VOB\"; "
                "printf old > \"$w/MyDvd/VIDEO_TS/VIDEO_TS.IFO\"; \"$@\"; s=$?; "
                "(cd \"$w/MyDvd\" && find . | LC_ALL=C sort) > \"$w/../listing.txt\"; "
                "wc -c < \"$w/MyDvd/VIDEO_TS/VIDEO_TS.IFO\" > \"$w/../ifo-size.txt\"; exit $s;");
    if (wrapper.empty())
        GTEST_SKIP() << "no private mount namespace here";
    Result r = Run({"--set", "Prepare=" + VobmendPath(), "--set", "Author=dvdauthor", "create", clip}, wrapper);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "the new file structure needs 5 MiB beside the old one: the old one is erased first"))
        << r.out;
    EXPECT_EQ(ReadFile(scratch_ / "listing.txt"),
              ".\n./AUDIO_TS\n./VIDEO_TS\n./VIDEO_TS/VIDEO_TS.BUP\n"
              "./VIDEO_TS/VIDEO_TS.IFO\n./VIDEO_TS/VTS_01_0.BUP\n"
              "./VIDEO_TS/VTS_01_0.IFO\n./VIDEO_TS/VTS_01_1.VOB\n");
    // The old file holds "old", so wc prints 3 for it; the listing alone would not show whether it
    // was replaced.
    EXPECT_NE(ReadFile(scratch_ / "ifo-size.txt"), "3\n") << "the old VIDEO_TS.IFO is still there";
}

TEST_F(CliProject, ASecondRunOnTheProjectIsRefusedUntilTheFirstIsKilled)
{
    MakeOldStructure();
    const std::string go = scratch_ / "go";
    // The fake repair tool prints its line and then waits for the file `go`, which holds the first
    // run in the middle of its work for as long as the test needs.
    fakes_.Script("fake_repair", "err VOBMEND: working\\n\nwait-file " + go + "\n");
    fakes_.Script("fake_author", "drain-stdin\n");
    // Has output files of its own, because the Run() calls below truncate the fixture's while this
    // program is still writing.
    Program first(Command({"create", title_}), scratch_ / "first.out", scratch_ / "first.err");
    ASSERT_TRUE(first.OutputHas("VOBMEND: working")) << ReadFile(scratch_ / "first.out");
    const auto during = Tree(project_);  // the old structure and the first run's staging folder

    for (const char* action : {"create", "iso", "burn", "create-iso", "create-burn"}) {
        SCOPED_TRACE(action);
        std::vector<std::string> args = {action};
        // Only the actions that author take a title; iso and burn work on the structure that is
        // already there.
        if (std::string(action).rfind("create", 0) == 0)
            args.push_back(title_);
        Result r = Run(args);
        const std::string message = "DECK: " + project_ + " is in use by another run !";
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.out, message)) << r.out;
        EXPECT_TRUE(Contains(r.err, "% Failed.")) << r.err;
        // The first run's staging folder looks just like one left by a killed run. The refused
        // runs must leave it alone, so the check for a running owner has to come before any
        // removal.
        EXPECT_EQ(Tree(project_), during);
    }
    // The counts still stand at the first run's single start of each tool, so the five refused
    // runs started none.
    EXPECT_EQ(fakes_.Runs("fake_repair"), 1);
    EXPECT_EQ(fakes_.Runs("fake_author"), 1);
    EXPECT_EQ(fakes_.Runs("fake_image"), 0);
    EXPECT_EQ(fakes_.Runs("fake_dvddao"), 0);

    // Killed, the first run holds nothing: the next one removes what it left and runs.
    ProcessWatch repair(fakes_.Pid("fake_repair", 1));
    ProcessWatch author(fakes_.Pid("fake_author", 1));
    // SIGKILL leaves the program no chance to clean up, so its staging folder stays behind for the
    // next run to find.
    ASSERT_EQ(kill(first.Pid(), SIGKILL), 0);
    EXPECT_EQ(first.Wait(), 128 + SIGKILL);
    // The tools can outlive the killed program. Creating the file lets the repair tool finish, and
    // waiting for both ends makes sure that nothing still writes into the staging folder when the
    // next run removes it.
    WriteFile(go, "");
    ASSERT_TRUE(repair.Ended());
    ASSERT_TRUE(author.Ended());
    const std::vector<std::string> left = Named(project_, ".burndeck-new-");
    ASSERT_EQ(left.size(), 1u);
    // `go` exists by now, so the script that held the first run lets this one pass at once.
    Result r = Run({"create", title_});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "DECK: Removed " + project_ + "/" + left[0] + ", left by a run that was stopped"))
        << r.out;
    EXPECT_TRUE(Named(project_, ".burndeck-new-").empty());
    EXPECT_EQ(ReadFile(project_ + "/VIDEO_TS/VIDEO_TS.IFO"), "ifo");
}

TEST_F(CliProject, AProjectFileGivesTheTitleSetsTheNameAndTheProjectsSettings)
{
    const std::string second = scratch_ / "elsewhere/second.mpg";
    WriteFile(second, std::string(1 << 20, 'w'));
    const std::string file = scratch_ / "Trip.burndeck";
    // One title is given relative to the project file's folder, the other as a full path, so both
    // ways of finding a title are covered.
    WriteFile(file,
              "BurnDeck project 1\nName=Trip\nAction=create-iso\nDiscSize=1000\nTitle=in/title.mpg\n"
              "Label=Start\nTitle=" +
                  second + "\nLabel=End\n");
    Result r = Run({"create", file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "DECK: DVD folder ready: " + work_ + "/Trip\n")) << r.out;
    // The title files in the file's order, the first found relative to the project file.
    for (int run = 1; run <= 2; ++run) {
        // The repair tool gets the title as its last argument, and the number of its run gives the
        // position of the title on the disc.
        const std::vector<std::string> args = fakes_.Args("fake_repair", run);
        ASSERT_FALSE(args.empty()) << run;
        EXPECT_EQ(args.back(), run == 1 ? title_ : second) << run;
    }
    // The command line still wins over the file.
    r = Run({"-n", "Other", "create", file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "DECK: DVD folder ready: " + work_ + "/Other\n")) << r.out;

    // A damaged file is named with its line, and nothing is made.
    WriteFile(file, "BurnDeck project 1\nName=Trip\nTitle\n");
    r = Run({"create", file});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "burndeck-cli: " + file + ": line 3: \"Title\" is not a KEY=VALUE line\n");
    // This project file is never written. The message is about the missing file and not about
    // label 2, so a file that cannot be read is reported ahead of a label without a title.
    r = Run({"--label", "2=x", "create", scratch_ / "One.burndeck"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "burndeck-cli: " + scratch_ / "One.burndeck" + ": No such file or directory\n");
}
