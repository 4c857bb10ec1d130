// Title sets probed several at a time with the real ffprobe, and probes kept for unchanged
// files: a prober that notes its runs tells how often a file was probed, and its gates decide
// the order in which the probes end.
#include "jobs/title_check.h"
#include "jobs/title_probes.h"
#include "testsupport/temp_dir.h"
#include "testsupport/watched_prober.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

class TitleProbes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!Shell("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null"))
            return;
        clips_ = std::make_unique<testsupport::TempDir>("title-probes");
        clip_ = *clips_ / "clip.mpg";
        if (!Shell("ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine -t 1 "
                   "-target pal-dvd -aspect 4:3 -y '" +
                   clip_ + "'"))
            clip_.clear();
    }
    static void TearDownTestSuite() { clips_.reset(); }

    void SetUp() override
    {
        if (clip_.empty())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed to make and probe a clip";
    }

    // A copy of the clip (a file of its own) at `path`.
    static bool CopyClip(const std::string& path) { return Shell("cp '" + clip_ + "' '" + path + "'"); }

    testsupport::TempDir dir_{"title-probes-case"};
    static std::unique_ptr<testsupport::TempDir> clips_;
    static std::string clip_;
};

std::unique_ptr<testsupport::TempDir> TitleProbes::clips_;
std::string TitleProbes::clip_;

// The file's modification time moved by `nanoseconds`, its seconds kept.
bool Touch(const std::string& path, long nanoseconds)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_nsec = (times[1].tv_nsec + nanoseconds) % 1000000000L;
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Sets the modification time of `path` to that of `from`.
bool SameTime(const std::string& path, const std::string& from)
{
    struct stat info {};
    if (stat(from.c_str(), &info) != 0)
        return false;
    timespec times[2] = {info.st_atim, info.st_mtim};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

TEST_F(TitleProbes, AKeptProbeIsUsedUntilTheFileChanges)
{
    struct Case {
        const char* what;
        // Done to the file between its two probes; returns false when it could not be done.
        std::function<bool(const std::string& file, const std::string& folder)> change;
        bool otherProber;  // the second probe asks another prober
        std::size_t runs;  // of the prober(s) in all
    };
    const Case cases[] = {
        {"the same file unchanged", [](const std::string&, const std::string&) { return true; }, false, 1},
        {"touched: one nanosecond later", [](const std::string& f, const std::string&) { return Touch(f, 1); }, false,
         2},
        {"grown, its time set back",
         [](const std::string& f, const std::string& folder) {
             return Shell("cp -p '" + f + "' '" + folder + "/was' && head -c 2048 /dev/zero >> '" + f + "'") &&
                 SameTime(f, folder + "/was");
         },
         false, 2},
        {"another file of the same size and time renamed over it",
         [](const std::string& f, const std::string& folder) {
             return Shell("cp -p '" + f + "' '" + folder + "/copy' && mv '" + folder + "/copy' '" + f + "'");
         },
         false, 2},
        {"asked of another prober", [](const std::string&, const std::string&) { return true; }, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir_ / c.what;
        testsupport::MakeDirs(folder);
        const std::string file = folder + "/title01.mpg";
        ASSERT_TRUE(CopyClip(file));
        testsupport::WatchedProber first(folder + "/first"), second(folder + "/second");
        ProbeCache cache;
        TitleMedia before{}, after{};
        std::string error;
        ASSERT_TRUE(cache.Probe(first.Path().c_str(), file.c_str(), &before, &error)) << error;
        ASSERT_TRUE(c.change(file, folder));
        ASSERT_TRUE(cache.Probe((c.otherProber ? second : first).Path().c_str(), file.c_str(), &after, &error))
            << error;
        EXPECT_EQ(first.Started().size() + second.Started().size(), c.runs);
        EXPECT_TRUE(before.probed && after.probed);
        EXPECT_EQ(after.durationMs, before.durationMs);
        EXPECT_EQ(after.dvdStandard, TvStandard::kPal);
    }
}

TEST_F(TitleProbes, AFailedProbeIsNotKeptAndAddingTheSameTitleSetAgainProbesOnce)
{
    testsupport::WatchedProber prober(dir_ / "prober");
    const std::string notes = dir_ / "notes.txt";
    ASSERT_TRUE(testsupport::WriteFile(notes, "no video here\n"));
    ProbeCache cache;
    for (int i = 0; i < 2; ++i) {
        TitleMedia media{};
        std::string error;
        EXPECT_FALSE(cache.Probe(prober.Path().c_str(), notes.c_str(), &media, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(media.probed);
    }
    EXPECT_EQ(prober.Started().size(), 2u);
    EXPECT_EQ(cache.Size(), 0u);

    // Add goes through the cache the creation's check uses too: the second Add of the same
    // files runs no prober, and both are stamped alike.
    const std::string file = dir_ / "trip01.mpg";
    ASSERT_TRUE(CopyClip(file));
    TitleMedia first{}, again{};
    std::string error;
    bool probeFailed = true;
    ASSERT_TRUE(ExamineTitleSet(prober.Path().c_str(), file.c_str(), &first, &error, &probeFailed)) << error;
    ASSERT_TRUE(ExamineTitleSet(prober.Path().c_str(), file.c_str(), &again, &error, &probeFailed)) << error;
    EXPECT_EQ(prober.Started().size(), 3u);
    EXPECT_TRUE(again.probed);
    EXPECT_TRUE(again.files.known);
    EXPECT_EQ(again.files.digest, first.files.digest);
}

TEST_F(TitleProbes, ManyTitleSetsAreProbedAtOnceAndTheirResultsKeepTheOrderGiven)
{
    // The probes are let go in the reverse order: the last file's ends first. Each is only let
    // go once it has started, so one probe at a time would wait for a gate that never opens.
    testsupport::WatchedProber prober(dir_ / "prober", false);
    const std::vector<std::string> names = {"a01.mpg", "notes.txt", "b01.mpg", "gone01.mpg", "noise.bin", "c01.mpg"};
    std::vector<std::string> files;
    for (const std::string& name : names)
        files.push_back(dir_ / name);
    ASSERT_TRUE(CopyClip(files[0]) && CopyClip(files[2]) && CopyClip(files[5]));
    ASSERT_TRUE(testsupport::WriteFile(files[1], "shopping list\n"));
    ASSERT_TRUE(Shell("head -c 65536 /dev/urandom > '" + files[4] + "'"));
    const std::vector<std::string> probed = {"c01.mpg", "noise.bin", "b01.mpg", "notes.txt", "a01.mpg"};

    bool gatesTimedOut = false;
    std::thread gatekeeper([&] {
        auto has = [](const std::vector<std::string>& list, const std::string& name) {
            return std::find(list.begin(), list.end(), name) != list.end();
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (const std::string& name : probed) {
            while (!has(prober.Started(), name) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            prober.Open(name);
            while (!has(prober.Ended(), name) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        gatesTimedOut = std::chrono::steady_clock::now() >= deadline;
        prober.Open();
    });
    const std::vector<TitleExam> exams = ExamineTitleSets(prober.Path().c_str(), files, 5);
    gatekeeper.join();
    EXPECT_FALSE(gatesTimedOut) << "the probes did not run at once";
    EXPECT_EQ(prober.Ended(), probed);

    ASSERT_EQ(exams.size(), files.size());
    struct Expected {
        bool ok;
        bool probeFailed;
        const char* errorHas;
    };
    const Expected expected[] = {
        {true, false, ""}, {false, true, ""},
        {true, false, ""}, {false, false, "gone01.mpg: No such file or directory"},
        {false, true, ""}, {true, false, ""},
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(exams[i].ok, expected[i].ok);
        EXPECT_EQ(exams[i].media.probed, expected[i].ok);
        if (expected[i].ok) {
            EXPECT_TRUE(exams[i].media.files.known);
            continue;
        }
        EXPECT_EQ(exams[i].probeFailed, expected[i].probeFailed);
        EXPECT_FALSE(exams[i].error.empty());
        EXPECT_NE(exams[i].error.find(expected[i].errorHas), std::string::npos) << exams[i].error;
    }
}

}  // namespace
