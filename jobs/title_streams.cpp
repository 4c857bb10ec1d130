/*
 * Plans how a title's sound and chapters go onto the disc and writes the matching pieces of the
 * title set's XML. The functions keep no state and work from a TitleMedia. Those for sound read it
 * through AudioStreamCount and AudioStreamAt, which make media without a stream list look like
 * media with at most one stream. Chapter times pass through DiscTimeMs first, because a film
 * transfer can change how long the title runs.
 */
#include "jobs/title_streams.h"

#include <algorithm>
#include <cstdio>

namespace {

// What the player takes as it is, on a disc of `standard`.
bool Copyable(AudioKind kind, TvStandard standard) { return kind != AudioKind::kNone && CopiesAudio(kind, standard); }

// Milliseconds are written only when there are some: 3725000 gives 1:02:05 and 3725250 gives
// 1:02:05.250.
std::string Time(std::uint64_t ms)
{
    char text[32];
    const std::uint64_t seconds = ms / 1000;
    if (ms % 1000 == 0)
        std::snprintf(text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02u:%02u.%03u", static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60),
                      static_cast<unsigned>(ms % 1000));
    return text;
}

}  // namespace

unsigned AudioStreamCount(const TitleMedia& media)
{
    if (media.audioCount != 0)
        return std::min<unsigned>(media.audioCount, kMaxAudioStreams);
    return media.hasAudio ? 1 : 0;
}

// With a stream list, index must be below AudioStreamCount, as it is not checked here. Without
// one, index is ignored and a stream is made up from the single-stream fields.
AudioStream AudioStreamAt(const TitleMedia& media, unsigned index)
{
    if (media.audioCount != 0)
        return media.audioStreams[index];
    AudioStream stream{};
    // The AC-3 flag wins over the audio field. An unnamed kind becomes kOther rather than kNone,
    // since a stream asked for here counts as sound.
    stream.kind = media.audioIsAc3        ? AudioKind::kAc3
        : media.audio != AudioKind::kNone ? media.audio
                                          : AudioKind::kOther;
    stream.kbps = media.audioKbps;
    return stream;
}

// Pulldown from 24 frames slows the sound slightly, but 24000/1001 already runs at the disc's pace
// and keeps its timing.
bool RetimesSound(const TitleMedia& media, TvStandard standard)
{
    const FilmTransfer film = FilmTransferFor(media, standard);
    return film == FilmTransfer::kSpeedUp || (film == FilmTransfer::kPulldown && media.rateNum != 24000);
}

std::uint32_t AudioPlan::TotalKbps() const
{
    std::uint32_t total = 0;
    for (unsigned i = 0; i < count; ++i)
        total += kbps[i];
    // No streams still count as one at kAudioKbps, the rate PlanAudio gives a converted stream.
    return count == 0 ? kAudioKbps : total;
}

// Either all streams are copied as they are, or only the AC-3 ones, and those only if the sound is
// not retimed. For example, AC-3 beside a kind that cannot be copied, not retimed: the AC-3 stays
// and the other is planned at kAudioKbps.
AudioPlan PlanAudio(const TitleMedia& media, TvStandard standard, bool converting, bool retimed)
{
    AudioPlan plan;
    plan.count = AudioStreamCount(media);
    const bool all = !converting && CopiesEveryAudioStream(media, standard);
    for (unsigned i = 0; i < plan.count; ++i) {
        const AudioStream stream = AudioStreamAt(media, i);
        plan.copy[i] = all || (!retimed && stream.kind == AudioKind::kAc3);
        // AC-3 whose rate the probe does not know counts as the highest a DVD carries.
        if (plan.copy[i] && stream.kind == AudioKind::kAc3)
            plan.kbps[i] = stream.kbps != 0 ? stream.kbps : 448;
        else if (plan.copy[i] && stream.kind == AudioKind::kLpcm)
            plan.kbps[i] = stream.kbps != 0 ? stream.kbps : 1536;
        else if (plan.copy[i])
            plan.kbps[i] = stream.kbps != 0 ? stream.kbps : 384;
        else
            plan.kbps[i] = kAudioKbps;
    }
    return plan;
}

// The streams must also share one kind, so two that could each be copied alone still give false
// when their kinds differ. No streams at all give true.
bool CopiesEveryAudioStream(const TitleMedia& media, TvStandard standard)
{
    const unsigned count = AudioStreamCount(media);
    for (unsigned i = 0; i < count; ++i) {
        const AudioKind kind = AudioStreamAt(media, i).kind;
        if (!Copyable(kind, standard) || kind != AudioStreamAt(media, 0).kind)
            return false;
    }
    return true;
}

// The first flagged stream wins. 0 stands both for the first stream and for no flag at all.
unsigned DefaultAudioStream(const TitleMedia& media)
{
    const unsigned count = AudioStreamCount(media);
    for (unsigned i = 0; i < count; ++i)
        if (AudioStreamAt(media, i).isDefault)
            return i;
    return 0;
}

std::string AudioLanguagesText(const TitleMedia& media)
{
    std::string text;
    bool named = false;
    for (unsigned i = 0; i < AudioStreamCount(media); ++i) {
        const AudioStream stream = AudioStreamAt(media, i);
        named = named || stream.language[0] != '\0';
        text += (i == 0 ? "" : " ") + std::string(stream.language[0] != '\0' ? stream.language : "?");
    }
    // A language missing beside a known one shows as a question mark, as in "en ?". If none is
    // known, the text is empty instead of a row of question marks.
    return named ? text : "";
}

std::string AudioElements(const TitleMedia& media, const std::string& indent)
{
    const unsigned count = AudioStreamCount(media);
    bool anything = false;
    for (unsigned i = 0; i < count; ++i)
        anything = anything || AudioStreamAt(media, i).language[0] != '\0' ||
            AudioStreamAt(media, i).role != AudioRole::kNormal;
    // TitleSetNeedsXml relies on this empty result. Once a single stream has something to say,
    // every stream gets an element, even a bare one, so that the elements stay in step with the
    // stream numbers.
    if (!anything)
        return "";
    std::string lines;
    for (unsigned i = 0; i < count; ++i) {
        const AudioStream stream = AudioStreamAt(media, i);
        lines += indent + "<audio";
        if (stream.language[0] != '\0')
            lines += std::string(" lang=\"") + stream.language + "\"";
        if (stream.role == AudioRole::kCommentary)
            lines += " content=\"comments1\"";
        else if (stream.role == AudioRole::kDescriptive)
            lines += " content=\"impaired\"";
        lines += "/>\n";
    }
    return lines;
}

std::string AudioPreCommands(const TitleMedia& media)
{
    const unsigned first = DefaultAudioStream(media);
    return first == 0 ? "" : "audio=" + std::to_string(first) + ";";
}

bool TitleSetNeedsXml(const TitleMedia& media)
{
    return !AudioElements(media, "").empty() || !AudioPreCommands(media).empty();
}

// A null media leaves out the sound's parts. The pgc element is opened but not closed here, and
// the sound's command comes before the subpictures' in one shared pre element.
std::string TitlesHead(const TitleMedia* media, const std::string& subpictures, const std::string& subpicturePre)
{
    const std::string pre = (media != nullptr ? AudioPreCommands(*media) : std::string()) + subpicturePre;
    return (media != nullptr ? AudioElements(*media, "   ") : std::string()) + subpictures + "   <pgc>\n" +
        (pre.empty() ? std::string() : "    <pre>" + pre + "</pre>\n");
}

std::uint64_t DiscTimeMs(const TitleMedia& media, TvStandard standard, std::uint64_t sourceMs)
{
    const double ms = static_cast<double>(sourceMs);
    switch (FilmTransferFor(media, standard)) {
    // The same frames run at 25 a second: 60000 ms at 24/1 become 57600. Adding 0.5 rounds to the
    // nearest millisecond, and rateDen must not be 0.
    case FilmTransfer::kSpeedUp: return static_cast<std::uint64_t>(ms * media.rateNum / (25.0 * media.rateDen) + 0.5);
    case FilmTransfer::kPulldown:
        // 24 frames become 23.976; 23.976 keeps its times.
        return media.rateNum == 24000 ? sourceMs : static_cast<std::uint64_t>(ms * 1001.0 / 1000.0 + 0.5);
    case FilmTransfer::kNone: break;
    }
    return sourceMs;
}

// The file's own chapters are used if it has more than one, otherwise a point every
// chapterMinutes, where 0 asks for none beyond the start.
std::string ChapterPoints(const TitleMedia& media, TvStandard standard, std::uint32_t chapterMinutes)
{
    std::string points = "0:00:00";
    if (media.probed && media.chapterCount > 1) {
        const std::uint64_t end = DiscDurationMs(media, standard);
        std::uint64_t last = 0;
        unsigned kept = 1;
        // Starts at 1 because the opening 0:00:00 stands for the first chapter; kept counts that
        // point too, so the list never exceeds kMaxChapters.
        for (std::uint32_t i = 1; i < media.chapterCount && i < kMaxChapters && kept < kMaxChapters; ++i) {
            const std::uint64_t at = DiscTimeMs(media, standard, media.chapterMs[i]);
            // The speed-up may bring two chapters closer than a second; one past the end has no picture.
            if (at < last + 1000 || (end != 0 && at >= end))
                continue;
            points += "," + Time(at);
            // The gap is measured from the last point kept, not from one skipped: of chapters at
            // 600 and 1200 ms the first is dropped and the second stays.
            last = at;
            ++kept;
        }
        return points;
    }
    if (chapterMinutes == 0)
        return points;
    const std::uint64_t lengthMinutes = media.probed ? DiscDurationMs(media, standard) / 60000 : 0;
    // The points cover at least 390 minutes, also when the length is unknown. Every 15 minutes,
    // the last is 6:30:00 unless kMaxChapters ends the list sooner.
    const std::uint64_t span = std::max<std::uint64_t>(390, lengthMinutes);
    for (std::uint64_t k = 1; k < kMaxChapters && k * chapterMinutes <= span; ++k)
        points += "," + Time(k * chapterMinutes * 60000);
    return points;
}
