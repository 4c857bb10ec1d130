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
#include "jobs/project_folder.h"
#include "jobs/scratch_folder.h"
#include "jobs/title_check.h"
#include "jobs/title_menu.h"
#include "jobs/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A chapter every ten minutes: "0:00:00,0:10:00,...,6:30:00".
std::string ChapterPoints()
{
    std::string chapters;
    for (unsigned minutes = 0; minutes <= 390; minutes += 10) {
        char point[16];
        std::snprintf(point, sizeof point, "%s%u:%02u:00", minutes == 0 ? "" : ",", minutes / 60, minutes % 60);
        chapters += point;
    }
    return chapters;
}

// "-o "target" -t -c <chapters> -f -"; with a title menu the title set's project instead,
// whose title returns to the menu.
ArgVector AuthorArguments(const char* author, const char* target, const std::string* titleSetProject)
{
    ArgVector args(author);
    args.Add("-o").AddQuoted(target);
    if (titleSetProject != nullptr)
        args.Add("-x").AddQuoted(*titleSetProject);
    else
        args.Add("-t").Add("-c").Add(ChapterPoints()).Add("-f").Add("-");
    return args;
}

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

// ffmpeg's analysing pass alone; its progress moves the first half of the row. False when it
// did not end well; `aborted` tells whether Abort ended it.
bool RunAnalysingPass(JobEngine& engine, const ArgVector& args, ConversionProgress& progress, bool* aborted)
{
    using End = Pipeline::End;
    ProjectRecord& record = engine.Record();
    Pipeline step(engine.Tools(), kMessagePipeSize);
    if (!step.Open()) {
        engine.ReportPipeFailure(record.Convert, step.Error());
        return false;
    }
    if (!step.Start(args, {End::kNul, End::kNul, End::kMessages})) {
        engine.ReportSpawnFailure(record.Convert, step.Error());
        step.EndStep();
        return false;
    }
    engine.RegisterChild(step.Tool(0));
    auto handle = [&](const char* line) {
        if (line[0] != '\0' && !progress.Line(line))
            engine.LogTool(line);
    };
    LineHandlerSink<decltype(handle)> sink(handle);
    LineSplitter splitter(sink, kToolLines);
    step.ReadMessages(splitter);
    *aborted = !step.EndStep();
    return ReportChildExit(engine, record.Convert, step.Reap(0, *aborted)) && !*aborted;
}

class TocSink : public StepSink {
public:
    TocSink(JobEngine& engine, AuthorLogFilter& filter) : engine_(engine), filter_(filter) {}
    void Line(const char* line) override
    {
        if (std::strncmp(line, "STAT:", 5) == 0)
            TracePrintf("%s\n", line);
        else if (line[0] != '\0' && filter_.Admit(line))
            engine_.LogTool(line);
    }

private:
    JobEngine& engine_;
    AuthorLogFilter& filter_;
};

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
    ProjectRecord& record = engine.Record();
    JobTrace result = JobTrace::kToolsDidNotRun;
    unsigned vts = 0;
    bool aborted = false;
    bool failed = false;
    char videoFormat[32] = "";
    AuthorLogFilter authorLog;

    const DiscPlan plan = PlanDisc(record);
    const EncodeQuality quality = SettingEncodeQuality(record.EncodeQuality);
    const bool menu = WantsTitleMenu(record);
    ScratchFolder menuFolder(menu ? "burndeck-author" : nullptr);
    for (std::uint32_t i = 0; i < record.TitleCount && i < kMaxTitleSets && !aborted; ++i) {
        engine.SetCreateProgress(0, "Starting ...");
        using End = Pipeline::End;
        const TitleMedia& media = record.TitleInfo[i];
        const TitleUse use = TitleSetUse(record, i, plan.standard);
        const bool convert = use == TitleUse::kConverted;
        const bool viaFfmpeg = use != TitleUse::kAsIs;
        ConversionProgress progress(engine, DiscDurationMs(media, plan.standard), vts + 1);
        ArgVector source(record.Prepare);
        ScratchFolder passFolder("burndeck-pass");
        if (convert) {
            const VideoRate rate = TitleVideoRate(record, i, plan);
            const PictureShape shape = ShapeFor(media, plan.standard);
            const FilmTransfer film = FilmTransferFor(media, plan.standard);
            engine.LogLine("DECK: Converting %s to %s %s at %u kb/s%s%s", record.TitlePath[i],
                           TvStandardName(plan.standard), shape.wide ? "16:9" : "4:3", rate.kbps,
                           rate.twoPass ? " in two passes" : "",
                           film == FilmTransfer::kSpeedUp        ? ", film played at 25 frames a second"
                               : film == FilmTransfer::kPulldown ? ", film with 3:2 pulldown"
                                                                 : "");
            int pass = 0;
            if (rate.twoPass && passFolder.Ok()) {
                progress.SetPass(0, 49);
                const ArgVector first = ConvertArguments(record.Convert, record.TitlePath[i], media, plan.standard,
                                                         rate, 1, passFolder.File("pass").c_str(), quality);
                result = JobTrace::kToolsRan;
                if (!RunAnalysingPass(engine, first, progress, &aborted)) {
                    failed = failed || !aborted;
                    continue;
                }
                progress.SetPass(50, 99);
                pass = 2;
            }
            source = ConvertArguments(record.Convert, record.TitlePath[i], media, plan.standard, rate, pass,
                                      passFolder.File("pass").c_str(), quality);
        } else if (viaFfmpeg) {
            const bool audio = use == TitleUse::kAudioConverted;
            engine.LogLine(audio ? "DECK: Converting the audio of %s to AC-3" : "DECK: Remuxing %s into a DVD stream",
                           record.TitlePath[i]);
            source = RemuxArguments(record.Convert, record.TitlePath[i], media, audio);
        } else {
            source.AddQuoted(record.TitlePath[i]);
        }
        const char* sourceTool = viaFfmpeg ? record.Convert : record.Prepare;
        // The authoring tool reads what vobmend or ffmpeg writes.
        Pipeline step(engine.Tools(), kMessagePipeSize, kDataPipeSize);
        if (!step.Open()) {
            engine.ReportPipeFailure(sourceTool, step.Error());
            failed = true;
            continue;
        }
        const char* notStarted = nullptr;
        std::string titleSetProject;
        if (menu) {
            titleSetProject = menuFolder.File("titleset.xml");
            if (!menuFolder.Write(
                    "titleset.xml",
                    TitleSetXml(plan.standard, TitleSetIsWide(record, i, plan.standard), ChapterPoints()))) {
                engine.LogError("DECK: Cannot write the title set's project in %s !",
                                menuFolder.Ok() ? menuFolder.Path().c_str() : "TMPDIR");
                failed = true;
                break;
            }
        }
        if (!step.Start(AuthorArguments(record.Author, target, menu ? &titleSetProject : nullptr),
                        {End::kDataIn, End::kParent, End::kMessages}))
            notStarted = record.Author;
        else if (!step.Start(source, {End::kNul, End::kDataOut, End::kMessages}))
            notStarted = sourceTool;
        if (notStarted != nullptr) {
            engine.ReportSpawnFailure(notStarted, step.Error());
            step.EndStep();  // before the step's tools are reaped
            failed = true;
            continue;
        }
        constexpr int kAuthor = 0;
        constexpr int kRepair = 1;
        engine.RegisterChild(step.Tool(kRepair));
        AuthoredLength authored;

        auto handle = [&](const char* line) {
            if (line[0] == '\0' || (viaFfmpeg && progress.Line(line)))
                return;
            if (std::strncmp(line, "STAT:", 5) != 0) {
                NoteVideoFormat(line, videoFormat, sizeof videoFormat);
                authored.Line(line);
                if (std::strstr(line, "VOBMEND ") == nullptr && authorLog.Admit(line))
                    engine.LogTool(line);
                return;
            }
            TracePrintf("%s\n", line);
            unsigned value = 0;
            char text[32];
            if (std::sscanf(line, "STAT: fixing VOBU at %*uMB (%*u/%*u, %u", &value) == 1) {
                std::snprintf(text, sizeof text, "Fixing VTS %u:", vts);
                engine.SetCreateProgress(value, text);
            } else if (std::sscanf(line, "STAT: VOBU %*u at %u", &value) == 1) {
                // A title set from ffmpeg has its row follow ffmpeg's progress.
                std::uint32_t size = record.TitleSizeMB[i];
                if (!viaFfmpeg)
                    engine.SetCreateProgress(size != 0 ? value * 100u / size : 0, nullptr);
            } else if (std::sscanf(line, "STAT: Picking VTS %u", &value) == 1) {
                vts = value;
                progress.SetVts(vts);
                std::snprintf(text, sizeof text, "Scanning VTS %u:", vts);
                if (!viaFfmpeg)
                    engine.SetCreateProgress(0, text);
            }
        };
        LineHandlerSink<decltype(handle)> sink(handle);
        LineSplitter splitter(sink, kToolLines);
        step.ReadMessages(splitter);
        authorLog.EndTitleSet(engine);
        result = JobTrace::kToolsRan;
        aborted = !step.EndStep();
        // Abort ends both tools: neither is a failure then.
        bool titleSetOk = ReportChildExit(engine, sourceTool, step.Reap(kRepair, aborted));
        titleSetOk = ReportChildExit(engine, record.Author, step.Reap(kAuthor, aborted)) && titleSetOk;
        // A stream that ended early (a damaged or cut file) is no good title set.
        titleSetOk =
            titleSetOk && (aborted || CheckAuthoredLength(engine, record.TitlePath[i], media, plan.standard, authored));
        // A failed title set leaves the bar where it stopped.
        if (titleSetOk || aborted)
            engine.SetCreateProgress(99, nullptr);
        failed = failed || !titleSetOk;
    }

    if (!aborted && result == JobTrace::kToolsDidNotRun)
        failed = true;  // no title set was authored: there is nothing to index
    if (menu && !aborted && !failed && result == JobTrace::kToolsRan) {
        // The menu's dvdauthor run also writes the table of contents.
        failed = !MakeTitleMenu(engine, target, authorLog, &aborted) && !aborted;
    } else if (!menu || failed) {
        engine.SetCreateProgress(failed ? kKeepPercent : 99, "Creating TOC ...");
        if (!aborted && result == JobTrace::kToolsRan) {
            ArgVector tocArgs(record.Author);
            tocArgs.Add("-o").AddQuoted(target).Add("-T");
            bool userSetsFormat = std::getenv("VIDEO_FORMAT") != nullptr;
            const char* env = (!userSetsFormat && videoFormat[0] != '\0') ? videoFormat : nullptr;
            TocSink sink(engine, authorLog);
            StepResult toc = RunToolStep(engine, tocArgs, Redirect::kUnchanged, Redirect::kPipe, sink, env);
            authorLog.EndTitleSet(engine);
            failed = failed || toc != kStepOk;
        }
    }
    if (!aborted && !failed && finish) {
        // An Abort answered after the last tool ended still keeps the old structure.
        if (engine.RunAborted())
            aborted = true;
        else
            failed = !finish();
    }
    // Measured where the structure now is: logged, not a failure; only a burn of it is refused.
    if (!aborted && !failed)
        DiscStructureFits(engine, folder, false);
    const RunOutcome outcome = engine.EndRow(Row::kCreate, aborted, failed);
    if (outcome == RunOutcome::kDone) {
        engine.LogLine("DECK: DVD folder ready: %s", folder);
        engine.NoteMadeFolder(folder);
    }
    TracePrintf("CreateDVDFiles: %d\n", static_cast<int>(result));
    return outcome;
}
