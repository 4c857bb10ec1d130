// What a title set's streams become on the disc: which of its audio streams are copied and
// which converted, their languages and the one that plays first, and the title's chapters.
#pragma once

#include "jobs/disc_plan.h"
#include "jobs/title_media.h"

#include <cstdint>
#include <string>

// The title set's audio streams, as many as the disc takes: those the probe listed, else the
// first stream as the record's summary of it describes it.
unsigned AudioStreamCount(const TitleMedia& media);
AudioStream AudioStreamAt(const TitleMedia& media, unsigned index);
// Whether a converted title set's sound is played at another speed (film sped up or slowed for
// its transfer): then none of it is copied.
bool RetimesSound(const TitleMedia& media, TvStandard standard);

// The audio streams of a title set on the disc, in the source's order.
struct AudioPlan {
    unsigned count = 0;                         // 0: the source has none
    bool copy[kMaxAudioStreams] = {};           // copied as it is, else converted to AC-3
    std::uint32_t kbps[kMaxAudioStreams] = {};  // on the disc
    std::uint32_t TotalKbps() const;            // of them all; a silent track's when there are none
};

// How the audio of a title set reaches a disc of `standard`. `converting` is a title set whose
// video is converted, `retimed` one whose film is played at another speed (its sound follows,
// so none is copied). A converted title set copies AC-3 a player takes; one whose video is
// copied copies every stream a player takes when all of them are of one coding, since the
// multiplex numbers AC-3, MPEG and LPCM streams each from 0 and a mix would not keep the
// source's order: then only its AC-3 is copied and the rest converted.
AudioPlan PlanAudio(const TitleMedia& media, TvStandard standard, bool converting, bool retimed);
// Whether every audio stream of a DVD-ready title set goes to the disc as it is.
bool CopiesEveryAudioStream(const TitleMedia& media, TvStandard standard);

// The stream a player starts with (0-based): the first the source marks as default, else the first.
unsigned DefaultAudioStream(const TitleMedia& media);

// The audio streams' languages as the title set list shows them, "en de" ("?" for a stream the
// file names none of); empty when no stream names its language.
std::string AudioLanguagesText(const TitleMedia& media);

// The `<audio .../>` lines of a title set's `<titles>` for the authoring tool (each stream's
// language and whether it is a commentary or a description), and the title's `<pre>` commands
// that start the default stream; both empty when the source says nothing the disc can carry.
std::string AudioElements(const TitleMedia& media, const std::string& indent);
std::string AudioPreCommands(const TitleMedia& media);

// Whether a title set without a menu needs a project of its own: its audio streams have
// languages, roles or a default the command line cannot give.
bool TitleSetNeedsXml(const TitleMedia& media);
// The start of a title set's `<titles>` in its project, up to the title's stream: the audio
// lines, the `subpictures` lines, then the title's `<pgc>` with its `<pre>` commands (the audio
// stream's, then `subpicturePre`); without `media` no audio lines or commands.
std::string TitlesHead(const TitleMedia* media, const std::string& subpictures = "",
                       const std::string& subpicturePre = "");

// A time of the source as it plays on the disc: film played at 25 frames on PAL runs faster,
// 24 frames slowed to 23.976 slower.
std::uint64_t DiscTimeMs(const TitleMedia& media, TvStandard standard, std::uint64_t sourceMs);

// The title's chapter starts for the authoring tool ("0:00:00,0:01:30.000,..."): the source's
// chapters at their times on the disc (the first at 0, none closer than a second to the one
// before, at most kMaxChapters), else one every `chapterMinutes` minutes (0: only the title's
// start) over six and a half hours or the title's length, whichever is longer.
std::string ChapterPoints(const TitleMedia& media, TvStandard standard, std::uint32_t chapterMinutes);
