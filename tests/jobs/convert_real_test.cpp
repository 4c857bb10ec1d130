// Converting title sets with the real ffprobe, ffmpeg and dvdauthor: short clips of the kinds
// people bring (phone, camcorder, screen recordings), next to a DVD-ready one.
#include "engine_fixture.h"
#include "jobs/disc_plan.h"
#include "jobs/media_probe.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A file for what ffprobe says of `vob`, beside its project folder: the next creation refuses
// a project folder that holds anything it did not make.
std::string ProbeOutput(const std::string& vob, const std::string& suffix)
{
    const std::size_t videoTs = vob.rfind("/VIDEO_TS/");
    return (videoTs == std::string::npos ? vob : vob.substr(0, videoTs)) + "." + suffix;
}

// What ffprobe says of a stream of a VOB, as "key=value" lines.
std::string ProbeVob(const std::string& path, const char* stream)
{
    const std::string out = ProbeOutput(path, "probe");
    Shell(std::string("ffprobe -v error -count_frames -select_streams ") + stream +
          " -show_entries stream=codec_name,width,height,r_frame_rate,display_aspect_ratio,field_order,sample_rate,"
          "nb_read_frames -of default=noprint_wrappers=1 '" +
          path + "' > '" + out + "'");
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes the text between "key=" and the next line end: for "width" in "width=720\nheight=576" that
// is "720". A missing key gives an empty string. The first match counts, even at the tail of a
// longer key, so the stream entries asked for must not end in one another's names.
std::string Value(const std::string& text, const std::string& key)
{
    std::size_t at = text.find(key + "=");
    if (at == std::string::npos)
        return "";
    at += key.size() + 1;
    return text.substr(at, text.find('\n', at) - at);
}

class JobsConvert : public EngineTest {
protected:
    void SetUp() override
    {
        if (!UseRealTools({"ffmpeg", "ffprobe", "dvdauthor"}))
            return;
        CopyField(record_.TvStandard, "PAL");
        record_.DiscSize = kSingleLayerMiB;
    }

    // Probes `path` as Add does and adds it; false when the prober refused it.
    bool Add(const std::string& path, std::string* reason = nullptr)
    {
        std::string why;
        TitleMedia media;
        if (!ProbeTitleSet(record_.Probe, path.c_str(), &media, &why)) {
            if (reason)
                *reason = why;
            return false;
        }
        // The probe's answer is stored at the current count before AddTitleSet is called, so that
        // it lands in the slot of the title set being added.
        record_.TitleInfo[record_.TitleCount] = media;
        AddTitleSet(path, 1);
        return true;
    }

    // Starts again with no title set, on a disc of `standard`, the last run's events forgotten.
    void NewProject(const char* standard)
    {
        record_.TitleCount = 0;
        CopyField(record_.TvStandard, standard);
        ui_.Clear();
    }

    void Create()
    {
        record_.SelectedActions = kActionCreate;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
    }
};

TEST_F(JobsConvert, EveryKindOfInputBecomesATitleSetOfTheStandardsShape)
{
    struct Case {
        const char* name;
        std::string args;
        const char* aspect;
        const char* fieldOrder;
        int frames;  // at 25 per second
        bool converted;
    };
    const Case cases[] = {
        {"h264.mp4",
         "-f lavfi -i testsrc2=size=640x360:rate=30 -f lavfi -i sine=sample_rate=44100 -t 2 -c:v libx264 "
         "-pix_fmt yuv420p -c:a aac",
         "16:9", "progressive", 50, true},
        {"silent-4x3.mkv", "-f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -c:v libx264 -pix_fmt yuv420p", "4:3",
         "progressive", 50, true},
        {"portrait.mp4",
         "-f lavfi -i testsrc2=size=360x640:rate=30 -f lavfi -i sine -t 1 -c:v libx264 -pix_fmt yuv420p -c:a aac",
         "4:3", "progressive", 25, true},
        {"camcorder-1080i.mts",
         "-f lavfi -i testsrc2=size=1920x1080:rate=50 -f lavfi -i sine=sample_rate=48000 -t 1 -vf "
         "tinterlace=interleave_top,fieldorder=tff -c:v mpeg2video -flags +ilme+ildct -top 1 -b:v 8M -c:a ac3",
         "16:9", "tt", 25, true},
        {"dvd-ready.mpg",
         "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 "
         "-target pal-dvd -aspect 4:3",
         "4:3", "", 50, false},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(Add(MakeClip(c.name, c.args))) << c.name;
    for (std::uint32_t i = 0; i < record_.TitleCount; ++i)
        EXPECT_EQ(ConvertsTitleSet(record_, i, TvStandard::kPal), cases[i].converted) << cases[i].name;
    Create();
    ASSERT_EQ(ui_.LastText(0), "Done.");
    // One line for each title set converted; the DVD-ready one went through the repair tool.
    int converting = 0;
    bool repaired = false;
    for (const std::string& log : ui_.Logs()) {
        converting += log.rfind("DECK: Converting " + scratch_.Path(), 0) == 0;
        repaired = repaired || log.rfind("VOBMEND: ", 0) == 0;
    }
    EXPECT_EQ(converting, 4);
    EXPECT_TRUE(ui_.Contains("log:DECK: Converting " + (scratch_ / "portrait.mp4") + " to PAL 4:3 at 8000 kb/s"));
    EXPECT_TRUE(repaired);

    for (std::uint32_t i = 0; i < record_.TitleCount; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        char vob[64];
        std::snprintf(vob, sizeof vob, "/VIDEO_TS/VTS_%02u_1.VOB", i + 1);
        const std::string video = ProbeVob(Target() + vob, "v:0");
        EXPECT_EQ(Value(video, "codec_name"), "mpeg2video");
        EXPECT_EQ(Value(video, "width") + "x" + Value(video, "height"), "720x576");
        EXPECT_EQ(Value(video, "r_frame_rate"), "25/1");
        EXPECT_EQ(Value(video, "display_aspect_ratio"), c.aspect);
        if (c.converted) {
            EXPECT_EQ(Value(video, "field_order"), c.fieldOrder);
        }
        int frames = std::atoi(Value(video, "nb_read_frames").c_str());
        EXPECT_LE(std::abs(frames - c.frames), 2) << frames;
        const std::string audio = ProbeVob(Target() + vob, "a:0");
        EXPECT_EQ(Value(audio, "codec_name"), "ac3");
        EXPECT_EQ(Value(audio, "sample_rate"), "48000");
    }
    // dvdauthor was told the aspect by the stream itself.
    for (const std::string& log : ui_.Logs())
        EXPECT_EQ(log.find("unknown mpeg2 aspect ratio"), std::string::npos) << log;
}

// Where each stream of an authored VOB ends: the largest presentation time plus duration of its
// packets, in seconds.
double StreamEnd(const std::string& vob, const char* stream)
{
    const std::string out = ProbeOutput(vob, std::string(stream) + ".packets");
    Shell(std::string("ffprobe -v error -select_streams ") + stream +
          " -show_entries packet=pts_time,duration_time -of csv=p=0 '" + vob + "' > '" + out + "'");
    std::ifstream in(out);
    double end = 0;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        end = std::max(end, std::atof(line.c_str()) + std::atof(line.c_str() + comma + 1));
    }
    return end;
}

TEST_F(JobsConvert, TwoPassesEncodeTheSameFramesAndTheSoundLastsAsLongAsThePicture)
{
    // Films and recordings whose streams do not start together; a disc this small sets the
    // rate, so every one is converted in two passes.
    struct Case {
        const char* name;
        const char* standard;
        std::string make;    // the streams, both starting at zero
        double videoOffset;  // then the video moved this much later (negative: earlier)
        const char* codecs;
        double frame;  // the disc's frame duration
    };
    const std::string film = "-f lavfi -i sine=sample_rate=48000 -t 3 -pix_fmt yuv420p";
    const Case cases[] = {
        {"film-23976.mkv", "PAL", "-f lavfi -i testsrc2=size=640x272:rate=24000/1001 " + film, 0.021,
         "-c:v libx264 -c:a aac", 0.04},
        {"film-25.mkv", "PAL", "-f lavfi -i testsrc2=size=640x360:rate=25 " + film, 0.021, "-c:v libx264 -c:a aac",
         0.04},
        {"film-2997.mkv", "NTSC", "-f lavfi -i testsrc2=size=640x360:rate=30000/1001 " + film, 0.021,
         "-c:v libx264 -c:a aac", 1001.0 / 30000},
        {"recording.ts", "PAL", "-f lavfi -i testsrc2=size=720x576:rate=25 " + film, 0.33,
         "-c:v mpeg2video -c:a mp2 -f mpegts", 0.04},
        {"phone-2997.mp4", "NTSC", "-f lavfi -i testsrc2=size=640x480:rate=30000/1001 " + film, 0,
         "-c:v libx264 -c:a aac", 1001.0 / 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewProject(c.standard);
        record_.DiscSize = 4;
        const std::string raw = scratch_ / (std::string("raw-") + c.name + ".mkv");
        const std::string clip = scratch_ / c.name;
        ASSERT_TRUE(Shell("ffmpeg -loglevel error -y " + c.make + " -c:v ffv1 -c:a pcm_s16le '" + raw + "'"));
        ASSERT_TRUE(Shell("ffmpeg -loglevel error -y -i '" + raw + "' -itsoffset " + std::to_string(c.videoOffset) +
                          " -i '" + raw + "' -map 1:v -map 0:a " + c.codecs + " '" + clip + "'"));
        ASSERT_TRUE(Add(clip));
        Create();
        ASSERT_EQ(ui_.LastText(0), "Done.");
        bool twoPasses = false;
        for (const std::string& log : ui_.Logs()) {
            twoPasses = twoPasses || log.find(" in two passes") != std::string::npos;
            EXPECT_EQ(log.find("2-pass log"), std::string::npos) << log;
        }
        EXPECT_TRUE(twoPasses);
        const std::string vob = Target() + "/VIDEO_TS/VTS_01_1.VOB";
        const double video = StreamEnd(vob, "v:0");
        const double audio = StreamEnd(vob, "a:0");
        EXPECT_GT(video, 3.0);
        // The sound lasts to the picture's end; it may run on by its last AC-3 frame (32 ms) and by the
        // picture's last frame, which ffmpeg does not always keep when the streams start apart.
        EXPECT_GE(audio, video - c.frame) << "audio ends at " << audio << " s, video at " << video << " s";
        EXPECT_LE(audio, video + 2 * c.frame) << "audio ends at " << audio << " s, video at " << video << " s";
    }
}

// Where a flash of the picture and a beep of the sound begin in a VOB, in seconds.
std::pair<double, double> FlashAndBeep(const std::string& vob)
{
    const std::string out = ProbeOutput(vob, "flash");
    Shell("ffmpeg -nostats -i '" + vob +
          "' -vf blackdetect=d=0.1:pix_th=0.2 -af silencedetect=n=-30dB:d=0.1 -f null - 2> '" + out + "'");
    std::ifstream in(out);
    std::string line;
    double flash = -1, beep = -1;
    while (std::getline(in, line)) {
        const std::size_t black = line.find("black_end:"), silence = line.find("silence_end: ");
        if (black != std::string::npos && flash < 0)
            flash = std::atof(line.c_str() + black + 10);
        if (silence != std::string::npos && beep < 0)
            beep = std::atof(line.c_str() + silence + 13);
    }
    return {flash, beep};
}

// 44.1 kHz sound in a Matroska file, whose packet times do not add up exactly with its
// samples: resampled, it reaches the multiplex in steady order (dvdauthor meets no times moving
// backwards) and still in step with the picture.
TEST_F(JobsConvert, SoundAt44kHzReachesTheDiscInStepWithThePicture)
{
    const std::string clip = MakeClip("beep.mkv",
                                      "-f lavfi -i \"color=c=black:s=640x360:r=25,drawbox=c=white:t=fill:"
                                      "enable='between(t,5,5.5)'\" -f lavfi -i "
                                      "\"aevalsrc='if(between(t,5,5.5),0.5*sin(2*PI*1000*t),0)':s=44100\" -t 8 "
                                      "-c:v libx264 -pix_fmt yuv420p -c:a aac");
    ASSERT_TRUE(Add(clip));
    Create();
    ASSERT_EQ(ui_.LastText(0), "Done.");
    for (const std::string& log : ui_.Logs()) {
        EXPECT_EQ(log.find("moves backwards"), std::string::npos) << log;
        EXPECT_EQ(log.find("Discontinuity"), std::string::npos) << log;
    }
    const auto [flash, beep] = FlashAndBeep(Target() + "/VIDEO_TS/VTS_01_1.VOB");
    ASSERT_GT(flash, 4.5);
    ASSERT_GT(beep, 4.5);
    EXPECT_LT(std::abs(flash - beep), 0.04) << "flash at " << flash << " s, beep at " << beep << " s";
}

TEST_F(JobsConvert, EachStreamIsTakenAsItIsOnlyWhenEveryPlayerPlaysIt)
{
    // MPEG-2 program streams as cameras, capture cards and rips make them: only what a DVD
    // carries is copied; the rest is converted, the video and the audio each on its own.
    struct Case {
        const char* name;
        const char* standard;
        std::string args;
        const char* use;
        const char* audio;  // the disc's audio codec
    };
    const std::string pal = "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 "
                            "-target pal-dvd -aspect 4:3 ";
    const std::string ntsc = "-f lavfi -i testsrc=size=720x480:rate=30000/1001 -f lavfi -i sine=sample_rate=48000 "
                             "-t 2 -target ntsc-dvd -aspect 4:3 ";
    const Case cases[] = {
        {"ready.vob", "PAL", pal, "as is", "ac3"},
        {"mp2-pal.vob", "PAL", pal + "-c:a mp2 -b:a 224k", "as is", "mp2"},
        {"fast.mpg", "PAL", pal + "-b:v 14M -maxrate:v 14M -bufsize:v 4M -muxrate 20000000", "converted", "ac3"},
        {"camcorder.mpg", "PAL", pal + "-f vob", "remuxed", "ac3"},
        {"svcd.mpg", "PAL", pal + "-f svcd", "remuxed", "ac3"},
        {"rip-640.vob", "PAL", pal + "-c:a ac3 -b:a 640k -ac 6", "audio converted", "ac3"},
        {"dts.vob", "PAL", pal + "-c:a dca -strict -2 -b:a 768k", "audio converted", "ac3"},
        {"mp2-ntsc.vob", "NTSC", ntsc + "-c:a mp2 -b:a 224k", "audio converted", "ac3"},
        // Its 9 Mb/s video and four 448 kb/s streams would make a multiplex above 10.08 Mb/s.
        {"four-ac3.mpg", "PAL", pal + "-map 0:v -map 1:a -map 1:a -map 1:a -map 1:a -c:a ac3 -b:a 448k -f vob",
         "converted", "ac3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewProject(c.standard);
        ASSERT_TRUE(Add(MakeClip(c.name, c.args)));
        const TvStandard standard = ParseTvStandard(c.standard);
        EXPECT_STREQ(TitleUseText(TitleSetUse(record_, 0, standard)), c.use);
        Create();
        ASSERT_EQ(ui_.LastText(0), "Done.");
        for (const std::string& log : ui_.Logs())
            EXPECT_EQ(log.find("underflow"), std::string::npos) << log;
        const std::string vob = Target() + "/VIDEO_TS/VTS_01_1.VOB";
        const std::string video = ProbeVob(vob, "v:0");
        EXPECT_EQ(Value(video, "codec_name"), "mpeg2video");
        EXPECT_EQ(Value(video, "width"), "720");
        EXPECT_LE(
            std::abs(std::atoi(Value(video, "nb_read_frames").c_str()) - (standard == TvStandard::kPal ? 50 : 60)), 2);
        EXPECT_EQ(Value(ProbeVob(vob, "a:0"), "codec_name"), c.audio);
        // Only the DVD-shaped one converted for its rate says why.
        bool why = false;
        for (const std::string& log : ui_.Logs())
            why = why ||
                log.find("more than the 10080 kb/s of a DVD's multiplex: the video is converted") != std::string::npos;
        EXPECT_EQ(why, std::string(c.name) == "four-ac3.mpg");
    }

    // A stream whose navigation packs are placeholders still goes to the repair tool, which
    // also follows its title file sequence.
    if (std::string(VOBFIXTURE_PATH).empty())
        return;
    NewProject("PAL");
    const std::string damaged = scratch_ / "VTS_01_1.VOB";
    ASSERT_TRUE(Shell(std::string(VOBFIXTURE_PATH) + " -f mixed -s 40 '" + (scratch_ / "ready.vob") + "' '" + damaged +
                      "' > /dev/null"));
    ASSERT_TRUE(Add(damaged));
    EXPECT_TRUE(record_.TitleInfo[0].navigationPacks);
    EXPECT_STREQ(TitleUseText(TitleSetUse(record_, 0, TvStandard::kPal)), "as is");
}

// Frames of a VOB's video, and what is left of them once frames that repeat the one before are
// dropped.
std::pair<int, int> FramesAndDistinctFrames(const std::string& vob)
{
    const std::string out = ProbeOutput(vob, "frames");
    Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" + vob +
          "' > '" + out + "' && ffprobe -v error -f lavfi -i \"movie='" + vob +
          "',mpdecimate\" -count_frames -show_entries stream=nb_read_frames -of csv=p=0 >> '" + out + "'");
    std::ifstream in(out);
    // "71," and an empty line when the stream has side data.
    std::vector<int> counts;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            counts.push_back(std::atoi(line.c_str()));
    return counts.size() == 2 ? std::pair<int, int>(counts[0], counts[1]) : std::pair<int, int>(0, -1);
}

TEST_F(JobsConvert, FilmIsNeitherJudderedNorStretched)
{
    // A ramp that moves all over a 16:9 picture (no bars) in every frame: a frame shown twice is a
    // repeat.
    struct Case {
        const char* name;
        const char* standard;
        const char* rate;
        double seconds;  // the title's length on the disc
        const char* transfer;
    };
    const Case cases[] = {
        {"film-23976-pal.mkv", "PAL", "24000/1001", 3.0 * 24000 / 1001 / 25, "film played at 25 frames a second"},
        {"film-24-pal.mkv", "PAL", "24", 3.0 * 24 / 25, "film played at 25 frames a second"},
        {"film-23976-ntsc.mkv", "NTSC", "24000/1001", 3.0, "film with 3:2 pulldown"},
        {"film-24-ntsc.mkv", "NTSC", "24", 3.0 * 1001 / 1000, "film with 3:2 pulldown"},
        {"video-30-pal.mp4", "PAL", "30", 3.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewProject(c.standard);
        ASSERT_TRUE(Add(MakeClip(c.name,
                                 std::string("-f lavfi -i color=size=1024x576:rate=") + c.rate +
                                     " -f lavfi -i sine=sample_rate=48000 -t 3 -vf "
                                     "geq=lum='mod(X+N*24\\,256)':cb=128:cr=128 -pix_fmt yuv420p "
                                     "-c:v libx264 -c:a aac")));
        Create();
        ASSERT_EQ(ui_.LastText(0), "Done.");
        bool said = false;
        for (const std::string& log : ui_.Logs())
            said = said || (c.transfer != nullptr && log.find(c.transfer) != std::string::npos);
        EXPECT_EQ(said, c.transfer != nullptr);
        const std::string vob = Target() + "/VIDEO_TS/VTS_01_1.VOB";
        const double frame = std::string(c.standard) == "PAL" ? 0.04 : 1001.0 / 30000;
        const auto [frames, distinct] = FramesAndDistinctFrames(vob);
        EXPECT_NEAR(frames * frame, c.seconds, 2 * frame);
        if (c.transfer != nullptr) {
            EXPECT_GE(distinct, frames - 1) << "frames shown twice";
        }
        // The pulldown's fields come top first, as NTSC players show them.
        if (std::string(c.standard) == "NTSC") {
            EXPECT_EQ(Value(ProbeVob(vob, "v:0"), "field_order"), "tt");
        }
        const double audio = StreamEnd(vob, "a:0"), video = StreamEnd(vob, "v:0");
        EXPECT_GE(audio, video - frame);
        EXPECT_LE(audio, video + 2 * frame);
    }
}

// The highest rate, in bits per second, at which a VOB's packs arrive: 2048 bytes over the
// clock reference step from each pack to the next.
double PeakPackRate(const std::string& vob)
{
    std::ifstream in(vob, std::ios::binary);
    std::vector<unsigned char> pack(2048);
    double peak = 0;
    std::uint64_t last = 0;
    bool first = true;
    while (in.read(reinterpret_cast<char*>(pack.data()), 2048)) {
        const unsigned char* b = pack.data() + 4;
        if (pack[0] != 0 || pack[1] != 0 || pack[2] != 1 || pack[3] != 0xBA)
            continue;
        const std::uint64_t base = (std::uint64_t{(b[0] >> 3) & 7u} << 30) | (std::uint64_t{b[0] & 3u} << 28) |
            (std::uint64_t{b[1]} << 20) | (std::uint64_t{(b[2] >> 3) & 0x1Fu} << 15) |
            (std::uint64_t{b[2] & 3u} << 13) | (std::uint64_t{b[3]} << 5) | ((b[4] >> 3) & 0x1Fu);
        const std::uint64_t scr = base * 300 + (((b[4] & 3u) << 7) | (b[5] >> 1));
        if (!first && scr > last)
            peak = std::max(peak, 2048.0 * 8 * 27e6 / static_cast<double>(scr - last));
        first = false;
        last = scr;
    }
    return peak;
}

// The most bits of a VOB's video within any one second (windows starting at each packet).
double PeakVideoSecond(const std::string& vob)
{
    const std::string out = ProbeOutput(vob, "sizes");
    Shell("ffprobe -v error -select_streams v:0 -show_entries packet=dts_time,size -of csv=p=0 '" + vob + "' > '" +
          out + "'");
    std::ifstream in(out);
    std::vector<std::pair<double, double>> packets;
    for (std::string line; std::getline(in, line);) {
        const std::size_t comma = line.find(',');
        if (comma != std::string::npos && line.compare(0, comma, "N/A") != 0)
            packets.emplace_back(std::atof(line.c_str()), std::atof(line.c_str() + comma + 1) * 8);
    }
    std::sort(packets.begin(), packets.end());
    double peak = 0, sum = 0;
    std::size_t begin = 0;
    for (std::size_t end = 0; end < packets.size(); ++end) {
        sum += packets[end].second;
        while (packets[end].first - packets[begin].first >= 1.0)
            sum -= packets[begin++].second;
        peak = std::max(peak, sum);
    }
    return peak;
}

TEST_F(JobsConvert, EveryStreamStaysWithinWhatPlayersRead)
{
    // Noise in every frame makes the encoder spend all it may; the highest MaxVideoRate.
    record_.MaxVideoRate = 9000;
    const std::string noise = "-f lavfi -i sine=sample_rate=48000 -t 3 -vf noise=alls=80:allf=t -pix_fmt yuv420p ";
    struct Case {
        const char* name;
        const char* standard;
        std::string args;
    };
    const Case cases[] = {
        {"noise-pal.mp4", "PAL", "-f lavfi -i testsrc2=size=1280x720:rate=25 " + noise + "-c:v libx264 -c:a aac"},
        {"noise-ntsc.mp4", "NTSC",
         "-f lavfi -i testsrc2=size=1280x720:rate=30000/1001 " + noise + "-c:v libx264 -c:a aac -b:a 320k"},
        // DVD video at its peak without navigation packs: remuxed.
        {"full.mpg", "PAL",
         "-f lavfi -i testsrc=size=720x576:rate=25 " + noise +
             "-target pal-dvd -aspect 4:3 -b:v 9000k -minrate:v 9000k -maxrate:v 9000k -c:a ac3 -b:a 448k -f vob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewProject(c.standard);
        ASSERT_TRUE(Add(MakeClip(c.name, c.args)));
        Create();
        ASSERT_EQ(ui_.LastText(0), "Done.");
        for (const std::string& log : ui_.Logs())
            EXPECT_EQ(log.find("underflow"), std::string::npos) << log;
        const std::string vob = Target() + "/VIDEO_TS/VTS_01_1.VOB";
        EXPECT_LT(PeakVideoSecond(vob), 9.8e6);
        EXPECT_LE(PeakPackRate(vob), 10.08e6);
    }
}

TEST_F(JobsConvert, ATextFileAndATruncatedClipAreRefusedWithTheProbersReason)
{
    const std::string text = scratch_ / "notes.txt";
    ASSERT_TRUE(WriteFile(text, "not a video\n"));
    const std::string clip = MakeClip("cut.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -c:v libx264");
    ASSERT_EQ(truncate(clip.c_str(), 4000), 0);
    for (const std::string& path : {text, clip}) {
        std::string reason;
        EXPECT_FALSE(Add(path, &reason)) << path;
        EXPECT_FALSE(reason.empty()) << path;
    }
    EXPECT_EQ(record_.TitleCount, 0u);
}

TEST_F(JobsConvert, AnInputThatFailsToDecodeFailsTheCreation)
{
    // Probed whole, then cut: ffmpeg meets the damage during the conversion.
    const std::string clip = MakeClip("late.mkv", "-f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -c:v libx264");
    ASSERT_TRUE(Add(clip));
    ASSERT_TRUE(WriteFile(clip, "gone\n"));
    Create();
    EXPECT_EQ(ui_.LastText(0), "Failed.");
    EXPECT_TRUE(ui_.Contains("log:DECK: ffmpeg failed with exit code 1 !") ||
                ui_.Contains("log:DECK: dvdauthor failed with exit code 1 !"));
}

TEST_F(JobsConvert, TooLongForTheDiscIsRefusedBeforeAnythingIsConverted)
{
    ASSERT_TRUE(Add(MakeClip("short.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25 -t 1 -c:v libx264")));
    record_.TitleInfo[0].durationMs = 3'600'000;  // as if an hour long
    record_.DiscSize = 100;
    MakeDirs(Target() + "/VIDEO_TS");
    ASSERT_TRUE(WriteFile(Target() + "/VIDEO_TS/VIDEO_TS.IFO", "last run"));
    Create();
    EXPECT_EQ(ui_.LastText(0), "Failed.");
    bool said = false;
    for (const std::string& log : ui_.Logs())
        said = said ||
            log.rfind("DECK: The title sets to convert last 60 minutes; at the lowest bitrate only 10 "
                      "minutes fit on the disc (100 MiB) !",
                      0) == 0;
    EXPECT_TRUE(said);
    EXPECT_TRUE(PathExists(Target() + "/VIDEO_TS/VIDEO_TS.IFO")) << "the last file structure stays";
}

TEST_F(JobsConvert, AbortDuringTheConversionLeavesNoProcessBehind)
{
    // Ten minutes of a tiny picture: quick to make, long to convert.
    ASSERT_TRUE(Add(MakeClip("long.mp4",
                             "-f lavfi -i color=c=blue:size=64x64:rate=25 -t 600 -c:v libx264 -preset "
                             "ultrafast")));
    record_.SelectedActions = kActionCreateAndBurn;
    std::thread worker([&] { engine_.RunJob(); });
    ASSERT_TRUE(
        ui_.WaitFor([](const std::string& e) { return e.rfind("text0:Converting long.mp4 (1 of 1): ETA", 0) == 0; }));
    EXPECT_TRUE(engine_.Abort());
    worker.join();
    EXPECT_EQ(ui_.LastText(0), "Aborted.");
    EXPECT_EQ(LiveChildren(), 0);
    EXPECT_EQ(engine_.Run().AbortableTool(), kNoPid);
}

}  // namespace

// The picture types of a VOB's video in the order they are shown ("BBIBBP...").
std::string PictureTypes(const std::string& vob)
{
    const std::string out = ProbeOutput(vob, "types");
    Shell("ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of csv=p=0 '" + vob + "' > '" + out +
          "'");
    std::ifstream in(out);
    std::string types;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            types += line[0];
    return types;
}

TEST_F(JobsConvert, EveryEncodeQualityGivesStreamsThePlayersAndTheToolsTake)
{
    // A small disc sets the rate, so each is converted in two passes; film on NTSC is given the
    // pulldown, whose fields are coded as interlaced pictures.
    struct Case {
        const char* quality;
        const char* standard;
        const char* rate;
        std::size_t gop;  // the longest group of pictures players take
    };
    const Case cases[] = {
        {"fast", "PAL", "25", 15},          {"standard", "PAL", "25", 15},          {"best", "PAL", "25", 15},
        {"fast", "NTSC", "24000/1001", 18}, {"standard", "NTSC", "24000/1001", 18}, {"best", "NTSC", "24000/1001", 18},
    };
    record_.DiscSize = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quality) + " " + c.standard);
        NewProject(c.standard);
        CopyField(record_.EncodeQuality, c.quality);
        const std::string name = std::string("clip-") + c.quality + "-" + c.standard + ".mp4";
        ASSERT_TRUE(Add(MakeClip(name,
                                 std::string("-f lavfi -i testsrc2=size=960x540:rate=") + c.rate +
                                     " -f lavfi -i sine=sample_rate=48000 -t 3 -vf noise=alls=12:allf=t "
                                     "-pix_fmt yuv420p -c:v libx264 -c:a aac")));
        Create();
        ASSERT_EQ(ui_.LastText(0), "Done.") << testing::PrintToString(ui_.Logs());
        bool twoPasses = false;
        for (const std::string& log : ui_.Logs()) {
            twoPasses = twoPasses || log.find(" in two passes") != std::string::npos;
            EXPECT_EQ(log.find("WARN"), std::string::npos) << log;
            EXPECT_EQ(log.find("underflow"), std::string::npos) << log;
        }
        EXPECT_TRUE(twoPasses);
        const std::string vob = Target() + "/VIDEO_TS/VTS_01_1.VOB";
        EXPECT_LT(PeakVideoSecond(vob), 9.8e6);
        EXPECT_LE(PeakPackRate(vob), 10.08e6);
        const std::string mended = scratch_ / "mend.log";
        EXPECT_TRUE(Shell("'" + VobmendPath() + "' '" + vob + "' > /dev/null 2> '" + mended + "'"));
        std::ifstream mendLog(mended);
        std::stringstream mendText;
        mendText << mendLog.rdbuf();
        EXPECT_NE(mendText.str().find("0 packs patched."), std::string::npos) << mendText.str();

        // Two B-frames between the reference pictures, never more, and an I-frame at least every
        // `gop` pictures.
        const std::string types = PictureTypes(vob);
        ASSERT_GT(types.size(), 60u);
        EXPECT_NE(types.find("BB"), std::string::npos) << types;
        EXPECT_EQ(types.find("BBB"), std::string::npos) << types;
        std::size_t longest = 0, last = types.find('I');
        ASSERT_NE(last, std::string::npos);
        for (std::size_t at = types.find('I', last + 1); at != std::string::npos; at = types.find('I', at + 1)) {
            longest = std::max(longest, at - last);
            last = at;
        }
        EXPECT_EQ(longest, c.gop) << types;
    }
}
