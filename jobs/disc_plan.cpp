#include "jobs/disc_plan.h"

#include "jobs/title_menu.h"
#include "jobs/title_streams.h"
#include "jobs/text_mark.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr double kMiB = 1048576.0;
// What the disc holds besides the title sets' streams: the file system and the IFO and BUP
// files (a fixed part and a part per title set), and a reserve for the encoder missing its
// average rate.
constexpr double kFixedOverheadBytes = 1.0 * kMiB;
constexpr double kPerTitleSetBytes = 0.125 * kMiB;
// A title menu page: a second of still picture with silence and its buttons (about 140 KiB).
constexpr double kMenuPageBytes = 0.25 * kMiB;
// With music a page plays up to a minute: its still picture and AC-3 come to about 8 MiB.
constexpr double kMenuMusicPageBytes = 9.0 * kMiB;
constexpr double kRateReserve = 0.985;
// The multiplex adds its pack and packet headers (about 1.5% of the streams) and a navigation
// pack per group of pictures.
constexpr double kMuxFactor = 1.02;
constexpr double kNavKbps = 30.0;

constexpr const char* kNtscCountries[] = {"US", "CA", "MX", "JP", "KR", "TW", "PH", "PR", "GU", "CO", "VE", "PE",
                                          "EC", "CL", "BO", "SV", "GT", "HN", "NI", "PA", "CR", "DO", "CU", "BS",
                                          "BZ", "JM", "TT", "BM", "MM", "BR", "AS", "VI", "MP", "FM", "MH", "PW"};

// Every audio stream of a converted title set, copied at its own rate or converted at kAudioKbps.
std::uint32_t AudioKbps(const TitleMedia& media, TvStandard standard)
{
    return PlanAudio(media, standard, true, RetimesSound(media, standard)).TotalKbps();
}

// The peak the title set's video may reach: the encoder's peak, or what the multiplex leaves
// beside its audio (which also keeps video and audio together below the DVD's 9.8 Mb/s).
std::uint32_t PeakKbps(const TitleMedia& media, TvStandard standard)
{
    double muxRoom = kMuxKbps / kMuxFactor - kNavKbps - AudioKbps(media, standard);
    return static_cast<std::uint32_t>(
        std::min<double>({kPeakVideoKbps, muxRoom, static_cast<double>(kMaxVideoKbps) - AudioKbps(media, standard)}));
}

// Bytes of a converted title set of `seconds` at `videoKbps`.
double ConvertedBytes(double seconds, double videoKbps, double audioKbps)
{
    return seconds * ((videoKbps + audioKbps) * kMuxFactor + kNavKbps) * 125.0;
}

}  // namespace

TvStandard ParseTvStandard(const char* text)
{
    if (strcasecmp(text, "PAL") == 0)
        return TvStandard::kPal;
    if (strcasecmp(text, "NTSC") == 0)
        return TvStandard::kNtsc;
    return TvStandard::kUnknown;
}

const char* TvStandardName(TvStandard standard) { return standard == TvStandard::kNtsc ? "NTSC" : "PAL"; }

TvStandard LocaleTvStandard()
{
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MEASUREMENT", "LANG"}) {
        locale = std::getenv(name);
        if (locale != nullptr && locale[0] != '\0')
            break;
    }
    // "en_US.UTF-8": the country follows the underscore.
    const char* underscore = locale != nullptr ? std::strchr(locale, '_') : nullptr;
    if (underscore == nullptr)
        return TvStandard::kPal;
    for (const char* country : kNtscCountries)
        if (std::strncmp(underscore + 1, country, 2) == 0)
            return TvStandard::kNtsc;
    return TvStandard::kPal;
}

TvStandard ProjectTvStandard(const ProjectRecord& record)
{
    TvStandard set = ParseTvStandard(record.TvStandard);
    if (set != TvStandard::kUnknown)
        return set;
    for (std::uint32_t i = 0; i < record.TitleCount && i < kMaxTitleSets; ++i)
        if (record.TitleInfo[i].probed && record.TitleInfo[i].dvdStandard != TvStandard::kUnknown)
            return record.TitleInfo[i].dvdStandard;
    return LocaleTvStandard();
}

FilmTransfer FilmTransferFor(const TitleMedia& media, TvStandard standard)
{
    const bool film = media.fieldOrder == FieldOrder::kProgressive &&
        ((media.rateNum == 24000 && media.rateDen == 1001) ||
         (media.rateDen != 0 && media.rateNum == 24 * media.rateDen));
    if (!film || media.dvdStandard == standard)
        return FilmTransfer::kNone;
    return standard == TvStandard::kNtsc ? FilmTransfer::kPulldown : FilmTransfer::kSpeedUp;
}

std::uint64_t DiscDurationMs(const TitleMedia& media, TvStandard standard)
{
    return DiscTimeMs(media, standard, media.durationMs);
}

bool CopiesAudio(AudioKind audio, TvStandard standard)
{
    switch (audio) {
    case AudioKind::kNone:
    case AudioKind::kAc3:
    case AudioKind::kLpcm: return true;
    case AudioKind::kMp2: return standard == TvStandard::kPal;  // NTSC players need AC-3 or LPCM
    case AudioKind::kOther: break;
    }
    return false;
}

TitleUse TitleSetUse(const ProjectRecord& record, std::uint32_t index, TvStandard standard)
{
    const TitleMedia& media = record.TitleInfo[index];
    if (!media.probed)
        return TitleUse::kAsIs;
    if (media.dvdStandard != standard)
        return TitleUse::kConverted;
    // A stream with navigation packs is authored as it stands; the remux writes a new multiplex,
    // which must stay within the DVD's rate.
    const TitleUse kept = !CopiesEveryAudioStream(media, standard) ? TitleUse::kAudioConverted
        : media.navigationPacks                                    ? TitleUse::kAsIs
                                                                   : TitleUse::kRemuxed;
    if (kept != TitleUse::kAsIs && KeptStreamsKbps(media, standard) > kMaxMuxKbps)
        return TitleUse::kConverted;
    return kept;
}

std::uint32_t KeptStreamsKbps(const TitleMedia& media, TvStandard standard)
{
    const AudioPlan audio = PlanAudio(media, standard, false, false);
    return media.videoPeakKbps + (audio.count == 0 ? 0 : audio.TotalKbps());
}

const char* TitleUseText(TitleUse use)
{
    switch (use) {
    case TitleUse::kRemuxed: return N_("remuxed");
    case TitleUse::kAudioConverted: return N_("audio converted");
    case TitleUse::kConverted: return N_("converted");
    case TitleUse::kAsIs: break;
    }
    return N_("as is");
}

bool ConvertsTitleSet(const ProjectRecord& record, std::uint32_t index, TvStandard standard)
{
    return TitleSetUse(record, index, standard) == TitleUse::kConverted;
}

DiscPlan PlanDisc(const ProjectRecord& record)
{
    DiscPlan plan;
    plan.standard = ProjectTvStandard(record);
    const std::uint32_t count = std::min<std::uint32_t>(record.TitleCount, kMaxTitleSets);
    double capacity = (record.DiscSize != 0 ? record.DiscSize : kSingleLayerMiB) * kMiB;
    double asIsBytes = 0, seconds = 0, audioBytes = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const TitleMedia& media = record.TitleInfo[i];
        if (!ConvertsTitleSet(record, i, plan.standard)) {
            // In bytes where Add measured them: whole MiB, rounded, would miss up to half a MiB each.
            asIsBytes += media.files.known ? static_cast<double>(media.files.bytes) : record.TitleSizeMB[i] * kMiB;
            continue;
        }
        double t = static_cast<double>(DiscDurationMs(media, plan.standard)) / 1000.0;
        plan.converted += 1;
        seconds += t;
        audioBytes += ConvertedBytes(t, 0, AudioKbps(media, plan.standard));
    }
    if (plan.converted == 0) {
        double total = asIsBytes / kMiB;
        plan.plannedMiB = static_cast<std::uint32_t>(std::min(total, 4294967295.0));
        return plan;
    }
    plan.convertedMinutes = static_cast<std::uint32_t>((seconds + 59.0) / 60.0);
    const double overhead = kFixedOverheadBytes + kPerTitleSetBytes * count +
        (WantsTitleMenu(record)
             ? (record.MenuMusic[0] != '\0' ? kMenuMusicPageBytes : kMenuPageBytes) * MenuPageCount(count)
             : 0.0);
    double room = capacity * kRateReserve - overhead - asIsBytes;
    // Solve ConvertedBytes summed over the converted title sets == room for one video rate.
    double perKbps = seconds * kMuxFactor * 125.0;
    double rate = room > audioBytes && perKbps > 0 ? (room - audioBytes) / perKbps : 0;
    plan.fits = rate >= kMinVideoKbps;
    plan.videoKbps = static_cast<std::uint32_t>(std::min(rate, 4294967295.0));
    if (!plan.fits) {
        // Minutes at the minimum rate with stereo audio.
        double perSecond = ConvertedBytes(1.0, kMinVideoKbps, kAudioKbps);
        plan.minutesFit = room > 0 ? static_cast<std::uint32_t>(room / perSecond / 60.0) : 0;
    }
    double planned = asIsBytes + overhead;
    for (std::uint32_t i = 0; i < count; ++i)
        if (ConvertsTitleSet(record, i, plan.standard))
            planned += TitleSetBytes(record, i, plan);
    plan.plannedMiB = static_cast<std::uint32_t>(std::min((planned + kMiB - 1) / kMiB, 4294967295.0));
    return plan;
}

std::uint32_t MaxVideoKbps(const ProjectRecord& record)
{
    if (record.MaxVideoRate == 0)
        return kDefaultMaxVideoKbps;
    return std::clamp(record.MaxVideoRate, kMinVideoKbps, kPeakVideoKbps);
}

VideoRate TitleVideoRate(const ProjectRecord& record, std::uint32_t index, const DiscPlan& plan)
{
    VideoRate video;
    video.peakKbps = PeakKbps(record.TitleInfo[index], plan.standard);
    const std::uint32_t cap = std::min(MaxVideoKbps(record), video.peakKbps);
    if (plan.videoKbps >= cap) {
        video.kbps = cap;
        return video;
    }
    video.kbps = std::max(plan.videoKbps, kMinVideoKbps);
    video.twoPass = true;
    return video;
}

double TitleSetBytes(const ProjectRecord& record, std::uint32_t index, const DiscPlan& plan)
{
    const TitleMedia& media = record.TitleInfo[index];
    if (!ConvertsTitleSet(record, index, plan.standard))
        return media.files.known ? static_cast<double>(media.files.bytes) : record.TitleSizeMB[index] * kMiB;
    const VideoRate video = TitleVideoRate(record, index, plan);
    return ConvertedBytes(static_cast<double>(DiscDurationMs(media, plan.standard)) / 1000.0,
                          plan.fits ? video.kbps : kMinVideoKbps, AudioKbps(media, plan.standard));
}
