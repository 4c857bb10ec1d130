// A job engine on a scratch folder, with the fake tools in place of the outside programs and
// the recording interface in place of the window.
#pragma once

#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/media_probe.h"
#include "jobs/project_record.h"
#include "jobs/title_check.h"
#include "jobs/title_size.h"
#include "recording_events.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <initializer_list>
#include <string>

class EngineTest : public ::testing::Test {
protected:
    EngineTest()
    {
        ResetProjectRecord(record_);
        CopyField(record_.WorkPath, work_.c_str());
        CopyField(record_.FolderName, "MyDvd");
        CopyField(record_.Prepare, FakeToolPath("fake_repair").c_str());
        CopyField(record_.Author, FakeToolPath("fake_author").c_str());
        CopyField(record_.Image, FakeToolPath("fake_image").c_str());
        CopyField(record_.Record, FakeToolPath("fake_cdrecord").c_str());
        CopyField(record_.Record2, FakeToolPath("fake_dvddao").c_str());
        CopyField(record_.DevAddr, "0,1,0");
        CopyField(record_.ActionText, "Create file structure");
        record_.BufferSize = 16;
        record_.EjectDisc = 1;
        record_.UseDVDDAO = 1;
        MakeDirs(work_);
    }

    std::string Target() const { return work_ + "/MyDvd"; }

    // The real repair tool, dvdauthor, ffmpeg and ffprobe in place of the fakes. False, with the
    // test skipped, when a program of `needed` is not installed.
    bool UseRealTools(std::initializer_list<const char*> needed)
    {
        for (const char* tool : needed) {
            if (!OnPath(tool)) {
                [tool] { GTEST_SKIP() << tool << " is not installed"; }();
                return false;
            }
        }
        unsetenv("VIDEO_FORMAT");
        CopyField(record_.Prepare, VobmendPath().c_str());
        CopyField(record_.Author, "dvdauthor");
        CopyField(record_.Convert, "ffmpeg");
        CopyField(record_.Probe, "ffprobe");
        return true;
    }
    // Adds a title set whose first file is `path`. A creation refuses a title file that is
    // missing, so one that is not there is made, as an empty file, below the scratch folder:
    // "/v/a.mpg" as <scratch>/titles/v/a.mpg (or at its own place when that is below the scratch
    // folder). Returns the path the record holds.
    std::string AddTitleSet(const std::string& path, std::uint32_t sizeMB)
    {
        std::string file = path;
        if (!PathExists(file) && file.rfind(scratch_.Path() + "/", 0) != 0)
            file = scratch_ / "titles" + (path[0] == '/' ? "" : "/") + path;
        if (!PathExists(file))
            WriteFile(file, "");
        CopyField(record_.TitlePath[record_.TitleCount], file.c_str());
        record_.TitleSizeMB[record_.TitleCount] = sizeMB;
        record_.TitleCount += 1;
        return file;
    }
    // Adds `path` as both front ends do: its files stamped, then probed when a prober is set.
    void AddAsTheFrontEndsDo(const std::string& path)
    {
        TitleMedia media;
        std::string error;
        bool probeFailed = false;
        ASSERT_TRUE(ExamineTitleSet(record_.Probe, path.c_str(), &media, &error, &probeFailed)) << error;
        AddTitleSet(path, TitleSetSizeMiB(path.c_str()));
        record_.TitleInfo[record_.TitleCount - 1] = media;
    }
    // Adds `path` as the prober describes it, counted as 1 MiB.
    void AddProbed(const std::string& path)
    {
        TitleMedia media;
        std::string why;
        ASSERT_TRUE(ProbeTitleSet(record_.Probe, path.c_str(), &media, &why)) << why;
        record_.TitleInfo[record_.TitleCount] = media;
        AddTitleSet(path, 1);
    }
    // Adds `clip` (a 1 s PAL DVD-ready clip with AC-3 sound, 4:3) as its probe describes it,
    // so no prober has to run.
    void AddDvdReadyPalSecond(const std::string& clip)
    {
        AddTitleSet(clip, 1);
        TitleMedia& media = record_.TitleInfo[record_.TitleCount - 1];
        media.probed = true;
        media.dvdStandard = TvStandard::kPal;
        media.navigationPacks = true;
        media.hasAudio = true;
        media.audio = AudioKind::kAc3;
        media.audioIsAc3 = true;
        media.width = 720;
        media.height = 576;
        media.rateNum = 25;
        media.rateDen = 1;
        media.darNum = 4;
        media.darDen = 3;
        media.durationMs = 1000;
    }
    // `name` in the scratch folder, made by ffmpeg from `ffmpegArgs` (its inputs and options).
    std::string MakeClip(const std::string& name, const std::string& ffmpegArgs)
    {
        const std::string path = scratch_ / name;
        EXPECT_TRUE(Shell("ffmpeg -loglevel error -y " + ffmpegArgs + " '" + path + "'")) << name;
        return path;
    }
    // A target folder with VIDEO_TS/VIDEO_TS.IFO, as the burn step wants it.
    void MakeDvdFolder()
    {
        MakeDirs(Target() + "/VIDEO_TS");
        WriteFile(Target() + "/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    }

    TempDir scratch_;
    FakeTools fakes_{scratch_.Path()};
    std::string work_ = scratch_ / "work";
    RecordingEvents ui_;
    JobEngine engine_{ui_, scratch_.Path().c_str()};
    // The run's own record: the tests put the settings and the project there, as StartRun copies
    // them, and run the worker's body or a job on it.
    ProjectRecord& record_ = engine_.Record();
};
