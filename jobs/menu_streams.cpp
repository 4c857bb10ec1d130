/*
 * Works out which audio and subtitle languages a disc menu offers, and the commands that apply the
 * viewer's choice to one title. MenuStreamsOf collects each title's streams through DiscStreamsOf
 * and merges them in ChoicesOf. ChosenStreamCommands turns one title's streams into tests of two
 * registers. Those tests compare with LanguageValue, so whatever sets the registers must store the
 * same numbers.
 */
#include "jobs/menu_streams.h"

#include "jobs/disc_plan.h"
#include "jobs/project_record.h"
#include "jobs/subtitle_step.h"
#include "jobs/title_streams.h"

#include <algorithm>
#include <cstdio>

namespace {

bool Named(const char* language) { return language[0] != '\0' && language[1] != '\0'; }

void AddOnce(std::vector<std::string>& languages, const char* language, unsigned room, unsigned* leftOut)
{
    if (!Named(language) || std::find(languages.begin(), languages.end(), language) != languages.end())
        return;
    if (languages.size() < room)
        languages.emplace_back(language);
    else
        ++*leftOut;
}

std::string Choice(unsigned reg, std::uint16_t value, const char* command, unsigned stream)
{
    // The longest text, with ten-digit numbers and "subtitle", takes 47 characters and the NUL, so
    // it fits.
    char text[64];
    std::snprintf(text, sizeof text, "if (g%u eq %u) %s=%u; ", reg, value, command, stream);
    return text;
}

}  // namespace

std::uint16_t LanguageValue(std::string_view code)
{
    if (code.size() < 2)
        return 0;
    // "de" gives 0x64 << 8 | 0x65 = 25701. The casts keep a negative char from spreading its sign
    // over the upper byte.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(code[0]) << 8 | static_cast<unsigned char>(code[1]));
}

MenuStreams ChoicesOf(const std::vector<DiscStreams>& titleSets)
{
    MenuStreams choices;
    // A title with a single audio stream leaves nothing to choose, so it adds no language.
    // ChosenStreamCommands applies the same limit.
    for (const DiscStreams& set : titleSets)
        if (set.audio.size() > 1)
            for (const AudioStream& stream : set.audio)
                AddOnce(choices.audio, stream.language, kMaxAudioChoices, &choices.audioLeftOut);
    for (const DiscStreams& set : titleSets) {
        // One subtitle track is enough for the "off" choice, even if its language is unnamed and
        // adds no button.
        choices.subtitlesOff = choices.subtitlesOff || !set.subpictures.empty();
        for (const SubpictureTrack& track : set.subpictures)
            AddOnce(choices.subtitles, track.language, kMaxSubtitleChoices, &choices.subtitlesLeftOut);
    }
    return choices;
}

std::vector<AudioStream> DiscAudioOf(const TitleMedia& media)
{
    std::vector<AudioStream> audio;
    for (unsigned i = 0; i < AudioStreamCount(media); ++i)
        audio.push_back(AudioStreamAt(media, i));
    return audio;
}

DiscStreams DiscStreamsOf(const ProjectRecord& record, std::uint32_t index, TvStandard standard)
{
    DiscStreams streams;
    streams.audio = DiscAudioOf(record.TitleInfo[index]);
    // Other titles keep an empty subtitle list, and so add neither subtitle choices nor subtitle
    // commands.
    if (TitleSetUse(record, index, standard) == TitleUse::kConverted)
        streams.subpictures = PlanTitleSubpictures(record, index, standard, nullptr);
    return streams;
}

MenuStreams MenuStreamsOf(const ProjectRecord& record, TvStandard standard)
{
    std::vector<DiscStreams> sets;
    for (std::uint32_t i = 0; i < record.TitleCount && i < kMaxTitleSets; ++i)
        sets.push_back(DiscStreamsOf(record, i, standard));
    return ChoicesOf(sets);
}

std::string ChosenStreamCommands(const DiscStreams& streams)
{
    std::string commands;
    std::vector<std::string> done;
    if (streams.audio.size() > 1) {
        // The first stream of a language that is not a commentary or a description, else the first.
        for (int pass = 0; pass < 2; ++pass)
            for (unsigned i = 0; i < streams.audio.size(); ++i) {
                const AudioStream& stream = streams.audio[i];
                // With stream 0 an "en" commentary, 1 normal "en" and 2 a "de" commentary, the
                // first pass takes "en" as 1 and the second takes "de" as 2.
                if (!Named(stream.language) || (pass == 0 && stream.role != AudioRole::kNormal) ||
                    std::find(done.begin(), done.end(), stream.language) != done.end())
                    continue;
                done.emplace_back(stream.language);
                commands += Choice(kAudioChoiceRegister, LanguageValue(stream.language), "audio", i);
            }
    }
    // Audio and subtitles are matched separately: a language already done for audio must still get
    // its subtitle command.
    done.clear();
    unsigned forced = 0;
    bool anyForced = false;
    for (int pass = 0; pass < 2; ++pass)
        for (unsigned i = 0; i < streams.subpictures.size(); ++i) {
            const SubpictureTrack& track = streams.subpictures[i];
            // This stands before the filter below, so that a forced track counts even when its
            // language is unnamed or already done.
            if (track.forced && !anyForced) {
                anyForced = true;
                forced = i;
            }
            if (!Named(track.language) || (pass == 0 && track.forced) ||
                std::find(done.begin(), done.end(), track.language) != done.end())
                continue;
            done.emplace_back(track.language);
            // 64 adds the "shown" flag to the stream's number.
            commands += Choice(kSubtitleChoiceRegister, LanguageValue(track.language), "subtitle", 64 + i);
        }
    // Off: a forced stream stays selected, not shown, so that its forced pictures still appear.
    if (!streams.subpictures.empty())
        commands += Choice(kSubtitleChoiceRegister, kSubtitlesOffValue, "subtitle", anyForced ? forced : 0);
    // Each command ends in a blank that separates it from the next; the last one is dropped.
    if (!commands.empty())
        commands.pop_back();
    return commands;
}
