/*
 * Reads and writes project files: a heading with a format version, then KEY=VALUE lines, with the
 * title sets last. Reading loads the whole text, parses it line by line into a ProjectFile and
 * hands that over when every line has passed. Writing builds the whole text in memory, checks it
 * and then replaces the file. File names are absolute in memory and relative to the project file's
 * folder on disk where they lie below it. Keys that are not known are carried along, so that they
 * survive reading and writing.
 */
#include "jobs/project_file.h"
#include "jobs/error_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <strings.h>

#include "jobs/action_table.h"
#include "jobs/job_engine.h"
#include "jobs/language_code.h"
#include "jobs/settings_table.h"
#include "jobs/title_media.h"
#include "platform/profile/profile.h"

namespace {

// The trailing space belongs to the heading: the version number follows it directly.
constexpr char kHeading[] = "BurnDeck project ";
// A project file is a few lines a title set: anything much larger is no project file.
constexpr off_t kMostBytes = 1 << 20;

// This order is the order of the settings in memory and in a written file; Reader sorts by it and
// ProjectFileOf walks it.
constexpr const char* kProjectSettings[] = {
    "TvStandard", "DiscSize",     "TitleMenu",    "MenuTitle",     "MenuBackground",
    "MenuMusic",  "MenuLanguage", "MaxVideoRate", "EncodeQuality", "ChapterMinutes",
};
// The settings that name files, kept relative to the project file like the title files.
bool NamesFile(std::string_view key) { return key == "MenuBackground" || key == "MenuMusic"; }

// The sizes are compared first because a string_view need not end in a zero byte; letter case does
// not count.
bool SameKey(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Returns the spelling of the table, not that of the file, so that later comparisons with == and
// NamesFile work whatever case the file used.
const char* ProjectSettingNamed(std::string_view key)
{
    for (const char* name : kProjectSettings)
        if (SameKey(key, name))
            return name;
    return nullptr;
}

// Works on the text alone: "..", "." and links stay as they are. When the working folder cannot be
// told, the name comes back relative.
std::string AbsoluteName(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

// The folder the project file lies in, absolute, without a trailing slash ("" for "/").
std::string FolderOf(const std::string& file)
{
    const std::string absolute = AbsoluteName(file);
    const std::size_t slash = absolute.rfind('/');
    return slash == std::string::npos ? std::string() : absolute.substr(0, slash);
}

// The slash in the prefix keeps a neighbour folder from matching: with the folder "/v/film",
// "/v/film/a.mpg" becomes "a.mpg", but "/v/film2/a.mpg" stays whole.
std::string Relative(const std::string& folder, const std::string& path)
{
    const std::string prefix = folder + "/";
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}

// The reverse of Relative. An empty value stays empty, so a setting without a file does not turn
// into the folder's name; with the folder "" for the root, "a.mpg" becomes "/a.mpg".
std::string Resolved(const std::string& folder, const std::string& value)
{
    return value.empty() || value.front() == '/' ? value : folder + "/" + value;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// The whole file, refusing anything but a regular file of a project file's size, without ever
// waiting on a FIFO or a device.
bool ReadWhole(const std::string& file, std::string& text, std::string& error)
{
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = file + ": " + ErrorText(errno);
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        error = file + ": it is not a file";
        ok = false;
    } else if (ok && info.st_size > kMostBytes) {
        error = file + ": it is too large for a project file";
        ok = false;
    }
    char buffer[8192];
    while (ok) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no failure: the read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = file + ": " + ErrorText(errno);
            ok = false;
        }
        // Zero is the end of the file and leaves ok true; a read error has already set it to
        // false.
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return ok;
}

// Parses the text of one file. Read cuts it into lines and Take sends each to the method for its
// key; the flags remember what the current title set and subtitle already have. An instance serves
// one Read, since the line count and the flags are not set back.
class Reader {
public:
    Reader(const std::string& file) : File(file), Folder(FolderOf(file)), Scratch(std::make_unique<Settings>()) {}

    bool Read(const std::string& text, ProjectFile& out, std::string& error)
    {
        std::size_t at = 0;
        while (at < text.size() || Line == 0) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(at, end - at);
            at = end + 1;
            Line += 1;
            // Lines that end in CR LF are read like those that end in LF.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!Take(line, out)) {
                error = File + ": line " + std::to_string(Line) + ": " + Problem;
                return false;
            }
            // The last line had no line feed, so nothing follows it.
            if (end == text.size())
                break;
        }
        // A file without a Name line is named after the file itself. That name has not been
        // through TakeName, which is why the check below is made for both cases.
        if (out.name.empty())
            out.name = ProjectFileStem(File);
        if (!ValidProjectName(out.name.c_str()) || out.name.size() >= kFolderNameSize) {
            error = File + ": the project name \"" + out.name + "\" cannot be a folder name";
            return false;
        }
        // In the order the settings are listed, so that a file read and written again compares equal.
        std::vector<ProjectFileKey> ordered;
        // The setting keys already have the table's spelling and TakeSetting refuses doubles, so
        // this moves each setting over once.
        for (const char* name : kProjectSettings)
            for (const ProjectFileKey& setting : out.settings)
                if (setting.key == name)
                    ordered.push_back(setting);
        out.settings = std::move(ordered);
        return true;
    }

private:
    // Keeps the reason for Read, which puts the file and line number before it; returning false
    // lets callers write "return Fail(...)".
    bool Fail(std::string problem)
    {
        Problem = std::move(problem);
        return false;
    }

    bool Take(const std::string& line, ProjectFile& out)
    {
        // Values are later passed on through c_str(), where a zero byte would cut them short
        // unnoticed.
        if (line.find('\0') != std::string::npos)
            return Fail("it holds a zero byte");
        if (Line == 1)
            return TakeHeading(line);
        if (line.empty() || line.front() == '#')
            return true;
        // The first "=" divides the line, so a value may hold more of them. Nothing is trimmed:
        // "Name = x" has the key "Name " with its blank, which is not the key Name.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            return Fail("\"" + line + "\" is not a KEY=VALUE line");
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (SameKey(key, "Title"))
            return TakeTitle(value, out);
        if (SameKey(key, "Label")) {
            // A Label goes to the last Title read, so there must be one.
            if (out.titles.empty())
                return Fail("Label stands before any Title");
            if (LabelSeen)
                return Fail("the title set of line " + std::to_string(TitleLine) + " has a second Label");
            if (value.size() >= kMenuTextSize)
                return Fail("the label is longer than " + std::to_string(kMenuTextSize - 1) + " bytes");
            LabelSeen = true;
            out.titles.back().label = value;
            return true;
        }
        if (SameKey(key, "Subtitle"))
            return TakeSubtitle(value, out);
        if (SameKey(key, "SubtitleLang"))
            return TakeSubtitleLanguage(value, out);
        if (!out.titles.empty()) {
            // Title sets come last: what follows a Title belongs to it.
            if (ProjectSettingNamed(key) || SameKey(key, "Name") || SameKey(key, "Action"))
                return Fail(key + " must stand before the first Title");
            // A key that is not known is kept with its title set, and WriteProjectFile puts it
            // back under the same Title.
            out.titles.back().kept.push_back({key, value});
            return true;
        }
        if (SameKey(key, "Name"))
            return TakeName(value, out);
        if (SameKey(key, "Action")) {
            if (!out.action.empty())
                return Fail("Action is given twice");
            // An empty Action counts as none, so a later Action line may still name one.
            if (value.empty())
                return true;
            if (!ActionNamed(value.c_str()))
                return Fail("there is no action \"" + value + "\"");
            out.action = value;
            return true;
        }
        if (const char* name = ProjectSettingNamed(key))
            return TakeSetting(name, value, out);
        // Not an error: the line is kept for writing the file back.
        out.kept.push_back({key, value});
        return true;
    }

    bool TakeHeading(const std::string& line)
    {
        // One less than the array, whose last byte is the closing zero.
        const std::size_t length = sizeof kHeading - 1;
        if (line.compare(0, length, kHeading) != 0)
            return Fail("not a BurnDeck project file (the first line must be \"BurnDeck project " +
                        std::to_string(kProjectFileVersion) + "\")");
        const std::string version = line.substr(length);
        // At most six digits, so std::stoi below can neither throw nor overflow.
        if (version.empty() || version.size() > 6 || version.find_first_not_of("0123456789") != std::string::npos)
            return Fail("\"" + version + "\" is no format version");
        if (std::stoi(version) > kProjectFileVersion)
            return Fail("the file has format version " + version + ", newer than this BurnDeck reads (" +
                        std::to_string(kProjectFileVersion) + ")");
        // Catches "0" and its longer forms such as "000", which pass the digit test.
        if (std::stoi(version) < 1)
            return Fail("\"" + version + "\" is no format version");
        return true;
    }

    bool TakeName(const std::string& value, ProjectFile& out)
    {
        if (NameSeen)
            return Fail("Name is given twice");
        NameSeen = true;
        // The field needs one byte for the closing zero, so the longest name has kFolderNameSize -
        // 1 bytes.
        if (value.size() >= kFolderNameSize)
            return Fail("the project name is longer than " + std::to_string(kFolderNameSize - 1) + " bytes");
        if (!ValidProjectName(value.c_str()))
            return Fail("the project name \"" + value + "\" may not be empty, \".\", \"..\" or contain \"/\"");
        out.name = value;
        return true;
    }

    bool TakeSetting(const char* name, const std::string& given, ProjectFile& out)
    {
        for (const ProjectFileKey& setting : out.settings)
            if (setting.key == name)
                return Fail(std::string(name) + " is given twice");
        // Made absolute before the check, so that the value is tested and stored in the form the
        // settings will hold.
        const std::string value = NamesFile(name) ? Resolved(Folder, given) : given;
        std::string why;
        // The trial runs on Scratch; the caller's settings stay untouched even if a later line is
        // refused.
        if (!SetSettingValue(Scratch.get(), name, value, why))
            return Fail(why);
        out.settings.push_back({name, value});
        return true;
    }

    bool TakeTitle(const std::string& value, ProjectFile& out)
    {
        if (value.empty())
            return Fail("Title names no file");
        // Tested before the new title set is added, so the list can reach the limit but not pass
        // it.
        if (out.titles.size() >= kMaxDvdTitleSets)
            return Fail("more than the " + std::to_string(kMaxDvdTitleSets) + " title sets a disc holds");
        const std::string path = Resolved(Folder, value);
        // The limit applies to the absolute name, so a short relative one can still be refused in
        // a deep folder.
        if (path.size() >= kPathSize)
            return Fail("the title file name " + path + " is longer than " + std::to_string(kPathSize - 1) +
                        " characters");
        out.titles.push_back({path, "", {}, {}});
        // The new title set may have its own Label. LanguageSeen needs no reset here:
        // TakeSubtitleLanguage refuses a title set without subtitles before it looks at that flag.
        LabelSeen = false;
        TitleLine = Line;
        return true;
    }

    bool TakeSubtitle(const std::string& value, ProjectFile& out)
    {
        if (out.titles.empty())
            return Fail("Subtitle stands before any Title");
        if (value.empty())
            return Fail("Subtitle names no file");
        std::vector<ProjectFileSubtitle>& subtitles = out.titles.back().subtitles;
        if (subtitles.size() >= kMaxSubpictureStreams)
            return Fail("the title set of line " + std::to_string(TitleLine) + " has more than the " +
                        std::to_string(kMaxSubpictureStreams) + " subtitles a title set holds");
        const std::string path = Resolved(Folder, value);
        if (path.size() >= kPathSize)
            return Fail("the subtitle file name " + path + " is longer than " + std::to_string(kPathSize - 1) +
                        " characters");
        subtitles.push_back({path, ""});
        // Each Subtitle may be followed by one SubtitleLang of its own.
        LanguageSeen = false;
        SubtitleLine = Line;
        return true;
    }

    bool TakeSubtitleLanguage(const std::string& value, ProjectFile& out)
    {
        if (out.titles.empty() || out.titles.back().subtitles.empty())
            return Fail("SubtitleLang stands before any Subtitle");
        if (LanguageSeen)
            return Fail("the subtitle file of line " + std::to_string(SubtitleLine) + " has a second SubtitleLang");
        // Room for the two letters and the closing zero; the code found is stored, not the text
        // given, so the file's own spelling of the language is not kept.
        char code[3];
        if (!TwoLetterLanguage(value, code))
            return Fail("\"" + value + "\" is no language a DVD can name (en, de, fra, ...)");
        LanguageSeen = true;
        out.titles.back().subtitles.back().language = code;
        return true;
    }

    // A reference, so the string given to the constructor must outlive the Reader.
    const std::string& File;
    const std::string Folder;
    std::unique_ptr<Settings> Scratch;  // takes each setting as a check of its value
    unsigned Line = 0;
    unsigned TitleLine = 0;
    unsigned SubtitleLine = 0;
    bool NameSeen = false;
    bool LabelSeen = false;
    bool LanguageSeen = false;  // the last Subtitle has its SubtitleLang
    std::string Problem;
};

void Append(std::string& out, const std::string& key, const std::string& value)
{
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

// Gives a setting as the text a project file holds: numbers in decimal, others through the key's
// own read function. A name without a key gives an empty text.
std::string SettingText(const Settings& settings, const char* name)
{
    const SettingKey* key = FindSettingKey(name, true);
    if (!key)
        return "";
    return key->type == SettingType::kNumber ? std::to_string(settings.*(key->number))
                                             : std::string(key->read(settings));
}

}  // namespace

std::span<const char* const> ProjectSettingNames() { return kProjectSettings; }

// Leaves `out` as it was unless the whole file is accepted.
bool ReadProjectFile(const std::string& file, ProjectFile& out, std::string& error)
{
    std::string text;
    if (!ReadWhole(file, text, error))
        return false;
    ProjectFile read;
    Reader reader(file);
    if (!reader.Read(text, read, error))
        return false;
    out = std::move(read);
    return true;
}

// Writes the lines in the order Reader needs: name, action and settings before the first Title,
// then each title set with its own lines. The file is not touched until the text is complete and
// checked.
bool WriteProjectFile(const std::string& file, const ProjectFile& project, std::string& error)
{
    const std::string folder = FolderOf(file);
    std::string text = kHeading + std::to_string(kProjectFileVersion) + "\n";
    // Pointers into `project`, which must not change before the check below. They lead to the full
    // values, so a message shows the whole path and not the shortened one.
    std::vector<const std::string*> values;
    Append(text, "Name", project.name);
    values.push_back(&project.name);
    if (!project.action.empty())
        Append(text, "Action", project.action);
    for (const ProjectFileKey& setting : project.settings) {
        Append(text, setting.key, NamesFile(setting.key) ? Relative(folder, setting.value) : setting.value);
        values.push_back(&setting.value);
    }
    for (const ProjectFileKey& kept : project.kept) {
        Append(text, kept.key, kept.value);
        values.push_back(&kept.value);
    }
    // Label, Subtitle and SubtitleLang carry no number and belong to the Title or Subtitle last
    // read, so their order here decides where they land on reading.
    for (const ProjectFileTitle& title : project.titles) {
        Append(text, "Title", Relative(folder, title.path));
        values.push_back(&title.path);
        if (!title.label.empty()) {
            Append(text, "Label", title.label);
            values.push_back(&title.label);
        }
        for (const ProjectFileSubtitle& subtitle : title.subtitles) {
            Append(text, "Subtitle", Relative(folder, subtitle.path));
            values.push_back(&subtitle.path);
            if (!subtitle.language.empty()) {
                Append(text, "SubtitleLang", subtitle.language);
                values.push_back(&subtitle.language);
            }
        }
        for (const ProjectFileKey& kept : title.kept) {
            Append(text, kept.key, kept.value);
            values.push_back(&kept.value);
        }
    }
    for (const std::string* value : values) {
        // A line break would split the value, and the rest would be read as a line of its own.
        if (HasLineBreak(*value)) {
            error = file + ": a project file cannot hold a name with a line break: " + *value;
            return false;
        }
    }
    int failure = 0;
    if (!PrfReplaceFile(file.c_str(), text, &failure)) {
        error = file + ": " + ErrorText(failure);
        return false;
    }
    return true;
}

// Builds the file contents from the current settings and project. `keptFrom`, which may be null,
// is a file read earlier whose unknown lines are to be carried over.
ProjectFile ProjectFileOf(const Settings& settings, const Project& project, const ProjectFile* keptFrom)
{
    ProjectFile out;
    out.name = settings.FolderName;
    // Without an action row for these bits the action stays empty, and WriteProjectFile then
    // writes no Action line.
    if (const ActionRow* row = ActionWithBits(project.SelectedActions))
        out.action = row->cliName;
    for (const char* name : kProjectSettings)
        out.settings.push_back({name, SettingText(settings, name)});
    // Bounded by the array size as well as the count, so a count that is too large cannot lead
    // past the arrays.
    for (std::uint32_t i = 0; i < project.TitleCount && i < kMaxTitleSets; ++i) {
        ProjectFileTitle title{project.TitlePath[i], project.TitleLabel[i], {}, {}};
        // The named subtitles of all title sets share one list and tell their title set by its
        // index; their order within a title set is kept.
        for (std::uint32_t n = 0; n < project.NamedSubtitleCount && n < kMaxNamedSubtitles; ++n)
            if (project.NamedSubtitles[n].title == i)
                title.subtitles.push_back({project.NamedSubtitles[n].path, project.NamedSubtitles[n].language});
        if (keptFrom)
            for (const ProjectFileTitle& old : keptFrom->titles)
                if (old.path == title.path) {
                    // Title sets are matched by path, not by position, so the kept lines follow a
                    // title set that was moved. The first match counts.
                    title.kept = old.kept;
                    break;
                }
        out.titles.push_back(std::move(title));
    }
    if (keptFrom)
        out.kept = keptFrom->kept;
    return out;
}

// The reasons are dropped because Reader has already tried each value of a file it read. Settings
// the file does not name keep their values.
void TakeProjectSettings(const ProjectFile& file, Settings& settings)
{
    CopyField(settings.FolderName, file.name.c_str());
    std::string ignored;
    for (const ProjectFileKey& setting : file.settings)
        SetSettingValue(&settings, setting.key.c_str(), setting.value, ignored);
}

// Cuts the folders and the suffix; a name without the suffix comes back whole.
std::string ProjectFileStem(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (IsProjectFileName(name))
        name.resize(name.size() - (sizeof kProjectFileSuffix - 1));
    return name;
}

// The suffix alone does not count, so ProjectFileStem cannot cut a name down to nothing. Letter
// case matters here.
bool IsProjectFileName(const std::string& path)
{
    const std::size_t length = sizeof kProjectFileSuffix - 1;
    return path.size() > length && path.compare(path.size() - length, length, kProjectFileSuffix) == 0;
}
