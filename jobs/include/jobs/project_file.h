// Project files (NAME.burndeck): a small text file both front ends open and save.
//
//   BurnDeck project 1
//   Name=Holiday
//   Action=create
//   TvStandard=PAL
//   DiscSize=4482
//   Title=clips/beach.mp4
//   Label=On the beach
//   Subtitle=clips/beach.fr.srt
//   Title=/videos/party.mkv
//   Subtitle=/videos/party-subs.srt
//   SubtitleLang=de
//
// The first line names the format and its version. Then KEY=VALUE lines: the project's name,
// the chosen action (its command-line name), the project's own settings (ProjectSettingNames)
// and the title sets, each a Title line followed by its Label and the subtitle files named for
// it, each a Subtitle line with an optional SubtitleLang (a language code; without it the
// language comes from the file's name). A title or subtitle file below the project file's
// folder is written relative to it; relative names are read relative to it too. Keys
// this version does not know are read, kept and written back where they stood: before the first
// Title with the project, after a Title with that title set. Blank lines and lines starting
// with '#' are skipped.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "jobs/project_record.h"

constexpr int kProjectFileVersion = 1;
constexpr char kProjectFileSuffix[] = ".burndeck";

struct ProjectFileKey {
    std::string key;
    std::string value;
    bool operator==(const ProjectFileKey&) const = default;
};

// A subtitle file named for a title set.
struct ProjectFileSubtitle {
    std::string path;      // absolute once read
    std::string language;  // a two-letter code; empty: from the file's name
    bool operator==(const ProjectFileSubtitle&) const = default;
};

struct ProjectFileTitle {
    std::string path;   // absolute once read
    std::string label;  // empty: from the file name
    std::vector<ProjectFileKey> kept;
    std::vector<ProjectFileSubtitle> subtitles;  // named for it, in their order
    bool operator==(const ProjectFileTitle&) const = default;
};

struct ProjectFile {
    std::string name;    // the project (folder) name
    std::string action;  // the action's command-line name; empty: none chosen
    // The project's settings found in the file, in ProjectSettingNames' order.
    std::vector<ProjectFileKey> settings;
    std::vector<ProjectFileTitle> titles;
    std::vector<ProjectFileKey> kept;  // the project's keys this version does not know
    bool operator==(const ProjectFile&) const = default;
};

// The settings that belong to a project rather than to the computer: what the disc is made of
// (TV standard, disc size, menu, conversion), not where tools and drives are.
std::span<const char* const> ProjectSettingNames();

// Reads `file`. False with `error` as "FILE: line N: what is wrong" (or "FILE: reason" when it
// cannot be read at all); `out` is then untouched.
bool ReadProjectFile(const std::string& file, ProjectFile& out, std::string& error);

// Writes `project` to `file`, replacing it atomically. False with `error` ("FILE: reason");
// the file is then as it was.
bool WriteProjectFile(const std::string& file, const ProjectFile& project, std::string& error);

// The project as `settings` and `project` hold it: the name, the chosen action, the project's
// settings and the title sets with the labels the user gave and the subtitle files named for
// them. What `keptFrom` (the file it was
// opened from, or null) kept is carried over: the project's own keys, and those of each title
// set whose file is still in the list.
ProjectFile ProjectFileOf(const Settings& settings, const Project& project, const ProjectFile* keptFrom);

// Puts the file's name and settings into `settings`; the settings it does not name keep their
// values. The title sets are the front end's to add (they are examined as they are added).
void TakeProjectSettings(const ProjectFile& file, Settings& settings);

// "/videos/Holiday.burndeck" gives "Holiday": the file's name without its folder and suffix.
std::string ProjectFileStem(const std::string& file);

// Whether `path` names a project file (it ends in ".burndeck").
bool IsProjectFileName(const std::string& path);
