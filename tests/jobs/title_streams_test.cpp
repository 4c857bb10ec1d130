// A title set's audio streams and chapters: what the prober reads of them, which are copied or
// converted, what ffmpeg is told, what the plan leaves for the video and what the authoring
// tool is given. No tools run here.
#include "jobs/convert_step.h"
#include "jobs/disc_plan.h"
#include "jobs/language_code.h"
#include "jobs/media_probe.h"
#include "jobs/project_record.h"
#include "jobs/title_cells.h"
#include "jobs/title_menu.h"
#include "jobs/title_streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Prober text is put together from small section builders and parsed into a TitleMedia, whose
// audio streams and chapters are then compared with a table. The later tests skip the parser: Film
// and WithAudio fill a TitleMedia by hand, and that record goes to the functions that place
// chapters, choose copy or conversion, build ffmpeg's arguments, set the video rate and write the
// authoring XML. Most tests loop over named cases, and the name is attached to a failure. The
// expected values depend on one another through the same stream order, so stream 1 of the source
// stays stream 1 in the plan, the arguments and the XML.
std::string Stream(const std::string& keys) { return "[STREAM]\n" + keys + "[/STREAM]\n"; }
// The start is text in seconds, so a case can give a negative or fractional time just as it would
// stand in the prober's output.
std::string Chapter(const std::string& start) { return "[CHAPTER]\nstart_time=" + start + "\n[/CHAPTER]\n"; }
// Each parsed text has this video section in front and kFormat behind. The 600 seconds in kFormat
// are longer than the latest chapter used below, which starts at 298 seconds.
const std::string kVideo = Stream("codec_name=h264\ncodec_type=video\nwidth=1280\nheight=720\nr_frame_rate=25/1\n");
const std::string kFormat = "[FORMAT]\nformat_name=matroska,webm\nduration=600.000000\n[/FORMAT]\n";
// The extra keys must be whole lines, each ending in a newline, because the closing tag is
// appended directly behind them.
std::string Audio(const std::string& codec, const std::string& more = "")
{
    return Stream("codec_name=" + codec + "\ncodec_type=audio\nsample_rate=48000\n" + more);
}

// Each case checks the stream list, the default stream and the older single-stream summary of the
// same parse.
TEST(TitleStreamsProbe, EveryAudioStreamIsReadWithItsLanguageDefaultAndRole)
{
    // The three vectors run in parallel, one entry per expected stream, and the length of kinds is
    // also the expected stream count.
    struct Case {
        const char* name;
        std::string text;
        std::vector<AudioKind> kinds;
        std::vector<std::string> languages;
        unsigned defaultStream;
        std::vector<AudioRole> roles;
    };
    const std::string ac3 = "bit_rate=448000\n";
    // The default is an index into the streams. With flags 0 and 1 it is 1; with both flags set
    // the first wins, giving 0; with no flag it is 0 as well. In the last case four audio sections
    // are present, but the two inside the program section repeat the later ones, so two streams
    // are expected.
    const Case cases[] = {
        {"two languages, the second marked default",
         Audio("ac3", ac3 + "DISPOSITION:default=0\nTAG:language=eng\n") +
             Audio("aac", "DISPOSITION:default=1\nTAG:language=ger\n"),
         {AudioKind::kAc3, AudioKind::kOther},
         {"en", "de"},
         1,
         {AudioRole::kNormal, AudioRole::kNormal}},
        {"every stream default: the first plays",
         Audio("aac", "DISPOSITION:default=1\nTAG:language=deu\n") +
             Audio("aac", "DISPOSITION:default=1\nTAG:language=fre\n"),
         {AudioKind::kOther, AudioKind::kOther},
         {"de", "fr"},
         0,
         {AudioRole::kNormal, AudioRole::kNormal}},
        {"unknown and undetermined languages, a commentary and a description",
         Audio("mp2", "TAG:language=und\n") + Audio("aac", "DISPOSITION:comment=1\nTAG:language=xyz\n") +
             Audio("aac", "DISPOSITION:visual_impaired=1\n"),
         {AudioKind::kMp2, AudioKind::kOther, AudioKind::kOther},
         {"", "", ""},
         0,
         {AudioRole::kNormal, AudioRole::kCommentary, AudioRole::kDescriptive}},
        {"a transport stream lists its streams in its program too",
         "[PROGRAM]\n" + Audio("ac3", ac3) + Audio("mp2") + "[/PROGRAM]\n" + Audio("ac3", ac3) + Audio("mp2"),
         {AudioKind::kAc3, AudioKind::kMp2},
         {"", ""},
         0,
         {AudioRole::kNormal, AudioRole::kNormal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitleMedia media;
        ASSERT_TRUE(ParseProbeOutput(kVideo + c.text + kFormat, &media));
        // This must stop the test on a mismatch, since the loop below indexes the expected vectors
        // by the parsed count.
        ASSERT_EQ(media.audioCount, c.kinds.size());
        for (unsigned i = 0; i < media.audioCount; ++i) {
            EXPECT_EQ(media.audioStreams[i].kind, c.kinds[i]) << i;
            EXPECT_EQ(media.audioStreams[i].language, c.languages[i]) << i;
            EXPECT_EQ(media.audioStreams[i].role, c.roles[i]) << i;
        }
        EXPECT_EQ(DefaultAudioStream(media), c.defaultStream);
        // The first stream's summary stays what it was.
        EXPECT_TRUE(media.hasAudio);
        // The summary follows the first stream and not the default one: in the first case stream 1
        // is the default, yet the summary must say AC-3, the kind of stream 0.
        EXPECT_EQ(media.audio, c.kinds[0]);
    }
    // More streams than a title set carries: the first eight.
    std::string ten;
    // Ten sections are two more than the limit. The parse must still succeed and drop the surplus
    // instead of refusing the title.
    for (int i = 0; i < 10; ++i)
        ten += Audio("aac", "TAG:language=" + std::string(i == 9 ? "eng" : "ger") + "\n");
    TitleMedia media;
    ASSERT_TRUE(ParseProbeOutput(kVideo + ten + kFormat, &media));
    EXPECT_EQ(media.audioCount, kMaxAudioStreams);
}

// The rules checked are that starts are sorted, begin at 0, keep at least a second between them
// and stop at 99. A list that comes down to the start alone counts as no chapters.
TEST(TitleStreamsProbe, ChaptersStartAtZeroAtLeastASecondApartAndAtMostNinetyNine)
{
    struct Case {
        const char* name;
        std::string chapters;
        std::vector<std::uint32_t> ms;
    };
    std::string many;
    // The 150 chapters are two seconds apart, so the one-second rule removes none of them and only
    // the limit of 99 applies. The last one kept is number 98, at 196000 ms.
    for (int i = 0; i < 150; ++i)
        many += Chapter(std::to_string(i * 2) + ".000000");
    std::vector<std::uint32_t> first99;
    for (std::uint32_t i = 0; i < 99; ++i)
        first99.push_back(i * 2000);
    // In the unordered case -0.021 becomes 0, and 91.2 is dropped because it lies only 700 ms
    // after 90.5. In the case after it, 0.4 is less than a second from the added start at 0, so 0
    // and 5000 remain.
    const Case cases[] = {
        {"none", "", {}},
        {"one chapter is no chapters", Chapter("0.000000"), {}},
        {"at 0, 1:30 and 4:00", Chapter("0.000000") + Chapter("90.000000") + Chapter("240.000000"), {0, 90000, 240000}},
        {"out of order, one before the start, one too close",
         Chapter("240.000000") + Chapter("-0.021000") + Chapter("90.500000") + Chapter("91.200000"),
         {0, 90500, 240000}},
        {"the first after the start: the title's start is one more",
         Chapter("0.400000") + Chapter("5.000000"),
         {0, 5000}},
        {"the first 99 of more", many, first99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitleMedia media;
        ASSERT_TRUE(ParseProbeOutput(kVideo + Audio("aac") + c.chapters + kFormat, &media));
        // The vector is built from exactly chapterCount entries, so a wrong count fails the
        // comparison just as a wrong time does.
        EXPECT_EQ(std::vector<std::uint32_t>(media.chapterMs, media.chapterMs + media.chapterCount), c.ms);
    }
}

// Letter case does not matter and a region after a hyphen or underscore is ignored. Both
// three-letter forms of a language, such as ger and deu, give the same code. Tags that name no
// single language, such as und, mul and zxx, give none, and neither does haw, a real language
// without a two-letter code.
TEST(TitleStreamsLanguage, StreamTagsBecomeTheTwoLetterCodesADvdCarries)
{
    const struct {
        const char* tag;
        const char* code;  // empty: none
    } cases[] = {
        {"eng", "en"}, {"ger", "de"}, {"deu", "de"},   {"fre", "fr"},   {"fra", "fr"}, {"chi", "zh"}, {"ENG", "en"},
        {"en", "en"},  {"De", "de"},  {"en-US", "en"}, {"pt_BR", "pt"}, {"und", ""},   {"mul", ""},   {"zxx", ""},
        {"", ""},      {"xx", ""},    {"english", ""}, {"e1", ""},      {"haw", ""},   {"-en", ""},
    };
    for (const auto& c : cases) {
        // The buffer starts with question marks so that a failed lookup is seen to overwrite it:
        // the caller must find an empty string there, not what was in it before.
        char code[3] = "??";
        // The return value must be true exactly where a code is expected, so it can be tested
        // without looking at the buffer.
        EXPECT_EQ(TwoLetterLanguage(c.tag, code), c.code[0] != '\0') << c.tag;
        EXPECT_STREQ(code, c.code) << c.tag;
    }
}

// A probed film of `seconds` at `rateNum`/`rateDen` frames with the given chapter starts.
TitleMedia Film(std::uint32_t rateNum, std::uint32_t rateDen, std::uint64_t seconds,
                const std::vector<std::uint32_t>& chapters)
{
    // Value initialisation leaves all other fields zero, so the film has no audio until WithAudio
    // adds some.
    TitleMedia m{};
    m.probed = true;
    m.width = 1920;
    m.height = 800;
    // The display ratio 12:5 is the frame's own, 1920 / 800 = 2.4, so the pixels are square.
    m.darNum = 12;
    m.darDen = 5;
    m.rateNum = rateNum;
    m.rateDen = rateDen;
    m.durationMs = seconds * 1000;
    m.chapterCount = static_cast<std::uint32_t>(chapters.size());
    // The starts are stored unchecked, so callers must pass them sorted, beginning at 0 and no
    // more than chapterMs holds, as the parser would deliver them.
    for (std::size_t i = 0; i < chapters.size(); ++i)
        m.chapterMs[i] = chapters[i];
    return m;
}

// Builds the expected list of marks at 0, 10, 20 minutes and so on. For k = 7 the 70 minutes give
// hour 1 and minute 10, written 1:10:00; minutes below ten get a leading zero.
std::string TenMinuteMarks(unsigned count)
{
    std::string marks;
    for (unsigned k = 0; k < count; ++k)
        marks += (k == 0 ? "" : ",") + std::to_string(k * 10 / 60) + ":" + (k * 10 % 60 < 10 ? "0" : "") +
            std::to_string(k * 10 % 60) + ":00";
    return marks;
}

// Source chapters are scaled by the film's rate over the disc's playing rate. Without any, marks
// are set at the given interval, and an interval of 0 leaves only the start.
TEST(TitleStreamsChapters, TheSourcesChaptersAtTheirTimesOnTheDiscElseOneEverySoManyMinutes)
{
    struct Case {
        const char* name;
        TitleMedia media;
        TvStandard standard;
        std::uint32_t minutes;
        std::string points;
    };
    std::string everyMinute = "0:00:00";
    // Mark 0 is already in the string, so the loop adds 98 more and the list ends at minute 98,
    // written 1:38:00.
    for (unsigned k = 1; k < 99; ++k)
        everyMinute += "," + std::to_string(k / 60) + ":" + (k % 60 < 10 ? "0" : "") + std::to_string(k % 60) + ":00";
    // A 23.976 film at 25 frames runs at 24000 / 1001 / 25 = 0.95904 of its length, so 90000 ms
    // becomes 86.314 s. In the closer-than-a-second case 50000 and 51030 become 47952 and 48940,
    // only 988 ms apart, and the second is dropped. The chapter at 101000 becomes 96863, which is
    // below the unscaled 100000, so start and length must be compared in the same time. Forty
    // marks end at 6:30:00, though that film lasts ten minutes; nine hours need 540 / 10 + 1 = 55.
    const Case cases[] = {
        {"chapters at 0, 1:30 and 4:00 on a disc at the film's rate", Film(25, 1, 600, {0, 90000, 240000}),
         TvStandard::kPal, 10, "0:00:00,0:01:30,0:04:00"},
        {"23.976 film played at 25 frames: its chapters come sooner", Film(24000, 1001, 600, {0, 90000, 240000}),
         TvStandard::kPal, 10, "0:00:00,0:01:26.314,0:03:50.170"},
        {"24 frames slowed to 23.976 for the pulldown: later", Film(24, 1, 600, {0, 90000, 240000}), TvStandard::kNtsc,
         10, "0:00:00,0:01:30.090,0:04:00.240"},
        {"the speed-up brings two chapters closer than a second, one lies past the end",
         Film(24000, 1001, 100, {0, 50000, 51030, 101000}), TvStandard::kPal, 10, "0:00:00,0:00:47.952"},
        {"the setting does not change the source's chapters", Film(25, 1, 600, {0, 90000}), TvStandard::kPal, 0,
         "0:00:00,0:01:30"},
        {"no chapters: every ten minutes over six and a half hours", Film(25, 1, 600, {}), TvStandard::kPal, 10,
         TenMinuteMarks(40)},
        {"not probed: the same", TitleMedia{}, TvStandard::kPal, 10, TenMinuteMarks(40)},
        {"a nine-hour film: over its length", Film(25, 1, 9 * 3600, {}), TvStandard::kPal, 10, TenMinuteMarks(55)},
        {"none but the start", Film(25, 1, 600, {}), TvStandard::kPal, 0, "0:00:00"},
        {"every minute: at most 99", Film(25, 1, 9 * 3600, {}), TvStandard::kPal, 1, everyMinute},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChapterPoints(c.media, c.standard, c.minutes), c.points) << c.name;
}

// A probed clip whose audio streams are of `kinds`, AC-3 at `ac3Kbps`.
TitleMedia WithAudio(TitleMedia m, const std::vector<AudioKind>& kinds, std::uint32_t ac3Kbps = 448)
{
    // The record is taken by value, so the caller's film stays unchanged and can be given other
    // streams later. There must be no more kinds than audioStreams has entries.
    m.audioCount = static_cast<std::uint32_t>(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        m.audioStreams[i] = AudioStream{};
        m.audioStreams[i].kind = kinds[i];
        // Only AC-3 gets a rate. The others carry 0, and passing 0 for AC-3 too makes a stream
        // whose rate the prober did not report.
        m.audioStreams[i].kbps = kinds[i] == AudioKind::kAc3 ? ac3Kbps : 0;
    }
    // The summary fields are derived from the first stream so that they agree with the list, as
    // they do after a real parse. An empty list gives a film without sound.
    m.hasAudio = !kinds.empty();
    m.audio = kinds.empty() ? AudioKind::kNone : kinds[0];
    m.audioIsAc3 = m.audio == AudioKind::kAc3;
    return m;
}

// AC-3 is copied unless the sound is retimed. MPEG audio is copied only in the PAL case where
// nothing is converted and every stream is MPEG audio; next to another kind, or on NTSC, it is
// converted.
TEST(TitleStreamsAudio, EachStreamIsCopiedOrConvertedSoTheDiscKeepsTheSourcesOrder)
{
    using K = AudioKind;
    struct Case {
        const char* name;
        std::vector<AudioKind> kinds;
        TvStandard standard;
        bool converting, retimed;
        std::vector<bool> copied;
        // This is asked without the converting and retimed flags. The retimed case shows the
        // difference: PlanAudio copies neither AC-3 stream there, yet the answer here is true.
        bool everyStreamCopied;  // of a DVD-ready title set
    };
    const Case cases[] = {
        {"a conversion copies AC-3 and converts the rest",
         {K::kAc3, K::kOther, K::kAc3},
         TvStandard::kPal,
         true,
         false,
         {true, false, true},
         false},
        {"a conversion converts LPCM and MPEG audio too",
         {K::kLpcm, K::kMp2},
         TvStandard::kPal,
         true,
         false,
         {false, false},
         false},
        {"sound played faster is never copied", {K::kAc3, K::kAc3}, TvStandard::kPal, true, true, {false, false}, true},
        {"DVD-ready AC-3 streams are all copied",
         {K::kAc3, K::kAc3},
         TvStandard::kPal,
         false,
         false,
         {true, true},
         true},
        {"DVD-ready MPEG audio on PAL: copied", {K::kMp2, K::kMp2}, TvStandard::kPal, false, false, {true, true}, true},
        {"MPEG audio on NTSC is converted", {K::kAc3, K::kMp2}, TvStandard::kNtsc, false, false, {true, false}, false},
        {"AC-3 beside MPEG audio: the MPEG one becomes AC-3",
         {K::kAc3, K::kMp2},
         TvStandard::kPal,
         false,
         false,
         {true, false},
         false},
        {"MPEG audio beside DTS: only AC-3 is copied",
         {K::kMp2, K::kOther},
         TvStandard::kPal,
         false,
         false,
         {false, false},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TitleMedia media = WithAudio(Film(25, 1, 60, {}), c.kinds);
        const AudioPlan plan = PlanAudio(media, c.standard, c.converting, c.retimed);
        // The plan keeps an entry for each source stream, converted or not, which is what lets
        // plan index and source index be the same.
        ASSERT_EQ(plan.count, c.kinds.size());
        for (unsigned i = 0; i < plan.count; ++i)
            EXPECT_EQ(plan.copy[i], c.copied[i]) << i;
        EXPECT_EQ(CopiesEveryAudioStream(media, c.standard), c.everyStreamCopied);
    }
}

// The words of `args` that follow each `-map`.
std::vector<std::string> Maps(const ArgVector& args)
{
    std::vector<std::string> maps;
    // The scan starts behind the program name and stops one word early, so an option at the very
    // end is not read past the list.
    for (std::size_t i = 1; i + 1 < args.Count(); ++i)
        if (std::string(args.At(i)) == "-map")
            maps.push_back(args.At(i + 1));
    return maps;
}

bool Has(const ArgVector& args, const std::string& option, const std::string& value)
{
    // Option and value must stand next to each other. Finding both somewhere in the list would not
    // do, since values such as copy and ac3 occur for several streams.
    for (std::size_t i = 1; i + 1 < args.Count(); ++i)
        if (args.At(i) == option && args.At(i + 1) == value)
            return true;
    return false;
}

TEST(TitleStreamsAudio, FfmpegMapsEveryStreamTheSameInBothPassesWithEachOnesCodec)
{
    // A 25-frame film on a PAL disc is not retimed, so the AC-3 stream in the middle can be copied
    // while its neighbours are converted. That shows that codec options are numbered per stream.
    const TitleMedia media = WithAudio(Film(25, 1, 60, {}), {AudioKind::kOther, AudioKind::kAc3, AudioKind::kOther});
    VideoRate rate;
    rate.kbps = 3000;
    rate.peakKbps = 8000;
    rate.twoPass = true;
    const std::vector<std::string> maps = {"0:v:0", "0:a:0", "0:a:1", "0:a:2"};
    // The same maps are expected for pass 0, 1 and 2, although the rate asks for two passes.
    for (int pass : {0, 1, 2}) {
        SCOPED_TRACE(pass);
        const ArgVector args = ConvertArguments("ffmpeg", "film.mkv", media, TvStandard::kPal, rate, pass, "log");
        EXPECT_EQ(Maps(args), maps);
        EXPECT_TRUE(Has(args, "-c:a:0", "ac3"));
        EXPECT_TRUE(Has(args, "-c:a:1", "copy"));
        EXPECT_TRUE(Has(args, "-c:a:2", "ac3"));
        EXPECT_TRUE(Has(args, "-b:a:2", "192k"));
        // A converted stream is padded to the film's length, here 60 seconds, so that sound which
        // ends early does not end before the picture.
        EXPECT_TRUE(Has(args, "-filter:a:2", "aresample=async=1000,apad=whole_dur=60.000"));
    }
    // Without sound: one silent stream.
    const ArgVector silent =
        ConvertArguments("ffmpeg", "film.mkv", WithAudio(Film(25, 1, 60, {}), {}), TvStandard::kPal, rate, 1, "log");
    // The silence comes from a second input, hence 1:a:0, while the video is still taken from
    // input 0.
    EXPECT_EQ(Maps(silent), (std::vector<std::string>{"0:v:0", "1:a:0"}));
    EXPECT_TRUE(Has(silent, "-c:a:0", "ac3"));

    // A DVD-ready title set copies its video and every stream the player takes.
    TitleMedia ready = WithAudio(Film(25, 1, 60, {}), {AudioKind::kAc3, AudioKind::kMp2});
    const ArgVector remux = RemuxArguments("ffmpeg", "film.vob", ready, TvStandard::kPal);
    EXPECT_EQ(Maps(remux), (std::vector<std::string>{"0:v:0", "0:a:0", "0:a:1"}));
    EXPECT_TRUE(Has(remux, "-c:a:0", "copy"));
    EXPECT_TRUE(Has(remux, "-c:a:1", "ac3"));
    // When the video is copied the converted stream is kept in step by resampling but gets no
    // padding.
    EXPECT_TRUE(Has(remux, "-filter:a:1", "aresample=async=1000"));
}

// A DVD-ready title set's kept video and audio must fit a DVD's multiplex, or its video is
// converted; one with navigation packs is authored as it stands.
TEST(TitleStreamsAudio, AKeptVideoWhoseStreamsOverflowTheMultiplexIsConverted)
{
    using K = AudioKind;
    struct Case {
        const char* name;
        std::uint32_t videoPeakKbps;
        std::vector<AudioKind> kinds;
        std::uint32_t ac3Kbps;
        bool navigationPacks;
        TitleUse use;
    };
    // The sum of the video's peak and all audio may be at most 10080 kb/s. Two AC-3 streams take
    // 896, so 9184 fits exactly and 9185 does not; four beside 9000 make 10792. Five converted
    // streams count 192 each, 9960 in all, where 448 each would overflow. With an unknown rate
    // 9200 + 896 = 10096 is too much, while counting the streams as 0 would let it pass.
    const Case cases[] = {
        {"two AC-3 streams beside 9 Mb/s", 9000, {K::kAc3, K::kAc3}, 448, false, TitleUse::kRemuxed},
        {"four of them do not fit", 9000, {K::kAc3, K::kAc3, K::kAc3, K::kAc3}, 448, false, TitleUse::kConverted},
        {"at 10080 exactly they do", 9184, {K::kAc3, K::kAc3}, 448, false, TitleUse::kRemuxed},
        {"one kb/s more does not", 9185, {K::kAc3, K::kAc3}, 448, false, TitleUse::kConverted},
        {"converted audio counts at its new rate",
         9000,
         {K::kOther, K::kOther, K::kOther, K::kOther, K::kOther},
         0,
         false,
         TitleUse::kAudioConverted},
        {"AC-3 of no known rate counts as 448", 9200, {K::kAc3, K::kAc3}, 0, false, TitleUse::kConverted},
        {"with navigation packs it stays as it is",
         9000,
         {K::kAc3, K::kAc3, K::kAc3, K::kAc3},
         448,
         true,
         TitleUse::kAsIs},
    };
    auto record = std::make_unique<ProjectRecord>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is shared by all cases, so it is reset each time to keep one case's title
        // from reaching the next.
        ResetProjectRecord(*record);
        TitleMedia media = WithAudio(Film(25, 1, 60, {}), c.kinds, c.ac3Kbps);
        // The standard and the 720x576 frame are what make this a title set ready for a PAL disc.
        // Film alone leaves the standard at its zero value.
        media.dvdStandard = TvStandard::kPal;
        media.width = 720;
        media.height = 576;
        media.videoPeakKbps = c.videoPeakKbps;
        media.navigationPacks = c.navigationPacks;
        record->TitleInfo[0] = media;
        record->TitleCount = 1;
        EXPECT_EQ(TitleSetUse(*record, 0, TvStandard::kPal), c.use);
    }
}

// Holds one project record and plans a disc with a single title on it. Members are initialised
// before the constructor body runs, so the record exists when it is reset there.
class TitleStreamsPlan : public ::testing::Test {
protected:
    TitleStreamsPlan() { ResetProjectRecord(*record_); }
    // Returns the video rate planned for one title alone on a disc of the given size. The record
    // keeps that title afterwards, so a later PlanDisc call in the test sees the title of the most
    // recent RateFor call.
    VideoRate RateFor(const TitleMedia& media, std::uint32_t discMiB)
    {
        ResetProjectRecord(*record_);
        record_->DiscSize = discMiB;
        record_->TitleInfo[0] = media;
        record_->TitleSizeMB[0] = 1;
        record_->TitleCount = 1;
        return TitleVideoRate(*record_, 0, PlanDisc(*record_));
    }
    std::unique_ptr<ProjectRecord> record_ = std::make_unique<ProjectRecord>();
};

TEST_F(TitleStreamsPlan, EveryAudioStreamTakesItsRateFromTheVideo)
{
    // Four hours make the disc's size the limit: 4482 MiB over 14400 seconds is about 2611 kb/s
    // for everything, so each audio stream has to be paid for by the video.
    TitleMedia film = Film(25, 1, 4 * 3600, {});
    film.width = 1280;
    film.height = 720;
    const VideoRate one = RateFor(WithAudio(film, {AudioKind::kOther}), 4482);
    ASSERT_TRUE(one.twoPass);
    // A copied 448 kb/s AC-3 stream and another converted one: 448 kb/s more audio.
    const VideoRate three = RateFor(WithAudio(film, {AudioKind::kOther, AudioKind::kAc3, AudioKind::kOther}), 4482);
    EXPECT_TRUE(three.twoPass);
    // The two added streams cost 448 + 192 = 640 kb/s. A difference of 2 is allowed for rounding,
    // and the casts keep the subtraction signed.
    EXPECT_NEAR(static_cast<int>(three.kbps), static_cast<int>(one.kbps) - 448 - 192, 2);
    EXPECT_LE(PlanDisc(*record_).plannedMiB, 4482u);

    // Eight AC-3 streams at 448 kb/s: the video's peak leaves room for them within the
    // multiplex and the DVD's limit for video and audio together.
    film.durationMs = 600000;
    const std::vector<AudioKind> eight(8, AudioKind::kAc3);
    const VideoRate crowded = RateFor(WithAudio(film, eight), 4482);
    // The eight streams take 3584 kb/s together.
    const std::uint32_t audio = 8 * 448;
    EXPECT_LE(crowded.kbps, crowded.peakKbps);
    EXPECT_LE(crowded.peakKbps + audio, kMaxVideoKbps);
    // This bound is on the sum after its increase: a peak of 6000 would count as (6000 + 3584) *
    // 1.02 + 30 = 9805.68. The average must still stay at or above the minimum video rate.
    EXPECT_LE((crowded.peakKbps + audio) * 1.02 + 30, kMuxKbps);
    EXPECT_GE(crowded.kbps, kMinVideoKbps);
}

// The XML is needed as soon as a stream has something to say about itself. The same film is
// checked before and after its streams are given a language, a default and a role.
TEST(TitleStreamsXml, LanguagesRolesAndTheDefaultStreamReachTheTitleSetsProject)
{
    TitleMedia media = WithAudio(Film(25, 1, 60, {}), {AudioKind::kAc3, AudioKind::kOther, AudioKind::kOther});
    // A film without languages or a default needs nothing the command line cannot say.
    EXPECT_FALSE(TitleSetNeedsXml(media));
    EXPECT_EQ(PlainTitleSetXml("0:00:00", {}, &media).find("<audio"), std::string::npos);
    // Three bytes are copied so that the terminating zero comes along with the two letters.
    std::memcpy(media.audioStreams[0].language, "en", 3);
    media.audioStreams[1].isDefault = true;
    media.audioStreams[2].role = AudioRole::kCommentary;
    EXPECT_TRUE(TitleSetNeedsXml(media));
    // The second stream has neither language nor role but still gets an empty element, which keeps
    // the commentary in third place. Its default flag shows up in the pre command as audio=1,
    // counted from 0, and not as an attribute.
    const std::string audio = "   <audio lang=\"en\"/>\n   <audio/>\n   <audio content=\"comments1\"/>\n";
    for (const std::string& xml : {PlainTitleSetXml("0:00:00,0:01:30", {}, &media),
                                   TitleSetXml(TvStandard::kPal, true, "0:00:00,0:01:30", {}, &media)}) {
        SCOPED_TRACE(xml);
        EXPECT_NE(xml.find("  <titles>\n" + audio +
                           "   <pgc>\n    <pre>audio=1;</pre>\n    <vob file=\"-\" "
                           "chapters=\"0:00:00,0:01:30\"/>\n"),
                  std::string::npos);
    }
    // With cells for a layer break the streams come before the title's cells all the same.
    const std::string cells = PlainTitleSetXml("0:00:00,0:01:30", {60000}, &media);
    EXPECT_NE(cells.find("  <titles>\n" + audio + "   <pgc>\n    <pre>audio=1;</pre>\n    <vob file=\"-\">\n"),
              std::string::npos)
        << cells;
    EXPECT_NE(cells.find("<cell start=\"60.000\""), std::string::npos) << cells;
}

}  // namespace
