// What the jobs work with: the settings, the project (title sets, chosen action) and the record
// that holds both. The state of a run is the engine's own (jobs/run_state.h).
#pragma once

#include "jobs/action_table.h"  // the action bits SelectedActions holds
#include "jobs/title_media.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t kPathSize = 256;  // paths, terminator included
constexpr std::size_t kFolderNameSize = 32;
// A run's target, work path "/" folder name (with "./" in front of a work path beginning with "-"),
// and that target escaped for a quoted argument (every character may double).
constexpr std::size_t kTargetSize = kPathSize + kFolderNameSize + 2;
constexpr std::size_t kQuotedPathSize = 2 * kTargetSize;
constexpr std::size_t kActionTextSize = 48;
constexpr std::size_t kDevAddrSize = 8;
constexpr std::size_t kDrvLetterSize = 2;
constexpr std::size_t kTvStandardSize = 8;
constexpr std::size_t kEncodeQualitySize = 12;
constexpr std::size_t kMenuLanguageSize = 8;  // "zh_CN", terminator included
constexpr std::size_t kMenuTextSize = 80;     // a menu label or heading in UTF-8, terminator included
constexpr std::size_t kMaxTitleSets = 100;    // room in the record
constexpr std::size_t kMaxDvdTitleSets = 99;  // what a disc holds: VTS_01 to VTS_99
constexpr std::int32_t kNoPid = -1;
constexpr std::uint32_t kDefaultChapterMinutes = 10;

// A subtitle file named for a title set (burndeck-cli's --subtitles), with the language given
// for it (empty: from its name).
constexpr std::size_t kMaxNamedSubtitles = 128;  // in the whole project
struct NamedSubtitle {
    std::uint32_t title;  // 0-based title set
    char path[kPathSize];
    char language[3];
};

// The settings: what BURNDECK.INI stores, one field per key (jobs/settings_table.h lists them).
struct Settings {
    char WorkPath[kPathSize];
    char Prepare[kPathSize];
    char Author[kPathSize];
    char VCDCreate[kPathSize];  // stored for old settings files, used by nothing
    char Image[kPathSize];
    char Record2[kPathSize];
    char Record[kPathSize];
    char DevAddr[kDevAddrSize];
    char DrvLetter[kDrvLetterSize];
    std::uint32_t DummyMode;
    std::uint32_t UseDVDDAO;
    std::uint32_t EjectDisc;
    std::uint32_t BurnSpeed;
    std::uint32_t BufferSize;
    char LastOpenPath[kPathSize];
    // The project's name, which is its folder's name below WorkPath.
    char FolderName[kFolderNameSize];
    // Video conversion: the TV standard ("PAL", "NTSC" or empty: from the title sets), the
    // disc's size in MiB, ffmpeg and ffprobe.
    char TvStandard[kTvStandardSize];
    std::uint32_t DiscSize;
    char Convert[kPathSize];
    char Probe[kPathSize];
    // Nonzero: after a real burn the recorder reads the disc back and compares it.
    std::uint32_t VerifyDisc;
    // Nonzero: a project of two or more title sets starts at a title menu.
    std::uint32_t TitleMenu;
    // The highest average video rate of a conversion, in kb/s (MaxVideoKbps; 0: its default).
    std::uint32_t MaxVideoRate;
    // The menu's heading (empty: the project name).
    char MenuTitle[kMenuTextSize];
    // The menu's own picture behind its pages and music under them; empty: none.
    char MenuBackground[kPathSize];
    char MenuMusic[kPathSize];
    // The language of the menu's words ("fr", "pt_BR"; empty: the program's language).
    char MenuLanguage[kMenuLanguageSize];
    // The encoder's effort in a conversion: "fast", "standard" or "best" (empty: standard).
    char EncodeQuality[kEncodeQualitySize];
    // A title set whose file has no chapters of its own gets one every this many minutes (0: only
    // the title's start).
    std::uint32_t ChapterMinutes;
    // How many title sets convert at once (0: as many as the machine's cores and memory allow).
    std::uint32_t ParallelJobs;
    // The project file the window had open or saved last (empty: none); it opens at start.
    char LastProject[kPathSize];
};

// The project: the chosen action and the title sets, as a front end has put them together.
struct Project {
    char ActionText[kActionTextSize];
    std::uint32_t SelectedActions;  // the chosen action's bits
    std::uint32_t TotalSizeMB;
    std::uint32_t TitleCount;
    std::uint32_t TitleSizeMB[kMaxTitleSets];
    char TitlePath[kMaxTitleSets][kPathSize];
    // What probing found in each title set.
    TitleMedia TitleInfo[kMaxTitleSets];
    // The menu's label of each title set (empty: from its file name).
    char TitleLabel[kMaxTitleSets][kMenuTextSize];
    // Subtitle files named for title sets beside those found next to their files.
    std::uint32_t NamedSubtitleCount;
    NamedSubtitle NamedSubtitles[kMaxNamedSubtitles];
};

// Settings and project together: what a front end edits, and the copy a run works on, which the
// engine takes at the start (JobEngine::StartRun) so that nothing the front end changes reaches
// a run in progress. Nothing in it is shared between threads; what a run shares is its RunState.
struct ProjectRecord : Settings, Project {
    // The recorder's arguments as traces show them, made when a run begins.
    char RecordParams[kPathSize];
};

// Zero-fills the record but for ChapterMinutes, which takes its default: the state of a freshly
// built main window.
void ResetProjectRecord(ProjectRecord& record);

// Copies `text` into a fixed field of `size` bytes, cut to size - 1 characters.
void CopyField(char* field, std::size_t size, const char* text);

template <std::size_t N>
void CopyField(char (&field)[N], const char* text)
{
    CopyField(field, N, text);
}
