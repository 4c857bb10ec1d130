#include "platform/profile/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct ProfileEntry {
    std::string key;
    std::string value;  // the stored bytes, terminator included for text
};

struct ProfileSection {
    std::string name;
    std::vector<ProfileEntry> entries;
};

struct ProfileFile {
    std::string path;
    std::vector<ProfileSection> sections;
};

std::mutex gProfileMutex;  // guards every ProfileFile, including the user profile
ProfileFile* gUserProfile = nullptr;

constexpr char kHexPrefix[] = "hex:";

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

bool DecodeHex(const std::string& text, std::string& bytes)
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
std::string DecodeValue(const std::string& text)
{
    std::string bytes;
    if (text.compare(0, 4, kHexPrefix) == 0 && DecodeHex(text.substr(4), bytes))
        return bytes;
    bytes = text;
    bytes.push_back('\0');
    return bytes;
}

// Text form only for a terminated string without inner zeros or line ends that cannot be
// mistaken for the hex form.
bool StorableAsText(const std::string& bytes)
{
    if (bytes.empty() || bytes.back() != '\0')
        return false;
    std::string text = bytes.substr(0, bytes.size() - 1);
    if (text.find_first_of(std::string("\0\n\r", 3)) != std::string::npos)
        return false;
    return text.compare(0, 4, kHexPrefix) != 0;
}

std::string EncodeValue(const std::string& bytes)
{
    if (StorableAsText(bytes))
        return bytes.substr(0, bytes.size() - 1);
    static const char digits[] = "0123456789abcdef";
    std::string text = kHexPrefix;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

bool ValidName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    return std::strpbrk(name, "=[]\n\r") == nullptr;
}

// `current` is the index of the section the following keys belong to (none before the first).
// A section named twice in a hand-edited file is one section: reads take the first entry of a
// key and writes change that entry, so both always meet.
void ParseLine(ProfileFile& file, std::string line, std::size_t& current)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        std::string name = line.substr(1, line.size() - 2);
        for (current = 0; current < file.sections.size(); ++current)
            if (file.sections[current].name == name)
                return;
        file.sections.push_back({name, {}});
        return;
    }
    std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0 || current >= file.sections.size())
        return;  // not a key line, or a key outside any section
    file.sections[current].entries.push_back({line.substr(0, equals), DecodeValue(line.substr(equals + 1))});
}

bool ReadWholeFile(int fd, std::string& content)
{
    char chunk[4096];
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

// Reading follows a link (the settings may be kept elsewhere); creating never does: O_EXCL
// refuses every name that exists, a dangling link included, so no file appears where a link
// points. A dangling link leaves `fd` at -1 and reads as an empty profile; saving replaces
// the link by a file. False when the profile can be neither read nor created.
bool OpenForReading(const char* path, int& fd)
{
    fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT)
        return fd >= 0;
    fd = open(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST)
        return fd >= 0;
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode))
        return true;
    fd = open(path, O_RDONLY | O_CLOEXEC);  // made by someone else meanwhile
    return fd >= 0;
}

ProfileFile* LoadProfile(const char* path)
{
    int fd = -1;
    if (!OpenForReading(path, fd))
        return nullptr;
    std::string content;
    bool ok = fd < 0 || ReadWholeFile(fd, content);
    if (fd >= 0)
        close(fd);
    if (!ok)
        return nullptr;
    auto* file = new ProfileFile;
    file->path = path;
    std::size_t start = 0;
    std::size_t current = SIZE_MAX;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        ParseLine(*file, content.substr(start, end - start), current);
        start = end + 1;
    }
    return file;
}

std::string Serialise(const ProfileFile& file)
{
    std::string out;
    for (const ProfileSection& section : file.sections) {
        if (section.entries.empty())
            continue;
        out += "[" + section.name + "]\n";
        for (const ProfileEntry& entry : section.entries)
            out += entry.key + "=" + EncodeValue(entry.value) + "\n";
    }
    return out;
}

bool WriteAll(int fd, const std::string& text)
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

// Writes a temporary file beside the profile and renames it over the profile, so a reader
// sees either the old or the new file, never a half-written one.
bool SaveProfile(const ProfileFile& file)
{
    std::string temp = file.path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, Serialise(file)) && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok && rename(name.data(), file.path.c_str()) == 0)
        return true;
    unlink(name.data());
    return false;
}

bool MakeDirectory(const std::string& path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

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

ProfileEntry* FindEntry(ProfileFile& file, const char* app, const char* key)
{
    for (ProfileSection& section : file.sections) {
        if (section.name != app)
            continue;
        for (ProfileEntry& entry : section.entries)
            if (entry.key == key)
                return &entry;
    }
    return nullptr;
}

bool StoreValue(HINI profile, const char* app, const char* key, const std::string* value)
{
    if (!ValidName(app) || !ValidName(key))
        return false;
    std::lock_guard<std::mutex> lock(gProfileMutex);
    ProfileFile* file = Resolve(profile);
    if (file == nullptr)
        return false;
    ProfileFile updated = *file;
    ProfileSection* target = nullptr;
    for (ProfileSection& section : updated.sections)
        if (section.name == app)
            target = &section;
    if (target == nullptr) {
        if (value == nullptr)
            return true;
        updated.sections.push_back({app, {}});
        target = &updated.sections.back();
    }
    auto& entries = target->entries;
    auto found = entries.begin();
    while (found != entries.end() && found->key != key)
        ++found;
    if (value == nullptr) {
        if (found == entries.end())
            return true;
        entries.erase(found);
    } else if (found == entries.end()) {
        entries.push_back({key, *value});
    } else {
        found->value = *value;
    }
    if (!SaveProfile(updated))
        return false;  // memory keeps what the file holds
    *file = std::move(updated);
    return true;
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

std::uint32_t PrfQueryProfileString(HINI profile, const char* app, const char* key,
                                    const char* defaultText, char* buffer, std::uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::string text = defaultText != nullptr ? defaultText : "";
    {
        std::lock_guard<std::mutex> lock(gProfileMutex);
        ProfileFile* file = Resolve(profile);
        ProfileEntry* entry = (file != nullptr && app != nullptr && key != nullptr)
                                  ? FindEntry(*file, app, key)
                                  : nullptr;
        if (entry != nullptr && !entry->value.empty() && entry->value.back() == '\0')
            text = entry->value.c_str();
    }
    std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<std::uint32_t>(length + 1);
}

bool PrfWriteProfileString(HINI profile, const char* app, const char* key, const char* text)
{
    if (text == nullptr)
        return StoreValue(profile, app, key, nullptr);
    std::string value(text, std::strlen(text) + 1);
    return StoreValue(profile, app, key, &value);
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
    *size = static_cast<std::uint32_t>(entry->value.size());
    return true;
}

bool PrfQueryProfileData(HINI profile, const char* app, const char* key, void* buffer,
                         std::uint32_t* size)
{
    if (app == nullptr || key == nullptr || size == nullptr || buffer == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(gProfileMutex);
    ProfileFile* file = Resolve(profile);
    ProfileEntry* entry = file != nullptr ? FindEntry(*file, app, key) : nullptr;
    if (entry == nullptr || entry->value.size() > *size)
        return false;
    std::memcpy(buffer, entry->value.data(), entry->value.size());
    *size = static_cast<std::uint32_t>(entry->value.size());
    return true;
}

bool PrfWriteProfileData(HINI profile, const char* app, const char* key, const void* data,
                         std::uint32_t size)
{
    if (data == nullptr)
        return StoreValue(profile, app, key, nullptr);
    std::string value(static_cast<const char*>(data), size);
    return StoreValue(profile, app, key, &value);
}
