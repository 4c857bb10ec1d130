#include "jobs/convert_step.h"

#include "jobs/run_progress.h"

#include "jobs/job_engine.h"
#include "jobs/progress_board.h"
#include "jobs/title_streams.h"
#include "platform/i18n/i18n.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::uint32_t Even(double value, std::uint32_t step)
{
    std::uint32_t n = static_cast<std::uint32_t>(value / step + 0.5) * step;
    return n < 16 ? 16 : n;
}

// An option for output audio stream `index`: "-c:a:1".
std::string Stream(const char* option, unsigned index) { return std::string(option) + ":" + std::to_string(index); }

// What every converted audio stream goes through first: its samples stretched or squeezed to
// the times its packets carry (up to 1000 samples a second), so that a source whose times do
// not add up with its sample count (44.1 kHz tracks of many MKV files) gives the multiplex AC-3
// frames in steady order instead of times that move backwards.
constexpr char kAudioResync[] = "aresample=async=1000";

// Audio stream `index` converted to stereo AC-3 at 48 kHz.
void AddAc3(ArgVector& args, unsigned index)
{
    args.Add(Stream("-c:a", index)).Add("ac3");
    args.Add(Stream("-b:a", index)).Addf("%uk", kAudioKbps);
    args.Add(Stream("-ar:a", index)).Add("48000").Add(Stream("-ac:a", index)).Add("2");
}

}  // namespace

PictureShape ShapeFor(const TitleMedia& media, TvStandard standard)
{
    PictureShape shape;
    const bool ntsc = standard == TvStandard::kNtsc;
    shape.frameHeight = ntsc ? 480 : 576;
    double aspect = media.darDen != 0 ? static_cast<double>(media.darNum) / media.darDen : 4.0 / 3.0;
    if (media.rotation == 90 || media.rotation == 270)
        aspect = 1.0 / aspect;  // players turn the picture on its side
    shape.wide = aspect >= 1.5;
    const double frameAspect = shape.wide ? 16.0 / 9.0 : 4.0 / 3.0;

    // Fields are kept when the source's field rate is the standard's: 25 frames of two fields
    // (PAL) or 30000/1001 (NTSC).
    bool sourceInterlaced = media.fieldOrder != FieldOrder::kProgressive;
    bool sameRate = ntsc ? (media.rateNum == 30000 && media.rateDen == 1001)
                         : (media.rateDen != 0 && media.rateNum == 25 * media.rateDen);
    shape.interlaced = sourceInterlaced && sameRate;
    shape.deinterlace = sourceInterlaced && !sameRate;
    shape.topFirst = media.fieldOrder != FieldOrder::kBottomFirst;

    // The whole picture with its proportions: bars above and below a wider one, beside a
    // narrower one. Interlaced pictures keep whole field pairs (heights in fours).
    std::uint32_t heightStep = shape.interlaced ? 4 : 2;
    if (aspect >= frameAspect) {
        shape.width = shape.frameWidth;
        shape.height = std::min(shape.frameHeight, Even(shape.frameHeight * frameAspect / aspect, heightStep));
    } else {
        shape.height = shape.frameHeight;
        shape.width = std::min(shape.frameWidth, Even(shape.frameWidth * aspect / frameAspect, 2));
    }
    return shape;
}

ArgVector ConvertArguments(const char* ffmpeg, const char* path, const TitleMedia& media, TvStandard standard,
                           const VideoRate& rate, int pass, const char* passLog, EncodeQuality quality,
                           const SubpictureMux* subpictures)
{
    const PictureShape shape = ShapeFor(media, standard);
    const bool ntsc = standard == TvStandard::kNtsc;
    const FilmTransfer film = FilmTransferFor(media, standard);
    const double seconds = static_cast<double>(DiscDurationMs(media, standard)) / 1000.0;
    // Film played faster (PAL) or 24 frames slowed to 23.976 (NTSC): the sound follows, its
    // pitch kept.
    double tempo = 1.0;
    if (film == FilmTransfer::kSpeedUp)
        tempo = 25.0 * media.rateDen / media.rateNum;
    else if (film == FilmTransfer::kPulldown && media.rateNum != 24000)
        tempo = 1000.0 / 1001.0;
    const bool retimed = tempo != 1.0;
    const bool pulldown = film == FilmTransfer::kPulldown;
    ArgVector args(ffmpeg);
    args.Add("-nostdin").Add("-hide_banner").Add("-nostats").Add("-loglevel").Add("error");
    args.Add("-progress").Add("pipe:2");
    // "file:" keeps a name with a colon from being read as a protocol.
    args.Add("-i").AddQuoted(std::string("file:") + path);
    // Both passes read and map the same streams: where the audio starts before the video, the
    // multiplex's first frames depend on it, and a first pass without it would log fewer frames
    // than the second encodes.
    const AudioPlan audio = PlanAudio(media, standard, true, retimed);
    const bool silence = audio.count == 0;
    if (silence) {
        // Players expect an audio track: silence as long as the video.
        args.Add("-f").Add("lavfi").Add("-t").Addf("%.3f", seconds);
        args.Add("-i").Add("anullsrc=r=48000:cl=stereo");
    }
    const bool subtitles = subpictures != nullptr && !subpictures->Empty();
    if (subtitles)
        AddSubpictureInputs(args, *subpictures, path);
    args.Add("-map").Add("0:v:0");
    // Every audio stream, in the source's order, the disc's streams 0, 1, ...
    if (silence)
        args.Add("-map").Add("1:a:0");
    for (unsigned a = 0; a < audio.count; ++a)
        args.Add("-map").Addf("0:a:%u", a);
    args.Add("-target").Add(ntsc ? "ntsc-dvd" : "pal-dvd").Add("-muxrate").Addf("%u000", kMuxKbps);
    // Constant frame rate in both passes: the analysing pass's null output would otherwise take
    // frames as they come, while the DVD multiplex fills a late video start with repeated
    // frames, and the second pass would meet frames its log does not have.
    args.Add("-fps_mode").Add("cfr");

    std::string filters;
    if (shape.deinterlace)
        filters += "yadif=0:-1:0,";
    if (film != FilmTransfer::kNone) {
        // Every frame at its place in the disc's film rate (25, or 24000/1001 before the
        // pulldown), counted from the first: the millisecond times of many containers would
        // otherwise make the rate filter drop one frame and show the next twice.
        const std::uint64_t frameNum = pulldown ? 1001 : 1, frameDen = pulldown ? 24000 : 25;
        filters += "setpts=STARTPTS*" + std::to_string(frameNum * media.rateNum) + "/" +
            std::to_string(frameDen * media.rateDen) + "+N*" + std::to_string(frameNum) + "/(" +
            std::to_string(frameDen) + "*TB),";
    }
    filters += "scale=" + std::to_string(shape.width) + ":" + std::to_string(shape.height);
    if (shape.interlaced)
        filters += ":interl=1";
    if (shape.width != shape.frameWidth || shape.height != shape.frameHeight)
        filters += ",pad=" + std::to_string(shape.frameWidth) + ":" + std::to_string(shape.frameHeight) +
            ":(ow-iw)/2:(oh-ih)/2:black";
    if (shape.interlaced)
        filters += shape.topFirst ? ",setfield=tff" : ",setfield=bff";
    // Each four film frames become ten fields, top field first: no frame is shown twice.
    if (pulldown)
        filters += ",telecine=first_field=top:pattern=23";
    // The rate in the filter, not only on the output: the analysing pass's null output takes
    // frames as they come. The pulldown gives the NTSC rate itself, and a rate filter after it
    // would round its times into repeated frames.
    if (!pulldown)
        filters += ntsc ? ",fps=30000/1001" : ",fps=25";
    filters += shape.wide ? ",setdar=16/9" : ",setdar=4/3";
    args.Add("-vf").Add(filters);
    args.Add("-aspect").Add(shape.wide ? "16:9" : "4:3");
    if (shape.interlaced || pulldown)
        args.Add("-flags").Add("+ilme+ildct").Add("-top").Add(shape.topFirst || pulldown ? "1" : "0");
    // The same keys as -target sets, which a plain "-maxrate" would not replace.
    args.Add("-b:v").Addf("%uk", rate.kbps).Add("-maxrate:v").Addf("%uk", rate.peakKbps);
    AddEncoderOptions(args, quality);

    if (pass == 1 || pass == 2)
        args.Add("-pass").Addf("%d", pass).Add("-passlogfile").AddQuoted(passLog);
    for (unsigned a = 0; a < std::max(audio.count, 1u); ++a) {
        if (!silence && audio.copy[a]) {
            args.Add(Stream("-c:a", a)).Add("copy");
            continue;
        }
        // Silence after the sound up to the title's length: a track that ends early leaves the
        // player's last frames without audio.
        if (!silence && retimed)
            args.Add(Stream("-filter:a", a)).Addf("%s,atempo=%.6f,apad=whole_dur=%.3f", kAudioResync, tempo, seconds);
        else if (!silence)
            args.Add(Stream("-filter:a", a)).Addf("%s,apad=whole_dur=%.3f", kAudioResync, seconds);
        AddAc3(args, a);
    }
    if (subtitles)
        AddSubpictureOutputs(args, *subpictures, silence ? 2 : 1);
    if (pass == 1)
        args.Add("-f").Add("null").Add("-");
    else
        args.Add("-f").Add("dvd").Add("pipe:1");
    return args;
}

ArgVector RemuxArguments(const char* ffmpeg, const char* path, const TitleMedia& media, TvStandard standard)
{
    ArgVector args(ffmpeg);
    args.Add("-nostdin").Add("-hide_banner").Add("-nostats").Add("-loglevel").Add("error");
    args.Add("-progress").Add("pipe:2");
    args.Add("-i").AddQuoted(std::string("file:") + path);
    args.Add("-map").Add("0:v:0").Add("-c:v").Add("copy");
    const unsigned count = AudioStreamCount(media);
    for (unsigned a = 0; a < count; ++a)
        args.Add("-map").Addf("0:a:%u", a);
    const AudioPlan audio = PlanAudio(media, standard, false, false);
    for (unsigned a = 0; a < count; ++a) {
        if (audio.copy[a]) {
            args.Add(Stream("-c:a", a)).Add("copy");
        } else {
            args.Add(Stream("-filter:a", a)).Add(kAudioResync);
            AddAc3(args, a);
        }
    }
    // Its subpicture streams stay as they are.
    bool subpictures = false;
    for (std::uint32_t i = 0; i < media.subtitleCount && i < kMaxSubpictureStreams; ++i) {
        if (media.subtitles[i].coding == SubtitleCoding::kBitmap) {
            args.Add("-map").Addf("0:s:%u", media.subtitles[i].index);
            subpictures = true;
        }
    }
    if (subpictures)
        args.Add("-c:s").Add("copy");
    args.Add("-muxrate").Addf("%u000", kMuxKbps).Add("-f").Add("dvd").Add("pipe:1");
    return args;
}

ConversionProgress::ConversionProgress(JobEngine& engine, std::uint64_t durationMs, const char* path, unsigned index,
                                       unsigned count)
    : engine_(engine), durationMs_(durationMs), path_(path), index_(index), count_(count),
      start_(std::chrono::steady_clock::now())
{}

void ConversionProgress::SetPass(unsigned first, unsigned last)
{
    first_ = first;
    last_ = last;
    shown_ = -1;
    start_ = std::chrono::steady_clock::now();
}

bool ConversionProgress::Line(const char* line)
{
    static constexpr const char* kKeys[] = {
        "frame=",       "fps=",      "stream_",     "bitrate=",     "total_size=", "out_time_us=",
        "out_time_ms=", "out_time=", "dup_frames=", "drop_frames=", "speed=",      "progress="};
    bool progressLine = false;
    for (const char* key : kKeys)
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            progressLine = true;
    if (!progressLine)
        return false;
    unsigned long long us = 0;
    if (std::sscanf(line, "out_time_us=%llu", &us) != 1 || durationMs_ == 0)
        return true;
    double done = static_cast<double>(us) / 1000.0 / static_cast<double>(durationMs_);
    if (done > 1.0)
        done = 1.0;
    int percent = static_cast<int>(first_ + done * (last_ - first_));
    if (percent == shown_)
        return true;
    shown_ = percent;
    // Time left: the time so far stretched over what is left of this pass and the passes after it.
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    double passShare = static_cast<double>(last_ - first_) / 99.0;
    double left = done > 0.0 ? elapsed * (1.0 - done) / done : 0.0;
    if (last_ < 99 && passShare > 0)
        left += elapsed / (done > 0.0 ? done : 1.0) * (99.0 - last_) / (last_ - first_);
    unsigned seconds = static_cast<unsigned>(left + 0.5);
    char text[kRowTextSize];
    // TRANSLATORS: a file name, its place among the title sets, their number, then the time left
    // as hours:minutes:seconds.
    std::snprintf(text, sizeof text, _("Converting %s (%u of %u): ETA %u:%02u:%02u"), RowFileName(path_), index_ + 1,
                  count_, seconds / 3600, seconds / 60 % 60, seconds % 60);
    if (board_ != nullptr)
        board_->Show(slot_, static_cast<unsigned>(percent), text, seconds);
    else
        engine_.SetCreateProgress(static_cast<unsigned>(percent), text);
    return true;
}
