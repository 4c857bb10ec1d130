// Subtitles through the real ffprobe, ffmpeg, spumux and dvdauthor: text streams of a file
// (SubRip, ASS, mov_text), subtitle files beside it and named for it, and a DVB bitmap stream
// become subpicture streams whose languages lsdvd and a player read, whose pictures lie inside
// the title-safe area at the right time, undistorted.
#include "engine_fixture.h"
#include "jobs/disc_plan.h"
#include "jobs/media_probe.h"
#include "jobs/subtitles.h"
#include "testsupport/dvd_player.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What lsdvd lists of the first title's subpicture streams: each one's language code and
// content ("en Undefined").
std::vector<std::string> LsdvdSubpictures(const std::string& folder, const std::string& scratch)
{
    const std::string out = scratch + "/lsdvd.txt";
    EXPECT_TRUE(Shell("lsdvd -x -t 1 '" + folder + "' > '" + out + "' 2>/dev/null"));
    const std::string text = ReadText(out);
    std::vector<std::string> streams;
    const std::regex line("Subtitle: [0-9]+, Language: ([a-z][a-z]|xx) - [^,]*, Content: ([A-Za-z_]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        streams.push_back((*it)[1].str() + " " + (*it)[2].str());
    return streams;
}

// The start times of subpicture stream `stream`'s pictures, in seconds from the picture's start.
std::vector<double> SubpictureStarts(const std::string& vob, int stream, const std::string& scratch)
{
    const std::string out = scratch + "/packets.txt";
    auto read = [&](const std::string& selection) {
        EXPECT_TRUE(Shell("ffprobe -v error -select_streams " + selection +
                          " -show_entries packet=pts_time -of csv=p=0 '" + vob + "' > '" + out + "'"));
        std::vector<double> times;
        std::istringstream lines(ReadText(out));
        // A packet without a time says "N/A".
        for (std::string line; std::getline(lines, line);) {
            char* end = nullptr;
            const double t = std::strtod(line.c_str(), &end);
            if (end != line.c_str())
                times.push_back(t);
        }
        return times;
    };
    const std::vector<double> video = read("v:0");
    std::vector<double> starts = read("s:" + std::to_string(stream));
    double first = video.empty() ? 0 : video.front();
    for (double v : video)
        first = std::min(first, v);
    for (double& t : starts)
        t -= first;
    return starts;
}

// Where subpicture stream `stream` draws anything at `seconds` into the title: the box around
// its visible pixels (the text and its antialiasing; the black outline is not told from the
// black it is laid on) in the frame (720 pixels wide unless told), and their count.
struct Box {
    long pixels = 0;
    int x0 = 100000, y0 = 100000, x1 = -1, y1 = -1;
    int Width() const { return x1 - x0 + 1; }
};
Box SubtitleBox(const std::string& vob, int stream, double seconds, int frameHeight, const std::string& scratch,
                int frameWidth = 720)
{
    const std::string raw = scratch + "/frame.raw";
    std::remove(raw.c_str());
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", seconds);
    EXPECT_TRUE(Shell("ffmpeg -v error -y -i '" + vob + "' -filter_complex '[0:v]format=gray,geq=lum=0[b];[b][0:s:" +
                      std::to_string(stream) + "]overlay,format=gray[o]' -map '[o]' -ss " + at +
                      " -frames:v 1 -f rawvideo -pix_fmt gray '" + raw + "'"));
    const std::string pixels = ReadText(raw);
    Box box;
    EXPECT_EQ(pixels.size(), static_cast<std::size_t>(frameWidth * frameHeight));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (static_cast<unsigned char>(pixels[i]) < 64)
            continue;
        const int x = static_cast<int>(i % frameWidth), y = static_cast<int>(i / frameWidth);
        ++box.pixels;
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
    }
    return box;
}

class JobsSubtitlesReal : public EngineTest {
protected:
    void SetUp() override
    {
        if (!UseRealTools({"ffmpeg", "ffprobe", "dvdauthor", "spumux", "lsdvd"}))
            return;
        CopyField(record_.TvStandard, "PAL");
        record_.DiscSize = kSingleLayerMiB;
    }

    void NewProject()
    {
        record_.TitleCount = 0;
        record_.NamedSubtitleCount = 0;
        ui_.Clear();
    }

    void Create()
    {
        record_.SelectedActions = kActionCreate;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
        ASSERT_EQ(ui_.LastText(0), "Done.");
    }

    std::string Srt(const std::string& name, const std::string& text)
    {
        WriteFile(scratch_ / name, text);
        return scratch_ / name;
    }

    std::string Vob() const { return Target() + "/VIDEO_TS/VTS_01_1.VOB"; }

    // A program stream holding one subpicture stream that shows "Bitmap text" from 2 to 4
    // seconds, drawn by spumux over a stand-in picture.
    std::string DrawnSubpictures()
    {
        WriteFile(scratch_ / "drawn.srt",
                  "1\n00:00:00,000 --> 00:00:00,040\n\xC2\xA0\n\n"
                  "2\n00:00:02,000 --> 00:00:04,000\nBitmap text\n");
        WriteFile(scratch_ / "drawn.xml",
                  TextSubtitleXml(scratch_ / "drawn.srt", SubtitleFontFile(), true, false, false));
        EXPECT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i color=black:s=64x64:r=25 -t 6 -c:v mpeg2video -f dvd '" +
                          scratch_ / "standin.mpg" + "'"));
        EXPECT_TRUE(Shell("spumux -s 0 '" + scratch_ / "drawn.xml" + "' < '" + scratch_ / "standin.mpg" + "' > '" +
                          scratch_ / "drawn.mpg" + "' 2>/dev/null"));
        return scratch_ / "drawn.mpg";
    }

    // Subpicture stream `stream` shows text from `from` to `to` seconds into the title: present,
    // inside the title-safe area's lower half, in the middle of that time; absent before it.
    // Returns the box.
    Box ExpectShownBetween(int stream, double from, double to)
    {
        SCOPED_TRACE("subpicture stream " + std::to_string(stream));
        const std::vector<double> starts = SubpictureStarts(Vob(), stream, scratch_.Path());
        // The first picture is the empty one at the title's start.
        EXPECT_GE(starts.size(), 2u);
        if (starts.size() >= 2) {
            EXPECT_NEAR(starts[0], 0.0, 0.05);
            EXPECT_NEAR(starts[1], from, 0.05);
        }
        EXPECT_EQ(SubtitleBox(Vob(), stream, from / 2, 576, scratch_.Path()).pixels, 0) << "text before its time";
        const Box box = SubtitleBox(Vob(), stream, (from + to) / 2, 576, scratch_.Path());
        EXPECT_GT(box.pixels, 100);
        // The title-safe area: a tenth of the frame in from each edge.
        EXPECT_GE(box.x0, 72);
        EXPECT_LE(box.x1, 648);
        EXPECT_GE(box.y0, 288);
        EXPECT_LE(box.y1, 576 - 57);
        return box;
    }
};

TEST_F(JobsSubtitlesReal, EveryTextSubtitleBecomesAStreamWithItsLanguageAtTheFilmsSpeed)
{
    const std::string english = Srt("en.srt",
                                    "1\n00:00:03,000 --> 00:00:04,500\nHello there, this line is long "
                                    "enough to be wrapped onto a second line\n");
    const std::string german = Srt("de.ass",
                                   "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
                                   "[V4+ Styles]\nFormat: Name, Fontname, Fontsize\nStyle: Default,Arial,16\n\n"
                                   "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
                                   "MarginV, Effect, Text\n"
                                   "Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,{\\i1}Zweiter{\\i0} "
                                   "Untertitel\n");
    // 24 progressive frames: played at 25 on PAL, so every subtitle comes 4 % sooner.
    const std::string film =
        MakeClip("film.mkv",
                 "-f lavfi -i testsrc=size=640x360:rate=24 -f lavfi -i sine=sample_rate=48000 -i '" + english +
                     "' -i '" + german +
                     "' -t 8 -map 0:v -map 1:a -map 2:s -map 3:s -c:v libx264 -preset ultrafast -c:a aac "
                     "-c:s:0 srt -c:s:1 ass -metadata:s:s:0 language=eng -metadata:s:s:1 language=ger "
                     "-disposition:s:0 0 -disposition:s:1 default");
    WriteFile(scratch_ / "film.fr.srt", "1\n00:00:06,500 --> 00:00:07,500\nBonjour\n");
    const std::string extra = Srt("extra.srt", "1\n00:00:01,000 --> 00:00:07,000\nSecond line\n");
    NewProject();
    AddProbed(film);
    ASSERT_TRUE(AddNamedSubtitle(record_, 0, extra.c_str(), "ita"));
    Create();

    EXPECT_EQ(LsdvdSubpictures(Target(), scratch_.Path()),
              (std::vector<std::string>{"en Undefined", "de Undefined", "fr Undefined", "it Undefined"}));
    testsupport::DvdPlayer player;
    ASSERT_TRUE(player.Open(Target())) << player.Error();
    ASSERT_TRUE(player.PlayToTitle()) << player.Error();
    EXPECT_EQ(player.SubpictureLanguages(), (std::vector<std::string>{"en", "de", "fr", "it"}));
    EXPECT_EQ(player.ShownSubpicture(), 1) << "the source's default stream is on at start";

    const double speed = 24.0 / 25.0;
    const Box two = ExpectShownBetween(0, 3.0 * speed, 4.5 * speed);
    ExpectShownBetween(1, 5.0 * speed, 6.0 * speed);
    ExpectShownBetween(2, 6.5 * speed, 7.5 * speed);
    const Box one = ExpectShownBetween(3, 1.0 * speed, 7.0 * speed);
    // The long line is wrapped within the safe area's width: two lines where the short one has one.
    EXPECT_GT(two.y1 - two.y0, 2 * (one.y1 - one.y0) - 4);
}

TEST_F(JobsSubtitlesReal, AForcedFileIsShownAndTextKeepsItsShapeOnEitherAspect)
{
    // mov_text in a 4:3 MP4 without sound, and a forced German file beside it.
    const std::string english = Srt("en.srt", "1\n00:00:01,000 --> 00:00:03,000\nSecond line\n");
    const std::string clip = MakeClip("clip.mp4",
                                      "-f lavfi -i testsrc=size=640x480:rate=25 -i '" + english +
                                          "' -t 5 -map 0:v -map 1:s -c:v libx264 -preset ultrafast "
                                          "-c:s mov_text -metadata:s:s:0 language=eng");
    WriteFile(scratch_ / "clip.de.forced.srt", "1\n00:00:03,500 --> 00:00:04,500\nErzwungen\n");
    NewProject();
    AddProbed(clip);
    Create();
    EXPECT_EQ(LsdvdSubpictures(Target(), scratch_.Path()), (std::vector<std::string>{"en Undefined", "de Forced"}));
    testsupport::DvdPlayer player;
    ASSERT_TRUE(player.Open(Target())) << player.Error();
    ASSERT_TRUE(player.PlayToTitle()) << player.Error();
    EXPECT_EQ(player.ShownSubpicture(), 1) << "the forced stream is on at start";
    const Box narrow = ExpectShownBetween(0, 1.0, 3.0);
    ExpectShownBetween(1, 3.5, 4.5);

    // The same words on a 16:9 title: the frame's pixels are wider there, so spumux draws them
    // narrower; as shown, both are as wide (a stretched drawing would be a third wider).
    const std::string wide = MakeClip("wide.mp4",
                                      "-f lavfi -i testsrc=size=640x360:rate=25 -i '" + english +
                                          "' -t 5 -map 0:v -map 1:s -c:v libx264 -preset ultrafast "
                                          "-c:s mov_text");
    NewProject();
    AddProbed(wide);
    Create();
    const Box wideBox = ExpectShownBetween(0, 1.0, 3.0);
    const double shownNarrow = narrow.Width() * (4.0 / 3.0 * 576 / 720);
    const double shownWide = wideBox.Width() * (16.0 / 9.0 * 576 / 720);
    EXPECT_NEAR(shownWide / shownNarrow, 1.0, 0.1) << narrow.Width() << " against " << wideBox.Width();
    EXPECT_NEAR((wideBox.y1 - wideBox.y0) / static_cast<double>(narrow.y1 - narrow.y0), 1.0, 0.1);

    // Behind a title menu the title sets keep their streams, and the forced one is on when the
    // menu starts its title.
    NewProject();
    record_.TitleMenu = 1;
    AddProbed(clip);
    AddProbed(wide);
    Create();
    EXPECT_EQ(LsdvdSubpictures(Target(), scratch_.Path()), (std::vector<std::string>{"en Undefined", "de Forced"}));
    ASSERT_TRUE(player.Open(Target())) << player.Error();
    ASSERT_TRUE(player.PlayToMenu()) << player.Error();
    ASSERT_TRUE(player.Activate(1)) << player.Error();
    ASSERT_TRUE(player.PlayToTitle()) << player.Error();
    EXPECT_EQ(player.Title(), 1);
    EXPECT_EQ(player.SubpictureLanguages(), (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(player.ShownSubpicture(), 1);
}

TEST_F(JobsSubtitlesReal, ABitmapStreamOnTheDvdFrameIsKeptAtItsTime)
{
    // A DVB stream made by ffmpeg from subpictures spumux drew.
    const std::string drawn = DrawnSubpictures();
    const std::string clip =
        MakeClip("dvb.mkv",
                 "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -i '" + drawn +
                     "' -t 6 -map 0:v -map 1:a -map 2:s -c:v libx264 -preset ultrafast -c:a aac "
                     "-c:s dvbsub -metadata:s:s:0 language=spa");
    NewProject();
    AddProbed(clip);
    ASSERT_EQ(record_.TitleInfo[0].subtitleCount, 1u);
    EXPECT_EQ(record_.TitleInfo[0].subtitles[0].coding, SubtitleCoding::kBitmap);
    Create();
    EXPECT_EQ(LsdvdSubpictures(Target(), scratch_.Path()), (std::vector<std::string>{"es Undefined"}));
    EXPECT_EQ(SubtitleBox(Vob(), 0, 1.0, 576, scratch_.Path()).pixels, 0);
    const Box box = SubtitleBox(Vob(), 0, 3.0, 576, scratch_.Path());
    EXPECT_GT(box.pixels, 100);
    EXPECT_GE(box.x0, 72);
    EXPECT_LE(box.x1, 648);
    EXPECT_LE(box.y1, 576 - 57);
    EXPECT_EQ(SubtitleBox(Vob(), 0, 5.0, 576, scratch_.Path()).pixels, 0);
}

// Bitmaps drawn for a larger picture (a DVB stream on a 1080-line canvas, as broadcasts and
// PGS on Blu-ray discs have them) are scaled into the frame as the picture is, bars included:
// where the text stands on the source, scaled, is where it stands on the disc, and only while
// it is due.
TEST_F(JobsSubtitlesReal, ABitmapStreamOnALargerCanvasIsScaledToTheFrameAsThePictureIs)
{
    const std::string drawn = DrawnSubpictures();
    struct Case {
        const char* name;
        int width, height;
        double yScale;  // the picture's height on the disc over its height
        int top;        // the bar above it
    };
    const Case cases[] = {
        {"1920x1080: the whole 16:9 frame", 1920, 1080, 576.0 / 1080, 0},
        {"1920x800: bars above and below", 1920, 800, 426.0 / 800, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string clip =
            MakeClip("dvb-" + size + ".mkv",
                     "-f lavfi -i testsrc=size=" + size + ":rate=25 -f lavfi -i sine=sample_rate=48000 -i '" + drawn +
                         "' -t 6 -map 0:v -map 1:a -map 2:s -c:v libx264 -preset ultrafast "
                         "-c:a aac -c:s dvbsub -s:s " +
                         size + " -metadata:s:s:0 language=spa");
        const Box source = SubtitleBox(clip, 0, 3.0, c.height, scratch_.Path(), c.width);
        ASSERT_GT(source.pixels, 100);
        NewProject();
        AddProbed(clip);
        Create();
        EXPECT_EQ(LsdvdSubpictures(Target(), scratch_.Path()), (std::vector<std::string>{"es Undefined"}));
        EXPECT_EQ(SubtitleBox(Vob(), 0, 1.0, 576, scratch_.Path()).pixels, 0);
        EXPECT_EQ(SubtitleBox(Vob(), 0, 5.0, 576, scratch_.Path()).pixels, 0);
        const Box box = SubtitleBox(Vob(), 0, 3.0, 576, scratch_.Path());
        ASSERT_GT(box.pixels, 20);
        const double xScale = 720.0 / c.width;
        EXPECT_NEAR(box.x0, source.x0 * xScale, 4);
        EXPECT_NEAR(box.x1, source.x1 * xScale, 4);
        EXPECT_NEAR(box.y0, c.top + source.y0 * c.yScale, 4);
        EXPECT_NEAR(box.y1, c.top + source.y1 * c.yScale, 4);
    }
}

TEST_F(JobsSubtitlesReal, ADvdReadyStreamKeepsItsSubpictureStream)
{
    struct Case {
        const char* name;
        const char* muxer;
        const char* use;  // what the log says of it
    };
    const Case cases[] = {
        {"ready.vob", "dvd", nullptr},         // through the repair tool
        {"camcorder.mpg", "vob", "Remuxing"},  // no navigation packs: remuxed
    };
    const std::string drawn = DrawnSubpictures();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clip =
            MakeClip(c.name,
                     "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -i '" + drawn +
                         "' -t 5 -map 0:v -map 1:a -map 2:s -target pal-dvd -aspect 4:3 -c:s copy -f " + c.muxer);
        // A subtitle file beside it cannot join a stream that is not converted: the log says so.
        const std::string sidecar = clip.substr(0, clip.rfind('.')) + ".en.srt";
        WriteFile(sidecar, "1\n00:00:01,000 --> 00:00:02,000\nLeft out\n");
        NewProject();
        AddProbed(clip);
        Create();
        bool remuxed = false, leftOut = false;
        for (const std::string& log : ui_.Logs()) {
            remuxed = remuxed || log.find("Remuxing") != std::string::npos;
            leftOut = leftOut ||
                log.find(clip + " is not converted: the subtitle files for it are left out") != std::string::npos;
        }
        EXPECT_EQ(remuxed, c.use != nullptr);
        EXPECT_TRUE(leftOut);
        EXPECT_EQ(LsdvdSubpictures(Target(), scratch_.Path()), (std::vector<std::string>{"xx Undefined"}));
        EXPECT_GT(SubtitleBox(Vob(), 0, 3.0, 576, scratch_.Path()).pixels, 100);
    }
}

// A subtitle file beside the title that ffmpeg cannot read fails the creation, saying which,
// and the last file structure stays.
TEST_F(JobsSubtitlesReal, AnUnreadableSubtitleFileFailsTheCreationNamingIt)
{
    const std::string clip = MakeClip("broken.mp4", "-f lavfi -i testsrc=size=320x240:rate=25 -t 1 -c:v libx264");
    static const char kNoText[] = "\x00\x01\x02 not subtitles";
    WriteFile(scratch_ / "broken.en.srt", std::string(kNoText, sizeof kNoText - 1));
    NewProject();
    AddProbed(clip);
    record_.SelectedActions = kActionCreate;
    std::thread worker([&] { engine_.RunJob(); });
    worker.join();
    EXPECT_EQ(ui_.LastText(0), "Failed.");
    bool named = false;
    for (const std::string& log : ui_.Logs())
        named = named ||
            log.find("DECK: Cannot read the subtitles of " + scratch_ / "broken.en.srt" + " !") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_FALSE(PathExists(Target() + "/VIDEO_TS"));
}

}  // namespace
