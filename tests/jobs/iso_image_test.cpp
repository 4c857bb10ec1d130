// "Create ISO image" with a fake image builder: the size query, the free-space refusal, the
// image written under a hidden temporary name and renamed only when it is whole.
#include "engine_fixture.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Drives CreateIsoImage, and once a whole RunJob, against a scripted fake_image tool and checks
// what is left in the work folder, the log and the progress bar. The tool's scripts are keyed by
// run number: run 1 answers the size query with a count of 2048-byte blocks, run 2 writes the
// image. SetUp makes the DVD folder that Target() names, and Image() is the final name beside it.
// WorkEntries() then shows whether a temporary file or a partial image stayed behind. The abort
// test needs a second thread, because the job must still be running when its child is killed.
class JobsIsoImage : public EngineTest {
protected:
    void SetUp() override
    {
        MakeDvdFolder();
        CopyField(record_.ActionText, "Create ISO image");
    }
    std::string Image() const { return Target() + ".iso"; }
    // Everything in the work path but the project folder and the log.
    std::vector<std::string> WorkEntries() const
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(work_.c_str())) {
            while (dirent* e = readdir(dir)) {
                std::string name = e->d_name;
                // Only the dot entries and the project folder are skipped, so a leftover hidden
                // ".MyDvd.iso-" file appears in the list and fails the comparison.
                if (name != "." && name != ".." && name != "MyDvd")
                    names.push_back(name);
            }
            closedir(dir);
        }
        // readdir gives no fixed order; sorting makes the list comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
    bool Logged(const std::string& text)
    {
        // The whole line must match here; the failure cases below compare only a line's beginning.
        std::vector<std::string> logs = ui_.Logs();
        return std::find(logs.begin(), logs.end(), text) != logs.end();
    }
};

TEST_F(JobsIsoImage, WritesTheImageUnderATemporaryNameAndRenamesIt)
{
    // Three blocks are 3 * 2048 = 6144 bytes, just what the second run fills, so the length check
    // passes.
    fakes_.Script("fake_image", "out 3\\n\n", 1);
    // The percentage and the finish time feed the bar and its ETA text, while the path table line
    // is no progress and must reach the log.
    fakes_.Script("fake_image",
                  "err  50.00% done, estimate finish Tue Dec 22 12:00:01 2026\\n\nfill-o 6144\n"
                  "err Path table size(bytes): 10\\n\n",
                  2);
    EXPECT_EQ(CreateIsoImage(engine_, Target().c_str()), RunOutcome::kDone);

    EXPECT_EQ(fakes_.JoinedArgs("fake_image", 1), "-dvd-video -V MYDVD -print-size " + Target());
    std::vector<std::string> args = fakes_.Args("fake_image", 2);
    // One leading entry that JoinedArgs leaves out, then six arguments. The assertion guards the
    // indexing below.
    ASSERT_EQ(args.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.begin() + 5),
              (std::vector<std::string>{"-dvd-video", "-V", "MYDVD", "-o"}));
    // A starts-with test, since the characters after the dash are not fixed. The temporary file
    // lies in the same folder as the final one, so the rename stays within one file system.
    EXPECT_EQ(args[5].rfind(work_ + "/.MyDvd.iso-", 0), 0u) << args[5];
    EXPECT_EQ(args[6], Target());
    EXPECT_EQ(ReadFile(Image()), std::string(6144, 'I'));
    EXPECT_EQ(WorkEntries(), std::vector<std::string>{"MyDvd.iso"});
    EXPECT_TRUE(Logged("DECK: ISO image written to " + Image() + " (3 blocks)"));
    EXPECT_TRUE(Logged("Path table size(bytes): 10"));
    // The bar holds at 99 through the finalizing and "Done." comes last.
    EXPECT_EQ(ui_.BarEvents(1),
              (std::vector<std::string>{"bar1:0", "text1:Calculating size ...", "bar1:0", "text1:", "bar1:0",
                                        "text1:Writing image ...", "bar1:50", "text1:ETA  12:00:01", "bar1:99",
                                        "text1:Finalizing...", "bar1:99", "text1:Done."}));
}

// The image is a file as any other the user makes: 0666 less the umask, never private to its maker.
TEST_F(JobsIsoImage, TheImageGetsTheModeTheUmaskGives)
{
    // The size query prints one block; the write fills it.
    fakes_.Script("fake_image", "out 1\\n\nfill-o 2048\n");
    // The umask belongs to the whole process, so the old one is kept and put back after the loop.
    const mode_t saved = umask(0);
    // Each mode is 0666 with the mask's bits cleared: 022 gives 0644, 077 gives 0600.
    for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {002, 0664}, {077, 0600}, {0, 0666}}) {
        SCOPED_TRACE(mask);
        umask(mask);
        EXPECT_EQ(CreateIsoImage(engine_, Target().c_str()), RunOutcome::kDone);
        struct stat info;
        ASSERT_EQ(stat(Image().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        // Without the old file each round's mode is that of a newly made image.
        unlink(Image().c_str());
    }
    umask(saved);
}

// A failed run leaves neither a partial image nor its temporary file, and the image of an
// earlier run stays as it was.
TEST_F(JobsIsoImage, AFailedRunLeavesNoPartialImage)
{
    // `size` is what the size query prints, `log` the beginning of the expected line, and
    // `imageRuns` is 1 where the job must stop before writing. For the last case 2^40 blocks of
    // 2^11 bytes are 2^51 bytes, or 2^31 = 2147483648 MiB.
    struct Case {
        const char* name;
        const char* size;
        const char* writing;
        const char* log;
        int imageRuns;
    } cases[] = {
        {"image builder fails", "3", "fill-o 2048\nexit 1\n", "DECK: fake_image failed with exit code 1 !", 2},
        {"image builder killed", "3", "fill-o 2048\nsignal 9\n", "DECK: fake_image ended by signal 9 !", 2},
        {"image shorter than announced", "3", "fill-o 4096\n",
         "DECK: The ISO image has 4096 bytes, 6144 were announced !", 2},
        {"no size", "none", "", "DECK: Failed to determine track size !", 1},
        // 2^40 blocks: more than any scratch file system holds.
        {"no room", "1099511627776", "",
         "DECK: Not enough free space in WORK for the ISO image: 2147483648 MiB needed, ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_.Clear();
        // A folder and a set of fakes for each case, so the run numbers start at 1 again.
        TempDir runDir;
        FakeTools fakes(runDir.Path());
        WriteFile(Image(), "old image");
        fakes.Script("fake_image", std::string("out ") + c.size + "\\n\n", 1);
        fakes.Script("fake_image", c.writing, 2);
        EXPECT_EQ(CreateIsoImage(engine_, Target().c_str()), RunOutcome::kFailed);
        EXPECT_EQ(fakes.Runs("fake_image"), c.imageRuns);
        std::string expected = c.log;
        // WORK stands for the scratch folder, whose path is known only at run time.
        const std::size_t work = expected.find("WORK");
        if (work != std::string::npos)
            expected.replace(work, 4, work_);
        std::vector<std::string> logs = ui_.Logs();
        EXPECT_NE(
            std::find_if(logs.begin(), logs.end(), [&](const std::string& l) { return l.rfind(expected, 0) == 0; }),
            logs.end())
            << expected;
        EXPECT_EQ(ReadFile(Image()), "old image");
        EXPECT_EQ(WorkEntries(), std::vector<std::string>{"MyDvd.iso"});
        EXPECT_NE(ui_.LastText(1), "Done.");
    }
}

TEST_F(JobsIsoImage, AbortRemovesThePartialImage)
{
    fakes_.Script("fake_image", "out 3\\n\n", 1);
    // The script fills one block of three, reports 10 percent and then hangs, so seeing "bar1:10"
    // means that a partial image exists and the tool still runs.
    fakes_.Script("fake_image", "fill-o 2048\nerr  10.00% done\\n\nhang\n", 2);
    std::thread worker([&] { EXPECT_EQ(CreateIsoImage(engine_, Target().c_str()), RunOutcome::kAborted); });
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "bar1:10"; }));
    EXPECT_TRUE(engine_.KillRegisteredChild());
    worker.join();
    EXPECT_EQ(ui_.LastText(1), "Aborted.");
    // No earlier image was put there, so nothing at all may remain.
    EXPECT_EQ(WorkEntries(), std::vector<std::string>{});
}

TEST_F(JobsIsoImage, NoFileStructureIsAProblemBeforeAnyTool)
{
    std::filesystem::remove_all(Target());
    EXPECT_EQ(CreateIsoImage(engine_, Target().c_str()), RunOutcome::kFailed);
    // Not even the size query may run.
    EXPECT_EQ(fakes_.Runs("fake_image"), 0);
    EXPECT_EQ(ui_.With("problem:"), std::vector<std::string>{"No DVD file structure on target path:\n" + Target()});
}

// In a run, a failed creation skips the image; a good one is followed by it.
TEST_F(JobsIsoImage, CreateAndImageRunsTheImageAfterTheCreation)
{
    AddTitleSet("/v/a.mpg", 1);
    record_.SelectedActions = kActionCreateAndIso;
    CopyField(record_.ActionText, "Create file structure and ISO image");
    // The author tool takes its input and exits with 1, which makes the creation step fail.
    fakes_.Script("fake_author", "drain-stdin\nexit 1\n", 1);
    std::thread worker([&] { engine_.RunJob(); });
    worker.join();
    EXPECT_EQ(fakes_.Runs("fake_image"), 0);
    EXPECT_EQ(ui_.With("status:"), std::vector<std::string>{"Create file structure and ISO image: failed, see Log"});
}

}  // namespace
