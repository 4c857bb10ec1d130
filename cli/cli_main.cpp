#include "cli/cli_main.h"

#include "cli/cli_args.h"
#include "cli/console.h"
#include "cli/console_reporter.h"
#include "cli/project_place.h"
#include "cli/run_control.h"
#include "cli/settings_keys.h"
#include "devices/aspi_linux.h"
#include "devices/aspi_scan.h"
#include "jobs/action_table.h"
#include "jobs/job_engine.h"
#include "jobs/media_probe.h"
#include "jobs/menu_preview.h"
#include "jobs/project_file.h"
#include "jobs/project_record.h"
#include "jobs/settings.h"
#include "jobs/settings_report.h"
#include "jobs/start_rule.h"
#include "jobs/subtitles.h"
#include "jobs/title_check.h"
#include "jobs/title_probes.h"
#include "jobs/title_size.h"
#include "platform/profile/program_dir.h"
#include "platform/i18n/i18n.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kDeviceListSize = 4096;  // as the device selection uses

// Each line of `text` as a message of its own.
int Fail(int status, const std::string& text)
{
    for (std::size_t at = 0, end; at <= text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::fprintf(stderr, "%s: %s\n", kCliName, text.substr(at, end - at).c_str());
    }
    return status;
}

int UsageError(const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", kCliName, text.c_str());
    // TRANSLATORS: %s is the program's name.
    std::fprintf(stderr, _("Try '%s --help'.\n"), kCliName);
    return kExitUsage;
}

bool Overrides(const CliOptions& options, const char* key)
{
    for (const SettingOverride& item : options.overrides)
        if (item.key == key)
            return true;
    return false;
}

// `logFolder` is the per-user data folder when the settings live there (an installed program),
// else empty: the log goes to the work path.
bool LoadRunSettings(const CliOptions& options, ProjectRecord& record, std::string& logFolder, std::string& error)
{
    std::vector<std::string> notes;
    auto tell = [&notes] {
        for (const std::string& note : notes)
            std::fprintf(stderr, "%s: %s\n", kCliName, note.c_str());
    };
    if (!options.settingsFile.empty()) {
        bool loaded = LoadSettingsFile(record, options.settingsFile, error, &notes);
        tell();
        return loaded;
    }
    char programDir[kPathSize] = {};
    char problem[512] = {};
    bool perUser = false;
    // Without a settings folder the defaults hold.
    if (!DetermineProgramDir(programDir, sizeof programDir, problem, sizeof problem, &perUser))
        std::fprintf(stderr, "%s: %s\n", kCliName, problem);
    else if (perUser)
        logFolder = programDir;
    // A settings file the run cannot take as it is stops the run before anything is done.
    SettingsReport report;
    const SettingsProblems problems = LoadSettings(record, programDir, 0, nullptr, &report);
    bool loaded = CheckSettingsReport(report, error, &notes);
    for (const std::string& text : problems)
        error += (error.empty() ? "" : "\n") + text;
    tell();
    if (!problems.empty() || !loaded)
        return false;
    // Without a settings file named, the project is made where the command runs, named after
    // its first title file; --set, -o and -n still choose otherwise.
    return WorkInCurrentFolder(record, options.titleFiles, error) || Overrides(options, "WorkPath");
}

bool AddTitleFiles(const CliOptions& options, ProjectRecord& record, std::string& error)
{
    // The names are checked in order up to the first that cannot be taken; the files before it
    // are probed all at once and refused, each with its own message, in the order given.
    std::vector<std::string> files;
    std::string refusal;
    for (const std::string& given : options.titleFiles) {
        if (!IsFileArgument(given, FileArgument::kTitle, refusal))
            break;
        const std::string file = AbsolutePath(given);
        if (file.empty()) {
            refusal = i18n::Format(_("cannot tell the current folder of the title file %s: %s"), given.c_str(),
                                   std::strerror(errno));
            break;
        }
        if (file.size() >= kPathSize) {
            refusal = i18n::Format(_("the title file name %s is longer than %u characters"), file.c_str(),
                                   static_cast<unsigned>(kPathSize - 1));
            break;
        }
        files.push_back(file);
    }
    // Without a prober every title set is taken as DVD-ready, as it is. Its files are stamped,
    // so that the creation notices a change.
    const std::vector<TitleExam> exams = ExamineTitleSets(record.Probe, files);
    error.clear();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TitleExam& exam = exams[i];
        const std::string& file = files[i];
        if (!exam.ok) {
            error += error.empty() ? "" : "\n";
            // TRANSLATORS: the title file, the prober's name, then what it said (in English).
            error += exam.probeFailed ? i18n::Format(_("the title file %s is not a video file that %s can read: %s"),
                                                     file.c_str(), record.Probe, exam.error.c_str())
                                      : i18n::Format(_("cannot read the title file %s"), exam.error.c_str());
            continue;
        }
        if (!error.empty())
            continue;
        record.TitleInfo[record.TitleCount] = exam.media;
        std::uint32_t mb = TitleSetSizeMiB(file.c_str());
        CopyField(record.TitlePath[record.TitleCount], file.c_str());
        record.TitleSizeMB[record.TitleCount] = mb;
        record.TotalSizeMB += mb;
        record.TitleCount += 1;
    }
    if (!refusal.empty())
        error += (error.empty() ? "" : "\n") + refusal;
    return error.empty();
}

// The --subtitles files, each for its title set; a file that is not there stops the run.
bool AddSubtitleFiles(const CliOptions& options, ProjectRecord& record, std::string& error)
{
    for (const SubtitleOption& given : options.subtitles) {
        if (!IsFileArgument(given.file, FileArgument::kSubtitle, error))
            return false;
        const std::string file = AbsolutePath(given.file);
        if (file.empty() || file.size() >= kPathSize) {
            error = i18n::Format(_("the subtitle file name %s cannot be taken: it is longer than %u characters or "
                                   "the current folder cannot be told"),
                                 given.file.c_str(), static_cast<unsigned>(kPathSize - 1));
            return false;
        }
        if (!AddNamedSubtitle(record, given.title - 1, file.c_str(), given.language.c_str())) {
            error =
                i18n::Format(_("at most %u subtitle files can be named"), static_cast<unsigned>(kMaxNamedSubtitles));
            return false;
        }
    }
    return true;
}

// Why the run cannot start, in terms of the settings keys; empty when it can.
std::string StartProblem(const ProjectRecord& record)
{
    if (record.WorkPath[0] == '\0')
        return _("no work path: set WorkPath in the settings or give --set WorkPath=FOLDER");
    switch (FirstStartBlock(record, false)) {
    case StartBlock::kNone: return "";
    case StartBlock::kNoDevice:
        return _("no device address: set DevAddr in the settings or give --set DevAddr=BUS,TARGET,LUN");
    case StartBlock::kNoProjectName:
        return _("no project name: set FolderName in the settings or give --set FolderName=NAME");
    case StartBlock::kBadProjectName:
        return i18n::Format(_("the project name (FolderName) \"%s\" may not be \".\", \"..\" or contain \"/\""),
                            record.FolderName);
    case StartBlock::kNoFileStructure:
        // TRANSLATORS: the work path, then the project's name.
        return i18n::Format(_("no VIDEO_TS folder in the project folder %s/%s to burn"), record.WorkPath,
                            record.FolderName);
    case StartBlock::kNoTitleSet:
    case StartBlock::kProbing:
    case StartBlock::kNoAction:
    case StartBlock::kRunning: break;
    }
    return _("the action cannot start");
}

// Columns of the terminal on fd, or 80 when fd is no terminal or reports a width of 0.
unsigned TerminalWidth(int fd)
{
    winsize size{};
    return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// The record a run works on: the settings, the --set values, the title files and their labels.
// 0, or the exit status of the first thing that could not be taken.
int PrepareRecord(const CliOptions& given, ProjectRecord& record, std::string& logFolder)
{
    ResetProjectRecord(record);
    std::string error;
    // A project file stands for its title files, labels and subtitle files; the command line's labels follow
    // its own, so they win.
    CliOptions options = given;
    ProjectFile project;
    if (!given.projectFile.empty()) {
        if (!ReadProjectFile(given.projectFile, project, error))
            return Fail(kExitUsage, error);
        if (project.titles.empty())
            return Fail(kExitUsage, i18n::Format(_("%s: the project has no title sets"), given.projectFile.c_str()));
        options.labels.clear();
        for (std::size_t i = 0; i < project.titles.size(); ++i) {
            options.titleFiles.push_back(project.titles[i].path);
            if (!project.titles[i].label.empty())
                options.labels.push_back({static_cast<unsigned>(i + 1), project.titles[i].label});
        }
        for (const LabelOption& label : given.labels) {
            if (label.title > project.titles.size())
                return UsageError(i18n::Format(
                    P_("--label %u: %s holds %lu title set", "--label %u: %s holds %lu title sets",
                       static_cast<unsigned long>(project.titles.size())),
                    label.title, given.projectFile.c_str(), static_cast<unsigned long>(project.titles.size())));
            options.labels.push_back(label);
        }
        // The project's subtitle files come before those the command line names.
        options.subtitles.clear();
        for (std::size_t i = 0; i < project.titles.size(); ++i)
            for (const ProjectFileSubtitle& subtitle : project.titles[i].subtitles)
                options.subtitles.push_back({static_cast<unsigned>(i + 1), subtitle.path, subtitle.language});
        options.subtitles.insert(options.subtitles.end(), given.subtitles.begin(), given.subtitles.end());
    }
    if (!LoadRunSettings(options, record, logFolder, error))
        return Fail(kExitUsage, error);
    if (!given.projectFile.empty())
        TakeProjectSettings(project, record);
    for (const SettingOverride& item : options.overrides)
        if (!SetSetting(&record, item.key, item.value, error))
            return UsageError(i18n::Format(_("--set %s: %s"), item.key.c_str(), error.c_str()));
    if (!AddTitleFiles(options, record, error) || !AddSubtitleFiles(options, record, error))
        return Fail(kExitUsage, error);
    for (const LabelOption& label : options.labels)
        CopyField(record.TitleLabel[label.title - 1], label.text.c_str());
    return 0;
}

int RunAction(const CliOptions& options)
{
    const ActionRow& action = *options.action;
    auto record = std::make_unique<ProjectRecord>();
    std::string error;
    std::string logFolder;
    if (const int status = PrepareRecord(options, *record, logFolder); status != 0)
        return status;
    CopyField(record->ActionText, action.label);
    record->SelectedActions = action.bits;
    std::string problem = StartProblem(*record);
    if (!problem.empty())
        return Fail(kExitUsage, problem);

    bool live = isatty(STDERR_FILENO) == 1;
    Console console(stdout, stderr, live, live && isatty(STDOUT_FILENO) == 1, TerminalWidth(STDERR_FILENO));
    const char* logPlace = logFolder.empty() ? record->WorkPath : logFolder.c_str();
    std::string refusal;
    if (!console.OpenLogFile(logPlace, &refusal))
        console.Message(
            (refusal.empty()
                 ? i18n::Format(_("cannot append to %s/BURNDECK.LOG; the log goes to standard output only"), logPlace)
                 : i18n::Format(_("%s; the log goes to standard output only"), refusal.c_str()))
                .c_str());
    // A reader of the log that goes away must not end this program while its tools run.
    std::signal(SIGPIPE, SIG_IGN);
    RunControl control;
    if (!control.Begin(error))
        return Fail(kExitFailed, error);
    // A burn without a disc waits for one only with a person at the terminal to put it in.
    ConsoleReporter reporter(console, control, isatty(STDIN_FILENO) == 1);
    // No program directory: the engine has nowhere to save settings, and never does.
    JobEngine engine(reporter, "");
    if (engine.StartRun(*record, *record) == -1) {
        console.Message(_("the run could not be started"));
        return kExitFailed;
    }
    control.Wait(engine, console);
    console.Finish();
    return control.ExitStatus();
}

// Draws the menu's pages of the title files into the work path and names each file on standard output.
int PreviewMenu(const CliOptions& options)
{
    auto record = std::make_unique<ProjectRecord>();
    std::string logFolder;  // a preview logs nothing
    if (const int status = PrepareRecord(options, *record, logFolder); status != 0)
        return status;
    if (record->WorkPath[0] == '\0')
        return Fail(kExitUsage, _("no work path: set WorkPath in the settings or give --set WorkPath=FOLDER"));
    if (!ValidProjectName(record->FolderName))
        return Fail(
            kExitUsage,
            i18n::Format(_("the project name (FolderName) \"%s\" may not be empty, \".\", \"..\" or contain \"/\""),
                         record->FolderName));
    std::vector<std::string> files;
    std::string error;
    if (!DrawMenuPreview(*record, record->WorkPath, record->FolderName, &files, &error))
        return Fail(kExitFailed, error);
    for (const std::string& file : files)
        std::printf("%s\n", file.c_str());
    std::fflush(stdout);
    return kExitDone;
}

}  // namespace

int PrintDevices(CAspiDriver& driver, std::FILE* out, std::FILE* err)
{
    static char devices[kDeviceListSize];
    int count = ScanRecorders(driver, sizeof devices, devices);
    if (count <= 0) {
        std::fprintf(err, _("%s: No device found !\n"), kCliName);
        return kExitFailed;
    }
    const char* entry = devices;
    for (int i = 0; i < count; ++i) {
        std::fprintf(out, "%s\n", entry);
        entry += std::strlen(entry) + 1;
    }
    std::fflush(out);
    return kExitDone;
}

int CliMain(int argc, const char* const* argv)
{
    i18n::Init();
    CliOptions options;
    std::string error;
    bool parsed = ParseCliArguments(argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0), options, error);
    if (options.help) {
        std::fputs(CliUsage().c_str(), stdout);
        return kExitDone;
    }
    if (!parsed)
        return UsageError(error);
    if (options.command == CliCommand::kDevices) {
        CLinuxAspiDriver linuxDriver;
        return PrintDevices(linuxDriver, stdout, stderr);
    }
    if (options.command == CliCommand::kPreviewMenu)
        return PreviewMenu(options);
    return RunAction(options);
}
