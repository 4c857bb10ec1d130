#include "platform/profile/profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// One key of a section. Keys and values read from the file point into its text, the value in
// its stored form (text, or "hex:" and digits), with the line it stands on; a value written
// since holds its bytes themselves (`raw`) in storage the profile owns, and `binary` when it was
// written as data, which is always stored in the hex form.
struct ProfileEntry {
    std::string_view key;
    std::string_view value;
    bool raw = false;
    bool binary = false;
    std::uint32_t line = 0;  // from 1; 0 for a value written since the file was read
};

struct ProfileSection {
    std::string_view name;
    std::vector<ProfileEntry> entries;
};

// Key lines of a hand-written file that stand before its first section: no query reads them,
// and a save writes them back first, as they were.
struct LooseLine {
    std::string_view key;
    std::string_view text;  // the whole line, without its line end
    std::uint32_t line;
};

// One change of an update, as far as needed to take it back.
struct ProfileUndo {
    enum Kind { Replaced, Appended, Erased, SectionAdded } kind;
    std::size_t section;
    std::size_t entry;
    ProfileEntry old;
};

// Never moved once made: the views point into `text` and `owned`.
struct ProfileFile {
    std::string path;
    std::string text;               // the file as read
    std::deque<std::string> owned;  // names and values written since
    std::vector<ProfileSection> sections;
    std::vector<LooseLine> loose;
    std::unordered_map<std::string_view, std::size_t> sectionIndex;
    bool updating = false;
    std::vector<ProfileUndo> undo;  // the changes of the running update, in order
};

std::mutex gProfileMutex;  // guards every ProfileFile, including the user profile
ProfileFile* gUserProfile = nullptr;

constexpr std::string_view kHexPrefix = "hex:";
// Temporary files are "<name><kTempInfix>XXXXXX" beside the profile.
constexpr std::string_view kTempInfix = ".save-";
constexpr std::size_t kTempRandomLength = 6;
constexpr std::size_t kWriteChunk = 1 << 20;

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool DecodeHex(std::string_view text, std::string& bytes)
{
    if ((text.size() % 2) != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = HexDigitValue(text[i]);
        int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

// A value read back from a line: "hex:" with valid digits gives those bytes; anything else is
// text and gets its terminator back.
std::string DecodeValue(std::string_view text)
{
    std::string bytes;
    if (text.substr(0, kHexPrefix.size()) == kHexPrefix && DecodeHex(text.substr(kHexPrefix.size()), bytes))
        return bytes;
    bytes = text;
    bytes.push_back('\0');
    return bytes;
}

// Text form only for a terminated string without inner zeros or line ends that cannot be
// mistaken for the hex form.
bool StorableAsText(std::string_view bytes)
{
    if (bytes.empty() || bytes.back() != '\0')
        return false;
    std::string_view text = bytes.substr(0, bytes.size() - 1);
    if (text.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos)
        return false;
    return text.substr(0, kHexPrefix.size()) != kHexPrefix;
}

void AppendHex(std::string& out, std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    out += kHexPrefix;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
}

void AppendEncoded(std::string& out, std::string_view bytes)
{
    if (StorableAsText(bytes))
        out.append(bytes.data(), bytes.size() - 1);
    else
        AppendHex(out, bytes);
}

std::string EntryBytes(const ProfileEntry& entry)
{
    return entry.raw ? std::string(entry.value) : DecodeValue(entry.value);
}

// The value as a save writes it: what encoding its bytes gives. A plain value read from the
// file is that already unless it holds a zero or a carriage return.
void AppendValue(std::string& out, const ProfileEntry& entry)
{
    if (entry.raw && entry.binary) {
        AppendHex(out, entry.value);
        return;
    }
    bool plain = !entry.raw && entry.value.substr(0, kHexPrefix.size()) != kHexPrefix &&
        entry.value.find_first_of(std::string_view("\0\r", 2)) == std::string_view::npos;
    if (plain)
        out += entry.value;
    else
        AppendEncoded(out, EntryBytes(entry));
}

bool ValidName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    return std::strpbrk(name, "=[]\n\r") == nullptr;
}

std::string_view Own(ProfileFile& file, std::string_view text) { return file.owned.emplace_back(text); }

std::size_t FindOrAddSection(ProfileFile& file, std::string_view name)
{
    auto [found, added] = file.sectionIndex.try_emplace(name, file.sections.size());
    if (added)
        file.sections.push_back({name, {}});
    return found->second;
}

// A section named twice in a hand-edited file is one section: reads take the first entry of a
// key and writes change that entry, so both always meet.
void Parse(ProfileFile& file)
{
    const std::string_view all(file.text);
    std::size_t current = SIZE_MAX;  // the section the following keys belong to
    std::size_t start = 0;
    std::uint32_t number = 0;
    while (start < all.size()) {
        ++number;
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = FindOrAddSection(file, line.substr(1, line.size() - 2));
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0)
            continue;  // not a key line
        if (current == SIZE_MAX)
            file.loose.push_back({line.substr(0, equals), line, number});
        else
            file.sections[current].entries.push_back(
                {line.substr(0, equals), line.substr(equals + 1), false, false, number});
    }
}

bool ReadWholeFile(int fd, std::string& content)
{
    struct stat info;
    if (fstat(fd, &info) == 0 && info.st_size > 0)
        content.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        content.append(chunk, static_cast<std::size_t>(got));
    }
}

// Opens an existing profile without blocking and keeps it only when it is a regular file: a
// FIFO, a device or a folder under the profile's name is refused (EINVAL), never waited on.
int OpenExisting(const char* path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Reading follows a link (the settings may be kept elsewhere); creating never does: O_EXCL
// refuses every name that exists, a dangling link included, so no file appears where a link
// points. A dangling link leaves `fd` at -1 and reads as an empty profile; saving replaces
// the link by a file. False when the profile can be neither read nor created.
bool OpenForReading(const char* path, int& fd)
{
    fd = OpenExisting(path);
    if (fd >= 0 || errno != ENOENT)
        return fd >= 0;
    fd = open(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST)
        return fd >= 0;
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode))
        return true;
    fd = OpenExisting(path);  // made by someone else meanwhile
    return fd >= 0;
}

ProfileFile* LoadProfile(const char* path)
{
    int fd = -1;
    if (!OpenForReading(path, fd))
        return nullptr;
    auto* file = new ProfileFile;
    file->path = path;
    bool ok = fd < 0 || ReadWholeFile(fd, file->text);
    if (fd >= 0)
        close(fd);
    if (!ok) {
        delete file;
        return nullptr;
    }
    Parse(*file);
    return file;
}

bool WriteAll(int fd, std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// The whole profile into `fd`, a chunk at a time, so a large file is never held twice.
bool WriteProfile(int fd, const ProfileFile& file)
{
    std::string out;
    out.reserve(kWriteChunk + 4096);
    for (const LooseLine& loose : file.loose) {
        out += loose.text;
        out += '\n';
    }
    for (const ProfileSection& section : file.sections) {
        if (section.entries.empty())
            continue;
        out += '[';
        out += section.name;
        out += "]\n";
        for (const ProfileEntry& entry : section.entries) {
            out += entry.key;
            out += '=';
            AppendValue(out, entry);
            out += '\n';
            if (out.size() >= kWriteChunk) {
                if (!WriteAll(fd, out))
                    return false;
                out.clear();
            }
        }
    }
    return WriteAll(fd, out);
}

void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsTemporaryName(std::string_view candidate, std::string_view profileName)
{
    if (candidate.size() != profileName.size() + kTempInfix.size() + kTempRandomLength ||
        candidate.substr(0, profileName.size()) != profileName ||
        candidate.substr(profileName.size(), kTempInfix.size()) != kTempInfix)
        return false;
    for (char c : candidate.substr(candidate.size() - kTempRandomLength))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// A save holds an exclusive lock on its temporary file until the rename, so one of ours that
// nobody holds was left by a save that never ended (a crash, a kill). Only regular files of
// this user that carry the profile's temporary name are removed.
void RemoveStaleTemporaries(const std::string& path)
{
    std::string folder, profileName;
    SplitPath(path, folder, profileName);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    int dirFd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        if (!IsTemporaryName(entry->d_name, profileName))
            continue;
        int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held, named;
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            unlinkat(dirFd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

// A new temporary file beside the profile, locked; -1 when none can be made. The lock is
// checked to sit on the file that carries the name, in case a cleanup took the name between
// its creation and the lock.
int CreateTemporary(const std::string& path, std::string& name)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        name = path + std::string(kTempInfix) + std::string(kTempRandomLength, 'X');
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat held, named;
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &held) == 0 && lstat(name.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            return fd;
        close(fd);
    }
    return -1;
}

// Writes a temporary file beside the profile and renames it over the profile, so a reader
// sees either the old or the new file, never a half-written one. A failed save removes its
// temporary file again.
bool SaveProfile(const ProfileFile& file)
{
    RemoveStaleTemporaries(file.path);
    std::string temp;
    int fd = CreateTemporary(file.path, temp);
    if (fd < 0)
        return false;
    bool ok = WriteProfile(fd, file) && fchmod(fd, 0644) == 0 && fsync(fd) == 0 &&
        rename(temp.c_str(), file.path.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    close(fd);
    return ok;
}

bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

ProfileFile* OpenUserProfile()
{
    if (gUserProfile != nullptr)
        return gUserProfile;
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config != nullptr && config[0] == '/')
        base = config;
    else if (home != nullptr && home[0] == '/')
        base = std::string(home) + "/.config";
    else
        return nullptr;
    MakeDirectory(base);
    std::string folder = base + "/burndeck";
    if (!MakeDirectory(folder))
        return nullptr;
    gUserProfile = LoadProfile((folder + "/user.ini").c_str());
    return gUserProfile;
}

ProfileFile* Resolve(HINI profile)
{
    if (profile == HINI_USERPROFILE)
        return OpenUserProfile();
    return reinterpret_cast<ProfileFile*>(profile);
}

ProfileSection* FindSection(ProfileFile& file, std::string_view app)
{
    auto found = file.sectionIndex.find(app);
    return found == file.sectionIndex.end() ? nullptr : &file.sections[found->second];
}

// The first entry of `key` in the section; entries.size() when there is none.
std::size_t FindEntryIndex(const ProfileSection& section, std::string_view key)
{
    std::size_t i = 0;
    while (i < section.entries.size() && section.entries[i].key != key)
        ++i;
    return i;
}

ProfileEntry* FindEntry(ProfileFile& file, const char* app, const char* key)
{
    ProfileSection* section = FindSection(file, app);
    if (section == nullptr)
        return nullptr;
    std::size_t i = FindEntryIndex(*section, key);
    return i < section->entries.size() ? &section->entries[i] : nullptr;
}

// Changes memory only and notes how to take the change back; a null `value` removes the key.
void Change(ProfileFile& file, const char* app, const char* key, const std::string* value, bool binary)
{
    auto found = file.sectionIndex.find(app);
    if (found == file.sectionIndex.end()) {
        if (value == nullptr)
            return;
        std::size_t added = FindOrAddSection(file, Own(file, app));
        file.undo.push_back({ProfileUndo::SectionAdded, added, 0, {}});
        found = file.sectionIndex.find(app);
    }
    std::size_t s = found->second;
    auto& entries = file.sections[s].entries;
    std::size_t i = FindEntryIndex(file.sections[s], key);
    if (value == nullptr) {
        if (i == entries.size())
            return;
        file.undo.push_back({ProfileUndo::Erased, s, i, entries[i]});
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (i == entries.size()) {
        entries.push_back({Own(file, key), Own(file, *value), true, binary, 0});
        file.undo.push_back({ProfileUndo::Appended, s, i, {}});
    } else {
        file.undo.push_back({ProfileUndo::Replaced, s, i, entries[i]});
        entries[i] = {entries[i].key, Own(file, *value), true, binary, 0};
    }
}

// Takes back the changes of the running update, last first, so memory holds what the file
// holds again.
void Rollback(ProfileFile& file)
{
    for (auto undo = file.undo.rbegin(); undo != file.undo.rend(); ++undo) {
        auto& entries = file.sections[undo->section].entries;
        switch (undo->kind) {
        case ProfileUndo::Replaced: entries[undo->entry] = undo->old; break;
        case ProfileUndo::Appended: entries.pop_back(); break;
        case ProfileUndo::Erased:
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(undo->entry), undo->old);
            break;
        case ProfileUndo::SectionAdded:
            file.sectionIndex.erase(file.sections.back().name);
            file.sections.pop_back();
            break;
        }
    }
    file.undo.clear();
}

bool Commit(ProfileFile& file)
{
    file.updating = false;
    if (file.undo.empty())
        return true;  // nothing changed, the file stays as it is
    if (!SaveProfile(file)) {
        Rollback(file);
        return false;
    }
    file.undo.clear();
    return true;
}

bool StoreValue(HINI profile, const char* app, const char* key, const std::string* value, bool binary)
{
    if (!ValidName(app) || !ValidName(key))
        return false;
    std::lock_guard<std::mutex> lock(gProfileMutex);
    ProfileFile* file = Resolve(profile);
    if (file == nullptr)
        return false;
    Change(*file, app, key, value, binary);
    return file->updating || Commit(*file);
}

}  // namespace

HINI PrfOpenProfile(std::uintptr_t /*anchor*/, const char* fileName)
{
    if (fileName == nullptr || fileName[0] == '\0')
        return 0;
    ProfileFile* file = LoadProfile(fileName);
    return reinterpret_cast<HINI>(file);
}

bool PrfCloseProfile(HINI profile)
{
    if (profile == 0 || profile == HINI_USERPROFILE)
        return false;
    delete reinterpret_cast<ProfileFile*>(profile);
    return true;
}

bool PrfBeginUpdate(HINI profile)
{
    std::lock_guard<std::mutex> lock(gProfileMutex);
    ProfileFile* file = profile != 0 ? Resolve(profile) : nullptr;
    if (file == nullptr || file->updating)
        return false;
    file->updating = true;
    return true;
}

bool PrfCommitUpdate(HINI profile)
{
    std::lock_guard<std::mutex> lock(gProfileMutex);
    ProfileFile* file = profile != 0 ? Resolve(profile) : nullptr;
    if (file == nullptr || !file->updating)
        return false;
    return Commit(*file);
}

std::uint32_t PrfQueryProfileString(HINI profile, const char* app, const char* key, const char* defaultText,
                                    char* buffer, std::uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::string text = defaultText != nullptr ? defaultText : "";
    {
        std::lock_guard<std::mutex> lock(gProfileMutex);
        ProfileFile* file = Resolve(profile);
        ProfileEntry* entry =
            (file != nullptr && app != nullptr && key != nullptr) ? FindEntry(*file, app, key) : nullptr;
        if (entry != nullptr) {
            std::string bytes = EntryBytes(*entry);
            if (!bytes.empty() && bytes.back() == '\0')
                text = bytes.c_str();
        }
    }
    std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    // A cut text ends before the UTF-8 sequence that does not fit whole.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<std::uint32_t>(length + 1);
}

bool PrfWriteProfileString(HINI profile, const char* app, const char* key, const char* text)
{
    if (text == nullptr)
        return StoreValue(profile, app, key, nullptr, false);
    std::string value(text, std::strlen(text) + 1);
    return StoreValue(profile, app, key, &value, false);
}

bool PrfQueryProfileSize(HINI profile, const char* app, const char* key, std::uint32_t* size)
{
    if (app == nullptr || key == nullptr || size == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(gProfileMutex);
    ProfileFile* file = Resolve(profile);
    ProfileEntry* entry = file != nullptr ? FindEntry(*file, app, key) : nullptr;
    if (entry == nullptr)
        return false;
    *size = static_cast<std::uint32_t>(EntryBytes(*entry).size());
    return true;
}

bool PrfQueryProfileData(HINI profile, const char* app, const char* key, void* buffer, std::uint32_t* size)
{
    if (app == nullptr || key == nullptr || size == nullptr || buffer == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(gProfileMutex);
    ProfileFile* file = Resolve(profile);
    ProfileEntry* entry = file != nullptr ? FindEntry(*file, app, key) : nullptr;
    if (entry == nullptr)
        return false;
    std::string bytes = EntryBytes(*entry);
    if (bytes.size() > *size)
        return false;
    std::memcpy(buffer, bytes.data(), bytes.size());
    *size = static_cast<std::uint32_t>(bytes.size());
    return true;
}

bool PrfWriteProfileData(HINI profile, const char* app, const char* key, const void* data, std::uint32_t size)
{
    if (data == nullptr)
        return StoreValue(profile, app, key, nullptr, true);
    std::string value(static_cast<const char*>(data), size);
    return StoreValue(profile, app, key, &value, true);
}

PrfValueForm PrfQueryProfileForm(HINI profile, const char* app, const char* key, std::uint32_t* line)
{
    if (line != nullptr)
        *line = 0;
    if (app == nullptr || key == nullptr)
        return PRF_MISSING;
    std::lock_guard<std::mutex> lock(gProfileMutex);
    ProfileFile* file = Resolve(profile);
    ProfileEntry* entry = file != nullptr ? FindEntry(*file, app, key) : nullptr;
    if (entry == nullptr)
        return PRF_MISSING;
    if (line != nullptr)
        *line = entry->line;
    if (entry->raw)
        return entry->binary || !StorableAsText(entry->value) ? PRF_HEX : PRF_TEXT;
    std::string bytes;
    const bool hex = entry->value.substr(0, kHexPrefix.size()) == kHexPrefix &&
        DecodeHex(entry->value.substr(kHexPrefix.size()), bytes);
    return hex ? PRF_HEX : PRF_TEXT;
}

std::vector<PrfKeyLine> PrfQueryKeysOutside(HINI profile, const char* app)
{
    std::vector<PrfKeyLine> keys;
    std::lock_guard<std::mutex> lock(gProfileMutex);
    ProfileFile* file = Resolve(profile);
    if (file == nullptr)
        return keys;
    for (const LooseLine& loose : file->loose)
        keys.push_back({"", std::string(loose.key), loose.line});
    for (const ProfileSection& section : file->sections) {
        if (app != nullptr && section.name == app)
            continue;
        for (const ProfileEntry& entry : section.entries)
            if (entry.line != 0)
                keys.push_back({std::string(section.name), std::string(entry.key), entry.line});
    }
    std::sort(keys.begin(), keys.end(), [](const PrfKeyLine& a, const PrfKeyLine& b) { return a.line < b.line; });
    return keys;
}

bool PrfReplaceFile(const char* path, std::string_view text, int* error)
{
    const std::string target = path ? path : "";
    RemoveStaleTemporaries(target);
    std::string temp;
    int fd = CreateTemporary(target, temp);
    if (fd < 0) {
        if (error)
            *error = errno;
        return false;
    }
    bool ok = WriteAll(fd, text) && fchmod(fd, 0644) == 0 && fsync(fd) == 0 && rename(temp.c_str(), path) == 0;
    const int failure = errno;
    if (!ok)
        unlink(temp.c_str());
    close(fd);
    if (!ok && error)
        *error = failure != 0 ? failure : EIO;
    return ok;
}
