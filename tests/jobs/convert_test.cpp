// Probing answers, the picture's shape on the disc and the disc plan, without running tools.
#include "jobs/convert_step.h"
#include "jobs/disc_plan.h"
#include "jobs/media_probe.h"
#include "jobs/project_record.h"
#include "test_support.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Checks how a conversion is decided. Hand-written ffprobe answers go through ParseProbeOutput,
// while TitleMedia values built by hand are given to ShapeFor and ConvertArguments. The plan tests
// fill a ProjectRecord with such media, call PlanDisc on it and pass the result to TitleVideoRate,
// so a plan has to be made again after the record changes. Environment variables and the numeric
// locale belong to the whole process, so the tests that touch them put them back or clear them
// before they end.
std::string Stream(const std::string& keys) { return "[STREAM]\n" + keys + "[/STREAM]\n"; }
// The duration is passed as text so that a case can also give "N/A", which ffprobe writes when it
// knows no length.
std::string Format(const std::string& name, const std::string& duration)
{
    return "[FORMAT]\nformat_name=" + name + "\nduration=" + duration + "\n[/FORMAT]\n";
}
// What a player's decoder takes: a declared peak of 9.8 Mb/s at most into 224 KiB.
const std::string kDvdBuffer = "[SIDE_DATA]\nmax_bitrate=9000000\nbuffer_size=1835008\n[/SIDE_DATA]\n";
// The side data has to sit inside the stream's section, so it is appended before Stream() adds the
// closing tag. kDvdBuffer must stay defined above this line: globals of one source file are
// initialised in order, and this one reads it at start-up.
const std::string kPalVideo = "codec_name=mpeg2video\ncodec_type=video\nwidth=720\nheight=576\n"
                              "r_frame_rate=25/1\ndisplay_aspect_ratio=16:9\nfield_order=tt\n" +
    kDvdBuffer;
const std::string kNavigation = "codec_name=dvd_nav_packet\ncodec_type=data\n";
// The 48 kHz matters as much as the codec: the case with AC-3 at 44.1 kHz expects audioIsAc3 to be
// false.
const std::string kAc3 = "codec_name=ac3\ncodec_type=audio\nsample_rate=48000\nbit_rate=448000\n";

// Each row pairs a whole probe answer with the fields it must yield. The MPEG-2 rows that are to
// be converted depart from an accepted stream in one property (container, peak rate, buffer,
// missing side data or aspect), so a failing row points to the rule that broke. The buffer size is
// in bits: 224 KiB is 224 * 1024 * 8 = 1835008.
TEST(ConvertProbe, TheAnswerSaysWhatTheTitleSetIs)
{
    struct Case {
        const char* name;
        std::string text;
        bool video;
        // kUnknown means that the video cannot go on a DVD as it is, not that the probe failed.
        // The audio has no say in it: PAL video with 44.1 kHz sound still counts as kPal.
        TvStandard dvd = TvStandard::kUnknown;
        std::uint32_t darNum = 0, darDen = 1;
        // Clockwise turns come out in the range 0 to 359, so a stored rotation of -90 is expected
        // as 270.
        std::uint16_t rotation = 0;
        bool audio = false, ac3 = false;
        std::uint64_t ms = 0;
    };
    // Rows with video false leave the remaining fields at their defaults, because the loop checks
    // nothing more for an answer that is refused.
    const Case cases[] = {
        {"a DVD-ready PAL stream", Stream(kPalVideo) + Stream(kAc3) + Format("mpeg", "2.5"), true, TvStandard::kPal, 16,
         9, 0, true, true, 2500},
        {"the same video in a transport stream is converted", Stream(kPalVideo) + Format("mpegts", "2"), true,
         TvStandard::kUnknown, 16, 9, 0, false, false, 2000},
        {"NTSC with MPEG audio",
         Stream("codec_name=mpeg2video\ncodec_type=video\nwidth=720\nheight=480\nr_frame_rate=30000/1001\n"
                "display_aspect_ratio=4:3\n" +
                kDvdBuffer) +
             Stream("codec_name=mp2\ncodec_type=audio\nsample_rate=48000\n") + Format("mpeg", "1"),
         true, TvStandard::kNtsc, 4, 3, 0, true, false, 1000},
        {"PAL with audio at 44.1 kHz keeps its DVD video",
         Stream(kPalVideo) + Stream("codec_name=ac3\ncodec_type=audio\nsample_rate=44100\n") + Format("mpeg", "1"),
         true, TvStandard::kPal, 16, 9, 0, true, false, 1000},
        {"MPEG-2 above the DVD's peak rate is converted",
         Stream("codec_name=mpeg2video\ncodec_type=video\nwidth=720\nheight=576\nr_frame_rate=25/1\n"
                "display_aspect_ratio=4:3\n[SIDE_DATA]\nmax_bitrate=14000000\nbuffer_size=1835008\n[/SIDE_DATA]\n") +
             Format("mpeg", "1"),
         true, TvStandard::kUnknown, 4, 3, 0, false, false, 1000},
        {"MPEG-2 with a larger buffer is converted",
         Stream("codec_name=mpeg2video\ncodec_type=video\nwidth=720\nheight=576\nr_frame_rate=25/1\n"
                "display_aspect_ratio=4:3\n[SIDE_DATA]\nmax_bitrate=9800000\nbuffer_size=4194304\n[/SIDE_DATA]\n") +
             Format("mpeg", "1"),
         true, TvStandard::kUnknown, 4, 3, 0, false, false, 1000},
        {"MPEG-2 that declares no rate is converted",
         Stream("codec_name=mpeg2video\ncodec_type=video\nwidth=720\nheight=576\nr_frame_rate=25/1\n"
                "display_aspect_ratio=4:3\n") +
             Format("mpeg", "1"),
         true, TvStandard::kUnknown, 4, 3, 0, false, false, 1000},
        {"MPEG-2 of a DVD size in an aspect no DVD has is converted",
         Stream("codec_name=mpeg2video\ncodec_type=video\nwidth=720\nheight=576\nr_frame_rate=25/1\n"
                "display_aspect_ratio=221:100\n" +
                kDvdBuffer) +
             Format("mpeg", "1"),
         true, TvStandard::kUnknown, 221, 100, 0, false, false, 1000},
        {"a phone clip turned on its side, aspect from its square pixels",
         Stream("codec_name=h264\ncodec_type=video\nwidth=1920\nheight=1080\nr_frame_rate=30/1\n"
                "sample_aspect_ratio=1:1\ndisplay_aspect_ratio=N/A\n[SIDE_DATA]\nrotation=-90\n[/SIDE_DATA]\n") +
             Format("mov,mp4,m4a,3gp,3g2,mj2", "3.2"),
         true, TvStandard::kUnknown, 1920, 1080, 270, false, false, 3200},
        {"a cover picture is no video",
         Stream("codec_name=mjpeg\ncodec_type=video\nwidth=500\nheight=500\n"
                "r_frame_rate=90000/1\nDISPOSITION:attached_pic=1\n") +
             Stream("codec_name=mp3\ncodec_type=audio\nsample_rate=44100\n") + Format("mp3", "200"),
         false},
        {"no length", Stream(kPalVideo) + Format("mpeg", "N/A"), false},
        {"audio only", Stream(kAc3) + Format("ac3", "5"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitleMedia media;
        // A wrong verdict ends the whole test, since the fields of a refused answer have no
        // meaning to compare.
        ASSERT_EQ(ParseProbeOutput(c.text, &media), c.video);
        EXPECT_EQ(media.probed, c.video);
        if (!c.video)
            continue;
        EXPECT_EQ(media.dvdStandard, c.dvd);
        // Cross-multiplied, so that a ratio matches in any terms: 1920:1080 equals 16:9 because
        // 1920 * 9 and 16 * 1080 are both 17280.
        EXPECT_EQ(media.darNum * c.darDen, c.darNum * media.darDen);
        EXPECT_EQ(media.rotation, c.rotation);
        EXPECT_EQ(media.hasAudio, c.audio);
        EXPECT_EQ(media.audioIsAc3, c.ac3);
        EXPECT_EQ(media.durationMs, c.ms);
    }
}

TEST(ConvertProbe, TheLengthIsReadTheSameUnderALocaleWithADecimalComma)
{
    // The window system sets the user's locale, where "12.5" may read as 12.
    testsupport::TempDir dir;
    // The locale is compiled into the temporary folder, so the test does not depend on which
    // locales are installed. Where localedef is missing or fails, the test is skipped rather than
    // failed.
    if (!Shell("localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8") + "' > /dev/null 2>&1"))
        GTEST_SKIP() << "localedef cannot make a German locale here";
    // glibc looks for compiled locales in LOCPATH, so this must be set before setlocale is asked
    // for the German one.
    setenv("LOCPATH", dir.Path().c_str(), 1);
    // Copied into a string because setlocale returns a pointer to storage that its next call may
    // overwrite.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // Only noted here and asserted after the locale is restored: an ASSERT leaves the function at
    // once and would leave later tests running under the German locale. Without the check, a
    // locale that kept the decimal point would let the test pass and prove nothing.
    const bool comma =
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr && std::localeconv()->decimal_point[0] == ',';
    TitleMedia media;
    const bool parsed = ParseProbeOutput(Stream(kPalVideo) + Format("mpeg", "12.500000"), &media);
    std::setlocale(LC_NUMERIC, before.c_str());
    unsetenv("LOCPATH");
    ASSERT_TRUE(comma) << "the German locale has no decimal comma";
    ASSERT_TRUE(parsed);
    // A parser that followed the locale would stop at the point and give 12000.
    EXPECT_EQ(media.durationMs, 12'500u);
}

TEST(ConvertProbe, LengthsShowHoursMinutesAndSeconds)
{
    char text[24];
    // Lengths round to the nearest second with halves going up, and the carry reaches the minutes:
    // 59499 ms stays at 59 seconds, 59500 ms becomes one minute. Hours are neither padded nor
    // limited to two digits, as 100:00:00 shows.
    for (auto [ms, shown] : {std::pair<std::uint64_t, const char*>{0, "0:00:00"},
                             {59'499, "0:00:59"},
                             {59'500, "0:01:00"},
                             {3'723'000, "1:02:03"},
                             {360'000'000, "100:00:00"}}) {
        FormatLength(ms, text, sizeof text);
        EXPECT_STREQ(text, shown) << ms;
    }
}

// Builds a probed clip with square pixels: the display aspect is simply w:h. `num` and `den` are
// the frame rate, not the aspect.
TitleMedia Video(std::uint32_t w, std::uint32_t h, std::uint32_t num, std::uint32_t den, FieldOrder order,
                 std::uint16_t rotation = 0)
{
    TitleMedia m{};
    m.probed = true;
    m.width = w;
    m.height = h;
    // The aspect is that of the stored picture, before any turn, so ShapeFor has to apply the
    // rotation itself.
    m.darNum = w;
    m.darDen = h;
    m.rateNum = num;
    m.rateDen = den;
    m.fieldOrder = order;
    m.rotation = rotation;
    // A length that suits the shape and option tests; AddConverted replaces it where the length
    // decides the outcome.
    m.durationMs = 1000;
    return m;
}

// The encoder's words of a conversion's command line: from -bf up to the pass or the audio.
std::string EncoderWords(const ArgVector& args)
{
    std::string words;
    bool in = false;
    for (std::size_t i = 1; i < args.Count(); ++i) {
        const std::string word = args.At(i);
        // Set before the append below, so "-bf" itself is the first word returned.
        if (word == "-bf")
            in = true;
        // Tested before the append, so these words stay out. The pass number differs between the
        // two passes, and including it would make them compare unequal even with the same encoder
        // options.
        if (word == "-pass" || word.rfind("-c:a", 0) == 0)
            break;
        if (in)
            words += (words.empty() ? "" : " ") + word;
    }
    return words;
}

// The second pass spends its bits by the statistics of the first, which hold only if both encode
// with the same options. The one-pass command is compared as well, so a quality means the same
// however the disc plan turns out.
TEST(ConvertQuality, EachChoiceGivesItsOwnEncoderOptionsTheSameInBothPasses)
{
    const TitleMedia media = Video(1280, 720, 25, 1, FieldOrder::kProgressive);
    VideoRate rate;
    rate.kbps = 4500;
    rate.peakKbps = kPeakVideoKbps;
    rate.twoPass = true;
    std::string seen[3];
    for (EncodeQuality quality : {EncodeQuality::kFast, EncodeQuality::kStandard, EncodeQuality::kBest}) {
        SCOPED_TRACE(EncodeQualityName(quality));
        // Pass 0 is the one-pass command, which needs no log name; passes 1 and 2 share one.
        const std::string single =
            EncoderWords(ConvertArguments("ffmpeg", "in.mp4", media, TvStandard::kPal, rate, 0, "", quality));
        const std::string first =
            EncoderWords(ConvertArguments("ffmpeg", "in.mp4", media, TvStandard::kPal, rate, 1, "log", quality));
        const std::string second =
            EncoderWords(ConvertArguments("ffmpeg", "in.mp4", media, TvStandard::kPal, rate, 2, "log", quality));
        // Also guards the comparisons below: if "-bf" were missing, EncoderWords would return
        // empty strings, and those would compare equal.
        EXPECT_EQ(first.rfind("-bf 2 ", 0), 0u) << first;
        EXPECT_EQ(first, second);
        EXPECT_EQ(first, single);
        // The enumerator is the index, so the three qualities must keep the values 0 to 2.
        seen[static_cast<int>(quality)] = first;
    }
    // All three pairs are compared because inequality does not carry over: fast and best could be
    // the same while both differ from standard.
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_NE(seen[0], seen[2]);
    // The GOP length and rates are -target's and the plan's whatever the choice: none of them
    // is set again.
    for (const std::string& words : seen)
        for (const char* key : {"-g ", "-b:v", "-maxrate", "-bufsize", "-muxrate"})
            EXPECT_EQ(words.find(key), std::string::npos) << words;
}

// ParseEncodeQuality tells whether the text names a quality, and SettingEncodeQuality turns any
// text into a usable one. The whole word has to match: "bestest" begins with a valid name and
// still falls back to standard.
TEST(ConvertQuality, TheSettingNamesAChoiceInAnyCaseAndAnythingElseIsStandard)
{
    struct Case {
        const char* setting;
        bool named;
        EncodeQuality quality;
    } cases[] = {
        {"fast", true, EncodeQuality::kFast},      {"Standard", true, EncodeQuality::kStandard},
        {"BEST", true, EncodeQuality::kBest},      {"", false, EncodeQuality::kStandard},
        {"slow", false, EncodeQuality::kStandard}, {"bestest", false, EncodeQuality::kStandard},
    };
    for (const Case& c : cases) {
        EncodeQuality parsed = EncodeQuality::kFast;
        EXPECT_EQ(ParseEncodeQuality(c.setting, &parsed), c.named) << c.setting;
        EXPECT_EQ(SettingEncodeQuality(c.setting), c.quality) << c.setting;
    }
}

TEST(ConvertShape, ThePictureKeepsItsProportionsInTheDvdFrame)
{
    // The width and height are those of the picture inside the 720-wide frame, without its bars,
    // as even numbers. A 1.5 picture in a 16:9 PAL frame takes 720 * 1.5 / 1.778 = 607.5, so 608
    // columns; a 2.4 picture takes 576 * 1.778 / 2.4 = 426.7, so 426 lines.
    struct Case {
        const char* name;
        TitleMedia media;
        TvStandard standard;
        // Whether the disc's frame is 16:9 rather than 4:3. It is chosen from the turned picture:
        // 1920x1080 rotated by 90 has an aspect of 0.5625 and goes into a 4:3 frame, 720 * 0.5625
        // / 1.333 = 303.75, so 304 columns wide.
        bool wide;
        std::uint32_t width, height;
        // Fields can be kept only when the frame rate matches the disc's. At 25 frames per second
        // they survive on PAL, while on NTSC the rate has to change, so the picture is
        // deinterlaced first. No row expects both flags.
        bool interlaced, deinterlace;
    };
    const Case cases[] = {
        {"16:9 fills the frame", Video(1280, 720, 30, 1, FieldOrder::kProgressive), TvStandard::kPal, true, 720, 576,
         false, false},
        {"4:3 fills the NTSC frame", Video(640, 480, 30000, 1001, FieldOrder::kProgressive), TvStandard::kNtsc, false,
         720, 480, false, false},
        {"1.5 counts as wide", Video(720, 480, 25, 1, FieldOrder::kProgressive), TvStandard::kPal, true, 608, 576,
         false, false},
        {"a portrait clip is pillarboxed", Video(1080, 1920, 30, 1, FieldOrder::kProgressive), TvStandard::kPal, false,
         304, 576, false, false},
        {"a clip turned on its side is pillarboxed", Video(1920, 1080, 30, 1, FieldOrder::kProgressive, 90),
         TvStandard::kPal, false, 304, 576, false, false},
        // Phones store a clip held the other way as -90, which the probe reads as 270.
        {"a clip turned the other way is pillarboxed too", Video(1920, 1080, 30, 1, FieldOrder::kProgressive, 270),
         TvStandard::kPal, false, 304, 576, false, false},
        {"a clip upside down keeps its shape", Video(1920, 1080, 30, 1, FieldOrder::kProgressive, 180),
         TvStandard::kNtsc, true, 720, 480, false, false},
        {"a portrait clip turned on its side is wide", Video(1080, 1920, 30, 1, FieldOrder::kProgressive, 270),
         TvStandard::kPal, true, 720, 576, false, false},
        {"scope is letterboxed", Video(1920, 800, 24, 1, FieldOrder::kProgressive), TvStandard::kPal, true, 720, 426,
         false, false},
        {"1080i at 25 keeps its fields on PAL", Video(1920, 1080, 25, 1, FieldOrder::kTopFirst), TvStandard::kPal, true,
         720, 576, true, false},
        {"1080i at 25 is deinterlaced on NTSC", Video(1920, 1080, 25, 1, FieldOrder::kBottomFirst), TvStandard::kNtsc,
         true, 720, 480, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureShape shape = ShapeFor(c.media, c.standard);
        EXPECT_EQ(shape.wide, c.wide);
        EXPECT_EQ(shape.width, c.width);
        EXPECT_EQ(shape.height, c.height);
        EXPECT_EQ(shape.interlaced, c.interlaced);
        EXPECT_EQ(shape.deinterlace, c.deinterlace);
    }
}

class ConvertPlan : public ::testing::Test {
protected:
    // record_ is created by its own initialiser before this body runs. GoogleTest builds a new
    // fixture for each test, so title sets never carry over from one test to another.
    ConvertPlan() { ResetProjectRecord(*record_); }
    // Appends a probed clip that names no DVD standard, so it has to be converted on any disc.
    void AddConverted(std::uint64_t seconds)
    {
        TitleMedia m = Video(1280, 720, 30, 1, FieldOrder::kProgressive);
        m.durationMs = seconds * 1000;
        record_->TitleInfo[record_->TitleCount] = m;
        record_->TitleSizeMB[record_->TitleCount] = 1;
        // Raised last, because until then TitleCount is the index of the slot being filled in both
        // arrays.
        record_->TitleCount += 1;
    }
    // Appends a title set known by its size. With kUnknown it stands for one that was never
    // probed, which is still taken as it is. With a standard, it is copied only onto a disc of
    // that standard and converted otherwise.
    void AddAsIs(std::uint32_t mb, TvStandard standard)
    {
        record_->TitleInfo[record_->TitleCount].probed = standard != TvStandard::kUnknown;
        record_->TitleInfo[record_->TitleCount].dvdStandard = standard;
        record_->TitleSizeMB[record_->TitleCount] = mb;
        record_->TitleCount += 1;
    }
    std::unique_ptr<ProjectRecord> record_ = std::make_unique<ProjectRecord>();
};

TEST_F(ConvertPlan, TheStandardComesFromTheSettingThenTheFirstDvdReadyTitleSetThenTheLocale)
{
    // LC_ALL outranks the other locale variables, so the result does not depend on the machine's
    // own settings.
    setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(ProjectTvStandard(*record_), TvStandard::kNtsc);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(ProjectTvStandard(*record_), TvStandard::kPal);
    AddConverted(60);
    AddAsIs(10, TvStandard::kNtsc);
    AddAsIs(10, TvStandard::kPal);
    // The locale still says PAL here, so NTSC can only come from a title set. It is the one at
    // index 1: the converted clip before it names no standard, and the PAL one after it comes too
    // late.
    EXPECT_EQ(ProjectTvStandard(*record_), TvStandard::kNtsc);
    // The PAL title set does not match the project's standard: it is converted.
    EXPECT_FALSE(ConvertsTitleSet(*record_, 1, TvStandard::kNtsc));
    EXPECT_TRUE(ConvertsTitleSet(*record_, 2, TvStandard::kNtsc));
    // Contradicts the first DVD-ready title set, which shows that the setting wins over it, and in
    // lower case too.
    CopyField(record_->TvStandard, "pal");
    EXPECT_EQ(ProjectTvStandard(*record_), TvStandard::kPal);
    unsetenv("LC_ALL");
}

TEST_F(ConvertPlan, TheBitrateFillsTheDiscWithinTheDvdLimits)
{
    record_->DiscSize = 4482;
    // Takes 1000 MiB off the disc and makes ProjectTvStandard answer PAL whatever the locale. It
    // holds index 0, so the converted title sets below start at 1.
    AddAsIs(1000, TvStandard::kPal);
    // Ten minutes would fit at far more than the cap: the cap, in one pass, peaking a margin
    // below the DVD's limit.
    AddConverted(600);
    // The 3482 MiB left over 600 seconds would allow about 48.7 Mb/s, so the cap decides and not
    // the disc.
    DiscPlan plan = PlanDisc(*record_);
    VideoRate rate = TitleVideoRate(*record_, 1, plan);
    EXPECT_TRUE(plan.fits);
    EXPECT_FALSE(rate.twoPass);
    EXPECT_EQ(rate.kbps, kDefaultMaxVideoKbps);
    EXPECT_EQ(rate.peakKbps, kPeakVideoKbps);
    EXPECT_LT(kPeakVideoKbps, kMaxVideoKbps);
    EXPECT_LT(plan.plannedMiB, 4482u);
    // MaxVideoRate sets the cap, within the minimum and the peak.
    for (auto [setting, kbps] : {std::pair<std::uint32_t, std::uint32_t>{0, kDefaultMaxVideoKbps},
                                 {5000, 5000},
                                 {9000, 9000},
                                 {9800, kPeakVideoKbps},
                                 {10, kMinVideoKbps}}) {
        // Zero means that nothing is set and gives the default. Values in range are taken as they
        // are, 9800 is cut to the peak and 10 is raised to the minimum. The plan is made anew for
        // each setting because the cap feeds into it.
        record_->MaxVideoRate = setting;
        EXPECT_EQ(TitleVideoRate(*record_, 1, PlanDisc(*record_)).kbps, kbps) << setting;
    }
    // The part below expects the default cap again, not the minimum left by the last round.
    record_->MaxVideoRate = 0;

    // Two hours more: the disc sets the rate, two passes, and the disc is nearly full.
    AddConverted(7200);
    // Now 3482 MiB must hold 7800 seconds, about 3.7 Mb/s for video, audio and multiplex together.
    plan = PlanDisc(*record_);
    rate = TitleVideoRate(*record_, 2, plan);
    EXPECT_TRUE(plan.fits);
    EXPECT_TRUE(rate.twoPass);
    EXPECT_LT(rate.kbps, rate.peakKbps);
    // Multiplied before dividing, as the whole-number division would otherwise turn 95 / 100 into
    // 0. The lower bound catches a plan that wastes space, the upper one a plan that overfills the
    // disc.
    EXPECT_GE(plan.plannedMiB, 4482u * 95 / 100);
    EXPECT_LE(plan.plannedMiB, 4482u);
    // A double-layer disc gives the same title sets a higher rate.
    record_->DiscSize = kDoubleLayerMiB;
    // `plan` still holds the result for the smaller disc, so the two rates can be compared
    // directly.
    EXPECT_GT(PlanDisc(*record_).videoKbps, plan.videoKbps);
}

TEST_F(ConvertPlan, WhatCannotFitAtTheLowestRateSaysHowManyMinutesDo)
{
    record_->DiscSize = 100;
    AddConverted(3600);
    // An hour on 100 MiB leaves about 233 kb/s for everything, far below the lowest video rate.
    DiscPlan plan = PlanDisc(*record_);
    EXPECT_FALSE(plan.fits);
    EXPECT_EQ(plan.convertedMinutes, 60u);
    // 100 MiB at about 1.2 Mb/s with audio and multiplex: ten minutes.
    EXPECT_GE(plan.minutesFit, 9u);
    // The range leaves room for small changes in the overhead: ten minutes corresponds to about
    // 1.4 Mb/s in all.
    EXPECT_LE(plan.minutesFit, 11u);
    // DVD-ready title sets that fill the disc leave nothing.
    AddAsIs(200, TvStandard::kPal);
    // 200 MiB of copied titles on a 100 MiB disc would leave less than nothing; the count has to
    // stop at zero instead of wrapping round.
    EXPECT_EQ(PlanDisc(*record_).minutesFit, 0u);
}

TEST_F(ConvertPlan, CopiedAudioTakesItsOwnRateFromTheVideo)
{
    // The title set's audio is copied when it is AC-3 at 48 kHz, at its own rate (448 kb/s when
    // the probe gives none); anything else becomes stereo AC-3 at kAudioKbps.
    struct Case {
        const char* name;
        bool hasAudio, ac3;
        // The rate ffprobe reported, or 0 when it gave none. It counts only for audio that is
        // copied: the row with 320 kb/s of other audio still expects kAudioKbps.
        std::uint32_t probedKbps;
        std::uint32_t audioKbps;  // what the disc carries
    };
    const Case cases[] = {
        {"no audio: a silent track", false, false, 0, kAudioKbps},
        {"other audio is converted", true, false, 320, kAudioKbps},
        {"AC-3 is copied at its rate", true, true, 384, 384},
        {"AC-3 at the DVD's highest rate", true, true, 448, 448},
        {"AC-3 without a rate counts as the highest", true, true, 0, 448},
        {"AC-3 below the converted rate", true, true, 96, 96},
    };
    // Plans a disc holding one converted title set and returns the plan with that set's rate. Both
    // are returned by value, so the reference results outlive the reset that the next call begins
    // with. A null case keeps the audio fields as AddConverted leaves them.
    auto plan = [&](const Case* c, std::uint64_t seconds, std::uint32_t discMiB) {
        ResetProjectRecord(*record_);
        record_->DiscSize = discMiB;
        AddConverted(seconds);
        TitleMedia& m = record_->TitleInfo[0];
        if (c != nullptr) {
            m.hasAudio = c->hasAudio;
            m.audioIsAc3 = c->ac3;
            m.audioKbps = c->probedKbps;
        }
        // Has to follow the changes to the audio fields, since the plan is worked out from the
        // record as it stands at the call.
        const DiscPlan disc = PlanDisc(*record_);
        return std::pair<DiscPlan, VideoRate>(disc, TitleVideoRate(*record_, 0, disc));
    };
    // Stereo AC-3 at kAudioKbps is the reference: what the rates drop by is the copied audio's
    // extra rate, exactly.
    const auto [shortRef, shortRefRate] = plan(nullptr, 600, 4482);
    // Four hours on 4482 MiB leave about 2.6 Mb/s in all, so here the disc sets the rate and not
    // the cap.
    const auto [longRef, longRefRate] = plan(nullptr, 4 * 3600, 4482);
    // The references must fall on either side of that divide, or the comparisons in the loop would
    // show nothing about copied audio.
    ASSERT_FALSE(shortRefRate.twoPass);
    ASSERT_TRUE(longRefRate.twoPass);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Signed, because copied audio can be smaller than converted audio: the 96 kb/s row gives
        // a negative extra, which raises the video's rate instead of lowering it.
        const int extra = static_cast<int>(c.audioKbps) - static_cast<int>(kAudioKbps);
        // A short title set runs at the cap in one pass; its peak and its audio, with the
        // multiplex's headers and navigation packs, stay within the multiplex's rate.
        const auto [shortDisc, shortRate] = plan(&c, 600, 4482);
        EXPECT_FALSE(shortRate.twoPass);
        // The average stays at the cap whatever the audio. Only the peak may give way to a high
        // audio rate, which is why the peak is checked against an upper bound and not for
        // equality.
        EXPECT_EQ(shortRate.kbps, kDefaultMaxVideoKbps);
        EXPECT_LE(shortRate.peakKbps, kPeakVideoKbps);
        EXPECT_LE((shortRate.peakKbps + c.audioKbps) * 1.02 + 30, kMuxKbps);
        // A long one shares the disc: the video gets what the audio leaves, within rounding.
        const auto [longDisc, longRate] = plan(&c, 4 * 3600, 4482);
        EXPECT_TRUE(longRate.twoPass);
        // With 448 kb/s of copied audio, the video is expected to lose 448 - kAudioKbps against
        // the reference. The tolerance of 1 covers rates held as whole kb/s.
        EXPECT_NEAR(static_cast<int>(longDisc.videoKbps), static_cast<int>(longRef.videoKbps) - extra, 1);
        EXPECT_LE(longDisc.plannedMiB, 4482u);
    }
}

TEST_F(ConvertPlan, WithoutConversionThePlanIsTheTitleSetsSizes)
{
    AddAsIs(700, TvStandard::kUnknown);  // not probed
    AddAsIs(300, TvStandard::kPal);
    DiscPlan plan = PlanDisc(*record_);
    // A title set that was never probed does not count as one to convert, so the plan is the plain
    // sum 700 + 300, with nothing added for audio or multiplex.
    EXPECT_EQ(plan.converted, 0u);
    EXPECT_EQ(plan.plannedMiB, 1000u);
}

}  // namespace
