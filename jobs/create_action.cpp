// "Create file structure": the project folder made and checked, then every title set through
// the repair tool (or, when it is not DVD-ready, converted by ffmpeg) into the authoring tool,
// then the table of contents, all into a staging folder that then takes the old VIDEO_TS's place.
#include "jobs/action.h"
#include "jobs/error_text.h"
#include "jobs/author_log.h"
#include "jobs/convert_step.h"
#include "jobs/disc_fit.h"
#include "jobs/disc_plan.h"
#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/layer_break.h"
#include "jobs/menu_language.h"
#include "jobs/menu_streams.h"
#include "jobs/parallel_jobs.h"
#include "jobs/progress_board.h"
#include "jobs/project_folder.h"
#include "jobs/scratch_folder.h"
#include "jobs/step_runner.h"
#include "jobs/subtitle_step.h"
#include "jobs/title_cells.h"
#include "jobs/title_check.h"
#include "jobs/title_menu.h"
#include "jobs/title_streams.h"
#include "jobs/trace.h"
#include "platform/i18n/i18n.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

// The authoring tool names the TV standard of what it read; the table-of-contents run needs
// it again, as VIDEO_FORMAT, unless the user's environment sets it.
void NoteVideoFormat(const char* line, char* videoFormat, std::size_t size)
{
    char standard[16];
    if (std::sscanf(line, "INFO: TV standard: %15s", standard) != 1)
        return;
    if (std::strcmp(standard, "pal") == 0)
        std::snprintf(videoFormat, size, "VIDEO_FORMAT=PAL");
    else if (std::strcmp(standard, "ntsc") == 0)
        std::snprintf(videoFormat, size, "VIDEO_FORMAT=NTSC");
}

// What the title sets' steps hand on: the TV standard the authoring tool named and the number
// of the title set it picked last.
struct AuthorState {
    char videoFormat[32] = "";
    unsigned vts = 0;
};

// A title set's message lines: ffmpeg's progress when it feeds the authoring tool, the
// authoring tool's "STAT:" lines moving the row (unless ffmpeg's progress does), its TV
// standard and picture length noted, and the other lines logged as the filter admits them.
class TitleSetLines : public StepSink {
public:
    // The row's texts name the title set by its file, `path`, and its place, `index` (from 0) of `count`.
    TitleSetLines(JobEngine& engine, AuthorLogFilter& filter, AuthorState& state, ConversionProgress& progress,
                  bool viaFfmpeg, std::uint32_t sizeMB, const char* path, unsigned index, unsigned count)
        : engine_(engine), filter_(filter), state_(state), progress_(progress), viaFfmpeg_(viaFfmpeg), sizeMB_(sizeMB),
          path_(path), index_(index), count_(count)
    {}
    // A title set authored on its own as the disc's title set `vts`, its row shown on `board`.
    void AuthorAlone(unsigned vts, ProgressBoard* board)
    {
        vts_ = vts;
        board_ = board;
    }
    void Line(const char* line) override
    {
        if (line[0] == '\0' || (viaFfmpeg_ && progress_.Line(line)))
            return;
        if (std::strncmp(line, "STAT:", 5) == 0) {
            TracePrintf("%s\n", line);
            StatusLine(line);
            return;
        }
        NoteVideoFormat(line, state_.videoFormat, sizeof state_.videoFormat);
        authored.Line(line);
        if (std::strstr(line, "VOBMEND ") == nullptr && filter_.Admit(line))
            engine_.LogTool(line);
    }
    void Ended() override { filter_.EndTitleSet(engine_); }

    AuthoredLength authored;

private:
    void StatusLine(const char* line)
    {
        unsigned value = 0;
        char text[kRowTextSize];
        if (std::sscanf(line, "STAT: fixing VOBU at %*uMB (%*u/%*u, %u", &value) == 1) {
            TitleSetRowText(text, sizeof text, _("Fixing %s (%u of %u)"), path_, index_, count_);
            Show(value, text);
        } else if (std::sscanf(line, "STAT: VOBU %*u at %u", &value) == 1) {
            if (!viaFfmpeg_)
                Show(sizeMB_ != 0 ? value * 100u / sizeMB_ : 0, nullptr);
        } else if (std::sscanf(line, "STAT: Picking VTS %u", &value) == 1) {
            if (vts_ != 0)
                value = vts_;  // its own folder's first, which becomes this one on the disc
            state_.vts = value;
            TitleSetRowText(text, sizeof text, _("Scanning %s (%u of %u)"), path_, index_, count_);
            if (!viaFfmpeg_)
                Show(0, text);
        }
    }
    void Show(unsigned percent, const char* text)
    {
        if (board_ != nullptr)
            board_->Show(vts_, percent, text);
        else
            engine_.SetCreateProgress(percent, text);
    }

    JobEngine& engine_;
    AuthorLogFilter& filter_;
    AuthorState& state_;
    ConversionProgress& progress_;
    bool viaFfmpeg_;
    std::uint32_t sizeMB_;
    const char* path_;
    unsigned index_, count_;
    unsigned vts_ = 0;
    ProgressBoard* board_ = nullptr;
};

// The create job's steps and what they share: every title set through vobmend or ffmpeg into
// the authoring tool, then the menu or the table of contents, then the finish.
class CreateSteps {
public:
    CreateSteps(JobEngine& engine, const char* target)
        : engine_(engine), record_(engine.Record()), target_(target), plan_(PlanDisc(record_)),
          quality_(SettingEncodeQuality(record_.EncodeQuality)), menu_(WantsTitleMenu(record_)),
          menuFolder_(menu_ || PlansDoubleLayer(record_) || AnyTitleSetNeedsXml(record_) ? "burndeck-author" : nullptr)
    {}

    bool Aborted() const { return aborted_; }
    // The title sets the disc gets.
    unsigned TitleSets() const { return record_.TitleCount < kMaxTitleSets ? record_.TitleCount : kMaxTitleSets; }
    // Authors title set `i`; false when the job cannot go on with the next.
    bool TitleSet(std::uint32_t i);
    // Authors the first `count` title sets, `lanes` at a time, each into a folder of its own in
    // the target, then moves them into place in order as the sequence of title sets one run
    // after another would have made (the first a folder's VTS_01, the Nth the disc's VTS_N).
    // A failure ends the others.
    void TitleSetsAtOnce(std::uint32_t count, unsigned lanes);
    // The title menu, whose authoring writes the table of contents too, or that table alone.
    void IndexDisc();
    // `finish` once every step went well; the row's end, the trace.
    RunOutcome Finish(const char* folder, const std::function<bool()>& finish);

private:
    void Note(const StepOutcome& step)
    {
        ran_ = ran_ || step.ran;
        aborted_ = aborted_ || step.Aborted();
        failed_ = failed_ || step.Failed();
    }
    // The tool that feeds the authoring tool: vobmend with the title file, or ffmpeg remuxing
    // or converting it (after the analysing pass when two passes are planned). None when the
    // analysing pass did not go well.
    std::optional<ArgVector> Source(std::uint32_t i, TitleUse use, ConversionProgress& progress,
                                    ScratchFolder& passFolder, const SubpictureMux& subpictures);
    // The title set's project, for a title menu, with cells for a layer break, audio streams to
    // describe or subpicture streams, written as `name` into `folder`; false, logged, when it
    // cannot be written.
    bool WriteTitleSetProject(std::uint32_t i, const std::vector<std::uint64_t>& breakCells,
                              const std::string& chapters, const SubpictureMux& subpictures,
                              const ScratchFolder& folder, const char* name = "titleset.xml");
    // Whether a title set has audio streams only its project can describe.
    static bool AnyTitleSetNeedsXml(const ProjectRecord& record)
    {
        for (std::uint32_t i = 0; i < record.TitleCount && i < kMaxTitleSets; ++i)
            if (TitleSetNeedsXml(record.TitleInfo[i]))
                return true;
        return false;
    }
    // Into `target` at `chapters`, from the project `name` in `folder` when `fromProject`.
    ArgVector AuthorArguments(const char* target, bool fromProject, const std::string& chapters,
                              const ScratchFolder& folder, const char* name = "titleset.xml") const;
    // Logs what becomes of title set `i`: its conversion's rate, or the remux.
    VideoRate Announce(std::uint32_t i, TitleUse use);
    ArgVector SourceArguments(std::uint32_t i, TitleUse use, const VideoRate& rate, int pass,
                              const std::string& passLog, const SubpictureMux& subpictures) const;
    ArgVector AnalysingArguments(std::uint32_t i, const VideoRate& rate, const std::string& passLog,
                                 const SubpictureMux& subpictures) const;
    // Draws title set `i`'s subtitles when it is converted (says so when it is not); false when
    // drawing failed.
    bool DrawSubtitles(std::uint32_t i, TitleUse use, const ScratchFolder& folder, SubpictureMux* subpictures);

    struct Alone;
    void StartAlone(StepGroup& group, Alone& alone);
    void AuthorAlone(StepGroup& group, Alone& alone, int pass);
    void AloneEnded(Alone& alone, StepOutcome outcome);
    // Moves title set `i`'s files from its own folder into the target's VIDEO_TS; false, logged,
    // when one cannot be moved.
    bool PutInPlace(std::uint32_t i);

    JobEngine& engine_;
    ProjectRecord& record_;
    const char* target_;
    const DiscPlan plan_;
    const EncodeQuality quality_;
    const bool menu_;
    ScratchFolder menuFolder_;
    bool project_ = false;  // the title set at hand is authored from its project
    std::string chapters_;  // the title set at hand's chapter points
    AuthorLogFilter authorLog_;
    AuthorState state_;
    bool ran_ = false;
    bool aborted_ = false;
    bool failed_ = false;
    std::unique_ptr<StepGroup> group_;
    std::unique_ptr<ProgressBoard> board_;
    bool endedOthers_ = false;    // after a failure, the other running title sets were ended
    unsigned finishedAlone_ = 0;  // title sets authored on their own that have ended, well or not
};

VideoRate CreateSteps::Announce(std::uint32_t i, TitleUse use)
{
    const TitleMedia& media = record_.TitleInfo[i];
    if (use == TitleUse::kAsIs)
        return {};
    if (use != TitleUse::kConverted) {
        const bool audio = use == TitleUse::kAudioConverted;
        engine_.LogLine(audio ? "DECK: Converting the audio of %s to AC-3" : "DECK: Remuxing %s into a DVD stream",
                        record_.TitlePath[i]);
        return {};
    }
    if (media.dvdStandard == plan_.standard)
        engine_.LogLine("DECK: %s: its video (up to %u kb/s) and audio take %u kb/s, more than the %u kb/s of a "
                        "DVD's multiplex: the video is converted",
                        record_.TitlePath[i], media.videoPeakKbps, KeptStreamsKbps(media, plan_.standard), kMaxMuxKbps);
    const VideoRate rate = TitleVideoRate(record_, i, plan_);
    const PictureShape shape = ShapeFor(media, plan_.standard);
    const FilmTransfer film = FilmTransferFor(media, plan_.standard);
    engine_.LogLine("DECK: Converting %s to %s %s at %u kb/s%s%s", record_.TitlePath[i], TvStandardName(plan_.standard),
                    shape.wide ? "16:9" : "4:3", rate.kbps, rate.twoPass ? " in two passes" : "",
                    film == FilmTransfer::kSpeedUp        ? ", film played at 25 frames a second"
                        : film == FilmTransfer::kPulldown ? ", film with 3:2 pulldown"
                                                          : "");
    return rate;
}

ArgVector CreateSteps::SourceArguments(std::uint32_t i, TitleUse use, const VideoRate& rate, int pass,
                                       const std::string& passLog, const SubpictureMux& subpictures) const
{
    const TitleMedia& media = record_.TitleInfo[i];
    if (use == TitleUse::kAsIs) {
        ArgVector repair(record_.Prepare);
        repair.AddQuoted(record_.TitlePath[i]);
        return repair;
    }
    if (use != TitleUse::kConverted)
        return RemuxArguments(record_.Convert, record_.TitlePath[i], media, plan_.standard);
    return ConvertArguments(record_.Convert, record_.TitlePath[i], media, plan_.standard, rate, pass, passLog.c_str(),
                            quality_, &subpictures);
}

ArgVector CreateSteps::AnalysingArguments(std::uint32_t i, const VideoRate& rate, const std::string& passLog,
                                          const SubpictureMux& subpictures) const
{
    return ConvertArguments(record_.Convert, record_.TitlePath[i], record_.TitleInfo[i], plan_.standard, rate, 1,
                            passLog.c_str(), quality_, &subpictures);
}

bool CreateSteps::DrawSubtitles(std::uint32_t i, TitleUse use, const ScratchFolder& folder, SubpictureMux* subpictures)
{
    if (use != TitleUse::kConverted) {
        if (!TitleSubtitleFiles(record_, i).empty())
            engine_.LogLine("DECK: %s is not converted: the subtitle files for it are left out", record_.TitlePath[i]);
        return true;
    }
    const StepOutcome drawn = PrepareSubpictures(engine_, i, plan_.standard, folder, subpictures);
    Note(drawn);
    return drawn.Done();
}

std::optional<ArgVector> CreateSteps::Source(std::uint32_t i, TitleUse use, ConversionProgress& progress,
                                             ScratchFolder& passFolder, const SubpictureMux& subpictures)
{
    const VideoRate rate = Announce(i, use);
    const std::string passLog = passFolder.File("pass");
    int pass = 0;
    if (use == TitleUse::kConverted && rate.twoPass && passFolder.Ok()) {
        // The analysing pass alone; its progress moves the first half of the row.
        progress.SetPass(0, 49);
        Step analyse{
            StepTool{AnalysingArguments(i, rate, passLog, subpictures), ToolOutput::kNul, ToolOutput::kMessages}};
        analyse.abortable = true;
        auto handle = [&](const char* line) {
            if (line[0] != '\0' && !progress.Line(line))
                engine_.LogTool(line);
        };
        LineHandlerSink<decltype(handle)> lines(handle);
        const StepOutcome analysed = RunStep(engine_, analyse, lines);
        Note(analysed);
        if (!analysed.Done())
            return std::nullopt;
        progress.SetPass(50, 99);
        pass = 2;
    }
    return SourceArguments(i, use, rate, pass, passLog, subpictures);
}

bool CreateSteps::WriteTitleSetProject(std::uint32_t i, const std::vector<std::uint64_t>& breakCells,
                                       const std::string& chapters, const SubpictureMux& subpictures,
                                       const ScratchFolder& folder, const char* name)
{
    const TitleMedia* media = &record_.TitleInfo[i];
    const std::string streams = SubpictureElements(subpictures.tracks, "   ");
    // Behind a title menu the title starts with the streams its "Audio and subtitles" page chose.
    std::string pre = SubpicturePreCommands(subpictures.tracks);
    if (const std::string chosen =
            menu_ ? ChosenStreamCommands({DiscAudioOf(*media), subpictures.tracks}) : std::string();
        !chosen.empty())
        pre += (pre.empty() ? "" : " ") + chosen;
    const std::string xml = menu_ ? TitleSetXml(plan_.standard, TitleSetIsWide(record_, i, plan_.standard), chapters,
                                                breakCells, media, streams, pre, MenuDiscLanguage(record_.MenuLanguage))
                                  : PlainTitleSetXml(chapters, breakCells, media, streams, pre);
    if (folder.Write(name, xml))
        return true;
    engine_.LogError("DECK: Cannot write the title set's project in %s !",
                     folder.Ok() ? folder.Path().c_str() : "TMPDIR");
    return false;
}

// "-o "target" -t -c <chapters> -f -"; with a title menu (whose title returns to the menu),
// cells for a layer break, audio streams to describe or subpicture streams, the title set's
// project instead.
ArgVector CreateSteps::AuthorArguments(const char* target, bool fromProject, const std::string& chapters,
                                       const ScratchFolder& folder, const char* name) const
{
    ArgVector args(record_.Author);
    args.Add("-o").AddQuoted(target);
    if (fromProject)
        args.Add("-x").AddQuoted(folder.File(name));
    else
        args.Add("-t").Add("-c").Add(chapters).Add("-f").Add("-");
    return args;
}

bool CreateSteps::TitleSet(std::uint32_t i)
{
    engine_.SetCreateProgress(0, _("Starting ..."));
    const TitleMedia& media = record_.TitleInfo[i];
    const TitleUse use = TitleSetUse(record_, i, plan_.standard);
    const bool viaFfmpeg = use != TitleUse::kAsIs;
    ConversionProgress progress(engine_, DiscDurationMs(media, plan_.standard), record_.TitlePath[i], i, TitleSets());
    ScratchFolder passFolder("burndeck-pass");
    // A converted title set's subtitles are drawn first, for its conversion to mux.
    SubpictureMux subpictures;
    ScratchFolder subtitleFolder(use == TitleUse::kConverted ? "burndeck-subtitles" : nullptr);
    if (!DrawSubtitles(i, use, subtitleFolder, &subpictures))
        return true;  // the next title set may still go
    std::optional<ArgVector> source = Source(i, use, progress, passFolder, subpictures);
    if (!source)
        return true;  // the analysing pass failed: the next title set may still go
    chapters_ = ChapterPoints(media, plan_.standard, record_.ChapterMinutes);
    // Without a scratch folder a title set without a menu keeps its chapters alone: the writer
    // may then have to place the break.
    const std::vector<std::uint64_t> breakCells =
        menu_ || menuFolder_.Ok() ? LayerBreakCellTimes(record_, plan_, i) : std::vector<std::uint64_t>{};
    // Audio streams with languages, roles or a default the command line cannot give need the
    // project as well; without a scratch folder they reach the disc unnamed. So do subpicture
    // streams (the command line cannot say which one is on at start), in the subtitles' own
    // folder when there is no other.
    project_ = menu_ || !breakCells.empty() || (menuFolder_.Ok() && TitleSetNeedsXml(media)) || !subpictures.Empty();
    const ScratchFolder& projectFolder = menuFolder_.Ok() ? menuFolder_ : subtitleFolder;
    if (project_ && !WriteTitleSetProject(i, breakCells, chapters_, subpictures, projectFolder)) {
        failed_ = true;
        return false;
    }
    // The authoring tool reads what vobmend or ffmpeg writes; Abort ends the step through its source.
    Step step{StepTool{std::move(*source), ToolOutput::kParent, ToolOutput::kMessages}};
    step.reader = StepTool{AuthorArguments(target_, project_, chapters_, projectFolder), ToolOutput::kParent,
                           ToolOutput::kMessages};
    step.abortable = true;
    TitleSetLines lines(engine_, authorLog_, state_, progress, viaFfmpeg, record_.TitleSizeMB[i], record_.TitlePath[i],
                        i, TitleSets());
    StepOutcome authored = RunStep(engine_, step, lines);
    // A stream that ended early (a damaged or cut file) is no good title set.
    if (authored.Done() && !CheckAuthoredLength(engine_, record_.TitlePath[i], media, plan_.standard, lines.authored))
        authored.Fail("the authored title set is shorter than its title file");
    // A failed or aborted title set leaves the bar where it stopped.
    if (authored.ran && !authored.Failed() && !authored.Aborted())
        engine_.SetCreateProgress(99, nullptr);
    Note(authored);
    return true;
}

// One title set authored on its own: what its steps share while others run beside it.
struct CreateSteps::Alone {
    Alone(CreateSteps& steps, std::uint32_t index)
        : i(index), use(TitleSetUse(steps.record_, index, steps.plan_.standard)), filter(&steps.authorLog_),
          progress(steps.engine_, DiscDurationMs(steps.record_.TitleInfo[index], steps.plan_.standard),
                   steps.record_.TitlePath[index], index, steps.TitleSets()),
          passFolder(use == TitleUse::kConverted ? "burndeck-pass" : nullptr),
          subtitleFolder(use == TitleUse::kConverted ? "burndeck-subtitles" : nullptr)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/VTS_%02u", index + 1);
        folder = std::string(steps.target_) + name;
        std::snprintf(name, sizeof name, "titleset-%02u.xml", index + 1);
        project = name;
    }

    std::uint32_t i;
    TitleUse use;
    AuthorLogFilter filter;
    AuthorState state;
    ConversionProgress progress;
    ScratchFolder passFolder;
    // Its subtitles, drawn before any title set starts.
    ScratchFolder subtitleFolder;
    SubpictureMux subpictures;
    VideoRate rate;
    std::string folder;   // "<target>/VTS_07", where it is authored as VTS_01
    std::string project;  // its title set's project, with a title menu
    std::string chapters;
    std::optional<Step> step;
    std::unique_ptr<StepSink> lines;
    std::unique_ptr<TitleSetLines> authorLines;
    bool authored = false;
};

void CreateSteps::StartAlone(StepGroup& group, Alone& alone)
{
    board_->Show(alone.i + 1, 0, "Starting ...");
    alone.progress.ShowOn(board_.get(), alone.i + 1);
    alone.rate = Announce(alone.i, alone.use);
    if (alone.use != TitleUse::kConverted || !alone.rate.twoPass || !alone.passFolder.Ok()) {
        AuthorAlone(group, alone, 0);
        return;
    }
    // The analysing pass first; its progress moves the first half of the title set's share.
    alone.progress.SetPass(0, 49);
    const std::string passLog = alone.passFolder.File("pass");
    alone.step.emplace(StepTool{AnalysingArguments(alone.i, alone.rate, passLog, alone.subpictures), ToolOutput::kNul,
                                ToolOutput::kMessages});
    alone.step->abortable = true;
    auto handle = [this, &alone](const char* line) {
        if (line[0] != '\0' && !alone.progress.Line(line))
            engine_.LogTool(line);
    };
    alone.lines = std::make_unique<LineHandlerSink<decltype(handle)>>(handle);
    group.Start(*alone.step, *alone.lines, [this, &group, &alone](const StepOutcome& analysed) {
        if (!analysed.Done() || failed_ || aborted_ || engine_.Run().Aborted()) {
            AloneEnded(alone, analysed);
            return;
        }
        ran_ = true;
        alone.progress.SetPass(50, 99);
        AuthorAlone(group, alone, 2);
    });
}

void CreateSteps::AuthorAlone(StepGroup& group, Alone& alone, int pass)
{
    if (mkdir(alone.folder.c_str(), 0777) != 0 && errno != EEXIST) {
        engine_.LogError("DECK: Cannot create %s: %s !", alone.folder.c_str(), ErrorText(errno));
        AloneEnded(alone, StepOutcome::Failure("cannot create " + alone.folder));
        return;
    }
    const std::vector<std::uint64_t> breakCells =
        menu_ || menuFolder_.Ok() ? LayerBreakCellTimes(record_, plan_, alone.i) : std::vector<std::uint64_t>{};
    const TitleMedia& media = record_.TitleInfo[alone.i];
    const bool fromProject =
        menu_ || !breakCells.empty() || (menuFolder_.Ok() && TitleSetNeedsXml(media)) || !alone.subpictures.Empty();
    const ScratchFolder& projectFolder = menuFolder_.Ok() ? menuFolder_ : alone.subtitleFolder;
    alone.chapters = ChapterPoints(media, plan_.standard, record_.ChapterMinutes);
    if (fromProject &&
        !WriteTitleSetProject(alone.i, breakCells, alone.chapters, alone.subpictures, projectFolder,
                              alone.project.c_str())) {
        AloneEnded(alone, StepOutcome::Failure("the title set's project cannot be written"));
        return;
    }
    // The authoring tool reads what vobmend or ffmpeg writes; Abort ends the step through its source.
    const std::string passLog = alone.passFolder.Ok() ? alone.passFolder.File("pass") : std::string();
    alone.step.emplace(StepTool{SourceArguments(alone.i, alone.use, alone.rate, pass, passLog, alone.subpictures),
                                ToolOutput::kParent, ToolOutput::kMessages});
    alone.step->reader = StepTool{
        AuthorArguments(alone.folder.c_str(), fromProject, alone.chapters, projectFolder, alone.project.c_str()),
        ToolOutput::kParent, ToolOutput::kMessages};
    alone.step->abortable = true;
    alone.authorLines = std::make_unique<TitleSetLines>(engine_, alone.filter, alone.state, alone.progress,
                                                        alone.use != TitleUse::kAsIs, record_.TitleSizeMB[alone.i],
                                                        record_.TitlePath[alone.i], alone.i, TitleSets());
    alone.authorLines->AuthorAlone(alone.i + 1, board_.get());
    group.Start(*alone.step, *alone.authorLines, [this, &alone](const StepOutcome& outcome) {
        StepOutcome authored = outcome;
        // A stream that ended early (a damaged or cut file) is no good title set.
        if (authored.Done() &&
            !CheckAuthoredLength(engine_, record_.TitlePath[alone.i], record_.TitleInfo[alone.i], plan_.standard,
                                 alone.authorLines->authored))
            authored.Fail("the authored title set is shorter than its title file");
        alone.authored = authored.Done();
        if (state_.videoFormat[0] == '\0')
            std::snprintf(state_.videoFormat, sizeof state_.videoFormat, "%s", alone.state.videoFormat);
        AloneEnded(alone, authored);
    });
}

void CreateSteps::AloneEnded(Alone& alone, StepOutcome outcome)
{
    board_->Leave(alone.i + 1);
    ++finishedAlone_;
    if (outcome.Aborted() && endedOthers_ && !engine_.Run().Aborted()) {
        // Ended because another title set failed: that failure is the run's.
        ran_ = ran_ || outcome.ran;
        return;
    }
    Note(outcome);
    if (failed_ && !endedOthers_) {
        endedOthers_ = true;
        group_->EndAll();
    }
}

bool CreateSteps::PutInPlace(std::uint32_t i)
{
    char name[32];
    std::snprintf(name, sizeof name, "VTS_%02u", i + 1);
    const std::string folder = std::string(target_) + "/" + name;
    const std::string from = folder + "/VIDEO_TS";
    const std::string to = std::string(target_) + "/VIDEO_TS";
    if (mkdir(to.c_str(), 0777) != 0 && errno != EEXIST) {
        engine_.LogError("DECK: Cannot create %s: %s !", to.c_str(), ErrorText(errno));
        return false;
    }
    DIR* dir = opendir(from.c_str());
    if (dir == nullptr) {
        engine_.LogError("DECK: Cannot read %s: %s !", from.c_str(), ErrorText(errno));
        return false;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, "VTS_01_", 7) == 0)
            names.emplace_back(entry->d_name);
    closedir(dir);
    for (const std::string& file : names) {
        // VTS_01_1.VOB of its own folder is VTS_07_1.VOB of the disc.
        std::string placed = file;
        placed.replace(4, 2, name + 4);
        if (rename((from + "/" + file).c_str(), (to + "/" + placed).c_str()) != 0) {
            engine_.LogError("DECK: Cannot move %s/%s to %s: %s !", from.c_str(), file.c_str(), to.c_str(),
                             ErrorText(errno));
            return false;
        }
    }
    // The authoring tool makes an AUDIO_TS beside every VIDEO_TS; the disc keeps one.
    const std::string audio = std::string(target_) + "/AUDIO_TS";
    struct stat info;
    if (lstat(audio.c_str(), &info) != 0)
        rename((folder + "/AUDIO_TS").c_str(), audio.c_str());
    const int fd = open(target_, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && fstat(fd, &info) == 0)
        RemoveOwnTree(fd, name, info.st_dev);
    if (fd >= 0)
        close(fd);
    return true;
}

void CreateSteps::TitleSetsAtOnce(std::uint32_t count, unsigned lanes)
{
    engine_.SetRunStep(0, count + 1);
    board_ = std::make_unique<ProgressBoard>(engine_);
    group_ = std::make_unique<StepGroup>(engine_, lanes);
    std::vector<std::unique_ptr<Alone>> title;
    for (std::uint32_t i = 0; i < count; ++i)
        title.push_back(std::make_unique<Alone>(*this, i));
    // Subtitles are drawn one title set after another before any conversion starts: each
    // conversion muxes its title set's drawn streams.
    for (std::uint32_t i = 0; i < count && !aborted_; ++i)
        if (!DrawSubtitles(i, title[i]->use, title[i]->subtitleFolder, &title[i]->subpictures))
            failed_ = true;
    if (failed_ || aborted_)
        return;
    std::uint32_t next = 0;
    for (;;) {
        while (group_->HasRoom() && next < count && !failed_ && !aborted_ && !engine_.Run().Aborted())
            StartAlone(*group_, *title[next++]);
        if (!group_->WaitOne())
            break;
        engine_.SetRunStep(finishedAlone_ < count ? finishedAlone_ : count, count + 1);
        // An Abort that came while a step was starting reaches it here.
        if (engine_.Run().Aborted())
            group_->EndAll();
    }
    group_.reset();
    if (engine_.Run().Aborted() && !failed_)
        aborted_ = true;
    if (failed_ || aborted_)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
        if (!title[i]->authored || !PutInPlace(i)) {
            failed_ = true;
            return;
        }
}

void CreateSteps::IndexDisc()
{
    if (!aborted_ && !ran_)
        failed_ = true;  // no title set was authored: there is nothing to index
    if (menu_ && !aborted_ && !failed_) {
        Note(MakeTitleMenu(engine_, target_, authorLog_));
        return;
    }
    if (menu_ && !failed_)
        return;
    engine_.SetCreateProgress(failed_ || aborted_ ? kKeepPercent : 99, _("Creating TOC ..."));
    if (aborted_ || !ran_)
        return;
    ArgVector toc(record_.Author);
    toc.Add("-o").AddQuoted(target_).Add("-T");
    const bool userSetsFormat = std::getenv("VIDEO_FORMAT") != nullptr;
    const char* env = (!userSetsFormat && state_.videoFormat[0] != '\0') ? state_.videoFormat : nullptr;
    AuthorLines lines(engine_, authorLog_);
    Note(RunStep(engine_, {StepTool{std::move(toc), ToolOutput::kParent, ToolOutput::kMessages, env}}, lines));
    authorLog_.EndTitleSet(engine_);
}

RunOutcome CreateSteps::Finish(const char* folder, const std::function<bool()>& finish)
{
    if (!aborted_ && !failed_ && finish) {
        // An Abort answered after the last tool ended still keeps the old structure.
        if (engine_.Run().Aborted())
            aborted_ = true;
        else
            failed_ = !finish();
    }
    // Measured where the structure now is: logged, not a failure; only a burn of it is refused.
    if (!aborted_ && !failed_)
        DiscStructureFits(engine_, folder, false);
    const RunOutcome outcome = engine_.EndRow(Row::kCreate, aborted_, failed_);
    if (outcome == RunOutcome::kDone) {
        engine_.LogLine("DECK: DVD folder ready: %s", folder);
        engine_.NoteMadeFolder(folder);
    }
    TracePrintf("CreateDVDFiles: %d\n", ran_ ? 1 : 0);
    return outcome;
}

// Authors the new file structure into a hidden staging folder inside the project folder and,
// once every step has succeeded, swaps it in for the old one. Whatever ended the run early,
// the staging folder goes and the old structure stays as it was.
RunOutcome CreateInStaging(JobEngine& engine, const char* target)
{
    StagingFolder staging;
    if (!staging.Make(target)) {
        engine.NoteFolderFailure("Cannot create", (std::string(target) + "/" + kStagingPrefix + "...").c_str(), errno);
        engine.EndRow(Row::kCreate, false, true);
        engine.Problem("Failed to cleanup target path:\n%s", target, engine.FolderError());
        return RunOutcome::kFailed;
    }
    engine.LogLine("DECK: Building the new file structure in %s", staging.Path().c_str());
    const RunOutcome outcome = CreateDVDFiles(engine, staging.Path().c_str(), target,
                                              [&] { return InstallFileStructure(engine, target, staging.Path()); });
    if (!staging.Remove())
        engine.LogError("DECK: Cannot remove %s: %s !", staging.Path().c_str(), ErrorText(errno));
    return outcome;
}

class CreateAction : public Action {
public:
    RunOutcome Run(JobEngine& engine, const char* target) override;
    // An incomplete file structure is never burnt: on a write-once disc that would waste it.
    const char* SkipNote() const override { return "DECK: File structure creation failed, nothing is burnt !"; }
};

RunOutcome CreateAction::Run(JobEngine& engine, const char* target)
{
    ProjectRecord& record = engine.Record();
    if (record.TitleCount > kMaxDvdTitleSets) {
        // The authoring tool would write the surplus under names no player reads; the folder
        // is left as it is.
        engine.LogError("DECK: A DVD holds at most %u title sets, the project has %u !",
                        static_cast<unsigned>(kMaxDvdTitleSets), record.TitleCount);
        engine.SetCreateProgress(0, _("Failed."));
        return RunOutcome::kFailed;
    }
    // A title file that is gone or changed is refused (or probed again) before anything is touched.
    if (!CheckTitleFiles(engine)) {
        engine.SetCreateProgress(0, _("Failed."));
        return RunOutcome::kFailed;
    }
    // Refused before the folder is touched: the last file structure stays as it was.
    const DiscPlan plan = PlanDisc(record);
    if (plan.converted > 0 && !plan.fits) {
        engine.LogError("DECK: The title sets to convert last %u minutes; at the lowest bitrate only %u minutes fit "
                        "on the disc (%u MiB) !",
                        plan.convertedMinutes, plan.minutesFit,
                        record.DiscSize != 0 ? record.DiscSize : kSingleLayerMiB);
        engine.SetCreateProgress(0, _("Failed."));
        return RunOutcome::kFailed;
    }
    // A name that is not one folder below the work path could make the erase reach outside it.
    bool safeTarget = ValidProjectName(record.FolderName) && record.WorkPath[0] != '\0';
    if (safeTarget && engine.EnsurePath(target)) {
        // Only a folder that holds nothing but what BurnDeck makes is ever changed.
        const FolderCheck check = CheckProjectFolder(target);
        if (check.result == FolderCheck::Result::kForeign) {
            char text[kLogTextSize];
            std::snprintf(text, sizeof text, "DECK: %s holds %s, which BurnDeck did not make: nothing is erased !",
                          target, check.entry.c_str());
            engine.LogError("%s", text);
            engine.EndRow(Row::kCreate, false, true);
            engine.Problem("%s", text);
            return RunOutcome::kFailed;
        }
        if (check.result == FolderCheck::Result::kUnreadable) {
            const std::string path =
                check.entry.empty() ? std::string(target) : std::string(target) + "/" + check.entry;
            engine.NoteFolderFailure(check.entry.empty() && check.error == ELOOP ? "Cannot erase" : "Cannot read",
                                     path.c_str(), check.error);
        } else if (MakeRoomForFileStructure(engine, target, FileStructureMiB(plan.plannedMiB))) {
            return CreateInStaging(engine, target);
        }
    }
    // Whatever is left in the folder is not this run's file structure.
    engine.EndRow(Row::kCreate, false, true);
    engine.Problem("Failed to cleanup target path:\n%s", target, safeTarget ? engine.FolderError() : "");
    return RunOutcome::kFailed;
}

}  // namespace

std::unique_ptr<Action> NewCreateAction(const ProjectRecord&, std::uint32_t)
{
    return std::make_unique<CreateAction>();
}

RunOutcome CreateDVDFiles(JobEngine& engine, const char* target) { return CreateDVDFiles(engine, target, target, {}); }

RunOutcome CreateDVDFiles(JobEngine& engine, const char* target, const char* folder,
                          const std::function<bool()>& finish)
{
    CreateSteps steps(engine, target);
    const unsigned count = steps.TitleSets();
    // Conversions keep cores busy that a single one leaves idle; what is not converted goes
    // beside them, but on its own a project runs one title set after another.
    const TvStandard standard = PlanDisc(engine.Record()).standard;
    std::uint32_t converted = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (TitleSetUse(engine.Record(), i, standard) == TitleUse::kConverted)
            ++converted;
    const unsigned lanes = converted > 1 ? ParallelJobsFor(engine.Record().ParallelJobs) : 1;
    // The run's share of this action: a step for each title set and one for the index (the
    // table of contents or the menu).
    if (lanes > 1) {
        steps.TitleSetsAtOnce(count, lanes);
    } else {
        for (std::uint32_t i = 0; i < count && !steps.Aborted(); ++i) {
            engine.SetRunStep(i, count + 1);
            if (!steps.TitleSet(i))
                break;
        }
    }
    engine.SetRunStep(count, count + 1);
    steps.IndexDisc();
    return steps.Finish(folder, finish);
}
