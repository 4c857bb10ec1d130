// The title menu's "Audio and subtitles" page: which languages it offers, and how a choice made
// there reaches the titles. The page's buttons put the chosen language into a register (the
// language's two letters as one number, as an IFO stores a language code); each title's own
// commands then pick, among its title set's streams, the one of that language. So one button
// serves every title set, whatever number the language's stream has in each.
#pragma once

#include "jobs/subtitles.h"
#include "jobs/title_media.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ProjectRecord;

// The registers the page sets and the titles read: 0 while nothing was chosen (a title starts
// with its own streams), else the language's value; subtitles also kSubtitlesOffValue.
constexpr unsigned kAudioChoiceRegister = 4;
constexpr unsigned kSubtitleChoiceRegister = 5;
constexpr std::uint16_t kSubtitlesOffValue = 1;

// The most language buttons the page has room for: one row of audio languages, two rows of
// subtitle languages with "Off" after them.
constexpr unsigned kMaxAudioChoices = 6;
constexpr unsigned kMaxSubtitleChoices = 11;

// A two-letter language code as a register holds it: first letter times 256 plus the second.
std::uint16_t LanguageValue(std::string_view code);

// The streams of one title set on the disc: its audio streams and its subpicture streams.
struct DiscStreams {
    std::vector<AudioStream> audio;
    std::vector<SubpictureTrack> subpictures;
};

// What the page offers: the languages of the audio streams of title sets with more than one
// (none other has a choice to make) and of every subpicture stream, each once, in the order the
// title sets and their streams first have them, as many as the page holds. Streams that name no
// language get no button; the remote's keys still reach them.
struct MenuStreams {
    std::vector<std::string> audio;
    std::vector<std::string> subtitles;
    // Some title set has subtitles: the page has "Off" (also when none of them names a language).
    bool subtitlesOff = false;
    // Languages beyond the page's room, left to the remote's keys.
    unsigned audioLeftOut = 0, subtitlesLeftOut = 0;
    // The page is there when there is anything to choose: an audio language of a title set with
    // more than one audio stream, or subtitles.
    bool HasPage() const { return !audio.empty() || subtitlesOff; }
};
MenuStreams ChoicesOf(const std::vector<DiscStreams>& titleSets);

// The audio streams a title set's file gives the disc, in their order there.
std::vector<AudioStream> DiscAudioOf(const TitleMedia& media);
// The streams title set `index` has on a disc of `standard`: its audio streams, and the
// subpicture streams its conversion gives it (none when it is not converted).
DiscStreams DiscStreamsOf(const ProjectRecord& record, std::uint32_t index, TvStandard standard);
// The choices of the record's title sets.
MenuStreams MenuStreamsOf(const ProjectRecord& record, TvStandard standard);

// The commands a title's `<pre>` ends with (after those that start its own streams) that follow
// the page's choice: the title set's stream of the chosen audio language (the first not a
// commentary or description, else the first), its stream of the chosen subtitle language shown
// (the first not forced, else the first), or its subtitles off, a forced stream kept selected
// so that its forced pictures still show. Empty for a title set with nothing to choose (a
// single audio stream and no subtitles).
std::string ChosenStreamCommands(const DiscStreams& streams);
