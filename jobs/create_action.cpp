// "Create file structure": the project folder made and checked, then every title set through
// the repair tool (or, when it is not DVD-ready, converted by ffmpeg) into the authoring tool,
// then the table of contents, all into a staging folder that then takes the old VIDEO_TS's place.
#include "jobs/action.h"
#include "jobs/author_log.h"
#include "jobs/convert_step.h"
#include "jobs/disc_fit.h"
#include "jobs/disc_plan.h"
#include "jobs/job_engine.h"
#include "jobs/job_entries.h"
#include "jobs/layer_break.h"
#include "jobs/project_folder.h"
#include "jobs/scratch_folder.h"
#include "jobs/step_runner.h"
#include "jobs/subtitle_step.h"
#include "jobs/title_cells.h"
#include "jobs/title_check.h"
#include "jobs/title_menu.h"
#include "jobs/title_streams.h"
#include "jobs/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <unistd.h>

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
            TitleSetRowText(text, sizeof text, "Fixing", path_, index_, count_);
            engine_.SetCreateProgress(value, text);
        } else if (std::sscanf(line, "STAT: VOBU %*u at %u", &value) == 1) {
            if (!viaFfmpeg_)
                engine_.SetCreateProgress(sizeMB_ != 0 ? value * 100u / sizeMB_ : 0, nullptr);
        } else if (std::sscanf(line, "STAT: Picking VTS %u", &value) == 1) {
            state_.vts = value;
            TitleSetRowText(text, sizeof text, "Scanning", path_, index_, count_);
            if (!viaFfmpeg_)
                engine_.SetCreateProgress(0, text);
        }
    }

    JobEngine& engine_;
    AuthorLogFilter& filter_;
    AuthorState& state_;
    ConversionProgress& progress_;
    bool viaFfmpeg_;
    std::uint32_t sizeMB_;
    const char* path_;
    unsigned index_, count_;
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
    // describe or subpicture streams; false, logged, when it cannot be written.
    bool WriteTitleSetProject(std::uint32_t i, const std::vector<std::uint64_t>& breakCells,
                              const SubpictureMux& subpictures);
    // Whether a title set has audio streams only its project can describe.
    static bool AnyTitleSetNeedsXml(const ProjectRecord& record)
    {
        for (std::uint32_t i = 0; i < record.TitleCount && i < kMaxTitleSets; ++i)
            if (TitleSetNeedsXml(record.TitleInfo[i]))
                return true;
        return false;
    }
    ArgVector AuthorArguments() const;

    JobEngine& engine_;
    ProjectRecord& record_;
    const char* target_;
    const DiscPlan plan_;
    const EncodeQuality quality_;
    const bool menu_;
    ScratchFolder menuFolder_;
    bool project_ = false;                               // the title set at hand is authored from its project
    const ScratchFolder* projectFolder_ = &menuFolder_;  // where that project is
    std::string chapters_;                               // the title set at hand's chapter points
    AuthorLogFilter authorLog_;
    AuthorState state_;
    bool ran_ = false;
    bool aborted_ = false;
    bool failed_ = false;
};

std::optional<ArgVector> CreateSteps::Source(std::uint32_t i, TitleUse use, ConversionProgress& progress,
                                             ScratchFolder& passFolder, const SubpictureMux& subpictures)
{
    const TitleMedia& media = record_.TitleInfo[i];
    if (use == TitleUse::kAsIs) {
        ArgVector repair(record_.Prepare);
        repair.AddQuoted(record_.TitlePath[i]);
        return repair;
    }
    if (use != TitleUse::kConverted) {
        const bool audio = use == TitleUse::kAudioConverted;
        engine_.LogLine(audio ? "DECK: Converting the audio of %s to AC-3" : "DECK: Remuxing %s into a DVD stream",
                        record_.TitlePath[i]);
        return RemuxArguments(record_.Convert, record_.TitlePath[i], media, plan_.standard);
    }
    const VideoRate rate = TitleVideoRate(record_, i, plan_);
    const PictureShape shape = ShapeFor(media, plan_.standard);
    const FilmTransfer film = FilmTransferFor(media, plan_.standard);
    engine_.LogLine("DECK: Converting %s to %s %s at %u kb/s%s%s", record_.TitlePath[i], TvStandardName(plan_.standard),
                    shape.wide ? "16:9" : "4:3", rate.kbps, rate.twoPass ? " in two passes" : "",
                    film == FilmTransfer::kSpeedUp        ? ", film played at 25 frames a second"
                        : film == FilmTransfer::kPulldown ? ", film with 3:2 pulldown"
                                                          : "");
    const std::string passLog = passFolder.File("pass");
    int pass = 0;
    if (rate.twoPass && passFolder.Ok()) {
        // The analysing pass alone; its progress moves the first half of the row.
        progress.SetPass(0, 49);
        Step analyse{StepTool{ConvertArguments(record_.Convert, record_.TitlePath[i], media, plan_.standard, rate, 1,
                                               passLog.c_str(), quality_, &subpictures),
                              ToolOutput::kNul, ToolOutput::kMessages}};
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
    return ConvertArguments(record_.Convert, record_.TitlePath[i], media, plan_.standard, rate, pass, passLog.c_str(),
                            quality_, &subpictures);
}

bool CreateSteps::WriteTitleSetProject(std::uint32_t i, const std::vector<std::uint64_t>& breakCells,
                                       const SubpictureMux& subpictures)
{
    const TitleMedia* media = &record_.TitleInfo[i];
    const std::string streams = SubpictureElements(subpictures.tracks, "   ");
    const std::string pre = SubpicturePreCommands(subpictures.tracks);
    const std::string xml = menu_ ? TitleSetXml(plan_.standard, TitleSetIsWide(record_, i, plan_.standard), chapters_,
                                                breakCells, media, streams, pre)
                                  : PlainTitleSetXml(chapters_, breakCells, media, streams, pre);
    if (projectFolder_->Write("titleset.xml", xml))
        return true;
    engine_.LogError("DECK: Cannot write the title set's project in %s !",
                     projectFolder_->Ok() ? projectFolder_->Path().c_str() : "TMPDIR");
    return false;
}

// "-o "target" -t -c <chapters> -f -"; with a title menu (whose title returns to the menu),
// cells for a layer break, audio streams to describe or subpicture streams, the title set's
// project instead.
ArgVector CreateSteps::AuthorArguments() const
{
    ArgVector args(record_.Author);
    args.Add("-o").AddQuoted(target_);
    if (project_)
        args.Add("-x").AddQuoted(projectFolder_->File("titleset.xml"));
    else
        args.Add("-t").Add("-c").Add(chapters_).Add("-f").Add("-");
    return args;
}

bool CreateSteps::TitleSet(std::uint32_t i)
{
    engine_.SetCreateProgress(0, "Starting ...");
    const TitleMedia& media = record_.TitleInfo[i];
    const TitleUse use = TitleSetUse(record_, i, plan_.standard);
    const bool viaFfmpeg = use != TitleUse::kAsIs;
    ConversionProgress progress(engine_, DiscDurationMs(media, plan_.standard), record_.TitlePath[i], i, TitleSets());
    ScratchFolder passFolder("burndeck-pass");
    // A converted title set's subtitles are drawn first, for its conversion to mux.
    SubpictureMux subpictures;
    ScratchFolder subtitleFolder(use == TitleUse::kConverted ? "burndeck-subtitles" : nullptr);
    if (use == TitleUse::kConverted) {
        const StepOutcome drawn = PrepareSubpictures(engine_, i, plan_.standard, subtitleFolder, &subpictures);
        Note(drawn);
        if (!drawn.Done())
            return true;  // the next title set may still go
    } else if (!TitleSubtitleFiles(record_, i).empty()) {
        engine_.LogLine("DECK: %s is not converted: the subtitle files for it are left out", record_.TitlePath[i]);
    }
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
    projectFolder_ = menuFolder_.Ok() ? &menuFolder_ : &subtitleFolder;
    if (project_ && !WriteTitleSetProject(i, breakCells, subpictures)) {
        failed_ = true;
        return false;
    }
    // The authoring tool reads what vobmend or ffmpeg writes; Abort ends the step through its source.
    Step step{StepTool{std::move(*source), ToolOutput::kParent, ToolOutput::kMessages}};
    step.reader = StepTool{AuthorArguments(), ToolOutput::kParent, ToolOutput::kMessages};
    projectFolder_ = &menuFolder_;  // the subtitles' folder lasts only as long as this title set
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
    engine_.SetCreateProgress(failed_ || aborted_ ? kKeepPercent : 99, "Creating TOC ...");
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
        engine.LogError("DECK: Cannot remove %s: %s !", staging.Path().c_str(), std::strerror(errno));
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
        engine.SetCreateProgress(0, "Failed.");
        return RunOutcome::kFailed;
    }
    // A title file that is gone or changed is refused (or probed again) before anything is touched.
    if (!CheckTitleFiles(engine)) {
        engine.SetCreateProgress(0, "Failed.");
        return RunOutcome::kFailed;
    }
    // Refused before the folder is touched: the last file structure stays as it was.
    const DiscPlan plan = PlanDisc(record);
    if (plan.converted > 0 && !plan.fits) {
        engine.LogError("DECK: The title sets to convert last %u minutes; at the lowest bitrate only %u minutes fit "
                        "on the disc (%u MiB) !",
                        plan.convertedMinutes, plan.minutesFit,
                        record.DiscSize != 0 ? record.DiscSize : kSingleLayerMiB);
        engine.SetCreateProgress(0, "Failed.");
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
    // The run's share of this action: a step for each title set and one for the index (the
    // table of contents or the menu).
    const unsigned count = steps.TitleSets();
    for (std::uint32_t i = 0; i < count && !steps.Aborted(); ++i) {
        engine.SetRunStep(i, count + 1);
        if (!steps.TitleSet(i))
            break;
    }
    engine.SetRunStep(count, count + 1);
    steps.IndexDisc();
    return steps.Finish(folder, finish);
}
