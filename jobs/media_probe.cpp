#include "jobs/media_probe.h"

#include "jobs/language_code.h"
#include "jobs/step_runner.h"
#include "jobs/stream_scan.h"
#include "jobs/subtitles.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Fraction {
    std::uint32_t num = 0;
    std::uint32_t den = 0;
};

// "16:9", "30000/1001" or "25"; zero for "N/A", "0/0" and other non-answers.
Fraction ParseFraction(std::string_view text)
{
    Fraction f;
    std::string value(text);
    unsigned long a = 0, b = 1;
    char separator = 0;
    // "25" fills one field and gets the denominator 1, while "30000/1001" fills three. Two fields,
    // as in "25/", are refused, and so is "N/A", which fills none.
    int fields = std::sscanf(value.c_str(), "%lu%c%lu", &a, &separator, &b);
    if (fields == 1)
        b = 1;
    else if (fields != 3 || (separator != ':' && separator != '/'))
        return f;
    // Zero in either part refuses the whole fraction, so a nonzero num guarantees a nonzero den.
    // The code below relies on this and tests num alone.
    if (a == 0 || b == 0 || a > 0xFFFFFFFFu || b > 0xFFFFFFFFu)
        return f;
    f.num = static_cast<std::uint32_t>(a);
    f.den = static_cast<std::uint32_t>(b);
    return f;
}

// One stream section's keys, as far as they matter here.
struct StreamKeys {
    std::string type, codec, fieldOrder;
    std::uint32_t width = 0, height = 0, sampleRate = 0, bitRate = 0;
    // The video's declared peak rate (bits per second) and buffer (bits), when it declares them.
    std::uint32_t maxBitRate = 0, bufferBits = 0;
    Fraction rate, sar, dar;
    int rotation = 0;
    bool coverPicture = false;
    bool isDefault = false, commentary = false, descriptive = false;
    std::string language;
    double seconds = 0;  // the stream's own length, 0 when not given
};

// "9.960000" or, as Matroska tags it, "00:00:06.021000000"; 0 for "N/A". Read the same way in
// any locale.
double ParseSeconds(std::string_view text)
{
    double total = 0;
    for (;;) {
        double part = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), part);
        if (error != std::errc() || part < 0)
            return 0;
        total += part;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (text.empty())
            return total;
        if (text.front() != ':')
            return 0;
        text.remove_prefix(1);
        total *= 60;
    }
}

// A chapter's start, which may lie before the file's zero: "-0.021000"; 0 for "N/A".
double ParseSignedSeconds(std::string_view text)
{
    if (!text.empty() && text.front() == '-')
        return 0;
    return ParseSeconds(text);
}

std::uint32_t ParseCount(std::string_view text)
{
    // A string_view need not end in a null byte, which strtoul requires, hence the copy.
    std::string value(text);
    char* end = nullptr;
    unsigned long n = std::strtoul(value.c_str(), &end, 10);
    // Text that does not start with a number, such as "N/A", and values beyond 32 bits both become
    // 0, which stands for unknown.
    return end != value.c_str() && n <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(n) : 0;
}

void TakeStreamKey(StreamKeys& s, std::string_view key, std::string_view value)
{
    if (key == "codec_type")
        s.type = value;
    else if (key == "codec_name")
        s.codec = value;
    else if (key == "width")
        s.width = ParseCount(value);
    else if (key == "height")
        s.height = ParseCount(value);
    else if (key == "r_frame_rate")
        s.rate = ParseFraction(value);
    else if (key == "sample_aspect_ratio")
        s.sar = ParseFraction(value);
    else if (key == "display_aspect_ratio")
        s.dar = ParseFraction(value);
    else if (key == "field_order")
        s.fieldOrder = value;
    else if (key == "sample_rate")
        s.sampleRate = ParseCount(value);
    else if (key == "bit_rate")
        s.bitRate = ParseCount(value);
    else if (key == "max_bitrate")
        s.maxBitRate = ParseCount(value);
    else if (key == "buffer_size")
        s.bufferBits = ParseCount(value);
    else if (key == "DISPOSITION:attached_pic")
        s.coverPicture = value == "1";
    else if (key == "DISPOSITION:default")
        s.isDefault = value == "1";
    else if (key == "DISPOSITION:comment")
        s.commentary = value == "1";
    else if (key == "DISPOSITION:visual_impaired" || key == "DISPOSITION:descriptions")
        s.descriptive = s.descriptive || value == "1";
    else if (key == "TAG:language")
        s.language = value;
    else if (key == "rotation" || key == "TAG:rotate")
        s.rotation = std::atoi(std::string(value).c_str());
    else if (key == "duration" || (key == "TAG:DURATION" && s.seconds == 0))
        s.seconds = ParseSeconds(value);
}

bool Is(std::uint32_t w, std::uint32_t h, std::uint32_t width, std::uint32_t height)
{
    return w == width && h == height;
}

// What a DVD player's decoder takes: a peak of 9.8 Mb/s into a buffer of 224 KiB.
constexpr std::uint32_t kDvdMaxVideoBits = 9'800'000;
constexpr std::uint32_t kDvdBufferBits = 224 * 1024 * 8;

bool HasDvdAspect(const StreamKeys& v)
{
    const std::uint64_t n = v.dar.num, d = v.dar.den;
    return d != 0 && (n * 3 == d * 4 || n * 9 == d * 16);
}

// The TV standard whose DVD sizes, rate and aspect the video has, with a declared rate and
// buffer a player can take; unknown otherwise (its video is converted).
TvStandard DvdShape(const StreamKeys& v)
{
    if (v.codec != "mpeg2video" || !HasDvdAspect(v))
        return TvStandard::kUnknown;
    if (v.maxBitRate == 0 || v.maxBitRate > kDvdMaxVideoBits || v.bufferBits == 0 || v.bufferBits > kDvdBufferBits)
        return TvStandard::kUnknown;
    std::uint32_t w = v.width, h = v.height;
    if (v.rate.num == 25 && v.rate.den == 1 &&
        (Is(w, h, 720, 576) || Is(w, h, 704, 576) || Is(w, h, 352, 576) || Is(w, h, 352, 288)))
        return TvStandard::kPal;
    if (v.rate.num == 30000 && v.rate.den == 1001 &&
        (Is(w, h, 720, 480) || Is(w, h, 704, 480) || Is(w, h, 352, 480) || Is(w, h, 352, 240)))
        return TvStandard::kNtsc;
    return TvStandard::kUnknown;
}

AudioKind KindOfAudio(const StreamKeys& a)
{
    if (a.sampleRate != 48000)
        return AudioKind::kOther;
    // A rate the probe does not know counts as the highest AC-3 a DVD carries.
    if (a.codec == "ac3" && a.bitRate <= 448'000)
        return AudioKind::kAc3;
    if (a.codec == "pcm_dvd")
        return AudioKind::kLpcm;
    if (a.codec == "mp2")
        return AudioKind::kMp2;
    return AudioKind::kOther;
}

AudioStream AudioStreamOf(const StreamKeys& a)
{
    AudioStream stream{};
    stream.kind = KindOfAudio(a);
    stream.role = a.commentary ? AudioRole::kCommentary : a.descriptive ? AudioRole::kDescriptive : AudioRole::kNormal;
    stream.isDefault = a.isDefault;
    stream.kbps = a.bitRate / 1000;
    TwoLetterLanguage(a.language, stream.language);
    return stream;
}

// The source's chapter starts in milliseconds, ascending: the first at 0 (a title starts with
// its first chapter), each later one at least a second after the last kept, at most kMaxChapters.
void KeepChapters(std::vector<double> starts, TitleMedia& m)
{
    std::sort(starts.begin(), starts.end());
    m.chapterCount = 0;
    for (double seconds : starts) {
        const auto ms = static_cast<std::uint32_t>(std::llround(std::min(std::max(seconds, 0.0), 4.0e6) * 1000.0));
        if (m.chapterCount == 0)
            m.chapterMs[m.chapterCount++] = 0;
        if (m.chapterCount < kMaxChapters && ms >= m.chapterMs[m.chapterCount - 1] + 1000)
            m.chapterMs[m.chapterCount++] = ms;
    }
    // A file of one chapter has no chapters of its own to give.
    if (m.chapterCount < 2)
        m.chapterCount = 0;
}

class CollectSink : public StepSink {
public:
    void Line(const char* line) override
    {
        std::string_view text(line);
        if (text.empty())
            return;
        if (text.front() == '[' || LooksLikeKey(text)) {
            output += line;
            output += '\n';
        } else if (errors.size() < 512) {
            // The limit is tested before a line is added, so the text can pass 512 characters by
            // the length of one line; further messages are dropped.
            errors += errors.empty() ? "" : "\n";
            errors += line;
        }
    }
    std::string output;
    std::string errors;

private:
    // ffprobe's keys are lower case words with '_' or "TAG:"/"DISPOSITION:" in front.
    static bool LooksLikeKey(std::string_view text)
    {
        std::size_t equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return false;
        // Everything before the first '=' must look like a key. A message such as "bad value x=3"
        // fails at its first space and is kept as an error.
        for (std::size_t i = 0; i < equals; ++i) {
            char c = text[i];
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'))
                return false;
        }
        return true;
    }
};

}  // namespace

bool ParseProbeOutput(const std::string& text, TitleMedia* media)
{
    *media = TitleMedia{};
    StreamKeys video, current;
    std::vector<StreamKeys> audio;
    std::vector<double> chapters;
    bool haveVideo = false, inStream = false, inChapter = false, inProgram = false, navigation = false;
    std::string formatName;
    double duration = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (line == "[STREAM]") {
            current = StreamKeys{};
            inStream = true;
            continue;
        }
        // A transport stream lists its streams in each program and then once more on their own.
        if (line == "[PROGRAM]" || line == "[/PROGRAM]") {
            inProgram = line == "[PROGRAM]";
            continue;
        }
        if (inProgram)
            continue;
        if (line == "[CHAPTER]" || line == "[/CHAPTER]") {
            inChapter = line == "[CHAPTER]";
            continue;
        }
        if (line == "[/STREAM]") {
            inStream = false;
            if (current.type == "video" && !current.coverPicture && !haveVideo) {
                video = current;
                haveVideo = true;
            } else if (current.type == "audio") {
                if (audio.size() < kMaxAudioStreams)
                    audio.push_back(current);
            } else if (current.codec == "dvd_nav_packet") {
                navigation = true;
            }
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
        if (inStream)
            TakeStreamKey(current, key, value);
        else if (inChapter && key == "start_time")
            chapters.push_back(ParseSignedSeconds(value));
        else if (key == "format_name")
            formatName = value;
        else if (key == "duration")
            duration = ParseSeconds(value);
    }
    if (!haveVideo || video.width == 0 || video.height == 0 || !(duration > 0) || video.rate.num == 0)
        return false;

    TitleMedia& m = *media;
    m.probed = true;
    m.width = video.width;
    m.height = video.height;
    m.rateNum = video.rate.num;
    m.rateDen = video.rate.den;
    if (video.dar.num != 0) {
        m.darNum = video.dar.num;
        m.darDen = video.dar.den;
    } else {
        // No aspect given: the pixels' shape (square when unknown) over the coded size.
        std::uint64_t sn = video.sar.num != 0 ? video.sar.num : 1, sd = video.sar.num != 0 ? video.sar.den : 1;
        std::uint64_t n = sn * video.width, d = sd * video.height;
        while (n > 0xFFFFFFFFu || d > 0xFFFFFFFFu) {
            n >>= 1;
            d >>= 1;
        }
        m.darNum = static_cast<std::uint32_t>(n);
        m.darDen = static_cast<std::uint32_t>(d);
    }
    int turn = ((video.rotation % 360) + 360) % 360;
    m.rotation = static_cast<std::uint16_t>(turn == 90 || turn == 180 || turn == 270 ? turn : 0);
    if (video.fieldOrder == "tt" || video.fieldOrder == "tb")
        m.fieldOrder = FieldOrder::kTopFirst;
    else if (video.fieldOrder == "bb" || video.fieldOrder == "bt")
        m.fieldOrder = FieldOrder::kBottomFirst;
    m.hasAudio = !audio.empty();
    m.audioCount = static_cast<std::uint32_t>(audio.size());
    for (std::size_t i = 0; i < audio.size(); ++i)
        m.audioStreams[i] = AudioStreamOf(audio[i]);
    m.audio = m.hasAudio ? m.audioStreams[0].kind : AudioKind::kNone;
    m.audioIsAc3 = m.audio == AudioKind::kAc3;
    m.audioKbps = m.hasAudio ? m.audioStreams[0].kbps : 0;
    KeepChapters(std::move(chapters), m);
    m.durationMs = static_cast<std::uint64_t>(std::llround(duration * 1000.0));
    m.videoMs = static_cast<std::uint64_t>(std::llround(video.seconds * 1000.0));
    // Only a program stream's video is authored as it is; a transport stream of the same video
    // is converted.
    if (formatName == "mpeg") {
        m.dvdStandard = DvdShape(video);
        m.navigationPacks = navigation;
        m.videoPeakKbps = m.dvdStandard != TvStandard::kUnknown ? video.maxBitRate / 1000 : 0;
    }
    ParseSubtitleStreams(text, &m);
    return true;
}

bool ProbeTitleSet(const char* probe, const char* path, TitleMedia* media, std::string* error)
{
    *media = TitleMedia{};
    ArgVector args(probe);
    args.Add("-v").Add("error").Add("-of").Add("default");
    args.Add("-show_entries")
        .Add("format=format_name,duration:stream=codec_type,codec_name,width,height,r_frame_rate,"
             "sample_aspect_ratio,display_aspect_ratio,field_order,sample_rate,bit_rate,duration:"
             "stream_disposition=attached_pic,default,comment,visual_impaired,descriptions,forced:"
             "stream_side_data=rotation,max_bitrate,buffer_size:stream_tags=rotate,DURATION,language:"
             "chapter=start_time");
    // "file:" keeps a name with a colon from being read as a protocol.
    args.Add("-i").AddQuoted(std::string("file:") + path);
    CollectSink sink;
    const StepOutcome probed = RunLoneStep(WholeLinesStep(std::move(args)), sink);
    if (!probed.ran) {
        *error = probed.reason;
        return false;
    }
    if (probed.Done() && ParseProbeOutput(sink.output, media)) {
        // The repair tool starts a title at its first navigation pack or placeholder, which the
        // prober does not list for a damaged stream: look for one.
        if (media->dvdStandard != TvStandard::kUnknown && !media->navigationPacks)
            media->navigationPacks = StartsWithNavigation(path);
        return true;
    }
    *media = TitleMedia{};
    *error = sink.errors.empty() ? "it holds no video stream with a length" : sink.errors;
    return false;
}

void FormatLength(std::uint64_t durationMs, char* buffer, std::size_t size)
{
    // Rounds to the nearest second: 59600 ms shows as 0:01:00, and 3725400 ms as 1:02:05.
    std::uint64_t seconds = (durationMs + 500) / 1000;
    std::snprintf(buffer, size, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
}
