/*
 * Runs the chosen disc actions one after another on a worker thread and reports progress,
 * questions, log text and the result through the JobEvents object. StartRun copies the settings
 * and project into the engine's own record and starts RunJob, which walks the action table and
 * finishes in EndRun. The atomic flags in state_ link the threads: going_ admits one run at a
 * time, actionsLeft_ is read before each action and cleared to stop the run, and aborted_ decides
 * the reported outcome. The folder helpers keep their first failure in folderError_, while
 * statusMutex_ guards the result texts.
 */
#include "jobs/job_engine.h"
#include "jobs/error_text.h"
#include "jobs/text_mark.h"

#include "jobs/action.h"
#include "jobs/action_table.h"
#include "jobs/project_folder.h"
#include "devices/disk_helpers.h"
#include "jobs/settings.h"
#include "platform/profile/program_dir.h"
#include "jobs/thread_starter.h"
#include "jobs/trace.h"
#include "platform/i18n/i18n.h"

#include <bit>
#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* FileNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool PathExists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

}  // namespace

// The name becomes the last part of the target path in RunJob, so anything that could lead to
// another folder is refused: "a/b" and ".." fail, while "..a" passes because only the exact dot
// names are special.
bool ValidProjectName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strchr(name, '/') == nullptr;
}

// Builds one of two argument styles, chosen by UseDVDDAO. With speed 4 and dummy mode on, the
// first gives "-d <DevAddr> -n -s 4 -D" and the second "dev=<DevAddr> driveropts=burnfree -s -n
// speed=4 -dummy". A speed of 0 leaves the speed argument out altogether.
ArgVector RecorderArgs(const ProjectRecord& record, const char* program)
{
    ArgVector args(program);
    // The address comes from the settings file: it stays one word, whatever it holds.
    if (record.UseDVDDAO != 0) {
        args.Add("-d").Add(record.DevAddr).Add("-n");
        if (record.BurnSpeed != 0)
            args.Add("-s").Addf("%u", record.BurnSpeed);
        if (record.DummyMode != 0)
            args.Add("-D");
    } else {
        // Here "-s" is an option on its own; the speed travels in the separate "speed=" word,
        // unlike the other branch, where "-s" takes the number that follows it.
        args.AddJoined("dev=", record.DevAddr).Add("driveropts=burnfree").Add("-s").Add("-n");
        if (record.BurnSpeed != 0)
            args.Addf("speed=%u", record.BurnSpeed);
        if (record.DummyMode != 0)
            args.Add("-dummy");
    }
    return args;
}

void BuildRecordParams(ProjectRecord& record)
{
    // The empty program name leaves just the arguments in the text. This copy is for display; a
    // step that starts the recorder needs the word-by-word vector from RecorderArgs.
    const std::string text = RecorderArgs(record, "").Text();
    CopyField(record.RecordParams, sizeof record.RecordParams, text.c_str());
    TracePrintf("RecordParams: >%s<\n", record.RecordParams);
}

// The engine owns its record from the start, reset to defaults, so the other methods can use run_
// without a null check.
JobEngine::JobEngine(JobEvents& events, const char* programDir)
    : run_(std::make_unique<ProjectRecord>()), events_(events)
{
    ResetProjectRecord(*run_);
    CopyField(programDir_, sizeof programDir_, programDir);
}

const char* QuestionText(Question question)
{
    // There is no default case, so a compiler that checks enum switches can point out a Question
    // without a text. kStartRun breaks out to the final return, which also gives any other value a
    // text.
    switch (question) {
    case Question::kAbortRun: return N_("Abort current action now ?");
    case Question::kQuitDuringRun: return N_("There are action in progress.\nDo you really want to quit ?");
    // TRANSLATORS: %s is the drive, as "D: (/dev/sr0)".
    case Question::kInsertDisc: return N_("Insert a writable DVD into %s");
    case Question::kStartRun: break;
    }
    return N_("Start selected action now ?");
}

// Formats twice: the first pass only measures, the second writes. A format "Insert %s" with detail
// "D:" measures 9, so 10 characters are allocated for the terminator and the string is then cut
// back to 9. A null detail counts as empty text, and a formatting error or an empty result gives
// an empty string.
std::string WaitQuestionText(const WaitQuestion& question, const char* format)
{
    const char* detail = question.detail != nullptr ? question.detail : "";
    const int length = std::snprintf(nullptr, 0, format, detail);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, detail);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The common end of Log, LogLine and LogError. Text beyond kLogTextSize - 1 characters is cut off.
// The argument list is used up here, so a caller may only pass it to va_end afterwards.
void JobEngine::Logv(LogKind kind, const char* format, va_list args)
{
    char text[kLogTextSize];
    std::vsnprintf(text, sizeof text, format, args);
    events_.Log(kind, text);
}

void JobEngine::Log(LogKind kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Logv(kind, format, args);
    va_end(args);
}

void JobEngine::LogLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Logv(LogKind::kOwnMessage, format, args);
    va_end(args);
}

void JobEngine::LogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Logv(LogKind::kError, format, args);
    va_end(args);
}

// Ends one row and turns its two flags into the outcome that RunJob acts on. Abort is tested
// first, because a tool that was killed usually looks failed as well. Only success moves the row
// and the run's bar on to 99; the other two pass kKeepPercent and change the text.
RunOutcome JobEngine::EndRow(Row row, bool aborted, bool failed)
{
    if (aborted) {
        events_.RowAborted(row);
        events_.Progress(row, kKeepPercent, _("Aborted."));
        return RunOutcome::kAborted;
    }
    if (!failed) {
        events_.Progress(row, 99, _("Done."));
        MoveRun(99);
        return RunOutcome::kDone;
    }
    events_.RowFailed(row, true);
    events_.Progress(row, kKeepPercent, _("Failed."));
    return RunOutcome::kFailed;
}

void JobEngine::SetCreateProgress(unsigned position, const char* text)
{
    events_.Progress(Row::kCreate, position, text);
    MoveRun(position);
}

void JobEngine::SetBurnProgress(unsigned position, const char* text)
{
    events_.Progress(Row::kBurn, position, text);
    MoveRun(position);
}

void JobEngine::SetRunStep(unsigned step, unsigned steps) { runProgress_.SetStep(step, steps); }

// Sends RunProgress only when the overall percentage really changes, so a tool that reports its
// position many times a second does not flood the listener with equal values.
void JobEngine::MoveRun(unsigned position)
{
    const unsigned before = runProgress_.Percent();
    if (runProgress_.Moved(position) != before)
        events_.RunProgress(runProgress_.Percent());
}

// Logs every failure but keeps only the first in folderError_, since later ones are often
// consequences of it. EnsurePath and EraseTree empty the field when they begin, so the text
// belongs to the latest of those calls.
void JobEngine::NoteFolderFailure(const char* action, const char* path, int error)
{
    // The top of a tree is opened without following a link; say so rather than "too many levels".
    const char* reason = error == ELOOP ? "it is a symbolic link, which is never followed" : ErrorText(error);
    LogError("DECK: %s %s: %s !", action, path, reason);
    if (folderError_[0] != '\0')
        return;
    if (std::snprintf(folderError_, sizeof folderError_, "%s %s: %s", action, path, reason) < 0)
        folderError_[0] = '\0';
}

// Creates each missing folder from the top down by growing prefix one component at a time. For
// "/a//b" it becomes "/", "/a" and then "/a/b", as repeated slashes are skipped. The first folder
// that cannot be made ends the walk; those already made stay.
bool JobEngine::EnsurePath(const char* path)
{
    folderError_[0] = '\0';
    LogLine(PathExists(path) ? "DECK: Checking %s" : "DECK: Creating %s", path);
    char prefix[4096];
    std::size_t used = 0;
    const char* p = path;
    if (*p == '/')
        prefix[used++] = '/';  // an absolute path starts at the root
    prefix[used] = '\0';
    for (;;) {
        while (*p == '/')
            ++p;
        if (*p == '\0') {
            if (used == 0)
                NoteFolderFailure("Cannot create", "an empty path", ENOENT);
            return used > 0;
        }
        const char* end = p;
        while (*end != '\0' && *end != '/')
            ++end;
        std::size_t length = static_cast<std::size_t>(end - p);
        // No slash is added at the start of a relative path or straight after the root, which
        // already ends in one.
        bool separator = used > 0 && prefix[used - 1] != '/';
        // Counts the separator, the component and the terminating zero before anything is copied,
        // so the memcpy below stays inside prefix.
        if (used + (separator ? 1 : 0) + length + 1 > sizeof prefix) {
            NoteFolderFailure("Cannot create", path, ENAMETOOLONG);
            return false;
        }
        if (separator)
            prefix[used++] = '/';
        std::memcpy(prefix + used, p, length);
        used += length;
        prefix[used] = '\0';
        // EEXIST is accepted because another process may create the folder between the check and
        // mkdir.
        if (!PathExists(prefix) && mkdir(prefix, 0777) != 0 && errno != EEXIST) {
            NoteFolderFailure("Cannot create", prefix, errno);
            return false;
        }
        p = end;
    }
}

namespace {

// Empties the directory open as `dirFd` (which it closes); `path` names it for the log.
// Hidden entries are neither found nor deleted; links are deleted, never followed. Every entry
// that cannot be removed is noted with its reason, and the walk goes on.
bool EraseEntries(JobEngine& engine, int dirFd, const char* path)
{
    engine.LogLine("DECK: Erasing %s", path);
    // On success the stream owns dirFd and closedir closes it. On failure the descriptor is still
    // ours, hence the explicit close.
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        engine.NoteFolderFailure("Cannot read", path, errno);
        close(dirFd);
        return false;
    }
    bool ok = true;
    auto failed = [&](const char* action, const char* name, int error) {
        char child[4096];
        std::snprintf(child, sizeof child, "%s/%s", path, name);
        engine.NoteFolderFailure(action, child, error);
        ok = false;
    };
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // A hidden entry left in a subfolder makes the later removal of that subfolder fail as not
        // empty, which is noted and turns the result false. In the top folder it has no such
        // effect, since that folder itself is not removed.
        if (name[0] == '.')
            continue;  // ".", ".." and hidden entries
        struct stat info;
        // Entries are reached by name relative to the open directory, not by full path, so
        // renaming a parent meanwhile cannot send the deletion elsewhere. Links are described as
        // themselves and therefore take the plain unlink branch.
        if (fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            failed("Cannot remove", name, errno);
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            if (unlinkat(dirfd(dir), name, 0) != 0)
                failed("Cannot remove", name, errno);
            continue;
        }
        char child[4096];
        int n = std::snprintf(child, sizeof child, "%s/%s", path, name);
        // The full child path serves the log and the recursion, so a subfolder whose path would be
        // cut short is noted and left alone.
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof child) {
            failed("Cannot remove", name, ENAMETOOLONG);
            continue;
        }
        // O_NOFOLLOW and O_DIRECTORY repeat the type check at the moment of opening, in case the
        // entry was replaced by a link or a file after fstatat.
        int childFd = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (childFd < 0) {
            failed("Cannot read", name, errno);
            continue;
        }
        // The recursive call stands first, so the subfolder is still emptied when ok is already
        // false. The removal must come after it, because only an empty folder can be removed.
        ok = EraseEntries(engine, childFd, child) && ok;
        if (unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0)
            failed("Cannot remove", name, errno);
    }
    closedir(dir);
    return ok;
}

}  // namespace

// Empties the folder but keeps the folder itself. A folder that cannot be opened, a missing one
// included, gives false with the reason in folderError_.
bool JobEngine::EraseTree(const char* directory)
{
    folderError_[0] = '\0';
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved before lstat can overwrite it. Opening a link with these flags may report
        // "not a directory", so a link is recognised here and turned into ELOOP, for which
        // NoteFolderFailure has its own wording.
        int error = errno;
        struct stat info;
        if (lstat(directory, &info) == 0 && S_ISLNK(info.st_mode))
            error = ELOOP;
        LogLine("DECK: Erasing %s", directory);
        NoteFolderFailure("Cannot erase", directory, error);
        return false;
    }
    return EraseEntries(*this, fd, directory);
}

void JobEngine::RegisterChild(pid_t pid) { tools_.Register(pid); }

bool JobEngine::EndStep() { return tools_.EndStep(); }

// Clearing actionsLeft_ keeps RunJob from beginning another action, and aborted_ makes it report
// the run as aborted.
bool JobEngine::KillRegisteredChild()
{
    return tools_.EndAbortable([&] {
        state_.actionsLeft_.store(0);
        state_.aborted_.store(true);
    });
}

// Unlike KillRegisteredChild this leaves aborted_ alone: it stops further actions without marking
// the run as aborted by the user.
void JobEngine::EndRunningTools()
{
    tools_.EndAll([&] { state_.actionsLeft_.store(0); });
}

// Asks only while an abortable tool is registered. The result tells whether KillRegisteredChild
// ended a tool, not whether the user agreed: it can be false after a yes if the tool finished
// first.
bool JobEngine::Abort()
{
    if (state_.abortable_.load() == kNoPid)
        return false;
    if (!events_.Ask(Question::kAbortRun))
        return false;
    // The answer holds even when the tool ended while the question was open: no further step
    // of the run begins.
    state_.actionsLeft_.store(0);
    state_.aborted_.store(true);
    LogError("DECK: Aborted by the user !");
    return KillRegisteredChild();
}

// A cancel stops the run just as Abort does, but no tool is killed here; the calling step has to
// act on the returned answer itself.
WaitAnswer JobEngine::AskWaiting(const WaitQuestion& question)
{
    const WaitAnswer answer = events_.AskWaiting(question);
    if (answer == WaitAnswer::kCancel) {
        state_.actionsLeft_.store(0);
        state_.aborted_.store(true);
        LogError("DECK: Aborted by the user !");
    }
    return answer;
}

// The general line is always logged. The second names the program if it is known, and adds the
// system's reason only for a nonzero error.
void JobEngine::ReportSpawnFailure(const char* program, int error)
{
    LogError("DECK: Failed to spawn child process !");
    if (program != nullptr && error != 0)
        LogError("DECK: Cannot start %s: %s (see File - Configure) !", program, ErrorText(error));
    else if (program != nullptr)
        LogError("DECK: Cannot start %s (see File - Configure) !", program);
}

void JobEngine::ReportPipeFailure(const char* program, int error)
{
    LogError("DECK: Cannot make the pipes for %s: %s !", FileNameOf(program), ErrorText(error));
}

void JobEngine::Problem(const char* format, const char* argument, const char* detail)
{
    char text[kLogTextSize];
    // snprintf returns the length the whole text would need, so n can exceed the buffer. The
    // detail is appended on its own line only when the first part fitted; otherwise text + n would
    // point past the end.
    int n = std::snprintf(text, sizeof text, format, argument);
    if (detail[0] != '\0' && n > 0 && static_cast<std::size_t>(n) < sizeof text)
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "\n%s", detail);
    events_.Problem(text);
}

// Has to come before LoadSettings to have an effect there, since that is where perUser_ and this
// path decide whether the work folder is made.
void JobEngine::UsePerUserPlaces(const char* defaultWorkPath)
{
    perUser_ = true;
    CopyField(defaultWorkPath_, sizeof defaultWorkPath_, defaultWorkPath);
}

std::vector<std::string> JobEngine::LoadSettings(Settings& settings, SettingsReport* report)
{
    // The leading :: selects the free function; the bare name would find this member instead.
    std::vector<std::string> problems = ::LoadSettings(settings, programDir_, 0, DefaultWorkPath(), report);
    // The default work path is made on first use, so that it can be measured and listed.
    if (perUser_ && settings.WorkPath[0] != '\0' && std::strcmp(settings.WorkPath, defaultWorkPath_) == 0)
        MakeFolderPath(settings.WorkPath);
    return problems;
}

void JobEngine::SaveSettings(const Settings& settings) { ::SaveSettings(settings, programDir_); }

// Returning false means the user chose to stay, and then nothing is saved. With no run going there
// is no question and the settings are saved at once.
bool JobEngine::CanClose(const Settings& settings)
{
    if (state_.Going() && !events_.Ask(Question::kQuitDuringRun))
        return false;
    SaveSettings(settings);
    return true;
}

void JobEngine::RunJob()
{
    ProjectRecord& record = *run_;
    // StartRun has begun the run; a caller that runs the record as it stands begins it here.
    if (!state_.going_.exchange(true))
        state_.actionsLeft_.store(record.SelectedActions);
    // Clears what an earlier run left behind: without these two steps an old abort or an old
    // folder name would show up in this run's result.
    state_.aborted_.store(false);
    NoteMadeFolder("");
    // Each chosen action bit is one action of the run.
    runProgress_.Start(static_cast<unsigned>(std::popcount(state_.actionsLeft_.load())));
    events_.RunStarted(record.ActionText);
    char target[kTargetSize];
    // A relative work path that begins with "-" would read as an option to the tools.
    std::snprintf(target, sizeof target, "%s%s/%s", record.WorkPath[0] == '-' ? "./" : "", record.WorkPath,
                  record.FolderName);
    BuildRecordParams(record);

    // A run that reads or writes the project holds it from its first action to its end.
    ProjectLock project;
    // Opening the project comes before any action, so a project that cannot be opened fails the
    // whole run with nothing started. The lock is a local of this function and is therefore held
    // across all the actions.
    const ActionRow* chosen = ActionWithBits(state_.actionsLeft_.load());
    if (chosen != nullptr && UsesProjectFolder(*chosen) && ValidProjectName(record.FolderName) &&
        !OpenProject(*this, target, chosen->needsTitleSets, project)) {
        EndRun(RunOutcome::kFailed);
        return;
    }

    std::unique_ptr<Action> failedAction;  // the failed action, which says what it stops
    // The rows that run an action, in table order; a chaining row's bits choose its parts.
    for (const ActionRow& row : ActionTable()) {
        if (row.make == nullptr)
            continue;
        // Read afresh before each action: Abort clears it, so that no further action begins.
        const std::uint32_t chosenBits = state_.actionsLeft_.load();
        // Keeps the chosen bits this row covers, its own and the shared ones. With bits 001,
        // shares 110 and chosen 011 the action receives 011. Shared bits alone do not start the
        // row, as the next line requires one of its own.
        const std::uint32_t selected = chosenBits & (row.bits | row.shares);
        std::unique_ptr<Action> action = (chosenBits & row.bits) != 0 ? row.make(record, selected) : nullptr;
        if (action == nullptr)
            continue;
        // Checked only once a further action is due, so the note about skipped work appears just
        // when something is really skipped. A failure in the last action logs no note.
        if (failedAction != nullptr) {
            if (const char* note = failedAction->SkipNote())
                LogError("%s", note);
            break;
        }
        runProgress_.BeginPart();
        // fetch_or returns the value from before the change, so selected is added again to report
        // the state that now holds.
        events_.ActionsRunning(state_.running_.fetch_or(selected) | selected);
        const RunOutcome outcome = action->Run(*this, target);
        state_.running_.fetch_and(~selected);
        if (outcome == RunOutcome::kFailed)
            failedAction = std::move(action);
    }

    EndStep();
    // Abort outranks failure, because an aborted tool can leave a failed action behind.
    EndRun(state_.aborted_.load()        ? RunOutcome::kAborted
               : failedAction != nullptr ? RunOutcome::kFailed
                                         : RunOutcome::kDone);
}

// Stores the folder for the run in progress. MadeFolder does not show it until EndRun copies it to
// shownFolder_, so a reader during a run still gets the previous run's folder.
void JobEngine::NoteMadeFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(statusMutex_);
    CopyField(madeFolder_, sizeof madeFolder_, folder);
}

void JobEngine::MadeFolder(char* buffer, std::size_t size) const
{
    if (buffer == nullptr || size == 0)
        return;
    std::lock_guard<std::mutex> lock(statusMutex_);
    std::snprintf(buffer, size, "%s", shownFolder_);
}

// Builds the final text under the lock and then releases the run. A run that did not end as done
// loses its folder name first, so the "done, in" text cannot appear for a failure or an abort.
void JobEngine::EndRun(RunOutcome outcome)
{
    char status[kRunStatusSize];
    {
        std::lock_guard<std::mutex> lock(statusMutex_);
        if (outcome != RunOutcome::kDone)
            madeFolder_[0] = '\0';
        std::snprintf(shownFolder_, sizeof shownFolder_, "%s", madeFolder_);
        // Shown in the user's language, never logged. Only a run that is done names a folder.
        const char* action = _(run_->ActionText);
        if (shownFolder_[0] != '\0')
            // TRANSLATORS: the action's name, then the folder the run made.
            std::snprintf(status, sizeof status, _("%s: done, in %s"), action, shownFolder_);
        else if (outcome == RunOutcome::kFailed)
            std::snprintf(status, sizeof status, _("%s: failed, see Log"), action);
        else if (outcome == RunOutcome::kAborted)
            std::snprintf(status, sizeof status, _("%s: aborted"), action);
        else
            std::snprintf(status, sizeof status, _("%s: done"), action);
        std::snprintf(lastRunStatus_, sizeof lastRunStatus_, "%s", status);
    }
    // The run is over before its end is shown: what the front end asks meanwhile sees it idle.
    state_.running_.store(0);
    state_.going_.store(false);
    events_.RunEnded(outcome, status);
}

void JobEngine::LastRunStatus(char* buffer, std::size_t size) const
{
    if (buffer == nullptr || size == 0)
        return;
    std::lock_guard<std::mutex> lock(statusMutex_);
    std::snprintf(buffer, size, "%s", lastRunStatus_);
}

// Returns the thread id, or -1 when the rule, the user, a competing start or the thread creation
// stops it.
int JobEngine::StartRun(const Settings& settings, const Project& project)
{
    if (state_.Going() || !CanStart(settings, project, false))
        return -1;
    if (!events_.Ask(Question::kStartRun))
        return -1;
    bool expected = false;
    // The first Going test may be outdated once the question is answered. The exchange lets
    // exactly one caller through, and only that caller may write to *run_ below.
    if (!state_.going_.compare_exchange_strong(expected, true))
        return -1;
    // The run works on its own copy: whatever the front end changes from now on is for the next.
    static_cast<Settings&>(*run_) = settings;
    static_cast<Project&>(*run_) = project;
    state_.actionsLeft_.store(project.SelectedActions);
    CThreadStarter<JobEngine> starter;
    int id = starter.Start(this, &JobEngine::RunJob, kWorkerStackSize, kPriorityUnchanged);
    // Without this reset a failed thread start would leave the engine busy for good, since no
    // worker exists to reach EndRun.
    if (id == -1)
        state_.going_.store(false);
    return id;
}
